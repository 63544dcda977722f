// Tests of moving data in and out of the tree viewers: a user drags an entry onto a folder (an
// undoable move), objects from elsewhere are inserted where the tree takes them, the drop target
// follows the pointer up to the nearest row that takes the drop, the informer may do it itself,
// the Copy, Paste, Rename and Delete commands, the pointer's hover and the context-menu click.
#include "graphed/gtreeviewer.h"

#include "collect/tests/testlanguage.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/upopupwindow.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/oledropsource.h"
#include "gui/view/clipboardshortcuts.h"
#include "gui/view/udragpack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A data object dropped from outside the viewer.
class Item : public CmObject
{
public:
    explicit Item(const char16_t* name) : name(name) {}
    std::u16string name;
};

// Takes drops everywhere but on entries named "Locked", and no Item named "refused"; may do
// moves itself.
class DropInformer : public GTreeInformer
{
public:
    explicit DropInformer(GTree* tree) : GTreeInformer(tree) {}

    // The cast is unchecked, so the tests in this fixture may put only Item objects into the tree.
    FString getTitle(CmObject* object) override { return FString(static_cast<Item*>(object)->name.c_str()); }
    // Applies two rules in turn: a target entry titled "Locked" refuses whatever is dropped, then
    // an Item named "refused" is turned down whatever the target is.
    bool canMove(CmObject* what, CmObject* target) override
    {
        // A null target, or one that is no GTreeEntry, skips the title check, so only the rule on
        // the dragged object is left to decide.
        if (target && target->isTypeOf("GTreeEntry", true) &&
            getTree()->getTitle(static_cast<GTreeEntry*>(target)).compare(ConstString(u"Locked")) == 0)
            return false;
        // The cast gives null for anything but an Item, so a dragged tree entry passes. An Item
        // "Loop" passes by its name, and "refused" gives false.
        const auto* item = dynamic_cast<const Item*>(what);
        return !item || item->name != u"refused";
    }
    bool moveObjectsTo(const std::vector<CmObject*>& objects, GTreeEntry* target) override
    {
        // Counts the question even when the answer is false, so a test can tell that the informer
        // was asked from whether it did the move.
        ++ownMoves;
        return movesItself;
    }
    bool copyObjectsTo(const std::vector<CmObject*>& objects, GTreeEntry* target) override
    {
        // Notes the target and reports success without copying anything, so a copying drag leaves
        // the tree as it was and is checked through this list.
        copiedTo.push_back(target);
        return true;
    }

    int32_t deleteObjects(const std::vector<CmObject*>& objects) override
    {
        // Adds up over several calls and counts objects, not calls. The entries themselves are not
        // touched here, whatever deleteAnswer says.
        deleted += int32_t(objects.size());
        return deleteAnswer;
    }

    // The column is dropped. The tests compare entry and row only.
    void onHover(GTreeEntry* entry, int32_t row, int32_t column) override { hovers.push_back({entry, row}); }

    // Holds bare entry pointers, so a recorded entry can be compared only as long as it is still
    // in the tree.
    std::vector<std::pair<GTreeEntry*, int32_t>> hovers;
    std::vector<GTreeEntry*> copiedTo;
    // False sends the move back to the viewer, which then carries it out itself and records it in
    // the history.
    bool movesItself = false;
    int32_t ownMoves = 0;
    // 0 leaves the removal to the viewer. 1 claims that the informer has dealt with it, and the
    // viewer then keeps the entries.
    int32_t deleteAnswer = 0;
    int32_t deleted = 0;
};

