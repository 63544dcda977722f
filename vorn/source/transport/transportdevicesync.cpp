// The transport device's side of synchronisation: the timecode source and machine-control
// devices of the preferences, switching synchronisation on and off, the settings the readers
// use, and a frame rate that a reader detected.
#include "transport/transportdevice.h"

#include "transport/tmclgenerator.h"
#include "transport/tmtcgenerator.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"
#include "transport/tgtransport.h"
#include "transport/tmclgenerator.h"
#include "transport/tmtcgenerator.h"
#include "transport/ttimedomainvalue.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

// Connects the transport to an external timecode source and a machine-control device, both looked
// up by the names in the preferences. Synchronisation is switched by sending messages to these
// devices, and the outcome is kept in the kSyncActive value. Replacing a device or changing the
// frame rate therefore switches synchronisation off first and restores it afterwards if it was on.
// A detected frame rate waits in one atomic field until askFrameRate takes it and puts the
// question to the user. The last methods decide whether the transport or the external machine
// performs the cycle, and step the machine through it.
constexpr const char* kSection = "Transport";
// The frame-rate question stays away for the run once the user ignored it, until the
// synchronisation devices are read again.
bool gIgnoreFrameRate = false;

// The studio's device of the name the preference holds; null when none.
PDeviceNode* deviceOfPreference(const char* key)
{
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
    PStudio* studio = PStudio::instance();
    if (!section || !studio)
        return nullptr;
    const char16_t* name = section->getString(key);
    if (!name || !*name)
        return nullptr;
    return studio->findDeviceByName(String(name).text8());
}

// A null device answers 0, so callers need not check for one. The message is passed by address and
// can carry a reply back, as setSyncActive reads from SyncActivate.
int64_t tell(PDeviceNode* device, FMessage& message)
{
    return device ? device->notify(&message) : 0;
}

// The text with its first "%s" replaced; a translation is never handed to printf.
String withName(const char16_t* text, const String& name)
{
    String result(text);
    const std::u16string whole(result.text16());
    const size_t at = whole.find(u"%s");
    if (at == std::u16string::npos)
        return result;
    // The 2 skips the "%s" itself: "to %s?" with the name "25" gives "to 25?". Later placeholders
    // stay as they are.
    const std::u16string filled = whole.substr(0, at) + name.text16() + whole.substr(at + 2);
    return String(filled.c_str());
}

} // namespace

// A missing section or key leaves the present setting untouched. LockFrames is clamped as whole
// frames and then doubled, so a stored 30 becomes 60 half frames and a stored 500 becomes 200.
void TransportDevice::readSyncSettings()
{
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
    if (!section)
        return;
    // Damaged preferences are held in the ranges the synchronisation dialog edits.
    if (int32_t frames = 0; section->getIntChecked("DropOutFrames", frames))
        dropOutFrames_ = std::clamp(frames, 3, 1000);
    // The lock value is edited from 0 to 200 half frames.
    if (int32_t lock = 0; section->getIntChecked("LockFrames", lock))
        lockFrames_ = std::clamp(lock, 0, 100) * 2;
    if (int32_t milliseconds = 0; section->getIntChecked("InhibitMilliseconds", milliseconds))
        inhibitMilliseconds_ = std::clamp(milliseconds, 0, 2000);
    section->getIntChecked("TimecodeFlags", timecodeFlags_);
    // The global switches of the MIDI clock and timecode generators.
    const struct
    {
        const char* key;
        std::atomic<bool>& flag;
    } switches[] = {{"MTC follows Song", TMtcFlags::followsSong},
                    {"MCL follows Song", TMidiClockFlags::followsSong},
                    {"Use MIDI Clock Start Always", TMidiClockFlags::useStartAlways},
                    {"MCL in Stop", TMidiClockFlags::clockInStop}};
    for (const auto& each : switches) {
        if (int32_t value = 0; section->getIntChecked(each.key, value))
            each.flag.store(value != 0);
    }
}

void TransportDevice::setSyncActive(bool on)
{
    bool state = on;
    if (on) {
        // Without a timecode source nothing can object, and the state stays on.
        if (timecodeSource_) {
            FMessage activate("SyncActivate");
            tell(timecodeSource_, activate);
            if (activate.getInt("SyncNotPossible") >= 1)
                state = false;
        }
        // The machine is activated only once the timecode source has not refused.
        if (state && machineControl_) {
            FMessage activate("TransportActivate");
            tell(machineControl_, activate);
        }
    } else {
        if (running_)
            stop();
        FMessage deactivate("SyncDeactivate");
        tell(timecodeSource_, deactivate);
        FMessage transportOff("TransportDeactivate");
        tell(machineControl_, transportOff);
    }
    // Shows the outcome, not the request: a refused activation leaves the value at 0.
    show(kSyncActive, state ? 1 : 0);
    publishMotion();
}

void TransportDevice::readSyncDevices(bool restart)
{
    // Both states are noted before setSyncActive(false), which stops a running transport and
    // clears kSyncActive.
    const bool wasRunning = running_;
    const bool wasSynchronised = intOf(kSyncActive) != 0;
    gIgnoreFrameRate = false;
    // This must come before the pointers change, so that the old devices receive the deactivation.
    setSyncActive(false);
    timecodeSource_ = deviceOfPreference("TimecodeSource");
    machineControl_ = deviceOfPreference("MachineControl");
    if (wasSynchronised)
        setSyncActive(true);
    if (restart && wasRunning)
        start();
}

