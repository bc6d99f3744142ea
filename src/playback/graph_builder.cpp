/*
 * Builds a playback graph for a disc, a stream, a file or a list of AVI files, and records flags
 * that say what could not be rendered. For a file, Render first lets the engine build the whole
 * graph. When that fails, or when a damaged AVI index or fast rendering bypasses it, the graph is
 * cleared, the forced filters are added back, a source is chosen by the sniffed file format, and
 * each free output pin is rendered. A pin is tried with a fixed decoder pair, then by the engine,
 * then with plug-in decoders that TFilterLibrary looks up by key in a fixed table and loads from
 * the plug-in folder. Render and RenderMultiSource call Reset first, a stream that comes back
 * pending is completed by a later FinishRender call, and Problem reduces the flags to one verdict.
 */
#include "playback/graph_builder.h"
#include "prefs/pref_read.h"

#include "filters/avi_parser.h"

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/stream.h"
#include "core/text_util.h"
#include "mediainfo/media_info.h"
#include "playback/engine/engine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zv {
namespace fs = std::filesystem;
using namespace eng;

namespace {

// Gives an HRESULT as eight zero-padded hex digits for the log, so S_OK becomes "00000000".
std::string Code(HRESULT hr) { return Format("%.8x", hr); }

// One decoder or splitter plug-in and the lookup keys it serves, such as "ext=OGG", "audc=0055" or
// a "vidc=" key made from a FourCC.
struct TLibraryRow {
  std::vector<std::string> keys;
  const char* name; // nullptr: the key itself
  const char* file; // relative to the plug-in folder
  const char* factory;
  const char* folder; // extra search folder, or nullptr
};

// Reads exactly four characters from the string, so every literal passed here must have at least
// four.
std::string FourCCKey(const char* fourcc) {
  return TAdvancedGraphBuilder::VideoCodecKey(MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]));
}

// Expands a list of FourCC strings into their "vidc=" keys, one key per string, in the given
// order.
std::vector<std::string> VideoKeys(std::initializer_list<const char*> fourccs) {
  std::vector<std::string> keys;
  for (const char* f : fourccs)
    keys.push_back(FourCCKey(f));
  return keys;
}

// Every row is tested; a later match overrides an earlier one.
const std::vector<TLibraryRow>& LibraryTable() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<TLibraryRow> rows = {
      {VideoKeys({"xDIV"}), "DivX Decoder 4.12", "DivX/4.12/libgstdivxdec.so", "divxdec", nullptr},
      {VideoKeys({"DIV3", "div3", "DIV4", "div4", "DIVX", "divx", "DX50", "dx50", "DIV6"}), "DivX Decoder 5.1.1",
       "DivX/5.1.1/libgstdivxdec.so", "divxdec", nullptr},
      {VideoKeys({"XVID"}), "XviD Decoder", "XviD/libgstxvid.so", "xviddec", "XviD/"},
      {VideoKeys({"IV50"}), "Intel Video Decoder", "Indeo/libgstindeo5.so", "indeo5dec", nullptr},
      {VideoKeys({"IV41"}), nullptr, "Indeo/libgstindeo4.so", "indeo4dec", nullptr},
      {{"audc=0055"}, nullptr, "MPEG 1.3/libgstmp3dec.so", "mp3dec", nullptr},
      {{"audc=0075"}, nullptr, "Voxware/libgstvoxware.so", "voxwaredec", nullptr},
      {{"audc=2000"}, nullptr, "AC3.Tmbar/libgstac3filter.so", "ac3filter", nullptr},
      {{"ext=OGG"}, nullptr, "Ogg/libgstoggds.so", "oggdssplitter", "Ogg/"},
      {{"audc=OGGA"}, nullptr, "Ogg/libgstoggds.so", "oggdsdec", "Ogg/"},
      {{"ext=RM"}, nullptr, "RealMedia/libgstrealmediasplitter.so", "rmsplitter", nullptr},
      {{"audc=RLMD"}, nullptr, "RealMedia/libgstrealmediasplitter.so", "rmaudiodec", nullptr},
      {VideoKeys({"RV20"}), nullptr, "RealMedia/libgstrealmediasplitter.so", "rvvideodec", nullptr},
      {{"ext=MKV"}, nullptr, "Matroska/libgstmatroskasplitter.so", "mkvsplitter", nullptr},
      {{"ext=FLI"}, nullptr, "FLIC/libgstflicsource.so", "flicsource", nullptr},
      {VideoKeys({"COL1"}), nullptr, "COL1/libgstcool1c32.so", "cool1c32dec", nullptr},
  };
  return rows;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The decoder library

