// The package skins drawn here: the built-in one ("TQ-41": dark panels, blue accent) and the
// Ember folder skin, each a sheet of button cells, bars, fonts and pictures (mix.bmp) with the
// interface.xml that places them.
#include "sheet.h"
#include "sheet_parts.h"
#include "skin/stream_pack.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace art {

namespace {

// One rectangle of mix.bmp: the interface.xml image it belongs to, its area id and its size in
// units; the image and id pair is what Find and InterfaceXml match on.
struct TArea {
  const char* image;
  const char* id;
  int w, h;
  QPoint at; // filled by the packer
};

// Every area of mix.bmp, in the order of the images of interface.xml.
std::vector<TArea> PackageAreas(bool textBackground) {
  // Each size covers a whole button area, not one button. BtnPlay has 2 columns and 4 rows of 31 ×
  // 31 cells a pixel apart, so it is 2·31+1 = 63 wide and 4·31+3 = 127 high. The caption's
  // 16-pixel buttons take 3 rows, so 3·16+2 = 50.
  std::vector<TArea> a = {
      {"CP", "bg", 372, 99, {}},        {"CP", "BtnPlay", 63, 127, {}},   {"CP", "BtnFStep", 43, 87, {}},
      {"CP", "BtnFF", 43, 87, {}},      {"CP", "BtnEject", 55, 103, {}},  {"CP", "PosBG", 171, 25, {}},
      {"CP", "BtnZI", 20, 79, {}},      {"CP", "BtnZO", 20, 79, {}},      {"CP", "BtnAProps", 20, 79, {}},
      {"CP", "BtnVProps", 20, 79, {}},  {"CP", "BtnSShot", 20, 79, {}},   {"CP", "BtnSubs", 20, 79, {}},
      {"CP", "BtnFlt", 20, 79, {}},     {"CP", "BtnInfo", 20, 79, {}},    {"CP", "BtnPrefs", 20, 79, {}},
      {"CP", "BtnPlPrev", 25, 87, {}},  {"CP", "BtnPlNext", 25, 87, {}},  {"CP", "BtnPlist", 51, 77, {}},
      {"CP", "BtnMute", 41, 79, {}},    {"CP", "SeekBG", 24, 12, {}},     {"CP", "SeekBGfill", 24, 12, {}},
      {"CP", "SeekThumb", 24, 12, {}},  {"CP", "SeekBG2", 24, 21, {}},    {"CP", "SeekBGfill2", 24, 21, {}},
      {"CP", "Digits", 86, 8, {}},      {"CP", "SeekDgts", 52, 6, {}},    {"CP", "SeekHiTick", 1, 3, {}},
      {"CP", "SeekLoTick", 1, 3, {}},   {"CP", "VolBG", 7, 10, {}},       {"CP", "VolBGF", 7, 10, {}},
      {"CP", "VolThumb", 10, 10, {}},   {"Cap", "bg", 28, 21, {}},        {"Cap", "brd", 29, 52, {}},
      {"Cap", "TitleBG", 19, 16, {}},   {"Cap", "btAbout", 16, 50, {}},   {"Cap", "btMin", 16, 50, {}},
      {"Cap", "btMax", 16, 50, {}},     {"Cap", "btExit", 16, 50, {}},    {"Cap", "btTop", 33, 50, {}},
      {"Logo", "Splash", 207, 191, {}}, {"Menu", "bg", 23, 23, {}},       {"Menu", "pics", 33, 84, {}},
      {"About", "bg", 389, 185, {}},    {"About", "btDev", 170, 107, {}}, {"About", "btDes", 170, 107, {}},
      {"PL", "bg", 14, 46, {}},         {"PL", "btRepeat", 45, 79, {}},   {"PL", "btPlay", 22, 79, {}},
      {"PL", "btAdd", 22, 79, {}},      {"PL", "btRem", 22, 79, {}},      {"PL", "btUp", 22, 79, {}},
      {"PL", "btShuffle", 22, 79, {}},  {"PL", "btMarks", 22, 79, {}},    {"PL", "btAddDir", 22, 79, {}},
      {"PL", "btClear", 22, 79, {}},    {"PL", "btDown", 22, 79, {}},     {"PL", "btReport", 22, 79, {}},
      {"PL", "btSave", 22, 79, {}},
  };
  // The Lcd area exists only for palettes with a text background. Anything that looks it up must
  // check the same flag, or Find aborts.
  if (textBackground)
    a.push_back({"CP", "Lcd", 4, 4, {}});
  return a;
}

// Shelves left to right, a pixel apart; returns the sheet's size.
QSize Pack(std::vector<TArea>& areas, int width) {
  // x is the next free column, y is the top of the current shelf, and shelf is the tallest area
  // placed on it so far.
  int x = 0, y = 0, shelf = 0;
  for (TArea& a : areas) {
    // An area that would cross the right edge starts a new shelf, one pixel below the tallest area
    // of the current one. With width 640: bg (372) ends at x 373, then BtnPlay, BtnFStep, BtnFF
    // and BtnEject end at 581. PosBG (171) no longer fits, so it starts at (0, 128), since
    // BtnPlay's 127 is that shelf's height.
    if (x + a.w > width) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    // Positions are in units. The sheet is scaled afterwards, so both densities get the same
    // layout and one interface.xml serves both.
    a.at = QPoint(x, y);
    x += a.w + 1;
    shelf = std::max(shelf, a.h);
  }
  // The width stays the full requested width, even when no shelf fills it. The height stops at the
  // last shelf's bottom, with no gap after it.
  return QSize(width, y + shelf);
}

// A linear search comparing the C strings by content. The returned reference points into areas and
// stays valid only while that vector is not resized.
const TArea& Find(const std::vector<TArea>& areas, const char* image, const char* id) {
  for (const TArea& a : areas)
    if (std::string(a.image) == image && std::string(a.id) == id)
      return a;
  // A misspelt image or id, or the Lcd area asked for when it was never added, ends the program
  // here.
  std::abort();
}

// Draws the part off-sheet and then copies it over the area, so the antialiased edges blend with
// bg rather than with whatever the sheet held there.
void SeekTrack(QImage& img, QPoint at, QSize size, int trackTop, QColor bg, QColor track, int left, int right) {
  QImage part = ImageLike(img, size);
  part.fill(bg);
  {
    QPainter p(&part);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    // The track is 4 pixels high with radius 2, so its ends are fully round. It spans columns left
    // to right inclusive, hence the +1.
    p.drawRoundedRect(QRectF(left, trackTop, right - left + 1, 4), 2, 2);
  }
  Blit(img, part, at);
}

// A bar's thumb: the played part of the 4-pixel track left of `split`, the rest right of it, and
// a round knob over them.
void Knob(QImage& img, QPoint at, QSize size, int trackTop, int split, QPointF centre, qreal radius, QPen ring,
          const TSkinPalette& c) {
  // A separate image at the sheet's density, filled with the panel so the knob's antialiasing
  // blends into the panel colour.
  QImage part = ImageLike(img, size);
  part.fill(c.panel);
  QPainter p(&part);
  p.fillRect(QRect(0, trackTop, split, 4), c.accent);
  p.fillRect(QRect(split, trackTop, size.width() - split, 4), c.line);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(ring);
  p.setBrush(c.text);
  p.drawEllipse(centre, radius, radius);
  // Ends the painter on part before Blit copies it, so the copy includes all the drawing.
  p.end();
  Blit(img, part, at);
}

// The area's packed position as "x,y", the form the pos attribute of an AREA takes.
std::string Pos(const TArea& a) { return std::to_string(a.at.x()) + "," + std::to_string(a.at.y()); }

std::string InterfaceXml(const std::vector<TArea>& areas, const TSkinPalette& c) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<SKIN id=\"tq41\" preview=\"preview.jpg\" ver=\"4.0\">\n"
                  "  <AUTHOR name=\"Zelvar\" url=\"\"/>\n";
  // One IMAGE element per image name, all pointing at mix.bmp. Its AREA children appear in the
  // order of the areas vector, which is the packing order.
  for (const char* image : {"CP", "Cap", "Logo", "Menu", "About", "PL"}) {
    x += std::string("  <IMAGE id=\"") + image + "\" file=\"mix.bmp\">\n";
    for (const TArea& a : areas)
      if (std::string(a.image) == image)
        x += std::string("    <AREA id=\"") + a.id + "\" pos=\"" + Pos(a) + "\" size=\"" + std::to_string(a.w) + "," +
             std::to_string(a.h) + "\"/>\n";
    x += "  </IMAGE>\n";
  }
  // The chars lists give the glyph order of each font strip. DrawPixelFonts draws its runs in
  // exactly this order: > and < are escaped for XML, and the first character is the space.
  x += "  <FONT id=\"Digits\" img=\"CP.Digits\" chars=\" 0123456789&gt;:&lt;\"/>\n"
       "  <FONT id=\"SeekDgts\" img=\"CP.SeekDgts\" chars=\" 0123456789:\"/>\n";
  x += R"(  <CTLDEF id="WndBorder" type="Panel" bg="Cap.brd" size="29,52" bgsplit="14,40"/>
  <CTLDEF id="Caption" type="Panel" bg="Cap.bg" size="400,21" bgsplit="14,10">
    <CONTROL type="GfxBtn" pos="4,2" size="16,16" img="Cap.btAbout" link="App.About"/>
    <CONTROL type="GfxBtn" pos="20,2" size="16,16" img="Cap.btTop" link="App.StayOnTop"/>
    <CONTROL type="Text" pos="39,4" size="-60,16" font="Tahoma" bg="Cap.TitleBG" bgsplit="8,5" text="{TITLE}"/>
    <CONTROL type="GfxBtn" pos="-52,2" size="16,16" img="Cap.btMin" link="App.Minimize"/>
    <CONTROL type="GfxBtn" pos="-36,2" size="16,16" img="Cap.btMax" link="Window.FullScreen"/>
    <CONTROL type="GfxBtn" pos="-20,2" size="16,16" img="Cap.btExit" link="App.Exit"/>
  </CTLDEF>
  <CTLDEF id="PListPanel" type="Panel" bg="PL.bg" size="29,46" bgsplit="7,23">
)";
  // The four arrays are parallel by index: column i of the top row uses top[i] with topImg[i], and
  // column i of the bottom row uses bottom[i] with bottomImg[i].
  const char* top[] = {"PList.Play",   "PList.AddFiles", "PList.Remove",
                       "PList.MoveUp", "PList.Shuffle",  "PList.ShowMarks"};
  const char* bottom[] = {"PList.Repeat",   "PList.AddDir", "PList.Clear",
                          "PList.MoveDown", "PList.Report", "PList.Save"};
  const char* topImg[] = {"btPlay", "btAdd", "btRem", "btUp", "btShuffle", "btMarks"};
  const char* bottomImg[] = {"btRepeat", "btAddDir", "btClear", "btDown", "btReport", "btSave"};
  // Left edges of the six button columns inside the playlist panel. The top row sits at y 5 and
  // the bottom row at y 26, both 22 × 19.
  const int xs[] = {4, 28, 50, 72, 94, 118};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 6; ++i)
      x += "    <CONTROL type=\"GfxBtn\" pos=\"" + std::to_string(xs[i]) + (row ? ",26" : ",5") +
           "\" size=\"22,19\" img=\"PL." + (row ? bottomImg[i] : topImg[i]) + "\" link=\"" +
           (row ? bottom[i] : top[i]) + "\"/>\n";
  x += R"(  </CTLDEF>
  <CTLDEF id="CtlPanel" type="Panel" bg="CP.bg" size="400,200" bgsplit="235,50">
    <CONTROL type="GfxBtn" pos="8,7" size="31,31" img="CP.BtnPlay" link="App.SuperPlay"/>
    <CONTROL type="GfxBtn" pos="40,12" size="21,21" img="CP.BtnFStep" link="Player.FrameStep"/>
    <CONTROL type="GfxBtn" pos="62,12" size="21,21" img="CP.BtnFF" link="Player.SpeedPlay"/>
    <CONTROL type="GfxBtn" pos="89,10" size="27,25" img="CP.BtnEject" link="PlayList.OpenFiles"/>
    <CONTROL type="Panel" pos="118,10" size="171,25" bg="CP.PosBG">
      <CONTROL type="Text" pos="16,9" size="95,7" font="Digits" text="{POS} &gt; {DUR} "@LCD@/>
      <CONTROL type="GfxBtn" pos="120,3" size="20,19" img="CP.BtnZI" link="Window.FullScreen"/>
      <CONTROL type="GfxBtn" pos="141,3" size="20,19" img="CP.BtnZO" link="Window.Original"/>
    </CONTROL>
    <CONTROL type="GfxBtn" pos="-76,12" size="21,21" img="CP.BtnPlPrev" link="PlayList.Prev"/>
    <CONTROL type="GfxBtn" pos="-54,10" size="25,25" img="CP.BtnPlist" link="Window.PlayList"/>
    <CONTROL type="GfxBtn" pos="-28,12" size="21,21" img="CP.BtnPlNext" link="PlayList.Next"/>
    <CONTROL type="Seeker" pos="7,45" size="-7,21" bg="CP.SeekBG2" bgsplit="12,6" bgfill="CP.SeekBGfill2" thumb="CP.SeekThumb" font="SeekDgts" lotick="CP.SeekLoTick" hitick="CP.SeekHiTick"/>
    <CONTROL type="GfxBtn" pos="13,73" size="20,19" img="CP.BtnMute" link="Audio.Mute"/>
    <CONTROL type="Slider" pos="40,78" size="55,10" bg="CP.VolBG" bgsplit="3,6" bgfill="CP.VolBGF" thumb="CP.VolThumb"/>
    <CONTROL type="GfxBtn" pos="104,73" size="20,19" img="CP.BtnAProps" link="Window.AudioProps"/>
    <CONTROL type="GfxBtn" pos="125,73" size="20,19" img="CP.BtnVProps" link="Window.VideoProps"/>
    <CONTROL type="GfxBtn" pos="146,73" size="20,19" img="CP.BtnSShot" link="Player.ScreenShot"/>
    <CONTROL type="GfxBtn" pos="167,73" size="20,19" img="CP.BtnSubs" link="Window.SubProps"/>
    <CONTROL type="GfxBtn" pos="-129,73" size="20,19" img="CP.BtnFlt" link="Window.Filters"/>
    <CONTROL type="GfxBtn" pos="-108,73" size="20,19" img="CP.BtnInfo" link="Window.FileInfo"/>
    <CONTROL type="GfxBtn" pos="-33,73" size="20,19" img="CP.BtnPrefs" link="App.Prefs"/>
    <CONTROL type="Text" pos="-75,79" size="30,7" font="Digits" text="{TIME}"@LCD@/>
  </CTLDEF>
  <CTLDEF id="WndAbout" type="Panel" bg="About.bg" size="389,185">
    <CONTROL type="GfxBtn" pos="194,104" size="170,35" img="About.btDev" link="About.DevLink"/>
    <CONTROL type="GfxBtn" pos="209,139" size="170,35" img="About.btDes" link="About.DesLink"/>
  </CTLDEF>
  <CTLTYPE id="std" types="Dummy,GfxBtn,Panel,Seeker,Text,Slider"/>
  <WNDDEF id="main" caption="Caption" panel="CtlPanel" playlist="PListPanel" border="WndBorder"/>
