// Tests of PlatformInfo over a headless display: monitors, the primary one, desktop rectangle,
// frame insets, colour depth, names and version detection.
#include "gui/os/platforminfo.h"

#include "base/fstring.h"
#include "gui/os/headlessbackend.h"
#include "storage/applicationfolders.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

// Checks what PlatformInfo reports against a display whose monitors the test sets itself. The
// fixture installs a headless display before each of its tests and puts the earlier one back
// after, so a test changes the monitor list through the display pointer and reads the result
// through the info pointer. The tests without the fixture need no such display: they cover the
// version table, the interface and type queries, and the free function for the computer name.
OsMonitor monitor(Rect r, Rect work, bool primary)
{
    OsMonitor m;
    m.rect = r;
    m.workArea = work;
    m.primary = primary;
    return m;
}

class PlatformInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto headless = std::make_unique<HeadlessDisplay>();
        // The raw pointer is taken before the move empties the owner; the tests use it to change
        // the installed display.
        display = headless.get();
        previous = OsDisplay::install(std::move(headless));
    }
    // Handing the earlier display back keeps the headless one from reaching tests that run later
    // in the same process.
    void TearDown() override { OsDisplay::install(std::move(previous)); }

    HeadlessDisplay* display = nullptr;
    std::unique_ptr<OsDisplay> previous;
    // This is fetched while the fixture is constructed, before SetUp installs the headless
    // display, so the answers must come from the display installed at the time of each call.
    IPlatformInfo* info = PlatformInfo::instance();
};

} // namespace

TEST_F(PlatformInfoTest, FindsThePrimaryMonitorWhereverItIsListed)
{
    display->setMonitors({monitor(Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1024), false),
                          monitor(Rect(1280, 0, 3200, 1080), Rect(1280, 0, 3200, 1040), true)});
    EXPECT_EQ(info->countMonitors(), 2);
    EXPECT_EQ(info->getPrimaryMonitorIndex(), 1);
    Rect r;
    ASSERT_TRUE(info->getMonitorRect(1, true, r));
    // With true the work area comes back, 40 pixels shorter than the full 1080; with false, the
    // whole monitor.
    EXPECT_EQ(r, Rect(1280, 0, 3200, 1040));
    ASSERT_TRUE(info->getMonitorRect(1, false, r));
    EXPECT_EQ(r, Rect(1280, 0, 3200, 1080));
    EXPECT_TRUE(info->getDesktopRect(r));
    // The desktop is the union of both monitors: the width runs to 3200 and the taller one sets
    // the height, 1080 rather than 1024.
    EXPECT_EQ(r, Rect(0, 0, 3200, 1080));

    // A monitor unplugged: the next request sees the new list.
    display->setMonitors({monitor(Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1000), false)});
    EXPECT_EQ(info->countMonitors(), 1);
    EXPECT_EQ(info->getPrimaryMonitorIndex(), 0);
    // Odd values show that an index past the end or below zero leaves the caller's rectangle
    // untouched.
    Rect unchanged(1, 2, 3, 4);
    EXPECT_FALSE(info->getMonitorRect(1, false, unchanged));
    EXPECT_FALSE(info->getMonitorRect(-1, false, unchanged));
    EXPECT_EQ(unchanged, Rect(1, 2, 3, 4));
    EXPECT_TRUE(info->getDesktopRect(r));
    EXPECT_EQ(r, Rect(0, 0, 1280, 1024));
    EXPECT_TRUE(info->getDocumentArea(r));
    // The document area is the full monitor here, not its work area, which ends at 1000.
    EXPECT_EQ(r, Rect(0, 0, 1280, 1024));
}

TEST_F(PlatformInfoTest, NoPrimaryAnswersTheFirstMonitor)
{
    display->setMonitors({monitor(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100), false),
                          monitor(Rect(100, 0, 200, 100), Rect(100, 0, 200, 100), false)});
    EXPECT_EQ(info->getPrimaryMonitorIndex(), 0);
}

TEST_F(PlatformInfoTest, FrameInsetsNeedTheFramedBitAndAKnownType)
{
    struct Case
    {
        int32_t type;
        int32_t style;
        bool ok;
        Rect insets;
    };
    // Types 0 and 2 share one set of insets, 1 and 3 the other. Bit 0x80 decides: 0x81 passes with
    // an extra bit, 0x7F fails with every lower bit set.
    const Case cases[] = {
        {0, 0x80, true, Rect(6, 29, 6, 6)},  {2, 0x81, true, Rect(6, 29, 6, 6)},
        {1, 0x80, true, Rect(5, 28, 5, 5)},  {3, 0x80, true, Rect(5, 28, 5, 5)},
        {0, 0x7F, false, Rect(9, 9, 9, 9)},  {4, 0x80, false, Rect(9, 9, 9, 9)},
        {-1, 0x80, false, Rect(9, 9, 9, 9)},
    };
    for (const Case& c : cases) {
        // The nines must survive a refused call, so failing rows expect them back.
        Rect r(9, 9, 9, 9);
        EXPECT_EQ(info->getFrameInsets(c.type, c.style, r), c.ok) << c.type << " " << c.style;
        EXPECT_EQ(r, c.insets) << c.type << " " << c.style;
    }
}

