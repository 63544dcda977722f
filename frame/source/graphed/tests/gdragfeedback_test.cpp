// Tests of the drag feedback over a viewer and the viewer's side of a drag, headless: grab
// offsets, snapped positions, the outline and text box drawn where the drop would go and erased
// again, which drags are taken, and the actions a drop asks for.
#include "graphed/gdragfeedback.h"

#include "collect/fmessage.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gselection.h"
#include "graphed/gtool.h"
#include "gui/menus/gaction.h"
#include "graphed/gviewer.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks a drag over a viewer against rectangles, positions and painted pixels worked out by hand.
// DragViewer answers what the drag code asks of a viewer from public fields that a test sets, and
// records the actions a drop asks for. The fixture shows such a viewer in a window and sets the
// mouse before it makes a pack. Tests then drive a GDragFeedback of their own through show, move
// and hide, or call the viewer's dragEnter and drop; move takes screen points, the viewer's calls
// take local ones. DragViewer paints itself in this colour, so a pixel that differs was drawn by
// the feedback.
constexpr uint32_t kBackground = 0xF0F0F0u;

// The selection's rectangle is the one the test gives; x snaps to a 10-pixel grid.
class DragViewer : public GViewer
{
public:
    explicit DragViewer(uint32_t options) : GViewer(URect(0, 0, 200, 100), ConstString("drag"), options) {}
    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(kBackground)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    // An empty rectangle answers false, which is how a test says that nothing is selected; the
    // fields start that way, so a test sets only the rectangle it needs.
    bool getSelectionRect(GSelection*, URect& rect) override
    {
        rect = selectionRect;
        return !rect.isEmpty();
    }
    bool getObjectRect(CmObject*, URect& rect) override
    {
        rect = objectRect;
        return !rect.isEmpty();
    }
    // Adding 5 before the whole-number division rounds to the nearest multiple of 10: 74 gives 79
    // / 10 = 7, so 70, while 27 gives 32 / 10 = 3, so 30. y is left as it came, and tests that
    // expect an unrounded y such as 36 or 54 rest on that.
    bool snapPoint(UPoint& point, CmObject*) override
    {
        point.x = (point.x + 5) / 10 * 10;
        return true;
    }
    // False means no text box; the text carries the x of the position it is given.
    bool getDragFeedbackText(const UPoint& position, UDragPack*, String& text) override
    {
        if (!withText)
            return false;
        text.printf8("x %d", position.x);
        return true;
    }

    bool followsDragWithCrossHair() const override { return followsCrossHair; }
    // Compares by identity, so while accepted is null no real object is taken for its own sake.
    bool acceptsDropObject(const UPoint&, CmObject* object) override { return object == accepted; }
    // Records the actions it is asked to interpret, with their points.
    int64_t notify(FMessage* message) override
    {
        // Everything but a request to interpret an action keeps the viewer's normal handling.
        if (!message->isId("Interpret"))
            return GViewer::notify(message);
        // The static_casts check nothing: what is stored under these names must be a GAction and
        // UPoints. Origin and Destination may be missing, and the Drop then keeps its default
        // points.
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return 0;
        Drop drop;
        drop.name = action->getName().text8();
        drop.light = action->getInt("LightCopy");
        if (auto* origin = static_cast<UPoint*>(action->getObject("Origin")))
            drop.origin = *origin;
        if (auto* destination = static_cast<UPoint*>(action->getObject("Destination")))
            drop.destination = *destination;
        // Recorded before the answer is chosen, so a refused action is listed too; the values are
        // copied, so a test can read them after the action is gone.
        drops.push_back(drop);
        return refuse ? -1 : 1;
    }

    struct Drop
    {
        std::string name;
        int64_t light = 0;
        Point origin;
        Point destination;
    };
    URect selectionRect;
    URect objectRect;
    bool withText = false;
    bool refuse = false;
    bool followsCrossHair = false;
    CmObject* accepted = nullptr;
    std::vector<Drop> drops;
};

