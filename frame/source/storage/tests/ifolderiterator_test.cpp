// Tests of the module folder listing: made by the class catalogue under its id, listing native
// and archive folders, and its failure answers.
#include "storage/ifolderiterator.h"

#include "base/classfactory.h"
#include "storage/farchivemanager.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Drives a folder iterator through its interface alone, as a module would. makeIterator has the
// class catalogue create the object by its id, takes an interface pointer on it and gives up the
// creation reference, so the returned pointer holds the object. The tests then follow its states:
// no listing before a successful open, entries until next answers null, and a fresh start after
// reset.
IPtr<IFolderIterator> makeIterator()
{
    FUnknown* made = ClassFactory::instance()->createInstance(IFolderIterator::iid().data());
    IPtr<IFolderIterator> face = queryInterface<IFolderIterator>(made);
    if (made)
        made->release();
    return face;
}

std::string nameOf(IPath* entry)
{
    char16_t buffer[260];
    entry->getName(buffer, 260);
    return String(buffer).text8();
}

TEST(IFolderIterator, CatalogueMakesOneThatListsAFolder)
{
    TempFolder temp;
    temp.write("a.txt", "a");
    temp.write("b.txt", "b");
    IPtr<IFolderIterator> it = makeIterator();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->reset(), kNotInitialized) << "no listing yet";
    IPtr<FNPath> folder = temp.folder();
    ASSERT_EQ(it->open(folder->getIPath(), 1), kResultOk);
    // A set, so that the test does not depend on the order of the listing.
    std::set<std::string> names;
    while (IPath* entry = it->next())
        names.insert(nameOf(entry));
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(it->reset(), kResultOk);
    EXPECT_NE(it->next(), nullptr);
}

TEST(IFolderIterator, UnusableFoldersAndUnmountedArchivesFail)
{
    IPtr<IFolderIterator> it = makeIterator();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->open(nullptr, 1), kInvalidArgument);
    FArchiveManager::destroyInstance();
    IPtr<FPath> archive = IPtr<FPath>::adopt(new FPath(ConstString(u"trf:\\\\00112233445566778899AABBCCDDEEFF\\"), kFolder));
    EXPECT_EQ(it->open(archive->getIPath(), 1), IFolderIterator::kFail);
    // A failed open leaves the iterator as if none had been made.
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->reset(), kNotInitialized);
}

} // namespace
} // namespace vorn
