// UDragPack: setting up a drag, the drag steps over target views (constraints, hand-over, the
// target search, feedback and copy state), leaving and dropping.
#include "gui/view/udragpack.h"

#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/converter.h"
#include "gui/os/win/oledropsource.h"
#include "gui/os/win/udataconverter.h"
#include "gui/view/uscrollview.h"
#include "gui/view/uview.h"

#include <cstdlib>

namespace vorn {

namespace {

// Carries a drag from its start to the drop, with one pack at a time as the current one. A drag
// from inside begins with startDrag; when the platform reports it over a window, enterFromPlatform
// finds the current pack or makes one for outside data. Each dragOver then asks the present target
// again or searches for a new one, and the flags remember acceptance, shown feedback, locked axes
// and copying. A drop hands the data to the accepting target and ends through dragLeave, which
// gives back the reference taken on entry.
UDragPack* gCurrentPack = nullptr;
// Read by startDrag alone, so it holds back the platform's drag image but not the feedback drawn
// in target views.
bool gDragImageSuppressed = false;

// Passes the views that are shown.
class ShownFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override { return static_cast<UView*>(item)->isShown(); }
};

UPoint toLocal(UView* view, const UPoint& screen)
{
    UPoint p(screen);
    view->screenToLocal(p);
    return p;
}

} // namespace

UDragPack::UDragPack(CmObject* object, UView* source, uint16_t options) : scroller_(new UScroller(25))
{
    auto* package = new UDataPackage();
    package->addObject(object);
    // The package keeps its first reference for the pack, which releases it in setObjects or in
    // the destructor.
    objects_ = package;
    begin(source, options);
}

// Takes over the caller's reference to the package, as nothing is added here and the destructor
// releases it.
UDragPack::UDragPack(IDataPackage* objects, UView* source, uint16_t options)
    : objects_(objects), scroller_(new UScroller(25))
{
    begin(source, options);
}

// For data from outside. begin() is not run, so the pack gets no source view, options or start
// position, and updateCopyState treats each accepted step as a copy.
UDragPack::UDragPack(IDataPackage* objects) : objects_(objects), scroller_(new UScroller(20)), flags_(kExternal)
{
    gCurrentPack = this;
}

UDragPack::~UDragPack()
{
    // The pack has to stop being the target's dependent before it goes, or the target's later
    // notices would reach a deleted object.
    setTarget(nullptr);
    if (objects_)
        objects_->release();
    // Leaving and dropping delete the feedback, but not when its target went during the drag.
    // Nothing is left to hide it on then.
    delete feedback_;
    delete modifierCallback_;
    scroller_->release();
    // A newer pack may have become the current one meanwhile and must stay so.
    if (gCurrentPack == this)
        gCurrentPack = nullptr;
}

UDragPack* UDragPack::getCurrent()
{
    return gCurrentPack;
}

void UDragPack::setDragImageSuppressed(bool suppressed)
{
    gDragImageSuppressed = suppressed;
}

bool UDragPack::isDragImageSuppressed()
{
    return gDragImageSuppressed;
}

bool UDragPack::allowsConstrain(UView* view, UDragPack* pack)
{
    if (!view)
        return false;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("AllowDragConstrain"));
    message->setObject("DragPack", pack, false);
    // Only an answer of exactly 1 permits constraining; a view that does not know the message has
    // to answer something else.
    return view->notify(message.get()) == 1;
}

void UDragPack::setOptions(uint16_t options)
{
    if (options & kOptionVertical)
        flags_ |= kVerticalConstraint;
    if (options & kOptionHorizontal)
        flags_ |= kHorizontalConstraint;
    if (options & kOptionConstrainAlways)
        flags_ |= kConstrainAlways;
    if (options & kOptionCopy)
        flags_ |= kCopyAllowed;
}

void UDragPack::begin(UView* source, uint16_t options)
{
    gCurrentPack = this;
    source_ = source;
    setOptions(options);
    startPosition_ = UPoint(UEventLoop::instance().getMousePosition());
    lastPosition_ = startPosition_;
    // The start is kept in the source's own coordinates. If the source scrolls during the drag, a
    // locked axis still runs through the spot that was grabbed.
    startLocal_ = source ? toLocal(source, startPosition_) : startPosition_;
}

