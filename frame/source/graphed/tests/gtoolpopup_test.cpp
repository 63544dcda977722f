// Tests of the toolbox and its tool buttons as a user drives them on the headless display: the
// layout by the rows the user chose and their memory per number of tools, choosing a tool by a
// click or by releasing the right mouse button over it, highlighting under the mouse, the sizing
// pad handed over when the mouse rests, buttons that follow their tool, and the editor's command
// that opens the toolbox.
#include "graphed/gtoolpopup.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "graphed/geditor.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/controls/uradiogroup.h"
#include "gui/graphics/udibitmap.h"
#include "gui/menus/gaction.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/osmenu.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/usizehandle.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Lies in an unnamed namespace, so the class of the same name in the palette's tests does not
// clash with it.
class NamedTool : public GTool
{
public:
    VORN_DECLARE_TYPE(NamedTool, GTool)
    explicit NamedTool(const char* name) : GTool(ConstString(name)) {}
    CmObject* clone() const override { return new NamedTool(*this); }
};

// Each tool of its own class, so that the editor keeps one per class.
template <int N>
class Tool : public NamedTool
{
public:
    // N picks the class name from the list below and must lie between 0 and 5.
    explicit Tool(const char* name) : NamedTool(name) {}
    const char* className() const override { return names[N]; }
    // The declared type of the base class would give all these tools one name, so each answers to
    // its own first. With askBase the question goes on to NamedTool and its bases, which keeps
    // checks for "GTool" working. The names are compared as text, not as pointers.
    bool isTypeOf(const char* name, bool askBase) const override
    {
        return std::string(name) == names[N] || (askBase && NamedTool::isTypeOf(name, true));
    }
    // Inside the template the name Tool means this very N, so a copy keeps its class name.
    CmObject* clone() const override { return new Tool(*this); }
    static constexpr const char* names[] = {"T0", "T1", "T2", "T3", "T4", "T5"};
};

// An editor whose unit has a hidden tool first and then five tools; the mouse rests at
// (300, 200).
class ToolboxTest : public controllertest::ScriptedControllerTest
{
protected:
    // The order of adding fixes the numbers the tests use. The hidden tool is the editor's index
    // 0, so a tool shown at place i of the toolbox has the index i + 1 in the editor: "Eraser" is
    // button 2 and tool 3.
    ToolboxTest()
    {
        editor = IPtr<GEditController>::adopt(new GEditController);
        auto* unit = new GEditUnitController;
        auto* hidden = new Tool<0>("Hidden");
        hidden->setFlags(GTool::kHidden);
        unit->addTool(hidden);
        unit->addTool(new Tool<1>("Arrow"));
        unit->addTool(new Tool<2>("Pencil"));
        unit->addTool(new Tool<3>("Eraser"));
        unit->addTool(new Tool<4>("Glue"));
        unit->addTool(new Tool<5>("Mute"));
        viewer = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("v")));
        unit->addViewer(viewer.get());
        editor->addUnit(unit);
        // The places expected of an opened toolbox are worked out from this point.
        loop().mouse = {300, 200};
    }
    // The defaults are shared by the whole process. Rows that one test leaves behind would change
    // the layout of the next toolbox for five tools.
    ~ToolboxTest() override { FDefaultPool::instance().getSection(GToolPopup::kDefaultsSection, 0, true)->removeKey(key()); }

    // The toolboxes open on the desktop.
    static std::vector<GToolPopup*> openToolboxes()
    {
        // Windows still listed but no longer open are left out, so an empty result means that no
        // toolbox is showing. The desktop must exist, as peek is used without a check.
        std::vector<GToolPopup*> found;
        for (UWindow* window : UDesktop::peek()->getWindows())
            if (window->isTypeOf("GToolPopup", true) && window->isOpen())
                found.push_back(static_cast<GToolPopup*>(window));
        return found;
    }

    // The key depends on the number of tools shown, which is 5 here, as the hidden one does not
    // count.
    static const char* key()
    {
        // Static, because the returned pointer refers to this string's characters and has to stay
        // valid after the call.
        static const FString text = GToolPopup::rowsKey(5);
        return text.text8();
    }
    // Opens a toolbox; the caller closes it (cancel) or lets a mouse-up close it.
    GToolPopup* open(int32_t mode) { return new GToolPopup(editor.get(), mode); }
    // Reads what a closing toolbox has written, so tests call it after cancel or after the editor
    // has gone.
    static int32_t storedRows()
    {
        return FDefaultPool::instance().getSection(GToolPopup::kDefaultsSection, 0, true)->getInt(key());
    }
    // The editor must still be there and have a current tool.
    std::string current() const { return editor->getCurrentTool()->getName().text8(); }
    // The centre of the button, in the toolbox's coordinates.
    static UPoint centreOf(GToolPopup* box, int32_t index)
    {
        // The index counts the buttons shown. Button 2 of a single row has the frame 50 to 75 by 0
        // to 25 and so the centre (62, 12).
        const URect& r = box->getButton(index)->getFrameRect();
        return UPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Two tests set these to null in mid-test to play the closing of the editor's window. They let
    // the viewer go first, which is also the order at the fixture's end, as the viewer is declared
    // last.
    IPtr<GEditController> editor;
    IPtr<GViewer> viewer;
};

