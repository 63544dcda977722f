// Tests of the host view for editors of other modules: sizing from the editor, drawing through
// the host device, events forwarded to the editor interfaces, activation and the scheme.
#include "gui/os/win/uhostview.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/ufont.h"
#include "gui/os/win/ihostdrawdevice.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/skin/uscheme.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// A client that also speaks the older editor interfaces (when older is set) and IPlugView (when
// current is set), recording what reaches which.
class Client : public CmObject, public IHostViewClient, public IPlugViewObsolete2, public IPlugView
{
public:
    // The two flags decide which editor interfaces queryInterface admits to, so one class can
    // stand for an older editor, a current one, both at once, or a plain client with neither.
    Client(bool older, bool current) : older_(older), current_(current) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // The class inherits these interfaces whatever the flags say, so the flag must be tested
        // first: with older_ false the query passes on without an answer from this branch.
        if (older_ && (answerInterface<IPlugViewObsolete2>(this, iid, obj) || answerInterface<IPlugViewObsolete>(this, iid, obj)))
            return kResultOk;
        if (current_ && answerInterface<IPlugView>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both counting methods forward to CmObject, so a reference taken through any of the interface
    // pointers lands in the same count.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void draw(IHostDrawDevice* device, const Rect&) override
    {
        calls.push_back("draw");
        device->setBrush(0x0000FF, 1.0f);
        // The square lies at the client's own origin. With the view placed at (10, 10) it covers
        // 10 to 30 in the window, which is what the pixel checks below count on.
        device->drawRect(Rect(0, 0, 20, 20), 1);
    }
    tresult onMouseDown(int32_t x, int32_t y, int32_t) override
    {
        calls.push_back("click " + std::to_string(x) + "," + std::to_string(y));
        return kResultOk;
    }

    tresult attached(NativeHandle) override { return note("older attached"); }
    tresult removed() override { return note("removed"); }
    tresult idle() override { return note("idle"); }
    tresult onWheel(float) override
    {
        // The call is logged and then declined, so a test can see both that the wheel arrived and
        // what the view does when nobody takes it.
        calls.push_back("wheel");
        return kResultFalse;
    }
    tresult onKeyDown(char character, uint8_t, uint8_t) override
    {
        calls.push_back(std::string("older key ") + character);
        // The letter 'o' is taken and other characters are declined. That lets a test choose by
        // the key whether the view should go on to the current interface.
        return character == 'o' ? kResultOk : kResultFalse;
    }
    // This signature serves both editor interfaces, as do onFocus and removed. An event passed to
    // both therefore leaves two equal entries in the log.
    tresult onSize(ViewRect* size) override { return note("size " + std::to_string(size->getWidth())); }
    tresult onFocus(bool state) override { return note(state ? "focus" : "blur"); }
    // An older editor reports its size here, and the first test expects these 200 by 100 units as
    // the view's frame.
    tresult getSize(ViewRect* size) override
    {
        *size = ViewRect{0, 0, 200, 100};
        return kResultOk;
    }
    tresult setFrame(IPlugFrameObsolete*) override { return kResultOk; }
    tresult onKeyUp(char, uint8_t, uint8_t) override { return kResultFalse; }

    tresult isPlatformTypeSupported(const char*) override { return kResultOk; }
    // The platform type goes into the log, so a test can check which one the view passes. The
    // older overload above takes a bare handle and logs a different text.
    tresult attached(void*, const char* type) override { return note(std::string("current attached ") + type); }
    tresult onKeyDown(char16_t character, int16_t, int16_t) override
    {
        calls.push_back(std::string("current key ") + char(character));
        return kResultFalse;
    }
    tresult onKeyUp(char16_t, int16_t, int16_t) override { return kResultFalse; }
    tresult setFrame(IPlugFrame*) override { return kResultOk; }
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultFalse; }