// Takes over the caller's reference. That also holds for the package already set, because the old
// reference is released first.
void UDragPack::setObjects(IDataPackage* objects)
{
    if (objects_)
        objects_->release();
    objects_ = objects;
}

void UDragPack::newObjectList()
{
    setObjects(UDataPackage::create());
}

int32_t UDragPack::countObjects() const
{
    return objects_ ? objects_->countObjects() : 0;
}

CmObject* UDragPack::getObject(int32_t index, const char* className) const
{
    CmObject* object = objects_ ? objects_->getObject(index) : nullptr;
    // A type mismatch gives null and does not look further, so the index stays that of the
    // package.
    if (object && className && !object->isTypeOf(className, true))
        return nullptr;
    return object;
}

CmObject* UDragPack::getObjectAs(int32_t index, const char* className) const
{
    CmObject* object = getObject(index);
    if (!object || !className)
        return nullptr;
    if (object->isTypeOf(className, true)) {
        // The caller gets a reference on this path too, as with a converted object, and has to
        // release the result either way. getObject gives none.
        object->addRef();
        return object;
    }
    Converter* registry = Converter::instance();
    FUnknown* made = registry ? registry->convert(object, className) : nullptr;
    if (!made)
        return nullptr;
    CmObject* result = toCmObject(made);
    if (result && result->isTypeOf(className, true))
        return result;
    // The conversion's reference passes to the caller with a fitting result; for any other result
    // it is given back here.
    made->release();
    return nullptr;
}

void UDragPack::setDragRect(const URect& rect)
{
    dragRect_ = rect;
    // With the drag started at (30, 20) in the source and a rectangle whose corner is (10, 5), the
    // offset is (20, 15).
    grabOffset_ = UPoint(startLocal_.x - rect.left, startLocal_.y - rect.top);
}

// The pack does not retain its target but becomes its dependent, so that update() hears when the
// view is destroyed.
void UDragPack::setTarget(UView* view)
{
    if (view == target_)
        return;
    if (target_)
        FObject::removeDependent(target_, this);
    target_ = view;
    if (target_)
        FObject::addDependent(target_, this);
}

void UDragPack::update(FUnknown* changedObject, int32_t message)
{
    if (message == kMsgDestroyed && target_ && changedObject == static_cast<FUnknown*>(target_)) {
        FObject::removeDependent(target_, this);
        target_ = nullptr;
        // A destroyed target can no longer accept anything. It gets no dragLeave, and the next
        // dragOver searches afresh.
        flags_ &= ~kAccepted;
    }
    CmObject::update(changedObject, message);
}

// ---- feedback and modifiers ----

void UDragPack::setFeedback(IDragFeedback* feedback)
{
    // The shown state belongs to the pack and not to one feedback object, so a replacement made
    // during display hides the old one and appears at once.
    if (feedback_ && isFeedbackShown())
        feedback_->hide(this, target_);
    delete feedback_;
    feedback_ = feedback;
    if (feedback_ && isFeedbackShown())
        feedback_->show(this, target_);
}

void UDragPack::removeFeedback()
{
    if (!feedback_)
        return;
    if (isFeedbackShown())
        feedback_->hide(this, target_);
    delete feedback_;
    feedback_ = nullptr;
}

void UDragPack::showFeedback()
{
    if (isFeedbackShown())
        return;
    // The flag is set even without a feedback object; one that is set later is then shown
    // immediately.
    flags_ |= kFeedbackShown;
    if (feedback_)
        feedback_->show(this, target_);
}

void UDragPack::hideFeedback()
{
    if (!isFeedbackShown())
        return;
    flags_ &= ~kFeedbackShown;
    if (feedback_)
        feedback_->hide(this, target_);
}

void UDragPack::setFeedbackVisible(bool show, bool respectScroll)
{
    // With respectScroll, feedback that stays up while scrolling is not switched at all: a request
    // to show only moves it to the last position, and one to hide does nothing.
    if (!respectScroll || !feedback_ || feedback_->hideWhileScrolling()) {
        if (show)
            showFeedback();
        else
            hideFeedback();
    } else if (show) {
        feedback_->move(this, target_, lastPosition_);
    }
}

