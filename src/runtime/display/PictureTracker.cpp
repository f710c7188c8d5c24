/*
 * Compares the video memory last drawn with the memory now, redraws the parts of an RGB picture
 * that differ and reports them as rectangles. update() empties the list, then draws everything if
 * the picture is invalid or the mode has changed, and otherwise compares pixels or text cells.
 * Both comparisons fall back to renderAll() when a colour they depend on changes, since unchanged
 * memory then no longer means an unchanged picture. The stored copy of the memory has to advance
 * together with the picture, or later comparisons would miss or repeat changes.
 */
#include "runtime/display/PictureTracker.h"

#include <algorithm>
#include <cstring>

namespace rt {
namespace {

constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr std::size_t kGraphicsShown = kGraphicsWidth * kGraphicsHeight;
// Has to divide the width evenly: 320 / 16 gives 20 chunks, with no pixels left over at the right
// edge.
constexpr int kChunk = 16;
constexpr int kChunksPerRow = kGraphicsWidth / kChunk;

}  // namespace

// Once kMostRects are listed, a new rectangle is folded into the last one as their bounding box,
// so the list stays bounded and no change is lost, at the price of some unchanged pixels. For
// example {0, 0, 16, 1} and {32, 4, 16, 2} become {0, 0, 48, 6}.
void PictureTracker::addRect(Rect r) {
    if (changed_.size() < kMostRects) {
        changed_.push_back(r);
        return;
    }
    Rect& last = changed_.back();
    const int x0 = std::min(last.x, r.x);
    const int y0 = std::min(last.y, r.y);
    const int x1 = std::max(last.x + last.w, r.x + r.w);
    const int y1 = std::max(last.y + last.h, r.y + r.h);
    last = {x0, y0, x1 - x0, y1 - y0};
}

// Records the inputs that later updates compare against along with the picture. It appends its
// rectangle without addRect(), as its callers get here before they have reported any other.
void PictureTracker::renderAll(const pc::Pc& pc, pc::BlinkPhase phase) {
    pc::renderDisplay(pc, phase, picture_);
    mode_ = pc.mode;
    colours_ = pc.dac.colours;
    cursorColumn_ = pc.cursorColumn;
    cursorRow_ = pc.cursorRow;
    cursorShape_ = pc.cursorShape;
    phase_ = phase;
    if (pc.mode == pc::VideoMode::Graphics320x200) {
        shown_.assign(pc.graphics.bytes.begin(), pc.graphics.bytes.begin() + kGraphicsShown);
    } else {
        shown_.assign(pc.text.bytes.begin(), pc.text.bytes.begin() + pc::TextPage::kShownBytes);
    }
    valid_ = true;
    changed_.push_back({0, 0, picture_.width, picture_.height});
}

const std::vector<Rect>& PictureTracker::update(const pc::Pc& pc, pc::BlinkPhase phase) {
    changed_.clear();
    if (!valid_ || pc.mode != mode_) {
        renderAll(pc, phase);
    } else if (pc.mode == pc::VideoMode::Graphics320x200) {
        updateGraphics(pc);
    } else {
        updateText(pc, phase);
    }
    return changed_;
}

void PictureTracker::updateGraphics(const pc::Pc& pc) {
    if (std::memcmp(colours_.data(), pc.dac.colours.data(), sizeof colours_) != 0) {
        // The old phase_ is passed on because a mode 13h picture does not depend on the blinking.
        renderAll(pc, phase_);
        return;
    }
    const std::uint8_t* now = pc.graphics.bytes.data();
    if (std::memcmp(shown_.data(), now, kGraphicsShown) == 0) return;
    std::array<std::array<std::uint8_t, 3>, 256> lut{};
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) lut[i][k] = pc::dacTo8Bit(colours_[i][k]);
    }
    // Changes are found in chunks of 16 pixels and gathered into rectangles of
    // chunks that touch from row to row, so a ball and a paddle far apart on the
    // same rows are two small rectangles, not one wide one.
    struct Open {
        int first, last;  // chunk columns
        int top;
        int bottom;  // the last row it reached
    };
    std::vector<Open> open;
    std::vector<Open> next;
    const auto absorbTouching = [](std::vector<Open>& runs, Open& run) {
        for (auto it = runs.begin(); it != runs.end();) {
            if (it->first <= run.last + 1 && run.first <= it->last + 1) {
                run = {std::min(run.first, it->first), std::max(run.last, it->last), std::min(run.top, it->top), run.bottom};
                it = runs.erase(it);
            } else {
                ++it;
            }
        }
    };
    // Both ends of a run are inclusive, hence the + 1: chunks 3 to 5 on rows 10 to 17 become {48,
    // 10, 48, 8}.
    const auto close = [this](const Open& o) {
        addRect({o.first * kChunk, o.top, (o.last - o.first + 1) * kChunk, o.bottom - o.top + 1});
    };
    for (int y = 0; y < kGraphicsHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kGraphicsWidth;
        std::uint8_t* old = shown_.data() + row;
        const std::uint8_t* cur = now + row;
        next.clear();
        if (std::memcmp(old, cur, kGraphicsWidth) != 0) {
            for (int chunk = 0; chunk < kChunksPerRow;) {
                if (std::memcmp(old + chunk * kChunk, cur + chunk * kChunk, kChunk) == 0) {
                    ++chunk;
                    continue;
                }
                // A run of changed chunks, a gap of one unchanged chunk included.
                int last = chunk;
                // With chunks 3 and 5 changed and 4 the same, last moves to 5; if 6 and 7 are also
                // the same, the run ends there and covers x 48 to 95.
                for (int c = chunk + 1; c < kChunksPerRow && c <= last + 2; ++c) {
                    if (std::memcmp(old + c * kChunk, cur + c * kChunk, kChunk) != 0) last = c;
                }
                const int x0 = chunk * kChunk;
                const int x1 = (last + 1) * kChunk;
                std::uint8_t* p = picture_.rgb.data() + (row + x0) * 3;
                for (int x = x0; x < x1; ++x, p += 3) {
                    const auto& c = lut[cur[x]];
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                }
                // Without this copy the same pixels would count as changed again at the next
                // update.
                std::memcpy(old + x0, cur + x0, static_cast<std::size_t>(x1 - x0));
                Open run{chunk, last, y, y};
                // The rectangles of the rows above that it touches, and the runs of this row
                // that now overlap it, become part of it.
                absorbTouching(open, run);
                absorbTouching(next, run);
                next.push_back(run);
                chunk = last + 1;
            }
        }
        // What is still in open was not touched by this row, so it ended on the row above. The
        // runs of this row then take its place; an unchanged row leaves next empty and so closes
        // everything.
        for (const Open& o : open) close(o);
        open.swap(next);
    }
    for (const Open& o : open) close(o);
}

