#include "runtime/window/WindowBackend.h"

#include <SDL.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "runtime/ProgramExit.h"
#include "runtime/StopSignals.h"
#include "runtime/host/Capture.h"
#include "runtime/host/Png.h"
#include "runtime/host/VideoRecorder.h"
#include "runtime/sound/AudioControl.h"
#include "runtime/window/KeyMap.h"
#include "runtime/window/MonotonicClock.h"
#include "runtime/window/Typematic.h"
#include "runtime/window/WindowPresenter.h"

namespace rt {
namespace {

// Taken before main runs: the start of the program as near as it can be seen.
const std::uint64_t programStartUs = monotonicUs();

// The VGA's frame: pictures are shown at most this often, on this grid.
constexpr std::uint64_t kFrameUs = 1'000'000'000ull / pc::kFramesPerSecondTimes1000;
// Host events are looked at no more often than this, unless a held key's repeat or a
// recorded frame is due: a key comes at most 8 ms later than it could, about half a
// VGA frame. Each look reads the display connection; at every one of the show's short
// Delays that was a third of the window's cost in the pong game.
constexpr std::uint64_t kPumpIntervalUs = 8000;
// A show that has not waited for this long is busy: it gets its pictures without waiting.
constexpr std::uint64_t kBusyShowUs = 50'000;
// Drawing inside a Delay stops this long before its end.
constexpr std::uint64_t kPresentMarginUs = 150;
// Waiting for a key, the window looks at the stop signals at least this often.
constexpr std::uint64_t kLongestQuietWaitUs = 250'000;
// The default window: the largest 4:3 within this share of the desktop.
constexpr int kDesktopSharePercent = 85;
constexpr int kFallbackWidth = 960;
constexpr int kFallbackHeight = 720;
constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;

void sleepUntilUs(std::uint64_t wakeUs) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(wakeUs / 1'000'000);
    at.tv_nsec = static_cast<long>(wakeUs % 1'000'000 * 1000);
    // A signal ends the sleep early; the caller looks at the time and the stop flag again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

// The show reads keys, never text, so the X input method SDL opens for the
// user's locale is of no use to it; in a UTF-8 locale Xlib first parses the
// whole compose table, which made up half of the start-up. In the C locale it
// has next to nothing to read. The locale is the environment's again at once.
bool initVideoInCLocale() {
    const char* was = std::getenv("LC_ALL");
    const std::optional<std::string> saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    setenv("LC_ALL", "C", 1);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (saved) {
        setenv("LC_ALL", saved->c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    return ok;
}

}  // namespace

struct WindowBackend::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowPresenter> presenter;
    host::Options options;
    AudioControl* audio = nullptr;
    host::VideoRecorder* recorder = nullptr;

    std::uint64_t startUs = 0;  // monotonic
    std::uint64_t pausedUs = 0;
    std::uint64_t lastPumpUs = 0;
    std::uint64_t urgentUs = 0;  // a held key's repeat or a recorded frame is due
    bool toldAudioGone = false;
    std::uint64_t nextFrameUs = 0;
    std::uint64_t lastWaitEndUs = 0;
    Typematic typematic;
    bool pauseRequested = false;
    bool paused = false;
    bool muted = false;
    bool fullscreen = false;
    std::string title;
    PresentStats stats;

    ~Impl() {
        presenter.reset();
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::uint64_t showUs(std::uint64_t monoUs) const { return monoUs - startUs - pausedUs; }
    std::uint64_t monoOf(std::uint64_t showTimeUs) const { return showTimeUs + startUs + pausedUs; }

    // early: ahead of the frame it stands for, which falls due before the show can draw again.
    void present(pc::Pc& pc, std::uint64_t monoUs, std::uint64_t limitUs = WindowPresenter::kNoLimit, bool early = false);
    void pump(pc::Pc& pc, std::uint64_t monoUs);
    void handle(pc::Pc& pc, const SDL_Event& event);
    void keyDown(pc::Pc& pc, const SDL_Keysym& key);
    bool hostKey(pc::Pc& pc, const SDL_Keysym& key);
    void runPaused(pc::Pc& pc);
    void updateTitle();
    void toggleFullscreen();
    void saveImage(const pc::Pc& pc);
    void toggleWav();
    void toggleVideo(const pc::Pc& pc);
    void toggleMute();
    // The next moment the window has something to do; forFrame: a picture may be waiting to be shown.
    std::uint64_t nextWakeUs(std::uint64_t monoUs, bool forFrame) const;
    // Only events change what nextWakeUs(.., false) says, so it is noted at each pump.
    bool pumpDue(std::uint64_t monoUs) const { return monoUs - lastPumpUs >= kPumpIntervalUs || monoUs >= urgentUs; }
};

void WindowBackend::Impl::present(pc::Pc& pc, std::uint64_t monoUs, std::uint64_t limitUs, bool early) {
    const auto result = presenter->present(pc, pc::BlinkPhase::at(showUs(monoUs)), limitUs);
    const std::uint64_t doneUs = monotonicUs();
    if (result == WindowPresenter::Result::Unfinished) {
        // Still due: the next wait goes on with it.
        ++stats.heldBack;
        return;
    }
    if (!early) {
        nextFrameUs = startUs + ((doneUs - startUs) / kFrameUs + 1) * kFrameUs;
    } else if (result == WindowPresenter::Result::Shown) {
        // It stood in for the frame due within the wait; the next one is the frame after.
        nextFrameUs += kFrameUs;
    }
    // Found unchanged ahead of its frame, the frame stays open for what the show draws after the wait.
    if (result != WindowPresenter::Result::Shown) return;
    if (stats.presents == 0) stats.firstFrameUs = doneUs - programStartUs;
    ++stats.presents;
}

void WindowBackend::Impl::updateTitle() {
    const bool showMuted = audio != nullptr ? audio->muted() : muted;
    const bool recording = (recorder != nullptr && recorder->recording()) || (audio != nullptr && audio->capturingWav());
    std::string wanted = "loader";
    if (paused) wanted += " [PAUSED]";
    if (showMuted) wanted += " [MUTED]";
    if (recording) wanted += " [REC]";
    if (wanted == title) return;
    title = wanted;
    SDL_SetWindowTitle(window, title.c_str());
}

void WindowBackend::Impl::toggleFullscreen() {
    fullscreen = !fullscreen;
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "loader: cannot switch to %s: %s\n", fullscreen ? "full screen" : "a window", SDL_GetError());
        fullscreen = !fullscreen;
    }
    presenter->relayout();
    nextFrameUs = 0;
}

void WindowBackend::Impl::saveImage(const pc::Pc& pc) {
    std::string path, error;
    pc::Image image;
    pc::renderDisplay(pc, pc::BlinkPhase::at(showUs(monotonicUs())), image);
    if (host::nextCapturePath(host::kCaptureFolder, "image", ".png", path, error) && host::writePng(image, path, error)) {
        std::fprintf(stderr, "loader: wrote %s\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "loader: screenshot: %s\n", error.c_str());
}

void WindowBackend::Impl::toggleWav() {
    if (audio == nullptr) {
        std::fprintf(stderr, "loader: no sound output to record\n");
        return;
    }
    if (audio->capturingWav()) {
        audio->stopWavCapture();
        std::fprintf(stderr, "loader: sound recording stopped\n");
        return;
    }
    std::string path, error;
    if (host::nextCapturePath(host::kCaptureFolder, "audio", ".wav", path, error) && audio->startWavCapture(path, error)) {
        std::fprintf(stderr, "loader: recording sound to %s\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "loader: sound recording: %s\n", error.c_str());
}

void WindowBackend::Impl::toggleVideo(const pc::Pc& pc) {
    if (recorder == nullptr) return;
    const std::uint64_t now = showUs(monotonicUs());
    if (recorder->recording()) {
        recorder->stop(pc, now);
        return;
    }
    std::string path, error;
    if (host::nextCapturePath(host::kCaptureFolder, "video", ".mkv", path, error) && recorder->start(path, now, error)) {
        std::fprintf(stderr, "loader: recording video to %s\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "loader: video recording: %s\n", error.c_str());
}

void WindowBackend::Impl::toggleMute() {
    muted = !(audio != nullptr ? audio->muted() : muted);
    if (audio != nullptr) audio->setMuted(muted);
}

bool WindowBackend::Impl::hostKey(pc::Pc& pc, const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    if ((key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) && alt) {
        toggleFullscreen();
        return true;
    }
    if (key.scancode == SDL_SCANCODE_F11 && !ctrl && !alt) {
        toggleFullscreen();
        return true;
    }
    if (!ctrl || alt) return false;
    switch (key.scancode) {
        case SDL_SCANCODE_F5: saveImage(pc); return true;
        case SDL_SCANCODE_F6: toggleWav(); return true;
        case SDL_SCANCODE_F7: toggleVideo(pc); return true;
        case SDL_SCANCODE_F8: toggleMute(); return true;
        default: return false;
    }
}

void WindowBackend::Impl::keyDown(pc::Pc& pc, const SDL_Keysym& key) {
    if (hostKey(pc, key)) return;
    if (key.scancode == SDL_SCANCODE_PAUSE) {
        if ((key.mod & KMOD_CTRL) != 0) {
            // Ctrl-Break, as the BIOS stores it.
            pc.keyboard.ctrlBreak = true;
            pc.keyboard.push(0x0000);
        } else {
            pauseRequested = true;
        }
        return;
    }
    typematic.press(key.scancode, monotonicUs());
    if (const auto code = biosKeyFor(key.scancode, key.mod)) pc.keyboard.push(*code);
}

void WindowBackend::Impl::handle(pc::Pc& pc, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: throw ProgramExit{kExitBreak};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    presenter->relayout();
                    nextFrameUs = 0;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: typematic.releaseAll(); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            // The host's own repeats are dropped: the keyboard's typematic makes the PC's.
            if (event.key.repeat == 0) keyDown(pc, event.key.keysym);
            break;
        case SDL_KEYUP: typematic.release(event.key.keysym.scancode); break;
        case SDL_AUDIODEVICEREMOVED:
            if (event.adevice.iscapture == 0 && !toldAudioGone) {
                toldAudioGone = true;
                std::fprintf(stderr, "loader: warning: the audio device went away; the show goes on silently\n");
            }
            break;
        default: break;
    }
}

void WindowBackend::Impl::pump(pc::Pc& pc, std::uint64_t monoUs) {
    lastPumpUs = monoUs;
    // One read of the display connection, then the events it brought: polling for each
    // event would read the connection again every time.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(pc, event);
    for (int due = typematic.take(monoUs); due > 0; --due) {
        const auto code = biosKeyFor(static_cast<SDL_Scancode>(*typematic.key()), SDL_GetModState());
        if (code) pc.keyboard.push(*code);
    }
    if (pauseRequested) runPaused(pc);
    if (recorder != nullptr) recorder->advanceTo(pc, showUs(monotonicUs()));
    updateTitle();
    urgentUs = nextWakeUs(monotonicUs(), false);
}

// The PC's Pause key: the show stops where it is, time stands still for it, and
// the next key (not passed on) lets it go on.
void WindowBackend::Impl::runPaused(pc::Pc& pc) {
    pauseRequested = false;
    paused = true;
    typematic.releaseAll();
    updateTitle();
    const std::uint64_t pausedAtUs = monotonicUs();
    bool breakPressed = false;
    for (bool resumed = false; !resumed;) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(kLongestQuietWaitUs / 1000)) != 0) {
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
                const SDL_Keysym& key = event.key.keysym;
                if (hostKey(pc, key) || isModifierKey(key.scancode)) {
                    updateTitle();
                } else {
                    breakPressed = key.scancode == SDL_SCANCODE_PAUSE && (key.mod & KMOD_CTRL) != 0;
                    resumed = true;
                }
            } else if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
                handle(pc, event);
            }
        }
        // The picture stays as it was, but a resized or uncovered window is drawn again.
        presenter->present(pc, pc::BlinkPhase::at(showUs(pausedAtUs)));
    }
    pausedUs += monotonicUs() - pausedAtUs;
    paused = false;
    if (breakPressed) {
        pc.keyboard.ctrlBreak = true;
        pc.keyboard.push(0x0000);
    }
    updateTitle();
}

std::uint64_t WindowBackend::Impl::nextWakeUs(std::uint64_t monoUs, bool forFrame) const {
    std::uint64_t wake = UINT64_MAX;
    if (forFrame && nextFrameUs > monoUs) wake = nextFrameUs;
    if (const auto repeat = typematic.nextUs()) wake = std::min(wake, *repeat);
    if (recorder != nullptr && recorder->recording()) wake = std::min(wake, monoOf(recorder->nextFrameUs()));
    return wake;
}

WindowBackend::WindowBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowBackend::~WindowBackend() = default;

std::uint64_t WindowBackend::nowUs() const { return impl_->showUs(monotonicUs()); }

std::uint64_t WindowBackend::service(pc::Pc& pc) {
    Impl& w = *impl_;
    const std::uint64_t mono = monotonicUs();
    const bool pumpDue = w.pumpDue(mono);
    const bool presentDue = mono >= w.nextFrameUs && mono - w.lastWaitEndUs >= kBusyShowUs;
    if (!pumpDue && !presentDue) return w.showUs(mono);
    if (pumpDue) w.pump(pc, mono);
    if (presentDue) w.present(pc, mono);
    return w.showUs(monotonicUs());
}

void WindowBackend::waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) {
    Impl& w = *impl_;
    for (;;) {
        if (stopRequested()) throw ProgramExit{kExitBreak};
        std::uint64_t mono = monotonicUs();
        if (w.showUs(mono) >= deadlineUs) break;
        if (w.pumpDue(mono)) {
            w.pump(pc, mono);
            mono = monotonicUs();
            if (w.showUs(mono) >= deadlineUs) break;
        }
        const std::uint64_t deadlineMono = w.monoOf(deadlineUs);
        // The show cannot draw while it waits, so a frame that falls due before the wait ends
        // shows the picture as it is now: shown now, it needs no wake-up of its own.
        const bool due = mono >= w.nextFrameUs;
        if ((due || w.nextFrameUs <= deadlineMono) && deadlineMono > mono + kPresentMarginUs) {
            // Presentation never makes a Delay longer: it stops in time and goes on in the next wait.
            w.present(pc, mono, deadlineMono - kPresentMarginUs, !due);
            mono = monotonicUs();
        }
        sleepUntilUs(std::min(w.monoOf(deadlineUs), w.nextWakeUs(mono, true)));
    }
    w.lastWaitEndUs = monotonicUs();
}

