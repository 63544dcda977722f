// Tests of the colour dialog as a user drives it: typing the components, choosing and adding
// custom colours, cancelling, and where the dialog opens.
#include "gui/dialogs/ucolordialog.h"

#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"

#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// Null unless a colour dialog is the front modal window; the type check has to come before the
// cast.
UColorDialog* frontColorDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UColorDialog") ? static_cast<UColorDialog*>(window) : nullptr;
}

// The middle of a cell keeps the click clear of its borders. The point is in the dialog's own
// coordinates, as clickAt() is given the dialog with it.
Point cellCentre(int32_t index)
{
    const URect cell = UColorDialog::cellRect(index);
    return Point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

class ColorDialog : public DialogTest
{
};

} // namespace

TEST(CustomColors, StartAsTheStandardColoursAndIgnoreBadIndexes)
{
    // The argument's type matters: UColor(int32_t) picks a standard colour by index, while
    // UColor(uint32_t) takes a packed RGB value. That is why the literals in these tests are cast
    // to uint32_t.
    for (int32_t i = 0; i < kCustomColorCount; ++i)
        EXPECT_EQ(getCustomColor(i).getRGB(), UColor(i).getRGB()) << i;
    EXPECT_EQ(getCustomColor(-1).getRGB(), 0u);
    EXPECT_EQ(getCustomColor(kCustomColorCount).getRGB(), 0u);
    // Writing just past the end must change nothing: reading that index gives 0 before and after.
    setCustomColor(kCustomColorCount, UColor(uint32_t(0x123456)));
    EXPECT_EQ(getCustomColor(kCustomColorCount).getRGB(), 0u);
}

TEST_F(ColorDialog, TypedComponentsBecomeTheColourOnReturn)
{
    // The bytes of 0x102030 are red, green and blue, so the red field starts out showing 0x10,
    // which is 16.
    UColor colour(uint32_t(0x102030));
    then([&] {
        UColorDialog* dialog = frontColorDialog();
        ASSERT_NE(dialog, nullptr);
        String red;
        dialog->getComponentField(0)->getText(red);
        EXPECT_EQ(std::string(red.text8()), "16");
        // The red field has the focus from the start and typing replaces its "16". Tab goes on to
        // green and then blue, so 255, 128 and 7 make 0xFF8007.
        display().typeText("255");
        display().typeKey(key::kTab);
        display().typeText("128");
        display().typeKey(key::kTab);
        display().typeText("7");
    });
    // A step of its own, so that the keys typed in the first have reached the fields by the time
    // the colour is read.
    then([&] {
        EXPECT_EQ(frontColorDialog()->getColor().getRGB(), 0xFF8007u);
        display().typeKey(key::kReturn);
    });
    EXPECT_TRUE(runColorDialog(colour));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(colour.getRGB(), 0xFF8007u);
    // A component is wider than 8 bits and carries the typed value in its high byte: 255 is stored
    // as 0xFF00, not 0xFFFF.
    EXPECT_EQ(colour.red, 0xFF00);
}

TEST_F(ColorDialog, OutOfRangeComponentsAreClamped)
{
    UColor colour(uint32_t(0));
    then([&] {
        display().typeText("999");
        display().typeKey(key::kReturn);
    });
    // 999 is brought down to 255, so only the red byte is full; green and blue keep their 0.
    EXPECT_TRUE(runColorDialog(colour));
    EXPECT_EQ(colour.getRGB(), 0xFF0000u);
}

TEST_F(ColorDialog, CancelLeavesTheColourAlone)
{
    UColor colour(uint32_t(0x102030));
    then([&] {
        display().typeText("200");
        display().typeKey(key::kEscape);
    });
    // The colour is passed by reference but written only when the dialog is accepted; the typed
    // 200 is dropped.
    EXPECT_FALSE(runColorDialog(colour));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(colour.getRGB(), 0x102030u);
}