// Fixture with a viewer over a root and three folders. The root takes row 0, so a folder's row is
// its index plus one: folder(0) "Drums" is row 1, folder(1) "Locked" row 2 and folder(2) "Bass"
// row 3. Drags inside the viewer go through dragRow, drags from elsewhere through packOf with
// direct calls of dragOver and drop.
class TreeDragTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Saved before the fixture's own history takes its place, because that history ends with
        // the fixture and must not stay installed.
        previousHistory_ = getGlobalProcessor();
        setGlobalProcessor(history.get());
        tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Root"), nullptr, GTree::kReferencesObjects));
        informer = IPtr<DropInformer>::adopt(new DropInformer(tree.get()));
        // The order matters: "Locked" lies between the two folders that take drops, so a drag from
        // Bass up to Drums has to cross it.
        for (const char16_t* name : {u"Drums", u"Locked", u"Bass"})
            tree->addFolder(tree->getRoot(), ConstString(name));
        viewer = new GTreeViewer(URect(0, 0, 300, 200), informer.get(), 0);
        show(viewer);
        // Covers the viewer's bottom strip, y 180 to 200, and serves as the view from which
        // foreign drags come.
        other = new controltest::BackdropView(URect(0, 180, 300, 200));
        show(other);
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be gone before the fixture is.
        setDragLoopIdleHandler(nullptr);
        // The window goes first, then the informer, then the tree: the viewer was built on the
        // informer and the informer on the tree, so each ends before what it stands on.
        ControlTest::TearDown();
        informer = nullptr;
        tree = nullptr;
        setGlobalProcessor(previousHistory_);
    }
    // Looks the entry up afresh on each call. After a move or a rebuild the same index can name
    // another entry, so tests that follow one entry keep its pointer from before.
    GTreeEntry* folder(int32_t index) const { return tree->getRoot()->getSubEntry(index); }
    // A point in the viewer's own coordinates, 8 below the row's top. Callers that inject pointer
    // events convert it with toScreen first.
    UPoint titleOf(int32_t row) const { return UPoint(60, viewer->rowTop(row) + 8); }
    // Lists the direct children only, in tree order. Deeper entries do not appear.
    std::vector<std::u16string> titlesUnder(GTreeEntry* parent) const
    {
        std::vector<std::u16string> out;
        for (int32_t index = 0; index < parent->countSubEntries(); ++index)
            out.push_back(std::u16string(tree->getTitle(parent->getSubEntry(index)).text16()));
        return out;
    }
    // Presses on the row's title, moves past the drag threshold and runs the steps in the drag
    // loop.
    void dragRow(int32_t row, std::vector<std::function<void()>> dragSteps)
    {
        // Kept in a member because the idle handler reads the steps later, from inside the drag
        // loop that the press starts.
        dragSteps_ = std::move(dragSteps);
        // Without this a second drag in the same test would start where the first ended: after
        // three steps next_ is 3, and three new steps would be skipped.
        next_ = 0;
        // Each idle pass runs one step, so the drag loop can handle the injected input before the
        // next one comes. Passes after the last step do nothing. If no drag loop starts, the steps
        // stay unrun.
        setDragLoopIdleHandler([this] {
            if (next_ < dragSteps_.size())
                dragSteps_[next_++]();
        });
        // The handler has to be in place by now, since the drag loop runs inside this call.
        pressAndDrag(viewer, titleOf(row));
    }
    std::function<void()> hoverOver(int32_t row)
    {
        // The point is worked out when the step runs, not when the list of steps is built, so it
        // follows the rows as they are during the drag.
        return [this, row] { display().injectMouseMove(toScreen(viewer, titleOf(row))); };
    }
    std::function<void()> dropOn(int32_t row)
    {
        return [this, row] {
            const Point at = toScreen(viewer, titleOf(row));
            // Moves to the point before letting the button go, so that the release happens over
            // the row that was last offered the drag.
            display().injectMouseMove(at);
            display().injectMouseButton(at, OsButton::kLeft, false);
        };
    }
    // Sends the viewer a menu command as a message: "CanInterpret" only asks, "Interpret" carries
    // it out. In these tests 1 means yes or done, -1 is a refused query and 0 a refused execution.
    int64_t command(const char* id, const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", name));
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        // The action stays held by the local pointer, which outlives the notify call below.
        message->setObject("Action", action.get(), false);
        return viewer->notify(message.get());
    }
    // A drag of the object from the other view, as the platform hands it to the viewer.
    IPtr<UDragPack> packOf(CmObject* object)
    {
        // Naming the other view as the source makes the viewer treat the object as foreign, so a
        // drop inserts it instead of moving an entry.
        return IPtr<UDragPack>::adopt(new UDragPack(object, other, 0));
    }

    // The moves and inserts are recorded in the history the viewer falls back to.
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    // The processor found in SetUp, put back at the end of TearDown.
    GActionProcessor* previousHistory_ = nullptr;
    IPtr<GTree> tree;
    IPtr<DropInformer> informer;
    // A bare pointer to the view in the window. A test that takes the viewer out of the window
    // must release it and null this.
    GTreeViewer* viewer = nullptr;
    UView* other = nullptr;
    std::vector<std::function<void()>> dragSteps_;
    size_t next_ = 0;
};

