// The compact player skin of the model-bound framework ("Compact.zip"): one bitmap sheet cut into
// areas and an interface.xml whose single window uses every kind of control. Light palette: the
// framework's fixed colours (black texts, black scale lines, the dark blue hover of menu items)
// read well only on a light ground.
#include "sheet.h"
#include "sheet_parts.h"
#include "skin/stream_pack.h"

#include <QPainterPath>
#include <cmath>
#include <functional>

namespace art {

namespace {

// kKey is the transparent colour of the whole sheet. TSheet starts filled with it, Keyed and
// KeyOut write it, and every masked Area in kInterface names the same value in Mask="Color,…". A
// change here must be made in the XML too.
const QColor kKey = Rgb(0xFF00FF);
// kGround, kPage and kAccent reappear as the COLOR entries Ground, Page and Accent in kInterface,
// with the same values. The XML is not derived from these constants, so both must be kept equal by
// hand.
const QColor kGround = Rgb(0xEAF1FB), kPage = Rgb(0xFFFFFF), kRaised = Rgb(0xDCE6F5), kLine = Rgb(0xC5D3E8);
const QColor kFrame = Rgb(0x9DB3D6), kText = Rgb(0x1B1F24), kMuted = Rgb(0x8DA2C0);
const QColor kAccent = Rgb(0x1F5FBF), kAccentLight = Rgb(0x7FB0F0);

// A part drawn with antialiasing against `ground`, then every pixel whose centre lies outside
// `shape` becomes the key colour, hard-edged.
QImage Keyed(QSize size, QColor ground, const QPainterPath& shape, const std::function<void(QPainter&)>& draw) {
  // RGB32 carries no alpha. A part's transparency therefore exists only as pixels of kKey.
  QImage img(size, QImage::Format_RGB32);
  // Filling with the ground before drawing makes antialiased edges blend toward the colour the
  // part will sit on, not toward the key. No magenta fringe is left inside the shape.
  img.fill(ground);
  {
    // The painter lives in its own block so that it finishes painting before the loop below
    // rewrites pixels with setPixelColor.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  // Each pixel is tested at its centre. With Rounded(0,0,40,40,8), corner pixel (0,0) is sampled
  // at (0.5,0.5), which lies outside the arc, so it becomes key. The mask is therefore hard-edged,
  // and the cost is one contains() call per pixel.
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (!shape.contains(QPointF(x + 0.5, y + 0.5)))
        img.setPixelColor(x, y, kKey);
  return img;
}

QPainterPath Rounded(QRectF r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// A rectangle with only its top corners rounded.
QPainterPath RoundedTop(QRectF r, qreal radius) {
  // The rounded rectangle is united with its lower half, so the bottom corners become square. For
  // r = (0,0,24,30), the added rectangle is (0,15,24,15). WindingFill keeps the overlap filled,
  // and simplified() merges both into one outline.
  QPainterPath path = Rounded(r, radius);
  path.setFillRule(Qt::WindingFill);
  path.addRect(r.adjusted(0, r.height() / 2, 0, 0));
  return path.simplified();
}

// The mirror of RoundedTop: the upper half is added, so only the bottom corners stay round. The
// Bottom part passes (0,-8,40,16). Its square upper half then lies above the 8-px image, so only
// the rounded lower half shows.
QPainterPath RoundedBottom(QRectF r, qreal radius) {
  QPainterPath path = Rounded(r, radius);
  path.setFillRule(Qt::WindingFill);
  path.addRect(r.adjusted(0, 0, 0, -r.height() / 2));
  return path.simplified();
}

// TSheet is the single 512×320 bitmap that every Draw function fills. Each part's position here
// must equal the Pos of its Area in kInterface, and the Size of the part must equal the Area's
// Size.
struct TSheet {
  QImage img{512, 320, QImage::Format_RGB32};
  // Any region no part covers stays key colour, so it shows as transparent.
  TSheet() { img.fill(kKey); }
  void Put(const QImage& part, QPoint at) { Blit(img, part, at); }
};

void DrawWindowParts(TSheet& s) {
  // The window: a rounded frame whose centre stretches.
  const QRectF frame(0.5, 0.5, 39, 39);
  // Placed at (0,0) with size 40×40, matching the Frame Area, whose Split centre (20,20) is the
  // stretched middle. The 0.5 offset puts the 1-px pen on whole pixels.
  s.Put(Keyed(QSize(40, 40), kGround, Rounded(QRectF(0, 0, 40, 40), 8),
              [&](QPainter& p) {
                p.setPen(QPen(kFrame, 1));
                p.setBrush(kGround);
                p.drawRoundedRect(frame, 8, 8);
              }),
        QPoint(0, 0));
  // The caption, active and inactive: accent with the frame's top corners, a light line below
  // while the window is active.
  for (int look = 0; look < 2; ++look)
    s.Put(Keyed(QSize(24, 30), kAccent, RoundedTop(QRectF(0, 0, 24, 30), 7),
                [&](QPainter& p) {
                  if (look == 0)
                    p.fillRect(QRectF(0, 28, 24, 2), kAccentLight);
                }),
          QPoint(41 + 25 * look, 0));
  // The bottom edge, which also resizes: the frame's lower corners and a grip in the middle.
  s.Put(Keyed(QSize(40, 8), kGround, RoundedBottom(QRectF(0, -8, 40, 16), 7),
              [&](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(kMuted);
                // The three dots sit at x = 16, 20 and 24, centred on x = 20. That is the Bottom
                // Area's Split centre.
                for (int i = 0; i < 3; ++i)
                  p.drawEllipse(QPointF(16 + 4 * i, 3.5), 1, 1);
              }),
        QPoint(91, 0));
}

void DrawButtons(TSheet& s) {
  // Each look is passed to PaintCell unchanged for all four cells of a strip. hero starts as a
  // copy of transport, and only its hero flag, glyph colour and hover face differ.
  TCellLook caption{kAccent, Qt::white, Qt::white, Rgb(0x3A74CC), Rgb(0x184C99), std::nullopt, false};
  TCellLook transport{kGround, kText, kAccent, Rgb(0xD5E2F4), Rgb(0xC2D3EC), std::nullopt, false};
  TCellLook hero = transport;
  hero.hero = true;
  hero.glyph = Qt::white;
  hero.hoverFace = Rgb(0x3B78D8);
  // A strip paints four cells side by side, each cell.width()+1 apart. That spacing is the step of
  // Repeat="4,1". The cell index sets the state: cells 1 and 2 set the first flag, cell 2 the
  // second, cell 3 the fourth, and the third flag is always false.
  auto strip = [&](QPoint at, QSize cell, TIcon icon, int box, const TCellLook& look) {
    for (int i = 0; i < 4; ++i) {
      TCellState state{i == 1 || i == 2, i == 2, false, i == 3};
      PaintCell(s.img, QRect(at + QPoint(i * (cell.width() + 1), 0), cell), icon, icon, box, look, state);
    }
  };
  // The caption strips are 22 px high with a 1-px gap, so Close starts at y = 41 + 23 = 64, as in
  // the Close Area.
  strip(QPoint(0, 41), QSize(24, 22), TIcon::Minimize, 12, caption);
  strip(QPoint(0, 64), QSize(24, 22), TIcon::Close, 12, caption);
  // The rows land at y = 87, 122, 157 and 192, in this order. The Area named Open (y = 157) holds
  // the Eject glyph, and Full holds FullScreen.
  const TIcon row[] = {TIcon::Prev, TIcon::Next, TIcon::Eject, TIcon::FullScreen};
  for (int i = 0; i < 4; ++i)
    strip(QPoint(0, 87 + 35 * i), QSize(34, 34), row[i], 16, transport);
  // Play, and pause while the film plays (the button's second state).
  strip(QPoint(150, 220), QSize(34, 34), TIcon::Play, 16, hero);
  // y = 255 = 220 + 35 makes the Pause strip the second row of the Play Area, Repeat="4,2".
  strip(QPoint(150, 255), QSize(34, 34), TIcon::Pause, 16, hero);
}

// The check box: rows unchecked and checked, columns plain, hovered or pressed, both, disabled.
void DrawCheckBox(TSheet& s) {
  // Cells are placed at x = 150 + 73·i and y = 41 + 25·checked, giving the Check Area's
  // Repeat="4,2" grid. Only the left 22 px hold the box. The Area's Split centre (60,12) lies in
  // the blank ground, so the box is never stretched.
  for (int checked = 0; checked < 2; ++checked)
    for (int i = 0; i < 4; ++i) {
      QImage cell(72, 24, QImage::Format_RGB32);
      cell.fill(kGround);
      QPainter p(&cell);
      p.setRenderHint(QPainter::Antialiasing);
      // Opacity applies to everything drawn after it, so the disabled column (i = 3) is faded as a
      // whole.
      p.setOpacity(i == 3 ? 0.38 : 1.0);
      const QRectF box(4.5, 5.5, 13, 13);
      // The outline takes the accent when the box is checked or the cell is hovered or pressed (i
      // = 1 or 2). The fill is accent when checked, raised when i = 2, and otherwise page.
      p.setPen(QPen(checked || i == 1 || i == 2 ? kAccent : kMuted, 1));
      p.setBrush(checked ? kAccent : i == 2 ? kRaised : kPage);
      p.drawRoundedRect(box, 3, 3);
      if (checked) {
        QPainterPath tick;
        tick.moveTo(7.5, 12);
        tick.lineTo(10, 14.5);
        tick.lineTo(15, 9);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
      }
      // The painter is ended before the cell is copied into the sheet, so the copy includes
      // everything painted.
      p.end();
      s.Put(cell, QPoint(150 + 73 * i, 41 + 25 * checked));
    }
}

void DrawChoosers(TSheet& s) {
  // Radio rows: plain and hovered grounds, then the plain, hovered and chosen marks.
  QImage plain(10, 14, QImage::Format_RGB32), hot(10, 14, QImage::Format_RGB32);
  plain.fill(kPage);
  hot.fill(Rgb(0xEEF4FC));
  s.Put(plain, QPoint(150, 100));
  s.Put(hot, QPoint(161, 100));
  // The three marks land at x = 150, 163 and 176: the step of the Marks Area is 12 + 1. Only i = 0
  // has a muted ring, and only i = 2 gets the filled dot.
  for (int i = 0; i < 3; ++i)
    s.Put(Keyed(QSize(12, 12), kPage, Rounded(QRectF(0, 0, 12, 12), 6),
                [&](QPainter& p) {
                  p.setPen(QPen(i == 0 ? kMuted : kAccent, 1.2));
                  p.setBrush(kPage);
                  p.drawEllipse(QRectF(0.8, 0.8, 10.4, 10.4));
                  if (i == 2) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(kAccent);
                    p.drawEllipse(QPointF(6, 6), 3, 3);
                  }
                }),
          QPoint(150 + 13 * i, 120));
  // The volume track and its knob, plain and hovered.
  {
    QImage track(40, 20, QImage::Format_RGB32);
    track.fill(kGround);
    QPainter p(&track);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kLine);
    // The bar spans rows 8–11 of the 20-px track, centred on row 10. That is the row of the Track
    // Area's Split centre (20,10).
    p.drawRoundedRect(QRectF(0, 8, 40, 4), 2, 2);
    p.end();
    s.Put(track, QPoint(200, 100));
  }
  for (int i = 0; i < 2; ++i)
    s.Put(Keyed(QSize(14, 14), kGround, Rounded(QRectF(0, 0, 14, 14), 7),
                [&](QPainter& p) {
                  // Knob 0 is an accent ring on page. Knob 1 inverts it: an accent body with a
                  // white ring.
                  p.setPen(QPen(i ? Qt::white : kAccent, 2));
                  p.setBrush(i ? kAccent : kPage);
                  p.drawEllipse(QRectF(1, 1, 12, 12));
                }),
          QPoint(250 + 15 * i, 100));
  // The time slider's thumb: an accent bar with a white edge.
  s.Put(Keyed(QSize(6, 30), kPage, Rounded(QRectF(0, 3, 6, 24), 3),
              [&](QPainter& p) {
                p.setPen(QPen(Qt::white, 1));
                p.setBrush(kAccent);
                p.drawRoundedRect(QRectF(0.5, 3.5, 5, 23), 2.5, 2.5);
              }),
        QPoint(290, 100));
}

void DrawTabsAndBoxes(TSheet& s) {
  // Tabs on the window's ground: plain, hovered, chosen (white, joined to the page below).
  for (int i = 0; i < 3; ++i) {
    QImage tab(24, 26, QImage::Format_RGB32);
    tab.fill(kGround);
    QPainter p(&tab);
    p.setRenderHint(QPainter::Antialiasing);
    // Tab 0 is bare ground with just the line at row 25. Tab 1 fills with raised and no outline.
    // Tab 2 fills with page and is outlined.
    if (i > 0) {
      p.setPen(i == 2 ? QPen(kLine, 1) : Qt::NoPen);
      p.setBrush(i == 2 ? kPage : kRaised);
      // The path runs from y = 0.5 to 26.5, past the 26-px image. Its bottom edge is cut off, so
      // the chosen tab has no bottom outline and opens into the PAGES area that starts directly
      // below the TABS row.
      p.drawPath(RoundedTop(QRectF(0.5, 0.5, 23, 26), 5));
    }
    // The chosen tab gets an accent strip at its top. The other tabs get a line at their last row,
    // which the chosen tab omits.
    if (i == 2)
      p.fillRect(QRectF(4, 1, 16, 2), kAccent);
    else
      p.fillRect(QRectF(0, 25, 24, 1), kLine);
    p.end();
    s.Put(tab, QPoint(150 + 25 * i, 140));
  }
  // The second tab row, on a page: plain and hovered segments, and the chosen pill.
  for (int i = 0; i < 3; ++i) {
    QImage tab(20, 22, QImage::Format_RGB32);
    tab.fill(kPage);
    QPainter p(&tab);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Segment 0 draws nothing over the page. Segments 1 and 2 set different brushes before the
    // same rounded rectangle. Segment 2 also gets the short accent underline.
    if (i == 1)
      p.setBrush(Rgb(0xEEF4FC));
    if (i == 2)
      p.setBrush(kRaised);
    if (i > 0)
      p.drawRoundedRect(QRectF(1, 1, 18, 20), 6, 6);
    if (i == 2)
      p.fillRect(QRectF(6, 19, 8, 2), kAccent);
    p.end();
    // The third segment goes to x = 272, which is also 230 + 21·2. It is the separate TabS Area,
    // while the first two form TabN's Repeat="2,1".
    s.Put(tab, QPoint(i < 2 ? 230 + 21 * i : 272, 140));
  }
  // The group box's frame, its top line through the middle of the title.
  QImage group(30, 30, QImage::Format_RGB32);
  group.fill(kPage);
  {
    QPainter p(&group);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::NoBrush);
    // The frame's top edge lies on row 7–8 of 30, so the Group Area's Split centre (15,15)
    // stretches only the straight sides.
    p.drawRoundedRect(QRectF(0.5, 7.5, 29, 22), 4, 4);
  }
  s.Put(group, QPoint(300, 140));
}

// Three bars of a level meter, one frame for each tick, and the menus' icons.
void DrawFramesAndIcons(TSheet& s) {
  for (int f = 0; f < 8; ++f) {
    QImage frame(12, 12, QImage::Format_RGB32);
    frame.fill(kAccent);
    QPainter p(&frame);
    for (int bar = 0; bar < 3; ++bar) {
      // Each bar lags the previous one by 2.7 frames. Eight frames make one full period, so the
      // animation loops without a jump.
      const double phase = (f + bar * 2.7) * 2 * M_PI / 8;
      // The height stays between 3 and 11 px of the 12-px frame. Frame 0, bar 1: phase = 2.7·2π/8
      // ≈ 2.12, sin ≈ 0.85, so the height is 3 + lround(7.41) = 10.
      const int h = 3 + static_cast<int>(std::lround(4 + 4 * std::sin(phase)));
      p.fillRect(QRect(1 + bar * 4, 12 - h, 2, h), Qt::white);
    }
    p.end();
    s.Put(frame, QPoint(150 + 13 * f, 170));
  }
  // This order must match the Ofs numbers of MenuIcons in kInterface. For example, Ofs 0
  // (Application.OpenPlayPause) is Play and Ofs 8 (Application.Exit) is Close.
  const TIcon icons[] = {TIcon::Play,     TIcon::Prev, TIcon::Next,  TIcon::Eject, TIcon::FullScreen,
                         TIcon::Minimize, TIcon::Pin,  TIcon::About, TIcon::Close};
  for (int i = 0; i < 9; ++i) {
    QImage cell(16, 16, QImage::Format_RGB32);
    // The glyph is antialiased against this light ground. KeyOut is then given that ground
    // together with kKey, for the Icons Area whose Mask is the key colour.
    cell.fill(Rgb(0xF3F3F3));
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing);
    DrawIcon(p, icons[i], QRectF(2, 2, 12, 12), kText);
    p.end();
    KeyOut(cell, Rgb(0xF3F3F3), kKey);
    s.Put(cell, QPoint(150 + 17 * i, 190));
  }
}

