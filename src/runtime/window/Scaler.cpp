/*
 * Scales an RGB picture into a view on a target surface, redrawing only what a changed source
 * rectangle reaches. configure works out, for each output column and row, which source pixels feed
 * it and with what weight; render then uses those tables, so a new size, view, mode or layout
 * needs configure first. For each output row, scaleRow stretches up to two source rows sideways,
 * and packRow blends them, dims the result and writes it in the target's pixel layout. The line
 * buffers are shared scratch space, so one Scaler cannot render twice at the same time.
 */
#include "runtime/window/Scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {
namespace {

constexpr int kFullWeight = 256;
// Scanlines dim the lower half of each of the VGA's 400 lines (double-scanned in mode 13h).
constexpr int kScanlineIntensity = 150;
constexpr int kScanlineMinRowsPerLine = 2;
constexpr int kVgaLines = 400;

// The weight is the share of q out of 256, and adding 128 before the shift rounds to nearest. With
// p 100, q 200 and weight 64, (19200 + 12800 + 128) >> 8 gives 125.
std::uint8_t blend(std::uint8_t p, std::uint8_t q, int weight) {
    return static_cast<std::uint8_t>((p * (kFullWeight - weight) + q * weight + kFullWeight / 2) >> 8);
}

}  // namespace

// Tries the full width first and falls back on the full height. A 1000 by 600 area would need 750
// rows, so it becomes 800 by 600, placed at x 100. An area without width or height gives an empty
// rectangle.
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

// Serves columns and rows alike. The a, b and weight entries lead from output to source; firstOut
// and lastOut lead back, and stay -1 for a source pixel that no output pixel uses, as happens when
// shrinking. sourceSize must not be zero, as it is divided by.
AxisMap makeAxisMap(int sourceSize, int outputSize, ScalingMode mode) {
    AxisMap map;
    map.a.resize(outputSize);
    map.b.resize(outputSize);
    map.weight.resize(outputSize);
    map.firstOut.assign(sourceSize, -1);
    map.lastOut.assign(sourceSize, -1);
    // Sharp mode blends on a grid where each source pixel is first repeated a whole number of
    // times, which confines blending to the seams. From 320 to 1000 the factor is 3 and the grid
    // 960 wide.
    const int factor = mode == ScalingMode::Sharp ? std::max(1, outputSize / sourceSize) : 1;
    const int prescaled = sourceSize * factor;
    for (int i = 0; i < outputSize; ++i) {
        int a = 0;
        int b = 0;
        int weight = 0;
        if (mode == ScalingMode::Nearest) {
            a = b = static_cast<int>((2LL * i + 1) * sourceSize / (2LL * outputSize));
        } else {
            // The centre of output pixel i on the source grid enlarged by the whole factor.
            double u = (i + 0.5) * prescaled / outputSize - 0.5;
            // Near the edges the centre can fall outside the grid; clamping repeats the edge pixel
            // and keeps both indices in range.
            u = std::clamp(u, 0.0, static_cast<double>(prescaled - 1));
            const int i0 = static_cast<int>(std::floor(u));
            const int i1 = std::min(i0 + 1, prescaled - 1);
            a = i0 / factor;
            b = i1 / factor;
            // Two neighbours on the enlarged grid may be copies of one source pixel, which needs
            // no blending. In Sharp mode from 2 to 5 pixels, output 1 lies at 0.7 within pixel 0
            // and gets weight 0, while output 2 lies at 1.5, across the seam, and gets 128.
            weight = a == b ? 0 : static_cast<int>(std::lround((u - i0) * kFullWeight));
            if (weight == 0) b = a;
            // Rounding can reach the full 256, which is then plain b. After this, weight 0 means a
            // single source pixel, and firstOut and lastOut do not count a pixel that adds
            // nothing.
            if (weight == kFullWeight) {
                a = b;
                weight = 0;
            }
        }
        map.a[i] = static_cast<std::uint16_t>(a);
        map.b[i] = static_cast<std::uint16_t>(b);
        map.weight[i] = static_cast<std::uint16_t>(weight);
        for (const int s : {a, b}) {
            if (map.firstOut[s] < 0) map.firstOut[s] = i;
            map.lastOut[s] = i;
        }
    }
    return map;
}

void Scaler::configure(int sourceWidth, int sourceHeight, Rect view, ScalingMode mode, bool scanlines,
                       PixelLayout layout) {
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    view_ = view;
    layout_ = layout;
    // An empty view still gets tables of one entry; render returns before using them.
    columns_ = makeAxisMap(sourceWidth, std::max(view.w, 1), mode);
    rows_ = makeAxisMap(sourceHeight, std::max(view.h, 1), mode);
    rowIntensity_.assign(std::max(view.h, 1), kFullWeight);
    if (scanlines && view.h >= kVgaLines * kScanlineMinRowsPerLine / 2) {
        // From 800 rows up each of the 400 lines gets at least two rows; from 400 to 799 only 200
        // lines are drawn, for the same reason. At 800 rows, row 0 falls at 0.25 of its line and
        // stays bright, row 1 at 0.75 and is dimmed.
        const int lines = view.h >= kVgaLines * kScanlineMinRowsPerLine ? kVgaLines : kVgaLines / 2;
        for (int y = 0; y < view.h; ++y) {
            const double position = (y + 0.5) * lines / view.h;
            if (position - std::floor(position) >= 0.5) rowIntensity_[y] = kScanlineIntensity;
        }
    }
    lineA_.resize(static_cast<std::size_t>(std::max(view.w, 1)) * 3);
    lineB_.resize(lineA_.size());
    mixed_.resize(lineA_.size());
}

