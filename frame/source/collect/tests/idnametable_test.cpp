// Tests of the id and name tables: lookups by id and by exact name, the texts of an entry, a
// table with a gap in its ids, and an empty table.
#include "collect/idnametable.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

constexpr UTranslatedString kNames[] = {
    UTranslatedString("Title"),  UTranslatedString("Artist"), UTranslatedString("Album"), UTranslatedString("Genre"),
    UTranslatedString("Year"),   UTranslatedString("Track"),  UTranslatedString("Length"), UTranslatedString("Rate"),
    UTranslatedString("Format"), UTranslatedString("Size"),
};
// Ids 0 to 7, 9 and 10: no 8.
const StaticIdNameTable::Entry kEntries[] = {
    {0, kNames[0]}, {1, kNames[1]}, {2, kNames[2]}, {3, kNames[3]}, {4, kNames[4]},
    {5, kNames[5]}, {6, kNames[6]}, {7, kNames[7]}, {9, kNames[8]}, {10, kNames[9]},
};

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

TEST(StaticIdNameTable, FindsNamesByIdAndIdsByExactName)
{
    const StaticIdNameTable table(kEntries, 10);
    EXPECT_EQ(table.getCount(), 10);
    EXPECT_EQ(table.getName(8), nullptr);
    EXPECT_EQ(textOf(table.getName(9)), textOf(kNames[8].text()));
    EXPECT_EQ(table.getId(kNames[9].text()), 10);
    EXPECT_EQ(table.getId(u"NoSuchName"), -1);
    EXPECT_EQ(table.getId(nullptr), -1);
    std::u16string lower(kNames[1].text());
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    EXPECT_EQ(table.getId(lower.c_str()), -1) << "the case must match";
    EXPECT_EQ(table.getText2(1), nullptr);
    EXPECT_EQ(textOf(table.getText3(1)), textOf(kNames[1].text()));
    EXPECT_EQ(table.getIdAt(10), -1);
    EXPECT_EQ(table.getNameAt(-1), nullptr);
}

TEST(StaticIdNameTable, AppendNameAddsOnlyAKnownName)
{
    const StaticIdNameTable table(kEntries, 10);
    String text;
    text.assign16(u"Sort: ");
    EXPECT_TRUE(table.appendName(2, text));
    EXPECT_EQ(std::u16string(text.text16()), u"Sort: " + textOf(kNames[2].text()));
    EXPECT_FALSE(table.appendName(8, text));
    EXPECT_EQ(std::u16string(text.text16()), u"Sort: " + textOf(kNames[2].text()));
}

TEST(StaticIdNameTable, EmptyTableFindsNothing)
{
    const StaticIdNameTable table(nullptr, 4);
    EXPECT_EQ(table.getCount(), 0);
    EXPECT_EQ(table.getName(0), nullptr);
    int32_t id = 5;
    EXPECT_FALSE(table.findId(u"Title", id));
    EXPECT_EQ(id, 5);
}

} // namespace
} // namespace vorn
