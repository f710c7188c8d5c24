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
    // The sound recording key's: what is played from now on as a WAV file, beside any capture
    // the command line asked for; false with a message when it cannot start.
    virtual bool startSoundRecording(const std::string& path, std::string& error) = 0;
    // Completes the file; false with a message when it could not be written.
    virtual bool stopSoundRecording(std::string& error) = 0;
    virtual bool soundRecording() const = 0;
};

}  // namespace rt
