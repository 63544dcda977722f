// Tests of the older plug-in editor views: UPlugViewObsolete hosting editors with and without the
// extension interface, its native window, idle time, keys and resizes, copies, and
// UHostPlugViewObsolete offering a framework view through the older interface.
#include "gui/os/win/uplugviewobsolete.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/os/win/uchildwindow.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// An older editor; with extended it also offers IPlugViewObsolete2. It records every call.
class OldEditor : public CmObject, public IPlugViewObsolete2
{
public:
    VORN_DECLARE_TYPE(OldEditor, CmObject)

    explicit OldEditor(bool extended) : extended_(extended) {}

    // The extension is asked for first, and offered just when extended_ is set. An editor built
    // with false still has getSize, setFrame, onFocus and onKeyUp in its class, but a caller who
    // asks for IPlugViewObsolete2 does not get it, so those methods stay uncalled.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (extended_ && answerInterface<IPlugViewObsolete2>(this, iid, obj))
            return kResultOk;
        if (answerInterface<IPlugViewObsolete>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both bases declare reference counting; forwarding to CmObject gives the object a single
    // count, whichever interface a caller holds.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult attached(NativeHandle parent) override
    {
        calls.push_back("attached");
        parentHandle = parent;
        return kResultOk;
    }
    tresult removed() override
    {
        calls.push_back("removed");
        return kResultOk;
    }
    tresult idle() override
    {
        ++idles;
        return kResultOk;
    }
    tresult onWheel(float distance) override
    {
        wheel = distance;
        return kResultOk;
    }
    // The character 'a' is accepted and every other one refused, so a test can see both answers
    // come back through the view's keyDown.
    tresult onKeyDown(char character, uint8_t keyCode, uint8_t) override
    {
        keys.push_back(character);
        lastKeyCode = keyCode;
        return character == 'a' ? kResultOk : kResultFalse;
    }
    tresult onSize(ViewRect* size) override
    {
        sizes.push_back(*size);
        return kResultOk;
    }
    tresult onFocus(bool state) override
    {
        calls.push_back(state ? "focus on" : "focus off");
        return kResultOk;
    }
    // The size must stay in step with the tests: it is the frame they expect after attaching and
    // the base of their resize arithmetic.
    tresult getSize(ViewRect* size) override
    {
        *size = ViewRect{0, 0, 120, 80};
        return kResultOk;
    }
    // The frame is kept as a plain pointer without a reference, and a null frame is logged as "no
    // frame".
    tresult setFrame(IPlugFrameObsolete* newFrame) override
    {
        calls.push_back(newFrame ? "frame" : "no frame");
        frame = newFrame;
        return kResultOk;
    }
    tresult onKeyUp(char character, uint8_t, uint8_t) override
    {
        calls.push_back(std::string("key up ") + character);
        return kResultOk;
    }

    // The tests compare this log as a whole, order included. Idle rounds, key downs, sizes and
    // wheel turns are therefore kept in fields of their own, where they do not disturb the
    // comparison.
    std::vector<std::string> calls;
    std::vector<char> keys;
    std::vector<ViewRect> sizes;
    uint8_t lastKeyCode = 0;
    NativeHandle parentHandle = 0;
    IPlugFrameObsolete* frame = nullptr;
    int idles = 0;
    float wheel = 0.0f;

private:
    bool extended_;
};

class PlugViewObsoleteTest : public HeadlessTest
{
protected:
    // The base fixture comes first, then the controller, then the window; TearDown undoes these
    // steps in the opposite order.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        controller_ = std::make_unique<UController>();
        window = makeWindow(400, 300);
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        window->release();
        controller_.reset();
        HeadlessTest::TearDown();
    }