TEST_F(ToolboxTest, WithoutStoredRowsFiveToolsOpenInOneRowUnderTheMouse)
{
    GToolPopup* box = open(GToolPopup::kByCommand);
    ASSERT_EQ(box->countTools(), 5);
    // The size of a button without a skin; the layouts below are built from it, here 5 * 25 = 125
    // wide.
    EXPECT_EQ(box->getSwitchSize(), UPoint(25, 25));
    EXPECT_EQ(box->getWidth(), 125);
    EXPECT_EQ(box->getHeight(), 25);
    // Half of 25, rounded down, is 12: the toolbox opens with its first button centred under the
    // mouse.
    EXPECT_EQ(box->getFrameRect().left, 300 - 12);
    EXPECT_EQ(box->getFrameRect().top, 200 - 12);
    EXPECT_TRUE(box->isOpen());
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(box->getButton(i), nullptr);
        EXPECT_EQ(box->getButton(i)->getFrameRect(), URect(25 * i, 0, 25 * i + 25, 25)) << i;
    }
    EXPECT_EQ(std::string(box->getButton(0)->getName().text8()), "Arrow");
    // One past the last button gives null and not an error.
    EXPECT_EQ(box->getButton(5), nullptr);
    box->cancel();
}

TEST_F(ToolboxTest, NearTheScreensCornerTheToolboxStaysOnTheScreenAndTheCursorIsReset)
{
    const URect screen = UDesktop::instance()->getMainScreenRect();
    // Makes sure the screen has room for the 125 wide toolbox once it has been moved to the left.
    ASSERT_GT(screen.getWidth(), 200);
    // Five pixels from the corner the toolbox would start 17 before the edge and so reach 108
    // pixels past the right edge and 8 past the bottom one.
    loop().mouse = {screen.right - 5, screen.bottom - 5};
    IPtr<UCursor> cursor = IPtr<UCursor>::adopt(new UCursor("watch"));
    // Sets a cursor first, so that finding none after the opening shows a reset and not just the
    // initial state.
    ASSERT_TRUE(UDesktop::instance()->setCursor(cursor.get(), viewer.get()));
    GToolPopup* box = open(GToolPopup::kByCommand);
    const URect& frame = box->getFrameRect();
    EXPECT_EQ(frame.right, screen.right) << "moved left onto the screen";
    EXPECT_EQ(frame.bottom, screen.bottom) << "moved up onto the screen";
    EXPECT_EQ(frame.getWidth(), 125) << "its size kept";
    EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), nullptr) << "the cursor is reset when it opens";
    box->cancel();
}

TEST_F(ToolboxTest, TheRowsTheUserGivesItAreRememberedPerNumberOfTools)
{
    GToolPopup* box = open(GToolPopup::kByCommand);
    // Sized to the height of two buttons: two columns by three rows.
    ASSERT_TRUE(box->setFrame(URect(0, 0, 125, 50), false));
    // Five tools in two columns need 5 / 2, rounded up to 3 rows, so the toolbox becomes 50 by 75
    // and does not keep the 125 by 50 it was asked for.
    EXPECT_EQ(box->getWidth(), 50);
    EXPECT_EQ(box->getHeight(), 75);
    EXPECT_EQ(box->getRows(), 3);
    // Buttons run along a row before the next begins: button 2 starts the second row, and button 4
    // stands alone in the third.
    EXPECT_EQ(box->getButton(2)->getFrameRect(), URect(0, 25, 25, 50));
    EXPECT_EQ(box->getButton(4)->getFrameRect(), URect(0, 50, 25, 75));
    box->cancel();
    // The rows reach the defaults when the toolbox closes.
    EXPECT_EQ(storedRows(), 3);

    // A new object, so its 50 by 75 can come from nothing but the stored rows.
    box = open(GToolPopup::kByCommand);
    EXPECT_EQ(box->getWidth(), 50);
    EXPECT_EQ(box->getHeight(), 75);
    // Sized to one column.
    ASSERT_TRUE(box->setFrame(URect(0, 0, 20, 400), false));
    // A width of 20 is less than one button, and the toolbox still keeps one full column of 25 by
    // 5 * 25.
    EXPECT_EQ(box->getWidth(), 25);
    EXPECT_EQ(box->getHeight(), 125);
    // A single column is kept as its own mark and not as the number 5.
    EXPECT_EQ(box->getRows(), GToolPopup::kOneColumn);
    box->cancel();
    EXPECT_EQ(storedRows(), GToolPopup::kOneColumn);

    box = open(GToolPopup::kByCommand);
    EXPECT_EQ(box->getWidth(), 25);
    EXPECT_EQ(box->getHeight(), 125);
    box->cancel();
}