TFilterLibrary::TFilterLibrary(IEngine& engine, std::string pluginDir, std::function<void(const std::string&)> alert)
    : engine_(engine), dir_(std::move(pluginDir)), alert_(std::move(alert)) {}

// Scans the table for the key; if no row lists it, the result keeps the key as its name and has an
// empty path, which every caller treats as "no such decoder".
TFilterInfo TFilterLibrary::GetFilterInfo(const std::string& key) {
  Log("+TFilterLibrary.GetFilterInfo(" + key + ")");
  TFilterInfo info;
  info.name = key;
  // Every row is visited, so when a key appears in more than one row, the fields of the last
  // matching row are the ones returned.
  for (const TLibraryRow& row : LibraryTable()) {
    bool match = false;
    for (const std::string& k : row.keys)
      match = match || k == key;
    if (!match)
      continue;
    info.name = row.name ? row.name : key;
    // dir_ ends in a slash, so the relative file name is simply appended to it.
    info.path = dir_ + row.file;
    info.factory = row.factory;
    info.classId = ClassOfFactory(row.factory);
    info.folder = row.folder ? dir_ + row.folder : std::string();
  }
  Log("FoundPath=(" + info.path + ")");
  std::error_code ec;
  // A path to a file that is not there is cleared, so a table entry whose plug-in is not installed
  // looks the same as having no entry.
  if (!info.path.empty() && !fs::is_regular_file(info.path, ec))
    info.path.clear();
  Log("-TFilterLibrary.GetFilterInfo(" + info.path + ")");
  return info;
}

// Returns nullptr when the plug-in cannot be loaded or its factory's class is unknown to the
// engine after loading; otherwise it asks the engine for an instance.
std::shared_ptr<IFilter> TFilterLibrary::CreateFilter(const TFilterInfo& info) {
  if (!info.folder.empty()) {
    const char* old = std::getenv("PATH");
    // The row's extra folder is added after the current PATH with a colon separator; when PATH is
    // unset, the new value begins with the colon.
    std::string path = (old ? std::string(old) : std::string()) + ":" + info.folder;
    ::setenv("PATH", path.c_str(), 1);
  }
  // The plug-in stays loaded once it has been; its classes are then known to the engine.
  if (!engine_.LoadPlugin(info.path) || engine_.FilterFriendlyName(info.classId).empty()) {
    if (alert_)
      alert_(" ! TFilterLibrary.CreateFilter: GetCO failed for \"" + info.path + "\"");
    return nullptr;
  }
  return engine_.CreateFilter(info.classId);
}

// ---------------------------------------------------------------------------------------------
// File formats by their first bytes

std::string TSniffedFileFormat::FileFormat(const std::string& path) {
  // The media information's identification of the file's content.
  TCachedFile file(path);
  // The format name comes from the media information's reading of the file's content, not from its
  // extension, so a renamed file is still recognised.
  TMediaInfo info(file);
  return info.GetFileFormat();
}

// ---------------------------------------------------------------------------------------------
// The builder

TAdvancedGraphBuilder::TAdvancedGraphBuilder(TDirectShowHelper& dsh, THost host)
    : dsh_(dsh), host_(std::move(host)), library_(dsh.Engine(), host_.exeDir + "Plugins/GStreamer/", host_.alert) {}

