// VSTMenuControl, VSTChannelBusMenuControl and VstFxTypeMenu: drawing, the range menu, the
// routing menu with channel selection, and the plug-in type menu.
#include "vstmixer/vstmenucontrol.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/graphics/ubitmap.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/umenuvalue.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstmixerdevice.h"

#include <algorithm>

namespace vorn {

namespace {

// Transfer mode of the background part.
constexpr int16_t kBackgroundMode = 4;

// The value itself, or the target of a value proxy.
UValue* innerValue(UValue* value)
{
    if (value && value->isTypeOf("UValueProxy"))
        return static_cast<UValueProxy*>(value)->getTarget();
    return value;
}

} // namespace

MetaClass VSTMenuControl::metaClass("VSTMenuControl", nullptr, nullptr, &UControl::metaClass);
MetaClass VSTChannelBusMenuControl::metaClass("VSTChannelBusMenuControl", nullptr, nullptr, &VSTMenuControl::metaClass);
MetaClass VstFxTypeMenu::metaClass("VstFxTypeMenu", nullptr, nullptr, &VSTMenuControl::metaClass);

VSTMenuControl::VSTMenuControl(const URect& rect, UValue* value, UBitmap* background, const UPoint& offset,
                               int32_t alignment, int32_t displayWidth)
    : UControl(rect, ConstString(""), value, 0), background_(background), bitmapOffset_(offset),
      textAlignment_(alignment), displayWidth_(displayWidth == -1 ? rect.getWidth() : displayWidth)
{
}

int64_t VSTMenuControl::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 1;
    return UControl::notify(message);
}

void VSTMenuControl::setLabel(const ConstString& text, const URect& rect)
{
    label_ = text;
    labelRect_ = rect;
    hasLabel_ = !label_.isEmpty();
}

void VSTMenuControl::getDisplayText(String& out) const
{
    out.assign8("");
    if (textInvisible_ || (!showAtMinimum_ && value_->getInt() == value_->getMin()))
        return;
    value_->toString(out);
}

bool VSTMenuControl::drawContent(const URect& rect)
{
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    if (background_) {
        const URect source(bitmapOffset_.x, bitmapOffset_.y, bitmapOffset_.x + bounds.getWidth(),
                           bitmapOffset_.y + bounds.getHeight());
        port.drawBitmap(background_, source, bounds, kBackgroundMode);
    }
    port.setFont(textStyle_);
    if (hasLabel_)
        port.drawString(label_.text16(), labelRect_, 0, 0);
    String text;
    getDisplayText(text);
    if (text.isEmpty())
        return true;
    const URect area(0, 0, displayWidth_, getHeight());
    port.fitText(text, area, UDrawPort::kFitAbbreviate);
    port.drawString(text.text16(), area, static_cast<uint32_t>(textAlignment_), 0);
    return true;
}

bool VSTMenuControl::mouseDown(const UPoint& point)
{
    IPtr<VSTMenuControl> keepSelf(this);
    IPtr<UValue> value(value_);
    const int32_t remembered = value->getInt();
    const int32_t minimum = value->getMin();
    const int32_t maximum = std::min(value->getMax(), minimum + UValueMenu::kMaxEntries - 1);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
    value->enableNotify(false);
    for (int32_t n = minimum; n <= maximum; ++n) {
        value->setInt(n);
        String title;
        value->toString(title);
        UCommandMenuItem* item = menu->appendItem(title.text16(), n, nullptr, nullptr,
                                                  UMenuItemFlag::kManualState | UMenuItemFlag::kEnabled);
        if (item)
            item->setFlags(UMenuItemFlag::kChecked, n == remembered);
    }
    value->setInt(remembered);
    value->enableNotify(true);
    UPoint where(0, 0);
    localToScreen(where);
    const int32_t position = menu->popup(where);
    if (position >= 0)
        value->setInt(minimum + position, true);
    else
        value->setInt(remembered);
    return true;
}

UMenuValue* VSTMenuControl::findMenuValue() const
{
    UValue* inner = innerValue(value_);
    return inner && inner->isTypeOf("UMenuValue") ? static_cast<UMenuValue*>(inner) : nullptr;
}

VSTChannelBusMenuControl::VSTChannelBusMenuControl(const URect& rect, UValue* value, UBitmap* background,
                                                   const UPoint& offset, int32_t alignment, int32_t displayWidth)
    : VSTMenuControl(rect, value, background, offset, alignment, displayWidth)
{
    VSTBusValue* bus = findBusValue();
    showAtMinimum_ = !bus || bus->getRoutingKind() != kRoutingSend;
}

VSTBusValue* VSTChannelBusMenuControl::findBusValue() const
{
    UValue* inner = innerValue(value_);
    return inner && inner->isTypeOf("VSTBusValue") ? static_cast<VSTBusValue*>(inner) : nullptr;
}

bool VSTChannelBusMenuControl::mouseDown(const UPoint& point)
{
    IPtr<VSTBusValue> bus(findBusValue());
    if (!bus)
        return VSTMenuControl::mouseDown(point);
    IPtr<VSTChannelBusMenuControl> keepSelf(this);
    IPtr<UValue> value(value_);
    UController* controller = UController::instance();
    const bool ctrl = controller && (controller->getModifiers() & UModifier::kCtrl) != 0;
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!noSelectBus_ && ctrl && mixer) {
        const bool inputSide = bus->getRoutingKind() != kRoutingAudioInput;
        if (VSTChannel* channel = mixer->findChannelOnBus(bus->getChosenBus(), inputSide)) {
            if (FMessenger* messenger = FMessenger::instance()) {
                auto* message = new FMessage("Change Selection Channel");
                message->setObject("VSTChannel", channel, false);
                messenger->postMessage(static_cast<CmObject*>(mixer), message, false);
            }
            return true;
        }
    }
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu());
    bus->buildFilteredMenu(*menu, -1, true);
    UPoint where(0, getHeight());
    localToScreen(where);
    int32_t tag = 0;
    if (menu->popup(where, -1, &tag, bus->getInt()) >= 0)
        value->setInt(tag, true);
    return true;
}

VstFxTypeMenu::VstFxTypeMenu(const URect& rect, UValue* value, UBitmap* background, const UPoint& offset,
                             int32_t alignment, int32_t displayWidth)
    : VSTMenuControl(rect, value, background, offset, alignment, displayWidth)
{
}

bool VstFxTypeMenu::mouseDown(const UPoint& point)
{
    if (!value_->isEnabled())
        return true;
    IPtr<UMenuValue> menuValue(findMenuValue());
    if (!menuValue)
        return false;
    IPtr<VstFxTypeMenu> keepSelf(this);
    IPtr<UValue> value(value_);
    menuValue->beforePopup();
    UMenu* menu = menuValue->getMenu();
    if (!menu)
        return true;
    IPtr<UMenu> keepMenu(menu);
    menu->setFlags(UMenuItemFlag::kNoMnemonic, true);
    UPoint where(0, getHeight());
    localToScreen(where);
    int32_t tag = 0;
    if (menu->popup(where, -1, &tag, menuValue->getInt()) >= 0) {
        if (tag > menuValue->getMax())
            menuValue->setMax(tag);
        value->setInt(tag, true);
    }
    menu->removeAll();
    return true;
}

} // namespace vorn
