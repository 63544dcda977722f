// GViewer: its unit, tool and selection, and the mouse-down protocol.
#include "graphed/gviewer.h"

#include "collect/fmessage.h"
#include "graphed/geditor.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gtool.h"
#include "gui/view/uscrollview.h"

namespace vorn {

GViewer::GViewer(const URect& frame, const ConstString& name, uint32_t options) : UView(frame, name), options_(options)
{
}

GViewer::~GViewer()
{
    if (selection_) {
        selection_->setNotify(false);
        selection_->release();
    }
    if (tool_) {
        tool_->setViewer(nullptr);
        tool_->release();
    }
}

GEditController* GViewer::getEditController() const
{
    return context_ ? context_->getEditController() : nullptr;
}

void GViewer::autoScroll(CmObject* object, bool horizontal, bool vertical)
{
    URect rect;
    if (!getObjectRect(object, rect))
        return;
    const UPoint p(rect.left, rect.top);
    URect visible;
    if (!getVisibleRect(visible) || visible.pointInside(p))
        return;
    UView* enclosing = findScrollView();
    if (!enclosing)
        return;
    auto* scroll = static_cast<UScrollView*>(enclosing);
    if (horizontal && (p.x < visible.left || p.x >= visible.right) && scroll->getHorizontalValue()) {
        scroll->setHorizontalPosition(p.x - 20);
        if (GEditController* controller = getEditController()) {
            IPtr<FMessage> suspend = IPtr<FMessage>::adopt(new FMessage("SuspendAutoScroll"));
            controller->notify(suspend.get());
        }
    }
    if (vertical && (p.y < visible.top || p.y >= visible.bottom) && scroll->getVerticalValue())
        scroll->setVerticalPosition(p.y - 20);
}

GViewer* GViewer::findParentViewer() const
{
    for (UView* up = getParent(); up; up = up->getParent())
        if (up->isTypeOf("GViewer", true))
            return static_cast<GViewer*>(up);
    return nullptr;
}

GTool* GViewer::getTool() const
{
    if (tool_)
        return tool_;
    GViewer* parent = findParentViewer();
    return parent ? parent->getTool() : nullptr;
}

void GViewer::setTool(GTool* tool)
{
    if (tool == tool_)
        return;
    GSelection* replaced = nullptr;
    if (selection_ && tool && tool->getSelectionMask() != 0 && !(selection_->getKind() & tool->getSelectionMask())) {
        selection_->markReplaced();
        selectionWillChange(selection_);
        selection_->removeAll();
        replaced = selection_;
    }
    if (tool_) {
        tool_->setViewer(nullptr);
        tool_->release();
    }
    tool_ = tool;
    if (replaced) {
        replaced->setNotify(false);
        replaced->release();
        selection_ = nullptr;
    }
    if (tool_) {
        setWantsFocus(true);
        tool_->addRef();
        tool_->setViewer(this);
    }
    if (replaced)
        selection_ = createSelection();
}

GSelection* GViewer::getSelection()
{
    if (!selection_)
        selection_ = createSelection();
    return selection_;
}

void GViewer::setSelection(GSelection* selection)
{
    if (selection == selection_)
        return;
    if (selection_)
        selection_->release();
    selection_ = selection;
}

GSelection* GViewer::createSelection()
{
    return new GSelectionList(this);
}

void GViewer::onFocusGained()
{
    if (context_) {
        context_->activate();
        context_->setFocusViewer(this);
    }
}

GManipulator* GViewer::findManipulator(GTool* tool, const UPoint& point)
{
    // The innermost level first: the child viewer with the fewest ancestors under the point.
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child)) {
        if (!child->isShown() || !child->isTypeOf("GViewer", true))
            continue;
        const URect& frame = child->getFrameRect();
        if (!frame.pointInside(point))
            continue;
        UPoint local(point.x - frame.left, point.y - frame.top);
        auto* nested = static_cast<GViewer*>(child);
        if (GManipulator* found = nested->findManipulator(tool, local))
            return found;
        return tool->createManipulator(nested, local);
    }
    return nullptr;
}

bool GViewer::mouseDown(const UPoint& point)
{
    GTool* tool = getTool();
    if (!tool)
        return false;
    GEditController* controller = getEditController();
    GManipulator* manipulator = findManipulator(tool, point);
    if (!manipulator)
        manipulator = tool->createManipulator(this, point);
    if (!manipulator)
        return false;
    if (context_)
        context_->manipulatorCreated(manipulator);
    bool announce = controller && manipulator->announces();
    if (announce)
        controller->manipulationStateChanged(true);
    bool tracked = manipulator->track();
    if (announce)
        controller->manipulationStateChanged(false);
    UView* targetView = manipulator->getView() ? manipulator->getView() : this;
    bool result = true;
    if (tracked) {
        if (IManipulationFinisher* finisher = manipulator->getFinishHandler()) {
            result = finisher->finish(manipulator);
        } else {
            bool handled = targetView->isTypeOf("GViewer", true) &&
                           static_cast<GViewer*>(targetView)->manipulationFinished(manipulator);
            if (!handled)
                tool->finishManipulation(manipulator);
        }
    }
    IPtr<UView> keep(targetView);
    manipulator->release();
    IPtr<FMessage> finished = IPtr<FMessage>::adopt(new FMessage("ManipulatorFinished"));
    targetView->notify(finished.get());
    return result;
}

} // namespace vorn
