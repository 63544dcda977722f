// Tests of drag and drop through the platform: a view drags a package to another view in the same
// or another window, driven by injected input in the drag loop; drops, cancelling, the drop
// effects, the data that arrives, the drop source's answers and drags from another program.
#include "gui/os/win/oledropsource.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/keytable.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/oledroptarget.h"
#include "base/textconvert.h"
#include "gui/view/udragpack.h"
#include "gui/view/uview.h"
#include "storage/fpath.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Starts a drag of a text and two files when pressed.
class SourceView : public UView
{
public:
    // The frame is in the window's coordinates. The tests use (10, 10, 60, 60) in a window at
    // (100, 100), so a press at screen (120, 120) lands at (20, 20) in the window and starts the
    // drag.
    explicit SourceView(const URect& frame) : UView(frame, ConstString("source")) {}

    // The whole drag runs inside this call: startDrag returns once the drag has ended, so the
    // injected press that led here returns only then too.
    bool mouseDown(const UPoint&) override
    {
        auto* package = new UDataPackage();
        package->setText(ConstString("dragged text"));
        package->addPath(new FPath(ConstString("/music/take1.wav"), kFile));
        package->addPath(new FPath(ConstString("/music/loops/"), kFolder));
        // The pointer takes over the reference from new, so the pack is let go when this method is
        // left, whether by return or by an exception from a drop handler. The tests rely on this
        // when they expect getCurrent to be null afterwards.
        IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(static_cast<IDataPackage*>(package), this, options));
        // The hot spot goes along only when there is an image. If startDrag throws, neither result
        // nor drags is written.
        result = pack->startDrag(image, image ? &hotSpot : nullptr);
        ++drags;
        return true;
    }

    // The tests set options, image and hotSpot before the press, since mouseDown reads them once
    // when it starts the drag.
    uint16_t options = 0;
    UBitmap* image = nullptr;
    UPoint hotSpot;
    // The value -1 means no drag has finished. The tests see 0 for a cancelled or refused drag, 1
    // for a move and 2 for a copy.
    int32_t result = -1;
    int drags = 0;
};

// Takes drops and records what reached it.
class TargetView : public UView
{
public:
    explicit TargetView(const URect& frame) : UView(frame, ConstString("target")) {}

    // Entering does not decide acceptance here. Even a target that refuses drops counts an enter,
    // and dragOver gives the refusal.
    bool dragEnter(const UPoint&, UDragPack*) override
    {
        ++enters;
        return true;
    }
    // The return value tells the drag whether a drop is welcome at this point. With accept false,
    // releasing the button over the view does not lead to drop.
    bool dragOver(const UPoint& point, UDragPack* pack) override
    {
        ++overs;
        lastOver = point;
        // Each call overwrites the last answer, so after the drag this tells what the pack said on
        // the final dragOver, not whether it was ever a copy.
        copyWhileOver = pack->isCopy();
        return accept;
    }
    // This is heard when a drag is cancelled or refused and also after a drop, so a drag that
    // entered once gives one leave in each of these cases.
    bool dragLeave(const UPoint&, UDragPack*) override
    {
        ++leaves;
        return true;
    }
    // The point is in the view's own coordinates. The data is read out here because the pack no
    // longer exists once the drag is over.
    int32_t drop(const UPoint& point, UDragPack* pack) override
    {
        ++drops;
        dropPoint = point;
        IDataPackage* data = pack->getObjects();
        // Text and files are emptied first, so a drop without a package or without text does not
        // show what an earlier drop brought.
        text = String();
        files.clear();
        if (data) {
            data->getText(text);
            for (int32_t i = 0; i < data->countFiles(); ++i)
                if (FPath* path = data->getFile(i))
                    files.push_back(path->isFolder() ? "folder" : "file");
        }
        // The drag hands this number back to the source: with answer 1 startDrag returns 1, with
        // answer 2 it returns 2.
        return answer;
    }

    // The tests change accept and answer before the drag begins, to choose how the target behaves.
    // The counters below run on over all drags of a test.
    bool accept = true;
    int32_t answer = 1;
    int enters = 0;
    int overs = 0;
    int leaves = 0;
    int drops = 0;
    bool copyWhileOver = false;
    UPoint lastOver;
    UPoint dropPoint;
    String text;
    std::vector<std::string> files;
};

