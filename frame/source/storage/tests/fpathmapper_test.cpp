// Tests of the path mapper: learned prefixes, mapping, candidates in search folders, finding
// on disk, the breadth-first search-folder collection with cancelling, and names that would
// leave their folder.
#include "storage/fpathmapper.h"

#include "storage/fprogresshook.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Drives the mapper with pairs of an old and a found path, then asks it where other lost items
// went. Results are compared as text, with "(null)" standing for a refusal, so one string
// comparison covers both outcomes. The first tests need no files. Those on the fixture build real
// folders under a temporary root, because collecting search folders and finding missing files
// depend on what exists. Search folders are checked by index, since their order decides which
// candidate wins.
IPtr<FNPath> makePath(const char16_t* text, uint16_t kind = kFile)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kind));
}

// Null becomes "(null)", so a failed lookup can be compared like any other result. The returned
// std::string is a copy, needed because text8() points into the local String that ends here.
std::string textOf(const FPath* path)
{
    if (!path)
        return "(null)";
    String text;
    path->getFullPath(text);
    return text.text8();
}

// For results the caller must release, such as those of mapPath, candidateInFolder and
// findMissing. Pointers from getSearchFolder go straight to textOf, as adopting them would drop a
// reference the test doesn't hold.
std::string own(FNPath* path)
{
    auto held = IPtr<FNPath>::adopt(path);
    return textOf(held);
}

TEST(FNPathMapper, LearnsThePrefixesThatDifferAndMapsIgnoringCase)
{
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*makePath(u"C:\\A\\X\\y.wav"), *makePath(u"E:\\B\\X\\y.wav")));
    ASSERT_TRUE(mapper->hasMapping());
    EXPECT_STREQ(mapper->getOldPrefix().text8(), "C:\\A\\");
    EXPECT_STREQ(mapper->getNewPrefix().text8(), "E:\\B\\");
    EXPECT_EQ(own(mapper->mapPath(*makePath(u"c:\\a\\X\\z.wav"))), "E:\\B\\X\\z.wav");
    // Kept raw to check that the result is still a folder. own() below releases it, so it must not
    // be used after that.
    FNPath* folder = mapper->mapPath(*makePath(u"C:\\A\\X\\Sub", kFolder));
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(own(folder), "E:\\B\\X\\Sub");
    EXPECT_EQ(own(mapper->mapPath(*makePath(u"D:\\A\\X\\z.wav"))), "(null)");
    // The constructor has already entered the folder of the found path as the first search folder.
    ASSERT_EQ(mapper->countSearchFolders(), 1);
    EXPECT_EQ(textOf(mapper->getSearchFolder(0)), "E:\\B\\X");
}

TEST(FNPathMapper, LearnedPrefixesFollowTheTable)
{
    struct Case
    {
        const char16_t* oldPath;
        const char16_t* foundPath;
        bool valid;
        const char* oldPrefix;
        const char* newPrefix;
    };
    const Case cases[] = {
        {u"C:\\Old\\Project\\Audio\\a.wav", u"D:\\New\\Project\\Audio\\a.wav", true, "C:\\Old\\", "D:\\New\\"},
        {u"C:\\Same\\a.wav", u"c:\\same\\b.wav", false, "", ""},
        {u"C:\\Deep\\Take1\\a.wav", u"C:\\Deep\\Take2\\a.wav", true, "C:\\Deep\\Take1", "C:\\Deep\\Take2"},
        {u"C:\\X\\a.wav", u"D:\\Long\\Way\\X\\a.wav", true, "C:\\", "D:\\Long\\Way\\"},
    };
    for (const Case& c : cases) {
        auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*makePath(c.oldPath), *makePath(c.foundPath)));
        EXPECT_EQ(mapper->hasMapping(), c.valid) << c.oldPrefix;
        EXPECT_STREQ(mapper->getOldPrefix().text8(), c.oldPrefix);
        EXPECT_STREQ(mapper->getNewPrefix().text8(), c.newPrefix);
        if (!c.valid) {
            EXPECT_EQ(own(mapper->mapPath(*makePath(c.oldPath))), "(null)");
        }
    }
}

TEST(FNPathMapper, MappingRefusesUpStepsAndPathsWithoutFolder)
{
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*makePath(u"C:\\A\\X\\y.wav"), *makePath(u"E:\\B\\X\\y.wav")));
    // The text begins with the learned prefix C:\A\, so a prefix match alone would accept it; the
    // up-steps must make the mapping fail.
    EXPECT_EQ(own(mapper->mapPath(*makePath(u"C:\\A\\..\\..\\etc\\passwd"))), "(null)");
    auto bare = IPtr<FNPath>::adopt(new FNPath);
    bare->setName(u"y.wav");
    EXPECT_EQ(own(mapper->mapPath(*bare)), "(null)");
    auto empty = IPtr<FNPathMapper>::adopt(new FNPathMapper);
    EXPECT_EQ(own(empty->mapPath(*makePath(u"C:\\A\\X\\y.wav"))), "(null)");
}

