// The channel strip's switches, fader and gain knob: solo-defeat look, talkback latch, remote
// indicator, state-dependent fader handle and modifier-gated gain knob.
#include "vstmixer/vstchannelcontrols.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"

#include <utility>

namespace vorn {

namespace {

// The skin colour of the current skin description; false, out unchanged, without one.
bool skinColor(const char* name, UColor& out)
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    return description && description->getColor(name, out);
}

// Loaded on the first drawing of a remote indicator.
UColor& remotedFillColor()
{
    static UColor colour;
    static bool loaded = false;
    if (!loaded) {
        // Raised whatever skinColor returns, so the lookup runs once per process. If no skin
        // description exists at that moment, the default colour stays, and a skin loaded later
        // does not alter it.
        loaded = true;
        skinColor("VSTChanFillColor", colour);
    }
    return colour;
}

} // namespace

MetaClass VSTSoloControl::metaClass("VSTSoloControl", nullptr, nullptr, &USwitch::metaClass);
MetaClass VstChanRemotedControl::metaClass("VstChanRemotedControl", nullptr, nullptr, &USwitchBase::metaClass);
MetaClass VstChanFaderControl::metaClass("VstChanFaderControl", nullptr, nullptr, &UBitmapSlider::metaClass);

VSTSoloControl::VSTSoloControl(const URect& frame, UValue* value, UValue* soloDefeat, UBitmap* bitmap)
    : USwitch(frame, value, bitmap, kChannelSwitchStyle), soloDefeat_(soloDefeat)
{
    // Registering brings the value's messages to onChanged, which has to learn of its destruction
    // before the pointer goes stale. A null soloDefeat is allowed and leaves the switch without
    // the highlight.
    if (soloDefeat_)
        FObject::addDependent(static_cast<IDependent*>(soloDefeat_), this);
}

VSTSoloControl::VSTSoloControl(const VSTSoloControl& other) : USwitch(other), soloDefeat_(other.soloDefeat_)
{
    // The copy shares the pointer but is a separate dependent, so it registers itself; its
    // destructor then removes exactly this registration.
    if (soloDefeat_)
        FObject::addDependent(static_cast<IDependent*>(soloDefeat_), this);
}

VSTSoloControl::~VSTSoloControl()
{
    if (soloDefeat_)
        FObject::removeDependent(static_cast<IDependent*>(soloDefeat_), this);
}

// Messages from the solo-defeat value end here and do not reach USwitch. On destruction the
// pointer is cleared, so neither drawContent nor the destructor touches the dead value.
void VSTSoloControl::onChanged(CmObject* changedObject, int32_t message)
{
    if (soloDefeat_ && changedObject == soloDefeat_) {
        if (message == kMsgDestroyed) {
            FObject::removeDependent(static_cast<IDependent*>(soloDefeat_), this);
            soloDefeat_ = nullptr;
        }
        return;
    }
    USwitch::onChanged(changedObject, message);
}

bool VSTSoloControl::drawContent(const URect& rect)
{
    // Worked out afresh at each drawing and set before the base draws. Without a solo-defeat value
    // the flag is cleared.
    setFlag(kHighlight, soloDefeat_ && soloDefeat_->getInt() != 0);
    return USwitch::drawContent(rect);
}

VstTalkbackControl::VstTalkbackControl(const URect& frame, UValue* value, UBitmap* bitmap)
    : USwitch(frame, value, bitmap, kChannelSwitchStyle)
{
}

// Records what mouseUp needs to tell a short click from a hold. A press that finds the value at 0
// is armed and timed; one that finds it already on is not armed, so its release switches off
// however short it was.
bool VstTalkbackControl::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    // Read before USwitch::mouseDown runs, since the base may change the value and the test needs
    // the state before the press.
    pressArmed_ = controller && value_->getInt() == 0;
    pressTime_ = pressArmed_ ? controller->getTicks() : 0;
    pressed_ = true;
    pressSerial_ = controller ? controller->getPressSerial() : 0;
    return USwitch::mouseDown(point);
}