TEST_F(TreeDragTest, DraggingAnEntryOntoAFolderMovesItThereAndUndoPutsItBack)
{
    // Fetched before the drag: once Bass has moved, the root has two children and index 2 no
    // longer finds it.
    GTreeEntry* bass = folder(2);
    // Crosses "Locked" on the way up and ends on Drums, so the target has to follow the pointer
    // instead of staying where it first settled.
    dragRow(3, {hoverOver(2), hoverOver(1), dropOn(1)});
    EXPECT_EQ(bass->getParentEntry(), folder(0)) << "Bass went into Drums";
    EXPECT_EQ(titlesUnder(tree->getRoot()), (std::vector<std::u16string>{u"Drums", u"Locked"}));
    EXPECT_EQ(informer->getHighlighted(), nullptr) << "the drop target is cleared";
    // The count is 1 although the drag passed over several rows, so the question comes at the drop
    // and not on each move. The answer was false, which is why the viewer did the move.
    EXPECT_EQ(informer->ownMoves, 1) << "the informer was asked first";

    ASSERT_TRUE(history->undo());
    EXPECT_EQ(bass->getParentEntry(), tree->getRoot());
}

TEST_F(TreeDragTest, TheTargetIsTheNearestRowAboveThatTakesTheDrop)
{
    IPtr<Item> item = IPtr<Item>::adopt(new Item(u"Loop"));
    IPtr<UDragPack> pack = packOf(item.get());
    // Over "Locked" (row 2): the row above, "Drums", takes it.
    EXPECT_TRUE(viewer->dragOver(titleOf(2), pack.get()));
    // Traced: row 2 is "Locked", canMove refuses it, the search goes one row up to row 1, and
    // Drums accepts.
    EXPECT_EQ(informer->getHighlighted(), folder(0));
    EXPECT_TRUE(viewer->dragOver(titleOf(3), pack.get()));
    EXPECT_EQ(informer->getHighlighted(), folder(2));
    // Past the last row the root is the candidate, but no row takes the drag.
    EXPECT_FALSE(viewer->dragOver(UPoint(60, viewer->rowTop(8)), pack.get()));
    // The highlight and the return value are separate answers: here the root is highlighted
    // although dragOver reported that nothing takes the drag.
    EXPECT_EQ(informer->getHighlighted(), tree->getRoot());
    // The highlight is kept in the informer, which the second viewer below shares, so it is
    // cleared before that viewer is tried.
    viewer->dragLeave(UPoint(0, 0), pack.get());
    EXPECT_EQ(informer->getHighlighted(), nullptr);

    // This viewer is not put in the window. It has the same bounds, informer and rows as the
    // fixture's viewer, so titleOf, which asks the fixture's viewer, gives points that fit it too.
    IPtr<GTreeViewer> exact =
        IPtr<GTreeViewer>::adopt(new GTreeViewer(URect(0, 0, 300, 200), informer.get(), GTreeViewerBase::kExactDropTarget));
    EXPECT_FALSE(exact->dragOver(titleOf(2), pack.get())) << "exactly the row under the pointer";
    EXPECT_EQ(informer->getHighlighted(), nullptr);

    // Row 1 takes the item without this flag, so the refusal that follows can only come from the
    // flag. It is added to the flags already set.
    informer->setInformerFlags(informer->getInformerFlags() | 0x10);
    EXPECT_FALSE(viewer->dragOver(titleOf(1), pack.get())) << "a read-only tree takes no drops";
}

