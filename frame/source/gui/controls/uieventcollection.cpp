// UIEventCollection: the event sets of views, the firing of their actions from the windows'
// mouse events and the switches, and the animation action.
#include "gui/controls/uieventcollection.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/skin/uanimation.h"

namespace vorn {

namespace {

// Set once the collection has gone at exit: views destroyed later have nothing to forget.
bool collectionGone = false;

// The window kind of modal dialogs.
constexpr int32_t kModalDialogKind = 2;

// Skins' mouse actions wait while a modal dialog other than this window is open.
bool isBehindModalDialog(const UWindow* window)
{
    UDesktop* desktop = UDesktop::peek();
    UWindow* modal = desktop ? desktop->findWindowByType(kModalDialogKind) : nullptr;
    return modal && modal != window;
}

} // namespace

// ---- actions

void UIEventHandler::detach()
{
    if (owner_ && owner_->getRunning() == this)
        owner_->clearRunning();
}

UAnimationExecutor::UAnimationExecutor(UAnimation* animation) : animation_(animation)
{
    if (animation_)
        FObject::addDependent(static_cast<IDependent*>(static_cast<CmObject*>(animation_)), this);
}

UAnimationExecutor::~UAnimationExecutor()
{
    if (!animation_)
        return;
    FObject::removeDependent(static_cast<IDependent*>(static_cast<CmObject*>(animation_)), this);
    // Stopped even when it looks stopped: a soft stop leaves it with the clock until its step.
    animation_->stop();
    animation_->release();
}

void UAnimationExecutor::execute()
{
    if (animation_)
        animation_->start();
}

void UAnimationExecutor::cancel(bool interrupt)
{
    if (!animation_)
        return;
    if (interrupt)
        animation_->stop();
    else
        animation_->requestStop();
}

void UAnimationExecutor::onChanged(CmObject* changedObject, int32_t message)
{
    if (!animation_ || changedObject != animation_)
        return;
    animation_->invalidateTarget(false);
    detach();
}

// ---- sets

UIEventSet::~UIEventSet()
{
    for (UIEventHandler*& handler : slots_) {
        if (!handler)
            continue;
        handler->setOwner(nullptr);
        handler->release();
        handler = nullptr;
    }
}

UIEventHandler* UIEventSet::at(int32_t index) const
{
    return index >= 0 && index < int32_t(slots_.size()) ? slots_[size_t(index)] : nullptr;
}

void UIEventSet::store(int32_t index, UIEventHandler* handler)
{
    UIEventHandler*& slot = slots_[size_t(index)];
    if (slot && slot != handler) {
        if (running_ == slot)
            running_ = nullptr;
        slot->setOwner(nullptr);
        slot->release();
    } else if (slot == handler && handler) {
        // The same action again: the slot keeps its one reference.
        handler->release();
    }
    slot = handler;
    if (handler)
        handler->setOwner(this);
}

void UIEventSet::fire(int32_t index)
{
    // The set and the actions are held while they run: an action may change the collection.
    IPtr<UIEventSet> holdSet(this);
    IPtr<UIEventHandler> next(at(index));
    IPtr<UIEventHandler> running(running_);
    if (!next) {
        if (running)
            running->cancel(false);
        return;
    }
    if (running && running != next)
        running->cancel(true);
    running_ = next;
    next->execute();
}

// ---- the collection

UIEventCollection& UIEventCollection::instance()
{
    static UIEventCollection collection;
    return collection;
}

UIEventCollection::~UIEventCollection()
{
    collectionGone = true;
    for (auto& [view, set] : sets_)
        set->release();
}

UIEventSet* UIEventCollection::findSet(const UView* view) const
{
    auto it = sets_.find(view);
    return it == sets_.end() ? nullptr : it->second;
}

void UIEventCollection::setHandler(UView* view, int32_t index, UIEventHandler* handler)
{
    if (!view || index < 0 || index >= kEventCount) {
        if (handler)
            handler->release();
        return;
    }
    UIEventSet* set = findSet(view);
    if (!set) {
        set = new UIEventSet();
        sets_[view] = set;
    }
    set->store(index, handler);
}

bool UIEventCollection::hasEvents(const UView* view) const
{
    return findSet(view) != nullptr;
}

UIEventHandler* UIEventCollection::getHandler(const UView* view, int32_t index) const
{
    UIEventSet* set = findSet(view);
    return set ? set->at(index) : nullptr;
}

bool UIEventCollection::fireEvent(UView* view, int32_t index)
{
    UIEventSet* set = instance().findSet(view);
    if (!set)
        return false;
    set->fire(index);
    return true;
}

void UIEventCollection::mouseMoved(UWindow* window, const UPoint& point)
{
    if (!window || isBehindModalDialog(window))
        return;
    UView* found = window->findViewAt(point, true, nullptr);
    if (!found || !found->isShown() || found == hoveredView_)
        return;
    if (UIEventSet* previous = hoveredSet_) {
        hoveredSet_ = nullptr;
        previous->fire(kMouseOut);
    }
    // Firing may have changed the sets: look the new one up afterwards.
    if (UIEventSet* set = findSet(found)) {
        hoveredSet_ = set;
        set->fire(kMouseOver);
    }
    hoveredView_ = found;
}

UIEventSet* UIEventCollection::findEventSet(UView* parent, const UPoint& point) const
{
    for (UView* child = parent->getFirstSubView(); child; child = parent->getNextSubView(child)) {
        if (!child->isShown() || !child->getFrameRect().pointInside(point))
            continue;
        UPoint inner(point);
        child->parentToLocal(inner);
        if (UIEventSet* found = findEventSet(child, inner))
            return found;
        if (UIEventSet* own = findSet(child))
            return own;
    }
    return nullptr;
}

void UIEventCollection::firePress(UWindow* window, const UPoint& point, int32_t index)
{
    if (!window || isBehindModalDialog(window))
        return;
    if (UIEventSet* set = findEventSet(window, point))
        set->fire(index);
}

void UIEventCollection::mouseDown(UWindow* window, const UPoint& point)
{
    firePress(window, point, kMouseDown);
}

void UIEventCollection::mouseUp(UWindow* window, const UPoint& point)
{
    firePress(window, point, kMouseUp);
}

void UIEventCollection::viewRemoved(const UView* view)
{
    if (collectionGone)
        return;
    UIEventCollection& collection = instance();
    if (view == collection.hoveredView_) {
        collection.hoveredView_ = nullptr;
        collection.hoveredSet_ = nullptr;
    }
    auto it = collection.sets_.find(view);
    if (it == collection.sets_.end())
        return;
    UIEventSet* set = it->second;
    collection.sets_.erase(it);
    if (set == collection.hoveredSet_)
        collection.hoveredSet_ = nullptr;
    set->release();
}

} // namespace vorn