// For example, a FourCC of 0, which SubtypeFourCC gives for subtypes that are not FourCC-based,
// makes "vidc=00000000".
std::string TAdvancedGraphBuilder::VideoCodecKey(uint32_t fourcc) { return Format("vidc=%.8x", fourcc); }

std::string TAdvancedGraphBuilder::MakeAviSynthScript(const std::string& templ, const std::string& name,
                                                      const std::string& plugsDir) {
  // The source name is put in double quotes, so a template line "v={SOURCE}" with the name a.avi
  // becomes v="a.avi".
  std::string s = ReplaceAll(templ, "{SOURCE}", "\"" + name + "\"", true);
  return ReplaceAll(s, "{PLUGS}", plugsDir, true);
}

// Clears the per-render results; fastRender_ is read from the preferences again on each render, so
// a changed setting takes effect on the next file.
void TAdvancedGraphBuilder::Reset() {
  codecRequest_.clear();
  rendered_ = allRendered_ = damagedIndex_ = noSoundDevice_ = otherUnrendered_ = false;
  engineResult_ = S_OK;
  fastRender_ = PrefBool(host_.prefs, "Modules.DirectShow.FastRender");
}

std::string TAdvancedGraphBuilder::FormatOf(const std::string& name) {
  IFileFormat* f = host_.format ? host_.format : &sniffer_;
  std::string format = f->FileFormat(name);
  Log("TPlayerDS.BuildSource:MediaInfo.GetFileFormat=" + format);
  return format;
}

bool TAdvancedGraphBuilder::Render(const std::string& fileName) {
  TLogScope scope("TAdvancedGraphBuilder.Render");
  Reset();
  std::string name = fileName;
  // A disc's outcome is all or nothing, so rendered_ and allRendered_ are both set from the one
  // result.
  if (dsh_.isDVD) {
    // A disc has one way in, its navigator; nothing else reads its folder.
    Log("TAdvancedGraphBuilder.Render:DSH.RenderFile(\"" + name + "\")");
    HRESULT hr = dsh_.RenderFile(name);
    Log("TAdvancedGraphBuilder.Render=" + Code(hr));
    engineResult_ = hr;
    rendered_ = allRendered_ = Succeeded(hr);
    return rendered_;
  }
  if (IsStreamName(name)) {
    // A stream has one way in: the engine's network source. Reaching the server does not hold up
    // the user interface; the result comes to FinishRender.
    Log("TAdvancedGraphBuilder.Render:DSH.RenderFile(\"" + name + "\")");
    HRESULT hr = dsh_.RenderFile(name);
    Log("TAdvancedGraphBuilder.Render=" + Code(hr));
    // With E_PENDING, no flag is set except pending_, and false is returned; the real result
    // arrives through FinishRender.
    if (hr == E_PENDING) {
      pending_ = true;
      return false;
    }
    return FinishRender(hr);
  }
  std::string ext = fs::path(name).extension().string();
  // The dot is dropped and the case kept, so "clip.avi" gives "ext=avi" and a name with no
  // extension gives "ext=".
  codecRequest_ = "ext=" + (ext.empty() ? ext : ext.substr(1));

  // When enabled, the file is wrapped in a script built from a template in the AviSynth plug-in
  // folder, and the temporary script is rendered in place of the file.
  if (PrefBool(host_.prefs, "Modules.AviSynth.Enabled")) {
    std::string script = host_.prefs->GetString("Modules.AviSynth.Script");
    if (script.empty())
      script = "DidezUvezur.avs";
    std::string plugs = host_.exeDir + "Plugins/AviSynth";
    try {
      std::string text = MakeAviSynthScript(ReadWholeFile(plugs + "/" + script), name, plugs);
      std::string target = host_.tempDir + "Temp.avs";
      WriteFileAtomic(target, text);
      // From here on, name is the script, so the index and format checks below apply to the
      // script, not to the original file.
      name = target;
    } catch (const std::exception& e) {
      // Without its template the script cannot be made; the file itself is rendered instead.
      Log(std::string("!TAdvancedGraphBuilder.Render: AviSynth: ") + e.what());
    }
  }

  HRESULT hr;
  // An AVI file whose index points at the wrong places would play as a smear from the engine's
  // splitter, which trusts the index: the program's own source builds a new one.
  damagedIndex_ = !IsStreamName(name) && TAVIParser::IndexDamaged(name);
  if (damagedIndex_) {
    Log("=Damaged.Index");
    hr = E_FAIL;
  } else if (fastRender_ && !IsStreamName(name) && SameText(FormatOf(name), "AVI")) {
    Log("=Fast.Render");
    hr = E_FAIL;
  } else {
    Log("TAdvancedGraphBuilder.Render:DSH.RenderFile(\"" + name + "\")");
    hr = dsh_.RenderFile(name);
    Log("TAdvancedGraphBuilder.Render=" + Code(hr));
  }
  // A positive code such as VFW_S_AUDIO_NOT_RENDERED counts as rendered but not fully rendered.
  rendered_ = !Failed(hr);
  allRendered_ = hr == S_OK;
  engineResult_ = hr;
  // Without a sound device no other way renders the sound either.
  noSoundDevice_ = hr == VFW_E_NO_AUDIO_HARDWARE || hr == VFW_S_AUDIO_NOT_RENDERED;
  try {
    // This branch must come before the general failure branch, because this error is also a
    // failure but must not lead to a rebuild.
    if (hr == VFW_E_NO_AUDIO_HARDWARE) {
      dsh_.RemoveAllFilters();
    } else if (Failed(hr)) {
      dsh_.RemoveAllFilters();
      dsh_.AddForcedFilters();
      if (BuildSource(name))
        RenderFreePins();
    } else if (hr > 0) {
      RenderFreePins();
    }
  } catch (const EZvError& e) {
    Log(std::string("!TAdvancedGraphBuilder.Render: ") + e.what());
    allRendered_ = false;
  }
  // True if at least one stream plays.
  return rendered_ || allRendered_;
}

