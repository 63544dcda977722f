// Tests of the tree model and its informers: lazy collection, sorting, removal and moves,
// iteration with filters, paths, the stored form, and the informer's updates to its viewers.
#include "graphed/gtree.h"

#include "base/tests/testchangehub.h"
#include "collect/cmilinkedlist.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "graphed/gselection.h"
#include "graphed/gtreecommands.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gviewer.h"
#include "gui/menus/gaction.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A data object with a title and children of its own, equal to every item of its title.
class Item : public CmObject
{
public:
    explicit Item(const char* title) : title(title) {}
    // Equality rests on the title alone, not on children or the folder mark, so a separately made
    // "Two" equals the "Two" held in a tree. The dynamic_cast turns a null pointer or an object of
    // another class into null, and both then compare unequal.
    bool isEqual(const CmObject* other) const override
    {
        auto* item = dynamic_cast<const Item*>(other);
        return item && item->title == title;
    }
    std::string title;
    // These references keep the items alive. The raw Item pointers used throughout the tests are
    // borrowed from here and end with the last reference to the item.
    std::vector<IPtr<Item>> children;
    // Kept apart from the list so that an item can claim children while holding none, which the
    // collection test needs. Emptying the list does not clear it.
    bool folder = false;

    // Adopts the reference that new creates, so the list becomes the owner, and marks this item as
    // a folder. The returned pointer is borrowed, which lets calls be chained, as in
    // top->add("Folder")->add("Inner").
    Item* add(const char* childTitle)
    {
        children.push_back(IPtr<Item>::adopt(new Item(childTitle)));
        folder = true;
        return children.back().get();
    }
};

// Answers the tree's questions straight from the items. The static_casts have no check, so each
// object put into a tree with this informer has to be an Item.
class ItemInformer : public GTreeInformer
{
public:
    using GTreeInformer::GTreeInformer;

    FString getTitle(CmObject* object) override { return FString(static_cast<Item*>(object)->title.c_str()); }
    bool hasChildren(CmObject* object, GTreeEntry*) override { return static_cast<Item*>(object)->folder; }
    // Appends the children in list order as plain pointers, adding no references of its own. The
    // call is counted before anything else, so collecting an empty folder counts too. The last
    // parameter is left as the caller set it.
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t&) override
    {
        ++collections;
        for (const IPtr<Item>& child : static_cast<Item*>(object)->children)
            children.push_back(child.get());
        return true;
    }
    // Overrides the base answer, which refuses moves, as the test of the bare informer shows with
    // canMove.
    bool canMove(CmObject*, CmObject*) override { return true; }

    // Number of getChildren calls. The tests compare it to tell a real collection from one that
    // was skipped because the children were already there.
    int32_t collections = 0;
};

// Records what the tree asks before it removes or adds objects, and answers as told.
class GuardingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;

    // Notes the size of the request before answering, so a refused request is on record as well.
    // The items' own child lists stay untouched: with this informer a removal changes the tree's
    // entries and not the data behind them.
    bool removeObjects(const std::vector<CmObject*>& objects, CmObject*) override
    {
        removals.push_back(objects.size());
        return allows;
    }
    bool canAddObjects(const std::vector<CmObject*>&) override { return allows; }

    // One element for each question, holding the number of objects asked about. Two entries
    // removed in one call therefore give {2}, not {1, 1}.
    std::vector<size_t> removals;
    // The answer to both questions, removal and adding. Tests switch it between calls to see the
    // same request refused and then granted.
    bool allows = true;
};

// Passes the entries whose title starts with the letter.
class InitialFilter : public CmObjectFilter
{
public:
    InitialFilter(GTree* tree, char initial) : tree_(tree), initial_(initial) {}
    // The object handed in has to be a tree entry, since it is cast without a check. The title
    // comes from the tree, so entries titled by the informer and folders with a name of their own
    // are judged alike. An empty title fails before its first character is read.
    bool test(CmObject* item) override
    {
        std::string title = tree_->getTitle(static_cast<GTreeEntry*>(item)).text8();
        return !title.empty() && title[0] == initial_;
    }

private:
    // Borrowed: the tree has to live as long as the filter is used.
    GTree* tree_;
    char initial_;
};

// Records what the informer tells it.
class Viewer : public CmObject
{
public:
    // Keeps the message alone and drops the object it concerns, so a test can compare the whole
    // course of notifications with a plain list of numbers.
    void onChanged(CmObject* changed, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// Walks the tree with the given filter until next() returns null and gives the titles in the order
// of the walk. Comparing the result checks order and membership at once.
std::vector<std::string> titles(GTree* tree, uint32_t filter)
{
    std::vector<std::string> out;
    GTreeIterator it(tree, filter);
    while (GTreeEntry* e = it.next())
        out.push_back(tree->getTitle(e).text8());
    return out;
}

// An empty folder is the telling case. After the first expand there are no sub entries to show
// that a collection took place, so the kCollected flag has to carry that knowledge. The second
// expand still answers true, yet the counter stays at 1.
TEST(GTree, ChildrenAreCollectedOnceWhenExpanded)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    // Set by hand because add(), which normally sets it, is not called here.
    top->folder = true;
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Top"), top.get(), 0));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    // Making the informer with the tree is enough to register it; no further call connects the
    // two.
    ASSERT_EQ(tree->getInformer(), informer.get());
    EXPECT_TRUE(tree->expand(tree->getRoot()));
    EXPECT_TRUE(tree->getRoot()->hasFlag(GTreeEntry::kCollected));
    EXPECT_FALSE(tree->getRoot()->hasSubEntries());
    EXPECT_TRUE(tree->expand(tree->getRoot()));
    EXPECT_EQ(informer->collections, 1);
}

// Numbers within titles compare by value: "Item 2" comes before "Item 10", although a comparison
// by character would put '1' before '2'. The second half checks the marks that tell whether an
// entry can be expanded.
TEST(GTree, ExpansionSortsNaturallyAndClearsTheExpanderOfLeaves)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    top->add("Item 10");
    top->add("Item 2");
    top->add("Folder")->add("Inner");
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kSortsChildren));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    ASSERT_TRUE(tree->expand(tree->getRoot()));
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive),
              (std::vector<std::string>{"Top", "Folder", "Item 2", "Item 10"}));
    // The last entry is "Item 10", whose item is no folder, so the informer's answer leaves it
    // without an expander. "Folder" keeps its expander although its own children have not been
    // collected yet.
    GTreeEntry* leaf = tree->getRoot()->getLastSubEntry();
    EXPECT_FALSE(leaf->hasChildren());
    GTreeEntry* folder = tree->getRoot()->getFirstSubEntry();
    EXPECT_TRUE(folder->hasChildren());
    EXPECT_FALSE(folder->hasSubEntries());
    tree->expandAll();
    // Top, Folder, Inner, Item 2 and Item 10: expandAll has now collected "Inner" too.
    EXPECT_EQ(tree->count(GTreeIterator::kRecursive), 5);
}

// Titles equal but for case compare equal: they stand in the order collected, whether the
// folder is small enough to be sorted by insertion or is sorted whole.
TEST(GTree, EqualTitlesKeepTheOrderCollectedInSmallAndLargeFolders)
{
    // Without fillers the folder has 3 children, with them 43, which covers both ways of sorting.
    // "Take" and "take" are added with "Zed" between them, so an order that merely happened to
    // leave neighbours alone would not pass.
    for (const int32_t fillers : {0, 40}) {
        SCOPED_TRACE(fillers);
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        top->add("Take");
        top->add("Zed");
        top->add("take");
        for (int32_t i = 0; i < fillers; ++i)
            top->add(("Fill " + std::to_string(i)).c_str());
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kSortsChildren));
        IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
        ASSERT_TRUE(tree->expand(tree->getRoot()));
        std::vector<std::string> shown = titles(tree.get(), GTreeIterator::kRecursive);
        // Takes the fillers out so that both sizes can be compared with one expected list.
        // remove_if keeps the remaining titles in their order, which is the very thing under test.
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                                   [](const std::string& title) { return title.rfind("Fill ", 0) == 0; }),
                    shown.end());
        EXPECT_EQ(shown, (std::vector<std::string>{"Top", "Take", "take", "Zed"}));
    }
}

// The case of every letter is ignored, not only that of A to Z: "éclair" stands beside
// "Éclairage" in the order of their letters, not behind every title of a capital accented letter.
TEST(GTree, TitlesSortIgnoringTheCaseOfEveryLetter)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    // The literals are split after \xC9 and \xE9 because a hex escape takes in as many hex digits
    // as follow, and the 'c' of "clair" is one. The 'r' after \xC4 and \xE4 is not, so those need
    // no split. By plain byte value the accented titles would come as C4, C9, E4, E9, with both
    // capitals in front of both small letters.
    for (const char* title : {"\xC9" "clairage", "Zed", "\xE9" "clair", "\xC4rgernis", "\xE4rger"})
        top->add(title);
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kSortsChildren));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    ASSERT_TRUE(tree->expand(tree->getRoot()));
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive),
              (std::vector<std::string>{"Top", "Zed", "\xE4rger", "\xC4rgernis", "\xE9" "clair", "\xC9" "clairage"}));
}

// An entry put back at its sorted place goes behind the entries equal to it, the first one
// among them too.
TEST(GTree, AResortedEntryGoesBehindItsEqualsAtTheFront)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kSortsChildren));
    GTreeEntry* root = tree->getRoot();
    // Without an informer the folders' own names are their titles, and kSortsChildren puts each
    // new folder at its sorted place. The second "Same" thus lands behind the first and in front
    // of "Zed".
    GTreeEntry* first = tree->addFolder(root, ConstString("Same"));
    tree->addFolder(root, ConstString("Zed"));
    GTreeEntry* second = tree->addFolder(root, ConstString("Same"));
    EXPECT_EQ(root->getSubEntry(0), first);
    EXPECT_EQ(root->getSubEntry(1), second);
    // The order goes from first, second, "Zed" to second, first, "Zed". The entry is taken out and
    // put in again as the same object, so the pointer held here stays usable.
    root->resortSubEntry(tree.get(), first);
    EXPECT_EQ(root->getSubEntry(0), second);
    EXPECT_EQ(root->getSubEntry(1), first);
}