</SKIN>
)";
  // A skin may give its texts a background of their own instead of the text control's colour.
  const std::string lcd = c.textBackground ? " bg=\"CP.Lcd\"" : "";
  // The search restarts from the beginning after each replacement. This ends because the
  // replacement text never contains the marker; with no text background, every marker is simply
  // removed.
  for (size_t at; (at = x.find("@LCD@")) != std::string::npos;)
    x.replace(at, 5, lcd);
  return x;
}

// The sheet of a package skin (mix.bmp) while it is drawn: its areas placed, the palette, and
// the look of the control panel's buttons.
struct TPackageSheet {
  // A reference, so the palette passed in must outlive the sheet.
  const TSkinPalette& c;
  std::vector<TArea> areas;
  QImage img;
  TCellLook look;

  // The areas are listed and packed before the image is made, because the image size comes from
  // the packing.
  TPackageSheet(const TSkinPalette& palette, int scale) : c(palette), areas(PackageAreas(palette.textBackground)) {
    // The image is allocated in device pixels (units × scale). Because the device pixel ratio is
    // set, painters on it work in units, and every drawing call is the same at both densities.
    img = QImage(Pack(areas, 640) * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(c.panel);
    // The common look of the panel's buttons: panel background, text-coloured glyphs, accent for
    // checked glyphs, and a faint light hover face and darker pressed face. std::nullopt gives no
    // key colour, so PaintCell leaves the background as drawn.
    look = TCellLook{c.panel, c.text, c.accent, QColor(255, 255, 255, 20), QColor(0, 0, 0, 51), std::nullopt};
  }
  // The top-left corner of a packed area, in units. An unknown name aborts through Find.
  QPoint at(const char* image, const char* id) const { return Find(areas, image, id).at; }
  // Opens its own painter on img, so it must not be called while another painter is active on the
  // sheet.
  void fill(const char* image, const char* id, QColor col) {
    const TArea& a = Find(areas, image, id);
    QPainter p(&img);
    p.fillRect(QRect(a.at, QSize(a.w, a.h)), col);
  }
};

// The control panel: its background, the clock's display and the transport buttons.
void DrawControlPanel(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Control panel: flat, with a separator along the top and the clock's display on the right.
  s.fill("CP", "bg", c.panel);
  {
    // Scoped so that this painter is closed before PaintButtonArea opens its own painters on the
    // same image.
    QPoint o = s.at("CP", "bg");
    QPainter p(&img);
    p.fillRect(QRect(o.x(), o.y(), 372, 1), c.line);
    // The clock text (-75, 79, 30 × 7) sits on a display 2 pixels larger all round.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.lcd);
    // The clock's text box begins 75 units from the right of the 372-wide background. The display
    // starts 3 units to the left of it and 3 units above its row 79. The half-pixel offsets put
    // the 1-pixel outline on whole pixels.
    p.drawRoundedRect(QRectF(o.x() + 372 - 75 - 3 + 0.5, o.y() + 76 + 0.5, 35, 12), 2, 2);
  }
  const TCellLook& look = s.look;
  // The play button copies the common look, turns it into a filled accent disc with a white glyph,
  // and lightens it to accentHover under the pointer.
  TCellLook hero = look;
  hero.hero = true;
  hero.glyph = Rgb(0xFFFFFF);
  hero.hoverFace = c.accentHover;
  // Two columns: column 1 is the checked state, so it shows Pause instead of Play. Each call's
  // cols and rows must match the area sizes in PackageAreas, or cells spill into neighbouring
  // areas.
  PaintButtonArea(img, s.at("CP", "BtnPlay"), QSize(31, 31), 2, 4, TIcon::Play, TIcon::Pause, 17, hero);
  PaintButtonArea(img, s.at("CP", "BtnFStep"), QSize(21, 21), 2, 4, TIcon::FrameStep, TIcon::FrameStep, 15, look);
  PaintButtonArea(img, s.at("CP", "BtnFF"), QSize(21, 21), 2, 4, TIcon::SpeedPlay, TIcon::SpeedPlay, 15, look);
  PaintButtonArea(img, s.at("CP", "BtnEject"), QSize(27, 25), 2, 4, TIcon::Eject, TIcon::Eject, 17, look);
  PaintButtonArea(img, s.at("CP", "BtnPlPrev"), QSize(21, 21), 1, 4, TIcon::Prev, TIcon::Prev, 15, look);
  PaintButtonArea(img, s.at("CP", "BtnPlNext"), QSize(21, 21), 1, 4, TIcon::Next, TIcon::Next, 15, look);
  PaintButtonArea(img, s.at("CP", "BtnPlist"), QSize(25, 25), 2, 3, TIcon::Playlist, TIcon::Playlist, 17, look);
  PaintButtonArea(img, s.at("CP", "BtnMute"), QSize(20, 19), 2, 4, TIcon::Speaker, TIcon::SpeakerMuted, 14, look);
  // These seven small buttons share one size, one column and four rows. Each one's area is 20 ×
  // (4·19+3) = 79.
  const std::pair<const char*, TIcon> small[] = {{"BtnAProps", TIcon::AudioProps}, {"BtnVProps", TIcon::VideoProps},
                                                 {"BtnSShot", TIcon::ScreenShot},  {"BtnSubs", TIcon::Subtitles},
                                                 {"BtnFlt", TIcon::Filters},       {"BtnInfo", TIcon::FileInfo},
                                                 {"BtnPrefs", TIcon::Prefs}};
  for (const auto& [id, icon] : small)
    PaintButtonArea(img, s.at("CP", id), QSize(20, 19), 1, 4, icon, icon, 14, look);
}

// The position display: a raised bezel with the digits' window and the two zoom buttons.
void DrawPositionDisplay(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Position display: a raised bezel with the digits' window and the two zoom buttons.
  {
    QPoint o = s.at("CP", "PosBG");
    // The bezel is drawn off-sheet on the panel colour, so its rounded corners blend into the
    // panel before being copied into PosBG.
    QImage part = ImageLike(img, QSize(171, 25));
    part.fill(c.panel);
    QPainter p(&part);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.raised);
    // The outline's half-pixel inset keeps the 1-pixel pen inside the 171 × 25 part.
    p.drawRoundedRect(QRectF(0.5, 0.5, 170, 24), 4, 4);
    p.setBrush(c.lcd);
    // The digits' window sits where the interface's Text control (16, 9, 95 × 7) is placed within
    // the bezel, with a margin all round.
    p.drawRoundedRect(QRectF(13.5, 6.5, 100, 12), 2, 2);
    p.end();
    Blit(img, part, o);
    // The zoom buttons sit on the bezel, so their cell background is the raised colour, not the
    // panel.
    TCellLook onBezel = s.look;
    onBezel.bg = c.raised;
    PaintButtonArea(img, s.at("CP", "BtnZI"), QSize(20, 19), 1, 4, TIcon::FullScreen, TIcon::FullScreen, 13, onBezel);
    PaintButtonArea(img, s.at("CP", "BtnZO"), QSize(20, 19), 1, 4, TIcon::Original, TIcon::Original, 13, onBezel);
  }
}

