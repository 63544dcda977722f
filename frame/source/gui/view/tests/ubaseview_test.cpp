// Tests of the top view: the window it builds (type, stored state, defaults names, replacement
// by "Always on Top"), what acts on its own window, its size limits when embedded, its messages;
// the window controller's values and the controller filter.
#include "gui/view/ubaseview.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/iplugview.h"
#include "gui/os/win/uplugview.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A top view of a derived class that records the windows it has made.
class MixerView : public UBaseView
{
public:
    // The name declared here is the one under which the tests expect the window's stored state.
    VORN_DECLARE_TYPE(MixerView, UBaseView)

    MixerView(const URect& frame, uint32_t style) : UBaseView(frame, style, ConstString("Mixer")) {}

    std::vector<int32_t> madeTypes;
    std::vector<uint32_t> madeStyles;

protected:
    // Notes the type and style and then lets the base make a real window. What is noted is what
    // setWindowType worked out, after a stored type is resolved and style bits are added.
    UWindow* createWindow(int32_t type, const URect& frame, uint32_t style, const ConstString& title) override
    {
        madeTypes.push_back(type);
        madeStyles.push_back(style);
        return UBaseView::createWindow(type, frame, style, title);
    }
};

// A controller that records the messages it gets with the attributes the top view sends.
class ToolController : public CmObject
{
public:
    VORN_DECLARE_TYPE(ToolController, CmObject)

    int64_t notify(FMessage* message) override
    {
        // Each message is noted before the answer is given, including those answered with 0. The
        // attributes are optional, so newTypes and windows can be shorter than messages.
        messages.push_back(message->getId().text8());
        if (message->hasAttribute("NewType"))
            newTypes.push_back(message->getInt("NewType"));
        if (CmObject* window = message->getObject("Window"))
            windows.push_back(window);
        return answer;
    }

    std::vector<std::string> messages;
    std::vector<int64_t> newTypes;
    // Plain pointers for comparison; no reference is taken, so they must not be used once the
    // window is gone.
    std::vector<CmObject*> windows;
    // 0 means not handled. A test sets an unusual number such as 7 to see that a result came from
    // the controller and not from the view.
    int64_t answer = 0;
};

// Stands for the editor unit controllers, which never hear a top view's "ContextMenu".
class GEditUnitController : public ToolController
{
public:
    // The behaviour is that of ToolController; the type name alone makes the difference to the
    // view.
    VORN_DECLARE_TYPE(GEditUnitController, ToolController)
};

// A plug-in editor that can be resized or not.
class FakeEditor : public FObject, public IPlugView
{
public:
    explicit FakeEditor(bool resizable) : resizable_(resizable) {}
    // Both bases bring these three methods, so they are sent on to FObject and the object has one
    // reference count whichever base it is reached through.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    tresult isPlatformTypeSupported(const char*) override { return kResultOk; }
    tresult attached(void*, const char*) override { return kResultOk; }
    tresult removed() override { return kResultOk; }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16_t, int16_t, int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16_t, int16_t, int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect*) override { return kResultFalse; }
    tresult onSize(ViewRect*) override { return kResultOk; }
    tresult onFocus(bool) override { return kResultOk; }
    tresult setFrame(IPlugFrame*) override { return kResultOk; }
    // The one answer that varies between the editors; the window's style is derived from it.
    tresult canResize() override { return resizable_ ? kResultOk : kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }

private:
    bool resizable_;
};

// A string without text may give a null pointer, from which a std::string must not be built, so
// null becomes the empty string.
std::string text8(const ConstString& s)
{
    const char* t = s.text8();
    return t ? t : "";
}

// Gives the stored window type, or -1 if there is no section or it holds no "State". The section
// is asked for with false, unlike where a test wants to write to it.
int32_t storedState(const char* section)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, false);
    int32_t state = -1;
    if (defaults)
        defaults->getIntChecked("State", state);
    return state;
}

using BaseViewTest = controllertest::ControllerTest;

} // namespace

TEST_F(BaseViewTest, DerivedViewStoresItsWindowTypeUnderItsClassName)
{
    // The pool is shared by the whole process, so what an earlier test stored under this name has
    // to go first.
    FDefaultPool::instance().removeSection("MixerView", 0);
    MixerView* view = new MixerView(URect(50, 60, 250, 160), UBaseView::kTitle);
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, false, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(text8(view->getDefaultsName()), "MixerView");
    EXPECT_EQ(storedState("MixerView"), 1);
    EXPECT_EQ(view->getWindowType(), 1);
    EXPECT_EQ(view->getParent(), window);
    EXPECT_EQ(view->getOwnWindow(), window);
    EXPECT_EQ(view->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(window->getStyleFlags(), uint32_t(UBaseView::kTitle));
    EXPECT_EQ(text8(window->getTitle()), "Mixer");
    // The window takes over the view's place on the screen, and the view moves to the window's
    // origin with its size of 200 by 100 unchanged.
    EXPECT_EQ(window->getFrameRect(), URect(50, 60, 250, 160));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 200, 100));
    // The view went into the window, so ending the window is enough and the view is not released
    // here.
    window->cancel();
}

