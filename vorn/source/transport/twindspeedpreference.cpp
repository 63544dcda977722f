// The wind speed preference page and its registration.
#include "transport/twindspeedpreference.h"

#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uvaluebox.h"
#include "gui/graphics/urect.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"
#include "transport/transportdevice.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Builds the transport preferences: one check box per entry of kSwitches, which reads and writes
// the transport device directly, and a page for the wind speed. The page edits four values of its
// own. loadFrom fills them from the device when the editor is created, and applyTo writes them
// back on applyEdit. store and restore exchange the same settings with an attribute set, which
// storeToDefaults and loadFromDefaults keep in the default pool. The two radio values must stay
// opposite, so changes to them go through choose.
const UTranslatedString kTransportFolder("Transport");
const UTranslatedString kTitle("Wind Speed Options");
const UTranslatedString kAdjustTitle("Adjust to Zoom");
const UTranslatedString kFixedTitle("Fixed");
const UTranslatedString kSpeedTitle("Speed Factor");
const UTranslatedString kFastTitle("Fast Wind Factor");
constexpr const char* kEntry = "WindSpeedOptions";
constexpr int32_t kDefaultFactor = 4;
constexpr int32_t kMinFactor = 2;
constexpr int32_t kMaxFactor = 50;
constexpr int32_t kRow = 22;
constexpr int32_t kBoxWidth = 30;

// A factor as the boxes show it, rounded. It is held in the boxes' range before the rounding,
// so that a damaged stored value cannot wrap; one that is no number gives the default.
int32_t boxFactor(double factor)
{
    // Tested first because a NaN passes through std::clamp unchanged, and rounding it to an
    // integer has no defined result.
    if (std::isnan(factor))
        return kDefaultFactor;
    // 3.6 gives 4, 0.0 gives 2 and 1e12 gives 50.
    return int32_t(std::lround(std::clamp(factor, double(kMinFactor), double(kMaxFactor))));
}

bool registerAtStart()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        addTransportPreferences(*manager);
    // Also true when there is no manager yet and nothing was added.
    return true;
}

const OneTimeProcedure gStart(true, &registerAtStart, "TWindspeedPreference", 50);

// A radio button at the left edge of the frame: fitted to its title while attached to the left,
// it keeps that edge, so that the choices line up one below the other.
UPlatformRadioButton* leftRadioButton(const URect& frame, UValue* value, const UTranslatedString& title)
{
    auto* button = new UPlatformRadioButton(frame, value, ConstString(""));
    button->setAttachment(UView::kAttachLeft | UView::kAttachTop);
    button->setName(ConstString(title.text()));
    return button;
}

// The process-wide switches of the transport device on the page "Transport".
struct Switch
{
    const char16_t* title;
    // The key the preference is bound under, kept apart from the title: the third entry is titled
    // "Punch Out" but bound as "Punchout". Correcting the spelling here would change the binding.
    const char* key;
    bool (*get)();
    void (*set)(bool);
};
const Switch kSwitches[] = {
    {u"Return to Start Position on Stop", "Return to Start Position on Stop", &TransportDevice::isReturnToStartOnStop,
     &TransportDevice::setReturnToStartOnStop},
    {u"Deactivate Punch In on Stop", "Deactivate Punch In on Stop", &TransportDevice::isDeactivatePunchInOnStop,
     &TransportDevice::setDeactivatePunchInOnStop},
    {u"Stop after Automatic Punch Out", "Stop after Automatic Punchout", &TransportDevice::isStopAfterAutoPunchOut,
     &TransportDevice::setStopAfterAutoPunchOut},
    {u"Stop playback while winding", "Stop playback while winding", &TransportDevice::isStopPlaybackWhileWinding,
     &TransportDevice::setStopPlaybackWhileWinding},
};

} // namespace