// The seek and volume bars.
void DrawTracks(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Seek bar: a 4-pixel track (rows 13-16), the played part in the accent, a round thumb.
  SeekTrack(img, s.at("CP", "SeekBG2"), QSize(24, 21), 13, c.panel, c.line, 2, 21);
  SeekTrack(img, s.at("CP", "SeekBGfill2"), QSize(24, 21), 13, c.panel, c.accent, 2, 21);
  SeekTrack(img, s.at("CP", "SeekBG"), QSize(24, 12), 4, c.panel, c.line, 2, 21);
  SeekTrack(img, s.at("CP", "SeekBGfill"), QSize(24, 12), 4, c.panel, c.accent, 2, 21);
  // Drawn over rows 9-20 of the seek bar: the track passes behind the knob.
  Knob(img, s.at("CP", "SeekThumb"), QSize(24, 12), 4, 12, QPointF(12.5, 6), 5, QPen(c.accent, 1.5), c);
  s.fill("CP", "SeekHiTick", c.secondary);
  s.fill("CP", "SeekLoTick", c.dim);
  // Volume: a 4-pixel track (rows 3-6) and a knob.
  SeekTrack(img, s.at("CP", "VolBG"), QSize(7, 10), 3, c.panel, c.line, 0, 6);
  SeekTrack(img, s.at("CP", "VolBGF"), QSize(7, 10), 3, c.panel, c.accent, 0, 6);
  // The volume knob has no ring; its radius of 4.2 nearly fills the 10 × 10 thumb.
  Knob(img, s.at("CP", "VolThumb"), QSize(10, 10), 3, 5, QPointF(5, 5), 4.2, QPen(Qt::NoPen), c);
}

