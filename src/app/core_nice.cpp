// The core's side of the ".ZIP" skins: making and freeing the framework, the entities the program
// offers their controls (timers, the playing position, the volume, the wheel, opening links), and
// which window comes to the front. This file builds windows, so it includes the skin framework.
#include "app/core.h"
#include "app/core_parts.h"

#include "commands/command_codes.h"
#include "core/app_paths.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "platform/key_translation.h"
#include "playback/direct_show_helper.h"
#include "playback/engine/engine.h"
#include "playback/main_window_api.h"
#include "skin/nice_framework.h"
#include "skin/nice_window.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QUrl>

#include <limits>

namespace zv {

void TCore::TWindowDeleter::operator()(TNICE* p) const { delete p; }

namespace {

// The fixed names the controls look up, and the program's own ones.
constexpr const char* kTimer = "System.Timer";
constexpr const char* kTime = "System.Time";
constexpr const char* kNoScreenSaver = "System.SupressScreenSaver";
constexpr const char* kExecute = "System.Execute";
constexpr const char* kWheelForward = "Application.OnWheelForward";
constexpr const char* kWheelBackward = "Application.OnWheelBackward";
constexpr const char* kPosition = "Player.Position";
constexpr const char* kVolume = "Audio.Volume";
constexpr const char* kMute = "Audio.Mute";
constexpr const char* kPlaying = "Application.OpenPlayPause"; // 1 while playing: the button's state
constexpr const char* kChapters = "Player.Chapters";          // where the film's chapters begin, 100 ns units
constexpr const char* kHostEntities[] = {kTimer,    kTime,   kNoScreenSaver, kExecute, kWheelForward, kWheelBackward,
                                         kPosition, kVolume, kMute,          kPlaying, kChapters};

std::unique_ptr<TBasicEntity> Number(int64_t minimum, int64_t maximum, std::function<void(TEntityHolder&)> action) {
  auto e = std::make_unique<TBasicEntity>();
  e->minimum = minimum;
  e->maximum = maximum;
  e->executeAction = std::move(action);
  return e;
}

} // namespace

// Only web addresses leave the program, through the desktop; nothing reaches a shell.
bool IsWebAddress(const std::string& url) {
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  return u.isValid() && (u.scheme() == "http" || u.scheme() == "https") && !u.host().isEmpty();
}

void TCore::SelectSkin(const std::string& name) {
  prefs_->SetString("FrontEnd.Skin", name);
  ReloadSkin();
}

bool TCore::NiceSkinShown() const { return nice_ && nice_->Shown(); }

bool TCore::ShowNiceSkin(const std::string& skin) {
  nice_.reset(new TNICE(models_.get()));
  nice_->SeedLanguage(*language_);
  nice_->LoadSkin(skin, DataDir() + "Skins");
  nice_->Modeller().SetString("App.Title", version_->Format("{P} {MAJ}.{MIN}{RI}"));
  nice_->onKey = [this](QKeyEvent& e) {
    if (commands_)
      commands_->ExecKey(KeyEventName(e));
  };
  RegisterNiceEntities();
  nice_->LaunchSkin();
  if (nice_->Shown()) {
    nice_->Form()->setWindowTitle(QString::fromStdString(models_->GetString("App.Title")));
    return true;
  }
  // A skin without a main window would leave the program without any: the main window shows.
  Log("Core.ShowNiceSkin: the skin has no window \"Main\"");
  CloseNiceSkin();
  return false;
}

void TCore::CloseNiceSkin() {
  if (!nice_)
    return;
  nice_->CloseWindow();
  for (const char* name : kHostEntities)
    nice_->Entities().SetEntity(name, nullptr);
  nice_.reset();
}

void TCore::RegisterNiceEntities() {
  TEntityManager& e = nice_->Entities();
  e.SetEntity(kTimer, Number(0, std::numeric_limits<int64_t>::max(), nullptr));
  e.SetEntity(kTime, Number(0, std::numeric_limits<int64_t>::max(), nullptr));
  e.SetEntity(kNoScreenSaver, Number(0, 1, nullptr));
  e.SetEntity(kWheelForward, Number(0, 0, [this](TEntityHolder&) { ExecCommand(cmdVolumeUp); }));
  e.SetEntity(kWheelBackward, Number(0, 0, [this](TEntityHolder&) { ExecCommand(cmdVolumeDown); }));
  e.SetEntity(kPosition, Number(0, 0, [this](TEntityHolder& h) {
                if (main_ && Window()->FileOpen() && dsh_)
                  dsh_->SeekTo(static_cast<TBasicEntity*>(h.Entity())->value);
              }));
  e.SetEntity(kVolume, Number(0, 100, [this](TEntityHolder& h) {
                if (main_)
                  Window()->SetVolumePosition(static_cast<int>(static_cast<TBasicEntity*>(h.Entity())->value));
              }));
  // Mute: executing it switches; setting its number (a radio list) switches when it differs.
  e.SetEntity(kMute, Number(0, 1, [this](TEntityHolder&) { ExecCommand(cmdMute); }));
  e.Subscribe(kMute, THandlerKey::Tagged(this, cmdMute), [this](TEntityHolder& h) {
    auto* mute = dynamic_cast<TBasicEntity*>(h.Entity());
    if (mute && main_ && (mute->value != 0) != Window()->Muted())
      ExecCommand(cmdMute);
  });
  auto execute = std::make_unique<TStringEntity>();
  execute->changeAction = [](TEntityHolder& h) {
    const std::string url = static_cast<TStringEntity*>(h.Entity())->text;
    if (!IsWebAddress(url)) {
      Log("Core: not opened, not a web address: " + url);
      return;
    }
    if (QGuiApplication::platformName() == "offscreen")
      Log("Core: " + url);
    else
      QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  e.SetEntity(kExecute, std::move(execute));
  e.SetEntity(kPlaying, Number(0, 1, nullptr)); // the command model of the same name runs it
  e.SetEntity(kChapters, std::make_unique<TStringListEntity>());
  TickNice();
}

// Follows the program on every tick of the core's timer; entities that did not change do not
// notify, so the skin repaints only what moved.
void TCore::TickNice() {
  if (!nice_)
    return;
  TEntityManager& e = nice_->Entities();
  auto set = [&e](const char* name, int64_t value, std::optional<int64_t> maximum = std::nullopt) {
    auto* n = dynamic_cast<TBasicEntity*>(e.Holder(name).Entity());
    if (!n || (n->value == value && (!maximum || n->maximum == *maximum)))
      return;
    if (maximum)
      n->maximum = *maximum;
    e.SetNumber(name, value);
  };
  ++niceTicks_;
  set(kTimer, niceTicks_);
  if (niceTicks_ % 10 == 0)
    set(kTime, static_cast<int64_t>(std::time(nullptr)));
  const bool open = main_ && Window()->FileOpen();
  set(kNoScreenSaver, open && Window()->Running() ? 1 : 0);
  set(kPlaying, open && Window()->Running() ? 1 : 0);
  const int64_t duration = open ? std::max<int64_t>(Window()->Duration(), 0) : 0;
  set(kPosition, open ? std::clamp<int64_t>(Window()->Position(), 0, duration) : 0, duration);
  if (main_) {
    set(kVolume, Window()->VolumePosition());
    set(kMute, Window()->Muted() ? 1 : 0);
  }
  // The chapters of the film, as the time slider marks them.
  if (auto* list = dynamic_cast<TStringListEntity*>(e.Holder(kChapters).Entity())) {
    std::vector<std::string> starts;
    if (open && dsh_ && dsh_->Graph())
      for (const eng::TChapter& c : dsh_->Chapters())
        starts.push_back(std::to_string(c.start));
    if (starts != list->items) {
      list->items = std::move(starts);
      list->Holder()->Notify();
    }
  }
  // Texts the skin queued for later.
  for (size_t n = e.Queue().size(); n > 0 && !e.Queue().empty(); --n) {
    const std::string text = e.Queue().front();
    e.Queue().pop_front();
    e.Execute(text);
  }
}

void TCore::BringShownToFront() {
  if (NiceSkinShown()) {
    TSkinForm* form = nice_->Form();
    form->showNormal();
    form->raise();
    form->activateWindow();
  } else if (main_) {
    Window()->BringToFront();
  }
}

void TCore::MinimizeShownWindow() {
  if (NiceSkinShown())
    nice_->Form()->showMinimized();
  else
    ExecCommand(cmdMinimize);
}

} // namespace zv
