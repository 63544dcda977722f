// GViewer: its unit, tool and selection, and the mouse-down protocol.
#include "graphed/gviewer.h"

#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "graphed/geditor.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gdragfeedback.h"
#include "graphed/gtool.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/udrawport.h"
#include "gui/ucrosshair.h"
#include "gui/view/udatapackage.h"
#include "gui/view/udragpack.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

namespace {

// The objects a dragged selection carries: its viewer's drag object, which then replaces the
// pack's list (carried is set); for ranges the objects in its rectangle; else its items.
void collectDraggedObjects(UDragPack* pack, GSelection* selection, std::vector<CmObject*>& objects, bool& carried)
{
    GViewer* source = selection->getViewer();
    // Reset first because callers branch on it even when the vector comes back empty. The vector
    // holds bare pointers, so it is only good while the pack, selection or source viewer keeps
    // those objects alive.
    carried = false;
    if (CmObject* object = source->createDragObject(selection)) {
        auto* list = new UDataPackage();
        list->addObject(object);
        object->release();
        // This swaps the pack's list, and the selection may go with the old one. Nothing after
        // this point may touch the selection, which is why the function returns straight away.
        pack->setObjects(list);
        objects.push_back(object);
        carried = true;
        return;
    }
    URect rect;
    if (selection->getKind() == GSelection::kTimeRanges) {
        // Without a selection rectangle nothing is collected, and the caller sees an empty vector.
        if (source->getSelectionRect(selection, rect))
            source->collectObjectsInRect(rect, objects);
    } else {
        for (int32_t i = 0; i < selection->count(); ++i)
            objects.push_back(selection->at(i));
    }
}

} // namespace

GViewer::GViewer(const URect& frame, const ConstString& name, uint32_t options) : UView(frame, name), options_(options)
{
}

GViewer::~GViewer()
{
    if (crossHair_)
        crossHair_->release();
    if (selection_) {
        // Silenced before the release, so that letting the selection go sends no notices from a
        // viewer that is half torn down.
        selection_->setNotify(false);
        selection_->release();
    }
    if (tool_) {
        // The tool is reference counted and may outlive this viewer, so its pointer back is
        // cleared before the reference is given up.
        tool_->setViewer(nullptr);
        tool_->release();
    }
}

GEditController* GViewer::getEditController() const
{
    return context_ ? context_->getEditController() : nullptr;
}

bool GViewer::dragEnter(const UPoint& point, UDragPack* pack)
{
    if (!pack)
        return false;
    const bool internal = pack->isSource(this);
    // A nested viewer turns away drags that began elsewhere; its own drags pass.
    if (!internal && findParentViewer())
        return false;
    String text;
    URect rect;
    // The text and rectangle are not used here; the two calls only tell whether the pack can be
    // pictured in this viewer. A pack that cannot be pictured may still be accepted below, but
    // then gets no feedback object.
    if (internal || getDragFeedbackText(point, pack, text) || getObjectRect(pack, rect)) {
        if (GEditController* controller = getEditController())
            controller->manipulationStateChanged(true);
        auto* feedback = new GDragFeedback(this, pack);
        feedback->setMovesCrossHair(followsDragWithCrossHair());
        pack->setFeedback(feedback);
        return true;
    }
    return acceptsDrag(point, pack);
}

bool GViewer::acceptsDrag(const UPoint& point, UDragPack* pack)
{
    if (!pack)
        return false;
    if (pack->isSource(this))
        return true;
    CmObject* first = pack->getObject(0);
    if (first && first->isTypeOf("GSelection", true)) {
        auto* selection = static_cast<GSelection*>(first);
        // The selection's viewer is needed to collect the objects, and collectDraggedObjects uses
        // it without a test.
        if (!selection->getViewer())
            return false;
        std::vector<CmObject*> items;
        bool carried = false;
        // Asking can change the pack: when the source viewer supplies a drag object, that object
        // has replaced the selection in the list, and a later call takes the plain object path
        // further down.
        collectDraggedObjects(pack, selection, items, carried);
        if (carried)
            return acceptsDropObject(point, items.front());
        // One acceptable object is enough for the whole drag. A selection that yields no objects
        // is refused, unlike an empty pack, which is accepted below.
        for (CmObject* item : items) {
            if (acceptsDropObject(point, item))
                return true;
        }
        return false;
    }
    const int32_t count = pack->countObjects();
    if (count == 0)
        return true;
    for (int32_t i = count - 1; i >= 0; --i) {
        if (acceptsDropObject(point, pack->getObject(i)))
            return true;
    }
    return false;
}