// A hand-edited or damaged defaults file may hold any number of rows: more rows than a single
// column's mark lay the toolbox out as one column, fewer than one as one row.
TEST_F(ToolboxTest, StoredRowsOfAnyNumberLayTheToolboxOutOnTheScreen)
{
    // The values at the top of the range matter because arithmetic on them can overflow: with
    // three below the maximum, even rows + 5 - 1 would no longer fit into 32 bits. The size must
    // therefore come out right without such a sum.
    const struct
    {
        int32_t rows;
        int32_t width, height;
    } cases[] = {{std::numeric_limits<int32_t>::max(), 25, 125},
                 {std::numeric_limits<int32_t>::max() - 3, 25, 125},
                 {GToolPopup::kOneColumn + 1, 25, 125},
                 {GToolPopup::kOneColumn, 25, 125},
                 {3, 50, 75},
                 {0, 125, 25},
                 {std::numeric_limits<int32_t>::min(), 125, 25}};
    for (const auto& each : cases) {
        // Written before the toolbox is made, which reads it while opening. Each case sets its own
        // value, so what the previous toolbox stored on closing does not matter.
        FDefaultPool::instance().getSection(GToolPopup::kDefaultsSection, 0, true)->setInt(key(), each.rows);
        GToolPopup* box = open(GToolPopup::kByCommand);
        EXPECT_EQ(box->getWidth(), each.width) << each.rows;
        EXPECT_EQ(box->getHeight(), each.height) << each.rows;
        box->cancel();
    }
}

TEST_F(ToolboxTest, ReleasingTheRightButtonOverAToolSelectsItAndClosesTheToolbox)
{
    const std::string initial = current();
    // If "Eraser" were current from the start, the check at the end would prove nothing.
    ASSERT_NE(initial, "Eraser");
    // Held by the test because the mouse-up closes the toolbox, and it is still asked afterwards.
    IPtr<GToolPopup> box(open(GToolPopup::kByRightClick));
    // "Eraser" is the third shown tool but the fourth of the editor: the hidden one counts.
    EXPECT_TRUE(box->mouseUp(centreOf(box, 2)));
    EXPECT_TRUE(box->isCanceled());
    EXPECT_EQ(current(), initial) << "the choice is posted";
    // The choice travels as a posted message, so the editor changes its tool at the next delivery
    // and not inside the mouse-up.
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(current(), "Eraser");
}

TEST_F(ToolboxTest, AnEditorDestroyedBeforeTheChoiceIsDeliveredTakesTheChoiceWithIt)
{
    IPtr<GToolPopup> box(open(GToolPopup::kByRightClick));
    EXPECT_TRUE(box->mouseUp(centreOf(box, 2)));
    // The toolbox goes first, so the queued message is all that remains of the choice.
    box = nullptr;
    FMessenger* messenger = FMessenger::instance();
    // Kept as a plain pointer to ask the messenger about the target. After the editor is gone it
    // serves as an address to look for and is not followed.
    CmObject* target = editor.get();
    // Shows that the choice really waits in the queue; otherwise its absence later would mean
    // nothing.
    ASSERT_TRUE(messenger->hasMessages(target, "Select Tool"));
    // The editor's window closes before the next delivery pass.
    viewer = nullptr;
    editor = nullptr;
    EXPECT_FALSE(messenger->hasMessages(target, "Select Tool")) << "the destroyed editor's choice stayed queued";
    // A choice left in the queue would be delivered to a destroyed object here.
    messenger->deliverPostedMessages();
}