bool TAdvancedGraphBuilder::FinishRender(HRESULT hr) {
  Log("TAdvancedGraphBuilder.FinishRender=" + Code(hr));
  pending_ = false;
  engineResult_ = hr;
  noSoundDevice_ = hr == VFW_E_NO_AUDIO_HARDWARE || hr == VFW_S_AUDIO_NOT_RENDERED;
  rendered_ = allRendered_ = Succeeded(hr);
  // A failure other than a missing sound device marks some stream as unrendered, which lets
  // Problem report a missing decoder instead.
  otherUnrendered_ = Failed(hr) && !noSoundDevice_;
  if (Failed(hr)) {
    try {
      dsh_.RemoveAllFilters();
    } catch (const EZvError& e) {
      Log(std::string("!TAdvancedGraphBuilder.FinishRender: ") + e.what());
    }
  }
  return rendered_;
}

// Loads all the files into one multi-file AVI source; if that filter cannot be created, added or
// loaded, nothing is rendered and the result is false.
bool TAdvancedGraphBuilder::RenderMultiSource(const std::vector<std::string>& names) {
  TLogScope scope("TAdvancedGraphBuilder.RenderMultiSource");
  Reset();
  codecRequest_ = "proc=MultiLoad";
  dsh_.RemoveAllFilters();
  dsh_.AddForcedFilters();
  std::shared_ptr<IFilter> source = dsh_.CreateFilter(classes::MultiAVISource);
  HRESULT hr = source ? dsh_.Graph()->AddFilter(source, "Multi AVI Source") : E_FAIL;
  Log("Graph.AddFilter(MAviSrc)=" + Code(hr));
  if (Succeeded(hr)) {
    hr = source->LoadFiles(names);
    Log("MAviSrc.LoadFiles=" + Code(hr));
    if (Succeeded(hr))
      RenderFreePins();
    else
      dsh_.Graph()->RemoveFilter(source.get());
  }
  return rendered_ || allRendered_;
}

