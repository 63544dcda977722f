// Tests of the preferences dialog driven as a user drives it: pages picked in the tree, rows
// clicked, Apply, OK, Cancel and Defaults pressed, and what reaches the program and the user
// defaults.
#include "graphed/gpreferenceeditor.h"

#include "collect/fmessage.h"
#include "graphed/gapp.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/uviewfilter.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/preferences/ucrosshairpreference.h"
#include "gui/ucrosshair.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/umodaldialog.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetlist.h"
#include "storage/tests/settingssandbox.h"
#include "gui/values/upresetlistvalue.h"
#include "collect/fattributes.h"

#include "freshprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using shelltest::kVkEscape;
using shelltest::ShellTest;

// Fills a fresh preference manager with check boxes or pages of fixed size, opens the dialog on it
// and feeds it input, then compares the program's settings, the edit copies and the default pool.
// A Setting plays the program's side, and linkTo joins it to a preference in both directions.
// Clicks on tree rows are only posted; they take effect in pump, and finish then ends the dialog.
// Values and window sizes kept in the pool outlast a dialog, so the fixture clears its own. The
// last test runs the dialog modally in a process of its own.
constexpr const char* kSection = "PreferenceEditorTest";

// A setting of the program that the preferences edit.
struct Setting
{
    int32_t value = 0;
    // Counts the writes coming from the preference only. A test changing value directly leaves it
    // alone, so 0 proves that nothing was applied.
    int applied = 0;
};

// Makes the callback that carries values both ways: for kShowSetting the program's number goes
// into the value, for every other reason the value goes into the program and is counted. The
// setting is captured by reference, so the callback must not run once the setting is gone.
GPreferenceValue::ChangeCallback linkTo(Setting& setting)
{
    return [&setting](UValue* value, int32_t reason) {
        if (reason == GPreferenceValue::kShowSetting) {
            value->setInt(setting.value);
        } else {
            setting.value = value->getInt();
            ++setting.applied;
        }
    };
}

// A page preference with a fixed editor of its own size; counts its resets.
class PagePreference : public GPreference
{
public:
    PagePreference(const char16_t* title, const URect& size, uint16_t attachment)
        : GPreference(title), size_(size), attachment_(attachment)
    {
    }
    // Ignores the offered rectangle and takes the size given at construction. That is how a test
    // forces a page larger than the window's page area.
    UView* createEditor(const URect& rect) override
    {
        auto* view = new UView(size_, ConstString("page"));
        view->setAttachment(attachment_);
        return view;
    }
    // Only counts, so a test can tell whether Defaults reached this page without any value being
    // involved.
    void resetToDefault() override { ++resets; }
    int resets = 0;

private:
    URect size_;
    uint16_t attachment_;
};

class PreferenceEditorTest : public ShellTest
{
protected:
    // A click on a tree row waits for a second press as long as the double-click time: the
    // clicks here are single ones, a short wait keeps the tests quick.
    PreferenceEditorTest() : manager_(IPtr<GPreferenceManager>::adopt(new GPreferenceManager))
    {
        // The time read into previousDoubleClickTime_ is still the old one, because default member
        // initializers run before this body.
        display().setDoubleClickTime(20);
    }
    ~PreferenceEditorTest() override
    {
        display().setDoubleClickTime(previousDoubleClickTime_);
        // Values that a test stored under the section would otherwise be there when a later test
        // binds the same keys.
        FDefaultPool::instance().removeSection(kSection, 0);
        clearStoredWindowSizes();
    }
    // Removes the stored size of each dialog opened so far. The names stay in the set, so a test
    // may call this between two dialogs and the destructor still clears what the later one stores.
    void clearStoredWindowSizes()
    {
        for (const std::string& name : windowSections_)
            FDefaultPool::instance().removeSection(name.c_str(), 0);
    }

    GPreferenceManager& manager() { return *manager_; }
    const uint32_t previousDoubleClickTime_ = display().doubleClickTime();
    // The editor keeps its size in the defaults section of its window name: the sections of the
    // editors a test opened go with the test, so a later test opens at the first size again. A
    // dialog that the manager or a command opens, not open below, has its class name as its
    // window name.
    std::set<std::string> windowSections_{"GPreferenceEditor"};