class DragFeedbackTest : public controltest::ControlTest
{
protected:
    void make(uint32_t options)
    {
        viewer = new DragViewer(options);
        // The fixture's own reference keeps the raw pointer usable until TearDown, whatever the
        // window does with the view in the meantime.
        viewer->addRef();
        show(viewer);
        window_->redraw();
    }
    void TearDown() override
    {
        // A test that never called make has no viewer to release.
        if (viewer)
            viewer->release();
        ControlTest::TearDown();
    }
    // A pack dragged from the source, started at the viewer's point.
    IPtr<UDragPack> startDrag(UView* source, const UPoint& local)
    {
        // The pack is given no start point, so the mouse has to be in place before it is made; the
        // grab offsets are measured from here. It is set in screen coordinates, hence the
        // conversion.
        loop().mouse = toScreen(viewer, local);
        auto object = IPtr<CmObject>::adopt(new CmObject);
        return IPtr<UDragPack>::adopt(new UDragPack(object.get(), source, 0));
    }
    uint32_t pixel(const UPoint& local) const
    {
        return painttest::viewPixel(viewer, local.x, local.y);
    }
    UPoint screen(const UPoint& local) const
    {
        Point p = toScreen(viewer, local);
        return UPoint(p.x, p.y);
    }

    DragViewer* viewer = nullptr;
};

// With no options the two axes work differently. The grab is 27 - 20 = 7 in x and 36 - 30 = 6 in
// y, but only the 7 is taken off the position: x is 27 - 7 = 20, y stays 36. The 6 is taken off
// when the outline is placed, so its top is 36 - 6 = 30 and it first lies exactly on the
// selection.
TEST_F(DragFeedbackTest, AnInternalDragDrawsTheOutlineWhereTheDropWouldGo)
{
    make(0);
    viewer->selectionRect = URect(20, 30, 60, 50);
    IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
    GDragFeedback feedback(viewer, pack.get());
    // Horizontally the grab point stays under the mouse; vertically the top follows the
    // mouse, which is not snapped in y.
    EXPECT_EQ(feedback.getGrabOffset().x, 7);
    EXPECT_EQ(feedback.getSecondOffset().y, 6);
    EXPECT_EQ(feedback.getPosition().x, 20);
    EXPECT_EQ(feedback.getPosition().y, 36);

    feedback.show(pack.get(), viewer);
    URect shown = feedback.getFeedbackRect();
    EXPECT_EQ(shown, URect(20, 30, 60, 50));
    // The point lies on the left edge of the outline, halfway down; a point inside the rectangle
    // would not do, as an outline leaves it unpainted.
    EXPECT_NE(pixel(UPoint(20, 40)), kBackground);

    // 81 - 7 = 74 snaps to 70; the outline moves there and the old one is erased.
    feedback.move(pack.get(), viewer, screen(UPoint(81, 46)));
    EXPECT_EQ(feedback.getPosition().x, 70);
    // The left edge is the snapped 70 and the top is 46 - 6 = 40; the size stays 40 by 20, which
    // gives 110 and 60.
    EXPECT_EQ(feedback.getFeedbackRect(), URect(70, 40, 110, 60));
    EXPECT_EQ(pixel(UPoint(20, 40)), kBackground);
    EXPECT_NE(pixel(UPoint(70, 50)), kBackground);

    feedback.hide(pack.get(), viewer);
    EXPECT_TRUE(feedback.getFeedbackRect().isEmpty());
    // The pixels are read only after deferred work has run and the window has been painted again.
    controller().flushDeferred();
    window_->redraw();
    EXPECT_EQ(pixel(UPoint(70, 50)), kBackground);
}

// With this option the vertical grab is taken off the position as well: 36 - 6 = 30 at the start,
// and 60 - 6 = 54 for the later point, where x is 47 - 7 = 40. computePosition works this out
// without anything having been shown.
TEST_F(DragFeedbackTest, VerticalDraggingKeepsTheGrabPointUnderTheMouse)
{
    make(GViewer::kVerticalDragging);
    viewer->selectionRect = URect(20, 30, 60, 50);
    IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
    GDragFeedback feedback(viewer, pack.get());
    EXPECT_EQ(feedback.getGrabOffset().y, 6);
    EXPECT_EQ(feedback.getPosition().y, 30);
    UPoint position;
    EXPECT_TRUE(feedback.computePosition(pack.get(), screen(UPoint(47, 60)), position));
    EXPECT_EQ(position.x, 40);
    EXPECT_EQ(position.y, 54);
}

