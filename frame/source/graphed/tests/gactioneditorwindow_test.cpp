// Tests of the Edit History window on the headless display: one panel per history built from
// the window's template, its list of actions clicked and dragged with the mouse, the details
// edited in place, the execution line drawn, and the command "Edit"/"History".
#include "graphed/gactioneditor.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/gactionbranchview.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/gaction.h"
#include "gui/menus/tests/actiontesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollview.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using actiontest::Document;

// Searches depth first, the view itself before its children, and returns the first match. A null
// view also gives null, so a null result alone doesn't tell a missing view from a missing window.
UView* findNamed(UView* view, const char* name)
{
    if (!view)
        return nullptr;
    if (String(view->getName()).compare(ConstString(name)) == 0)
        return view;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (UView* found = findNamed(child, name))
            return found;
    return nullptr;
}

// The type is checked before the cast, and a control without a value is passed over. Views that
// don't match are still searched inside, since a tagged control may lie at any depth.
UView* findTagged(UView* view, int32_t tag)
{
    if (!view)
        return nullptr;
    if (view->isTypeOf("UControl", true) && static_cast<UControl*>(view)->getValue() &&
        static_cast<UControl*>(view)->getValue()->getTag() == tag)
        return view;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (UView* found = findTagged(child, tag))
            return found;
    return nullptr;
}

// The tests open real windows on the fake display, so the fixture must undo what they leave in
// shared objects: the desktop's windows, the branch option and the skin description of the global
// wizard.
class EditHistoryWindow : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        setUndoBranches(false);
        UIWizard* global = UIWizard::getGlobal();
        ASSERT_NE(global, nullptr);
        // The reference taken here keeps the earlier description alive while the test's own stands
        // in its place. TearDown puts it back before giving that reference up.
        previous_ = global->getDescription();
        if (previous_)
            previous_->addRef();
        // The description starts without templates, so a template found in it later was put there
        // by opening the window.
        const char* empty = "<skin><templates/></skin>";
        UIDescriptionParser parser(empty, int32_t(std::strlen(empty)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        global->setDescription(description);
        // Gives up the reference held by this method once the wizard has the description.
        description->release();
    }
    // Cancelling a window can change the desktop's list, so the loop runs over a copy of it. The
    // windows go first, while the description they were built from is still in place.
    void TearDown() override
    {
        // The panels live while open: cancelling them lets them go.
        for (UWindow* window : std::vector<UWindow*>(UDesktop::instance()->getWindows()))
            window->cancel();
        setUndoBranches(false);
        UIWizard::getGlobal()->setDescription(previous_);
        if (previous_)
            previous_->release();
    }
    void record(int cell = 1)
    {
        // Without the gap, quick edits of the same cell would merge and the list would have fewer
        // rows than calls.
        clock.advance(1000);
        IPtr<GAction> action = IPtr<GAction>::adopt(actiontest::newCellAction(document, cell, ++counter));
        ASSERT_TRUE(history->performAction(action));
    }
    // Looked up anew at each call and never stored, because the tests close the window and change
    // its contents. It gives null once no window shows this history.
    UWindow* window() const { return UDesktop::instance()->findWindowByModel("UWindow", history); }
    // The cast relies on the view named "matrix" in the window's template being a UMatrixView. The
    // view is looked up again each time, as its window may have been replaced.
    UMatrixView* matrix() const
    {
        UWindow* open = window();
        return open ? static_cast<UMatrixView*>(findNamed(open, "matrix")) : nullptr;
    }
    GActionProcessorDef* rows() const
    {
        UMatrixView* view = matrix();
        return view ? static_cast<GActionProcessorDef*>(view->getDefinition()) : nullptr;
    }
    // The screen point in the middle of a cell of the list.
    Point cellPoint(int32_t columnPosition, int32_t row) const
    {
        // The cell's rectangle is in the coordinates of the matrix client, so its middle goes
        // first to window and then to screen coordinates, which is what the display's mouse events
        // take. A cell from 10 to 30 gives 20.
        URect cell;
        EXPECT_TRUE(matrix()->getCellRect(columnPosition, row, cell));
        UPoint point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        UMatrixClient* client = matrix()->getMatrixClient();
        client->localToWindow(point);
        return client->getWindow()->clientToScreen(Point(point.x, point.y));
    }
    void pump()
    {
        // Ends when the queue is empty, and after 50 events at the latest, so events that keep
        // causing new ones can't hang the test.
        for (int i = 0; i < 50 && display().countPendingEvents() > 0; ++i)
            controller().processOne();
    }
    int32_t undoneCount() const
    {
        int32_t undone = 0;
        // The extra row below the last action has no action, and that null ends the loop. Every
        // state other than done counts as undone.
        for (int32_t row = 0; rows()->getRowAction(row); ++row)
            if (rows()->getRowAction(row)->getState() != kActionDone)
                ++undone;
        return undone;
    }

    actiontest::InstalledClock clock;
    IPtr<GActionProcessor> history = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    Document document{};
    int counter = 0;
    UIDescription* previous_ = nullptr;
};

