// Tests of the skin actions of views: the gate of the window's mouse events, mouse on and off as
// the innermost view under the mouse changes, soft and hard cancels, presses on children, the
// hover state after a view goes, modal dialogs, and the animation action.
#include "gui/controls/uieventcollection.h"

#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/skin/uanimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Records the starts and cancels of the action it stands for.
class LogAction : public UIEventHandler
{
public:
    // The log is held by reference, so the actions of several views write into one list and their
    // order can be compared.
    LogAction(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
    void execute() override { log_.push_back(std::string("start ") + name_); }
    // "stop" marks a hard cancel and "end" a soft one. The action does not detach itself on
    // either, so after a soft cancel its set still has it as the running one.
    void cancel(bool interrupt) override { log_.push_back(std::string(interrupt ? "stop " : "end ") + name_); }

private:
    std::vector<std::string>& log_;
    const char* name_;
};

// Opens the gate for mouse events around each test. The collection is a single instance shared by
// all tests, so TearDown closes the gate again, before the base class takes its own things down.
class UIEventTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        collection().setEventsEnabled(true);
    }
    void TearDown() override
    {
        collection().setEventsEnabled(false);
        ControlTest::TearDown();
    }
    static UIEventCollection& collection() { return UIEventCollection::instance(); }
    // A shown view of the window at the rectangle.
    UView* addView(const URect& frame, UView* parent = nullptr)
    {
        auto* view = new UView(frame, ConstString(""));
        // A child's frame counts from its parent's corner: a child at 0,0 in a parent at 10,10 is
        // hit from window point 10,10 on.
        if (parent)
            parent->addView(view);
        else
            show(view);
        return view;
    }
    void act(UView* view, int32_t index, const char* name)
    {
        // The collection takes over the reference that new gives, so no test releases the action
        // itself.
        collection().setHandler(view, index, new LogAction(log, name));
    }
    void move(const UPoint& point) { window_->onMouseEvent(UWindow::kMouseMoved, point, 0, 0); }
    void click(const UPoint& point)
    {
        // Sends press and release straight to the window with no move before them, so a click
        // alone fires no mouse-over action.
        window_->onMouseEvent(UWindow::kMouseDown, point, 1, 0);
        window_->onMouseEvent(UWindow::kMouseUp, point, 1, 0);
    }

    std::vector<std::string> log;
};

TEST_F(UIEventTest, WithEventsOffTheMouseFiresNothingButSwitchEventsStillRun)
{
    UView* view = addView(URect(10, 10, 60, 40));
    addView(URect(100, 10, 150, 40));
    // Every event gets an action, so an empty log can only come from the closed gate. fireEvent
    // called directly does not pass that gate, which is why the switch event still runs.
    for (int32_t index = 0; index < UIEventCollection::kEventCount; ++index)
        act(view, index, "any");
    collection().setEventsEnabled(false);
    move(UPoint(20, 20));
    click(UPoint(20, 20));
    move(UPoint(120, 20));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(UIEventCollection::fireEvent(view, UIEventCollection::kSwitchOn));
    EXPECT_EQ(log, (std::vector<std::string>{"start any"}));
}

TEST_F(UIEventTest, MouseOverAloneEndsSoftlyAndWithMouseOutIsInterrupted)
{
    UView* soft = addView(URect(10, 10, 60, 40));
    UView* hard = addView(URect(10, 60, 60, 90));
    // A view without actions, to which the mouse goes when it leaves either of the other two.
    addView(URect(100, 10, 150, 90));
    act(soft, UIEventCollection::kMouseOver, "over1");
    act(hard, UIEventCollection::kMouseOver, "over2");
    act(hard, UIEventCollection::kMouseOut, "out2");
    move(UPoint(20, 20));
    // Still inside the same view, so this move must not start the action a second time.
    move(UPoint(25, 22));
    move(UPoint(120, 20));
    EXPECT_EQ(log, (std::vector<std::string>{"start over1", "end over1"})) << "one start per entry";
    EXPECT_EQ(collection().getHandler(soft, UIEventCollection::kMouseOver)->getOwner()->getRunning(),
              collection().getHandler(soft, UIEventCollection::kMouseOver))
        << "a soft cancel leaves it running until it detaches";
    log.clear();
    move(UPoint(20, 70));
    move(UPoint(120, 70));
    EXPECT_EQ(log, (std::vector<std::string>{"start over2", "stop over2", "start out2"}));
}