void PictureTracker::updateText(const pc::Pc& pc, pc::BlinkPhase phase) {
    // Only the colours text can use matter here; a change to another DAC entry redraws nothing.
    for (const std::uint8_t index : pc::kTextColourToDac) {
        if (colours_[index] != pc.dac.colours[index]) {
            renderAll(pc, phase);
            return;
        }
    }
    const bool cursorMoved = cursorColumn_ != pc.cursorColumn || cursorRow_ != pc.cursorRow ||
                             cursorShape_ != pc.cursorShape || phase_.cursorOn != phase.cursorOn;
    const bool blinkToggled = phase_.blinkOn != phase.blinkOn;
    // Taken before the cursor fields are overwritten below, so that the cell the cursor left is
    // redrawn too.
    const int oldCursor = cursorRow_ * pc::TextPage::kColumns + cursorColumn_;
    const int newCursor = pc.cursorRow * pc::TextPage::kColumns + pc.cursorColumn;
    const std::uint8_t* now = pc.text.bytes.data();
    if (!cursorMoved && !blinkToggled && std::memcmp(shown_.data(), now, pc::TextPage::kShownBytes) == 0) return;

    colours_ = pc.dac.colours;
    phase_ = phase;
    cursorColumn_ = pc.cursorColumn;
    cursorRow_ = pc.cursorRow;
    cursorShape_ = pc.cursorShape;
    const int pitch = picture_.width * 3;
    for (int row = 0; row < pc::TextPage::kRows; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < pc::TextPage::kColumns; ++column) {
            const int cell = row * pc::TextPage::kColumns + column;
            const std::size_t at = static_cast<std::size_t>(cell) * 2;
            const bool dirty = shown_[at] != now[at] || shown_[at + 1] != now[at + 1] ||
                               (cursorMoved && (cell == oldCursor || cell == newCursor)) ||
                               (blinkToggled && (now[at + 1] & 0x80) != 0);
            if (!dirty) continue;
            shown_[at] = now[at];
            shown_[at + 1] = now[at + 1];
            pc::renderTextCell(pc, phase, column, row,
                               picture_.rgb.data() + row * pc::kTextCellHeight * pitch + column * pc::kTextCellWidth * 3,
                               pitch);
            if (first < 0) first = column;
            last = column;
        }
        // One rectangle spans the first to the last redrawn cell of the row, clean cells between
        // them included: columns 10 and 12 on row 2 give {90, 32, 27, 16}.
        if (first >= 0) {
            addRect({first * pc::kTextCellWidth, row * pc::kTextCellHeight, (last - first + 1) * pc::kTextCellWidth,
                     pc::kTextCellHeight});
        }
    }
}

}  // namespace rt
