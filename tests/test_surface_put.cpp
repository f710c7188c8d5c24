/*
 * Checks a partial window update by reading the window back from the X server. SDL first presents
 * a black surface; the surface is then repainted without being presented, so whatever differs from
 * black in the readback came from the put alone. The comparison needs the window to be viewable
 * before anything is drawn.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/window/SurfacePut.h"
#include "support/X11WindowTest.h"

// After Xlib's own header.
#include <X11/Xutil.h>

namespace {

class SurfacePut : public X11WindowTest {};

constexpr int kWidth = 200;
constexpr int kHeight = 150;

Uint32& pixelAt(SDL_Surface* surface, int x, int y) {
    // The pitch counts bytes, so the row offset is added before the cast; the factor 4 holds only
    // for the four-byte pixels the test asserts.
    return *reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4);
}

// On a real X display (tests/window/on_display.sh gives it one): a small change put without
// SDL is on the window exactly as the surface holds it, with nothing around it, and a large one
// is left to SDL.
TEST_F(SurfacePut, PutsExactlyTheRectanglesOfTheSurfaceAndLeavesLargeOnesToSdl) {
    ASSERT_NO_FATAL_FAILURE(open("surface-put", kWidth, kHeight));
    Display* display = display_;
    const Window window = window_;
    SDL_Window* sdlWindow = sdlWindow_;
    XWindowAttributes attributes;
    // XGetImage fails on a window that is not viewable, so this waits up to 500 times 10 ms,
    // pumping events meanwhile. The state is read only after a query that succeeded.
    for (int i = 0; i < 500 && (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable); ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    ASSERT_EQ(attributes.map_state, IsViewable);

    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    ASSERT_EQ(SDL_UpdateWindowSurface(sdlWindow), 0) << SDL_GetError();

    const SDL_Rect changed{37, 25, 11, 7};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= changed.x && x < changed.x + changed.w && y >= changed.y && y < changed.y + changed.h;
            // Inside, every pixel differs in every channel; outside, red that must not be put.
            pixelAt(surface, x, y) = inside ? SDL_MapRGB(surface->format, static_cast<Uint8>(x * 5), static_cast<Uint8>(y * 9),
                                                         static_cast<Uint8>(x + y))
                                            : SDL_MapRGB(surface->format, 255, 0, 0);
        }
    }
    rt::SurfacePut put(sdlWindow);
    put.attach(surface);
    ASSERT_TRUE(put.put({changed}));

    XImage* shown = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= changed.x && x < changed.x + changed.w && y >= changed.y && y < changed.y + changed.h;
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(static_cast<Uint32>(XGetPixel(shown, x, y)), surface->format, &r, &g, &b);
            // Outside the rectangle the expected colour stays at these zeros, the black SDL
            // presented, so red from the surface counts as wrong.
            Uint8 er = 0, eg = 0, eb = 0;
            if (inside) SDL_GetRGB(pixelAt(surface, x, y), surface->format, &er, &eg, &eb);
            if (r != er || g != eg || b != eb) ++wrong;
        }
    }
    XDestroyImage(shown);
    EXPECT_EQ(wrong, 0) << "pixels of the window that are not what the surface holds in the rectangle, or black beside it";

    EXPECT_FALSE(put.put({SDL_Rect{0, 0, kWidth, kHeight}})) << "a whole window of pixels goes through SDL's shared memory";
    put.attach(nullptr);
    // The same rectangle was accepted above, so only the detached surface can account for this
    // refusal.
    EXPECT_FALSE(put.put({changed})) << "no surface to put from";
}

}  // namespace