// Returns true when a source filter is in the graph for RenderFreePins to continue from; it starts
// from an empty graph with only the forced filters.
bool TAdvancedGraphBuilder::BuildSource(const std::string& name) {
  dsh_.RemoveAllFilters();
  dsh_.AddForcedFilters();
  // Streams are not sniffed, so they always fall through to the generic source at the end.
  std::string format = IsStreamName(name) ? std::string() : FormatOf(name);
  std::string ext = UpperCase(fs::path(name).extension().string());
  if (SameText(format, "AVI"))
    return (!damagedIndex_ && CreateAVISplitter(name)) || BuildAdvancedAVISource(name);
  if (SameText(format, "OGG"))
    return AddLibrarySplitter("ext=OGG", "OGG Splitter", name, "OGG Splitter");
  if (SameText(format, "RealMedia"))
    return AddLibrarySplitter("ext=RM", "RealMedia Splitter", name, "RealMedia");
  if (SameText(format, "Matroska"))
    return AddLibrarySplitter("ext=MKV", "Matroska Splitter", name, "Matroska");
  // FLIC files are recognised by their extension alone, after it is upper-cased, so ".fli" and
  // ".flc" match too.
  if (ext == ".FLI" || ext == ".FLC") {
    TFilterInfo info = library_.GetFilterInfo("ext=FLI");
    if (info.path.empty())
      return false;
    std::shared_ptr<IFilter> f = library_.CreateFilter(info);
    if (!f)
      return false;
    HRESULT hr = dsh_.Graph()->AddFilter(f, "FLIC Source");
    Log("TPlayerDS.BuildSource:DSH.Graph.AddFilter(FLIC Source)=" + Code(hr));
    if (Failed(hr))
      return false;
    // The load result is only logged; once the filter is in the graph, true is returned either
    // way.
    Log("TPlayerDS.BuildSource:Filter.Load(FLIC)=" + Code(f->LoadFile(name)));
    return true;
  }
  std::shared_ptr<IFilter> source;
  HRESULT hr = dsh_.Graph()->AddSourceFilter(name, "File Source", &source);
  // A generic source that turns out to be the plain async file reader counts as failure, as does a
  // null source.
  return Succeeded(hr) && source && source->ClassId() != classes::AsyncFileReader;
}

// The splitter goes into the graph first and the file source is then connected to it; true is
// returned once the splitter is in, whether or not the source was added and connected.
bool TAdvancedGraphBuilder::AddLibrarySplitter(const std::string& key, const std::string& filterName,
                                               const std::string& name, const std::string& logName) {
  TFilterInfo info = library_.GetFilterInfo(key);
  if (info.path.empty())
    return false;
  std::shared_ptr<IFilter> splitter = library_.CreateFilter(info);
  if (!splitter)
    return false;
  HRESULT hr = dsh_.Graph()->AddFilter(splitter, filterName);
  Log("TPlayerDS.BuildSource:DSH.Graph.AddFilter(" + filterName + ")=" + Code(hr));
  if (Failed(hr))
    return false;
  std::shared_ptr<IFilter> source;
  hr = dsh_.Graph()->AddSourceFilter(name, "File Source", &source);
  Log("TPlayerDS.BuildSource:DSH.Graph.AddSourceFilter(" + logName + ")=" + Code(hr));
  if (Succeeded(hr) && source) {
    Log("TPlayerDS.BuildSource:DSH.ConnectFilters");
    dsh_.ConnectFilters(source.get(), splitter.get());
  }
  return true;
}

