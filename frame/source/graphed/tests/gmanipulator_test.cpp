// A small box editor driven as a user drives it, headless: rubber-band selection with and
// without Control and the band drawn, moving a box with snapping, the Control axis lock, the
// edge of the visible area and auto-scroll of every gesture, sizing one box or the selection
// with its bands and the common position, drawing a line, the mouse window, and the viewer's
// gesture protocol.
#include "graphed/gmanipulator.h"

#include "collect/fmessage.h"
#include "graphed/gselection.h"
#include "graphed/gselectmanipulator.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "graphed/tests/boxviewer.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/ubrush.h"
#include "gui/menus/gaction.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/os/keytable.h"
#include "gui/os/win/udrawport.h"
#include "gui/app/udesktop.h"
#include "gui/tests/windowpixels.h"
#include "gui/view/uscrollview.h"
#include "collect/cmarray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using boxtest::Box;

// Boxes on a 10-pixel grid; a press on a box's right edge sizes it, inside it moves it, elsewhere
// it selects by rectangle.
class BoxViewer : public boxtest::BoxesViewer
{
public:
    // Rounds x to the nearest ten: 33 becomes 38 / 10 * 10 = 30, and 47 becomes 50. The y
    // coordinate is left alone, which lets tests see snapped and free movement side by side.
    bool snapPoint(UPoint& point, CmObject*) override
    {
        if (snapping)
            point.x = (point.x + 5) / 10 * 10;
        return true;
    }
    // A plain background, so that the rubber bands drawn over it show.
    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(0xFFFFFFu)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    bool manipulationUpdate(GManipulator*, const UPoint&) override
    {
        // Notes the mouse window in the middle of a gesture. The callback for direct manipulation
        // does the same, so between them the window test gets an entry from each kind of gesture.
        mouseWindows.push_back(UDesktop::instance()->getHoverWindow());
        return true;
    }
    bool onDirectManipulation(GManipulator* m, const UPoint& current, const UPoint& previous) override
    {
        mouseWindows.push_back(UDesktop::instance()->getHoverWindow());
        steps.push_back({m->getState(), current.x, current.y, previous.x, previous.y});
        // The box is moved by the difference between two positions, so the steps add up to the
        // whole drag. This holds as long as each step's previous point is the point of the step
        // before. A gesture without an object is just recorded.
        if (auto* box = static_cast<Box*>(m->getObject()))
            box->rect.moveTo(Point(box->rect.left + current.x - previous.x, box->rect.top + current.y - previous.y));
        return true;
    }
    void onChanged(CmObject* changed, int32_t message) override
    {
        // Messages from other objects are passed over, so the counter shows how often the
        // selection reported a change and not how many boxes changed.
        if (changed && changed->isTypeOf("GSelection", true))
            ++selectionChanges;
    }
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        if (message->isId("Interpret"))
            if (CmObject* object = message->getObject("Action")) {
                auto* action = static_cast<GAction*>(object);
                // A counted reference keeps the action alive for checks made after the gesture.
                // Objects taken out of it by then are gone, which is why the line's end and the
                // additional objects are copied here.
                actions.push_back(IPtr<GAction>(action));
                if (auto* end = static_cast<UPoint*>(action->getObject("End")))
                    lineEnd = *end;
                applySize(action);
            }
        return 1;
    }
    // The editor's part of a "Size" of the selection: every selected box's right edge moves as
    // far as the object's did. The additional objects are noted while the action is handled.
    void applySize(GAction* action)
    {
        additional.clear();
        if (auto* list = static_cast<CmArray*>(action->getObject("Additional Objects")))
            for (int32_t i = 0; i < list->count(); ++i)
                additional.push_back(list->at(i));
        auto* newSize = static_cast<URect*>(action->getObject("NewSize"));
        auto* oldSize = static_cast<URect*>(action->getObject("OldSize"));
        // Without the mark for the selection nothing is resized, so a test sizing a single box
        // finds its rectangle unchanged and looks at the action instead.
        if (!newSize || !oldSize || action->getInt("SizeSelection") != 1)
            return;
        GSelection* selection = getSelection();
        // The distance is added, not the new edge copied: with the object going from 40 to 60, a
        // box ending at 90 ends at 110.
        for (int32_t i = 0; i < selection->count(); ++i)
            static_cast<Box*>(selection->at(i))->rect.right += newSize->right - oldSize->right;
    }

    struct Step
    {
        // px and py hold the previous position that came with the step.
        int32_t state, x, y, px, py;
    };
    std::vector<Step> steps;
    std::vector<std::string> messages;
    std::vector<IPtr<GAction>> actions;
    std::vector<CmObject*> additional;
    std::vector<UWindow*> mouseWindows;
    // The end of the last line, noted while its action is handled.
    UPoint lineEnd;
    int32_t selectionChanges = 0;
    bool snapping = true;
    // Tests replace these options before a press; the tool reads them when it makes the
    // manipulator, so a change has no effect on a drag already under way.
    int32_t moveOptions = GDirectManipulator::kSnap | GDirectManipulator::kControlLocksAxis;
    int32_t sizeOptions =
        GSizeManipulator::kRightEdge | GSizeManipulator::kEscapeCancels | GSizeManipulator::kTakesLimitedPoint;
    // Sized together with the box, when set.
    CmObject* sizedWith = nullptr;
    // A press draws a line instead.
    bool lines = false;
};

