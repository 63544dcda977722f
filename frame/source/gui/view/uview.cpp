// UView: construction and destruction, the child tree, attaching to and leaving an open window,
// visibility, names, state bits and coordinate conversions.
#include "gui/view/uview.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/cmstring.h"
#include "collect/fattributevalue.h"
#include "gui/app/udesktop.h"
#include "gui/app/utooltiphandler.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uieventcollection.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/os/win/mstooltip.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {

namespace {

FUnknown* createView()
{
    return new UView();
}

const char* const kTooltipExId = "tipexID";

// Moves the point, its coordinates held at the ends of int32: a skin may place views anywhere.
void shiftPoint(UPoint& p, int64_t dx, int64_t dy)
{
    p.x = saturatedCoordinate(p.x + dx);
    p.y = saturatedCoordinate(p.y + dy);
}

} // namespace

MetaClass UView::metaClass("UView", createView, nullptr, &CmObject::metaClass);

void clipRectTo(Rect& r, const Rect& bounds)
{
    r.left = std::max(r.left, bounds.left);
    r.top = std::max(r.top, bounds.top);
    r.right = std::min(r.right, bounds.right);
    r.bottom = std::min(r.bottom, bounds.bottom);
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
}

UView::UView() = default;

UView::UView(const URect& frame, const ConstString& name)
    : sizeRect_(0, 0, frame.getWidth(), frame.getHeight()), frameRect_(frame), name_(name)
{
}

UView::~UView()
{
    for (UView* child : subViewsSnapshot()) {
        child->parent_ = nullptr;
        child->release();
    }
    subViews_.removeAll();
    releaseDrawDevice();
    if (UDesktop* desktop = UDesktop::peek()) {
        desktop->removeListenerView(this);
        desktop->viewDestroyed(this);
    }
    MsTooltip::viewGone(this, true);
    UToolTipHandler::viewRemoved(this);
    UIEventCollection::viewRemoved(this);
    changed(kMsgDestroyed);
}

UView::UView(const UView& other)
    : CmObject(), FAttributeList(other), flags_(other.flags_), sizeRect_(other.sizeRect_),
      frameRect_(other.frameRect_), name_(other.name_), tooltip_(other.tooltip_)
{
    // The notice lists name the other view's descendants, which the copy does not have.
    remove("AncestorSizeDependents");
    remove("AncestorMoveDependents");
    flags_ &= ~uint32_t(kAncestorSizeRelay | kAncestorMoveRelay);
}

CmObject* UView::clone() const
{
    return new UView(*this);
}

std::vector<UView*> UView::subViewsSnapshot() const
{
    std::vector<UView*> views;
    views.reserve(size_t(subViews_.count()));
    std::unique_ptr<CmIterator> it(subViews_.newIterator());
    while (it && !it->done())
        views.push_back(static_cast<UView*>(it->next()));
    return views;
}

void UView::releaseDrawDevice()
{
    UDrawDevice* device = drawDevice_;
    drawDevice_ = nullptr;
    if (device)
        device->release();
}

// ---- tree

bool UView::addView(UView* view)
{
    return insertView(subViews_.count(), view);
}

bool UView::insertView(int32_t index, UView* view)
{
    // A view already in a tree, or one that would become its own ancestor, is refused.
    if (!view || view == this || view->parent_ || view->containsView(this) || !subViews_.insertAt(index, view))
        return false;
    view->parent_ = this;
    view->updateSizeFromFrame();
    if (isShown() && isAttached()) {
        view->attached(this);
        invalidRect(view->frameRect_);
    }
    return true;
}

bool UView::removeView(UView* view)
{
    if (!view || view->parent_ != this || !subViews_.containsObject(view))
        return false;
    UWindow* window = getWindow();
    bool told = false;
    if (window && window->isOpen() && !window->isClosing()) {
        // Only a view that entered the window (shown) is told that it leaves.
        if (view->isShown()) {
            view->removed(this);
            told = true;
        }
        if (isShown())
            invalidRect(view->frameRect_);
    }
    // A view taken out while its window closes was not told: its ancestor notices go anyway, so
    // that no list keeps a view that is no longer below it.
    if (!told)
        view->dropAncestorNotices();
    subViews_.remove(view);
    view->parent_ = nullptr;
    return true;
}

void UView::removeAllViews()
{
    for (UView* child : subViewsSnapshot()) {
        if (removeView(child))
            child->release();
    }
}

