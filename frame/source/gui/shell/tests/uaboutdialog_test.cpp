// Tests of the about and splash window: the plain layout, the styles, the status line and the
// application's splash text, the picture and its replacement, centring, and what clicks and
// drags do to the splash and the about box.
#include "gui/shell/uaboutdialog.h"

#include "collect/cmdlinkedlist.h"
#include "gui/app/uapplication.h"
#include "collect/fmemorystream.h"
#include "collect/rawresourceref.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/os/platforminfo.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uimage.h"
#include "gui/view/ulabel.h"
#include "storage/applicationfolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using shelltest::ShellTest;

// The dialog's direct child labels.
std::vector<ULabel*> labelsOf(UView* view)
{
    // The list gives back untyped pointers, so each entry is cast to UView before its class is
    // asked. isTypeOf also accepts classes derived from ULabel, which isA would not. The labels
    // come out in the order of the subview list, and callers rely on it: the title first, then the
    // status strip.
    std::vector<ULabel*> labels;
    const CmDLinkedList& views = view->getSubViews();
    for (int32_t i = 0; i < views.count(); ++i)
        if (static_cast<UView*>(views.at(i))->isTypeOf("ULabel"))
            labels.push_back(static_cast<ULabel*>(views.at(i)));
    return labels;
}

// Returns a copy as std::string, so that the expectations compare contents and not the addresses
// of two character arrays.
std::string text8(const UView* view) { return view->getName().text8(); }

// adopt takes over the reference that new created, so the bitmap goes with the returned holder.
// The plain IPtr constructor would add a second reference instead.
IPtr<UBitmap> makeBitmap(int32_t width, int32_t height)
{
    return IPtr<UBitmap>::adopt(new UBitmap(Point(width, height)));
}

class AboutDialogTest : public ShellTest
{
protected:
    // The top-left corner a window of that size gets when centred on the desktop.
    static Point centredOrigin(int32_t width, int32_t height)
    {
        // The desktop's own corner is added because it need not lie at 0,0. On a desktop from 0 to
        // 1024 a window 400 wide starts at 0 + (1024 - 400) / 2 = 312. An odd remainder is cut by
        // the integer division.
        Rect desktop;
        PlatformInfo::instance()->getDesktopRect(desktop);
        return Point(desktop.left + (desktop.getWidth() - width) / 2, desktop.top + (desktop.getHeight() - height) / 2);
    }
};

TEST_F(AboutDialogTest, WithoutPictureIs400By200WithTitleAndStatusStrip)
{
    // The dialog is never opened or cancelled here, so its creator's reference is still unspent
    // and adopt can take it. Tests that cancel a dialog need the plain IPtr constructor.
    IPtr<UAboutDialog> dialog = IPtr<UAboutDialog>::adopt(new UAboutDialog(false, ConstString("About"), nullptr, false));
    EXPECT_TRUE(dialog->isA("UAboutDialog"));
    EXPECT_TRUE(dialog->isTypeOf("UModalDialog"));
    EXPECT_FALSE(dialog->isA("UModalDialog"));
    EXPECT_EQ(dialog->getFrameRect().getWidth(), 400);
    EXPECT_EQ(dialog->getFrameRect().getHeight(), 200);
    // Without a picture the frameless style loses its no-erase and framed bits; the next test
    // shows the styles with a picture.
    EXPECT_EQ(dialog->getStyleFlags(), UAboutDialog::kFramelessStyle & ~(UAboutDialog::kNoEraseStyle | UWindow::kFramed));

    std::vector<ULabel*> labels = labelsOf(dialog.get());
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(text8(labels[0]), std::string(getApplicationName().text8())) << "the application's full title";
    EXPECT_EQ(labels[0]->getFrameRect(), URect(0, 0, 400, 200));
    ASSERT_EQ(dialog->getStatusLabel(), labels[1]);
    // The corners are left, top, right, bottom: a strip 390 wide and 40 high that ends 10 above
    // the lower edge of the box.
    EXPECT_EQ(labels[1]->getFrameRect(), URect(10, 150, 400, 190));
    EXPECT_EQ(labels[1]->getFlags(), UAboutDialog::kStatusLabelStyle);
    EXPECT_EQ(text8(labels[1]), "");
}

