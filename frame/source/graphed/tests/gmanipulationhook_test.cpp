// Tests of the manipulation hooks and the line manipulator, driven headless as a user drags:
// every step reaches the hooks in order, feedback is drawn next to the mouse and erased before
// each redraw and at the end, and a dragged line asks for its action.
#include "graphed/gmanipulationhook.h"

#include "collect/fmessage.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselectmanipulator.h"
#include "graphed/gtool.h"
#include "gui/menus/gaction.h"
#include "graphed/gviewer.h"
#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorn {
namespace {

// The background and the mark differ clearly, so one sampled pixel tells whether feedback is on
// the screen or has been erased.
constexpr uint32_t kBackground = 0x203040u;
constexpr uint32_t kMark = 0xE01010u;

class PlainViewer : public GViewer
{
public:
    PlainViewer() : GViewer(URect(0, 0, 200, 100), ConstString("plain"), 0) {}
    // The whole area is filled whatever part was asked for, so wherever feedback is erased by a
    // redraw, the plain background colour comes back.
    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(kBackground)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    // Records the points of each "LineManipulation" it is asked to interpret.
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("Interpret"))
            return GViewer::notify(message);
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (action && action->getName().compare(ConstString("LineManipulation")) == 0) {
            auto* start = static_cast<UPoint*>(action->getObject("Start"));
            auto* end = static_cast<UPoint*>(action->getObject("End"));
            // The points are stored by value, so the record does not depend on the action after
            // this call. An action lacking either point is still answered with 1 but leaves no
            // entry.
            if (start && end)
                lines.push_back({*start, *end});
        }
        return 1;
    }
    std::vector<std::pair<Point, Point>> lines;
};

class VerticalLine : public GLineManipulator
{
public:
    using GLineManipulator::GLineManipulator;
    // Makes the line keep the x of its start: in the table of the last test a drag from (30, 10)
    // to (80, 60) ends at (30, 60).
    bool isVertical() const override { return true; }
};

// Records each step with the manipulator's state.
class RecordingHook : public GManipulationHook
{
public:
    // The vector belongs to the test and must outlive the hook. A clone writes into the same
    // vector as its original.
    RecordingHook(std::vector<int32_t>& states, int32_t kind) : states_(states), kind_(kind) {}
    CmObject* clone() const override { return new RecordingHook(states_, kind_); }
    void onManipulationStep(GManipulator* manipulator, const UPoint&) override { states_.push_back(manipulator->getState()); }
    int32_t getKind() const override { return kind_; }

private:
    std::vector<int32_t>& states_;
    int32_t kind_;
};

// Fills a square of the given size below right of the point, in window coordinates.
class SquareFeedback : public IDrawManipFeedback
{
public:
    // Without a counter the square is drawn just the same, for tests that look at pixels or areas
    // and not at the number of drawings.
    explicit SquareFeedback(int32_t size, int32_t* draws = nullptr) : size_(size), draws_(draws) {}
    bool draw(UView* view, const UPoint& point, UDrawPort& port, URect& rect) override
    {
        if (draws_)
            ++*draws_;
        UPoint at(point);
        // The conversion changes its argument in place, hence the copy of the constant point. The
        // rectangle is handed back in the same window coordinates, because the hook needs to know
        // the area to erase later.
        view->ownToWindow(at);
        rect = URect(at.x, at.y, at.x + size_, at.y + size_);
        port.setBrush(UBrush(UColor(kMark)));
        port.fillRect(rect);
        return true;
    }

private:
    int32_t size_;
    int32_t* draws_;
};

class TextFeedback : public IStringFeedback
{
public:
    bool getString(UView*, const UPoint& point, String& text) override
    {
        // The text is the point's x, so its width varies with the position. The test therefore
        // checks offsets of the box and not its exact size.
        text.printf8("%d", point.x);
        return true;
    }
};

// Makes a direct manipulator with the hooks the test chooses.
class HookTool : public GTool
{
public:
    HookTool() : GTool(ConstString("Hooks")) {}
    CmObject* clone() const override { return new HookTool(*this); }
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override
    {
        // A line maker takes precedence, and the hooks chosen for the direct manipulator are then
        // not added.
        if (makeLine)
            return makeLine(viewer, point);
        auto* manipulator = new GDirectManipulator(viewer, point, 0);
        // The hooks go in before the manipulator is handed back, so they are in place for the very
        // first step, the one in the starting state.
        if (addHooks)
            addHooks(manipulator);
        return manipulator;
    }
    // Both functions usually capture a test's local variables by reference, so they are meant to
    // be called during a press made within that test.
    std::function<void(GManipulator*)> addHooks;
    std::function<GManipulator*(GViewer*, const UPoint&)> makeLine;
};

class ManipulationHookTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        viewer = new PlainViewer;
        tool = IPtr<HookTool>::adopt(new HookTool);
        viewer->setTool(tool.get());
        // The fixture keeps its own reference, released in TearDown, so that the pointer stays
        // valid for checks made after a gesture.
        viewer->addRef();
        show(viewer);
        // Puts the background on the window's pixels before a gesture starts, which the
        // comparisons with the background colour rely on.
        window_->redraw();
    }
    void TearDown() override
    {
        viewer->release();
        ControlTest::TearDown();
    }
    uint32_t windowPixel(const UPoint& local) const
    {
        return painttest::viewPixel(viewer, local.x, local.y);
    }
    // A step that reads the pixel at the viewer's point into out.
    std::function<void()> sample(const UPoint& local, uint32_t& out)
    {
        // The point is copied but the result is written through a reference, so the variable must
        // live until the press has run this step.
        return [this, local, &out] { out = windowPixel(local); };
    }

    PlainViewer* viewer = nullptr;
    IPtr<HookTool> tool;
};

TEST_F(ManipulationHookTest, EveryStepReachesTheHooksInOrder)
{
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    tool->addHooks = [&](GManipulator* m) {
        m->addHook(new RecordingHook(first, 0));
        m->addHook(new RecordingHook(second, 7));
        EXPECT_TRUE(m->hasHookOfKind(7));
        EXPECT_FALSE(m->hasHookOfKind(3));
        EXPECT_EQ(m->countHooks(), 2);
    };
    press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(30, 25)), moveTo(viewer, UPoint(40, 30))});
    // The press gives the starting step, each of the two moves a tracking step and the release the
    // ended step: four entries for either hook.
    const std::vector<int32_t> expected{GManipulator::kStarting, GManipulator::kTracking, GManipulator::kTracking,
                                        GManipulator::kEnded};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST_F(ManipulationHookTest, AGestureWithoutMovementDrawsOnceAndErasesAtTheEnd)
{
    int32_t draws = 0;
    GDrawFeedbackManipHook* hook = nullptr;
    // Starts out as a non-empty area, so the check for emptiness can succeed only if the hook's
    // own answer was empty.
    URect areaAtEnd(1, 1, 2, 2);
    uint32_t during = 0;
    tool->addHooks = [&](GManipulator* m) {
        hook = new GDrawFeedbackManipHook(new SquareFeedback(6, &draws), true);
        // An extra reference keeps the hook alive after its manipulator is done, because its area
        // is read once the press has returned.
        hook->addRef();
        m->addHook(hook);
    };
    // The square of 6 pixels covers 50 to 55 in both directions, so (52, 52) lies inside it. Start
    // and end make two steps, yet one drawing is expected.
    press(viewer, UPoint(50, 50), {sample(UPoint(52, 52), during)});
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(during, kMark);
    ASSERT_TRUE(hook);
    areaAtEnd = hook->getDrawnArea();
    EXPECT_TRUE(areaAtEnd.isEmpty());
    hook->release();
    // Carries out the redraws still pending, so the pixel read next shows the window after the
    // erasing.
    controller().flushDeferred();
    EXPECT_EQ(windowPixel(UPoint(52, 52)), kBackground);
}

TEST_F(ManipulationHookTest, TwoEntriesDrawAndTheErasedAreaIsTheirUnion)
{
    GDrawFeedbackManipHook* hook = nullptr;
    URect whileTracking;
    uint32_t oldSpot = 0;
    uint32_t newSpot = 0;
    tool->addHooks = [&](GManipulator* m) {
        hook = new GDrawFeedbackManipHook(new SquareFeedback(4), true);
        // Both squares start at the same corner, so the union of 4 and 12 pixels is the 12-pixel
        // square that the area check expects.
        hook->addFeedback(new SquareFeedback(12), true);
        // An entry may come without a feedback object. It draws nothing but still counts, which
        // makes the three entries checked below.
        hook->addFeedback(nullptr, false);
        hook->addRef();
        m->addHook(hook);
    };
    press(viewer, UPoint(20, 20),
          {[&] { whileTracking = hook->getDrawnArea(); }, moveTo(viewer, UPoint(100, 60)),
           sample(UPoint(30, 30), oldSpot), sample(UPoint(102, 62), newSpot)});
    UPoint origin(20, 20);
    viewer->localToWindow(origin);
    EXPECT_EQ(whileTracking, URect(origin.x, origin.y, origin.x + 12, origin.y + 12));
    EXPECT_EQ(hook->countEntries(), 3);
    // The move erased the first drawing at once and drew at the new point.
    EXPECT_EQ(oldSpot, kBackground);
    EXPECT_EQ(newSpot, kMark);
    hook->release();
}

