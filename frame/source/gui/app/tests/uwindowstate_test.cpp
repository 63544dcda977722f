// Tests of a window's remembered state: its defaults section on first opening and at close, and
// the attribute lists that window layouts store and restore.
#include "gui/app/uwindow.h"

#include "collect/fattributes.h"
#include "gui/app/tests/desktoptesting.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace vorn {

namespace {

using desktoptest::DesktopTest;

// Both the size and the corner are kept under this style. Opacity has its own pair of bits, which
// the opacity tests add or use alone.
constexpr uint32_t kRemembered = UWindow::kResizable | UWindow::kStoreSize | UWindow::kStoreLocation;

// Fixture that clears the test section before and after each test. The defaults pool is one shared
// instance, so a section written by one window's close would otherwise decide the frame or opacity
// of a window in a later test.
class WindowStateTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        FDefaultPool::instance().removeSection(kSection, 0);
    }
    void TearDown() override
    {
        FDefaultPool::instance().removeSection(kSection, 0);
        DesktopTest::TearDown();
    }
    // Builds a window that is not yet open and is bound to the test section, so that open and
    // close read and write there. The caller owns the creator's reference and gives it up once,
    // through release or through cancel, not both.
    static UWindow* makeWindow(const URect& frame, uint32_t style)
    {
        auto* window = new desktoptest::TestWindow(frame, 1);
        window->setStyleFlags(style);
        window->setDefaultsName(ConstString(kSection), 0);
        return window;
    }
    // Looks the section up with false, where the tests that plant values pass true and write to
    // the result at once. The result may be null.
    static FDefaults* section() { return FDefaultPool::instance().getSection(kSection, 0, false); }

    static constexpr const char* kSection = "StateTestWindow";
    static constexpr int32_t kMaxStoredCorner = UWindow::kMaxStoredCoordinate;
};

TEST_F(WindowStateTest, AWindowClosedAtAPlaceOpensThereAgain)
{
    UWindow* first = makeWindow(URect(10, 20, 210, 170), kRemembered);
    ASSERT_TRUE(first->open());
    first->setPosition(UPoint(300, 240));
    first->setSize(UPoint(320, 180));
    ASSERT_TRUE(first->close());
    first->release();

    // The second window starts from the same frame as the first, so only the section can account
    // for a different one after open.
    UWindow* second = makeWindow(URect(10, 20, 210, 170), kRemembered);
    ASSERT_TRUE(second->open());
    // The far edges follow from the stored corner and size: 300 + 320 = 620 and 240 + 180 = 420.
    EXPECT_EQ(second->getFrameRect(), URect(300, 240, 620, 420));
    second->close();
    second->release();
}

TEST_F(WindowStateTest, OnlyTheStyleBitsChooseWhatTheSectionKeeps)
{
    UWindow* window = makeWindow(URect(10, 20, 210, 170), UWindow::kStoreLocation);
    ASSERT_TRUE(window->open());
    window->setPosition(UPoint(50, 60));
    // The opacity is moved off its default, so the key's absence below comes from the style and
    // not from an unchanged value.
    window->setOpacity(0.25f);
    ASSERT_TRUE(window->close());
    window->release();
    ASSERT_TRUE(section());
    EXPECT_TRUE(section()->hasKey("Location"));
    EXPECT_FALSE(section()->hasKey("Size"));
    EXPECT_FALSE(section()->hasKey("Opacity")) << "opacity needs both layered bits";
}

TEST_F(WindowStateTest, OpacityIsKeptOnlyWithBothLayeredBits)
{
    const uint32_t layered = UWindow::kLayered | UWindow::kStoreOpacity;
    UWindow* window = makeWindow(URect(0, 0, 100, 100), layered);
    ASSERT_TRUE(window->open());
    window->setOpacity(0.5f);
    ASSERT_TRUE(window->close());
    window->release();
    ASSERT_TRUE(section());
    EXPECT_NEAR(section()->getFloat("Opacity"), 0.5, 1e-6);

    UWindow* again = makeWindow(URect(0, 0, 100, 100), layered);
    ASSERT_TRUE(again->open());
    EXPECT_NEAR(again->getOpacity(), 0.5f, 1e-6);
    again->close();
    again->release();
}

TEST_F(WindowStateTest, AMissingOrDamagedSectionLeavesTheDefaults)
{
    // Each case must end in the constructor's frame and full opacity. The damaged one gives every
    // key a value of the wrong kind: text for the size and the opacity, a plain integer for the
    // corner.
    struct Case
    {
        const char* name;
        bool damage;
    };
    for (const Case& c : {Case{"missing", false}, Case{"damaged", true}}) {
        // The close at the end of the first round writes good values into the section, so each
        // round has to start without it.
        FDefaultPool::instance().removeSection(kSection, 0);
        if (c.damage) {
            FDefaults* damaged = FDefaultPool::instance().getSection(kSection, 0, true);
            damaged->setString8("Size", "wide");
            damaged->setInt("Location", 7);
            damaged->setString8("Opacity", "clear");
        }
        // All the store bits are set, so that none of the three keys is passed over merely because
        // of the style.
        UWindow* window = makeWindow(URect(10, 20, 210, 170), kRemembered | UWindow::kLayered | UWindow::kStoreOpacity);
        ASSERT_TRUE(window->open()) << c.name;
        EXPECT_EQ(window->getFrameRect(), URect(10, 20, 210, 170)) << c.name;
        EXPECT_FLOAT_EQ(window->getOpacity(), 1.0f) << c.name;
        window->close();
        window->release();
    }
}

