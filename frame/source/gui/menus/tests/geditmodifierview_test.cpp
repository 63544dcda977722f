// Tests of the "Tool Modifiers" page driven as a user drives it: choosing a category shows its
// actions, the display follows the modifier keys held, Assign stores the held combination in the
// working copy, a combination another action holds is taken only after "Overwrite", and applying
// the edit reaches the program-wide pool.
#include "gui/menus/geditmodifiers.h"

#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/controls/utextdisplay.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;

// Drives the modifier page through injected mouse and key input and checks the lists, the display
// and the codes behind them. Clicks go in at once, while posted keys stay queued until something
// pumps events, which lets a test lay down the answer to a modal question before the click that
// raises it. Edits land in the preference's working copy and reach the shared pool on applyEdit.
// Held modifiers count for the page once an idle pass has read them, so tests call onIdle after
// changing them.
constexpr uint8_t kVkControl = 0x11;
const char* const kCategory = "Page Test Tools";

// The program-wide pool holds a test category: Copy = Ctrl, Move = none, Split = Shift.
GEditModifiers* testCategory()
{
    // The pool outlives each test, and a test that applies its edit leaves changed codes behind,
    // such as Move on 4. The category is therefore reused if present, and its three codes are set
    // again on every call.
    GEditModifierPool* pool = GEditModifierPool::instance();
    GEditModifiers* category = pool->findCategory(ConstString(kCategory));
    if (!category) {
        category = new GEditModifiers(ConstString(kCategory));
        pool->addCategory(category);
    }
    category->addAction(ConstString("Copy"), 4);
    category->addAction(ConstString("Move"), 0);
    category->addAction(ConstString("Split"), 1);
    return category;
}

// Finds the index by name so that tests need not assume an order of the actions. The same index
// serves as the row in the action list and for getModifierAt; -1 means the name is not there.
int32_t actionRow(const GEditModifiers& category, const char* action)
{
    for (int32_t i = 0; i < category.countActions(); ++i)
        if (category.getActionName(i).compare(ConstString(action)) == 0)
            return i;
    return -1;
}

// The real loop, whose yield releases a held button as the user lets go: a list follows a held
// button in a loop of its own until it is released.
class ReleasingLoop : public UEventLoop
{
public:
    void yieldPump() override
    {
        // The release is injected before the real pump runs, so the loop that waits for it sees it
        // in this same pass. With no button held this is the plain loop.
        auto& display = static_cast<HeadlessDisplay&>(OsDisplay::instance());
        if (display.mouseButtons() != 0)
            display.injectMouseButton(display.mousePosition(), OsButton::kLeft, false);
        UEventLoop::yieldPump();
    }
};

// The page of a new preference in a shown window at screen (100, 200), 500 x 400. Posted input
// waits for the question's modal run.
class ModifierPageTest : public controllertest::ControllerTest
{
protected:
    ModifierPageTest() : ControllerTest(std::make_unique<ReleasingLoop>()) {}

    void SetUp() override
    {
        program = testCategory();
        window = new UWindow(URect(100, 200, 600, 600), ConstString("preferences"));
        preference = IPtr<GEditModifierPreference>::adopt(new GEditModifierPreference(u"Tool Modifiers"));
        // Creating the editor also begins the edit: the tests find a working copy without calling
        // beginEdit.
        page = static_cast<GEditModifierView*>(preference->createEditor(URect(0, 0, 300, 400)));
        ASSERT_NE(page, nullptr);
        window->addView(page);
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        // Some tests have already ended the edit, so endEdit runs a second time here and has to
        // cope with that.
        preference->endEdit();
        window->release();
        controller().flushDeferred();
    }

