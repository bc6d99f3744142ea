#include "platform/x11_picture_surface.h"

#include "platform/display.h"

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace zv {

namespace {
constexpr int kLargest = 8192;             // pictures larger than this on a side go the usual way
constexpr size_t kGrain = size_t{1} << 20; // the segment grows by whole mebibytes

// Whether pictures of 32 bits a pixel, blue first in memory, are what the server takes for a window
// of this depth.
bool TakesBgrx(xcb_connection_t* c, uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (!setup || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
    return false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth)
      return f.data->bits_per_pixel == 32;
  return false;
}
} // namespace

struct TX11PictureSurface::TState {
  xcb_connection_t* c = nullptr;
  uint32_t window = 0;
  bool windowUsable = false;
  bool refused = false; // the server would not share memory: nothing is tried again
  uint8_t depth = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t seg = 0;
  unsigned char* bits = nullptr;
  size_t bytes = 0;
  // The last put and the round trip behind it: once that is answered, the server is done with the
  // shared memory.
  bool pending = false;
  xcb_void_cookie_t put{};
  xcb_get_input_focus_cookie_t sync{};

  // Waits for the last put; false when the server refused it.
  bool Settle() {
    if (!pending)
      return true;
    pending = false;
    std::free(xcb_get_input_focus_reply(c, sync, nullptr));
    if (xcb_generic_error_t* e = xcb_request_check(c, put)) {
      std::free(e);
      return false;
    }
    return true;
  }
  void DropSegment() {
    if (!bits)
      return;
    xcb_shm_detach(c, seg);
    shmdt(bits);
    bits = nullptr;
    bytes = 0;
  }
  void DropGc() {
    if (gc)
      xcb_free_gc(c, gc);
    gc = 0;
  }
};

std::unique_ptr<TX11PictureSurface> TX11PictureSurface::Open() {
  xcb_connection_t* c = X11Connection();
  if (!c || xcb_connection_has_error(c))
    return nullptr;
  // Memory is shared only with a server on this machine: over a network the server would look
  // for the segment on its own machine.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.ss_family != AF_UNIX)
    return nullptr;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
  if (!ext || !ext->present)
    return nullptr;
  xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  if (!version)
    return nullptr;
  std::free(version);
  auto s = std::make_unique<TState>();
  s->c = c;
  return std::unique_ptr<TX11PictureSurface>(new TX11PictureSurface(std::move(s)));
}

TX11PictureSurface::TX11PictureSurface(std::unique_ptr<TState> state) : s_(std::move(state)) {}

TX11PictureSurface::~TX11PictureSurface() {
  s_->Settle();
  s_->DropSegment();
  s_->DropGc();
  xcb_flush(s_->c);
}

bool TX11PictureSurface::Prepare(uint32_t window, size_t bytes) {
  TState& s = *s_;
  if (window != s.window) {
    s.DropGc();
    s.window = window;
    s.windowUsable = false;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(s.c, xcb_get_geometry(s.c, window), nullptr);
    if (g && TakesBgrx(s.c, g->depth)) {
      s.depth = g->depth;
      s.gc = xcb_generate_id(s.c);
      const uint32_t noExposures = 0;
      xcb_generic_error_t* e =
          xcb_request_check(s.c, xcb_create_gc_checked(s.c, s.gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures));
      s.windowUsable = !e;
      if (e) {
        std::free(e);
        s.gc = 0;
      }
    }
    std::free(g);
  }
  if (!s.windowUsable)
    return false;
  if (bytes <= s.bytes && bytes * 4 >= s.bytes)
    return true;
  s.DropSegment();
  const size_t size = (bytes + kGrain - 1) / kGrain * kGrain;
  const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0)
    return false;
  void* at = shmat(id, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const xcb_shm_seg_t seg = xcb_generate_id(s.c);
  xcb_generic_error_t* e = xcb_request_check(s.c, xcb_shm_attach_checked(s.c, seg, static_cast<uint32_t>(id), 0));
  // Attached or not, the segment goes when the last of the two lets it go.
  shmctl(id, IPC_RMID, nullptr);
  if (e) {
    std::free(e);
    shmdt(at);
    s.refused = true;
    return false;
  }
  s.seg = seg;
  s.bits = static_cast<unsigned char*>(at);
  s.bytes = size;
  return true;
}

bool TX11PictureSurface::Put(uint32_t window, int x, int y, int width, int height, const TDraw& draw) {
  TState& s = *s_;
  if (s.refused || !window || width <= 0 || height <= 0 || width > kLargest || height > kLargest || x < -kLargest ||
      y < -kLargest || x > kLargest || y > kLargest || xcb_connection_has_error(s.c))
    return false;
  if (!s.Settle()) {
    s.window = 0; // refused (the window went away): asked about again before the next put
    return false;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (!Prepare(window, bytes) || !draw(s.bits, width * 4, width, height))
    return false;
  s.put =
      xcb_shm_put_image_checked(s.c, window, s.gc, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0,
                                static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<int16_t>(x),
                                static_cast<int16_t>(y), s.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.seg, 0);
  s.sync = xcb_get_input_focus(s.c);
  s.pending = true;
  xcb_flush(s.c);
  return true;
}

} // namespace zv
