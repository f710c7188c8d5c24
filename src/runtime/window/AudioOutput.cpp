#include "runtime/window/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/platform/StderrHold.h"
#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/OplPlayback.h"
#include "runtime/realtime/MonotonicClock.h"

namespace rt {
namespace {

// 256 samples: a block of 5.1 ms.
constexpr int kBlockSamples = 256;
// Room for the callback to come late before a write would miss its sample.
constexpr double kJitterMarginUs = 5000;

// Drivers whose device thread may be held still while the chip is untouched: the sound server
// or the driver plays silence meanwhile and takes the next block without a word. ALSA would
// report an underrun on stderr, and PipeWire calls back from the server's own thread.
constexpr std::array<const char*, 3> kHoldableDrivers{"pulseaudio", "dummy", "disk"};

bool holdable(const char* driver) {
    if (driver == nullptr) return false;
    return std::any_of(kHoldableDrivers.begin(), kHoldableDrivers.end(),
                       [driver](const char* name) { return std::strcmp(name, driver) == 0; });
}

// Closing waits for the device's thread, which a sound server that stopped answering holds for ever.
constexpr std::chrono::seconds kCloseDeadline{2};

// Closes the device and the audio subsystem on a thread of their own; false when they did not
// close by the deadline, and are left to it.
bool closeWithin(SDL_AudioDeviceID device, std::chrono::seconds deadline) {
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([device, closed] {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        closed->set_value();
    }).detach();
    return done.wait_for(deadline) == std::future_status::ready;
}

std::atomic<bool> leftOpen{false};

using SteadyClock = std::chrono::steady_clock;

}  // namespace

struct AudioOutput::Impl {
    explicit Impl(const ShowClock& showClock) : clock(showClock) {}

    // Both threads' times are microseconds on the monotonic clock.
    const ShowClock& clock;
    SDL_AudioDeviceID device = 0;
    OplWriteQueue queue;
    double leadUs = 1e6 * kBlockSamples / kOplSampleRateHz + kJitterMarginUs;
    OplPlayback playback{queue, leadUs};

    // Show thread.
    std::int64_t lastWriteUs = 0;
    std::atomic<std::uint64_t> dropped{0};

    // Audio thread publishes, show thread reads.
    std::atomic<std::int64_t> playedUs{std::numeric_limits<std::int64_t>::min()};
    std::atomic<std::uint64_t> late{0};
    std::atomic<std::uint64_t> blocks{0};

    std::atomic<bool> muted{false};
    std::atomic<int> volume{100};

    // Show thread: the device's lock is held, so its thread sleeps instead of asking for silence
    // 200 times a second. It is let go at the first write, which then lands in the first block.
    bool held = false;

    void release() {
        if (!held) return;
        held = false;
        SDL_UnlockAudioDevice(device);
    }

    // What is handed every block played: changed only with the device locked.
    std::vector<PlayedSamples*> listeners;

    static std::int64_t nowUs() { return static_cast<std::int64_t>(monotonicUs()); }

    void fill(std::int16_t* out, std::size_t count) {
        const std::int64_t askedUs = nowUs();
        playback.render(out, count, askedUs);
        playedUs.store(static_cast<std::int64_t>(playback.clock().timeOf(static_cast<double>(playback.position()))),
                       std::memory_order_release);
        late.store(playback.lateWrites(), std::memory_order_relaxed);
        blocks.fetch_add(1, std::memory_order_relaxed);
        for (PlayedSamples* listener : listeners) listener->played(out, count, static_cast<std::uint64_t>(askedUs));
        const int gain = muted.load(std::memory_order_relaxed) ? 0 : volume.load(std::memory_order_relaxed);
        if (gain == 100) return;
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(out[i] * gain / 100);
    }

    static void callback(void* self, Uint8* stream, int bytes) {
        static_cast<Impl*>(self)->fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2);
    }
};

