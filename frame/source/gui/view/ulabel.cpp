// ULabel: the fixed text of dialogs and panels.
#include "gui/view/ulabel.h"

#include "base/classfactory.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

FUnknown* createLabel() { return static_cast<CmObject*>(new ULabel); }

constexpr uint32_t kAlignTopLeft = 0x11;

} // namespace

MetaClass ULabel::metaClass("ULabel", createLabel, nullptr, &UView::metaClass);

ULabel::ULabel() : ULabel(URect(), ConstString(""), kVisible, kKeepFrame) {}

ULabel::ULabel(const URect& frame, const ConstString& text, uint32_t flags, int32_t option) : UView(frame, text)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    font_ = scheme->getFont(UScheme::kLabelFont);
    font_.setColor(scheme->getColor(UScheme::kLabelColor));
    flags_ = flags;
    if (option == kSizeToText || option == kSizeToTextToo)
        sizeToText();
}

void ULabel::sizeToText()
{
    String text(name_);
    text.toWideString();
    URect bounds;
    measureStringWithFont(font_, text.text16(), bounds);
    const URect& frame = getFrameRect();
    setFrame(URect(frame.left, frame.top, frame.left + bounds.getWidth(), frame.top + bounds.getHeight()), false);
}

bool ULabel::drawContent(const URect&)
{
    String text(name_);
    text.toWideString();
    UDrawPort port(this);
    port.setFont(font_);
    port.drawString(text.text16(), URect(0, 0, getWidth(), getHeight()), kAlignTopLeft, 0);
    return true;
}

} // namespace vorn