// Only the two radio values report to the page, since each change must move the other one. The
// factors need no controller, as they are simply read when the page is applied or stored.
TWindspeedPreference::TWindspeedPreference()
    : adjust_(IPtr<UValue>::adopt(new UIntValue(0, 1))), fixed_(IPtr<UValue>::adopt(new UIntValue(0, 1))),
      speed_(IPtr<UValue>::adopt(new UIntValue(kMinFactor, kMaxFactor))),
      fast_(IPtr<UValue>::adopt(new UIntValue(kMinFactor, kMaxFactor)))
{
    setTitle(kTitle.text());
    for (UValue* value : {adjust_.get(), fixed_.get()})
        value->setController(this, 0, false);
    resetToDefault();
}

// Takes the page out as controller, so that a radio value still held elsewhere does not report to
// a destroyed page.
TWindspeedPreference::~TWindspeedPreference()
{
    for (UValue* value : {adjust_.get(), fixed_.get()})
        value->setController(nullptr, 0, false);
}

// Sets both radio values together so that exactly one of them is 1. The speed factor counts only
// in fixed mode and is disabled otherwise; the fast factor applies in both modes and stays
// enabled.
void TWindspeedPreference::choose(bool adjustToZoom)
{
    adjust_->setInt(adjustToZoom ? 1 : 0);
    fixed_->setInt(adjustToZoom ? 0 : 1);
    speed_->enable(!adjustToZoom);
}

// Either button can report, and the two tests mirror each other: fixed_ going to 1 calls
// choose(false), which sets adjust_ to 0 and enables the speed box.
void TWindspeedPreference::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == adjust_.get())
        choose(adjust_->getInt() != 0);
    else if (changedObject == fixed_.get())
        choose(fixed_->getInt() == 0);
}

void TWindspeedPreference::loadFrom(const TransportDevice& device)
{
    // Mode 1 is zoom; any other mode is shown as fixed.
    const bool adjust = device.getWindMode() == 1;
    choose(adjust);
    // In zoom mode the box shows the default 4 instead of the device's fixed speed.
    speed_->setInt(adjust ? kDefaultFactor : boxFactor(device.getFixWindSpeed()));
    fast_->setInt(boxFactor(device.getFastWindFactor()));
}

void TWindspeedPreference::applyTo(TransportDevice& device) const
{
    if (adjust_->getInt()) {
        device.setWindMode(1);
    } else {
        device.setWindMode(0);
        // Written in fixed mode only, so applying the zoom mode does not overwrite the device's
        // fixed speed with the box's value.
        device.setFixWindSpeed(speed_->getInt());
    }
    device.setFastWindFactor(fast_->getInt());
}

UView* TWindspeedPreference::createEditor(const URect& rect)
{
    // Has to come before edited_ is set: from then on store takes the page's values, which must by
    // then match the device.
    if (TransportDevice* device = TransportDevice::instance())
        loadFrom(*device);
    // Four rows of 22 make the frame 88 high. Each control ends 2 short of its row, so the second
    // button runs from 22 to 42.
    auto* frame = new UView(URect(rect.left, rect.top, rect.left + 240, rect.top + 4 * kRow), ConstString());
    frame->addView(leftRadioButton(URect(0, 0, 200, kRow - 2), adjust_.get(), kAdjustTitle));
    frame->addView(leftRadioButton(URect(0, kRow, 200, 2 * kRow - 2), fixed_.get(), kFixedTitle));
    frame->addView(new UValueBox(URect(0, 2 * kRow, 200, 3 * kRow - 2), 0, speed_.get(), ConstString(kSpeedTitle.text()), kBoxWidth));
    frame->addView(new UValueBox(URect(0, 3 * kRow, 200, 4 * kRow - 2), 0, fast_.get(), ConstString(kFastTitle.text()), kBoxWidth));
    edited_ = true;
    return frame;
}

void TWindspeedPreference::applyEdit()
{
    if (TransportDevice* device = TransportDevice::instance())
        applyTo(*device);
}