TEST_F(TreeDragTest, ObjectsFromElsewhereAreInsertedWhereTheTreeTakesThem)
{
    IPtr<Item> loop = IPtr<Item>::adopt(new Item(u"Loop"));
    IPtr<UDragPack> pack = packOf(loop.get());
    // A drop follows a dragOver at the same point, as in a real drag, so the target is already
    // highlighted when the object is let go.
    ASSERT_TRUE(viewer->dragOver(titleOf(3), pack.get()));
    // 2 is the answer for an insert that took place. The refused drop at the end of this test
    // answers 0.
    EXPECT_EQ(viewer->drop(titleOf(3), pack.get()), 2);
    GTreeEntry* bass = folder(2);
    ASSERT_EQ(bass->countSubEntries(), 1);
    // Compares pointers: the entry refers to the dropped object itself, not to a copy of it.
    EXPECT_EQ(bass->getSubEntry(0)->getObject(), loop.get());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(bass->countSubEntries(), 0) << "the insert is undoable";

    IPtr<Item> refused = IPtr<Item>::adopt(new Item(u"refused"));
    IPtr<UDragPack> refusedPack = packOf(refused.get());
    // The informer turns this item down for each target, so the walk up the rows finds no taker,
    // although the same point accepted "Loop" above.
    EXPECT_FALSE(viewer->dragOver(titleOf(3), refusedPack.get()));
    EXPECT_EQ(viewer->drop(titleOf(3), refusedPack.get()), 0);
    EXPECT_EQ(bass->countSubEntries(), 0);
}

TEST_F(TreeDragTest, ATargetCollectedAnewBeforeTheReleaseIsFoundAgainUnderThePointer)
{
    IPtr<Item> loop = IPtr<Item>::adopt(new Item(u"Loop"));
    IPtr<UDragPack> pack = packOf(loop.get());
    ASSERT_TRUE(viewer->dragOver(titleOf(3), pack.get()));
    ASSERT_EQ(informer->getHighlighted(), folder(2));
    // The rows are built again before the button goes up: the highlighted entry is gone from the
    // tree, but held while highlighted, so no new entry can take its address.
    GTreeEntry* gone = informer->getHighlighted();
    // Lets go of the three entries. The loop below adds folders with the same titles in the same
    // order, so row 3 shows "Bass" again, but as a different entry.
    tree->collapseRoot();
    EXPECT_EQ(gone->getRefCount(), 1) << "only the highlight holds the entry the tree let go";
    for (const char16_t* name : {u"Drums", u"Locked", u"Bass"})
        tree->addFolder(tree->getRoot(), ConstString(name));
    // The point has not changed while the highlighted entry is stale, so the drop has to look up
    // the row under the pointer again and reach the new Bass.
    EXPECT_EQ(viewer->drop(titleOf(3), pack.get()), 2);
    GTreeEntry* bass = folder(2);
    ASSERT_EQ(bass->countSubEntries(), 1);
    EXPECT_EQ(bass->getSubEntry(0)->getObject(), loop.get());
    // Clearing the highlight gives up the last hold on the old entry, so its pointer must not be
    // used from here on.
    EXPECT_EQ(informer->getHighlighted(), nullptr);
}

TEST_F(TreeDragTest, AnInformerThatMovesItselfLeavesTheTreeAlone)
{
    informer->movesItself = true;
    GTreeEntry* bass = folder(2);
    dragRow(3, {hoverOver(1), dropOn(1)});
    EXPECT_EQ(informer->ownMoves, 1);
    // The informer claimed the move but did nothing. Had the viewer moved the entry as well, Bass
    // would now be under Drums.
    EXPECT_EQ(bass->getParentEntry(), tree->getRoot());
}

TEST_F(TreeDragTest, AControlDragInAMultipleSelectionCopiesTheSelectionAndKeepsItSelected)
{
    // dragAlways lets the drag copy.
    viewer->setViewerFlag(GTreeViewerBase::kMultiSelect | GTreeViewerBase::kDragAlways, true);
    // Bass is selected beforehand, so a plain Control click on it would deselect it. That makes
    // the selection at the end show whether the press counted as a click.
    ASSERT_TRUE(viewer->setRowSelected(3, true));
    // The keys stay held for the rest of the test, so the press at the end is a Control click too.
    holdModifiers(UModifier::kCtrl);
    dragRow(3, {hoverOver(2), hoverOver(1), dropOn(1)});
    // The list has exactly one target, so the drop asked for one copy and the hover over the rows
    // asked for none.
    EXPECT_EQ(informer->copiedTo, std::vector<GTreeEntry*>{folder(0)}) << "Bass dropped on Drums as a copy";
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), std::vector<GTreeEntry*>{folder(2)})
        << "the pressed entry went with the drag and stays selected";

    // A Control click without a drag still toggles the entry.
    press(viewer, titleOf(3));
    EXPECT_TRUE(viewer->getTreeSelection()->getEntries().empty());
}

