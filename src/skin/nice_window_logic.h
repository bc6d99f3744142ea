#pragma once

// The rules the model-bound skins' windows and buttons follow, kept apart from the widgets: where
// a point of a borderless window resizes it, how a moved or sized window snaps to the work area and
// keeps its minimum size, and which of a button's images shows.
#include "core/system_helper.h"
#include "skin/bitmap32.h"

namespace zv {

enum class TNiceHit { Client, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// A point of a window of the given size, `border` pixels of resizing edge all round.
TNiceHit NiceFormHitTest(TPoint at, TPoint size, int border);

// A moved window: each edge within a fiftieth of the screen's width of the work area's edge is put
// on it.
TRect SnapNiceFormMove(TRect form, TRect workArea, int screenWidth);

// A window sized by dragging `edge`: the dragged edges snap to the work area as a move does, then
// a width or height below the minimum is restored by moving the dragged edge (the right or bottom
// one when the left or top is not dragged).
TRect SizeNiceForm(TRect proposed, TNiceHit edge, TRect workArea, int screenWidth, TPoint minimum);

// The image of a button's pack: 4 x state, then 0 plain, 1 hovered or pressed, 2 both, 3 disabled.
int NiceButtonImage(int state, bool hovered, bool pressed, bool enabled);

} // namespace zv
