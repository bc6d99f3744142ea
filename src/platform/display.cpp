/*
 * Reads the display environment for Qt: it picks the offscreen platform when no display is set,
 * reports the primary screen's facts, and asks the X server whether the window manager shows a
 * window in full screen. The X queries all go through X11Connection, which reuses Qt's own XCB
 * connection, so on Wayland or offscreen they answer false. The atoms are interned once and kept
 * for the life of the process.
 */
#include "platform/display.h"

#include "core/text_util.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace zv {

void ChooseQtPlatform() {
  // An empty variable counts as unset, so DISPLAY="" with no WAYLAND_DISPLAY still leads to
  // offscreen.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // A platform the user chose is never overridden.
  if (set("QT_QPA_PLATFORM"))
    return;
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TScreenFacts QtScreenFacts() {
  TScreenFacts f;
  if (!qGuiApp)
    return f;
  const QList<QScreen*> screens = QGuiApplication::screens();
  f.monitors = static_cast<int>(screens.size());
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    // Logical size times the pixel ratio gives device pixels: 1280x720 at ratio 2 reports
    // 2560x1440.
    QSize size = s->size() * s->devicePixelRatio();
    f.width = size.width();
    f.height = size.height();
    f.depth = s->depth();
    // Half-even rounding: 59.5 Hz reports 60, and 60.5 Hz also reports 60.
    f.refresh = static_cast<int>(RoundHalfEven(s->refreshRate()));
  }
  return f;
}

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != "xcb")
    return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

namespace {
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  // only_if_exists is 0, so the server creates the atom if no client has yet. A failed request
  // yields 0.
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}
} // namespace

namespace {
// Whether the window's atom-list property holds `wanted`.
bool AtomListHolds(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
  bool found = false;
  if (r) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    // The value length is in bytes, four per atom.
    for (int i = 0, n = xcb_get_property_value_length(r) / 4; i < n && !found; ++i)
      found = atoms[i] == wanted;
    std::free(r);
  }
  return found;
}

xcb_atom_t FullScreenAtom(xcb_connection_t* c) {
  // Interned on the first call only; later calls reuse it whatever connection they pass.
  static const xcb_atom_t full = InternAtom(c, "_NET_WM_STATE_FULLSCREEN");
  return full;
}
} // namespace

bool WindowManagerFullScreen(unsigned long window) {
  xcb_connection_t* c = X11Connection();
  if (!c)
    return false;
  static const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
  return AtomListHolds(c, static_cast<xcb_window_t>(window), state, FullScreenAtom(c));
}

bool WindowManagerShowsFullScreen() {
  xcb_connection_t* c = X11Connection();
  if (!c)
    return false;
  static const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK"),
                          supported = InternAtom(c, "_NET_SUPPORTED");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // A window manager that runs keeps its check window; one that ended may leave its list behind.
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t wm = XCB_NONE;
  // Only a value of exactly one window id is taken. Anything else leaves XCB_NONE and answers
  // false.
  if (r && xcb_get_property_value_length(r) == 4)
    std::memcpy(&wm, xcb_get_property_value(r), 4);
  std::free(r);
  if (wm == XCB_NONE)
    return false;
  // A window that no longer exists makes the request fail and the reply null.
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, wm), nullptr);
  const bool alive = a != nullptr;
  std::free(a);
  return alive && AtomListHolds(c, root, supported, FullScreenAtom(c));
}

} // namespace zv