// An entry that cannot be dragged (not editable) starts no drag: a Control press that moves on
// it stays the Control click it is, toggling the entry, and leaves the rest of the selection.
TEST_F(TreeDragTest, AControlDragOnAnEntryThatCannotBeDraggedTogglesItAsAClick)
{
    viewer->setViewerFlag(GTreeViewerBase::kMultiSelect | GTreeViewerBase::kDragAlways, true);
    folder(2)->setFlag(GTreeEntry::kEditable, false);
    // Drums is selected as a witness: it shows that the press on Bass leaves the rest of the
    // selection alone.
    ASSERT_TRUE(viewer->setRowSelected(1, true));
    ASSERT_TRUE(viewer->setRowSelected(3, true));
    holdModifiers(UModifier::kCtrl);
    dragRow(3, {hoverOver(2), hoverOver(1), dropOn(1)});
    EXPECT_TRUE(informer->copiedTo.empty()) << "no drag ran";
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), std::vector<GTreeEntry*>{folder(0)})
        << "Bass toggled off, Drums still selected";

    // The second press finds Bass unselected and so toggles it on. The result has to alternate
    // from press to press, which rules out a press that merely clears the entry.
    dragRow(3, {hoverOver(2), hoverOver(1), dropOn(1)});
    EXPECT_EQ(viewer->getTreeSelection()->getEntries(), (std::vector<GTreeEntry*>{folder(0), folder(2)}))
        << "Bass toggled on again beside Drums";
}

TEST_F(TreeDragTest, AnInformerThatForbidsDraggingKeepsThePressAClick)
{
    // The drag is switched off in the informer here, not on the entry: Bass itself is still
    // editable.
    informer->setInformerFlags(informer->getInformerFlags() | 0x4);
    GTreeEntry* bass = folder(2);
    // The press selects and then follows the pointer as a selection does: no drag.
    press(viewer, titleOf(3), {moveTo(viewer, titleOf(1))});
    EXPECT_EQ(bass->getParentEntry(), tree->getRoot());
    EXPECT_EQ(informer->ownMoves, 0);
    EXPECT_EQ(viewer->getFocus(), folder(0)) << "the selection followed the pointer instead";
}

TEST_F(TreeDragTest, CopyAndPasteGoThroughTheClipboardWhereTheInformerAllowsThem)
{
    IPtr<Item> take = IPtr<Item>::adopt(new Item(u"Take"));
    // The title is empty, so the one shown comes from the informer. The new entry goes behind the
    // folders, and indexes 0 to 2 still name them.
    GTreeEntry* taken = tree->getRoot()->addSubEntry(tree.get(), ConstString(), take.get(), -1);
    ASSERT_NE(taken, nullptr);
    // The commands act on the entry shown and selected here. The same call picks the target before
    // each paste below.
    ASSERT_TRUE(viewer->showEntry(taken, false, true, true));
    EXPECT_EQ(command("CanInterpret", "Copy"), -1) << "the informer does not offer copying";
    // The same query answered -1 just before, so the added flags are what makes copying available.
    informer->setInformerFlags(informer->getInformerFlags() | 0x20 | 0x40);
    EXPECT_EQ(command("CanInterpret", "Copy"), 1);
    EXPECT_EQ(command("Interpret", "Copy"), 1);
    // The clipboard hands back the very object, which is why the paste below can be checked by
    // pointer as well.
    EXPECT_EQ(getClipboardObject(nullptr), take.get());

    ASSERT_TRUE(viewer->showEntry(folder(2), false, true, true));
    EXPECT_EQ(command("CanInterpret", "Paste"), 1);
    EXPECT_EQ(command("Interpret", "Paste"), 1);
    ASSERT_EQ(folder(2)->countSubEntries(), 1);
    EXPECT_EQ(folder(2)->getSubEntry(0)->getObject(), take.get());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(folder(2)->countSubEntries(), 0);

    // "Locked" takes nothing: pasting there is refused.
    ASSERT_TRUE(viewer->showEntry(folder(1), false, true, true));
    // The two refusals differ: the query answers -1, while carrying out the command answers 0.
    EXPECT_EQ(command("CanInterpret", "Paste"), -1);
    EXPECT_EQ(command("Interpret", "Paste"), 0);
    // Empties the clipboard, so that nothing from this test is left in it.
    copyObjectToClipboard(nullptr);
}