bool TAdvancedGraphBuilder::CreateAVISplitter(const std::string& name) {
  std::shared_ptr<IFilter> reader = dsh_.CreateFilter(classes::AsyncFileReader);
  std::shared_ptr<IFilter> splitter = dsh_.CreateFilter(classes::AviSplitter);
  if (!reader || !splitter)
    return false;
  IGraph* g = dsh_.Graph();
  if (Failed(g->AddFilter(reader, "File Reader")) || Failed(g->AddFilter(splitter, "AVI Splitter")))
    return false;
  // The load result is not checked; only the connection result decides.
  reader->LoadFile(name);
  HRESULT hr = dsh_.ConnectFilters(reader.get(), splitter.get());
  Log("TPlayerDS.CreateAVISplitter:DSH.ConnectFilters=" + Code(hr));
  if (Failed(hr)) {
    // The next source starts from an empty graph.
    g->RemoveFilter(splitter.get());
    g->RemoveFilter(reader.get());
  }
  return Succeeded(hr);
}

bool TAdvancedGraphBuilder::BuildAdvancedAVISource(const std::string& name) {
  std::shared_ptr<IFilter> source = dsh_.CreateFilter(classes::AdvancedAVISource);
  HRESULT hr = source ? dsh_.Graph()->AddFilter(source, "Advanced AVI Source") : E_FAIL;
  if (Failed(hr)) {
    Log("TPlayerDS.BuildAdvancedAVISource:Graph.AddFilter=" + Code(hr));
    return false;
  }
  hr = source->LoadFile(name);
  if (Succeeded(hr))
    return true;
  dsh_.Graph()->RemoveFilter(source.get());
  Log("TPlayerDS.BuildAdvancedAVISource:AviSrc.Load=" + Code(hr));
  return false;
}

// Collects the unconnected pins of all filters first and then renders only the outputs among them,
// so pins that rendering adds are not visited again.
void TAdvancedGraphBuilder::RenderFreePins() {
  TLogScope scope("TPlayerDS.RenderFreePins");
  // Starts as true and becomes false at the first output that fails, while rendered_ becomes true
  // at the first output that succeeds.
  allRendered_ = true;
  std::vector<IPin*> free;
  for (IFilter* f : dsh_.Graph()->EnumFilters()) {
    std::vector<IPin*> pins = f->Pins();
    // A filter with inputs none of which is connected got nothing to put out (an unused forced
    // filter): its outputs are not free streams.
    bool hasInput = false, fed = false;
    for (IPin* p : pins)
      if (p->Direction() == TPinDirection::Input) {
        hasInput = true;
        fed = fed || p->ConnectedTo() != nullptr;
      }
    // A source with no inputs, or a filter with at least one connected input, offers its
    // unconnected outputs; a forced filter whose only input is unconnected offers none.
    for (IPin* p : pins)
      if (!p->ConnectedTo() && (p->Direction() == TPinDirection::Input || !hasInput || fed))
        free.push_back(p);
  }
  for (size_t i = 0; i < free.size(); ++i) {
    Log(Format("TPlayerDS.RenderFreePins:Pin no. %d...", static_cast<int>(i)));
    if (free[i]->Direction() != TPinDirection::Output)
      continue;
    if (RenderPin(free[i]))
      rendered_ = true;
    else
      allRendered_ = false;
  }
}

// The order of the checks matters: a missing sound device wins even when not all was rendered, as
// long as no other stream failed, and NotMedia needs both nothing rendered and the engine's
// unknown-type result.
TAdvancedGraphBuilder::TProblem TAdvancedGraphBuilder::Problem() const {
  if (noSoundDevice_ && !otherUnrendered_)
    return TProblem::NoSoundDevice;
  if (allRendered_)
    return TProblem::None;
  if (!rendered_ && engineResult_ == VFW_E_UNKNOWN_FILE_TYPE)
    return TProblem::NotMedia;
  return TProblem::MissingDecoder;
}