// An entry moved in from another folder takes its place in the order of the folder it joins:
// in one sorted from Z to A it goes after the titles above it, not in front of them.
TEST(GTree, AnEntryMovedIntoAReversedFolderTakesItsPlaceInThatOrder)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kSortsChildren));
    GTreeEntry* into = tree->addFolder(tree->getRoot(), ConstString("Into"));
    GTreeEntry* from = tree->addFolder(tree->getRoot(), ConstString("From"));
    // Sorted on the way in, the three stand as A, B, C.
    for (const char* title : {"A", "B", "C"})
        tree->addFolder(into, ConstString(title));
    GTreeEntry* moved = tree->addFolder(from, ConstString("Bx"));
    into->setSortKey(1);
    // Turns the three into C, B, A. In that direction "Bx", which follows "B" in the alphabet,
    // belongs between "C" and "B". A search that assumed rising titles would stop in front of "C"
    // instead.
    into->reverseOrder();
    ASSERT_TRUE(tree->moveEntry(moved, into));
    std::vector<std::string> order;
    for (int32_t i = 0; i < into->countSubEntries(); ++i)
        order.push_back(tree->getTitle(into->getSubEntry(i)).text8());
    EXPECT_EQ(order, (std::vector<std::string>{"C", "Bx", "B", "A"}));
}

// Entries made for objects have no title of their own, and without an informer nobody supplies
// one. Such entries keep the order in which they were added instead of being sorted.
TEST(GTree, WithoutInformerUnnamedObjectEntriesAreAppended)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kSortsChildren));
    IPtr<Item> a = IPtr<Item>::adopt(new Item("a"));
    IPtr<Item> b = IPtr<Item>::adopt(new Item("b"));
    tree->addFolder(tree->getRoot(), ConstString("Zeta"));
    // "b" goes in before "a", and both stay behind "Zeta". Sorting by the items' titles would swap
    // the two, and sorting by an empty title would put them in front of the folder.
    GTreeEntry* first = tree->addEntry(tree->getRoot(), b.get());
    GTreeEntry* second = tree->addEntry(tree->getRoot(), a.get());
    EXPECT_EQ(tree->getRoot()->getSubEntry(1), first);
    EXPECT_EQ(tree->getRoot()->getSubEntry(2), second);
}

// The kind of an entry outranks its title, and the direction of the sort key does not turn that
// rule round. With key 1 the titles alone would give "A folder" first, so it takes the rule to
// bring "B leaf" to the front.
TEST(GTree, FallbackOrderPutsLeavesAndFixedEntriesFirstInEitherDirection)
{
    for (int16_t key : {int16_t(1), int16_t(-1)}) {
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kSortsChildren));
        tree->getRoot()->setSortKey(key);
        GTreeEntry* folder = tree->addFolder(tree->getRoot(), ConstString("A folder"));
        GTreeEntry* leaf = tree->addFolder(tree->getRoot(), ConstString("B leaf"));
        // addFolder has already sorted the entry in as something that may have children. Changing
        // the flag does not move it, so the place is worked out again with resortSubEntry.
        leaf->setFlag(GTreeEntry::kMayHaveChildren, false);
        tree->getRoot()->resortSubEntry(tree.get(), leaf);
        EXPECT_EQ(tree->getRoot()->getFirstSubEntry(), leaf) << key;
        EXPECT_EQ(tree->getRoot()->getLastSubEntry(), folder) << key;
        // The same steps with kEditable cleared as well: an entry that is both a leaf and fixed
        // goes in front of the ordinary leaf, again for both keys, although its title is the last
        // in the alphabet.
        GTreeEntry* fixedLeaf = tree->addFolder(tree->getRoot(), ConstString("C fixed"));
        fixedLeaf->setFlag(GTreeEntry::kMayHaveChildren, false);
        fixedLeaf->setFlag(GTreeEntry::kEditable, false);
        tree->getRoot()->resortSubEntry(tree.get(), fixedLeaf);
        EXPECT_EQ(tree->getRoot()->getFirstSubEntry(), fixedLeaf) << key;
    }
}

TEST(GTree, RemovingTheLastChildReleasesTheList)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    GTreeEntry* folder = tree->addFolder(tree->getRoot(), ConstString("F"));
    GTreeEntry* child = tree->addFolder(folder, ConstString("C"));
    // The root has no parent entry to be taken from, so its removal is refused.
    EXPECT_FALSE(tree->removeEntry(tree->getRoot()));
    ASSERT_TRUE(tree->removeEntry(child));
    // hasSubEntries tells what is there now, hasChildren whether the entry may have children.
    // After the last child has gone the two differ: the folder is empty but still a folder.
    EXPECT_FALSE(folder->hasSubEntries());
    EXPECT_TRUE(folder->hasChildren());
    EXPECT_TRUE(tree->isModified());
    // An empty folder has 0 as its one valid place. Index 1 would leave a gap, so the call adds
    // nothing and returns null.
    EXPECT_EQ(tree->addFolder(folder, ConstString("X"), 1), nullptr);
}

TEST(GTree, IteratorFiltersAndStartEntry)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    GTreeEntry* a = tree->addFolder(tree->getRoot(), ConstString("A"));
    tree->addFolder(a, ConstString("A1"));
    tree->addFolder(a, ConstString("A2"));
    GTreeEntry* b = tree->addFolder(tree->getRoot(), ConstString("B"));
    // Makes "B" a leaf so that the filter for folders has something to leave out. "A1" and "A2"
    // keep the flag given by addFolder and pass that filter although they are empty.
    b->setFlag(GTreeEntry::kMayHaveChildren, false);

    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive), (std::vector<std::string>{"R", "A", "A1", "A2", "B"}));
    EXPECT_EQ(tree->count(GTreeIterator::kRecursive | 1), 5);
    // Only open entries are descended into.
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive | GTreeIterator::kOpenOnly), (std::vector<std::string>{"R"}));
    // Opening the root brings its children into view. "A" is still closed, so "A1" and "A2" stay
    // hidden.
    tree->setOpen(tree->getRoot(), true);
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive | GTreeIterator::kOpenOnly),
              (std::vector<std::string>{"R", "A", "B"}));
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive | GTreeIterator::kFoldersOnly),
              (std::vector<std::string>{"R", "A", "A1", "A2"}));

    // A walk with a start entry covers what lies below it and leaves out the start itself, so the
    // two children of "A" come and "A" does not.
    GTreeIterator fromA(tree.get(), a, GTreeIterator::kRecursive);
    std::vector<GTreeEntry*> below;
    while (GTreeEntry* e = fromA.next())
        below.push_back(e);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_NE(below[0], a);

    GTreeIterator backwards(tree.get(), GTreeIterator::kRecursive);
    // last() places the iterator behind the final entry, so the first previous() returns "B"
    // itself. The walk back is the exact reverse of the walk forward and ends with the root.
    backwards.last();
    std::vector<std::string> reversed;
    while (GTreeEntry* e = backwards.previous())
        reversed.push_back(tree->getTitle(e).text8());
    EXPECT_EQ(reversed, (std::vector<std::string>{"B", "A2", "A1", "A", "R"}));
    // Positions count the entries of the filtered walk from 0: R is 0, A 1, A1 2, A2 3 and B 4.
    // indexOfEntry and entryAt are inverse to each other as long as both get the same filter.
    EXPECT_EQ(tree->indexOfEntry(b, GTreeIterator::kRecursive), 4);
    EXPECT_EQ(tree->entryAt(2, GTreeIterator::kRecursive)->getName().compare(ConstString("A1")), 0);
}

// The meaning of a walk that does not descend depends on how it begins. From the tree it gives the
// root and nothing else; from a start entry it gives that entry's direct children.
TEST(GTree, WithoutTheRecursiveFlagTheRootIsAloneAndAStartGivesItsChildren)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    GTreeEntry* a = tree->addFolder(tree->getRoot(), ConstString("A"));
    GTreeEntry* a1 = tree->addFolder(a, ConstString("A1"));
    tree->addFolder(a1, ConstString("A11"));
    tree->addFolder(a, ConstString("A2"));
    tree->addFolder(tree->getRoot(), ConstString("B"));
    // With everything open, kOpenOnly has nothing to hide. The two filters must then agree, and
    // "A11" can be absent solely because the walk does not descend.
    tree->openAll(true);

    for (uint32_t filter : {0u, uint32_t(GTreeIterator::kOpenOnly)}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(titles(tree.get(), filter), std::vector<std::string>{"R"});
        EXPECT_EQ(tree->count(filter), 1);
        GTreeIterator backwards(tree.get(), filter);
        backwards.last();
        EXPECT_EQ(backwards.previous(), tree->getRoot());
        // The root is the single step backwards too; the next call reports the end with null.
        EXPECT_EQ(backwards.previous(), nullptr);

        GTreeIterator fromA(tree.get(), a, filter);
        std::vector<std::string> below;
        while (GTreeEntry* e = fromA.next())
            below.push_back(tree->getTitle(e).text8());
        EXPECT_EQ(below, (std::vector<std::string>{"A1", "A2"}));
    }
}

TEST(GTree, MovesIntoTheMovedEntriesAreRefused)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    GTreeEntry* a = tree->addFolder(tree->getRoot(), ConstString("A"));
    GTreeEntry* b = tree->addFolder(tree->getRoot(), ConstString("B"));
    GTreeEntry* inner = tree->addFolder(a, ConstString("A1"));
    // First the target is itself among the moved entries, then it lies below one of them. Either
    // move would hang a branch beneath itself and cut it off from the root.
    EXPECT_FALSE(tree->moveEntries({a, b}, a));
    EXPECT_FALSE(tree->moveEntries({a, b}, inner));
    // A refusal covers the whole request: "B" could have been moved alone but stays where it was.
    EXPECT_EQ(tree->getRoot()->countSubEntries(), 2);
    // The opposite direction is allowed, since "B" does not contain "A". Afterwards "A" holds "A1"
    // and "B".
    ASSERT_TRUE(tree->moveEntry(b, a));
    EXPECT_EQ(b->getParentEntry(), a);
    EXPECT_EQ(a->countSubEntries(), 2);
    EXPECT_FALSE(tree->moveEntry(a, inner));
}