    // A click at the middle of the view or of a point of it, delivered at once.
    void clickAt(UView* view, UPoint local)
    {
        // Converts the point in two steps, view to window in place and then window to screen,
        // because the display takes screen positions.
        view->localToWindow(local);
        const Point screen = view->getWindow()->clientToScreen(Point(local.x, local.y));
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        // If the press started a list's own loop, ReleasingLoop has already let the button go, and
        // a second release would be a stray event. A view that does not loop still needs its
        // release here.
        if (display().mouseButtons() != 0)
            display().injectMouseButton(screen, OsButton::kLeft, false);
        controller().flushDeferred();
    }
    void clickRow(UMatrixView* list, int32_t row)
    {
        URect cell;
        // A fatal assertion in a helper leaves just the helper, so after a failure here the
        // calling test goes on without the click.
        ASSERT_TRUE(list->getMatrixClient()->getCellRect(0, row, cell));
        clickAt(list->getMatrixClient(), UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    }
    void chooseTestCategory()
    {
        // The position of the name in the category value is also its row in the category list. It
        // is looked up because the pool may hold other categories.
        const int32_t row = page->getCategoryValue()->indexOf(String(kCategory).text16());
        ASSERT_GE(row, 0);
        clickRow(page->getCategoryList(), row);
    }
    GEditModifiers* workingCategory()
    {
        return preference->getWorkingCopy()->findCategory(ConstString(kCategory));
    }
    // Holds Ctrl as the user does; the page reads it at idle.
    void holdControl()
    {
        display().injectKey(kVkControl, true);
        // The key event and the modifier state are separate inputs of the test setup, so both are
        // set; the code 4 is what getLastCode gives after the idle pass.
        controller().setModifiers(4);
        UDesktop::instance()->onIdle();
    }
    void pressKey(uint8_t virtualKey)
    {
        display().postKey(virtualKey, true);
        display().postKey(virtualKey, false);
    }
    // The release of Ctrl and the answer wait for the question's modal run.
    void answerAfterRelease(uint8_t key)
    {
        // The state changes at once, but the tests make no idle pass before the click, so Assign
        // still works with the 4 that holdControl had the page read. Three events are left in the
        // queue: Ctrl up, then the key down and up.
        controller().setModifiers(0);
        display().postKey(kVkControl, false);
        pressKey(key);
    }
    std::u16string displayText()
    {
        String text;
        page->getModifierDisplay()->getValue()->toString(text);
        // An empty value is answered without touching text16, so no string is built from the
        // pointer of an empty text.
        return text.isEmpty() ? std::u16string() : std::u16string(text.text16());
    }

    GEditModifiers* program = nullptr;
    UWindow* window = nullptr;
    IPtr<GEditModifierPreference> preference;
    GEditModifierView* page = nullptr;
};

TEST_F(ModifierPageTest, PageListsTheCategoriesAndShowsTheChosenOnesActions)
{
    EXPECT_GE(page->getFrameRect().getWidth(), GEditModifierView::kMinimumWidth);
    EXPECT_EQ(preference->getEditorView(), page);
    GEditModifierPool* working = preference->getWorkingCopy();
    ASSERT_NE(working, nullptr);
    EXPECT_NE(working, GEditModifierPool::instance());
    // Compared with the pool's own count rather than a fixed number, since other tests may have
    // added categories to it.
    EXPECT_EQ(page->getCategoryList()->getRowCount(), working->countCategories());
    EXPECT_EQ(page->getMatrix()->getCategory(), working->getCategory(0)) << "row 0 is shown first";
    chooseTestCategory();
    EXPECT_EQ(page->getMatrix()->getCategory(), workingCategory());
    EXPECT_EQ(page->getActionList()->getRowCount(), 3);
    EXPECT_EQ(page->getActionList()->getFocusRow(), 0);
}

TEST_F(ModifierPageTest, DisplayFollowsTheHeldModifiers)
{
    holdControl();
    EXPECT_EQ(page->getLastCode(), 4u);
    EXPECT_EQ(displayText(), u"Ctrl");
    // The code 5 reads "Ctrl+Shift", so the names do not follow the size of the codes. With
    // nothing held the display is empty, unlike the stored text, which is "none".
    controller().setModifiers(4 | 1);
    UDesktop::instance()->onIdle();
    EXPECT_EQ(displayText(), u"Ctrl+Shift");
    controller().setModifiers(0);
    display().injectKey(kVkControl, false);
    UDesktop::instance()->onIdle();
    EXPECT_EQ(displayText(), u"");
}

TEST_F(ModifierPageTest, AssignWithCtrlHeldAsksAndOverwriteMovesTheCombination)
{
    chooseTestCategory();
    GEditModifiers* category = workingCategory();
    const int32_t move = actionRow(*category, "Move");
    const int32_t copy = actionRow(*category, "Copy");
    // The row is chosen before Ctrl goes down, so this click is a plain one.
    clickRow(page->getActionList(), move);
    ASSERT_EQ(page->getActionList()->getFocusRow(), move);
    holdControl();
    // The answer must be queued before the click, because the click does not return until the
    // question is closed.
    answerAfterRelease(kVkReturn);
    clickAt(page->getAssignButton(), UPoint(page->getAssignButton()->getWidth() / 2, page->getAssignButton()->getHeight() / 2));
    // All three queued events are gone, which shows that a modal run took them. Move then has the
    // 4 and Copy drops to 0, so the category is left without a conflict.
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was asked and answered";
    EXPECT_EQ(category->getModifierAt(move), 4u);
    EXPECT_EQ(category->getModifierAt(copy), 0u) << "the other action lost the combination";
    EXPECT_EQ(program->getModifier(ConstString("Move")), 0u) << "only the working copy changed";
    preference->applyEdit();
    EXPECT_EQ(program->getModifier(ConstString("Move")), 4u);
    EXPECT_EQ(program->getModifier(ConstString("Copy")), 0u);
}

TEST_F(ModifierPageTest, CancelledQuestionAssignsNothing)
{
    chooseTestCategory();
    GEditModifiers* category = workingCategory();
    const int32_t move = actionRow(*category, "Move");
    const int32_t copy = actionRow(*category, "Copy");
    clickRow(page->getActionList(), move);
    holdControl();
    // Same path as above, but Escape closes the question: Move stays at 0 and Copy keeps its 4.
    answerAfterRelease(kVkEscape);
    clickAt(page->getAssignButton(), UPoint(5, 5));
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(category->getModifierAt(move), 0u);
    EXPECT_EQ(category->getModifierAt(copy), 4u);
}

TEST_F(ModifierPageTest, AssignWithoutModifiersClearsWithoutAsking)
{
    chooseTestCategory();
    GEditModifiers* category = workingCategory();
    const int32_t copy = actionRow(*category, "Copy");
    clickRow(page->getActionList(), copy);
    // Has the page read the empty modifier state, so that Assign works with the code 0.
    UDesktop::instance()->onIdle();
    ASSERT_EQ(page->getLastCode(), 0u);
    pressKey(kVkEscape);
    clickAt(page->getAssignButton(), UPoint(5, 5));
    // The Escape press and release are still queued, so no modal run pumped them. Move is on 0 as
    // well, but equal zero codes are no conflict and raise no question.
    EXPECT_EQ(display().countPendingEvents(), 2) << "no question took the key";
    EXPECT_EQ(category->getModifierAt(copy), 0u);
}

TEST_F(ModifierPageTest, FreeCombinationIsAssignedAtOnce)
{
    chooseTestCategory();
    GEditModifiers* category = workingCategory();
    const int32_t move = actionRow(*category, "Move");
    clickRow(page->getActionList(), move);
    display().injectKey(kVkControl, true);
    // The code 6 contains Copy's 4 but does not equal it, and a conflict needs equal codes. No
    // answer is queued here because no question is expected.
    controller().setModifiers(4 | 2);
    UDesktop::instance()->onIdle();
    clickAt(page->getAssignButton(), UPoint(5, 5));
    controller().setModifiers(0);
    display().injectKey(kVkControl, false);
    EXPECT_EQ(category->getModifierAt(move), 6u);
    EXPECT_FALSE(category->hasConflict());
}

TEST_F(ModifierPageTest, EndingTheEditForgetsThePageWhichKeepsItsPool)
{
    chooseTestCategory();
    GEditModifiers* category = workingCategory();
    preference->endEdit();
    EXPECT_EQ(preference->getWorkingCopy(), nullptr);
    EXPECT_EQ(preference->getEditorView(), nullptr);
    // The preference has dropped its working copy, yet the raw category pointer is still good
    // because the page holds the pool itself.
    EXPECT_EQ(page->getPool()->findCategory(ConstString(kCategory)), category) << "the open page keeps its pool";
    EXPECT_EQ(page->getMatrix()->getCategory(), category);
}

TEST_F(ModifierPageTest, PreferenceManagerMakesThePageOfAPagePreference)
{
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    auto* tools = new GEditModifierPreference(u"Tool Modifiers");
    // Paths are arrays of names ended by a null pointer. The page's path is the folder's path
    // followed by the preference's title.
    const char16_t* const folder[] = {u"Editing", nullptr};
    ASSERT_TRUE(manager->addPreference(tools, folder, nullptr, false));
    const char16_t* const path[] = {u"Editing", u"Tool Modifiers", nullptr};
    // The page comes back with a reference for the caller, which adopt takes over. The width asked
    // for, 200, is raised to kMinimumWidth.
    IPtr<UView> made = IPtr<UView>::adopt(manager->createPage(path, URect(0, 0, 200, 300)));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("GEditModifierView", true));
    EXPECT_EQ(made->getFrameRect().getWidth(), GEditModifierView::kMinimumWidth);
    EXPECT_TRUE(tools->isEditing());
    EXPECT_NE(tools->getWorkingCopy(), nullptr);
    EXPECT_EQ(manager->createPage(folder, URect(0, 0, 200, 300)), nullptr) << "a folder has no page";
    const char16_t* const missing[] = {u"Editing", u"Nothing", nullptr};
    EXPECT_EQ(manager->createPage(missing, URect(0, 0, 200, 300)), nullptr);
    // createPage began this edit, and the fixture's TearDown ends the edit of its own preference
    // alone, so it has to be ended here.
    tools->endEdit();
}

} // namespace
} // namespace vorn
