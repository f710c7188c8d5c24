#pragma once

#include <string>

namespace platform {

// Holds back what libraries print on stderr while the window or the audio device opens
// (SDL's environment warnings, ALSA's complaints about a missing card): the program says
// in one line of its own what went wrong. release() puts stderr back and hands over what
// was held, to show when nothing of ours explains a failure. Where the system cannot hold it back,
// it goes through as it comes and release() hands over nothing.
class StderrHold {
public:
    StderrHold();
    ~StderrHold();
    StderrHold(const StderrHold&) = delete;
    StderrHold& operator=(const StderrHold&) = delete;

    std::string release();

private:
    int saved_ = -1;
    int held_ = -1;
};

}  // namespace platform
