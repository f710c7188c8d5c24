#pragma once

#include <cstdint>
#include <string>

#include "runtime/sound/AudioControl.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// The show's sound as it is heard while it runs: register writes in, each sounding at its moment
// on the show's clock plus a fixed latency.
class LiveSound : public OplSink, public AudioControl {
public:
    // Waits, at most maxWaitMs, until every write made so far has been played.
    virtual void drain(int maxWaitMs) = 0;
    // The command line's capture (--wav): what is played from now on, as a WAV file; false with
    // a message when it cannot.
    virtual bool startWavCapture(const std::string& path, std::string& error) = 0;
    // Ends it and says whether the file was written completely.
    virtual bool finishWavCapture(std::string& error) = 0;
    // Writes the output could not take.
    virtual std::uint64_t droppedWrites() const = 0;
};

}  // namespace rt
