#include <gtest/gtest.h>

#include <string>

#include "adlib/Adlib.h"
#include "loader/globals/Globals.h"
#include "runtime/capture/SnapshotTaker.h"
#include "scenes/showcredits.h"
#include "scenes/textbreakout.h"
#include "support/Files.h"
#include "support/HeadlessMachine.h"
#include "support/OplRecorders.h"

using namespace testing_support;

namespace {

constexpr std::uint32_t kRandomMultiplier = 0x08088405;

// A seed from which the next Random(2) gives `draw`.
std::uint32_t seedForDraw(int draw) {
    for (std::uint32_t seed = 0;; ++seed) {
        const std::uint32_t next = seed * kRandomMultiplier + 1;
        if (static_cast<int>(next >> 31) == draw) return seed;
    }
}

class Breakout : public ::testing::Test {
protected:
    explicit Breakout(rt::MachineConfig config = {}) : headless(std::move(config)) {
        show::InitAdlibModule();
        headless.opl.sinks.push_back(&timed);
    }

    pc::Pc& pc() { return headless.pc(); }
    std::uint8_t& ch(int column, int row) { return pc().text.character(column - 1, row - 1); }

    // A text screen with nothing on it: every cell empty.
    void emptyScreen() {
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) ch(column, row) = 0;
        }
    }

    // Places the ball and runs one frame with the given first draw of Random(2).
    void frame(int column, int row, int a, int b, int draw = 1) {
        show::x = static_cast<std::int8_t>(column);
        show::y = static_cast<std::int8_t>(row);
        show::a = static_cast<std::int16_t>(a);
        show::b = static_cast<std::int16_t>(b);
        show::w = static_cast<std::uint16_t>(std::clamp(column, 3, 77));
        headless.machine.randSeed = seedForDraw(draw);
        ports.writes.clear();
        show::breakoutframe();
    }

    // The note writes of a frame: what came between the set-up and the closing silencing.
    std::vector<RegWrite> notes() const {
        std::vector<RegWrite> notes;
        for (std::size_t i = 0; i + kSetUpWrites.size() < ports.writes.size(); ++i) {
            if (ports.writes[i].reg == 0xA0 || ports.writes[i].reg == 0xB0) {
                if (!(ports.writes[i] == RegWrite{0xB0, 0x11})) notes.push_back(ports.writes[i]);
            }
        }
        return notes;
    }

    HeadlessMachine headless;
    PortRecorder ports{headless.machine};
    TimedRecorder timed;
};

std::string rowText(const pc::Pc& pc, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        const std::uint8_t ch = pc.text.character(column - 1, row - 1);
        text += ch == 0 ? '_' : static_cast<char>(ch);
    }
    return text;
}

}  // namespace

class BreakoutRun : public Breakout {
protected:
    // Two frames run (750-770, 770-790 ms); the key then ends the scene.
    BreakoutRun() : Breakout(HeadlessMachine::withKeys("790:a")) {}
};