TEST_F(ManipulationHookTest, StringFeedbackSitsAtTheSameOffsetNearTheEdge)
{
    // The second point is 5 pixels from the right and bottom edges of the 200 x 100 view, where
    // the text has little room. The box must still keep its offset and not be pushed back inside.
    for (const UPoint& at : {UPoint(30, 40), UPoint(195, 95)}) {
        GStringFeedbackManipHook* hook = nullptr;
        URect drawn;
        tool->addHooks = [&](GManipulator* m) {
            hook = new GStringFeedbackManipHook(new TextFeedback, true);
            hook->addRef();
            m->addHook(hook);
        };
        press(viewer, at, {[&] { drawn = hook->getDrawnArea(); }});
        UPoint window(at);
        viewer->localToWindow(window);
        ASSERT_FALSE(drawn.isEmpty());
        // The box's corner lies 5 pixels right of the point; the area adds 8 around the box.
        EXPECT_EQ(drawn.left, window.x + 5 - 8);
        // Its top lies below the raised point by the box height.
        EXPECT_GT(drawn.top + 8, window.y - 3);
        EXPECT_TRUE(hook->isTypeOf("GDrawFeedbackManipHook"));
        hook->release();
    }
}

TEST_F(ManipulationHookTest, RefreshFeedbackShowsAndHidesOnlyDrawingHooks)
{
    std::vector<int32_t> recorded;
    GDrawFeedbackManipHook* hook = nullptr;
    URect shown;
    // Begins non-empty, so that hiding has to produce the empty area by itself.
    URect hidden(1, 1, 2, 2);
    tool->addHooks = [&](GManipulator* m) {
        m->addHook(new RecordingHook(recorded, 0));
        hook = new GDrawFeedbackManipHook(new SquareFeedback(5), true);
        m->addHook(hook);
    };
    GManipulator* current = nullptr;
    // Wraps the function set just above to catch the manipulator as well. The earlier function is
    // copied into the capture before the assignment; capturing the tool's member by reference
    // would make the wrapper call itself.
    tool->addHooks = [&, add = tool->addHooks](GManipulator* m) {
        add(m);
        current = m;
    };
    press(viewer, UPoint(20, 20), {[&] {
              // Showing and hiding feedback is not a step of the gesture: the recording hook must
              // see nothing new and the state must stay at tracking.
              const size_t before = recorded.size();
              current->refreshFeedback(false, UPoint(20, 20));
              hidden = hook->getDrawnArea();
              current->refreshFeedback(true, UPoint(60, 20));
              shown = hook->getDrawnArea();
              EXPECT_EQ(recorded.size(), before);
              EXPECT_EQ(current->getState(), GManipulator::kTracking);
          }});
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(ManipulationHookTest, ALineAsksForItsActionWithTheLeftPointFirst)
{
    struct Case
    {
        const char* name;
        bool vertical;
        URect limit;
        UPoint from;
        UPoint to;
        std::vector<std::pair<Point, Point>> expected;
    };
    // An empty limit leaves the line free. With the limit (0, 0, 120, 50) a drag to (180, 90) ends
    // at (120, 50). A line ending where it began expects no action at all.
    const Case cases[] = {
        {"right to left", false, URect(), UPoint(150, 20), UPoint(40, 70), {{Point(40, 70), Point(150, 20)}}},
        {"left to right", false, URect(), UPoint(10, 10), UPoint(90, 30), {{Point(10, 10), Point(90, 30)}}},
        {"back to the start", false, URect(), UPoint(60, 60), UPoint(60, 60), {}},
        {"limited", false, URect(0, 0, 120, 50), UPoint(10, 10), UPoint(180, 90), {{Point(10, 10), Point(120, 50)}}},
        {"vertical", true, URect(), UPoint(30, 10), UPoint(80, 60), {{Point(30, 10), Point(30, 60)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->lines.clear();
        tool->makeLine = [&c](GViewer* v, const UPoint& point) -> GManipulator* {
            GLineManipulator* line = c.vertical ? new VerticalLine(v, point) : new GLineManipulator(v, point);
            line->setLimit(c.limit);
            return line;
        };
        // The first move goes halfway across at the starting height: from (150, 20) to (40, 70) it
        // passes (95, 20). The action must carry the last position and not this one.
        press(viewer, c.from, {moveTo(viewer, UPoint((c.from.x + c.to.x) / 2, c.from.y)), moveTo(viewer, c.to)});
        EXPECT_EQ(viewer->lines, c.expected);
    }
}

} // namespace
} // namespace vorn