TEST_F(UIEventTest, OnlyTheInnermostViewUnderTheMouseCounts)
{
    UView* parent = addView(URect(10, 10, 110, 110));
    // In window coordinates the child lies from 20 to 50. The point 30,30 is thus inside both
    // views, and the parent still gets its mouse-out because the child is the inner one.
    addView(URect(10, 10, 40, 40), parent);
    act(parent, UIEventCollection::kMouseOver, "over");
    act(parent, UIEventCollection::kMouseOut, "out");
    move(UPoint(80, 80));
    move(UPoint(30, 30));
    EXPECT_EQ(log, (std::vector<std::string>{"start over", "stop over", "start out"}));
    EXPECT_NE(collection().getHoveredView(), parent);
}

TEST_F(UIEventTest, PressesFireTheChildsSetElseTheParents)
{
    UView* parent = addView(URect(10, 10, 110, 110));
    // In window coordinates this child covers 10 to 40 and the next one 60 to 90. The first click
    // hits the child with its own set, the second the child without one, whose press goes to the
    // parent, and the third lies outside all of them.
    UView* withSet = addView(URect(0, 0, 30, 30), parent);
    addView(URect(50, 50, 80, 80), parent);
    act(parent, UIEventCollection::kMouseDown, "parent down");
    act(withSet, UIEventCollection::kMouseDown, "child down");
    act(withSet, UIEventCollection::kMouseUp, "child up");
    click(UPoint(15, 15));
    click(UPoint(65, 65));
    click(UPoint(200, 150));
    EXPECT_EQ(log, (std::vector<std::string>{"start child down", "stop child down", "start child up",
                                             "start parent down", "end parent down"}))
        << "a release without action ends the running one softly; nothing where no set is";
}

TEST_F(UIEventTest, SameActionAgainRunsWithoutACancel)
{
    UView* view = addView(URect(10, 10, 60, 40));
    act(view, UIEventCollection::kMouseDown, "down");
    // The button is pressed and not released, so the action is still the running one when the same
    // event is fired again.
    window_->onMouseEvent(UWindow::kMouseDown, UPoint(20, 20), 1, 0);
    EXPECT_TRUE(UIEventCollection::fireEvent(view, UIEventCollection::kMouseDown));
    EXPECT_EQ(log, (std::vector<std::string>{"start down", "start down"}));
}

TEST_F(UIEventTest, DestroyedHoveredViewFiresNoMouseOut)
{
    UView* view = addView(URect(10, 10, 60, 40));
    addView(URect(100, 10, 150, 40));
    act(view, UIEventCollection::kMouseOver, "over");
    act(view, UIEventCollection::kMouseOut, "out");
    move(UPoint(20, 20));
    ASSERT_EQ(collection().getHoveredView(), view);
    ASSERT_TRUE(window_->removeView(view));
    // removeView leaves the view's reference with the caller, and this release destroys the view.
    view->release();
    // The collection must forget the view here. Otherwise the next move would send a mouse-out to
    // an object that is gone.
    EXPECT_EQ(collection().getHoveredView(), nullptr);
    EXPECT_FALSE(collection().hasEvents(view));
    move(UPoint(120, 20));
    EXPECT_EQ(log, (std::vector<std::string>{"start over"}));
}

TEST_F(UIEventTest, ViewWithoutActionsAnswersFalseAndBadIndicesStoreNothing)
{
    UView* view = addView(URect(10, 10, 60, 40));
    EXPECT_FALSE(UIEventCollection::fireEvent(view, UIEventCollection::kSwitchOn));
    auto* action = new LogAction(log, "x");
    // Adds a second reference, so the action can still be asked for its count after the collection
    // has given up its own. The count goes from 2 to 1.
    auto hold = IPtr<LogAction>(action);
    const uint32_t before = action->getRefCount();
    collection().setHandler(view, 6, action);
    collection().setHandler(view, -1, nullptr);
    EXPECT_FALSE(collection().hasEvents(view));
    EXPECT_EQ(action->getRefCount(), before - 1) << "the refused action is released";
}