    // A check box in the folder, linked to the setting and kept under the key.
    GPreferenceValue* addCheckBox(const char16_t* folder, const char16_t* title, Setting& setting, const char* key)
    {
        auto* preference = new GPreferenceValue(GPreferenceValue::kCheckBox, title, linkTo(setting), 7, nullptr);
        preference->bind(kSection, key);
        // A path is a list of folder titles ended by null. A folder that is not there yet comes
        // into being with its first preference, which is how "General" and "Editing" arise.
        const char16_t* path[] = {folder, nullptr};
        EXPECT_TRUE(manager().addPreference(preference, path, nullptr, true));
        return preference;
    }
    // The pages "General" (0) and "Editing" (1), a check box on each.
    void addTwoPages(Setting& general, Setting& editing)
    {
        addCheckBox(u"General", u"A", general, "A");
        addCheckBox(u"Editing", u"B", editing, "B");
    }
    // The two pages with the configurations bar, shown on the first.
    IPtr<GPreferenceEditor> openWithPresets(Setting& general, Setting& editing)
    {
        addTwoPages(general, editing);
        // Set before the dialog is opened, so that it is made with the configurations bar.
        manager().setPresetsEnabled(true);
        return open(0);
    }
    // A settings sandbox and the two pages' settings, for the tests that only look at the dialog.
    struct TwoPages
    {
        SettingsSandbox sandbox;
        Setting general;
        Setting editing;
    };
    IPtr<GPreferenceEditor> openWithPresets(TwoPages& pages) { return openWithPresets(pages.general, pages.editing); }
    PagePreference* addPage(const char16_t* folder, const char16_t* title, const URect& size, uint16_t attachment)
    {
        auto* page = new PagePreference(title, size, attachment);
        const char16_t* path[] = {folder, nullptr};
        // Without a folder the path itself is null, and the page becomes an entry at the top level
        // of the tree.
        EXPECT_TRUE(manager().addPreference(page, folder ? path : nullptr, nullptr, true));
        return page;
    }
    // A shown dialog on the page at the index; the test holds a reference.
    IPtr<GPreferenceEditor> open(int32_t focus)
    {
        // An index of -1 asks for the page stored at the last close, and one beyond the last page
        // opens the first. The test's own reference keeps the object usable after a click has
        // closed the dialog, when isOpen and isCanceled are still asked.
        auto* made = new GPreferenceEditor(manager_.get(), focus);
        IPtr<GPreferenceEditor> editor(made);
        EXPECT_TRUE(editor->show());
        windowSections_.insert(editor->getWindowName().text8());
        return editor;
    }
    // The tree row at the index, depth first, in the viewer's coordinates.
    static void rowRect(GTreeViewer& viewer, int32_t index, URect& rect)
    {
        // The reference is filled in two steps: findRow resolves the index, then getRowRect takes
        // the resolved row. The assertions leave only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        TreeRowRef row;
        row.index = index;
        ASSERT_TRUE(viewer.findRow(row)) << index;
        ASSERT_TRUE(viewer.getRowRect(row, rect));
    }
    // Clicks the tree row of the page at the index among the pages, depth first.
    void clickPage(GPreferenceEditor& editor, int32_t page)
    {
        GTreeViewer* viewer = editor.getTreeViewer();
        ASSERT_NE(viewer, nullptr);
        URect rect;
        ASSERT_NO_FATAL_FAILURE(rowRect(*viewer, page, rect));
        // Aims just inside the left edge at half the height: a row from 20 to 40 is hit at 30.
        clickAt(viewer, UPoint(rect.left + 4, (rect.top + rect.bottom) / 2));
    }
    // Turns the point from view to window to screen coordinates, the first step changing the point
    // in place. The move is posted before the press so that the pointer is already there. Nothing
    // happens until the events are dispatched, so several clicks can be queued in a row.
    void clickAt(UView* view, UPoint point)
    {
        view->localToWindow(point);
        const Point screen = view->getWindow()->clientToScreen(Point(point.x, point.y));
        display().postMouseMove(screen);
        display().postMouseButton(screen, OsButton::kLeft, true);
        display().postMouseButton(screen, OsButton::kLeft, false);
    }
    // The control of the shown page bound to the preference's edit copy.
    UControl* rowOf(GPreferenceEditor& editor, GPreferenceValue* preference)
    {
        UView* page = editor.getCurrentPage();
        // An edit copy exists only while a dialog edits the preference, so without one there is no
        // row to look for.
        if (!page || !preference->getEditValue())
            return nullptr;
        // Compares the bound value by pointer, so rows with the same title cannot be mixed up.
        // Only direct children of the page are searched.
        for (UView* row = page->getFirstSubView(); row; row = page->getNextSubView(row))
            if (row->isTypeOf("UControl") && static_cast<UControl*>(row)->getValue() == preference->getEditValue())
                return static_cast<UControl*>(row);
        return nullptr;
    }
    // Dispatches the posted input, then one idle pass delivers the deferred changes.
    void pump()
    {
        // The limit of 1000 keeps events that post new ones from hanging the test; a check after
        // the pump fails instead.
        for (int i = 0; i < 1000 && display().countPendingEvents() > 0; ++i)
            UEventLoop::instance().dispatchOne();
        controller().idle(true);
    }
    // A dialog closed by the user outside a modal run is cancelled as the run would, and
    // destroyed with the test's reference.
    void finish(IPtr<GPreferenceEditor>& editor)
    {
        // Skipped when the user's input has already cancelled the dialog. The caller's pointer is
        // then cleared through the reference, so the same variable can take the next dialog.
        if (!editor->isCanceled())
            editor->cancel();
        editor = nullptr;
    }
    std::u16string shownTitle(GPreferenceEditor& editor)
    {
        String text;
        editor.getTitleDisplay()->getValue()->toString(text);
        return text.text16();
    }

    // Letting this reference go also ends GPreferenceManager::global(), which the command of the
    // application relies on.
    IPtr<GPreferenceManager> manager_;
};

TEST_F(PreferenceEditorTest, EditsReachTheProgramOnlyThroughApplyOrOk)
{
    // live is what the program and the preference hold at the end, stored what the default pool
    // holds. Apply followed by Cancel gives 1 and 0: Apply makes the edit live, Cancel does not
    // take it back, and only OK writes it to the pool.
    const struct
    {
        const char* name;
        int32_t button;
        bool cancelAfter;
        int32_t live;
        int32_t stored;
    } cases[] = {
        {"cancel", UModalDialog::kCancelTag, false, 0, 0},
        {"apply then cancel", GPreferenceEditor::kApplyTag, true, 1, 0},
        {"ok", UModalDialog::kActionTag, false, 1, 1},
    };
    for (const auto& c : cases) {
        // The old manager goes before the new one is made, so that two never exist at once; the
        // assertion checks that the new one is the global one.
        manager_ = nullptr;
        manager_ = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        ASSERT_EQ(GPreferenceManager::global(), manager_.get());
        // Cleared before the check box is bound to its key, so that a value stored by one case is
        // not found by the next.
        FDefaultPool::instance().removeSection(kSection, 0);
        Setting setting;
        GPreferenceValue* flag = addCheckBox(u"General", u"Flag", setting, "Flag");
        IPtr<GPreferenceEditor> editor = open(0);
        UControl* box = rowOf(*editor, flag);
        ASSERT_NE(box, nullptr) << c.name;
        click(box);
        click(editor->findControlByTag(c.button));
        if (c.cancelAfter)
            click(editor->findControlByTag(UModalDialog::kCancelTag));
        pump();
        EXPECT_FALSE(editor->isOpen()) << c.name;
        finish(editor);
        EXPECT_EQ(setting.value, c.live) << c.name;
        EXPECT_EQ(flag->getValue()->getInt(), c.live) << c.name;
        // The start value -1 would remain if the key were missing, so the expected 0 also shows
        // that an entry exists.
        int32_t stored = -1;
        FDefaultPool::instance().getInt(kSection, "Flag", stored);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(flag->getEditValue(), nullptr) << "the edit ends with the dialog: " << c.name;
        EXPECT_FALSE(flag->isEditing()) << c.name;
    }
}

TEST_F(PreferenceEditorTest, PagesAreBuiltOnceSoEditsSurviveSwitchingAndCancelDropsThem)
{
    Setting general;
    Setting editing;
    GPreferenceValue* first = addCheckBox(u"General", u"First", general, "First");
    addCheckBox(u"Editing", u"Second", editing, "Second");
    IPtr<GPreferenceEditor> editor = open(0);
    // Kept only to compare pointers, which tells whether another page is shown.
    UView* generalPage = editor->getCurrentPage();
    ASSERT_NE(generalPage, nullptr);
    EXPECT_EQ(shownTitle(*editor), u"General");
    click(rowOf(*editor, first));
    clickPage(*editor, 1);
    // The click on the tree is still queued until here; the title and the page change only once it
    // is dispatched.
    pump();
    ASSERT_EQ(shownTitle(*editor), u"Editing");
    EXPECT_NE(editor->getCurrentPage(), generalPage);
    // The edit belongs to the preference, not to the visible row: its copy holds 1 while "Editing"
    // is shown, and the program's value stays 0.
    ASSERT_NE(first->getEditValue(), nullptr);
    EXPECT_EQ(first->getEditValue()->getInt(), 1) << "the edit is kept while another page shows";
    EXPECT_EQ(general.value, 0);
    EXPECT_EQ(general.applied, 0);
    click(editor->findControlByTag(UModalDialog::kCancelTag));
    pump();
    ASSERT_FALSE(editor->isOpen());
    finish(editor);
    EXPECT_EQ(general.value, 0) << "Cancel dropped the edit";
    EXPECT_EQ(general.applied, 0);
    EXPECT_EQ(first->getEditValue(), nullptr);
}

