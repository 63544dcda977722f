// Tests of the GUI value registry: parsing of value texts, one "ctrl:" value per
// controller while it is used, one "glob:" value for the process.
#include "gui/values/guivalueregistry.h"

#include "gui/values/uvalue.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Checks value texts first through makeGuiValue alone, then through the shared registry. Both
// functions hand over a reference, which this helper takes so that resetting a pointer really
// gives up a use. The sharing tests rely on that: they drop their pointers, ask again and tell
// from the integer whether the old value survived.
IPtr<UValue> adopt(UValue* value) { return IPtr<UValue>::adopt(value); }

TEST(GuiValueRegistry, SpecificationsGiveTheirTypeRangeAndStart)
{
    struct Case
    {
        const char* spec;
        bool made;
        const char* className;
        int32_t min;
        int32_t max;
        int32_t value;
    };
    // In the third row the empty piece is dropped, blanks are trimmed, the start value 9 is
    // limited to 5 and the extra piece is ignored. For refused texts the last four columns are not
    // read.
    const Case cases[] = {
        {"ctrl:int:0:3:2", true, "UIntValue", 0, 3, 2},
        {"glob:int", true, "UIntValue", 0, 0, 0},
        {" ctrl : int :: -5 : 5 : 9 : extra", true, "UIntValue", -5, 5, 5},
        {"ctrl:bool:true", true, "UValue", 0, 1, 1},
        {"ctrl:bool:TRUE", true, "UValue", 0, 1, 0},
        {"ctrl:float:0:1", false, nullptr, 0, 0, 0},
        {"ctrl", false, nullptr, 0, 0, 0},
        {"other:int:0:3", false, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        IPtr<UValue> value = adopt(makeGuiValue(c.spec));
        ASSERT_EQ(value != nullptr, c.made) << c.spec;
        if (!value)
            continue;
        EXPECT_TRUE(value->isA(c.className)) << c.spec;
        EXPECT_EQ(value->getMin(), c.min) << c.spec;
        EXPECT_EQ(value->getMax(), c.max) << c.spec;
        EXPECT_EQ(value->getInt(), c.value) << c.spec;
    }
    EXPECT_EQ(makeGuiValue(nullptr), nullptr);
}

TEST(GuiValueRegistry, ControllerValuesAreSharedPerControllerWhileUsed)
{
    // Just the addresses matter: the registry compares controllers as pointers and does not read
    // through them.
    int first = 0;
    int second = 0;
    // The trailing "share" is ignored by the parser but is part of the compared text, which keeps
    // this value apart from others with the same range.
    IPtr<UValue> a = adopt(getGuiValue("ctrl:int:0:10:4:share", &first));
    IPtr<UValue> b = adopt(getGuiValue("ctrl:int:0:10:4:share", &first));
    IPtr<UValue> other = adopt(getGuiValue("ctrl:int:0:10:4:share", &second));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), other.get());
    a->setInt(7);
    EXPECT_EQ(b->getInt(), 7);
    a.reset();
    // Gives up the last reference, so the value is destroyed and the registry drops its entry.
    b.reset();
    IPtr<UValue> fresh = adopt(getGuiValue("ctrl:int:0:10:4:share", &first));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getInt(), 4) << "a value made anew once its users were gone";
    EXPECT_EQ(getGuiValue("ctrl:float:0:1", &first), nullptr);
    // A text with neither prefix is refused before any parsing.
    EXPECT_EQ(getGuiValue("gain", &first), nullptr);
}

TEST(GuiValueRegistry, GlobalValuesAreOneForTheProcess)
{
    // The process keeps a global value once made: a fresh one makes it with its initial value.
    runInFreshProcess([] {
        int first = 0;
        int second = 0;
        IPtr<UValue> a = adopt(getGuiValue("glob:bool:true:registrytest", &first));
        // A different controller still gets the same value, as "glob:" entries are searched
        // without it.
        IPtr<UValue> b = adopt(getGuiValue("glob:bool:true:registrytest", &second));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(a->getInt(), 1);
        a->setInt(0);
        a.reset();
        b.reset();
        IPtr<UValue> again = adopt(getGuiValue("glob:bool:true:registrytest", nullptr));
        // The 0 set earlier is still there although all callers let go; a new value would start at
        // 1.
        EXPECT_EQ(again->getInt(), 0) << "the process keeps it";
        EXPECT_EQ(getGuiValue("glob:none", nullptr), nullptr);
        // The second request meets the remembered entry without a value, a different path from the
        // first.
        EXPECT_EQ(getGuiValue("glob:none", nullptr), nullptr);
    });
}

} // namespace
} // namespace vorn
