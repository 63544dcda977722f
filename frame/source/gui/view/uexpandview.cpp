// UExpandView: building and dropping the expansion, its animations, the value, the clicks and
// the group of sections.
#include "gui/view/uexpandview.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"

namespace vorn {

namespace {

// Opens and closes a section by building a child view from a skin template, attaching it and
// growing the section along one axis. Clicks, group calls, value reports and attachment all end in
// setExpanded. With animation, the clock then drives setAnimatedValue step by step, and
// finishCollapse ends a closing. expanded_ is true from the start of an opening until a closing
// has ended. It and animating_ are brought up to date before the value is written, so that a
// report coming back into onChanged finds nothing to do.
FUnknown* createExpandView() { return static_cast<CmObject*>(new UExpandView); }

// Bits of UController::getModifiers(). toggleExpanded tests kCtrl first, so both keys together act
// like Ctrl alone.
constexpr uint32_t kCtrl = 0x4;
constexpr uint32_t kAlt = 0x2;

bool animationsOn()
{
    UController* controller = UController::instance();
    return controller && controller->areAnimationsEnabled();
}

// Walks depth first, so sections nested inside another section's expansion are collected too; the
// view passed in is not.
void collectExpandViews(UView* view, std::vector<UExpandView*>& out)
{
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child)) {
        if (child->isTypeOf("UExpandView", true))
            out.push_back(static_cast<UExpandView*>(child));
        collectExpandViews(child, out);
    }
}

} // namespace

MetaClass UExpandView::metaClass("UExpandView", createExpandView, nullptr, &UView::metaClass);

UExpandView::UExpandView() : UView(URect(), ConstString("")) {}

UExpandView::UExpandView(const URect& frame, int32_t style, const ConstString& title, const ConstString& templateName,
                         FUnknown* provider, UValue* value, const ConstString& secondName)
    : UView(frame, title), style_(style), provider_(provider), templateName_(templateName), secondName_(secondName)
{
    // extentOf picks height or width by style_, which the initializer list has already set: a
    // vertical frame of 200 by 20 gives 20.
    collapsedExtent_ = extentOf(frame);
    if (provider_)
        provider_->addRef();
    value_.bind(value);
    if (style_ & kTitle)
        addView(new ULabel(URect(5, 0, 40, 20), title, kVisible, ULabel::kKeepFrame));
    // Comes last, since building needs provider_ and setExpanded writes the open state into
    // value_.
    if (style_ & kStartExpand)
        setExpanded(true, false);
}

UExpandView::UExpandView(const UExpandView& other)
    : UView(other), IValueAnimationTarget(), style_(other.style_), expanded_(false), collapsedExtent_(other.collapsedExtent_),
      expansion_(other.expansion_), expansionExtent_(other.expansionExtent_), provider_(other.provider_),
      templateName_(other.templateName_), secondName_(other.secondName_)
{
    if (expansion_)
        expansion_->addRef();
    if (provider_)
        provider_->addRef();
    value_.bind(other.value_.get());
}

UExpandView::~UExpandView()
{
    if (expansion_)
        expansion_->release();
    if (provider_)
        provider_->release();
}