bool UView::containsView(const UView* view) const
{
    if (!view)
        return false;
    for (const UView* p = view->parent_; p; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

void UView::moveToFront(UView* child)
{
    if (child && subViews_.remove(child))
        subViews_.append(child);
}

void UView::moveToBack(UView* child)
{
    if (child && subViews_.remove(child))
        subViews_.prepend(child);
}

UView* UView::getFirstSubView() const
{
    return static_cast<UView*>(subViews_.at(0));
}

UView* UView::getLastSubView() const
{
    return static_cast<UView*>(subViews_.at(subViews_.count() - 1));
}

UView* UView::getNextSubView(const UView* child) const
{
    if (!child || child->parent_ != this)
        return nullptr;
    CmDLinkedListIterator it(&subViews_);
    it.setTo(child);
    if (it.done())
        return nullptr;
    it.next();
    return static_cast<UView*>(it.current());
}

UView* UView::getPreviousSubView(const UView* child) const
{
    if (!child || child->parent_ != this)
        return nullptr;
    CmDLinkedListIterator it(&subViews_);
    it.setTo(child);
    if (it.done())
        return nullptr;
    it.previous();
    return static_cast<UView*>(it.current());
}

int32_t UView::indexOfSubView(const UView* view) const
{
    return view ? subViews_.indexOf(view) : -1;
}

bool UView::isDescendantOf(const UView* view) const
{
    return view && view->containsView(this);
}

int32_t UView::getDepth() const
{
    int32_t depth = 0;
    for (const UView* p = parent_; p; p = p->parent_)
        ++depth;
    return depth;
}

UView* UView::findAncestorOfClass(const char* className) const
{
    if (!className)
        return nullptr;
    for (UView* p = parent_; p; p = p->parent_)
        if (p->isA(className))
            return p;
    return nullptr;
}

UView* UView::findAncestor(CmObjectFilter& filter, bool outermost) const
{
    UView* found = nullptr;
    for (UView* p = parent_; p; p = p->parent_) {
        if (filter.test(p)) {
            found = p;
            if (!outermost)
                break;
        }
    }
    return found;
}

UView* UView::findScrollView() const
{
    int32_t level = 0;
    for (UView* p = parent_; p && level < 3; p = p->parent_, ++level)
        if (p->isTypeOf("UScrollView", true))
            return p;
    return nullptr;
}

// ---- visibility and attachment

bool UView::isShown() const
{
    return isVisible() && parent_ && parent_->isShown();
}

bool UView::isAttached() const
{
    return parent_ && parent_->isAttached();
}

bool UView::isCollectingUpdates() const
{
    return parent_ ? parent_->isCollectingUpdates() : true;
}

bool UView::show()
{
    if (isVisible())
        return true;
    flags_ |= kVisible;
    // Under a hidden parent the view enters the window only when that parent is shown.
    if (isShown() && isAttached())
        attached(parent_);
    invalidateFrame();
    return true;
}

bool UView::hide()
{
    // A tip of the view goes even when the view is hidden already: its tool may still show it.
    MsTooltip::viewGone(this, false);
    UToolTipHandler::viewRemoved(this);
    if (!isVisible())
        return true;
    if (isShown() && isAttached())
        removed(parent_);
    // The parent redraws the area the view covered; the view itself no longer counts as shown.
    flags_ &= ~kVisible;
    invalidateFrame();
    return true;
}

bool UView::setEnabled(bool enable)
{
    if (enable == isEnabled())
        return true;
    invalidateFrame();
    setFlag(kDisabled, !enable);
    return true;
}

bool UView::attached(UView* parent)
{
    for (UView* child : subViewsSnapshot())
        if (child->parent_ == this && child->isShown())
            child->attached(this);
    if (parent)
        registerAncestorNotices();
    return true;
}

bool UView::removed(UView* parent)
{
    MsTooltip::viewGone(this, false);
    UToolTipHandler::viewRemoved(this);
    UWindow* window = getWindow();
    if (window)
        window->forgetView(this);
    else if (UDesktop* desktop = UDesktop::peek())
        desktop->viewDestroyed(this);
    bool windowOpen = window && window->isOpen();
    for (UView* child : subViewsSnapshot())
        if (windowOpen && child->parent_ == this && child->isVisible())
            child->removed(this);
    if (parent)
        unregisterAncestorNotices();
    return true;
}

uint32_t UView::getMouseButtons() const
{
    UWindow* window = getWindow();
    return window ? window->getMouseButtons() : 0;
}

void UView::drawFocus(bool focused)
{
    if (UView* scroll = findAncestorOfClass("UScrollView"))
        scroll->drawFocus(focused);
}

void UView::notifyControlValues(int32_t notify)
{
    for (UView* child : subViewsSnapshot()) {
        if (child->isTypeOf("UControl", true))
            static_cast<UControl*>(child)->getValue()->setNotify(notify != 0);
        else
            child->notifyControlValues(notify);
    }
}

// ---- names and bits

bool UView::hasTooltip() const
{
    return !tooltip_.isEmpty() || !getTooltipExId().isEmpty();
}

void UView::setTooltipExId(const ConstString& text)
{
    String copy(text);
    const char16_t* text16 = copy.text16();
    if (text16 && *text16)
        setString16(kTooltipExId, text16, true);
    else
        remove(kTooltipExId);
}

String UView::getTooltipExId() const
{
    FStringIDAttribute* attribute = find(kTooltipExId);
    if (!attribute)
        return String();
    return String(attribute->getText());
}

void UView::setAttachment(uint16_t bits)
{
    flags_ = (flags_ & ~uint32_t(kAttachAll)) | bits;
}

void UView::setLayoutLocked(bool on, bool deep)
{
    setFlag(kLayoutLocked, on);
    if (!deep)
        return;
    for (UView* child : subViewsSnapshot())
        child->setLayoutLocked(on, true);
}

void UView::setNoRemoteFocus(uint32_t mask, bool on)
{
    if (mask & 1)
        setFlag(kNoRemoteFocus, on);
}

void UView::setHighlight(bool on)
{
    if (on == ((flags_ & kHighlight) != 0))
        return;
    setFlag(kHighlight, on);
    invalidate();
}

void UView::setMouseOver(bool on)
{
    if (on == ((flags_ & kMouseOver) != 0))
        return;
    setFlag(kMouseOver, on);
    invalidateFrame();
}

void UView::setRegistryListener(bool on)
{
    if (on)
        UDesktop::instance()->addListenerView(this);
    else if (UDesktop* desktop = UDesktop::peek())
        desktop->removeListenerView(this);
}

// ---- geometry and devices

void UView::updateSizeFromFrame()
{
    sizeRect_ = URect(0, 0, frameRect_.getWidth(), frameRect_.getHeight());
}

bool UView::hitTest(const UPoint& point) const
{
    return Rect(0, 0, getWidth(), getHeight()).pointInside(point);
}

UWindow* UView::getWindow() const
{
    return parent_ ? parent_->getWindow() : nullptr;
}

void UView::setOwnedDrawDevice(UDrawDevice* device)
{
    if (device)
        device->addRef();
    UDrawDevice* previous = drawDevice_;
    drawDevice_ = device;
    if (previous)
        previous->release();
}

void UView::setDrawDevice(UDrawDevice* device, bool set)
{
    if (set)
        drawDevice_ = device;
    else if (drawDevice_ == device)
        drawDevice_ = nullptr;
}

Point UView::clientOffsetInParent() const
{
    return Point(saturatedCoordinate(int64_t(frameRect_.left) + sizeRect_.left),
                 saturatedCoordinate(int64_t(frameRect_.top) + sizeRect_.top));
}

UDrawDevice* UView::getDrawDevice(UPoint& origin)
{
    if (drawDevice_) {
        drawDevice_->addRef();
        return drawDevice_;
    }
    if (!parent_)
        return nullptr;
    Point offset = clientOffsetInParent();
    shiftPoint(origin, offset.x, offset.y);
    return parent_->getDrawDevice(origin);
}

UPoint& UView::addOffsetToWindow(UPoint& point) const
{
    if (parent_)
        parent_->addOffsetToWindow(point);
    Point offset = clientOffsetInParent();
    shiftPoint(point, offset.x, offset.y);
    return point;
}

// ---- conversions

UPoint& UView::localToWindow(UPoint& p) const
{
    UPoint offset(0, 0);
    addOffsetToWindow(offset);
    shiftPoint(p, offset.x, offset.y);
    return p;
}

UPoint& UView::windowToLocal(UPoint& p) const
{
    UPoint offset(0, 0);
    addOffsetToWindow(offset);
    shiftPoint(p, -int64_t(offset.x), -int64_t(offset.y));
    return p;
}

UPoint& UView::localToScreen(UPoint& p) const
{
    localToWindow(p);
    if (UWindow* window = getWindow())
        p = window->clientToScreen(p);
    return p;
}

UPoint& UView::screenToLocal(UPoint& p) const
{
    UPoint origin(0, 0);
    localToScreen(origin);
    shiftPoint(p, -int64_t(origin.x), -int64_t(origin.y));
    return p;
}

UPoint& UView::localToParent(UPoint& p) const
{
    Point offset = clientOffsetInParent();
    shiftPoint(p, offset.x, offset.y);
    return p;
}

UPoint& UView::parentToLocal(UPoint& p) const
{
    Point offset = clientOffsetInParent();
    shiftPoint(p, -int64_t(offset.x), -int64_t(offset.y));
    return p;
}

UPoint& UView::ownToParent(UPoint& p) const
{
    shiftPoint(p, frameRect_.left, frameRect_.top);
    return p;
}

UPoint& UView::parentToOwn(UPoint& p) const
{
    shiftPoint(p, -int64_t(frameRect_.left), -int64_t(frameRect_.top));
    return p;
}

UPoint& UView::ownToWindow(UPoint& p) const
{
    localToWindow(p);
    shiftPoint(p, -int64_t(sizeRect_.left), -int64_t(sizeRect_.top));
    return p;
}

UPoint& UView::windowToOwn(UPoint& p) const
{
    shiftPoint(p, sizeRect_.left, sizeRect_.top);
    return windowToLocal(p);
}

UPoint& UView::ownToScreen(UPoint& p) const
{
    localToScreen(p);
    shiftPoint(p, -int64_t(sizeRect_.left), -int64_t(sizeRect_.top));
    return p;
}

UPoint& UView::screenToOwn(UPoint& p) const
{
    shiftPoint(p, sizeRect_.left, sizeRect_.top);
    return screenToLocal(p);
}

} // namespace vorn