TEST_F(AboutDialogTest, PictureSetsTheSizeAndTheStyleFollowsFrameAndRole)
{
    struct Case
    {
        bool splash;
        bool framed;
        uint32_t style;
    };
    // Without a frame the role makes no difference: both rows give 0x408200. With a frame the
    // splash has the bits 0x40040 on top of the about box's 0x400280, which makes 0x4402C0.
    const Case cases[] = {
        {true, false, 0x408200},
        {false, false, 0x408200},
        {true, true, 0x4402C0},
        {false, true, 0x400280},
    };
    for (const Case& c : cases) {
        IPtr<UBitmap> bitmap = makeBitmap(320, 180);
        IPtr<UAboutDialog> dialog =
            IPtr<UAboutDialog>::adopt(new UAboutDialog(c.splash, ConstString("Splash"), bitmap.get(), c.framed));
        // The two flags are printed side by side on a failure, so "10" is the splash without a
        // frame.
        EXPECT_EQ(dialog->getStyleFlags(), c.style) << c.splash << c.framed;
        EXPECT_EQ(dialog->isSplash(), c.splash);
        EXPECT_EQ(dialog->getFrameRect().getWidth(), 320);
        EXPECT_EQ(dialog->getFrameRect().getHeight(), 180);
        EXPECT_EQ(dialog->getStatusLabel(), nullptr);
        // The image is the only child: with a picture neither the title label nor the status strip
        // is made, which is why getStatusLabel gives null.
        ASSERT_EQ(dialog->countSubViews(), 1);
        EXPECT_TRUE(static_cast<UView*>(dialog->getSubViews().at(0))->isA("UImage"));
    }
}

// A 64 x 48 picture as PNG bytes in the resource "#4711", and a resource "#4712" that holds
// no picture.
void provideSplashResources()
{
    // The picture is encoded once per process. The string is built before the resource that is
    // given its bytes, and statics are destroyed in reverse order, so the bytes outlast that
    // resource.
    static const std::string png = [] {
        IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(64, 48), 32));
        picture->fill(UColor(uint16_t(0x8000), uint16_t(0x2000), uint16_t(0x1000)));
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setFileType(pngImageType());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a string.
        EXPECT_TRUE(exportImage(*picture, *stream, false, 0));
        // The length is passed explicitly, as PNG data contains zero bytes that would end a C
        // string early.
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }();
    static const RawResource picture("#4711", png.data(), int32_t(png.size()));
    static const char junk[] = "no picture";
    // The terminating zero is left out of the size: the array has 11 bytes, the resource 10.
    static const RawResource notAPicture("#4712", junk, int32_t(sizeof junk - 1));
}

TEST_F(AboutDialogTest, TheBitmapResourceNumberGivesThePictureOrThePlainBox)
{
    // The resources must exist before the first dialog is constructed, because the constructor
    // already settles the size and the children that are checked below.
    provideSplashResources();
    const struct
    {
        int32_t resource;
        int32_t width;
        int32_t height;
        bool picture;
    } cases[] = {{4711, 64, 48, true}, {4712, 400, 200, false}, {4713, 400, 200, false}};
    for (const auto& c : cases) {
        // An integer third argument picks the constructor that looks up the resource "#" plus the
        // number. 4712 is found but cannot be decoded and 4713 is not provided above; both fall
        // back to the 400 by 200 box.
        IPtr<UAboutDialog> dialog =
            IPtr<UAboutDialog>::adopt(new UAboutDialog(true, ConstString("Splash"), c.resource, false));
        EXPECT_EQ(dialog->getFrameRect().getWidth(), c.width) << c.resource;
        EXPECT_EQ(dialog->getFrameRect().getHeight(), c.height) << c.resource;
        EXPECT_EQ(dialog->getStatusLabel() == nullptr, c.picture) << "the plain box has its status strip";
        if (c.picture) {
            ASSERT_EQ(dialog->countSubViews(), 1);
            EXPECT_TRUE(static_cast<UView*>(dialog->getSubViews().at(0))->isA("UImage"));
        }
    }
}

TEST_F(AboutDialogTest, IsCentredOnTheDesktop)
{
    IPtr<UAboutDialog> dialog = IPtr<UAboutDialog>::adopt(new UAboutDialog(true, ConstString("Splash"), nullptr, false));
    // The position is checked without opening the dialog, so the centring has to be done by the
    // constructor.
    const Point expected = centredOrigin(400, 200);
    EXPECT_EQ(dialog->getFrameRect().left, expected.x);
    EXPECT_EQ(dialog->getFrameRect().top, expected.y);
}