TEST_F(BreakoutRun, TheFirstFrameMissesAndTheSecondHitsThePaddle) {
    show::showcredits();
    testing_support::TempDir dir;
    // The text page as the second and the third frame find it.
    std::vector<rt::SnapshotRequest> requests;
    for (const std::uint64_t ms : {770, 790}) {
        requests.push_back({ms, dir.path(std::to_string(ms) + ".bin"), rt::SnapshotKind::Raw});
    }
    rt::SnapshotTaker snapshots(requests);
    headless.machine.addObserver(snapshots);
    show::textbreakout();
    headless.machine.removeObserver(snapshots);

    std::vector<RegWrite> at770, at790;
    for (const TimedWrite& write : timed.writes) {
        ASSERT_TRUE(write.timeUs == 770'000 || write.timeUs == 790'000) << write.timeUs;
        (write.timeUs == 770'000 ? at770 : at790).push_back({write.reg, write.value});
    }
    std::vector<RegWrite> frame1End = kSetUpWrites;
    // The 6000 Hz of the paddle's "x", first initialising the chip.
    std::vector<RegWrite> frame2Hit = kSetUpWrites;
    frame2Hit.push_back({0xA0, 0x02});
    frame2Hit.push_back({0xB0, 0x3E});
    std::vector<RegWrite> expected770 = frame1End;
    expected770.insert(expected770.end(), frame2Hit.begin(), frame2Hit.end());
    EXPECT_EQ(at770, expected770);
    EXPECT_EQ(at790, kSetUpWrites);

    pc::Pc after1, after2;
    const std::string page1 = testing_support::readFile(dir.path("770.bin"));
    const std::string page2 = testing_support::readFile(dir.path("790.bin"));
    ASSERT_EQ(page1.size(), 4096u);
    ASSERT_EQ(page2.size(), 4096u);
    std::copy(page1.begin(), page1.end(), after1.text.bytes.begin());
    std::copy(page2.begin(), page2.end(), after2.text.bytes.begin());
    // Erase at 38-42 where no paddle stood, paddle at 39-43; the ball's cell (41, 24) emptied again.
    EXPECT_EQ(rowText(after1, 25, 36, 45), "__ xxxxx__");
    EXPECT_EQ(rowText(after1, 24, 1, 80), std::string(80, '_'));
    // The hole knocked at (41, 25) is filled by the paddle, now at 38-42.
    EXPECT_EQ(rowText(after2, 25, 36, 45), "__xxxxx __");
    EXPECT_EQ(show::x, 40);
    EXPECT_EQ(show::y, 23);
    EXPECT_EQ(show::a, -1);
    EXPECT_EQ(show::b, -1);
    // The closing erase; the key stays for the closing steps.
    EXPECT_EQ(rowText(pc(), 25, 36, 45), "__      __");
    EXPECT_TRUE(headless.machine.keyPressed());
}

class BreakoutWithKeyWaiting : public Breakout {
protected:
    BreakoutWithKeyWaiting() : Breakout(HeadlessMachine::withKeys("0:a")) {}
};

TEST_F(BreakoutWithKeyWaiting, NoFrameRunsButThePaddleIsErased) {
    emptyScreen();
    show::textbreakout();
    EXPECT_TRUE(ports.writes.empty());
    EXPECT_EQ(rowText(pc(), 25, 36, 44), "__     __");
    EXPECT_EQ(headless.machine.delayCalls, 0u);
    EXPECT_TRUE(headless.machine.keyPressed());
}

TEST_F(Breakout, WallBouncesSoundTheCellTheyRead) {
    struct Case {
        const char* what;
        int column, row, a, b;
        int markColumn, markRow;  // a brick that the bounce reads (0: none)
        std::uint8_t a0, b0;      // the tone heard
        int aAfter, bAfter;
    };
    const Case cases[] = {
        // Column 80 is the right wall: read and knocked out; empty, it sounds 0 Hz, the lowest note.
        {"right wall, column 80 empty", 79, 5, +1, +1, 0, 0, 0xAE, 0x22, -1, +1},
        {"right wall, brick in column 80", 79, 5, +1, +1, 80, 5, 0x6B, 0x39, -1, +1},
        // The left wall reads column 80 of the row above.
        {"left wall, row 2", 1, 2, -1, +1, 80, 1, 0x6B, 0x39, +1, +1},
        {"left wall, row 10", 1, 10, -1, +1, 80, 9, 0x6B, 0x39, +1, +1},
        {"left wall, row 24", 1, 24, -1, -1, 80, 23, 0x6B, 0x39, +1, -1},
        // Positions that name no cell read as empty.
        {"left wall, row 1", 1, 1, -1, +1, 0, 0, 0xAE, 0x22, +1, +1},
        {"top wall", 30, 1, +1, -1, 0, 0, 0xAE, 0x22, +1, +1},
        // The floor reads the paddle row.
        {"floor at column 80", 80, 24, -1, +1, 0, 0, 0xAE, 0x22, -1, -1},
    };
    for (const Case& c : cases) {
        emptyScreen();
        if (c.markColumn != 0) ch(c.markColumn, c.markRow) = '*';
        frame(c.column, c.row, c.a, c.b);
        EXPECT_EQ(notes(), (std::vector<RegWrite>{{0xA0, c.a0}, {0xB0, c.b0}})) << c.what;
        if (c.markColumn != 0) {
            EXPECT_EQ(ch(c.markColumn, c.markRow), 0) << c.what << ": the brick is knocked out";
        }
        EXPECT_EQ(show::a, c.aAfter) << c.what;
        EXPECT_EQ(show::b, c.bAfter) << c.what;
        EXPECT_EQ(headless.machine.strayAccesses, 0u) << c.what;
    }
}

TEST_F(Breakout, LeftWallInRowTenKnocksOutTheLastAsteriskOfRowNine) {
    show::showcredits();
    frame(1, 10, -1, +1);
    EXPECT_EQ(notes(), (std::vector<RegWrite>{{0xA0, 0x6B}, {0xB0, 0x39}}));
    EXPECT_EQ(rowText(pc(), 9, 1, 80), std::string(79, '*') + "_");
    EXPECT_EQ(show::x, 2);
    EXPECT_EQ(show::y, 11);
}

TEST_F(Breakout, CornerTestsTurnTheBallBackOnBricksDiagonallyAhead) {
    struct Case {
        const char* what;
        int draw;  // Random(2): 0 runs the first corner test
        int aAfter, bAfter, xAfter, yAfter;
    };
    const Case cases[] = {
        // First corner test: both steps reversed before the row and column tests look.
        {"first corner test", 0, -1, -1, 9, 9},
        // Without it the second corner test finds the same brick after the row and column tests found nothing.
        {"second corner test", 1, -1, -1, 9, 9},
    };
    for (const Case& c : cases) {
        emptyScreen();
        ch(11, 11) = 'A';
        frame(10, 10, +1, +1, c.draw);
        EXPECT_EQ(notes(), (std::vector<RegWrite>{{0xA0, 0x20}, {0xB0, 0x3A}})) << c.what << ": 'A' is 3250 Hz";
        EXPECT_EQ(ch(11, 11), 0) << c.what;
        EXPECT_EQ(show::a, c.aAfter) << c.what;
        EXPECT_EQ(show::b, c.bAfter) << c.what;
        EXPECT_EQ(show::x, c.xAfter) << c.what;
        EXPECT_EQ(show::y, c.yAfter) << c.what;
    }
}

TEST_F(Breakout, FromColumnEightyTheBallCanReachColumnEightyOneAndScrollsTheScreen) {
    // At column 80 moving right and up: the column test bounces off column 81 (the first cell of the
    // row below), then the second corner test finds the asterisk at (79, 9) and turns the ball right again.
    emptyScreen();
    ch(79, 9) = '*';
    ch(1, 12) = 'K';  // scrolls up to row 11 and stays
    ch(1, 13) = 'L';  // scrolls up to row 12, the cell the ball's clean-up names
    frame(80, 10, +1, -1);
    EXPECT_EQ(notes(), (std::vector<RegWrite>{{0xA0, 0xAE}, {0xB0, 0x22}, {0xA0, 0x6B}, {0xB0, 0x39}}))
        << "the empty cell of column 81, then the asterisk";
    EXPECT_EQ(show::x, 81);
    EXPECT_EQ(show::y, 11);
    EXPECT_EQ(show::w, 77);
    // GotoXY(81, 11) is ignored: the "o" went to the cursor at (80, 25) and the screen scrolled up.
    EXPECT_EQ(rowText(pc(), 24, 73, 80), "__xxxxxo");
    EXPECT_EQ(rowText(pc(), 25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(rowText(pc(), 8, 79, 80), "__") << "the asterisk, knocked out, moved up a row";
    EXPECT_EQ(ch(1, 11), 'K');
    EXPECT_EQ(ch(1, 12), 0);
    EXPECT_EQ(pc().cursorRow, 24);
    EXPECT_EQ(pc().cursorColumn, 0);

    // The next frame starts from column 81: its tests name cells of the row below, and nothing strays.
    frame(81, 11, +1, +1);
    EXPECT_EQ(show::x, 80);
    EXPECT_EQ(headless.machine.strayAccesses, 0u);
}

TEST_F(Breakout, PositionsPastTheLastCellNameNoCell) {
    // After a scroll the ball can stand in row 25 and look below it.
    emptyScreen();
    for (int column = 1; column <= 80; ++column) ch(column, 25) = ' ';
    ch(11, 24) = 'x';
    const auto beyond = pc().text.bytes;
    frame(10, 25, +1, +1);
    EXPECT_EQ(notes().front(), (RegWrite{0xA0, 0xAE})) << "row 26 reads as empty";
    EXPECT_EQ(headless.machine.strayAccesses, 0u);
    for (std::size_t offset = pc::TextPage::kShownBytes; offset < pc::TextPage::kSize; ++offset) {
        ASSERT_EQ(pc().text.bytes[offset], beyond[offset]) << offset;
    }
}

TEST(BreakoutLongRun, AnHourOfPlayNeverTouchesAnythingOutsideTheCells) {
    // Different clock seeds give different games; each runs an hour of virtual time.
    for (const std::uint32_t startCentiseconds : {0u, 4'567'890u, 8'639'999u}) {
        rt::MachineConfig config = HeadlessMachine::withKeys("3600010:a");  // the first frame start past the hour
        config.startCentiseconds = startCentiseconds;
        HeadlessMachine headless(config);
        show::InitAdlibModule();
        show::showcredits();
        const auto before = headless.pc().text.bytes;
        show::textbreakout();
        EXPECT_EQ(headless.machine.nowMs(), 3'600'010u) << startCentiseconds;
        EXPECT_EQ(headless.machine.delayCalls, 1 + (3'600'010u - 750) / 20) << startCentiseconds;
        EXPECT_EQ(headless.machine.strayAccesses, 0u) << startCentiseconds;
        for (std::size_t offset = pc::TextPage::kShownBytes; offset < pc::TextPage::kSize; ++offset) {
            ASSERT_EQ(headless.pc().text.bytes[offset], before[offset]) << startCentiseconds << " at " << offset;
        }
        EXPECT_GE(show::x, 1);
        EXPECT_LE(show::x, 81);
        EXPECT_GE(show::y, 1);
        EXPECT_LE(show::y, 26);
    }
}
