/*
 * Drives the GStreamer-backed engine through its graph interface: rendering test files, inspecting
 * filters, pins and media types, playing and seeking, draining posted events and bus messages,
 * naming and removing filters, building a graph by hand, the video processor, filter descriptions,
 * decoder thread counts, decoder chains, chapters and subtitle cues. CountingOutput is handed to a
 * graph with SetVideoOutput and records what the graph presents, so a test can check counts, size,
 * order and pixels afterwards. FreeOutputPins and CountClass read a rendered graph's shape. Each
 * Engine test gets its own TGstEngine, which creates every graph and filter the test uses.
 */
#include "core/format.h"
#include "filters/video_process.h"
#include "filters/video_sink.h"
#include "media_helpers.h"
#include "playback/engine/gst_decoder_chain.h"
#include "playback/engine/gst_engine.h"
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_pads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using namespace eng;
using zvtest::Media;
using namespace std::chrono_literals;

namespace {

// The counters are atomic and the last frame sits behind lock, so the test can read them while
// pictures are still arriving.
struct CountingOutput : IVideoOutput {
  std::atomic<int> frames{0};
  std::atomic<int> width{0}, height{0};
  std::atomic<bool> cleared{false};
  std::mutex lock;
  TVideoFrame last;
  // Every picture numbered one more than the one before, or the same one again (the prerolled
  // picture shown again as playback starts).
  std::atomic<bool> inSequence{true};
  // An empty frame still updates the size and takes part in the sequence check, but is not counted
  // in frames.
  void PresentFrame(TVideoFrame f) override {
    width = f.width;
    height = f.height;
    if (!f.Empty())
      ++frames;
    std::lock_guard<std::mutex> guard(lock);
    // With last.sequence at 7, a new 7 or 8 keeps inSequence; a 9 clears it, and nothing sets it
    // back.
    if (f.sequence != last.sequence && f.sequence != last.sequence + 1)
      inSequence = false;
    // Stored only after the check, so the next frame is compared against this one.
    last = std::move(f);
  }
  // The last picture drawn at the given size into BGRx memory, as 0xRRGGBB per pixel.
  std::vector<uint32_t> Draw(int w, int h) {
    std::lock_guard<std::mutex> guard(lock);
    // One uint32_t per pixel, zeroed, with the row stride passed to draw as w * 4 bytes.
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h), 0);
    // Returns an empty vector when no picture came yet, the frame has no draw callback, or draw
    // returns false; the test below expects a zero width to end here.
    if (last.Empty() || !last.draw || !last.draw(reinterpret_cast<uint8_t*>(pixels.data()), w * 4, w, h, nullptr))
      return {};
    return pixels;
  }
  // Only records the call; the playback test checks it after detaching the output.
  void ClearFrame() override { cleared = true; }
};

// Collects every unconnected output pin of every filter: a complete render leaves none, a partial
// one leaves the pin of the stream nobody took.
std::vector<IPin*> FreeOutputPins(IGraph& g) {
  std::vector<IPin*> free;
  for (IFilter* f : g.EnumFilters())
    for (IPin* p : f->Pins())
      if (p->Direction() == TPinDirection::Output && !p->ConnectedTo())
        free.push_back(p);
  return free;
}

// Counts filters whose class id equals cls, such as the renderers a file's streams end in.
int CountClass(IGraph& g, const TGuid& cls) {
  int n = 0;
  for (IFilter* f : g.EnumFilters())
    n += f->ClassId() == cls ? 1 : 0;
  return n;
}

struct Engine : ::testing::Test {
  TGstEngine engine;
};

} // namespace

// Each file must render with S_OK, end in exactly the listed number of video and audio renderers,
// and leave no output pin unconnected; vorbis.ogg, for instance, wants 0 video renderers and 1
// audio renderer.
TEST_F(Engine, EveryTestFileRendersCompletely) {
  struct Case {
    const char* file;
    int video, audio;
  };
  for (Case c : {Case{"mpeg4_mp3.avi", 1, 1}, Case{"h264_aac.mkv", 1, 1}, Case{"mjpg_pcm.avi", 1, 1},
                 Case{"theora_vorbis.mkv", 1, 1}, Case{"vorbis.ogg", 0, 1}, Case{"xing.mp3", 0, 1},
                 Case{"cbr.mp3", 0, 1}, Case{"pcm.wav", 0, 1}}) {
    auto g = engine.CreateGraph();
    HRESULT hr = g->RenderFile(Media(c.file));
    // On failure the HRESULT is printed as eight hex digits.
    EXPECT_EQ(hr, S_OK) << c.file << " " << zv::Format("%.8x", hr);
    EXPECT_EQ(CountClass(*g, classes::VideoRenderer), c.video) << c.file;
    EXPECT_EQ(CountClass(*g, classes::DirectSoundRenderer), c.audio) << c.file;
    EXPECT_TRUE(FreeOutputPins(*g).empty()) << c.file;
  }
}

