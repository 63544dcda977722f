// Tests of the breadth-first walk over folder trees.
#include "storage/fnfiletreeiterator.h"

#include "storage/fpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

// The names the walk returns, in order, and the depth of each (the number of separators below
// the root).
std::vector<std::string> walk(FNFileTreeIterator& tree, const std::string& root)
{
    // Relies on next() giving null at the end of the walk; an iterator that never ended would keep
    // this loop running.
    std::vector<std::string> names;
    while (FPath* entry = tree.next()) {
        String full;
        entry->getFullPath(full);
        std::string text = full.text8();
        // Full paths come with backslashes, while the tests write their names with slashes.
        std::replace(text.begin(), text.end(), '\\', '/');
        // Cuts everything up to the root's name and the separator after it: with the root "tmp1",
        // "/x/tmp1/a/deep" becomes "a/deep". The first match counts, so the root's name must not
        // occur earlier in the path.
        names.push_back(text.substr(text.find(root) + root.size() + 1));
    }
    return names;
}

// Gives names.size() for a name that is not in the list, so a result below the size means that it
// was found.
size_t indexOf(const std::vector<std::string>& names, const std::string& name)
{
    return size_t(std::find(names.begin(), names.end(), name) - names.begin());
}

TEST(FNFileTreeIterator, DeeperLevelsComeAfterAllEntriesOfTheLevelsAbove)
{
    TempFolder folder;
    folder.makeFolder("a");
    folder.makeFolder("a/deep");
    folder.write("a/deep/x.wav", "x");
    folder.makeFolder("b");
    folder.write("b/y.wav", "y");
    folder.write("top.wav", "t");
    IPtr<FNPath> root = folder.folder();
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    const std::string rootText = folder.native().substr(folder.native().rfind('/') + 1);
    const std::vector<std::string> names = walk(*tree, rootText);
    ASSERT_EQ(names.size(), 6u);
    for (const char* name : {"a", "b", "top.wav", "a/deep", "b/y.wav", "a/deep/x.wav"})
        EXPECT_LT(indexOf(names, name), names.size()) << name;
    // The order within a level does not matter here: the last of the three top entries has to come
    // before the first entry of the second level.
    const size_t lastTop = std::max({indexOf(names, "a"), indexOf(names, "b"), indexOf(names, "top.wav")});
    EXPECT_LT(lastTop, std::min(indexOf(names, "a/deep"), indexOf(names, "b/y.wav")));
    EXPECT_LT(indexOf(names, "b/y.wav"), indexOf(names, "a/deep/x.wav"));

    tree->reset();
    // The whole list is compared, so a second walk must repeat the order as well as the names.
    EXPECT_EQ(walk(*tree, rootText), names) << "reset starts again from the roots";
}

TEST(FNFileTreeIterator, EachFolderIsListedByNameWhateverOrderTheFileSystemGives)
{
    TempFolder folder;
    for (const char* made : {"Zeta", "alpha"})
        folder.makeFolder(made);
    // The files are made in an order that fits neither the alphabet nor the folders, so a walk
    // that passed on creation order would fail.
    for (const char* made : {"m.wav", "Zeta/z2.wav", "alpha/b.wav", "B.wav", "Zeta/Z1.wav", "alpha/A.wav", "c.wav"})
        folder.write(made, made);
    IPtr<FNPath> root = folder.folder();
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    const std::string rootText = folder.native().substr(folder.native().rfind('/') + 1);
    // Case is ignored when sorting: "alpha" comes before "B.wav", where an order by character code
    // would put the capitals first. Files and folders share one list, and the next level follows
    // the order of its parents, so the entries of "alpha" come before those of "Zeta".
    const std::vector<std::string> expected = {"alpha",       "B.wav",       "c.wav",       "m.wav",      "Zeta",
                                               "alpha/A.wav", "alpha/b.wav", "Zeta/Z1.wav", "Zeta/z2.wav"};
    EXPECT_EQ(walk(*tree, rootText), expected);
}

TEST(FNFileTreeIterator, AHiddenFolderIsListedButNotEntered)
{
    TempFolder folder;
    folder.makeFolder(".hidden");
    folder.write(".hidden/inside.wav", "i");
    IPtr<FNPath> root = folder.folder();
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    const std::string rootText = folder.native().substr(folder.native().rfind('/') + 1);
    EXPECT_EQ(walk(*tree, rootText), std::vector<std::string>{".hidden"});
}