TEST_F(PreferenceEditorTest, SwitchingBackShowsTheCachedPage)
{
    Setting general;
    Setting editing;
    GPreferenceValue* first = addCheckBox(u"General", u"First", general, "First");
    addCheckBox(u"Editing", u"Second", editing, "Second");
    IPtr<GPreferenceEditor> editor = open(0);
    UView* generalPage = editor->getCurrentPage();
    click(rowOf(*editor, first));
    // Both clicks are queued and handled in order by one pump, so the dialog goes to "Editing" and
    // back before the page is compared.
    clickPage(*editor, 1);
    clickPage(*editor, 0);
    pump();
    EXPECT_EQ(editor->getCurrentPage(), generalPage) << "built once per dialog";
    click(editor->findControlByTag(UModalDialog::kCancelTag));
    pump();
    ASSERT_FALSE(editor->isOpen());
    finish(editor);
    EXPECT_EQ(general.value, 0) << "Cancel dropped the edit";
}

TEST_F(PreferenceEditorTest, DefaultsResetTheFolderRowsButNotThePagesBelowAndApplyMakesThemLive)
{
    Setting setting;
    setting.value = 0;
    GPreferenceValue* flag = addCheckBox(u"General", u"Flag", setting, "Flag");
    const char16_t* folder[] = {u"General", nullptr};
    // A page of its own inside the folder, so it has its own tree entry below "General". Defaults
    // pressed on the folder must leave its counter at 0.
    auto* below = new PagePreference(u"Details", URect(0, 0, 50, 50), UView::kAttachAll);
    ASSERT_TRUE(manager().addPreference(below, folder, nullptr, true));
    // Changed after the preference was made with 0. The dialog shows the current 1, Defaults puts
    // the edit copy back to 0, and Apply carries the 0 into the program.
    setting.value = 1;
    IPtr<GPreferenceEditor> editor = open(0);
    ASSERT_EQ(shownTitle(*editor), u"General");
    ASSERT_EQ(flag->getEditValue()->getInt(), 1) << "the row shows the real setting";
    click(editor->findControlByTag(GPreferenceEditor::kDefaultsTag));
    click(editor->findControlByTag(GPreferenceEditor::kApplyTag));
    pump();
    EXPECT_EQ(setting.value, 0) << "the default is the value the preference was made with";
    EXPECT_EQ(below->resets, 0);
    finish(editor);
}

TEST_F(PreferenceEditorTest, DefaultsOnAPagePreferenceResetIt)
{
    PagePreference* page = addPage(nullptr, u"Colors", URect(0, 0, 50, 50), UView::kAttachAll);
    IPtr<GPreferenceEditor> editor = open(0);
    ASSERT_EQ(shownTitle(*editor), u"Colors");
    click(editor->findControlByTag(GPreferenceEditor::kDefaultsTag));
    pump();
    // The page is reset by the Defaults button itself, without Apply, and the edit goes on
    // afterwards.
    EXPECT_EQ(page->resets, 1);
    EXPECT_TRUE(page->isEditing());
    finish(editor);
    EXPECT_FALSE(page->isEditing()) << "the dialog's end clears the editing flag";
}

TEST_F(PreferenceEditorTest, ReopeningShowsThePageOpenWhenItClosed)
{
    Setting a;
    Setting b;
    addTwoPages(a, b);
    {
        IPtr<GPreferenceEditor> editor = open(0);
        clickPage(*editor, 1);
        pressKey(kVkEscape);
        pump();
        ASSERT_FALSE(editor->isOpen()) << "Escape closes the dialog";
        finish(editor);
    }
    int32_t stored = -1;
    // This section belongs to the dialog, not to the test, and the fixture does not clear it.
    // Tests whose result depends on an earlier entry therefore write one first.
    ASSERT_TRUE(FDefaultPool::instance().getInt("PreferenceEditor", "FocusEntry", stored));
    EXPECT_EQ(stored, 1);
    IPtr<GPreferenceEditor> again = open(-1);
    EXPECT_EQ(shownTitle(*again), u"Editing");
    finish(again);
}