// The pixel fonts of the displays and of the seek scale.
void DrawPixelFonts(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // The digit font of the displays: " 0123456789>:<", 7 rows and a marker row.
  {
    QPoint o = s.at("CP", "Digits");
    // The run widths add up to the area's 86 units: 5 + 10·6 + 8 + 3 + 10. The order must follow
    // the chars list of the Digits font in interface.xml.
    std::vector<TGlyphRun> runs = {{' ', 5}, {'0', 6}, {'1', 6}, {'2', 6}, {'3', 6}, {'4', 6}, {'5', 6},
                                   {'6', 6}, {'7', 6}, {'8', 6}, {'9', 6}, {'>', 8}, {':', 3}, {'<', 10}};
    // A temporary painter, destroyed at the end of this statement, so it is closed before the
    // pixel-level calls below write to img.
    QPainter(&img).fillRect(QRect(o, QSize(86, 7)), c.lcd);
    int x = o.x();
    // x advances by each run's width whatever the glyph, so the space run stays blank.
    for (const TGlyphRun& g : runs) {
      if (g.c >= '0' && g.c <= '9')
        PutPixels(img, x, o.y(), kDigit7[g.c - '0'], c.lcdText);
      else if (g.c == ':') {
        PutUnit(img, x + 1, o.y() + 2, c.lcdText);
        PutUnit(img, x + 1, o.y() + 4, c.lcdText);
      } else if (g.c == '>') {
        // The arrows are 4 columns by 5 rows, set in from the left of their wider runs.
        PutPixels(img, x + 2, o.y() + 1, std::array<const char*, 5>{"#   ", " #  ", "  # ", " #  ", "#   "},
                  c.secondary);
      } else if (g.c == '<') {
        PutPixels(img, x + 3, o.y() + 1, std::array<const char*, 5>{"   #", "  # ", " #  ", "  # ", "   #"},
                  c.secondary);
      }
      x += g.width;
    }
    // Row 7 of the 8-row area is the marker row. Runs alternate between two marker colours, so
    // each glyph's width can be read from the sheet.
    FontMarkers(img, o, 8, runs);
  }
  // The seek scale's font: " 0123456789:", 5 rows and a marker row.
  {
    QPoint o = s.at("CP", "SeekDgts");
    // The runs total 4 + 10·4 + 2 = 46 of the area's 52 units, which leaves 6 columns after the
    // colon.
    std::vector<TGlyphRun> runs = {{' ', 4}, {'0', 4}, {'1', 4}, {'2', 4}, {'3', 4}, {'4', 4},
                                   {'5', 4}, {'6', 4}, {'7', 4}, {'8', 4}, {'9', 4}, {':', 2}};
    // Only the 5 glyph rows are cleared; row 5 is written next by the markers.
    QPainter(&img).fillRect(QRect(o, QSize(52, 5)), c.panel);
    int x = o.x();
    for (const TGlyphRun& g : runs) {
      if (g.c >= '0' && g.c <= '9')
        PutPixels(img, x, o.y(), kDigit5[g.c - '0'], c.secondary);
      else if (g.c == ':') {
        PutUnit(img, x, o.y() + 1, c.secondary);
        PutUnit(img, x, o.y() + 3, c.secondary);
      }
      x += g.width;
    }
    // With 6 as the height, the markers go on row 5, the row below the glyphs.
    FontMarkers(img, o, 6, runs);
    // The rest of the marker row in a third colour ends the last run.
    for (int i = 46; i < 52; ++i)
      PutUnit(img, o.x() + i, o.y() + 5, QColor(0, 0, 255));
  }
}

