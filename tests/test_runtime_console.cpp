/*
 * Drives the console routines on a headless machine and reads the result from the machine's cursor
 * and text memory. GotoXY, Write and WriteLn take no machine argument, so a HeadlessMachine has to
 * be alive before they are called. They count columns and rows from 1 while the machine counts
 * from 0, hence the - 1 and + 1 in the checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/dos/Crt.h"
#include "runtime/dos/ProgramExit.h"
#include "support/CaseNames.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

namespace {

struct ConsoleCase {
    const char* name;
    int startColumn;  // 1-based, where the cursor stands before the text
    int startRow;
    std::string text;
    int endColumn;
    int endRow;
    // A cell to look at afterwards (1-based) and what it must hold.
    int checkColumn;
    int checkRow;
    char checkChar;
};

// Wrapping happens as soon as column 80 is written, not at the next character. So 'z' at column 80
// of row 25 moves the cursor to a 26th row, the screen scrolls, the letter ends up on row 24 and
// the cursor on row 25.
const ConsoleCase kConsoleCases[] = {
    {"plain text advances", 1, 1, "abc", 4, 1, 3, 1, 'c'},
    {"carriage return goes to column 1", 10, 3, "xy\r", 1, 3, 11, 3, 'y'},
    {"line feed keeps the column", 10, 3, "\n", 10, 4, 10, 3, ' '},
    {"writing column 80 wraps at once", 79, 2, "ab", 1, 3, 80, 2, 'b'},
    {"wrap on the last row scrolls", 80, 25, "z", 1, 25, 80, 24, 'z'},
    {"line feed on the last row scrolls", 5, 25, "q\n", 6, 25, 5, 24, 'q'},
    {"bell writes nothing", 7, 7, "\a", 7, 7, 7, 7, ' '},
    {"backspace moves left without erasing", 5, 1, "abc\b", 7, 1, 7, 1, 'c'},
    {"backspace stops at column 1", 1, 4, "\b\b", 1, 4, 1, 4, ' '},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ConsoleCase.
void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name << ": " << testing::PrintToString(c.text) << " from column " << c.startColumn << ", row " << c.startRow;
}

class ConsoleRules : public ::testing::TestWithParam<ConsoleCase> {};

}  // namespace

TEST_P(ConsoleRules, FollowTheConsole) {
    const ConsoleCase& c = GetParam();
    HeadlessMachine m;
    GotoXY(static_cast<std::uint8_t>(c.startColumn), static_cast<std::uint8_t>(c.startRow));
    Write(c.text);
    EXPECT_EQ(m.pc().cursorColumn + 1, c.endColumn);
    EXPECT_EQ(m.pc().cursorRow + 1, c.endRow);
    EXPECT_EQ(m.pc().text.character(c.checkColumn - 1, c.checkRow - 1), static_cast<std::uint8_t>(c.checkChar));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleRules, ::testing::ValuesIn(kConsoleCases), testing_support::ByName());

TEST(Console, TakesItsAttributeFromTheCellUnderTheCursorWithoutBlink) {
    HeadlessMachine m;
    m.pc().text.attribute(0, 0) = 0x9E;  // blinking yellow on blue
    m.machine.startUp();
    Write("hi");
    WriteLn();
    EXPECT_EQ(m.pc().text.attribute(0, 0), 0x1E);
    // This cell was never given a colour here, so 0x1E shows that the attribute found at the first
    // cell is used for the text after it. 0x9E without bit 7, the blink bit, is 0x1E.
    EXPECT_EQ(m.pc().text.attribute(1, 0), 0x1E);
}

TEST(Console, ScrollingBringsABlankRowInTheConsoleAttribute) {
    HeadlessMachine m;
    m.pc().text.attribute(0, 0) = 0x1F;
    m.machine.startUp();
    Write("top");
    GotoXY(1, 25);
    Write("bottom");
    // The cursor is on the last row, so this line end scrolls the screen: index 24 moves to 23 and
    // the cursor stays on 24.
    WriteLn();
    EXPECT_EQ(m.pc().text.character(0, 23), 'b');  // the last row moved up
    EXPECT_EQ(m.pc().text.character(0, 0), ' ');   // row 1's text scrolled off
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(m.pc().text.character(column, 24), 0x20);
        EXPECT_EQ(m.pc().text.attribute(column, 24), 0x1F);
    }
    EXPECT_EQ(m.pc().cursorRow, 24);
    EXPECT_EQ(m.pc().cursorColumn, 0);
}

TEST(Console, GotoXYOffTheScreenIsIgnored) {
    HeadlessMachine m;
    GotoXY(10, 10);
    // Each pair is one step outside 1 to 80 or 1 to 25 in a single coordinate. The valid one must
    // not be applied alone, so the cursor stays at 9, 9.
    for (const auto& [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        GotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
        EXPECT_EQ(m.pc().cursorColumn, 9);
        EXPECT_EQ(m.pc().cursorRow, 9);
    }
    GotoXY(80, 25);
    EXPECT_EQ(m.pc().cursorColumn, 79);
    EXPECT_EQ(m.pc().cursorRow, 24);
}

TEST(Console, CtrlBreakMakesTheNextOutputWriteCaretCAndEnd) {
    HeadlessMachine m(HeadlessMachine::withKeys("0:break"));
    GotoXY(1, 3);
    const int code = m.run([] {
        Write("never");
        // Reached only if Write returns; the break has to leave the lambda from inside it.
        ADD_FAILURE() << "the program should have ended";
    });
    EXPECT_EQ(code, rt::kExitBreak);
    EXPECT_EQ(m.pc().text.character(0, 2), '^');
    EXPECT_EQ(m.pc().text.character(1, 2), 'C');
    // A blank here shows that none of the text came out after the caret and C. The cursor then
    // stands at the start of the next row.
    EXPECT_EQ(m.pc().text.character(2, 2), ' ');
    EXPECT_EQ(m.pc().cursorRow, 3);
    EXPECT_EQ(m.pc().cursorColumn, 0);
}