class FNPathMapperDisk : public ::testing::Test
{
protected:
    String text(const std::string& relative) const
    {
        String t;
        temp.path(relative)->getFullPath(t);
        return t;
    }
    // GoogleTest builds a new fixture object for each test, so no test sees the folders of
    // another.
    TempFolder temp;
};

TEST_F(FNPathMapperDisk, CandidatesKeepTheFolderNameUnlessLoose)
{
    temp.makeFolder("first");
    temp.makeFolder("Audio");
    temp.makeFolder("Other");
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*temp.folder("first")));
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("Audio"), nullptr));
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("Other"), nullptr));
    ASSERT_EQ(mapper->countSearchFolders(), 3);
    auto missing = makePath(u"C:\\Project\\Audio\\take.wav");

    // No take.wav is written, so a candidate is only a composed path and says nothing about
    // existence. Index 0 is accepted whatever its name. Later folders must be called Audio, like
    // the parent of the missing file, unless the last argument is true. Index 3 is past the end
    // and gives null.
    EXPECT_EQ(own(mapper->candidateInFolder(*missing, 0, false)), textOf(temp.path("first/take.wav")));
    EXPECT_EQ(own(mapper->candidateInFolder(*missing, 1, false)), textOf(temp.path("Audio/take.wav")));
    EXPECT_EQ(own(mapper->candidateInFolder(*missing, 2, false)), "(null)");
    EXPECT_EQ(own(mapper->candidateInFolder(*missing, 2, true)), textOf(temp.path("Other/take.wav")));
    EXPECT_EQ(own(mapper->candidateInFolder(*missing, 3, true)), "(null)");

    // A search folder of the item's own name at index 0 is the item itself.
    auto byName = IPtr<FNPathMapper>::adopt(new FNPathMapper(*temp.folder("Audio")));
    EXPECT_EQ(own(byName->candidateInFolder(*makePath(u"C:\\Old\\Audio", kFolder), 0, false)), textOf(temp.folder("Audio")));
}

TEST_F(FNPathMapperDisk, NamesThatLeaveTheFolderGiveNoCandidate)
{
    temp.makeFolder("search");
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*temp.folder("search")));
    const char16_t* names[] = {u"..", u".", u"a\\b", u"a/b", u""};
    for (const char16_t* name : names) {
        // Folder and name are set apart so that a separator stays inside the name instead of
        // starting another folder. Index 0 with loose matching would accept an ordinary name,
        // which leaves the name as the reason for null.
        auto path = IPtr<FNPath>::adopt(new FNPath);
        path->setFolderText(u"C:\\X\\");
        path->setName(name);
        EXPECT_EQ(own(mapper->candidateInFolder(*path, 0, true)), "(null)");
    }
}

TEST_F(FNPathMapperDisk, FindMissingPrefersTheMappedPathThenSearchFolders)
{
    temp.makeFolder("new");
    temp.makeFolder("new/X");
    temp.write("new/X/y.wav", "x");
    temp.makeFolder("elsewhere");
    temp.write("elsewhere/w.wav", "x");
    temp.write("new/X/z.wav", "x");

    String oldText(u"C:\\old\\X\\y.wav");
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper(*makePath(oldText.text16()), *temp.path("new/X/y.wav")));
    ASSERT_TRUE(mapper->hasMapping());
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("elsewhere"), nullptr));

    EXPECT_EQ(own(mapper->findMissing(*makePath(u"C:\\old\\X\\z.wav"), true)), textOf(temp.path("new/X/z.wav")));
    // C:\gone has no mapping and new/X holds no w.wav, so the search reaches elsewhere. That
    // folder isn't called Q, hence it counts only with loose matching, and the next call gets
    // null.
    EXPECT_EQ(own(mapper->findMissing(*makePath(u"C:\\gone\\Q\\w.wav"), true)), textOf(temp.path("elsewhere/w.wav")));
    EXPECT_EQ(own(mapper->findMissing(*makePath(u"C:\\gone\\Q\\w.wav"), false)), "(null)");
    // This path does map, to new/X/none.wav, but a mapped path counts only if it exists on disk.
    EXPECT_EQ(own(mapper->findMissing(*makePath(u"C:\\old\\X\\none.wav"), true)), "(null)");
}