bool WindowBackend::waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) {
    Impl& w = *impl_;
    if (stopRequested()) throw ProgramExit{kExitBreak};
    std::uint64_t mono = monotonicUs();
    w.pump(pc, mono);
    if (!pc.keyboard.empty()) return true;
    // The show cannot draw while it waits here: once shown, the picture changes only by
    // blinking. Shown now, even a little before the frame is due, it needs no wake-up of its own.
    w.present(pc, mono);
    mono = monotonicUs();
    // Nothing else can change but a scripted key, a held key's repeat or a host event.
    std::uint64_t wake = std::min(w.nextWakeUs(mono, false), mono + kLongestQuietWaitUs);
    if (pc.mode == pc::VideoMode::Text80x25) {
        wake = std::min(wake, w.monoOf(pc::BlinkPhase::nextChangeUs(w.showUs(mono))));
    }
    if (nextScriptedUs) wake = std::min(wake, w.monoOf(*nextScriptedUs));
    if (wake > mono) {
        const auto timeoutMs = static_cast<int>((wake - mono + 999) / 1000);
        SDL_WaitEventTimeout(nullptr, timeoutMs);
    }
    w.lastWaitEndUs = monotonicUs();
    return true;
}

void WindowBackend::setAudioControl(AudioControl* audio) {
    impl_->audio = audio;
    if (audio == nullptr) return;
    audio->setMuted(impl_->muted);
    if (impl_->options.volumePercent) audio->setVolumePercent(*impl_->options.volumePercent);
}