TEST_F(BaseViewTest, PlainTopViewTakesItsControllersClassNameAsDefaultsName)
{
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    UBaseView* view = new UBaseView(URect(0, 0, 100, 100), 0, ConstString("plain"));
    view->setController(tools.get());
    // The controller has several bases, whose pointers may differ in address. Going through
    // IDependent names the base whose FUnknown the view keeps.
    EXPECT_EQ(view->getController(), static_cast<FUnknown*>(static_cast<IDependent*>(tools.get())));
    EXPECT_EQ(text8(view->getDefaultsName()), "ToolController");
    // One reference belongs to the test and one to the view, so the view keeps its controller
    // alive.
    EXPECT_EQ(tools->getRefCount(), 2);

    // Another view is never kept as controller.
    UView* other = new UView(URect(0, 0, 5, 5), ConstString("v"));
    // The refused view does not leave the old controller in place: the pointer becomes null and
    // the count of tools falls back to 1.
    view->setController(other);
    EXPECT_EQ(view->getController(), nullptr);
    EXPECT_EQ(tools->getRefCount(), 1);
    other->release();
    view->release();
}

TEST_F(BaseViewTest, StoredTypeWithNothingStoredOpensADocumentWindow)
{
    FDefaultPool::instance().removeSection("MixerView", 0);
    MixerView* view = new MixerView(URect(10, 10, 110, 60), 0);
    UWindow* window = view->setWindowType(UBaseView::kStoredType, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    // createWindow gets the resolved type, 1 for a document window, and not the request for the
    // stored one.
    EXPECT_EQ(view->madeTypes, (std::vector<int32_t>{1}));
    EXPECT_EQ(view->getWindowType(), 1);
    // The view remembers that its type was taken from the defaults, even though nothing was stored
    // and the document type was the fallback.
    EXPECT_TRUE(view->getTypeFlags() & UBaseView::kTypeFromDefaults);
    EXPECT_TRUE(window->isOpen());
    window->cancel();

    // A stored panel comes back as a panel.
    ASSERT_TRUE(FDefaultPool::instance().getSection("MixerView", 0, true));
    // Overwrites whatever the first window left, so the second view, asking for the stored type,
    // has to find a panel.
    FDefaultPool::instance().getSection("MixerView", 0, true)->setInt("State", 2);
    MixerView* again = new MixerView(URect(10, 10, 110, 60), 0);
    UWindow* panel = again->setWindowType(UBaseView::kStoredType, false, false, nullptr);
    ASSERT_NE(panel, nullptr);
    // Kind and type are separate numberings: a panel is kind 1 but type 2, a document window kind
    // 0 but type 1, while a pop-up is 3 in both.
    EXPECT_EQ(panel->getWindowKind(), 1);
    EXPECT_EQ(again->getWindowType(), 2);
    panel->cancel();
}

TEST_F(BaseViewTest, AlwaysOnTopRebuildsTheDocumentWindowAsAPanelInPlace)
{
    FDefaultPool::instance().removeSection("MixerView", 0);
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    MixerView* view = new MixerView(URect(40, 50, 240, 150), UBaseView::kTitle);
    view->setController(tools.get());
    UWindow* window = view->setWindowType(UBaseView::kStoredType, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    // Moves the window away from the view's first frame, so that a panel built from that frame
    // would be noticed. The rectangle is read back, as the window may have adjusted it.
    window->setFrame(URect(70, 80, 300, 220), false);
    const URect placed = window->getFrameRect();

    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString("context")));
    FMessage context("ContextMenu");
    context.setObject("Menu", menu.get(), false);
    // The controller answers 0, so the 2 is the view's own answer for having added its item to the
    // menu.
    EXPECT_EQ(view->notify(&context), 2);
    ASSERT_EQ(menu->countItems(), 1);
    EXPECT_EQ(menu->getItem(0)->getTag(), UBaseView::kAlwaysOnTopTag);
    EXPECT_FALSE(menu->getItem(0)->isChecked());

    // Drops what was heard while the first window was made, so the list below covers the
    // rebuilding alone.
    tools->messages.clear();
    FMessage select("MenuSelect");
    select.setInt("Tag", UBaseView::kAlwaysOnTopTag);
    EXPECT_EQ(view->notify(&select), 1);
    UWindow* panel = view->getOwnWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWindowKind(), 1);
    EXPECT_EQ(view->getWindowType(), 2);
    // The panel stands where the document window was, is open because that one was, and its type
    // is stored for next time.
    EXPECT_EQ(panel->getFrameRect(), placed);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(storedState("MixerView"), 2);

    // Other messages may come in between; what counts is that the change of type is told before
    // the view sits in its new window.
    std::vector<std::string> windowMessages;
    for (const std::string& id : tools->messages)
        if (id == "MsgWindowTypeChange" || id == "MsgWindowized")
            windowMessages.push_back(id);
    EXPECT_EQ(windowMessages, (std::vector<std::string>{"MsgWindowTypeChange", "MsgWindowized"}));
    // NewType carries 1, which is the panel's window kind, and not 2, its type. This list was not
    // emptied above, so making the first window sent no NewType.
    EXPECT_EQ(tools->newTypes, (std::vector<int64_t>{1}));
    ASSERT_FALSE(tools->windows.empty());
    EXPECT_EQ(tools->windows.back(), panel);

    // Back to a document window.
    EXPECT_EQ(view->notify(&select), 1);
    // The same menu choice works as a switch: sent again, it turns the panel back into a document
    // window.
    ASSERT_NE(view->getOwnWindow(), nullptr);
    EXPECT_EQ(view->getOwnWindow()->getWindowKind(), 0);
    view->getOwnWindow()->cancel();
}

