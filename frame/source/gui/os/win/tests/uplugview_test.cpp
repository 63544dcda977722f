// Tests of the plug-in editor views: UPlugView hosting a small editor written here, and
// UHostPlugView offering a framework view as an editor.
#include "gui/os/win/uplugview.h"

#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/os/win/plugviewwrapperview.h"
#include "gui/os/win/uchildwindow.h"
#include "gui/os/win/uhostplugview.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/tests/windowpixels.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// A plug-in editor that records what the host calls.
class TestEditor : public CmObject, public IPlugView
{
public:
    VORN_DECLARE_TYPE(TestEditor, CmObject)

    explicit TestEditor(bool* destroyed = nullptr) : destroyed_(destroyed) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The editor interface is answered first, and whatever is left goes to the base class.
        if (answerInterface<IPlugView>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult isPlatformTypeSupported(const char* type) override
    {
        return supportsHwnd && std::string(type) == "HWND" ? kResultOk : kResultFalse;
    }
    tresult attached(void* parent, const char* type) override
    {
        calls.push_back(std::string("attached ") + type);
        parentHandle = NativeHandle(reinterpret_cast<uintptr_t>(parent));
        return kResultOk;
    }
    tresult removed() override
    {
        // Logged before the exception, so a test can tell that the call arrived even when it
        // failed.
        calls.push_back("removed");
        if (throwOnRemove)
            throw std::runtime_error("editor failure");
        return kResultOk;
    }
    tresult onWheel(float distance) override
    {
        wheel = distance;
        return kResultOk;
    }
    tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override
    {
        // Three outcomes by character: x throws before anything is stored, a is taken, and any
        // other key is stored but declined.
        if (key == u'x')
            throw std::runtime_error("editor failure");
        lastKey = UKeyCode{key, uint8_t(keyCode), uint8_t(modifiers)};
        return key == u'a' ? kResultOk : kResultFalse;
    }
    tresult onKeyUp(char16_t, int16_t, int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect* out) override
    {
        *out = size;
        return kResultOk;
    }
    tresult onSize(ViewRect* newSize) override
    {
        sizes.push_back(*newSize);
        return kResultOk;
    }
    tresult onFocus(bool state) override
    {
        calls.push_back(state ? "focus on" : "focus off");
        return kResultOk;
    }
    tresult setFrame(IPlugFrame* f) override
    {
        calls.push_back(f ? "setFrame" : "setFrame null");
        // Kept without a reference; the null passed on removal is what clears it.
        frame = f;
        return kResultOk;
    }
    tresult canResize() override { return resizable ? kResultTrue : kResultFalse; }
    tresult checkSizeConstraint(ViewRect* rect) override
    {
        // Widths come in steps of 10.
        rect->right = rect->left + rect->getWidth() / 10 * 10;
        return kResultOk;
    }

    bool supportsHwnd = true;
    bool resizable = false;
    bool throwOnRemove = false;
    ViewRect size{0, 0, 120, 80};
    std::vector<std::string> calls;
    std::vector<ViewRect> sizes;
    NativeHandle parentHandle = 0;
    IPlugFrame* frame = nullptr;
    float wheel = 0;
    UKeyCode lastKey;

private:
    // Private, so an editor can end only through its reference count. The flag belongs to the test
    // and has to outlive the editor.
    ~TestEditor() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }
    bool* destroyed_;
};

// A controller that names the value under a point of one editor.
class TestValueLookup : public CmObject, public IPlugViewValueLookup
{
public:
    VORN_DECLARE_TYPE(TestValueLookup, CmObject)

    explicit TestValueLookup(const char16_t* answer) : answer_(answer) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IPlugViewValueLookup>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool lookup(IPlugView* view, const UPoint& where, bool, UValue*&, String& name) override
    {
        // Without an answer the call leaves asked and name untouched, so a test can see which
        // lookup did answer.
        if (!answer_)
            return false;
        asked = view;
        point = where;
        name = String(answer_);
        return true;
    }

    IPlugView* asked = nullptr;
    UPoint point;

private:
    const char16_t* answer_;
};

// Global because the alert handler is a plain function that carries no state; SetUp empties it for
// each test.
std::vector<std::string> gAlerts;

