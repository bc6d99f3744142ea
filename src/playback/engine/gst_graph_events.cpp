// The graph's events: bus messages translated into the engine's events and stream notices.
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_pads.h"

#include "core/format.h"
#include "core/stream_address.h"
#include "core/text_util.h"
#include "core/tsan_annotations.h"
#include "filters/avi_source.h"
#include "filters/param_eq_element.h"
#include "filters/video_processor.h"
#include "filters/video_sink.h"
#include "playback/engine/gst_engine.h"
#include "playback/engine/gst_media_type.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace eng {

// ---------------------------------------------------------------------------------------------
// Events

void TGstGraph::SetEventNotify(std::function<void()> notify) {
  ZV_TSAN_RELEASE(this);
  std::lock_guard<std::mutex> guard(notifyLock_);
  notify_ = std::move(notify);
}

// The event travels as an application message named "zv-event" whose fields are read back by
// TranslateMessage's application case, so the field names and kinds here must match there; both
// parameters are widened to 64 bits so any intptr_t value fits.
void TGstGraph::PostEvent(const TEvent& event) {
  GstStructure* s = gst_structure_new("zv-event", "code", G_TYPE_INT, event.code, "p1", G_TYPE_INT64,
                                      static_cast<gint64>(event.param1), "p2", G_TYPE_INT64,
                                      static_cast<gint64>(event.param2), nullptr);
  // Posting on the pipeline's bus puts the event in line with the pipeline's own messages instead
  // of delivering it directly.
  gst_bus_post(bus_, gst_message_new_application(GST_OBJECT(pipeline_), s));
}

std::vector<TStreamNotice> TGstGraph::TakeStreamNotices() {
  std::lock_guard<std::mutex> guard(messageLock_);
  std::vector<TStreamNotice> out;
  // Swapping hands over every queued notice and leaves notices_ empty, so each notice is taken
  // once and a call with nothing new returns an empty vector.
  out.swap(notices_);
  return out;
}

std::vector<TChapter> TGstGraph::Chapters() {
  std::lock_guard<std::mutex> guard(messageLock_);
  // A copy is returned under the lock, because TakeChapters replaces the whole list under the same
  // lock.
  return chapters_;
}

namespace {
constexpr size_t kMaxChapters = 1000;

// The chapters below an entry, depth first: editions hold chapters, chapters may hold more.
void CollectChapters(const GstTocEntry* entry, std::vector<TChapter>& out, int depth) {
  // The depth and count limits bound the recursion and the list for a deeply nested or huge table;
  // entries past either limit are silently left out.
  if (depth > 8 || out.size() >= kMaxChapters)
    return;
  if (gst_toc_entry_get_entry_type(entry) == GST_TOC_ENTRY_TYPE_CHAPTER) {
    gint64 start = 0, stop = 0;
    gst_toc_entry_get_start_stop_times(entry, &start, &stop);
    TChapter c;
    // TOC times are nanoseconds; dividing by 100 gives 100 ns units, so a start of 90 s
    // (90,000,000,000 ns) becomes 900,000,000, and a negative or unset start counts as 0.
    c.start = std::max<gint64>(start, 0) / 100;
    gchar* title = nullptr;
    if (const GstTagList* tags = gst_toc_entry_get_tags(entry);
        tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &title))
      c.title = zv::BoundText(title);
    // The tag list hands out its own copy of the title, freed here once BoundText has copied it;
    // title stays null when no title was found.
    g_free(title);
    out.push_back(std::move(c));
  }
  // Sub-entries of chapters are walked too, so nested chapters are flattened into the same list
  // after their parent.
  for (GList* l = gst_toc_entry_get_sub_entries(entry); l; l = l->next)
    CollectChapters(static_cast<const GstTocEntry*>(l->data), out, depth + 1);
}
} // namespace

void TGstGraph::TakeChapters(GstMessage* msg) {
  GstToc* toc = nullptr;
  gboolean updated = FALSE;
  gst_message_parse_toc(msg, &toc, &updated);
  if (!toc)
    return;
  std::vector<TChapter> chapters;
  for (GList* l = gst_toc_get_entries(toc); l; l = l->next)
    CollectChapters(static_cast<const GstTocEntry*>(l->data), chapters, 0);
  // Parsing gives the caller a reference to the table, dropped once its chapters are copied out.
  gst_toc_unref(toc);
  // The walk yields parents before their children; the stable sort orders by start yet keeps a
  // parent ahead of a child that starts at the same time.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const TChapter& a, const TChapter& b) { return a.start < b.start; });
  std::lock_guard<std::mutex> guard(messageLock_);
  // The whole list is replaced whether or not the message marks the table as updated.
  chapters_ = std::move(chapters);
}

