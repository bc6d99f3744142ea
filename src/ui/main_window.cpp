/*
 * Builds and lays out the player's main window. A frame widget draws an optional brand border and
 * turns drags on it into system resizes. Inside sits a caption, a video panel with subtitle
 * overlays, a control panel with built-in button bars, and a playlist panel beside a splitter.
 * Clicks and menu picks are posted as command codes, not handled here. SetContext supplies
 * preferences, models, playlist and DirectShow helper, which later reads of position and duration
 * go through. LayoutRegions recomputes every region's geometry from what is shown, and runs on
 * each frame resize and panel toggle.
 */
#include "ui/main_window.h"
#include "prefs/pref_read.h"
#include "ui/main_window_parts.h"

#include "commands/command_center.h"
#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/skin_text.h"
#include "core/text_util.h"
#include "platform/display_modes.h"
#include "platform/screen_saver.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "skin/opti_builder.h"
#include "skin/plain_text.h"
#include "ui/alert.h"
#include "ui/art_resources.h"
#include "ui/builtin_bars.h"
#include "ui/command_event.h"
#include "ui/osd_panel.h"
#include "ui/play_grid.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "ui/window_geometry.h"
#include "ui/zv_caption.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

namespace {
// One hour as 3,600 seconds at ten million ticks per second; Duration treats a reported length of
// exactly this as unknown.
constexpr int64_t kOneHour = 36'000'000'000;

// Sizes of the regions in the built-in look and with a package skin.
constexpr int kCaptionHeight = 20, kSkinCaptionHeight = 21;
constexpr int kPanelHeight = 79, kSkinPanelHeight = 99;
constexpr int kBarHeight = 29;
constexpr int kPlaylistBottomHeight = 54, kSkinPlaylistBottomHeight = 48;

// The built-in bars' buttons: command, strip in the base bitmap, position (a negative x counts
// from the bar's right edge).
struct TBarButton {
  // strip selects the button's slice of the base bitmap, as AddBarButton multiplies it by 21.
  int code, strip, x, y;
};
constexpr TBarButton kStandardBar[] = {
    {cmdOpenFiles, 0, 4, 4},   {cmdPause, 1, 32, 4},       {cmdFrameStep, 2, 56, 4},     {cmdPlay, 3, 80, 4},
    {cmdSpeedPlay, 4, 104, 4}, {cmdFullScreen, 5, 244, 4}, {cmdOriginalSize, 6, 268, 4}, {cmdPrevious, 7, -73, 4},
    {cmdPlaylist, 8, -49, 4},  {cmdNext, 9, -25, 4}};
constexpr TBarButton kAdvancedBar[] = {
    {cmdMute, 10, 4, 4},         {cmdSoundSettings, 11, 96, 4},     {cmdVideoSettings, 12, 122, 4},
    {cmdScreenShot, 13, 146, 4}, {cmdSubtitleSettings, 15, 170, 4}, {cmdFilters, 16, -129, 4},
    {cmdFileInfo, 17, -105, 4},  {cmdPreferences, 18, -25, 4}};
// The playlist buttons form two rows, at y 4 and y 28, in the playlist's bottom bar.
constexpr TBarButton kPlaylistBar[] = {
    {cmdPlaySelected, 19, 4, 4}, {cmdRepeat, 20, 4, 28},   {cmdAddFiles, 21, 32, 4},   {cmdAddFolder, 22, 32, 28},
    {cmdRemove, 23, 56, 4},      {cmdClear, 24, 56, 28},   {cmdMoveUp, 25, 80, 4},     {cmdMoveDown, 26, 80, 28},
    {cmdShuffle, 27, 104, 4},    {cmdReport, 28, 104, 28}, {cmdBookmarks, 29, 132, 4}, {cmdSavePlaylist, 30, 132, 28}};

// The skin text template's view of the window.
class TWindowTextHost : public ISkinTextHost {
public:
  explicit TWindowTextHost(const TfrMain& w) : w_(w) {}
  TLocalTime Now() const override {
    QTime t = QTime::currentTime();
    return TLocalTime{t.hour(), t.minute(), t.second()};
  }
  bool HasPlayer() const override { return w_.HasPlayer(); }
  int64_t Position() const override { return w_.Position(); }
  // An unknown length, reported as -1, reaches templates as zero.
  int64_t Duration() const override { return std::max<int64_t>(w_.Duration(), 0); }
  bool HasMainWindow() const override { return true; }
  std::string MainCaption() const override { return w_.CaptionText(); }

private:
  const TfrMain& w_;
};
} // namespace