void recordAlert(const String& text)
{
    // The conversion changes the string it is called on, so it works on a copy. 65001 is the
    // Windows code page number for UTF-8.
    String copy(text);
    copy.toMultiByte(65001);
    gAlerts.push_back(copy.text8() ? copy.text8() : "");
}

class PlugViewTest : public HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        gAlerts.clear();
        UPlugView::setAlertHandler(&recordAlert);
        window = new UWindow(URect(100, 100, 600, 500), ConstString("host"));
        ASSERT_TRUE(window->open());
        // The offset of (20, 30) matters below: a view at (10, 10) in this container lies at (30,
        // 40) in the window.
        container = new UView(URect(20, 30, 420, 330), ConstString("container"));
        window->addView(container);
    }
    void TearDown() override
    {
        // The window goes first, while the display and the alert handler are still there for its
        // views to use on their way out.
        window->release();
        UPlugView::setAlertHandler(nullptr);
        HeadlessTest::TearDown();
    }

    // An editor in a UPlugView at (10, 10) of the container; the view holds the editor.
    UPlugView* attachEditor(TestEditor*& editor)
    {
        editor = new TestEditor();
        // The reference from new goes to the view with the editor. This second one belongs to
        // editorRef, so the tests can still read the editor's log after the view has let go of it.
        editor->addRef();
        editorRef = IPtr<TestEditor>::adopt(editor);
        auto* view = new UPlugView(URect(10, 10, 130, 90), ConstString("plug"), editor);
        container->addView(view);
        return view;
    }

    UWindow* window = nullptr;
    UView* container = nullptr;
    IPtr<TestEditor> editorRef;
};

TEST_F(PlugViewTest, TheValueUnderAPointComesFromTheNearestControllerThatNamesOne)
{
    // From the inside out: a base view whose controller names nothing, a base view without a
    // controller, a base view whose controller names "Cutoff", and the window's controller.
    auto silent = IPtr<TestValueLookup>::adopt(new TestValueLookup(nullptr));
    auto cutoff = IPtr<TestValueLookup>::adopt(new TestValueLookup(u"Cutoff"));
    auto windowWide = IPtr<TestValueLookup>::adopt(new TestValueLookup(u"Window"));
    auto* outer = new UBaseView(URect(0, 0, 300, 200), 0, ConstString("outer"));
    outer->setController(static_cast<IPlugViewValueLookup*>(cutoff.get()));
    auto* middle = new UBaseView(URect(0, 0, 300, 200), 0, ConstString("middle"));
    auto* inner = new UBaseView(URect(0, 0, 300, 200), 0, ConstString("inner"));
    inner->setController(static_cast<IPlugViewValueLookup*>(silent.get()));
    container->addView(outer);
    outer->addView(middle);
    middle->addView(inner);
    auto* editor = new TestEditor();
    auto* view = new UPlugView(URect(10, 10, 130, 90), ConstString("plug"), editor);
    inner->addView(view);
    window->setController(static_cast<IPlugViewValueLookup*>(windowWide.get()));

    UValue* value = nullptr;
    String name;
    // The search passes inner, whose controller declines, and middle, which has none, and stops at
    // outer. The window's controller is therefore never asked.
    ASSERT_TRUE(view->getParameterAt(UPoint(5, 6), true, value, name));
    EXPECT_EQ(std::string(name.text8()), "Cutoff");
    EXPECT_EQ(cutoff->asked, editor);
    EXPECT_EQ(cutoff->point, UPoint(5, 6));
    EXPECT_EQ(windowWide->asked, nullptr) << "the nearer base view answered first";

    outer->setController(nullptr);
    ASSERT_TRUE(view->getParameterAt(UPoint(1, 2), true, value, name));
    EXPECT_EQ(std::string(name.text8()), "Window");
    // Only the silent controller on inner is left now, so the search runs out and answers false.
    window->setController(nullptr);
    EXPECT_FALSE(view->getParameterAt(UPoint(1, 2), true, value, name));
}

TEST_F(PlugViewTest, CreateRefusesAnEditorWithoutHwnd)
{
    bool destroyed = false;
    auto* editor = new TestEditor(&destroyed);
    editor->supportsHwnd = false;
    EXPECT_EQ(UPlugView::create(editor), nullptr);
    // The test releases nothing, so create takes over the editor even when it refuses it.
    EXPECT_TRUE(destroyed);
}