// Holds the windows of a test and feeds the drag loop its input. A test calls script first and
// injects the press afterwards, because the press does not return until the drag is over and
// nothing after it could steer the drag.
class DragDropTest : public ControllerTest
{
protected:
    ~DragDropTest() override
    {
        // The idle handler captures this, so it has to be taken out before the fixture's members
        // go away.
        setDragLoopIdleHandler(nullptr);
        for (UWindow* w : windows)
            w->release();
    }

    // The fixture keeps the reference from new and releases it in the destructor. A test that
    // releases its window itself has to take it out of windows first. A failed open is only
    // recorded, and the window is returned all the same.
    UWindow* openWindow(const URect& frame)
    {
        auto* w = new UWindow(frame, UWindow::kFramed, ConstString("dnd"));
        windows.push_back(w);
        EXPECT_TRUE(w->open());
        w->show();
        return w;
    }

    // The drag loop runs the steps one per pass; a pass after the last does nothing.
    void script(std::vector<std::function<void()>> steps)
    {
        // Replacing the steps and starting again at 0 lets one test run several drags, one script
        // for each. The steps capture locals of the test by reference, so the drag has to end
        // before the test body returns.
        steps_ = std::move(steps);
        next_ = 0;
        setDragLoopIdleHandler([this] {
            ++passes;
            // The index moves on before the step runs. A step that itself runs a loop or throws is
            // therefore not started a second time by a later pass.
            if (next_ < steps_.size())
                steps_[next_++]();
        });
    }

    int passes = 0;
    std::vector<UWindow*> windows;

private:
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
};

// Another program's data: a text in UTF-8.
class OtherProgramData : public PlatformDataObject
{
public:
    // Offers and getData answer for the same single format, so a reader that asks first gets data
    // for exactly what was offered.
    OtherProgramData() : PlatformDataObject(77) {}
    bool offers(const std::string& format) const override { return format == ExchangeTarget::kUtf8; }
    bool getData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        if (format != ExchangeTarget::kUtf8)
            return false;
        const std::string text = "from elsewhere";
        // The bytes are the 14 characters alone, with no terminating zero. The length of the
        // vector marks the end of the text.
        bytes.assign(text.begin(), text.end());
        return true;
    }
};

// Turns a framework string into UTF-8 for comparing with literals. The conversion works in place,
// so it is done on a copy. When it fails or gives no text the result is empty, and the comparison
// in the test fails instead of reading a null pointer.
std::string utf8(const String& text)
{
    String copy(text);
    return copy.toMultiByte(kCodePageUtf8) && copy.text8() ? std::string(copy.text8()) : std::string();
}

} // namespace

TEST_F(DragDropTest, ADragToAViewOfAnotherWindowDeliversTheDataAndTheMove)
{
    UWindow* from = openWindow(URect(100, 100, 300, 200));
    UWindow* to = openWindow(URect(400, 100, 600, 200));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    from->addView(source);
    auto* target = new TargetView(URect(50, 20, 150, 80));
    to->addView(target);

    // The two windows do not overlap, so each point belongs to one of them. The target covers
    // (450, 120) to (550, 180) on the screen: its frame moved by the window's corner at (400,
    // 100).
    script({[&] { display().injectMouseMove(Point(200, 150)); },  // over the source window only
            [&] { display().injectMouseMove(Point(470, 150)); },  // onto the target
            [&] { display().injectMouseMove(Point(480, 160)); },
            [&] { display().injectMouseButton(Point(480, 160), OsButton::kLeft, false); }});
    // The drag loop runs the four steps above during this call, so the checks below see a finished
    // drag.
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);

    EXPECT_EQ(source->drags, 1);
    EXPECT_EQ(source->result, 1);
    EXPECT_EQ(target->enters, 1);
    // Two of the moves lie over the target. The bound is open upwards because further calls at the
    // same place would be no error.
    EXPECT_GE(target->overs, 2);
    EXPECT_EQ(target->drops, 1);
    // Screen (480, 160) less the window's corner (400, 100) is (80, 60), and less the target's
    // corner (50, 20) it is (30, 40).
    EXPECT_EQ(target->dropPoint, UPoint(30, 40));
    EXPECT_EQ(utf8(target->text), "dragged text");
    EXPECT_EQ(target->files, (std::vector<std::string>{"file", "folder"}));
    // After the drop the target hears the drag leave, and the pack is gone.
    EXPECT_EQ(target->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    // The drop moved the target's window to the front.
    EXPECT_EQ(display().activeWindow(), to->getNativeWindow());
    // The loop gave the pointer back.
    EXPECT_EQ(display().captureWindow(), nullptr);
}