// The caption bar, the window border and the caption's buttons.
void DrawCaption(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Caption: a darker bar; its buttons on the same colour.
  s.fill("Cap", "bg", c.caption);
  s.fill("Cap", "TitleBG", c.caption);
  {
    // The window border: grey levels tinted blue by the window (outline, body, inner line).
    QPoint o = s.at("Cap", "brd");
    // The border is 29 × 52 pixels, set one pixel at a time as grey levels.
    for (int y = 0; y < 52; ++y)
      for (int x = 0; x < 29; ++x) {
        int l = 0x38;
        // The outermost ring is the lightest level. Columns 3 and 25 and row 47 form a black inner
        // line, and everything else is the body level.
        if (x == 0 || y == 0 || x == 28 || y == 51)
          l = 0x78;
        else if (x == 3 || x == 25 || y == 47)
          l = 0x00;
        PutUnit(img, o.x() + x, o.y() + y, QColor(l, l, l));
      }
  }
  // Caption buttons use the caption colour as their background, with secondary-coloured glyphs and
  // slightly stronger hover and pressed faces than the panel's.
  TCellLook capLook{c.caption, c.secondary, c.accent, QColor(255, 255, 255, 24), QColor(0, 0, 0, 60), std::nullopt};
  PaintButtonArea(img, s.at("Cap", "btAbout"), QSize(16, 16), 1, 3, TIcon::About, TIcon::About, 12, capLook);
  PaintButtonArea(img, s.at("Cap", "btTop"), QSize(16, 16), 2, 3, TIcon::Pin, TIcon::Pin, 12, capLook);
  PaintButtonArea(img, s.at("Cap", "btMin"), QSize(16, 16), 1, 3, TIcon::Minimize, TIcon::Minimize, 12, capLook);
  PaintButtonArea(img, s.at("Cap", "btMax"), QSize(16, 16), 1, 3, TIcon::Maximize, TIcon::Maximize, 12, capLook);
  // The exit button copies the caption look with its own hover and pressed faces.
  TCellLook closeLook = capLook;
  closeLook.hoverFace = Rgb(0xC42B1C);
  closeLook.downFace = Rgb(0x9E2216);
  PaintButtonArea(img, s.at("Cap", "btExit"), QSize(16, 16), 1, 3, TIcon::Close, TIcon::Close, 12, closeLook);
}