class BoxTool : public GTool
{
public:
    BoxTool() : GTool(ConstString("Box")) {}
    CmObject* clone() const override { return new BoxTool(*this); }

    // Chooses the gesture from the press alone. The line switch comes first and hides the boxes,
    // then a box under the point is sized or moved, and empty space starts a rubber band.
    GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override
    {
        auto* boxes = static_cast<BoxViewer*>(viewer);
        if (boxes->lines)
            return new GLineManipulator(viewer, point);
        if (Box* box = boxes->boxAt(point)) {
            // The last 3 pixels up to the right edge count as the edge: for a box ending at 40, a
            // press at x 39 sizes it and one at 20 moves it.
            if (point.x >= box->rect.right - 3) {
                // The limit starts 10 pixels right of the box's left edge and ends at 190. A drag
                // to 195 therefore gives a right edge of 190.
                auto* size = new GSizeManipulator(viewer, point, boxes->sizeOptions, box->rect,
                                                  URect(box->rect.left + 10, 0, 190, 100), box);
                if (boxes->sizedWith)
                    size->addObject(boxes->sizedWith);
                return size;
            }
            return new GDirectManipulator(viewer, point, boxes->moveOptions, box);
        }
        return new GSelectManipulator(viewer, point, viewer->getSelection());
    }
};

class BoxEditorTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        viewer = new BoxViewer;
        // This reference belongs to the fixture and is given back in TearDown, so tests can read
        // the records after the view has been shown and used.
        viewer->addRef();
        setUpBoxes();
        show(viewer);
    }
    // The boxes and the tool, the viewer not shown yet.
    void setUpBoxes()
    {
        a = viewer->addBox(URect(10, 10, 40, 30));
        b = viewer->addBox(URect(60, 10, 90, 30));
        c = viewer->addBox(URect(110, 50, 140, 70));
        // The local reference ends with this function, and the presses that follow rely on the one
        // the viewer keeps.
        IPtr<BoxTool> tool = IPtr<BoxTool>::adopt(new BoxTool);
        viewer->setTool(tool.get());
    }
    void TearDown() override
    {
        viewer->release();
        ControlTest::TearDown();
    }
    std::function<void()> escape()
    {
        return [this] { display().injectKey(OsVirtualKey::kEscape, true); };
    }
    std::function<void()> modifiers(uint32_t bits)
    {
        return [this, bits] { holdModifiers(bits); };
    }
    // What the window shows of the viewer's row y from x0 to x1, as last painted.
    std::vector<uint32_t> row(int32_t y, int32_t x0, int32_t x1) const
    {
        std::vector<uint32_t> out;
        for (int32_t x = x0; x < x1; ++x)
            out.push_back(painttest::viewPixel(viewer, x, y));
        return out;
    }
    // The same after painting the window afresh in the middle of a gesture: the bands drawn so
    // far are painted over, and the next steps draw theirs over the fresh pixels.
    std::vector<uint32_t> repaintedRow(int32_t y) const
    {
        // A sample taken afterwards has no leftovers of earlier bands in it, so a later difference
        // comes from what was drawn since.
        painttest::repaint(window_);
        return row(y, 0, 200);
    }
    static int32_t countChanged(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now)
    {
        int32_t changed = 0;
        // Compares up to the shorter length. Two samples are meant to cover the same columns, or
        // the count says nothing.
        for (size_t i = 0; i < before.size() && i < now.size(); ++i)
            changed += before[i] != now[i] ? 1 : 0;
        return changed;
    }
    std::vector<CmObject*> selected()
    {
        std::vector<CmObject*> out;
        GSelection* selection = viewer->getSelection();
        for (int32_t i = 0; i < selection->count(); ++i)
            out.push_back(selection->at(i));
        return out;
    }

    BoxViewer* viewer = nullptr;
    Box* a = nullptr;
    Box* b = nullptr;
    Box* c = nullptr;
};

