#include "playback/direct_show_helper.h"
#include "mediainfo/mp4_chapters.h"
#include "prefs/pref_read.h"

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/system_helper.h"
#include "skin/bitmap32.h"
#include "skin/language_manager.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace zv {

using namespace eng;

namespace {
constexpr int64_t kOneHour = 36'000'000'000LL;
constexpr int64_t kDefaultFrameTime = 400'000;
} // namespace

TDirectShowHelper::TDirectShowHelper(IEngine& engine, TEngineHost host) : engine_(engine), host_(std::move(host)) {}

TDirectShowHelper::~TDirectShowHelper() {
  self_.reset(); // queued event calls that arrive later find nobody
  FreeGraph();
}

std::string TDirectShowHelper::ErrorText(HRESULT code) {
  std::string desc;
  switch (static_cast<uint32_t>(code)) {
  case 0x80040200:
  case 0x80040201:
  case 0x80040216:
  case 0x80040256:
  case 0x80040265:
  case 0x8004027B: desc = Lang(Format("DS.Err%.8x", code)); break;
  default: desc = CopyStr(engine_.ErrorText(code), 1, 255); break;
  }
  return Format(Lang("DS.Error") + ": 0x%.8x ( %s )", code, desc);
}

void TDirectShowHelper::CheckResult(HRESULT code, const std::string& scope) {
  if (Succeeded(code))
    return;
  std::string text = ErrorText(code) + "\r\n" + "Scope:[" + scope + "]";
  Log("!" + text);
  throw EZvError(text, scope);
}

void TDirectShowHelper::CreateBuilder() {
  TLogScope scope("TDirectShowHelper.CreateBuilder");
  if (isDVD) {
    CreateDvdGraph();
  } else {
    graph_ = engine_.CreateGraph();
    ++graphSerial_;
    CheckResult(graph_ ? S_OK : E_FAIL, "CoCreateInstance(FilterGraph)");
  }
  CheckResult(graph_->QueryInterface(TInterface::MediaControl), "Graph.QueryInterface(IMediaControl)");
  hasControl_ = true;
  CheckResult(graph_->QueryInterface(TInterface::MediaEvent), "Graph.QueryInterface(IMediaEventEx)");
  hasEvents_ = true;
  if (!isDVD) { // a disc's window came with its graph; a disc is not seeked by media time
    CheckResult(graph_->QueryInterface(TInterface::VideoWindow), "Graph.QueryInterface(IVideoWindow)");
    hasVideoWindow_ = true;
    CheckResult(graph_->QueryInterface(TInterface::MediaSeeking), "Graph.QueryInterface(IMediaSeeking)");
    hasSeeking_ = true;
  }

  std::weak_ptr<TDirectShowHelper*> weak = self_;
  auto pending = pending_;
  IUiDispatcher* dispatcher = host_.dispatcher;
  graph_->SetEventNotify([weak, pending, dispatcher] {
    // Streaming threads only post; the events are taken on the user-interface thread in order.
    if (!dispatcher || pending->exchange(true))
      return;
    dispatcher->Post([weak, pending] {
      pending->store(false);
      if (auto self = weak.lock())
        (*self)->OnGraphEvent();
    });
  });

  IPrefs* prefs = host_.prefs;
  if (PrefBool(prefs, "Video.ForceOverlay"))
    Log("TDirectShowHelper.CreateBuilder: overlay mixing is done by the video widget on this platform");
  AddForcedFilters();
  // The forced DivX decoder: a decoder plug-in put into the program's Filters folder takes the
  // MPEG-4 streams. Without the file there is none.
  const std::string divx = host_.exeDir ? host_.exeDir() + "Filters/divxdec.so" : std::string();
  std::error_code ec;
  if (!divx.empty() && std::filesystem::is_regular_file(divx, ec)) {
    CheckResult(engine_.LoadPlugin(divx) ? S_OK : E_FAIL, "GetCO(CLSID_DivXDecoder)");
    std::shared_ptr<IFilter> decoder = engine_.CreateFilter(classes::DivXDecoder);
    CheckResult(decoder ? S_OK : E_FAIL, "ClassFactory.CreateInstance(BaseFilter)");
    CheckResult(graph_->AddFilter(decoder, "Forced DivX Decoder"), "Graph.AddFilter(Forced DivX)");
  }
  if (prefs)
    exposeGraph_ = PrefBool(prefs, "Modules.DirectShow.ExposeGraph");
}