TEST_F(ToolboxTest, AnEditorThatClosesWhileItsToolboxIsOpenClosesTheToolbox)
{
    IPtr<GToolPopup> box(open(GToolPopup::kByCommand));
    ASSERT_TRUE(box->isOpen());
    // Gives the toolbox 3 rows in place of the single row it opened with, so the check of the
    // stored rows can tell whether closing through the editor's end saves them too.
    ASSERT_TRUE(box->setFrame(URect(0, 0, 125, 50), false));
    ASSERT_EQ(box->getRows(), 3);
    // The editor's window closes while the toolbox is still open.
    viewer = nullptr;
    editor = nullptr;
    EXPECT_TRUE(box->isCanceled()) << "the toolbox stayed open without its editor";
    EXPECT_EQ(storedRows(), 3) << "the rows the user gave it were not remembered";
    EXPECT_TRUE(openToolboxes().empty());
    // A click that still reaches one of its buttons chooses nothing.
    GToolButton* button = box->getButton(4);
    ASSERT_NE(button, nullptr);
    button->mouseDown(UPoint(1, 1));
    // The switched value proves that the click was processed, so the missing message below is the
    // toolbox's doing and not a lost click.
    EXPECT_NE(button->getValue()->getInt(), 0) << "the click did not reach the button";
    EXPECT_FALSE(FMessenger::instance()->hasMessages(nullptr, "Select Tool"));
}

TEST_F(ToolboxTest, ReleasingOutsideEveryButtonOrInCommandModeOnlyCloses)
{
    const std::string initial = current();
    IPtr<GToolPopup> outside(open(GToolPopup::kByRightClick));
    // The point lies far outside the 125 by 25 toolbox, so the release hits no button.
    EXPECT_TRUE(outside->mouseUp(UPoint(500, 500)));
    EXPECT_TRUE(outside->isCanceled());
    IPtr<GToolPopup> byCommand(open(GToolPopup::kByCommand));
    // Over the button of "Glue", and still no choice: when opened by command, a release merely
    // closes the toolbox.
    EXPECT_TRUE(byCommand->mouseUp(centreOf(byCommand, 3)));
    EXPECT_TRUE(byCommand->isCanceled());
    // Delivers what may have been posted, so that a wrong choice would show in the next line.
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(current(), initial);
}

TEST_F(ToolboxTest, AClickOnAButtonSelectsItsTool)
{
    IPtr<GToolPopup> box(open(GToolPopup::kByCommand));
    // When the toolbox was opened by command, pressing the button makes the choice. Button 4 is
    // "Mute", the editor's tool 5.
    ASSERT_TRUE(box->mouseDown(centreOf(box, 4)));
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(current(), "Mute");
    box->cancel();
}

TEST_F(ToolboxTest, TheButtonUnderTheMouseIsHighlighted)
{
    IPtr<GToolPopup> box(open(GToolPopup::kByCommand));
    EXPECT_TRUE(box->mouseEntered(centreOf(box, 1)));
    EXPECT_TRUE((box->getButton(1)->getFlags() & UView::kHighlight) != 0);
    EXPECT_FALSE((box->getButton(0)->getFlags() & UView::kHighlight) != 0);
    // Moving on takes the highlight from the old button as well as giving it to the new one.
    EXPECT_TRUE(box->mouseMoved(centreOf(box, 3)));
    EXPECT_FALSE((box->getButton(1)->getFlags() & UView::kHighlight) != 0);
    EXPECT_TRUE((box->getButton(3)->getFlags() & UView::kHighlight) != 0);
    // Leaving the toolbox clears the highlight wherever it was, so all five are checked.
    EXPECT_TRUE(box->mouseExited(UPoint(-5, -5)));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FALSE((box->getButton(i)->getFlags() & UView::kHighlight) != 0) << i;
    box->cancel();
}

TEST_F(ToolboxTest, WhenTheMouseRestsThePadInTheCornerIsHandedToTheUser)
{
    IPtr<GToolPopup> box(open(GToolPopup::kByCommand));
    ASSERT_NE(box->getPad(), nullptr);
    // The pad is 10 by 10 and fills the lower right corner of the 125 by 25 toolbox.
    EXPECT_EQ(box->getPad()->getFrameRect(), URect(115, 15, 125, 25));
    EXPECT_TRUE(box->isTimerRunning());
    // Another timer's message is not the toolbox's.
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("Timer"));
    // Carries the message's usual name but another object than the toolbox's timer. The toolbox
    // has to compare the object, or any timer would start the sizing.
    other->setObject("Timer", box.get(), false);
    box->notify(other);
    EXPECT_TRUE(box->isTimerRunning());

    EXPECT_TRUE(box->mouseMoved(centreOf(box, 0)));
    EXPECT_TRUE(box->isTimerRunning()) << "moving restarts it";
    // The timer's own message: the pointer goes into the corner and the timer is gone.
    IPtr<FMessage> own = IPtr<FMessage>::adopt(new FMessage("Timer"));
    own->setObject("Timer", box->getTimer(), false);
    // Makes sure that the message carries a real timer before the toolbox is expected to recognise
    // it.
    ASSERT_NE(own->getObject("Timer"), nullptr);
    EXPECT_EQ(box->notify(own), 1);
    // The pad is handed over once; after that the timer does not run again for this toolbox.
    EXPECT_FALSE(box->isTimerRunning());
    const URect& frame = box->getFrameRect();
    // Four pixels in from the right and bottom edges is inside the 10 by 10 pad, so the user can
    // start sizing from there.
    EXPECT_EQ(OsDisplay::instance().mousePosition().x, frame.right - 4);
    EXPECT_EQ(OsDisplay::instance().mousePosition().y, frame.bottom - 4);
    box->cancel();
}

