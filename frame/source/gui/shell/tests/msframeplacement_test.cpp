// Tests of the frame window's stored placement: written to the "Frame" file when the frame
// closes, read back by the next frame, moved back onto the desktop, and a damaged file ignored.
#include "gui/shell/mseventhandler.h"

#include "collect/fattributes.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/os/headlessbackend.h"
#include "storage/tests/applicationnamescope.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace vorn {
namespace {

// Its title is the same text as the fixture's name_, so the application and the sandbox agree on
// the settings folder.
class PlacementApplication : public UApplication
{
public:
    PlacementApplication() : UApplication(0) {}
    void getFullTitle(String& out) const override { out.assign16(u"Vorn Placement"); }
};

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a test that compares contents
    // should first know that the file exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct StoredPlacement
{
    bool found = false;
    // Starts at -1, which is neither of the stored values 0 and 1, so a number that was not read
    // shows up in a comparison.
    int32_t maximized = -1;
    Rect size;
};

// What the "Frame" file holds, read as any attribute file.
StoredPlacement readStored()
{
    StoredPlacement stored;
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    if (!FAttributes::loadFromXmlFile("Frame", "frame", *set))
        return stored;
    const FAttributes* size = set->getStoredAttributes("size");
    // The chain stops at the first number missing, and size is tested before it is used. When
    // found is false, the other fields may be partly filled and mean nothing.
    stored.found = set->getInt32("maximized", stored.maximized) && size && size->getInt32("L", stored.size.left) &&
                   size->getInt32("T", stored.size.top) && size->getInt32("R", stored.size.right) &&
                   size->getInt32("B", stored.size.bottom);
    return stored;
}

// Writes a placement as the frame itself would leave it.
void writeStored(int32_t maximized, const Rect& size)
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("maximized", maximized);
    set->setObject("size", new URect(size), true);
    // A failed ASSERT leaves just this helper, not the test that called it; the test is marked
    // failed but runs on.
    ASSERT_TRUE(FAttributes::saveToXmlFile("Frame", "frame", *set, false));
}

// A headless display of one 1920 x 1080 monitor, a settings folder of its own, and starts of
// the program (an application and its controller) one after the other.
class FramePlacementTest : public ::testing::Test
{
protected:
    FramePlacementTest()
        : previousDisplay_(OsDisplay::install(std::make_unique<HeadlessDisplay>())),
          previousLoop_(UEventLoop::install(std::make_unique<UEventLoop>()))
    {
        MsEventHandler::instance().setCommandLine("\"vorn\"");
    }
    ~FramePlacementTest() override
    {
        // The frame must close while the headless display and loop are still installed, so this
        // comes before they are swapped back. After a test that called end() itself it does
        // nothing, as both pointers are null.
        end();
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    // A start of the program: its frame window, not shown yet.
    UWindow* begin()
    {
        application_ = new PlacementApplication();
        controller_ = application_->getOwnController();
        // The frame belongs to this start: the pointer must not be used after end(), and a test
        // fetches a new one from the next begin().
        return MsEventHandler::instance().getFrameWindow();
    }
    // The end of that start: the application ends its controller, which closes the frame.
    void end()
    {
        // The desktop outlives the controller, so it is left active for the next start or test.
        if (controller_)
            controller_->setApplicationActive(true);
        controller_ = nullptr;
        if (application_)
            application_->release();
        application_ = nullptr;
    }
    void show() { MsEventHandler::instance().showFrame(application_); }
    std::string framePath() const { return sandbox_.settingsFile("Frame.xml"); }
    // The cast holds because the constructor installed a HeadlessDisplay and the destructor is
    // what replaces it.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // Declared before sandbox_ so that the program is named when the sandbox reads its folders;
    // members are built in this order.
    ApplicationNameScope name_{u"Vorn Placement"};
    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    PlacementApplication* application_ = nullptr;
    UController* controller_ = nullptr; // the application's
};

TEST_F(FramePlacementTest, WithoutFileTheFrameFillsTheScreenShownMaximised)
{
    UWindow* frame = begin();
    ASSERT_NE(frame, nullptr);
    const Rect screen = OsDisplay::instance().virtualScreen();
    // On the 1920 x 1080 monitor this is (0, 0, 1900, 1030), the rectangle the frame has before it
    // is shown maximised.
    EXPECT_EQ(frame->getFrameRect(), Rect(0, 0, screen.getWidth() - 20, screen.getHeight() - 50));
    show();
    EXPECT_TRUE(frame->isOpen());
    EXPECT_TRUE(frame->isMaximized());
}

TEST_F(FramePlacementTest, ARestoredFrameIsWrittenOnCloseAndReadBackByTheNextStart)
{
    const Rect placed(100, 120, 900, 720);
    UWindow* frame = begin();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(readStored().found) << "nothing is written before the frame closes";
    // Written after the frame was made, yet show() obeys it: the maximised state is looked up when
    // the frame is shown. Without a file the frame would come up maximised.
    writeStored(0, Rect(0, 0, 640, 480));
    show();
    ASSERT_FALSE(frame->isMaximized());
    frame->setFrame(URect(placed), false);
    ASSERT_EQ(frame->getFrameRect(), placed);
    end();

    const StoredPlacement stored = readStored();
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(stored.maximized, 0);
    EXPECT_EQ(stored.size, placed);

    frame = begin();
    ASSERT_NE(frame, nullptr);
    // The rectangle is applied when the frame is made, before show().
    EXPECT_EQ(frame->getFrameRect(), placed);
    show();
    EXPECT_TRUE(frame->isOpen());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->getFrameRect(), placed);
}