// An only child has no neighbours in its list, so nothing beside it shows that it is already in
// one. It has to be refused on account of its parent, and the failed insertion must leave both
// folders as they were.
TEST(GTree, TheOnlyChildOfAnotherEntryCannotBeInsertedTwice)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    GTreeEntry* a = tree->addFolder(tree->getRoot(), ConstString("A"));
    GTreeEntry* b = tree->addFolder(tree->getRoot(), ConstString("B"));
    GTreeEntry* only = tree->addFolder(a, ConstString("A1"));
    EXPECT_FALSE(tree->insertEntry(b, only));
    EXPECT_EQ(only->getParentEntry(), a);
    EXPECT_FALSE(b->hasSubEntries());
    EXPECT_EQ(a->countSubEntries(), 1);
}

TEST(GTree, PathsAndFindingByPath)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    GTreeEntry* a = tree->addFolder(tree->getRoot(), ConstString("Alpha"));
    GTreeEntry* b = tree->addFolder(a, ConstString("Beta"));
    // A path begins with the name of the root. "Root" alone finds the root, whereas an empty path
    // finds nothing and does not stand for the root.
    EXPECT_EQ(tree->findByPath(ConstString("Root"), u'/'), tree->getRoot());
    EXPECT_EQ(tree->findByPath(ConstString("Root/Alpha/Beta"), u'/'), b);
    EXPECT_EQ(tree->findByPath(ConstString("Root/Gamma"), u'/'), nullptr);
    EXPECT_EQ(tree->findByPath(ConstString(""), u'/'), nullptr);
    String path;
    // getPath builds the same text that findByPath accepts, so the two are inverse for the same
    // separator.
    ASSERT_TRUE(tree->getPath(b, path, u'/'));
    EXPECT_STREQ(path.text8(), "Root/Alpha/Beta");
}

// The tree stored as attributes and detached from its live entries, as a document keeps it.
IPtr<FAttributes> storedTree(const GTree& tree)
{
    // store() leaves references to live entries in the set, and detachObjects() cuts them, so that
    // the set can be restored into another tree. The checks are EXPECT and not ASSERT because a
    // GoogleTest ASSERT returns without a value, which a function with a result does not allow.
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(tree.store(*stored));
    EXPECT_TRUE(stored->detachObjects());
    return stored;
}

// Puts " open" behind the title of an open entry, so one comparison of lists covers order, names
// and the open state together.
std::vector<std::string> allTitles(GTree* tree)
{
    std::vector<std::string> out;
    GTreeIterator it(tree, GTreeIterator::kRecursive);
    while (GTreeEntry* e = it.next())
        out.push_back(tree->getTitle(e).text8() + std::string(e->hasFlag(GTreeEntry::kOpen) ? " open" : ""));
    return out;
}

// Root with the open folders Drums (holding Kick) and Bass (holding Loop, its children marked
// as collected from the informer), numbered.
IPtr<GTree> drumsAndBass(uint32_t treeFlags)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, treeFlags));
    GTreeEntry* drums = tree->addFolder(tree->getRoot(), ConstString("Drums"));
    tree->addFolder(drums, ConstString("Kick"));
    GTreeEntry* bass = tree->addFolder(tree->getRoot(), ConstString("Bass"));
    tree->addFolder(bass, ConstString("Loop"));
    tree->setOpen(drums, true);
    tree->setOpen(bass, true);
    // No informer takes part here, so the mark that a real collection would set is set by hand. It
    // decides whether "Loop" is stored: without kChildrenAreData the children of a collected entry
    // are left out, since they can be fetched again.
    bass->setFlag(GTreeEntry::kCollected, true);
    // Done last so that the entries added above take part in the numbering and the tests have IDs
    // to compare.
    tree->renumber();
    return tree;
}

// Runs with both kinds of tree. Where children are data the whole tree returns; otherwise "Bass"
// returns closed and empty, because its child came from a collection.
TEST(GTree, AStoredTreeComesBackWithItsEntriesNamesFlagsAndIDs)
{
    for (uint32_t treeFlags : {0u, uint32_t(GTree::kChildrenAreData)}) {
        SCOPED_TRACE(treeFlags);
        IPtr<GTree> tree = drumsAndBass(treeFlags);
        GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
        GTreeEntry* kick = drums->getSubEntry(0);
        GTreeEntry* bass = tree->getRoot()->getSubEntry(1);
        ASSERT_TRUE(tree->isModified());
        IPtr<FAttributes> stored = storedTree(*tree);
        EXPECT_FALSE(tree->isModified()) << "storing clears the flag";

        // The name and the flags differ from the stored tree where they can, so a value that
        // matches afterwards has to come from the set.
        IPtr<GTree> back = IPtr<GTree>::adopt(new GTree(ConstString("Other"), nullptr, 0));
        ASSERT_TRUE(back->restore(*stored));
        EXPECT_EQ(back->getFlags(), treeFlags);
        EXPECT_FALSE(back->isModified());
        if (treeFlags & GTree::kChildrenAreData) {
            EXPECT_EQ(allTitles(back.get()), (std::vector<std::string>{"Root", "Drums open", "Kick", "Bass open", "Loop"}));
        } else {
            EXPECT_EQ(allTitles(back.get()), (std::vector<std::string>{"Root", "Drums open", "Kick", "Bass"}));
            GTreeEntry* restoredBass = back->getRoot()->getSubEntry(1);
            ASSERT_NE(restoredBass, nullptr);
            EXPECT_FALSE(restoredBass->hasFlag(GTreeEntry::kCollected)) << "collected again when opened";
        }
        EXPECT_EQ(back->getRoot()->getSubEntry(0)->getID(), drums->getID());
        // IDs go on from the largest stored one.
        const int32_t largest = (treeFlags & GTree::kChildrenAreData) ? tree->getLastID()
                                                                      : std::max({drums->getID(), kick->getID(), bass->getID()});
        // With kChildrenAreData "Loop" is stored too and the tree's last ID holds. Otherwise
        // "Loop" is absent and the largest ID among Drums, Kick and Bass counts. Continuing from
        // there keeps a new entry from getting an ID already in use.
        EXPECT_EQ(back->getLastID(), largest);
        EXPECT_EQ(back->nextID(), largest + 1);
        // Parents have to be set anew on restoring: the tree is the parent of the root, and the
        // root the parent of its children.
        EXPECT_EQ(back->getRoot()->getParent(), back.get());
        EXPECT_EQ(back->getRoot()->getSubEntry(0)->getParent(), back->getRoot());
    }
}

// The tree in the binary object archive, and read back from its first size bytes (all of them
// for -1); null when the read fails.
IPtr<FMemoryStream> archivedTree(GTree& tree)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The second argument selects the direction: true writes, false reads.
    CmObjectArchive archive(*stream, true);
    EXPECT_TRUE(archive.writeObject(&tree));
    return stream;
}

IPtr<GTree> treeFrom(FMemoryStream& whole, int64_t size)
{
    // A size below the full length gives a stream that ends in the middle of the data, as a file
    // cut short would.
    IPtr<FMemoryStream> stream =
        IPtr<FMemoryStream>::adopt(new FMemoryStream(whole.getData(), int32_t(size < 0 ? whole.getSize() : size)));
    CmObjectArchive archive(*stream, false);
    // The caller becomes the owner of the object that was read. A failed read gives null, which
    // adopt passes on, so callers test the result before they use it.
    return IPtr<GTree>::adopt(static_cast<GTree*>(archive.readObject("GTree")));
}

TEST(GTree, TheBinaryFormKeepsEntriesNamesFlagsAndIDsAndEveryCutIsReadSafely)
{
    IPtr<GTree> tree = drumsAndBass(0);
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    ASSERT_TRUE(tree->isModified());
    IPtr<FMemoryStream> stream = archivedTree(*tree);
    EXPECT_FALSE(tree->isModified()) << "writing clears the flag";

    // As in the stored attributes, "Loop" is not written below the collected "Bass", which returns
    // closed and no longer marked as collected.
    IPtr<GTree> back = treeFrom(*stream, -1);
    ASSERT_TRUE(back);
    EXPECT_EQ(allTitles(back.get()), (std::vector<std::string>{"Root", "Drums open", "Kick", "Bass"}));
    EXPECT_FALSE(back->getRoot()->getSubEntry(1)->hasFlag(GTreeEntry::kCollected));
    EXPECT_EQ(back->getRoot()->getSubEntry(0)->getSubEntry(0)->getID(), drums->getSubEntry(0)->getID());
    EXPECT_EQ(back->getRoot()->getParent(), back.get());
    EXPECT_FALSE(back->isModified());

    // Tries each length from 0 up to one byte less than the whole, so the data ends once inside or
    // behind each field. A cut may give null or a partial tree; the one demand is that a tree
    // which is returned has a root.
    for (int64_t size = 0; size < stream->getSize(); ++size) {
        SCOPED_TRACE(size);
        IPtr<GTree> cut = treeFrom(*stream, size);
        if (cut) {
            EXPECT_NE(cut->getRoot(), nullptr);
        }
    }
}

TEST(GTree, TheBinaryFormKeepsTheDataChildrenOfACollectedRoot)
{
    // Children that are data are stored whether the root collected them or not, as in the
    // stored attributes; the reading tree would otherwise keep its own empty root.
    IPtr<GTree> tree = drumsAndBass(GTree::kChildrenAreData);
    tree->getRoot()->setFlag(GTreeEntry::kCollected, true);
    IPtr<FMemoryStream> stream = archivedTree(*tree);

    // The whole tree comes back, "Loop" included. Since no entry is left out, the last ID equals
    // that of the written tree, unlike in the trees whose collected children are dropped.
    IPtr<GTree> back = treeFrom(*stream, -1);
    ASSERT_TRUE(back);
    EXPECT_EQ(allTitles(back.get()), (std::vector<std::string>{"Root", "Drums open", "Kick", "Bass open", "Loop"}));
    EXPECT_EQ(back->getFlags(), uint32_t(GTree::kChildrenAreData));
    EXPECT_EQ(back->getLastID(), tree->getLastID());
}