// Whether an element of that factory is anywhere in the graph's pipeline.
static bool PipelineHolds(IGraph& g, const char* factory) {
  // The cast to a reference throws std::bad_cast if the graph is not a TGstGraph.
  return BinHolds(GST_BIN(dynamic_cast<TGstGraph&>(g).Pipeline()), factory, true);
}

// parsed says whether mpeg4videoparse must be in the pipeline; zvavviddec must be there for every
// file.
TEST_F(Engine, MpegFourPicturesFromAviReachTheDecoderWithoutAParser) {
  // AVI's chunks are whole pictures already; Matroska's MPEG-4 goes through the parser as before.
  for (auto [file, parsed] : {std::pair{"mpeg4_mp3.avi", false}, std::pair{"avi/ff_mpeg4_mp3.avi", false},
                              std::pair{"anamorphic.mkv", true}}) {
    auto g = engine.CreateGraph();
    ASSERT_EQ(g->RenderFile(Media(file)), S_OK) << file;
    EXPECT_EQ(PipelineHolds(*g, "mpeg4videoparse"), parsed) << file;
    EXPECT_TRUE(PipelineHolds(*g, "zvavviddec")) << file;
  }
}

// Each file has one stream no decoder takes: the render is partial, the other stream still gets
// its renderer, and exactly one output pin stays free with the stream's media type.
TEST_F(Engine, UnknownCodecsLeaveFreePinsWithTheirCodes) {
  {
    auto g = engine.CreateGraph();
    EXPECT_EQ(g->RenderFile(Media("unknown_fourcc.avi")), VFW_S_PARTIAL_RENDER);
    EXPECT_EQ(CountClass(*g, classes::DirectSoundRenderer), 1);
    auto free = FreeOutputPins(*g);
    ASSERT_EQ(free.size(), 1u);
    auto types = free[0]->MediaTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(types[0].IsVideo());
    EXPECT_TRUE(types[0].HasVideoInfo());
    // The subtype's FourCC is printed as eight hex digits and compared with the code stored in the
    // file.
    EXPECT_EQ(zv::Format("vidc=%.8x", types[0].SubtypeFourCC()), "vidc=44434241");
    // Rendering the leftover pin again fails outright.
    EXPECT_EQ(g->Render(free[0]), VFW_E_CANNOT_RENDER);
  }
  {
    auto g = engine.CreateGraph();
    EXPECT_EQ(g->RenderFile(Media("unknown_wavetag.avi")), VFW_S_PARTIAL_RENDER);
    EXPECT_EQ(CountClass(*g, classes::VideoRenderer), 1);
    auto free = FreeOutputPins(*g);
    ASSERT_EQ(free.size(), 1u);
    auto types = free[0]->MediaTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(types[0].HasWaveFormat());
    // The audio stream's format tag, printed as four hex digits.
    EXPECT_EQ(zv::Format("audc=%.4x", types[0].WaveFormat().formatTag), "audc=1234");
  }
}

// Both a path that doesn't exist and a file of meaningless bytes must give a failing HRESULT.
TEST_F(Engine, MissingAndBrokenFilesFail) {
  auto g = engine.CreateGraph();
  EXPECT_TRUE(Failed(g->RenderFile("/nonexistent/file.avi")));
  std::string junk = ::testing::TempDir() + "/junk.avi";
  FILE* f = std::fopen(junk.c_str(), "wb");
  // 5000 bytes, byte i being i * 7 mod 251: 0, 7, 14 and so on, wrapping past 250.
  for (int i = 0; i < 5000; ++i)
    std::fputc(i * 7 % 251, f);
  std::fclose(f);
  auto g2 = engine.CreateGraph();
  EXPECT_TRUE(Failed(g2->RenderFile(junk)));
}