// Changes the page's values only; the device keeps its settings until applyEdit.
void TWindspeedPreference::resetToDefault()
{
    choose(true);
    speed_->setInt(kDefaultFactor);
    fast_->setInt(kDefaultFactor);
}

bool TWindspeedPreference::store(FAttributes& attributes) const
{
    TransportDevice* device = TransportDevice::instance();
    // Once an editor was created, or without a device, the page's values count. Otherwise the
    // device is the source, and its factors are written as doubles without rounding: 3.5 stays
    // 3.5, where the page would hold 4.
    if (edited_ || !device) {
        attributes.setInt(ConstString("Mode"), adjust_->getInt() ? 1 : 0);
        attributes.setInt(ConstString("FixSpeed"), speed_->getInt());
        attributes.setInt(ConstString("FastWindFactor"), fast_->getInt());
    } else {
        attributes.setInt(ConstString("Mode"), device->getWindMode());
        attributes.setFloat(ConstString("FixSpeed"), device->getFixWindSpeed());
        attributes.setFloat(ConstString("FastWindFactor"), device->getFastWindFactor());
    }
    return true;
}

bool TWindspeedPreference::restore(const FAttributes& attributes)
{
    const bool adjust = attributes.getIntValue(ConstString("Mode")) != 0;
    choose(adjust);
    // Factors may be stored as integers or as doubles.
    const double fix = attributes.getDoubleValue(ConstString("FixSpeed"));
    const double fast = attributes.getDoubleValue(ConstString("FastWindFactor"));
    speed_->setInt(adjust ? kDefaultFactor : boxFactor(fix));
    // A fast factor of 0 or less, or one that is no number, leaves the current value. Any positive
    // one is brought into range, so 1.0 becomes 2 and 60.0 becomes 50.
    if (fast > 0.0)
        fast_->setInt(boxFactor(fast));
    return true;
}

void TWindspeedPreference::storeToDefaults()
{
    FDefaults* section = FDefaultPool::instance().getSection(kEntry, 0, true);
    if (!section)
        return;
    auto* attributes = new FAttributes();
    store(*attributes);
    section->setObject("Attributes", attributes);
}

void TWindspeedPreference::loadFromDefaults()
{
    FDefaults* section = FDefaultPool::instance().getSection(kEntry, 0, false);
    // Requested by class name, which the cast below relies on.
    CmObject* stored = section ? section->getObject("Attributes", "FAttributes") : nullptr;
    if (!stored)
        return;
    restore(*static_cast<FAttributes*>(stored));
    // restore fills only the page's values, so they still have to be passed on to the device.
    applyEdit();
}

bool addTransportPreferences(GPreferenceManager& manager)
{
    // The null entry ends the path.
    const char16_t* path[] = {kTransportFolder.text(), nullptr};
    bool added = false;
    for (const Switch& entry : kSwitches) {
        // Captures a copy of the entry, so the handler does not depend on the loop's reference
        // when it is called later.
        auto handler = [entry](UValue* value, int32_t reason) {
            // For this reason the device's state goes into the check box; for other reasons the
            // check box is written to the device.
            if (reason == GPreferenceValue::kShowSetting)
                value->setInt(entry.get() ? 1 : 0);
            else
                entry.set(value->getInt() != 0);
        };
        auto* preference = new GPreferenceValue(GPreferenceValue::kCheckBox,
                                                UTranslator::translateText(entry.title), handler, 0, nullptr);
        preference->bind("Transport", entry.key);
        // The call stands left of the ||, because with added first, the first success would keep
        // the later preferences from being added.
        added = manager.addPreference(preference, path, nullptr, false) || added;
    }
    // Same order as above, so the page is added whatever happened to the switches; true when at
    // least one preference was accepted.
    return manager.addPreference(new TWindspeedPreference(), path, nullptr, false) || added;
}

} // namespace vorn
