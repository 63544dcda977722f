// Tests of the consoles: colour codes and attributes, line reading, text deferred through the
// messenger, the terminal's control sequences on a pseudo-terminal, and output whose reader went.
#include "collect/fconsole.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"

#include "collect/tests/consoletesting.h"

#include "freshprocess.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using consoletest::Pipe;
using consoletest::Terminal;

TEST(FStdConsole, ColourCodesGiveTheirAttributeBits)
{
    using C = FStdConsole;
    const struct
    {
        int32_t code;
        uint16_t bits;
    } cases[] = {
        {0, 0},
        {1, C::kForegroundRed | C::kForegroundGreen | C::kForegroundBlue | C::kForegroundIntensity},
        {2, C::kForegroundRed | C::kForegroundGreen | C::kForegroundBlue},
        {11, C::kForegroundRed | C::kForegroundGreen | C::kForegroundBlue},
        {12, C::kForegroundRed},
        {13, C::kForegroundRed | C::kForegroundIntensity},
        {14, C::kForegroundRed},
        {16, C::kForegroundGreen | C::kForegroundIntensity},
        {19, C::kForegroundBlue | C::kForegroundIntensity},
        {21, C::kForegroundRed | C::kForegroundBlue},
        {22, C::kForegroundRed | C::kForegroundBlue | C::kForegroundIntensity},
        {25, C::kForegroundRed | C::kForegroundGreen | C::kForegroundIntensity},
        {26, C::kForegroundRed | C::kForegroundGreen},
        {27, 0},
        {-3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FStdConsole::colourBits(c.code), c.bits) << "code " << c.code;

    Pipe pipe;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(pipe.writeEnd(), -1));
    EXPECT_EQ(console->getAttribute(), C::kForegroundRed | C::kForegroundGreen | C::kForegroundBlue);
    console->setForeground(13);
    console->setBackground(30);
    EXPECT_EQ(console->getAttribute(), C::kForegroundRed | C::kForegroundIntensity);
    console->setBackground(18);
    console->swapColours();
    EXPECT_EQ(console->getForeground(), 18);
    EXPECT_EQ(console->getAttribute(), C::kForegroundBlue | C::kBackgroundRed | C::kBackgroundIntensity);
}

TEST(FStdConsole, ReadLineConsumesTheLineEnd)
{
    Pipe pipe;
    const std::string input = "ab\r\ncd\n\xc3\xa9x\r\n";
    ASSERT_EQ(::write(pipe.writeEnd(), input.data(), input.size()), ssize_t(input.size()));
    pipe.closeWriteEnd();
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(-1, pipe.readEnd()));
    String line;
    EXPECT_EQ(console->readLine(line), 2);
    EXPECT_EQ(line, ConstString("ab"));
    EXPECT_EQ(console->readLine(line), 2) << "a line feed alone ends a line too";
    EXPECT_EQ(line, ConstString("cd"));
    EXPECT_EQ(console->readLine(line), 2);
    EXPECT_EQ(line, ConstString(u"\u00e9x"));
    EXPECT_EQ(console->readLine(line), 0);
    EXPECT_EQ(console->readChar(), 0);
    auto noInput = IPtr<FStdConsole>::adopt(new FStdConsole(-1, -1));
    EXPECT_EQ(noInput->readChar(), 0);
    EXPECT_EQ(noInput->write(u"lost"), 0);
    EXPECT_FALSE(noInput->isCursorVisible());
}

TEST(FStdConsole, PrintedTextWaitsForTheMessengersDelivery)
{
    Pipe pipe;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(pipe.writeEnd(), -1));
    console->printText(u"later ");
    console->printText(u"");
    EXPECT_EQ(pipe.drain(), "");
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(pipe.drain(), "later ") << "no control sequences off a terminal";
    FMessage bare("DeferWrite");
    EXPECT_EQ(console->notify(&bare), -1);
    FMessage other("Other");
    EXPECT_EQ(console->notify(&other), 0);
    console->printText(u"never");
    console = nullptr;
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(pipe.drain(), "") << "a console cancels its messages when it goes";
}

TEST(FStdConsole, TerminalsGetColoursCursorMovesAndClearing)
{
    Terminal terminal;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(terminal.slave(), -1));
    Point size;
    console->getSize(size);
    EXPECT_EQ(size, Point(80, 25));
    console->setForeground(13);
    EXPECT_EQ(console->write(u"hot"), 3);
    EXPECT_EQ(terminal.drain(), "\x1b[0;91;40mhot\x1b[0m");
    Point cursor;
    console->getCursor(cursor);
    EXPECT_EQ(cursor, Point(3, 0));
    console->setCursor(Point(10, 2));
    EXPECT_EQ(terminal.drain(), "\x1b[2B\r\x1b[10C");
    console->clearLine(1);
    EXPECT_EQ(terminal.drain(), "\x1b[1A\r\x1b[0;91;40m\x1b[2K\x1b[0m");
    console->clear();
    EXPECT_EQ(terminal.drain(), "\x1b[0;91;40m\x1b[2J\x1b[H");
    console->getCursor(cursor);
    EXPECT_EQ(cursor, Point(0, 0));
    console->showCursor(false);
    EXPECT_FALSE(console->isCursorVisible());
    EXPECT_EQ(terminal.drain(), "\x1b[?25l");
    EXPECT_EQ(console->printf("%d%%", 50), 3);
    EXPECT_NE(terminal.drain().find("50%"), std::string::npos);
    // A long line wraps the counted cursor at the width.
    console->write(std::u16string(85, u'x').c_str());
    console->getCursor(cursor);
    EXPECT_EQ(cursor, Point(8, 1));
}

// Output piped into a program that has ended: the write fails, says so by writing nothing, and
// the program goes on, where the signal the system raises for it would end the program.
TEST(FStdConsole, WritingToAPipeWhoseReaderWentAwayDoesNotEndTheProgram)
{
    runInFreshProcess([] {
        // As at a program's start, whatever the test runner set: the signal's default ends it.
        ASSERT_NE(std::signal(SIGPIPE, SIG_DFL), SIG_ERR);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        auto console = IPtr<FStdConsole>::adopt(new FStdConsole(ends[1], -1));
        EXPECT_EQ(console->write(u"lost"), 0);
        ::close(ends[1]);
    });
}

} // namespace
} // namespace vorn