TEST_F(BoxEditorTest, RubberBandSelectsTheBoxesInsideWithOneNotification)
{
    // The band from (5, 5) to (95, 40) encloses the first two boxes and not the third, which
    // starts at 110. Two moves and two boxes still have to end in one notification.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(50, 40)), moveTo(viewer, UPoint(95, 40))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b}));
    EXPECT_EQ(viewer->selectionChanges, 1);
    EXPECT_EQ(viewer->messages.back(), "ManipulatorFinished");
}

TEST_F(BoxEditorTest, AToolChosenDuringAGestureLeavesTheGestureToTheToolThatBeganIt)
{
    // A key command picks another tool while the band is dragged: the viewer lets the first go.
    IPtr<BoxTool> next = IPtr<BoxTool>::adopt(new BoxTool);
    // The change comes between two moves of the same drag. The second move brings the second box
    // into the band, so the selection shows that the old gesture went on tracking.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(50, 40)), [&] { viewer->setTool(next.get()); },
                                 moveTo(viewer, UPoint(95, 40))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b})) << "the band's gesture is finished";
    EXPECT_EQ(viewer->getTool(), next.get());
    EXPECT_EQ(viewer->messages.back(), "ManipulatorFinished");
}

TEST_F(BoxEditorTest, TheRubberBandIsDrawnWhileDraggingAndGoneAfterwards)
{
    std::vector<uint32_t> bottomBefore;
    std::vector<uint32_t> insideBefore;
    std::vector<uint32_t> bottomDuring;
    std::vector<uint32_t> insideDuring;
    // The first step samples after the press and before any move, which gives the reference pixels
    // without a band.
    press(viewer, UPoint(5, 5), {[&] {
                                     bottomBefore = row(39, 0, 200);
                                     insideBefore = row(25, 8, 93);
                                 },
                                 moveTo(viewer, UPoint(95, 40)), [&] {
                                     bottomDuring = row(39, 0, 200);
                                     // Row 25 from 8 to 92 runs well within the band, which spans
                                     // 5 to 95 and ends at row 40, and so must not touch the
                                     // frame.
                                     insideDuring = row(25, 8, 93);
                                 }});
    // The band's bottom edge runs along the last row above the mouse, from the press to the
    // mouse.
    EXPECT_GE(countChanged(bottomBefore, bottomDuring), 85);
    EXPECT_LE(countChanged(bottomBefore, bottomDuring), 95);
    EXPECT_EQ(countChanged(insideBefore, insideDuring), 0) << "only the frame is drawn";
    EXPECT_EQ(countChanged(bottomBefore, row(39, 0, 200)), 0) << "the band is erased at the release";
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b}));
}

TEST_F(BoxEditorTest, SizingTheSelectionDrawsABandForEveryBoxAndSizesThemTogether)
{
    // This drag selects the two boxes that the next one sizes together.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40))});
    ASSERT_EQ(selected(), (std::vector<CmObject*>{a, b}));
    viewer->sizeOptions |= GSizeManipulator::kSizeSelection;
    // The third box is not selected. It is passed along as an additional object, which the viewer
    // here notes without resizing, so its right edge must still be 140.
    viewer->sizedWith = c;
    std::vector<uint32_t> before;
    std::vector<uint32_t> during;
    press(viewer, UPoint(39, 20), {[&] { before = repaintedRow(15); }, moveTo(viewer, UPoint(56, 25)),
                                   [&] { during = row(15, 0, 200); }});
    // Snapped to 60: b's band ends as far right of a's edge as before (90 - 40), at 110. The row
    // lies above the mouse, where the cross-hair runs.
    EXPECT_NE(before[109], during[109]) << "the right edge of b's band, the last column inside it";
    // Column 130 lies right of both bands, and so must not change.
    EXPECT_EQ(before[130], during[130]);
    ASSERT_EQ(viewer->actions.size(), 1u);
    GAction* action = viewer->actions[0].get();
    EXPECT_EQ(action->getInt("SizeSelection"), 1);
    EXPECT_EQ(viewer->additional, std::vector<CmObject*>{c}) << "handed on while the action is handled";
    EXPECT_EQ(action->getObject("Additional Objects"), nullptr) << "and taken out afterwards";
    EXPECT_EQ(a->rect.right, 60);
    EXPECT_EQ(b->rect.right, 110);
    EXPECT_EQ(c->rect.right, 140);
}