// The logo, the popup menu's pictures and the about window.
void DrawLogoMenuAbout(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Logo on the video area's black.
  {
    // The logo is drawn directly on the sheet over a black fill, so its antialiasing blends into
    // black.
    const TArea& a = Find(s.areas, "Logo", "Splash");
    QPainter p(&img);
    p.fillRect(QRect(a.at, QSize(a.w, a.h)), Qt::black);
    DrawLogoInto(p, QRectF(a.at, QSizeF(a.w, a.h)), true);
  }
  // Popup menu: its background and a column of pictures.
  s.fill("Menu", "bg", c.raised);
  {
    // 33 × 84 holds two columns of five 16-unit cells 17 apart: 16+17 = 33 and 4·17+16 = 84.
    const TArea& a = Find(s.areas, "Menu", "pics");
    QPainter p(&img);
    p.fillRect(QRect(a.at, QSize(a.w, a.h)), c.raised);
    p.setRenderHint(QPainter::Antialiasing);
    // One 16 x 16 cell per menu category, five to a column, 17 pixels apart: file, playback, seek,
    // window, playlist, then video, subtitles, sound, disc, application.
    const TIcon icons[] = {TIcon::Eject,      TIcon::Play,      TIcon::SpeedPlay, TIcon::FullScreen, TIcon::Playlist,
                           TIcon::VideoProps, TIcon::Subtitles, TIcon::Speaker,   TIcon::Original,   TIcon::Prefs};
    // i/5 picks the column and i%5 the row. For i = 7, that is column 1, row 2, drawn at (x+18,
    // y+35). The 14 × 14 icon is inset one unit in its cell.
    for (int i = 0; i < 10; ++i)
      DrawIcon(p, icons[i], QRectF(a.at.x() + 17 * (i / 5) + 1, a.at.y() + 17 * (i % 5) + 1, 14, 14), c.text);
  }
  // About window: logo, name and two link buttons.
  {
    // Scoped so this painter on img is closed before the link buttons below Blit into the same
    // image.
    const TArea& a = Find(s.areas, "About", "bg");
    QPainter p(&img);
    p.fillRect(QRect(a.at, QSize(a.w, a.h)), c.panel);
    p.fillRect(QRect(a.at, QSize(a.w, 1)), c.line);
    DrawLogoInto(p, QRectF(a.at.x() + 8, a.at.y() + 8, 170, 170), true);
    QFont f("DejaVu Sans");
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(c.secondary);
    p.drawText(QRectF(a.at.x() + 194, a.at.y() + 24, 180, 60), Qt::AlignLeft | Qt::TextWordWrap,
               "A media player for video, music, discs and radio.");
  }
  // Each link button has three 35-unit rows, 36 apart: 2·36+35 = 107.
  for (const char* id : {"btDev", "btDes"}) {
    const TArea& a = Find(s.areas, "About", id);
    // Row 0 is normal, row 1 hovered and row 2 pressed.
    for (int r = 0; r < 3; ++r) {
      QImage part = ImageLike(img, QSize(170, 35));
      part.fill(c.panel);
      QPainter p(&part);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(r ? c.accent : c.line, 1));
      // Hovered rows use a lighter raised face, and the pressed row uses the panel colour. The
      // pressed row's frame and label also move down one unit.
      p.setBrush(r == 2 ? c.panel : r == 1 ? c.raised.lighter(110) : c.raised);
      p.drawRoundedRect(QRectF(0.5, 3.5 + (r == 2 ? 1 : 0), 169, 28), 5, 5);
      QFont f("DejaVu Sans");
      f.setPixelSize(12);
      p.setFont(f);
      p.setPen(c.text);
      p.drawText(QRectF(0, 3 + (r == 2 ? 1 : 0), 170, 29), Qt::AlignCenter,
                 std::string(id) == "btDev" ? "Zelvar on the web" : "About this skin");
      p.end();
      // Each row is copied 36 units below the one before it, leaving a pixel between cells.
      Blit(img, part, a.at + QPoint(0, 36 * r));
    }
  }
}

