#pragma once

namespace rt {

// What the window's keys and options may ask of the sound output.
class AudioControl {
public:
    virtual ~AudioControl() = default;
    virtual void setMuted(bool muted) = 0;
    virtual bool muted() const = 0;
    virtual void setVolumePercent(int percent) = 0;  // 0..100
};

}  // namespace rt
