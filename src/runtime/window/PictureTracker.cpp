/*
 * Keeps an RGB picture in step with the PC's screen and reports which rectangles of it changed.
 * Each update compares the video memory, colours, cursor and blink phase with copies taken when
 * they were last drawn, redraws what differs and refreshes the copies. A first update, a new video
 * mode or a change to the colours in use draws everything afresh; otherwise graphics are compared
 * by pixel row and text by character cell. The returned list belongs to the tracker and is cleared
 * by the next update.
 */
#include "runtime/window/PictureTracker.h"

#include <algorithm>
#include <cstring>

namespace rt {
namespace {

constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr std::size_t kGraphicsShown = kGraphicsWidth * kGraphicsHeight;

}  // namespace

// Once the list is full, its last rectangle grows to enclose the new one, so nothing changed is
// lost, though unchanged pixels may be covered too. With {0, 0, 8, 16} last, adding {16, 32, 8,
// 16} leaves {0, 0, 24, 48}.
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

// Every copy the later comparisons rely on is taken here, together with the drawing. Callers get
// here before adding any rectangle, so the full-picture one stands alone in the list.
void PictureTracker::renderAll(const pc::Pc& pc, pc::BlinkPhase phase) {
    pc::renderDisplay(pc, phase, picture_);
    mode_ = pc.mode;
    colours_ = pc.dac.colours;
    cursorColumn_ = pc.cursorColumn;
    cursorRow_ = pc.cursorRow;
    cursorShape_ = pc.cursorShape;
    phase_ = phase;
    // The length of shown_ depends on the mode. The comparisons in updateGraphics and updateText
    // count on that, which is why a mode change must come through here first.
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
    // A palette entry may colour pixels anywhere while the bytes in video memory stay the same, so
    // a new palette redraws the whole picture.
    if (std::memcmp(colours_.data(), pc.dac.colours.data(), sizeof colours_) != 0) {
        renderAll(pc, phase_);
        return;
    }
    const std::uint8_t* now = pc.graphics.bytes.data();
    if (std::memcmp(shown_.data(), now, kGraphicsShown) == 0) return;
    // Converts each palette entry once, not once per pixel. The colours_ copy equals the current
    // palette here, as the comparison above has just shown.
    std::array<std::array<std::uint8_t, 3>, 256> lut{};
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) lut[i][k] = pc::dacTo8Bit(colours_[i][k]);
    }
    Rect band;
    for (int y = 0; y < kGraphicsHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kGraphicsWidth;
        std::uint8_t* old = shown_.data() + row;
        const std::uint8_t* cur = now + row;
        if (std::memcmp(old, cur, kGraphicsWidth) != 0) {
            // The two searches need no bounds check: the rows are known to differ, so each stops
            // at a differing pixel at the latest.
            int first = 0;
            while (old[first] == cur[first]) ++first;
            int last = kGraphicsWidth - 1;
            while (old[last] == cur[last]) --last;
            std::uint8_t* p = picture_.rgb.data() + (row + first) * 3;
            for (int x = first; x <= last; ++x, p += 3) {
                const auto& c = lut[cur[x]];
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
            std::memcpy(old + first, cur + first, static_cast<std::size_t>(last - first + 1));
            // Changed rows that touch are joined into one band as wide as both need. Band {5, 10,
            // 4, 1} followed by row 11 changed from 3 to 6 becomes {3, 10, 6, 2}. An unchanged row
            // in between ends the band.
            if (!band.empty() && band.y + band.h == y) {
                const int x0 = std::min(band.x, first);
                const int x1 = std::max(band.x + band.w, last + 1);
                band = {x0, band.y, x1 - x0, band.h + 1};
                continue;
            }
            if (!band.empty()) addRect(band);
            band = {first, y, last - first + 1, 1};
        }
    }
    // The band still open when the rows run out has not been added yet.
    if (!band.empty()) addRect(band);
}

void PictureTracker::updateText(const pc::Pc& pc, pc::BlinkPhase phase) {
    // Only the DAC entries that text colours use matter here; a change to another entry leaves the
    // text picture as it is.
    for (const std::uint8_t index : pc::kTextColourToDac) {
        if (colours_[index] != pc.dac.colours[index]) {
            renderAll(pc, phase);
            return;
        }
    }
    const bool cursorMoved = cursorColumn_ != pc.cursorColumn || cursorRow_ != pc.cursorRow ||
                             cursorShape_ != pc.cursorShape || phase_.cursorOn != phase.cursorOn;
    const bool blinkToggled = phase_.blinkOn != phase.blinkOn;
    // Both cells are needed, the old one to wipe the cursor and the new one to draw it, and the
    // old must be worked out before the copies below are overwritten.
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
            // A cell is two bytes, character then attribute. It is redrawn when either byte
            // changed, when the cursor left, entered or changed on it, or when the blink phase
            // turned and attribute bit 7 is set.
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
        if (first >= 0) {
            // One rectangle per row spans the first to the last redrawn cell, with untouched ones
            // between: columns 3 and 7 give a width of five cells.
            addRect({first * pc::kTextCellWidth, row * pc::kTextCellHeight, (last - first + 1) * pc::kTextCellWidth,
                     pc::kTextCellHeight});
        }
    }
}

}  // namespace rt