TEST_F(PlatformInfoTest, ColorDepthOfScreenIndexes)
{
    EXPECT_EQ(info->getColorDepth(0), 32);
    EXPECT_EQ(info->getColorDepth(3), 32);
    EXPECT_EQ(info->getColorDepth(-1), display->colorDepth());
}

TEST_F(PlatformInfoTest, NamesAreAppended)
{
    String text("x:");
    ASSERT_TRUE(info->getComputerName(text));
    EXPECT_GT(text.length(), 2);
    EXPECT_EQ(text.getChar16(0), u'x');

    String user;
    // An account without a name is accepted; only a successful answer must hold text.
    if (info->getUserName(user)) {
        EXPECT_GT(user.length(), 0);
    }

    String platform;
    EXPECT_TRUE(info->getPlatformName(platform));
    EXPECT_EQ(std::string(platform.text8()), "Win64");

    String os("OS ");
    EXPECT_TRUE(info->getOSName(os));
    EXPECT_EQ(std::string(os.text8()), "OS Windows");
}

TEST(PlatformInfo, VersionCodesOfVersionReports)
{
    struct Case
    {
        PlatformInfo::VersionPlatform platform;
        int32_t major, minor;
        PlatformInfo::VersionCode code;
    };
    // Minor versions match exactly: 4.50 does not fall to a neighbour. The platform counts too, as
    // 6.1 is Windows 7 only under NT.
    const Case cases[] = {
        {PlatformInfo::kPlatformWindows, 4, 0, PlatformInfo::kWindows95},
        {PlatformInfo::kPlatformWindows, 4, 10, PlatformInfo::kWindows98},
        {PlatformInfo::kPlatformWindows, 4, 90, PlatformInfo::kWindowsME},
        {PlatformInfo::kPlatformWindows, 4, 50, PlatformInfo::kUnknownVersion},
        {PlatformInfo::kPlatformNT, 3, 51, PlatformInfo::kWindowsNT3},
        {PlatformInfo::kPlatformNT, 4, 0, PlatformInfo::kWindowsNT4},
        {PlatformInfo::kPlatformNT, 5, 0, PlatformInfo::kWindows2000},
        {PlatformInfo::kPlatformNT, 5, 1, PlatformInfo::kWindowsXP},
        {PlatformInfo::kPlatformNT, 6, 0, PlatformInfo::kWindowsVista},
        {PlatformInfo::kPlatformNT, 6, 1, PlatformInfo::kWindows7},
        {PlatformInfo::kPlatformNT, 6, 2, PlatformInfo::kUnknownVersion},
        {PlatformInfo::kPlatformNT, 10, 0, PlatformInfo::kUnknownVersion},
        {PlatformInfo::kPlatformOther, 6, 1, PlatformInfo::kUnknownVersion},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformInfo::versionCodeFor(c.platform, c.major, c.minor), c.code) << c.major << "." << c.minor;
}

TEST(PlatformInfo, AnswersItsInterfaceAndTypeTests)
{
    PlatformInfo* object = static_cast<PlatformInfo*>(PlatformInfo::instance());
    void* obj = nullptr;
    ASSERT_EQ(object->queryInterface(IPlatformInfo::iid().data(), &obj), kResultOk);
    // The pointer must be that of the interface base, which can differ from the object's own
    // address.
    EXPECT_EQ(obj, static_cast<IPlatformInfo*>(object));
    // Gives back the reference the successful query took on the shared instance.
    static_cast<IPlatformInfo*>(obj)->release();
    EXPECT_EQ(object->queryInterface(FUID::fromInts(1, 2, 3, 4).data(), &obj), kNoInterface);
    // True accepts base classes as well; false asks for the exact class.
    EXPECT_TRUE(object->isTypeOf("CmObject", true));
    EXPECT_FALSE(object->isTypeOf("CmObject", false));
    // Sixteen bytes as 32 hex digits, plus the terminator.
    char text[33];
    IPlatformInfo::iid().toString(text);
    EXPECT_STREQ(text, "62500DD36F164BFAA4360878BED83119");
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(object->clone());
    EXPECT_TRUE(copy->isA("PlatformInfo"));
}

TEST(PlatformInfo, AnswersTheApplicationFoldersComputerName)
{
    String name(u"host:");
    ASSERT_TRUE(getComputerName(name));
    EXPECT_GT(name.length(), 5);
    EXPECT_EQ(name.compareN(ConstString(u"host:"), 5), 0);
}

} // namespace vorn