// The window's own area: paints the border around the inner panel and lets the border's band
// move the window's edges.
class TWindowFrame : public QWidget {
public:
  explicit TWindowFrame(TfrMain& w) : QWidget(&w), w_(w) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!w_.borderInUse_) {
      p.fillRect(rect(), Qt::black);
      return;
    }
    w_.border_.PaintFrame(p, size(), !w_.cpanel_->isHidden(), w_.cpanel_->isEnabled());
  }
  // Every frame resize re-lays out all regions, which keeps the inner panel inside the border.
  void resizeEvent(QResizeEvent*) override { w_.LayoutRegions(); }
  Qt::Edges EdgesAt(QPoint p) const {
    // No resize edges exist without a border or in full screen, so the cursor stays normal there.
    if (!w_.borderInUse_ || w_.fullScreen_)
      return {};
    // Only the border's bands map to edges; the client area yields none.
    switch (w_.border_.HitTest(p, size())) {
    case THit::Left: return Qt::LeftEdge;
    case THit::Top: return Qt::TopEdge;
    case THit::Right: return Qt::RightEdge;
    case THit::Bottom: return Qt::BottomEdge;
    case THit::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case THit::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case THit::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case THit::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case THit::Client: break;
    }
    return {};
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Qt::Edges edges = EdgesAt(e->position().toPoint());
    // Corners get diagonal cursors, side edges horizontal ones, and top or bottom edges vertical
    // ones.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
      setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
      setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
      setCursor(Qt::SizeHorCursor);
    else if (edges)
      setCursor(Qt::SizeVerCursor);
    else
      unsetCursor();
  }
  void mousePressEvent(QMouseEvent* e) override {
    Qt::Edges edges = EdgesAt(e->position().toPoint());
    // Resizing is handed to the window manager because the window is frameless whenever the border
    // is in use.
    if (e->button() == Qt::LeftButton && edges && w_.windowHandle())
      w_.windowHandle()->startSystemResize(edges);
  }

private:
  TfrMain& w_;
};

