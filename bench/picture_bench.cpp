// Drawing a decoded 1080p I420 picture into a BGRx window buffer at the sizes the window shows it:
// the program's drawer against GStreamer's video converter set up as the video sink had it
// (bilinear, no dithering, as many threads as cores up to four) and with one thread. Results go to
// bench/README.md.
#include "filters/picture_draw.h"

#include <benchmark/benchmark.h>
#include <gst/video/video.h>

#include <vector>

using namespace zv;

namespace {

constexpr int kW = 1920, kH = 1080;

// Eight pictures in rotation (24 MB), so that each one comes from memory, as a decoder's does.
struct Pictures {
  std::vector<std::vector<uint8_t>> data;
  size_t next = 0;
  Pictures() {
    uint32_t seed = 12345;
    for (int i = 0; i < 8; ++i) {
      data.emplace_back(static_cast<size_t>(kW) * kH * 3 / 2);
      for (auto& b : data.back()) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(16 + (seed >> 16) % 220);
      }
    }
  }
  uint8_t* Next() { return data[next++ % data.size()].data(); }
};

TPictureSource Source(const uint8_t* p) {
  TPictureSource s;
  s.plane = {p, p + kW * kH, p + kW * kH * 5 / 4};
  s.stride = {kW, kW / 2, kW / 2};
  s.width = kW;
  s.height = kH;
  s.matrix = TColourMatrix::Bt709;
  return s;
}

void BM_Drawer(benchmark::State& state, bool levels) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Pictures pics;
  // Four window buffers in turn, so that the drawer writes to memory as it does to a window's.
  std::vector<std::vector<uint8_t>> dsts(4, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4));
  size_t next = 0;
  TPictureDrawer drawer;
  TPictureLevels l;
  l.tables = BuildLevelTables(10, 20, 30);
  for (auto _ : state) {
    std::vector<uint8_t>& dst = dsts[next++ % dsts.size()];
    drawer.Draw(Source(pics.Next()), levels ? &l : nullptr, dst.data(), w * 4, w, h);
    benchmark::DoNotOptimize(dst.data());
  }
}

void BM_GstConverter(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const guint threads = static_cast<guint>(state.range(2));
  Pictures pics;
  std::vector<uint8_t> dst(static_cast<size_t>(w) * h * 4);
  GstVideoInfo in, out;
  gst_video_info_set_format(&in, GST_VIDEO_FORMAT_I420, kW, kH);
  gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, static_cast<guint>(w), static_cast<guint>(h));
  GstStructure* config = gst_structure_new(
      "config", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
      GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_DITHER_METHOD, GST_TYPE_VIDEO_DITHER_METHOD,
      GST_VIDEO_DITHER_NONE, GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, threads, nullptr);
  GstVideoConverter* c = gst_video_converter_new(&in, &out, config);
  GstBuffer* target = gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), dst.data(), dst.size(), 0, dst.size(),
                                                  nullptr, nullptr);
  for (auto _ : state) {
    uint8_t* p = pics.Next();
    const gsize size = static_cast<gsize>(kW) * kH * 3 / 2;
    GstBuffer* source = gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), p, size, 0, size, nullptr, nullptr);
    GstVideoFrame sf, df;
    gst_video_frame_map(&sf, &in, source, GST_MAP_READ);
    gst_video_frame_map(&df, &out, target, GST_MAP_WRITE);
    gst_video_converter_frame(c, &sf, &df);
    gst_video_frame_unmap(&df);
    gst_video_frame_unmap(&sf);
    gst_buffer_unref(source);
    benchmark::DoNotOptimize(dst.data());
  }
  gst_buffer_unref(target);
  gst_video_converter_free(c);
}

// The film's own size (full screen), the window that takes the film's size on a 1920x1200
// screen, a 720p and a 640-wide window, and the picture of the default 648x488 window.
#define ZV_SIZES Args({1920, 1080})->Args({1906, 1072})->Args({1280, 720})->Args({640, 360})->Args({356, 200})
BENCHMARK_CAPTURE(BM_Drawer, plain, false)->ZV_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Drawer, levels, true)->ZV_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GstConverter)
    ->Args({1920, 1080, 2})
    ->Args({1906, 1072, 2})
    ->Args({1280, 720, 2})
    ->Args({640, 360, 2})
    ->Args({356, 200, 2})
    ->Args({1920, 1080, 1})
    ->Args({1906, 1072, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
