/*
 * Saves the display as a PNG, or the bytes of the current mode's memory as they are, through an
 * OutputFile.
 */
#include "runtime/capture/Snapshot.h"

#include "runtime/capture/OutputFile.h"
#include "runtime/capture/Png.h"
#include "runtime/display/VgaOutput.h"

namespace rt {

bool writeSnapshot(const pc::Pc& pc, std::uint64_t timeUs, const SnapshotRequest& request, std::string& error) {
    if (request.kind == SnapshotKind::Png) {
        pc::Image image;
        // The blink phase comes from timeUs, so the same state and time give the same picture.
        pc::renderDisplay(pc, pc::BlinkPhase::at(timeUs), image);
        return writePng(image, request.path, error);
    }
    OutputFile file;
    if (!file.open(request.path, error)) return false;
    if (pc.mode == pc::VideoMode::Graphics320x200) {
        // The result can be ignored here: OutputFile remembers a failed write and commit() then
        // returns false.
        file.write(pc.graphics.bytes.data(), pc.graphics.bytes.size());
    } else {
        file.write(pc.text.bytes.data(), pc.text.bytes.size());
    }
    if (!file.commit()) {
        error = "cannot write " + shownName(request.path);
        return false;
    }
    return true;
}

}  // namespace rt