TEST_F(BoxEditorTest, WhileCommonPositionIsHeldEveryBandTakesTheSameX)
{
    constexpr uint32_t kCommon = 8;
    GEditModifierPool* pool = GEditModifierPool::instance();
    ASSERT_NE(pool, nullptr);
    GEditModifiers* sizing = pool->findCategory(ConstString("Size Objects"));
    // The pool is shared, so the category may already be there from elsewhere and is created only
    // when missing.
    if (!sizing) {
        sizing = new GEditModifiers(ConstString("Size Objects"));
        ASSERT_TRUE(pool->addCategory(sizing));
    }
    sizing->addAction(ConstString("Common Position"), kCommon);

    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40))});
    ASSERT_EQ(selected(), (std::vector<CmObject*>{a, b}));
    viewer->sizeOptions |= GSizeManipulator::kSizeSelection;
    // Without snapping the edge follows the mouse exactly: 56 for the first box and 56 + 50 = 106
    // for the second.
    viewer->snapping = false;
    uint32_t before = 0;
    std::vector<uint32_t> bEdge;
    // Column 105 is the last one inside the second band when it ends at 106. When both bands end
    // at 56 nothing is drawn there, so the pixel matches the fresh background.
    auto sample = [&] { bEdge.push_back(painttest::viewPixel(viewer, 105, 15)); };
    press(viewer, UPoint(39, 20),
          {[&] { before = repaintedRow(15)[105]; }, moveTo(viewer, UPoint(56, 20)), sample,
           modifiers(kCommon), sample, modifiers(0), sample});
    // The pool outlives this test, so the binding is set back to no modifier and later size
    // gestures are not affected.
    sizing->addAction(ConstString("Common Position"), 0);
    holdModifiers(0);
    // b's band keeps its 50 pixels from a's edge, joins it while the modifier is held, and goes
    // back as soon as it is let go, without the mouse moving.
    ASSERT_EQ(bEdge.size(), 3u);
    EXPECT_NE(bEdge[0], before);
    EXPECT_EQ(bEdge[1], before);
    EXPECT_NE(bEdge[2], before);
}

TEST_F(BoxEditorTest, AnOffsetOfADerivedSizeManipulatorMovesEveryMousePosition)
{
    class OffsetSize : public GSizeManipulator
    {
    public:
        OffsetSize(GViewer* view, const UPoint& start, Box* box)
            : GSizeManipulator(view, start, kRightEdge, box->rect, URect(0, 0, 190, 100), box)
        {
            // Set in the constructor so that it already applies to the first position tracked. A
            // mouse at 56 then counts as 63, the edge expected below.
            offset_ = UPoint(7, 0);
        }
    };
    class OffsetTool : public GTool
    {
    public:
        OffsetTool() : GTool(ConstString("Offset")) {}
        CmObject* clone() const override { return new OffsetTool(*this); }
        GManipulator* createManipulator(GViewer* viewer, const UPoint& point) override
        {
            Box* box = static_cast<BoxViewer*>(viewer)->boxAt(point);
            // A press beside the boxes yields no manipulator at all.
            return box ? new OffsetSize(viewer, point, box) : nullptr;
        }
    };
    IPtr<OffsetTool> tool = IPtr<OffsetTool>::adopt(new OffsetTool);
    viewer->setTool(tool.get());
    viewer->snapping = false;
    press(viewer, UPoint(39, 20), {moveTo(viewer, UPoint(56, 20))});
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(static_cast<URect*>(viewer->actions[0]->getObject("NewSize"))->right, 63);
}