void TDirectShowHelper::AddForcedFilters() {
  IPrefs* prefs = host_.prefs;
  if (!graph_)
    return;
  // The picture controls and the OSD in the picture need the own video processor; without it the
  // picture plays as it is, so a processor that cannot be made is only logged.
  if (!isDVD && PrefBool(prefs, "Video.VideoProcessor")) {
    if (std::shared_ptr<IFilter> proc = engine_.CreateFilter(classes::VideoProcessor))
      CheckResult(graph_->AddFilter(proc, "Video Processor"), "Graph.AddFilter(VideoProcessor)");
    else
      Log("!TDirectShowHelper.CreateBuilder: no video processor");
  }
  if (prefs) {
    std::string list = prefs->GetString("Modules.DirectShow.ForceFilters");
    for (const std::string& item : SplitString(list, ',')) {
      std::string_view text = Trim(item);
      if (text.empty())
        continue;
      try {
        std::optional<TGuid> cls = TGuid::Parse(text);
        std::shared_ptr<IFilter> f = cls ? engine_.CreateFilter(*cls) : nullptr;
        CheckResult(f ? S_OK : Code(0x80040154), "CoCreateInstance(Plugin)");
        std::string name = "Plugin: " + engine_.FilterFriendlyName(*cls);
        CheckResult(graph_->AddFilter(f, name), "Graph.AddFilter(" + name + ")");
      } catch (const EZvError&) {
        // A forced filter that cannot be made is skipped; the others are still added.
      }
    }
  }
}

void TDirectShowHelper::WriteGraphFile() {
  if (!exposeGraph_ || !graph_ || !host_.userDir)
    return;
  try {
    WriteFileAtomic(host_.userDir() + "ZV.graph.dot", graph_->GraphDescription());
  } catch (const std::exception& e) {
    Log(std::string("!TDirectShowHelper.ExposeGraph: ") + e.what());
  }
}

void TDirectShowHelper::FreeGraph() {
  if (!graph_)
    return;
  TLogScope scope("TDirectShowHelper.FreeGraph");
  graph_->Stop();
  graph_->SetVideoOutput(nullptr);
  graph_->SetEventNotify(nullptr);
  if (!dvd_)
    RemoveAllFilters();
  dvd_ = nullptr; // goes with its graph
  ResetDvdState();
  graph_.reset();
  renderPending_ = running_ = false;
  hasControl_ = hasSeeking_ = hasEvents_ = hasVideoWindow_ = false;
  hasVideo_ = hasAudio_ = false;
  videoWidth_ = videoHeight_ = displayWidth_ = 0;
  cachedDuration_ = 0;
  durationFallback_ = false;
  chapterSource_.clear();
  fileChapters_.reset();
}

std::vector<eng::TChapter> TDirectShowHelper::Chapters() {
  if (!graph_)
    return {};
  if (std::vector<eng::TChapter> toc = graph_->Chapters(); !toc.empty())
    return toc;
  if (!fileChapters_)
    fileChapters_ = chapterSource_.empty() ? std::vector<eng::TChapter>() : ReadMp4Chapters(chapterSource_);
  return *fileChapters_;
}

HRESULT TDirectShowHelper::RenderFile(const std::string& name) {
  if (!graph_)
    return E_UNEXPECTED;
  if (dvd_) // the disc reader takes the folder the IFO file is in
    return dvd_->SetDVDDirectory(TSystemHelper::TrueFileName(name));
  // The process's folder stays where it is; relative names are made absolute instead.
  isURL_ = IsStreamName(name);
  if (isURL_ && host_.setCaption)
    host_.setCaption(Lang("FrontEnd.Caption.Connecting")); // reaching a station can take a while
  std::string target = name;
  if (!isURL_)
    target = TSystemHelper::TrueFileName(name);
  if (chapterSource_.empty() && !isURL_)
    chapterSource_ = target;
  std::string trace;
  if (host_.exeDir) {
    std::string path = host_.exeDir() + "ZV.Render.txt";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      std::ofstream(path, std::ios::trunc | std::ios::binary);
      trace = path;
      graph_->SetLogFile(trace);
    }
  }
  HRESULT hr;
  try {
    // Network streams through the stream source join here with network playback.
    hr = graph_->RenderFile(target);
  } catch (const std::exception& e) {
    // An error while rendering is a failure, never a partial success: an empty graph never opens.
    Log(std::string("!TDirectShowHelper.RenderFile: ") + e.what());
    hr = E_FAIL;
  }
  if (!trace.empty() && hr != E_PENDING)
    graph_->SetLogFile("");
  renderPending_ = hr == E_PENDING;
  return hr;
}

