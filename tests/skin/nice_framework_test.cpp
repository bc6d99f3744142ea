// The model-bound skins' windows and controls, built from a skin archive and driven offscreen.
#include "skin/nice_controls.h"
#include "skin/nice_framework.h"
#include "skin/nice_lists.h"
#include "skin/nice_window.h"

#include "process_util.h"
#include "test_util.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// Eight 10 x 10 cells one pixel apart, each its own colour; below them a 20 x 20 picture whose
// corner pixels are the key colour.
constexpr uint32_t kKeyArgb = 0xFFFF00FFu;
// Cell 0 is 0xFF002040, and each later cell adds 0x2000, so a centre pixel tells which cell a
// control is drawing.
uint32_t CellColour(int i) { return 0xFF000000u | static_cast<uint32_t>(0x20 * (i + 1)) << 8 | 0x40; }

std::string SheetBmp() {
  // Rectangles exclude their right and bottom edges here. The 20 x 20 picture covers 0..19 across
  // and 22..41 down, which is where the four key pixels are set.
  TBitmap32 b(64, 64, 0xFF808080u);
  for (int i = 0; i < 8; ++i)
    b.FillRect(TRect{(i % 4) * 11, (i / 4) * 11, (i % 4) * 11 + 10, (i / 4) * 11 + 10}, CellColour(i));
  b.FillRect(TRect{0, 22, 20, 42}, 0xFF336699u);
  for (auto [x, y] : {std::pair{0, 22}, {19, 22}, {0, 41}, {19, 41}})
    b.SetPixel(x, y, kKeyArgb);
  return WriteBmp(b);
}

// Shape's mask colour #FF00FF is the key colour in kKeyArgb. The tabs, list box and pages controls
// all link to the same Pages entity.
const char* kSkin = R"(<SKIN>
  <IMAGE id="Img" file="mix.bmp">
    <Area id="Btn" Pos="0,0" Size="10,10" Repeat="4,2"/>
    <Area id="Frames" Pos="0,0" Size="10,10" Repeat="3,1"/>
    <Area id="Knob" Pos="0,0" Size="10,10"/>
    <Area id="Tabs" Pos="0,0" Size="10,10" Repeat="3,1" Resize="Split" Center="5,5"/>
    <Area id="Shape" Pos="0,22" Size="20,20" Mask="Color,#FF00FF" Resize="Split" Center="10,10"/>
  </IMAGE>
  <MENU id="Menu"><Flip Link="Flip"/><Run Link="Cmd"/></MENU>
  <TGROUP id="Pair" Size="30,12"><PANEL id="inner" Pos="2,2" Size="8,8"/></TGROUP>
  <WINDOW id="Main" Size="200,100" Resizer="4" MinSize="120,80" Popup="Menu">
    <PANEL id="right" Pos="-30,5" Size="20,20"/>
    <PANEL id="stretch" Pos="10,10" Size="-10,-10"/>
    <PANEL id="plain"/>
    <BUTTON id="btn" Pos="0,40" Size="20,20" BG="Img.Btn" Link="Cmd"/>
    <BUTTON id="numbtn" Pos="20,40" Size="20,20" BG="Img.Btn" Link="Num"/>
    <BUTTON id="nothing" Pos="40,40" Size="20,20" BG="Img.Btn" Link="Nobody"/>
    <SLIDER id="slider" Pos="0,70" Size="110,10" Bar="Img.Knob" Link="Num"/>
    <TEXT id="title" Pos="60,40" Size="60,12" Link="App.Title"/>
    <EDIT id="edit" Pos="60,55" Size="60,12" Link="Note"/>
    <ANIMATION Name="Meter" Pos="120,40" Size="10,10" Sequence="Img.Frames"/>
    <DIAGRAM id="diagram" Pos="130,40" Size="10,10" Link="Num"/>
    <TABS id="tabs" Pos="0,82" Size="100,12" Link="Pages" Tabs="Img.Tabs"/>
    <LISTBOX id="list" Pos="140,40" Size="40,30" Link="Pages"/>
    <PAGES id="pages" Pos="100,82" Size="40,12" Link="Pages"><PANEL id="one"/><PANEL id="two"/></PAGES>
    <GROUP group="Pair" id="pair" Pos="150,5"/>
    <TIMESLIDER id="time" Pos="0,60" Size="120,10" Link="Num"/>
  </WINDOW>
  <WINDOW id="Shaped" Size="60,60" BG="Img.Shape"/>