    // The editor, its view from create (one reference for the test) and the view added to the
    // window.
    UPlugViewObsolete* attach(OldEditor* editor)
    {
        // This extra reference is the one handed over to create. The test's own IPtr keeps
        // another, so the editor can still be examined after its view is gone.
        editor->addRef();
        UView* view = UPlugViewObsolete::create(editor);
        EXPECT_NE(view, nullptr);
        // create can also return a view of another type, as it does for a hosted framework view,
        // so the type is checked before the cast below.
        if (!view || !view->isTypeOf("UPlugViewObsolete", false))
            return nullptr;
        view->addRef();
        window->addView(view);
        return static_cast<UPlugViewObsolete*>(view);
    }
    // The two releases balance the reference that came from create and the one attach added. After
    // them the view must not be used.
    void detach(UPlugViewObsolete* view)
    {
        // ASSERT_TRUE leaves the function with a plain return, which works here because detach
        // returns nothing; attach returns a pointer and so uses EXPECT_NE with a return of its
        // own.
        ASSERT_TRUE(window->removeView(view));
        view->release();
        view->release();
    }

    // Tests produce idle time by calling idle on this controller.
    std::unique_ptr<UController> controller_;
    UWindow* window = nullptr;
};

// The type ends up as the key code the older editor receives: keyOf(u'a', 7) arrives as character
// 'a' with key code 7.
UKeyCode keyOf(char16_t character, uint8_t type = 0)
{
    UKeyCode key;
    key.character = character;
    key.type = type;
    return key;
}

} // namespace

TEST_F(PlugViewObsoleteTest, AnExtendedEditorIsSizedFramedFocusedAndGetsItsWindow)
{
    IPtr<OldEditor> editor = IPtr<OldEditor>::adopt(new OldEditor(true));
    UPlugViewObsolete* view = attach(editor);
    ASSERT_NE(view, nullptr);
    // Nobody set this size: it is what the editor's getSize answered.
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 120, 80));
    EXPECT_EQ(editor->frame, static_cast<IPlugFrameObsolete*>(view));
    OsWindow* native = view->getNativeEditorWindow();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->className(), UPlugViewObsolete::kWindowClass);
    EXPECT_EQ(native->title(), "Plugin View");
    EXPECT_EQ(native->parent(), window->getNativeWindow());
    EXPECT_EQ(native->clientRect(), Rect(0, 0, 120, 80));
    // The editor's parent is the view's own native window, which in turn is a child of the test
    // window's native window.
    EXPECT_EQ(editor->parentHandle, native->nativeHandle());
    EXPECT_EQ(window->getFocusView(), view);
    // The order matters: the editor has its frame before it is given a window, so it may already
    // call the frame from within attached.
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"frame", "attached"}));

    view->onFocusGained();
    view->onFocusLost();
    EXPECT_TRUE(view->keyUp(keyOf(u'q')));
    EXPECT_EQ(editor->calls.back(), "key up q");

    // The handle is read now because the native window is gone after detach; the last check looks
    // it up by this number.
    const NativeHandle handle = native->nativeHandle();
    detach(view);
    // Taking down mirrors setting up: the editor is removed from its window first and loses its
    // frame afterwards.
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"frame", "attached", "focus on", "focus off", "key up q",
                                                       "removed", "no frame"}));
    EXPECT_EQ(OsDisplay::instance().findWindow(handle), nullptr);
}

TEST_F(PlugViewObsoleteTest, AnEditorWithoutTheExtensionStillAttachesSizesIdlesAndTakesKeys)
{
    IPtr<OldEditor> editor = IPtr<OldEditor>::adopt(new OldEditor(false));
    UPlugViewObsolete* view = attach(editor);
    ASSERT_NE(view, nullptr);
    // Without the extension there is no getSize to ask, so the view keeps an empty frame although
    // OldEditor would answer 120 by 80.
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 0, 0));
    EXPECT_EQ(editor->frame, nullptr);
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"attached"}));

    controller_->idle(false);
    controller_->idle(false);
    EXPECT_EQ(editor->idles, 2);

    EXPECT_TRUE(view->keyDown(keyOf(u'a', 7)));
    EXPECT_EQ(editor->lastKeyCode, 7);
    // Only the low 8 bits of a character reach an older editor.
    EXPECT_TRUE(view->keyDown(keyOf(char16_t(0x0161))));
    // 0x0161 cut to its low 8 bits is 0x61, the letter 'a', which is why the editor accepted the
    // key above.
    EXPECT_EQ(editor->keys.back(), char(0x61));
    EXPECT_FALSE(view->keyDown(keyOf(u'b')));
    // OldEditor would accept a key up, but that call belongs to the extension, so the view answers
    // false by itself. The unchanged log below shows that the focus change was held back too.
    EXPECT_FALSE(view->keyUp(keyOf(u'a')));
    view->onFocusGained();
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"attached"}));

    // One new frame has to reach two places: the editor through onSize and the native window
    // through its client rectangle.
    view->setFrame(URect(0, 0, 50, 40), true);
    ASSERT_FALSE(editor->sizes.empty());
    EXPECT_EQ(editor->sizes.back(), (ViewRect{0, 0, 50, 40}));
    EXPECT_EQ(view->getNativeEditorWindow()->clientRect(), Rect(0, 0, 50, 40));

    detach(view);
    // The count stays at 2 because a removed view no longer passes idle time on.
    controller_->idle(false);
    EXPECT_EQ(editor->idles, 2);
}