std::string TDirectShowHelper::StreamFailureText(HRESULT code) {
  if (int status = HttpStatusOf(code))
    return Format(Lang("Error.Stream.Http"), status);
  switch (code) {
  case ZV_E_CONNECTION_REFUSED: return Lang("Error.Stream.Refused");
  case ZV_E_HOST_NOT_FOUND: return Lang("Error.Stream.HostNotFound");
  case ZV_E_NO_ANSWER:
  case VFW_E_TIMEOUT: return Lang("Error.Stream.NoAnswer");
  case ZV_E_NOT_HTTP: return Lang("Error.Stream.NotHttp");
  case ZV_E_REDIRECT_FAILED: return Lang("Error.Stream.Redirect");
  case ZV_E_ADDRESS_REFUSED: return Lang("Error.Stream.Scheme");
  case VFW_E_UNKNOWN_FILE_TYPE:
  case VFW_E_INVALID_FILE_FORMAT:
  case VFW_E_CANNOT_RENDER: return Lang("Error.Stream.NotMedia");
  case VFW_E_UNSUPPORTED_STREAM: return Lang("Error.Stream.NoDecoder");
  case VFW_E_NO_AUDIO_HARDWARE: return Lang("Error.NoSoundDevice");
  default: return ErrorText(code);
  }
}

// While a stream is still being reached, the graph is not the user's to run, pause or seek.
void TDirectShowHelper::Run() {
  if (!graph_ || !hasControl_ || renderPending_)
    return;
  CheckResult(graph_->Run(), "MediaControl.Run");
  running_ = true;
  if (dvd_ && Failed(dvd_->PlayForwards(1.0)))
    Log("!TDirectShowHelper.Run: the disc does not play forwards");
  WriteGraphFile();
}

void TDirectShowHelper::Pause() {
  running_ = false;
  if (graph_ && hasControl_ && !renderPending_)
    CheckResult(graph_->Pause(), "MediaControl.Pause");
}

void TDirectShowHelper::Stop() {
  running_ = false;
  if (graph_ && hasControl_ && !renderPending_)
    CheckResult(graph_->Stop(), "MediaControl.Stop");
}

void TDirectShowHelper::SetRate(double rate) {
  if (graph_ && hasSeeking_ && !renderPending_)
    CheckResult(graph_->SetRate(rate), "MediaSeeking.SetRate");
}

void TDirectShowHelper::FrameStep(int frames) {
  if (!graph_)
    return;
  if (Succeeded(graph_->QueryInterface(TInterface::VideoFrameStep)) && Succeeded(graph_->Step(frames)))
    return;
  SeekTo(GetPosition() + frameTime_);
}

