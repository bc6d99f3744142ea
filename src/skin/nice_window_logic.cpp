/*
 * Holds the plain geometry behind skin windows and buttons: classifying a point against a resizing
 * border, snapping a moved or sized rectangle to the work area when an edge comes within a
 * fiftieth of the screen width, keeping a minimum size, and indexing a button's image pack.
 * Nothing here touches a widget; TSkinForm hands it plain rectangles.
 */
#include "skin/nice_window_logic.h"

#include <cstdlib>

namespace zv {

namespace {
// Strictly less, so a distance of 0 is never near.
bool Near(int a, int b, int d) { return std::abs(a - b) < d; }
bool DragsLeft(TNiceHit e) { return e == TNiceHit::Left || e == TNiceHit::TopLeft || e == TNiceHit::BottomLeft; }
bool DragsRight(TNiceHit e) { return e == TNiceHit::Right || e == TNiceHit::TopRight || e == TNiceHit::BottomRight; }
bool DragsTop(TNiceHit e) { return e == TNiceHit::Top || e == TNiceHit::TopLeft || e == TNiceHit::TopRight; }
bool DragsBottom(TNiceHit e) {
  return e == TNiceHit::Bottom || e == TNiceHit::BottomLeft || e == TNiceHit::BottomRight;
}
} // namespace

TNiceHit NiceFormHitTest(TPoint at, TPoint size, int border) {
  // E.g. border 4 and height 100: rows 0-3 are top and 96-99 bottom; with border 0 no point inside
  // the window is on an edge. Corners win over sides.
  const bool top = at.y<border, bottom = at.y> size.y - border - 1;
  const bool left = at.x<border, right = at.x> size.x - border - 1;
  if (top)
    return left ? TNiceHit::TopLeft : right ? TNiceHit::TopRight : TNiceHit::Top;
  if (bottom)
    return left ? TNiceHit::BottomLeft : right ? TNiceHit::BottomRight : TNiceHit::Bottom;
  return left ? TNiceHit::Left : right ? TNiceHit::Right : TNiceHit::Client;
}

TRect SnapNiceFormMove(TRect f, TRect work, int screenWidth) {
  // E.g. a screen 1920 wide snaps within 38 pixels.
  const int d = screenWidth / 50;
  // Moves keep the size; left is tried before right and top before bottom, so a window near both
  // sides ends on the right or bottom one.
  if (Near(f.left, work.left, d))
    f = f.Moved(work.left - f.left, 0);
  if (Near(f.top, work.top, d))
    f = f.Moved(0, work.top - f.top);
  if (Near(f.right, work.right, d))
    f = f.Moved(work.right - f.right, 0);
  if (Near(f.bottom, work.bottom, d))
    f = f.Moved(0, work.bottom - f.bottom);
  return f;
}

TRect SizeNiceForm(TRect r, TNiceHit edge, TRect work, int screenWidth, TPoint minimum) {
  const int d = screenWidth / 50;
  // Only the dragged edges snap, so snapping changes the size rather than moving the window.
  if (DragsLeft(edge) && Near(r.left, work.left, d))
    r.left = work.left;
  if (DragsRight(edge) && Near(r.right, work.right, d))
    r.right = work.right;
  if (DragsTop(edge) && Near(r.top, work.top, d))
    r.top = work.top;
  if (DragsBottom(edge) && Near(r.bottom, work.bottom, d))
    r.bottom = work.bottom;
  // The minimum is applied after snapping and wins over it; e.g. dragging the left edge to a width
  // of 30 with a minimum of 50 sets left to right - 50.
  if (r.Width() < minimum.x) {
    if (DragsLeft(edge))
      r.left = r.right - minimum.x;
    else
      r.right = r.left + minimum.x;
  }
  if (r.Height() < minimum.y) {
    if (DragsTop(edge))
      r.top = r.bottom - minimum.y;
    else
      r.bottom = r.top + minimum.y;
  }
  return r;
}

int NiceButtonImage(int state, bool hovered, bool pressed, bool enabled) {
  // E.g. state 2, hovered and pressed, enabled: 8 + 2 = 10; disabled gives 4 x state + 3 whatever
  // the pointer does.
  return 4 * state + (enabled ? (hovered ? 1 : 0) + (pressed ? 1 : 0) : 3);
}

} // namespace zv