TEST_F(PreferenceEditorTest, WithoutPagesNothingIsShownAndTheFocusIsStoredAsZero)
{
    // A number other than 0, so that the 0 read after the close can only have been written by the
    // dialog.
    FDefaultPool::instance().setInt("PreferenceEditor", "FocusEntry", 3);
    {
        IPtr<GPreferenceEditor> editor = open(-1);
        EXPECT_EQ(editor->getCurrentPage(), nullptr);
        EXPECT_EQ(shownTitle(*editor), u"");
        // Even without a page the window keeps a least size of 500 by 300.
        EXPECT_GE(editor->getWidth(), 500);
        EXPECT_GE(editor->getHeight(), 300);
        finish(editor);
    }
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::instance().getInt("PreferenceEditor", "FocusEntry", stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(PreferenceEditorTest, AFocusBeyondTheLastPageOpensTheFirst)
{
    Setting a;
    addTwoPages(a, a);
    // With two pages the valid indices are 0 and 1, so 7 lies well beyond the last.
    IPtr<GPreferenceEditor> editor = open(7);
    EXPECT_EQ(shownTitle(*editor), u"General");
    finish(editor);
}

TEST_F(PreferenceEditorTest, OpenEditorOpensTheNamedPage)
{
    Setting a;
    addTwoPages(a, a);
    addPage(u"Editing", u"Colors", URect(0, 0, 50, 50), UView::kAttachAll);
    // Pages are numbered depth first: "General" 0, "Editing" 1 and "Colors", which lies below
    // "Editing", 2. A title that no page has ends on 0.
    const struct
    {
        const char16_t* title;
        int32_t stored; // the page open when the dialog closed
    } cases[] = {{u"Colors", 2}, {u"Editing", 1}, {u"General", 0}, {u"Nothing", 0}};
    for (const auto& c : cases) {
        // Set back for each case, so that the page stored by the case before has no say in this
        // one.
        FDefaultPool::instance().setInt("PreferenceEditor", "FocusEntry", 0);
        // The key has to wait in the queue already, because openEditor runs the dialog modally and
        // returns only after it has closed.
        pressKey(kVkEscape);
        manager().openEditor(c.title);
        int32_t stored = -1;
        ASSERT_TRUE(FDefaultPool::instance().getInt("PreferenceEditor", "FocusEntry", stored));
        EXPECT_EQ(stored, c.stored) << std::string(String(c.title).text8());
    }
}

TEST_F(PreferenceEditorTest, TheFilePreferencesCommandClosesTheDialogLikeCancel)
{
    Setting setting;
    GPreferenceValue* flag = addCheckBox(u"General", u"Flag", setting, "Flag");
    IPtr<GPreferenceEditor> editor = open(0);
    // Writes to the edit copy directly, without a click, so there is an edit that the closing
    // command has to drop.
    flag->getEditValue()->setInt(1);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("File", "Preferences"));
    FMessage message("Interpret");
    message.setObject("Action", action.get(), false);
    EXPECT_EQ(editor->notify(&message), 1);
    EXPECT_TRUE(editor->isCanceled());
    EXPECT_EQ(setting.value, 0);

    // A second dialog shows that it is the command's name, not just any "File" command, that
    // closes the dialog.
    IPtr<GPreferenceEditor> other = open(0);
    IPtr<GAction> otherAction = IPtr<GAction>::adopt(new GAction("File", "Save"));
    FMessage save("Interpret");
    save.setObject("Action", otherAction.get(), false);
    other->notify(&save);
    EXPECT_FALSE(other->isCanceled()) << "other commands leave the dialog open";
    finish(other);
}

TEST_F(PreferenceEditorTest, ALargerPageGrowsTheWindowAndASmallerOneDoesNotShrinkIt)
{
    addPage(nullptr, u"Small", URect(0, 0, 40, 40), 0);
    addPage(nullptr, u"Large", URect(0, 0, 900, 700), 0);
    IPtr<GPreferenceEditor> editor = open(0);
    const int32_t width = editor->getWidth();
    const int32_t height = editor->getHeight();
    clickPage(*editor, 1);
    pump();
    EXPECT_GT(editor->getWidth(), width);
    EXPECT_GT(editor->getHeight(), height);
    // The page area is measured besides the window, because a window may grow without giving the
    // page the room it needs.
    const URect& area = editor->getPageContainer()->getSizeRect();
    EXPECT_GE(area.getWidth(), 900);
    EXPECT_GE(area.getHeight(), 700);
    clickPage(*editor, 0);
    pump();
    EXPECT_EQ(shownTitle(*editor), u"Small");
    EXPECT_GE(editor->getPageContainer()->getSizeRect().getWidth(), 900) << "a smaller page does not shrink it";
    finish(editor);
}

// The dialog opens at the size it had when it last closed, but never smaller than its layout
// grew to for the page it opens on, which would show cut off; a stored width or height larger
// than that, as the user chose it, stays.
TEST_F(PreferenceEditorTest, ASizeStoredAtAnEarlierCloseNeverCutsOffThePageItOpensOn)
{
    addPage(nullptr, u"Small", URect(0, 0, 40, 40), 0);
    addPage(nullptr, u"Large", URect(0, 0, 700, 500), 0);
    // The page needs 700 by 500, and each direction is judged by itself. At 1250 by 310 the width
    // is enough and stays while the height has to grow; at 510 by 310 both grow, and at 1250 by
    // 950 neither does.
    const struct
    {
        const char* name;
        UPoint closedAt;
        bool widthStays;
        bool heightStays;
    } cases[] = {
        {"closed smaller than the page needs", UPoint(510, 310), false, false},
        {"closed wider, but lower than the page needs", UPoint(1250, 310), true, false},
        {"closed larger than the page needs", UPoint(1250, 950), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened on the small page, because on the large one the window could not be made as small
        // as 510 by 310. The assertions below make sure that the size was taken as given and not
        // limited.
        IPtr<GPreferenceEditor> earlier = open(0);
        earlier->setSize(c.closedAt);
        ASSERT_EQ(earlier->getWidth(), c.closedAt.x);
        ASSERT_EQ(earlier->getHeight(), c.closedAt.y);
        // The close stores the size that the next dialog starts from.
        finish(earlier);

        IPtr<GPreferenceEditor> editor = open(1);
        ASSERT_EQ(shownTitle(*editor), u"Large");
        const URect& area = editor->getPageContainer()->getSizeRect();
        EXPECT_GE(area.getWidth(), 700) << "the page is not cut off";
        EXPECT_GE(area.getHeight(), 500) << "the page is not cut off";
        if (c.widthStays) {
            EXPECT_EQ(editor->getWidth(), c.closedAt.x) << "the width the user chose stays";
        }
        if (c.heightStays) {
            EXPECT_EQ(editor->getHeight(), c.closedAt.y) << "the height the user chose stays";
        }
        finish(editor);
    }
}

TEST_F(PreferenceEditorTest, AFolderWithoutRowsShowsSelectAnEntry)
{
    const char16_t* empty[] = {u"Empty", nullptr};
    // The second argument asks for the folder to be made when it is missing. It holds neither rows
    // nor pages and is the only entry, so index 0 opens it.
    ASSERT_NE(manager().findFolder(empty, true), nullptr);
    IPtr<GPreferenceEditor> editor = open(0);
    UView* page = editor->getCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isTypeOf("UTextDisplay"));
    String text;
    static_cast<UTextDisplay*>(page)->getText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"Select an entry...");
    finish(editor);
}

TEST_F(PreferenceEditorTest, RowsStackInNameOrderWithTheirToolTipIds)
{
    Setting a;
    Setting b;
    Setting c;
    const char16_t* folder[] = {u"General", nullptr};
    auto* zed = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Zed", linkTo(a), 1, nullptr);
    zed->bind(kSection, "Zed");
    auto* alpha = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Alpha", linkTo(b), 2, nullptr);
    alpha->bind(kSection, "Alpha");
    auto* unnamed = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Unnamed", linkTo(c), 3, nullptr);
    // Rows are ordered by the name given here, not by title or order of adding. A row without a
    // name comes first, then "a first", then "z last", which turns the order of adding round.
    ASSERT_TRUE(manager().addPreference(zed, folder, "z last", true));
    ASSERT_TRUE(manager().addPreference(alpha, folder, "a first", true));
    ASSERT_TRUE(manager().addPreference(unnamed, folder, nullptr, true));
    IPtr<GPreferenceEditor> editor = open(0);
    UView* page = editor->getCurrentPage();
    ASSERT_NE(page, nullptr);
    std::vector<std::u16string> order;
    std::vector<std::string> tips;
    // Starts below 0 so that a first row at the very top passes. Each row must then begin lower
    // than the one before.
    int32_t lastTop = -1;
    for (UView* row = page->getFirstSubView(); row; row = page->getNextSubView(row)) {
        order.emplace_back(row->getName().text16());
        tips.emplace_back(row->getTooltipExId().text8());
        EXPECT_GT(row->getFrameRect().top, lastTop);
        lastTop = row->getFrameRect().top;
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Unnamed", u"Alpha", u"Zed"}));
    // The id is built from the section and key of bind, "Preference/" + section + "/" + key. The
    // row that was never bound has an empty one.
    EXPECT_EQ(tips, (std::vector<std::string>{"", "Preference/PreferenceEditorTest/Alpha",
                                              "Preference/PreferenceEditorTest/Zed"}));
    finish(editor);
}

TEST_F(PreferenceEditorTest, TheFilePreferencesCommandOfTheApplicationOpensTheDialog)
{
    Setting a;
    addTwoPages(a, a);
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
    // The same action is sent in two ways: "CanInterpret" only asks whether the command is
    // available, "Interpret" carries it out.
    const auto request = [&application](bool perform) {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("File", "Preferences"));
        FMessage message(perform ? "Interpret" : "CanInterpret");
        message.setObject("Action", action.get(), false);
        return application->notify(&message);
    };
    FDefaultPool::instance().setInt("PreferenceEditor", "FocusEntry", 7);
    EXPECT_EQ(request(false), 1);
    // Posted after the question, which opens nothing, and before the real request, which runs the
    // dialog until it is closed.
    pressKey(kVkEscape);
    EXPECT_EQ(request(true), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the dialog ran and took the Escape";
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::instance().getInt("PreferenceEditor", "FocusEntry", stored));
    EXPECT_EQ(stored, 0) << "it opened on the first page, the stored one lying beyond the last";

    // With the last reference gone there is no global manager, and the command answers -1 instead
    // of opening a dialog.
    manager_ = nullptr;
    ASSERT_EQ(GPreferenceManager::global(), nullptr);
    EXPECT_EQ(request(true), -1) << "no preferences without a manager";
}