// The tree's archive bytes in which the record of one entry gives way to a back-reference to an
// entry written before it, as a damaged or crafted file may hold; the sizes of the records
// around it are shortened to match.
std::vector<uint8_t> treeReferringBack(GTree& tree, const GTreeEntry* replaced, const GTreeEntry* target)
{
    // The archive is kept beyond the writing because it knows where each object's record went; the
    // positions looked up below come from it.
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive archive(*stream, true);
    EXPECT_TRUE(archive.writeObject(&tree));
    std::vector<uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
    // Reads the four bytes with the lowest first. The shifts are done on unsigned values, since
    // shifting a set top bit through a signed one is not well defined.
    auto int32At = [&bytes](int32_t at) {
        return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24);
    };
    auto setInt32At = [&bytes](int32_t at, int32_t value) {
        for (int32_t i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
    };
    // Past the tree's own record the entry class is recorded, so the replaced record is one
    // class reference, its size field and its data.
    const int32_t sizeAt = archive.getWrittenPosition(replaced);
    // The written position is that of the size field, and the class reference lies in the 4 bytes
    // before it. With the size field at 100 and a size of 30, the record runs from 96 up to 134
    // and is 38 bytes long.
    const int32_t begin = sizeAt - 4;
    const int32_t end = sizeAt + 4 + int32At(sizeAt);
    // Candidates for records that enclose the replaced one: the tree and the entries below it.
    // Whether one really encloses it is decided by position in the loop.
    std::vector<const CmObject*> written{&tree};
    GTreeIterator it(&tree, GTreeIterator::kRecursive);
    while (GTreeEntry* e = it.next())
        written.push_back(e);
    for (const CmObject* outer : written) {
        // Entries whose children are not stored were not written.
        const int32_t outerAt = archive.getWrittenPosition(outer);
        if (outerAt < 0)
            continue;
        const int32_t outerSize = int32At(outerAt);
        // True for a record whose data encloses the replaced one entirely. The replaced record
        // does not match itself, because its data begins behind its own class reference. The new
        // reference takes 4 bytes, so of the 38 in the example 34 go, and each enclosing size
        // shrinks by 34.
        if (outerAt + 4 <= begin && end <= outerAt + 4 + outerSize)
            setInt32At(outerAt, outerSize - (end - begin - 4));
    }
    // A plain position stands for an object that is already in the archive. The target was written
    // earlier, so the bytes taken out behind this place do not shift it.
    setInt32At(begin, archive.getWrittenPosition(target));
    // Comes last: the positions used above refer to the unshortened data and would point elsewhere
    // once bytes are gone.
    bytes.erase(bytes.begin() + begin + 4, bytes.begin() + end);
    return bytes;
}

// Tells the codes and class names of the archive's errors.
struct ArchiveErrors : IStreamErrorListener
{
    // The class name may be null, which std::string cannot be built from, so an empty text is
    // stored in its place.
    void onStreamError(int32_t code, const char* className) override
    {
        errors.emplace_back(code, className ? className : "");
    }
    std::vector<std::pair<int32_t, std::string>> errors;
};

TEST(GTree, AChildRecordReferringToAnEntryStillBeingReadIsPassedOver)
{
    // Adopted, such a child would make an entry its own child or the child of its descendant.
    struct Case
    {
        // Names the case in the trace. The paths below are child indices from the root, so {0, 0}
        // is "Kick" in "Drums" and an empty path is the root itself.
        const char* name;
        std::vector<int32_t> replaced; // child indices from the root
        std::vector<int32_t> target;
        std::vector<std::string> titles;
    };
    // In the first case the record of "Drums" is replaced, so the whole branch is gone and "Bass"
    // remains. In the other two "Kick" gives way, and "Drums" stays, open and empty. "Loop" is
    // absent in each, being the child of a collected entry.
    const Case cases[] = {
        {"the root's child is the root", {0}, {}, {"Root", "Bass"}},
        {"a child's child is that child", {0, 0}, {0}, {"Root", "Drums open", "Bass"}},
        {"a child's child is the root", {0, 0}, {}, {"Root", "Drums open", "Bass"}},
    };
    // Follows the child indices down from the root; with an empty path the loop does not run and
    // the root is the answer.
    auto entryAt = [](GTree& tree, const std::vector<int32_t>& path) {
        GTreeEntry* entry = tree.getRoot();
        for (int32_t index : path)
            entry = entry->getSubEntry(index);
        return entry;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<GTree> tree = drumsAndBass(0);
        const std::vector<uint8_t> bytes =
            treeReferringBack(*tree, entryAt(*tree, c.replaced), entryAt(*tree, c.target));
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the stream at its end, so it is set back to the start before the archive
        // reads it.
        stream->rewind();
        ArchiveErrors log;
        IPtr<GTree> back;
        {
            CmObjectArchive archive(*stream, false, &log);
            back = IPtr<GTree>::adopt(static_cast<GTree*>(archive.readObject("GTree")));
        }
        ASSERT_TRUE(back) << "the rest of the tree reads";
        EXPECT_EQ(allTitles(back.get()), c.titles);
        // The reference back to the root must not have changed the root's parent, which is still
        // the tree.
        EXPECT_EQ(back->getRoot()->getParent(), back.get());
        using Error = std::pair<int32_t, std::string>;
        // Exactly one report, with the class of the refused child. The bad record is passed over
        // once and does not cause further errors in what follows.
        EXPECT_EQ(log.errors, (std::vector<Error>{{CmStreamContext::kBadObject, "GTreeEntry"}}));
    }
}