// A window of the modal-dialog kind.
class ModalWindow : public UWindow
{
public:
    ModalWindow() : UWindow(URect(500, 500, 600, 600), ConstString("modal")) {}
    int32_t getWindowKind() const override { return 2; }
};

TEST_F(UIEventTest, WindowsBehindAModalDialogFireNothing)
{
    UView* view = addView(URect(10, 10, 60, 40));
    act(view, UIEventCollection::kMouseDown, "down");
    act(view, UIEventCollection::kMouseOver, "over");
    auto modal = IPtr<ModalWindow>::adopt(new ModalWindow);
    ASSERT_TRUE(modal->open());
    move(UPoint(20, 20));
    click(UPoint(20, 20));
    EXPECT_TRUE(log.empty());
    // Once the dialog is closed the same click works again. Only the press action appears, as no
    // move follows the closing, and the release ends it softly because there is no action for
    // mouse-up.
    modal->close();
    click(UPoint(20, 20));
    EXPECT_EQ(log, (std::vector<std::string>{"start down", "end down"}));
}

// An animation that runs a given number of steps.
class CountedAnimation : public UAnimation
{
public:
    CountedAnimation(CmObject* target, int32_t steps) : UAnimation(target, 10), steps_(steps) {}
    // Answers true while steps remain. With 2 steps the first call leaves 1 and goes on, and the
    // second leaves 0 and ends the animation.
    bool step() override { return --steps_ > 0; }

private:
    int32_t steps_;
};

TEST_F(UIEventTest, AnimationActionStartsCancelsAndDetachesAtItsEnd)
{
    UView* view = addView(URect(10, 10, 60, 40));
    // With 100 steps this animation cannot run out within the test, so it stops only through
    // events. The other one ends by itself after two steps.
    auto* over = new CountedAnimation(view, 100);
    auto* out = new CountedAnimation(view, 2);
    collection().setHandler(view, UIEventCollection::kMouseOver, new UAnimationExecutor(over));
    collection().setHandler(view, UIEventCollection::kMouseDown, new UAnimationExecutor(out));
    UIEventHandler* overAction = collection().getHandler(view, UIEventCollection::kMouseOver);
    UIEventHandler* downAction = collection().getHandler(view, UIEventCollection::kMouseDown);
    UIEventSet* set = overAction->getOwner();
    ASSERT_NE(set, nullptr);

    UIEventCollection::fireEvent(view, UIEventCollection::kMouseOver);
    EXPECT_TRUE(over->isRunning());
    UIEventCollection::fireEvent(view, UIEventCollection::kSwitchOn);
    EXPECT_TRUE(over->isStopRequested()) << "no action: a soft stop";
    // A soft stop is only a request: the action stays the running one of its set until the
    // animation has ended.
    EXPECT_EQ(set->getRunning(), overAction);
    // Started again, so that the next check shows the interruption by another action and not the
    // effect of the soft stop above.
    over->start();
    UIEventCollection::fireEvent(view, UIEventCollection::kMouseDown);
    EXPECT_FALSE(over->isRunning()) << "another action interrupts it";
    EXPECT_TRUE(out->isRunning());
    EXPECT_EQ(set->getRunning(), downAction);
    out->advance(10);
    out->advance(10);
    // The detaching is checked only after the deferred work has run.
    controller().flushDeferred();
    EXPECT_FALSE(out->isRunning());
    EXPECT_EQ(set->getRunning(), nullptr) << "the ended animation detached its action";
}

TEST_F(UIEventTest, ReleasedAnimationActionStopsItsAnimation)
{
    UView* view = addView(URect(10, 10, 60, 40));
    auto* animation = new CountedAnimation(view, 100);
    // Keeps the animation alive after its action is released, so its state can still be read.
    auto hold = IPtr<CountedAnimation>(animation);
    collection().setHandler(view, UIEventCollection::kMouseOver, new UAnimationExecutor(animation));
    UIEventCollection::fireEvent(view, UIEventCollection::kMouseOver);
    ASSERT_TRUE(animation->isRunning());
    // A null handler removes the action of that event. Releasing the action is what stops the
    // animation.
    collection().setHandler(view, UIEventCollection::kMouseOver, nullptr);
    EXPECT_FALSE(animation->isRunning()) << "no animation runs on for a view without its action";
}

} // namespace
} // namespace vorn
