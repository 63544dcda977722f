// Tests of renaming tree entries in place as a user does it: a click on the selected title or
// Return opens the field, Return or a click elsewhere commits, Escape keeps the title, and the
// informer decides for entries with objects.
#include "graphed/gtreeviewer.h"

#include "collect/fmessenger.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/tests/nameditems.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/tests/controltesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Virtual key codes as typeKey passes them on, here for Return and below for Escape.
constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kEscapeKey = 0x1B;

using itemtest::Item;

// Shows Items by name and collects their children; renames them unless the name is "refused".
class ItemInformer : public itemtest::NamedItemInformer
{
public:
    using NamedItemInformer::NamedItemInformer;

    // Writes the new name into the object, from which the title is read. The refusal comes first,
    // so a refused text changes nothing. The entry must hold an Item, since the cast is not
    // checked.
    bool renameEntry(GTreeEntry* entry, const ConstString& text) override
    {
        const std::u16string name(String(text).text16());
        if (name == u"refused")
            return false;
        static_cast<Item*>(entry->getObject())->name = name;
        return true;
    }
    // This answer keeps the field from opening at all, whereas renameEntry turns a text down only
    // when it is committed.
    bool canRename(CmObject* object) override { return static_cast<Item*>(object)->name != u"fixed"; }
};

// Fixture that starts empty: a test first fills tree and informer, by folders() or by hand, and
// then calls show(), which builds the viewer on that informer. Mouse and key events go through the
// test display, so renames take the path a user's input takes.
class TreeRenameTest : public controltest::ControlTest
{
protected:
    void TearDown() override
    {
        // Only the pointer is cleared. The view itself goes with the window in the next call,
        // while informer and tree still exist.
        viewer = nullptr;
        ControlTest::TearDown();
        informer = nullptr;
        tree = nullptr;
    }
    // The viewer at (0, 0) of the window over the tree, which the caller has filled.
    void show(uint32_t flags = 0)
    {
        viewer = new GTreeViewer(URect(0, 0, 300, 200), informer.get(), flags);
        // Qualified because the show above hides the base class's function of the same name.
        ControlTest::show(viewer);
    }
    // Root > the folders, named.
    void folders(std::initializer_list<const char16_t*> names, uint32_t treeFlags = 0)
    {
        // Replaces the tree and informer together, since an informer belongs to the tree it was
        // made with. The plain informer is enough here, as folders carry no objects.
        tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, treeFlags));
        informer = IPtr<GTreeInformer>::adopt(new GTreeInformer(tree.get()));
        for (const char16_t* name : names)
            tree->addFolder(tree->getRoot(), ConstString(name));
    }
    // A point on the title of the row.
    UPoint titleOf(int32_t row) const { return UPoint(60, viewer->rowTop(row) + 8); }
    // Goes through the viewer's press, so a second call on the same title acts as the second click
    // that opens the field.
    void clickAt(const UPoint& point) { press(viewer, point); }
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        // The character travels with the key going down. The release carries none, so each call
        // types it once.
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            // Letter keys are identified by their capital letter: "e" is sent as key 0x45 with the
            // character "e". Other characters are sent with their own code as the key, so this
            // suits plain letters.
            const char upper = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
            typeKey(uint8_t(upper), char32_t(*c));
        }
    }
    // The open field, or null.
    UTextEdit* field() const
    {
        // Gives null also when the open control is of another kind, so the cast is made only on a
        // text field.
        UView* control = viewer->getEditControl();
        return control && control->isTypeOf("UTextEdit", true) ? static_cast<UTextEdit*>(control) : nullptr;
    }
    std::u16string fieldText() const
    {
        String text;
        // Needs an open field: callers check field() first.
        field()->getText(text);
        return std::u16string(text.text16());
    }
    // Overload by entry that gives the title's text, while the one by row gives a point on the
    // screen row.
    std::u16string titleOf(GTreeEntry* entry) const { return std::u16string(tree->getTitle(entry).text16()); }
    // Lists the folders directly under the root in tree order, which is how the sorting and undo
    // tests see where an entry ended up.
    std::vector<std::u16string> rowTitles() const
    {
        std::vector<std::u16string> out;
        GTreeEntry* root = tree->getRoot();
        for (int32_t index = 0; index < root->countSubEntries(); ++index)
            out.push_back(titleOf(root->getSubEntry(index)));
        return out;
    }
    // The field closes at the next idle pass.
    void idle() { FMessenger::instance()->deliverPostedMessages(); }

    // The tree is declared before the informer that is built on it, and TearDown clears them in
    // the opposite order.
    IPtr<GTree> tree;
    IPtr<GTreeInformer> informer;
    GTreeViewer* viewer = nullptr;
};