// The playlist's buttons.
void DrawPlaylistButtons(TPackageSheet& s) {
  const TSkinPalette& c = s.c;
  QImage& img = s.img;
  // Playlist buttons.
  s.fill("PL", "bg", c.panel);
  {
    QPoint o = s.at("PL", "bg");
    // A temporary painter draws a one-pixel line along the top of the 14-wide playlist background.
    QPainter(&img).fillRect(QRect(o, QSize(14, 1)), c.line);
  }
  // Repeat has two columns so its checked state gets cells of its own. The other playlist buttons
  // use a single column.
  PaintButtonArea(img, s.at("PL", "btRepeat"), QSize(22, 19), 2, 4, TIcon::Repeat, TIcon::Repeat, 14, s.look);
  const std::pair<const char*, TIcon> list[] = {
      {"btPlay", TIcon::ListPlay},    {"btAdd", TIcon::Add},         {"btRem", TIcon::Remove},
      {"btUp", TIcon::MoveUp},        {"btShuffle", TIcon::Shuffle}, {"btMarks", TIcon::Bookmarks},
      {"btAddDir", TIcon::AddFolder}, {"btClear", TIcon::Clear},     {"btDown", TIcon::MoveDown},
      {"btReport", TIcon::Report},    {"btSave", TIcon::Save}};
  // The ids must match the PL areas of PackageAreas; an id missing there aborts through Find.
  for (const auto& [id, icon] : list)
    PaintButtonArea(img, s.at("PL", id), QSize(22, 19), 1, 4, icon, icon, 14, s.look);
}

} // namespace