    std::vector<std::string> calls;

private:
    // Handlers that go through here accept the event with kResultOk. Those that must decline write
    // to the log themselves and return their own result.
    tresult note(const std::string& call)
    {
        calls.push_back(call);
        return kResultOk;
    }

    bool older_;
    bool current_;
};

class HostViewTest : public HeadlessTest
{
protected:
    // Creates the controller before the window and opens the window before the view is made. The
    // view is not placed in the window yet; a test does that with show() when it needs it.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        controller_ = std::make_unique<UController>();
        window = makeWindow(300, 200);
        ASSERT_TRUE(window->open());
        FUnknown* made = ClassFactory::instance()->createInstance(IHostView::iid().data());
        ASSERT_NE(made, nullptr);
        // createInstance hands over a reference, which adopt takes without adding another, so
        // clearing face in TearDown gives it back.
        face = IPtr<IHostView>::adopt(static_cast<IHostView*>(made));
        CmObject* object = toCmObject(face);
        // This check guards the static_cast below it: the factory is asked for an interface, and
        // only the type name confirms which class came back.
        ASSERT_TRUE(object && object->isTypeOf("UHostView", false));
        view = static_cast<UHostView*>(object);
    }
    void TearDown() override
    {
        // Undoes show(): once the window has let the view go, the reference that show() added is
        // released here. A view that was never shown or was already removed has no parent and is
        // skipped. This must come before face is cleared, because view is a plain pointer that
        // face keeps alive.
        if (view && view->getParent() && window->removeView(view))
            view->release();
        face = nullptr;
        window->release();
        controller_.reset();
        HeadlessTest::TearDown();
    }

    void show()
    {
        // The window gets a reference of its own, apart from the one face holds. Without it,
        // removing the view and clearing face would release the same reference twice.
        view->addRef();
        window->addView(view);
    }

    std::unique_ptr<UController> controller_;
    UWindow* window = nullptr;
    IPtr<IHostView> face;
    // Borrowed from face, without a reference of its own.
    UHostView* view = nullptr;
};

// Sets the character alone; the other fields of the key keep their defaults.
UKeyCode keyOf(char16_t character)
{
    UKeyCode key;
    key.character = character;
    return key;
}

} // namespace

TEST_F(HostViewTest, AnOlderEditorsSizeBecomesTheFrame)
{
    EXPECT_TRUE(view->wantsFocus());
    IPtr<Client> client = IPtr<Client>::adopt(new Client(true, false));
    EXPECT_EQ(face->setClient(client), kResultOk);
    // The frame follows from setClient alone, before the view is in a window: the client's getSize
    // answered 200 by 100.
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 200, 100));
    EXPECT_EQ(view->getClient(), static_cast<IHostViewClient*>(client.get()));
}

TEST_F(HostViewTest, TheClientDrawsThroughTheHostDeviceAndHearsClicks)
{
    IPtr<Client> client = IPtr<Client>::adopt(new Client(false, false));
    face->setClient(client);
    view->setFrame(URect(10, 10, 110, 60), false);
    show();
    // The drawing is done while events are processed, so the log and the pixels can be checked
    // only after the next line.
    window->getNativeWindow()->invalidateAll();
    OsDisplay::instance().processEvents(0);
    ASSERT_FALSE(client->calls.empty());
    EXPECT_EQ(client->calls.front(), "draw");
    // (15, 15) falls inside the client's square, which spans 10 to 30 in the window. (40, 40) is
    // still inside the view but outside the square, so it shows the white background.
    EXPECT_EQ(pixel(window, 15, 15), 0x0000FFu);
    EXPECT_EQ(pixel(window, 40, 40), 0xFFFFFFu);
    // The point is already in the view's coordinates, so the client hears 3,4 although the frame
    // starts at (10, 10).
    EXPECT_TRUE(view->mouseDown(UPoint(3, 4)));
    EXPECT_EQ(client->calls.back(), "click 3,4");
}