// A drop handler that throws leaves the drag loop, and the loop's announcement goes with it (a
// quit asked later is not held for a drag that is gone), and so does the drag pack.
TEST_F(DragDropTest, ADropHandlerThatThrowsLeavesNoTrackingLoopNorDragPackBehind)
{
    // Only drop differs from the recording target, so the drag enters and moves as usual and fails
    // at the very last stage.
    class ThrowingTarget : public TargetView
    {
    public:
        using TargetView::TargetView;
        int32_t drop(const UPoint&, UDragPack*) override { throw std::runtime_error("drop failed"); }
    };
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    auto* target = new ThrowingTarget(URect(100, 100, 200, 180));
    w->addView(source);
    w->addView(target);
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] { display().injectMouseButton(Point(250, 250), OsButton::kLeft, false); }});
    // The exception passes from drop through the drag loop and the source's mouseDown to the
    // injected press, which is why it can be caught here.
    EXPECT_THROW(display().injectMouseButton(Point(120, 120), OsButton::kLeft, true), std::runtime_error);
    EXPECT_FALSE(UEventLoop::instance().isTracking());
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragDropTest, ADropTheTargetCopiesReportsACopy)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    target->answer = 2;
    w->addView(source);
    w->addView(target);
    // The target covers (200, 200) to (300, 280) on the screen, so (250, 250) lies inside it. The
    // other tests with this window layout use the same point.
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] { display().injectMouseButton(Point(250, 250), OsButton::kLeft, false); }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    EXPECT_EQ(source->result, 2);
    EXPECT_EQ(target->drops, 1);
}

TEST_F(DragDropTest, EscapeCancelsTheDragAndTheTargetOnlyHearsItLeave)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    w->addView(source);
    w->addView(target);
    // The button is still down when Escape arrives. The release in the third step lies over an
    // accepting target and would be a drop if Escape had not ended the drag.
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] { display().injectKey(OsVirtualKey::kEscape, true); },
            [&] { display().injectMouseButton(Point(250, 250), OsButton::kLeft, false); }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    // The script pressed Escape without letting it go, so the key is released here, after the
    // drag.
    display().injectKey(OsVirtualKey::kEscape, false);
    EXPECT_EQ(source->result, 0);
    EXPECT_EQ(target->enters, 1);
    EXPECT_EQ(target->drops, 0);
    EXPECT_EQ(target->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

// A modal window that opens during a drag (an alert from a timer, say) takes the mouse: the drag
// ends cancelled with it, rather than go on unable to hear its release.
TEST_F(DragDropTest, AModalWindowOpenedDuringADragCancelsIt)
{
    struct Dialog : UWindow
    {
        Dialog() : UWindow(URect(600, 100, 800, 300), 0, ConstString("dialog")) {}
        int32_t getWindowKind() const override { return 2; }
    };
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    w->addView(source);
    w->addView(target);
    bool escapeNeeded = false;
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] {
                IPtr<UWindow> dialog(new Dialog());
                // The close is posted before the modal loop starts, because runModal does not
                // return until the dialog closes and no later line could ask for it.
                dialog->postClose();
                dialog->runModal();
            },
            [&] { display().injectMouseMove(Point(260, 260)); },
            [&] { display().injectMouseButton(Point(260, 260), OsButton::kLeft, false); },
            // Only a drag still running after the release gets here.
            [&] {
                // This step is a way out: if the dialog and the release both failed to end the
                // drag, Escape ends it, so the test fails on the flag instead of hanging in the
                // press.
                escapeNeeded = true;
                display().injectKey(OsVirtualKey::kEscape, true);
            }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    display().injectKey(OsVirtualKey::kEscape, false);
    EXPECT_FALSE(escapeNeeded) << "the drag ended without Escape";
    EXPECT_EQ(source->result, 0);
    EXPECT_EQ(target->drops, 0);
    EXPECT_EQ(target->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    EXPECT_EQ(display().captureWindow(), nullptr);
}

TEST_F(DragDropTest, ReleasingWhereNoViewAcceptsDropsNothing)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    // The target is still entered and left, but its dragOver refuses, so the release gives result
    // 0 without a call to drop.
    target->accept = false;
    w->addView(source);
    w->addView(target);
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] { display().injectMouseButton(Point(250, 250), OsButton::kLeft, false); }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    EXPECT_EQ(source->result, 0);
    EXPECT_EQ(target->drops, 0);
    EXPECT_EQ(target->leaves, 1);

    // Released outside every window of the program: nothing either.
    source->result = -1;
    script({[&] { display().injectMouseMove(Point(1500, 900)); },
            [&] { display().injectMouseButton(Point(1500, 900), OsButton::kLeft, false); }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    EXPECT_EQ(source->result, 0);
}

TEST_F(DragDropTest, CopyingByAltShowsAsCopyWhileOverTheTarget)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    source->options = UDragPack::kOptionCopy;
    auto* target = new TargetView(URect(100, 100, 200, 180));
    target->answer = 2;
    w->addView(source);
    w->addView(target);
    std::vector<std::string> cursors;
    // The cursor is read from the window that has captured the pointer during the drag. Without a
    // capture an empty name is recorded, which makes the comparison below fail.
    auto cursorNow = [&] {
        OsWindow* capture = display().captureWindow();
        cursors.push_back(capture ? static_cast<HeadlessWindow*>(capture)->cursor() : "");
    };
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] {
                // The cursor is read before Alt goes down, so it belongs to the move of the step
                // before. The pointer then moves by one pixel with Alt held, and the next step
                // reads what that changed.
                cursorNow();
                display().injectKey(OsVirtualKey::kMenu, true);
                display().injectMouseMove(Point(251, 251));
            },
            [&] {
                cursorNow();
                display().injectMouseButton(Point(251, 251), OsButton::kLeft, false);
            }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    display().injectKey(OsVirtualKey::kMenu, false);
    // The cursors are what show the effect of Alt. The result below is 2 because the target was
    // set to answer 2.
    EXPECT_EQ(cursors, (std::vector<std::string>{"dnd-move", "dnd-copy"}));
    EXPECT_EQ(source->result, 2);
}