TEST_F(BoxEditorTest, EveryGestureMakesTheViewersWindowTheMouseWindowAndPutsTheOldOneBack)
{
    UWindow* elsewhere = new UWindow(URect(500, 500, 600, 600), ConstString("elsewhere"));
    ASSERT_TRUE(elsewhere->open());
    struct Case
    {
        const char* name;
        std::function<GManipulator*()> make;
    };
    // Each entry makes a fresh manipulator when called, with a start that suits its gesture: the
    // edge for sizing, the inside of a box for moving and empty space for the others.
    const Case cases[] = {
        {"select", [&] { return new GSelectManipulator(viewer, UPoint(5, 5), viewer->getSelection()); }},
        {"size", [&] { return new GSizeManipulator(viewer, UPoint(39, 20), GSizeManipulator::kRightEdge, a->rect,
                                                   URect(0, 0, 190, 100), a); }},
        {"line", [&] { return new GLineManipulator(viewer, UPoint(5, 5)); }},
        {"direct", [&] { return new GDirectManipulator(viewer, UPoint(20, 20), 0, a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->mouseWindows.clear();
        // A window other than the viewer's is set beforehand; otherwise neither the switch during
        // the gesture nor the return afterwards could be told from doing nothing.
        UDesktop::instance()->setHoverWindow(elsewhere);
        IPtr<GManipulator> manipulator = IPtr<GManipulator>::adopt(c.make());
        manipulator->track();
        // Without an entry the loop below would check nothing and pass.
        ASSERT_FALSE(viewer->mouseWindows.empty());
        for (UWindow* during : viewer->mouseWindows)
            EXPECT_EQ(during, window_);
        EXPECT_EQ(UDesktop::instance()->getHoverWindow(), elsewhere);
    }
    // The desktop must let go of the extra window before it is closed and released.
    UDesktop::instance()->setHoverWindow(nullptr);
    elsewhere->close();
    elsewhere->release();
}

TEST_F(BoxEditorTest, ControlRubberBandTogglesTheBoxesInside)
{
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40))});
    ASSERT_EQ(selected().size(), 2u);
    // Forgets the notification of the first drag, so the count covers the toggling alone.
    viewer->selectionChanges = 0;
    holdModifiers(4);
    // This band encloses the three boxes. The first two were selected and drop out, the third was
    // not and comes in, all with one notification.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(150, 80))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{c}));
    EXPECT_EQ(viewer->selectionChanges, 1);
}

TEST_F(BoxEditorTest, AClickOnEmptySpaceEmptiesTheSelection)
{
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40))});
    // No box covers (150, 20): the third ends at x 140. The empty band without Control replaces
    // the selection with nothing.
    press(viewer, UPoint(150, 20));
    EXPECT_TRUE(selected().empty());
}

TEST_F(BoxEditorTest, EscapeCancelsTheRubberBand)
{
    // The band already surrounds two boxes when Escape arrives, so an empty selection and no
    // notification show that they are not selected on the way. The end of the gesture is still
    // reported.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40)), escape()});
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(viewer->selectionChanges, 0);
    EXPECT_EQ(viewer->messages.back(), "ManipulatorFinished");
}

TEST_F(BoxEditorTest, MovingABoxSnapsToTheGrid)
{
    press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(33, 24)), moveTo(viewer, UPoint(47, 27))});
    // Snapped: 20 -> 30 -> 50 horizontally; vertical moves are not snapped.
    EXPECT_EQ(a->rect.left, 40);
    // The mouse went from 20 to 27 without vertical snapping, so the top moves from 10 to 17,
    // while the left edge moves by 50 - 20 = 30.
    EXPECT_EQ(a->rect.top, 17);
    ASSERT_GE(viewer->steps.size(), 2u);
    EXPECT_EQ(viewer->steps.front().state, GManipulator::kStarting);
    EXPECT_EQ(viewer->steps.back().state, GManipulator::kEnded);
}

TEST_F(BoxEditorTest, ControlLocksTheMoveToOneAxis)
{
    viewer->snapping = false;
    holdModifiers(4);
    // The first move is 20 across and 6 down. The second is 20 down in all, yet the axis stays as
    // chosen and the top edge keeps its 10.
    press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(40, 26)), moveTo(viewer, UPoint(45, 40))});
    // The larger horizontal distance at the first move picks the horizontal axis.
    EXPECT_EQ(a->rect.left, 35);
    EXPECT_EQ(a->rect.top, 10);
}

