// The film's text subtitle tracks: each ends in a renderer of its own that takes the timed texts
// as they arrive and hands them to the program through the graph's events.
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_pads.h"

#include "core/text_util.h"
#include "core/tsan_annotations.h"

#include <algorithm>

namespace eng {

namespace {
// What waits for the program at most, and the longest text kept of one cue.
constexpr size_t kMaxPendingCues = 4096;
constexpr size_t kMaxCueText = 4096;
constexpr int kMaxTextTracks = 64;
// A cue without a duration stays this long (100 ns).
constexpr int64_t kDefaultCueLength = 50'000'000;
} // namespace

// What a track's renderer knows while texts pass: its track, the segment that maps buffer times
// to the film's, and whether the texts are mark-up.
struct TGstGraph::TTextTap {
  TGstGraph* graph;
  int track;
  GstSegment segment;
  bool markup = false;
  bool text = false; // the caps say text; anything else passes untouched
};

// The texts are taken where they enter the renderer, as the demuxer hands them over (ahead of
// their time); the sink behind keeps time like the other renderers, so that it tells the graph's
// position truly.
GstElement* TGstGraph::MakeTextRenderer(GError** err) {
  GstElement* bin = gst_parse_bin_from_description("queue name=zvhold ! fakesink sync=true async=false", TRUE, err);
  if (!bin || (err && *err))
    return bin;
  std::lock_guard<std::mutex> guard(messageLock_);
  if (static_cast<int>(textTracks_.size()) >= kMaxTextTracks)
    return bin; // rendered, but not collected
  const TGstRef<GstElement> queue(gst_bin_get_by_name(GST_BIN(bin), "zvhold"));
  GstPad* pad = queue ? gst_element_get_static_pad(queue.get(), "sink") : nullptr;
  if (!pad)
    return bin;
  auto* tap = new TTextTap{this, trackCount_++, {}, false, false};
  gst_segment_init(&tap->segment, GST_FORMAT_TIME);
  ZV_TSAN_RELEASE(tap); // made here, used on the streaming thread the probe runs on
  gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &TGstGraph::OnTextData, tap, [](gpointer p) {
                      ZV_TSAN_ACQUIRE(p);
                      delete static_cast<TTextTap*>(p);
                    });
  textTracks_.emplace_back(tap->track, pad); // the reference is kept until the graph ends
  return bin;
}

GstPadProbeReturn TGstGraph::OnTextData(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* tap = static_cast<TTextTap*>(data);
  const zv::TTsanUse use(tap);
  if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
      const GstSegment* segment = nullptr;
      gst_event_parse_segment(event, &segment);
      if (segment && segment->format == GST_FORMAT_TIME)
        gst_segment_copy_into(segment, &tap->segment);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
      const char* format = s ? gst_structure_get_string(s, "format") : nullptr;
      tap->text = s && gst_structure_has_name(s, "text/x-raw");
      tap->markup = format && std::string(format) == "pango-markup";
    }
    return GST_PAD_PROBE_OK;
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!tap->text || !buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
    return GST_PAD_PROBE_OK;
  // A text that began before a seek's target is still due there: only a time before the film's
  // start is dropped.
  guint64 at = 0;
  if (gst_segment_to_stream_time_full(&tap->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &at) <= 0)
    return GST_PAD_PROBE_OK;
  TTextCue cue;
  cue.track = tap->track;
  cue.markup = tap->markup;
  cue.start = static_cast<int64_t>(at / 100);
  cue.stop = cue.start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / 100)
                                                               : kDefaultCueLength);
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
    return GST_PAD_PROBE_OK;
  std::string text(reinterpret_cast<const char*>(map.data), std::min<size_t>(map.size, kMaxCueText));
  gst_buffer_unmap(buffer, &map);
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  if (text.empty())
    return GST_PAD_PROBE_OK;
  cue.text = zv::BoundText(text, kMaxCueText);
  tap->graph->QueueTextCue(std::move(cue));
  return GST_PAD_PROBE_OK;
}

void TGstGraph::QueueTextCue(TTextCue cue) {
  bool first;
  {
    std::lock_guard<std::mutex> guard(messageLock_);
    if (cues_.size() >= kMaxPendingCues)
      return; // the program is not taking them: the oldest stay, the rest come again after a seek
    first = cues_.empty();
    cues_.push_back(std::move(cue));
  }
  if (first)
    PostEvent(TEvent{EC_ZV_TEXT_CUES, 0, 0});
}

std::vector<TTextCue> TGstGraph::TakeTextCues() {
  std::lock_guard<std::mutex> guard(messageLock_);
  std::vector<TTextCue> out;
  out.swap(cues_);
  return out;
}

std::vector<TSubtitleTrack> TGstGraph::SubtitleTracks() {
  // Every track's input, by number: the texts' renderers and the pictures' overlay.
  std::vector<std::pair<TSubtitleTrack, GstPad*>> pads;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (picture_.input)
      pads.push_back({TSubtitleTrack{picture_.track, "", "", true}, GST_PAD(gst_object_ref(picture_.input))});
  }
  {
    std::lock_guard<std::mutex> guard(messageLock_);
    for (const auto& [track, pad] : textTracks_)
      pads.push_back({TSubtitleTrack{track, "", "", false}, GST_PAD(gst_object_ref(pad))});
  }
  std::sort(pads.begin(), pads.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
  std::vector<TSubtitleTrack> tracks;
  for (auto& [t, pad] : pads) {
    // What the demuxer said of the track, once its tags have passed.
    for (guint i = 0;; ++i) {
      GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_TAG, i);
      if (!event)
        break;
      GstTagList* tags = nullptr;
      gst_event_parse_tag(event, &tags);
      gchar* value = nullptr;
      if (tags && t.language.empty() && gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &value))
        t.language = zv::BoundText(value, 16);
      g_free(value);
      value = nullptr;
      if (tags && t.title.empty() && gst_tag_list_get_string(tags, GST_TAG_TITLE, &value))
        t.title = zv::BoundText(value, 200);
      g_free(value);
      gst_event_unref(event);
    }
    tracks.push_back(std::move(t));
    gst_object_unref(pad);
  }
  return tracks;
}

void TGstGraph::ReleaseTextTracks() {
  std::lock_guard<std::mutex> guard(messageLock_);
  for (const auto& track : textTracks_)
    gst_object_unref(track.second);
  textTracks_.clear();
  cues_.clear();
}

} // namespace eng
