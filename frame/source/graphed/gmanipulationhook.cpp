// GDrawFeedbackManipHook, GStringFeedbackManipHook and the drawing of string feedback.
#include "graphed/gmanipulationhook.h"

#include "graphed/gmanipulator.h"
#include "graphed/gviewer.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uoverlaydrawing.h"
#include "gui/ucrosshair.h"

namespace vorn {

// The point comes in view coordinates and is converted to window coordinates on a copy, because
// the port and the answered rectangle both use the window's system. A null view, a getString that
// answers false and an empty text all return before rect is written, so a caller may use rect only
// after true.
bool IStringFeedback::draw(UView* view, const UPoint& point, UDrawPort& port, URect& rect)
{
    String text;
    if (!view || !getString(view, point, text) || text.isEmpty())
        return false;
    UPoint at(point);
    view->ownToWindow(at);
    rect = UOverlayDrawing::drawTextBoxAt(port, text.text16(), at, view->getScheme(), UOverlayDrawing::kPlainBoxFont);
    return true;
}

GDrawFeedbackManipHook::GDrawFeedbackManipHook(IDrawManipFeedback* feedback, bool owned)
{
    if (feedback)
        addFeedback(feedback, owned);
}

// drawn_ starts empty in the copy, so a clone made while feedback is on screen does not erase what
// the original drew.
GDrawFeedbackManipHook::GDrawFeedbackManipHook(const GDrawFeedbackManipHook& other) : GManipulationHook()
{
    // A copied entry refers to the same feedback without owning it.
    for (const Entry& entry : other.entries_)
        entries_.push_back(Entry{entry.feedback, false});
}

GDrawFeedbackManipHook::~GDrawFeedbackManipHook()
{
    for (const Entry& entry : entries_) {
        if (entry.owned)
            delete entry.feedback;
    }
}

void GDrawFeedbackManipHook::addFeedback(IDrawManipFeedback* feedback, bool owned)
{
    entries_.push_back(Entry{feedback, owned});
}

void GDrawFeedbackManipHook::onManipulationStep(GManipulator* manipulator, const UPoint& point)
{
    GViewer* view = manipulator ? manipulator->getView() : nullptr;
    if (!view)
        return;
    UView* target = view->getWindow();
    if (!target)
        target = view;
    const int32_t state = manipulator->getState();
    // The old area is restored before anything new is drawn, since the new drawing may overlap it.
    // Clearing drawn_ keeps a step that draws nothing from leaving a stale area behind.
    if ((state == GManipulator::kTracking || state == GManipulator::kEnded) && !drawn_.isEmpty()) {
        manipulator->restore(drawn_, target);
        drawn_ = URect();
    }
    if (state == GManipulator::kEnded)
        return;
    IPtr<UDrawPort> port = IPtr<UDrawPort>::adopt(manipulator->getDrawPort(target));
    if (!port)
        return;
    for (const Entry& entry : entries_) {
        if (!entry.feedback)
            continue;
        URect covered;
        if (!entry.feedback->draw(view, point, *port, covered))
            continue;
        // The rectangles are merged so that one restore erases the drawings of all entries: spans
        // 10 to 40 and 60 to 90 are restored as 10 to 90.
        if (drawn_.isEmpty())
            drawn_ = covered;
        else
            drawn_.join(covered);
    }
}

void GCrossHairCursorManipHook::onManipulationStep(GManipulator* manipulator, const UPoint& point)
{
    GViewer* viewer = manipulator ? manipulator->getView() : nullptr;
    if (!viewer)
        return;
    UPoint at = point;
    // For a nested viewer the point goes through screen coordinates into the parent's system, and
    // the parent becomes the viewer for the rest of the step.
    if (GViewer* parent = viewer->findParentViewer()) {
        viewer->localToScreen(at);
        parent->screenToLocal(at);
        viewer = parent;
    }
    switch (manipulator->getState()) {
    case GManipulator::kStarting:
        // Read before the start below: a cross-hair that was already shown belongs to someone
        // else, and kEnded must leave it up.
        created_ = !viewer->isCrossHairShown();
        viewer->startCrossHair(at, (horizontal_ ? 0u : uint32_t(UCrossHairCursor::kNoHorizontal)) |
                                       (vertical_ ? 0u : uint32_t(UCrossHairCursor::kNoVertical)));
        break;
    case GManipulator::kTracking:
        if (viewer->isCrossHairShown()) {
            viewer->moveCrossHair(at);
        } else {
            viewer->startCrossHair(at, 0);
            created_ = true;
        }
        break;
    case GManipulator::kEnded:
        if (created_)
            viewer->endCrossHair();
        break;
    default:
        break;
    }
}

} // namespace vorn