TEST_F(AboutDialogTest, StatusTextGoesToTheStatusLabelOnly)
{
    // Cancelling releases the creator's reference; the holder keeps one of its own.
    IPtr<UAboutDialog> plain(new UAboutDialog(true, ConstString("Splash"), nullptr, false));
    // A splash does not run modally: openDialog returns while the window stays open, and the
    // status text can be changed from here on.
    ASSERT_TRUE(plain->openDialog());
    plain->setStatusText(ConstString("Loading plug-ins"));
    EXPECT_EQ(text8(plain->getStatusLabel()), "Loading plug-ins");
    EXPECT_FALSE(plain->isCollectingUpdates()) << "the collecting ends with the text";

    IPtr<UBitmap> bitmap = makeBitmap(64, 32);
    IPtr<UAboutDialog> pictured = IPtr<UAboutDialog>::adopt(new UAboutDialog(true, ConstString("Splash"), bitmap.get(), false));
    IPtr<ULabel> model = IPtr<ULabel>::adopt(new ULabel);
    // The model label only lends its font. The returned pointer is not held by the test and is
    // used only while the dialog lives.
    ULabel* version = pictured->addLabel(URect(4, 4, 60, 14), ConstString("1.0"), model->getFont(), UView::kVisible);
    // A dialog with a picture starts without a status label, so this text has nowhere to go until
    // setStatusLabel names one.
    pictured->setStatusText(ConstString("Loading plug-ins"));
    EXPECT_EQ(text8(version), "1.0") << "a label that is not the status label keeps its text";
    pictured->setStatusLabel(version);
    pictured->setStatusText(ConstString("Ready"));
    EXPECT_EQ(text8(version), "Ready");
    plain->cancel();
}

TEST_F(AboutDialogTest, SetImageOfTheSameSizeKeepsThePositionAndAnotherSizeResizes)
{
    IPtr<UBitmap> first = makeBitmap(200, 100);
    IPtr<UAboutDialog> dialog = IPtr<UAboutDialog>::adopt(new UAboutDialog(false, ConstString("About"), first.get(), false));
    // Moved off the centre first, so that keeping the position and centring again give different
    // results.
    dialog->setPosition(UPoint(7, 9));

    IPtr<UBitmap> same = makeBitmap(200, 100);
    ASSERT_TRUE(dialog->setImage(same.get()));
    // The corner 7,9 stays, and 200 by 100 puts the opposite corner at 207,109.
    EXPECT_EQ(dialog->getFrameRect(), URect(7, 9, 207, 109));

    IPtr<UBitmap> larger = makeBitmap(300, 150);
    ASSERT_TRUE(dialog->setImage(larger.get()));
    const Point expected = centredOrigin(300, 150);
    // A new size gives up the position 7,9 and centres the window again for 300 by 150.
    EXPECT_EQ(dialog->getFrameRect(), URect(Point(expected.x, expected.y), 300, 150));

    IPtr<UAboutDialog> plain = IPtr<UAboutDialog>::adopt(new UAboutDialog(false, ConstString("About"), nullptr, false));
    EXPECT_FALSE(plain->setImage(larger.get())) << "no image to show it in";
    // A null picture is refused even by a dialog that has an image to show it in.
    EXPECT_FALSE(dialog->setImage(nullptr));
}

TEST_F(AboutDialogTest, ClickOnTheSplashDoesNotCloseIt)
{
    IPtr<UAboutDialog> splash(new UAboutDialog(true, ConstString("Splash"), nullptr, false));
    ASSERT_TRUE(splash->openDialog());
    click(splash.get());
    // The click was only posted; this step dispatches it. Without it the checks below would pass
    // before the splash had seen any input.
    controller().yieldStep();
    EXPECT_FALSE(splash->isCanceled());
    EXPECT_TRUE(splash->isOpen());
    splash->cancel();
}

// A press is handled inside its delivery: the scripted loop moves the mouse or lets the button
// go while the dialog watches it.
class AboutDialogMouseTest : public controllertest::ScriptedControllerTest
{
};

TEST_F(AboutDialogMouseTest, ClickWithoutMovementClosesTheAboutBox)
{
    IPtr<UAboutDialog> dialog(new UAboutDialog(false, ConstString("About"), nullptr, false));
    ASSERT_TRUE(dialog->show());
    const URect before = dialog->getFrameRect();
    // The middle of the 400 by 200 box, in screen coordinates as the loop and the display expect
    // them.
    const Point grip = dialog->clientToScreen(Point(200, 100));
    // The loop's mouse and buttons must already match the press when it is injected, because the
    // dialog watches them from inside the delivery.
    loop().mouse = grip;
    loop().buttons = OsButton::kLeft;
    // The button goes up at the first pump with the mouse still on the grip, which makes the press
    // a click.
    loop().script = [&](uint32_t) { loop().buttons = 0; };
    display().injectMouseMove(grip);
    // This call returns only after the dialog has finished watching the button, so the outcome can
    // be checked at once. The holder's reference keeps the cancelled dialog readable.
    display().injectMouseButton(grip, OsButton::kLeft, true);
    EXPECT_TRUE(dialog->isCanceled());
    EXPECT_EQ(dialog->getFrameRect(), before);
}

