#include "runtime/window/WindowIcon.h"

// Drawn from the logo at build time by tools/make_icon.
#include "runtime/window/WindowIconPixels.h"

namespace rt {

void setWindowIcon(SDL_Window* window) {
    // SDL only reads the pixels: it copies them into the window manager's property.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(WINDOW_ICON.data()), WINDOW_ICON_SIZE,
                                                           WINDOW_ICON_SIZE, 32, WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace rt
