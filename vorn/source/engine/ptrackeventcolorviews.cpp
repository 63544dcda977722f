// PTrackEventColorField, PTrackEventColorTextDisp and PTrackEventColorTextEdit: the track colour
// pop-up with its skin style words and own colour, and the texts that invert on the track's
// colour.
#include "engine/ptrackeventcolorviews.h"

#include "base/classfactory.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/ftagattributes.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// Skin words paired with their style bits; the null entry marks the end. A word need not resemble
// its flag: "no-popup" sets kAlwaysNotify. kPopupOnly is the top bit, so it is negative as
// int32_t, and parseStyle's cast to uint32_t gives 0x80000000 again.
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

// The text black on the controller's light colours, white on dark ones.
void followColor(UTextDisplay& text, const MTrackEventColorController& controller)
{
    // Works on a copy of the text's font, so everything but the colour stays as the text had it.
    UFont font = text.getTextFont();
    font.setColor(UColor(controller.isShownColorLight() ? 0x000000u : 0xFFFFFFu));
    text.setTextFont(font);
    text.invalidate();
}

} // namespace

MetaClass PTrackEventColorField::metaClass("PTrackEventColorField", nullptr, nullptr, &UColorSetPopup::metaClass);

// The base is built before controller_ is set, so its arguments come from the parameter, which
// must not be null.
PTrackEventColorField::PTrackEventColorField(MTrackEventColorController* controller, const URect& frame, uint32_t style)
    : UColorSetPopup(controller->getTrackColorSet(), frame, style, controller->getValue("color")),
      controller_(controller)
{
    controller_->addRef();
    // Gives the pop-up the track's colour from the start; later changes are picked up in
    // drawContent.
    setOwnColor(controller_->getShownColor());
}

// Shares the controller but takes a reference of its own, since every field's destructor releases
// one.
PTrackEventColorField::PTrackEventColorField(const PTrackEventColorField& other)
    : UColorSetPopup(other), controller_(other.controller_)
{
    controller_->addRef();
}

PTrackEventColorField::~PTrackEventColorField() { controller_->release(); }

uint32_t PTrackEventColorField::parseStyle(const char* words) { return uint32_t(parseFlags(words, kFieldStyles)); }

bool PTrackEventColorField::drawContent(const URect& rect)
{
    // Only -1, no entry of the colour set, calls for the controller's colour; with any other
    // index, or a disabled value, the pop-up keeps what it has.
    if (value_ && value_->isEnabled() && value_->getInt() == -1) {
        const UColor shown = controller_->getShownColor();
        // Sets the colour only when something differs, not at every draw. The index is tested too:
        // a pop-up still on entry 4 whose RGB happens to equal the shown colour must go back to
        // -1.
        if (getColorIndex() != -1 || getDisplayColor().getRGB() != shown.getRGB())
            setOwnColor(shown);
    }
    // Tested after the update above, so a field that draws nothing still holds the current colour.
    if (style_ & kPopupOnly)
        return true;
    return UColorSetPopup::drawContent(rect);
}

MetaClass PTrackEventColorTextDisp::metaClass("PTrackEventColorTextDisp", nullptr, nullptr, &UTextDisplay::metaClass);

// Two values are in play: the one passed to the base supplies the text, the controller's "color"
// value only the text's colour. The font is left alone until that value first announces a change.
PTrackEventColorTextDisp::PTrackEventColorTextDisp(MTrackEventColorController* controller, const URect& frame,
                                                   uint32_t style, UValue* value)
    : UTextDisplay(frame, style, value, ConstString(""), -1), controller_(controller),
      colorValue_(controller->getValue("color"))
{
    controller_->addRef();
    FObject::addDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
}

PTrackEventColorTextDisp::PTrackEventColorTextDisp(const PTrackEventColorTextDisp& other)
    : UTextDisplay(other), controller_(other.controller_), colorValue_(other.colorValue_)
{
    controller_->addRef();
    // Dependents are registered by object, so the copy must register itself to hear of colour
    // changes.
    FObject::addDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
}

PTrackEventColorTextDisp::~PTrackEventColorTextDisp()
{
    // Done while the controller is still held: the colour value came from it, and this object has
    // no reference of its own to that value.
    FObject::removeDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
    controller_->release();
}

void PTrackEventColorTextDisp::onChanged(CmObject* changedObject, int32_t message)
{
    // Messages from other objects, such as the text's own value, belong to the base; those of the
    // colour value never reach it.
    if (changedObject != colorValue_) {
        UTextDisplay::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgChanged && colorValue_->isEnabled())
        followColor(*this, *controller_);
}

MetaClass PTrackEventColorTextEdit::metaClass("PTrackEventColorTextEdit", nullptr, nullptr, &UTextEdit::metaClass);

PTrackEventColorTextEdit::PTrackEventColorTextEdit(MTrackEventColorController* controller, const URect& frame,
                                                   uint32_t style, UValue* value)
    : UTextEdit(frame, style, value, ConstString(""), -1), controller_(controller),
      colorValue_(controller->getValue("color"))
{
    controller_->addRef();
    // Without this onChanged would not hear of the track's colour; the destructor undoes it.
    FObject::addDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
}

PTrackEventColorTextEdit::PTrackEventColorTextEdit(const PTrackEventColorTextEdit& other)
    : UTextEdit(other), controller_(other.controller_), colorValue_(other.colorValue_)
{
    controller_->addRef();
    FObject::addDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
}

PTrackEventColorTextEdit::~PTrackEventColorTextEdit()
{
    // Unregisters before giving up the controller, in the same order as the text display.
    FObject::removeDependent(static_cast<CmObject*>(colorValue_), static_cast<CmObject*>(this));
    controller_->release();
}

void PTrackEventColorTextEdit::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject != colorValue_) {
        UTextEdit::onChanged(changedObject, message);
        return;
    }
    // Other messages of the colour value are dropped, and so is a change while it is disabled.
    if (message == kMsgChanged && colorValue_->isEnabled())
        followColor(*this, *controller_);
}

} // namespace vorn
