// PMidiSetupView: the two port menus, the choices kept in their values, and the choice stored
// and connected on "Apply".
#include "devices/pmidisetupview.h"

#include "devices/pmididevice.h"
#include "devices/pport.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "devices/pportvalue.h"
#include "devices/pstudio.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/controls/uoptionmenu.h"
#include "storage/fdefaultpool.h"

#include <string>

namespace vorn {

namespace {

// Stand-ins and ports of other programs are not offered.
constexpr const char* kHiddenClasses = "virtual|proxy";
// Shows a menu for the MIDI device's first input and first output and carries the choice into the
// device's settings. Each menu works on a port value that the view owns and listens to. A change
// reaches onChanged, which announces it and may apply at once; otherwise the "Apply" message does
// so. Applying stores both sides and then has the device reconnect from those settings. The custom
// variant only lays out and labels the same menus anew.
constexpr int32_t kMenuHeight = 20;
constexpr int32_t kMenuWidth = 300;
constexpr int32_t kMenuGap = 3;

// A side's port value that remembers whether the user chose an entry since it was last asked.
class ChoicePortValue : public PPortValue
{
public:
    using PPortValue::PPortValue;
    using PPortValue::setInt;

    // Noted before the change is announced, which may apply the panel at once.
    void setInt(int32_t value, bool asEdit) override
    {
        // Only ever raised here: a later change that is no edit must not wipe out a choice that
        // has not been stored yet.
        chosen_ = chosen_ || asEdit;
        PPortValue::setInt(value, asEdit);
    }
    void editInt(int32_t value) override
    {
        chosen_ = true;
        PPortValue::editInt(value);
    }
    // Whether an entry was chosen since the last call.
    bool takeChoice()
    {
        // Reading also clears, so each choice counts for one store only.
        const bool chosen = chosen_;
        chosen_ = false;
        return chosen;
    }

private:
    bool chosen_ = false;
};

} // namespace

PMidiSetupView::PMidiSetupView(PMidiDevice* device) : UView(URect(0, 0, 400, 350), ConstString()), device_(device)
{
    // Without a device the panel has no menus, and apply returns early as well.
    if (!device_)
        return;
    if (PPort* input = device_->getInput(0)) {
        inputValue_ = makeValue(input, PPortQuery::kInputs, "InputDevice", "InputPort");
        inputMenu_ = new UOptionMenu(URect(0, 0, kMenuWidth, kMenuHeight), 0, inputValue_,
                                     ConstString(UTranslator::translateText(u"MIDI Input")), -1);
        addView(inputMenu_);
    }
    if (PPort* output = device_->getOutput(0)) {
        // Below an input menu the output menu starts at 20 + 3 = 23 and ends at 43; without one it
        // starts at 0.
        const int32_t top = inputMenu_ ? kMenuHeight + kMenuGap : 0;
        outputValue_ = makeValue(output, PPortQuery::kOutputs, "OutputDevice", "OutputPort");
        outputMenu_ = new UOptionMenu(URect(0, top, kMenuWidth, top + kMenuHeight), 0, outputValue_,
                                      ConstString(UTranslator::translateText(u"MIDI Output")), -1);
        addView(outputMenu_);
    }
}

PMidiSetupView::~PMidiSetupView()
{
    for (PPortValue* value : {inputValue_, outputValue_})
        if (value) {
            // The link goes before the reference: another holder may keep the value alive, and it
            // must not report to a view that is gone.
            FObject::removeDependent(static_cast<CmObject*>(value), this);
            value->release();
        }
}

// A live connection wins over the settings, and only the first one is shown. Stored names count
// only while their port is registered; otherwise the result is null.
PPort* PMidiSetupView::shownPeer(PPort* own, const char* deviceKey, const char* portKey) const
{
    if (PPort* peer = own->getConnection(0))
        return peer;
    FDefaults* settings = PStudio::getDeviceSettings(device_->getName(), false);
    std::string device;
    std::string port;
    return settings && settings->getStringUtf8(deviceKey, device) && settings->getStringUtf8(portKey, port)
               ? PPortRegistry::instance().findPeer(*own, device.c_str(), port.c_str())
               : nullptr;
}

PPortValue* PMidiSetupView::makeValue(PPort* own, int16_t direction, const char* deviceKey, const char* portKey)
{
    auto* value = new ChoicePortValue(nullptr, direction, "midi", nullptr);
    value->setExcludedClasses(kHiddenClasses);
    // Selected before the view becomes a dependent, so the initial selection does not reach
    // onChanged and cannot apply a half-built panel.
    value->selectPort(shownPeer(own, deviceKey, portKey));
    value->setTag(direction == PPortQuery::kInputs ? kInputTag : kOutputTag);
    FObject::addDependent(static_cast<CmObject*>(value), this);
    return value;
}

void PMidiSetupView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || (changedObject != inputValue_ && changedObject != outputValue_))
        return UView::onChanged(changedObject, message);
    // The view's own listeners hear of the change before the settings are written. After that only
    // the presence of the controller value matters, not what it holds.
    changed(kMsgChanged);
    if (device_ && device_->getControllerValue("ApplyPortSettings"))
        apply();
}