void UDragPack::setModifierCallback(IModifierCallback* callback)
{
    if (callback == modifierCallback_)
        return;
    // The pack owns the callback, so the caller must not delete it.
    delete modifierCallback_;
    modifierCallback_ = callback;
}

bool UDragPack::isCopyModifier(uint32_t modifiers) const
{
    // Without the copy option neither the callback nor the Alt key can turn the drag into a copy.
    if (!(flags_ & kCopyAllowed))
        return false;
    if (modifierCallback_)
        return modifierCallback_->isCopy(modifiers);
    return (modifiers & UModifier::kAlt) != 0;
}

bool UDragPack::isConstrainModifier(uint32_t modifiers) const
{
    if (modifierCallback_)
        return modifierCallback_->isConstrain(modifiers);
    return (modifiers & UModifier::kCtrl) != 0;
}

uint32_t UDragPack::currentModifiers() const
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : uint32_t(lastModifiers_);
}

// ---- the platform's side ----

UDragPack* UDragPack::enterFromPlatform(IDataPackage* objects, UView* targetRoot)
{
    UDragPack* pack = gCurrentPack;
    if (pack) {
        // A drag that started in the program: the reference is released when the drag leaves.
        pack->addRef();
        pack->setObjects(objects);
    } else {
        // The new pack's first reference stands for the entry, so the release in dragLeave deletes
        // the pack unless something else holds it.
        pack = new UDragPack(objects);
    }
    pack->targetRoot_ = targetRoot;
    return pack;
}

void UDragPack::dragOver(const UPoint& point, int32_t modifiers, bool loop)
{
    IPtr<UDragPack> keep(this);
    // A hand-over request counts only for the step in which a target makes it.
    handOver_ = nullptr;
    if (UController* controller = UController::instance()) {
        if (modifiers == -1)
            controller->refreshModifiers();
        else
            controller->setModifiers(uint32_t(modifiers));
    }
    if (targetRoot_) {
        bool stays = false;
        if (target_) {
            UPoint local = toLocal(target_, point);
            URect visible;
            bool inside = target_->getVisibleRect(visible) && visible.pointInside(local);
            // The target stays only while the point lies in its visible part and its window is the
            // root entered, so a view scrolled out of sight is left.
            stays = inside && static_cast<UView*>(target_->getWindow()) == targetRoot_;
            if (stays)
                stays = stepOverTarget(point, loop);
            else
                leaveTarget(point);
        }
        // This runs in the same step when the target was left, handed over or was destroyed, so
        // the view under the pointer does not wait for the next movement.
        if (!stays)
            searchTarget(point);
    }
    updateCopyState();
}

bool UDragPack::stepOverTarget(const UPoint& point, bool loop)
{
    UView* target = target_;
    UPoint q(point);
    const bool canConstrain = (flags_ & (kVerticalConstraint | kHorizontalConstraint)) != 0;
    // Locking an axis needs a source to measure from, and a view other than the source has to
    // agree to it.
    if (canConstrain && source_ && (target == source_ || allowsConstrain(target, this))) {
        const uint32_t locks = kHorizontalLocked | kVerticalLocked;
        const bool held = isConstrainModifier(currentModifiers());
        if (!(flags_ & kConstrainAlways)) {
            if (!held)
                flags_ &= ~locks;
        } else if ((flags_ & kVerticalConstraint) && (flags_ & kHorizontalConstraint)) {
            // With both directions allowed and constraining always on, the lock is dropped here
            // and chosen again in each step. With a single direction the other axis is simply
            // held.
            flags_ &= ~locks;
        } else if (flags_ & kVerticalConstraint) {
            flags_ |= kHorizontalLocked;
        } else {
            flags_ |= kVerticalLocked;
        }
        if (!(flags_ & locks) && (held || (flags_ & kConstrainAlways))) {
            // The first direction of movement decides; the lock then stays while the key is held.
            UPoint mouse;
            source_->getMousePosition(mouse);
            int32_t dx = mouse.x - startLocal_.x;
            int32_t dy = mouse.y - startLocal_.y;
            // A movement of 12 across and -5 down locks the vertical, so only x follows the mouse.
            // Equal distances lock the horizontal.
            flags_ |= std::abs(dx) > std::abs(dy) ? kVerticalLocked : kHorizontalLocked;
        }
        if (flags_ & locks) {
            UPoint start(startLocal_);
            source_->localToScreen(start);
            if (flags_ & kHorizontalLocked)
                q.x = start.x;
            else
                q.y = start.y;
        }
    }
    bool accepted = target->dragOver(toLocal(target, q), this);
    // The answer is stored before the checks below, as leaveTarget and the search clear or replace
    // it when the target changes.
    flags_ = accepted ? (flags_ | kAccepted) : (flags_ & ~kAccepted);
    if (target_ != target)
        return false; // the target went while it was asked
    if (handOver_) {
        if (handOver_ != target) {
            // handOver_ stays set here, and searchTarget then picks its candidates from it. A
            // target that names itself just goes on.
            leaveTarget(point);
            return false;
        }
        handOver_ = nullptr;
    }
    if (accepted && !isFeedbackShown()) {
        // Showing passes no point along, so the position has to be stored before it.
        lastPosition_ = q;
        showFeedback();
    } else if (accepted && (q.x != lastPosition_.x || q.y != lastPosition_.y)) {
        if (feedback_)
            feedback_->move(this, target, q);
    } else if (!accepted && isFeedbackShown()) {
        hideFeedback();
    }
    lastPosition_ = q;
    if (!(target->getFlags() & kNoAutoScroll))
        autoScroll(target, q, loop, accepted);
    return true;
}