// The top or left edge stays and the opposite one moves. With a parent the change goes through its
// setChildFrame, so that the parent can react to it, as this class does for its expansion.
void UExpandView::setOwnExtent(int32_t extent)
{
    URect frame = getFrameRect();
    if (isVertical())
        frame.bottom = frame.top + extent;
    else
        frame.right = frame.left + extent;
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

// Resizes the expansion first, then the section. With collapsedExtent_ 20 and an extent of 60 the
// section becomes 80, or 60 under kOverlap, where the collapsed area is not added.
void UExpandView::setExpansionExtent(int32_t extent)
{
    if (!expansion_)
        return;
    URect frame = expansion_->getFrameRect();
    if (isVertical())
        frame.bottom = frame.top + extent;
    else
        frame.right = frame.left + extent;
    expansion_->setFrame(frame, true);
    setOwnExtent((style_ & kOverlap) ? extent : collapsedExtent_ + extent);
}

void UExpandView::setValueState(bool expanded)
{
    if (!value_)
        return;
    // Dependents told of the change may cause value_ to let go of the value, so a reference is
    // held until setInt returns.
    IPtr<UValue> keep(value_.get());
    value_->setInt(expanded ? 1 : 0, true);
}

bool UExpandView::setExpanded(bool expand, bool allowAnimation)
{
    if (expand == expanded_)
        return true;
    IPtr<UExpandView> keepSelf(this);
    const bool animate = animationsOn() && allowAnimation && !(style_ & kAnimationDeny);
    if (!expand) {
        if (!expansion_)
            return false;
        if (!animate) {
            // A later step must not resize an expansion that finishCollapse has dropped.
            UAnimationService::stop(this);
            finishCollapse();
            return true;
        }
        // The new run starts from the extent shown now, say 70 of 120, so the section does not
        // jump.
        const int32_t current = extentOf(expansion_->getFrameRect());
        // expanded_ stays true until a collapse has ended, so a click during the collapse asks for
        // a collapse once more. That request opens the section again from its present extent.
        const bool reversing = UAnimationService::isRunning(this) && animating_;
        UAnimationService::stop(this);
        // Must precede the write to the value: expanded_ is still true here, and onChanged would
        // otherwise answer the 0 with another collapse.
        animating_ = true;
        if (reversing) {
            setValueState(true);
            UAnimationService::start(this, kExpandAnimation, current, expansionExtent_, kAnimationDuration, this);
        } else {
            setValueState(false);
            UAnimationService::start(this, kCollapseAnimation, current, 0, kAnimationDuration, this);
        }
        return true;
    }

    if (!expansion_ && provider_) {
        UIWizard* wizard = UIWizard::getGlobal();
        IPtr<IController> controller = vorn::queryInterface<IController>(provider_);
        String name(templateName_);
        name.toMultiByte();
        if (wizard && name.text8())
            expansion_ = wizard->createView(name.text8(), controller.get());
    }
    if (!expansion_)
        return false;
    expansionExtent_ = extentOf(expansion_->getFrameRect());
    URect frame = expansion_->getFrameRect();
    // Across the axis the expansion fills the section; along it, it begins after the collapsed
    // area. With collapsedExtent_ 20 and expansionExtent_ 100 it spans 20 to 120. Under kOverlap
    // it keeps its own start.
    if (isVertical()) {
        const int32_t top = (style_ & kOverlap) ? frame.top : collapsedExtent_;
        frame = URect(0, top, getWidth(), top + expansionExtent_);
    } else {
        const int32_t left = (style_ & kOverlap) ? frame.left : collapsedExtent_;
        frame = URect(left, 0, left + expansionExtent_, getHeight());
    }
    expansion_->setFrame(frame, true);
    if (expansion_->getParent() != this) {
        // This reference goes with the parent link and is released in finishCollapse after
        // removeView. The one behind expansion_ is separate.
        expansion_->addRef();
        addView(expansion_);
    }
    // Set before sizes and value change, because setChildFrame and onChanged both read it.
    expanded_ = true;
    // A section that would open beyond the scroll view around it grows at once and is scrolled
    // into sight: an animation there would run where the user cannot see it.
    const bool clipped = wouldBeClipped();
    if (animate && !clipped) {
        UAnimationService::stop(this);
        animating_ = true;
        setExpansionExtent(0);
        setValueState(true);
        UAnimationService::start(this, kExpandAnimation, 0, expansionExtent_, kAnimationDuration, this);
        return true;
    }
    setOwnExtent((style_ & kOverlap) ? expansionExtent_ : collapsedExtent_ + expansionExtent_);
    invalidate();
    setValueState(true);
    // Done after setOwnExtent, so that the rectangle covers the grown section.
    if (clipped)
        makeRectVisible(URect(0, 0, getWidth(), getHeight()), 0);
    return true;
}

// Works with the extent the section is about to have, since its frame has not grown yet. A section
// already partly scrolled out of sight counts as clipped too, because the whole rectangle must lie
// inside the scroll view.
bool UExpandView::wouldBeClipped() const
{
    const UView* scroll = getParent();
    while (scroll && !scroll->isTypeOf("UScrollView", true))
        scroll = scroll->getParent();
    if (!scroll)
        return false;
    const int32_t extent = (style_ & kOverlap) ? expansionExtent_ : collapsedExtent_ + expansionExtent_;
    UPoint ownTopLeft(0, 0);
    UPoint ownBottomRight = isVertical() ? UPoint(getWidth(), extent) : UPoint(extent, getHeight());
    localToWindow(ownTopLeft);
    localToWindow(ownBottomRight);
    UPoint scrollTopLeft(0, 0);
    UPoint scrollBottomRight(scroll->getWidth(), scroll->getHeight());
    scroll->localToWindow(scrollTopLeft);
    scroll->localToWindow(scrollBottomRight);
    const URect visible(scrollTopLeft.x, scrollTopLeft.y, scrollBottomRight.x, scrollBottomRight.y);
    return !visible.contains(URect(ownTopLeft.x, ownTopLeft.y, ownBottomRight.x, ownBottomRight.y));
}

// The value is truncated. With expansionExtent_ 120 a step of 119.6 gives 119 and the opening goes
// on until 120 arrives, while a closing ends at the first value below 1. False means that the step
// had nothing to act on.
bool UExpandView::setAnimatedValue(int32_t id, double value)
{
    if (!expansion_ || (id == kCollapseAnimation && !expanded_))
        return false;
    IPtr<UExpandView> keepSelf(this);
    const int32_t extent = int32_t(value);
    setExpansionExtent(extent);
    if (id == kCollapseAnimation && extent == 0)
        finishCollapse();
    else if (id == kExpandAnimation && extent == expansionExtent_)
        animating_ = false;
    return true;
}

// Common end of the animated and the immediate collapse. Under kStaticExpand the detached
// expansion is kept for the next opening; otherwise the provider is notified while the view still
// exists, and then it is released.
void UExpandView::finishCollapse()
{
    IPtr<UExpandView> keepSelf(this);
    if (expansion_ && removeView(expansion_))
        expansion_->release();
    if (!(style_ & kStaticExpand) && expansion_) {
        FMessage reset("Reset State");
        reset.setObject("Parent", this, false);
        if (CmObject* provider = toCmObject(provider_))
            provider->notify(&reset);
        expansion_->release();
        expansion_ = nullptr;
    }
    // An animated collapse under kOverlap has left the section at 0, an immediate one at its full
    // extent; both come back to the collapsed extent here.
    setOwnExtent(collapsedExtent_);
    invalidate();
    expanded_ = false;
    animating_ = false;
    // An animated collapse has already written 0 at its start. The immediate one writes it here,
    // after expanded_ is false, so onChanged ignores the report.
    if (value_ && value_->getInt() != 0)
        setValueState(false);
}

// An open expansion that changes its size takes the section along: from 100 to 140 with
// collapsedExtent_ 20, the section goes from 120 to 160. The extent is read back after the base
// call, which may have settled on another frame.
bool UExpandView::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    const bool result = UView::setChildFrame(child, frame, redraw);
    if (child == expansion_ && expanded_ && child->getParent() == this) {
        const int32_t extent = extentOf(child->getFrameRect());
        setOwnExtent((style_ & kOverlap) ? extent : collapsedExtent_ + extent);
    }
    return result;
}

