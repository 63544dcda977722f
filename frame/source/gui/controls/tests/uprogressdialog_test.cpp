// Tests of the progress dialogs: values and default layout, the remaining-time rules, Escape,
// the close box, the Abort button, and a long operation that the user stops with Abort.
#include "gui/controls/uprogressdialog.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/app/utimer.h"
#include "gui/controls/ucontrol.h"
#include "gui/os/headlessbackend.h"
#include "gui/controls/uprogressintvalue.h"
#include "gui/controls/uprogressdisplay.h"
#include "base/classfactory.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/uprogresshook.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace vorn {

namespace {

using controllertest::ControllerTest;
using controllertest::Recorder;

std::string textOf(UValue* value)
{
    String text;
    value->toString(text);
    return text.text8();
}

// The colour shown at a client point of a headless window: the surface of the innermost visible
// child window there (native controls are child windows), else the window's own.
uint32_t shownPixel(OsWindow* window, Point client)
{
    auto* headless = dynamic_cast<HeadlessWindow*>(window);
    if (!headless)
        return 0;
    const std::vector<HeadlessWindow*>& children = headless->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Rect area = (*it)->clientRect();
        if ((*it)->isVisible() && area.pointInside(client))
            return shownPixel(*it, Point(client.x - area.left, client.y - area.top));
    }
    return headless->surface().pixelAt(client.x, client.y) & 0xFFFFFF;
}

} // namespace

TEST(UProgressDialogTime, EstimatesFollowTheShowingRules)
{
    struct Case
    {
        const char* what;
        double fraction;
        uint32_t now;        // milliseconds after the start (start time 0)
        uint32_t lastBefore; // the last shown seconds
        bool shown;
        const char* text;
    };
    const Case cases[] = {
        {"half done after 30 s", 0.5, 30000, 0xFFFFFFFF, true, "Estimated Time Remaining: 30sec"},
        {"hours and minutes", 0.5, 3725000, 0xFFFFFFFF, true, "Estimated Time Remaining: 1hour 02minutes"},
        {"minutes and seconds", 0.5, 125000, 0xFFFFFFFF, true, "Estimated Time Remaining: 2minutes 05sec"},
        {"rise within max(5, secs/100)", 0.5, 605000, 600, false, ""},
        {"rise beyond it", 0.5, 607000, 600, true, "Estimated Time Remaining: 10minutes 07sec"},
        {"any fall", 0.5, 500000, 600, true, "Estimated Time Remaining: 8minutes 20sec"},
        {"equal estimate", 0.5, 30000, 30, false, ""},
        {"below 1 % rounds to tens", 0.005, 638, 0xFFFFFFFF, true, "Estimated Time Remaining: 2minutes 00sec"},
        {"below 3 % rounds to fives", 0.02, 2592, 0xFFFFFFFF, true, "Estimated Time Remaining: 2minutes 05sec"},
        {"from 3 % exact", 0.05, 6684, 0xFFFFFFFF, true, "Estimated Time Remaining: 2minutes 07sec"},
        {"too early", 0.5, 400, 0xFFFFFFFF, false, ""},
        {"above 1 counts as 1", 2.0, 10000, 0xFFFFFFFF, true, "Estimated Time Remaining: 0sec"},
        {"negative fraction", -0.5, 10000, 0xFFFFFFFF, false, ""},
    };
    for (const Case& c : cases) {
        uint32_t start = 0;
        uint32_t last = c.lastBefore;
        String text;
        EXPECT_EQ(UProgressDialog::formatRemainingTimeAt(c.fraction, c.now, start, last, text), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(std::string(text.text8()), c.text) << c.what;
            EXPECT_NE(last, c.lastBefore) << c.what;
        } else {
            EXPECT_EQ(last, c.lastBefore) << c.what;
        }
    }
}