// Names every stored configuration anew: "Setup 1", "Setup 2", ...
class SetupNames : public IPresetNameCallback
{
public:
    bool getName(CmObject* target, String& name) override
    {
        // The counter is raised before it is printed, so each object of this class starts at
        // "Setup 1".
        name.printf8("Setup %d", ++count_);
        return true;
    }

private:
    int32_t count_ = 0;
};

// Stores the preferences as a new configuration of the editor's bar: its index, -1 when none
// was stored.
int32_t storeConfiguration(GPreferenceEditor& editor)
{
    UPresetListValue* configurations = editor.getConfigurationsValue();
    // A fatal assertion is not possible in a function that returns a number, so the null case is
    // caught again below and answered with -1.
    EXPECT_NE(configurations, nullptr);
    if (!configurations || !configurations->getList())
        return -1;
    SetupNames names;
    configurations->setNameCallback(&names);
    const bool stored = configurations->storePreset(nullptr);
    // The callback object lives on this function's stack and has to be taken out before the
    // return, or the value would keep a pointer to a dead object.
    configurations->setNameCallback(nullptr);
    // After a successful store the value stands on the new configuration, so its number is the
    // index asked for.
    return stored ? configurations->getInt() : -1;
}

TEST_F(PreferenceEditorTest, TheConfigurationsBarComesWithThePresets)
{
    SettingsSandbox sandbox;
    Setting general;
    Setting editing;
    addTwoPages(general, editing);
    IPtr<GPreferenceEditor> editor = open(0);
    EXPECT_EQ(editor->getConfigurationsValue(), nullptr);
    finish(editor);
    manager().setPresetsEnabled(true);
    editor = open(0);
    ASSERT_NE(editor->getConfigurationsValue(), nullptr);
    // The option menu of the configurations sits between the pages and the standard buttons.
    UControl* menu = nullptr;
    // Walks the view tree with a stack instead of recursion. The menu is recognised by the value
    // it is bound to, since other option menus may be on the pages.
    std::vector<UView*> pending{editor.get()};
    while (!pending.empty() && !menu) {
        UView* view = pending.back();
        pending.pop_back();
        for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
            pending.push_back(child);
        if (view->isTypeOf("UOptionMenu", true) &&
            static_cast<UControl*>(view)->getValue() == editor->getConfigurationsValue())
            menu = static_cast<UControl*>(view);
    }
    ASSERT_NE(menu, nullptr);
    // Menu and page area have different parents, so their edges are turned into window coordinates
    // before they are compared.
    UPoint menuTop(0, 0);
    menu->localToWindow(menuTop);
    UPoint pagesBottom(0, editor->getPageContainer()->getHeight());
    editor->getPageContainer()->localToWindow(pagesBottom);
    ASSERT_FALSE(editor->getBarButtons().empty());
    EXPECT_GT(menuTop.y, pagesBottom.y);
    EXPECT_LT(menuTop.y + menu->getHeight(), editor->getBarButtons().front()->getFrameRect().top);
    finish(editor);
}

// The view's frame in the coordinates of its window.
URect inWindow(UView& view)
{
    // Frames count from the parent view, so views with different parents can be compared only
    // after this step.
    UPoint corner(0, 0);
    view.localToWindow(corner);
    return URect(corner.x, corner.y, corner.x + view.getWidth(), corner.y + view.getHeight());
}

// The configurations bar's check box "Store marked preferences only" lies inside the bar and
// the window; placed is its frame in the window's coordinates.
void expectTheMarkedOnlyBoxInsideTheBar(GPreferenceEditor& editor, URect& placed)
{
    // The box is found by its title at any depth. Its frame is handed back through the parameter
    // because the assertions require a function that returns void.
    UViewTitleFilter byTitle{ConstString("Store marked preferences only")};
    UView* box = editor.findSubView(byTitle, true);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getParent(), nullptr);
    placed = inWindow(*box);
    EXPECT_LE(placed.right, inWindow(*box->getParent()).right) << "inside the bar";
    EXPECT_LE(placed.right, editor.getWidth());
}

TEST_F(PreferenceEditorTest, TheConfigurationsBarShowsTheWholeTitleOfItsCheckBox)
{
    TwoPages pages;
    IPtr<GPreferenceEditor> editor = openWithPresets(pages);
    URect placed;
    ASSERT_NO_FATAL_FAILURE(expectTheMarkedOnlyBoxInsideTheBar(*editor, placed));
    ASSERT_FALSE(editor->getBarButtons().empty());
    // The last button reaches at least as far right as the box, so the row of buttons moved along
    // when the bar made the window wider.
    EXPECT_GE(editor->getBarButtons().back()->getFrameRect().right, placed.right)
        << "the standard buttons follow the wider window";
    finish(editor);
}

TEST_F(PreferenceEditorTest, ASizeStoredAtAnEarlierCloseNeverCutsOffTheConfigurationsBar)
{
    SettingsSandbox sandbox;
    Setting general;
    Setting editing;
    addTwoPages(general, editing);
    IPtr<GPreferenceEditor> earlier = open(0);
    // Stored while the presets are still off, when the layout has no bar to make room for. The
    // second dialog has the bar and must not simply take over the 510.
    earlier->setSize(UPoint(510, 310));
    ASSERT_EQ(earlier->getWidth(), 510);
    finish(earlier);

    manager().setPresetsEnabled(true);
    IPtr<GPreferenceEditor> editor = open(0);
    URect placed;
    ASSERT_NO_FATAL_FAILURE(expectTheMarkedOnlyBoxInsideTheBar(*editor, placed));
    finish(editor);
}