</SKIN>)";

class NiceFramework : public ::testing::Test {
protected:
  // The archive is made by the zip tool from the two files in the temporary folder, and -X leaves
  // extra file attributes out of it.
  void SetUp() override {
    dir.write("interface.xml", kSkin);
    dir.write("mix.bmp", SheetBmp());
    const auto zip =
        zvtest::RunProgram({"/bin/sh", "-c", "cd '" + dir.str() + "' && zip -q -X skin.zip interface.xml mix.bmp"});
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    // Cmd counts its runs in commands, and Flip is an integer model starting at 0. Both live in
    // the manager that is handed to TNICE.
    models.Register("Cmd", std::make_unique<TCommandModel>([this] { ++commands; }));
    models.Register("Flip", std::make_unique<TSInt32Model>(0));
    nice = std::make_unique<TNICE>(&models);
    auto number = std::make_unique<TBasicEntity>();
    number->minimum = 0;
    number->maximum = 1000;
    number->value = 500;
    // Num runs from 0 to 1000 and starts at 500, and its action counts runs in executed.
    number->executeAction = [this](TEntityHolder&) { ++executed; };
    nice->Entities().SetEntity("Num", std::move(number));
    nice->Entities().SetEntity("Note", std::make_unique<TStringEntity>());
    nice->Modeller().SetString("App.Title", "Zelvar 1.0");
    nice->LoadSkin(dir.file("skin.zip"), "/nowhere");
    // Every test starts with Main shown, so Form() returns its window.
    ASSERT_TRUE(nice->ShowWindow("Main"));
  }

  // By id and type: the controls carry no meta-object of their own, so Qt's typed search cannot
  // tell them apart.
  template <class T = TNiceControl>
  T* Control(const char* id) const {
    // findChild matches the object name, which is the skin id. dynamic_cast then checks the
    // control type and gives null for the wrong one, which is recorded as a failure.
    auto* c = dynamic_cast<T*>(nice->Form()->findChild<QWidget*>(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  static uint32_t CentrePixel(QWidget* w) {
    // grab renders the widget, and the alpha is forced to full so the pixel compares with the
    // opaque CellColour values.
    return w->grab().toImage().pixel(w->width() / 2, w->height() / 2) | 0xFF000000u;
  }

  zvtest::TempDir dir;
  TModelManager models;
  std::unique_ptr<TNICE> nice;
  int commands = 0, executed = 0;
};

} // namespace

TEST_F(NiceFramework, ControlsArePlacedAndKeepTheirEdges) {
  TSkinForm* form = nice->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), QSize(200, 100));
  EXPECT_EQ(form->Border(), 4);
  // Pos -30 is measured from the right edge: 200 - 30 = 170. Size -10,-10 ends 10 from the far
  // edges, giving 180 x 80, and plain gets the default place and size.
  EXPECT_EQ(Control("right")->geometry(), QRect(170, 5, 20, 20));
  EXPECT_EQ(Control("stretch")->geometry(), QRect(10, 10, 180, 80));
  EXPECT_EQ(Control("plain")->geometry(), QRect(5, 5, 25, 25));
  EXPECT_EQ(Control("pair")->size(), QSize(30, 12)); // the template's size, the instance's place
  EXPECT_EQ(Control("pair")->pos(), QPoint(150, 5));
  EXPECT_EQ(Control("inner")->parentWidget(), Control("pair"));
  // Growing by 100 across and 50 down moves right by 100 and grows stretch by the same amounts,
  // while plain stays where it was.
  form->resize(300, 150);
  EXPECT_EQ(Control("right")->geometry(), QRect(270, 5, 20, 20));
  EXPECT_EQ(Control("stretch")->geometry(), QRect(10, 10, 280, 130));
  EXPECT_EQ(Control("plain")->geometry(), QRect(5, 5, 25, 25));
  // Sizes the program sets are held to the minimum as well.
  form->resize(50, 50);
  EXPECT_EQ(form->size(), QSize(120, 80));
  // The resizer border is 4 pixels wide, so (2,3) falls in the top-left corner and (4,4) is just
  // inside the client area.
  EXPECT_EQ(form->HitAt(QPoint(2, 3)), TNiceHit::TopLeft);
  EXPECT_EQ(form->HitAt(QPoint(4, 4)), TNiceHit::Client);
}