TfrMain::TfrMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frMain");
  setAcceptDrops(true);
  setWindowIcon(QIcon(QPixmap::fromImage(ArtPixels("zelvar.zvpx"))));
  // Frameless from the start; SetContext keeps the hint only when the brand border preference is
  // on.
  setWindowFlag(Qt::FramelessWindowHint);
  frame_ = new TWindowFrame(*this);
  setCentralWidget(frame_);
  inner_ = new QWidget(frame_);
  inner_->setObjectName("InnerPanel");
  caption_ = new TZVCaption(inner_, base_);
  caption_->onCommand = [this](int code) { PostCommand(code); };
  // Dragging the caption moves the window through the window manager, except in full screen.
  caption_->onMousePress = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !fullScreen_ && windowHandle())
      windowHandle()->startSystemMove();
  };
  panel_ = new TVideoPanel(inner_);
  panel_->SetPicture(DefaultLogo());
  panel_->installEventFilter(this);
  for (TOSDPanel*& osd : osd_) {
    osd = new TOSDPanel(panel_);
    // Each subtitle panel can sample the colour at the picture's centre.
    osd->samplePicture = [this] { return PictureCentreColour(); };
  }
  menu_ = new TFullPopupMenu(this, base_);
  menu_->facts = [this] { return MenuFacts(); };
  menu_->texts.commandName = [](int code) { return TCommandCenter::CommandName(code); };
  menu_->texts.key = [this](int code) { return Host().CommandKey(code); };
  menu_->texts.lang = [this](const std::string& key) { return Lang(key); };
  menu_->texts.checked = [this](int code) { return MenuChecked(code); };
  menu_->post = [this](int code) { PostCommand(code); };
  menu_->playDvdTitle = [this](int title) {
    if (ctx_.dsh)
      ctx_.dsh->DVDPlayTitle(title);
  };
  menu_->seekChapter = [this](int chapter) {
    const auto chapters = Chapters();
    // A chapter index from the menu is checked against the current chapter list, and seeking also
    // needs an open file.
    if (chapter >= 0 && chapter < static_cast<int>(chapters.size()) && ctx_.dsh && FileOpen())
      ctx_.dsh->SeekTo(chapters[static_cast<size_t>(chapter)].first);
  };
  menu_->toggleSubtitleTrack = [this](int item) {
    // Tracks are read afresh on each pick, so the menu item maps to the track's own index at that
    // moment.
    const std::vector<eng::TSubtitleTrack> tracks =
        ctx_.dsh && ctx_.dsh->Graph() ? ctx_.dsh->Graph()->SubtitleTracks() : std::vector<eng::TSubtitleTrack>();
    if (item >= 0 && item < static_cast<int>(tracks.size()))
      Host().ToggleSubtitleTrack(tracks[static_cast<size_t>(item)].index);
  };
  menu_->selectDvdAudio = [this](int stream) {
    if (ctx_.dsh)
      ctx_.dsh->DVDSelectAudio(stream);
  };
  cpanel_ = new QWidget(inner_);
  cpanel_->setObjectName("ControlPanel");
  cpanel_->setAutoFillBackground(true);
  plistPanel_ = new QWidget(inner_);
  plistPanel_->setObjectName("PlaylistPanel");
  plistPanel_->setAutoFillBackground(true);
  plistPanel_->hide();
  splitter_ = new TSplitterBar(*this, inner_);
  // The splitter starts hidden along with the playlist panel, and TogglePanels shows them
  // together.
  splitter_->hide();
  plistBottom_ = new QWidget(plistPanel_);
  plistBottom_->setObjectName("PlaylistButtons");
  plistBottom_->setAutoFillBackground(true);
  BuildBars();
  SetTitle("Zelvar");
  caption_->SetText("Zelvar");

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(QTime::currentTime()); });
  // The settling timer gets its 10 ms interval here but is not started.
  settling_.setInterval(10);
  connect(&settling_, &QTimer::timeout, this, [this] { OnSettling(); });
  timer_->start(200);
  ApplyBorderLook(false);
  SetVideoArea(QSize(380, 221)); // the default video area of the preferences, 830-450 by 593-372
}

// The toggle buttons show the state models, which the core and the executor change.
void TfrMain::WatchStateModels(bool on) {
  // Tagged keys, 1 for the button models and 2 for subtitle positions, let each group unsubscribe
  // exactly what it added.
  if (!ctx_.models)
    return;
  // The subtitle panels follow the streams' positions.
  if (on)
    ctx_.models->Subscribe("App.Subs.Pos", THandlerKey::Tagged(this, 2), [this] { LayoutOsd(); });
  else
    ctx_.models->Unsubscribe("App.Subs.Pos", THandlerKey::Tagged(this, 2));
  for (const char* name : {"App.SuperPlay", "Audio.Mute", "Window.PlayList", "App.StayOnTop", "PList.Repeat"}) {
    if (on)
      ctx_.models->Subscribe(name, THandlerKey::Tagged(this, 1), [this] { UpdateButtons(); });
    else
      ctx_.models->Unsubscribe(name, THandlerKey::Tagged(this, 1));
  }
}

