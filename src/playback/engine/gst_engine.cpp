/*
 * Maps the program's filter classes onto GStreamer elements and answers the engine's questions
 * about them. Each entry point calls StartGStreamer first, so the registry and the program's own
 * elements exist before any factory is looked up. A known class makes a factory element or a small
 * parsed bin (video renderer, audio renderer, processor, equaliser). Any other class is matched
 * against the GUID derived from each factory's name. Audio renderer bins read the process-wide
 * forced sample rate when they are built. The device watcher and its callback are swapped together
 * under watchLock_.
 */
#include "playback/engine/gst_engine.h"
#include "playback/engine/gst_burst_gate.h"

#include <algorithm>

#include "core/text_util.h"
#include "filters/av_audio_decoder.h"
#include "filters/av_codecs.h"
#include "filters/av_video_decoder.h"
#include "filters/avi_source.h"
#include "filters/param_eq_element.h"
#include "filters/video_processor.h"
#include "filters/video_sink.h"
#include "playback/engine/gst_graph.h"
#include "playback/engine/gst_snapshot.h"
#include "playback/engine/gst_sound_clip.h"

#include <atomic>
#include <cstdlib>
#include <gst/gst.h>
#include <mutex>

namespace eng {

namespace {

// Ties a class GUID to its friendly name and to what CreateFilter makes; the kinds "video",
// "audio", "processor" and "eq" are built as bins, and DescribeFilter maps them to the element
// that does the work.
struct TKnownClass {
  const TGuid* cls;
  const char* friendly;
  // What to create: a factory name, or a renderer kind ("video", "audio").
  const char* make;
};

// Classes may share a factory (DivX and XviD both make avdec_mpeg4). CreateFilter takes the first
// entry that matches a class, and DescribeFilter the last, which is the same entry while each GUID
// appears once.
const TKnownClass kKnown[] = {
    {&classes::AsyncFileReader, "File Source (Async.)", "filesrc"},
    {&classes::AviSplitter, "AVI Splitter", "avidemux"},
    {&classes::DirectSoundRenderer, "Default DirectSound Device", "audio"},
    {&classes::WaveOutRenderer, "Default WaveOut Device", "audio"},
    {&classes::VideoRenderer, "Video Renderer", "video"},
    {&classes::NullRenderer, "Null Renderer", "fakesink"},
    {&classes::Mpeg3Decoder, "MPEG Layer-3 Decoder", "mpg123audiodec"},
    {&classes::DivXDecoder, "DivX Decoder", "avdec_mpeg4"},
    {&classes::XviDDecoder, "XviD Decoder", "avdec_mpeg4"},
    {&classes::AdvancedAVISource, "Advanced AVI File Source", "zvavisrc"},
    {&classes::MultiAVISource, "Multi AVI File Source", "zvmultiavisrc"},
    // With the conversion to its format in front of it, and in front of that a queue the decoder
    // fills in bursts (gst_burst_gate.h); the renderer behind it has no queue of its own, so that
    // what the processor draws in is on the screen at once.
    {&classes::VideoProcessor, "Video Processor", "processor"},
    // One stage of the parametric equalizer, taking whatever sound the decoder gives.
    {&classes::DMOWrapper, "ParamEq", "eq"},
};

// The sample rate audio renderers are forced to, 0 for none; it is read only when a renderer bin
// is built, so a change reaches later bins only.
std::atomic<int> g_forcedRate{0};

// Decoded pictures the processor's queue holds at most: eight 1080p pictures; fewer larger ones.
constexpr unsigned kAheadPictures = 8;
// 24 << 20 is 24 MiB, 25,165,824 bytes; spread over eight pictures that is 3 MiB each.
constexpr size_t kAheadBytes = 24u << 20;
// The first second of pictures goes one by one: before the first is shown, pictures decoded ahead
// would only be more work.
constexpr unsigned kAheadWarmUp = 25;

// An unset variable and one set to the empty string both give the default.
std::string EnvOr(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

} // namespace

std::string AudioSinkDescription() { return EnvOr("ZELVAR_AUDIO_SINK", "autoaudiosink"); }

std::string VideoSinkDescription() { return EnvOr("ZELVAR_VIDEO_SINK", "zvvideosink"); }

// A prefix test: only names starting with "avdec_" are tuned, passed on without those six
// characters ("avdec_h264" becomes "h264"); every other factory gets 0.
int DecoderThreads(const std::string& factory, int cores, int width, int height, double fps) {
  return factory.rfind("avdec_", 0) == 0 ? zv::AvDecodeThreads(factory.substr(6), cores, width, height, fps) : 0;
}

namespace {
// The decoder opens its codec with the thread count it has when the stream's format arrives.
GstPadProbeReturn OnDecoderCaps(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  // The probe sees every downstream event on the decoder's sink pad and acts only on caps, so a
  // later format change computes the count again.
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
    return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  // Caps that are missing or empty leave width, height and rate at 0, which DecoderThreads reads
  // as unknown.
  const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
  int width = 0, height = 0, fpsN = 0, fpsD = 1;
  if (s) {
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    gst_structure_get_fraction(s, "framerate", &fpsN, &fpsD);
  }
  // The parent comes back with a reference of its own, released at the end whatever the factory
  // lookup finds.
  GstElement* decoder = gst_pad_get_parent_element(pad);
  if (GstElementFactory* f = decoder ? gst_element_get_factory(decoder) : nullptr) {
    const int threads = DecoderThreads(GST_OBJECT_NAME(f), static_cast<int>(g_get_num_processors()), width, height,
                                       fpsD > 0 ? static_cast<double>(fpsN) / fpsD : 0);
    // 0 keeps the decoder's own thread setting.
    if (threads > 0)
      g_object_set(decoder, "max-threads", threads, nullptr);
  }
  if (decoder)
    gst_object_unref(decoder);
  return GST_PAD_PROBE_OK;
}
} // namespace

namespace {
// Whether the element works inside a disc's bin, which starts and stops its decoders with the disc's
// menus and stills: there, a decoder that takes its pictures on the streaming thread (one thread)
// left the disc's sound waiting behind a menu's pictures now and then, and the menu never started.
bool InsideDisc(GstElement* element) {
  // Walks up the parents: each gst_object_get_parent returns a new reference, so the one below is
  // released before moving up.
  GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
  bool disc = false;
  while (parent && !disc) {
    GstElementFactory* f = GST_IS_ELEMENT(parent) ? gst_element_get_factory(GST_ELEMENT(parent)) : nullptr;
    disc = f && g_str_equal(GST_OBJECT_NAME(f), "rsndvdbin");
    GstObject* up = gst_object_get_parent(parent);
    gst_object_unref(parent);
    parent = up;
  }
  // The walk stops early when a disc bin is found, and the parent it stopped at still holds a
  // reference.
  if (parent)
    gst_object_unref(parent);
  return disc;
}
} // namespace

void TuneDecoder(GstElement* element) {
  GstElementFactory* f = element ? gst_element_get_factory(element) : nullptr;
  // DecoderThreads with one core and no picture size returns 0 only for a factory it does not
  // tune, so that call tests whether the factory is tunable before any probe is added.
  if (!f || !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads") ||
      DecoderThreads(GST_OBJECT_NAME(f), 1, 0, 0, 0) == 0 || InsideDisc(element))
    return;
  if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
    // The probe carries no data and no destroy function, and stays on the pad for the element's
    // life.
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &OnDecoderCaps, nullptr, nullptr);
    gst_object_unref(sink);
  }
}