TEST_F(Engine, PlaysToTheEndAndShowsPictures) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("mpeg4_mp3.avi")), S_OK);
  CountingOutput out;
  g->SetVideoOutput(&out);
  int w = 0, h = 0;
  // The video size is known from the render alone, before Run.
  EXPECT_EQ(g->GetVideoSize(w, h), S_OK);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  int64_t dur = 0;
  ASSERT_EQ(g->Run(), S_OK);
  // Waits up to 20 s for the end of the stream.
  EXPECT_TRUE(zvtest::WaitForEvent(*g, EC_COMPLETE, 20s));
  ASSERT_EQ(g->GetDuration(dur), S_OK);
  // Times are in 100 ns units: 75 pictures at 400 000 each make 3.0e7, three seconds, accepted
  // within 0.1 s.
  EXPECT_NEAR(static_cast<double>(dur), 3.0e7, 1.0e6);
  // At least 60 of the 75 pictures must have been presented.
  EXPECT_GE(out.frames.load(), 60);
  EXPECT_EQ(out.width.load(), 320);
  EXPECT_TRUE(out.inSequence);
  {
    // last is written under this lock by PresentFrame.
    std::lock_guard<std::mutex> guard(out.lock);
    // The 75 pictures of the film, shown or counted as dropped for coming too late.
    EXPECT_EQ(out.last.sequence + out.last.lateDrops, 75u);
  }
  // The decoder's picture converts into BGRx at its own size and scaled: colour bars, the first
  // light grey, the last blue, with an opaque fourth byte.
  auto near = [](uint32_t px, uint32_t want) {
    for (int shift : {0, 8, 16, 24})
      if (std::abs(static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 16)
        return false;
    return true;
  };
  // Its own size, half size, and an odd size that is no multiple of it.
  for (auto [dw, dh] : {std::pair{320, 240}, std::pair{160, 120}, std::pair{641, 479}}) {
    std::vector<uint32_t> px = out.Draw(dw, dh);
    ASSERT_EQ(px.size(), static_cast<size_t>(dw * dh)) << dw;
    // Samples a quarter of the way down, a 28th of the width in from the left edge (first bar) and
    // from the right edge (last bar); at 320 x 240 that is pixel (11, 60) and (308, 60).
    EXPECT_PRED2(near, px[static_cast<size_t>(dh / 4 * dw + dw / 28)], 0xFFFFFFFFu) << dw;
    EXPECT_PRED2(near, px[static_cast<size_t>(dh / 4 * dw + dw - 1 - dw / 28)], 0xFF0000FFu) << dw;
  }
  // A zero width gives no pixels.
  EXPECT_TRUE(out.Draw(0, 10).empty());
  TFilterState st;
  // A timeout of 0 reads the state without waiting for it to settle.
  g->GetState(0, st);
  EXPECT_EQ(st, State_Running);
  // Detaching the output must make the graph call ClearFrame.
  g->SetVideoOutput(nullptr);
  EXPECT_TRUE(out.cleared);
  // The program's own decoders took the film: GStreamer's libav plug-in, and the hundred libraries
  // it brings, never came into the process.
  const std::string maps = zvtest::ReadFile("/proc/self/maps");
  EXPECT_NE(maps.find("libavcodec"), std::string::npos);
  EXPECT_EQ(maps.find("libgstlibav"), std::string::npos);
  EXPECT_EQ(maps.find("libavfilter"), std::string::npos);
}

TEST_F(Engine, StopKeepsThePositionAndSeekingMovesIt) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("mjpg_pcm.avi")), S_OK);
  // Seeks only once the graph reports it has paused.
  ASSERT_EQ(g->Pause(), S_OK);
  EXPECT_TRUE(zvtest::WaitForEvent(*g, EC_PAUSED, 20s));
  // 20 000 000 is two seconds; the stop position is left as it is.
  ASSERT_EQ(g->SetPositions(20'000'000, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning), S_OK);
  TFilterState st;
  // Waits up to 2000 for the seek to settle; the returned value isn't checked.
  g->GetState(2000, st);
  int64_t pos = 0;
  g->GetCurrentPosition(pos);
  EXPECT_NEAR(static_cast<double>(pos), 2.0e7, 0.5e6);
  // Stop must keep the position within 0.05 s of where the seek put it.
  ASSERT_EQ(g->Stop(), S_OK);
  g->GetState(2000, st);
  EXPECT_EQ(st, State_Stopped);
  g->GetCurrentPosition(pos);
  EXPECT_NEAR(static_cast<double>(pos), 2.0e7, 0.5e6);
  // A key-frame seek lands on a key frame at or before the position (every frame is one here).
  ASSERT_EQ(g->SetPositions(10'000'000, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, 0, 0), S_OK);
  g->GetState(2000, st);
  g->GetCurrentPosition(pos);
  EXPECT_LE(pos, 10'000'000 + 400'000);
  EXPECT_GE(pos, 9'000'000);
}