TEST_F(PlugViewTest, CreateGivesAViewOfTheEditorsSizeMarkedWhenResizable)
{
    for (bool resizable : {false, true}) {
        auto* editor = new TestEditor();
        editor->resizable = resizable;
        editor->size = ViewRect{5, 5, 205, 105};
        UView* view = UPlugView::create(editor);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isTypeOf("UPlugView", false));
        // Only the extent of the editor's rectangle counts: 205 - 5 = 200 and 105 - 5 = 100,
        // placed at the origin.
        EXPECT_EQ(view->getFrameRect(), URect(0, 0, 200, 100));
        EXPECT_EQ(static_cast<UPlugView*>(view)->getPlugView(), editor);
        FStringIDAttribute* attribute = view->find(ConstString("CanResize"));
        // A fixed-size editor has no such attribute at all, rather than one holding 0, so its
        // presence is the answer.
        EXPECT_EQ(attribute != nullptr, resizable);
        if (attribute) {
            EXPECT_EQ(attribute->getInt(), 1);
        }
        view->release();
    }
}

TEST_F(PlugViewTest, CreateWithAHostPlugViewGivesBackTheFrameworkViewItself)
{
    for (bool fixed : {false, true}) {
        auto* own = new UView(URect(0, 0, 50, 40), ConstString("own"));
        auto* host = new UHostPlugView(own);
        host->setFixedSize(fixed);
        UView* result = UPlugView::create(host);
        // The host object is unwrapped instead of being placed in a second view. Releasing the
        // result is the only clean-up left to the test.
        EXPECT_EQ(result, own);
        EXPECT_EQ(result->find(ConstString("CanResize")) != nullptr, !fixed);
        result->release();
    }
}

TEST_F(PlugViewTest, AttachedEditorDrawsIntoAChildWindowOverTheView)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    ASSERT_EQ(editor->calls.size(), 2u);
    // The frame comes before the window, so an editor can already reach its host while it is being
    // attached.
    EXPECT_EQ(editor->calls[0], "setFrame");
    EXPECT_EQ(editor->calls[1], "attached HWND");
    EXPECT_EQ(editor->frame, static_cast<IPlugFrame*>(view));
    EXPECT_EQ(window->getFocusView(), view);

    auto* wrapper = static_cast<PlugViewWrapperView*>(view->getWrapperWindow());
    ASSERT_NE(wrapper, nullptr);
    OsWindow* native = wrapper->getOsWindow();
    // The handle given to the editor is the wrapper's, not the host window's, so the editor's own
    // windows live inside the wrapper.
    EXPECT_EQ(editor->parentHandle, native->nativeHandle());
    EXPECT_EQ(native->parent(), window->getNativeWindow());
    EXPECT_EQ(native->title(), "Plugin View");
    // Container and view offsets add up: 20 + 10 = 30 and 30 + 10 = 40, with the 120 by 80 extent
    // reaching to 150 and 120.
    EXPECT_EQ(native->clientRect(), Rect(30, 40, 150, 120));

    // The wrapper follows moves of an ancestor and size changes of the view.
    container->setFrame(URect(40, 50, 440, 350), true);
    // The view's own frame did not change, only its ancestor's: 40 + 10 = 50 and 50 + 10 = 60.
    EXPECT_EQ(native->clientRect(), Rect(50, 60, 170, 140));
    view->setFrame(URect(10, 10, 210, 110), true);
    EXPECT_EQ(native->clientRect(), Rect(50, 60, 250, 160));
    ASSERT_FALSE(editor->sizes.empty());
    // The editor is told its extent from the origin, without the view's position.
    EXPECT_EQ(editor->sizes.back(), (ViewRect{0, 0, 200, 100}));

    container->removeView(view);
    EXPECT_EQ(view->getWrapperWindow(), nullptr);
    ASSERT_EQ(editor->calls.size(), 4u);
    // The reverse of attaching: the editor leaves its window first and loses the frame afterwards,
    // so the frame is still valid during removed.
    EXPECT_EQ(editor->calls[2], "removed");
    EXPECT_EQ(editor->calls[3], "setFrame null");
    view->release();
}