TEST_F(BaseViewTest, AWindowRebuiltAsAnotherKindKeepsThePlaceOfTheOldOneOverARememberedOne)
{
    FDefaultPool::instance().removeSection("MixerView", 0);
    // With both remember flags set, a stored "Location" and "Size" would normally decide where a
    // new window opens.
    MixerView* view = new MixerView(URect(40, 50, 240, 150), UBaseView::kTitle | UBaseView::kRememberPos | UBaseView::kRememberSize);
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    window->setFrame(URect(70, 80, 300, 220), false);
    const URect placed = window->getFrameRect();
    // A place remembered long ago, which the rebuilt window must not jump back to (the old window
    // is kept from remembering its own as it closes).
    FDefaults* section = FDefaultPool::instance().getSection("MixerView", 0, true);
    ASSERT_NE(section, nullptr);
    window->setStyleFlags(window->getStyleFlags() & ~uint32_t(UBaseView::kRememberPos | UBaseView::kRememberSize));
    // Both differ from the frame set above, so a window that took either from the defaults would
    // fail the comparison with placed.
    section->setObject("Location", new UPoint(500, 400));
    section->setObject("Size", new UPoint(90, 60));

    UWindow* panel = view->setWindowType(UBaseView::kPanel, false, true, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getFrameRect(), placed);
    panel->cancel();
}

TEST_F(BaseViewTest, PopupOrUnknownTypeLeavesAnExistingWindowAlone)
{
    MixerView* view = new MixerView(URect(0, 0, 100, 100), 0);
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, false, nullptr);
    ASSERT_NE(window, nullptr);
    // Pop-up and modal types are valid for a view without a window, but do not replace an existing
    // one. They are turned down just like the unknown 9 and -1: the result is null, and parent and
    // type stay as they were.
    for (int32_t type : {int32_t(UBaseView::kPopup), int32_t(UBaseView::kModalDialog), 9, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(view->setWindowType(type, false, true, nullptr), nullptr);
        EXPECT_EQ(view->getParent(), window);
        EXPECT_EQ(view->getWindowType(), 1);
    }
    // A view without a window gets a pop-up window.
    MixerView* popupView = new MixerView(URect(0, 0, 40, 40), 0);
    UWindow* popup = popupView->setWindowType(UBaseView::kPopup, false, false, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getWindowKind(), 3);
    EXPECT_EQ(popupView->getWindowType(), 3);
    popup->cancel();
    window->cancel();
}

