/*
 * Checks how TSkinResManager turns a skin's XML into colours, image areas, pattern and system
 * fonts, menus, icon sets and macros. The Skin fixture fills an in-memory package with a
 * coordinate sheet, a font sheet, a damaged bitmap and a bare PNG signature. It then parses the
 * XML inside a SKIN element and loads it against that package. Each test queries the result
 * through ColorOf, GetArea, FindResource and IconOf.
 */
#include "skin/skin_res_manager.h"

#include "skin_test_util.h"

#include <gtest/gtest.h>

using namespace zv;
using zvtest::kBlack;
using zvtest::kRed;
using zvtest::kWhite;

namespace {

// A 50 x 8 font sheet whose marker row (the last) holds other colours at x = 9 and 19.
std::string FontSheet() {
  // The test below shows the first glyph spanning columns 0-8 and the third spanning columns
  // 20-49.
  TBitmap32 b(50, 8, kWhite);
  b.FillRect(TRect{0, 7, 50, 8}, kBlack);
  b.SetPixel(9, 7, kRed);
  b.SetPixel(19, 7, kRed);
  // The sheet is stored as BMP bytes so that it goes through the same decoding as a packaged file.
  return WriteBmp(b);
}

struct Skin {
  zvtest::TMapPack package;
  TXMLTree doc;
  // The translator marks each text it is given, so menu captions show whether they went through
  // it.
  TSkinResManager res{[](std::string_view key) { return "Text of " + std::string(key); }};
  explicit Skin(const std::string& xml) {
    package.files["sheet.bmp"] = WriteBmp(zvtest::Coordinates(100, 40));
    package.files["font.bmp"] = FontSheet();
    package.files["junk.bmp"] = "BM not a bitmap";
    package.files["page.png"] = std::string("\x89PNG\r\n\x1a\n", 8);
    doc.LoadFromString("<SKIN>" + xml + "</SKIN>");
    // Load runs only after the package members are in place and the document is parsed, because it
    // reads both.
    res.Load(*doc.Root(), package);
  }
  // Gives a rectangle of -1s when cell n is not a plain region, so a wrong wrapping fails the
  // comparison instead of the cast.
  const TRect CellRect(const char* area, int n) const {
    const auto* region = dynamic_cast<const TAlphaImageRegion*>(&res.GetArea(area)->Image(n));
    return region ? region->Rect() : TRect{-1, -1, -1, -1};
  }
};

} // namespace