// The chain runs queue, conversion, resampling, optional rate caps, tempo, volume, balance,
// conversion; with a forced rate of 48000, "audio/x-raw,rate=48000 ! " goes between audioresample
// and scaletempo.
GstElement* MakeAudioRendererBin(GstElement* sink, GError** error) {
  std::string desc = "queue name=zvhold ! audioconvert ! audioresample ! ";
  if (int rate = g_forcedRate.load(); rate > 0)
    desc += "audio/x-raw,rate=" + std::to_string(rate) + " ! ";
  // Played faster or slower the sound keeps its pitch: the tempo changes, not the frequencies
  // (0.04 % of the CPU at the normal rate).
  desc += "scaletempo ! volume name=zvvolume ! audiopanorama method=simple name=zvbalance ! audioconvert name=zvtail";
  // With no sink the default sink is parsed in, and the parser ghosts the bin's one free pad
  // itself.
  if (!sink)
    return gst_parse_bin_from_description((desc + " ! " + AudioSinkDescription()).c_str(), TRUE, error);
  // The floating sink is owned here, so it can be released if parsing fails; once the bin holds
  // it, the local reference is dropped.
  gst_object_ref_sink(sink);
  // Parsed without automatic ghost pads, because zvtail's source pad must still link to the sink;
  // the sink pad is ghosted by hand from the zvhold queue.
  GstElement* bin = gst_parse_bin_from_description(desc.c_str(), FALSE, error);
  if (!bin) {
    gst_object_unref(sink);
    return nullptr;
  }
  GstElement* tail = gst_bin_get_by_name(GST_BIN(bin), "zvtail");
  GstElement* head = gst_bin_get_by_name(GST_BIN(bin), "zvhold");
  gst_bin_add(GST_BIN(bin), sink);
  gst_object_unref(sink);
  gst_element_link(tail, sink);
  GstPad* in = gst_element_get_static_pad(head, "sink");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
  gst_object_unref(in);
  gst_object_unref(tail);
  gst_object_unref(head);
  return bin;
}