void UDragPack::autoScroll(UView* target, const UPoint& q, bool loop, bool& accepted)
{
    // Scrolling, dragOver and event handling can all remove the view, so it is held until the loop
    // has compared it with target_.
    IPtr<UView> keep(target);
    while (target_ == target && scroller_->track(target)) {
        const bool hides = !feedback_ || feedback_->hideWhileScrolling();
        // Feedback that cannot stay up during a scroll is taken off first and shown again
        // afterwards, so the moved content does not carry its picture along.
        if (accepted && isFeedbackShown() && hides)
            hideFeedback();
        scroller_->scroll();
        if (accepted) {
            if (!hides)
                feedback_->move(this, target, lastPosition_);
            else
                showFeedback();
        } else if (isFeedbackShown()) {
            hideFeedback();
        }
        UController* controller = UController::instance();
        // Without loop one call scrolls a single step. With it, scrolling goes on while a button
        // is down and the mouse rests.
        if (!loop || !controller || controller->getMouseButtons() == 0)
            break;
        Point mouse = UEventLoop::instance().getMousePosition();
        if (mouse.x != q.x || mouse.y != q.y)
            break; // the platform delivers the next step
        // The content has moved beneath the resting mouse, so the same screen point may now be
        // over something with another answer.
        bool again = target->dragOver(toLocal(target, q), this);
        if (target_ != target)
            break;
        if (again != accepted) {
            accepted = again;
            flags_ = accepted ? (flags_ | kAccepted) : (flags_ & ~kAccepted);
            if (accepted)
                showFeedback();
            else
                hideFeedback();
        }
        // One pending event is handled per round, which lets a released button or a repaint
        // through while the loop runs.
        controller->processOne();
    }
}

void UDragPack::leaveTarget(const UPoint& point)
{
    IPtr<UView> target(target_);
    if (target) {
        target->dragLeave(toLocal(target, point), this);
        hideFeedback();
    }
    removeFeedback();
    // The locks go too, so the next view that allows constraining decides the direction anew.
    flags_ &= ~(kAccepted | kHorizontalLocked | kVerticalLocked);
    setTarget(nullptr);
}

void UDragPack::searchTarget(const UPoint& point)
{
    CmArray candidates(0, 10);
    UView* handOver = handOver_;
    if (handOver) {
        // The list is walked from its end, so the named view gets its turn only if the root
        // refuses to be entered.
        candidates.add(handOver);
        candidates.add(targetRoot_);
    } else {
        ShownFilter shown;
        targetRoot_->collectViewsAt(toLocal(targetRoot_, point), candidates, true, &shown);
    }
    lastPosition_ = point;
    handOver_ = nullptr;
    flags_ &= ~kAccepted;
    // The innermost, topmost view first; in the hand-over case the root first.
    for (int32_t i = candidates.count() - 1; i >= 0; --i) {
        auto* view = static_cast<UView*>(candidates.at(i));
        if (!view || !view->isEnabled())
            continue;
        if (tryCandidate(view, point))
            return;
    }
}