TfrMain::~TfrMain() {
  SetVideoProps(nullptr);
  // Model callbacks are dropped first so none reaches a window being torn down.
  WatchStateModels(false);
  delete grid_; // it leaves the registry's "PlayList" while both exist
  // Skin controls unsubscribe from the registry and the tick while both still exist: they go
  // now, those whose deletion was deferred too.
  RemovePackageSkin();
  // Only direct children of the three hosts are checked; nested skin controls go with their
  // deleted parents.
  for (QWidget* host : {static_cast<QWidget*>(caption_), cpanel_, plistBottom_})
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (dynamic_cast<TOptiWidget*>(w)) // skin controls have no meta-object of their own
        delete w;
  delete pendingBorder_.data();
}

void TfrMain::AddBarButton(QWidget* bar, int code, int strip, int x, int y) {
  // The strip number becomes an offset of 21 pixels per strip, e.g. strip 3 starts at 63.
  auto* b = new THoverButton(bar, base_, code, 21 * strip, 21);
  b->move(x, y);
  // A negative x is kept as a distance from the right edge, which LayoutBar reapplies when the
  // bar's width changes; e.g. x -25 on a 400-wide bar lands at 375.
  b->rightOffset = x < 0 ? -x : 0;
  b->onClick = [this](int c) { PostCommand(c); };
  buttons_.push_back(b);
}

void TfrMain::BuildBars() {
  stdBar_ = new QWidget(cpanel_);
  stdBar_->setObjectName("StandardBar");
  advBar_ = new QWidget(cpanel_);
  advBar_->setObjectName("AdvancedBar");
  for (QWidget* bar : {stdBar_, advBar_})
    bar->setAutoFillBackground(true);
  for (const TBarButton& b : kStandardBar)
    AddBarButton(stdBar_, b.code, b.strip, b.x, b.y);
  for (const TBarButton& b : kAdvancedBar)
    AddBarButton(advBar_, b.code, b.strip, b.x, b.y);
  for (const TBarButton& b : kPlaylistBar)
    AddBarButton(plistBottom_, b.code, b.strip, b.x, b.y);
  seek_ = new TTimeTrackBar(cpanel_, base_);
  seek_->onChange = [this] {
    // Only the user's dragging seeks; the timer's updates do not come here.
    if (!seek_->Dragging())
      return;
    if (auto* player = ctx_.playlist ? ctx_.playlist->Player() : nullptr)
      player->SeekTo(NearestKeyFrame(seek_->Position()));
  };
  position_ = new TPosBar(stdBar_, base_);
  position_->setGeometry(132, 4, 106, 21);
  position_->onDoubleClick = [this] {
    if (ctx_.prefs)
      ctx_.prefs->SetBool("FrontEnd.ReversePlayTime", !PrefBool(ctx_.prefs, "FrontEnd.ReversePlayTime"));
  };
  volume_ = new TVolumeTrackBar(advBar_, base_);
  volume_->setGeometry(28, 6, 65, 17);
  volume_->onChange = [this] {
    if (ctx_.prefs)
      ctx_.prefs->SetInt("Sound.Volume", volume_->Value());
    ApplyVolume();
  };
  clock_ = new TTimeBar(advBar_, base_);
  clock_->resize(53, 21);
  cpuLoad_ = new TCPULoad(advBar_, base_);
  // Hidden until SetContext shows it according to the CPU usage preference.
  cpuLoad_->setGeometry(194, 4, 9, 21);
  cpuLoad_->hide();
}

void TfrMain::PostCommand(int code) { PostCommandEvent(this, code); }

THoverButton* TfrMain::Button(int code) const {
  for (THoverButton* b : buttons_)
    if (b->Code() == code)
      return b;
  // Falls back to the caption's buttons when no bar button has the code.
  return caption_->Button(code);
}

// A package skin uses a taller caption and control panel and a shorter playlist bottom bar than
// the built-in look.
int TfrMain::CaptionHeight() const { return captionRoot_ ? kSkinCaptionHeight : kCaptionHeight; }
int TfrMain::ControlPanelHeight() const { return ctlRoot_ ? kSkinPanelHeight : kPanelHeight; }
int TfrMain::PlaylistBottomHeight() const { return plistRoot_ ? kSkinPlaylistBottomHeight : kPlaylistBottomHeight; }