void StartGStreamer() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    zv::RegisterVideoSink();
    zv::RegisterAviSources();
    zv::RegisterVideoProcessor();
    zv::RegisterParamEq();
    zv::RegisterAvVideoDecoder();
    zv::RegisterAvAudioDecoder();
  });
}

// With OnFirstUse nothing starts here; every later method starts GStreamer itself.
TGstEngine::TGstEngine(TGstStart start) {
  if (start == TGstStart::Now)
    StartGStreamer();
}

std::unique_ptr<IGraph> TGstEngine::CreateGraph() {
  StartGStreamer();
  return std::make_unique<TGstGraph>();
}

std::shared_ptr<IFilter> TGstEngine::CreateFilter(const TGuid& classId) {
  StartGStreamer();
  for (const TKnownClass& k : kKnown) {
    if (*k.cls != classId)
      continue;
    std::string make = k.make;
    GstElement* e = nullptr;
    if (make == "video" || make == "audio" || make == "processor" || make == "eq") {
      std::string desc = make == "video" ? "queue name=zvhold ! videoconvert ! " + VideoSinkDescription()
                         : make == "processor"
                             ? "queue name=zvahead ! videoconvert chroma-mode=none dither=none ! zvvideoproc"
                             : "audioconvert ! zvparameq name=zveq";
      GError* err = nullptr;
      e = make == "audio" ? MakeAudioRendererBin(nullptr, &err)
                          : gst_parse_bin_from_description(desc.c_str(), TRUE, &err);
      // Any parse error fails the call, and a partly built element that came back with it is
      // released.
      if (err) {
        g_error_free(err);
        if (e)
          gst_object_unref(e);
        return nullptr;
      }
    } else {
      e = gst_element_factory_make(make.c_str(), nullptr);
    }
    if (!e)
      return nullptr;
    // The zvahead queue fills in bursts of at most eight pictures or 24 MiB, one picture at a time
    // for the first 25.
    if (make == "processor")
      if (const TGstRef<GstElement> ahead(gst_bin_get_by_name(GST_BIN(e), "zvahead")); ahead)
        AddBurstGate(ahead.get(), kAheadPictures, kAheadBytes, kAheadWarmUp);
    return std::make_shared<TGstFilter>(e, classId, k.friendly);
  }
  // A class derived from a factory's name creates that factory.
  GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ANY, GST_RANK_NONE);
  std::shared_ptr<IFilter> found;
  for (GList* l = all; l && !found; l = l->next) {
    std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data));
    if (TGuid::FromName("gst:" + name) == classId) {
      GstElement* e = gst_element_factory_create(GST_ELEMENT_FACTORY(l->data), nullptr);
      const char* longName =
          gst_element_factory_get_metadata(GST_ELEMENT_FACTORY(l->data), GST_ELEMENT_METADATA_LONGNAME);
      if (e)
        found = std::make_shared<TGstFilter>(e, classId, longName ? longName : name);
    }
  }
  // Frees the list and the references it holds on each factory.
  gst_plugin_feature_list_free(all);
  return found;
}

std::string TGstEngine::FilterFriendlyName(const TGuid& classId) {
  for (const TKnownClass& k : kKnown)
    if (*k.cls == classId)
      return k.friendly;
  // For a class outside the table a filter is created only to read its default name; no filter
  // gives an empty name.
  std::shared_ptr<IFilter> f = CreateFilter(classId);
  return f ? static_cast<TGstFilter*>(f.get())->DefaultName() : std::string();
}