// The box hangs on the raw mouse point, its left 5 to the right and its bottom 3 above, and takes
// no part in snapping. In the second step x is 29 - 7 = 22, which snaps back to 20, yet the box
// moves on from 32 to 34.
TEST_F(DragFeedbackTest, TheTextBoxFollowsTheMouseEvenWhenTheRectangleStays)
{
    make(0);
    viewer->selectionRect = URect(20, 30, 60, 50);
    viewer->withText = true;
    IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
    GDragFeedback feedback(viewer, pack.get());
    feedback.show(pack.get(), viewer);
    URect box;
    ASSERT_TRUE(feedback.getTextRect(box));
    EXPECT_EQ(box.left, 27 + 5);
    EXPECT_EQ(box.bottom, 36 - 3);
    // The same snapped position with another mouse point: only the box moves.
    feedback.move(pack.get(), viewer, screen(UPoint(29, 60)));
    EXPECT_EQ(feedback.getPosition().x, 20);
    URect moved;
    ASSERT_TRUE(feedback.getTextRect(moved));
    EXPECT_EQ(moved.left, 29 + 5);
    EXPECT_EQ(moved.bottom, 60 - 3);
}

// Without a source in this viewer there is no grab point, so the second offset holds the size of
// the objects, 30 by 12, and the mouse itself is snapped: 64 gives 60. The rectangle then runs
// from (60, 40) to (90, 52).
TEST_F(DragFeedbackTest, ADragFromElsewhereTakesTheSizeOfTheDraggedObjects)
{
    make(0);
    viewer->objectRect = URect(0, 0, 30, 12);
    IPtr<UDragPack> pack = startDrag(nullptr, UPoint(50, 50));
    GDragFeedback feedback(viewer, pack.get());
    EXPECT_EQ(feedback.getSecondOffset().x, 30);
    EXPECT_EQ(feedback.getSecondOffset().y, 12);
    feedback.move(pack.get(), viewer, screen(UPoint(64, 40)));
    EXPECT_EQ(feedback.getFeedbackRect(), URect(60, 40, 90, 52));
}

TEST_F(DragFeedbackTest, WithoutASelectionRectangleNothingIsDrawn)
{
    make(0);
    IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
    GDragFeedback feedback(viewer, pack.get());
    EXPECT_EQ(feedback.getGrabOffset().x, 0);
    // The mouse at 27 would snap to 30 by itself, so 0 shows that no position was worked out from
    // it.
    EXPECT_EQ(feedback.getPosition().x, 0);
    feedback.show(pack.get(), viewer);
    EXPECT_TRUE(feedback.getFeedbackRect().isEmpty());
}

// The modifiers choose the action: bit 2 turns a move into a copy, bit 1 added to it makes the
// copy light, and bit 4 changes nothing. The answer is 1 for a move, 2 for a copy and 0 when the
// action is refused. The drop needs no dragEnter before it.
TEST_F(DragFeedbackTest, ADropFromTheViewerAsksToMoveOrDuplicate)
{
    struct Case
    {
        const char* name;
        uint32_t modifiers;
        bool refuse;
        int32_t answer;
        const char* action;
        int64_t light;
    };
    const Case cases[] = {
        {"plain", 0, false, 1, "Move", 0},
        {"copy", 2, false, 2, "Duplicate", 0},
        {"shared copy", 3, false, 2, "Duplicate", 1},
        {"constraint bits do not count", 4 | 2, false, 2, "Duplicate", 0},
        {"refused", 0, true, 0, "Move", 0},
    };
    make(0);
    viewer->selectionRect = URect(20, 30, 60, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->drops.clear();
        viewer->refuse = c.refuse;
        IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
        // Set only after the pack exists: what counts is the keys held at the drop, not at the
        // start of the drag. They are cleared again at once so that they don't leak into the next
        // case.
        controller().setModifiers(c.modifiers);
        EXPECT_EQ(viewer->drop(UPoint(87, 60), pack.get()), c.answer);
        controller().setModifiers(0);
        ASSERT_EQ(viewer->drops.size(), 1u);
        EXPECT_EQ(viewer->drops[0].name, c.action);
        EXPECT_EQ(viewer->drops[0].light, c.light);
        // Both points less the horizontal grab offset of 7.
        EXPECT_EQ(viewer->drops[0].origin, Point(20, 36));
        EXPECT_EQ(viewer->drops[0].destination, Point(80, 60));
    }
    IPtr<UDragPack> foreign = startDrag(nullptr, UPoint(27, 36));
    viewer->drops.clear();
    // A refused action answers 0 as well; the empty list tells the two apart, since here no action
    // was even asked for.
    EXPECT_EQ(viewer->drop(UPoint(87, 60), foreign.get()), 0);
    EXPECT_TRUE(viewer->drops.empty());
}