TEST_F(BaseViewTest, EachTypeMakesItsWindowClassWithTheViewsSettings)
{
    struct Case
    {
        int32_t type;
        const char* className;
        int32_t kind;
    };
    const Case cases[] = {
        {UBaseView::kDocumentWindow, "UDocWindow", 0},
        {UBaseView::kPanel, "UPanel", 1},
        {UBaseView::kModalDialog, "UModalDialog", 2},
    };
    IPtr<UWindow> parent = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 50, 50), ConstString("parent")));
    IPtr<UDelegatingScheme> scheme =
        IPtr<UDelegatingScheme>::adopt(new UDelegatingScheme(UDelegatingScheme::getDefaultScheme()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The settings are made before there is a window, so the window can have them only from
        // setWindowType.
        UBaseView* view = new UBaseView(URect(20, 30, 220, 130), UBaseView::kTitle | UBaseView::kFrame,
                                        ConstString("Tools"));
        // Name and index together pick the section in the defaults, hence the same pair in the
        // removal at the end.
        view->setDefaultsName(ConstString("ToolsWindow"), 3);
        view->setZoomRect(URect(1, 2, 301, 202));
        view->setHelpId(ConstString("tools.help"));
        view->setScheme(scheme.get());
        // The true asks for a window centred on opening, which isCenteredOnOpen confirms below;
        // the last argument makes it a child of the parent.
        UWindow* window = view->setWindowType(c.type, true, false, parent.get());
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window->className(), c.className);
        EXPECT_EQ(window->getWindowKind(), c.kind);
        EXPECT_EQ(window->getStyleFlags(), uint32_t(UBaseView::kTitle | UBaseView::kFrame))
            << "a modal dialog's own bits give way to the view's";
        EXPECT_EQ(window->getScheme(), static_cast<UScheme*>(scheme.get()));
        EXPECT_EQ(text8(window->getWindowName()), "ToolsWindow");
        EXPECT_EQ(window->getDefaultsIndex(), 3);
        EXPECT_EQ(window->getZoomRect(), URect(1, 2, 301, 202));
        EXPECT_EQ(text8(window->getHelpId()), "tools.help");
        EXPECT_TRUE(window->isCenteredOnOpen());
        EXPECT_EQ(window->getParentWindow(), parent.get());
        const std::vector<UWindow*>& children = parent->getChildWindows();
        EXPECT_NE(std::find(children.begin(), children.end(), window), children.end()) << "a child of the parent";
        EXPECT_EQ(view->getWindowType(), c.type);
        window->cancel();
        // Cancelling also takes the window off its parent's list, so the next case starts with no
        // children.
        EXPECT_TRUE(parent->getChildWindows().empty());
    }
    FDefaultPool::instance().removeSection("ToolsWindow", 3);
}

TEST_F(BaseViewTest, TypeZeroTakesTheViewOutAtTheWindowsPlace)
{
    MixerView* view = new MixerView(URect(30, 40, 130, 90), 0);
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    // Moves the window after it was made, so that its present place can be told from the view's
    // first frame.
    window->setPosition(UPoint(300, 400));
    // Copied now, because the window is not to be used after the view has been taken out of it.
    const URect client = window->getFrameRect();
    EXPECT_EQ(view->setWindowType(UBaseView::kNoWindow, false, false, nullptr), nullptr);
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_EQ(view->getWindowType(), 0);
    // The corner comes from the window, the size of 100 by 50 from the view: an embedded view at
    // the origin becomes one with a place on the screen again.
    EXPECT_EQ(view->getFrameRect(), URect(client.left, client.top, client.left + 100, client.top + 50));
    // The caller holds the view again.
    view->release();
}

TEST_F(BaseViewTest, ResizablePlugInEditorMakesTheWindowSizableAndMaximisable)
{
    for (bool resizable : {false, true}) {
        SCOPED_TRACE(resizable);
        // The plug view takes over the editor's reference.
        FakeEditor* editor = new FakeEditor(resizable);
        MixerView* view = new MixerView(URect(0, 0, 100, 100), UBaseView::kTitle);
        UView* box = new UView(URect(0, 0, 100, 100), ConstString("box"));
        // The editor sits inside a box and not directly in the top view, so the search for it must
        // go below the first level.
        box->addView(new UPlugView(URect(0, 0, 50, 50), ConstString("editor"), editor));
        view->addView(box);
        UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, false, nullptr);
        ASSERT_NE(window, nullptr);
        const uint32_t expected = UBaseView::kTitle | (resizable ? UBaseView::kSizable | UBaseView::kMaximize : 0);
        // Read from what createWindow was given, which shows that the two bits are added before
        // the window is made and not afterwards.
        EXPECT_EQ(view->madeStyles.back(), expected);
        window->cancel();
    }
}