TEST_F(Engine, PostedEventsArriveInOrderAndNotify) {
  auto g = engine.CreateGraph();
  std::atomic<int> notified{0};
  g->SetEventNotify([&] { ++notified; });
  // All 200 events are posted from another thread and that thread joined before reading, so the
  // queue is complete when drained.
  std::thread poster([&] {
    for (int i = 0; i < 200; ++i)
      g->PostEvent(TEvent{1000 + i, i, -i});
  });
  poster.join();
  std::vector<int> codes;
  TEvent e;
  // GetEvent returns false once the queue is empty.
  while (g->GetEvent(e))
    codes.push_back(e.code);
  ASSERT_EQ(codes.size(), 200u);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(codes[static_cast<size_t>(i)], 1000 + i);
  // Only one notify call is required, not one per event.
  EXPECT_GE(notified.load(), 1);
}

TEST_F(Engine, EveryMessageTakenFromTheBusIsFreed) {
  // A stream with a title in each metadata block posts a thousand tag messages a second: a
  // reference kept on each is a megabyte a second.
  auto g = engine.CreateGraph();
  auto* graph = dynamic_cast<TGstGraph*>(g.get());
  ASSERT_NE(graph, nullptr);
  // gst_element_get_bus returns a reference, dropped after posting.
  GstBus* bus = gst_element_get_bus(graph->Pipeline());
  std::vector<GstMessage*> sent;
  for (int i = 0; i < 3; ++i) {
    GstTagList* tags = gst_tag_list_new(GST_TAG_TITLE, "Band - Song", nullptr);
    GstMessage* m = gst_message_new_tag(GST_OBJECT(graph->Pipeline()), tags);
    // The extra reference keeps each message alive after the graph handles it, so its count can be
    // read afterwards.
    sent.push_back(gst_message_ref(m)); // the test's own reference
    gst_bus_post(bus, m);
  }
  gst_object_unref(bus);
  TEvent e;
  // Draining the events makes the graph take the tag messages off the bus.
  while (g->GetEvent(e)) {
  }
  for (GstMessage* m : sent) {
    // A count of 1 means the graph dropped every reference it took.
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(m), 1) << "only the test holds the message";
    gst_message_unref(m);
  }
}

TEST_F(Engine, FiltersHaveNamesClassesAndPins) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("mpeg4_mp3.avi")), S_OK);
  auto filters = g->EnumFilters();
  std::set<std::string> names;
  bool sawDecoder = false;
  for (IFilter* f : filters) {
    names.insert(f->Name());
    for (IPin* p : f->Pins()) {
      // Each pin's owner is the filter listing it, and every link is seen the same way from both
      // ends, output to input.
      EXPECT_EQ(p->Owner(), f);
      if (IPin* peer = p->ConnectedTo()) {
        EXPECT_EQ(peer->ConnectedTo(), p) << f->Name() << ":" << p->Name();
        EXPECT_NE(peer->Direction(), p->Direction());
      }
    }
    // The video decoder: compressed video in, raw video out.
    IPin* in = nullptr;
    IPin* out = nullptr;
    // Keeps the first input pin in in and the first output pin in out; later pins of the same
    // direction leave them unchanged.
    for (IPin* p : f->Pins())
      (p->Direction() == TPinDirection::Input ? in : out) =
          (p->Direction() == TPinDirection::Input ? (in ? in : p) : (out ? out : p));
    TMediaType a, b;
    // A filter counts as the video decoder when its input's connection type is video without x-raw
    // and its output's is raw video.
    if (in && out && Succeeded(in->ConnectionMediaType(a)) && Succeeded(out->ConnectionMediaType(b)) && a.IsVideo() &&
        b.IsVideo() && a.caps.find("x-raw") == std::string::npos && b.caps.find("x-raw") != std::string::npos) {
      sawDecoder = true;
      // 400 000 units of 100 ns per picture, 25 pictures a second.
      EXPECT_EQ(a.VideoInfo().avgTimePerFrame, 400'000) << a.caps;
    }
  }
  EXPECT_TRUE(sawDecoder);
  EXPECT_TRUE(names.count("Video Renderer"));
  EXPECT_TRUE(names.count("Default DirectSound Device"));
  // EnumFilters lists filters newest first, so the file reader added by the render comes last.
  EXPECT_EQ(filters.back()->ClassId(), classes::AsyncFileReader); // the first added comes last
  // Display names are made unique.
  auto r1 = engine.CreateFilter(classes::NullRenderer);
  auto r2 = engine.CreateFilter(classes::NullRenderer);
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(g->AddFilter(r1, "Extra"), S_OK);
  EXPECT_EQ(g->AddFilter(r2, "Extra"), VFW_S_DUPLICATE_NAME);
  EXPECT_EQ(r2->Name(), "Extra 0001");
  // A second removal of the same filter reports it is no longer in the graph.
  EXPECT_EQ(g->RemoveFilter(r1.get()), S_OK);
  EXPECT_EQ(g->RemoveFilter(r1.get()), VFW_E_NOT_IN_GRAPH);
}

