// Tests of the order by name of folder listings.
#include "storage/flistingorder.h"

#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

std::string namesOf(const std::vector<IPtr<FPath>>& entries)
{
    std::string names;
    for (const IPtr<FPath>& entry : entries) {
        String name(entry->getName());
        names += (names.empty() ? "" : ",") + std::string(name.text8());
    }
    return names;
}

TEST(ListingOrder, EntriesComeByNameIgnoringCaseAndNamesEqualButForCaseByTheirCharacters)
{
    TempFolder temp;
    temp.makeFolder("list");
    for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "b.txt", "B.txt", "echo", "Alpha"})
        temp.write(std::string("list/") + name, name);
    temp.makeFolder("list/beta");
    const std::vector<IPtr<FPath>> entries = listEntriesByName(FNFileSystem::instance(), temp.folder("list"), 0);
    EXPECT_EQ(namesOf(entries), "Alpha,alpha,B.txt,b.txt,beta,Bravo,Charlie,delta,echo");
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_TRUE(entries[4]->isFolder());
    EXPECT_TRUE(entries[0]->isTypeOf("FNPath", true)) << "the copies keep the listing's class";
    EXPECT_FALSE(isListedBefore(*entries[1], *entries[1]));
}

TEST(ListingOrder, AFolderThatCannotBeListedGivesNoEntries)
{
    TempFolder temp;
    EXPECT_TRUE(listEntriesByName(FNFileSystem::instance(), temp.folder("missing"), 0).empty());
}

} // namespace
} // namespace vorn
