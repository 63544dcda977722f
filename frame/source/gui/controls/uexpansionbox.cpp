// The expansion box: its plus or minus drawing and the skin's view class "ExpansionBox".
#include "gui/controls/uexpansionbox.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

FUnknown* createExpansionBox() { return static_cast<CmObject*>(new UExpansionBox); }

uint32_t switchStyleFor(int32_t boxStyle, uint32_t switchStyle)
{
    const bool fixed = (boxStyle & (UExpansionBox::kAlwaysMinus | UExpansionBox::kAlwaysPlus)) != 0;
    return fixed ? switchStyle : (switchStyle & ~uint32_t(USwitchBase::kKindMask)) | USwitchBase::kOnOff;
}

// "boxStyle": "transparent" or filled, then "plus" or "minus"; "backCol" (filled only) and
// "penCol"; the switch reports at once.
UView* createExpansionBoxView(FTagNode* element, IController* controller)
{
    auto* node = static_cast<FControlNode*>(element);
    const CmArray* kept = node->getKeptAttributes();
    const char* text = getControlAttribute(kept, "boxStyle");
    int32_t boxStyle = std::strstr(text, "transparent") ? UExpansionBox::kTransparent : UExpansionBox::kFilled;
    if (std::strstr(text, "plus"))
        boxStyle |= UExpansionBox::kAlwaysPlus;
    else if (std::strstr(text, "minus"))
        boxStyle |= UExpansionBox::kAlwaysMinus;
    UIWizard* wizard = UIWizard::getGlobal();
    UValue* value = wizard ? wizard->lookupElementValue(node, controller) : nullptr;
    auto* box = new (std::nothrow) UExpansionBox(URect(node->getRect()), value, boxStyle, USwitchBase::kImmediate);
    if (value)
        value->release();
    if (!box)
        return nullptr;
    UColor colour;
    if (!(boxStyle & UExpansionBox::kTransparent) && parseColor(getControlAttribute(kept, "backCol"), colour))
        box->setBackgroundColor(colour);
    if (parseColor(getControlAttribute(kept, "penCol"), colour))
        box->setPenColor(colour);
    return box;
}

[[maybe_unused]] const bool kExpansionBoxRegistered = registerControlClass("ExpansionBox", &createExpansionBoxView);

} // namespace

MetaClass UExpansionBox::metaClass("UExpansionBox", createExpansionBox, nullptr, &USwitchBase::metaClass);

UExpansionBox::UExpansionBox() : USwitchBase(URect(), nullptr, nullptr, USwitchBase::kOnOff) {}

UExpansionBox::UExpansionBox(const URect& frame, UValue* value, int32_t boxStyle, uint32_t switchStyle)
    : USwitchBase(frame, value, nullptr, switchStyleFor(boxStyle, switchStyle)), boxStyle_(boxStyle)
{
}

URect UExpansionBox::getBoxRect() const
{
    URect box(0, 0, kBoxSize, kBoxSize);
    box.centerIn(URect(0, 0, getWidth(), getHeight()));
    if (box.getWidth() % 2 == 0)
        box.right -= 1;
    if (box.getHeight() % 2 == 0)
        box.bottom -= 1;
    return box;
}

bool UExpansionBox::showsMinus() const
{
    if (boxStyle_ & kAlwaysMinus)
        return true;
    if (boxStyle_ & kAlwaysPlus)
        return false;
    return value_->getInt() > value_->getMin();
}

bool UExpansionBox::drawContent(const URect&)
{
    UDrawPort port(this);
    const URect box = getBoxRect();
    if (boxStyle_ & kFilled) {
        port.setBrush(UBrush(background_));
        port.fillRect(box);
        port.setPen(UPen(pen_));
        port.frameRect(box);
    } else {
        getControlScheme(this).drawElement(port, box, UScheme::kFrameRectElement, nullptr);
    }
    port.setPen(UPen(pen_));
    const int32_t g = (box.right - box.left) / 2;
    port.moveTo(UPoint(box.left + 2, box.top + g));
    port.lineTo(UPoint(box.right - 3, box.top + g));
    if (!showsMinus()) {
        port.moveTo(UPoint(box.left + g, box.top + 2));
        port.lineTo(UPoint(box.left + g, box.bottom - 3));
    }
    return true;
}

} // namespace vorn