TEST_F(TreeDragTest, RenameAndDeleteCommandsActOnTheFocusAndTheSelection)
{
    ASSERT_TRUE(viewer->showEntry(folder(0), false, true, true));
    EXPECT_EQ(command("CanInterpret", "Rename"), 1);
    EXPECT_EQ(viewer->getEditControl(), nullptr) << "the query opens no field";
    EXPECT_EQ(command("Interpret", "Rename"), 1);
    EXPECT_NE(viewer->getEditControl(), nullptr);
    // Closes the field before the deletions, so the commands below do not meet an open rename.
    viewer->setEditControl(nullptr);

    // The informer deletes itself (1): the entries stay for it to remove.
    informer->deleteAnswer = 1;
    IPtr<Item> take = IPtr<Item>::adopt(new Item(u"Take"));
    GTreeEntry* taken = tree->getRoot()->addSubEntry(tree.get(), ConstString(), take.get(), -1);
    ASSERT_TRUE(viewer->showEntry(taken, false, true, true));
    EXPECT_EQ(command("Interpret", "Delete"), 1);
    EXPECT_EQ(informer->deleted, 1);
    // Three folders plus "Take" make 4: the informer answered 1, so the viewer left the entry in
    // place.
    EXPECT_EQ(tree->getRoot()->countSubEntries(), 4);
    EXPECT_EQ(viewer->getTreeSelection()->count(), 1) << "a row is selected again";
    // 0: the viewer removes them, undoably.
    informer->deleteAnswer = 0;
    // Selects "Take" again, because after the first command the test only knows that some row is
    // selected.
    ASSERT_TRUE(viewer->showEntry(taken, false, true, true));
    EXPECT_EQ(command("Interpret", "Delete"), 1);
    EXPECT_EQ(tree->getRoot()->countSubEntries(), 3);
}

TEST_F(TreeDragTest, TheUndoStepsOfMovesInsertsAndRemovalsBearTheirTranslatedTitles)
{
    const TestLanguage language({{u"Move", u"Verschieben"}, {u"Insert", u"Einf\u00fcgen"}, {u"Remove", u"Entfernen"}});
    // If the translations were not in place, the title checks below would fail for a reason that
    // has nothing to do with the undo steps.
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    auto undoTitle = [this] {
        GAction* action = history->getUndoAction();
        return action ? std::u16string(String(action->getTitle()).text16()) : std::u16string(u"<none>");
    };

    GTreeEntry* bass = folder(2);
    dragRow(3, {hoverOver(2), hoverOver(1), dropOn(1)});
    ASSERT_EQ(bass->getParentEntry(), folder(0));
    EXPECT_EQ(undoTitle(), u"Verschieben") << "a drag onto a folder";

    IPtr<Item> loop = IPtr<Item>::adopt(new Item(u"Loop"));
    IPtr<UDragPack> pack = packOf(loop.get());
    // Bass is now inside Drums, but Drums is still row 1, so the point still names the intended
    // target.
    ASSERT_TRUE(viewer->dragOver(titleOf(1), pack.get()));
    ASSERT_EQ(viewer->drop(titleOf(1), pack.get()), 2);
    EXPECT_EQ(undoTitle(), u"Einf\u00fcgen") << "a drop from elsewhere";

    // "Locked" keeps index 1 because Bass stood behind it. Deleting it leaves Drums alone under
    // the root.
    ASSERT_TRUE(viewer->showEntry(folder(1), false, true, true));
    ASSERT_EQ(command("Interpret", "Delete"), 1);
    ASSERT_EQ(tree->getRoot()->countSubEntries(), 1);
    EXPECT_EQ(undoTitle(), u"Entfernen") << "a removal";
}