TFilterDescription TGstEngine::DescribeFilter(const TGuid& classId) {
  StartGStreamer();
  TFilterDescription d;
  // The factory of the class: a known class's own, or the one whose name the class comes from.
  std::string factoryName;
  for (const TKnownClass& k : kKnown)
    if (*k.cls == classId)
      factoryName = k.make;
  // The renderer kinds take the sink description from the environment; a description that is not a
  // single factory name finds no factory, and the scan by derived GUID runs.
  if (factoryName == "video")
    factoryName = VideoSinkDescription();
  else if (factoryName == "audio")
    factoryName = AudioSinkDescription();
  else if (factoryName == "processor")
    factoryName = "zvvideoproc";
  else if (factoryName == "eq")
    factoryName = "zvparameq";
  GstElementFactory* factory = factoryName.empty() ? nullptr : gst_element_factory_find(factoryName.c_str());
  if (!factory) {
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ANY, GST_RANK_NONE);
    for (GList* l = all; l && !factory; l = l->next)
      if (TGuid::FromName(std::string("gst:") + gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data))) == classId)
        factory = GST_ELEMENT_FACTORY(gst_object_ref(l->data));
    gst_plugin_feature_list_free(all);
  }
  if (!factory)
    return d;
  if (const char* name = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME))
    d.friendlyName = name;
  d.merit = MeritOfRank(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
  // A factory with no plug-in behind it is registered by the program itself, so its file reads
  // "(built in)" and its company is the program's own name.
  if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory))) {
    if (const char* file = gst_plugin_get_filename(plugin))
      d.file = file;
    else
      d.file = "(built in)";
    if (const char* package = gst_plugin_get_package(plugin))
      d.company = package;
    gst_object_unref(plugin);
  } else {
    d.file = "(built in)";
    d.company = "Zelvar";
  }
  gst_object_unref(factory);
  return d;
}

// Keeps factories whose class names a decoder, demuxer, parser, filter, effect or converter:
// "Codec/Decoder/Video" is kept, while any class naming Source, Sink or Generic is dropped, and so
// is each plumbing element by name; the result is sorted by factory name.
std::vector<TFactoryEntry> TGstEngine::Factories() {
  // Elements that only move, hold or label data: never worth forcing into a graph.
  static const char* const kPlumbing[] = {
      "queue",        "queue2",         "multiqueue",      "tee",         "identity",        "capsfilter",
      "funnel",       "input-selector", "output-selector", "valve",       "typefind",        "decodebin",
      "decodebin3",   "uridecodebin",   "uridecodebin3",   "parsebin",    "playbin",         "playbin3",
      "urisourcebin", "concat",         "streamiddemux",   "autoconvert", "autovideoconvert"};
  static const char* const kKinds[] = {"Decoder", "Demuxer", "Parser", "Filter", "Effect", "Converter"};
  StartGStreamer();
  std::vector<TFactoryEntry> list;
  GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ANY, GST_RANK_NONE);
  for (GList* l = all; l; l = l->next) {
    GstElementFactory* f = GST_ELEMENT_FACTORY(l->data);
    std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f));
    const char* klass = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS);
    std::string kinds = klass ? klass : "";
    bool wanted = false;
    for (const char* k : kKinds)
      wanted = wanted || kinds.find(k) != std::string::npos;
    if (kinds.find("Source") != std::string::npos || kinds.find("Sink") != std::string::npos ||
        kinds.find("Generic") != std::string::npos)
      wanted = false;
    for (const char* p : kPlumbing)
      wanted = wanted && name != p;
    if (!wanted)
      continue;
    const char* longName = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME);
    list.push_back({name, longName ? longName : name, kinds, gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(f)),
                    ClassOfFactory(name)});
  }
  gst_plugin_feature_list_free(all);
  std::sort(list.begin(), list.end(), [](const TFactoryEntry& a, const TFactoryEntry& b) { return a.name < b.name; });
  return list;
}

bool TGstEngine::GrabFrame(const std::string& file, int64_t position, TFrame& frame, int timeoutMs) {
  StartGStreamer();
  return GrabFrameWithGst(file, position, frame, timeoutMs);
}

namespace {

// The devices a monitor of sound outputs finds now, each with a new reference.
std::vector<GstDevice*> CurrentSinks() {
  // Starts a monitor just long enough to read its list; a monitor that fails to start gives an
  // empty list.
  std::vector<GstDevice*> out;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* l = devices; l; l = l->next)
      out.push_back(GST_DEVICE(l->data)); // the list's reference moves over
    g_list_free(devices);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return out;
}