// The order is: fixed pair when fast rendering is on, then the engine, then plug-in decoders for
// each media type the pin offers.
bool TAdvancedGraphBuilder::RenderPin(IPin* pin) {
  Log("+TPlayerDS.RenderPin");
  if (!pin) {
    Log("-TPlayerDS.RenderPin(NIL Pin)");
    return false;
  }
  if (fastRender_ && FastRenderPin(pin)) {
    Log("-TPlayerDS.RenderPin(FastRender)");
    return true;
  }
  HRESULT hr = dsh_.Graph()->Render(pin);
  Log("TPlayerDS.RenderPin: TryNormal DSH.Graph.Render(Pin)=" + Code(hr));
  if (Succeeded(hr)) {
    rendered_ = true;
    Log("-TPlayerDS.RenderPin(NormalRender)");
    return true;
  }
  if (hr == VFW_E_NO_AUDIO_HARDWARE) {
    // Decoded, but nothing to play it on: no decoder would help.
    noSoundDevice_ = true;
    Log("-TPlayerDS.RenderPin(no sound device)");
    return false;
  }
  static const char* const kRealAudio[] = {"14_4", "28_8", "ATRC", "COOK", "DNET", "SIPR"};
  // codecRequest_ is left holding the key of the last plug-in decoder that failed, so it names a
  // decoder the user lacks.
  for (const TMediaType& mt : pin->MediaTypes()) {
    if (mt.IsVideo() && mt.HasVideoInfo()) {
      std::string key = VideoCodecKey(mt.SubtypeFourCC());
      if (RenderPinByFilter(pin, key))
        return true;
      codecRequest_ = key;
    }
    if (mt.IsAudio()) {
      uint32_t fourcc = mt.SubtypeFourCC();
      // The FourCC's low byte is the first character, so a subtype whose FourCC reads "COOK" is
      // matched as text; a subtype that is not FourCC-based gives four zero bytes and matches
      // nothing.
      std::string chars{static_cast<char>(fourcc & 0xFF), static_cast<char>((fourcc >> 8) & 0xFF),
                        static_cast<char>((fourcc >> 16) & 0xFF), static_cast<char>((fourcc >> 24) & 0xFF)};
      bool real = false;
      for (const char* r : kRealAudio)
        real = real || chars == r;
      if (real) {
        if (RenderPinByFilter(pin, "audc=RLMD"))
          return true;
        codecRequest_ = "audc=" + chars;
      }
    }
    if (mt.IsAudio() && mt.HasWaveFormat()) {
      // The format tag as four hex digits, so tag 0x55 gives "audc=0055", the key of the table's
      // MP3 row.
      std::string key = Format("audc=%.4x", static_cast<int>(mt.WaveFormat().formatTag));
      if (RenderPinByFilter(pin, key))
        return true;
      codecRequest_ = key;
    }
    if (mt.IsAudio() && mt.subtype == guids::MEDIASUBTYPE_Vorbis) {
      if (RenderPinByFilter(pin, "audc=OGGA"))
        return true;
      codecRequest_ = "audc=OGGA";
    }
    // Unparsed MPEG-1 audio has no wave format to read a tag from, so the MP3 key is used
    // directly.
    if (mt.majortype == guids::MEDIATYPE_Stream && mt.subtype == guids::MEDIASUBTYPE_MPEG1Audio) {
      if (RenderPinByFilter(pin, "audc=0055"))
        return true;
      codecRequest_ = "audc=0055";
    }
  }
  otherUnrendered_ = true;
  Log("-TPlayerDS.RenderPin");
  return false;
}