TEST_F(BaseViewTest, EmbeddedTopViewEnforcesItsSizeLimits)
{
    UBaseView* view = new UBaseView(URect(0, 0, 200, 50), 0, ConstString("pane"));
    // The rectangle is used as four limits: least width 100, greatest width 300, and -1 for no
    // limit on either height.
    view->setSizeLimits(URect(100, -1, 300, -1));
    struct Case
    {
        int32_t width, height;
        bool accepted;
        int32_t expectedWidth;
    };
    // 50 is raised to 100 and 400 cut to 300, both with a false result. 300 itself is allowed, and
    // a height of 5000 passes because the height has no limit.
    const Case cases[] = {{50, 20, false, 100}, {400, 20, false, 300}, {200, 20, true, 200}, {300, 5000, true, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        URect proposed(10, 10, 10 + c.width, 10 + c.height);
        // The rectangle is corrected in place: the left edge stays at 10 and the right edge moves.
        // False tells the caller that its proposal was changed.
        EXPECT_EQ(view->checkSize(proposed), c.accepted);
        EXPECT_EQ(proposed, URect(10, 10, 10 + c.expectedWidth, 10 + c.height));
    }
    // The view was never put into a window, so the test still holds its reference.
    view->release();
}

TEST_F(BaseViewTest, OwnWindowFollowsNameSizeAndVisibilityButAnEmbeddedViewActsAlone)
{
    MixerView* view = new MixerView(URect(10, 20, 110, 70), 0);
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    view->setName(ConstString("Renamed"));
    EXPECT_EQ(text8(window->getTitle()), "Renamed");
    view->setSize(UPoint(150, 80));
    UPoint size;
    view->getSize(size);
    EXPECT_EQ(size, UPoint(150, 80));
    // The call on the view resizes the window around it; the view follows by its attachment to all
    // sides.
    EXPECT_EQ(window->getWidth(), 150);
    ASSERT_NE(window->getNativeWindow(), nullptr);
    // Hiding goes to the native window. The view still has to report itself as hidden, since its
    // visibility is asked through it.
    view->hide();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(window->getNativeWindow()->isVisible());
    view->show();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(window->getNativeWindow()->isVisible());
    EXPECT_EQ(view->activateWindow(), window);

    // A second child makes the window no longer the view's own.
    window->addView(new UView(URect(0, 0, 5, 5), ConstString("extra")));
    // A window counts as the view's own just while the view is its sole child. From here on the
    // same calls act on the view alone.
    EXPECT_EQ(view->getOwnWindow(), nullptr);
    EXPECT_EQ(view->activateWindow(), nullptr);
    view->setPosition(UPoint(3, 4));
    // The flag records that a place was given to the view itself; the frame inside the window
    // moves to 3, 4.
    EXPECT_TRUE(view->getViewFlags() & UBaseView::kPositionSet);
    EXPECT_EQ(view->getFrameRect().left, 3);
    EXPECT_EQ(view->getFrameRect().top, 4);
    EXPECT_EQ(text8(window->getTitle()), "Renamed");
    window->cancel();
}

TEST_F(BaseViewTest, EmbeddedTopViewForwardsUnknownMessagesToItsController)
{
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    tools->answer = 7;
    UWindow* window = new UWindow(URect(0, 0, 200, 200), ConstString("host"));
    UBaseView* pane = new UBaseView(URect(0, 0, 50, 50), 0, ConstString("pane"));
    pane->setController(tools.get());
    // The sibling keeps the pane from being the sole child, so the window is not its own and the
    // pane behaves as embedded.
    window->addView(new UView(URect(60, 0, 80, 20), ConstString("sibling")));
    window->addView(pane);

    FMessage custom("Custom");
    EXPECT_EQ(pane->notify(&custom), 7);
    FMessage activePane("SetActivePane");
    EXPECT_EQ(pane->notify(&activePane), 7);
    FMessage wheelMessage("Wheel");
    // The wheel is not passed on: the answer is 0 and not 7, and the list below has no "Wheel".
    EXPECT_EQ(pane->notify(&wheelMessage), 0);
    EXPECT_EQ(tools->messages, (std::vector<std::string>{"Custom", "SetActivePane"}));

    FMessage context("ContextMenu");
    EXPECT_EQ(pane->notify(&context), 7);
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    unit->answer = 7;
    pane->setController(unit.get());
    // The same message with the same prepared answer: 7 from the first controller, 0 here. The
    // message is held back before it reaches the unit controller, whose list stays empty.
    EXPECT_EQ(pane->notify(&context), 0);
    EXPECT_TRUE(unit->messages.empty());
    pane->setController(tools.get());

    // The window's own controller hears nothing twice through the view.
    window->setController(tools.get());
    tools->messages.clear();
    // With the same controller on window and pane the message is not forwarded a second time. The
    // answer is now 1, from the window's side, and no longer the controller's 7.
    EXPECT_EQ(pane->notify(&activePane), 1);
    EXPECT_TRUE(tools->messages.empty());
    window->release();
}

TEST_F(BaseViewTest, APaneThatBecomesActiveGivesItsWindowItsHelpId)
{
    UWindow* window = new UWindow(URect(0, 0, 200, 200), ConstString("host"));
    window->setHelpId(ConstString("host.help"));
    UBaseView* mixer = new UBaseView(URect(0, 0, 50, 50), 0, ConstString("mixer"));
    UBaseView* plain = new UBaseView(URect(60, 0, 110, 50), 0, ConstString("plain"));
    // Neither pane has a controller, so the 1 answered below comes from the views and window
    // themselves.
    mixer->setHelpId(ConstString("mixer.help"));
    window->addView(mixer);
    window->addView(plain);
    FMessage activePane("SetActivePane");
    EXPECT_EQ(mixer->notify(&activePane), 1);
    EXPECT_EQ(text8(window->getHelpId()), "mixer.help");
    // Becoming active is handled either way, but an empty help id must not wipe out the one the
    // window already shows.
    EXPECT_EQ(plain->notify(&activePane), 1);
    EXPECT_EQ(text8(window->getHelpId()), "mixer.help") << "a pane without its own help id changes nothing";
    window->release();
}

TEST_F(BaseViewTest, WindowControllerValuesActOnTheWindowAndSpringBackWithoutTheStyle)
{
    // The owner is the link between the two: the window has it as controller, and the window
    // controller finds the window through it.
    IPtr<FController> owner = IPtr<FController>::adopt(new FController);
    IPtr<UWindowController> state = IPtr<UWindowController>::adopt(new UWindowController);
    for (const char* name : {"window.minimize", "window.maximize", "window.close", "window.title", "window.opacity"})
        EXPECT_NE(state->getValue(name), nullptr) << name;
    // Names are compared with regard to case, so the capital M finds nothing.
    EXPECT_EQ(state->getValue("window.Minimize"), nullptr);
    EXPECT_EQ(state->getValue("window.minimize")->getTag(), 0);
    EXPECT_EQ(state->getValue("window.opacity")->getTag(), 3);
    EXPECT_EQ(state->getWindow(), nullptr);

    // The style lacks the bit for minimizing but has the ones for maximizing and transparency, so
    // the first value springs back and the other two take effect.
    UWindow* window = new UWindow(URect(0, 0, 200, 100), UBaseView::kMaximize | UBaseView::kTransparent,
                                  ConstString("Song"));
    window->setController(owner->asController());
    ASSERT_TRUE(window->open());
    // Set after the window has its controller and is open; before this call getWindow gives null.
    state->setOwnerController(owner->asController());
    ASSERT_EQ(state->getWindow(), window);

    UValue* minimize = state->getValue("window.minimize");
    minimize->edit(1);
    // The edit is undone at once: the value must show the state of the window, which did not
    // change.
    EXPECT_EQ(minimize->getValue(), 0);
    EXPECT_FALSE(window->isMinimized());

    UValue* maximize = state->getValue("window.maximize");
    maximize->edit(1);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(maximize->getValue(), 1);

    UValue* opacity = state->getValue("window.opacity");
    opacity->edit(25);
    // The value counts in hundredths, so 25 becomes an opacity of 0.25.
    EXPECT_FLOAT_EQ(window->getOpacity(), 0.25f);

    // Changes the window directly and not through the value, which learns of it by the message
    // that follows.
    window->setSizeState(UWindow::kRestored);
    FMessage sized("MsgWindowMaximized");
    sized.setObject("Window", window, false);
    EXPECT_EQ(state->notify(&sized), 1);
    // The state is read from the window and not from the name of the message: "MsgWindowMaximized"
    // sets the value to 0 here, because the window has been restored.
    EXPECT_EQ(maximize->getValue(), 0);

    window->setTitle(ConstString("New title"));
    FMessage titled("MsgWindowTitle");
    // This message carries no "Window", so the new title is fetched from the window the controller
    // already knows.
    EXPECT_EQ(state->notify(&titled), 1);
    String title;
    state->getValue("window.title")->toString(title);
    EXPECT_EQ(text8(title), "New title");
    FMessage other("Other");
    EXPECT_EQ(state->notify(&other), 0);

    window->close();
    window->release();
    // Delivers changes still waiting while the controllers exist; they are destroyed at the end of
    // this scope.
    valuetest::flushChanges();
}

TEST_F(BaseViewTest, TheWindowControllersCloseValueClosesTheWindowAtTheNextDelivery)
{
    IPtr<FController> owner = IPtr<FController>::adopt(new FController);
    IPtr<UWindowController> state = IPtr<UWindowController>::adopt(new UWindowController);
    UWindow* window = new UWindow(URect(0, 0, 200, 100), 0, ConstString("Song"));
    window->setController(owner->asController());
    ASSERT_TRUE(window->open());
    state->setOwnerController(owner->asController());
    // Unlike adopt, this takes a reference in addition to the test's own, so the window can still
    // be asked whether it is open after it has closed.
    IPtr<UWindow> held(window);

    UValue* close = state->getValue("window.close");
    // Delivered like the 1 below, so the difference lies in the value and not in the delivery.
    close->edit(0);
    controller().flushDeferred();
    EXPECT_TRUE(window->isOpen()) << "0 closes nothing";
    // Closing is put off until the deferred delivery, so the window does not vanish while the edit
    // that asked for it is still running.
    close->edit(1);
    EXPECT_TRUE(window->isOpen()) << "nothing happens before the delivery";
    controller().flushDeferred();
    EXPECT_FALSE(window->isOpen());
    window->release();
    valuetest::flushChanges();
}

TEST_F(BaseViewTest, ControllerFilterFindsTopViewsAndWindowsByTheirController)
{
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    UBaseView* view = new UBaseView(URect(0, 0, 10, 10), 0, ConstString("v"));
    UWindow* window = new UWindow(URect(0, 0, 10, 10), ConstString("w"));
    UView* plain = new UView(URect(0, 0, 10, 10), ConstString("p"));
    // The filter matches on the identity of the controller, for top views as well as windows.
    // Before the controllers are set nothing matches.
    UControllerFilter filter(tools.get());
    EXPECT_FALSE(filter.test(view));
    EXPECT_FALSE(filter.test(window));
    view->setController(tools.get());
    window->setController(tools.get());
    EXPECT_TRUE(filter.test(view));
    EXPECT_TRUE(filter.test(window));
    // A plain view is neither a top view nor a window, so there is no controller to compare and
    // the answer is false.
    EXPECT_FALSE(filter.test(plain));
    plain->release();
    window->release();
    view->release();
}

TEST_F(BaseViewTest, EmbeddedTopViewWithOneChildFollowsTheChildsFrame)
{
    UView* root = new UView(URect(0, 0, 400, 400), ConstString("root"));
    UBaseView* top = new UBaseView(URect(10, 10, 110, 110), 0, ConstString("top"));
    UView* child = new UView(URect(0, 0, 50, 50), ConstString("child"));
    top->addView(child);
    root->addView(top);
    // The request goes to the parent. With a sole child it takes on the child's size of 80 by 60
    // but keeps its own corner: 10 + 80 = 90 and 10 + 60 = 70.
    EXPECT_TRUE(top->setChildFrame(child, URect(0, 0, 80, 60), false));
    EXPECT_EQ(child->getFrameRect(), URect(0, 0, 80, 60));
    EXPECT_EQ(top->getFrameRect(), URect(10, 10, 90, 70));

    // With a second child only the child moves.
    UView* second = new UView(URect(0, 0, 5, 5), ConstString("second"));
    top->addView(second);
    EXPECT_TRUE(top->setChildFrame(child, URect(0, 0, 30, 30), false));
    EXPECT_EQ(child->getFrameRect(), URect(0, 0, 30, 30));
    // The size from before remains: with two children, the frame of one no longer says how large
    // the parent should be.
    EXPECT_EQ(top->getFrameRect(), URect(10, 10, 90, 70));
    root->release();
}

} // namespace vorn

