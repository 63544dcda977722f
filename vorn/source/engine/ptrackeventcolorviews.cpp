// PTrackEventColorField: the track colour pop-up, its skin style words and its own colour.
#include "engine/ptrackeventcolorviews.h"

#include "base/classfactory.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/skin/ftagattributes.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

const StyleEntry kFieldStyles[] = {
    {"invisible-default", int32_t(UOptionMenu::kInvisible)},
    {"invisible-inactive", int32_t(UOptionMenu::kHideFirst)},
    {"popup-only", int32_t(PTrackEventColorField::kPopupOnly)},
    {"no-popup", int32_t(UOptionMenu::kAlwaysNotify)},
    {"no-wheel", int32_t(UColorSetPopup::kWheelNeedsModifier)},
    {"modified-click", int32_t(UColorSetPopup::kClickNeedsModifier)},
    {"gadget", int32_t(UColorSetPopup::kMarker)},
    {nullptr, 0},
};

} // namespace

MetaClass PTrackEventColorField::metaClass("PTrackEventColorField", nullptr, nullptr, &UColorSetPopup::metaClass);

PTrackEventColorField::PTrackEventColorField(MTrackEventColorController* controller, const URect& frame, uint32_t style)
    : UColorSetPopup(controller->getTrackColorSet(), frame, style, controller->getValue("color")),
      controller_(controller)
{
    controller_->addRef();
    setOwnColor(controller_->getShownColor());
}

PTrackEventColorField::PTrackEventColorField(const PTrackEventColorField& other)
    : UColorSetPopup(other), controller_(other.controller_)
{
    controller_->addRef();
}

PTrackEventColorField::~PTrackEventColorField() { controller_->release(); }

uint32_t PTrackEventColorField::parseStyle(const char* words) { return uint32_t(parseFlags(words, kFieldStyles)); }

bool PTrackEventColorField::drawContent(const URect& rect)
{
    if (value_ && value_->isEnabled() && value_->getInt() == -1) {
        const UColor shown = controller_->getShownColor();
        if (getColorIndex() != -1 || getDisplayColor().getRGB() != shown.getRGB())
            setOwnColor(shown);
    }
    if (style_ & kPopupOnly)
        return true;
    return UColorSetPopup::drawContent(rect);
}

} // namespace vorn