// Were holdTime_ 300, an armed press at tick 1000 released at 1200 would leave the talkback on
// (held 200), while a release at 1400 would switch it off (held 400).
bool VstTalkbackControl::mouseUp(const UPoint& point)
{
    UController* controller = UController::instance();
    // A release whose press went to another view or window switches nothing off, also when the
    // release of this one's own last press was lost (its window hidden while it was held).
    const bool ownPress =
        std::exchange(pressed_, false) && (!controller || controller->getPressSerial() == pressSerial_);
    // pressed_ has been cleared by now, so a second release without a new press also takes this
    // path.
    if (!ownPress)
        return USwitch::mouseUp(point);
    // Across the wrap, a press at 0xFFFFFFF0 and a release at 0x10 still give 32 ticks. Without a
    // controller at either end both times are 0, but the press was not armed, so the release
    // switches off.
    const uint32_t now = controller ? controller->getTicks() : 0;
    // Signed differences keep the comparison right across the wrap of the tick count.
    const int32_t held = static_cast<int32_t>(now - pressTime_);
    if ((!pressArmed_ || held > holdTime_) && value_->getInt() != 0)
        value_->setInt(value_->getMin(), true);
    pressArmed_ = false;
    return USwitch::mouseUp(point);
}

VstChanRemotedControl::VstChanRemotedControl(const URect& frame, UValue* value)
    : USwitchBase(frame, value, nullptr, 1)
{
    // If the skin lacks this colour, lineColor_ keeps its initial value.
    skinColor("trackListLine", lineColor_);
}

bool VstChanRemotedControl::drawContent(const URect& rect)
{
    // At 0 nothing is painted and false is returned.
    if (value_->getInt() == 0)
        return false;
    UDrawPort port(this);
    port.setBrush(UBrush(remotedFillColor()));
    port.fillRect(URect(0, 0, getWidth(), getHeight()));
    port.setPen(UPen(lineColor_));
    // Drawn after the fill, which would otherwise cover it. The last column inside the control is
    // width - 1: for a width of 20, x = 19.
    port.moveTo(UPoint(getWidth() - 1, 0));
    port.lineTo(UPoint(getWidth() - 1, getHeight()));
    return true;
}

VstChanFaderControl::VstChanFaderControl(const URect& frame, uint32_t style, UValue* value, UValue* stateValue,
                                         UBitmap* normalHandle, UBitmap* alternateHandle, UBitmap* background,
                                         const UPoint& offset)
    : UBitmapSlider(frame, style, value, normalHandle, background, offset), normalHandle_(normalHandle),
      alternateHandle_(alternateHandle), stateValue_(stateValue)
{
    if (stateValue_)
        FObject::addDependent(static_cast<IDependent*>(stateValue_), this);
    // The base starts with the normal handle, and no change message comes for a state that is
    // already set, so the handle is matched to it here.
    chooseHandle();
}

VstChanFaderControl::VstChanFaderControl(const VstChanFaderControl& other)
    : UBitmapSlider(other), normalHandle_(other.normalHandle_), alternateHandle_(other.alternateHandle_),
      stateValue_(other.stateValue_)
{
    if (stateValue_)
        FObject::addDependent(static_cast<IDependent*>(stateValue_), this);
}

VstChanFaderControl::~VstChanFaderControl()
{
    if (stateValue_)
        FObject::removeDependent(static_cast<IDependent*>(stateValue_), this);
}

// Messages from the state value are handled here alone; everything else goes to the slider. When
// the state value is destroyed, the handle last shown stays.
void VstChanFaderControl::onChanged(CmObject* changedObject, int32_t message)
{
    if (!stateValue_ || changedObject != stateValue_) {
        UBitmapSlider::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgDestroyed) {
        FObject::removeDependent(static_cast<IDependent*>(stateValue_), this);
        stateValue_ = nullptr;
    } else if (message == kMsgChanged) {
        chooseHandle();
    }
}

// A non-zero state picks the alternate handle; zero or no state value picks the normal one.
// Nothing is replaced if the chosen bitmap is null, the slider has no handle, or it already shows
// that one.
void VstChanFaderControl::chooseHandle()
{
    UBitmap* chosen = stateValue_ && stateValue_->getInt() != 0 ? alternateHandle_.get() : normalHandle_.get();
    if (chosen && getHandleBitmap() && chosen != getHandleBitmap())
        replaceHandleBitmap(chosen);
}

VSTInputGain::VSTInputGain(const URect& frame, UValue* value, UBitmap* handle, UBitmap* background,
                           const UPoint& offset)
    : UBitmapKnob(frame, 0, value, handle, background, offset)
{
}

bool VSTInputGain::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    // Any one of the three modifiers is enough. Without one, or without a controller, the press is
    // refused before the knob sees it, so a plain click cannot move the gain.
    if ((modifiers & (UModifier::kShift | UModifier::kAlt | UModifier::kCtrl)) == 0)
        return false;
    return UBitmapKnob::mouseDown(point);
}

} // namespace vorn