int64_t PMidiSetupView::notify(FMessage* message)
{
    if (message && message->isId("Apply")) {
        apply();
        return 1;
    }
    return UView::notify(message);
}

// Writes one side's choice as a device name and a port name, or keeps the stored pair. With a
// stored port that is unplugged the menu shows none: applying untouched leaves the names, so the
// device can wait for the port again, while choosing no port overwrites them.
void PMidiSetupView::store(PPortValue* value, const PPort* own, const char* deviceKey, const char* portKey) const
{
    FDefaults* settings = PStudio::getDeviceSettings(device_->getName(), true);
    if (!value || !own || !settings)
        return;
    PPort* port = value->getPort();
    // The menu shows no port for a stored port that is not there (never offered, or unplugged
    // since): a side the user made no choice on since the last apply keeps it.
    const bool chosen = static_cast<ChoicePortValue*>(value)->takeChoice();
    std::string storedDevice;
    std::string storedPort;
    if (!port && !chosen && settings->getStringUtf8(deviceKey, storedDevice) &&
        settings->getStringUtf8(portKey, storedPort) && !PPortValue::namesNoPort(storedDevice.c_str()) &&
        !PPortValue::namesNoPort(storedPort.c_str()) &&
        !PPortRegistry::instance().findPeer(*own, storedDevice.c_str(), storedPort.c_str()))
        return;
    std::string device;
    // A port that cannot name its device is stored with the marker as its device name. One marker
    // in the pair is enough for the device to connect nothing on that side.
    if (!port || !port->getDeviceName(device))
        device = PPortValue::kNotConnected;
    settings->setString8(deviceKey, device.c_str());
    settings->setString8(portKey, port ? port->getName() : PPortValue::kNotConnected);
}

void PMidiSetupView::apply()
{
    if (!device_)
        return;
    // Both sides are stored before reconnect, which reads the settings again. The device drops the
    // old connections by the names it remembered, so overwriting the settings first does no harm.
    store(inputValue_, device_->getInput(0), "InputDevice", "InputPort");
    store(outputValue_, device_->getOutput(0), "OutputDevice", "OutputPort");
    device_->reconnect();
}

// The input comes first and a missing menu leaves no gap, so a position counts shown menus, not
// sides.
std::vector<UOptionMenu*> PMidiSetupView::menus() const
{
    std::vector<UOptionMenu*> shown;
    for (UOptionMenu* menu : {inputMenu_, outputMenu_})
        if (menu)
            shown.push_back(menu);
    return shown;
}

PMidiCustomSetupView::PMidiCustomSetupView(PMidiDevice* device, const std::vector<Caption>& captions, uint32_t style,
                                           int32_t valueWidth)
    : PMidiSetupView(device)
{
    // The base constructor has already built the menus, so here they are only changed. Captions go
    // by position: for a device with just an output, the first caption labels the output menu.
    const std::vector<UOptionMenu*> shown = menus();
    for (size_t i = 0; i < shown.size(); i++) {
        UOptionMenu* menu = shown[i];
        const int32_t top = static_cast<int32_t>(i) * (kMenuHeight + kMenuGap);
        menu->setFrame(URect(0, top, kMenuWidth, top + kMenuHeight), false);
        menu->setStyle(style);
        menu->setValueWidth(valueWidth);
        // Menus beyond the last caption keep the base's labels, and surplus captions are ignored.
        // The caption field becomes the menu's name and the name field its tooltip.
        if (i < captions.size()) {
            menu->setName(ConstString(UTranslator::translateText(captions[i].caption)));
            menu->setTooltip(ConstString(UTranslator::translateText(captions[i].name)));
        }
    }
}

} // namespace vorn