TEST_F(TreeDragTest, WithHoverFeedbackTheInformerFollowsThePointer)
{
    display().injectMouseMove(toScreen(viewer, titleOf(1)));
    EXPECT_TRUE(informer->hovers.empty()) << "no hover feedback asked";
    // The same rows in a viewer that asks for hover feedback, in the plain viewer's place.
    ASSERT_TRUE(window_->removeView(viewer));
    // Removing the view from the window left this reference with the test. From here titleOf
    // cannot be used, as it reads the fixture's viewer, so the points below come from the new
    // viewer's own rows.
    viewer->release();
    viewer = nullptr;
    IPtr<GTreeViewer> hovering = IPtr<GTreeViewer>::adopt(
        new GTreeViewer(URect(0, 0, 300, 180), informer.get(), GTreeViewerBase::kHoverFeedback));
    // One reference is for the window and one for the local pointer, so both can let go
    // independently.
    hovering->addRef();
    show(hovering.get());
    // The first move enters the viewer, the next ones move over it.
    display().injectMouseMove(toScreen(hovering.get(), UPoint(50, hovering->rowTop(2) + 8)));
    display().injectMouseMove(toScreen(hovering.get(), UPoint(60, hovering->rowTop(2) + 8)));
    ASSERT_FALSE(informer->hovers.empty());
    EXPECT_EQ(informer->hovers.back(), (std::pair<GTreeEntry*, int32_t>{folder(1), 2}));
    // The tree has rows 0 to 3, so the top of row 9 lies below them all and the informer is told
    // of no entry and row -1.
    display().injectMouseMove(toScreen(hovering.get(), UPoint(60, hovering->rowTop(9))));
    EXPECT_EQ(informer->hovers.back(), (std::pair<GTreeEntry*, int32_t>{nullptr, -1})) << "beside the rows";
    display().injectMouseMove(Point(kWindowLeft + 500, kWindowTop + 500));
    EXPECT_EQ(informer->hovers.back(), (std::pair<GTreeEntry*, int32_t>{nullptr, -1})) << "out of the viewer";
}

TEST_F(TreeDragTest, EscapeClosesAListThatPoppedUpAndIsNoKeyElsewhere)
{
    const UKeyCode escape(0, UKeyType::kEscape, 0);
    // False means the key was not used. The same key on the same kind of view gives true below, so
    // what differs is the window it sits in.
    EXPECT_FALSE(viewer->keyDown(escape)) << "an ordinary window leaves Escape to others";
    EXPECT_TRUE(viewer->getWindow()->isOpen());

    // The popup's own reference goes when it closes.
    auto* popup = new UPopupWindow(URect(400, 100, 700, 300), 0, ConstString("list"));
    // Takes a reference of its own, so that isOpen can still be asked after the popup has closed
    // and dropped its own.
    IPtr<UPopupWindow> held(popup);
    auto* list = new GTreeViewer(URect(0, 0, 300, 200), informer.get(), 0);
    popup->addView(list);
    ASSERT_TRUE(popup->show());
    // Needed for the test to mean anything: otherwise the popup could close without the list
    // having a part in it.
    ASSERT_FALSE(popup->closesOnEscape()) << "the list closes it, not the popup's own Escape";
    EXPECT_TRUE(list->keyDown(escape));
    // The popup does not have to be closed when keyDown returns, so pending work is run before the
    // check.
    controller().pumpUntilIdle();
    controller().flushDeferred();
    EXPECT_FALSE(popup->isOpen());
}

TEST_F(TreeDragTest, ARightClickSelectsTheRowUnderItBeforeTheContextMenu)
{
    // Starts with the focus on Drums, so that a change to Bass can be seen.
    ASSERT_TRUE(viewer->showEntry(folder(0), false, true, true));
    auto message = IPtr<FMessage>::adopt(new FMessage("ContextMenu"));
    message->setObject("Where", new UPoint(titleOf(3)), true);
    controller().setLastClick(toScreen(viewer, titleOf(3)), OsButton::kLeft);
    EXPECT_EQ(viewer->notify(message.get()), 0);
    EXPECT_EQ(viewer->getFocus(), folder(0)) << "only after a right click";
    // The same message is sent again. With the right button as the last click the viewer now
    // selects the row, yet it still answers 0 so that others go on to build the menu.
    controller().setLastClick(UPoint(titleOf(3).x, titleOf(3).y + 100), OsButton::kRight);
    EXPECT_EQ(viewer->notify(message.get()), 0) << "the menu is built by others";
    EXPECT_EQ(viewer->getFocus(), folder(2));
    EXPECT_TRUE(viewer->hasFocus());
}

} // namespace
} // namespace vorn