TEST_F(DragDropTest, TheDragImageFollowsThePointerWithItsHotSpot)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* source = new SourceView(URect(10, 10, 60, 60));
    // The test holds the image in its own pointer until the end, while the source view keeps only
    // a plain pointer to it.
    IPtr<UDIBitmap> image = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(16, 12), 32));
    image->fill(UColor(uint16_t(0), uint16_t(0xFF00), uint16_t(0)));
    source->image = image.get();
    source->hotSpot = UPoint(4, 3);
    auto* target = new TargetView(URect(100, 100, 200, 180));
    w->addView(source);
    w->addView(target);
    Rect imageAt;
    bool imageShown = false;
    script({[&] { display().injectMouseMove(Point(250, 250)); },
            [&] {
                // The image is looked for by its size, 16 by 12, among the visible top-level
                // windows. This has to happen before the release, while the drag is still running.
                for (OsWindow* top : display().topLevelWindows())
                    if (top->isVisible() && top->clientRect().getWidth() == 16 && top->clientRect().getHeight() == 12) {
                        imageShown = true;
                        imageAt = top->clientRect();
                    }
                display().injectMouseButton(Point(250, 250), OsButton::kLeft, false);
            }});
    display().injectMouseButton(Point(120, 120), OsButton::kLeft, true);
    EXPECT_TRUE(imageShown);
    // The pointer at (250, 250) less the hot spot (4, 3) gives the corner (246, 247), and adding
    // the size 16 by 12 gives (262, 259).
    EXPECT_EQ(imageAt, Rect(246, 247, 262, 259));
    EXPECT_EQ(source->result, 1);
}

TEST(OleDropSource, TellsWhetherTheDragGoesOn)
{
    IPtr<OleDropSource> source = IPtr<OleDropSource>::adopt(new OleDropSource());
    // Escape comes before the buttons: the drag is cancelled although the left one is still held.
    EXPECT_EQ(source->queryContinueDrag(true, DragKeyState::kLeftButton), kDragDropCancel);
    EXPECT_EQ(source->queryContinueDrag(false, DragKeyState::kLeftButton), kResultOk);
    EXPECT_EQ(source->queryContinueDrag(false, DragKeyState::kRightButton | DragKeyState::kShift), kResultOk);
    // Only the left and right buttons keep a drag going. With just the middle one held the answer
    // is a drop, the same as with no button at all.
    EXPECT_EQ(source->queryContinueDrag(false, DragKeyState::kMiddleButton), kDragDropDrop);
    EXPECT_EQ(source->queryContinueDrag(false, 0), kDragDropDrop);
    // Without an image the standard cursors show the effect.
    EXPECT_EQ(source->giveFeedback(DropEffect::kCopy), kDragDropUseDefaultCursors);
}