TEST(SkinResManager, ColoursStandardOnesFirstRedWhenBrokenBlackWhenUnknown) {
  // Teal is defined here as red, yet the standard teal (0x808000) wins. #102030 comes back with
  // its bytes reversed as 0x302010. Malformed values give red, and unknown names give black.
  Skin s(R"(<COLOR id="Teal" RGB="#FF0000"/><COLOR id="Panel" RGB="#102030"/><COLOR id="Bad" RGB="#12345"/>)");
  struct Case {
    const char* reference;
    uint32_t colour; // 0x00BBGGRR
  };
  for (Case c : {Case{"Teal", 0x808000}, Case{"teal", 0x808000}, Case{"Panel", 0x302010}, Case{"#0000FF", 0xFF0000},
                 Case{"#GG0000", 0x0000FF}, Case{"Bad", 0x0000FF}, Case{"NoSuch", 0x000000}})
    EXPECT_EQ(s.res.ColorOf(c.reference), c.colour) << c.reference;
}

TEST(SkinResManager, ImagesAreasAndTheirWrappings) {
  Skin s(R"(<IMAGE id="Main" file="sheet.bmp">
              <Area id="Btns" Pos="0,0" Size="20,10" Repeat="4,2"/>
              <Area id="Keyed" Size="5,5" Mask="Color,#FF00FF" Resize="Split"/>
              <Area id="Back" colorkey="Fuchsia" Mask="Color,#000000" Resize="Tile"/>
              <Area id="Wide" Size="x,7" Resize="Stretch"/>
            </IMAGE>
            <IMAGE id="Again" file="SHEET.bmp"/>
            <IMAGE id="Missing" file="none.bmp"><Area id="A" Repeat="2,1"/></IMAGE>
            <IMAGE id="Png" file="page.png"/>
            <IMAGE id="Junk" file="junk.bmp"><Area id="A"/></IMAGE>)");
  EXPECT_EQ(s.res.GetArea("Main.Btns")->Count(), 8);
  // Cells are 20 x 10 with a one-pixel gap, so cell 1 starts at x 21 and cell 4 opens the second
  // row at y 11.
  EXPECT_EQ(s.CellRect("Main.Btns", 1), (TRect{21, 0, 41, 10}));
  EXPECT_EQ(s.CellRect("Main.Btns", 4), (TRect{0, 11, 20, 21}));
  EXPECT_EQ(s.res.GetArea("Main.Btns")->Image(8).Width(), 0) << "past the last cell: the error image";
  // The whole image for the image's own name and for an area it lacks; none for an unknown image.
  for (const char* whole : {"Main", "main.", "Main.NoSuchArea"}) {
    ASSERT_NE(s.res.GetArea(whole), nullptr) << whole;
    EXPECT_EQ(s.res.GetArea(whole)->Image(0).Width(), 100) << whole;
  }
  EXPECT_EQ(s.res.GetArea("Nothing.Btns"), nullptr);
  // Keyed by Mask, then split around the default centre (half the size).
  const auto* split = dynamic_cast<const TCenterSplitImage*>(&s.res.GetArea("Main.Keyed")->Image(0));
  ASSERT_NE(split, nullptr);
  EXPECT_NE(dynamic_cast<const TAlphedImage*>(&split->Inner()), nullptr);
  EXPECT_TRUE(split->IsShaped());
  // colorkey replaces the Mask's key; Tile wraps it.
  const auto* tiled = dynamic_cast<const TTiledImage*>(&s.res.GetArea("Main.Back")->Image(0));
  ASSERT_NE(tiled, nullptr);
  TBitmap32 canvas(10, 10, kWhite);
  DrawImage(*tiled, canvas, TRect{0, 0, 10, 10});
  EXPECT_EQ(canvas.Pixel(0, 0), kBlack) << "black is not the key: drawn";
  EXPECT_EQ(s.res.GetArea("Main.Wide")->Image(0).Width(), 10) << "a size part that is no number takes its default";
  // The same file is decoded once and shared.
  const auto* main = static_cast<const TSkinResImage*>(s.res.FindResource(TSkinResKind::Image, "Main"));
  const auto* again = static_cast<const TSkinResImage*>(s.res.FindResource(TSkinResKind::Image, "Again"));
  EXPECT_EQ(again->container, main->container);
  EXPECT_EQ(again->owned, nullptr);
  // A member the package lacks, and a PNG: one red pixel, and the areas are cut from it.
  EXPECT_EQ(s.res.GetArea("Missing")->Image(0).PixelAt(0, 0), kRed);
  EXPECT_EQ(s.res.GetArea("Missing.A")->Count(), 2);
  EXPECT_EQ(s.res.GetArea("Png")->Image(0).Width(), 1);
  EXPECT_EQ(s.res.GetArea("Junk.A"), nullptr) << "a member that is no bitmap gives no areas";
}

TEST(SkinResManager, PatternFontsMenusIconsAndMacros) {
  Skin s(R"(<FONT id="Early" Pattern="Glyphs" Symbols="abc"/>
            <IMAGE id="Glyphs" file="font.bmp"/>
            <FONT id="Digits" Pattern="Glyphs" Symbols="010"/>
            <FONT id="Ui" Type="system" Family="DejaVu Sans" Size="x" Style="bold"/>
            <MENU id="Popup" BGColor="Silver"><I Link="Player.Play"/><I/><I Link="Sub"><J Link="Deep"/></I></MENU>
            <IMAGE id="Icons" file="sheet.bmp"><Area id="Row" Size="10,10" Repeat="5,1"/></IMAGE>
            <ICONS id="A" src="Icons.Row"><ICON link="Play" Ofs="1"/><ICON link="play" Ofs="3"/><ICON Ofs="2"/></ICONS>
            <ICONS id="B" src="Icons.Row"><ICON link="Play" Ofs="4"/><ICON link="Stop"/></ICONS>
            <MACROS id="M" do1="One" do3="" do9="Nine"/>)");
  const auto* early = static_cast<const TSkinResFont*>(s.res.FindResource(TSkinResKind::Font, "Early"));
  // Patterns are looked up while loading, so a font that comes before its image gets no glyphs.
  EXPECT_EQ(early->glyphs, nullptr) << "a pattern defined later in the file is not found";
  const auto* digits = static_cast<const TSkinResFont*>(s.res.FindResource(TSkinResKind::Font, "Digits"));
  ASSERT_NE(digits->glyphs, nullptr);
  ASSERT_EQ(digits->glyphs->Count(), 3);
  EXPECT_EQ(digits->glyphs->Image(2).Width(), 30) << "columns 20-49";
  EXPECT_EQ(TSkinResManager::PatternTextHeight(*digits), 4);
  // "0" is the last place it stands in the symbols (the third glyph), "x" the first glyph.
  EXPECT_EQ(TSkinResManager::PatternTextWidth(*digits, "0x"), 30 + 1 + 9);
  TBitmap32 line(60, 8, kBlack);
  // "x0" draws the first glyph at 0-8, a gap at 9 and the third glyph from 10 to 39, so column 40
  // stays black.
  TSkinResManager::DrawPatternText(*digits, line, TRect{0, 0, 60, 8}, "x0");
  EXPECT_EQ(line.Pixel(8, 0), kWhite);
  EXPECT_EQ(line.Pixel(9, 0), kBlack) << "one pixel between glyphs";
  EXPECT_EQ(line.Pixel(39, 5), kWhite);
  EXPECT_EQ(line.Pixel(40, 0), kBlack);
  EXPECT_EQ(line.Pixel(10, 6), kBlack) << "the glyphs are the rows above the marker and the unused row";
  const auto* ui = static_cast<const TSkinResFont*>(s.res.FindResource(TSkinResKind::Font, "Ui"));
  EXPECT_TRUE(ui->system);
  EXPECT_EQ(ui->size, 8);
  EXPECT_TRUE(ui->bold);

  // Menus are found without regard to case, and nested elements become sub-items whatever their
  // tag.
  const auto* menu = static_cast<const TSkinResMenu*>(s.res.FindResource(TSkinResKind::Menu, "popup"));
  ASSERT_EQ(menu->items.size(), 3u);
  EXPECT_EQ(menu->items[0].caption, "Text of Player.Play");
  EXPECT_EQ(menu->items[1].caption, "-") << "an item without a link is a separator";
  ASSERT_EQ(menu->items[2].items.size(), 1u);
  EXPECT_EQ(menu->items[2].items[0].link, "Deep");
  EXPECT_EQ(menu->backgroundColour, "Silver");

  // Within a set the last pair for the link, and the first set that has one.
  const auto* row = s.res.GetArea("Icons.Row");
  // Set A gives "Play" Ofs 1 and then Ofs 3, and the later one wins. Set B's Ofs 4 is ignored
  // because A comes first and has the link. Stop exists only in B.
  EXPECT_EQ(s.res.IconOf("PLAY"), &row->Image(3));
  EXPECT_EQ(s.res.IconOf("Stop"), &row->Image(0)) << "Ofs defaults to 0";
  EXPECT_EQ(s.res.IconOf("Pause"), nullptr);

  const auto* macros = static_cast<const TSkinResMacros*>(s.res.FindResource(TSkinResKind::Macros, "M"));
  // The empty do3 is dropped, leaving only the two commands that have text.
  EXPECT_EQ(macros->commands, (std::vector<std::string>{"One", "Nine"}));
}
