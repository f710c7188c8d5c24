#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/capture/VideoChapters.h"
#include "runtime/capture/VideoEncoder.h"
#include "runtime/dos/MachineObserver.h"
#include "runtime/display/PictureTracker.h"
#include "runtime/sound/OplRegisterFile.h"
#include "runtime/sound/OplRenderer.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// Records the show as a video: one frame for each 1/70 s of the show's time
// with the picture of that moment, and the OPL2's sound rendered exactly from
// the register writes. It listens to every write from the start, so a
// recording begun later still has the chip as the show set it up, and to every
// scene, each of which is a chapter of the video from its first frame.
class VideoRecorder final : public rt::OplSink, public rt::MachineObserver {
public:
    VideoRecorder() = default;
    ~VideoRecorder() override;

    // Checks, before the show, that a recording to path can be made: the name,
    // ffmpeg, a writable file. exitCode: 2 for a bad name or place, 1 for no ffmpeg.
    static bool check(const std::string& path, std::string& error, int& exitCode);

    // Starts a recording whose first frame is the show at startUs, now or later on its clock.
    // reservedName: path was reserved for this recording, and is given back if it fails.
    bool start(const std::string& path, std::uint64_t startUs, std::string& error,
               VideoEncoder::Pacing pacing = VideoEncoder::Pacing::ShowWaits, bool reservedName = false);
    bool recording() const { return encoder_ != nullptr; }
    // When the next frame is due, on the show's clock.
    std::uint64_t nextFrameUs() const;
    // Adds the frames due before timeUs, each showing the display as it is now.
    void advanceTo(const pc::Pc& pc, std::uint64_t timeUs);
    // Ends the recording with the frame of timeUs; the file is finished in the background.
    void stop(const pc::Pc& pc, std::uint64_t timeUs);
    // Says on stderr which stopped recordings are complete or have failed, and lets them go;
    // never waits.
    void reportFinished();
    // Stopped recordings still being written.
    std::size_t unfinished() const { return closing_.size(); }
    // Waits for every recording to be written out and says so on stderr; false if one failed,
    // now or since the start.
    bool finishAll();

    // The run starts again from its beginning (a jump), with no recording under way: what the
    // chip and the scenes were is forgotten.
    void runStartsAgain() {
        registers_ = {};
        scene_.reset();
    }

    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    void onScene(std::uint64_t nowUs, rt::Scene scene) override;

    std::uint64_t framesRecorded() const { return frames_; }

private:
    void addFrame(const pc::Pc& pc, std::uint64_t frameUs);
    struct Stopped {
        std::unique_ptr<VideoEncoder> encoder;
        bool reservedName = false;
    };
    // Waits for one stopped recording (at once when it has finished) and says how it ended.
    void report(Stopped& stopped);
    // The recording's chip, brought to where the show's chip is at the recording's first moment.
    rt::OplRenderer& chip();

    std::unique_ptr<VideoEncoder> encoder_;
    bool reservedName_ = false;
    std::vector<Stopped> closing_;
    bool failed_ = false;  // a recording reported as failed
    std::unique_ptr<rt::OplRenderer> sound_;
    rt::OplRegisterFile registers_;
    std::uint64_t startUs_ = 0;
    std::uint64_t frames_ = 0;
    std::optional<rt::Scene> scene_;
    std::vector<VideoChapter> chapters_;
    bool chapterBeforeStart_ = false;  // the only chapter is the scene the recording began in
    rt::PictureTracker tracker_;
    std::shared_ptr<const pc::Image> picture_;
};

}  // namespace rt
