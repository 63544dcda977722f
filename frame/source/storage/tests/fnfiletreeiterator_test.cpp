// Tests of the breadth-first walk over folder trees.
#include "storage/fnfiletreeiterator.h"

#include "storage/fpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The names the walk returns, in order, and the depth of each (the number of separators below
// the root).
std::vector<std::string> walk(FNFileTreeIterator& tree, const std::string& root)
{
    std::vector<std::string> names;
    while (FPath* entry = tree.next()) {
        String full;
        entry->getFullPath(full);
        std::string text = full.text8();
        std::replace(text.begin(), text.end(), '\\', '/');
        names.push_back(text.substr(text.find(root) + root.size() + 1));
    }
    return names;
}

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
    const size_t lastTop = std::max({indexOf(names, "a"), indexOf(names, "b"), indexOf(names, "top.wav")});
    EXPECT_LT(lastTop, std::min(indexOf(names, "a/deep"), indexOf(names, "b/y.wav")));
    EXPECT_LT(indexOf(names, "b/y.wav"), indexOf(names, "a/deep/x.wav"));

    tree->reset();
    EXPECT_EQ(walk(*tree, rootText), names) << "reset starts again from the roots";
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

TEST(FNFileTreeIterator, MissingRootsGiveNothingAndTooLongPathsEndTheWalk)
{
    TempFolder folder;
    IPtr<FNPath> missing = folder.folder("gone");
    IPtr<FNFileTreeIterator> none = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({missing.get(), nullptr}));
    EXPECT_EQ(none->next(), nullptr);

    // Nested folders until the native path no longer fits the buffer.
    std::string relative;
    while (folder.native(relative).size() < size_t(FNPath::kNativeBufferSize) + 20) {
        relative += (relative.empty() ? "" : "/") + std::string(40, 'n');
        folder.makeFolder(relative);
    }
    IPtr<FNPath> root = folder.folder();
    IPtr<FNFileTreeIterator> tree = IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}));
    int count = 0;
    while (tree->next() && count < 100)
        ++count;
    EXPECT_LT(count, 100) << "the walk ends";
    EXPECT_GT(count, 0);
    EXPECT_EQ(tree->next(), nullptr) << "and stays ended";
}

} // namespace
} // namespace vorn