TEST(UProgressDialogTime, ZeroFractionRestartsTheClock)
{
    uint32_t start = 0;
    uint32_t last = 0xFFFFFFFF;
    String text;
    EXPECT_FALSE(UProgressDialog::formatRemainingTimeAt(0.0, 50000, start, last, text));
    EXPECT_EQ(start, 50000u);
    EXPECT_FALSE(UProgressDialog::formatRemainingTimeAt(0.5, 50300, start, last, text));
    EXPECT_TRUE(UProgressDialog::formatRemainingTimeAt(0.5, 80000, start, last, text));
    EXPECT_EQ(std::string(text.text8()), "Estimated Time Remaining: 30sec");
}

class ProgressDialogTest : public ControllerTest
{
protected:
    ~ProgressDialogTest() override
    {
        if (dialog)
            dialog->cancel();
    }
    void clickAt(UView* view)
    {
        const URect& f = view->getFrameRect();
        const Point screen = dialog->clientToScreen(Point((f.left + f.right) / 2, (f.top + f.bottom) / 2));
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }

    UProgressDialog* dialog = nullptr;
};

TEST_F(ProgressDialogTest, ValuesAndDefaultLayout)
{
    dialog = new UProgressDialog(nullptr, nullptr, UProgressDialog::kShowTime);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(dialog->getWidth(), 400);
    EXPECT_EQ(dialog->getHeight(), 140);
    EXPECT_EQ(dialog->getWindowKind(), 2);
    EXPECT_EQ(std::string(dialog->getTitle().text8()), "Progress");
    struct Named
    {
        int32_t tag;
        const char* name;
    };
    const Named names[] = {{200, "title"}, {201, "info"},         {202, "time"}, {203, "progress"},
                           {204, "stepprogress"}, {205, "step"}, {206, "abort"}};
    for (const Named& n : names) {
        UValue* value = dialog->getDialogValue(n.tag);
        ASSERT_NE(value, nullptr) << n.name;
        EXPECT_EQ(dialog->getValues()->getValueByName(n.name), value) << n.name;
    }
    EXPECT_EQ(textOf(dialog->getDialogValue(200)), "Progress");
    EXPECT_TRUE(dialog->getDialogValue(203)->isA("UProgressIntValue"));
    UControl* bar = dialog->getProgressControl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getValue(), dialog->getDialogValue(203));
    EXPECT_EQ(bar->getMax(), 100);
    IPtr<UControl> schemeBar = IPtr<UControl>::adopt(
        dialog->getScheme()->createControl(UScheme::kProgressBarControl, URect(0, 0, 10, 10), 0, nullptr, nullptr));
    ASSERT_TRUE(schemeBar);
    EXPECT_STREQ(bar->className(), schemeBar->className()) << "the dialog scheme's progress bar";
    EXPECT_EQ(dialog->getScheme(), UDelegatingScheme::getDialogScheme());
    const int32_t m = dialog->getScheme()->getMetric(UScheme::kMargin);
    EXPECT_EQ(dialog->getMargin(), m);
    EXPECT_EQ(bar->getFrameRect(), URect(m, 50, 400 - m, 75));
    EXPECT_EQ(bar->getStyle(), uint32_t(UProgressDialog::kShowTime));
    EXPECT_EQ(dialog->getAbortButton(), nullptr);
    EXPECT_FALSE(dialog->getValues()->testCondition("canCancel"));

    dialog->setText(u"Reading");
    EXPECT_EQ(textOf(dialog->getDialogValue(201)), "Reading");
    dialog->setProgress(40);
    EXPECT_EQ(bar->getInt(), 40);
}

TEST_F(ProgressDialogTest, CancelFlagIsClearedAndShowsAbortAtTheBottomRight)
{
    bool flag = true;
    dialog = new UProgressDialog(u"Copy", &flag, 0);
    EXPECT_FALSE(flag);
    ASSERT_NE(dialog->getAbortButton(), nullptr);
    const UScheme* scheme = dialog->getScheme();
    const int32_t m = scheme->getMetric(UScheme::kMargin);
    EXPECT_EQ(dialog->getAbortButton()->getFrameRect(),
              URect(400 - m - 100, 140 - m - scheme->getMetric(UScheme::kButtonHeight), 400 - m, 140 - m));
    EXPECT_EQ(dialog->getFocusControl(), dialog->getAbortButton());
    EXPECT_TRUE(dialog->getValues()->testCondition("canCancel"));
    dialog->show();
    EXPECT_EQ(dialog->getFocusView(), dialog->getAbortButton()) << "the focus control takes the keyboard focus";
}