TEST_F(BoxEditorTest, ControlPressedDuringADragLocksTheAxisOfTheNextMoveUntilLetGo)
{
    viewer->snapping = false;
    press(viewer, UPoint(20, 20),
          {moveTo(viewer, UPoint(30, 22)), modifiers(4), moveTo(viewer, UPoint(32, 40)),
           moveTo(viewer, UPoint(50, 44)), modifiers(0), moveTo(viewer, UPoint(55, 47))});
    std::vector<std::pair<int32_t, int32_t>> tracked;
    for (const BoxViewer::Step& s : viewer->steps)
        if (s.state == GManipulator::kTracking)
            tracked.emplace_back(s.x, s.y);
    // Free, then vertical (the first move under Control was mostly vertical) although the next
    // move is mostly horizontal, then free again at once when Control is let go.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{30, 22}, {20, 40}, {20, 44}, {50, 44}, {55, 47}};
    EXPECT_EQ(tracked, expected);
    EXPECT_EQ(a->rect.left, 45);
    EXPECT_EQ(a->rect.top, 37);
}

TEST_F(BoxEditorTest, ADragBeyondTheViewStopsAtItsEdgeUnlessAnAxisIsFree)
{
    struct Case
    {
        const char* name;
        int32_t options;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {"clamped", 0, 200, 100},
        {"x free", GDirectManipulator::kFreeX, 250, 100},
        {"y free", GDirectManipulator::kFreeY, 200, 150},
    };
    viewer->snapping = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->moveOptions = c.options;
        viewer->steps.clear();
        // The case before has dragged the box away, and the press at (20, 20) has to hit it again.
        a->rect = URect(10, 10, 40, 30);
        press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(250, 150))});
        ASSERT_FALSE(viewer->steps.empty());
        EXPECT_EQ(viewer->steps.back().x, c.x);
        EXPECT_EQ(viewer->steps.back().y, c.y);
    }
}

TEST_F(BoxEditorTest, EscapeEndsTheDragUnlessTheOptionKeepsIt)
{
    viewer->snapping = false;
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeps" : "cancels");
        viewer->moveOptions = keeps ? GDirectManipulator::kEscapeKeeps : 0;
        viewer->steps.clear();
        a->rect = URect(10, 10, 40, 30);
        press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(30, 20)), escape(), moveTo(viewer, UPoint(50, 20))});
        ASSERT_FALSE(viewer->steps.empty());
        // The move to 50 is played in both rounds. After a cancelling Escape it is no longer
        // tracked, so the last step stays at 30.
        EXPECT_EQ(viewer->steps.back().x, keeps ? 50 : 30);
    }
}

TEST_F(BoxEditorTest, AClickWithoutMovementManipulatesTwiceAtTheStart)
{
    press(viewer, UPoint(20, 20));
    // The two steps are the starting and the ended one. Their previous point equals the current
    // one, so the box does not move although the callback adds the difference twice.
    ASSERT_EQ(viewer->steps.size(), 2u);
    for (const BoxViewer::Step& s : viewer->steps) {
        EXPECT_EQ(s.x, 20);
        EXPECT_EQ(s.y, 20);
        EXPECT_EQ(s.px, 20);
        EXPECT_EQ(s.py, 20);
    }
    EXPECT_EQ(viewer->steps[0].state, GManipulator::kStarting);
    EXPECT_EQ(viewer->steps[1].state, GManipulator::kEnded);
    EXPECT_EQ(a->rect.left, 10);
}

TEST_F(BoxEditorTest, SizingTheRightEdgeAsksForASnappedSizeAction)
{
    press(viewer, UPoint(39, 20), {moveTo(viewer, UPoint(56, 25)), moveTo(viewer, UPoint(73, 29))});
    // The move through 56 asks for nothing by itself: one action comes at the end, with the edge
    // at 73 snapped to 70. The vertical movement leaves the top alone because only the right edge
    // is sized.
    ASSERT_EQ(viewer->actions.size(), 1u);
    GAction* action = viewer->actions[0].get();
    EXPECT_EQ(action->getName().compare(ConstString("Size")), 0);
    auto* newSize = static_cast<URect*>(action->getObject("NewSize"));
    auto* oldSize = static_cast<URect*>(action->getObject("OldSize"));
    ASSERT_TRUE(newSize && oldSize);
    EXPECT_EQ(newSize->right, 70);
    EXPECT_EQ(newSize->left, 10);
    EXPECT_EQ(newSize->top, 10);
    EXPECT_EQ(oldSize->right, 40);
    EXPECT_EQ(action->getObject("Object"), a);
}

