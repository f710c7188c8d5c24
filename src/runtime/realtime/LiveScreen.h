#pragma once

#include <cstdint>

#include "runtime/display/VgaOutput.h"
#include "runtime/pc/Pc.h"

namespace rt {

// Where a live show's pictures are put: a window's surface or a page's canvas. A present may
// be spread over several calls, each stopping before its time limit, so that drawing never
// makes a Delay longer; the picture is shown once all of it is drawn.
class LiveScreen {
public:
    enum class Result { Unchanged, Shown, Unfinished };
    static constexpr std::uint64_t kNoLimit = UINT64_MAX;

    virtual ~LiveScreen() = default;
    // Goes on with the picture under way, or takes the PC's display as it is now; stops before
    // the monotonic time limitUs.
    virtual Result present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t limitUs = kNoLimit) = 0;
    // A present is under way: the next one goes on with it.
    virtual bool busy() const = 0;
    // The screen's size or contents were lost: the next present draws all of it.
    virtual void relayout() = 0;
    // The picture as last taken from the PC.
    virtual const pc::Image& picture() const = 0;
};

}  // namespace rt
