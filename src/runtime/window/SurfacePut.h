#pragma once

#include <SDL.h>

#include <vector>

namespace rt {

// Small changes of the window's surface put on its X11 window without a wait. SDL puts its
// surface through shared memory and then waits for the X server's answer (XSync), since it may
// not draw over memory the server still reads: a second wake-up of the show for every picture.
// A change of a few kilobytes goes in the request itself instead, which Xlib has copied when it
// returns: there is nothing to wait for. Larger changes, and a surface that is not the X
// window's own 32-bit pixels, stay SDL's.
class SurfacePut {
public:
    explicit SurfacePut(SDL_Window* window);
    ~SurfacePut();
    SurfacePut(const SurfacePut&) = delete;
    SurfacePut& operator=(const SurfacePut&) = delete;

    // The window's surface the rectangles come from, as SDL_GetWindowSurface gave it; nullptr: none.
    void attach(const SDL_Surface* surface);
    // Puts the rectangles and sends them on; false: not put, for SDL to upload.
    bool put(const std::vector<SDL_Rect>& rects);

private:
    void release();

    void* display_ = nullptr;  // the X11 Display SDL opened
    unsigned long window_ = 0;
    void* visual_ = nullptr;
    int depth_ = 0;
    void* gc_ = nullptr;
    void* image_ = nullptr;  // an XImage over the surface's pixels, which it does not own
    const SDL_Surface* surface_ = nullptr;
};

}  // namespace rt
