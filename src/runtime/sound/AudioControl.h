#pragma once

#include <string>

namespace rt {

// What the window's keys and options may ask of the sound output.
class AudioControl {
public:
    virtual ~AudioControl() = default;
    virtual void setMuted(bool muted) = 0;
    virtual bool muted() const = 0;
    virtual void setVolumePercent(int percent) = 0;  // 0..100
    // Records what is played from now on as a WAV file; false with a message when it cannot.
    virtual bool startWavCapture(const std::string& path, std::string& error) = 0;
    virtual void stopWavCapture() = 0;
    virtual bool capturingWav() const = 0;
};

}  // namespace rt