TEST(GTree, AChildRecordOfNegativeSizeEndsItsParentWithTheChildrenBefore)
{
    // The place of everything behind such a record in its parent is lost; the parent's own
    // record still has its size, so the entries after the parent read as usual.
    for (const int32_t size : {-1, -97, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(size);
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
        GTreeEntry* drums = tree->addFolder(tree->getRoot(), ConstString("Drums"));
        tree->addFolder(drums, ConstString("Kick"));
        // Stands between "Kick" and "Hat", so there is one sibling in front of the damaged record,
        // which is kept, and one behind it, which is lost.
        GTreeEntry* snare = tree->addFolder(drums, ConstString("Snare"));
        tree->addFolder(drums, ConstString("Hat"));
        tree->addFolder(tree->getRoot(), ConstString("Bass"));
        tree->renumber();
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        int32_t sizeAt = -1;
        {
            CmObjectArchive archive(*stream, true);
            ASSERT_TRUE(archive.writeObject(tree.get()));
            sizeAt = archive.getWrittenPosition(snare);
        }
        // A negative position would mean that no record was written, and it would place the bytes
        // changed below outside the data.
        ASSERT_GT(sizeAt, 0);
        std::vector<uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
        // Overwrites just the four bytes of the size field, lowest first, and leaves the length of
        // the data as it is. The values tried include the smallest int32_t, whose negation does
        // not fit the type.
        for (int32_t i = 0; i < 4; ++i)
            bytes[size_t(sizeAt + i)] = uint8_t(uint32_t(size) >> (8 * i));
        IPtr<FMemoryStream> damaged = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
        ArchiveErrors log;
        IPtr<GTree> back;
        {
            CmObjectArchive archive(*damaged, false, &log);
            back = IPtr<GTree>::adopt(static_cast<GTree*>(archive.readObject("GTree")));
        }
        ASSERT_TRUE(back);
        GTreeEntry* root = back->getRoot();
        ASSERT_EQ(root->countSubEntries(), 2);
        EXPECT_EQ(root->getName().text8(), std::string("Root"));
        GTreeEntry* cut = root->getSubEntry(0);
        // An entry's name and ID are stored behind its children. Reading stops at the second
        // child, so both keep their empty values although "Kick" has been read.
        EXPECT_EQ(cut->getName().text8(), std::string(""));
        EXPECT_EQ(cut->getID(), 0);
        EXPECT_EQ(cut->getParent(), root);
        ASSERT_EQ(cut->countSubEntries(), 1);
        EXPECT_EQ(cut->getSubEntry(0)->getName().text8(), std::string("Kick"));
        EXPECT_EQ(cut->getSubEntry(0)->getParent(), cut);
        // The record of "Drums" has a valid size, which tells where the next entry begins. "Bass"
        // therefore comes back complete, with its name and ID.
        EXPECT_EQ(root->getSubEntry(1)->getName().text8(), std::string("Bass"));
        EXPECT_EQ(root->getSubEntry(1)->getID(), tree->getRoot()->getSubEntry(1)->getID());
        using Error = std::pair<int32_t, std::string>;
        EXPECT_EQ(log.errors, (std::vector<Error>{{CmObjectArchive::kNegativeSize, ""}}));
    }
}

TEST(GTree, AnEntrysObjectOrListRecordOfNegativeSizeReadsNothingBehindIt)
{
    // An archive of an empty list (so that its class is recorded), an entry record written by
    // hand whose object record or, in the oldest form, whose child list record refers to that
    // class with a negative size, and a reference to the list. Behind the size follows what an
    // entry would read if it went on there: flags 0, count 0, the name "Bogus" and ID 7.
    struct Case
    {
        const char* name;
        // Form of the entry record: 1 stores the children as a list object, 3 stores a count in
        // its place. It decides below which fields are written and in what order.
        int16_t version;
        bool entryReads;
        std::vector<std::pair<int32_t, std::string>> errors;
    };
    // A bad object record costs the whole entry, which is reported with a second error. With a bad
    // child list the entry is still returned, merely with nothing in it.
    const Case cases[] = {
        {"the object record", 3, false, {{CmObjectArchive::kNegativeSize, ""}, {CmStreamContext::kBadObject, "GTreeEntry"}}},
        {"the child list record", 1, true, {{CmObjectArchive::kNegativeSize, ""}}},
    };
    for (const Case& c : cases) {
        for (const int32_t size : {-1, -97, std::numeric_limits<int32_t>::min()}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            auto list = IPtr<CmIDLinkedList>::adopt(new CmIDLinkedList);
            IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            std::vector<uint8_t> bytes;
            int32_t listAt = -1;
            int32_t listClassAt = -1;
            {
                CmObjectArchive archive(*stream, true);
                ASSERT_TRUE(archive.writeObject(list.get()));
                // Two positions are needed: that of the list, for the reference at the end of the
                // data, and that of its class, for the damaged record inside the entry.
                listAt = archive.getWrittenPosition(list.get());
                listClassAt = archive.getWrittenPosition(&CmIDLinkedList::metaClass);
            }
            ASSERT_GT(listAt, 0);
            ASSERT_GE(listClassAt, 0);
            bytes.assign(stream->getData(), stream->getData() + stream->getSize());
            auto int16 = [](std::vector<uint8_t>& out, int16_t value) {
                out.push_back(uint8_t(value));
                out.push_back(uint8_t(uint16_t(value) >> 8));
            };
            auto int32 = [](std::vector<uint8_t>& out, int32_t value) {
                for (int32_t i = 0; i < 4; ++i)
                    out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
            };
            // A text is its length including the final zero, then the characters, then the zero.
            // "Bogus" takes 4 + 5 + 1 = 10 bytes with the length 6.
            auto text = [&int32](std::vector<uint8_t>& out, const char* value) {
                const std::string s(value);
                int32(out, int32_t(s.size()) + 1);
                out.insert(out.end(), s.begin(), s.end());
                out.push_back(0);
            };
            std::vector<uint8_t> data;
            // In the oldest form an empty object reference and the flags come before the child
            // list; in the newer form the damaged record stands first. Either way the data comes
            // to 28 bytes.
            if (c.version == 1) {
                int32(data, 0); // no object
                int16(data, 0);
            }
            // The top bit marks the number as the position of a class, to be followed by a size
            // and data. Without it the number would name an object that is already there. The bit
            // is set on an unsigned value and converted afterwards.
            int32(data, int32_t(uint32_t(listClassAt) | 0x80000000u));
            int32(data, size);
            // These are the flags and the child count that the newer form keeps behind its object
            // record. The oldest form has its flags already written and a list in place of the
            // count.
            if (c.version != 1) {
                int16(data, 0);
                int32(data, 0);
            }
            text(data, "Bogus");
            int32(data, 7);
            // The value -1 announces a class not seen before; its name and version follow, then
            // the size of the record. The size is right for the entry as a whole, so the reader
            // can find its end despite the bad record inside.
            int32(bytes, -1);
            text(bytes, "GTreeEntry");
            int16(bytes, c.version);
            int32(bytes, int32_t(data.size()));
            bytes.insert(bytes.end(), data.begin(), data.end());
            // Refers to the list by its position. It can be resolved only if the reader stands
            // exactly behind the entry's record, which makes it the probe for the place where
            // reading goes on.
            int32(bytes, listAt);

            IPtr<FMemoryStream> input = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
            ArchiveErrors log;
            CmObjectArchive archive(*input, false, &log);
            auto first = IPtr<CmObject>::adopt(archive.readObject("CmIDLinkedList"));
            ASSERT_TRUE(first);
            auto entry = IPtr<CmObject>::adopt(archive.readObject("GTreeEntry"));
            EXPECT_EQ(bool(entry), c.entryReads);
            if (entry) {
                auto* read = static_cast<GTreeEntry*>(entry.get());
                // An empty name and the ID 0 show that reading did not go on behind the negative
                // size; otherwise "Bogus" and 7 would appear here.
                EXPECT_EQ(read->getName().text8(), std::string(""));
                EXPECT_EQ(read->getID(), 0);
                EXPECT_EQ(read->countSubEntries(), 0);
                EXPECT_EQ(archive.getResult(), CmObjectArchive::kNegativeSize);
            }
            // Clears the result of the damaged record, so that the check below speaks for the
            // reading of the reference alone.
            archive.clearResult();
            auto after = IPtr<CmObject>::adopt(archive.readObject("CmIDLinkedList"));
            EXPECT_EQ(after.get(), first.get()) << "the entry's own record brings the archive back in place";
            EXPECT_EQ(archive.getResult(), 0);
            EXPECT_EQ(log.errors, c.errors);
        }
    }
}

TEST(GTree, ACommandOnEntriesOfAReplacedRootLeavesTheTreeAlone)
{
    // The four ways in which a tree can get a new root. The command made before must notice in
    // each of them that its entries no longer belong to the tree.
    enum class Way { kSetRoot, kTakeOverRoot, kRestore, kReadBinary };
    for (Way way : {Way::kSetRoot, Way::kTakeOverRoot, Way::kRestore, Way::kReadBinary}) {
        SCOPED_TRACE(int(way));
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        IPtr<Item> added = IPtr<Item>::adopt(new Item("Added"));
        IPtr<Item> other = IPtr<Item>::adopt(new Item("Other"));
        IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
        IPtr<GuardingInformer> informer = IPtr<GuardingInformer>::adopt(new GuardingInformer(tree.get()));
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Tree"));
        // The command keeps the old root as the parent to insert into. Performing it puts an entry
        // for "Added" there, which is then left behind together with that root.
        action->addTarget(new GTreeInsertCommand(tree.get(), tree->getRoot(), added.get(), ConstString(), true), false);
        ASSERT_TRUE(action->perform());
        ASSERT_EQ(tree->getRoot()->countSubEntries(), 1);
        // A fresh tree without children serves as the source for three of the four ways.
        IPtr<GTree> donor = IPtr<GTree>::adopt(new GTree(ConstString("Donor"), nullptr, 0));
        switch (way) {
        case Way::kSetRoot:
            tree->setRoot(other.get());
            break;
        case Way::kTakeOverRoot:
            ASSERT_TRUE(tree->takeOverRoot(donor.get()));
            break;
        case Way::kRestore:
            // The temporary set lives until the end of the full expression, and so through the
            // whole call of restore().
            ASSERT_TRUE(tree->restore(*storedTree(*donor)));
            break;
        case Way::kReadBinary: {
            // A root record alone: the stream names no tree class, so no flags follow it.
            IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            CmObjectArchive writer(*stream, true);
            ASSERT_TRUE(writer.writeObject(donor->getRoot()));
            IPtr<FMemoryStream> input =
                IPtr<FMemoryStream>::adopt(new FMemoryStream(stream->getData(), int32_t(stream->getSize())));
            CmObjectArchive reader(*input, false);
            ASSERT_TRUE(tree->readBinary(reader));
            break;
        }
        }
        ASSERT_EQ(tree->getRoot()->countSubEntries(), 0);

        // Undo and redo both report success but do nothing. The informer is not asked for a
        // removal, and redo does not slip the object in below the new root.
        EXPECT_TRUE(action->undo());
        EXPECT_TRUE(informer->removals.empty()) << "the entry is no longer in the tree";
        EXPECT_TRUE(action->redo());
        EXPECT_FALSE(tree->getRoot()->hasSubEntries());
    }
}

// A set an entry stored refers to its live children: reading it back must not free them first.
TEST(GTree, AnEntryRestoredFromItsOwnStoredSetKeepsItsChildren)
{
    IPtr<GTree> tree = drumsAndBass(0);
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    GTreeEntry* root = tree->getRoot();
    // Deliberately not detached: the set still refers to the live entries, which is the situation
    // that the restore has to cope with.
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*stored));
    ASSERT_TRUE(root->restore(*stored));
    ASSERT_EQ(root->countSubEntries(), 2);
    // The same entry object as before, not a copy. The children return as they are, which is why
    // "Bass" stays open and keeps "Loop" although a detached set would drop both.
    EXPECT_EQ(root->getSubEntry(0), drums);
    EXPECT_EQ(drums->getParent(), root);
    EXPECT_EQ(root->getSubEntry(1)->getParent(), root);
    EXPECT_EQ(allTitles(tree.get()), (std::vector<std::string>{"Root", "Drums open", "Kick", "Bass open", "Loop"}));
}

TEST(GTree, ARestoreWithoutARootOrFromLiveEntriesLeavesTheTreeAsItWas)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, 0));
    tree->addFolder(tree->getRoot(), ConstString("Drums"));
    // A set without any content has no root to offer. The restore fails before it touches the
    // tree's own root.
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(tree->restore(*empty));
    // A set that still refers to the live entries of a tree.
    IPtr<FAttributes> live = IPtr<FAttributes>::adopt(new FAttributes);
    // Without detachObjects the set holds entries that belong to this tree. Accepting them would
    // put the same entries into two trees, so the other tree refuses and both stay unchanged.
    ASSERT_TRUE(tree->store(*live));
    IPtr<GTree> other = IPtr<GTree>::adopt(new GTree(ConstString("Other"), nullptr, 0));
    EXPECT_FALSE(other->restore(*live));
    EXPECT_EQ(allTitles(other.get()), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(allTitles(tree.get()), (std::vector<std::string>{"Root", "Drums"}));
}

TEST(GTreeInformer, ABareInformerShowsUntitledLeavesThatCannotMove)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("R"), nullptr, 0));
    IPtr<GTreeInformer> informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
    IPtr<Item> x = IPtr<Item>::adopt(new Item("x"));
    IPtr<Item> y = IPtr<Item>::adopt(new Item("y"));
    GTreeEntry* folder = tree->addFolder(tree->getRoot(), ConstString("F"));
    // With the plain informer nothing is known about an object, so the entry has an empty title
    // and no expander. Removal, unlike moving, is allowed.
    GTreeEntry* ex = tree->addEntry(folder, x.get());
    GTreeEntry* ey = tree->addEntry(tree->getRoot(), y.get());
    EXPECT_TRUE(tree->getTitle(ex).isEmpty());
    EXPECT_FALSE(ex->hasChildren());
    EXPECT_FALSE(tree->canMove(ex, ey));
    EXPECT_TRUE(tree->canRemove(ex));
    EXPECT_TRUE(tree->removeEntry(ex));
    // The root, "F" and the entry of y are left once the entry of x has been removed.
    EXPECT_EQ(tree->count(GTreeIterator::kRecursive | GTreeIterator::kInformerFilter), 3);
    // Releases the last reference. An informer signs off from its tree when it goes, so the tree
    // is not left with a pointer to it.
    informer = nullptr;
    EXPECT_EQ(tree->getInformer(), nullptr);
}

TEST(GTreeInformer, UpdateEntryTellsTheViewers)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = top->add("Folder");
    folder->add("One");
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    IPtr<Viewer> viewer = IPtr<Viewer>::adopt(new Viewer);
    informer->attachViewer(viewer.get());

    IPtr<Item> stranger = IPtr<Item>::adopt(new Item("none"));
    // The object is in no entry of the tree, so there is nothing to update and the viewers hear
    // nothing.
    informer->updateEntry(stranger.get(), true, true);
    EXPECT_TRUE(viewer->messages.empty());

    ASSERT_TRUE(tree->expand(tree->getRoot()));
    // Children never collected: no collection, only the message.
    informer->updateEntry(folder, true, true);
    // The two flags of updateEntry each add a part to the message: 0x100 for a change and 0x200
    // for children collected anew, here 0x300 together.
    EXPECT_EQ(viewer->messages, (std::vector<int32_t>{0x300}));
    GTreeEntry* folderEntry = tree->findEntryOf(folder);
    EXPECT_FALSE(folderEntry->hasSubEntries());
    // The one collection is that of the root by expand(). The folder has not been expanded, so the
    // update has nothing to refresh.
    EXPECT_EQ(informer->collections, 1);

    // Collected children are collected again, and the viewers drop theirs first.
    viewer->messages.clear();
    folder->add("Two");
    // Here the tree entry is passed, where the call above passed the item; both are accepted. The
    // message 0 comes before the collection and 0x200 after it, without 0x100 as no change was
    // announced.
    informer->updateEntry(tree->getRoot(), false, true);
    EXPECT_EQ(viewer->messages, (std::vector<int32_t>{0, 0x200}));
    EXPECT_EQ(informer->collections, 2);
    EXPECT_TRUE(tree->getRoot()->hasFlag(GTreeEntry::kOpen));
    informer->detachViewer(viewer.get());
}

