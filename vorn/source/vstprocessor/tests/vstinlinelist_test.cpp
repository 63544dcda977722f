// Tests of VstInlineList: lists inside and beyond its own capacity read back as assigned, also
// after a longer or shorter one.
#include "vstprocessor/vstinlinelist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

// Small enough that the tests' lengths fall below, at, just past (4) and well past (12) the
// capacity.
constexpr size_t kCapacity = 3;

// Steps of 7 keep the values distinct, so a shifted or stale element shows: valuesOf(3, 1) gives
// 1, 8, 15.
std::vector<int32_t> valuesOf(size_t count, int32_t first)
{
    std::vector<int32_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(first + static_cast<int32_t>(i) * 7);
    return values;
}

void expectHolds(const VstInlineList<int32_t, kCapacity>& list, const std::vector<int32_t>& values)
{
    // A failed ASSERT leaves only this helper, before the loop could index past the list's end;
    // the calling test goes on.
    ASSERT_EQ(list.size(), values.size());
    ASSERT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(list[i], values[i]) << "value " << i;
    // The view must point at the list's current storage, not at a copy.
    const std::span<const int32_t> view = list;
    EXPECT_EQ(view.data(), list.data());
    EXPECT_EQ(view.size(), values.size());
}

TEST(VstInlineList, ListsOfEveryLengthReadBackAfterAnyOther)
{
    const size_t lengths[] = {0, 1, kCapacity, kCapacity + 1, 4 * kCapacity};
    for (size_t before : lengths) {
        for (size_t after : lengths) {
            SCOPED_TRACE(testing::Message() << before << " values, then " << after);
            // A fresh list for each of the 25 pairs, so only the first assignment can affect the
            // second.
            VstInlineList<int32_t, kCapacity> list;
            expectHolds(list, {});
            const std::vector<int32_t> first = valuesOf(before, 1);
            list.assign(first);
            expectHolds(list, first);
            // The first values reach at most 1 + 11 * 7 = 78, so a leftover can't pass for one of
            // these.
            const std::vector<int32_t> second = valuesOf(after, 100);
            list.assign(second);
            expectHolds(list, second);
        }
    }
}

TEST(VstInlineList, AListAssignedFromItsOwnValuesKeepsThem)
{
    // Its own values, and the later part of them, inside and beyond its capacity.
    for (size_t length : {kCapacity, 4 * kCapacity}) {
        SCOPED_TRACE(testing::Message() << length << " values");
        VstInlineList<int32_t, kCapacity> list;
        const std::vector<int32_t> values = valuesOf(length, 1);
        list.assign(values);
        list.assign(list);
        expectHolds(list, values);
        const std::span<const int32_t> own = list;
        // Source and destination overlap, shifted by one: 1, 8, 15 must become 8, 15, while 12
        // values leave 11, still beyond the capacity.
        list.assign(own.subspan(1));
        expectHolds(list, std::vector<int32_t>(values.begin() + 1, values.end()));
    }
}

} // namespace
} // namespace vorn