TEST_F(PlugViewTest, ResizeRequestsChangeTheViewAndGrowTheWindowAlike)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    ViewRect same{0, 0, 120, 80};
    // A request for the present size succeeds without touching the view or the window.
    EXPECT_EQ(view->resizeView(editor, &same), kResultOk);
    EXPECT_EQ(view->getFrameRect(), URect(10, 10, 130, 90));
    EXPECT_EQ(window->getFrameRect(), URect(100, 100, 600, 500));

    IPtr<TestEditor> other = IPtr<TestEditor>::adopt(new TestEditor());
    ViewRect bigger{0, 0, 150, 100};
    // Only the view's own editor may ask; another editor, or a request without a size, changes
    // nothing.
    EXPECT_EQ(view->resizeView(other, &bigger), kResultFalse);
    EXPECT_EQ(view->resizeView(editor, nullptr), kResultFalse);

    EXPECT_EQ(view->resizeView(editor, &bigger), kResultOk);
    EXPECT_EQ(view->getFrameRect(), URect(10, 10, 160, 110));
    // The window grows by the same difference as the view: 150 - 120 = 30 in width and 100 - 80 =
    // 20 in height.
    EXPECT_EQ(window->getFrameRect(), URect(100, 100, 630, 520));
    EXPECT_EQ(window->getNativeWindow()->clientRect(), Rect(100, 100, 630, 520));
}

// A window whose layout asks the plug-in view for a nested resize and moves it.
class MeddlingWindow : public UWindow
{
public:
    using UWindow::UWindow;
    bool sizeChanged(const URect& previousSize) override
    {
        UWindow::sizeChanged(previousSize);
        // Null until the test sets it, so size changes before the view is in place pass straight
        // through.
        if (plug) {
            ViewRect nested{0, 0, 10, 10};
            nestedResult = plug->resizeView(plug->getPlugView(), &nested);
            plug->setFrame(URect(0, 0, 5, 5), true);
        }
        return true;
    }
    UPlugView* plug = nullptr;
    tresult nestedResult = kResultOk;
};

TEST_F(PlugViewTest, WhileAResizeRunsTheWindowCannotChangeThePlugView)
{
    auto* host = new MeddlingWindow(URect(0, 0, 300, 200), ConstString("meddler"));
    ASSERT_TRUE(host->open());
    auto* editor = new TestEditor();
    auto* view = new UPlugView(URect(10, 10, 130, 90), ConstString("plug"), editor);
    host->addView(view);
    // Set only after the view is attached, so the meddling starts with the resize under test.
    host->plug = view;
    ViewRect bigger{0, 0, 140, 100};
    EXPECT_EQ(view->resizeView(editor, &bigger), kResultOk);
    EXPECT_EQ(host->nestedResult, kResultFalse);
    // Neither the nested 10 by 10 request nor the 5 by 5 frame has left a trace: the view has the
    // 140 by 100 it asked for, and the host grew by 20 each way.
    EXPECT_EQ(view->getFrameRect(), URect(10, 10, 150, 110));
    EXPECT_EQ(host->getFrameRect(), URect(0, 0, 320, 220));
    // Cleared before the release, so a size change during the teardown can't reach a view that is
    // going away.
    host->plug = nullptr;
    host->release();
}

TEST_F(PlugViewTest, SizeProposalsFollowTheEditorsRules)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    URect proposal(0, 0, 200, 150);
    // False means that the proposal was altered. The caller has to read the rectangle again, which
    // now holds the size the view allows.
    EXPECT_FALSE(view->checkSize(proposal));
    EXPECT_EQ(proposal, URect(0, 0, 120, 80)) << "a fixed-size editor keeps its size";
    URect own(0, 0, 120, 80);
    EXPECT_TRUE(view->checkSize(own));

    editor->resizable = true;
    URect stepped(0, 0, 205, 150);
    // The editor steps the width, 205 / 10 * 10 = 200 in whole numbers, and leaves the height
    // alone.
    EXPECT_FALSE(view->checkSize(stepped));
    EXPECT_EQ(stepped, URect(0, 0, 200, 150));
    URect fits(0, 0, 190, 150);
    EXPECT_TRUE(view->checkSize(fits));
}