TEST_F(HostViewTest, AKeyTheOlderInterfaceTakesDoesNotReachIPlugView)
{
    IPtr<Client> client = IPtr<Client>::adopt(new Client(true, true));
    face->setClient(client);
    // Drops whatever setClient itself caused, so that the log holds the key calls alone.
    client->calls.clear();
    EXPECT_TRUE(view->keyDown(keyOf(u'o')));
    EXPECT_EQ(client->calls, (std::vector<std::string>{"older key o"}));
    client->calls.clear();
    // Both interfaces decline 'p', so the older one is asked first, then the current one, and
    // keyDown reports the key as not handled.
    EXPECT_FALSE(view->keyDown(keyOf(u'p')));
    EXPECT_EQ(client->calls, (std::vector<std::string>{"older key p", "current key p"}));
}

TEST_F(HostViewTest, AWheelNeitherTakesGoesToTheBase)
{
    IPtr<Client> client = IPtr<Client>::adopt(new Client(true, false));
    face->setClient(client);
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    wheel->setFloat("Distance", 1.0);
    // The client logs the wheel but answers kResultFalse, and the view's own answer is then 0.
    EXPECT_EQ(view->notify(wheel), 0);
    EXPECT_EQ(client->calls.back(), "wheel");
    IPtr<FMessage> ask = IPtr<FMessage>::adopt(new FMessage("GetIHostViewClient2"));
    EXPECT_EQ(view->notify(ask), 0);
}

TEST_F(HostViewTest, ASidewaysTurnReachesNeitherInterface)
{
    IPtr<Client> client = IPtr<Client>::adopt(new Client(true, true));
    face->setClient(client);
    client->calls.clear();
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    wheel->setFloat("Distance", 1.0);
    // The axis entry is what sets this message apart from the one in the test above, where the
    // older interface did hear the wheel.
    wheel->setInt("Axis", 2);
    EXPECT_EQ(view->notify(wheel), 0);
    EXPECT_EQ(std::count(client->calls.begin(), client->calls.end(), "wheel"), 0);
}

TEST_F(HostViewTest, AttachingSizingFocusAndRemovingReachBothInterfaces)
{
    IPtr<Client> client = IPtr<Client>::adopt(new Client(true, true));
    face->setClient(client);
    client->calls.clear();
    show();
    // The older interface is attached before the current one, and the current one is told the
    // platform type HWND.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"older attached", "current attached HWND"}));
    client->calls.clear();
    view->setFrame(URect(0, 0, 50, 50), true);
    view->onFocusGained();
    view->onIdle();
    // Size and focus arrive once through each interface. Idle appears a single time because it
    // belongs to the older interface.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"size 50", "size 50", "focus", "focus", "idle"}));
    client->calls.clear();
    ASSERT_TRUE(window->removeView(view));
    // Releases the reference from show() here, since TearDown finds the view without a parent and
    // will not do it.
    view->release();
    EXPECT_EQ(client->calls, (std::vector<std::string>{"removed", "removed"}));
}