// A viewer that leaves the informer when it goes.
class DetachingViewer : public Viewer
{
public:
    // Signs on when made and off when destroyed. The informer has to outlive the viewer, because
    // the destructor still calls it.
    explicit DetachingViewer(GTreeInformer* informer) : informer_(informer) { informer_->attachViewer(this); }
    ~DetachingViewer() override { informer_->detachViewer(this); }

private:
    GTreeInformer* informer_;
};

// A viewer that lets go of another one, its last reference, when it is told.
class ClosingViewer : public Viewer
{
public:
    // Records first, then drops the doomed viewer. std::exchange clears the member before the
    // release, so the second message of a recollection finds null and does not release again.
    void onChanged(CmObject* changed, int32_t message) override
    {
        Viewer::onChanged(changed, message);
        if (CmObject* gone = std::exchange(doomed, nullptr))
            gone->release();
    }
    // Holds one reference of its own, given by new in the test. Releasing it destroys the viewer
    // in the middle of the informer's round.
    CmObject* doomed = nullptr;
};

TEST(GTreeInformer, AViewerThatGoesWhileTheViewersAreToldIsNotToldButTheRestAre)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = top->add("Folder");
    folder->add("One");
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    ASSERT_TRUE(tree->expand(tree->getRoot()));
    struct Case
    {
        // A case says which update is asked for and which messages the two surviving viewers
        // should receive.
        const char* name;
        bool recollect;
        std::vector<int32_t> heard;
    };
    // A change only, then a recollection: the viewers are told before and after it.
    for (const Case& c : {Case{"change", false, {0x100}}, Case{"recollection", true, {0, 0x200}}}) {
        IPtr<ClosingViewer> closer = IPtr<ClosingViewer>::adopt(new ClosingViewer);
        informer->attachViewer(closer.get());
        // Attached between the closer and the last viewer. When the closer is told, this viewer
        // detaches itself while the informer is still going through its viewers. The one behind it
        // must neither be skipped nor hear a message twice.
        closer->doomed = new DetachingViewer(informer.get());
        IPtr<Viewer> last = IPtr<Viewer>::adopt(new Viewer);
        informer->attachViewer(last.get());
        // The cast gives both branches of the conditional a common type, as a tree entry and an
        // item are different pointer types. Change and recollection are exact opposites in the two
        // cases.
        informer->updateEntry(c.recollect ? static_cast<CmObject*>(tree->getRoot()) : folder, !c.recollect, c.recollect);
        // The closer and the last viewer remain; the third has signed off in its destructor.
        EXPECT_EQ(informer->countViewers(), 2) << c.name;
        EXPECT_EQ(closer->messages, c.heard) << c.name;
        EXPECT_EQ(last->messages, c.heard) << c.name;
        informer->detachViewer(last.get());
        informer->detachViewer(closer.get());
    }
}

TEST(GTreeInformer, ARecollectionClearsAHighlightBelowTheEntry)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = top->add("Folder");
    folder->add("One");
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), 0));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    tree->expandAll();
    GTreeEntry* folderEntry = tree->findEntryOf(folder);
    ASSERT_NE(folderEntry, nullptr);

    // The entry itself stays through its own recollection, a child of it does not.
    informer->setHighlighted(folderEntry);
    informer->announceRecollection(folderEntry);
    EXPECT_EQ(informer->getHighlighted(), folderEntry);
    // Moves the highlight to "One", which lies two levels below the root. The recollection of the
    // root must clear it too, so it is not enough to look at direct children.
    informer->setHighlighted(folderEntry->getFirstSubEntry());
    informer->announceRecollection(tree->getRoot());
    EXPECT_EQ(informer->getHighlighted(), nullptr);
}

// A root item "Top" with the folder "Folder" (children "One" and "Two") and the leaf "Leaf",
// all collected.
struct SmallTree
{
    // The items exist before the tree, since the tree is made for the top item. expandAll runs
    // once the informer is there to supply the children, so the tests begin with five collected
    // entries.
    SmallTree(uint32_t flags = 0)
    {
        folder = top->add("Folder");
        one = folder->add("One");
        two = folder->add("Two");
        leaf = top->add("Leaf");
        tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), flags));
        informer = IPtr<GuardingInformer>::adopt(new GuardingInformer(tree.get()));
        tree->expandAll();
    }
    // Returns the first entry of that title in the order of the walk, or null. Looking entries up
    // anew is useful after changes, when an older pointer may no longer be part of the tree.
    GTreeEntry* entryOf(const char* title) const
    {
        GTreeIterator it(tree.get(), GTreeIterator::kRecursive);
        while (GTreeEntry* e = it.next())
            if (tree->getTitle(e).compare(ConstString(title)) == 0)
                return e;
        return nullptr;
    }

    // Declared before the tree and the informer on purpose. Members are destroyed in reverse
    // order, so the informer and the tree go while the items they point to are still alive.
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    // These four pointers are borrowed from the child lists below the top item and are not
    // references.
    Item* folder;
    Item* one;
    Item* two;
    Item* leaf;
    IPtr<GTree> tree;
    IPtr<GuardingInformer> informer;
};

TEST(GTree, EntryCountsOfObjectsAndFolders)
{
    SmallTree t;
    GTreeEntry* root = t.tree->getRoot();
    // The root itself is not counted: Folder, One, Two and Leaf make four.
    ASSERT_EQ(root->countSubEntries(true), 4);
    EXPECT_EQ(root->countObjectEntries(false), 2);
    EXPECT_EQ(root->countObjectEntries(true), 4);
    // "Folder" counts twice over, as an entry with an object and as a folder. "Named", added
    // below, has no object, so it raises the count of folders to 2 and leaves that of objects at
    // 4.
    EXPECT_EQ(root->countFolderEntries(false), 1);
    EXPECT_EQ(root->countFolderEntries(true), 1);
    t.tree->addFolder(t.entryOf("Folder"), ConstString("Named"));
    EXPECT_EQ(root->countObjectEntries(true), 4);
    EXPECT_EQ(root->countFolderEntries(true), 2);
}

TEST(GTree, EqualObjectsAreFoundRemovedAndTheirParentsAnswered)
{
    SmallTree t;
    // Another object with the same title as "Two". It is not in the tree, so finding it depends on
    // isEqual and not on comparing pointers.
    IPtr<Item> twin = IPtr<Item>::adopt(new Item("Two"));
    IPtr<Item> stranger = IPtr<Item>::adopt(new Item("None"));
    EXPECT_TRUE(t.tree->containsEqualObject(twin.get()));
    EXPECT_FALSE(t.tree->containsEqualObject(stranger.get()));
    EXPECT_TRUE(t.tree->getRoot()->containsObject(twin.get(), true));
    // The second argument decides whether to look below the direct children; "Two" is a child of
    // "Folder" and so is not found without it.
    EXPECT_FALSE(t.tree->getRoot()->containsObject(twin.get(), false));
    EXPECT_EQ(t.tree->getParentOf(twin.get()), t.entryOf("Folder"));
    EXPECT_EQ(t.tree->getParentOf(stranger.get()), nullptr);
    EXPECT_EQ(t.informer->findOwnerOfObjectType(twin.get(), "CmObject"), t.folder);
    EXPECT_EQ(t.informer->findOwnerOfObjectType(stranger.get(), "CmObject"), nullptr);
    EXPECT_FALSE(t.tree->removeEqualObject(stranger.get()));
    // The entry that goes is that of the tree's own "Two", found through its twin. The informer is
    // asked once, about a single object.
    ASSERT_TRUE(t.tree->removeEqualObject(twin.get()));
    EXPECT_EQ(t.tree->findEntryOf(t.two), nullptr);
    EXPECT_EQ(t.informer->removals, (std::vector<size_t>{1}));
}

TEST(GTree, SeveralEntriesAreRemovedOnlyUnderOneParentAndWithOneQuestion)
{
    SmallTree t;
    GTreeEntry* one = t.entryOf("One");
    GTreeEntry* two = t.entryOf("Two");
    GTreeEntry* leaf = t.entryOf("Leaf");
    // Requests that cannot be carried out are turned down before the informer is asked: an empty
    // list, entries of two different parents, and the root. The record of questions is therefore
    // still empty.
    EXPECT_FALSE(t.tree->removeEntries({}));
    EXPECT_FALSE(t.tree->removeEntries({one, leaf}));
    EXPECT_FALSE(t.tree->removeEntries({t.tree->getRoot()}));
    EXPECT_TRUE(t.informer->removals.empty());
    t.informer->allows = false;
    // The informer's refusal applies to both entries, and the folder keeps its two children.
    EXPECT_FALSE(t.tree->removeEntries({one, two}));
    EXPECT_EQ(t.entryOf("Folder")->countSubEntries(), 2);
    t.informer->allows = true;
    ASSERT_TRUE(t.tree->removeEntries({one, two}));
    EXPECT_FALSE(t.entryOf("Folder")->hasSubEntries());
    // The refused and the granted request each asked one question about two objects.
    EXPECT_EQ(t.informer->removals, (std::vector<size_t>{2, 2}));
    EXPECT_EQ(t.entryOf("Leaf"), leaf);
}