int32_t GViewer::drop(const UPoint& point, UDragPack* pack)
{
    UController* ui = UController::instance();
    const uint32_t held = ui ? ui->getModifiers() : 0;
    if (GTool* tool = getTool())
        tool->setModifiers(held);
    if (!pack || !pack->isSource(this))
        return 0;
    // Built only to work out where in the dragged object the mouse took hold; it is not attached
    // to the pack.
    GDragFeedback offsets(this, pack);
    // The constraint key is masked out so that it can be combined with a copy key: constraint plus
    // copy leaves just copy, which still counts as a duplicate. Two copy keys together match
    // neither value and give a plain move.
    const uint32_t modifiers = held & ~GSelectTool::getConstraintModifier();
    const uint32_t copy = GSelectTool::getCopyModifier();
    const uint32_t sharedCopy = GSelectTool::getSharedCopyModifier();
    const bool duplicate = modifiers != 0 && (modifiers == copy || modifiers == sharedCopy);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", duplicate ? "Duplicate" : "Move"));
    if (duplicate && modifiers == sharedCopy)
        action->setInt("LightCopy", 1);
    // Both points are shifted from the mouse to the object's corner. With a grab offset of 10, a
    // drag from x 110 to x 150 becomes origin 100 and destination 140, still a distance of 40.
    UPoint origin = pack->getStartLocalPosition();
    UPoint destination = point;
    origin.x -= offsets.getGrabOffset().x;
    destination.x -= offsets.getGrabOffset().x;
    // Without vertical dragging both y values stay at the raw mouse position. With it, only the
    // destination is kept from going above 0.
    if (getOptions() & kVerticalDragging) {
        origin.y -= offsets.getGrabOffset().y;
        destination.y = std::max(0, destination.y - offsets.getGrabOffset().y);
    }
    // The locks come after the offsets, so a locked axis ends up exactly at the adjusted origin
    // and shows no movement.
    if (pack->getFlags() & UDragPack::kVerticalLocked)
        destination.y = origin.y;
    if (pack->getFlags() & UDragPack::kHorizontalLocked)
        destination.x = origin.x;
    URect packSize(pack->getDragRect());
    action->setObject("Origin", new UPoint(origin), true);
    action->setObject("Destination", new UPoint(destination), true);
    // Unlike the two points, this attribute refers to a local variable.
    action->setObject("Pack Size", &packSize, false);
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Interpret"));
    message->setObject("Action", action.get(), false);
    // The viewer sends the action to itself; whoever handles "Interpret" does the actual move or
    // copy.
    const int64_t result = notify(message.get());
    // The attributes are taken off again before packSize goes out of scope, since a receiver may
    // have kept a reference to the action.
    for (const char* name : {"Origin", "Destination", "Pack Size"})
        action->removeAttribute(name);
    if (result <= 0)
        return 0;
    // The result tells the caller what happened: 0 for nothing done, 1 for a move, 2 for a
    // duplicate.
    return duplicate ? 2 : 1;
}

void GViewer::autoScroll(CmObject* object, bool horizontal, bool vertical)
{
    URect rect;
    if (!getObjectRect(object, rect))
        return;
    // Only the top left corner counts: an object whose corner is in view is not scrolled, even if
    // the rest of it is cut off.
    const UPoint p(rect.left, rect.top);
    URect visible;
    if (!getVisibleRect(visible) || visible.pointInside(p))
        return;
    UView* enclosing = findScrollView();
    if (!enclosing)
        return;
    auto* scroll = static_cast<UScrollView*>(enclosing);
    if (horizontal && (p.x < visible.left || p.x >= visible.right) && scroll->getHorizontalValue()) {
        // Leaves a margin of 20 before the object, so a left edge at 500 scrolls to 480. The
        // subtraction runs in 64 bits because a coordinate near the lower limit would overflow in
        // 32.
        scroll->setHorizontalPosition(saturatedCoordinate(int64_t(p.x) - 20));
        // The controller is told only when the horizontal position was set; vertical scrolling
        // sends no such message.
        if (GEditController* controller = getEditController()) {
            IPtr<FMessage> suspend = IPtr<FMessage>::adopt(new FMessage("SuspendAutoScroll"));
            controller->notify(suspend.get());
        }
    }
    if (vertical && (p.y < visible.top || p.y >= visible.bottom) && scroll->getVerticalValue())
        scroll->setVerticalPosition(saturatedCoordinate(int64_t(p.y) - 20));
}

