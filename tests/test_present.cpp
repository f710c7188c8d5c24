/*
 * Checks the way from the emulated PC's screen to window pixels. A tracker compares the machine
 * with what it saw at its previous update and returns the changed rectangles in picture
 * coordinates, the same coordinates in which the scaler is told what to redraw. The scaler blends
 * source pixels by two axis maps, one for columns and one for rows, inside the largest 4:3
 * rectangle that fits the window. Partial redraws are compared with full ones and scaled pixels
 * with the blend formula worked out again here. Tracker results depend on the order of updates,
 * since each one becomes the baseline of the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/pc/Pc.h"
#include "runtime/display/PictureTracker.h"
#include "runtime/display/Scaler.h"

using rt::AxisMap;
using rt::Rect;
using rt::ScalingMode;

// The shorter side limits the size and the rest is split evenly: at 1920x1080 the width is 1080 ×
// 4 / 3 = 1440, which leaves (1920 - 1440) / 2 = 240 on each side. A window with no width gives
// the empty rectangle.
TEST(FourByThree, LargestCentredRectangle) {
    struct Case {
        int width, height;
        Rect expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      // exactly 4:3
        {1920, 1080, {240, 0, 1440, 1080}}, // wide: bars left and right
        {800, 1000, {0, 200, 800, 600}},    // tall: bars above and below
        {1088, 816, {0, 0, 1088, 816}},
        {0, 480, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::fitFourByThree(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// 960 / 320 is exactly 3, so output pixels 0 to 2 come from source pixel 0, 3 to 5 from pixel 1
// and so on, each with weight 0, meaning that b contributes nothing.
TEST(AxisMap, WholeFactorsNeverBlend) {
    for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest}) {
        const AxisMap map = makeAxisMap(320, 960, mode);
        for (int i = 0; i < 960; ++i) {
            ASSERT_EQ(map.weight[i], 0) << i;
            ASSERT_EQ(map.a[i], i / 3) << i;
        }
    }
}

TEST(AxisMap, SharpBlendsOnlyAtTheSeamsBetweenSourcePixels) {
    // 200 rows to 816: four whole rows each, and at each of the 199 seams one or two blended rows.
    const AxisMap map = makeAxisMap(200, 816, ScalingMode::Sharp);
    // Counted by the source row above the seam: an output row that mixes rows 6 and 7 adds to
    // entry 6. There are 200 rows but 199 seams, so the loop below stops before the last entry.
    std::vector<int> blendsAtSeam(200, 0);
    for (int i = 0; i < 816; ++i) {
        if (map.weight[i] == 0) continue;
        ASSERT_EQ(map.b[i], map.a[i] + 1) << i;
        ++blendsAtSeam[map.a[i]];
    }
    for (int seam = 0; seam < 199; ++seam) {
        EXPECT_GE(blendsAtSeam[seam], 1) << seam;
        EXPECT_LE(blendsAtSeam[seam], 2) << seam;
    }
    // Smooth blends almost everywhere; nearest never.
    const AxisMap smooth = makeAxisMap(200, 816, ScalingMode::Smooth);
    const AxisMap nearest = makeAxisMap(200, 816, ScalingMode::Nearest);
    int smoothBlended = 0;
    for (int i = 0; i < 816; ++i) {
        smoothBlended += smooth.weight[i] != 0;
        EXPECT_EQ(nearest.weight[i], 0);
    }
    EXPECT_GT(smoothBlended, 600);
}

// firstOut and lastOut are the map read backwards: for a source pixel, the range of output pixels
// that show it. The ranges must start at output 0 and end at the last one, or a redraw of the
// picture's edge would leave a strip of the window stale. 200 to 240 is the tightest enlargement
// here, with only 1.2 output pixels for each source pixel.
TEST(AxisMap, EverySourcePixelReachesTheOutputWhenEnlarging) {
    for (const auto& [source, output] : {std::pair{320, 1088}, std::pair{720, 1088}, std::pair{400, 816}, std::pair{200, 240}}) {
        for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Smooth}) {
            const AxisMap map = makeAxisMap(source, output, mode);
            for (int s = 0; s < source; ++s) {
                ASSERT_GE(map.firstOut[s], 0) << source << "->" << output << " pixel " << s;
                ASSERT_LE(map.firstOut[s], map.lastOut[s]);
            }
            EXPECT_EQ(map.firstOut[0], 0);
            EXPECT_EQ(map.lastOut[source - 1], output - 1);
        }
    }
}

namespace {

// A linear congruential generator, so the same seed gives the same picture on every run. The
// arithmetic is unsigned and wraps on overflow by definition. Bits 16 to 23 are taken because the
// low bits of such a generator repeat after short periods.
pc::Image noise(int width, int height, unsigned seed) {
    pc::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (auto& byte : image.rgb) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    return image;
}

// A window buffer with room for 4 bytes a pixel. The 12 spare bytes at the end of each row expose
// code that takes the pitch to be width × 4, and the 0xEE fill marks bytes nobody has written.
// pitch must stay declared before pixels, whose size is computed from it, since members are
// initialised in declaration order.
struct Target {
    int width, height, pitch;
    std::vector<std::uint8_t> pixels;
    Target(int w, int h) : width(w), height(h), pitch(w * 4 + 12), pixels(static_cast<std::size_t>(pitch) * h, 0xEE) {}
};

}  // namespace

// A redraw of only what changed must give the same pixels as drawing everything again.
TEST(Scaler, PartialRedrawMatchesAFullOne) {
    for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Smooth}) {
        for (const bool scanlines : {false, true}) {
            // The view is 1100 by 825, so one source pixel covers 3.4375 columns and 4.125 rows.
            // With fractions like these the edges of a block fall inside blended output pixels,
            // which a partial redraw has to include.
            const Rect view = rt::fitFourByThree(1100, 830);
            pc::Image picture = noise(320, 200, 1);
            Target partial(1100, 830);
            Target full(1100, 830);
            rt::Scaler a, b;
            a.configure(320, 200, view, mode, scanlines, {});
            b.configure(320, 200, view, mode, scanlines, {});
            // The partial target needs the whole old picture first, since the second render into
            // it covers only the block. The full target gets the changed picture alone, from a
            // scaler that has never seen the old one.
            a.render(picture, {0, 0, 320, 200}, partial.pixels.data(), partial.pitch);
            // Change a block, redraw just that block in one and everything in the other.
            const pc::Image changed = noise(320, 200, 2);
            const Rect block{37, 51, 90, 33};
            for (int y = block.y; y < block.y + block.h; ++y) {
                std::memcpy(&picture.rgb[(y * 320 + block.x) * 3], &changed.rgb[(y * 320 + block.x) * 3], block.w * 3);
            }
            const Rect written = a.render(picture, block, partial.pixels.data(), partial.pitch);
            b.render(picture, {0, 0, 320, 200}, full.pixels.data(), full.pitch);
            // The whole buffers are compared, bars and row padding included, so a write outside
            // the view by only one of them fails too.
            EXPECT_EQ(partial.pixels, full.pixels) << static_cast<int>(mode) << " scanlines " << scanlines;
            EXPECT_FALSE(written.empty());
            // The block is 90 × 33 of 64,000 pixels, about 5% of the picture. A quarter of the
            // view leaves ample room for blended edges but catches a scaler that redraws
            // everything.
            EXPECT_LT(written.w * written.h, view.w * view.h / 4);
        }
    }
}

// Every output pixel is the two axes' blends of its source pixels, channel by
// channel, rounded at each step, whatever the target's layout.
TEST(Scaler, GivesTheBlendOfTheAxisMapsInEveryLayout) {
    struct Size {
        int sourceWidth, sourceHeight, width, height;
    };
    // Bytes per pixel, then the shifts of red, green and blue within the 32-bit word. With 3 bytes
    // the channels lie in memory as red, green, blue and the shifts are not used.
    const rt::PixelLayout layouts[] = {{4, 16, 8, 0}, {4, 0, 8, 16}, {4, 24, 16, 8}, {3, 0, 0, 0}};
    // The last size shrinks the picture, 720x400 to 320x240, so some source pixels have no output
    // pixel of their own. The middle one leaves bars above and below the view.
    for (const Size size : {Size{320, 200, 1088, 816}, Size{720, 400, 1100, 830}, Size{720, 400, 320, 240}}) {
        const pc::Image picture = noise(size.sourceWidth, size.sourceHeight, 7);
        for (const ScalingMode mode : {ScalingMode::Sharp, ScalingMode::Nearest, ScalingMode::Smooth}) {
            const Rect view = rt::fitFourByThree(size.width, size.height);
            const AxisMap columns = makeAxisMap(size.sourceWidth, view.w, mode);
            const AxisMap rows = makeAxisMap(size.sourceHeight, view.h, mode);
            for (const rt::PixelLayout& layout : layouts) {
                const int pitch = size.width * layout.bytesPerPixel + 8;
                std::vector<std::uint8_t> target(static_cast<std::size_t>(pitch) * size.height);
                rt::Scaler scaler;
                scaler.configure(size.sourceWidth, size.sourceHeight, view, mode, false, layout);
                scaler.render(picture, {0, 0, size.sourceWidth, size.sourceHeight}, target.data(), pitch);
                const auto source = [&](int x, int y, int c) { return picture.rgb[(y * size.sourceWidth + x) * 3 + c]; };
                // Weights are in 256ths and the 128 rounds to nearest: p = 10, q = 20, w = 64
                // gives (1920 + 1280 + 128) >> 8 = 13 for an exact 12.5.
                const auto mix = [](int p, int q, int w) { return (p * (256 - w) + q * w + 128) >> 8; };
                // Mismatches are counted and checked once per layout, so a broken scaler gives one
                // message instead of up to 1088 × 816 × 3 of them.
                int wrong = 0;
                for (int y = 0; y < view.h; ++y) {
                    for (int x = 0; x < view.w; ++x) {
                        const std::uint8_t* out = &target[(view.y + y) * pitch + (view.x + x) * layout.bytesPerPixel];
                        std::uint32_t word = 0;
                        // Copied as a native integer, so the shifts count from the low bit of the
                        // value and not from a byte position in memory.
                        if (layout.bytesPerPixel == 4) std::memcpy(&word, out, 4);
                        for (int c = 0; c < 3; ++c) {
                            // Columns are blended first and the two rounded results are then
                            // blended down the rows. Because of the rounding in between, the other
                            // order can differ by one in places.
                            const auto across = [&](int row) {
                                return mix(source(columns.a[x], row, c), source(columns.b[x], row, c), columns.weight[x]);
                            };
                            const int expected = mix(across(rows.a[y]), across(rows.b[y]), rows.weight[y]);
                            const int shift = c == 0 ? layout.redShift : c == 1 ? layout.greenShift : layout.blueShift;
                            const int got = layout.bytesPerPixel == 3 ? out[c] : static_cast<int>(word >> shift & 0xFF);
                            wrong += got != expected;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0) << size.sourceWidth << "->" << view.w << "x" << view.h << " mode "
                                    << static_cast<int>(mode) << " layout " << layout.bytesPerPixel << "/"
                                    << layout.redShift;
            }
        }
    }
}

TEST(Scaler, DrawsOnlyInsideTheViewAndPacksChannels) {
    const Rect view{10, 20, 64, 40};
    Target target(100, 100);
    pc::Image picture{2, 1, {255, 0, 0, 0, 0, 255}};  // red, blue
    rt::Scaler scaler;
    scaler.configure(2, 1, view, ScalingMode::Nearest, false, {4, 16, 8, 0});
    const Rect written = scaler.render(picture, {0, 0, 2, 1}, target.pixels.data(), target.pitch);
    EXPECT_EQ(written, view);
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, &target.pixels[y * target.pitch + x * 4], 4);
            const bool inside = x >= view.x && x < view.x + view.w && y >= view.y && y < view.y + view.h;
            if (!inside) {
                ASSERT_EQ(word, 0xEEEEEEEEu) << x << "," << y;
            } else {
                // Two source pixels share 64 columns, 32 each, so red ends and blue begins at x =
                // 10 + 32 = 42.
                ASSERT_EQ(word, x < view.x + view.w / 2 ? 0x00FF0000u : 0x000000FFu) << x << "," << y;
            }
        }
    }
}

TEST(Scaler, ScanlinesDarkenEveryOtherVgaLine) {
    const Rect view{0, 0, 1066, 800};  // two window rows per VGA line
    Target target(1066, 800);
    pc::Image white{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 200)};
    rt::Scaler scaler;
    scaler.configure(320, 200, view, ScalingMode::Sharp, true, {3, 0, 0, 0});
    scaler.render(white, {0, 0, 320, 200}, target.pixels.data(), target.pitch);
    // A source row is 800 / 200 = 4 window rows high, and the second and fourth of them are
    // darkened. Only the first byte of each row is looked at; even rows must keep at least the
    // full 200.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(target.pixels[y * target.pitch] < 200, y % 2 == 1) << y;
}

namespace {

// Overlapping rectangles count twice, so a total equal to the picture's size does not by itself
// prove that they cover it.
int area(const std::vector<Rect>& rects) {
    int total = 0;
    for (const Rect& r : rects) total += r.w * r.h;
    return total;
}

}  // namespace

// GoogleTest builds a new fixture for each test, so every test starts with a tracker that has seen
// nothing and whose first update reports the whole picture.
class Tracker : public ::testing::Test {
protected:
    pc::Pc pc;
    rt::PictureTracker tracker;
    // The first flag shows the cursor, the second the blinking characters.
    pc::BlinkPhase steady{true, true};
};

TEST_F(Tracker, TextModeReportsTheChangedCellsOnly) {
    EXPECT_EQ(area(tracker.update(pc, steady)), 720 * 400);
    EXPECT_TRUE(tracker.update(pc, steady).empty());
    pc.text.character(10, 3) = 'A';
    pc.text.character(12, 3) = 'B';
    const auto& changed = tracker.update(pc, steady);
    ASSERT_EQ(changed.size(), 1u);
    // Cells are 9 by 16 pixels, so column 10, row 3 starts at (90, 48). The unchanged column 11
    // lies between the two letters and is included, which makes one rectangle of 3 × 9 = 27
    // pixels.
    EXPECT_EQ(changed[0], (Rect{90, 48, 27, 16}));
    // The copy kept matches a full render of the same moment.
    pc::Image full;
    pc::renderDisplay(pc, steady, full);
    EXPECT_EQ(tracker.picture().rgb, full.rgb);
}

TEST_F(Tracker, CursorBlinkRedrawsTheCursorCell) {
    tracker.update(pc, steady);
    pc.cursorColumn = 5;
    pc.cursorRow = 7;
    const auto& moved = tracker.update(pc, steady);
    EXPECT_EQ(area(moved), 2 * 9 * 16);  // where it was and where it is
    const auto& blinked = tracker.update(pc, {false, true});
    ASSERT_EQ(blinked.size(), 1u);
    EXPECT_EQ(blinked[0], (Rect{45, 112, 9, 16}));
}

TEST_F(Tracker, BlinkingCharactersFollowTheBlinkPhase) {
    // Bit 7 of the attribute makes the character blink and the rest is grey on black. It is set
    // before the first update, so that the only later change is the phase.
    pc.text.attribute(40, 12) = 0x87;
    pc.text.character(40, 12) = 'X';
    tracker.update(pc, steady);
    EXPECT_TRUE(tracker.update(pc, steady).empty());
    const auto& hidden = tracker.update(pc, {true, false});
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0], (Rect{360, 192, 9, 16}));
}

TEST_F(Tracker, GraphicsRowsAndColourChanges) {
    pc.setMode(pc::VideoMode::Graphics320x200);
    EXPECT_EQ(area(tracker.update(pc, steady)), 320 * 200);
    // A ball in the middle and a paddle at the edge on the same rows: two small rectangles.
    for (int y = 50; y < 60; ++y) {
        for (int x = 150; x < 160; ++x) pc.graphics.bytes[y * 320 + x] = 4;
    }
    for (int y = 40; y < 80; ++y) {
        for (int x = 2; x < 9; ++x) pc.graphics.bytes[y * 320 + x] = 9;
    }
    const auto& changed = tracker.update(pc, steady);
    ASSERT_EQ(changed.size(), 2u);
    // The right and bottom edges are exclusive. Containment is asked for rather than equality, so
    // the tracker may report somewhat more than what changed.
    const auto covers = [&](int x0, int y0, int x1, int y1) {
        for (const Rect& r : changed) {
            if (r.x <= x0 && r.y <= y0 && r.x + r.w >= x1 && r.y + r.h >= y1) return true;
        }
        return false;
    };
    EXPECT_TRUE(covers(150, 50, 160, 60));
    EXPECT_TRUE(covers(2, 40, 9, 80));
    // Ball and paddle are 100 + 280 = 380 pixels, so 1,600 allows for some rounding outwards. One
    // rectangle around both would be 158 × 40 = 6,320 and fail.
    EXPECT_LT(area(changed), 32 * 50);
    pc::Image afterChanges;
    pc::renderDisplay(pc, steady, afterChanges);
    EXPECT_EQ(tracker.picture().rgb, afterChanges.rgb);
    // Changes that touch from row to row are one rectangle.
    for (int y = 100; y < 110; ++y) pc.graphics.bytes[y * 320 + 100 + (y - 100) * 3] = 7;
    // The ten pixels step three columns to the right on each row, from (100, 100) to (127, 109),
    // so changes must be joined even when they are not direct neighbours.
    EXPECT_EQ(tracker.update(pc, steady).size(), 1u);
    // Offsets past 63,999 are not shown.
    pc.graphics.bytes[64000] = 1;
    EXPECT_TRUE(tracker.update(pc, steady).empty());
    // A new colour can change any pixel: all of it.
    pc.dac.colours[4] = {63, 63, 0};
    // Only the ball was drawn with colour 4, yet the whole picture is reported: a palette change
    // leaves the screen bytes alone, so comparing those would find nothing.
    EXPECT_EQ(area(tracker.update(pc, steady)), 320 * 200);
    pc::Image full;
    pc::renderDisplay(pc, steady, full);
    EXPECT_EQ(tracker.picture().rgb, full.rgb);
    // A mode switch starts again from the whole picture.
    pc.setMode(pc::VideoMode::Text80x25);
    EXPECT_EQ(area(tracker.update(pc, steady)), 720 * 400);
}

TEST(BlinkPhase, NextChangeIsTheFirstMomentThePhaseDiffers) {
    for (const std::uint64_t t : {0ull, 1ull, 114'000ull, 114'146ull, 5'000'000ull}) {
        const std::uint64_t next = pc::BlinkPhase::nextChangeUs(t);
        // Strictly later, so a caller that sleeps until the returned time moves forward even when
        // it asks at the very moment of a change.
        EXPECT_GT(next, t);
        EXPECT_FALSE(pc::BlinkPhase::at(next) == pc::BlinkPhase::at(t)) << t;
        // Together with the check above this pins the change to one microsecond: a result that is
        // too early still has the old phase at next, and one that is a microsecond late has the
        // new phase at next - 1.
        EXPECT_TRUE(pc::BlinkPhase::at(next - 1) == pc::BlinkPhase::at(t)) << t;
    }
}