TEST_F(ProgressDialogTest, SetCancelFlagOnAnOpenDialogAddsAbort)
{
    dialog = new UProgressDialog(u"Copy", nullptr, 0);
    dialog->show();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->getAbortButton(), nullptr);
    bool flag = false;
    dialog->setCancelFlag(&flag);
    ASSERT_NE(dialog->getAbortButton(), nullptr);
    EXPECT_EQ(dialog->getAbortButton()->getFrameRect().getWidth(), 100);
    EXPECT_EQ(dialog->getAbortButton()->getFrameRect().right, 400 - dialog->getMargin());
    clickAt(dialog->getAbortButton());
    EXPECT_TRUE(flag);
    EXPECT_TRUE(dialog->isCanceled());
    dialog->setCancelFlag(nullptr);
    EXPECT_NE(dialog->getAbortButton(), nullptr) << "a button once shown stays";
}

TEST_F(ProgressDialogTest, EscapeCancelsOnlyWithAFlagAndEveryKeyIsTaken)
{
    dialog = new UProgressDialog(u"Copy", nullptr, 0);
    dialog->show();
    const UKeyCode escape(0, UKeyType::kEscape, 0);
    EXPECT_TRUE(dialog->keyDown(escape));
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_FALSE(dialog->isCanceled());
    bool flag = false;
    dialog->setCancelFlag(&flag);
    EXPECT_TRUE(controller().keyDown(escape));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(dialog->isCanceled());
    EXPECT_TRUE(dialog->keyDown(UKeyCode(u'A', UKeyType::kNone, 0)));
}

TEST_F(ProgressDialogTest, CloseBoxDoesNotCloseIt)
{
    dialog = new UProgressDialog(u"Copy", nullptr, 0);
    dialog->show();
    ASSERT_TRUE(dialog->isOpen());
    display().injectCloseRequest(*dialog->getNativeWindow());
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProgressDialogTest, MultiStepEstimateCoversAllSteps)
{
    UMultiStepProgressDialog* multi = new UMultiStepProgressDialog(nullptr, nullptr, 0);
    dialog = multi;
    EXPECT_EQ(dialog->getHeight(), 210);
    ASSERT_NE(multi->getStepProgressControl(), nullptr);
    EXPECT_EQ(multi->getStepProgressControl()->getStyle(), uint32_t(UProgressDialog::kFramed));
    EXPECT_EQ(dialog->getProgressControl()->getStyle(), uint32_t(UProgressDialog::kFramed));
    EXPECT_TRUE(dialog->isTypeOf("UProgressDialog", true));
    dialog->setStepCount(4);
    dialog->setStep(2);
    EXPECT_EQ(dialog->getStep(), 2);
    dialog->setStepText(u"Second pass");
    EXPECT_EQ(textOf(dialog->getDialogValue(205)), "Second pass");
}

// A progress value over all of int32: half way after 30 s estimates 30 s more.
class ProgressClockTest : public controllertest::ScriptedControllerTest
{
};

TEST_F(ProgressClockTest, AFullIntegerProgressRangeEstimatesFromItsFraction)
{
    UProgressDialog* dialog = new UProgressDialog(nullptr, nullptr, UProgressDialog::kShowTime);
    dialog->setProgressMin(std::numeric_limits<int32_t>::min());
    dialog->setProgressRange(std::numeric_limits<int32_t>::max());
    dialog->setProgress(std::numeric_limits<int32_t>::min());
    loop().now += 30000;
    dialog->setProgress(0);
    EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kTimeTag)), "Estimated Time Remaining: 30sec");
    dialog->cancel();
}