std::string DeviceName(GstDevice* d) {
  gchar* n = gst_device_get_display_name(d);
  std::string name = n ? n : "Noname";
  g_free(n);
  return name;
}

} // namespace

std::vector<TAudioDevice> TGstEngine::AudioDevices() {
  StartGStreamer();
  // The default device always comes first; every entry shares one class and only the name tells
  // devices apart.
  std::vector<TAudioDevice> list{{"Default DirectSound Device", classes::DirectSoundRenderer}};
  for (GstDevice* d : CurrentSinks()) {
    list.push_back({DeviceName(d), classes::DirectSoundRenderer});
    gst_object_unref(d);
  }
  return list;
}

std::shared_ptr<IFilter> TGstEngine::CreateAudioRenderer(const std::string& device) {
  StartGStreamer();
  GstElement* sink = nullptr;
  // Every device is visited so each reference is released, but only the first name match makes an
  // element.
  for (GstDevice* d : CurrentSinks()) {
    // The first device of the name (case ignored), as the list shows it.
    if (!sink && zv::SameText(DeviceName(d), device))
      sink = gst_device_create_element(d, nullptr);
    gst_object_unref(d);
  }
  if (!sink)
    return nullptr;
  GError* err = nullptr;
  GstElement* bin = MakeAudioRendererBin(sink, &err);
  // The error is only freed; a null bin alone decides failure, and the filter is named with the
  // name asked for.
  if (err)
    g_error_free(err);
  return bin ? std::make_shared<TGstFilter>(bin, classes::DirectSoundRenderer, device) : nullptr;
}

void TGstEngine::WatchAudioDevices(std::function<void(const std::string&)> removed) {
  std::lock_guard<std::mutex> guard(watchLock_);
  // The old monitor is stopped and its handler cleared before its callback is deleted, so no
  // removal can call a freed function.
  if (watcher_) {
    gst_device_monitor_stop(watcher_);
    gst_bus_set_sync_handler(gst_device_monitor_get_bus(watcher_), nullptr, nullptr, nullptr);
    gst_object_unref(watcher_);
    watcher_ = nullptr;
  }
  delete onRemoved_;
  onRemoved_ = nullptr;
  // A null callback only tears down; the destructor relies on this.
  if (!removed)
    return;
  StartGStreamer();
  onRemoved_ = new std::function<void(const std::string&)>(std::move(removed));
  watcher_ = gst_device_monitor_new();
  gst_device_monitor_add_filter(watcher_, "Audio/Sink", nullptr);
  GstBus* bus = gst_device_monitor_get_bus(watcher_);
  // A sync handler runs on the thread that posts the message, not on a main loop, so the callback
  // can arrive on any thread.
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* msg, gpointer data) {
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_DEVICE_REMOVED) {
          GstDevice* d = nullptr;
          gst_message_parse_device_removed(msg, &d);
          if (d) {
            (*static_cast<std::function<void(const std::string&)>*>(data))(DeviceName(d));
            gst_object_unref(d);
          }
        }
        // Returning GST_BUS_DROP leaves the message to the handler, which must release it; every
        // message, removal or not, is dropped here.
        gst_message_unref(msg);
        return GST_BUS_DROP;
      },
      onRemoved_, nullptr);
  gst_object_unref(bus);
  // Started after the handler is set, so no removal is posted before anything can see it.
  gst_device_monitor_start(watcher_);
}

TGstEngine::~TGstEngine() { WatchAudioDevices(nullptr); }

std::unique_ptr<ISoundClip> TGstEngine::CreateSoundClip() {
  StartGStreamer();
  return std::make_unique<TGstSoundClip>();
}

// Negative rates are stored as 0, no forced rate.
void TGstEngine::SetForcedSampleRate(int rate) { g_forcedRate.store(rate > 0 ? rate : 0); }

bool TGstEngine::LoadPlugin(const std::string& path) {
  StartGStreamer();
  GError* err = nullptr;
  GstPlugin* plugin = gst_plugin_load_file(path.c_str(), &err);
  if (err)
    g_error_free(err);
  if (!plugin)
    return false;
  // The registry keeps the plug-in's features; the plug-in stays loaded for the process.
  gst_registry_add_plugin(gst_registry_get(), plugin);
  gst_object_unref(plugin);
  return true;
}

} // namespace eng
