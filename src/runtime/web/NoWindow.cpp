#include <stdexcept>

#include "runtime/window/AudioOutput.h"
#include "runtime/window/WindowBackend.h"

// The window layer of a program built for node: there is no display and no sound device, so the
// host finds neither, says so and suggests --headless, as it does on a machine without a display.
// Nothing here is ever constructed.
namespace rt {

class SdlWindow {};
class WindowInput {};
struct AudioOutput::Impl {};

namespace {
[[noreturn]] void absent() { throw std::logic_error("this program has no window"); }
}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::open(const WindowOptions&, std::string& error) {
    error = "this program has no window: it runs only headless";
    return nullptr;
}
WindowBackend::~WindowBackend() = default;
std::uint64_t WindowBackend::monoUs() const { absent(); }
void WindowBackend::sleepUntil(std::uint64_t) { absent(); }
void WindowBackend::waitForEvent(std::uint64_t) { absent(); }
void WindowBackend::takeEvents(LiveShow&, pc::Pc&, bool) { absent(); }
std::optional<std::uint16_t> WindowBackend::repeatWord(int) { absent(); }
void WindowBackend::looked(const LiveShow&, std::uint64_t) { absent(); }
LiveScreen& WindowBackend::screen() { absent(); }
WindowState WindowBackend::windowState() const { absent(); }
void WindowBackend::ending(int) { absent(); }

std::unique_ptr<AudioOutput> AudioOutput::open(const ShowClock&, std::string& warning) {
    warning = "no audio device in this program";
    return nullptr;
}
AudioOutput::~AudioOutput() = default;
bool AudioOutput::anyLeftOpen() { return false; }
void AudioOutput::oplWrite(std::uint64_t, std::uint8_t, std::uint8_t) { absent(); }
void AudioOutput::setMuted(bool) { absent(); }
bool AudioOutput::muted() const { absent(); }
void AudioOutput::setVolumePercent(int) { absent(); }
int AudioOutput::volumePercent() const { absent(); }
bool AudioOutput::startWavCapture(const std::string&, std::string&) { absent(); }
bool AudioOutput::capturingWav() const { absent(); }
bool AudioOutput::finishWavCapture(std::string&) { absent(); }
bool AudioOutput::startSoundRecording(const std::string&, std::string&) { absent(); }
bool AudioOutput::stopSoundRecording(std::string&) { absent(); }
bool AudioOutput::soundRecording() const { absent(); }
void AudioOutput::drain(int) { absent(); }
double AudioOutput::latencyMs() const { absent(); }
std::uint64_t AudioOutput::droppedWrites() const { absent(); }
std::uint64_t AudioOutput::lateWrites() const { absent(); }

}  // namespace rt