bool GViewer::expandDraggedSelection(UDragPack* pack)
{
    // The viewer's own drags keep their selection, and packs flagged as external are left as they
    // are.
    if (!pack || pack->isSource(this) || (pack->getFlags() & UDragPack::kExternal))
        return false;
    CmObject* first = pack->getObject(0);
    if (!first || !first->isTypeOf("GSelection", true))
        return false;
    auto* selection = static_cast<GSelection*>(first);
    if (selection->isEmpty() || !selection->getViewer())
        return false;
    // The selection goes with the pack's list that is replaced: it is held until its objects are
    // taken.
    IPtr<GSelection> holder(selection);
    std::vector<CmObject*> objects;
    bool carried = false;
    collectDraggedObjects(pack, selection, objects, carried);
    // With carried set, collectDraggedObjects has already put a new list into the pack, so only
    // the other case needs one. True means that the pack's list was replaced.
    if (!carried) {
        auto* list = new UDataPackage();
        for (CmObject* object : objects)
            list->addObject(object);
        pack->setObjects(list);
    }
    return true;
}

bool GViewer::isFocusViewer() const
{
    GViewer* focus = context_ ? context_->getFocusViewer() : nullptr;
    // With no context, or while no viewer has the focus, every viewer counts as the focus viewer.
    return !focus || focus == this;
}

bool GViewer::keyDown(const UKeyCode& key)
{
    // The tool's modifiers are updated before the base class sees the key, and the key is passed
    // on in either case.
    modifierKeyChanged(key, true);
    return UView::keyDown(key);
}

bool GViewer::keyUp(const UKeyCode& key)
{
    modifierKeyChanged(key, false);
    return UView::keyUp(key);
}

