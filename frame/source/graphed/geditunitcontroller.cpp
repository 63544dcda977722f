// GEditUnitController and GEditFrame.
#include "graphed/geditunitcontroller.h"

#include "base/telllisted.h"
#include "collect/fmessage.h"
#include "graphed/geditor.h"
#include "graphed/gmessagerouting.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "gui/app/uwindow.h"
#include "gui/ucrosshair.h"

#include <algorithm>

namespace vorn {

// Runs one unit of an editor window: viewers in focus order, a list of tools and one current tool.
// Messages and changes come in and are passed on to the viewers, while the frame makes its unit
// active before it handles a click. The current tool is held apart from the tool list, and viewers
// that take it work on clones. Cross-hairs travel from one viewer to the others through window
// coordinates.
GEditUnitController::~GEditUnitController()
{
    // setTool took a separate reference for the current tool, so a tool that is also in the list
    // is released twice, here and below.
    if (currentTool_)
        currentTool_->release();
    // Contexts are cleared before the viewers are released: one that is still held elsewhere must
    // not keep pointing at this unit.
    for (GViewer* viewer : viewers_)
        viewer->setContext(nullptr);
    for (GTool* tool : tools_)
        tool->release();
    for (GViewer* viewer : viewers_)
        viewer->release();
}

void GEditUnitController::onChanged(CmObject* changed, int32_t message)
{
    // A viewer may remove viewers while it is told: one removed meanwhile is not told.
    tellListed(viewers_, [&](GViewer* viewer) {
        viewer->onChanged(changed, message);
        return false;
    });
}

int64_t GEditUnitController::notify(FMessage* message)
{
    if (!message || message->isId("ContextMenu") || message->isId("Wheel"))
        return 0;
    if (message->isId("Idle"))
        return 1;
    return routeMessage(message, getFocusViewer(), viewers_);
}

bool GEditUnitController::getDefaultsName(String& name, int32_t& index) const
{
    name.append8(className());
    index = 0;
    return true;
}

void GEditUnitController::setActive(bool)
{
    UWindow* window = editController_ ? editController_->getWindow() : nullptr;
    String title;
    if (window && getTitle(title))
        window->setTitle(title);
}

bool GEditUnitController::activate()
{
    // setActiveUnit answers false for the unit that is active already; the second test turns that
    // case into success.
    return editController_ && (editController_->setActiveUnit(this) || editController_->getActiveUnit() == this);
}

bool GEditUnitController::isActive() const
{
    return editController_ && editController_->getActiveUnit() == this;
}

bool GEditUnitController::setFocusViewer(GViewer* viewer)
{
    auto it = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (it == viewers_.end())
        return false;
    // Only the order changes, not the references: {A, B, C} with C becomes {C, A, B}.
    // getFocusViewer scans from the front, so the moved viewer gets the first claim.
    viewers_.erase(it);
    viewers_.insert(viewers_.begin(), viewer);
    return true;
}

void GEditUnitController::giveTool(GViewer* viewer) const
{
    if (!(viewer->getOptions() & GViewer::kTakesUnitTool))
        return;
    if (!currentTool_) {
        viewer->setTool(nullptr);
        return;
    }
    // The clone comes with a reference of ours, given up once the viewer has been handed the tool.
    auto* copy = static_cast<GTool*>(currentTool_->clone());
    viewer->setTool(copy);
    copy->release();
}

void GEditUnitController::setTool(GTool* tool)
{
    // Taken before the old tool is released: setting the current tool again could otherwise drop
    // its last reference and destroy it.
    if (tool)
        tool->addRef();
    if (currentTool_)
        currentTool_->release();
    currentTool_ = tool;
    for (GViewer* viewer : viewers_)
        giveTool(viewer);
}

void GEditUnitController::addViewer(GViewer* viewer)
{
    if (!viewer || std::find(viewers_.begin(), viewers_.end(), viewer) != viewers_.end())
        return;
    viewer->addRef();
    viewers_.push_back(viewer);
    viewer->setContext(this);
    // Without a current tool giveTool would pass null and clear a tool the viewer brought along.
    if (currentTool_)
        giveTool(viewer);
}

void GEditUnitController::removeViewer(GViewer* viewer)
{
    auto it = std::find(viewers_.begin(), viewers_.end(), viewer);
    if (it == viewers_.end())
        return;
    viewers_.erase(it);
    viewer->setContext(nullptr);
    // Last, because this may be the viewer's final reference.
    viewer->release();
}

GViewer* GEditUnitController::getViewer(int32_t index) const
{
    return index >= 0 && index < countViewers() ? viewers_[size_t(index)] : nullptr;
}

GViewer* GEditUnitController::getFocusViewer() const
{
    // Being first is not enough: with {A, B} and A disabled, B is the answer although A was
    // focused later.
    for (GViewer* viewer : viewers_)
        if (viewer->wantsFocus() && viewer->isEnabled())
            return viewer;
    return nullptr;
}

bool GEditUnitController::invalidateViewers()
{
    for (GViewer* viewer : viewers_)
        viewer->invalidate();
    return true;
}

UWindow* GEditUnitController::getWindow() const
{
    if (frame_)
        if (UWindow* window = frame_->getWindow())
            return window;
    // Reached without a frame, and also while the frame is not yet in a window.
    GViewer* focus = getFocusViewer();
    return focus ? focus->getWindow() : nullptr;
}

void GEditUnitController::addTool(GTool* tool)
{
    // No addRef here: the list keeps the caller's reference until the destructor releases it.
    if (tool)
        tools_.push_back(tool);
}

GTool* GEditUnitController::getTool(int32_t index) const
{
    return index >= 0 && index < countTools() ? tools_[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------

GEditFrame::GEditFrame(const URect& frame, GEditUnitController* unit) : UView(frame, ConstString()), unit_(unit)
{
    if (unit_)
        unit_->setFrame(this);
}

int64_t GEditFrame::notify(FMessage* message)
{
    // Activation comes before the base class handles the request, because the editor asks its
    // active unit about context menus. The message itself still goes on.
    if (message && message->isId("ContextMenu") && unit_)
        unit_->activate();
    return UView::notify(message);
}

bool GEditFrame::mouseDown(const UPoint& point)
{
    if (unit_)
        unit_->activate();
    return UView::mouseDown(point);
}

GEditController* GEditFrame::getEditController() const
{
    return unit_ ? unit_->getEditController() : nullptr;
}

namespace {

// The point of the source viewer in the target's coordinates.
UPoint mirroredPoint(const UPoint& point, GViewer* source, GViewer* target)
{
    // Both calls convert in place, with the window as common ground. If the source starts at (100,
    // 50) and the target at (300, 50), unscaled and unscrolled, (10, 20) becomes (110, 70) and
    // then (-190, 20), so the result may lie outside the target.
    UPoint at = point;
    source->localToWindow(at);
    target->windowToLocal(at);
    return at;
}

} // namespace

void GEditUnitController::startCrossHairs(const UPoint& point, GViewer* source)
{
    // A null source starts nothing, as there would be no coordinates to convert from.
    for (GViewer* viewer : viewers_)
        if (viewer != source && source)
            viewer->startCrossHair(mirroredPoint(point, source, viewer), UCrossHairCursor::kNoHorizontal, true);
}

void GEditUnitController::moveCrossHairs(const UPoint& point, GViewer* source)
{
    for (GViewer* viewer : viewers_)
        if (viewer != source && source)
            viewer->moveCrossHair(mirroredPoint(point, source, viewer), true);
}

void GEditUnitController::removeCrossHairs(GViewer* source)
{
    // No point is converted here, so a null source is allowed and ends the cross-hair in every
    // viewer.
    for (GViewer* viewer : viewers_)
        if (viewer != source)
            viewer->endCrossHair(true);
}

} // namespace vorn