TEST(FNFileTreeIterator, FoldersReachedAgainThroughLinksAreListedButNotEntered)
{
    // Two links back to the root and one to its parent: followed, every level below doubles
    // until the paths grow too long, and nothing after the loop is reached.
    TempFolder folder;
    folder.makeFolder("tree");
    folder.write("tree/top.wav", "t");
    folder.makeFolder("tree/sub");
    folder.write("tree/sub/deep.wav", "d");
    folder.makeFolder("tree/sub/inside");
    // A relative link is resolved from the folder that holds it, so ".." in "tree/sub", "." in
    // "tree" and "../tree" in "tree" all lead to "tree", the root of this walk.
    ASSERT_EQ(::symlink("..", folder.native("tree/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", folder.native("tree/self").c_str()), 0);
    ASSERT_EQ(::symlink("../tree", folder.native("tree/again").c_str()), 0);
    folder.makeFolder("outside");
    folder.write("outside/other.wav", "o");
    // Three levels up from "tree/sub/inside" is the temporary folder, so this link reaches
    // "outside", which lies beside the root and is not met in any other way.
    ASSERT_EQ(::symlink("../../../outside", folder.native("tree/sub/inside/elsewhere").c_str()), 0);
    IPtr<FNPath> root = folder.folder("tree");
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    std::vector<std::string> names;
    while (FPath* entry = tree->next()) {
        String full;
        entry->getFullPath(full);
        std::string text = full.text8();
        std::replace(text.begin(), text.end(), '\\', '/');
        names.push_back(text.substr(text.find("/tree/") + 6));
        // Ends the loop if links are followed round and round: the test then fails on the
        // comparison instead of running on.
        if (names.size() > 100)
            break;
    }
    // Only the set of entries matters here, so the order of the walk is removed before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"again", "self", "sub", "sub/deep.wav", "sub/inside",
                                               "sub/inside/elsewhere", "sub/inside/elsewhere/other.wav", "sub/up",
                                               "top.wav"}))
        << "a link to a folder not yet visited is entered, one back to a visited folder is not";
}

TEST(FNFileTreeIterator, MissingRootsGiveNothingAndTooLongPathsEndTheWalk)
{
    TempFolder folder;
    IPtr<FNPath> missing = folder.folder("gone");
    // A null root is passed beside the missing one; neither may stop the iterator from being built
    // or give an entry.
    IPtr<FNFileTreeIterator> none = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({missing.get(), nullptr}));
    EXPECT_EQ(none->next(), nullptr);

    // Nested folders until the native path no longer fits the buffer. Past the system's limit
    // a folder is only reached from its parent, so each is made inside the one above.
    const std::string level(200, 'n');
    size_t length = folder.native().size();
    std::vector<int> levels{::open(folder.native().c_str(), O_RDONLY | O_DIRECTORY)};
    ASSERT_GE(levels.back(), 0);
    // Each level adds a separator and 200 characters. With a limit of 4096 and a temporary path of
    // 30 characters the loop makes 21 levels, as 20 of them reach only 4050 and the goal is 4116.
    while (length < size_t(FNPath::kNativeBufferSize) + 20) {
        ASSERT_EQ(::mkdirat(levels.back(), level.c_str(), 0777), 0);
        // The descriptors stay open, because both the next level and the later removal are
        // addressed relative to them.
        levels.push_back(::openat(levels.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(levels.back(), 0);
        length += 1 + level.size();
    }
    // The temporary folder's removal cannot name the deepest ones: they go here, deepest first.
    auto removeLevels = [&levels, &level] {
        // Index 0 is the temporary folder itself, which is closed but not removed. A folder must
        // be empty to be removed, hence the way from the deepest level up.
        for (size_t i = levels.size() - 1; i > 0; --i) {
            ::close(levels[i]);
            ::unlinkat(levels[i - 1], level.c_str(), AT_REMOVEDIR);
        }
        ::close(levels[0]);
    };
    IPtr<FNPath> root = folder.folder();
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    int count = 0;
    // The bound of 100 is far above the number of levels made, so it is reached only by a walk
    // that does not end.
    while (tree->next() && count < 100)
        ++count;
    EXPECT_LT(count, 100) << "the walk ends";
    EXPECT_GT(count, 0);
    EXPECT_EQ(tree->next(), nullptr) << "and stays ended";
    // Has to run before the temporary folder is destroyed. The checks since the lambda are
    // expectations that do not leave the test, so this line is reached even when one of them
    // fails.
    removeLevels();
}

} // namespace
} // namespace vorn