TEST_F(NiceFramework, ButtonsShowTheirStateAndRunTheirLink) {
  auto* btn = Control<TNiceButton>("btn");
  auto* numbtn = Control<TNiceButton>("numbtn");
  auto* nothing = Control<TNiceButton>("nothing");
  // btn and numbtn are on because Cmd is a model and Num is an entity.
  EXPECT_TRUE(btn->IsOn());
  EXPECT_TRUE(numbtn->IsOn());
  EXPECT_FALSE(nothing->IsOn()); // neither a model nor an entity behind its name
  // Frames count across and then down the four-by-two area. An on button draws cell 0, an off one
  // cell 3, and state 1 draws cell 4, the first of the second row.
  EXPECT_EQ(CentrePixel(btn), CellColour(0));
  EXPECT_EQ(CentrePixel(nothing), CellColour(3));
  nice->Entities().SetNumber("Num", 1);
  EXPECT_EQ(numbtn->State(), 1);
  EXPECT_EQ(CentrePixel(numbtn), CellColour(4));

  QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
  // Pressed holds between press and release, and the command runs on a release over the button.
  EXPECT_TRUE(btn->Pressed());
  QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(commands, 1);
  // A release away from the button does nothing; a disabled button takes no press.
  QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseClick(nothing, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(commands, 1);
  // The entity's action runs from a button too.
  QTest::mouseClick(numbtn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(executed, 1);

  // Unregistering the model turns the button off; registering it again on.
  models.Unregister("Cmd");
  EXPECT_FALSE(btn->IsOn());
  // A new model object under the same name is found again by the button.
  models.Register("Cmd", std::make_unique<TCommandModel>());
  EXPECT_TRUE(btn->IsOn());
}

TEST_F(NiceFramework, SlidersSetTheirEntityWithoutTellingItsFollowers) {
  auto* slider = Control<TNiceSlider>("slider");
  // 110 pixels with a 10-pixel thumb: the track runs from 5 to 105, and 500 of 1000 is at 50.
  EXPECT_EQ(slider->Track().start, 5);
  EXPECT_EQ(slider->Track().end, 105);
  ASSERT_TRUE(slider->ThumbAt());
  EXPECT_EQ(slider->ThumbAt()->x(), 50);
  int told = 0;
  // The tagged key identifies this handler so it can be removed at the end; the handler refers to
  // the local told.
  nice->Entities().Subscribe("Num", THandlerKey::Tagged(&told, 1), [&told](TEntityHolder&) { ++told; });
  // x 80 is 75 pixels into the 100-pixel track, and 75 / 100 of 1000 is 750. The entity's action
  // runs, but its subscriber is not told.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(80, 5));
  EXPECT_EQ(nice->Entities().GetNumber("Num"), 750);
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(told, 0);
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(500, 5)); // held to the track's end
  EXPECT_EQ(nice->Entities().GetNumber("Num"), 1000);
  // Removed before told goes out of scope, since the handler refers to it.
  nice->Entities().Unsubscribe("Num", THandlerKey::Tagged(&told, 1));
}

TEST_F(NiceFramework, TextsFollowTheirModelAndEntity) {
  auto* title = Control<TNiceText>("title");
  EXPECT_EQ(title->Text(), "Zelvar 1.0");
  // The title also follows a change made straight through the model manager, not only one made
  // through the modeller.
  models.SetString("App.Title", "Zelvar 2.0");
  EXPECT_EQ(title->Text(), "Zelvar 2.0");
  auto* edit = Control<TNiceEdit>("edit");
  ASSERT_NE(edit->Box(), nullptr);
  // Typing in the line edit writes the Note entity, and setting the entity rewrites the box.
  edit->Box()->setText("typed");
  EXPECT_EQ(nice->Entities().GetText("Note"), "typed");
  nice->Entities().SetText("Note", "from the program");
  EXPECT_EQ(edit->Box()->text(), "from the program");
}

TEST_F(NiceFramework, TimersDriveTheAnimationAndTheDiagram) {
  auto timer = std::make_unique<TBasicEntity>();
  // The timer gets a maximum large enough for the tick values set below.
  timer->maximum = 1 << 30;
  nice->Entities().SetEntity("System.Timer", std::move(timer));
  nice->Entities().SetEntity("System.Time", std::make_unique<TBasicEntity>());
  // An ANIMATION's object name is "ani" plus its Name, so it is looked up directly rather than
  // through Control.
  auto* animation = dynamic_cast<TNiceAnimation*>(nice->Form()->findChild<QWidget*>("aniMeter"));
  ASSERT_NE(animation, nullptr);
  for (int tick = 0; tick < 5; ++tick) {
    nice->Entities().SetNumber("System.Timer", tick);
    // Frames holds three frames, so the frame cycles 0, 1, 2, 0, 1 as the timer counts.
    EXPECT_EQ(animation->Frame(), tick % 3);
  }
  auto* diagram = Control<TNiceDiagram>("diagram");
  nice->Entities().SetNumber("Num", 40);
  // Each change of System.Time records Num's current value, and index 0 is the newest.
  nice->Entities().SetNumber("System.Time", 1);
  nice->Entities().SetNumber("Num", 90);
  nice->Entities().SetNumber("System.Time", 2);
  // The history has the fixed length kHistory, and slots not yet filled hold 0.
  ASSERT_EQ(diagram->History().size(), TNiceDiagram::kHistory);
  EXPECT_EQ(diagram->History()[0], 90);
  EXPECT_EQ(diagram->History()[1], 40);
  EXPECT_EQ(diagram->History()[2], 500); // told when the entity was set
  EXPECT_EQ(diagram->History()[3], 0);
}

TEST_F(NiceFramework, TabsListAndPagesShareTheirEntity) {
  auto* tabs = Control<TNiceTabs>("tabs");
  auto* pages = Control<TNicePages>("pages");
  auto* list = Control<TNiceListBox>("list");
  // The pages control offers its two panels, one and two, through Pages, which gives two tabs and
  // two list rows named after them.
  EXPECT_EQ(pages->Shown(), 0);
  ASSERT_EQ(tabs->Spans().size(), 2u);
  EXPECT_EQ(tabs->Selected(), 0);
  ASSERT_EQ(list->List()->count(), 2);
  EXPECT_EQ(list->List()->item(1)->text(), "two");
  // Pressing the second tab shows the second page; the list follows.
  const TNiceTabSpan second = tabs->Spans()[1];
  // x is the middle of the second span, and the pointer is moved there before the press.
  const QPoint at((second.left + second.right) / 2, 5);
  QTest::mouseMove(tabs, at);
  QTest::mousePress(tabs, Qt::LeftButton, {}, at);
  EXPECT_EQ(pages->Shown(), 1);
  EXPECT_EQ(list->List()->currentRow(), 1);
  // Choosing in the list goes back to the first.
  list->List()->setCurrentRow(0);
  EXPECT_EQ(pages->Shown(), 0);
  EXPECT_EQ(tabs->Selected(), 0);
}

TEST_F(NiceFramework, MenusToggleIntegerModelsAndTheWheelRunsItsEntities) {
  // The menu runs its links through the context, which outlives it.
  const TNiceContext context{&nice->Skin().Resources(), &nice->Entities(), &nice->Keyboard(), &models, nullptr};
  const auto* resource =
      static_cast<const TSkinResMenu*>(nice->Skin().Resources().FindResource(TSkinResKind::Menu, "menu"));
  // With no parent, the menu belongs to the test, which deletes it below.
  QMenu* menu = MakeNiceMenu(context, resource->items, "", nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  // No language text is loaded, so the item's caption is its key in angle brackets.
  EXPECT_EQ(menu->actions()[0]->text(), "<Flip>");
  // Triggering the Flip item sets the integer model from 0 to 1, and the Run item runs Cmd.
  menu->actions()[0]->trigger();
  EXPECT_EQ(models.GetInt("Flip"), 1);
  menu->actions()[1]->trigger();
  EXPECT_EQ(commands, 1);
  delete menu;

  int forward = 0, backward = 0;
  auto count = [](int& n) {
    auto e = std::make_unique<TBasicEntity>();
    // Each entity's action counts into the variable passed by reference. forward and backward
    // outlive the wheel events sent below.
    e->executeAction = [&n](TEntityHolder&) { ++n; };
    return e;
  };
  nice->Entities().SetEntity("Application.OnWheelForward", count(forward));
  nice->Entities().SetEntity("Application.OnWheelBackward", count(backward));
  // A positive vertical delta runs OnWheelForward and a negative one runs OnWheelBackward, once
  // per event. That gives one forward run and two backward runs.
  for (int delta : {120, -120, -120}) {
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(nice->Form(), &wheel);
  }
  EXPECT_EQ(forward, 1);
  EXPECT_EQ(backward, 2);
}

TEST_F(NiceFramework, ShapedWindowsLoseTheirKeyedPixelsAndMissingOnesShowNothing) {
  ASSERT_TRUE(nice->ShowWindow("Shaped"));
  // Shape's corner pixels are the key colour, so the stretched window loses its corners while
  // (1,0) and the middle stay.
  const QRegion mask = nice->Form()->mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(59, 59)));
  EXPECT_FALSE(mask.contains(QPoint(0, 59)));
  EXPECT_TRUE(mask.contains(QPoint(30, 30)));
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  // An unknown window name fails and leaves the window already shown in place.
  EXPECT_FALSE(nice->ShowWindow("Missing"));
  EXPECT_NE(nice->Shown(), nullptr); // the shown one stays
}

