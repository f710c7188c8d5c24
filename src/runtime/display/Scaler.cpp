/*
 * Enlarges or shrinks an RGB picture into a rectangle of a target buffer, redrawing only what a
 * changed source area reaches. configure() has to come first: it works out for each output column
 * and row which two source pixels it mixes and how strongly, and how bright each row is. render()
 * then uses the reverse side of those maps to find the output span, scales source rows across into
 * line buffers, and mixes two such lines down into each output row. The line buffers are shared
 * scratch space, so one Scaler cannot render two pictures at once.
 */
#include "runtime/display/Scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {
namespace {

// A power of two, so that dividing by the full weight is the shift by 8 in blend() and dim().
constexpr int kFullWeight = 256;
// Scanlines dim the lower half of each of the VGA's 400 lines (double-scanned in mode 13h).
constexpr int kScanlineIntensity = 150;
constexpr int kScanlineMinRowsPerLine = 2;
constexpr int kVgaLines = 400;

constexpr std::uint32_t kRedBlue = 0xFF00FF;
constexpr std::uint32_t kGreen = 0x00FF00;

std::uint32_t wordOf(const std::uint8_t* rgb) {
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

// p and q mixed, q weighted weight out of 256, each channel rounded: red and blue
// sit 16 bits apart, so neither product reaches the other's lane.
std::uint32_t blend(std::uint32_t p, std::uint32_t q, std::uint32_t weight) {
    // The two weights add up to 256, so a lane reaches at most 255 * 256 + 128 = 65408, which
    // stays below 65536 and cannot carry into the next one. The added constants are one half in
    // each lane: 0 and 255 at weight 64 give (16320 + 128) >> 8 = 64.
    const std::uint32_t keep = kFullWeight - weight;
    const std::uint32_t redBlue = ((p & kRedBlue) * keep + (q & kRedBlue) * weight + 0x800080) >> 8 & kRedBlue;
    const std::uint32_t green = ((p & kGreen) * keep + (q & kGreen) * weight + 0x008000) >> 8 & kGreen;
    return redBlue | green;
}

// Rounds down, unlike blend(): 255 at intensity 150 gives 38250 >> 8 = 149.
std::uint32_t dim(std::uint32_t p, std::uint32_t intensity) {
    return ((p & kRedBlue) * intensity >> 8 & kRedBlue) | ((p & kGreen) * intensity >> 8 & kGreen);
}

}  // namespace

// Tries the full width first and falls back to the full height when that is too tall. For
// 1920x1080 the width would need 1440 rows, so the result is 1440x1080 at x 240.
Rect fitFourByThree(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    int w = width;
    int h = width * 3 / 4;
    if (h > height) {
        h = height;
        w = height * 4 / 3;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// Sharp mode, 2 source pixels to 5 output pixels: the factor is 2 and the enlarged grid has 4
// positions. Output pixels 0 and 1 fall within source pixel 0, pixel 2 lands at 1.5 and mixes both
// at weight 128, and 3 and 4 show source pixel 1. sourceSize has to be positive, as it is a
// divisor.
AxisMap makeAxisMap(int sourceSize, int outputSize, ScalingMode mode) {
    AxisMap map;
    map.a.resize(outputSize);
    map.b.resize(outputSize);
    map.weight.resize(outputSize);
    map.firstOut.assign(sourceSize, -1);
    map.lastOut.assign(sourceSize, -1);
    // When shrinking, the quotient is 0 and is raised to 1, which makes Sharp the same as Smooth.
    const int factor = mode == ScalingMode::Sharp ? std::max(1, outputSize / sourceSize) : 1;
    const int prescaled = sourceSize * factor;
    for (int i = 0; i < outputSize; ++i) {
        int a = 0;
        int b = 0;
        int weight = 0;
        if (mode == ScalingMode::Nearest) {
            // Picks the source pixel under the centre of output pixel i, in whole numbers: 2
            // source pixels over 3 output pixels give 0, 1, 1. The 64-bit product keeps large
            // sizes from overflowing.
            a = b = static_cast<int>((2LL * i + 1) * sourceSize / (2LL * outputSize));
        } else {
            // The centre of output pixel i on the source grid enlarged by the whole factor.
            double u = (i + 0.5) * prescaled / outputSize - 0.5;
            // The outermost centres can fall half a step outside the grid, as at -0.1 in the
            // example above, and are held to the edge pixels.
            u = std::clamp(u, 0.0, static_cast<double>(prescaled - 1));
            const int i0 = static_cast<int>(std::floor(u));
            const int i1 = std::min(i0 + 1, prescaled - 1);
            a = i0 / factor;
            b = i1 / factor;
            weight = a == b ? 0 : static_cast<int>(std::lround((u - i0) * kFullWeight));
            // With no weight, b must not count as reached, or changes to it would redraw output
            // pixels that do not show it.
            if (weight == 0) b = a;
            // A fraction just under 1 rounds to 256, which means b alone; moving it to a lets the
            // weight 0 shortcuts apply.
            if (weight == kFullWeight) {
                a = b;
                weight = 0;
            }
        }
        map.a[i] = static_cast<std::uint16_t>(a);
        map.b[i] = static_cast<std::uint16_t>(b);
        map.weight[i] = static_cast<std::uint16_t>(weight);
        // i only grows, so the first visit fixes firstOut and the latest one lastOut. Source
        // pixels skipped when shrinking keep -1.
        for (const int s : {a, b}) {
            if (map.firstOut[s] < 0) map.firstOut[s] = i;
            map.lastOut[s] = i;
        }
    }
    return map;
}

pc::Image fourByThreePicture(const pc::Image& picture, int width, int height) {
    pc::Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    Scaler scaler;
    scaler.configure(picture.width, picture.height, {0, 0, width, height}, ScalingMode::Sharp, false, {3, 0, 0, 0});
    scaler.render(picture, {0, 0, picture.width, picture.height}, out.rgb.data(), width * 3);
    return out;
}

void Scaler::configure(int sourceWidth, int sourceHeight, Rect view, ScalingMode mode, bool scanlines,
                       PixelLayout layout) {
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    view_ = view;
    layout_ = layout;
    // An empty view still gets maps of one entry; render() returns before using them.
    columns_ = makeAxisMap(sourceWidth, std::max(view.w, 1), mode);
    rows_ = makeAxisMap(sourceHeight, std::max(view.h, 1), mode);
    rowIntensity_.assign(std::max(view.h, 1), kFullWeight);
    if (scanlines && view.h >= kVgaLines * kScanlineMinRowsPerLine / 2) {
        // From 800 rows up there is a gap for each of the 400 lines, from 400 rows for each pair
        // of lines, and below that none, as a gap needs at least a row of its own.
        const std::int64_t lines = view.h >= kVgaLines * kScanlineMinRowsPerLine ? kVgaLines : kVgaLines / 2;
        // Each row is dimmed by the share of it that falls in the lower halves of the lines, so
        // every gap is equally dark at any height, not one row here and two there. Positions
        // count in units of 1/(2h) line: a line is 2h units and a row 2 x lines, exactly.
        const std::int64_t h = view.h;
        const auto gapUpTo = [h](std::int64_t at) { return at / (2 * h) * h + std::max<std::int64_t>(at % (2 * h) - h, 0); };
        for (int y = 0; y < view.h; ++y) {
            const std::int64_t inGap = gapUpTo(2 * (y + 1) * lines) - gapUpTo(2 * y * lines);
            const std::int64_t darker = (inGap * (kFullWeight - kScanlineIntensity) + lines) / (2 * lines);
            rowIntensity_[y] = static_cast<std::uint16_t>(kFullWeight - darker);
        }
    }
    wordsAsStored_ = layout.bytesPerPixel == 4 && layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0;
    sourceWords_.resize(static_cast<std::size_t>(std::max(sourceWidth, 1)));
    lineA_.resize(static_cast<std::size_t>(std::max(view.w, 1)));
    lineB_.resize(lineA_.size());
    mixed_.resize(lineA_.size());
}

void Scaler::scaleRow(const pc::Image& source, int sourceRow, int x0, int x1, std::uint32_t* line) {
    const std::uint8_t* row = source.rgb.data() + static_cast<std::size_t>(sourceRow) * source.width * 3;
    // The maps run from left to right, so a at x0 and b at x1 bound the source pixels this span
    // reads, and the rest of the row need not be converted.
    const int first = columns_.a[x0];
    const int last = columns_.b[x1];
    std::uint32_t* words = sourceWords_.data();
    for (int s = first; s <= last; ++s) words[s] = wordOf(row + s * 3);
    const std::uint16_t* a = columns_.a.data();
    const std::uint16_t* b = columns_.b.data();
    const std::uint16_t* weight = columns_.weight.data();
    for (int x = x0; x <= x1; ++x) line[x] = weight[x] == 0 ? words[a[x]] : blend(words[a[x]], words[b[x]], weight[x]);
}

void Scaler::storeRow(const std::uint32_t* top, const std::uint32_t* bottom, int weight, int intensity, int x0, int x1,
                      std::uint8_t* out) {
    const std::uint32_t* line = top;
    if (weight != 0 || intensity != kFullWeight) {
        // The result goes to a buffer of its own because the scaled lines are used again for later
        // rows; dimming them in place would darken them repeatedly.
        std::uint32_t* mixed = mixed_.data();
        const auto w = static_cast<std::uint32_t>(weight);
        const auto k = static_cast<std::uint32_t>(intensity);
        if (intensity == kFullWeight) {
            for (int x = x0; x <= x1; ++x) mixed[x] = blend(top[x], bottom[x], w);
        } else {
            // At weight 0 bottom may hold an unrelated row, but blend() then returns top
            // unchanged.
            for (int x = x0; x <= x1; ++x) mixed[x] = dim(blend(top[x], bottom[x], w), k);
        }
        line = mixed;
    }
    if (wordsAsStored_) {
        std::memcpy(out + x0 * 4, line + x0, static_cast<std::size_t>(x1 - x0 + 1) * 4);
        return;
    }
    if (layout_.bytesPerPixel == 3) {
        for (int x = x0; x <= x1; ++x) {
            std::uint8_t* p = out + x * 3;
            p[0] = static_cast<std::uint8_t>(line[x] >> 16);
            p[1] = static_cast<std::uint8_t>(line[x] >> 8);
            p[2] = static_cast<std::uint8_t>(line[x]);
        }
        return;
    }
    const int rs = layout_.redShift;
    const int gs = layout_.greenShift;
    const int bs = layout_.blueShift;
    for (int x = x0; x <= x1; ++x) {
        const std::uint32_t v = line[x];
        const std::uint32_t word = (v >> 16 & 0xFF) << rs | (v >> 8 & 0xFF) << gs | (v & 0xFF) << bs;
        std::memcpy(out + x * 4, &word, 4);
    }
}

Rect Scaler::render(const pc::Image& source, Rect changed, std::uint8_t* target, int pitch) {
    // A source of another size than configured would be read with the wrong maps, so nothing is
    // drawn until configure() has been called for it.
    if (source.width != sourceWidth_ || source.height != sourceHeight_ || view_.empty()) return {};
    const int sx0 = std::max(changed.x, 0);
    const int sy0 = std::max(changed.y, 0);
    const int sx1 = std::min(changed.x + changed.w, sourceWidth_) - 1;
    const int sy1 = std::min(changed.y + changed.h, sourceHeight_) - 1;
    if (sx1 < sx0 || sy1 < sy0) return {};
    // Merges the output spans of the changed source pixels into one and skips those that reach
    // nothing. In the 2 to 5 example a change to source pixel 1 redraws output pixels 2 to 4, and
    // pixel 2 also reads source pixel 0, so source must be complete, not just its changed part.
    const auto reach = [](const AxisMap& map, int s0, int s1, int& first, int& last) {
        first = -1;
        last = -1;
        for (int s = s0; s <= s1; ++s) {
            if (map.firstOut[s] < 0) continue;
            if (first < 0 || map.firstOut[s] < first) first = map.firstOut[s];
            last = std::max(last, map.lastOut[s]);
        }
        return first >= 0;
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!reach(columns_, sx0, sx1, x0, x1) || !reach(rows_, sy0, sy1, y0, y1)) return {};

    const int bpp = layout_.bytesPerPixel;
    // The lines left from an earlier call may cover other columns or older pixels, so neither
    // counts as loaded.
    int rowInA = -1;
    int rowInB = -1;
    std::uint8_t* previous = nullptr;
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* out = target + static_cast<std::size_t>(view_.y + y) * pitch + static_cast<std::size_t>(view_.x) * bpp;
        const int a = rows_.a[y];
        const int b = rows_.b[y];
        const int weight = rows_.weight[y];
        const int intensity = rowIntensity_[y];
        // Rows made from the same source rows with the same weight and brightness are copied, as
        // at whole factors without scanlines. previous is null at first because the row above y0
        // was not written by this call.
        if (previous != nullptr && a == rows_.a[y - 1] && b == rows_.b[y - 1] && weight == rows_.weight[y - 1] &&
            intensity == rowIntensity_[y - 1]) {
            std::memcpy(out + x0 * bpp, previous + x0 * bpp, static_cast<std::size_t>(x1 - x0 + 1) * bpp);
            previous = out;
            continue;
        }
        // Keep the two scaled source rows at hand: consecutive output rows share them.
        if (a == rowInB && a != rowInA) {
            std::swap(lineA_, lineB_);
            std::swap(rowInA, rowInB);
        }
        if (a != rowInA) {
            scaleRow(source, a, x0, x1, lineA_.data());
            rowInA = a;
        }
        if (weight != 0 && b != rowInB) {
            scaleRow(source, b, x0, x1, lineB_.data());
            rowInB = b;
        }
        storeRow(lineA_.data(), lineB_.data(), weight, intensity, x0, x1, out);
        previous = out;
    }
    return {view_.x + x0, view_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace rt