TEST_F(Engine, RemovingEveryFilterEmptiesTheGraph) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("theora_vorbis.mkv")), S_OK);
  // The guard ends the loop after 100 passes should a filter refuse to leave.
  int guard = 0;
  while (!g->EnumFilters().empty() && guard++ < 100) {
    IFilter* f = g->EnumFilters().front();
    // Both ends of each link are disconnected before the filter is removed.
    for (IPin* p : f->Pins())
      if (IPin* peer = p->ConnectedTo()) {
        g->Disconnect(peer);
        g->Disconnect(p);
      }
    ASSERT_EQ(g->RemoveFilter(f), S_OK);
  }
  EXPECT_TRUE(g->EnumFilters().empty());
}

TEST_F(Engine, BuildingByHandWithASourceAndASplitter) {
  auto g = engine.CreateGraph();
  std::shared_ptr<IFilter> src;
  ASSERT_EQ(g->AddSourceFilter(Media("mpeg4_mp3.avi"), "File Reader", &src), S_OK);
  EXPECT_EQ(src->ClassId(), classes::AsyncFileReader);
  auto splitter = engine.CreateFilter(classes::AviSplitter);
  ASSERT_TRUE(splitter);
  ASSERT_EQ(g->AddFilter(splitter, "AVI Splitter"), S_OK);
  // The reader's first pin to the splitter's first pin, with no media type given.
  ASSERT_EQ(g->ConnectDirect(src->Pins().front(), splitter->Pins().front(), nullptr), S_OK);
  // The splitter shows its streams once connected; each renders through its decoder.
  int outputs = 0;
  // The splitter's pins are read after connecting; this AVI gives two outputs, video and audio.
  for (IPin* p : splitter->Pins())
    if (p->Direction() == TPinDirection::Output) {
      ++outputs;
      EXPECT_EQ(g->Render(p), S_OK) << p->Name();
    }
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(g->Run(), S_OK);
  EXPECT_TRUE(zvtest::WaitForEvent(*g, EC_COMPLETE, 20s));
}

TEST_F(Engine, WithoutASoundDeviceTheAudioIsNotRendered) {
  ::setenv("ZELVAR_AUDIO_SINK", "alsasink device=hw:99,0", 1);
  auto a = engine.CreateGraph();
  EXPECT_EQ(a->RenderFile(Media("pcm.wav")), VFW_E_NO_AUDIO_HARDWARE);
  auto av = engine.CreateGraph();
  EXPECT_EQ(av->RenderFile(Media("mjpg_pcm.avi")), VFW_S_AUDIO_NOT_RENDERED);
  ::setenv("ZELVAR_AUDIO_SINK", "fakeaudiosink sync=true", 1);
}

TEST_F(Engine, VolumeAndBalanceReachTheRenderer) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("pcm.wav")), S_OK);
  EXPECT_EQ(g->SetVolume(-2000), S_OK);
  EXPECT_EQ(g->SetBalance(5000), S_OK);
  auto video = engine.CreateGraph();
  ASSERT_EQ(video->RenderFile(Media("mpeg4_mp3.avi")), S_OK);
  // A film's graph also has an audio renderer, so its volume can be set.
  EXPECT_EQ(video->SetVolume(0), S_OK);
}

