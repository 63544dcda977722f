// UBitmapTextDisplay: drawing, fitting and sizing the text with the bitmap font.
#include "gui/controls/ubitmaptextdisplay.h"

#include "base/classfactory.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// The bitmap font's margin and drawing mode for display texts.
constexpr int32_t kTextMargin = 4;
constexpr int16_t kTextMode = 0x200;
// Texts shorter than this are never shortened.
constexpr int32_t kShortestFitted = 8;

} // namespace

MetaClass UBitmapTextDisplay::metaClass("UBitmapTextDisplay", nullptr, nullptr, &UTextDisplay::metaClass);

UBitmapTextDisplay::UBitmapTextDisplay(const URect& frame, uint32_t style, UValue* value, UBitmapFont* font,
                                       const ConstString& text, int32_t valueWidth)
    : UTextDisplay(frame, style, value, text, valueWidth), bitmapFont_(font)
{
    if (bitmapFont_)
        bitmapFont_->addRef();
    if (!value && getValue())
        getValue()->setString(String(text).text16(), false);
    UBitmapTextDisplay::updateSizeFromFrame();
}

UBitmapTextDisplay::UBitmapTextDisplay(const UBitmapTextDisplay& other)
    : UTextDisplay(other), bitmapFont_(other.bitmapFont_)
{
    if (bitmapFont_)
        bitmapFont_->addRef();
}

UBitmapTextDisplay::~UBitmapTextDisplay()
{
    if (bitmapFont_)
        bitmapFont_->release();
}

void UBitmapTextDisplay::setBitmapFont(UBitmapFont* font)
{
    if (font == bitmapFont_)
        return;
    if (font)
        font->addRef();
    if (bitmapFont_)
        bitmapFont_->release();
    bitmapFont_ = font;
    changed(kMsgChanged);
}

bool UBitmapTextDisplay::fitBitmapText(String& text, const URect& rect)
{
    text.toWideString();
    const int32_t n = text.length();
    if (n < kShortestFitted || !bitmapFont_)
        return false;
    if (bitmapFont_->getTextWidth(text.text16()) <= rect.getWidth())
        return true;
    for (int32_t i = 2; i < n; ++i) {
        const int32_t b = n / 2 - i;
        if (b < 0)
            break;
        String candidate;
        text.extract(candidate, 0, b);
        candidate.append(ConstString("..."));
        String tail;
        text.extract(tail, n / 2 + i);
        candidate.append(tail);
        candidate.toWideString();
        if (bitmapFont_->getTextWidth(candidate.text16()) < rect.getWidth()) {
            text = candidate;
            break;
        }
    }
    return true;
}

bool UBitmapTextDisplay::drawBitmapText(UDrawPort& port, const URect& rect)
{
    String text;
    getText(text);
    if (hasOwnBackgroundBrush()) {
        port.setBrush(getFieldBrush());
        port.fillRect(rect);
    }
    UValue* value = getValue();
    if (((value && value->isEnabled()) || !hasStyle(kHideInactive)) && !getUnit().isEmpty()) {
        text.append(ConstString(" "));
        text.append(getUnit());
    }
    if (hasStyle(kFitString))
        fitBitmapText(text, rect);
    text.toWideString();
    if (bitmapFont_)
        bitmapFont_->draw(text.text16(), port, rect, getAlignment(), kTextMargin, kTextMode);
    return true;
}

bool UBitmapTextDisplay::draw(const URect& updateRect)
{
    UDrawPort port(this);
    drawBitmapText(port, URect(0, 0, getWidth(), getHeight()));
    return true;
}

void UBitmapTextDisplay::sizeToFit()
{
    if (!bitmapFont_)
        return;
    String text;
    getText(text);
    text.toWideString();
    URect rect(getFrameRect());
    bitmapFont_->measureText(text.text16(), rect, getAlignment());
    if (UView* parent = getParent())
        parent->setChildFrame(this, rect, true);
    else
        setFrame(rect, true);
}

void UBitmapTextDisplay::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    setRects(frame, URect(0, 0, frame.getWidth(), frame.getHeight()));
}

} // namespace vorn
