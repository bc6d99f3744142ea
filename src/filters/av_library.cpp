/*
 * Loads libavcodec and libavutil at run time by the major version of the headers, resolves the
 * function table once per process, and offers the helpers that the decoders share: reporting a
 * missing library as an element error, building a codec context with codec data from caps, opening
 * it, and copying a buffer into a padded packet.
 */
#include "filters/av_library.h"

#include "filters/av_codecs.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace zv {

const TAvLibrary* AvLibrary() {
  static TAvLibrary library;
  // Stays null unless every function resolved; one failure makes every later call return null,
  // with no second attempt.
  static const TAvLibrary* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // Sonames come from the headers' major versions, so the loaded ABI matches the structures
    // compiled against.
    const std::string codec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    const std::string util = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
    // Kept for the rest of the process: the decoders' pictures may outlive any one element.
    void* handles[] = {::dlopen(codec.c_str(), RTLD_NOW | RTLD_LOCAL), ::dlopen(util.c_str(), RTLD_NOW | RTLD_LOCAL)};
    if (!handles[0] || !handles[1])
      return;
    // Looks in libavcodec first, then in libavutil.
    const auto find = [&handles](const char* name) {
      for (void* h : handles)
        if (void* f = ::dlsym(h, name))
          return f;
      return static_cast<void*>(nullptr);
    };
    bool all = true;
#define ZV_AV_RESOLVE(name)                                                                                            \
  library.name = reinterpret_cast<decltype(library.name)>(find(#name));                                                \
  all = all && library.name;
    ZV_AV_FUNCTIONS(ZV_AV_RESOLVE)
#undef ZV_AV_RESOLVE
    if (all)
      loaded = &library;
  });
  return loaded;
}

const TAvLibrary* AvLibraryFor(GstElement* element) {
  const TAvLibrary* av = AvLibrary();
  if (!av)
    GST_ELEMENT_ERROR(element, LIBRARY, INIT, (nullptr),
                      ("libavcodec.so.%d and libavutil.so.%d could not be loaded", LIBAVCODEC_VERSION_MAJOR,
                       LIBAVUTIL_VERSION_MAJOR));
  return av;
}

// Precondition: the library is loaded, since the table is dereferenced without a check. Returns
// null for caps that no decoder takes.
AVCodecContext* AvContextForCaps(const GstCaps* caps, gsize maxCodecData) {
  const TAvLibrary& av = *AvLibrary();
  const AVCodecID id = AvCodecForCaps(caps);
  const AVCodec* codec = id != AV_CODEC_ID_NONE ? av.avcodec_find_decoder(id) : nullptr;
  AVCodecContext* ctx = codec ? av.avcodec_alloc_context3(codec) : nullptr;
  if (!ctx)
    return nullptr;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (const GValue* v = gst_structure_get_value(s, "codec_data"); v && G_VALUE_HOLDS(v, GST_TYPE_BUFFER)) {
    GstBuffer* data = gst_value_get_buffer(v);
    const gsize size = data ? gst_buffer_get_size(data) : 0;
    if (size > 0 && size <= maxCodecData) {
      // av_mallocz zeroes the padding that libavcodec reads past the end of the codec data.
      ctx->extradata = static_cast<uint8_t*>(av.av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
      if (ctx->extradata) {
        gst_buffer_extract(data, 0, ctx->extradata, size);
        ctx->extradata_size = static_cast<int>(size);
      }
    }
  }
  return ctx;
}

bool AvOpenContext(GstElement* element, AVCodecContext* ctx) {
  // The codec that avcodec_alloc_context3 stored in the context is the one opened.
  if (AvLibrary()->avcodec_open2(ctx, ctx->codec, nullptr) == 0)
    return true;
  GST_ELEMENT_ERROR(element, LIBRARY, INIT, (nullptr),
                    ("libavcodec could not open %s", ctx->codec ? ctx->codec->name : "its codec"));
  return false;
}

// The packet points into padded, so padded must stay unchanged until the packet has been sent. The
// packet is untouched when the result is false, which happens for an empty, oversized or
// unmappable buffer.
bool AvPacketOf(GstBuffer* buffer, gsize maxSize, std::vector<uint8_t>& padded, AVPacket* packet) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
    return false;
  const gsize size = map.size;
  if (size > 0 && size <= maxSize) {
    padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(padded.data(), map.data, size);
    std::memset(padded.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = padded.data();
    packet->size = static_cast<int>(size);
  }
  gst_buffer_unmap(buffer, &map);
  return size > 0 && size <= maxSize;
}

} // namespace zv
