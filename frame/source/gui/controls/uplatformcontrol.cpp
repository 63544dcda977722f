// UPlatformControl: the native control's life with the window, and the forwarding of value,
// text, enabled state, focus, bounds and invalidation to it.
#include "gui/controls/uplatformcontrol.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "base/fstring.h"
#include "gui/os/win/mscontrol.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// Keeps a native control in step with the view that owns it. The attached method creates it from
// the view's window rectangle and gives it the current value; later changes are stored by the base
// class and then passed on, and removed drops the native control. Position changes, whether of the
// view or an ancestor, all end in updateBounds, which works out the rectangle afresh.
FUnknown* createPlatformControlView()
{
    return new UPlatformControl();
}

} // namespace

MetaClass UPlatformControl::metaClass("UPlatformControl", createPlatformControlView, nullptr, &UControl::metaClass);

const FUID& IPlatformControl::iid()
{
    static const FUID id = FUID::fromInts(0x630AA236, 0x7DDB40BC, 0xACF6ABD7, 0x1A4CCE98);
    return id;
}

UPlatformControl::UPlatformControl()
{
    // A parent can move while this control's own frame stays the same, yet its window position
    // changes; ancestorMoved and ancestorSizeChanged then have to place the native control again.
    flags_ |= kWantsAncestorSize | kWantsAncestorMove;
}

UPlatformControl::UPlatformControl(const URect& frame, const ConstString& name, UValue* value, uint32_t style)
    : UControl(frame, name, value, style)
{
    flags_ |= kWantsAncestorSize | kWantsAncestorMove;
}

UPlatformControl::UPlatformControl(const UPlatformControl& other) : UControl(other) {}

IPlatformControl* UPlatformControl::createPlatformControl(const URect& bounds)
{
    return MsControl::createFor(this, bounds);
}

URect UPlatformControl::getWindowBounds() const
{
    UPoint origin(0, 0);
    localToWindow(origin);
    return URect(saturatedRect(origin, getWidth(), getHeight()));
}

void UPlatformControl::updateBounds()
{
    if (platform_)
        platform_->setBounds(getWindowBounds());
}

void UPlatformControl::onChanged(CmObject* changedObject, int32_t message)
{
    // Compared before the base class runs, so the test concerns the value bound when the message
    // arrived.
    const bool fromValue = changedObject && changedObject == static_cast<CmObject*>(value_);
    UControl::onChanged(changedObject, message);
    if (fromValue && platform_)
        platform_->setValue(value_);
}

bool UPlatformControl::invalidRect(const URect& rect)
{
    if (platform_)
        platform_->invalidate(rect);
    return true;
}

bool UPlatformControl::setEnabled(bool enable)
{
    if (enable == isEnabled())
        return true;
    UControl::setEnabled(enable);
    if (platform_)
        platform_->setEnabled(enable);
    return true;
}

void UPlatformControl::onFocusGained()
{
    if (platform_ && value_->isEnabled())
        platform_->setFocus();
}

void UPlatformControl::onFocusLost()
{
    if (platform_)
        platform_->killFocus();
}

void UPlatformControl::setName(const ConstString& name)
{
    UControl::setName(name);
    if (platform_) {
        // Reads name_ after the base call, so the native text is the stored one; the local String
        // keeps the buffer alive during setText.
        String text(name_);
        platform_->setText(text.text16());
    }
}

bool UPlatformControl::ancestorMoved()
{
    updateBounds();
    return UControl::ancestorMoved();
}

bool UPlatformControl::sizeChanged(const URect& previousSize)
{
    updateBounds();
    return UControl::sizeChanged(previousSize);
}

void UPlatformControl::ancestorSizeChanged()
{
    updateBounds();
}

bool UPlatformControl::removed(UView* parent)
{
    platform_ = nullptr;
    return UControl::removed(parent);
}

bool UPlatformControl::attached(UView* parent)
{
    if (!getWindow()) {
        UControl::attached(parent);
        return false;
    }
    // Releases an earlier native control before the new one is made; the assignment below alone
    // would let both exist for a moment.
    platform_ = nullptr;
    // Adopting takes over the reference that createPlatformControl returns, without adding
    // another.
    platform_ = IPtr<IPlatformControl>::adopt(createPlatformControl(getWindowBounds()));
    if (platform_) {
        platform_->setValue(value_);
        if (!isEnabled())
            platform_->setEnabled(false);
    }
    const bool result = UControl::attached(parent);
    return platform_ ? result : false;
}

void UPlatformControl::resizeToFit(int32_t width, int32_t height)
{
    const URect old = getFrameRect();
    URect frame = width != old.getWidth() ? placeWidthByAttachment(*this, width) : old;
    // The sum is formed in 64 bits before it is wrapped: top 10 and height 22 give bottom 32.
    frame.bottom = wrapCoordinate(int64_t(frame.top) + height);
    if (frame.equals(old))
        return;
    if (parent_)
        parent_->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

} // namespace vorn