TEST_F(ColorDialog, ClickingACustomColourChoosesItAndAddingReplacesIt)
{
    // The custom colours outlast the dialog and are shared by the tests, one of which expects the
    // standard ones, so the old value is kept and put back at the end.
    const UColor saved = getCustomColor(3);
    UColor colour(uint32_t(0));
    then([&] {
        UColorDialog* dialog = frontColorDialog();
        ASSERT_NE(dialog, nullptr);
        display().clickAt(dialog, cellCentre(3));
    });
    then([&] {
        EXPECT_EQ(frontColorDialog()->getColor().getRGB(), UColor(3).getRGB());
        display().typeText("1");
    });
    then([&] {
        // No index is passed: the colour goes into the cell clicked before, number 3.
        frontColorDialog()->addCustomColor();
        display().typeKey(key::kReturn);
    });
    EXPECT_TRUE(runColorDialog(colour));
    // Only red was typed over. The mask keeps the green and blue bytes of standard colour 3, and
    // 0x010000 is the typed 1 in the red byte.
    const uint32_t expected = (UColor(3).getRGB() & 0x00FFFF) | 0x010000;
    EXPECT_EQ(colour.getRGB(), expected);
    EXPECT_EQ(getCustomColor(3).getRGB(), expected);
    setCustomColor(3, saved);
}

TEST_F(ColorDialog, OpensAt300ThenWhereItWasClosed)
{
    IPtr<UColorDialog> first = IPtr<UColorDialog>::adopt(new UColorDialog(UColor(uint32_t(0))));
    ASSERT_TRUE(first->openDialog());
    EXPECT_EQ(first->getFrameRect().left, 300);
    EXPECT_EQ(first->getFrameRect().top, 300);
    first->setPosition(UPoint(450, 120));
    // Cancelling drops the colour but not the place: the second dialog opens at the 450, 120 set
    // above.
    first->cancelDialog();
    EXPECT_FALSE(first->isOpen());

    IPtr<UColorDialog> second = IPtr<UColorDialog>::adopt(new UColorDialog(UColor(uint32_t(0))));
    ASSERT_TRUE(second->openDialog());
    EXPECT_EQ(second->getFrameRect().left, 450);
    EXPECT_EQ(second->getFrameRect().top, 120);
    second->accept();
    EXPECT_TRUE(second->isAccepted());
}

TEST_F(ColorDialog, AStoredPlaceOffTheDesktopOpensAtTheDefaultPlace)
{
    // The settings file may hold any number as the place; one the user could not reach (off the
    // desktop, or within 5 pixels of its right or bottom edge) gives the place of a first opening.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        UPoint stored;
        UPoint expected;
    };
    // 1914 and 1916 lie on either side of the limit at the right edge, as do 1074 and 1076 at the
    // bottom. The extreme numbers would overflow an int32_t if a margin or size were added to or
    // taken from them before the comparison.
    const Case cases[] = {
        {UPoint(kMax, kMax - 3), UPoint(300, 300)},  {UPoint(kMin, kMin), UPoint(300, 300)},
        {UPoint(60000, 60000), UPoint(300, 300)},    {UPoint(-10, 50), UPoint(300, 300)},
        {UPoint(1916, 200), UPoint(300, 300)},       {UPoint(300, 1076), UPoint(300, 300)},
        {UPoint(450, 120), UPoint(450, 120)},        {UPoint(0, 0), UPoint(0, 0)},
        {UPoint(1914, 1074), UPoint(1914, 1074)},
    };
    for (const Case& c : cases) {
        // With true the section is made if it is missing, so there is one to write the place into.
        FDefaults* section = FDefaultPool::instance().getSection("UColorSelector", 0, true);
        ASSERT_NE(section, nullptr);
        section->setObject("Location", new UPoint(c.stored));
        IPtr<UColorDialog> dialog = IPtr<UColorDialog>::adopt(new UColorDialog(UColor(uint32_t(0))));
        ASSERT_TRUE(dialog->openDialog());
        const URect& frame = dialog->getFrameRect();
        EXPECT_EQ(UPoint(frame.left, frame.top), c.expected) << c.stored.x << ", " << c.stored.y;
        // Replacing a bad place must move the frame only, so its size is checked for each case as
        // well.
        EXPECT_EQ(frame.getWidth(), UColorDialog::kWidth) << c.stored.x;
        EXPECT_EQ(frame.getHeight(), UColorDialog::kHeight) << c.stored.x;
        // Closing between the cases lets the next dialog open afresh; its place is overwritten at
        // the top of the loop.
        dialog->cancelDialog();
    }
}

} // namespace vorn
