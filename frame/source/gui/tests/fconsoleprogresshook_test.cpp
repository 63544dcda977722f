// Tests of the console progress hook on a pseudo-terminal: the bar with its percentage in
// swapped colours, the text line and the spinner.
#include "gui/fconsoleprogresshook.h"

#include "collect/fconsole.h"
#include "collect/tests/consoletesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using consoletest::count;
using consoletest::Terminal;

// The UTF-8 bytes of U+2588, the full block. One occurrence is one filled column, so counting the
// sequence measures the bar.
const std::string kBlock = "\xe2\x96\x88";

TEST(FConsoleProgressHook, TheBarFillsItsShareAndShowsThePercentage)
{
    Terminal terminal;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(terminal.slave(), -1));
    FConsoleProgressHook hook(*console, FConsoleProgressHook::kBar, u"Copy");
    hook.setValue(50);
    const std::string half = terminal.drain();
    // The bar is 80 columns wide: 50 % fills 40 and the 10 % below fills 8. The second count works
    // only because drain() hands out what was written since the previous drain.
    EXPECT_EQ(count(half, kBlock), 40);
    // The percentage from column 36, inside the bar: black on white.
    EXPECT_NE(half.find("\r\x1b[36C\x1b[0;30;47m50.00 %"), std::string::npos) << half;
    hook.setValue(10);
    const std::string tenth = terminal.drain();
    EXPECT_EQ(count(tenth, kBlock), 8);
    // At 10 % the bar ends at column 8, short of the percentage at column 36. One colour pair
    // serves the whole text: at 50 % the bar ends at column 40, in the middle of the seven
    // characters, and all of them are still swapped.
    EXPECT_NE(tenth.find("\x1b[0;37;40m10.00 %"), std::string::npos) << "beyond the bar, the console's colours";
    hook.end();
    EXPECT_EQ(count(terminal.drain(), kBlock), 80);
}

TEST(FConsoleProgressHook, ANestedBeginAndEndLeaveTheBarToTheOutermostOnes)
{
    Terminal terminal;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(terminal.slave(), -1));
    FConsoleProgressHook hook(*console, FConsoleProgressHook::kBar, u"Copy");
    hook.begin();
    hook.setValue(30);
    // Discards the first begin and the 30 % bar, so that the next drain shows the inner begin
    // alone.
    terminal.drain();
    hook.begin();
    EXPECT_EQ(terminal.drain(), "") << "only the first begin draws";
    hook.end();
    const std::string inner = terminal.drain();
    EXPECT_EQ(count(inner, kBlock), 24) << "an inner end keeps the progress made so far";
    EXPECT_EQ(inner.find("100.00 %"), std::string::npos) << inner;
    hook.end();
    EXPECT_EQ(count(terminal.drain(), kBlock), 80);
}

TEST(FConsoleProgressHook, TextAndSpinnerModes)
{
    Terminal terminal;
    auto console = IPtr<FStdConsole>::adopt(new FStdConsole(terminal.slave(), -1));
    {
        FConsoleProgressHook hook(*console, FConsoleProgressHook::kText, u"Scan");
        hook.setValue(25);
        hook.setText(u"take \u00e9.wav");
        EXPECT_NE(terminal.drain().find("(25.00 %) Scan take \xc3\xa9.wav..."), std::string::npos);
        hook.end();
        // The last line keeps the title but drops the text given to setText, which leaves a space
        // before the dots.
        EXPECT_NE(terminal.drain().find("(100.00 %) Scan ..."), std::string::npos);
    }
    FConsoleProgressHook spinner(*console, FConsoleProgressHook::kSpinner, nullptr);
    std::string frames;
    for (int i = 0; i < 9; ++i) {
        spinner.advance(1);
        const std::string out = terminal.drain();
        // The frame is the character after the first 'm', the end of the colour sequence. Nine
        // steps through four frames show '|' at steps 1, 5 and 9.
        frames += out.substr(out.find('m') + 1, 1);
    }
    EXPECT_EQ(frames, "|/-\\|/-\\|");
}

} // namespace
} // namespace vorn