// A skin with the toolbox's switch strip (four states of 30 by 30) and its frame picture.
class ToolboxSkin : public ISkinResources
{
public:
    // Knows the two names the toolbox needs and answers null to others, as a skin without such a
    // picture would.
    UBitmap* findBitmap(const char* name) override
    {
        if (std::strcmp(name, "bmToolPopupSwitch") == 0)
            return strip.get();
        return std::strcmp(name, "bmToolPopupFrame") == 0 ? frame.get() : nullptr;
    }
    UBitmapCollection* findBitmapCollection(const char*) override { return nullptr; }
    // The skin owns its pictures and gives out plain pointers, so it has to outlive the toolbox
    // that shows them.
    IPtr<UDIBitmap> strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(30, 120), 32));
    IPtr<UDIBitmap> frame = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(40, 40), 32));
};

TEST_F(ToolboxTest, TheSkinGivesTheSwitchSizeAndAFrameBehindTheButtons)
{
    // Declared before the toolbox and therefore destroyed after it.
    ToolboxSkin skin;
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    wizard->setSkinResources(&skin);
    IPtr<GToolPopup> box(open(GToolPopup::kByCommand));
    // The strip is 30 by 120 with four states one below the other, which makes a switch 30 by 30
    // and five of them 150 wide.
    EXPECT_EQ(box->getSwitchSize(), UPoint(30, 30));
    EXPECT_EQ(box->getWidth(), 150);
    EXPECT_EQ(box->getHeight(), 30);
    // Subview 0 is the first in the drawing order, so the frame picture lies behind the buttons.
    auto* behind = static_cast<UView*>(box->getSubViews().at(0));
    ASSERT_NE(behind, nullptr);
    EXPECT_TRUE(behind->isTypeOf("UImage", true));
    EXPECT_EQ(behind->getFrameRect(), URect(0, 0, 150, 30));
    EXPECT_EQ(box->getButton(1)->getFrameRect(), URect(30, 0, 60, 30));
    box->cancel();
    // The wizard holds a plain pointer to the local skin and has to give it up before the skin
    // goes out of scope.
    wizard->setSkinResources(nullptr);
}

TEST_F(ToolboxTest, WithoutAnEditControllerTheToolboxIsEmpty)
{
    IPtr<GToolPopup> box(new GToolPopup(nullptr, GToolPopup::kByCommand));
    EXPECT_EQ(box->countTools(), 0);
    EXPECT_EQ(box->getButton(0), nullptr);
    // The mouse-up is handled even when there is neither a button nor an editor to tell.
    EXPECT_TRUE(box->mouseUp(UPoint(1, 1)));
}

TEST(ToolButtonTest, TheButtonShowsTheIconOfTheToolsCurrentOption)
{
    IPtr<UDIBitmap> line = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(16, 16), 32));
    IPtr<UDIBitmap> curve = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(16, 16), 32));
    IPtr<GTool> tool = IPtr<GTool>::adopt(new NamedTool("Pencil"));
    tool->addOption(ConstString("Line"), 10, line.get());
    tool->addOption(ConstString("Curve"), 20, curve.get());
    tool->addOption(ConstString("Free"), 30);
    IPtr<GToolButton> button =
        IPtr<GToolButton>::adopt(new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), 0, nullptr));
    EXPECT_EQ(button->getIcon(), line.get());
    // Asks by index and not by tag: 1 is "Curve". Index 3 is past the three options and gives
    // null.
    EXPECT_EQ(tool->getOptionIcon(1), curve.get());
    EXPECT_EQ(tool->getOptionIcon(3), nullptr);
    tool->setOption(20);
    // The change is passed to the button by hand, so the test covers the button's answer without
    // depending on how the tool spreads it.
    button->onChanged(tool.get(), kMsgChanged);
    EXPECT_EQ(button->getIcon(), curve.get());
    // An option without an icon shows the tool's own (none here).
    tool->setOption(30);
    button->onChanged(tool.get(), kMsgChanged);
    EXPECT_EQ(button->getIcon(), nullptr);
}