TEST_F(DragFeedbackTest, DragsAreTakenByTheirSourceOrByTheObjectsTheyCarry)
{
    make(0);
    viewer->selectionRect = URect(20, 30, 60, 50);
    IPtr<UDragPack> internal = startDrag(viewer, UPoint(27, 36));
    EXPECT_TRUE(viewer->dragEnter(UPoint(27, 36), internal.get()));
    EXPECT_NE(internal->getFeedback(), nullptr);
    // No leave or drop ends this drag, so the test takes the feedback off the pack itself.
    internal->setFeedback(nullptr);

    auto wanted = IPtr<CmObject>::adopt(new CmObject);
    auto other = IPtr<CmObject>::adopt(new CmObject);
    viewer->accepted = wanted.get();
    // The viewer takes this drag for its object alone; with objectRect still empty there is
    // nothing to outline, so no feedback is made.
    IPtr<UDragPack> carrying = IPtr<UDragPack>::adopt(new UDragPack(wanted.get(), nullptr, 0));
    EXPECT_TRUE(viewer->dragEnter(UPoint(10, 10), carrying.get()));
    EXPECT_EQ(carrying->getFeedback(), nullptr);
    IPtr<UDragPack> stranger = IPtr<UDragPack>::adopt(new UDragPack(other.get(), nullptr, 0));
    EXPECT_FALSE(viewer->dragEnter(UPoint(10, 10), stranger.get()));
    // A rectangle for the foreign drag makes the viewer show feedback for it.
    viewer->objectRect = URect(0, 0, 10, 10);
    EXPECT_TRUE(viewer->dragEnter(UPoint(10, 10), stranger.get()));
    EXPECT_NE(stranger->getFeedback(), nullptr);
    stranger->setFeedback(nullptr);
}

TEST_F(DragFeedbackTest, TheCrossHairFollowsTheDragOnlyWhenTheViewerAsks)
{
    make(0);
    viewer->selectionRect = URect(20, 30, 60, 50);
    UPoint at;
    for (bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        viewer->followsCrossHair = follows;
        IPtr<UDragPack> pack = startDrag(viewer, UPoint(27, 36));
        ASSERT_TRUE(viewer->dragEnter(UPoint(27, 36), pack.get()));
        // The cast is unchecked and relies on the viewer having made the feedback itself in
        // dragEnter.
        auto* feedback = static_cast<GDragFeedback*>(pack->getFeedback());
        ASSERT_NE(feedback, nullptr);
        EXPECT_EQ(feedback->movesCrossHair(), follows);
        feedback->show(pack.get(), viewer);
        EXPECT_EQ(viewer->getCrossHairPosition(at), follows);
        feedback->move(pack.get(), viewer, screen(UPoint(81, 46)));
        // The cross hair stands at the snapped position, 81 - 7 = 74 to 70, not at the mouse.
        // Without following, the earlier check has already shown that there is none to read.
        if (follows) {
            ASSERT_TRUE(viewer->getCrossHairPosition(at));
            EXPECT_EQ(at, feedback->getPosition());
            EXPECT_EQ(at.x, 70);
        }
        feedback->hide(pack.get(), viewer);
        EXPECT_FALSE(viewer->getCrossHairPosition(at));
        pack->setFeedback(nullptr);
    }
}

TEST_F(DragFeedbackTest, AMovedCrossHairIsSnappedByTheViewer)
{
    make(0);
    UPoint at;
    EXPECT_FALSE(viewer->getCrossHairPosition(at));
    viewer->startCrossHair(UPoint(10, 10), 0);
    viewer->moveCrossHair(UPoint(33, 20));
    ASSERT_TRUE(viewer->getCrossHairPosition(at));
    EXPECT_EQ(at, UPoint(30, 20));
    viewer->endCrossHair();
}