bool UExpandView::mouseDown(const UPoint& point)
{
    IPtr<UExpandView> keepSelf(this);
    if (!UAnimationService::isRunning(this) && UView::mouseDown(point))
        return true;
    UDesktop* desktop = UDesktop::peek();
    UWindow* capture = desktop ? desktop->getCaptureWindow() : nullptr;
    if (capture && capture != getWindow())
        return false;
    const int32_t along = isVertical() ? point.y : point.x;
    // Positions are local, so with collapsedExtent_ 20 a click at 19 toggles and one at 20 does
    // not.
    if ((style_ & kTitleExpand) && along < collapsedExtent_) {
        toggleExpanded(!expanded_);
        return true;
    }
    return false;
}

void UExpandView::toggleExpanded(bool expand)
{
    UController* controller = UController::instance();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    if (modifiers & kCtrl)
        setExpanded(expand, true);
    else if (modifiers & kAlt)
        setAllExpanded(expand);
    else if (expand)
        expandExclusive();
    else
        setExpanded(false, true);
}

// Ancestors are asked by message, so a container becomes a group by its answer and needs no
// particular class.
UView* UExpandView::findExpandGroup() const
{
    for (UView* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        FMessage aware("UExpandViewAware");
        if (ancestor->notify(&aware) == 1)
            return ancestor;
    }
    return nullptr;
}

