#include "filters/picture_levels_meta.h"

#include "core/tsan_annotations.h"

#include <gst/video/video.h>
#include <type_traits>

namespace zv {
namespace {

struct ZvLevelsMeta {
  GstMeta meta;
  TPictureLevels levels;
};
static_assert(std::is_trivially_copyable_v<TPictureLevels>, "the meta is copied as bytes by GStreamer");

GType LevelsApi() {
  static const GType api = [] {
    static const gchar* tags[] = {GST_META_TAG_VIDEO_STR, GST_META_TAG_VIDEO_COLORSPACE_STR, nullptr};
    return gst_meta_api_type_register("ZvLevelsMetaAPI", tags);
  }();
  return api;
}

gboolean Init(GstMeta* meta, gpointer, GstBuffer*) {
  reinterpret_cast<ZvLevelsMeta*>(meta)->levels = TPictureLevels{};
  return TRUE;
}

// A copy of the buffer keeps the levels; a scaled or converted picture has had them applied or lost
// its meaning for them, so they go only with copies.
gboolean Transform(GstBuffer* dest, GstMeta* meta, GstBuffer*, GQuark type, gpointer) {
  if (!GST_META_TRANSFORM_IS_COPY(type))
    return FALSE;
  AttachPictureLevels(dest, reinterpret_cast<ZvLevelsMeta*>(meta)->levels);
  return TRUE;
}

const GstMetaInfo* LevelsInfo() {
  static const GstMetaInfo* info =
      gst_meta_register(LevelsApi(), "ZvLevelsMeta", sizeof(ZvLevelsMeta), Init, nullptr, Transform);
  return info;
}
} // namespace

void AttachPictureLevels(GstBuffer* buffer, const TPictureLevels& levels) {
  auto* meta = reinterpret_cast<ZvLevelsMeta*>(gst_buffer_get_meta(buffer, LevelsApi()));
  if (!meta)
    meta = reinterpret_cast<ZvLevelsMeta*>(gst_buffer_add_meta(buffer, LevelsInfo(), nullptr));
  if (meta) {
    meta->levels = levels;
    ZV_TSAN_RELEASE(meta); // read where the picture is drawn, after a queue GLib synchronises
  }
}

const TPictureLevels* PictureLevelsOf(GstBuffer* buffer) {
  auto* meta = reinterpret_cast<ZvLevelsMeta*>(gst_buffer_get_meta(buffer, LevelsApi()));
  if (!meta)
    return nullptr;
  ZV_TSAN_ACQUIRE(meta);
  return &meta->levels;
}

} // namespace zv