void TfrMain::LayoutBar(QWidget* bar) {
  for (QObject* o : bar->children())
    if (auto* b = dynamic_cast<THoverButton*>(o); b && b->rightOffset)
      b->move(bar->width() - b->rightOffset, b->y());
}

void TfrMain::LayoutRegions() {
  // With the border on, the inner panel is inset to the border's inner rectangle; otherwise it
  // fills the frame.
  QRect inner = borderInUse_ ? border_.InnerRect(frame_->size()) : frame_->rect();
  inner_->setGeometry(inner);
  const int W = inner.width(), H = inner.height();
  int top = 0, bottom = H;
  // Hidden regions take no space, and top and bottom bound what is left for the video and the
  // playlist.
  if (!caption_->isHidden()) {
    caption_->setGeometry(0, 0, W, CaptionHeight());
    top = CaptionHeight();
  }
  if (!cpanel_->isHidden()) {
    cpanel_->setGeometry(0, H - ControlPanelHeight(), W, ControlPanelHeight());
    bottom = H - ControlPanelHeight();
  }
  int videoWidth = W;
  if (!plistPanel_->isHidden()) {
    // The playlist is capped by the width left after the splitter; e.g. W 300 with a preferred
    // width of 450 gives at most 300 minus the splitter, and the video keeps the rest, never below
    // zero.
    const int pw = std::min(playlistWidth_, std::max(W - kSplitterWidth, 0));
    videoWidth = std::max(W - pw - kSplitterWidth, 0);
    splitter_->setGeometry(videoWidth, top, kSplitterWidth, std::max(bottom - top, 0));
    plistPanel_->setGeometry(videoWidth + kSplitterWidth, top, pw, std::max(bottom - top, 0));
    const int bh = PlaylistBottomHeight();
    plistBottom_->setGeometry(0, std::max(plistPanel_->height() - bh, 0), pw, bh);
    // The grid fills the playlist panel above its bottom bar.
    if (grid_)
      grid_->setGeometry(0, 0, pw, std::max(plistPanel_->height() - bh, 0));
  }
  // The full-screen overlay lays the panels over the picture, which keeps the whole screen.
  if (overlayShown_ && fullScreen_) {
    panel_->setGeometry(0, 0, videoWidth, H);
    caption_->raise();
    cpanel_->raise();
  } else {
    panel_->setGeometry(0, top, videoWidth, std::max(bottom - top, 0));
  }
  // The two bars sit at the control panel's top and bottom, and the seek bar fills the height
  // between them: 79 - 58 = 21 pixels in the built-in look.
  const int ch = cpanel_->height();
  stdBar_->setGeometry(0, 0, W, kBarHeight);
  advBar_->setGeometry(0, ch - kBarHeight, W, kBarHeight);
  seek_->setGeometry(0, kBarHeight, W, std::max(ch - 2 * kBarHeight, 0));
  // The clock is placed 81 pixels in from the right edge of the advanced bar.
  clock_->move(W - 81, 4);
  for (QWidget* bar : {stdBar_, advBar_, plistBottom_})
    LayoutBar(bar);
  // Package roots fill their hosts.
  if (captionRoot_ && captionRoot_->Control())
    captionRoot_->Control()->setGeometry(caption_->rect());
  if (ctlRoot_ && ctlRoot_->Control())
    ctlRoot_->Control()->setGeometry(cpanel_->rect());
  if (plistRoot_ && plistRoot_->Control())
    plistRoot_->Control()->setGeometry(plistBottom_->rect());
  LayoutOsd();
  frame_->update();
}