// Adds the plug-in decoder to the graph and then lets the engine render the pin, which can now use
// it; only the render result counts, and the add result is only logged.
bool TAdvancedGraphBuilder::RenderPinByFilter(IPin* pin, const std::string& key) {
  TFilterInfo info = library_.GetFilterInfo(key);
  if (info.path.empty())
    return false;
  std::shared_ptr<IFilter> f = library_.CreateFilter(info);
  if (!f)
    return false;
  HRESULT hr = dsh_.Graph()->AddFilter(f, info.name);
  Log("TPlayerDS.RenderPinByFilter:DSH.Graph.AddFilter(" + info.name + ")=" + Code(hr));
  hr = dsh_.Graph()->Render(pin);
  Log("TPlayerDS.RenderPinByFilter:DSH.Graph.Render(Pin)=" + Code(hr));
  return Succeeded(hr);
}

bool TAdvancedGraphBuilder::FastRenderPin(IPin* pin) {
  TLogScope scope("TPlayerDS.FastRenderPin");
  for (const TMediaType& mt : pin->MediaTypes()) {
    if (mt.IsVideo() && mt.HasVideoInfo()) {
      uint32_t f = mt.SubtypeFourCC();
      // Upper-casing makes lower-case FourCCs such as "divx" match as well.
      std::string cc = UpperCase(std::string{static_cast<char>(f & 0xFF), static_cast<char>((f >> 8) & 0xFF),
                                             static_cast<char>((f >> 16) & 0xFF), static_cast<char>((f >> 24) & 0xFF)});
      if ((cc == "DIV3" || cc == "DIVX" || cc == "DX50") &&
          RenderPinByPair(pin, classes::DivXDecoder, "DivX decoder", classes::VideoRenderer, "Video Renderer"))
        return true;
    }
    if (mt.IsAudio() && mt.HasWaveFormat()) {
      // Tags 0x50 and 0x55 become "0050" and "0055" here, the two MPEG audio tags sent to the
      // fixed decoder pair.
      std::string tag = Format("%.4x", static_cast<int>(mt.WaveFormat().formatTag));
      if ((tag == "0050" || tag == "0055") &&
          RenderPinByPair(pin, classes::Mpeg3Decoder, "MP3 decoder", classes::DirectSoundRenderer,
                          "Default DirectSound Device"))
        return true;
    }
  }
  return false;
}

// Connects the given pin directly to the decoder's first input, and the decoder's first output to
// the renderer's first input; false if any filter or pin is missing or either connection fails.
bool TAdvancedGraphBuilder::RenderPinByPair(IPin* pin, const TGuid& decoder, const std::string& decoderName,
                                            const TGuid& renderer, const std::string& rendererName) {
  IFilter* owner = pin->Owner();
  std::shared_ptr<IFilter> dec = dsh_.CreateFilter(decoder);
  std::shared_ptr<IFilter> ren = dsh_.CreateFilter(renderer);
  if (!owner || !dec || !ren)
    return false;
  IGraph* g = dsh_.Graph();
  Log("TPlayerDS.RenderPinByPair:DSH.Graph.AddFilter(" + decoderName + ")=" + Code(g->AddFilter(dec, decoderName)));
  Log("TPlayerDS.RenderPinByPair:DSH.Graph.AddFilter(" + rendererName + ")=" + Code(g->AddFilter(ren, rendererName)));
  // The pin it was given is the one connected, whichever output of its filter it is.
  IPin* decIn = TDirectShowHelper::FirstPin(dec.get(), TPinDirection::Input);
  IPin* decOut = TDirectShowHelper::FirstPin(dec.get(), TPinDirection::Output);
  IPin* renIn = TDirectShowHelper::FirstPin(ren.get(), TPinDirection::Input);
  if (!decIn || !renIn)
    return false;
  bool ok = Succeeded(g->ConnectDirect(pin, decIn, nullptr));
  // The output is looked up again after the input is connected, so an output the decoder only
  // offers once connected is still found.
  decOut = TDirectShowHelper::FirstPin(dec.get(), TPinDirection::Output);
  ok = ok && decOut && Succeeded(g->ConnectDirect(decOut, renIn, nullptr));
  return ok;
}

} // namespace zv
