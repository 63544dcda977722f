// UInformer: placing the message by its flags, the pop-up form, the timer and the one current
// informer.
#include "gui/shell/uinformer.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/ubitmapfill.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

UInformer* gCurrent = nullptr;

constexpr uint32_t kPopupStyle = 0x4000000;
constexpr float kPopupTransparency = 0.8f;
constexpr uint32_t kAttachLeftTopRight = 0x700;
constexpr uint32_t kAttachLeftRightBottom = 0xD00;

// The anchor's rectangle in its window's coordinates.
URect windowRectOf(UView* anchor)
{
    if (anchor->isTypeOf("UWindow", true))
        return URect(0, 0, anchor->getWidth(), anchor->getHeight());
    UPoint origin(0, 0);
    anchor->localToWindow(origin);
    return URect(origin, anchor->getWidth(), anchor->getHeight());
}

} // namespace

MetaClass UInformer::metaClass("UInformer", nullptr, nullptr, &UView::metaClass);

UInformer::UInformer(const char16_t* text, int32_t placement, const UColor& colour)
    : UView(URect(0, 0, 0, 0), ConstString("")), text_(text ? text : u""), placement_(placement)
{
    const bool popup = (placement & kPopup) != 0;
    background_ = new UBitmapFill(Point(256, 64), colour, popup ? 1.0f : 0.4f);
    if (UScheme* scheme = UDelegatingScheme::getDefaultScheme())
        font_ = scheme->getFont(5);
    font_.setColor(UColor(int32_t(popup ? 0 : 11)));
}

UInformer::~UInformer()
{
    if (timer_)
        timer_->dispose();
    if (background_)
        background_->release();
    if (gCurrent == this)
        gCurrent = nullptr;
}

UInformer* UInformer::getCurrent()
{
    return gCurrent;
}

void UInformer::showInformer(const char16_t* text, int32_t flags, int32_t intervalMs, const UColor& colour)
{
    UDesktop* desktop = UDesktop::instance();
    showInformer(text, desktop ? desktop->findWindowByType(0) : nullptr, flags, intervalMs, colour);
}

void UInformer::showInformer(const char16_t* text, UView* anchor, int32_t flags, int32_t intervalMs,
                             const UColor& colour)
{
    closeInformer();
    auto* informer = new UInformer(text, flags, colour);
    gCurrent = informer;
    UWindow* window = anchor ? anchor->getWindow() : nullptr;
    if (!window) {
        // Current but not shown: the informer lives until the next one or closeInformer.
        return;
    }
    URect rect = windowRectOf(anchor);
    uint32_t attachment = 0;
    if (flags & kTop) {
        rect.bottom = rect.top + kStripHeight;
        attachment = kAttachLeftTopRight;
    } else if (flags & kBottom) {
        rect.top = rect.bottom - kStripHeight;
        attachment = kAttachLeftRightBottom;
    } else if (flags & kCentered) {
        UDrawPort port(anchor);
        port.setFont(informer->font_);
        const int32_t width = port.getStringWidth(informer->text_.text16()) + kStripHeight;
        URect box(0, 0, width, kStripHeight);
        box.centerIn(rect);
        rect = box;
    }
    if (flags & kPopup) {
        const Point screen = window->clientToScreen(Point(rect.left, rect.top));
        auto* popup = new UPopupWindow(URect(Point(screen.x, screen.y), rect.getWidth(), rect.getHeight()), kPopupStyle,
                                       ConstString(""));
        popup->setOpacity(kPopupTransparency);
        informer->setFrame(URect(0, 0, rect.getWidth(), rect.getHeight()), false);
        popup->addView(informer);
        informer->popup_ = popup;
        popup->show();
    } else {
        informer->setFrame(rect, false);
        informer->setAttachment(attachment);
        window->addView(informer);
    }
    informer->timer_ = new UTimer(informer, 0, intervalMs);
}

void UInformer::closeInformer()
{
    if (UInformer* current = gCurrent)
        current->close();
}

void UInformer::close()
{
    if (gCurrent == this)
        gCurrent = nullptr;
    if (timer_) {
        timer_->dispose();
        timer_ = nullptr;
    }
    if (popup_) {
        UPopupWindow* popup = popup_;
        popup_ = nullptr;
        popup->cancel();
    } else if (UView* parent = getParent()) {
        if (parent->removeView(this))
            release();
    } else {
        release();
    }
}

bool UInformer::drawContent(const URect& rect)
{
    UDrawPort port(this);
    URect bounds;
    getBounds(bounds);
    port.drawBitmap(background_, URect(0, 0, background_->getWidth(), background_->getHeight()), bounds, 0);
    port.setFont(font_);
    port.drawString(text_.text16(), bounds, 0, 5);
    return true;
}

int64_t UInformer::notify(FMessage* message)
{
    if (message && message->isId("Timer")) {
        IPtr<UInformer> keep(this);
        close();
        return 1;
    }
    return UView::notify(message);
}

} // namespace vorn