void WindowBackend::setRecorder(host::VideoRecorder* recorder) { impl_->recorder = recorder; }

void WindowBackend::presentNow(pc::Pc& pc) { impl_->present(pc, monotonicUs()); }

const PresentStats& WindowBackend::stats() const { return impl_->stats; }

void WindowBackend::printStats() const {
    const PresentStats& s = impl_->stats;
    std::fprintf(stderr,
                 "loader: first picture %.1f ms after start; %llu pictures shown; %llu times drawing stopped to end a "
                 "Delay on time\n",
                 s.firstFrameUs / 1000.0, static_cast<unsigned long long>(s.presents),
                 static_cast<unsigned long long>(s.heldBack));
}

std::unique_ptr<WindowBackend> createWindowBackend(const host::Options& options, std::string& error) {
    // The host program handles SIGINT and SIGTERM itself; the window path avoids
    // software OpenGL, which costs far more than the surface it would stand in for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!initVideoInCLocale()) {
        error = std::string("cannot open a window (no display?): ") + SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back on drivers that show nothing; those only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    auto impl = std::make_unique<WindowBackend::Impl>();
    impl->options = options;
    impl->muted = options.mute;
    impl->fullscreen = options.fullscreen;

    int width = kFallbackWidth;
    int height = kFallbackHeight;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const Rect fit = fitFourByThree(usable.w * kDesktopSharePercent / 100, usable.h * kDesktopSharePercent / 100);
        width = std::max(fit.w, kSmallestWidth);
        height = std::max(fit.h, kSmallestHeight);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow("loader", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (impl->window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, kSmallestWidth, kSmallestHeight);
    impl->presenter = std::make_unique<WindowPresenter>(impl->window, options.scaling, options.scanlines);
    impl->title = "loader";
    // Sleeps end when asked, not up to 50 us later: Delays stay on time.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    impl->startUs = monotonicUs();
    return std::make_unique<WindowBackend>(std::move(impl));
}

}  // namespace rt