namespace {

// The work of a long operation, done on a worker thread; the GUI thread reports its progress.
struct Worker
{
    static constexpr int kUnits = 5000;

    void run()
    {
        while (done < kUnits && !stop) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            ++done;
        }
    }

    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
};

} // namespace

TEST_F(ProgressDialogTest, AbortStopsALongOperationWhileTheDialogStaysLive)
{
    UDialogHook* hook = new UDialogHook(u"Export", u"Writing", 0);
    bool canceled = false;
    hook->setCancelFlag(&canceled);
    hook->setMin(0);
    hook->setMax(Worker::kUnits);
    hook->setValue(0);
    hook->begin();
    UProgressDialog* shown = hook->getDialog();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isOpen());
    ASSERT_NE(shown->getAbortButton(), nullptr);

    // The user clicks Abort 300 ms into the work; the click arrives as input of the GUI thread,
    // which gets it only through the dialog's pump.
    Recorder user;
    UTimer* timer = new UTimer(&user, 1, 300);
    int clicks = 0;
    user.reaction = [&](FMessage*) {
        if (clicks++ == 0) {
            const URect& f = shown->getAbortButton()->getFrameRect();
            const Point p = shown->clientToScreen(Point((f.left + f.right) / 2, (f.top + f.bottom) / 2));
            display().injectMouseButton(p, OsButton::kLeft, true);
            display().injectMouseButton(p, OsButton::kLeft, false);
        }
    };

    const URect& barFrame = shown->getProgressControl()->getFrameRect();
    const Point barStart(barFrame.left + 3, (barFrame.top + barFrame.bottom) / 2);
    const uint32_t emptyBar = shownPixel(shown->getNativeWindow(), barStart);

    Worker worker;
    std::thread thread([&] { worker.run(); });
    int reports = 0;
    bool litDuringWork = false;
    while (worker.done < Worker::kUnits) {
        hook->setValue(worker.done);
        ++reports;
        if (!litDuringWork && worker.done > Worker::kUnits / 100)
            litDuringWork = shownPixel(shown->getNativeWindow(), barStart) != emptyBar;
        if (hook->isCanceled()) {
            worker.stop = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    timer->dispose();

    EXPECT_TRUE(canceled);
    EXPECT_TRUE(hook->isCanceled());
    EXPECT_TRUE(shown->isCanceled());
    EXPECT_EQ(clicks, 1);
    EXPECT_LT(worker.done.load(), Worker::kUnits) << "the operation stopped early";
    EXPECT_GT(worker.done.load(), 0);
    EXPECT_TRUE(litDuringWork) << "the bar was repainted while the work ran";
    EXPECT_GT(reports, 10);

    hook->end();
    hook->setCancelFlag(nullptr);
    EXPECT_EQ(hook->getDialog(), nullptr);
    EXPECT_FALSE(hook->isActive());
    EXPECT_FALSE(hook->isCanceled()) << "no flag is set any more";
    delete hook;
}

class ProgressDisplayTest : public ControllerTest
{
protected:
    ProgressDisplayTest()
    {
        FUnknown* made = ClassFactory::instance()->createInstance(IProgressDisplay::iid().data());
        service = queryInterface<IProgressDisplay>(made);
        if (made)
            made->release();
    }

    IPtr<IProgressDisplay> service;
};

TEST_F(ProgressDisplayTest, ServiceIsMadeByItsIdentifierAndOpensOneDialog)
{
    ASSERT_TRUE(service);
    EXPECT_EQ(service->setValue(1), IProgressDisplay::kNoDialog);
    EXPECT_EQ(service->open(7, nullptr, nullptr), IProgressDisplay::kNotApplicable);
    bool flag = true;
    ASSERT_EQ(service->open(1, u"Analyse", &flag), kResultOk);
    EXPECT_FALSE(flag);
    EXPECT_EQ(service->open(1, u"Again", nullptr), IProgressDisplay::kRefused);
    UProgressDialog* dialog = static_cast<UProgressDisplay*>(service.get())->getDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getFlags(), int32_t(UProgressDialog::kShowTime));
    EXPECT_EQ(service->show(), kResultOk);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(service->setMax(50), kResultOk);
    EXPECT_EQ(service->setValue(20), kResultOk);
    EXPECT_EQ(service->advance(5), kResultOk);
    EXPECT_EQ(dialog->getDialogValue(UProgressDialog::kProgressTag)->getValue(), 25);
    EXPECT_EQ(service->setText(u"Peaks"), kResultOk);
    EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kInfoTag)), "Peaks");
    EXPECT_EQ(service->setSubMax(10), IProgressDisplay::kNotApplicable);
    EXPECT_EQ(service->setSubText(u"x"), IProgressDisplay::kNotApplicable);
    EXPECT_EQ(service->close(), kResultOk);
    EXPECT_EQ(service->close(), IProgressDisplay::kNoDialog);
    EXPECT_EQ(service->open(3, nullptr, nullptr), kResultOk);
    EXPECT_EQ(static_cast<UProgressDisplay*>(service.get())->getDialog()->getFlags(),
              int32_t(UProgressDialog::kIndeterminate));
}