// Returns a TSkinPalette as its default construction leaves it.
TSkinPalette DefaultPalette() { return {}; }

// Sets every colour used by the drawing steps, plus the text-background flag.
TSkinPalette EmberPalette() {
  TSkinPalette p;
  p.caption = Rgb(0x1A1716);
  p.panel = Rgb(0x221E1C);
  p.raised = Rgb(0x2D2825);
  p.line = Rgb(0x3D3532);
  p.text = Rgb(0xF2ECE8);
  p.secondary = Rgb(0xA99F99);
  p.dim = Rgb(0x574D48);
  p.accent = Rgb(0xFF8A3D);
  p.accentHover = Rgb(0xFFA466);
  p.lcd = Rgb(0x120E0C);
  p.lcdText = Rgb(0xFFB27A);
  // Turns on the Lcd area, the bg attribute on the interface's two Text controls, and the Lcd fill
  // in DrawPackageMembers.
  p.textBackground = true;
  return p;
}

std::vector<std::pair<std::string, std::string>> DrawPackageMembers(const TSkinPalette& c) {
  // The sheet once in units and once at twice the density, for screens that have it.
  std::vector<std::pair<std::string, std::string>> members;
  // A new sheet is built for each scale. Packing is done in units, so both sheets place every area
  // at the same unit position.
  for (int scale : {1, 2}) {
    TPackageSheet s(c, scale);
    // Each step draws different areas of the sheet, using only the sheet and its palette.
    for (auto* step : {DrawControlPanel, DrawPositionDisplay, DrawTracks, DrawPixelFonts, DrawCaption,
                       DrawLogoMenuAbout, DrawPlaylistButtons})
      step(s);
    // Guarded by the same flag that added the area; without the flag, Find would abort on the
    // missing area.
    if (c.textBackground)
      s.fill("CP", "Lcd", c.lcd);
    // The XML is written once, from the scale-1 sheet, since the 2× sheet has the same unit
    // positions.
    if (scale == 1)
      members.emplace_back("interface.xml", InterfaceXml(s.areas, c));
    members.emplace_back(scale == 1 ? "mix.bmp" : "mix@2x.bmp", ToBmp(s.img));
  }
  return members;
}

// Returns the zip bytes of the package. If twin is given, the 2× sheet is moved into it and left
// out of the zip.
std::string DrawPackageSkin(const TSkinPalette& c, std::string* twin) {
  std::vector<std::pair<std::string, std::string>> members = DrawPackageMembers(c);
  // The sheet at twice the density apart: the package stays as small to read as it was.
  const auto dense =
      std::find_if(members.begin(), members.end(), [](const auto& m) { return m.first == "mix@2x.bmp"; });
  // With a null twin, the zip keeps all three members.
  if (twin && dense != members.end()) {
    *twin = std::move(dense->second);
    members.erase(dense);
  }
  // The zip gets the remaining members in the order DrawPackageMembers produced them.
  return zv::WriteStoredZip(members);
}

} // namespace art