TEST_F(WindowStateTest, AnOpacityThatIsNoNumberLeavesTheWindowVisibleAndIsNotWrittenBack)
{
    const uint32_t layered = UWindow::kLayered | UWindow::kStoreOpacity;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    UWindow* window = makeWindow(URect(10, 20, 210, 170), layered);
    window->setOpacity(nan);
    EXPECT_FLOAT_EQ(window->getOpacity(), 1.0f);

    // A damaged value in a state list leaves the opacity as it was.
    window->setOpacity(0.4f);
    auto stateSet = IPtr<FAttributes>::adopt(new FAttributes());
    stateSet->setFloat("Opacity", double(nan));
    // An unusable opacity does not make the restore fail; the value is just not taken over.
    ASSERT_TRUE(window->restore(*stateSet));
    // Since 0.4 differs from the default of 1.0, this tells an opacity that was kept from one that
    // was reset.
    EXPECT_FLOAT_EQ(window->getOpacity(), 0.4f);
    // Storing into the same list has to replace the NaN planted there.
    ASSERT_TRUE(window->store(*stateSet));
    EXPECT_NEAR(stateSet->getDoubleValue("Opacity"), 0.4, 1e-6);
    window->release();

    // In the defaults section it gives the default.
    FDefaultPool::instance().getSection(kSection, 0, true)->setFloat("Opacity", double(nan));
    UWindow* opened = makeWindow(URect(10, 20, 210, 170), layered);
    ASSERT_TRUE(opened->open());
    EXPECT_FLOAT_EQ(opened->getOpacity(), 1.0f);
    opened->close();
    opened->release();
    // Close has written the opacity in use over the planted NaN. A NaN still in the section would
    // fail here, because it compares false with everything.
    EXPECT_NEAR(section()->getFloat("Opacity"), 1.0, 1e-6);
}

TEST_F(WindowStateTest, AStoredCornerFarOutIsCutSoThatTheFrameHoldsIt)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // With the window's width of 200, a left edge at the int32 maximum would put the right edge
    // past what int32 holds. The other corners try the negative end and both ends at once.
    const UPoint corners[] = {UPoint(kMax, 0), UPoint(0, kMin), UPoint(kMin, kMax)};
    for (const UPoint& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner.x << ", " << corner.y);
        FDefaultPool::instance().removeSection(kSection, 0);
        FDefaultPool::instance().getSection(kSection, 0, true)->setObject("Location", new UPoint(corner));
        UWindow* window = makeWindow(URect(10, 20, 210, 170), kRemembered);
        ASSERT_TRUE(window->open());
        // The same corner now comes in by the second way, as nested attributes in a state list,
        // and has to be cut there too.
        auto stateSet = IPtr<FAttributes>::adopt(new FAttributes());
        auto* position = new FAttributes();
        ASSERT_TRUE(corner.store(*position));
        stateSet->setObject("Position", position, true);
        ASSERT_TRUE(window->restore(*stateSet));
        const URect frame = window->getFrameRect();
        EXPECT_EQ(frame.getWidth(), 200);
        EXPECT_EQ(frame.getHeight(), 150);
        // The value is widened before abs, because the int32 minimum has no positive counterpart
        // in int32.
        EXPECT_LE(std::abs(int64_t(frame.left)), int64_t(UWindow::kMaxStoredCoordinate));
        EXPECT_LE(std::abs(int64_t(frame.top)), int64_t(UWindow::kMaxStoredCoordinate));
        // The cancel also gives up the creator's reference, so no release follows.
        window->cancel();
    }
}

TEST_F(WindowStateTest, AStoredSizeOutOfRangeIsCutSoThatTheFrameHoldsIt)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The sizes cover overflow in both directions, a small negative width beside a valid height,
    // and the two extremes together.
    const UPoint sizes[] = {UPoint(kMax, kMax), UPoint(-300, 40), UPoint(kMin, kMax)};
    const auto holds = [](const URect& frame) {
        return frame.getWidth() >= 0 && frame.getHeight() >= 0 &&
               frame.getWidth() <= UWindow::kMaxStoredCoordinate && frame.getHeight() <= UWindow::kMaxStoredCoordinate;
    };
    for (const UPoint& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << ", " << size.y);
        // The defaults of a window that keeps its size without the user sizing it.
        FDefaultPool::instance().removeSection(kSection, 0);
        FDefaults* stored = FDefaultPool::instance().getSection(kSection, 0, true);
        stored->setObject("Size", new UPoint(size));
        // The far edges are corner plus size, so the largest corner allowed leaves the least room
        // for the size before int32 ends.
        stored->setObject("Location", new UPoint(kMaxStoredCorner, kMaxStoredCorner));
        UWindow* window = makeWindow(URect(10, 20, 210, 170), UWindow::kStoreSize | UWindow::kStoreLocation);
        ASSERT_TRUE(window->open());
        EXPECT_TRUE(holds(window->getFrameRect()));
        window->cancel();

        // The state list of a sizeable popup, which has no size limits of its own.
        auto* popup = new desktoptest::TestWindow(URect(kMaxStoredCorner, 0, kMaxStoredCorner + 100, 80), 3);
        // Without this bit restore would ignore the listed size, and the check would prove
        // nothing.
        popup->setStyleFlags(UWindow::kResizable);
        auto stateSet = IPtr<FAttributes>::adopt(new FAttributes());
        auto* nested = new FAttributes();
        ASSERT_TRUE(size.store(*nested));
        stateSet->setObject("Size", nested, true);
        ASSERT_TRUE(popup->restore(*stateSet));
        EXPECT_TRUE(holds(popup->getFrameRect()));
        popup->release();
    }
}