TEST_F(PreferenceEditorTest, TheSmallestSizeTheUserCanGiveTheDialogKeepsTheConfigurationsBarWhole)
{
    TwoPages pages;
    IPtr<GPreferenceEditor> editor = openWithPresets(pages);
    // The left and top of the limits hold the smallest width and height.
    const URect limits = editor->getSizeLimits();
    EXPECT_GE(limits.left, 500);
    EXPECT_GE(limits.top, 300);
    // As the user drags the frame in as far as it goes.
    editor->setSize(UPoint(1, 1));
    // Confirms that the window really went down to its limit; otherwise the check of the bar would
    // say nothing about the smallest size.
    ASSERT_LE(editor->getWidth(), limits.left);
    URect placed;
    ASSERT_NO_FATAL_FAILURE(expectTheMarkedOnlyBoxInsideTheBar(*editor, placed));
    EXPECT_GT(editor->getPageContainer()->getHeight(), 0);
    finish(editor);
}

TEST_F(PreferenceEditorTest, AFieldRowKeepsItsWholeTitleAndTheWindowGrowsForIt)
{
    Setting mode;
    Setting name;
    const char16_t* folder[] = {u"VST", nullptr};
    // An option menu and a text field, both with long titles. They share one setting and have no
    // key, as only their layout is looked at.
    const struct
    {
        int32_t kind;
        const char16_t* title;
    } rows[] = {{GPreferenceValue::kOptionMenu, u"Default Stereo Panner Mode, and a title longer than any row"},
                {GPreferenceValue::kTextField, u"A text field whose title is as long as it gets here"}};
    std::vector<GPreferenceValue*> made;
    for (const auto& row : rows) {
        auto* preference = new GPreferenceValue(row.kind, row.title, linkTo(mode), 1, nullptr);
        ASSERT_TRUE(manager().addPreference(preference, folder, nullptr, true));
        made.push_back(preference);
    }
    addCheckBox(u"VST", u"Short", name, "Short");
    IPtr<GPreferenceEditor> editor = open(0);
    ASSERT_NE(editor->getCurrentPage(), nullptr);
    const URect area = inWindow(*editor->getPageContainer());
    for (GPreferenceValue* preference : made) {
        UControl* row = rowOf(*editor, preference);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isTypeOf("UTextDisplay", true));
        SCOPED_TRACE(String(row->getName()).text8());
        auto* field = static_cast<UTextDisplay*>(row);
        // The fitted width is what the field needs for its whole text, so a narrower frame would
        // cut the title.
        EXPECT_GE(field->getFrameRect().getWidth(), field->getFittedWidth()) << "room for the whole title";
        EXPECT_LE(inWindow(*row).right, area.right) << "inside the page area";
    }
    EXPECT_GT(editor->getWidth(), 550) << "the window grew for the titles";
    finish(editor);
}

TEST_F(PreferenceEditorTest, AStoredConfigurationComesBackThroughApply)
{
    SettingsSandbox sandbox;
    Setting general;
    Setting editing;
    addTwoPages(general, editing);
    manager().setPresetsEnabled(true);
    // Set before the dialog opens, so the edit copies start at 1 and the stored configuration
    // holds 1 for "General".
    general.value = 1;
    IPtr<GPreferenceEditor> editor = open(0);
    const int32_t stored = storeConfiguration(*editor);
    ASSERT_GE(stored, 0);

    // The program now differs from the configuration. The second dialog therefore opens with 0,
    // and a later 1 can only come from the configuration.
    general.value = 0;
    finish(editor);
    editor = open(0);
    UPresetListValue* configurations = editor->getConfigurationsValue();
    ASSERT_NE(configurations, nullptr);
    // Choosing a configuration changes the edit copies only, just as a click on a row does.
    configurations->setInt(stored);
    EXPECT_EQ(general.value, 0) << "nothing reaches the program before Apply";
    // Plays the Apply button: a value tied to the dialog by the tag, where setting 1 with
    // notification counts as the press.
    IPtr<UValue> apply = IPtr<UValue>::adopt(new UValue);
    apply->setController(editor.get(), GPreferenceEditor::kApplyTag, false);
    apply->setInt(1, true);
    EXPECT_EQ(general.value, 1);
    finish(editor);
}

TEST_F(PreferenceEditorTest, AConfigurationChosenAndCancelledLeavesEveryPageAsItWas)
{
    SettingsSandbox sandbox;
    Setting general;
    Setting editing;
    general.value = 1;
    editing.value = 1;
    IPtr<GPreferenceEditor> editor = openWithPresets(general, editing);
    const int32_t stored = storeConfiguration(*editor);
    ASSERT_GE(stored, 0);
    finish(editor);

    // Both settings leave the stored 1, so a configuration that slipped through before Apply or OK
    // would show as a 1 on either page.
    general.value = 0;
    editing.value = 0;
    editor = open(0);
    UPresetListValue* configurations = editor->getConfigurationsValue();
    ASSERT_NE(configurations, nullptr);
    configurations->setInt(stored);
    EXPECT_EQ(general.value, 0) << "the page shown: nothing before Apply";
    EXPECT_EQ(editing.value, 0) << "the page not yet shown: nothing before Apply either";
    click(editor->findControlByTag(UModalDialog::kCancelTag));
    pump();
    EXPECT_FALSE(editor->isOpen());
    finish(editor);
    EXPECT_EQ(general.value, 0);
    EXPECT_EQ(editing.value, 0) << "Cancel drops the configuration on every page";
    // Covers the first dialog too: neither storing a configuration nor cancelling has written to
    // the program, not even the same value again.
    EXPECT_EQ(general.applied + editing.applied, 0);

    // The same choice once more, this time with OK. "Editing" has still not been shown in this
    // dialog, so its value has to reach the program without a page.
    editor = open(0);
    configurations = editor->getConfigurationsValue();
    ASSERT_NE(configurations, nullptr);
    configurations->setInt(stored);
    click(editor->findControlByTag(UModalDialog::kActionTag));
    pump();
    finish(editor);
    EXPECT_EQ(general.value, 1) << "OK applies the configuration";
    EXPECT_EQ(editing.value, 1) << "also on the page never shown";
}

