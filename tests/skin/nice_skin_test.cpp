/*
 * Tests the skin archive loader and the layout rules built on it. A skin here is a zip holding
 * interface.xml and its bitmap. Element names map to control kinds and drag rules, and windows and
 * templates are found by id. GROUP elements are expanded from their TGROUP templates into a
 * TNiceNode tree, within limits on self-nesting and total size. PlaceNiceControl turns Pos, Size
 * and Align text into a rectangle and anchors, and ReanchorNiceControl moves that rectangle when
 * the parent's size changes.
 */
#include "skin/nice_skin.h"

#include "process_util.h"
#include "skin_test_util.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zv;

namespace {
// A skin archive made by the zip tool from an interface.xml (and the bitmap, when given).
void LoadSkin(TNiceSkin& skin, const zvtest::TempDir& dir, const std::string& xml) {
  // interface.xml is overwritten on each call. The old archive is deleted first because zip adds
  // to an existing archive rather than replacing it, and mix.bmp is added only when the folder
  // holds it.
  dir.write("interface.xml", xml);
  const auto zip = zvtest::RunProgram(
      {"/bin/sh", "-c",
       "cd '" + dir.str() + "' && rm -f skin.zip && zip -q -X skin.zip interface.xml $(ls mix.bmp 2>/dev/null)"});
  ASSERT_EQ(zip.exitCode, 0) << zip.err;
  skin.LoadFromFile(dir.file("skin.zip"));
}
} // namespace

TEST(NiceSkin, ElementsBuildTheirControlsAndOthersAPlainOne) {
  struct Case {
    const char* element;
    TNiceControlKind kind;
    TNiceDrag drag;
  };
  // Element names match in any case. GROUP and unknown names give a plain control that always
  // drags the window; a menu bar drags only off its items, and tabs2 only on the selected tab or
  // off any tab.
  for (Case c : {Case{"WINDOW", TNiceControlKind::Window, TNiceDrag::Always},
                 Case{"button", TNiceControlKind::Button, TNiceDrag::Never},
                 Case{"TimeSlider", TNiceControlKind::TimeSlider, TNiceDrag::Never},
                 Case{"MENUBAR", TNiceControlKind::MenuBar, TNiceDrag::WhereNoItem},
                 Case{"tabs2", TNiceControlKind::Tabs2, TNiceDrag::OnSelectedTabOrNoTab},
                 Case{"GROUP", TNiceControlKind::Plain, TNiceDrag::Always},
                 Case{"Whatever", TNiceControlKind::Plain, TNiceDrag::Always}}) {
    EXPECT_EQ(NiceControlTypeOf(c.element).kind, c.kind) << c.element;
    EXPECT_EQ(NiceControlTypeOf(c.element).drag, c.drag) << c.element;
  }
}

TEST(NiceSkin, LoadsItsArchiveAndFindsWindowsAndTemplatesDepthFirst) {
  zvtest::TempDir dir;
  // The nested WINDOW Main comes before the top-level MAIN in the document, and the TGROUP Row is
  // a template.
  dir.write("interface.xml", R"(<SKIN>
      <IMAGE id="Mix" file="mix.bmp"><Area id="Btn" Size="4,4" Repeat="2,1"/></IMAGE>
      <PANEL id="Outer"><WINDOW id="Main" Size="1,1"/><TGROUP id="Row"/></PANEL>
      <WINDOW id="MAIN" Size="2,2"/><WINDOW id="Prefs"/></SKIN>)");
  zvtest::WriteFile(dir.file("mix.bmp"), WriteBmp(zvtest::Coordinates(20, 10)));
  const auto zip =
      zvtest::RunProgram({"/bin/sh", "-c", "cd '" + dir.str() + "' && zip -q -X skin.zip interface.xml mix.bmp"});
  ASSERT_EQ(zip.exitCode, 0) << zip.err;

  TNiceSkin skin;
  skin.LoadFromFile(dir.file("skin.zip"));
  ASSERT_NE(skin.Root(), nullptr);
  // An area is named by its image id, a dot and its own id.
  ASSERT_NE(skin.Resources().GetArea("Mix.Btn"), nullptr);
  EXPECT_EQ(skin.Resources().GetArea("Mix.Btn")->Count(), 2);
  // Lookup ignores case, and the depth-first search reaches Outer's child before the later
  // top-level window.
  ASSERT_NE(skin.FindWindow("main"), nullptr);
  EXPECT_EQ(skin.FindWindow("main")->GetAttr("Size"), "1,1") << "the nested one comes first in document order";
  EXPECT_NE(skin.FindWindow("Prefs"), nullptr);
  EXPECT_NE(skin.FindTemplate("ROW"), nullptr);
  EXPECT_EQ(skin.FindWindow("Row"), nullptr) << "a template is no window";

  // What cannot be opened or read loads nothing and keeps nothing; a damaged archive no more.
  zvtest::WriteFile(dir.file("cut.zip"), zvtest::ReadFile(dir.file("skin.zip")).substr(0, 60));
  for (const std::string& bad : {dir.file("none.zip"), dir.str(), dir.file("cut.zip")}) {
    TNiceSkin other;
    other.LoadFromFile(bad);
    // Each failure leaves a fresh skin with neither windows nor areas.
    EXPECT_EQ(other.FindWindow("Main"), nullptr) << bad;
    EXPECT_EQ(other.Resources().GetArea("Mix"), nullptr) << bad;
  }
}

