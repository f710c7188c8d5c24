/*
 * Runs showcredits on a headless machine and then inspects what it left behind: the characters and
 * attributes of the text page, the cursor, the virtual clock, the keyboard and the random seed. A
 * fixture builds the machine, and scripted keys or a start time go in through its configuration
 * before the scene runs. Expected rows come from the same kCreditLines table the scene's text is
 * held in, so separate length and word checks pin down that table.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/pc/TextPage.h"
#include "scenes/showcredits.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

namespace {

// Row r of the text page, columns 1 to 80, with empty cells shown as '_'.
std::string rowText(const pc::Pc& pc, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        // Rows count from 1 here but from 0 in the page, so index n of the result is column n + 1.
        const std::uint8_t ch = pc.text.character(column, row - 1);
        text += ch == 0 ? '_' : static_cast<char>(ch);
    }
    return text;
}

// The row expected for a credit line, padded to 80 columns with empty cells; a line longer than 80
// would wrap the unsigned subtraction.
std::string underscored(std::string_view line) {
    std::string text(line);
    for (char& ch : text) {
        if (ch == ' ') ch = '_';
    }
    return text + std::string(80 - line.size(), '_');
}

class Credits : public ::testing::Test {
protected:
    // The default argument lets plain TEST_F cases construct the fixture, while derived fixtures
    // pass a key script.
    explicit Credits(rt::MachineConfig config = {}) : headless(std::move(config)) {}
    HeadlessMachine headless;
};

}  // namespace

TEST_F(Credits, TheLinesHaveTheirLengthsAndEveryBlankBecomesAnEmptyCell) {
    const std::size_t lengths[] = {38, 67, 76, 78, 75, 73, 75, 61};
    for (std::size_t i = 0; i < show::kCreditLines.size(); ++i) {
        EXPECT_EQ(show::kCreditLines[i].size(), lengths[i]) << "row " << i + 1;
    }
    // No cell is zero beforehand, so rows 10 to 25 read as empty only if the scene clears them.
    headless.machine.pc.text.fill(0x41, 0x1E);  // whatever the screen held before
    show::showcredits();
    const pc::Pc& pc = headless.pc();
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(rowText(pc, row), underscored(show::kCreditLines[static_cast<std::size_t>(row - 1)])) << row;
    }
    EXPECT_EQ(rowText(pc, 9), std::string(80, '*'));
    for (int row = 10; row <= 25; ++row) EXPECT_EQ(rowText(pc, row), std::string(80, '_')) << row;
    for (std::size_t i = 0; i < pc::TextPage::kShownBytes; i += 2) ASSERT_NE(pc.text.bytes[i], 0x20) << i / 2;
    EXPECT_EQ(pc.mode, pc::VideoMode::Text80x25);
    EXPECT_EQ(pc.cursorShape, 0x0E00);
    EXPECT_EQ(pc.cursorColumn, 0);
    // Zero-based: column 1 of row 10, just below the asterisks.
    EXPECT_EQ(pc.cursorRow, 9);
    EXPECT_EQ(headless.machine.strayAccesses, 0u);
}

TEST_F(Credits, HighlightsFallOnTheirWordsAndNowhereElse) {
    struct Highlight {
        int row, firstColumn, lastColumn;
        std::uint8_t attribute;
        std::string_view text;  // what the cells hold, '_' for an empty cell
    };
    const Highlight highlights[] = {
        {1, 34, 34, 0x0F, "["}, {1, 38, 38, 0x0F, "]"}, {2, 63, 63, 0x0F, "["}, {2, 67, 67, 0x0F, "]"},
        {3, 72, 72, 0x0F, "["}, {3, 76, 76, 0x0F, "]"}, {5, 40, 61, 0x05, "one_more_Tavrek_loader"},
        {6, 51, 60, 0x04, "_Tenniflux"},
    };
    show::showcredits();
    const pc::Pc& pc = headless.pc();
    std::uint8_t expected[25][80];
    // The whole screen starts as 0x07 and the highlights overwrite their ranges, so a colour that
    // spills past a word fails too.
    for (auto& row : expected) std::fill(std::begin(row), std::end(row), 0x07);
    for (const Highlight& h : highlights) {
        // Both columns are inclusive and 1-based: 40 to 61 becomes substr(39, 22).
        const std::string text = rowText(pc, h.row).substr(static_cast<std::size_t>(h.firstColumn - 1),
                                                           static_cast<std::size_t>(h.lastColumn - h.firstColumn + 1));
        EXPECT_EQ(text, h.text) << "row " << h.row << " from column " << h.firstColumn;
        for (int column = h.firstColumn; column <= h.lastColumn; ++column) expected[h.row - 1][column - 1] = h.attribute;
    }
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(pc.text.attribute(column, row), expected[row][column]) << "row " << row + 1 << " column " << column + 1;
        }
    }
    EXPECT_EQ(rowText(pc, 1).substr(34, 3), "aQO") << "the letters between the brackets keep the text colour";
    EXPECT_EQ(rowText(pc, 6)[60], ',');
}

class CreditsWithKeys : public Credits {
protected:
    // Keys before and during the wait, and one just after it.
    CreditsWithKeys() : Credits(HeadlessMachine::withKeys("0:a,300:b,749:up,750:c,751:d")) {
        headless.machine.pc.keyboard.push(0x2000);  // already waiting when the scene starts
    }
};

TEST_F(CreditsWithKeys, KeysUpToTheEndOfTheWaitAreDiscarded) {
    show::showcredits();
    // The key due at 750 falls on the last instant of the wait and must be gone; one more
    // millisecond brings in the key due at 751.
    EXPECT_EQ(headless.machine.nowMs(), 750u);
    EXPECT_FALSE(headless.machine.keyPressed());
    headless.machine.delay(1);
    ASSERT_TRUE(headless.machine.keyPressed());
    EXPECT_EQ(headless.machine.readKey(), 'd');
}

TEST(CreditsSeed, TheGeneratorIsSeededFromTheClock) {
    rt::MachineConfig config;
    // 12:34:56.78 as hundredths of a second since midnight, 4529678.
    config.startCentiseconds = ((12 * 60 + 34) * 60 + 56) * 100 + 78;
    HeadlessMachine headless(config);
    show::showcredits();
    // Seconds and hundredths fill the high word, hours and minutes the low one: 0x384E and 0x0C22
    // give 0x384E0C22.
    EXPECT_EQ(headless.machine.randSeed, (56u * 256 + 78) << 16 | (12u * 256 + 34));
}
