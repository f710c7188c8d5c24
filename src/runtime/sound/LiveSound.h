#pragma once

#include <cstdint>
#include <string>

#include "runtime/sound/AudioControl.h"
#include "runtime/sound/OplSink.h"
#include "runtime/sound/PlayedSamples.h"

namespace rt {

// The show's sound as it is heard while it runs: register writes in, each sounding at its moment
// on the show's clock plus a fixed latency.
class LiveSound : public OplSink, public AudioControl {
public:
    // Waits, at most maxWaitMs, until every write made so far has been played.
    virtual void drain(int maxWaitMs) = 0;
    // Hands listener every block played from the next one on, silence included (the output
    // plays from then on, written to or not), until it is removed; false with a message when
    // this output has no samples of its own to hand.
    virtual bool addListener(PlayedSamples& listener, std::string& error) = 0;
    // Once it returns, listener is handed nothing more.
    virtual void removeListener(PlayedSamples& listener) = 0;
    // The show starts again elsewhere (a jump): what was written and not yet heard is dropped,
    // and the chip is as at power-on for the writes that follow.
    virtual void restart() = 0;
    // Writes the output could not take.
    virtual std::uint64_t droppedWrites() const = 0;
};

}  // namespace rt