TEST_F(PreferenceEditorTest, AConfigurationCancelledLeavesAPreferenceWhosePageCannotBeBuiltAsItWas)
{
    SettingsSandbox sandbox;
    Setting general;
    Setting editing;
    // The cross-hair page needs a skin template that no skin here has: it has no edit.
    const char16_t* tools[] = {u"Editing", u"Tools", nullptr};
    ASSERT_TRUE(manager().addPreference(new UCrossHairPreference(), tools, nullptr, true));
    // The configuration is stored with 1, while every case below starts from 3, so the number at
    // the end tells which of the two won.
    CrossHairSettings::global().maskWidth = 1;
    IPtr<GPreferenceEditor> editor = openWithPresets(general, editing);
    const int32_t stored = storeConfiguration(*editor);
    ASSERT_GE(stored, 0);
    finish(editor);

    const struct
    {
        const char* how;
        int32_t tag;
        int32_t maskWidth;
    } cases[] = {{"Cancel", UModalDialog::kCancelTag, 3},
                 {"Apply, then Cancel", GPreferenceEditor::kApplyTag, 1},
                 {"OK", UModalDialog::kActionTag, 1}};
    for (const auto& c : cases) {
        CrossHairSettings::global().maskWidth = 3;
        editor = open(0);
        UPresetListValue* configurations = editor->getConfigurationsValue();
        ASSERT_NE(configurations, nullptr) << c.how;
        configurations->setInt(stored);
        click(editor->findControlByTag(c.tag));
        pump();
        // Cancels the dialog where it is still open, as after Apply. What Apply made live stays,
        // hence 1 in that case and 3 only after Cancel alone.
        finish(editor);
        EXPECT_EQ(CrossHairSettings::global().maskWidth, c.maskWidth) << c.how;
    }
    // These settings are global and outlive the test, so they are put back to a default-made
    // object.
    CrossHairSettings::global() = CrossHairSettings();
}

TEST_F(PreferenceEditorTest, MarkModeWidensTheDialogAndStoresOnlyTheMarkedPages)
{
    TwoPages pages;
    IPtr<GPreferenceEditor> editor = openWithPresets(pages);
    // Both widths are taken before the mode changes, because the tests below measure the growth
    // against them.
    const int32_t width = editor->getWidth();
    const int32_t treeWidth = editor->getTreeView()->getWidth();
    IPtr<UValue> markedOnly = IPtr<UValue>::adopt(new UValue);
    markedOnly->setController(editor.get(), GPreferenceEditor::kMarkedOnlyTag, false);
    markedOnly->setInt(1, true);
    EXPECT_TRUE(editor->isMarkMode());
    EXPECT_TRUE(manager().isStoreMarkedOnly());
    EXPECT_EQ(editor->getWidth(), width + GPreferenceEditor::kMarkColumnWidth);
    EXPECT_EQ(editor->getTreeView()->getWidth(), treeWidth + GPreferenceEditor::kMarkColumnWidth);
    ASSERT_NE(editor->getTreeViewer()->getColumnList(), nullptr);

    // A click on the "General" row's "Store" cell marks it.
    GTreeViewer* viewer = editor->getTreeViewer();
    URect rect;
    ASSERT_NO_FATAL_FAILURE(rowRect(*viewer, 0, rect));
    // The tree's old width is where the new column begins, so half a column further is the middle
    // of the "Store" cell.
    clickAt(viewer, UPoint(treeWidth + GPreferenceEditor::kMarkColumnWidth / 2, (rect.top + rect.bottom) / 2));
    pump();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(manager().store(*stored));
    // The configuration has one attribute for each stored page: one of the two pages was marked,
    // so one remains.
    EXPECT_EQ(stored->countAttributes(), 1) << "only the marked page";

    markedOnly->setInt(0, true);
    EXPECT_FALSE(editor->isMarkMode());
    EXPECT_FALSE(manager().isStoreMarkedOnly());
    EXPECT_EQ(editor->getWidth(), width);
    // Switched on again so that closing the dialog has a flag to clear.
    markedOnly->setInt(1, true);
    finish(editor);
    EXPECT_FALSE(manager().isStoreMarkedOnly()) << "closing clears the flag";
}

TEST_F(PreferenceEditorTest, MarkModeMovesThePageAsideForTheStoreColumn)
{
    TwoPages pages;
    IPtr<GPreferenceEditor> editor = openWithPresets(pages);
    const URect page = editor->getPageContainer()->getFrameRect();
    const URect title = editor->getTitleDisplay()->getFrameRect();
    // Measured instead of assumed: the mode has to keep this distance between tree and page,
    // whatever the layout makes it.
    const int32_t gap = page.left - editor->getTreeView()->getFrameRect().right;
    ASSERT_GT(gap, 0);
    IPtr<UValue> markedOnly = IPtr<UValue>::adopt(new UValue);
    markedOnly->setController(editor.get(), GPreferenceEditor::kMarkedOnlyTag, false);
    markedOnly->setInt(1, true);
    ASSERT_TRUE(editor->isMarkMode());
    const URect tree = editor->getTreeView()->getFrameRect();
    // The casts give both elements the type UView*, without which the braced list would have no
    // common type to loop over.
    for (UView* beside : {static_cast<UView*>(editor->getPageContainer()), static_cast<UView*>(editor->getTitleDisplay())}) {
        EXPECT_EQ(beside->getFrameRect().left - tree.right, gap) << beside->className();
    }
    EXPECT_EQ(editor->getPageContainer()->getFrameRect().getWidth(), page.getWidth()) << "the page keeps its width";
    EXPECT_EQ(editor->getTitleDisplay()->getFrameRect().getWidth(), title.getWidth());

    // A click in the "Store" column of the first row reaches the tree, not the page over it.
    GTreeViewer* viewer = editor->getTreeViewer();
    URect rect;
    ASSERT_NO_FATAL_FAILURE(rowRect(*viewer, 0, rect));
    const int32_t treeWidth = tree.getWidth() - GPreferenceEditor::kMarkColumnWidth;
    // The sum comes to the tree's new width less 4, a point just inside its right edge. A page
    // that had stayed in place would lie over it.
    UPoint store(treeWidth + GPreferenceEditor::kMarkColumnWidth - 4, (rect.top + rect.bottom) / 2);
    viewer->localToWindow(store);
    UView* hit = editor->findViewAt(store, true, nullptr);
    ASSERT_NE(hit, nullptr);
    // The hit may be the tree view itself or anything inside it; what counts is that it is not the
    // page or the title.
    EXPECT_TRUE(hit == editor->getTreeView() || hit->isDescendantOf(editor->getTreeView())) << hit->className();

    // Leaving the mode has to restore the exact frames, so that switching it on and off does not
    // make the layout drift.
    markedOnly->setInt(0, true);
    EXPECT_EQ(editor->getPageContainer()->getFrameRect(), page) << "back where it was";
    EXPECT_EQ(editor->getTitleDisplay()->getFrameRect(), title);
    finish(editor);
}