TEST_F(TreeRenameTest, ASecondClickOnTheSelectedTitleOpensTheFieldAndReturnRenames)
{
    folders({u"Drums", u"Bass"});
    show();
    GTreeEntry* bass = tree->getRoot()->getSubEntry(1);
    // Row 2, because the root is row 0 and Drums row 1.
    clickAt(titleOf(2));
    ASSERT_EQ(viewer->getFocus(), bass);
    EXPECT_EQ(field(), nullptr) << "the first click only selects";
    clickAt(titleOf(2));
    ASSERT_NE(field(), nullptr);
    EXPECT_TRUE(field()->isEditing());
    EXPECT_EQ(fieldText(), u"Bass");
    // The result below is "Keys" and not "BassKeys", so the field opens with its old text selected
    // and typing replaces it.
    typeText("Keys");
    typeKey(kReturnKey);
    // The title has changed before idle() runs: Return commits at once, and only the closing of
    // the field waits for the posted messages.
    EXPECT_EQ(titleOf(bass), u"Keys");
    idle();
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_TRUE(viewer->hasFocus()) << "the viewer takes the keyboard back";
}

TEST_F(TreeRenameTest, EscapeAndAnEmptyTextKeepTheTitle)
{
    folders({u"Drums"});
    show();
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    clickAt(titleOf(1));
    clickAt(titleOf(1));
    // Something has to be typed before Escape, or the unchanged title would prove nothing.
    typeText("Perc");
    typeKey(kEscapeKey);
    idle();
    EXPECT_EQ(titleOf(drums), u"Drums");
    EXPECT_EQ(viewer->getEditControl(), nullptr);

    // One click is enough this time, as Drums stayed selected when the first field closed.
    clickAt(titleOf(1));
    ASSERT_NE(field(), nullptr);
    typeKey(0x2E); // Delete: the selected text goes
    // Commits an empty text, which leaves the title as it was.
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(titleOf(drums), u"Drums");
}

TEST_F(TreeRenameTest, AClickElsewhereCommitsTheTypedTitle)
{
    folders({u"Drums", u"Bass"});
    show();
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    clickAt(titleOf(1));
    clickAt(titleOf(1));
    typeText("Loops");
    // This one click has two effects, checked below: it commits "Loops" to Drums and moves the
    // focus to Bass.
    clickAt(titleOf(2));
    idle();
    EXPECT_EQ(titleOf(drums), u"Loops");
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_EQ(viewer->getFocus(), tree->getRoot()->getSubEntry(1));
}

TEST_F(TreeRenameTest, ASortedTreePutsTheRenamedEntryInItsPlace)
{
    folders({u"Alto", u"Bass", u"Cello"}, GTree::kSortsChildren);
    show();
    clickAt(titleOf(1));
    clickAt(titleOf(1));
    // Alto stands first, and "Zither" sorts behind Cello, so the entry has to move from the front
    // to the end.
    typeText("Zither");
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(rowTitles(), (std::vector<std::u16string>{u"Bass", u"Cello", u"Zither"}));
}

TEST_F(TreeRenameTest, ReturnRenamesTheFocusOrOpensItWhenRenamingIsOff)
{
    folders({u"Drums"});
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    // Gives Drums a child, so that there is something to open in the second half.
    tree->addFolder(drums, ConstString(u"Kick"));
    show();
    clickAt(titleOf(1));
    // The key is injected at the display, so the viewer needs the keyboard focus to receive it.
    viewer->takeFocus();
    typeKey(kReturnKey);
    ASSERT_NE(field(), nullptr);
    typeText("Kit");
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(titleOf(drums), u"Kit");

    informer->setInformerFlags(informer->getInformerFlags() | 0x1);
    // Drums has to be closed at this point, or the open flag at the end would not show what Return
    // did.
    ASSERT_FALSE(drums->hasFlag(GTreeEntry::kOpen));
    // Drums is still selected from the rename, so this click would have opened the field before
    // the flag was set.
    clickAt(titleOf(1));
    EXPECT_EQ(viewer->getEditControl(), nullptr) << "a click on the selected title does not rename";
    // The closed field's native window had the keyboard: the key goes to the viewer itself.
    EXPECT_TRUE(viewer->keyDown(UKeyCode(0, UKeyType::kReturn, 0)));
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_TRUE(drums->hasFlag(GTreeEntry::kOpen)) << "without renaming Return opens the folder";
}