TEST_F(FramePlacementTest, AMaximisedOrMinimisedFrameWritesItsRestoredRectangle)
{
    const Rect placed(200, 150, 1000, 750);
    const struct
    {
        int32_t state;
        int32_t maximized;
    } cases[] = {{UWindow::kMaximized, 1}, {UWindow::kMinimized, 0}};
    for (const auto& c : cases) {
        // Written anew in each round, because the maximised round leaves a stored 1 and the next
        // frame would then not come up at the placed rectangle.
        writeStored(0, placed);
        UWindow* frame = begin();
        ASSERT_NE(frame, nullptr);
        show();
        ASSERT_EQ(frame->getFrameRect(), placed);
        frame->setSizeState(c.state);
        ASSERT_EQ(frame->getSizeState(), c.state);
        // Makes sure the window really covers another rectangle now, so that the stored one cannot
        // simply be the current one.
        if (c.state == UWindow::kMaximized) {
            ASSERT_NE(frame->getFrameRect(), placed) << "a maximised frame covers more";
        }
        end();

        const StoredPlacement stored = readStored();
        ASSERT_TRUE(stored.found) << c.state;
        EXPECT_EQ(stored.maximized, c.maximized) << c.state;
        EXPECT_EQ(stored.size, placed) << c.state;
    }

    writeStored(1, placed);
    UWindow* frame = begin();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameRect(), placed);
    show();
    EXPECT_TRUE(frame->isMaximized()) << "a stored 1 shows the frame maximised again";
}

TEST_F(FramePlacementTest, ARectangleOnARemovedMonitorComesBackToTheTopLeftWithItsSize)
{
    OsMonitor left;
    left.rect = Rect(0, 0, 1920, 1080);
    left.workArea = left.rect;
    left.primary = true;
    OsMonitor right = left;
    right.rect = right.workArea = Rect(1920, 0, 3840, 1080);
    right.primary = false;
    display().setMonitors({left, right});

    const Rect onRight(2300, 200, 3100, 800);
    UWindow* frame = begin();
    ASSERT_NE(frame, nullptr);
    show();
    // Without a file show() maximises the frame; it is restored first so that the rectangle set
    // next is its restored one.
    frame->setSizeState(UWindow::kRestored);
    frame->setFrame(URect(onRight), false);
    ASSERT_EQ(frame->getFrameRect(), onRight);
    end();
    ASSERT_EQ(readStored().size, onRight);

    frame = begin();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameRect(), onRight) << "both monitors are still there";
    end();

    display().setMonitors({left});
    frame = begin();
    ASSERT_NE(frame, nullptr);
    // The left edge 2300 lies beyond the one remaining monitor, so the frame goes to (0, 0) and
    // keeps its 800 x 600.
    EXPECT_EQ(frame->getFrameRect(), Rect(0, 0, 800, 600));
}