void GViewer::modifierKeyChanged(const UKeyCode& key, bool down)
{
    if (key.character != 0)
        return;
    uint32_t bit = 0;
    if (key.type == UKeyType::kShiftKey)
        bit = UModifier::kShift;
    else if (key.type == UKeyType::kControlKey)
        bit = UModifier::kCtrl;
    else if (key.type == UKeyType::kAltKey)
        bit = UModifier::kAlt;
    GTool* tool = getTool();
    UWindow* window = getWindow();
    if (!bit || !tool || !window || !window->isActive())
        return;
    const uint32_t modifiers = tool->getModifiers();
    // Stops when the tool already has this state, as with the repeats of a held key: Shift
    // reported down again while its bit is set changes nothing and causes no mouse move.
    if (((modifiers & bit) != 0) == down)
        return;
    tool->setModifiers(down ? (modifiers | bit) : (modifiers & ~bit));
    UPoint mouse;
    URect visible;
    // A mouse move is replayed at the resting position, so hover and cross-hair follow the new
    // modifier without the mouse having to move.
    if (getMousePosition(mouse) && getVisibleRect(visible) && visible.pointInside(mouse))
        mouseMoved(mouse);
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
    // A viewer without its own tool borrows that of the nearest viewer above it, which in turn may
    // ask further up.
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
    // The selection is replaced only if its kind shares no bit with the new tool's mask. A mask of
    // 0, or no new tool, leaves it in place.
    if (selection_ && tool && tool->getSelectionMask() != 0 && !(selection_->getKind() & tool->getSelectionMask())) {
        selection_->markReplaced();
        // Announced and emptied while the old tool is still set, so listeners see the change
        // before the tools are swapped.
        selectionWillChange(selection_);
        selection_->removeAll();
        replaced = selection_;
    }
    if (tool_) {
        // The next cross-hair takes the new tool's lines.
        if (tool_->wantsCrossHair() && !showsCrossHair_ && crossHair_) {
            // startCrossHair hands options over only when it creates a cursor, so the old one must
            // go for other lines to appear. A cross-hair the viewer itself shows is spared, as its
            // options do not come from the tool.
            endCrossHair();
            crossHair_->release();
            crossHair_ = nullptr;
        }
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
    // Made last, when getTool already returns the new tool.
    if (replaced)
        selection_ = createSelection();
}

GSelection* GViewer::getSelection()
{
    // Created on first use. The viewer keeps the reference; callers that hold on to the selection
    // need their own.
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
    // No reference is added, so the viewer takes over the caller's and releases it later.
    selection_ = selection;
}

GSelection* GViewer::createSelection()
{
    return new GSelectionList(this);
}

void GViewer::onFocusGained()
{
    if (context_) {
        // The context is activated before this viewer is entered as its focus viewer.
        context_->activate();
        context_->setFocusViewer(this);
    }
}

GManipulator* GViewer::findManipulator(GTool* tool, const UPoint& point)
{
    // The innermost level first: the child viewer with the fewest ancestors under the point.
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child)) {
        // Only direct subviews are looked at; a viewer inside some other kind of view is not found
        // from here.
        if (!child->isShown() || !child->isTypeOf("GViewer", true))
            continue;
        const URect& frame = child->getFrameRect();
        if (!frame.pointInside(point))
            continue;
        // Frames are in the parent's coordinates: a point at (130, 50) over a child placed at
        // (100, 20) becomes (30, 30).
        UPoint local(point.x - frame.left, point.y - frame.top);
        auto* nested = static_cast<GViewer*>(child);
        // The recursion runs before the child itself is asked, so the deepest viewer gets the
        // first chance and a null result passes the question outwards. The first child hit
        // decides; its siblings are not tried.
        if (GManipulator* found = nested->findManipulator(tool, local))
            return found;
        return tool->createManipulator(nested, local);
    }
    return nullptr;
}

bool GViewer::mouseDown(const UPoint& point)
{
    // Held for the gesture: a tool chosen meanwhile makes the viewer let this one go, and the
    // gesture still ends with the tool that began it.
    IPtr<GTool> tool(getTool());
    if (!tool)
        return false;
    GEditController* controller = getEditController();
    GManipulator* manipulator = findManipulator(tool.get(), point);
    if (!manipulator)
        manipulator = tool->createManipulator(this, point);
    if (!manipulator)
        return false;
    if (context_)
        context_->manipulatorCreated(manipulator);
    // Kept in a variable so that the start and end notices stay paired, whatever tracking does to
    // the manipulator.
    bool announce = controller && manipulator->announces();
    if (announce)
        controller->manipulationStateChanged(true);
    bool tracked = manipulator->track();
    if (announce)
        controller->manipulationStateChanged(false);
    // The manipulator may belong to a nested viewer, which then receives the finishing calls
    // instead of this one.
    UView* targetView = manipulator->getView() ? manipulator->getView() : this;
    bool result = true;
    if (tracked) {
        // A finish handler takes precedence and decides the return value. Otherwise the target
        // viewer is offered the result first, and the tool finishes what it does not handle.
        if (IManipulationFinisher* finisher = manipulator->getFinishHandler()) {
            result = finisher->finish(manipulator);
        } else {
            bool handled = targetView->isTypeOf("GViewer", true) &&
                           static_cast<GViewer*>(targetView)->manipulationFinished(manipulator);
            if (!handled)
                tool->finishManipulation(manipulator);
        }
    }
    // Held before the manipulator is released, because the view still has to receive the message
    // below. That message is sent after an abandoned gesture too.
    IPtr<UView> keep(targetView);
    manipulator->release();
    IPtr<FMessage> finished = IPtr<FMessage>::adopt(new FMessage("ManipulatorFinished"));
    targetView->notify(finished.get());
    return result;
}

void GViewer::setShowsCrossHair(bool shows, uint32_t options)
{
    showsCrossHair_ = shows;
    crossHairOptions_ = options;
    // Switching on only stores the settings; the cross-hair itself appears with the next mouse
    // move.
    if (!shows)
        endCrossHair();
}