// Fills only columns x0 to x1 of the line, both included, at their place in the full view width.
// What lies outside is left from earlier rows and must not be read.
void Scaler::scaleRow(const pc::Image& source, int sourceRow, int x0, int x1, std::uint8_t* line) const {
    const std::uint8_t* row = source.rgb.data() + static_cast<std::size_t>(sourceRow) * source.width * 3;
    for (int x = x0; x <= x1; ++x) {
        const std::uint8_t* p = row + columns_.a[x] * 3;
        std::uint8_t* out = line + x * 3;
        const int weight = columns_.weight[x];
        if (weight == 0) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        } else {
            const std::uint8_t* q = row + columns_.b[x] * 3;
            out[0] = blend(p[0], q[0], weight);
            out[1] = blend(p[1], q[1], weight);
            out[2] = blend(p[2], q[2], weight);
        }
    }
}

void Scaler::packRow(const std::uint8_t* top, const std::uint8_t* bottom, int weight, int intensity, int x0, int x1,
                     std::uint8_t* out) const {
    const std::uint8_t* line = top;
    // Blending and dimming first, into a line of their own, so the packing below stays one plain loop.
    if (weight != 0 || intensity != kFullWeight) {
        std::uint8_t* mixed = const_cast<std::uint8_t*>(mixed_.data());
        const int keep = kFullWeight - weight;
        for (int i = x0 * 3; i <= x1 * 3 + 2; ++i) {
            // With weight 0 the bottom line is multiplied away, so it may hold any old row.
            // Dimming comes after the blend: 200 at intensity 150 becomes 117.
            const int v = (top[i] * keep + bottom[i] * weight + kFullWeight / 2) >> 8;
            mixed[i] = static_cast<std::uint8_t>(v * intensity >> 8);
        }
        line = mixed;
    }
    // Three-byte pixels are copied in red, green, blue order and the shifts are not consulted;
    // they apply to the four-byte case below.
    if (layout_.bytesPerPixel == 3) {
        std::memcpy(out + x0 * 3, line + x0 * 3, static_cast<std::size_t>(x1 - x0 + 1) * 3);
        return;
    }
    const int rs = layout_.redShift;
    const int gs = layout_.greenShift;
    const int bs = layout_.blueShift;
    for (int x = x0; x <= x1; ++x) {
        const std::uint8_t* p = line + x * 3;
        const std::uint32_t word = static_cast<std::uint32_t>(p[0]) << rs | static_cast<std::uint32_t>(p[1]) << gs |
                                   static_cast<std::uint32_t>(p[2]) << bs;
        std::memcpy(out + x * 4, &word, 4);
    }
}

// The target pointer is the start of the whole surface, and pitch its row length in bytes. The
// result is the rectangle written, in surface coordinates, or an empty one when nothing was drawn.
Rect Scaler::render(const pc::Image& source, Rect changed, std::uint8_t* target, int pitch) {
    if (source.width != sourceWidth_ || source.height != sourceHeight_ || view_.empty()) return {};
    const int sx0 = std::max(changed.x, 0);
    const int sy0 = std::max(changed.y, 0);
    const int sx1 = std::min(changed.x + changed.w, sourceWidth_) - 1;
    const int sy1 = std::min(changed.y + changed.h, sourceHeight_) - 1;
    if (sx1 < sx0 || sy1 < sy0) return {};
    // Finds the span of output pixels that the source span s0 to s1 feeds. Blending makes it reach
    // past the plain scaled edges, so a changed pixel also refreshes the neighbours it was mixed
    // into. False means that no output pixel uses the span.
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
    // Neither line is taken over from an earlier call, since the picture or the column span may
    // have changed since.
    int rowInA = -1;
    int rowInB = -1;
    std::uint8_t* previous = nullptr;
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* out = target + static_cast<std::size_t>(view_.y + y) * pitch + static_cast<std::size_t>(view_.x) * bpp;
        const int a = rows_.a[y];
        const int b = rows_.b[y];
        const int weight = rows_.weight[y];
        const int intensity = rowIntensity_[y];
        // An output row with the same sources, weight and intensity as the one above is copied
        // from it. The null test keeps the first row from relying on a row this call did not
        // write.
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
        packRow(lineA_.data(), lineB_.data(), weight, intensity, x0, x1, out);
        previous = out;
    }
    return {view_.x + x0, view_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace rt