bool TGstGraph::TakeNotices(GstMessage* msg) {
  std::vector<TStreamNotice> lines;
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ELEMENT) {
    // An HTTP source's response headers, each as a header line would name it.
    const GstStructure* s = gst_message_get_structure(msg);
    const GValue* v =
        s && gst_structure_has_name(s, "http-headers") ? gst_structure_get_value(s, "response-headers") : nullptr;
    const GstStructure* headers = v && GST_VALUE_HOLDS_STRUCTURE(v) ? gst_value_get_structure(v) : nullptr;
    if (!headers)
      return true; // another element message: not a notice, it goes on as it is
    for (int i = 0; i < gst_structure_n_fields(headers); ++i) {
      const char* name = gst_structure_nth_field_name(headers, i);
      const GValue* value = gst_structure_get_value(headers, name);
      // Each value becomes a notice labelled by its header name with a colon, such as
      // "Content-Type:".
      std::string field = zv::BoundText(name) + ":";
      auto add = [&](const GValue* item) {
        if (item && G_VALUE_HOLDS_STRING(item) && g_value_get_string(item))
          lines.push_back(TStreamNotice{field, zv::BoundText(g_value_get_string(item)), false});
      };
      // A header the server sent more than once arrives as a list, in the order sent.
      if (value && GST_VALUE_HOLDS_ARRAY(value))
        for (guint k = 0; k < gst_value_array_get_size(value); ++k)
          add(gst_value_array_get_value(value, k));
      else
        add(value);
    }
    if (lines.empty())
      return false; // the source tells its request even when no server answered it
    {
      std::lock_guard<std::mutex> guard(waitLock_);
      answered_ = true; // the server answered: what it sends is found next
    }
    // Waiters on waitCond_ are woken after waitLock_ is released so they can see answered_ at
    // once.
    waitCond_.notify_all();
    std::lock_guard<std::mutex> guard(messageLock_);
    notices_.insert(notices_.end(), lines.begin(), lines.end());
    return true;
  }
  // A stream's title as its metadata names it; every sink repeats it and a station sends it with
  // each metadata block, so only changes count.
  GstTagList* parsed = nullptr;
  gst_message_parse_tag(msg, &parsed);
  const TTagListRef tags(parsed);
  gchar* text = nullptr;
  bool changed = false;
  if (tags && gst_tag_list_get_string(tags.get(), GST_TAG_TITLE, &text) && text) {
    const TGlibPtr<gchar> title(text);
    std::string bounded = zv::BoundText(title.get());
    std::lock_guard<std::mutex> guard(messageLock_);
    // Repeats of one title give a single notice: "A", "A", "B" yields notices for "A" and "B"
    // only.
    if (lastTitle_ != bounded) {
      lastTitle_ = bounded;
      // An empty field and a true flag mark a title notice, unlike header lines, which carry their
      // field and false.
      notices_.push_back(TStreamNotice{"", bounded, true});
      changed = true;
    }
  }
  return changed;
}

bool TGstGraph::TranslateMessage(GstMessage* msg, TEvent& event) {
  switch (GST_MESSAGE_TYPE(msg)) {
  case GST_MESSAGE_ELEMENT:
  case GST_MESSAGE_TAG:
    // Only messages that told something new were queued (TakeNotices); what they told waits in
    // the notices.
    event = TEvent{EC_ZV_STREAM_NOTICE, 1, 0};
    // Element messages other than HTTP headers reach here because TakeNotices lets them through;
    // only the header messages become notice events, the rest are dropped.
    return GST_MESSAGE_TYPE(msg) == GST_MESSAGE_TAG || gst_message_has_name(msg, "http-headers");
  case GST_MESSAGE_EOS: event = TEvent{EC_COMPLETE, S_OK, 0}; return true;
  case GST_MESSAGE_ERROR: {
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    const TErrorRef owned(err);
    // The owning reference frees the error after its code is mapped.
    event = TEvent{EC_ERRORABORT, ErrorToResult(err), 0};
    return true;
  }
  case GST_MESSAGE_DURATION_CHANGED: event = TEvent{EC_LENGTH_CHANGED, 0, 0}; return true;
  case GST_MESSAGE_STEP_DONE: event = TEvent{EC_STEP_COMPLETE, 0, 0}; return true;
  case GST_MESSAGE_BUFFERING: {
    gint percent = 100;
    gst_message_parse_buffering(msg, &percent);
    // The first parameter is 1 while buffering is under way and the second is the percentage: 40 %
    // gives {1, 40}, 100 % gives {0, 100}.
    event = TEvent{EC_BUFFERING_DATA, percent < 100 ? 1 : 0, percent};
    return true;
  }
  case GST_MESSAGE_ASYNC_DONE: {
    // Only the pipeline's own completion counts, and only while the graph was asked to pause; a
    // child's completion or one reached on the way to running gives no event.
    if (GST_MESSAGE_SRC(msg) != GST_OBJECT(pipeline_))
      return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (state_ != State_Paused)
      return false;
    event = TEvent{EC_PAUSED, S_OK, 0};
    return true;
  }
  case GST_MESSAGE_CLOCK_LOST: {
    // A new clock is chosen by pausing and running again.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Pausing and running again makes the pipeline choose a new clock; nothing is reported to the
    // caller.
    if (state_ == State_Running) {
      gst_element_set_state(pipeline_, GST_STATE_PAUSED);
      gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    return false;
  }
  case GST_MESSAGE_APPLICATION: {
    const GstStructure* s = gst_message_get_structure(msg);
    if (!s || !gst_structure_has_name(s, "zv-event"))
      return false;
    gint code = 0;
    gint64 p1 = 0, p2 = 0;
    gst_structure_get_int(s, "code", &code);
    gst_structure_get_int64(s, "p1", &p1);
    gst_structure_get_int64(s, "p2", &p2);
    // The code and parameters posted by PostEvent come back unchanged.
    event = TEvent{code, static_cast<intptr_t>(p1), static_cast<intptr_t>(p2)};
    return true;
  }
  default: return false;
  }
}

bool TGstGraph::GetEvent(TEvent& event) {
  // Messages that translate to no event are skipped, so the caller gets the next meaningful event,
  // or false once the queue is empty.
  for (;;) {
    TMessageRef msg;
    {
      std::lock_guard<std::mutex> guard(messageLock_);
      if (messages_.empty())
        return false;
      msg = std::move(messages_.front());
      messages_.pop_front();
    }
    // Translation runs after messageLock_ is released, so the pipeline state changes and lock_ in
    // TranslateMessage are never taken while the queue's lock is held.
    if (TranslateMessage(msg.get(), event))
      return true;
  }
}

} // namespace eng