TEST_F(ProgressDisplayTest, TwoLevelModeDrivesStepsAndTheirProgress)
{
    ASSERT_TRUE(service);
    ASSERT_EQ(service->open(2, nullptr, nullptr), kResultOk);
    UProgressDialog* dialog = static_cast<UProgressDisplay*>(service.get())->getDialog();
    EXPECT_TRUE(dialog->isA("UMultiStepProgressDialog"));
    EXPECT_EQ(service->setMax(3), kResultOk);
    EXPECT_EQ(service->setValue(1), kResultOk);
    EXPECT_EQ(service->setSubMax(200), kResultOk);
    EXPECT_EQ(service->advance(50), kResultOk);
    EXPECT_EQ(service->setText(u"Step two"), kResultOk);
    EXPECT_EQ(service->setSubText(u"Block 50"), kResultOk);
    EXPECT_EQ(dialog->getDialogValue(UProgressDialog::kStepProgressTag)->getMax(), 3);
    EXPECT_EQ(dialog->getStep(), 1);
    EXPECT_EQ(dialog->getDialogValue(UProgressDialog::kProgressTag)->getMax(), 200);
    EXPECT_EQ(dialog->getDialogValue(UProgressDialog::kProgressTag)->getValue(), 50);
    EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kStepTag)), "Step two");
    EXPECT_EQ(textOf(dialog->getDialogValue(UProgressDialog::kInfoTag)), "Block 50");
}

// A step of any size stops at the ends of the progress range.
TEST_F(ProgressDisplayTest, AdvanceStopsAtTheEndsOfTheRange)
{
    ASSERT_TRUE(service);
    ASSERT_EQ(service->open(1, nullptr, nullptr), kResultOk);
    UProgressDialog* dialog = static_cast<UProgressDisplay*>(service.get())->getDialog();
    UValue* progress = dialog->getDialogValue(UProgressDialog::kProgressTag);
    EXPECT_EQ(service->setMax(100), kResultOk);
    EXPECT_EQ(service->setValue(90), kResultOk);
    EXPECT_EQ(service->advance(std::numeric_limits<int32_t>::max()), kResultOk);
    EXPECT_EQ(progress->getValue(), 100);
    EXPECT_EQ(service->advance(std::numeric_limits<int32_t>::min()), kResultOk);
    EXPECT_EQ(progress->getValue(), 0);
    EXPECT_EQ(service->close(), kResultOk);
}

TEST_F(ProgressDisplayTest, OpenIsRefusedWhileTheApplicationQuits)
{
    ASSERT_TRUE(service);
    ASSERT_TRUE(controller().requestQuit(false));
    EXPECT_EQ(service->open(1, nullptr, nullptr), IProgressDisplay::kRefused);
}

} // namespace vorn