TEST(GTree, ObjectsAreAddedOnlyWhenTheInformerAgrees)
{
    SmallTree t;
    IPtr<Item> a = IPtr<Item>::adopt(new Item("A"));
    IPtr<Item> b = IPtr<Item>::adopt(new Item("B"));
    GTreeEntry* folder = t.entryOf("Folder");
    // An empty list adds nothing and counts as a failure, in the same way as for a removal.
    EXPECT_FALSE(t.tree->addEntries(folder, {}));
    t.informer->allows = false;
    EXPECT_FALSE(t.tree->addEntries(folder, {a.get(), b.get()}));
    EXPECT_EQ(folder->countSubEntries(), 2);
    t.informer->allows = true;
    // A folder with just a name has no object behind it that could take the new objects, so adding
    // to it fails even though the informer agrees. It does count among the children of "Folder"
    // below.
    GTreeEntry* named = t.tree->addFolder(folder, ConstString("Named"));
    EXPECT_FALSE(t.tree->addEntries(named, {a.get()}));
    ASSERT_TRUE(t.tree->addEntries(folder, {a.get(), b.get()}));
    EXPECT_EQ(folder->countSubEntries(), 5);
    // The children are now One, Two, Named, A and B: new objects go to the end in the order given.
    EXPECT_EQ(folder->getSubEntry(3)->getObject(), a.get());
    EXPECT_EQ(folder->getLastSubEntry()->getObject(), b.get());
}

TEST(GTree, CollectedEntriesAndPositionsOfObjects)
{
    SmallTree t;
    // Starts with an entry in it to show that collectEntries appends. The root is then found again
    // by the letter 'T', and being in the list already does not keep it out, so it appears twice.
    std::vector<GTreeEntry*> found{t.tree->getRoot()};
    InitialFilter none(t.tree.get(), 'X');
    // False means that no entry passed the filter; the list stays as it was.
    EXPECT_FALSE(t.tree->collectEntries(none, found));
    InitialFilter initialT(t.tree.get(), 'T');
    ASSERT_TRUE(t.tree->collectEntries(initialT, found));
    EXPECT_EQ(found, (std::vector<GTreeEntry*>{t.tree->getRoot(), t.tree->getRoot(), t.entryOf("Two")}));

    const uint32_t all = GTreeIterator::kRecursive;
    // For each object the position leads back to the object and agrees with the position of its
    // entry, as long as the same filter is used in each call.
    for (CmObject* object : std::vector<CmObject*>{t.top.get(), t.folder, t.one, t.two, t.leaf}) {
        int32_t index = t.tree->indexOfObject(object, all);
        ASSERT_GE(index, 0);
        EXPECT_EQ(t.tree->objectAt(index, all), object);
        EXPECT_EQ(index, t.tree->indexOfEntry(t.tree->findEntryOf(object), all));
    }
    // Placed first below the root, so it takes position 1 in the walk. It has no object, so
    // objectAt gives null there, unless kObjectsOnly leaves it out and "Folder" moves up.
    t.tree->addFolder(t.tree->getRoot(), ConstString("Named"), 0);
    EXPECT_EQ(t.tree->objectAt(1, all), nullptr);
    EXPECT_EQ(t.tree->objectAt(1, all | GTreeIterator::kObjectsOnly), t.folder);
    // Top, Folder, One, Two, Leaf: "Leaf" is number 4 once "Named" is left out. With "Named" it
    // would be 5.
    EXPECT_EQ(t.tree->indexOfObject(t.leaf, all | GTreeIterator::kObjectsOnly), 4);
    // Null is not taken as a search for entries without an object; otherwise "Named" would be
    // found.
    EXPECT_EQ(t.tree->indexOfObject(nullptr, all), -1);
    EXPECT_EQ(t.tree->objectAt(99, all), nullptr);
}

TEST(GTree, SortAllSortsEveryLevelByTheRootKey)
{
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString("Root"), nullptr, GTree::kSortsChildren));
    GTreeEntry* root = tree->getRoot();
    GTreeEntry* b = tree->addFolder(root, ConstString("B"));
    GTreeEntry* a = tree->addFolder(root, ConstString("A"));
    for (const char* name : {"b3", "b1", "b2"})
        tree->addFolder(b, ConstString(name));
    // A negative key sorts downwards. Setting it changes no order yet; sortAll applies it and
    // hands the root's key to the entries below, even to "A", which has no children to sort.
    root->setSortKey(-1);
    tree->sortAll();
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive),
              (std::vector<std::string>{"Root", "B", "b3", "b2", "b1", "A"}));
    EXPECT_EQ(a->getSortKey(), -1);
    root->setSortKey(1);
    tree->sortAll();
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive),
              (std::vector<std::string>{"Root", "A", "B", "b1", "b2", "b3"}));
}

TEST(GTree, InvalidatingAllRowsResetsObjectEntriesAndTheirAncestors)
{
    SmallTree t;
    GTreeIterator it(t.tree.get(), GTreeIterator::kRecursive);
    while (GTreeEntry* e = it.next())
        e->setVisibleRowCount(7);
    GTreeEntry* named = t.tree->addFolder(t.tree->getRoot(), ConstString("Named"));
    GTreeEntry* inner = t.tree->addFolder(named, ConstString("Inner"));
    // Set once both folders are in place, since they did not exist during the loop above. The
    // count 7 merely serves as a value that differs from -1.
    named->setVisibleRowCount(7);
    inner->setVisibleRowCount(7);
    t.tree->invalidateAllRows();
    // The value -1 marks a row count that has to be worked out again. The entries with objects get
    // it, while "Named" and "Inner", which have no object and none below them, keep their 7.
    for (const char* title : {"Top", "Folder", "One", "Two", "Leaf"})
        EXPECT_EQ(t.entryOf(title)->getVisibleRowCount(), -1) << title;
    EXPECT_EQ(named->getVisibleRowCount(), 7);
    EXPECT_EQ(inner->getVisibleRowCount(), 7);
}

TEST(GTree, TakingOverARootLeavesTheOtherTreeEmptyButUsable)
{
    SmallTree t(GTree::kSortsChildren);
    IPtr<GTree> taker = IPtr<GTree>::adopt(new GTree(ConstString("Old"), nullptr, 0));
    // There is nothing to take from null, and a tree cannot take over its own root.
    EXPECT_FALSE(taker->takeOverRoot(nullptr));
    EXPECT_FALSE(taker->takeOverRoot(taker.get()));
    GTreeEntry* root = t.tree->getRoot();
    const int32_t lastID = t.tree->getLastID();
    ASSERT_TRUE(taker->takeOverRoot(t.tree.get()));
    // The root changes hands as the same object, with its branch, its open state and its new
    // parent. Nothing is copied.
    EXPECT_EQ(taker->getRoot(), root);
    EXPECT_EQ(root->getParent(), taker.get());
    EXPECT_EQ(root->getTree(), taker.get());
    // The last ID and the flags come along with the root. A taker that went on from its own
    // smaller number would give out IDs that the branch already uses.
    EXPECT_EQ(taker->getLastID(), lastID);
    EXPECT_TRUE(taker->hasFlag(GTree::kSortsChildren));
    EXPECT_TRUE(root->hasFlag(GTreeEntry::kOpen));
    ASSERT_NE(t.tree->getRoot(), nullptr);
    // The other tree gets a new, empty root in exchange, so it still has a root to add to.
    EXPECT_NE(t.tree->getRoot(), root);
    EXPECT_FALSE(t.tree->getRoot()->hasSubEntries());
    EXPECT_EQ(t.tree->count(GTreeIterator::kRecursive), 1);
    EXPECT_NE(t.tree->addFolder(t.tree->getRoot(), ConstString("Again")), nullptr);
}

TEST(GTreeInformer, SelectionsOfItsViewersAreCollectedOnce)
{
    SmallTree t;
    IPtr<GViewer> first = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("first")));
    IPtr<GViewer> second = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("second")));
    IPtr<GViewer> empty = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("empty")));
    for (GViewer* viewer : {first.get(), second.get(), empty.get()})
        t.informer->attachViewer(viewer);
    // Selections may hold objects as well as tree entries. "Leaf" is selected by its entry, yet
    // the result contains the item, so entries are turned into their objects.
    first->getSelection()->add(t.one);
    first->getSelection()->add(t.entryOf("Leaf"));
    second->getSelection()->add(t.one);
    second->getSelection()->add(t.two);

    std::vector<CmObject*> objects;
    // The 0 sets no limit, and null for the viewer means all attached viewers. "One" is selected
    // in two of them and appears once; the order is that of the viewers, then of their selections.
    ASSERT_TRUE(t.informer->collectSelection(objects, 0, nullptr));
    EXPECT_EQ(objects, (std::vector<CmObject*>{t.one, t.leaf, t.two}));
    // The list already holds the three objects. As duplicates are judged against its contents,
    // nothing is added and the answer is false.
    EXPECT_FALSE(t.informer->collectSelection(objects, 0, nullptr));
    std::vector<CmObject*> items;
    // Limited to one object and to the first viewer, so the result ends after "One".
    ASSERT_TRUE(t.informer->collectSelection(items, 1, first.get()));
    EXPECT_EQ(items, (std::vector<CmObject*>{t.one}));
    std::vector<CmObject*> fromTree;
    ASSERT_TRUE(t.tree->collectSelectedObjects(fromTree));
    EXPECT_EQ(fromTree, objects);
    for (GViewer* viewer : {first.get(), second.get(), empty.get()})
        t.informer->detachViewer(viewer);
}

// An item that announces its end to its dependents, as values do.
class MortalItem : public Item
{
public:
    using Item::Item;
    // Announced from this class's destructor, while the title and the children of the Item part
    // still exist. Those who are told may therefore still look at them.
    ~MortalItem() override { changed(kMsgDestroyed); }
};

// A "Folder" under the top item holding the mortal "Gone" and then "Stays".
Item* addFolderOfAMortalItem(Item& top)
{
    Item* folder = top.add("Folder");
    // Pushed by hand because add() makes plain items. The add() that follows sets the folder mark
    // as well.
    folder->children.push_back(IPtr<Item>::adopt(new MortalItem("Gone")));
    folder->add("Stays");
    return folder;
}