TEST_F(AboutDialogMouseTest, DragMovesTheAboutBoxWithoutClosingIt)
{
    IPtr<UAboutDialog> dialog(new UAboutDialog(false, ConstString("About"), nullptr, false));
    ASSERT_TRUE(dialog->show());
    const URect before = dialog->getFrameRect();
    const Point grip = dialog->clientToScreen(Point(200, 100));
    const Point dropped(grip.x + 40, grip.y + 25);
    int pumps = 0;
    loop().mouse = grip;
    loop().buttons = OsButton::kLeft;
    // The mouse jumps by 40,25 at the first pump and the button stays down until the third, so the
    // dialog sees the movement while it is still dragging.
    loop().script = [&](uint32_t) {
        ++pumps;
        loop().mouse = dropped;
        if (pumps >= 3)
            loop().buttons = 0;
    };
    display().injectMouseMove(grip);
    display().injectMouseButton(grip, OsButton::kLeft, true);
    EXPECT_FALSE(dialog->isCanceled());
    EXPECT_EQ(dialog->getFrameRect().left, before.left + 40);
    EXPECT_EQ(dialog->getFrameRect().top, before.top + 25);
    // The drag left the box open, so it has to be cancelled here to close it and release the
    // creator's reference.
    dialog->cancel();
}

TEST_F(AboutDialogTest, AboutBoxRunsModallyAndEndsWithItsOwnReference)
{
    auto* dialog = new UAboutDialog(false, ConstString("About"), nullptr, false);
    IPtr<UAboutDialog> held(dialog);
    // Posted before the call, because openDialog of an about box does not return until its modal
    // run ends, and this key is what ends it.
    pressKey(shelltest::kVkEscape);
    EXPECT_TRUE(dialog->openDialog());
    EXPECT_TRUE(dialog->isCanceled());
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(AboutDialogTest, ARefusedAboutBoxGoesWithItsOwnReferenceAndTouchesNothingAfter)
{
    // No modal run while the program quits: the refusal frees a dialog nobody else holds.
    ASSERT_TRUE(controller().requestQuit(false));
    // Only the return value can be looked at, since the object is already gone when the call comes
    // back.
    EXPECT_FALSE((new UAboutDialog(false, ConstString("About"), nullptr, false))->openDialog());
    auto* dialog = new UAboutDialog(false, ConstString("About"), nullptr, false);
    IPtr<UAboutDialog> held(dialog);
    // The count includes the creator's reference and the holder's. The refusal may drop just the
    // first, so the dialog is still alive for the checks after it.
    const uint32_t before = dialog->getRefCount();
    EXPECT_FALSE(dialog->openDialog());
    EXPECT_TRUE(dialog->isCanceled());
    EXPECT_EQ(dialog->getRefCount(), before - 1);
}

// An application whose splash is the about dialog.
class SplashApplication : public UApplication
{
public:
    void showAbout(bool asSplash) override
    {
        // The member carries the creator's reference; the test takes it over with adopt after the
        // call.
        window = new UAboutDialog(asSplash, ConstString("Splash"), nullptr, false);
        setSplashWindow(window);
    }
    UAboutDialog* window = nullptr;
};

TEST_F(AboutDialogTest, SplashTextIsPrefixedOnTheSplashAndAloneOnTheAboutBox)
{
    struct Case
    {
        bool splash;
        const char* text;
        const char* shown;
    };
    // An empty text still writes the prefix on the splash, but on the about box it changes
    // nothing, so the "Before" set in the loop remains.
    const Case cases[] = {
        {true, "Plug-ins", "Initializing: Plug-ins"},
        {true, "", "Initializing: "},
        {false, "Plug-ins", "Plug-ins"},
        {false, "", "Before"},
    };
    for (const Case& c : cases) {
        IPtr<SplashApplication> application = IPtr<SplashApplication>::adopt(new SplashApplication);
        application->showAbout(c.splash);
        IPtr<UAboutDialog> dialog = IPtr<UAboutDialog>::adopt(application->window);
        dialog->setStatusText(ConstString("Before"));
        application->setSplashText(ConstString(c.text));
        EXPECT_EQ(text8(dialog->getStatusLabel()), c.shown) << c.splash << " '" << c.text << "'";
        // The dialog is declared after the application and therefore released first; the
        // application must not name it any more by then.
        application->setSplashWindow(nullptr);
    }
}

TEST_F(AboutDialogTest, SplashTextLeavesAnotherWindowAlone)
{
    IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication);
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 50), ConstString("Splash")));
    IPtr<UAboutDialog> other = IPtr<UAboutDialog>::adopt(new UAboutDialog(true, ConstString("Splash"), nullptr, false));
    application->setSplashWindow(window.get());
    application->setSplashText(ConstString("Plug-ins"));
    // A plain window has no status label, and setSplashText must not add one to it.
    EXPECT_EQ(window->countSubViews(), 0);
    EXPECT_EQ(text8(other->getStatusLabel()), "") << "only the splash window is written to";
    application->setSplashWindow(nullptr);
    // With no splash window set the call has to be harmless.
    application->setSplashText(ConstString("Plug-ins"));
    EXPECT_EQ(application->getSplashWindow(), nullptr);
}

} // namespace

} // namespace vorn
