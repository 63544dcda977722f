// UBitmapTextDisplay: drawing, fitting and sizing the text with the bitmap font; the rotating
// kind's rendering into its turned bitmap.
#include "gui/controls/ubitmaptextdisplay.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"

#include <new>

namespace vorn {

namespace {

// The bitmap font's margin and drawing mode for display texts.
constexpr int32_t kTextMargin = 4;
constexpr int16_t kTextMode = 0x200;
// Texts shorter than this are never shortened.
constexpr int32_t kShortestFitted = 8;

} // namespace

MetaClass UBitmapTextDisplay::metaClass("UBitmapTextDisplay", nullptr, nullptr, &UTextDisplay::metaClass);
MetaClass UBitmapRotateTextDisplay::metaClass("UBitmapRotateTextDisplay", nullptr, nullptr,
                                              &UBitmapTextDisplay::metaClass);

UBitmapTextDisplay::UBitmapTextDisplay(const URect& frame, uint32_t style, UValue* value, UBitmapFont* font,
                                       const ConstString& text, int32_t valueWidth)
    : UTextDisplay(frame, style, value, text, valueWidth), bitmapFont_(font)
{
    // The font is held through a plain pointer, so this reference is paired by hand with the
    // release in the destructor or in setBitmapFont.
    if (bitmapFont_)
        bitmapFont_->addRef();
    // When the caller passed no value but the base provides one, that value receives the text,
    // because drawing reads its text through getText.
    if (!value && getValue())
        getValue()->setString(String(text).text16(), false);
    // Naming the class fixes which version runs: during construction a virtual call would not
    // reach a derived class either.
    UBitmapTextDisplay::updateSizeFromFrame();
}

UBitmapTextDisplay::UBitmapTextDisplay(const UBitmapTextDisplay& other)
    : UTextDisplay(other), bitmapFont_(other.bitmapFont_)
{
    // The pointer was copied without a reference, and both displays will release it.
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
    // The new font is referenced before the old one is released, so it stays alive even if the old
    // font held the last reference to it.
    if (font)
        font->addRef();
    if (bitmapFont_)
        bitmapFont_->release();
    bitmapFont_ = font;
    changed(kMsgChanged);
}

// Shortens from the middle outwards, one unit per side and step, until the text fits. With 20
// units the first try is 8 units, three dots and the last 8; the next is 7, dots and 7. False
// means that nothing was tried; true does not promise a fit, since the text stays whole when no
// candidate is narrow enough.
bool UBitmapTextDisplay::fitBitmapText(String& text, const URect& rect)
{
    // Length, cuts and widths below all have to count the same 16-bit units, hence the conversion
    // first.
    text.toWideString();
    const int32_t n = text.length();
    if (n < kShortestFitted || !bitmapFont_)
        return false;
    if (bitmapFont_->getTextWidth(text.text16()) <= rect.getWidth())
        return true;
    for (int32_t i = 2; i < n; ++i) {
        const int32_t b = n / 2 - i;
        // Once the head would be shorter than nothing, the dots with at most the last unit have
        // already been tried.
        if (b < 0)
            break;
        // Neither cut falls inside a character (a surrogate pair, a letter and its marks): that
        // character is left out.
        const char16_t* units = text.text16();
        const int32_t tailStart = int32_t(characterBound16(units, size_t(n), size_t(n / 2 + i), true));
        String candidate;
        text.extract(candidate, 0, int32_t(characterBound16(units, size_t(n), size_t(b))));
        candidate.append(ConstString("..."));
        String tail;
        text.extract(tail, tailStart);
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
    // With the hide-inactive style the unit is shown only for an enabled value. It is appended
    // before fitting so that its width is counted and it stays at the kept end of the text.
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
    // The whole area is drawn rather than updateRect, because alignment and shortening depend on
    // the full width.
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
    // Measuring starts from the current frame, and the resulting rectangle becomes the new frame.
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

UBitmapRotateTextDisplay::UBitmapRotateTextDisplay(const URect& frame, uint32_t style, UValue* value,
                                                   UBitmapFont* font, const ConstString& text, int32_t valueWidth)
    : UBitmapTextDisplay(frame, style, value, font, text, valueWidth)
{
}

UBitmapRotateTextDisplay::UBitmapRotateTextDisplay(const UBitmapRotateTextDisplay& other)
    : UBitmapTextDisplay(other), rotated_(other.rotated_)
{
    if (rotated_)
        rotated_->addRef();
}

UBitmapRotateTextDisplay::~UBitmapRotateTextDisplay()
{
    if (rotated_)
        rotated_->release();
}

int16_t UBitmapRotateTextDisplay::bitmapOpacity() const
{
    return hasStyle(kKeepsTransparency) ? 255 : -1;
}

bool UBitmapRotateTextDisplay::attached(UView* parent)
{
    // The turned bitmap is made once, at the first attachment with a non-empty size, and keeps
    // that size afterwards. If it cannot be made, the display draws nothing.
    if (!rotated_ && getWidth() > 0 && getHeight() > 0) {
        rotated_ = new (std::nothrow) UDIBitmap(Point(getWidth(), getHeight()), 32);
        if (rotated_) {
            rotated_->setOpacity(bitmapOpacity());
            render();
        }
    }
    return UBitmapTextDisplay::attached(parent);
}

void UBitmapRotateTextDisplay::onChanged(CmObject* changedObject, int32_t message)
{
    // The picture is renewed before the base reacts, so a redraw it causes already shows the new
    // text.
    if (message == kMsgChanged)
        render();
    UBitmapTextDisplay::onChanged(changedObject, message);
}

void UBitmapRotateTextDisplay::render()
{
    if (!rotated_)
        return;
    const bool sideways = hasStyle(kRotate90) || hasStyle(kRotate270);
    // The text is laid out horizontally before it is turned, so a quarter turn needs the sides
    // swapped: a display 20 wide and 100 high gets a text bitmap of 100 by 20.
    const Point size = sideways ? Point(getHeight(), getWidth()) : Point(getWidth(), getHeight());
    auto text = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(size, 32));
    // On failure the previous picture stays in place.
    if (!text || !text->hasPixels())
        return;
    text->setOpacity(bitmapOpacity());
    {
        // The block ends the port and then the offscreen before the rotation reads the bitmap's
        // pixels.
        auto offscreen = IPtr<UOffscreen>::adopt(new UOffscreen(text, nullptr));
        const URect all(0, 0, size.x, size.y);
        UDrawPort port(nullptr, offscreen, all);
        drawBitmapText(port, all);
    }
    if (hasStyle(kRotate90)) {
        rotated_->rotateLeftFrom(*text);
    } else if (hasStyle(kRotate180)) {
        rotated_->rotateHalfFrom(*text);
    } else if (hasStyle(kRotate270)) {
        rotated_->rotateRightFrom(*text);
    } else {
        // Unturned: a plain copy of every pixel.
        rotated_->rotateFrom(*text, 0.0);
    }
}

bool UBitmapRotateTextDisplay::draw(const URect& updateRect)
{
    // Painting only copies the finished picture at its own size; the text is laid out in render().
    // Without a picture the call still answers true.
    if (!rotated_)
        return true;
    UDrawPort port(this);
    const URect all(0, 0, rotated_->getWidth(), rotated_->getHeight());
    port.drawBitmap(rotated_, all, all, UDrawDevice::kTransferCopy);
    return true;
}

} // namespace vorn