std::vector<UExpandView*> UExpandView::groupMembers() const
{
    std::vector<UExpandView*> members;
    if (UView* group = findExpandGroup())
        collectExpandViews(group, members);
    // Without a group, or with one section in it, the result is this view alone. Callers can loop
    // without a special case, and hasExpandSiblings sees a size of 1.
    if (members.size() < 2)
        members.assign(1, const_cast<UExpandView*>(this));
    return members;
}

bool UExpandView::hasExpandSiblings() const { return groupMembers().size() > 1; }

void UExpandView::setAllExpanded(bool expand)
{
    IPtr<UExpandView> keepSelf(this);
    for (UExpandView* member : groupMembers()) {
        IPtr<UExpandView> keep(member);
        // Asking a running section to collapse would make setExpanded turn it back to open, so
        // closing passes over those still moving.
        if (expand || !member->isAnimating())
            member->setExpanded(expand, true);
    }
}

void UExpandView::expandExclusive()
{
    IPtr<UExpandView> keepSelf(this);
    setExpanded(true, true);
    for (UExpandView* member : groupMembers()) {
        IPtr<UExpandView> keep(member);
        if (member != this && !member->isAnimating())
            member->setExpanded(false, true);
    }
}

void UExpandView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!value_.takeReport(changedObject, message))
        return;
    // Message 2 can leave value_ empty, so this test has to come before value_ is read.
    if (message != 1)
        return;
    const bool want = value_->getInt() != 0;
    if (want != expanded_ && !animating_)
        setExpanded(want, true);
}

bool UExpandView::attached(UView* parent)
{
    // Animations are off for the whole attach, because reports raised in it can reach onChanged,
    // which asks for an animated change. The previous setting returns at the end.
    UController* controller = UController::instance();
    const bool previous = controller ? controller->setAnimationsEnabled(false) : false;
    const bool result = UView::attached(parent);
    if (value_) {
        IPtr<UValue> keep(value_.get());
        // Takes back the editing mark that removed() left on an open section's value.
        if (value_->isEditing()) {
            value_->setEditing(false);
            value_->reportEdit();
        }
        const bool want = value_->getInt() != 0;
        if (want != expanded_ && !animating_)
            setExpanded(want, false);
    }
    if (controller)
        controller->setAnimationsEnabled(previous);
    return result;
}

bool UExpandView::removed(UView* parent)
{
    UAnimationService::stop(this);
    // onChanged and attached ignore the value while this is set, so it has to be cleared together
    // with the run.
    animating_ = false;
    UWindow* window = getWindow();
    if (value_ && value_->getInt() > 0 && !(window && window->isClosing())) {
        value_->setEditing(true);
        value_->reportEdit();
    }
    return UView::removed(parent);
}

} // namespace vorn