void TDirectShowHelper::SeekTo(int64_t position) {
  Log("+TDirectShowHelper.SeekTo (" + FormatTime("{H}:{M}:{S}", position) + ")");
  try {
    if (position < 0)
      position = 0;
    std::string osd = Lang("OSD.Seek") + ": " + FormatTime("{H}:{M}:{S}", position);
    if (PrefBool(host_.prefs, "OSD.ShowTotalTimeInReverse"))
      osd += " (" + FormatTime("{H}:{M}:{S}", GetDuration()) + ")";
    if (host_.showOSD)
      host_.showOSD(osd);
    if (dvd_) {
      SeekDvd(position);
    } else if (graph_ && hasControl_ && !renderPending_) {
      TLogScope inner("TDirectShowHelper.SeekTo.MediaControl");
      int64_t duration = GetDuration();
      if (position > duration)
        position = duration;
      if (position < 0)
        position = 0;
      Log(" = Pos(" + std::to_string(position) + "), Dur(" + std::to_string(duration) + ")");
      int flags = AM_SEEKING_AbsolutePositioning;
      if (PrefBool(host_.prefs, "Video.KeyFrameSeek")) {
        Log(" = Video.KeyFrameSeek");
        flags |= AM_SEEKING_SeekToKeyFrame;
      }
      if (hasSeeking_)
        CheckResult(graph_->SetPositions(position, flags, 0, AM_SEEKING_NoPositioning), "MediaSeeking.SetPositions");
    }
  } catch (const std::exception& e) {
    Log(std::string("!TDirectShowHelper.SeekTo: ") + e.what()); // seeking never raises
  }
  Log("-TDirectShowHelper.SeekTo");
}

int64_t TDirectShowHelper::GetPosition() {
  if (dvd_)
    return dvdTime_.Ticks();
  int64_t p = 0;
  if (graph_ && hasSeeking_ && Succeeded(graph_->GetCurrentPosition(p)))
    return p;
  return 0;
}

int64_t TDirectShowHelper::GetDuration() {
  if (dvd_) { // 0 until the disc first tells its domain
    if (dvdDomainSeen_ && !dvdTotalKnown_)
      ReadDvdTotal();
    return dvdTotal_.Ticks();
  }
  if (cachedDuration_ == 0 && graph_ && hasSeeking_) {
    int64_t d = 0;
    if (Succeeded(graph_->GetDuration(d)) && d > 0) {
      cachedDuration_ = d;
      durationFallback_ = false;
    } else {
      durationFallback_ = true;
      return kOneHour;
    }
  }
  return cachedDuration_;
}

bool TDirectShowHelper::Snapshot(const std::string& media, const std::string& bitmapFile, int64_t position) {
  TLogScope scope("TDirectShowHelper.Snapshot");
  eng::TFrame frame;
  if (!engine_.GrabFrame(media, position, frame, 5000) || frame.width <= 0 || frame.height <= 0) {
    Log("!No picture of " + media + " at " + FormatTime("{H}:{M}:{S}.{MS}", position));
    return false;
  }
  TBitmap32 bitmap(frame.width, frame.height);
  std::copy(frame.pixels.begin(), frame.pixels.end(), bitmap.Row(0));
  return WriteBmpFile(bitmapFile, bitmap);
}

int DisplayWidthOf(int width, int parN, int parD) {
  if (width <= 0 || parN <= 0 || parD <= 0)
    return width;
  return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(static_cast<double>(width) * parN / parD), 1, 16384));
}

void TDirectShowHelper::CheckForAV() {
  videoWidth_ = videoHeight_ = displayWidth_ = 0;
  if (!graph_)
    return;
  CheckResult(graph_->QueryInterface(TInterface::BasicVideo), "Graph.QueryInterface(IBasicVideo)");
  int w = 0, h = 0;
  hasVideo_ = Succeeded(graph_->GetVideoSize(w, h));
  // A disc always has a picture, but its first one may still be on its way from the disc's
  // navigator: its size is waited for a little (not the graph's preroll, which a menu's sound may
  // never end), and the picture is shown in any case.
  for (int i = 0; dvd_ && !hasVideo_ && i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    hasVideo_ = Succeeded(graph_->GetVideoSize(w, h));
  }
  if (dvd_ && !hasVideo_) {
    Log("!TDirectShowHelper.CheckForAV: the disc's picture size is not known yet");
    hasVideo_ = true;
    w = 720;
    h = 576;
  }
  if (hasVideo_) {
    videoWidth_ = w;
    videoHeight_ = h;
    int parN = 1, parD = 1;
    if (Failed(graph_->GetPixelAspect(parN, parD)) || parN <= 0 || parD <= 0)
      parN = parD = 1;
    displayWidth_ = DisplayWidthOf(w, parN, parD);
  }
  hasAudio_ = FindAudioRenderer(0) != nullptr;
}