TEST_F(TreeRenameTest, TheInformerDecidesForEntriesWithObjects)
{
    tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects));
    informer = IPtr<GTreeInformer>::adopt(new ItemInformer(tree.get()));
    std::vector<IPtr<Item>> items;
    for (const char16_t* name : {u"Vocals", u"fixed"}) {
        items.push_back(IPtr<Item>::adopt(new Item(name)));
        // The title is left empty, so the rows show what the informer reads from the items.
        tree->getRoot()->addSubEntry(tree.get(), ConstString(), items.back().get(), -1);
    }
    show();
    clickAt(titleOf(1));
    clickAt(titleOf(1));
    // The field opens and takes the text, since canRename objects only to "fixed". The refusal
    // comes from renameEntry when Return commits.
    typeText("refused");
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(items[0]->name, u"Vocals") << "the informer refused the text";
    // Vocals is still selected after the refusal, so a single click opens the field again: a
    // refused text does not end the chance to rename.
    clickAt(titleOf(1));
    typeText("Choir");
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(items[0]->name, u"Choir");

    clickAt(titleOf(2));
    // This second click would open the field on an entry that may be renamed, as it did on row 1.
    clickAt(titleOf(2));
    EXPECT_EQ(viewer->getEditControl(), nullptr) << "the informer does not let this object be renamed";

    GTreeEntry* locked = tree->getRoot()->getSubEntry(0);
    // The same entry was renamed to "Choir" just above, so the cleared flag alone makes the
    // difference.
    locked->setFlag(GTreeEntry::kEditable, false);
    EXPECT_FALSE(viewer->renameEntry(locked)) << "an entry that is not editable";
}

TEST_F(TreeRenameTest, AnEntryCollectedAgainOrCollapsedAwayEndsItsRename)
{
    // One way for the entry to vanish while its field is open. "Bee" as the expected name means
    // the typed text was committed first, "B" that it was dropped because the entry or its object
    // was already gone.
    struct Case
    {
        const char* what;
        std::function<void(GTreeEntry* folder)> release;
        const char16_t* committed; // the renamed item's name afterwards
    };
    // Points to the current case's items. The second case captures it by reference and reads it
    // only when it runs, after the loop has set it.
    std::vector<IPtr<Item>>* items = nullptr;
    const std::vector<Case> cases = {
        {"its folder collected anew",
         [this](GTreeEntry* folder) { informer->updateEntry(folder, true, true); }, u"Bee"},
        {"its object gone", [&](GTreeEntry*) { (*items)[1]->changed(kMsgDestroyed); }, u"B"},
        {"everything collapsed", [this](GTreeEntry*) { viewer->expandAll(false); }, u"Bee"},
        {"the root's children released unannounced",
         [this](GTreeEntry*) {
             // Lets the children go before anyone is told. The notice after it reaches the viewer
             // when the entry is gone, so the typed text has nowhere to go.
             tree->collapseRoot();
             tree->changed(kMsgChanged);
         },
         u"B"},
    };
    for (const Case& each : cases) {
        // Names the case in a failure message, since the cases share the same checks.
        SCOPED_TRACE(each.what);
        IPtr<Item> top = IPtr<Item>::adopt(new Item(u"Top"));
        top->children.push_back(IPtr<Item>::adopt(new Item(u"F")));
        Item* folderItem = top->children.back().get();
        for (const char16_t* name : {u"A", u"B", u"C"})
            folderItem->children.push_back(IPtr<Item>::adopt(new Item(name)));
        items = &folderItem->children;
        // The entries follow their objects' changes.
        tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kEntriesAreDependents));
        informer = IPtr<GTreeInformer>::adopt(new ItemInformer(tree.get()));
        // The root is opened before its child is asked for, and then the folder, so that the
        // entries for A, B and C exist.
        tree->setOpen(tree->getRoot(), true);
        GTreeEntry* folder = tree->getRoot()->getSubEntry(0);
        tree->setOpen(folder, true);
        show();
        // Top, F, A, B and C make five rows, so the whole tree is visible before the rename
        // begins.
        ASSERT_EQ(viewer->countRows(), 5);
        ASSERT_TRUE(viewer->renameEntry(folder->getSubEntry(1)));
        // Typed but not committed: whether "Bee" reaches the item is up to how the entry goes
        // away.
        typeText("Bee");

        each.release(folder);
        // Checked without an idle pass: the field has to be gone as soon as the entry is.
        EXPECT_EQ(viewer->getEditControl(), nullptr);
        // Keys typed after the end must not reach a rename that is over. If they did, one of the
        // items would be called "Zed".
        typeText("Zed");
        typeKey(kReturnKey);
        idle();
        EXPECT_EQ((*items)[0]->name, u"A");
        EXPECT_EQ((*items)[1]->name, each.committed);
        EXPECT_EQ((*items)[2]->name, u"C");
        window_->removeView(viewer);
        // Each case shows a viewer of its own, so this one is taken out and its reference released
        // before the next round.
        viewer->release();
        viewer = nullptr;
        // The entries let go of their objects before the items end.
        informer = nullptr;
        tree = nullptr;
    }
}

