// The main window's skins: the built-in look's colours and a package skin built over the window.
#include "prefs/pref_read.h"
#include "ui/main_window.h"
#include "ui/main_window_parts.h"

#include "core/app_paths.h"
#include "core/random.h"
#include "core/session_log.h"
#include "playback/direct_show_helper.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "skin/opti_builder.h"
#include "skin/skin_choice.h"
#include "ui/about_window.h"
#include "ui/alert.h"
#include "ui/builtin_bars.h"
#include "ui/play_grid.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/zv_caption.h"

#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Skins

void TfrMain::ApplySkin(const std::string& name) {
  TLogScope scope("TfrMain.ApplySkin");
  // The current package skin goes before the choice is made, so a failed package leaves the
  // built-in panels.
  RemovePackageSkin();
  bool randomOn = PrefBool(ctx_.prefs, "FrontEnd.Skin.Random");
  // ChooseSkin gets the random-skin preference, randomSkinDone_, and a picker that draws from
  // rnd::Random with the count n.
  TSkinChoice choice = ChooseSkin(name, DataDir() + "Skins", randomOn, randomSkinDone_,
                                  [](size_t n) { return static_cast<size_t>(rnd::Random(static_cast<uint32_t>(n))); });
  // built is true only when a package was chosen and ApplyPackageSkin succeeded.
  bool built = !choice.package.empty() && ApplyPackageSkin(choice.package);
  // An empty base-bitmap choice, or one that fails to load, falls back to the built-in base.
  if (choice.baseBitmap.empty() || !base_.LoadFile(choice.baseBitmap))
    base_.LoadBuiltIn();
  // The regions' colours come from the base bitmap.
  QPalette pal = cpanel_->palette();
  // One base-bitmap pixel colours the four panels, and, without a package skin, the splitter too.
  pal.setColor(QPalette::Window, base_.QtColour(761, 114));
  for (QWidget* w : {cpanel_, stdBar_, advBar_, plistBottom_})
    w->setPalette(pal);
  // With a package skin, splitterColour_ keeps the colour ApplyPackageSkin took from its "CP.bg"
  // area.
  if (!built)
    splitterColour_ = base_.QtColour(761, 114);
  ApplyBorderLook(built);
  static_cast<TSplitterBar*>(splitter_)->colour = splitterColour_;
  ApplyGridColours();
  LayoutRegions();
  update(); // the children with it
}

void TfrMain::ApplyBorderLook(bool packageBuilt) {
  // The package's border picture is used only when the package was built and its border definition
  // has a background bitmap; every other case takes the built-in border and base-bitmap colours.
  if (packageBuilt && borderDef_ && borderDef_->Control() && borderDef_->Control()->Background.Bitmap) {
    const TOptiArea& bg = borderDef_->Control()->Background;
    border_.SetPicture(bg.Bitmap->Copy(bg.Rect()), TBrandBorder::TMargins{4, 3, 4, 5});
    border_.SetColors(0xE1AD79, 0xFFD4A7);
  } else {
    border_.LoadBuiltIn();
    border_.SetColors(base_.Colour(761, 103), base_.Colour(770, 103));
  }
  // Either way the caption takes both pictures from the border just set, for the active and the
  // inactive state.
  caption_->SetPictures(border_.CaptionPicture(true), border_.CaptionPicture(false));
}