// A page shown in a window already large enough for it (the user made it so, or it opened at a
// size stored at an earlier close) needs no growth, but the window dragged in as far as it goes
// still shows all of it.
TEST_F(PreferenceEditorTest, TheSmallestSizeKeepsAPageShownInAWindowLargeEnoughForIt)
{
    addPage(nullptr, u"Small", URect(0, 0, 40, 40), 0);
    addPage(nullptr, u"Large", URect(0, 0, 900, 700), 0);
    IPtr<GPreferenceEditor> editor = open(0);
    // Made large before the page is chosen, so showing the page needs no growth. The smallest size
    // has to take account of the page all the same, which the drag to 1 by 1 brings out.
    editor->setSize(UPoint(1400, 1100));
    const int32_t width = editor->getWidth();
    const int32_t height = editor->getHeight();
    clickPage(*editor, 1);
    pump();
    ASSERT_EQ(shownTitle(*editor), u"Large");
    ASSERT_EQ(editor->getWidth(), width) << "no growth needed";
    ASSERT_EQ(editor->getHeight(), height);
    editor->setSize(UPoint(1, 1));
    const URect& area = editor->getPageContainer()->getSizeRect();
    EXPECT_GE(area.getWidth(), 900);
    EXPECT_GE(area.getHeight(), 700);
    // Being really smaller than 1400 by 1100 rules out that the window just refused to shrink.
    EXPECT_LT(editor->getWidth(), width) << "but no larger than the page needs";
    EXPECT_LT(editor->getHeight(), height);
    finish(editor);
}

// The smallest size follows the layout with the "Store" column as without it: a page the window
// grew for keeps its width in mark mode, and a page grown for in mark mode lets the window narrow
// by the column when the mode ends.
TEST_F(PreferenceEditorTest, TheSmallestSizeMakesRoomForTheStoreColumnInMarkMode)
{
    addPage(nullptr, u"Small", URect(0, 0, 40, 40), 0);
    addPage(nullptr, u"Large", URect(0, 0, 900, 700), 0);
    // Runs the same course with the mark mode switched on before or after the growth. An assertion
    // that fails in here leaves only the lambda, not the test.
    const auto check = [&](bool grownInMarkMode) {
        SCOPED_TRACE(grownInMarkMode ? "grown in mark mode" : "grown before mark mode");
        IPtr<GPreferenceEditor> editor = open(0);
        if (grownInMarkMode)
            editor->setMarkMode(true);
        const int32_t width = editor->getWidth();
        clickPage(*editor, 1);
        pump();
        ASSERT_EQ(shownTitle(*editor), u"Large");
        ASSERT_GT(editor->getWidth(), width) << "the window grew for the page";
        if (!grownInMarkMode)
            editor->setMarkMode(true);
        // The reference width for both orders: it includes the page and the "Store" column.
        const int32_t widthInMarkMode = editor->getWidth();
        // As the user drags the frame in as far as it goes.
        editor->setSize(UPoint(1, 1));
        EXPECT_GE(editor->getPageContainer()->getSizeRect().getWidth(), 900) << "in mark mode";
        // Back to the width before the drag, so that leaving the mode takes the column off a known
        // number.
        editor->setSize(UPoint(widthInMarkMode, editor->getHeight()));
        editor->setMarkMode(false);
        EXPECT_EQ(editor->getWidth(), widthInMarkMode - GPreferenceEditor::kMarkColumnWidth);
        editor->setSize(UPoint(1, 1));
        EXPECT_GE(editor->getPageContainer()->getSizeRect().getWidth(), 900) << "out of mark mode";
        // Leaving the mode already gave the width less the column, and dragging in finds the same
        // number: the smallest width has dropped by exactly the column.
        EXPECT_EQ(editor->getWidth(), widthInMarkMode - GPreferenceEditor::kMarkColumnWidth)
            << "as small as the layout allows";
        finish(editor);
    };
    check(false);
    // The size stored at that close would spare the next dialog the growth.
    clearStoredWindowSizes();
    check(true);
}

// The preferences dialog run as the program runs it, with a script of the user's answers.
class PreferenceEditorSaveTest : public dialogtest::DialogTest
{
};

TEST_F(PreferenceEditorSaveTest, OkTellsTheUserWhenTheDefaultsCouldNotBeSaved)
{
    // Saving is switched on for the whole process below and the defaults file is blocked, so a
    // process of its own keeps both away from the other tests.
    runInFreshProcess([this] {
        auto manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
        Setting setting;
        auto* flag = new GPreferenceValue(GPreferenceValue::kCheckBox, u"Flag", linkTo(setting), 7, nullptr);
        flag->bind(kSection, "Flag");
        const char16_t* path[] = {u"General", nullptr};
        ASSERT_TRUE(manager->addPreference(flag, path, nullptr, true));
        // Saving is enabled once the loaded defaults were applied, as the program's start does.
        ASSERT_TRUE(FDefaultPool::instance().applyLoaded());
        // A folder where the defaults file goes: the temporary file cannot replace it.
        ASSERT_TRUE(std::filesystem::create_directories(sandbox_.settingsFile("Defaults.xml")));

        // The queued steps use these variables by reference while run is working, so they have to
        // live until it returns.
        UWindow* editor = nullptr;
        std::string alerted;
        // Only queued here. The step is carried out once run has the dialog open, which is why the
        // front window is asked for inside it.
        then([&] {
            editor = dialogtest::ScriptedDisplay::frontModal();
            ASSERT_NE(editor, nullptr);
            UControl* ok = static_cast<UModalDialog*>(editor)->findControlByTag(UModalDialog::kActionTag);
            ASSERT_NE(ok, nullptr);
            UPoint centre(ok->getWidth() / 2, ok->getHeight() / 2);
            ok->localToWindow(centre);
            display().clickAt(editor, Point(centre.x, centre.y));
        });
        // The alert follows the click once its change is delivered: the script waits for it
        // for a while, and answers it with Return.
        int turns = 0;
        // Held in a std::function because the step has to queue itself again, and a lambda cannot
        // refer to itself by name.
        std::function<void()> answerAlert = [&] {
            UWindow* front = dialogtest::ScriptedDisplay::frontModal();
            if (!front || front == editor) {
                // While the editor is still in front, the step is queued again up to 199 times. On
                // the 200th turn it gives up, alerted stays empty and the comparison at the end
                // fails.
                if (++turns < 200)
                    display().steps.push_front(answerAlert);
                return;
            }
            CmObject* controller = toCmObject(front->getController());
            // The message is read only from an alert. Another window in front would also get the
            // Return, but would leave alerted empty.
            if (controller && controller->isTypeOf("UAlertController")) {
                String text;
                static_cast<UAlertController*>(controller)->getValue("message")->toString(text);
                alerted = text.text8();
            }
            display().typeKey(dialogtest::key::kReturn);
        };
        then(answerAlert);
        // Blocks until the dialog is closed, so the whole script has to be queued before this
        // call.
        GPreferenceEditor::run(*manager, 0);
        EXPECT_EQ(alerted, "The preferences could not be saved.");
        // The folder is still in place, so the failed save has not replaced or removed what stood
        // under the file's name.
        EXPECT_TRUE(std::filesystem::is_directory(sandbox_.settingsFile("Defaults.xml")));
    });
}

} // namespace
} // namespace vorn