TEST_F(EditHistoryWindow, OpensOnePanelPerHistory)
{
    record();
    record();
    record();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    UWindow* open = window();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->getWindowKind(), 1) << "a panel";
    EXPECT_EQ(std::string(String(open->getTitle()).text8()), "Edit History");
    ASSERT_NE(matrix(), nullptr);
    EXPECT_EQ(matrix()->getRowCount(), 4) << "one row more than there are actions";
    EXPECT_EQ(findNamed(open, "branches"), nullptr) << "no branch panel while branches are off";
    EXPECT_NE(UIWizard::getGlobal()->getDescription()->findTemplate("UndoRedoDialog"), nullptr)
        << "the template stays in the description";

    // The number of windows is compared before and after, so the second call is shown to reuse the
    // open window, while a different history, even an empty one, adds exactly one.
    const size_t windows = UDesktop::instance()->getWindows().size();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    EXPECT_EQ(UDesktop::instance()->getWindows().size(), windows) << "the open window is brought to the front";

    IPtr<GActionProcessor> other = IPtr<GActionProcessor>::adopt(new GActionProcessor());
    ASSERT_TRUE(openEditHistory(other, nullptr));
    EXPECT_EQ(UDesktop::instance()->getWindows().size(), windows + 1) << "another history gets its own";
}

TEST_F(EditHistoryWindow, WithBranchesEnabledTheBranchPanelIsBuilt)
{
    // Switched on before opening, so the panel is there from the start. The next test covers
    // switching it while the window is open.
    setUndoBranches(true);
    record();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    UView* branches = findNamed(window(), "branches");
    ASSERT_NE(branches, nullptr);
    // The type is asserted before the cast: the named view is the scroll view, and the branch view
    // is its content.
    ASSERT_TRUE(branches->isTypeOf("UScrollView", true));
    UView* content = static_cast<UScrollView*>(branches)->getContent();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isTypeOf("GActionBranchView", true));
    EXPECT_NE(findTagged(window(), GActionProcessorController::kActivateSelected), nullptr);
    EXPECT_NE(findTagged(window(), GActionProcessorController::kRemoveInactive), nullptr);
}