TEST(NiceSkin, GroupsBuildTheirTemplatesOnceAndNothingNestsWithoutEnd) {
  zvtest::TempDir dir;
  TNiceSkin skin;
  // Row is an ordinary template, Loop holds a GROUP of itself, and Fan is never used. Main uses
  // row in lower case, a missing template, Loop, and an unknown element.
  LoadSkin(skin, dir, R"(<SKIN>
      <TGROUP id="Row" Pos="1,1" Size="50,10"><BUTTON id="B" Link="Player.Play"/><TEXT id="T"/></TGROUP>
      <TGROUP id="Loop"><GROUP group="Loop" Pos="9,9"/><PANEL id="P"/></TGROUP>
      <TGROUP id="Fan"><GROUP group="Fan"/><GROUP group="Fan"/></TGROUP>
      <WINDOW id="Main"><GROUP group="row" Pos="7,8"/><GROUP group="NoSuch" Size="3,3"/><GROUP group="Loop"/>
        <Unknown/></WINDOW></SKIN>)");
  ASSERT_NE(skin.FindWindow("Main"), nullptr);
  // ExpandNiceElement copies each GROUP's template into the tree, putting the instance's
  // attributes over the template's.
  const TNiceNode main = ExpandNiceElement(skin, *skin.FindWindow("Main"));
  EXPECT_EQ(main.type->kind, TNiceControlKind::Window);
  ASSERT_EQ(main.children.size(), 4u);
  const TNiceNode& row = main.children[0];
  EXPECT_EQ(row.Attr("Pos"), "7,8") << "the instance's own attributes over the template's";
  // Attribute names match in any case, and Size comes from the template because the instance has
  // none.
  EXPECT_EQ(row.Attr("size"), "50,10");
  ASSERT_EQ(row.children.size(), 2u);
  EXPECT_EQ(row.children[0].type->kind, TNiceControlKind::Button);
  EXPECT_EQ(row.children[0].Attr("Link"), "Player.Play");
  EXPECT_TRUE(main.children[1].children.empty()) << "no template: a plain control";
  EXPECT_EQ(main.children[1].type->kind, TNiceControlKind::Plain);
  // A template inside itself is built once; there it is a plain control.
  const TNiceNode& loop = main.children[2];
  ASSERT_EQ(loop.children.size(), 2u);
  // The inner GROUP keeps its Pos of 9,9 but is not expanded again, so it has no children.
  EXPECT_EQ(loop.children[0].Attr("Pos"), "9,9");
  EXPECT_TRUE(loop.children[0].children.empty());
  // The Unknown element becomes a plain control.
  EXPECT_EQ(main.children[3].type->kind, TNiceControlKind::Plain);

  // Templates that hold each other many times over stay within the limits.
  LoadSkin(skin, dir, R"(<SKIN><TGROUP id="A"><GROUP group="B"/><GROUP group="B"/><GROUP group="B"/></TGROUP>
      <TGROUP id="B"><GROUP group="C"/><GROUP group="C"/><GROUP group="C"/></TGROUP>
      <TGROUP id="C"><GROUP group="D"/><GROUP group="D"/><GROUP group="D"/></TGROUP>
      <TGROUP id="D"><PANEL/><PANEL/><PANEL/></TGROUP>
      <WINDOW id="W"><GROUP group="A"/><GROUP group="A"/></WINDOW></SKIN>)");
  // Counts every node in the tree, the root included.
  std::function<int(const TNiceNode&)> count = [&](const TNiceNode& n) {
    int c = 1;
    for (const TNiceNode& child : n.children)
      c += count(child);
    return c;
  };
  // One window holds two A, each with three B, each with three C, each with three D of three
  // panels. That is 1 + 2 * (1 + 3 * (1 + 3 * 13)) = 243 nodes, which is under the limit.
  EXPECT_EQ(count(ExpandNiceElement(skin, *skin.FindWindow("W"))), 1 + 2 * (1 + 3 * (1 + 3 * (1 + 3 * 4))));
  // Ten of each of six levels would be a million controls.
  std::string xml = "<SKIN>";
  // Levels A to E each hold ten GROUPs of the next letter, and F holds one panel.
  for (char level = 'A'; level < 'F'; ++level) {
    xml += std::string("<TGROUP id=\"") + level + "\">";
    for (int i = 0; i < 10; ++i)
      xml += std::string("<GROUP group=\"") + static_cast<char>(level + 1) + "\"/>";
    xml += "</TGROUP>";
  }
  LoadSkin(skin, dir, xml + "<TGROUP id=\"F\"><PANEL/></TGROUP><WINDOW id=\"W\"><GROUP group=\"A\"/></WINDOW></SKIN>");
  // The expansion stops at exactly kMaxNiceControls nodes, counting the window.
  EXPECT_EQ(count(ExpandNiceElement(skin, *skin.FindWindow("W"))), kMaxNiceControls);
}

