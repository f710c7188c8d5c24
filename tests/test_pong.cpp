/*
 * Plays the pong rounds without the rest of the show and checks serves, paddle movement, key
 * handling and the erasing of the parked balls. pongFromTheParkedSnake sets up the snake positions
 * the game starts from, and the machine logs every wait with the globals of that moment. rounds
 * then cuts the log at the long banner waits, and paddleTops flattens the result into one paddle
 * position per frame. Key times count from the start of the game, so the first banner takes up the
 * first 750 ms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loader/globals/Globals.h"
#include "scenes/ponggame.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;
using testing_support::NoteWaits;
using testing_support::Wait;

namespace {

// The length alone tells a banner from a frame, whose wait is 5 ms.
constexpr std::uint16_t kBannerMs = 750;

// The pong rounds on their own, from where the snake intro leaves them.
void pongFromTheParkedSnake() {
    // x becomes 198, 211, 224, 237 and 250, each 40 less than the screen column where the matching
    // parked ball begins.
    for (int k = 1; k <= 5; ++k) {
        show::snake[k].x = static_cast<std::int16_t>(198 + 13 * (k - 1));
        show::snake[k].y = 190;
    }
    show::ponggame();
}

struct Round {
    std::vector<Wait> frames;  // one wait per frame, as the frame's variables stood at its Delay(5)
    Wait banner;
};

// A banner opens a round and the waits after it are that round's frames. Waits before the first
// banner belong to no round and are dropped.
std::vector<Round> rounds(const std::vector<Wait>& waits) {
    std::vector<Round> out;
    for (const Wait& w : waits) {
        if (w.ms == kBannerMs) {
            out.push_back({{}, w});
        } else if (!out.empty()) {
            out.back().frames.push_back(w);
        }
    }
    return out;
}

std::vector<int> paddleTops(const std::vector<Round>& rs) {
    std::vector<int> out;
    for (const Round& r : rs) {
        for (const Wait& f : r.frames) out.push_back(f.globals.py);
    }
    return out;
}

}  // namespace

TEST(PongGame, WithNoKeyTheFiveFixedServesAreLostOnSchedule) {
    HeadlessMachine m({}, NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    const auto rs = rounds(m.waits());
    ASSERT_EQ(rs.size(), 5u);
    const std::vector<int> serves = {50, 53, 136, 70, 77};
    // A ball missed on its first crossing goes from sx 159 to 5, one column a frame: 159 - 5 + 1 =
    // 155 frames. In the last two rounds the ball is sent back before it is lost, hence 727.
    const std::vector<std::size_t> lengths = {155, 155, 155, 727, 727};
    std::size_t total = 0;
    for (std::size_t i = 0; i < rs.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i + 1));
        EXPECT_EQ(rs[i].banner.globals.w, 4 - i);
        ASSERT_FALSE(rs[i].frames.empty());
        for (const Wait& f : rs[i].frames) ASSERT_EQ(f.ms, 5);
        // The first frame has moved the ball one step up and to the left of the serve.
        EXPECT_EQ(rs[i].frames.front().globals.sx, 159);
        EXPECT_EQ(rs[i].frames.front().globals.sy + 1, serves[i]);
        EXPECT_EQ(rs[i].frames.size(), lengths[i]);
        EXPECT_EQ(rs[i].frames.back().globals.sx, 5);
        total += rs[i].frames.size();
    }
    EXPECT_EQ(total, 1919u);
    for (int top : paddleTops(rs)) ASSERT_EQ(top, 50);
    EXPECT_EQ(show::w, 0);
    // The first serve climbs to the top wall, bounces and is missed at sx 5, sy 105.
    EXPECT_EQ(rs[0].frames.back().globals.sy, 105);
}

TEST(PongGame, AnUpPressMovesThePaddleFortyRowsThenStops) {
    HeadlessMachine m(HeadlessMachine::withKeys("1000:up"), NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    const auto tops = paddleTops(rounds(m.waits()));
    int moves = 0;
    for (std::size_t i = 1; i < tops.size(); ++i) {
        if (tops[i] == tops[i - 1]) continue;
        // Any change must be exactly one row upward, so a jump or a step back down fails here and
        // not just in the total.
        ASSERT_EQ(tops[i], tops[i - 1] - 1) << "frame " << i;
        ++moves;
    }
    // A press sets vy to -40. Each frame moves the paddle one row and brings vy one nearer to 0,
    // so 40 frames take it from 50 to 10.
    EXPECT_EQ(moves, 40);
    EXPECT_EQ(tops.back(), 10);
    EXPECT_EQ(show::vy, 0);
}

TEST(PongGame, UpAgainstADownwardPaddleStopsItAndStartsItUp) {
    HeadlessMachine m(HeadlessMachine::withKeys("1000:down,1000:down,1000:down,1000:up"), NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    const auto& waits = m.waits();
    std::size_t firstUp = 0;
    while (firstUp < waits.size() && waits[firstUp].globals.vy >= 0) ++firstUp;
    ASSERT_LT(firstUp, waits.size());
    // Two presses give at most 80, so more than 80 proves that all three Down presses counted.
    EXPECT_GT(waits[firstUp - 1].globals.vy, 80);
    // The Up replaces the downward speed. Added to it, it would leave vy above 0.
    EXPECT_EQ(waits[firstUp].globals.vy, -40);
}

TEST(PongGame, PressesAddUpToTheSpeedLimitAndThePaddleStopsAtTheEdge) {
    std::string keys;
    for (int i = 0; i < 8; ++i) keys.append(i ? ",1000:down" : "1000:down");
    // Eight presses of 40 would make 320, well over the limit of 200. Even 200 rows down from 50
    // is past the screen, so it is the edge that stops the paddle.
    HeadlessMachine m(HeadlessMachine::withKeys(keys), NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    int fastest = 0;
    int lowest = 0;
    for (const Wait& w : m.waits()) {
        fastest = std::max<int>(fastest, w.globals.vy);
        // Rows count downward, so the lowest position is the largest py.
        lowest = std::max<int>(lowest, w.globals.py);
    }
    EXPECT_EQ(fastest, 200);
    EXPECT_EQ(lowest, 160);
}

TEST(PongGame, LettersAndEscDoNothing) {
    HeadlessMachine quiet({}, NoteWaits::Yes);
    ASSERT_EQ(quiet.run(pongFromTheParkedSnake), 0);
    // H and P have the character codes 72 and 80, the same numbers as the scan codes of Up and
    // Down. They must not move the paddle, since no 0 comes before them.
    HeadlessMachine typed(HeadlessMachine::withKeys("1000:H,1100:P,1200:esc,4000:H,4005:P"), NoteWaits::Yes);
    ASSERT_EQ(typed.run(pongFromTheParkedSnake), 0);
    // The loop below pairs the waits by index, so both runs need the same number of them.
    ASSERT_EQ(typed.waits().size(), quiet.waits().size());
    for (std::size_t i = 0; i < quiet.waits().size(); ++i) {
        const auto& a = quiet.waits()[i].globals;
        const auto& b = typed.waits()[i].globals;
        ASSERT_EQ(b.py, a.py) << "wait " << i;
        ASSERT_EQ(b.vy, 0) << "wait " << i;
        ASSERT_EQ(b.sy, a.sy) << "wait " << i;
    }
    EXPECT_EQ(quiet.pc().graphics.bytes, typed.pc().graphics.bytes);
}

TEST(PongGame, ThePaddleSpeedCarriesIntoTheNextRound) {
    // Round 1's last frames run from about 1,500 ms; an Up there is still moving at the next banner.
    HeadlessMachine m(HeadlessMachine::withKeys("1500:up"), NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    const auto rs = rounds(m.waits());
    ASSERT_GE(rs.size(), 2u);
    const Wait& banner = rs[1].banner;
    ASSERT_LT(banner.globals.vy, 0);
    EXPECT_LT(banner.globals.py, 50);
    // The banner itself moves nothing: the first frame after it carries on with a single step.
    EXPECT_EQ(rs[1].frames.front().globals.py, banner.globals.py - 1);
    EXPECT_EQ(rs[1].frames.front().globals.vy, banner.globals.vy + 1);
}

TEST(PongGame, KeysWaitingAtTheStartAreDiscarded) {
    // All three keys are in the buffer before the game begins. If they were read, the paddle would
    // leave row 50.
    HeadlessMachine m(HeadlessMachine::withKeys("0:up,0:up,0:down"), NoteWaits::Yes);
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    for (int top : paddleTops(rounds(m.waits()))) ASSERT_EQ(top, 50);
}

TEST(PongGame, EachRoundErasesTheNextParkedBall) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    // Stand-ins for the parked balls: rows 190..199, ten columns each from 238, 251, 264, 277, 290.
    for (int ball = 0; ball < 5; ++ball) {
        for (int r = 190; r <= 199; ++r) {
            for (int c = 0; c < 10; ++c) screen[static_cast<std::uint16_t>(r * 320 + 238 + 13 * ball + c)] = 9;
        }
    }
    std::vector<int> litColumnsAtBanner;
    m.waitLog.onWait = [&](const pc::Pc& p, const Wait& w) {
        if (w.ms != kBannerMs) return;
        // 320 is one past the last column and stands for a row with nothing lit.
        int first = 320;
        for (int c = 0; c < 320; ++c) {
            if (p.graphics[static_cast<std::uint16_t>(195 * 320 + c)] != 0) {
                first = c;
                break;
            }
        }
        litColumnsAtBanner.push_back(first);
    };
    ASSERT_EQ(m.run(pongFromTheParkedSnake), 0);
    // The leftmost ball is already gone at the first banner, so the list starts at 251. By the
    // fifth banner none is left.
    EXPECT_EQ(litColumnsAtBanner, (std::vector<int>{251, 264, 277, 290, 320}));
}
