#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zv {

// Puts pictures straight into a part of an X window through memory shared with the X server
// (MIT-SHM), from any thread, on the application's own X connection: what the program sends there
// before and after reaches the server in the same order, so a paint of the window's own that comes
// later covers the picture and one that came earlier is covered by it.
class TX11PictureSurface {
public:
  // None where the application does not run on X11 or the server shares no memory with it (a
  // remote display).
  static std::unique_ptr<TX11PictureSurface> Open();
  ~TX11PictureSurface();
  TX11PictureSurface(const TX11PictureSurface&) = delete;
  TX11PictureSurface& operator=(const TX11PictureSurface&) = delete;

  // A 32-bit picture of width x height pixels, which `draw` writes (rows `stride` bytes apart), put
  // at (x, y) of the window. False when it could not be drawn or put: the caller shows the picture
  // its usual way.
  using TDraw = std::function<bool(unsigned char* bits, int stride, int width, int height)>;
  bool Put(uint32_t window, int x, int y, int width, int height, const TDraw& draw);

private:
  struct TState;
  explicit TX11PictureSurface(std::unique_ptr<TState> state);
  bool Prepare(uint32_t window, size_t bytes);
  std::unique_ptr<TState> s_;
};

} // namespace zv