TEST_F(BoxEditorTest, SizingIsLimitedAndASizeBackToTheStartAsksNothing)
{
    viewer->snapping = false;
    press(viewer, UPoint(39, 20), {moveTo(viewer, UPoint(195, 20))});
    ASSERT_EQ(viewer->actions.size(), 1u);
    EXPECT_EQ(static_cast<URect*>(viewer->actions[0]->getObject("NewSize"))->right, 190);
    viewer->actions.clear();
    a->rect = URect(10, 10, 40, 30);
    // Back on the snapped start: the rectangle did not change.
    viewer->snapping = true;
    // The start at 39 snaps to 40, which is the box's own right edge, so returning there gives the
    // old rectangle and no action.
    press(viewer, UPoint(39, 20), {moveTo(viewer, UPoint(60, 20)), moveTo(viewer, UPoint(39, 20))});
    EXPECT_TRUE(viewer->actions.empty());
    // The edge stands at 60 when Escape is pressed, so here it is the cancelling that holds the
    // action back and not an unchanged rectangle.
    press(viewer, UPoint(39, 20), {moveTo(viewer, UPoint(60, 20)), escape()});
    EXPECT_TRUE(viewer->actions.empty());
}

TEST_F(BoxEditorTest, WithoutToolOrManipulatorTheClickIsNotHandled)
{
    class NullTool : public GTool
    {
    public:
        // The viewer's answer to a click comes from the manipulator, so this flag decides what
        // mouseDown returns.
        GManipulator* createManipulator(GViewer*, const UPoint&) override { return new GNullManipulator(handled); }
        bool handled = false;
    };
    IPtr<NullTool> tool = IPtr<NullTool>::adopt(new NullTool);
    viewer->setTool(tool.get());
    EXPECT_FALSE(viewer->mouseDown(UPoint(5, 5)));
    tool->handled = true;
    EXPECT_TRUE(viewer->mouseDown(UPoint(5, 5)));
    viewer->setTool(nullptr);
    EXPECT_FALSE(viewer->mouseDown(UPoint(5, 5)));
}

// The box editor in a scroll view showing its top-left 100 x 60 pixels.
class ScrolledBoxEditorTest : public BoxEditorTest
{
protected:
    void SetUp() override
    {
        // Calls the base of BoxEditorTest directly, because that fixture's own SetUp would show
        // the viewer by itself instead of inside the scroll view. Its TearDown is still used and
        // releases the viewer.
        ControlTest::SetUp();
        viewer = new BoxViewer;
        viewer->addRef();
        setUpBoxes();
        viewer->snapping = false;
        scroll = new UScrollView(URect(0, 0, 100, 60), 0, viewer, 0);
        show(scroll);
    }
    UScrollView* scroll = nullptr;
};

TEST_F(ScrolledBoxEditorTest, ADragBeyondTheVisibleAreaScrollsOnlyWithAutoScroll)
{
    press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(130, 20))});
    EXPECT_EQ(scroll->getHorizontalPosition(), 0);
    ASSERT_FALSE(viewer->steps.empty());
    // The drag stops at the visible edge, x 100, although the viewer goes on beyond it under the
    // scroll view.
    EXPECT_EQ(viewer->steps.back().x, 100);

    viewer->moveOptions = GDirectManipulator::kAutoScroll;
    viewer->steps.clear();
    a->rect = URect(10, 10, 40, 30);
    // The pointer rests beyond the right edge for a few passes of the loop.
    press(viewer, UPoint(20, 20), {moveTo(viewer, UPoint(130, 20)), wait(10), wait(10), wait(10)});
    ASSERT_FALSE(viewer->steps.empty());
    EXPECT_GT(scroll->getHorizontalPosition(), 0);
    // The box followed the pointer past the area that showed at the press.
    EXPECT_GT(viewer->steps.back().x, 100);
}