// Collects the renamed entry's folder again as it renames, which lets go of the entry.
class RecollectingInformer : public ItemInformer
{
public:
    using ItemInformer::ItemInformer;
    // Renames first and collects the folder only on success. The parent is read before the update,
    // and the entry must not be used after it, since collecting the folder lets go of it while the
    // rename is still running.
    bool renameEntry(GTreeEntry* entry, const ConstString& text) override
    {
        if (!ItemInformer::renameEntry(entry, text))
            return false;
        updateEntry(entry->getParentEntry(), true, true);
        return true;
    }
};

TEST_F(TreeRenameTest, ARenameThatCollectsTheFolderAgainShowsTheNewTitle)
{
    IPtr<Item> top = IPtr<Item>::adopt(new Item(u"Top"));
    top->children.push_back(IPtr<Item>::adopt(new Item(u"F")));
    Item* folderItem = top->children.back().get();
    for (const char16_t* name : {u"A", u"B", u"C"})
        folderItem->children.push_back(IPtr<Item>::adopt(new Item(name)));
    // In a sorted tree "Bee" still falls between "A" and "C", so the new entry is found at index 1
    // again.
    tree = IPtr<GTree>::adopt(new GTree(ConstString(), top.get(), GTree::kReferencesObjects | GTree::kSortsChildren));
    informer = IPtr<GTreeInformer>::adopt(new RecollectingInformer(tree.get()));
    tree->setOpen(tree->getRoot(), true);
    tree->setOpen(tree->getRoot()->getSubEntry(0), true);
    show();
    ASSERT_EQ(viewer->countRows(), 5);
    ASSERT_TRUE(viewer->renameEntry(tree->getRoot()->getSubEntry(0)->getSubEntry(1)));
    typeText("Bee");
    typeKey(kReturnKey);
    idle();
    EXPECT_EQ(folderItem->children[1]->name, u"Bee");
    // Looked up anew after the rename, because the entries from before it have been replaced.
    GTreeEntry* folder = tree->getRoot()->getSubEntry(0);
    ASSERT_EQ(folder->countSubEntries(), 3);
    EXPECT_EQ(titleOf(folder->getSubEntry(1)), u"Bee");
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    // Taken down by hand because the items are local and end before TearDown runs: viewer,
    // informer and tree have to let go of them first.
    window_->removeView(viewer);
    viewer->release();
    viewer = nullptr;
    informer = nullptr;
    tree = nullptr;
}

TEST_F(TreeRenameTest, ALateResetOfAnEarlierFieldLeavesTheNewOneOpen)
{
    folders({u"Drums", u"Bass"});
    show();
    ASSERT_TRUE(viewer->renameEntry(tree->getRoot()->getSubEntry(0)));
    // Commits and asks for the field to be closed later. That request is still waiting when the
    // next line opens a field on Bass.
    typeKey(kReturnKey);
    ASSERT_TRUE(viewer->renameEntry(tree->getRoot()->getSubEntry(1)));
    // Delivers the first field's request while the second is open. It must close only the field it
    // was meant for.
    idle();
    ASSERT_NE(field(), nullptr) << "the first field's reset names its own tag";
    EXPECT_EQ(fieldText(), u"Bass");
}

TEST_F(TreeRenameTest, ANewFolderIsMadeUndoablySelectedAndRenamedAtOnce)
{
    folders({u"Drums"});
    show();
    GTreeEntry* drums = tree->getRoot()->getSubEntry(0);
    // Without a parent no folder is made.
    EXPECT_FALSE(viewer->createFolder(nullptr));
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor);
    // createFolder records its step here, which is what lets the test undo it.
    setGlobalProcessor(history.get());
    ASSERT_TRUE(viewer->createFolder(tree->getRoot()));
    ASSERT_EQ(tree->getRoot()->countSubEntries(), 2);
    // Takes whichever child is not Drums, so the test does not depend on where the new folder is
    // put.
    GTreeEntry* made = tree->getRoot()->getSubEntry(0) == drums ? tree->getRoot()->getSubEntry(1) : tree->getRoot()->getSubEntry(0);
    EXPECT_EQ(titleOf(made), u"New Folder");
    EXPECT_EQ(viewer->getFocus(), made);
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), std::vector<GTreeEntry*>{made});
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(fieldText(), u"New Folder");
    typeText("Loops");
    typeKey(kReturnKey);
    EXPECT_EQ(titleOf(made), u"Loops");
    idle();
    GAction* undo = history->getUndoAction();
    ASSERT_NE(undo, nullptr);
    // Checked after the rename to "Loops": the latest step is still the creation, so one undo
    // removes the folder together with its new name.
    EXPECT_STREQ(String(undo->getTitle()).text8(), "Create Folder");
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(rowTitles(), std::vector<std::u16string>{u"Drums"});
    // The history is local to this test, so it must not stay installed after it ends.
    setGlobalProcessor(nullptr);
}

} // namespace
} // namespace vorn
