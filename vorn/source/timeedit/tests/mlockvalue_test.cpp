// Tests of the lock value: the text it shows an event's locks as, and that text read back.
#include "timeedit/mlockvalue.h"

#include "base/fstring.h"
#include "transport/tests/texthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

using testing::textOf;

TEST(MLockValue, ShowsTheNamesOfTheSetLocksInOrder)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, " - "},
        {1, "Position"},
        {2, "Size"},
        {4, "Other"},
        {5, "Position + Other"},
        {7, "Position + Size + Other"},
    };
    IPtr<MLockValue> value = IPtr<MLockValue>::adopt(new MLockValue);
    for (const auto& [locks, text] : cases) {
        SCOPED_TRACE(locks);
        value->setInt(locks);
        EXPECT_EQ(textOf(*value), text);
    }
}

// The text a field shows is read back as the locks it names, so that taking the shown text again
// keeps them; a number still sets the locks it stands for.
TEST(MLockValue, ReadsItsOwnTextBackAndANumberAsTheLocksItStandsFor)
{
    IPtr<MLockValue> value = IPtr<MLockValue>::adopt(new MLockValue);
    for (int32_t locks = 0; locks <= MLockValue::kAllLocks; ++locks) {
        SCOPED_TRACE(locks);
        value->setInt(locks);
        const std::string shown = textOf(*value);
        value->setInt(locks == 0 ? 1 : 0);
        value->fromString(String(shown.c_str()).text16());
        EXPECT_EQ(value->getInt(), locks);
    }
    value->fromString(u"6");
    EXPECT_EQ(value->getInt(), 6);
}

} // namespace
} // namespace vorn
