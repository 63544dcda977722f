// The remaining record time device and its display window.
#include "transport/remainingrectime.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "vstprocessor/vstdeck.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <string>

namespace vorn {

namespace {

// Shows how much recording time is left, through a device added to the studio and a display window
// that the device creates as its panel. The window takes the minutes from the engine device, has
// them formatted as hours and minutes, and takes its title and colours from its own device. It
// updates on a timer driven by idle messages, and at once when its device or a watched device
// reports a change. The constructor's registrations are undone in the destructor.
constexpr const char* kWindowSection = "RemainingRecordTimeDisplayWindow";
// Devices whose changes can change the remaining time.
constexpr const char* kWatchedClasses[] = {"PTrackMixerDevice", "PAudioDevice"};

FUnknown* createRemainingRecTimeDevice()
{
    return static_cast<CmObject*>(new (std::nothrow) RemainingRecTimeDevice());
}

bool startRemainingRecTimeDevice()
{
    return RemainingRecTimeDevice::startUp();
}

bool startRemainingRecTimeWindow()
{
    initDisplayWindowDefaults(kWindowSection);
    return true;
}

const OneTimeProcedure gDeviceStart(true, &startRemainingRecTimeDevice, "RemainingRecTimeDevice", 50);
const OneTimeProcedure gWindowStart(true, &startRemainingRecTimeWindow, "RemainingRecTimeDisplayWindow", 50);

uint32_t ticks()
{
    return UEventLoop::instance().getTicks();
}

} // namespace

// ---- the device ----

MetaClass RemainingRecTimeDevice::metaClass("RemainingRecTimeDevice", &createRemainingRecTimeDevice, nullptr,
                                            &PDevice::metaClass);

// The base gets the fixed kName, while the node name is translated text that updateTitle later
// decodes from UTF-8.
RemainingRecTimeDevice::RemainingRecTimeDevice() : PDevice(kName)
{
    // In UTF-8, the form device node names take.
    String title(UTranslator::translateText(u"Record Time Max"));
    title.toMultiByte(kCodePageUtf8);
    setDeviceNodeName(title.text8());
}

bool RemainingRecTimeDevice::startUp()
{
    PStudio* studio = PStudio::instance();
    if (!studio)
        return true;
    auto* device = new (std::nothrow) RemainingRecTimeDevice();
    // When the studio refuses the device, the reference from its creation is dropped here.
    if (device && !studio->addDevice(device, PDeviceNode::kBuiltIn))
        device->release();
    return true;
}

CmObject* RemainingRecTimeDevice::createPanel(int32_t kind)
{
    if (kind == 0) {
        auto* window = new (std::nothrow) RemainingRecTimeDisplayWindow(this);
        return window && window->isOpen() ? window : nullptr;
    }
    if (kind == 100)
        return new (std::nothrow) TDisplaySetupView(this, getName());
    return nullptr;
}

void RemainingRecTimeDevice::formatMinutes(int32_t minutes, String& out)
{
    // The translated text is not handed to printf: a translation could hold any conversion.
    // Its "%d" and "%02d" take the hours and the minutes in order; other text stays as it is.
    // Read in UTF-8, as the result is taken back, so that no letter of the translation is lost.
    String translated(UTranslator::translateText(u"%dh %02dmin"));
    translated.toMultiByte(kCodePageUtf8);
    const std::string format = translated.text8();
    // A negative count is shown as zero. 135 minutes give 2 and 15, so the untranslated text reads
    // "2h 15min".
    const int32_t numbers[] = {std::max(minutes, 0) / 60, std::max(minutes, 0) % 60};
    size_t next = 0;
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        const bool plain = format.compare(i, 2, "%d") == 0;
        const bool padded = format.compare(i, 4, "%02d") == 0;
        // Once both numbers are used, a further placeholder is copied as ordinary text, which
        // keeps the index within the array.
        if ((plain || padded) && next < std::size(numbers)) {
            char digits[16];
            std::snprintf(digits, sizeof digits, padded ? "%02d" : "%d", int(numbers[next++]));
            text += digits;
            // The loop adds one more, so this steps over the four characters of "%02d" or the two
            // of "%d".
            i += padded ? 3 : 1;
        } else {
            // Copying byte by byte keeps multi-byte letters intact, since "%" never occurs inside
            // a UTF-8 sequence.
            text += format[i];
        }
    }
    out.assignUtf8(text.c_str());
}

