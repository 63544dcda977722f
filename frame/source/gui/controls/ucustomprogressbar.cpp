// UCustomProgressBar and its pulse animation: a progress bar drawn by the framework itself.
#include "gui/controls/ucustomprogressbar.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/uvalue.h"

#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

FUnknown* createCustomProgressBar() { return static_cast<CmObject*>(new UCustomProgressBar); }

constexpr int32_t kGrooveWidth = 2;

} // namespace

MetaClass UCustomProgressBar::metaClass("UCustomProgressBar", createCustomProgressBar, nullptr, &UControl::metaClass);

UPulseAnimation::UPulseAnimation(UCustomProgressBar* bar) : UAnimation(bar, kPeriod), bar_(bar) {}

bool UPulseAnimation::step()
{
    if (rising_) {
        level_ += step_;
        if (level_ >= 1.0f) {
            level_ = 1.0f;
            rising_ = false;
        }
    } else {
        level_ -= step_;
        if (level_ <= 0.0f) {
            level_ = 0.0f;
            rising_ = true;
        }
    }
    bar_->invalidate();
    if (UWindow* window = bar_->getWindow())
        window->redraw();
    return true;
}

bool UPulseAnimation::draw(UDrawPort& port, const URect& rect)
{
    UDelegatingScheme::getDefaultScheme()->drawProgress(port, rect, level_, true, nullptr);
    return true;
}

UCustomProgressBar::UCustomProgressBar() : UCustomProgressBar(URect(), nullptr, 0) {}

UCustomProgressBar::UCustomProgressBar(const URect& frame, UValue* value, uint32_t style)
    : UControl(frame, ConstString(""), value, style)
{
    setUpAnimation();
}

UCustomProgressBar::UCustomProgressBar(const UCustomProgressBar& other) : UControl(other) { setUpAnimation(); }

UCustomProgressBar::~UCustomProgressBar()
{
    if (animation_) {
        animation_->stop();
        animation_->release();
    }
}

void UCustomProgressBar::setUpAnimation()
{
    if ((style_ & kIndeterminate) && !animation_) {
        animation_ = new UPulseAnimation(this);
        animation_->start();
    } else if (!(style_ & kIndeterminate) && animation_) {
        animation_->stop();
        animation_->release();
        animation_ = nullptr;
    }
}

void UCustomProgressBar::setStyle(uint32_t style)
{
    UControl::setStyle(style);
    setUpAnimation();
    invalidate();
}

URect UCustomProgressBar::getBarRect() const
{
    URect r(0, 0, getWidth(), getHeight());
    if (style_ & kFramed)
        r = URect(r.left + kGrooveWidth, r.top + kGrooveWidth, r.right - kGrooveWidth, r.bottom - kGrooveWidth);
    return r;
}

float UCustomProgressBar::getBarAmount() const
{
    if (value_->getMax() == value_->getMin() || !value_->isEnabled())
        return -1.0f;
    return value_->getNormalized();
}

void UCustomProgressBar::getBarText(String& out) const
{
    out = String();
    float amount = getBarAmount();
    if (std::isnan(amount))
        amount = 0.0f;
    if ((style_ & kNoText) || amount < 0.0f)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d %%", int(amount * 100.0f));
    out = String(text);
}

bool UCustomProgressBar::drawBackground(UDrawPort& port)
{
    if (style_ & kFramed)
        getControlScheme(this).drawGroove(port, URect(0, 0, getWidth(), getHeight()), false);
    return true;
}

bool UCustomProgressBar::drawContent(const URect&)
{
    UDrawPort port(this);
    drawBackground(port);
    const URect bar = getBarRect();
    if (animation_) {
        animation_->draw(port, bar);
        return true;
    }
    UScheme& scheme = getControlScheme(this);
    const float amount = getBarAmount();
    if (amount < 0.0f) {
        scheme.drawProgress(port, bar, -1.0f, false, nullptr);
        return true;
    }
    String text;
    getBarText(text);
    scheme.drawProgress(port, bar, amount, false, text.isEmpty() ? nullptr : text.text16());
    return true;
}

} // namespace vorn