bool TfrMain::ApplyPackageSkin(const std::string& path) {
  TLogScope scope("TfrMain.ApplyPackageSkin");
  RemovePackageSkin();
  std::error_code ec;
  // "-" names the built-in package, which is read from memory, so only other paths are checked on
  // disk.
  if (path != "-" && !fs::exists(path, ec)) {
    // A skin that vanished since it was chosen: the built-in panels stay.
    Log("!ApplyPackageSkin: " + path + " does not exist");
    return false;
  }
  // The built-in bars and the seek bar hide while the package builds. RemovePackageSkin in the
  // catch shows them again.
  for (QWidget* w : {stdBar_, advBar_, static_cast<QWidget*>(seek_)})
    w->hide();
  try {
    builder_ = std::make_unique<TOptiBuilder>(*this);
    if (path == "-") {
      TViewStream package(TBaseSkin::BuiltInPackage());
      // For the built-in package, the twin bytes and the decoded bitmaps come from TBaseSkin
      // rather than from files.
      builder_->Resource().twinBytes = [](const std::string& name) { return TBaseSkin::BuiltInPackageTwin(name); };
      builder_->Resource().decodedAhead = [](const std::string& file) { return TBaseSkin::BuiltInPackageBitmap(file); };
      builder_->LoadFromStream(package);
    } else {
      builder_->Load(path);
    }
    // The border definition has no parent and is hidden below; ApplyBorderLook uses it only as the
    // source of the border picture.
    borderDef_ = builder_->BuildDef("WndBorder", nullptr);
    captionRoot_ = builder_->BuildDef("Caption", caption_);
    ctlRoot_ = builder_->BuildDef("CtlPanel", cpanel_);
    plistRoot_ = builder_->BuildDef("PListPanel", plistBottom_);
  } catch (const std::exception& e) {
    // Whatever fails, the window keeps controls: the built-in ones come back.
    Log(std::string("!ApplyPackageSkin: ") + e.what());
    RemovePackageSkin();
    return false;
  }
  // Each built root is raised above the panel it was built in and shown.
  for (TOptiWrapper* root : {captionRoot_.get(), ctlRoot_.get(), plistRoot_.get()})
    if (root && root->Control()) {
      root->Control()->raise();
      root->Control()->show();
    }
  if (borderDef_ && borderDef_->Control())
    borderDef_->Control()->hide();
  skinLogo_ = ToQImage(builder_->GetBitmap("Logo.Splash"));
  menuBackground_ = ToQImage(builder_->GetBitmap("Menu.BG"));
  menuPictures_ = ToQImage(builder_->GetBitmap("Menu.Pics"));
  menu_->SetSkinPictures(menuBackground_, menuPictures_);
  TOptiArea cpBg;
  // The splitter takes the pixel one right and two down inside the "CP.bg" area.
  if (builder_->Resource().GetArea("CP.bg", cpBg) && cpBg.Bitmap)
    splitterColour_ = QColor::fromRgb(cpBg.Bitmap->Pixel(cpBg.Left + 1, cpBg.Top + 2));
  // The skin's logo replaces the picture only while no video is showing.
  if (!FileOpen() || !panel_->VideoShown())
    panel_->SetPicture(SkinLogo());
  LayoutRegions();
  return true;
}

void TfrMain::RemovePackageSkin() {
  // A skin button may be the one whose handler asked for this: the controls go once it returns.
  if (borderDef_)
    pendingBorder_ = borderDef_->Control();
  for (auto* root : {&borderDef_, &captionRoot_, &ctlRoot_, &plistRoot_}) {
    // Each root is hidden and handed to deleteLater, not deleted, so a handler still running in it
    // can return first. The wrapper is reset in every case.
    if (*root && (*root)->Control()) {
      (*root)->Control()->hide();
      (*root)->Control()->deleteLater();
    }
    root->reset();
  }
  // The hidden controls still point into the builder's bitmaps until they go: it is kept until
  // the next skin is removed, or the window goes.
  if (builder_)
    retiredBuilder_ = std::move(builder_);
  // The panel is given a new picture only if a skin logo was set and no video shows, so it falls
  // back to the default logo.
  bool hadLogo = !skinLogo_.isNull();
  skinLogo_ = QImage();
  menuBackground_ = QImage();
  menuPictures_ = QImage();
  menu_->SetSkinPictures(menuBackground_, menuPictures_);
  for (QWidget* w : {stdBar_, advBar_, static_cast<QWidget*>(seek_)})
    w->show();
  if (hadLogo && !panel_->VideoShown())
    panel_->SetPicture(SkinLogo());
  LayoutRegions();
}

QImage TfrMain::SkinLogo() const { return skinLogo_.isNull() ? DefaultLogo() : skinLogo_; }

} // namespace zv