TEST_F(EditHistoryWindow, TheBranchPanelFollowsTheSwitchWhileTheWindowIsOpen)
{
    record();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    ASSERT_EQ(findNamed(window(), "branches"), nullptr);
    FUnknown* owner = window()->getController();
    ASSERT_NE(owner, nullptr);
    // The cast goes by way of CmObject, and the type name is checked on the next line before any
    // value is asked for.
    auto* values = static_cast<GActionProcessorController*>(static_cast<CmObject*>(owner));
    ASSERT_TRUE(values->isTypeOf("GActionProcessorController", true));
    UValue* value = values->getValueByName("branchesEnabled");
    ASSERT_NE(value, nullptr);
    // The height without the panel, which the window must have again, to the pixel, after the
    // panel has come and gone.
    const int32_t closedHeight = window()->getHeight();

    value->editInt(1);
    // Deferred work is run before the window is looked at, both here and after switching off, so
    // the checks see the finished layout.
    controller().flushDeferred();
    EXPECT_TRUE(getUndoBranches());
    EXPECT_NE(findNamed(window(), "branches"), nullptr);
    EXPECT_NE(findTagged(window(), GActionProcessorController::kRemoveInactive), nullptr);
    EXPECT_GT(window()->getHeight(), closedHeight) << "the window grows by the panel";

    value->editInt(0);
    // Only one action was recorded, so there is no second branch to lose and the option goes off
    // without a question that would wait for a key.
    controller().flushDeferred();
    EXPECT_FALSE(getUndoBranches()) << "no history had branches: no question";
    EXPECT_EQ(findNamed(window(), "branches"), nullptr);
    EXPECT_EQ(window()->getHeight(), closedHeight);
}

TEST_F(EditHistoryWindow, ClickingAndDraggingInTheListMovesTheLine)
{
    record();
    record();
    record();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    ASSERT_NE(matrix(), nullptr);

    display().postMouseMove(cellPoint(1, 0));
    display().postMouseButton(cellPoint(1, 0), OsButton::kLeft, true);
    display().postMouseButton(cellPoint(1, 0), OsButton::kLeft, false);
    pump();
    EXPECT_EQ(undoneCount(), 3) << "the first row: everything undone";
    EXPECT_EQ(rows()->getExecutionRow(), -1);

    // Pressed on the second row and dragged to the row after the last action.
    display().postMouseMove(cellPoint(1, 1));
    display().postMouseButton(cellPoint(1, 1), OsButton::kLeft, true);
    display().postMouseMove(cellPoint(1, 2));
    display().postMouseMove(cellPoint(1, 3));
    display().postMouseButton(cellPoint(1, 3), OsButton::kLeft, false);
    pump();
    EXPECT_EQ(undoneCount(), 0) << "the drag redid everything";
    EXPECT_EQ(rows()->getExecutionRow(), 2);
}

TEST_F(EditHistoryWindow, ADoubleClickInDetailsEditsTheDescriptionInPlace)
{
    record();
    record();
    ASSERT_TRUE(openEditHistory(history, nullptr));
    ASSERT_NE(matrix(), nullptr);
    const Point details = cellPoint(4, 0);
    display().postMouseMove(details);
    // Two press and release pairs at one point, with no advance of the clock between them, make
    // the double click.
    for (int i = 0; i < 2; ++i) {
        display().postMouseButton(details, OsButton::kLeft, true);
        display().postMouseButton(details, OsButton::kLeft, false);
    }
    pump();
    ASSERT_NE(matrix()->getEditControl(), nullptr) << "the editor opened";
    // The clicks fall on row 0, where a click in column 1 undoes everything. In the details column
    // the line must stay where it is.
    EXPECT_EQ(undoneCount(), 0) << "the double click moved no line";
    // The virtual key code of a letter is the ASCII code of its capital, so with capitals one char
    // serves as both key and text.
    for (char c : std::string("NOTE"))
        pressKey(uint8_t(c), char32_t(c));
    // Return closes the edit and stores the text, which is then read from the action itself and
    // not from the cell.
    pressKey(shelltest::kVkReturn);
    pump();
    String text;
    rows()->getRowAction(0)->getDescription(text);
    EXPECT_EQ(std::string(text.text8()), "NOTE");
}