TEST_F(Engine, TheVideoProcessorInTheGraphTakesThePicturesAndBlendsTheOverlay) {
  auto g = engine.CreateGraph();
  std::shared_ptr<IFilter> proc = engine.CreateFilter(classes::VideoProcessor);
  ASSERT_TRUE(proc);
  EXPECT_EQ(engine.FilterFriendlyName(classes::VideoProcessor), "Video Processor");
  ASSERT_EQ(g->AddFilter(proc, "Video Processor"), S_OK);
  // The settings object is read by the processor while pictures pass, so changes made below take
  // effect during playback.
  std::shared_ptr<zv::TVideoProcSettings> settings = proc->ProcessorSettings();
  ASSERT_TRUE(settings);
  // Black everywhere but a white block of the on-screen display.
  settings->brightness = -100;
  settings->saturation = -100;
  const zv::TYVImageCreator creator;
  const std::vector<uint32_t> white(40 * 20, 0xFFFFFF);
  settings->osd->Replace({{1, 10, creator.CreateImage(white.data(), 40, 20, 40, std::nullopt)}});
  // Active once a picture went through (which the graph's preroll may already do).
  EXPECT_FALSE(settings->active);
  ASSERT_EQ(g->RenderFile(Media("mpeg4_mp3.avi")), S_OK);
  ASSERT_EQ(proc->Pins().size(), 2u);
  for (IPin* pin : proc->Pins())
    EXPECT_TRUE(pin->ConnectedTo()) << pin->Name() << ": the pictures go through the processor";
  CountingOutput out;
  g->SetVideoOutput(&out);
  ASSERT_EQ(g->Run(), S_OK);
  const auto until = std::chrono::steady_clock::now() + 10s;
  // Waits up to 10 s for five presented pictures.
  while (out.frames.load() < 5 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(out.frames.load(), 5);
  EXPECT_TRUE(settings->active);
  const std::vector<uint32_t> px = out.Draw(320, 240);
  ASSERT_EQ(px.size(), 320u * 240u);
  // The low byte of 0xRRGGBB, the blue level.
  auto level = [&](int x, int y) { return px[static_cast<size_t>(y * 320 + x)] & 0xFF; };
  // The centre and the right side are dark, while (20, 20) lies in the white overlay.
  EXPECT_LT(level(160, 120), 20u) << "the picture is black";
  EXPECT_LT(level(300, 60), 20u);
  EXPECT_GT(level(20, 20), 230u) << "the overlay is on top";
  // Without texts the levels and the flip are left to the sink, which applies them as it draws:
  // the first bar (light grey at the top) lands at the bottom.
  settings->osd->Replace({});
  settings->brightness = 0;
  settings->saturation = 0;
  // Waits for six more pictures, so those made under the old settings have passed the sink, then
  // draws the latest.
  const auto next = [&] { // past the pictures on their way to the sink
    const int seen = out.frames.load();
    const auto by = std::chrono::steady_clock::now() + 10s;
    while (out.frames.load() < seen + 6 && std::chrono::steady_clock::now() < by)
      std::this_thread::sleep_for(20ms);
    return out.Draw(320, 240);
  };
  const std::vector<uint32_t> plain = next();
  settings->flip = true;
  // With saturation at -100 too, each level ends black or white in grey.
  settings->contrast = 100; // every level to black or white, in grey
  settings->saturation = -100;
  const std::vector<uint32_t> flipped = next();
  ASSERT_EQ(plain.size(), flipped.size());
  for (int y : {10, 60, 200, 230}) {
    // Row y of the flipped picture is compared with row 239 - y of the plain one, at x 11 in the
    // first bar.
    const uint32_t rgb = plain[static_cast<size_t>((239 - y) * 320 + 11)];
    // Weights 77, 150 and 29 sum to 256, so the shift keeps the range 0..255: white gives (256 *
    // 255) >> 8 = 255.
    const uint32_t before = (77 * (rgb >> 16 & 0xFF) + 150 * (rgb >> 8 & 0xFF) + 29 * (rgb & 0xFF)) >> 8; // luma
    const uint32_t after = flipped[static_cast<size_t>(y * 320 + 11)] & 0xFF;
    // Each flipped level must be near black or white, and on the same side of 127 as the plain
    // picture's luma.
    EXPECT_TRUE(after < 8 || after > 247) << y << ": " << after;
    EXPECT_EQ(after > 127, before > 127) << y;
  }
  // Stops before detaching the output.
  g->Stop();
  g->SetVideoOutput(nullptr);
}

TEST_F(Engine, FilterClassesAreDescribedFromTheirFactories) {
  const TFilterDescription avi = engine.DescribeFilter(classes::AviSplitter);
  EXPECT_EQ(avi.friendlyName, "Avi demuxer");
  EXPECT_EQ(avi.merit, 0x800000u) << "a primary element is preferred";
  EXPECT_NE(avi.file.find("libgstavi"), std::string::npos) << avi.file;
  EXPECT_NE(avi.company.find("GStreamer"), std::string::npos) << avi.company;
  const TFilterDescription own = engine.DescribeFilter(classes::VideoProcessor);
  EXPECT_EQ(own.friendlyName, "Video Processor");
  EXPECT_EQ(own.merit, 0x200000u) << "never picked automatically";
  EXPECT_EQ(own.file, "(built in)");
  // A class id with no filter behind it is described by "?" for its name and file.
  const TFilterDescription unknown = engine.DescribeFilter(TGuid::FromName("no such class"));
  EXPECT_EQ(unknown.friendlyName, "?");
  EXPECT_EQ(unknown.file, "?");
}

TEST(DecoderThreads, LightCodecsAndHdH264DecodeOnOneThreadTheRestOnEveryCore) {
  struct Case {
    const char* factory;
    int cores, width, height;
    double fps;
    int threads;
  } cases[] = {
      {"avdec_mpeg4", 8, 3840, 2160, 60, 1},
      {"avdec_mpeg2video", 2, 720, 576, 25, 1},
      {"avdec_msmpeg4v3", 4, 0, 0, 0, 1},
      {"avdec_h264", 2, 1920, 1080, 25, 1},
      {"avdec_h264", 2, 1920, 1088, 30, 1},
      {"avdec_h264", 2, 1920, 1080, 60, 2},
      {"avdec_h264", 4, 3840, 2160, 24, 4},
      {"avdec_h264", 4, 0, 0, 0, 4}, // size not known yet
      {"avdec_h265", 16, 1920, 1080, 25, 8},
      {"avdec_vp9", 0, 640, 360, 30, 1},
      {"avdec_mpeg4x", 4, 640, 480, 30, 4},
      {"mpeg2dec", 4, 720, 576, 25, 0},
      {"", 4, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecoderThreads(c.factory, c.cores, c.width, c.height, c.fps), c.threads)
        << c.factory << " on " << c.cores << " at " << c.width << "x" << c.height << "@" << c.fps;
}

// The decoder chain is read from the plug-in registry alone: a stream not known to be parsed goes
// through its parser first, a parsed one straight to a decoder, and what no decoder takes, or a
// search with no depth left, gets none.
TEST(DecoderChain, FollowsTheRegistryFromParserToDecoder) {
  // Built for its registration of GStreamer and the program's elements; it isn't used otherwise.
  TGstEngine engine; // GStreamer and the program's own elements registered
  // Looks the factory up, checks it is a decoder, and drops the reference that
  // gst_element_factory_find returned.
  const auto isDecoder = [](const std::string& name) {
    GstElementFactory* f = gst_element_factory_find(name.c_str());
    const bool is = f && gst_element_factory_list_is_type(f, GST_ELEMENT_FACTORY_TYPE_DECODER);
    if (f)
      gst_object_unref(f);
    return is;
  };
  const struct {
    const char* caps;
    int depth;
    std::vector<std::string> parsers; // the chain's elements before its decoder
    bool decoded;
  } cases[] = {
      {"audio/mpeg, mpegversion=(int)1, layer=(int)3", 3, {"mpegaudioparse"}, true},
      {"video/x-h264, stream-format=(string)byte-stream", 3, {"h264parse"}, true},
      {"video/mpeg, mpegversion=(int)4, systemstream=(boolean)false", 3, {"mpeg4videoparse"}, true},
      {"video/x-h264, stream-format=(string)avc, alignment=(string)au, parsed=(boolean)true", 3, {}, true},
      {"audio/mpeg, mpegversion=(int)1, layer=(int)3", 0, {}, false},
      {"text/html", 3, {}, false},
  };
  for (const auto& c : cases) {
    GstCaps* caps = gst_caps_from_string(c.caps);
    ASSERT_NE(caps, nullptr) << c.caps;
    // depth limits the search: at 0 even MP3 gets no chain.
    const std::vector<std::string> chain = DecoderChainFor(caps, c.depth);
    gst_caps_unref(caps);
    if (!c.decoded) {
      EXPECT_TRUE(chain.empty()) << c.caps << " " << c.depth;
      continue;
    }
    // A decoded stream's chain is its parsers followed by exactly one decoder.
    ASSERT_EQ(chain.size(), c.parsers.size() + 1) << c.caps;
    EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.end() - 1), c.parsers) << c.caps;
    EXPECT_TRUE(isDecoder(chain.back())) << c.caps << " ends in " << chain.back();
  }
  // Null caps give an empty chain at the default depth.
  EXPECT_TRUE(DecoderChainFor(nullptr).empty());
}