TEST_F(PlugViewTest, KeysTheEditorDoesNotTakeGoOn)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    EXPECT_TRUE(view->keyDown(UKeyCode{u'a', 0, UModifier::kShift}));
    EXPECT_EQ(editor->lastKey, (UKeyCode{u'a', 0, UModifier::kShift}));
    // A key the editor declines comes back as false, which lets the host offer it elsewhere.
    EXPECT_FALSE(view->keyDown(UKeyCode{u'b', 0, 0}));
    EXPECT_FALSE(view->keyUp(UKeyCode{u'a', 0, 0}));
}

TEST_F(PlugViewTest, EditorExceptionsBecomeOneAlertNamingThePlugin)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    // The exception is caught inside the view, and the key counts as not taken.
    EXPECT_FALSE(view->keyDown(UKeyCode{u'x', 0, 0}));
    EXPECT_TRUE(gAlerts.empty()) << "no plug-in set: nothing is shown";

    IPtr<CmObject> plugin = IPtr<CmObject>::adopt(new CmObject());
    // The alert takes its wording from the name given here, so the plug-in object itself can be a
    // bare one.
    view->setPlugin(plugin, ConstString("Reverb One"));
    EXPECT_FALSE(view->keyDown(UKeyCode{u'x', 0, 0}));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "An exception occurred. Save your work and restart the application.\n"
                          "The exception was thrown because of the plug-in :\n\nReverb One");

    // Removal goes on past a failing editor.
    editor->throwOnRemove = true;
    container->removeView(view);
    // The failing removed call adds a second alert, and the steps after it still run: the frame is
    // cleared and the wrapper window goes.
    EXPECT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(editor->calls.back(), "setFrame null");
    EXPECT_EQ(view->getWrapperWindow(), nullptr);
    view->release();
}

TEST_F(PlugViewTest, WheelAndFocusReachTheEditor)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 2.5);
    EXPECT_EQ(view->notify(&wheel), 1);
    EXPECT_FLOAT_EQ(editor->wheel, 2.5f);
    FMessage other("Other");
    EXPECT_EQ(view->notify(&other), 0);
    view->onFocusGained();
    view->onFocusLost();
    // Read from the end, because attaching has already put entries into the log.
    EXPECT_EQ(editor->calls[editor->calls.size() - 2], "focus on");
    EXPECT_EQ(editor->calls.back(), "focus off");
}

// The editor's wheel is the vertical one: a sideways turn is not handed to it as one.
TEST_F(PlugViewTest, ASidewaysTurnDoesNotReachTheEditor)
{
    TestEditor* editor = nullptr;
    UPlugView* view = attachEditor(editor);
    editor->wheel = 0.0f;
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 2.5);
    // The message in the test above carries no Axis and reaches the editor, so a missing one
    // counts as vertical. Here 0 is returned, which leaves the turn unused.
    wheel.setInt("Axis", 2);
    EXPECT_EQ(view->notify(&wheel), 0);
    EXPECT_FLOAT_EQ(editor->wheel, 0.0f);
}

// A host frame that records resize requests.
class RecordingFrame : public CmObject, public IPlugFrame
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IPlugFrame>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    tresult resizeView(IPlugView* view, ViewRect* newSize) override
    {
        requests.push_back(*newSize);
        lastView = view;
        return kResultOk;
    }
    std::vector<ViewRect> requests;
    IPlugView* lastView = nullptr;
};