// Each refused pack fails on one point only: the first selection is still empty, the second pack
// comes from the viewer itself although its selection holds an object, and the third carries a
// plain object. The last pack starts with one object, the selection, and ends with its two members
// in the order they were added.
TEST_F(DragFeedbackTest, ASelectionDraggedFromAnotherViewerIsExpandedIntoItsObjects)
{
    make(0);
    IPtr<DragViewer> source = IPtr<DragViewer>::adopt(new DragViewer(0));
    auto a = IPtr<CmObject>::adopt(new CmObject);
    auto b = IPtr<CmObject>::adopt(new CmObject);
    GSelection* selection = source->getSelection();
    IPtr<UDragPack> empty = IPtr<UDragPack>::adopt(new UDragPack(selection, source.get(), 0));
    EXPECT_FALSE(viewer->expandDraggedSelection(empty.get())) << "an empty selection";
    selection->add(a.get());
    selection->add(b.get());
    IPtr<UDragPack> internal = IPtr<UDragPack>::adopt(new UDragPack(viewer->getSelection(), viewer, 0));
    viewer->getSelection()->add(a.get());
    EXPECT_FALSE(viewer->expandDraggedSelection(internal.get())) << "an internal drag";
    IPtr<UDragPack> plain = IPtr<UDragPack>::adopt(new UDragPack(a.get(), source.get(), 0));
    EXPECT_FALSE(viewer->expandDraggedSelection(plain.get())) << "no selection";

    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(selection, source.get(), 0));
    ASSERT_TRUE(viewer->expandDraggedSelection(pack.get()));
    ASSERT_EQ(pack->countObjects(), 2);
    EXPECT_EQ(pack->getObject(0), a.get());
    EXPECT_EQ(pack->getObject(1), b.get());
}

// Each key sets or clears just its own bit in the tool, so releasing control leaves shift and alt
// standing. The letter key in between adds nothing, as the final 0 shows.
TEST_F(DragFeedbackTest, ModifierKeysAloneReachTheToolWhileTheWindowIsActive)
{
    make(0);
    IPtr<GTool> tool = IPtr<GTool>::adopt(new GTool(ConstString("Arrow")));
    viewer->setTool(tool.get());
    const UKeyCode shift(0, UKeyType::kShiftKey, 0);
    const UKeyCode control(0, UKeyType::kControlKey, 0);
    const UKeyCode alt(0, UKeyType::kAltKey, 0);
    window_->setActive(false);
    viewer->keyDown(shift);
    EXPECT_EQ(tool->getModifiers(), 0u) << "an inactive window";
    window_->setActive(true);
    viewer->keyDown(shift);
    viewer->keyDown(control);
    EXPECT_EQ(tool->getModifiers(), UModifier::kShift | UModifier::kCtrl);
    viewer->keyDown(alt);
    EXPECT_EQ(tool->getModifiers(), UModifier::kShift | UModifier::kCtrl | UModifier::kAlt);
    viewer->keyUp(control);
    EXPECT_EQ(tool->getModifiers(), UModifier::kShift | UModifier::kAlt);
    viewer->keyDown(UKeyCode(u'A', 0, 0));
    viewer->keyUp(shift);
    viewer->keyUp(alt);
    EXPECT_EQ(tool->getModifiers(), 0u);
    // The tool goes at the end of this body but the viewer only in TearDown, so it is taken off
    // while both exist.
    viewer->setTool(nullptr);
}

TEST(GViewerFocus, OnlyTheUnitsFocusViewerOrAViewerWithoutOneIsTheFocusViewer)
{
    IPtr<GViewer> a = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("a")));
    IPtr<GViewer> b = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 10, 10), ConstString("b")));
    EXPECT_TRUE(a->isFocusViewer()) << "no context";
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    unit->addViewer(a.get());
    unit->addViewer(b.get());
    ASSERT_TRUE(unit->setFocusViewer(b.get()));
    EXPECT_TRUE(b->isFocusViewer());
    EXPECT_FALSE(a->isFocusViewer());
    // Locals are destroyed in reverse order, the unit first, so the viewers leave it while it
    // still exists.
    unit->removeViewer(a.get());
    unit->removeViewer(b.get());
}

} // namespace
} // namespace vorn