TEST(NiceSkin, ControlsArePlacedAndFollowTheirParent) {
  // Rectangles here are left, top, right and bottom, and the expected anchors follow the same
  // order.
  const TPoint parent{200, 100};
  struct Case {
    const char *pos, *size, *align;
    TRect rect;
    TNiceAnchors anchors;
  };
  // Pos -40,-20 counts from the far edges: 200 - 40 = 160 and 100 - 20 = 80. In "10,x" the bad y
  // keeps the default 5, Size -10 ends 10 from the right, and a size of 0 reaches the far edge.
  // Centring ignores Pos, and (200 - 51) / 2 = 74.5 becomes 74.
  const Case cases[] = {
      {"", "", "", {5, 5, 30, 30}, {true, true, false, false}},                    // the defaults
      {"-40,-20", "30,10", "", {160, 80, 190, 90}, {false, false, true, true}},    // from the far edges
      {"10,x", "-10,0", "", {10, 5, 190, 100}, {true, true, true, true}},          // stretched
      {"0,0", "50,20", "center", {75, 40, 125, 60}, {false, false, false, false}}, // centred
      {"3,4", "51,21", "CENTER", {74, 39, 125, 60}, {false, false, false, false}}, // toward zero
      {"7,8", "10,10", "Horizontal", {7, 8, 17, 18}, {false, true, false, false}}, // one axis free
      {"7,8", "10,10", "vertical", {7, 8, 17, 18}, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    const TNicePlacement p = PlaceNiceControl(c.pos, c.size, c.align, parent);
    EXPECT_EQ(p.rect, c.rect) << c.pos << " " << c.size << " " << c.align;
    EXPECT_EQ(p.anchors, c.anchors) << c.pos << " " << c.size << " " << c.align;
  }
  EXPECT_EQ(PlaceNiceControl("1,2", "", "", parent, TPoint{64, 32}).rect, (TRect{1, 2, 65, 34}))
      << "without Size the background's size";
  // The align text "client" sets the align field to Client.
  EXPECT_EQ(PlaceNiceControl("", "", "client", parent).align, TNiceAlign::Client);
  // 30 pixels from the right edge of a 200-pixel parent, and still when it widens; 10 from every
  // edge, growing with it.
  const TNicePlacement right = PlaceNiceControl("-30,5", "20,20", "", parent);
  EXPECT_EQ(right.rect.left, 170);
  // Anchored to the right, the control moves with the 60-pixel widening: 170 + 60 = 230.
  EXPECT_EQ(ReanchorNiceControl(right.rect, right.anchors, parent, TPoint{260, 100}).left, 230);
  const TNicePlacement inset = PlaceNiceControl("10,10", "-10,-10", "", parent);
  EXPECT_EQ(inset.rect, (TRect{10, 10, 190, 90}));
  // Anchored on every side, the inset grows by 60 across and 20 down, to right 250 and bottom 110.
  EXPECT_EQ(ReanchorNiceControl(inset.rect, inset.anchors, parent, TPoint{260, 120}), (TRect{10, 10, 250, 110}));

  // The parent grows from 200 x 100 to 300 x 150.
  const TPoint after{300, 150};
  EXPECT_EQ(ReanchorNiceControl({10, 5, 190, 100}, {true, true, true, true}, parent, after), (TRect{10, 5, 290, 150}));
  EXPECT_EQ(ReanchorNiceControl({160, 80, 190, 90}, {false, false, true, true}, parent, after),
            (TRect{260, 130, 290, 140}));
  // A control with no anchors keeps its centre: (300 - 50) / 2 = 125 and (150 - 20) / 2 = 65.
  EXPECT_EQ(ReanchorNiceControl({75, 40, 125, 60}, {false, false, false, false}, parent, after),
            (TRect{125, 65, 175, 85}))
      << "a centred control stays centred";
}