void TDirectShowHelper::DetectVideoFPS() {
  frameTime_ = 0;
  if (IFilter* decoder = FindVideoDecoder()) {
    if (IPin* in = FirstPin(decoder, TPinDirection::Input)) {
      TMediaType mt;
      CheckResult(in->ConnectionMediaType(mt), "InPin.ConnectionMediaType");
      if (mt.HasVideoInfo())
        frameTime_ = mt.VideoInfo().avgTimePerFrame;
    }
  }
  if (frameTime_ <= 0)
    frameTime_ = kDefaultFrameTime;
}

void TDirectShowHelper::SetOwner(IVideoOutput* output) {
  if (!graph_)
    return;
  if (!output) {
    graph_->SetVideoOutput(nullptr);
    return;
  }
  CheckResult(graph_->SetVideoOutput(output), "VideoWindow.Put_Owner");
}

void TDirectShowHelper::OnHeader(const std::string& name, const std::string& value) {
  Log("DSH.OnHeader(" + name + " " + value + ")");
  if (name == "icy-error:") {
    if (host_.showOSD)
      host_.showOSD(value);
  } else if (name == "icy-name:") {
    net_.stationName = value;
  } else if (name == "icy-genre:") {
    net_.genre = value;
  } else if (name == "icy-url:") {
    net_.stationUrl = value;
  } else if (name == "icy-br:") {
    net_.bitRate = value;
  }
}

void TDirectShowHelper::OnMetadata(const std::string& title, const std::string&) {
  // A stream that does not name what it plays shows the playlist's title instead.
  std::string shown =
      title.empty() || title == "N/A" ? (host_.playlistTitle ? host_.playlistTitle() : std::string()) : title;
  Log("DSH.OnMetadata(" + shown + ")");
  net_.title = shown;
  if (host_.setCaption)
    host_.setCaption(shown);
  if (host_.showOSD)
    host_.showOSD(shown);
}

void TDirectShowHelper::OnGraphEvent() {
  if (!graph_ || !hasEvents_)
    return;
  bool complete = false;
  std::optional<HRESULT> renderDone;
  TEvent e;
  while (graph_ && graph_->GetEvent(e)) {
    Log("MediaEvent: " + EventName(e.code) +
        Format(" (%d, %d)", static_cast<int64_t>(e.param1), static_cast<int64_t>(e.param2)));
    OnDvdEvent(e);
    if (eventHook)
      eventHook(e);
    if (e.code == EC_LENGTH_CHANGED)
      cachedDuration_ = 0; // the engine learned the real length
    if (e.code == EC_ZV_STREAM_NOTICE && graph_)
      for (const TStreamNotice& n : graph_->TakeStreamNotices()) {
        if (!n.title)
          OnHeader(n.name, n.value);
        else if (isURL_) // a local file's own title tag is not a stream's
          OnMetadata(n.value, std::string());
      }
    if (e.code == EC_ZV_TEXT_CUES && graph_)
      if (const std::vector<TTextCue> cues = graph_->TakeTextCues(); !cues.empty() && onTextCues)
        onTextCues(cues);
    if (e.code == EC_COMPLETE)
      complete = true;
    if (e.code == EC_ZV_RENDER_DONE && renderPending_) {
      renderPending_ = false;
      renderDone = static_cast<HRESULT>(e.param1);
    }
    if (e.code == EC_BUFFERING_DATA && isURL_)
      ShowBuffering(static_cast<int>(e.param2));
    if (e.code == EC_ERRORABORT && running_) {
      // A file or stream that fails while it plays has ended: the list goes on.
      Log("!TDirectShowHelper.OnGraphEvent: " + ErrorText(static_cast<HRESULT>(e.param1)));
      running_ = false;
      complete = true;
    }
  }
  if (renderDone && onRenderDone_) {
    if (graph_)
      graph_->SetLogFile("");
    onRenderDone_(*renderDone);
  }
  if (complete && onComplete_)
    onComplete_();
}

void TDirectShowHelper::ShowBuffering(int percent) {
  // Only while the stream is being reached: once it plays, its buffer rises and falls with every
  // piece the server sends, and the caption shows what plays.
  if (renderPending_ && host_.setCaption)
    host_.setCaption(" " + Lang("FrontEnd.Caption.Prebuffering") + Format(" [ %d%% ]", percent));
}

} // namespace zv