TEST(ToolButtonTest, AToolbarButtonCarriesTheToolsTitleAndAStripUnderItsIcon)
{
    IPtr<GTool> tool = IPtr<GTool>::adopt(new NamedTool("Pencil"));
    IPtr<GToolButton> button =
        IPtr<GToolButton>::adopt(new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), 0, nullptr));
    // The strip adds 10 to the frame's height of 30, while getHeight goes on giving the height
    // without it.
    EXPECT_EQ(button->getFrameRect().getHeight(), 40);
    EXPECT_EQ(button->getHeight(), 30) << "the strip lies below the size area";
    EXPECT_EQ(std::string(button->getName().text8()), "Pencil");
    EXPECT_EQ(button->getTool(), tool.get());
    IPtr<GToolButton> popup = IPtr<GToolButton>::adopt(
        new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), GToolButton::kPopupStyle, nullptr));
    // The popup style has no strip, so both heights are 30.
    EXPECT_EQ(popup->getHeight(), 30);
    EXPECT_EQ(popup->getFrameRect().getHeight(), 30);
    // Taken after both buttons exist, so their holds are part of the number and a difference comes
    // from the copy alone.
    const int32_t before = tool->getRefCount();
    {
        IPtr<GToolButton> copy = IPtr<GToolButton>::adopt(static_cast<GToolButton*>(button->clone()));
        EXPECT_EQ(copy->getTool(), tool.get());
        // The copy shares the tool and holds it with a reference of its own, which it gives back
        // at the end of the scope.
        EXPECT_EQ(tool->getRefCount(), before + 1);
    }
    EXPECT_EQ(tool->getRefCount(), before);
}

// Counts what it is told of the tool.
class ToolListener : public CmObject
{
public:
    // Counts messages about a tool and leaves the others out. The button's own value reports here
    // too, and it must not be mistaken for a change of the tool.
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject && changedObject->isTypeOf("GTool", true) && message == kMsgChanged)
            ++told;
    }
    int told = 0;
};

// A button on the headless display whose tool has the options "Line" and "Curve"; the keys the
// test gives are pressed while the menu runs, Escape after them.
class ToolButtonMenuTest : public controllertest::ScriptedControllerTest
{
protected:
    // The tool and the listener have their initialisers at their declarations, so both exist when
    // the button is built here.
    ToolButtonMenuTest()
    {
        tool->addOption(ConstString("Line"), 10);
        tool->addOption(ConstString("Curve"), 20);
        button = IPtr<GToolButton>::adopt(new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), 0, nullptr));
        button->getValue()->setController(listener.get(), 0, false);
    }
    // The idle handler refers to this fixture and must be gone before its members are.
    ~ToolButtonMenuTest() override { osSetMenuIdleHandler({}); }
    void pressKeys(std::vector<uint8_t> keys)
    {
        keys_ = std::move(keys);
        osSetMenuIdleHandler([this] {
            // When the given keys are used up the handler presses Escape, which ends a menu that
            // would otherwise wait for input.
            const uint8_t vk = next_ < keys_.size() ? keys_[next_++] : uint8_t(0x1B);
            display().injectKey(vk, true);
            display().injectKey(vk, false);
        });
    }

    IPtr<GTool> tool = IPtr<GTool>::adopt(new NamedTool("Pencil"));
    IPtr<ToolListener> listener = IPtr<ToolListener>::adopt(new ToolListener);
    IPtr<GToolButton> button;
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
};