TEST_F(HostViewTest, ActivationIsSavedOnceAndGivenBackOnlyFromTheViewsWindow)
{
    show();
    UWindow* other = makeWindow(100, 100);
    ASSERT_TRUE(other->open());
    UDesktop* desktop = UDesktop::instance();
    // The other window first becomes active through the platform, which takes effect once events
    // are processed.
    other->getPlatformWindow()->toFront();
    OsDisplay::instance().processEvents(0);
    // Later switches go through the desktop, which the view's activation changes without the
    // platform.
    auto activate = [desktop](UWindow* target) { desktop->setActiveWindow(target); };
    ASSERT_EQ(desktop->getActiveWindow(), other);
    IPtr<IHostViewActivation> activation = queryInterface<IHostViewActivation>(face.get());
    ASSERT_NE(activation, nullptr);
    // Activating remembers the window that was active, here other, and makes the view's own window
    // active at once.
    EXPECT_EQ(activation->activate(true), kResultOk);
    EXPECT_EQ(view->getSavedActiveWindow(), other);
    EXPECT_EQ(desktop->getActiveWindow(), window) << "at once, not through the platform";
    EXPECT_FALSE(other->isActive());
    // A second activation is refused while a window is saved. Otherwise the view's own window
    // would replace other as the one to go back to.
    EXPECT_EQ(activation->activate(true), kResultFailed);
    EXPECT_EQ(view->getSavedActiveWindow(), other);

    activate(other);
    // With another window active there is nothing for the view to give back, so the call fails and
    // the saved window is kept for a later attempt.
    EXPECT_EQ(activation->activate(false), kResultFailed);
    EXPECT_EQ(view->getSavedActiveWindow(), other);
    activate(window);
    // Now the view's window is active, so the saved window gets the activation back and the saved
    // pointer is cleared.
    EXPECT_EQ(activation->activate(false), kResultOk);
    EXPECT_EQ(view->getSavedActiveWindow(), nullptr);
    EXPECT_EQ(desktop->getActiveWindow(), other);
    EXPECT_FALSE(window->isActive());
    other->close();
    // The test made this window itself; the fixture releases only its own.
    other->release();
}

TEST_F(HostViewTest, TheSchemeAnswersByName)
{
    show();
    IPtr<IHostScheme> scheme = queryInterface<IHostScheme>(face.get());
    ASSERT_NE(scheme, nullptr);
    // The qualified call is needed because the host view has a getScheme of its own, taking an
    // output parameter, which hides the one of the base class.
    UScheme* own = view->UView::getScheme();
    ASSERT_NE(own, nullptr);
    int32_t metric = -1;
    ASSERT_EQ(scheme->getMetric("tabheight", metric), kResultOk);
    EXPECT_EQ(metric, own->getMetric(UScheme::sizeIndexOf("tabheight")));
    EXPECT_EQ(scheme->getMetric("no such metric", metric), kResultFalse);
    const UFont* font = nullptr;
    ASSERT_EQ(scheme->getFont("label", font), kResultOk);
    // Compares addresses: the interface must hand out the scheme's own font, not an equal copy.
    EXPECT_EQ(font, &own->getFont(UScheme::fontIndexOf("label")));
    EXPECT_EQ(scheme->getFont("no such font", font), kResultFalse);
    // An unknown font name clears the pointer, whereas an unknown colour name leaves the variable
    // as it was, at -1 below.
    EXPECT_EQ(font, nullptr);
    int32_t colour = -1;
    EXPECT_EQ(scheme->getColor("no such colour", colour), kResultFalse);
    EXPECT_EQ(colour, -1);
    // This local hides the fixture's face, hence the this-> further down.
    UColor face;
    ASSERT_TRUE(own->getColor("buttonface", face));
    EXPECT_EQ(scheme->getColor("buttonface", colour), kResultOk);
    EXPECT_EQ(uint32_t(colour), face.getRGB());
    IHostScheme* given = nullptr;
    EXPECT_EQ(this->face->getScheme(given), kResultOk);
    EXPECT_EQ(given, static_cast<IHostScheme*>(view));
}

TEST_F(HostViewTest, CoordinatesAreTheViews)
{
    view->setFrame(URect(30, 40, 80, 90), false);
    show();
    IPtr<IHostViewCoordinates> coordinates = queryInterface<IHostViewCoordinates>(face.get());
    ASSERT_NE(coordinates, nullptr);
    Point p(1, 2);
    EXPECT_EQ(coordinates->localToWindow(p), kResultOk);
    // The view's origin (30, 40) is added to the local point: 1 + 30 = 31 and 2 + 40 = 42.
    EXPECT_EQ(p, Point(31, 42));
    Point s(0, 0);
    coordinates->localToScreen(s);
    // The view's top-left is (30, 40) in the window, so both ways to the screen must agree.
    EXPECT_EQ(s, window->clientToScreen(Point(30, 40)));
}

} // namespace vorn