TEST_F(PlugViewObsoleteTest, WheelTurnsGoToTheEditor)
{
    IPtr<OldEditor> editor = IPtr<OldEditor>::adopt(new OldEditor(false));
    UPlugViewObsolete* view = attach(editor);
    ASSERT_NE(view, nullptr);
    // A wheel turn travels as a message named "Wheel" with its amount under "Distance"; notify
    // answers 1 when the view has used it. The value 2.5 is exact in a float, so it can be
    // compared directly.
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    wheel->setFloat("Distance", 2.5);
    EXPECT_EQ(view->notify(wheel), 1);
    EXPECT_EQ(editor->wheel, 2.5f);
    detach(view);
}

TEST_F(PlugViewObsoleteTest, ASidewaysTurnDoesNotReachTheEditor)
{
    IPtr<OldEditor> editor = IPtr<OldEditor>::adopt(new OldEditor(false));
    UPlugViewObsolete* view = attach(editor);
    ASSERT_NE(view, nullptr);
    editor->wheel = 0.0f;
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    wheel->setFloat("Distance", 2.5);
    // The "Axis" value is the one difference from the message in the test before. With 2 here the
    // view answers 0 and leaves the editor alone.
    wheel->setInt("Axis", 2);
    EXPECT_EQ(view->notify(wheel), 0);
    EXPECT_EQ(editor->wheel, 0.0f);
    detach(view);
}

TEST_F(PlugViewObsoleteTest, ResizingTheNativeWindowIsAResizeRequestOfTheEditor)
{
    IPtr<OldEditor> editor = IPtr<OldEditor>::adopt(new OldEditor(true));
    UPlugViewObsolete* view = attach(editor);
    ASSERT_NE(view, nullptr);
    // The window grows by the same amount as the editor: from 120 to 150 is 30 wider, from 80 to
    // 100 is 20 higher.
    const URect outer = window->getFrameRect();
    view->getNativeEditorWindow()->setClientRect(Rect(0, 0, 150, 100));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 150, 100));
    EXPECT_EQ(window->getFrameRect().getWidth(), outer.getWidth() + 30);
    EXPECT_EQ(window->getFrameRect().getHeight(), outer.getHeight() + 20);

    ViewRect size{0, 0, 10, 10};
    IPtr<OldEditor> stranger = IPtr<OldEditor>::adopt(new OldEditor(true));
    // A resize request counts only when it names the editor this view hosts and brings a size.
    // Both refusals come before the valid request, so the frame checked at the end can only come
    // from that one.
    EXPECT_EQ(view->resizeView(stranger, &size), kResultFalse);
    EXPECT_EQ(view->resizeView(editor, nullptr), kResultFalse);
    EXPECT_EQ(view->resizeView(editor, &size), kResultOk);
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 10, 10));
    detach(view);
}