namespace vorn {

TEST_F(BaseViewTest, HelpIdZoomRectAndSkippedStateReachTheOwnWindow)
{
    UBaseView* view = new UBaseView(URect(0, 0, 120, 80), 0, ConstString("Notes"));
    UWindow* window = view->setWindowType(UBaseView::kDocumentWindow, false, true, nullptr);
    ASSERT_NE(window, nullptr);
    view->setHelpId(ConstString("notes.topic"));
    EXPECT_EQ(text8(window->getHelpId()), "notes.topic");
    view->setZoomRect(URect(1, 2, 300, 400));
    EXPECT_EQ(window->getZoomRect(), URect(1, 2, 300, 400));
    // Skipping the stored state is done by marking it as already applied in the window, so false
    // clears that bit and true sets it.
    view->setSkipStoredState(false);
    EXPECT_FALSE(window->getState() & UWindow::kStoredStateApplied);
    view->setSkipStoredState(true);
    EXPECT_TRUE(window->getState() & UWindow::kStoredStateApplied);

    // Embedded, the view keeps the values to itself, but entering a window hands over the help id.
    UWindow* host = new UWindow(URect(0, 0, 200, 200), ConstString("host"));
    host->addView(new UView(URect(150, 0, 160, 10), ConstString("sibling")));
    // The host is shown before the pane arrives, so the help id can have come over only by the
    // later addView.
    ASSERT_TRUE(host->show());
    UBaseView* pane = new UBaseView(URect(0, 0, 50, 50), 0, ConstString("pane"));
    // Set while the pane has no window, so the values stay in the view until it is added.
    pane->setZoomRect(URect(5, 5, 6, 6));
    pane->setHelpId(ConstString("pane.topic"));
    EXPECT_TRUE(text8(host->getHelpId()).empty());
    host->addView(pane);
    EXPECT_EQ(text8(host->getHelpId()), "pane.topic");
    // The zoom rectangle belongs to a view with a window of its own; an embedded pane must not
    // impose its own on the host.
    EXPECT_NE(host->getZoomRect(), URect(5, 5, 6, 6));
    host->cancel();
    window->cancel();
}

TEST_F(BaseViewTest, AClickGivesTheInnermostAskingTopViewsControllerTheFocus)
{
    IPtr<ToolController> outerTools = IPtr<ToolController>::adopt(new ToolController);
    IPtr<ToolController> innerTools = IPtr<ToolController>::adopt(new ToolController);
    IPtr<ToolController> quietTools = IPtr<ToolController>::adopt(new ToolController);
    UWindow* window = new UWindow(URect(0, 0, 300, 300), ConstString("host"));
    UBaseView* outer = new UBaseView(URect(0, 0, 200, 200), 0, ConstString("outer"));
    outer->setController(outerTools.get());
    // Asking for the focus is a flag of the view, set apart from having a controller.
    outer->setTakesControllerFocus();
    UBaseView* inner = new UBaseView(URect(10, 10, 60, 60), 0, ConstString("inner"));
    inner->setController(innerTools.get());
    inner->setTakesControllerFocus();
    // A top view that does not ask leaves the focus to the one around it.
    UBaseView* quiet = new UBaseView(URect(100, 100, 150, 150), 0, ConstString("quiet"));
    quiet->setController(quietTools.get());
    outer->addView(inner);
    outer->addView(quiet);
    window->addView(outer);
    window->addView(new UView(URect(250, 250, 260, 260), ConstString("sibling")));
    ASSERT_TRUE(window->show());

    // The point lies in both outer and inner, and the innermost view that asks wins.
    window->mouseDown(UPoint(20, 20));
    EXPECT_EQ(window->getFocusController(), innerTools.get());
    // This point is in quiet, which has a controller but did not ask, so the search goes on
    // outwards to outer.
    window->mouseDown(UPoint(120, 120));
    EXPECT_EQ(window->getFocusController(), outerTools.get());
    // The focus also moves back inwards; it does not stay with the first view that took it.
    window->mouseDown(UPoint(30, 30));
    EXPECT_EQ(window->getFocusController(), innerTools.get());
    EXPECT_EQ(innerTools->messages.back(), "SetControllerFocus");

    // Hiding the inner view gives its focus back; a hidden view then has nothing to give.
    inner->hide();
    // The focus is given up and not passed outwards: it becomes null although outer asks for it
    // too, until the next click.
    EXPECT_EQ(window->getFocusController(), nullptr);
    window->mouseDown(UPoint(120, 120));
    ASSERT_EQ(window->getFocusController(), outerTools.get());
    // So does taking the outer view out of the window.
    ASSERT_TRUE(window->removeView(outer));
    // The window hands its reference to the view back.
    IPtr<UBaseView> removedView = IPtr<UBaseView>::adopt(outer);
    // Leaving the window has the same effect as hiding, so the window does not keep pointing to
    // the controller of a view it no longer contains.
    EXPECT_EQ(window->getFocusController(), nullptr);
    window->cancel();
}

TEST_F(BaseViewTest, TakingTheControllerFocusNeedsTheFlagAControllerAndAWindow)
{
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    UBaseView* pane = new UBaseView(URect(0, 0, 100, 100), 0, ConstString("pane"));
    pane->setController(tools.get());
    pane->setTakesControllerFocus();
    // Flag and controller are there, but there is no window yet whose focus could be set. The same
    // call succeeds once the pane has been added.
    EXPECT_FALSE(pane->takeControllerFocus()) << "no window";
    UWindow* window = new UWindow(URect(0, 0, 200, 200), ConstString("host"));
    window->addView(pane);
    UBaseView* plain = new UBaseView(URect(100, 100, 150, 150), 0, ConstString("plain"));
    plain->setController(tools.get());
    window->addView(plain);
    UBaseView* empty = new UBaseView(URect(150, 150, 200, 200), 0, ConstString("empty"));
    empty->setTakesControllerFocus();
    window->addView(empty);
    ASSERT_TRUE(window->show());

    // Here the flag is missing, and on the next line the controller. Both calls fail without
    // touching the window's focus.
    EXPECT_FALSE(plain->takeControllerFocus());
    EXPECT_FALSE(empty->takeControllerFocus());
    EXPECT_EQ(window->getFocusController(), nullptr);
    EXPECT_TRUE(pane->takeControllerFocus());
    EXPECT_EQ(window->getFocusController(), tools.get());
    // The controller is told about the focus by a message, besides being entered in the window.
    EXPECT_EQ(tools->messages.back(), "SetControllerFocus");
    window->cancel();
}

TEST_F(BaseViewTest, AClickWithoutTheFlagLeavesTheFocusAlone)
{
    IPtr<ToolController> tools = IPtr<ToolController>::adopt(new ToolController);
    UWindow* window = new UWindow(URect(0, 0, 200, 200), ConstString("host"));
    UBaseView* pane = new UBaseView(URect(0, 0, 100, 100), 0, ConstString("pane"));
    // The controller is set but the pane does not ask for the focus, which leaves the missing flag
    // as the one reason for the null below.
    pane->setController(tools.get());
    window->addView(pane);
    window->addView(new UView(URect(150, 150, 160, 160), ConstString("sibling")));
    ASSERT_TRUE(window->show());
    // The point lies inside the pane, so the click does reach a view with a controller.
    window->mouseDown(UPoint(20, 20));
    EXPECT_EQ(window->getFocusController(), nullptr);
    window->cancel();
}

} // namespace vorn