TEST(MsEventHandler, AStoredFrameMustReachTheInsetDesktop)
{
    const Rect desktop(0, 0, 1920, 1080); // inset: (50, 50, 1870, 1030)
    const Rect screen(0, 0, 1920, 1080);
    // A rectangle that touches the inset desktop stays; one that misses it moves to (0, 0) with
    // its size, cut to the screen. Right edge 50 touches, -50 misses. The widest row spans
    // 4294967200, more than 32 signed bits hold. Rows of no width or negative height are refused.
    const struct
    {
        Rect stored;
        bool placed;
        Rect expected;
    } cases[] = {
        {Rect(100, 100, 900, 700), true, Rect(100, 100, 900, 700)},
        {Rect(1870, 1030, 2670, 1630), true, Rect(1870, 1030, 2670, 1630)}, // touches the corner
        {Rect(1871, 100, 2671, 700), true, Rect(0, 0, 800, 600)},           // one pixel beyond
        {Rect(100, 1031, 900, 1631), true, Rect(0, 0, 800, 600)},
        {Rect(-850, 100, -50, 700), true, Rect(0, 0, 800, 600)},
        {Rect(-851, -700, -51, -100), true, Rect(0, 0, 800, 600)},
        {Rect(-750, 100, 50, 700), true, Rect(-750, 100, 50, 700)}, // touches the left edge
        {Rect(5000, 5000, 5400, 5300), true, Rect(0, 0, 400, 300)},
        {Rect(0, 0, 50000, 40000), true, Rect(0, 0, 1920, 1080)},                 // cut to the screens
        {Rect(2147483000, 0, 2147483600, 500), true, Rect(0, 0, 600, 500)},       // far off, no overflow
        {Rect(-2147483600, -2147483600, 2147483600, 2147483600), true, Rect(0, 0, 1920, 1080)},
        {Rect(300, 300, 300, 700), false, Rect(1, 2, 3, 4)},
        {Rect(300, 700, 900, 300), false, Rect(1, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        // A recognisable start value: a refused rectangle must leave it untouched.
        Rect rect(1, 2, 3, 4);
        EXPECT_EQ(MsEventHandler::placeStoredFrame(c.stored, desktop, screen, rect), c.placed)
            << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(rect, c.expected) << c.stored.left << "," << c.stored.top;
    }
}

TEST_F(FramePlacementTest, ADamagedFileIsIgnoredAndReplacedWhole)
{
    writeStored(0, Rect(300, 200, 1100, 800));
    const std::string whole = readFile(framePath());
    ASSERT_GT(whole.size(), 20u);
    const Rect screen = OsDisplay::instance().virtualScreen();
    const Rect fallback(0, 0, screen.getWidth() - 20, screen.getHeight() - 50);
    // The first two still hold readable numbers from the whole file, and none of them may be used.
    const std::string damaged[] = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.size() - 3),
        "\x01\x02 not a file of attributes",
        "",
    };
    for (const std::string& bytes : damaged) {
        writeFile(framePath(), bytes);
        UWindow* frame = begin();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getFrameRect(), fallback) << bytes.size();
        show();
        EXPECT_TRUE(frame->isMaximized()) << bytes.size();
        // The frame is restored and moved so that its close writes a 0 and a rectangle found in
        // neither the damaged file nor the fallback.
        frame->setSizeState(UWindow::kRestored);
        frame->setFrame(URect(40, 60, 840, 660), false);
        end();
        const StoredPlacement stored = readStored();
        ASSERT_TRUE(stored.found) << bytes.size();
        EXPECT_EQ(stored.maximized, 0);
        EXPECT_EQ(stored.size, Rect(40, 60, 840, 660));
    }
}

TEST_F(FramePlacementTest, AStartThatFailedLeavesTheFileAsItWas)
{
    writeStored(0, Rect(300, 200, 1100, 800));
    const std::string before = readFile(framePath());
    UWindow* frame = begin();
    ASSERT_NE(frame, nullptr);
    // Moved away from the stored rectangle, so that a save on closing would change the file and be
    // noticed.
    frame->setFrame(URect(10, 10, 500, 400), false);
    // Closing with true drops the frame without writing its placement, unlike the close that end()
    // brings about.
    MsEventHandler::instance().closeMainWindow(true);
    EXPECT_EQ(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(readFile(framePath()), before);
}

} // namespace
} // namespace vorn