// Unlike readSyncDevices, this does not start the transport again after the switch-off has stopped
// it.
void TransportDevice::setTimecodeSource(PDeviceNode* device)
{
    const bool synchronised = intOf(kSyncActive) != 0;
    setSyncActive(false);
    timecodeSource_ = device;
    if (synchronised)
        setSyncActive(true);
}

bool TransportDevice::reportFrameRate(int32_t kind)
{
    // The exchange returns the previous report, so the result is true only when the same kind
    // comes twice in a row. Reports of 3, 5, 3, 3 give true only for the last, if the field held
    // -1 before.
    return lastDetectedFrameRate_.exchange(kind) == kind;
}

void TransportDevice::askFrameRate()
{
    TGTransport* global = transport();
    // Taking the value also resets it to -1, so one detection is handled once, even when the
    // checks below drop it.
    const int32_t detected = lastDetectedFrameRate_.exchange(-1);
    if (detected <= 0 || !global || detected == global->getFrameRateKind() || gIgnoreFrameRate)
        return;
    stop();
    // This temporary value serves only to turn the kind into its display name.
    IPtr<TTimeDomainValue> format = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    format->selectKind(detected);
    String name;
    format->toString(name);
    const String question =
        withName(UTranslator::translateText(u"A new frame rate has been detected. Do you want to switch to %s?"), name);
    const int32_t answer = showAlert(question.text16(), kAlertQuestion, UTranslator::translateText(u"OK"),
                                     UTranslator::translateText(u"Ignore"));
    if (answer == 1)
        setFrameRate(detected);
    else if (answer == 2)
        gIgnoreFrameRate = true;
}

void TransportDevice::setFrameRate(int32_t kind)
{
    TGTransport* global = transport();
    if (!global || kind == global->getFrameRateKind())
        return;
    lastDetectedFrameRate_.store(-1);
    // Only displays already showing timecode move to the new kind; other time domains are kept.
    for (int32_t tag : {int32_t(kTimeDomain), int32_t(kTimeDomain2)}) {
        auto* domain = static_cast<TTimeDomainValue*>(findValue(tag));
        if (isTimecodeKind(domain->getDomain().getKind()))
            domain->selectKind(kind);
    }
    // The rate changes while synchronisation is off, so the devices are activated again under the
    // new rate.
    const bool synchronised = intOf(kSyncActive) != 0;
    setSyncActive(false);
    global->setFrameRateKind(kind);
    if (synchronised)
        setSyncActive(true);
    auto* format = static_cast<TTimeDomainValue*>(findValue(kTimeFormat));
    format->setDomain(static_cast<TTimeDomainValue*>(findValue(kTimeDomain))->getDomain());
    onTimeFormat();
    // The four values are announced last, when the rate and the format's domain are in place.
    for (int32_t tag : {int32_t(kTimeDomain), int32_t(kTimeDomain2), int32_t(kTimeFormat), int32_t(kTimeFormat2)})
        findValue(tag)->changed(kMsgChanged);
}

bool TransportDevice::machineControlsCycle() const
{
    return externalMachine_ && (machineFlags_ & kMachineAllowsCycle);
}

void TransportDevice::setMachineFlag(int32_t flag, bool on)
{
    machineFlags_ = on ? (machineFlags_ | flag) : (machineFlags_ & ~flag);
    // The cycle is settled again only when the changed flag concerns it.
    if (externalMachine_ && (flag & kMachineAllowsCycle))
        followMachineCycle();
}

void TransportDevice::resetMachineFlags()
{
    machineFlags_ = kMachineFollowsJog | kMachineFollowsMouse;
    if (externalMachine_)
        followMachineCycle();
}

void TransportDevice::followMachineCycle()
{
    // While the machine controls the cycle, the transport's own cycle is off, though kCycle keeps
    // the user's choice. During recording the cycle is left alone.
    TGTransport* global = transport();
    if (global && !recordingEngaged_)
        global->setCycleOn(!machineControlsCycle() && intOf(kCycle) != 0);
}

// Takes at most one step per call, so it has to be called repeatedly. With locators at 10 and 20,
// a pre-roll of 2 and a post-roll of 3, the machine stops once it reaches 23, locates to 8 on the
// next call and starts on the one after.
void TransportDevice::runMachineCycle()
{
    if (!locateTarget_)
        return;
    const bool moving = transportRunsOrStarts();
    const double position = getPosition();
    double end = getRightLocator();
    if (isPostRollOn())
        end += getPostRoll();
    switch (machineControlState_) {
    case 0:
        // The cycle is armed only by motion seen before the end, so playback begun beyond it is
        // not pulled back.
        if (moving && position < end)
            machineControlState_ = 1;
        return;
    case 1:
        if (!moving) {
            machineControlState_ = 0;
        } else if (position >= end) {
            locateTarget_->stop();
            machineControlState_ = 2;
        }
        return;
    case 2: {
        double start = getLeftLocator();
        if (isPreRollOn())
            start -= getPreRoll();
        locateTarget_->locate(TTime(TTimeDomain::secondsDomain(), start));
        machineControlState_ = 3;
        return;
    }
    default:
        locateTarget_->start();
        machineControlState_ = 0;
        return;
    }
}

void TransportDevice::reapplyCycle()
{
    if (!intOf(kCycle))
        return;
    // The value and the transport's cycle are both cleared first, so that setCycle(true) begins
    // from the off state.
    show(kCycle, 0);
    if (TGTransport* global = transport())
        global->setCycleOn(false);
    setCycle(true);
}

} // namespace vorn