bool UDragPack::tryCandidate(UView* view, const UPoint& point)
{
    IPtr<UView> keepView(view);
    // The view becomes the target before it is asked, so that its destruction inside dragEnter
    // reaches update().
    setTarget(view);
    UPoint local = toLocal(view, point);
    if (!view->dragEnter(local, this)) {
        // dragEnter may have changed the target already; only the one set above is taken back.
        if (target_ == view)
            setTarget(nullptr);
        return false;
    }
    bool accepted = target_ == view && view->dragOver(local, this);
    flags_ = accepted ? (flags_ | kAccepted) : (flags_ & ~kAccepted);
    if (accepted && feedback_ && !isFeedbackShown())
        showFeedback();
    // Entering is enough to end the search. A view that refuses in dragOver remains the target,
    // not accepted, and is asked again in the next step.
    return true;
}

void UDragPack::updateCopyState()
{
    if (!isAccepted())
        return;
    // For data from outside, or without a target, an accepted drag counts as a copy whatever keys
    // are held.
    if (!target_ || isExternal()) {
        flags_ |= kCopy;
        return;
    }
    uint32_t modifiers = currentModifiers();
    bool copy = isCopyModifier(modifiers);
    if (copy != isCopy() || int32_t(modifiers) != lastModifiers_) {
        flags_ = copy ? (flags_ | kCopy) : (flags_ & ~kCopy);
        lastModifiers_ = int32_t(modifiers);
        // The position is unchanged; the move only lets the feedback show the new copy state or
        // keys.
        if (feedback_)
            feedback_->move(this, target_, lastPosition_);
    }
}

// Ends one entry made by enterFromPlatform, so each entry needs exactly one dragLeave or drop.
// Without a target the feedback is left to the destructor.
void UDragPack::dragLeave(const UPoint& point)
{
    if (target_) {
        IPtr<UView> target(target_);
        target->dragLeave(toLocal(target, point), this);
        hideFeedback();
        removeFeedback();
        setTarget(nullptr);
    }
    targetRoot_ = nullptr;
    scroller_->reset();
    flags_ &= ~kAccepted;
    // This may delete the pack, so it has to stay the last step. drop() holds a reference of its
    // own to read its members until it returns.
    release();
}

int32_t UDragPack::drop(const UPoint& point, int32_t modifiers)
{
    IPtr<UDragPack> keep(this);
    if (UController* controller = UController::instance()) {
        if (modifiers == -1)
            controller->refreshModifiers();
        else
            controller->setModifiers(uint32_t(modifiers));
    }
    int32_t result = 0;
    if (isAccepted() && target_) {
        IPtr<UView> target(target_);
        // The feedback is taken away before the handler runs, so it does not lie over what the
        // handler draws.
        hideFeedback();
        // A handler that throws still ends the drag here: the pack gives back the reference its
        // entry took and is no longer the current one.
        try {
            result = target->drop(toLocal(target, point), this);
        } catch (...) {
            dragLeave(point);
            throw;
        }
        dropResult_ = result;
        // Only a drop that was taken brings the target's window to the front; a result of 0 leaves
        // the windows as they are.
        if (result != 0)
            if (UWindow* window = target->getWindow())
                window->activate();
    }
    // The target gets a dragLeave after its drop as well, and a drop nobody accepted ends the same
    // way.
    dragLeave(point);
    return result;
}

int32_t UDragPack::startDrag(UBitmap* image, const UPoint* hotSpot)
{
    // A pack for outside data has no source and cannot start a drag of its own, so it answers 0.
    if (!objects_ || !source_)
        return 0;
    IPtr<UDragPack> keep(this);
    // Other programs and other windows read the objects in every form the registry makes of them.
    setObjects(new UDataConverter(objects_, 1));
    if (gDragImageSuppressed) {
        image = nullptr;
        hotSpot = nullptr;
    }
    return startPlatformDrag(source_, objects_, image, hotSpot);
}

} // namespace vorn