TEST_F(PlugViewObsoleteTest, ACopyAndItsOriginalEachKeepTheirOwnReference)
{
    auto* editor = new OldEditor(true);
    // The count is now 2: one for the test and one the view takes over. The copy adds a third;
    // releasing view and copy leaves 1, so the test's last release must return 0.
    editor->addRef();
    auto* view = new UPlugViewObsolete(URect(0, 0, 30, 30), ConstString("old"), editor);
    CmObject* copy = view->clone();
    ASSERT_TRUE(copy->isTypeOf("UPlugViewObsolete", false));
    EXPECT_EQ(static_cast<UPlugViewObsolete*>(copy)->getPlugView(), editor);
    EXPECT_EQ(static_cast<UView*>(copy)->getFrameRect(), URect(0, 0, 30, 30));
    view->release();
    copy->release();
    EXPECT_EQ(editor->release(), 0u);
}

TEST_F(PlugViewObsoleteTest, AHostedFrameworkViewComesBackAsItself)
{
    auto* content = new UView(URect(0, 0, 90, 70), ConstString("content"));
    auto* host = new UHostPlugViewObsolete(content);
    IPtr<IPlugViewObsolete> older = queryInterface<IPlugViewObsolete>(static_cast<CmObject*>(host));
    IPtr<IPlugViewObsolete2> extended = queryInterface<IPlugViewObsolete2>(static_cast<CmObject*>(host));
    EXPECT_NE(older, nullptr);
    EXPECT_NE(extended, nullptr);
    // The reference to host passes to create, as in attach, so the test does not release host
    // itself. The result is the content view, not a view wrapped around the wrapper.
    UView* back = UPlugViewObsolete::create(host);
    EXPECT_EQ(back, content);
    back->release();
}

TEST_F(PlugViewObsoleteTest, AHostedViewShowsInAChildWindowAndTakesSizeFocusAndKeys)
{
    auto* content = new UView(URect(0, 0, 90, 70), ConstString("content"));
    IPtr<UHostPlugViewObsolete> host = IPtr<UHostPlugViewObsolete>::adopt(new UHostPlugViewObsolete(content));
    ViewRect size;
    EXPECT_EQ(host->getSize(&size), kResultOk);
    EXPECT_EQ(size, (ViewRect{0, 0, 90, 70}));
    // Before attached there is no child window, so size and focus calls fail and a key is not
    // taken, while getSize already answers from the content.
    EXPECT_EQ(host->onSize(&size), kResultFailed);
    EXPECT_EQ(host->onFocus(true), kResultFailed);
    EXPECT_EQ(host->onKeyDown('a', 0, 0), kResultFalse);

    ASSERT_EQ(host->attached(window->getNativeHandle()), kResultOk);
    // A second attach without removed in between is refused and the first window stays in use.
    EXPECT_EQ(host->attached(window->getNativeHandle()), kResultFailed);
    UChildWindow* child = host->getChildWindow();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->getNativeWindow(), nullptr);
    EXPECT_EQ(content->getParent(), child);
    // The content is attached on all sides, so it follows the child window when onSize changes
    // that window.
    EXPECT_EQ(content->getAttachment(), UView::kAttachAll);
    EXPECT_EQ(host->onSize(nullptr), kInvalidArgument);
    ViewRect bigger{0, 0, 140, 100};
    EXPECT_EQ(host->onSize(&bigger), kResultOk);
    EXPECT_EQ(child->getFrameRect().getWidth(), 140);
    EXPECT_EQ(host->onFocus(true), kResultOk);
    EXPECT_EQ(host->idle(), kResultOk);

    IPtr<OldEditor> frame = IPtr<OldEditor>::adopt(new OldEditor(true));
    // This view hosts no editor; it serves purely as an IPlugFrameObsolete for setFrame. The frame
    // is cleared again before owner is released, so host is not left with a pointer to it.
    auto* owner = new UPlugViewObsolete(URect(0, 0, 1, 1), ConstString("frame"), nullptr);
    EXPECT_EQ(host->setFrame(owner), kResultOk);
    EXPECT_EQ(host->getFrame(), static_cast<IPlugFrameObsolete*>(owner));
    EXPECT_EQ(host->setFrame(nullptr), kResultOk);
    owner->release();

    // removed gives up the child window but leaves the content alive and without a parent. A
    // second call finds nothing attached and fails.
    EXPECT_EQ(host->removed(), kResultOk);
    EXPECT_EQ(host->getChildWindow(), nullptr);
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(host->removed(), kResultFailed);
}

} // namespace vorn