// Every Area's Pos, Size and Repeat count must agree with the offsets drawn above. Repeated cells
// step by their size plus one pixel. Control Pos and Size values below that are negative are
// written the same way as the positive ones and are read by the skin framework.
const char* kInterface = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<SKIN>
  <COLOR id="Ground" RGB="#EAF1FB"/>
  <COLOR id="Page" RGB="#FFFFFF"/>
  <COLOR id="Accent" RGB="#1F5FBF"/>
  <COLOR id="Display" RGB="#1B1F24"/>
  <FONT id="Title" Type="System" Family="DejaVu Sans" Size="9" Style="Bold"/>
  <FONT id="Body" Type="System" Family="DejaVu Sans" Size="9"/>
  <FONT id="Small" Type="System" Family="DejaVu Sans" Size="8"/>
  <IMAGE id="Sheet" file="compact.bmp">
    <Area id="Frame" Pos="0,0" Size="40,40" Resize="Split" Center="20,20" Mask="Color,#FF00FF"/>
    <Area id="Caption" Pos="41,0" Size="24,30" Repeat="2,1" Resize="Split" Center="12,15" Mask="Color,#FF00FF"/>
    <Area id="Bottom" Pos="91,0" Size="40,8" Resize="Split" Center="20,2" Mask="Color,#FF00FF"/>
    <Area id="Minimize" Pos="0,41" Size="24,22" Repeat="4,1"/>
    <Area id="Close" Pos="0,64" Size="24,22" Repeat="4,1"/>
    <Area id="Prev" Pos="0,87" Size="34,34" Repeat="4,1"/>
    <Area id="Next" Pos="0,122" Size="34,34" Repeat="4,1"/>
    <Area id="Open" Pos="0,157" Size="34,34" Repeat="4,1"/>
    <Area id="Full" Pos="0,192" Size="34,34" Repeat="4,1"/>
    <Area id="Play" Pos="150,220" Size="34,34" Repeat="4,2"/>
    <Area id="Check" Pos="150,41" Size="72,24" Repeat="4,2" Resize="Split" Center="60,12"/>
    <Area id="Rows" Pos="150,100" Size="10,14" Repeat="2,1" Resize="Stretch"/>
    <Area id="Marks" Pos="150,120" Size="12,12" Repeat="3,1" Mask="Color,#FF00FF"/>
    <Area id="Track" Pos="200,100" Size="40,20" Resize="Split" Center="20,10"/>
    <Area id="Knob" Pos="250,100" Size="14,14" Repeat="2,1" Mask="Color,#FF00FF"/>
    <Area id="Thumb" Pos="290,100" Size="6,30" Mask="Color,#FF00FF"/>
    <Area id="Tab" Pos="150,140" Size="24,26" Repeat="3,1" Resize="Split" Center="12,5"/>
    <Area id="TabN" Pos="230,140" Size="20,22" Repeat="2,1" Resize="Split" Center="10,3"/>
    <Area id="TabS" Pos="272,140" Size="20,22" Resize="Split" Center="10,3"/>
    <Area id="Group" Pos="300,140" Size="30,30" Resize="Split" Center="15,15"/>
    <Area id="Meter" Pos="150,170" Size="12,12" Repeat="8,1"/>
    <Area id="Icons" Pos="150,190" Size="16,16" Repeat="9,1" Mask="Color,#FF00FF"/>
  </IMAGE>
  <ICONS id="MenuIcons" src="Sheet.Icons">
    <ICON Ofs="0" link="Application.OpenPlayPause"/>
    <ICON Ofs="1" link="PlayList.Prev"/>
    <ICON Ofs="2" link="PlayList.Next"/>
    <ICON Ofs="3" link="PlayList.OpenFiles"/>
    <ICON Ofs="4" link="Video.FullScreen"/>
    <ICON Ofs="5" link="GUI.Minimize"/>
    <ICON Ofs="6" link="GUI.StayOnTop"/>
    <ICON Ofs="7" link="Application.About"/>
    <ICON Ofs="8" link="Application.Exit"/>
  </ICONS>
  <MENU id="MainMenu">
    <Play Link="Compact.Menu.Play">
      <Item Link="Application.OpenPlayPause"/>
      <Item Link="PlayList.Prev"/>
      <Item Link="PlayList.Next"/>
      <Line/>
      <Item Link="PlayList.OpenFiles"/>
    </Play>
    <View Link="Compact.Menu.View">
      <Item Link="Video.FullScreen"/>
      <Item Link="GUI.StayOnTop"/>
      <Item Link="GUI.Minimize"/>
      <Line/>
      <Item Link="GUI.ShowWindow(Preferences)"/>
    </View>
    <Help Link="Compact.Menu.Help">
      <Item Link="Application.Help"/>
      <Item Link="Application.About"/>
      <Line/>
      <Item Link="Application.Exit"/>
    </Help>
  </MENU>
  <MACROS id="Macros" do1="Application.OpenPlayPause"/>
  <TGROUP id="WindowButtons" Size="50,22">
    <BUTTON id="btMinimize" Pos="0,0" Size="24,22" BG="Sheet.Minimize" Link="GUI.Minimize" Hint="Minimize"/>
    <BUTTON id="btClose" Pos="25,0" Size="24,22" BG="Sheet.Close" Link="Application.Exit" Hint="Close"/>
  </TGROUP>
  <WINDOW id="Main" Size="420,330" MinSize="360,300" Resizer="4" BG="Sheet.Frame" BGColor="Ground" Font="Body" Popup="MainMenu">
    <CAPTION id="Caption" Pos="1,1" Size="-1,30" BG="Sheet.Caption" BGColor="Accent,Accent">
      <ANIMATION Name="Meter" Pos="12,9" Size="12,12" Sequence="Sheet.Meter"/>
      <TEXT Link="App.Title" Pos="32,7" Size="-60,16" Font="Title" FGColor="#FFFFFF"/>
      <GROUP group="WindowButtons" id="WindowButtons" Pos="-54,4"/>
    </CAPTION>
    <MENUBAR Menu="MainMenu" Pos="4,32" Size="-4,22" BGColor="Ground"/>
    <TIMESLIDER Link="Player.Position" Pos="12,58" Size="-12,30" Bar="Sheet.Thumb" FillColor="#CFE0F7" BGColor="Page" Font="Small"/>
    <BUTTON id="btPrev" Pos="12,96" Size="34,34" BG="Sheet.Prev" Link="PlayList.Prev" Hint="Previous"/>
    <BUTTON id="btPlay" Pos="50,96" Size="34,34" BG="Sheet.Play" Link="Application.OpenPlayPause" Hint="Play / Pause"/>
    <BUTTON id="btNext" Pos="88,96" Size="34,34" BG="Sheet.Next" Link="PlayList.Next" Hint="Next"/>
    <BUTTON id="btOpen" Pos="134,96" Size="34,34" BG="Sheet.Open" Link="PlayList.OpenFiles" Hint="Open files"/>
    <BUTTON id="btFull" Pos="172,96" Size="34,34" BG="Sheet.Full" Link="Video.FullScreen" Hint="Full screen"/>
    <CHECKBOX Link="Audio.Mute" Pos="-182,101" Size="72,24" BG="Sheet.Check" Indent="24"/>
    <SLIDER Link="Audio.Volume" Pos="-106,103" Size="94,20" BG="Sheet.Track" Bar="Sheet.Knob" Hint="Volume"/>
    <TABS Link="Compact.Pages" Pos="12,138" Size="-12,26" Tabs="Sheet.Tab" Margins="0"/>
    <PAGES Link="Compact.Pages" Pos="12,164" Size="-12,-14" BGColor="Page">
      <PANEL id="Compact.Page.Sound">
        <GROUPBOX Link="Compact.Sound" Pos="8,6" Size="170,-8" BG="Sheet.Group">
          <RADIOLIST Link="Audio.Mute" Pos="10,22" Size="150,30" CellBG="Sheet.Rows" Icons="Sheet.Marks" Font="Small"/>
        </GROUPBOX>
        <DIAGRAM Link="Audio.Volume" Pos="188,12" Size="-8,-8" BGColor="Display" Hint="Volume, one sample a second"/>
      </PANEL>
      <PANEL id="Compact.Page.Notes">
        <TEXT Pos="8,8" Size="-8,32" Font="Small" FGColor="#5F6B7A" Text="Notes stay here while the skin shows.&#13;&#10;The link opens the project's page."/>
        <EDIT Link="Compact.Note" Pos="8,44" Size="-8,22" BGColor="Ground" text=""/>
        <LINK URL="https://zelvar.org/" Pos="8,74" Size="-8,18"/>
      </PANEL>
      <PANEL id="Compact.Page.More">
        <TABS2 Link="Compact.More" Pos="8,6" Size="-140,22" TabN="Sheet.TabN" TabS="Sheet.TabS"/>
        <PAGES Link="Compact.More" Pos="8,30" Size="-140,-8">
          <TEXT id="Keys" Font="Small" Text="Space  play / pause&#13;&#10;Ctrl+O  open files&#13;&#10;Wheel  volume"/>
          <TEXT id="Skin" Font="Small" Text="Compact: a skin of the&#13;&#10;Zelvar project, drawn&#13;&#10;by its art generator."/>
        </PAGES>
        <LISTBOX Link="Compact.More" Pos="-128,6" Size="120,-8" BGColor="Display"/>
      </PANEL>
    </PAGES>
    <RESIZER Align="BOTTOM" Size="0,8" BG="Sheet.Bottom"/>
  </WINDOW>
</SKIN>
)XML";

} // namespace

std::string DrawCompactSkin() {
  // TSheet starts entirely key colour. Each Draw function writes only its own region of the sheet.
  TSheet s;
  DrawWindowParts(s);
  DrawButtons(s);
  DrawCheckBox(s);
  DrawChoosers(s);
  DrawTabsAndBoxes(s);
  DrawFramesAndIcons(s);
  // The bitmap is stored under "compact.bmp", the file name that IMAGE id="Sheet" in kInterface
  // refers to.
  return zv::WriteStoredZip({{"interface.xml", kInterface}, {"compact.bmp", ToBmp(s.img)}});
}

} // namespace art