TEST_F(NiceFramework, ClosingTheWindowReleasesWhatItsControlsRegistered) {
  // Pages is registered by the window's pages control, so closing the window removes it again.
  EXPECT_NE(nice->Entities().Holder("Pages").Entity(), nullptr);
  nice->CloseWindow();
  EXPECT_EQ(nice->Entities().Holder("Pages").Entity(), nullptr);
  EXPECT_EQ(nice->Form(), nullptr);
  // The window can be built again from the same skin.
  ASSERT_TRUE(nice->ShowWindow("Main"));
  EXPECT_NE(nice->Entities().Holder("Pages").Entity(), nullptr);
  // Destroying TNICE removes what its modeller put into the shared model manager, such as
  // App.Title.
  nice.reset();
  EXPECT_EQ(models.GetModel("App.Title"), nullptr); // the modeller took its models along
}

TEST(NiceSkinName, OnlyZipFilesAreModelBoundSkins) {
  // Only names ending in .zip count, in any case and with something before the dot. ".zip" alone,
  // "a.zipx" and the empty name do not.
  for (auto [name, nice] : {std::pair{"Compact.zip", true},
                            {"/skins/Mine.ZIP", true},
                            {".zip", false},
                            {"zip", false},
                            {"Pack.zvs", false},
                            {"Folder", false},
                            {"a.zipx", false},
                            {"", false}})
    EXPECT_EQ(IsNiceSkinName(name), nice) << name;
}

TEST_F(NiceFramework, TheTimeSliderMarksTheChaptersItIsTold) {
  auto* time = Control<TNiceTimeSlider>("time");
  // No chapter marks are shown until Player.Chapters is set.
  EXPECT_TRUE(time->ChapterXs().empty());
  auto chapters = std::make_unique<TStringListEntity>();
  // Times are measured against Num's maximum of 1000, so 250 lands at start + Length / 4. The
  // unreadable entry is skipped.
  chapters->items = {"0", "250", "not a time", "750", "5000"};
  nice->Entities().SetEntity("Player.Chapters", std::move(chapters));
  const TNiceTrack track = time->Track();
  EXPECT_EQ(time->ChapterXs(),
            (std::vector<int>{track.start + track.Length() / 4, track.start + track.Length() * 3 / 4}))
      << "the film's start and times past its end are left out";
}