TEST_F(WindowStateTest, AWindowThatNeverOpenedWritesNothing)
{
    UWindow* window = makeWindow(URect(10, 20, 210, 170), kRemembered);
    // cancel releases the creator's reference.
    window->cancel();
    FDefaults* kept = section();
    // No section and an empty section both count as nothing written.
    EXPECT_TRUE(!kept || kept->isEmpty());
}

TEST_F(WindowStateTest, AStateListRestoresPositionSizeAndSizeStates)
{
    // The bits for storing size and location are absent: they govern the defaults section, while a
    // state list carries position and size without them. The other two bits permit the size states
    // used below.
    const uint32_t style = UWindow::kResizable | UWindow::kMaximizable | UWindow::kMinimizeCaption;
    UWindow* source = makeWindow(URect(40, 50, 240, 150), style);
    source->setSizeState(UWindow::kMinimized);
    auto stateSet = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes& state = *stateSet;
    ASSERT_TRUE(source->store(state));
    FAttributes* position = state.getAttributes("Position");
    ASSERT_TRUE(position);
    EXPECT_EQ(position->getIntValue("H"), 40);
    EXPECT_EQ(position->getIntValue("V"), 50);
    ASSERT_TRUE(state.getAttributes("Size"));
    EXPECT_EQ(state.getIntValue("Minimized"), 1);
    EXPECT_FALSE(state.find("Maximized"));

    UWindow* target = makeWindow(URect(0, 0, 100, 100), style);
    ASSERT_TRUE(target->restore(state));
    EXPECT_TRUE(target->isMinimized());
    // The list carries the normal frame along with the minimized state, so the target gets both.
    EXPECT_EQ(target->getFrameRect(), URect(40, 50, 240, 150));

    source->setSizeState(UWindow::kMaximized);
    // The list is reused on purpose: it still holds the minimized entry from the first store,
    // which this store has to remove.
    ASSERT_TRUE(source->store(state));
    EXPECT_FALSE(state.find("Minimized")) << "a stale state is not kept";
    EXPECT_EQ(state.getIntValue("Maximized"), 1);
    // The target is still minimized from the first restore and has to change over to the other
    // state.
    ASSERT_TRUE(target->restore(state));
    EXPECT_TRUE(target->isMaximized());
    source->release();
    target->release();
}

TEST_F(WindowStateTest, RestoreHonoursTheStyleAndLeavesWhatIsMissing)
{
    auto stateSet = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes& state = *stateSet;
    state.setInt("Maximized", 1);
    state.setFloat("Opacity", 0.3);
    // With no style bits the window can be neither maximized nor layered, so restore succeeds but
    // skips both entries. The list has no position or size, so the frame stays as well.
    UWindow* plain = makeWindow(URect(5, 6, 105, 106), 0);
    ASSERT_TRUE(plain->restore(state));
    EXPECT_FALSE(plain->isMaximized()) << "not maximisable";
    EXPECT_FLOAT_EQ(plain->getOpacity(), 1.0f);
    EXPECT_EQ(plain->getFrameRect(), URect(5, 6, 105, 106));

    auto sizedSet = IPtr<FAttributes>::adopt(new FAttributes());
    FAttributes& sized = *sizedSet;
    // A size is nested under the same keys as a position, H for the width and V for the height.
    auto* size = new FAttributes();
    size->setInt("H", 300);
    size->setInt("V", 200);
    sized.setObject("Size", size, true);
    ASSERT_TRUE(plain->restore(sized));
    EXPECT_EQ(plain->getWidth(), 100) << "a window that is not resizable keeps its size";
    // Only the style changes between the two restores, so the resizable bit alone decides whether
    // the size is taken.
    plain->setStyleFlags(UWindow::kResizable);
    ASSERT_TRUE(plain->restore(sized));
    // The corner stays because the list has no position: 5 + 300 = 305 and 6 + 200 = 206.
    EXPECT_EQ(plain->getFrameRect(), URect(5, 6, 305, 206));
    plain->release();
}

} // namespace

} // namespace vorn