// Moves items between the children of their parents and announces the change of both parents.
class MovingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;

    // Keeps the model in step with a move, which the entries then follow through notifications. An
    // object that is not among the old parent's children makes the answer false.
    bool moveObjects(const std::vector<CmObject*>& objects, CmObject* oldParent, CmObject* newParent) override
    {
        auto* from = static_cast<Item*>(oldParent);
        auto* to = static_cast<Item*>(newParent);
        for (CmObject* object : objects) {
            auto it = std::find_if(from->children.begin(), from->children.end(),
                                   [object](const IPtr<Item>& child) { return child.get() == object; });
            if (it == from->children.end())
                return false;
            // The new parent takes its own reference before the old one is erased, so the item is
            // held throughout. The iterator is not used after the erase; the next object is
            // searched for afresh.
            to->children.push_back(*it);
            from->children.erase(it);
        }
        // Both announcements come after the last object has been moved. Whoever collects the
        // children again in response sees the final lists, with no item in both or in neither.
        from->changed();
        to->changed();
        return true;
    }
};

// Removes items from the children of their parent and announces the change of the parent.
class RemovingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;

    // Each object has to be a child of the parent, because erase needs an iterator to an existing
    // element. The change is announced once, after the last one has gone, and it may collect the
    // parent's entries anew before this call returns.
    bool removeObjects(const std::vector<CmObject*>& objects, CmObject* parent) override
    {
        auto* from = static_cast<Item*>(parent);
        for (CmObject* object : objects)
            from->children.erase(std::find_if(from->children.begin(), from->children.end(),
                                              [object](const IPtr<Item>& child) { return child.get() == object; }));
        from->changed();
        return true;
    }
};

// Lists the direct children as the entry holds them, without a filter and without expanding
// anything first.
std::vector<std::string> childTitles(GTree* tree, GTreeEntry* entry)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < entry->countSubEntries(); ++i)
        out.push_back(tree->getTitle(entry->getSubEntry(i)).text8());
    return out;
}

TEST(GTree, DependentEntriesCollectTheirChildrenAgainWhenTheirObjectChanges)
{
    // Declared first so that it is destroyed last and is still there for the notifications that
    // come while items, tree and informer go.
    test::ScopedChangeHub hub;
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = top->add("Folder");
    folder->add("One");
    IPtr<GTree> tree = IPtr<GTree>::adopt(
        new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents | GTree::kReferencesObjects));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    IPtr<Viewer> viewer = IPtr<Viewer>::adopt(new Viewer);
    informer->attachViewer(viewer.get());
    tree->expandAll();
    GTreeEntry* folderEntry = tree->findEntryOf(folder);
    ASSERT_NE(folderEntry, nullptr);
    ASSERT_EQ(childTitles(tree.get(), folderEntry), std::vector<std::string>{"One"});

    // Changing the list alone tells nobody; it is changed() that makes the entry collect again.
    folder->add("Two");
    folder->changed();
    EXPECT_EQ(childTitles(tree.get(), folderEntry), (std::vector<std::string>{"One", "Two"}));
    // The 0 comes before the old entries go, the 0x300 after the new ones are there. Expanding the
    // tree earlier sent no message, since the list holds just these two.
    EXPECT_EQ(viewer->messages, (std::vector<int32_t>{0, 0x300})) << "told before and after";
    informer->detachViewer(viewer.get());
}

TEST(GTree, AnEntryWhoseObjectIsDestroyedLetsGoOfItAndLeavesItsParent)
{
    test::ScopedChangeHub hub;
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = addFolderOfAMortalItem(*top);
    // Entries hold no reference: only the notification tells them their object went.
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
    IPtr<ItemInformer> informer = IPtr<ItemInformer>::adopt(new ItemInformer(tree.get()));
    tree->expandAll();
    GTreeEntry* folderEntry = tree->findEntryOf(folder);
    ASSERT_NE(folderEntry, nullptr);
    // Built from the pointer instead of adopted, so it adds a reference. The entry can then still
    // be examined after its parent has let go of it.
    IPtr<GTreeEntry> gone(tree->findEntryOf(folder->children.front().get()));
    ASSERT_NE(gone.get(), nullptr);

    // Holds the item while it is erased from the list. It is thus destroyed by the assignment
    // below and not inside erase(), and a collection started by its last notification finds the
    // list in order.
    IPtr<Item> last = folder->children.front();
    folder->children.erase(folder->children.begin());
    last = nullptr;
    EXPECT_EQ(gone->getObject(), nullptr);
    // Having left its parent, the entry no longer belongs to a tree.
    EXPECT_EQ(gone->getTree(), nullptr);
    EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(folder)), std::vector<std::string>{"Stays"});
    EXPECT_EQ(titles(tree.get(), GTreeIterator::kRecursive), (std::vector<std::string>{"Top", "Folder", "Stays"}));
}

TEST(GTree, AnEntryTheHistoryKeepsLetsGoOfItsDestroyedObject)
{
    test::ScopedChangeHub hub;
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = addFolderOfAMortalItem(*top);
    IPtr<GTree> tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
    IPtr<GuardingInformer> informer = IPtr<GuardingInformer>::adopt(new GuardingInformer(tree.get()));
    tree->expandAll();
    IPtr<Item> last = folder->children.front();
    IPtr<GTreeEntry> gone(tree->findEntryOf(last.get()));
    ASSERT_NE(gone.get(), nullptr);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Tree"));
    // This informer merely notes the removal, so the item stays in the folder's list. That lets
    // the test end the item later, at a moment of its own choosing.
    action->addTarget(new GTreeRemoveCommand(tree.get(), gone.get(), true), false);
    ASSERT_TRUE(action->perform());
    // The removed entry has no parent; from here on it is held by this test and by the history of
    // the command.
    ASSERT_EQ(gone->getParent(), nullptr);

    // Out of every tree, the entry still hears of its object's end.
    folder->children.erase(folder->children.begin());
    // Releases the last reference, which makes the item announce its end to the entry.
    last = nullptr;
    EXPECT_EQ(gone->getObject(), nullptr);
    // The command goes while the entry it keeps no longer has an object, which must work as well.
    // The tree is expected to show "Stays" alone.
    action = nullptr;
    gone = nullptr;
    EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(folder)), std::vector<std::string>{"Stays"});
}

// The moved object is shown once, under its new parent, whether several entries are moved or
// one through a command.
TEST(GTree, MovingDependentEntriesLeavesTheMoveToTheObjectsNotifications)
{
    for (bool command : {false, true}) {
        SCOPED_TRACE(command ? "command" : "entries");
        test::ScopedChangeHub hub;
        IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
        Item* a = top->add("A");
        Item* x = a->add("X");
        Item* b = top->add("B");
        b->add("Y");
        IPtr<GTree> tree = IPtr<GTree>::adopt(
            new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents | GTree::kReferencesObjects));
        // This informer really changes the items and announces it. The tree must leave the showing
        // to those announcements; if it moved the entry as well, "X" would appear twice under "B".
        IPtr<MovingInformer> informer = IPtr<MovingInformer>::adopt(new MovingInformer(tree.get()));
        tree->expandAll();

        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Tree"));
        if (command) {
            action->addTarget(new GTreeMoveCommand(tree.get(), tree->findEntryOf(x), tree->findEntryOf(b), true), false);
            ASSERT_TRUE(action->perform());
        } else {
            ASSERT_TRUE(tree->moveEntries({tree->findEntryOf(x)}, tree->findEntryOf(b)));
        }
        EXPECT_TRUE(childTitles(tree.get(), tree->findEntryOf(a)).empty());
        EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(b)), (std::vector<std::string>{"Y", "X"}));
        // Entries are looked up by their object after each step, since a collection in between may
        // have replaced the ones seen before.
        EXPECT_EQ(tree->findEntryOf(x)->getParentEntry(), tree->findEntryOf(b));
        // Moving the entries directly leaves no history, so undo and redo are tried for the
        // command alone.
        if (!command)
            continue;
        // Undo goes through the informer too: the item returns to "A" in the model, and the
        // entries follow. Redo then ends in the same state as the first run.
        ASSERT_TRUE(action->undo());
        EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(a)), std::vector<std::string>{"X"});
        EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(b)), std::vector<std::string>{"Y"});
        ASSERT_TRUE(action->redo());
        EXPECT_TRUE(childTitles(tree.get(), tree->findEntryOf(a)).empty());
        EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(b)), (std::vector<std::string>{"Y", "X"}));
    }
}

// The informer announces the change while the removal is still going on. The folder's entries are
// then collected anew, so the tree must not rely on the entries it was given once the informer has
// answered.
TEST(GTree, RemovingDependentEntriesWhoseParentIsCollectedAnewOnTheWay)
{
    test::ScopedChangeHub hub;
    IPtr<Item> top = IPtr<Item>::adopt(new Item("Top"));
    Item* folder = top->add("Folder");
    Item* one = folder->add("One");
    Item* two = folder->add("Two");
    Item* three = folder->add("Three");
    folder->add("Four");
    IPtr<GTree> tree = IPtr<GTree>::adopt(
        new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents | GTree::kReferencesObjects));
    IPtr<RemovingInformer> informer = IPtr<RemovingInformer>::adopt(new RemovingInformer(tree.get()));
    tree->expandAll();

    EXPECT_TRUE(tree->removeEntry(tree->findEntryOf(two)));
    EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(folder)), (std::vector<std::string>{"One", "Three", "Four"}));
    // Entries are fetched again for the second request, and two go at once. That the parent is
    // collected anew on the way must not cost "Four" its place.
    EXPECT_TRUE(tree->removeEntries({tree->findEntryOf(one), tree->findEntryOf(three)}));
    EXPECT_EQ(childTitles(tree.get(), tree->findEntryOf(folder)), std::vector<std::string>{"Four"});
    // The model agrees with the tree: each item was taken out exactly once.
    EXPECT_EQ(folder->children.size(), 1u);
}

TEST(GTreeObjectsInformer, AnEmptyCompositeCountsNoChildren)
{
    IPtr<GTreeObjectsInformer> composite = IPtr<GTreeObjectsInformer>::adopt(new GTreeObjectsInformer);
    IPtr<Item> x = IPtr<Item>::adopt(new Item("x"));
    // With no informer added there is nobody to ask, so the count is 0 and the title empty, where
    // an error might be expected.
    EXPECT_EQ(composite->countChildren(x.get(), false), 0);
    EXPECT_TRUE(composite->getTitle(x.get()).isEmpty());
    // The composite takes over the new informer and passes questions on to it, which gives the
    // title "x". Null is refused and not kept in the list.
    EXPECT_TRUE(composite->addInformer(new ItemInformer));
    EXPECT_STREQ(composite->getTitle(x.get()).text8(), "x");
    EXPECT_FALSE(composite->addInformer(nullptr));
}

} // namespace
} // namespace vorn
