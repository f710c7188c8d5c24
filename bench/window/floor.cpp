// What an SDL2 window costs by itself on this display, the floor under the show's figures:
//   floor idle          waits for events and does nothing else
//   floor put RATE      wakes RATE times a second, looks at its events and puts one 40x40
//                       rectangle of its window surface through SDL (shared memory and XSync)
//   floor wake RATE     wakes RATE times a second and looks at its events, drawing nothing
// Built and run by floor.sh; ends at SIGTERM.
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile std::sig_atomic_t stop = 0;

long long monoUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const bool idle = std::strcmp(argv[1], "idle") == 0;
    const bool put = std::strcmp(argv[1], "put") == 0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 70.0;
    std::signal(SIGTERM, [](int) { stop = 1; });
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1088, 816, 0);
    if (window == nullptr) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    const long long startUs = monoUs();
    const auto periodUs = static_cast<long long>(1e6 / rate);
    for (long long n = 1; !stop; ++n) {
        if (idle) {
            SDL_WaitEventTimeout(nullptr, 250);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            continue;
        }
        const long long wakeUs = startUs + n * periodUs;
        const timespec at{static_cast<time_t>(wakeUs / 1000000), static_cast<long>(wakeUs % 1000000 * 1000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (!put) continue;
        SDL_Rect r{static_cast<int>(n * 3 % 1000), 300, 40, 40};
        SDL_FillRect(surface, &r, static_cast<Uint32>(n * 12345));
        SDL_UpdateWindowSurfaceRects(window, &r, 1);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