void TfrMain::PlaceAtStart() {
  IPrefs* p = ctx_.prefs;
  TStartup startup;
  startup.stored = TRect{PrefInt(p, "FrontEnd.Pos.Left"), PrefInt(p, "FrontEnd.Pos.Top"),
                         PrefInt(p, "FrontEnd.Pos.Right"), PrefInt(p, "FrontEnd.Pos.Bottom")};
  startup.alwaysPrimary = PrefBool(p, "OnStart.AlwaysPrMonitor");
  // A zero or negative stored width or height forces a fresh size, just as the resize preference
  // does.
  startup.resize = PrefBool(p, "OnStart.Resize") || startup.stored.Width() <= 0 || startup.stored.Height() <= 0;
  if (startup.resize) {
    // A fresh window shows its caption and control panel.
    cpanel_->show();
    caption_->show();
  } else if (PrefText(p, "FrontEnd.PanelsState") == "0") {
    cpanel_->hide();
    caption_->setVisible(PrefBool(p, "FrontEnd.AlwaysWindowCaption"));
  }
  startup.parts = FrameParts();
  // The primary monitor first.
  std::vector<TMonitor> monitors = Monitors();
  QList<QScreen*> screens = QGuiApplication::screens();
  int primary = static_cast<int>(screens.indexOf(QGuiApplication::primaryScreen()));
  // Swapping by the primary screen's index in QGuiApplication::screens() puts that monitor first
  // in the list handed to StartupVideoRect.
  if (primary > 0)
    std::swap(monitors[0], monitors[static_cast<size_t>(primary)]);
  TRect v = StartupVideoRect(startup, monitors);
  PlaceVideoRect(QRect(v.left, v.top, v.Width(), v.Height()));
}

void TfrMain::SavePanelsState() {
  if (!ctx_.prefs)
    return;
  if (ctx_.screenSaver)
    ctx_.screenSaver->Release();
  // Full screen is left before saving, so the saved rectangle is the windowed video area; the
  // panels count as shown if the window was full screen.
  bool wasFullScreen = fullScreen_;
  LeaveFullScreen();
  ctx_.prefs->SetBool("FrontEnd.PanelsState", wasFullScreen || !cpanel_->isHidden());
  // The video panel's global position and size are stored as left, top, right and bottom, with
  // right and bottom one past the last pixel.
  QRect video(panel_->mapToGlobal(QPoint(0, 0)), panel_->size());
  ctx_.prefs->SetInt("FrontEnd.Pos.Left", video.left());
  ctx_.prefs->SetInt("FrontEnd.Pos.Top", video.top());
  ctx_.prefs->SetInt("FrontEnd.Pos.Right", video.left() + video.width());
  ctx_.prefs->SetInt("FrontEnd.Pos.Bottom", video.top() + video.height());
}

void TfrMain::SetContext(TMainContext context) {
  // Unsubscribing from the old models before the swap and resubscribing after keeps each
  // subscription on the registry that will later remove it.
  WatchStateModels(false);
  ctx_ = std::move(context);
  WatchStateModels(true);
  int volume = ctx_.prefs ? PrefInt(ctx_.prefs, "Sound.Volume") : 85;
  // onChange is lifted off while the stored volume is loaded, so setting it cannot write the
  // preference back or call ApplyVolume.
  auto change = std::move(volume_->onChange);
  volume_->SetVolume(volume);
  volume_->onChange = std::move(change);
  muted_ = PrefBool(ctx_.prefs, "FrontEnd.Mute");
  bool border = PrefBool(ctx_.prefs, "FrontEnd.BrandBorder");
  if (border != borderInUse_) {
    borderInUse_ = border;
    // Changing window flags hides a shown Qt window, so it is shown again.
    bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, border);
    caption_->PlaceButtons(border);
    if (shown)
      show();
    LayoutRegions();
  }
  cpuLoad_->setVisible(PrefBool(ctx_.prefs, "Plugins.CPUUsage.Enabled"));
  CreateGrid();
  UpdateTrayIcon();
  modeSwitch_ = ctx_.displayModes ? std::make_unique<TDisplayModeSwitch>(*ctx_.displayModes) : nullptr;
  RefreshHints();
  SetStayOnTop(StayOnTop());
  // Full-screen flags restart with each context; panels are remembered only if the preference asks
  // and the control panel is currently shown.
  fullScreenFlags_ = TFullScreenFlags{};
  fullScreenFlags_.rememberedPanels = PrefBool(ctx_.prefs, "FrontEnd.RememberPanelsState") && !cpanel_->isHidden();
  EnableControls(false);
  ApplyFonts();
}