TEST(DragKeyState, ConvertsToTheFrameworksBits)
{
    uint32_t state = dragKeyStateOf(OsButton::kLeft | OsButton::kMiddle, OsModifier::kShift | OsModifier::kAlt);
    EXPECT_EQ(state, DragKeyState::kLeftButton | DragKeyState::kMiddleButton | DragKeyState::kShift | DragKeyState::kAlt);
    // Shift and Alt together give 3, and Control is the bit 4 checked below. For the buttons, left
    // and middle together give 3 and right is 4.
    EXPECT_EQ(dragModifiersOf(state), 1u | 2u);
    EXPECT_EQ(dragButtonsOf(state), 1u | 2u);
    EXPECT_EQ(dragModifiersOf(DragKeyState::kControl), 4u);
    EXPECT_EQ(dragButtonsOf(DragKeyState::kRightButton), 4u);
}

TEST_F(DragDropTest, ADragFromAnotherProgramIsReadThroughAConverterAndCopies)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    target->answer = 2;
    w->addView(target);
    OleDropTarget* dropTarget = OleDropTarget::findFor(w->getNativeWindow());
    // A fatal check, because the lines below go through the pointer.
    ASSERT_NE(dropTarget, nullptr);
    EXPECT_EQ(dropTarget->getWindow(), w);

    IPtr<OtherProgramData> data = IPtr<OtherProgramData>::adopt(new OtherProgramData());
    // The effect goes in as what the source allows and comes back as what the target chose, so
    // both bits are set here and a single one is expected after the call.
    uint32_t effect = DropEffect::kMove | DropEffect::kCopy;
    ASSERT_EQ(dropTarget->dragEnter(data.get(), DragKeyState::kLeftButton, Point(250, 250), effect), kResultOk);
    // Accepted from outside: always a copy.
    EXPECT_EQ(effect, DropEffect::kCopy);
    ASSERT_NE(UDragPack::getCurrent(), nullptr);
    EXPECT_TRUE(UDragPack::getCurrent()->isExternal());
    EXPECT_EQ(dropTarget->dragOver(DragKeyState::kLeftButton, Point(255, 255), effect), kResultOk);
    EXPECT_EQ(effect, DropEffect::kCopy);
    EXPECT_TRUE(target->copyWhileOver);
    // No key state is passed, as the button is already up when a drop arrives.
    EXPECT_EQ(dropTarget->drop(data.get(), 0, Point(255, 255), effect), kResultOk);
    EXPECT_EQ(effect, DropEffect::kCopy);
    EXPECT_EQ(utf8(target->text), "from elsewhere");
    // The drop ended the outside drag's pack.
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    // With the drag over, further calls have nothing to act on and report kExchangeUnexpected.
    EXPECT_EQ(dropTarget->dragOver(0, Point(255, 255), effect), kExchangeUnexpected);
    EXPECT_EQ(dropTarget->dragLeave(), kExchangeUnexpected);
}

TEST_F(DragDropTest, ADragLeavingTheWindowEndsTheOutsidePack)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* target = new TargetView(URect(100, 100, 200, 180));
    w->addView(target);
    OleDropTarget* dropTarget = OleDropTarget::findFor(w->getNativeWindow());
    IPtr<OtherProgramData> data = IPtr<OtherProgramData>::adopt(new OtherProgramData());
    uint32_t effect = DropEffect::kCopy;
    dropTarget->dragEnter(data.get(), DragKeyState::kLeftButton, Point(250, 250), effect);
    EXPECT_EQ(dropTarget->dragLeave(), kResultOk);
    EXPECT_EQ(target->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    // A data object that is neither ours nor another program's is refused.
    IPtr<CmObject> stranger = IPtr<CmObject>::adopt(new CmObject());
    // The refusal sets the effect to none and makes no pack, so nothing has to be ended with
    // dragLeave.
    EXPECT_EQ(dropTarget->dragEnter(stranger.get(), 0, Point(250, 250), effect), kResultFalse);
    EXPECT_EQ(effect, DropEffect::kNone);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragDropTest, EveryWindowHasADropTargetUntilItCloses)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    OsWindow* native = w->getNativeWindow();
    ASSERT_NE(OleDropTarget::findFor(native), nullptr);
    EXPECT_TRUE(OleDropTarget::isRegistered(native));
    // A window takes one drop target at a time: registering again is refused, even with the target
    // it already has.
    EXPECT_FALSE(OleDropTarget::registerDragDrop(native, OleDropTarget::findFor(native)));
    // The native window and its target go with the window.
    windows.clear();
    w->close(false);
    w->release();
    EXPECT_FALSE(OleDropTarget::isRegistered(native));
}

} // namespace vorn