// ---- the window ----

MetaClass RemainingRecTimeDisplayWindow::metaClass("RemainingRecTimeDisplayWindow", nullptr, nullptr,
                                                   &TDisplayPanel::metaClass);

RemainingRecTimeDisplayWindow::RemainingRecTimeDisplayWindow(RemainingRecTimeDevice* device)
    : TDisplayPanel(kWindowSection), device_(device)
{
    if (device_)
        FObject::addDependent(static_cast<CmObject*>(device_.get()), this);
    // Text, title and colours are set before the window is shown.
    refresh();
    show();
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
    if (PStudio* studio = PStudio::instance())
        for (const char* className : kWatchedClasses)
            for (int32_t i = 0; i < studio->countDevices(); ++i)
                if (PDeviceNode* node = studio->getDevice(i); node && node->isTypeOf(className)) {
                    // Takes the first device of each watched class; the reference keeps it alive
                    // until the destructor has removed the dependency.
                    watched_.emplace_back(node);
                    FObject::addDependent(static_cast<CmObject*>(node), this);
                    break;
                }
    nextRefresh_ = ticks() + kRefreshMilliseconds;
}

// Ends the idle calls and change messages before the members go; the references in watched_ are
// still held while this body runs.
RemainingRecTimeDisplayWindow::~RemainingRecTimeDisplayWindow()
{
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    for (const IPtr<CmObject>& watched : watched_)
        FObject::removeDependent(watched.get(), this);
    if (device_)
        FObject::removeDependent(static_cast<CmObject*>(device_.get()), this);
}

// Without an engine device the window shows zero time.
void RemainingRecTimeDisplayWindow::updateText()
{
    VstDeck* engine = VstDeck::getEngineDevice();
    String text;
    RemainingRecTimeDevice::formatMinutes(engine ? engine->getRecordMinutesLeft() : 0, text);
    setDisplayText(text, true);
}

void RemainingRecTimeDisplayWindow::updateTitle()
{
    if (device_)
        setTitle(ConstString(String().assignUtf8(device_->getDeviceNodeName())));
}

void RemainingRecTimeDisplayWindow::refresh()
{
    if (device_)
        applyColors(readDisplaySetting(device_->getName(), "textColor", 1),
                    readDisplaySetting(device_->getName(), "backColor", 0));
    updateText();
    updateTitle();
}

// With the next refresh due at tick 16, just past the wrap, and the count at 4294967280, the
// signed difference is -32, so nothing is due yet.
int64_t RemainingRecTimeDisplayWindow::notify(FMessage* message)
{
    if (message && message->isId("Idle")) {
        // The tick count wraps: compared by difference.
        if (int32_t(ticks() - nextRefresh_) >= 0) {
            // Counted from now, so a long gap between idle messages leads to one update and not a
            // series of them.
            nextRefresh_ = ticks() + kRefreshMilliseconds;
            updateText();
        }
    }
    return TDisplayPanel::notify(message);
}

void RemainingRecTimeDisplayWindow::onChanged(CmObject* changedObject, int32_t message)
{
    if (device_ && changedObject == static_cast<CmObject*>(device_.get())) {
        refresh();
        return;
    }
    // The watched devices are referenced: none of them is destroyed while it is heard.
    const bool watched = std::any_of(watched_.begin(), watched_.end(),
                                     [changedObject](const IPtr<CmObject>& device) { return device.get() == changedObject; });
    // A change that names no object could concern any device, so it refreshes as well.
    if (watched || !changedObject) {
        refresh();
        return;
    }
    TDisplayPanel::onChanged(changedObject, message);
}

} // namespace vorn
