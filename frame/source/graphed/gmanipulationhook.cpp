// GDrawFeedbackManipHook, GStringFeedbackManipHook and the drawing of string feedback.
#include "graphed/gmanipulationhook.h"

#include "graphed/gmanipulator.h"
#include "graphed/gviewer.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/ucrosshair.h"

namespace vorn {

namespace {

// The scheme font, standard brush and pen of the feedback box.
constexpr int32_t kFeedbackFont = 5;
constexpr int32_t kBoxBrush = 1;
constexpr int32_t kBoxPen = 31;

} // namespace

bool IStringFeedback::draw(UView* view, const UPoint& point, UDrawPort& port, URect& rect)
{
    String text;
    if (!view || !getString(view, point, text) || text.isEmpty())
        return false;
    UPoint at(point);
    view->ownToWindow(at);
    at.x += 5;
    at.y -= 3;
    if (UScheme* scheme = view->getScheme()) {
        UFont font(scheme->getFont(kFeedbackFont));
        font.setStyle(0);
        font.setColor(UColor(int32_t(0)));
        port.setFont(font);
    }
    URect box;
    port.measureString(text.text16(), box);
    box.insetEdges(-5, -2, -5, -2);
    at.y += box.getHeight();
    box.moveTo(at);
    port.setBrushColor(kBoxBrush);
    port.fillRect(box);
    port.setPenColor(kBoxPen);
    port.frameRect(box);
    port.drawString(text.text16(), box, UDrawDevice::kAlignLeft, 5);
    rect = box;
    rect.insetUniform(-8);
    return true;
}

GDrawFeedbackManipHook::GDrawFeedbackManipHook(IDrawManipFeedback* feedback, bool owned)
{
    if (feedback)
        addFeedback(feedback, owned);
}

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
    if (GViewer* parent = viewer->findParentViewer()) {
        viewer->localToScreen(at);
        parent->screenToLocal(at);
        viewer = parent;
    }
    switch (manipulator->getState()) {
    case GManipulator::kStarting:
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