std::unique_ptr<AudioOutput> AudioOutput::open(const ShowClock& clock, std::string& warning) {
    // A missing card makes ALSA print lines of its own; the one warning says it all.
    platform::StderrHold chatter;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warning = std::string("no audio (") + SDL_GetError() + "); the show runs silently";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(clock);
    SDL_AudioSpec want{};
    want.freq = kOplSampleRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockSamples;
    want.callback = &Impl::callback;
    want.userdata = impl.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device runs at, so the chip keeps its own rate.
    impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (impl->device == 0) {
        warning = std::string("no audio device (") + SDL_GetError() + "); the show runs silently";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto output = std::unique_ptr<AudioOutput>(new AudioOutput(std::move(impl)));
    Impl& d = *output->impl_;
    // Opened devices start paused, and a paused one is still fed silence: held, it is not asked at all.
    if (holdable(SDL_GetCurrentAudioDriver())) {
        SDL_LockAudioDevice(d.device);
        d.held = true;
    }
    SDL_PauseAudioDevice(d.device, 0);
    return output;
}

AudioOutput::AudioOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioOutput::~AudioOutput() {
    impl_->release();
    if (closeWithin(impl_->device, kCloseDeadline)) return;
    std::fprintf(stderr, "loader: warning: the sound device did not close within %lld s (its sound server stopped answering); "
                         "it is left open\n",
                 static_cast<long long>(kCloseDeadline.count()));
    // Its thread may still wake and call back into the state it was given: that stays with it.
    static_cast<void>(impl_.release());
    leftOpen.store(true);
}

bool AudioOutput::anyLeftOpen() { return leftOpen.load(); }

void AudioOutput::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    Impl& d = *impl_;
    // The real moment of the show's time as it maps now: after a pause, the later one.
    const auto at = static_cast<std::int64_t>(d.clock.monoOf(timeUs));
    if (!d.queue.push(TimedOplWrite{at, reg, value})) {
        d.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    d.lastWriteUs = at;
    d.release();
}

void AudioOutput::restart() {
    Impl& d = *impl_;
    if (d.held) return;  // nothing was written: the chip is as at power-on
    // A full queue cannot take the restart: its writes then play out before the show's next ones.
    if (!d.queue.push(TimedOplWrite{static_cast<std::int64_t>(monotonicUs()), 0, 0, true})) {
        d.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    d.playback.restartQueued();
}

void AudioOutput::setMuted(bool muted) { impl_->muted.store(muted); }
bool AudioOutput::muted() const { return impl_->muted.load(); }
void AudioOutput::setVolumePercent(int percent) { impl_->volume.store(std::clamp(percent, 0, 100)); }
int AudioOutput::volumePercent() const { return impl_->volume.load(); }

bool AudioOutput::addListener(PlayedSamples& listener, std::string&) {
    Impl& d = *impl_;
    // What is played is taken in real time, silence included.
    d.release();
    SDL_LockAudioDevice(d.device);
    d.listeners.push_back(&listener);
    SDL_UnlockAudioDevice(d.device);
    return true;
}

void AudioOutput::removeListener(PlayedSamples& listener) {
    Impl& d = *impl_;
    SDL_LockAudioDevice(d.device);
    d.listeners.erase(std::remove(d.listeners.begin(), d.listeners.end(), &listener), d.listeners.end());
    SDL_UnlockAudioDevice(d.device);
}

void AudioOutput::drain(int maxWaitMs) {
    Impl& d = *impl_;
    if (d.held) return;  // nothing was written, so nothing is left to play
    const auto giveUp = SteadyClock::now() + std::chrono::milliseconds(maxWaitMs);
    while (d.playedUs.load(std::memory_order_acquire) < d.lastWriteUs && SteadyClock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

double AudioOutput::latencyMs() const { return impl_->leadUs / 1000; }
std::uint64_t AudioOutput::droppedWrites() const { return impl_->dropped.load(); }
std::uint64_t AudioOutput::lateWrites() const { return impl_->late.load(); }
std::uint64_t AudioOutput::blocksAskedFor() const { return impl_->blocks.load(); }

}  // namespace rt