bool GViewer::isCrossHairEnabled() { return CrossHairSettings::global().enabled; }

bool GViewer::wantsCrossHair() const
{
    GTool* tool = getTool();
    return showsCrossHair_ || (tool && tool->wantsCrossHair());
}

void GViewer::startCrossHair(const UPoint& point, uint32_t options, bool mirrored)
{
    // Only the outermost viewer has a cross-hair, so nested ones do not draw a second.
    if (findParentViewer())
        return;
    if (!crossHair_)
        crossHair_ = new UCrossHairCursor(this, options);
    crossHair_->moveTo(point);
    crossHair_->show();
    // A mirrored call stays in this viewer; otherwise the context is told, so that its other
    // viewers can follow.
    if (!mirrored && context_)
        context_->startCrossHairs(point, this);
}

bool GViewer::snapCrossHair(UPoint& point, CmObject* context, bool mirrored)
{
    snapPoint(point, context);
    return true;
}

void GViewer::moveCrossHair(const UPoint& point, bool mirrored)
{
    if (!isCrossHairShown())
        return;
    UPoint snapped(point);
    // Snapping works on a copy. The context below gets the unsnapped point, which leaves snapping
    // to each receiver.
    snapCrossHair(snapped, nullptr, mirrored);
    crossHair_->moveTo(snapped);
    if (!mirrored && context_)
        context_->moveCrossHairs(point, this);
}

void GViewer::endCrossHair(bool mirrored)
{
    if (crossHair_)
        crossHair_->hide();
    if (!mirrored && context_)
        context_->removeCrossHairs(this);
}

bool GViewer::isCrossHairShown() const { return crossHair_ && crossHair_->isShown(); }

bool GViewer::getCrossHairPosition(UPoint& point) const
{
    if (!isCrossHairShown())
        return false;
    point = crossHair_->getPosition();
    return true;
}

bool GViewer::mouseMoved(const UPoint& point)
{
    GTool* tool = getTool();
    // Nested viewers leave hovering to the outermost one, which knows the point in its own
    // coordinates.
    if (tool && !findParentViewer())
        tool->hover(point, true);
    // Tested on each move, so a changed tool or global setting takes effect as soon as the mouse
    // moves.
    if (wantsCrossHair() && isCrossHairEnabled())
        startCrossHair(point, crossHairOptions());
    else
        endCrossHair();
    return UView::mouseMoved(point);
}

uint32_t GViewer::crossHairOptions() const
{
    // The viewer's own options win over the tool's. With no tool the result is 0, which suppresses
    // neither line.
    if (showsCrossHair_)
        return crossHairOptions_;
    GTool* tool = getTool();
    return (tool && !tool->getHorizontalLine() ? UCrossHairCursor::kNoHorizontal : 0u) |
           (tool && !tool->getVerticalLine() ? UCrossHairCursor::kNoVertical : 0u);
}

bool GViewer::mouseEntered(const UPoint& point)
{
    if (findParentViewer())
        return false;
    GTool* tool = getTool();
    if (!tool)
        return true;
    UController* ui = UController::instance();
    // Read afresh, since keys may have changed while the mouse was elsewhere and mouseExited sets
    // the modifiers to 0.
    tool->setModifiers(ui ? ui->getModifiers() : 0);
    if (UCursor* cursor = tool->getCursor(point))
        setCursor(cursor);
    return true;
}

bool GViewer::mouseExited(const UPoint& point)
{
    endCrossHair();
    if (findParentViewer())
        return true;
    if (GTool* tool = getTool()) {
        // Modifiers and the temporary cross-hair are cleared before the final hover call, so the
        // tool handles the leave in its neutral state.
        tool->setModifiers(0);
        tool->setTemporaryCrossHair(false);
        tool->hover(point, false);
        resetCursor();
    }
    return UView::mouseExited(point);
}

bool GViewer::drawSubViews(const URect& rect)
{
    // The subviews are drawn first so that the cross-hair lies on top of them.
    const bool result = UView::drawSubViews(rect);
    if (crossHair_) {
        UDrawPort port(this);
        crossHair_->draw(port, rect);
    }
    return result;
}

} // namespace vorn
