#include "runtime/window/SurfacePut.h"

#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <cstddef>

#include "runtime/window/LostDisplay.h"

namespace rt {
namespace {

// Up to this many bytes of pixels a picture goes in the request; more goes through SDL's shared
// memory, where copying it into the connection would cost more than the wait.
constexpr std::size_t kLargestPutBytes = 64 * 1024;

}  // namespace

SurfacePut::SurfacePut(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
    display_ = display;
    window_ = info.info.x11.window;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    gc_ = XCreateGC(display, window_, 0, nullptr);
#else
    (void)window;
#endif
}

SurfacePut::~SurfacePut() {
    release();
#ifdef SDL_VIDEO_DRIVER_X11
    // Freeing a GC waits for no answer: on a lost display too, where the request goes nowhere.
    if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
#endif
}

void SurfacePut::release() {
#ifdef SDL_VIDEO_DRIVER_X11
    if (image_ != nullptr) {
        auto* image = static_cast<XImage*>(image_);
        // The pixels are SDL's.
        image->data = nullptr;
        XDestroyImage(image);
    }
#endif
    image_ = nullptr;
    surface_ = nullptr;
}

void SurfacePut::attach(const SDL_Surface* surface) {
    // A surface made again after a resize may come back at the same address: always made anew.
    release();
#ifdef SDL_VIDEO_DRIVER_X11
    if (gc_ == nullptr || surface == nullptr || surface->format->BytesPerPixel != 4 || (depth_ != 24 && depth_ != 32)) return;
    XImage* image = XCreateImage(static_cast<Display*>(display_), static_cast<Visual*>(visual_), static_cast<unsigned>(depth_),
                                 ZPixmap, 0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                                 static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (image == nullptr) return;
    if (image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    // The surface's pixels are in the host's byte order, as SDL's own image says.
    image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    image_ = image;
    surface_ = surface;
#else
    (void)surface;
#endif
}

bool SurfacePut::put(const std::vector<SDL_Rect>& rects) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (image_ == nullptr || displayLost()) return false;
    std::size_t bytes = 0;
    for (const SDL_Rect& r : rects) bytes += static_cast<std::size_t>(std::max(r.w, 0)) * static_cast<std::size_t>(std::max(r.h, 0)) * 4;
    if (bytes > kLargestPutBytes) return false;
    auto* display = static_cast<Display*>(display_);
    auto* image = static_cast<XImage*>(image_);
    for (const SDL_Rect& r : rects) {
        const int x0 = std::max(r.x, 0);
        const int y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, surface_->w);
        const int y1 = std::min(r.y + r.h, surface_->h);
        if (x1 <= x0 || y1 <= y0) continue;
        XPutImage(display, window_, static_cast<GC>(gc_), image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                  static_cast<unsigned>(y1 - y0));
    }
    XFlush(display);
    return true;
#else
    (void)rects;
    return false;
#endif
}

}  // namespace rt