// A film's table of contents: its chapters with their starts and titles, and none for a film
// without one.
TEST_F(Engine, ChaptersComeFromTheTableOfContents) {
  auto g = engine.CreateGraph();
  ASSERT_EQ(g->RenderFile(Media("chapters.mkv")), S_OK);
  ASSERT_EQ(g->Pause(), S_OK);
  // The chapters appear once the paused film's table of contents is read; polled for up to 10 s.
  ASSERT_TRUE(zvtest::WaitUntil([&] { return !g->Chapters().empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(g->Chapters(),
            (std::vector<TChapter>{{0, "Opening"}, {15'000'000, "The middle part"}, {30'000'000, "Ending"}}));
  g->Stop();
  auto plain = engine.CreateGraph();
  ASSERT_EQ(plain->RenderFile(Media("two_audio.mkv")), S_OK);
  ASSERT_EQ(plain->Pause(), S_OK);
  // A fixed wait, since the absence of chapters gives nothing to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(plain->Chapters().empty());
  plain->Stop();
}

// A film's text subtitle tracks: their languages, and their timed texts as playback reaches them,
// from Matroska (SubRip as mark-up) and MP4 (timed text as plain text).
TEST_F(Engine, SubtitleTracksInsideAFilmHandOutTheirTextsAsPlaybackReachesThem) {
  struct TCase {
    const char* file;
    bool markup;
    const char* second;
  };
  for (const TCase& c :
       {TCase{"subs.mkv", true, "Second <i>line</i> & more"}, TCase{"subs.mp4", false, "Second line & more"}}) {
    SCOPED_TRACE(c.file);
    auto g = engine.CreateGraph();
    ASSERT_EQ(g->RenderFile(Media(c.file)), S_OK);
    ASSERT_EQ(g->Run(), S_OK);
    std::vector<TTextCue> cues;
    // Each call's cues are appended until at least three have come.
    ASSERT_TRUE(zvtest::WaitUntil(
        [&] {
          for (TTextCue& cue : g->TakeTextCues())
            cues.push_back(std::move(cue));
          return cues.size() >= 3;
        },
        std::chrono::seconds(10)));
    const std::vector<TSubtitleTrack> tracks = g->SubtitleTracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].language.substr(0, 2), "en");
    EXPECT_EQ(tracks[1].language.substr(0, 2), "de");
    // Sorted by track and start, so the checks below don't depend on the order the cues arrived
    // in.
    std::sort(cues.begin(), cues.end(), [](const TTextCue& a, const TTextCue& b) {
      return std::tie(a.track, a.start) < std::tie(b.track, b.start);
    });
    // The first English cue runs from 0.5 s to 1.5 s.
    EXPECT_EQ(std::make_tuple(cues[0].track, cues[0].start, cues[0].stop, cues[0].text),
              std::make_tuple(0, int64_t{5'000'000}, int64_t{15'000'000}, std::string("First line")));
    EXPECT_EQ(std::make_tuple(cues[1].track, cues[1].start, cues[1].stop, cues[1].text, cues[1].markup),
              std::make_tuple(0, int64_t{20'000'000}, int64_t{35'000'000}, std::string(c.second), c.markup));
    // The German track's first cue is checked for its text alone.
    EXPECT_EQ(std::make_tuple(cues[2].track, cues[2].text), std::make_tuple(1, std::string("Erste Zeile")));
    g->Stop();
  }
}