TEST_F(PlugViewTest, HostPlugViewShowsTheFrameworkViewUnderTheGivenParent)
{
    auto* own = new viewtest::ProbeView(URect(0, 0, 60, 40), viewtest::kRed);
    IPtr<UHostPlugView> host = IPtr<UHostPlugView>::adopt(new UHostPlugView(own));
    EXPECT_EQ(host->isPlatformTypeSupported("NSView"), kResultTrue);
    // Before attaching, these calls fail because of the state. The null size is not even looked
    // at; once attached, the same call answers kInvalidArgument.
    EXPECT_EQ(host->removed(), kResultFailed);
    EXPECT_EQ(host->onSize(nullptr), kResultFailed);
    EXPECT_EQ(host->onFocus(true), kResultFailed);

    void* parent = reinterpret_cast<void*>(window->getNativeHandle());
    // The parent handle is what counts here: a type of "anything" is accepted. The second attach
    // fails because the view is already shown.
    ASSERT_EQ(host->attached(parent, "anything"), kResultOk);
    EXPECT_EQ(host->attached(parent, "HWND"), kResultFailed);
    UChildWindow* child = host->getChildWindow();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(own->getParent(), child);
    // Attached on all sides, the view takes on each new size of its child window, as the 90 by 70
    // resize below confirms.
    EXPECT_EQ(own->getAttachment(), uint32_t(UView::kAttachAll));
    ASSERT_NE(child->getNativeWindow(), nullptr);
    EXPECT_EQ(child->getNativeWindow()->parent(), window->getNativeWindow());
    OsDisplay::instance().processEvents(0);
    EXPECT_EQ(painttest::windowPixel(child, 30, 20), viewtest::kRed);

    EXPECT_EQ(host->onSize(nullptr), kInvalidArgument);
    ViewRect larger{0, 0, 90, 70};
    EXPECT_EQ(host->onSize(&larger), kResultOk);
    ViewRect size;
    EXPECT_EQ(host->getSize(&size), kResultOk);
    EXPECT_EQ(size, (ViewRect{0, 0, 90, 70}));
    EXPECT_EQ(own->getFrameRect(), URect(0, 0, 90, 70)) << "the view follows the child window";

    // Without a frame there is nobody to ask for another size, so the request is declined.
    EXPECT_EQ(host->requestResize(ViewRect{0, 0, 10, 10}), kResultFalse);
    IPtr<RecordingFrame> frame = IPtr<RecordingFrame>::adopt(new RecordingFrame());
    host->setFrame(frame);
    // Asking only passes the request to the frame. This frame just records it, so the size is
    // still 90 by 70 further down.
    EXPECT_EQ(host->requestResize(ViewRect{0, 0, 100, 80}), kResultOk);
    ASSERT_EQ(frame->requests.size(), 1u);
    EXPECT_EQ(frame->lastView, static_cast<IPlugView*>(host.get()));
    host->setFrame(nullptr);

    EXPECT_EQ(host->removed(), kResultOk);
    EXPECT_EQ(host->getChildWindow(), nullptr);
    EXPECT_EQ(own->getParent(), nullptr);
    // With the child window gone the framework view still gives the size, and it has kept the last
    // one.
    EXPECT_EQ(host->getSize(&size), kResultOk);
    EXPECT_EQ(size, (ViewRect{0, 0, 90, 70}));
    EXPECT_EQ(host->canResize(), kResultTrue);
    host->setFixedSize(true);
    EXPECT_EQ(host->checkSizeConstraint(&size), kResultFalse);
}

TEST_F(PlugViewTest, AHostedBaseViewLendsItsControllerToTheChildWindow)
{
    auto controller = IPtr<TestValueLookup>::adopt(new TestValueLookup(u"Cutoff"));
    auto* base = new UBaseView(URect(0, 0, 60, 40), 0, ConstString("panel"));
    base->setController(static_cast<IPlugViewValueLookup*>(controller.get()));
    IPtr<UHostPlugView> host = IPtr<UHostPlugView>::adopt(new UHostPlugView(base));
    ASSERT_EQ(host->attached(reinterpret_cast<void*>(window->getNativeHandle()), "HWND"), kResultOk);
    ASSERT_NE(host->getChildWindow(), nullptr);
    // Both sides are brought to CmObject first, because the addresses of two interfaces of one
    // object need not be equal.
    EXPECT_EQ(toCmObject(host->getChildWindow()->getController()), static_cast<CmObject*>(controller.get()));
    EXPECT_EQ(host->removed(), kResultOk);

    // A plain view has no controller to lend, so its child window is left without one.
    IPtr<UHostPlugView> plain = IPtr<UHostPlugView>::adopt(new UHostPlugView(new UView(URect(0, 0, 60, 40), ConstString("plain"))));
    ASSERT_EQ(plain->attached(reinterpret_cast<void*>(window->getNativeHandle()), "HWND"), kResultOk);
    EXPECT_EQ(plain->getChildWindow()->getController(), nullptr);
    EXPECT_EQ(plain->removed(), kResultOk);
}

} // namespace

} // namespace vorn