TEST_F(EditHistoryWindow, TheExecutionLineIsDrawnBetweenTheDoneAndTheUndoneRows)
{
    record();
    record();
    // Leaves row 0 done and row 1 undone, so the line belongs at the bottom of row 0.
    ASSERT_TRUE(history->undo());
    ASSERT_TRUE(openEditHistory(history, nullptr));
    UWindow* open = window();
    ASSERT_NE(open, nullptr);
    controller().flushDeferred();
    open->redraw();
    // The same spot at the foot of a cell: on the line below the done row, off it two rows lower.
    auto foot = [&](int32_t row) {
        URect cell;
        EXPECT_TRUE(matrix()->getCellRect(2, row, cell));
        // A point just inside the lower right corner of the cell, on its last row of pixels, where
        // the line is expected.
        UPoint at(cell.right - 4, cell.bottom - 1);
        matrix()->getMatrixClient()->localToWindow(at);
        return painttest::windowPixel(open, at.x, at.y);
    };
    EXPECT_EQ(foot(0), 0x3060C0u);
    // Row 2 is sampled at the same place within its cell, so a match at row 0 comes from the line
    // and not from something drawn at the foot of every cell.
    EXPECT_NE(foot(2), 0x3060C0u)
        << "the line lies along the bottom of the last done row";
}

TEST_F(EditHistoryWindow, TheEditCommandOpensTheWindowOfTheCurrentHistory)
{
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    // The command names no history. The application's current processor decides which one is
    // shown, and window() finds the window by that same history.
    application->setCurrentProcessor(history);
    IPtr<GAction> request = IPtr<GAction>::adopt(new GAction("Edit", "History"));
    // The first message only asks whether the command is known; the second carries it out. Each is
    // answered with 1.
    FMessage ask("CanInterpret");
    ask.setObject("Action", request, false);
    EXPECT_EQ(application->notify(&ask), 1);
    FMessage run("Interpret");
    run.setObject("Action", request, false);
    EXPECT_EQ(application->notify(&run), 1);
    EXPECT_NE(window(), nullptr);
}

TEST_F(EditHistoryWindow, EscapeClosesTheWindowAndLetsItGoWithOrWithoutTheFocusInTheList)
{
    // Both rounds use the same history, so the second also shows that a new window can be opened
    // after the first has gone.
    for (const bool listFocused : {false, true}) {
        record();
        ASSERT_TRUE(openEditHistory(history, nullptr));
        UWindow* open = window();
        ASSERT_NE(open, nullptr);
        open->activate();
        if (listFocused) {
            // With the focus in the list, the matrix client is in line for the key, and Escape
            // must still close the window.
            UDesktop::instance()->setFocusView(matrix()->getMatrixClient());
            ASSERT_EQ(UDesktop::instance()->getFocusView(), matrix()->getMatrixClient());
        }
        UKeyCode escape;
        escape.type = UKeyType::kEscape;
        EXPECT_TRUE(controller().keyDown(escape));
        // The close that Escape asks for goes through a posted message, so the window is still to
        // be found until the messages are delivered.
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_EQ(window(), nullptr) << (listFocused ? "with the focus in the list" : "as it opened");
        // Each opening after a close makes a new window: the closed one must not hold on once
        // the idle pass after the close has run.
        controller().idle(false);
        // release returns the count that remains, so taking and giving up one reference reads the
        // count without changing it. The 1 left is the fixture's own pointer.
        history->addRef();
        EXPECT_EQ(history->release(), 1u) << "only the test holds the history";
    }
}

TEST_F(EditHistoryWindow, AClosedWindowGoesAtTheNextIdle)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        ASSERT_TRUE(openEditHistory(history, nullptr));
        // This pointer takes a reference of its own, unlike adopt, so the window can still be
        // examined after it has closed.
        IPtr<UWindow> open(window());
        ASSERT_NE(open.get(), nullptr);
        if (byEscape) {
            open->activate();
            UKeyCode escape;
            escape.type = UKeyType::kEscape;
            EXPECT_TRUE(controller().keyDown(escape));
            FMessenger::instance()->deliverPostedMessages();
        } else {
            EXPECT_TRUE(open->close(true));
        }
        // Closed by either way, the window is no longer open at this point. The idle pass that
        // follows must also cancel it and drop the other references.
        ASSERT_FALSE(open->isOpen());
        controller().idle(false);
        // Left closed but not cancelled, each window opened and closed again would live on with
        // its views until the program ends.
        EXPECT_TRUE(open->isCanceled());
        EXPECT_EQ(open->getRefCount(), 1) << "only this test's hold keeps the window";
    }
}

} // namespace
} // namespace vorn