TEST_F(FNPathMapperDisk, SearchFoldersGoFourLevelsDownBreadthFirst)
{
    temp.makeFolder("root");
    std::string level = "root";
    for (int i = 1; i <= 5; ++i) {
        level += "/l" + std::to_string(i);
        temp.makeFolder(level);
    }
    temp.makeFolder("root/side");
    temp.write("root/file.txt", "x");
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper);
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("root"), nullptr));
    // Root, l1, side, l2, l3 and l4 make six. The fifth level and the plain file stay out, and l4
    // comes last because the shallower folders go first.
    ASSERT_EQ(mapper->countSearchFolders(), 6);
    EXPECT_EQ(textOf(mapper->getSearchFolder(0)), textOf(temp.folder("root")));
    EXPECT_EQ(textOf(mapper->getSearchFolder(5)), textOf(temp.folder("root/l1/l2/l3/l4")));
    // Adding again adds nothing twice.
    ASSERT_TRUE(mapper->addSearchFolders(nullptr, nullptr));
    EXPECT_EQ(mapper->countSearchFolders(), 6);
    EXPECT_FALSE(mapper->addSearchFolders(temp.folder("missing"), nullptr));

    auto copy = IPtr<CmObject>::adopt(mapper->clone());
    EXPECT_EQ(static_cast<FNPathMapper*>(copy.get())->countSearchFolders(), 6);
}

TEST_F(FNPathMapperDisk, SearchFoldersOfOneFolderStandByNameSoThatTheSameFileIsFound)
{
    temp.makeFolder("root");
    // Made in mixed order and mixed case: the expected order ignores case, whereas a plain byte
    // comparison would put Drums before archive.
    const char* made[] = {"Session", "backup", "Drums", "archive", "mixes", "Vocals", "old", "Takes"};
    for (const char* name : made) {
        temp.makeFolder(std::string("root/") + name);
        temp.makeFolder(std::string("root/") + name + "/" + name + " inner");
        temp.write(std::string("root/") + name + "/" + name + " inner/take.wav", name);
    }
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper);
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("root"), nullptr));
    // One root, eight folders and eight inner folders. Level by level, the first eight take
    // indexes 1 to 8 and their inner folders 9 to 16, in the same name order.
    ASSERT_EQ(mapper->countSearchFolders(), 17);
    const char* expected[] = {"archive", "backup", "Drums", "mixes", "old", "Session", "Takes", "Vocals"};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(textOf(mapper->getSearchFolder(1 + i)), textOf(temp.folder(std::string("root/") + expected[i]))) << i;
        const std::string inner = std::string("root/") + expected[i] + "/" + expected[i] + " inner";
        EXPECT_EQ(textOf(mapper->getSearchFolder(9 + i)), textOf(temp.folder(inner))) << i;
    }
    // All eight inner folders hold a take.wav, so the lowest index wins, which is 9. Without a
    // fixed order the file found would depend on how the system lists the folder.
    EXPECT_EQ(own(mapper->findMissing(*makePath(u"C:\\gone\\Q\\take.wav"), true)),
              textOf(temp.path("root/archive/archive inner/take.wav")));
}

TEST_F(FNPathMapperDisk, SearchFoldersSkipLinkedFolders)
{
    temp.makeFolder("root");
    temp.makeFolder("outside");
    // The link points to a real folder outside root; following it would raise the count to 2.
    ASSERT_EQ(::symlink(temp.native("outside").c_str(), temp.native("root/link").c_str()), 0);
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper);
    ASSERT_TRUE(mapper->addSearchFolders(temp.folder("root"), nullptr));
    EXPECT_EQ(mapper->countSearchFolders(), 1);
}

// Cancels from inside the progress call, at the moment the sum of steps equals the given number.
// The sum starts at 0 and grows, so -1 is never met and the hook only counts.
class CancellingHook : public FProgressHook
{
public:
    explicit CancellingHook(int32_t after) : after_(after) {}
    void advance(int32_t delta) override
    {
        steps += delta;
        if (steps == after_)
            cancel();
    }
    int32_t steps = 0;

private:
    int32_t after_;
};

TEST_F(FNPathMapperDisk, CancellingStopsTheSearchAndKeepsWhatWasAdded)
{
    temp.makeFolder("root");
    for (int i = 0; i < 4; ++i) {
        temp.makeFolder("root/f" + std::to_string(i));
        temp.makeFolder("root/f" + std::to_string(i) + "/inner");
    }
    auto mapper = IPtr<FNPathMapper>::adopt(new FNPathMapper);
    CancellingHook hook(2);
    // The full tree has 1 + 4 + 4 = 9 folders. Stopping at the second step returns false, yet the
    // two folders entered so far remain.
    EXPECT_FALSE(mapper->addSearchFolders(temp.folder("root"), &hook));
    EXPECT_EQ(mapper->countSearchFolders(), 2);
    EXPECT_EQ(hook.steps, 2);
    EXPECT_FALSE(hook.isActive());
    EXPECT_EQ(hook.getCancelFlag(), nullptr);

    // A new hook is needed because the first stays cancelled. This run fills up the list left by
    // the stopped one to 9, without entering the first two folders again.
    CancellingHook never(-1);
    EXPECT_TRUE(mapper->addSearchFolders(temp.folder("root"), &never));
    EXPECT_EQ(mapper->countSearchFolders(), 9);
    EXPECT_EQ(never.steps, 8);
}

} // namespace
} // namespace vorn