void TfrMain::RefreshHints() {
  // Tool tips: the commands' names and keys, the bars' language texts.
  bool hints = PrefBool(ctx_.prefs, "FrontEnd.ShowHints");
  for (THoverButton* b : buttons_)
    b->setToolTip(hints ? PlainToolTip(Host().CommandHint(b->Code())) : QString());
  for (THoverButton* b : caption_->Buttons())
    b->setToolTip(hints ? PlainToolTip(Host().CommandHint(b->Code())) : QString());
  clock_->setToolTip(hints ? PlainToolTip(Lang("FrontEnd.Time.Hint")) : QString());
  position_->setToolTip(hints ? PlainToolTip(Lang("FrontEnd.Position.Hint")) : QString());
  volume_->setToolTip(hints ? PlainToolTip(Lang("FrontEnd.Volume.Hint")) : QString());
  cpuLoad_->setToolTip(hints ? PlainToolTip(Lang("FrontEnd.CPULoad.Hint")) : QString());
}

void TfrMain::SetTitle(const std::string& text) {
  title_ = text;
  setWindowTitle(OutsideText(text));
}

IMainWindowHost& TfrMain::Host() const {
  // A static default host is returned when the context has none, so callers always get a usable
  // reference.
  static IMainWindowHost none;
  return ctx_.host ? *ctx_.host : none;
}

bool TfrMain::IsHiddenForUser() const { return !isVisible() || isMinimized(); }

void TfrMain::BringToFront() {
  if (isMinimized())
    showNormal();
  else if (!isVisible())
    show();
  if (QGuiApplication::platformName() == "offscreen")
    return; // no window manager to ask
  raise();
  activateWindow();
}

void TfrMain::SetListHasEntries(bool has) {
  if (THoverButton* b = Button(cmdFileInfo))
    b->setEnabled(has);
}

bool TfrMain::FileOpen() const { return ctx_.playlist && ctx_.playlist->Player() && ctx_.playlist->Player()->Opened(); }

// ---------------------------------------------------------------------------------------------
// What the skin controls read

TBasicModelManager& TfrMain::Models() { return ctx_.models ? *ctx_.models : ownModels_; }

// As with Models, the window's own notifier serves when the context supplies none.
TBlindNotifier& TfrMain::Tick() { return ctx_.tick ? *ctx_.tick : ownTick_; }

int64_t TfrMain::Position() const {
  // Reads as zero while nothing is open or the graph is missing, and also when the helper throws.
  if (!FileOpen() || !ctx_.dsh || !ctx_.dsh->Graph())
    return 0;
  try {
    return ctx_.dsh->GetPosition();
  } catch (const std::exception&) {
    return 0;
  }
}

// Returns -1 for an unknown length and 0 when nothing is open, so callers can tell the two apart.
int64_t TfrMain::Duration() const {
  if (!FileOpen() || !ctx_.dsh || !ctx_.dsh->Graph())
    return 0;
  // Streams and sources that report exactly an hour have no known length.
  if (ctx_.dsh->IsURL() || ctx_.dsh->DurationIsFallback())
    return -1;
  try {
    int64_t d = ctx_.dsh->GetDuration();
    return d == kOneHour ? -1 : d;
  } catch (const std::exception&) {
    return -1;
  }
}

void TfrMain::SeekTo(int64_t position) {
  if (auto* player = ctx_.playlist ? ctx_.playlist->Player() : nullptr)
    player->SeekTo(position);
}

// Skin templates read time, position and caption through a temporary TWindowTextHost over this
// window.
std::string TfrMain::FormatText(std::string_view tmpl) const { return FormatSkinText(tmpl, TWindowTextHost(*this)); }

std::string TfrMain::Lang(std::string_view key) const { return ::zv::Lang(std::string(key)); }

// ---------------------------------------------------------------------------------------------
// Window layout