TEST_F(ToolButtonMenuTest, ClickingTheButtonOfTheCurrentToolOffersItsOptions)
{
    // Not current yet: the click switches the button on and shows no menu.
    pressKeys({});
    EXPECT_TRUE(button->mouseDown(UPoint(5, 5)));
    // On means that the value is at its maximum; the next click therefore counts as one on the
    // current tool's button.
    EXPECT_EQ(button->getValue()->getInt(), button->getValue()->getMax());
    EXPECT_EQ(next_, 0u) << "no menu ran";
    EXPECT_EQ(tool->getOption(), 10);

    // Current: the menu; the second option is chosen.
    pressKeys({0x28, 0x28, 0x0D});
    EXPECT_TRUE(button->mouseDown(UPoint(5, 5)));
    EXPECT_GT(next_, 0u);
    // Two Downs reach "Curve", and Return chooses it, which sets the option's tag 20.
    EXPECT_EQ(tool->getOption(), 20);
    // One in total for both clicks: switching the button on did not count as a change of the tool.
    EXPECT_EQ(listener->told, 1);

    // Cancelling the menu changes nothing.
    pressKeys({0x1B});
    EXPECT_TRUE(button->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(tool->getOption(), 20);
    EXPECT_EQ(listener->told, 1);
}

TEST_F(ToolboxTest, ThePopupToolsCommandOpensTheToolboxWhenInterpreted)
{
    UDesktop* desktop = UDesktop::peek();
    ASSERT_NE(desktop, nullptr);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Tool", "Popup Tools"));
    // The same action is sent twice, first to ask whether the editor knows it and then to have it
    // done. Both answers are 1, so the open toolboxes are what tells the two apart.
    FMessage check("CanInterpret");
    check.setObject("Action", action.get(), false);
    EXPECT_EQ(editor->notify(&check), 1);
    EXPECT_TRUE(openToolboxes().empty()) << "asking opens nothing";
    FMessage interpret("Interpret");
    interpret.setObject("Action", action.get(), false);
    EXPECT_EQ(editor->notify(&interpret), 1);
    std::vector<GToolPopup*> toolboxes = openToolboxes();
    ASSERT_EQ(toolboxes.size(), 1u);
    EXPECT_EQ(toolboxes[0]->countTools(), 5);
    toolboxes[0]->cancel();
    EXPECT_TRUE(openToolboxes().empty());
}

// A view whose context menu request reaches the editor, as a view of the editor's window does;
// it records the editor's answers.
class EditorView : public UView
{
public:
    // Keeps the editor as a plain pointer, so the editor has to outlive the view.
    explicit EditorView(GEditController* editor) : UView(URect(0, 0, 50, 50), ConstString("view")), editor_(editor) {}
    int64_t notify(FMessage* message) override
    {
        // Context menu requests go to the editor, whose answer is noted and returned unchanged.
        // Other messages, and null, take the normal way through UView.
        if (!message || !message->isId("ContextMenu"))
            return UView::notify(message);
        answers.push_back(editor_->notify(message));
        return answers.back();
    }
    std::vector<int64_t> answers;

private:
    GEditController* editor_;
};

TEST_F(ToolboxTest, ARightClickOpensTheToolboxByTheSwitchAndTheModifiersUnlessAContextMenuShows)
{
    UDesktop* desktop = UDesktop::peek();
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(GEditController::popsUpToolboxOnRightClick()) << "on at start";
    struct Case
    {
        bool switchOn;
        uint32_t modifiers;
        bool opens;
    };
    // In these cases a held Shift or Ctrl reverses the switch: on with Shift does not open, off
    // with Ctrl does.
    for (const Case& c : {Case{true, 0, true}, Case{true, UModifier::kShift, false}, Case{false, 0, false},
                          Case{false, UModifier::kCtrl, true}}) {
        GEditController::setPopupToolboxOnRightClick(c.switchOn);
        controller().setModifiers(c.modifiers);
        // A new view for each case, so its list of answers starts empty.
        IPtr<EditorView> view = IPtr<EditorView>::adopt(new EditorView(editor.get()));
        FMessage click("RightMouseClick");
        // The editor asks this view for a context menu before it opens the toolbox, and the view
        // passes the request back to the editor. That nested call comes while the right click is
        // still being handled, and it has to be answered with -1.
        click.setObject("MouseView", view.get(), false);
        const int64_t answer = editor->notify(&click);
        std::vector<GToolPopup*> toolboxes = openToolboxes();
        EXPECT_EQ(answer == 1, c.opens) << "switch " << c.switchOn << ", modifiers " << c.modifiers;
        // Stops the test on a wrong count, so that toolboxes[0] below exists when it is used.
        ASSERT_EQ(toolboxes.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(toolboxes[0]->getMode(), GToolPopup::kByRightClick);
            EXPECT_EQ(view->answers, std::vector<int64_t>{-1}) << "the context menu is refused while it opens";
            toolboxes[0]->cancel();
        } else {
            EXPECT_TRUE(view->answers.empty());
        }
        FMessage menu("ContextMenu");
        // The refusal holds for the time of the right click. If it stayed, the editor would show
        // no context menu from then on.
        EXPECT_NE(editor->notify(&menu), -1) << "afterwards context menus are answered again";
    }
    // The switch is static and so shared by all editors; it goes back to on, the state this test
    // expects at its start.
    GEditController::setPopupToolboxOnRightClick(true);
    controller().setModifiers(0);
}

TEST_F(ToolboxTest, AnEditorWithoutAUnitOfSeveralToolsLeavesTheRightClickToItsUnits)
{
    IPtr<GEditController> plain = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new GEditUnitController;
    // A unit with a single tool gives nothing to choose from, so the right click is answered with
    // 0, not handled, and no toolbox opens.
    unit->addTool(new Tool<1>("Arrow"));
    plain->addUnit(unit);
    FMessage click("RightMouseClick");
    EXPECT_EQ(plain->notify(&click), 0);
}

TEST_F(ToolboxTest, TheToolbarsToolGroupIsARadioGroupOfAButtonPerToolBoundToTheToolValue)
{
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    wizard->setDescription(nullptr);
    // Without a description there is nothing to build switches from, and the editor answers null.
    EXPECT_EQ(editor->createToolSwitches(URect(0, 0, 300, 40)), nullptr) << "no skin, no switches";

    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><resources><propertycollection name="ToolBarSwitches">)"
                        R"(<property name="left" value="bmTbLeft"/><property name="middle" value="bmTbMiddle"/>)"
                        R"(<property name="right" value="bmTbRight"/></propertycollection></resources>)"
                        R"(<templates><template name="Bar" size="0,0,400,40">)"
                        R"(<view name="toolGroup" size="10,5,300,40"/></template></templates></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    wizard->setDescription(skin.description);
    // Looks for the view's element through the whole tree, as it lies inside a template.
    FTagNode* element = skin.description->getRoot()->findChild("toolGroup", kTagUnknown, true);
    ASSERT_NE(element, nullptr);
    IPtr<UView> made = IPtr<UView>::adopt(editor->createView(element, skin.description));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("URadioGroup", true));
    auto* group = static_cast<URadioGroup*>(made.get());
    // Compares the objects and not their numbers: the group uses the editor's own value, so a
    // change on either side is one change.
    EXPECT_EQ(group->getValue(), static_cast<UValue*>(editor->getToolValue())) << "bound to the tool value";
    // Counting the hidden tool keeps a member's place equal to the tool's index in the editor, so
    // the group's value needs no conversion.
    ASSERT_EQ(group->countMembers(), 6) << "a switch per tool, the hidden one counted";
    std::vector<UView*> buttons;
    for (UView* view = group->getFirstSubView(); view; view = group->getNextSubView(view))
        buttons.push_back(view);
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(buttons[0]->getFrameRect().getWidth(), 0) << "the hidden tool's switch has no size";
    for (size_t i = 1; i < buttons.size(); ++i) {
        ASSERT_TRUE(buttons[i]->isTypeOf("GToolButton", true));
        // The skin names the bitmaps but supplies none, so the width falls back to 30.
        EXPECT_EQ(buttons[i]->getFrameRect().getWidth(), 30) << "without the bitmap: 30 wide";
        EXPECT_GE(buttons[i]->getFrameRect().left, buttons[i - 1]->getFrameRect().right) << "in a row, " << i;
    }
    EXPECT_EQ(std::string(static_cast<GToolButton*>(buttons[3])->getTool()->getName().text8()), "Eraser");
    EXPECT_EQ(group->getFrameRect().left, 10);
    EXPECT_EQ(group->getFrameRect().top, 5);
    // The 300 wide frame of the skin is not kept: the group ends where its last switch does. That
    // switch is measured from the group's left edge, hence the added 10.
    EXPECT_EQ(group->getFrameRect().right, 10 + buttons.back()->getFrameRect().right) << "sized to its switches";

    // The switches settle at the next idle pass, then follow the tool value.
    controller().flushDeferred();
    // Index 4 is "Glue", as the hidden tool takes index 0.
    editor->setToolIndex(4);
    controller().flushDeferred();
    EXPECT_EQ(group->getMember(4)->getInt(), group->getMember(4)->getMax()) << "the switches follow the tool value";
    EXPECT_EQ(group->getMember(1)->getInt(), group->getMember(1)->getMin());
    EXPECT_EQ(current(), "Glue");

    // The switch of Eraser turned on, as a click does, selects its tool.
    UValue* eraser = static_cast<GToolButton*>(buttons[3])->getValue();
    // The way back: the switch's own value goes on, and after the deferred notifications the tool
    // value is 3.
    eraser->setInt(int32_t(eraser->getMax()));
    controller().flushDeferred();
    EXPECT_EQ(editor->getToolValue()->getInt(), 3);
    EXPECT_EQ(current(), "Eraser");
    // The view goes before the description it was made from, and the wizard lets go of that
    // description before the local skin ends.
    made = nullptr;
    wizard->setDescription(nullptr);
}

} // namespace
} // namespace vorn