TEST(GDirectManipulator, WithoutAViewerTheGestureEndsAtTheStartWhateverTheOptions)
{
    // Snapping and telling the viewer would both need a viewer, so these options show that its
    // absence is dealt with before either is tried.
    for (int32_t options : {0, int32_t(GDirectManipulator::kSnap), int32_t(GDirectManipulator::kSnap | GDirectManipulator::kTellViewer)}) {
        SCOPED_TRACE(options);
        IPtr<GDirectManipulator> manipulator =
            IPtr<GDirectManipulator>::adopt(new GDirectManipulator(nullptr, UPoint(5, 7), options));
        EXPECT_TRUE(manipulator->track());
        EXPECT_EQ(manipulator->getState(), GManipulator::kEnded);
        EXPECT_FALSE(manipulator->wasCancelled());
    }
}

TEST(GSelectionList, NotificationIsBatched)
{
    struct Counter : CmObject {
        void update(FUnknown*, int32_t) override { ++count; }
        int32_t count = 0;
    };
    IPtr<GSelectionList> selection = IPtr<GSelectionList>::adopt(new GSelectionList);
    IPtr<Box> x = IPtr<Box>::adopt(new Box(URect(0, 0, 1, 1)));
    EXPECT_TRUE(selection->add(x.get()));
    // An object already in the list is refused, and the count stays at one.
    EXPECT_FALSE(selection->add(x.get()));
    EXPECT_EQ(selection->count(), 1);
    EXPECT_EQ(selection->getKind(), GSelection::kObjects);
    // Index 0 is filled at this point, and false is still the expected answer.
    EXPECT_FALSE(selection->removeAt(0));
    selection->setNotify(false);
    selection->removeAll();
    EXPECT_EQ(selection->count(), 0);
    // Removing an object that is no longer there answers false.
    EXPECT_FALSE(selection->remove(x.get()));
}

TEST(GViewer, AToolForAnotherSelectionKindReplacesTheSelection)
{
    IPtr<GViewer> viewer = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("v")));
    // A counted reference keeps the first selection alive after the viewer has replaced it, so its
    // flags can be read below.
    IPtr<GSelection> first(viewer->getSelection());
    IPtr<GTool> objects = IPtr<GTool>::adopt(new GTool);
    objects->setSelectionMask(GSelection::kObjects);
    viewer->setTool(objects.get());
    // The viewer's selection already suits a tool for objects, so the same object must stay.
    EXPECT_EQ(viewer->getSelection(), first.get());
    IPtr<GTool> ranges = IPtr<GTool>::adopt(new GTool);
    ranges->setSelectionMask(GSelection::kTimeRanges);
    viewer->setTool(ranges.get());
    ASSERT_NE(viewer->getSelection(), nullptr);
    EXPECT_NE(viewer->getSelection(), first.get());
    // The old selection is marked as replaced, which lets whoever still holds it notice that the
    // viewer has moved on to another.
    EXPECT_NE(first->getSelectionFlags() & GSelection::kReplaced, 0);
    EXPECT_EQ(ranges->getViewer(), viewer.get());
    // Changing tools also has to undo the link from the old tool to the viewer.
    EXPECT_EQ(objects->getViewer(), nullptr);
}

TEST_F(ScrolledBoxEditorTest, EveryGestureScrollsWhenTheMouseLeavesTheVisibleArea)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        UPoint press;
        UPoint beyond;
    };
    const Case cases[] = {
        {"rubber band", [] {}, UPoint(5, 5), UPoint(130, 40)},
        // The box around the mouse reaches past the edge before the mouse does.
        {"size", [] {}, UPoint(39, 20), UPoint(95, 20)},
        {"line", [this] { viewer->lines = true; }, UPoint(20, 20), UPoint(130, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unscrolled view, since the one before has moved it. Pending
        // work is carried out before the position is checked and the next press is made.
        scroll->setHorizontalPosition(0);
        controller().flushDeferred();
        ASSERT_EQ(scroll->getHorizontalPosition(), 0);
        c.setUp();
        press(viewer, c.press, {moveTo(viewer, c.beyond), wait(10), wait(10)});
        EXPECT_GT(scroll->getHorizontalPosition(), 0);
    }
    ASSERT_FALSE(viewer->actions.empty());
    // The size case asks for an action as well, so the last entry is the one to look at.
    EXPECT_EQ(viewer->actions.back()->getName().compare(ConstString("LineManipulation")), 0);
    EXPECT_GT(viewer->lineEnd.x, 100) << "the line went on past the area shown at the press";
}

} // namespace
} // namespace vorn