QSize TfrMain::ExtraSize() const { return size() - panel_->size(); }

// Each part is zero while hidden; the playlist part includes the splitter, and border margins
// count only with the border on.
TFrameParts TfrMain::FrameParts() const {
  TFrameParts parts;
  parts.caption = caption_->isHidden() ? 0 : CaptionHeight();
  parts.panel = cpanel_->isHidden() ? 0 : ControlPanelHeight();
  parts.playlist = plistPanel_->isHidden() ? 0 : playlistWidth_ + kSplitterWidth;
  if (borderInUse_) {
    TBrandBorder::TMargins m = border_.Margins();
    parts.left = m.left;
    parts.top = m.top;
    parts.right = m.right;
    parts.bottom = m.bottom;
  }
  return parts;
}

void TfrMain::ApplySizeLimits() {
  TFrameParts parts = FrameParts();
  TLimitParts limits;
  limits.caption = parts.caption;
  limits.panel = parts.panel;
  limits.playlist = parts.playlist > 0;
  limits.playlistWidth = playlistWidth_;
  limits.playlistBottom = PlaylistBottomHeight();
  limits.dragging = true; // what the window manager holds the edges to
  // The minimum comes from the visible parts and is widened by the border margins; full screen
  // lifts the limit entirely.
  TSize m = MinimumSize(limits);
  setMinimumSize(fullScreen_ ? QSize(0, 0)
                             : QSize(m.width + parts.left + parts.right, m.height + parts.top + parts.bottom));
}

void TfrMain::SetVideoArea(QSize area) {
  // Converts the wanted video area into a whole-window size using the current frame parts.
  TRect window = WindowRectOf(TRect{0, 0, area.width(), area.height()}, FrameParts());
  ApplySizeLimits();
  resize(window.Width(), window.Height()); // held to the minimum just set
  Log(Format("TfrMain.SetVideoRect:SetWindowPos(%d, %d, %d, %d)", x(), y(), width(), height()));
}

bool TfrMain::ControlPanelVisible() const { return !cpanel_->isHidden(); }

void TfrMain::TogglePanels() {
  TLogScope scope("TfrMain.TogglePanels");
  // toggleParity flips on every call, so it records whether an odd or even number of toggles has
  // happened.
  fullScreenFlags_.toggleParity = !fullScreenFlags_.toggleParity;
  // The video rectangle is taken before any panel changes, so the picture can be kept where it
  // was.
  const QRect video = VideoGlobalRect();
  const bool captionBefore = !caption_->isHidden();
  bool show = cpanel_->isHidden();
  cpanel_->setVisible(show);
  // The playlist panel goes with the control panel and comes back only if it was there.
  if (!show)
    playlistBeforeHide_ = PlaylistPanelShown();
  const bool playlist = show && playlistBeforeHide_;
  plistPanel_->setVisible(playlist);
  splitter_->setVisible(playlist);
  // The caption follows the control panel unless the preferences keep or hide it.
  bool caption = show;
  if (!fullScreen_ && PrefBool(ctx_.prefs, "FrontEnd.AlwaysWindowCaption"))
    caption = true;
  if (fullScreen_ && PrefBool(ctx_.prefs, "FrontEnd.NeverFullScrCaption"))
    caption = false;
  caption_->setVisible(caption);
  // The picture keeps its place and size: the window grows or shrinks around it, and stays on
  // its monitor.
  if (!fullScreen_) {
    QRect g = frameGeometry();
    std::vector<TMonitor> monitors = Monitors();
    // A negative monitor index leaves the rectangle unclamped.
    int m = ChooseMonitor(TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, monitors);
    TRect v{video.left(), video.top(), video.left() + video.width(), video.top() + video.height()};
    if (m >= 0)
      v = KeepPanelsOnScreen(v, FrameParts(), monitors[static_cast<size_t>(m)], show, caption && !captionBefore);
    PlaceVideoRect(QRect(v.left, v.top, v.Width(), v.Height()));
  }
  LayoutRegions();
}

} // namespace zv
