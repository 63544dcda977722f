// PAudioSystemController: the page's values, their display at idle, the driver switch and the
// engine settings applied in order.
#include "vstprocessor/paudiosystemcontroller.h"

#include "audio/numeric/sampleratehelpers.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/menus/umenu.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/ubaseview.h"
#include "storage/fcomponentregistry.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Runs the audio setup page: it builds the page's values, fills them from the deck, the recorder,
// the processing root and the device manager, and writes them back on request. registerViews
// registers the function that creates the page together with its view. From then on notify drives
// it: Idle refreshes the display and Apply writes the settings to the engine. Edits arrive in
// onChanged, which reports them to the host, while a driver change takes effect at once after a
// question. bufferSizeChosen_ links these paths: it holds a chosen size against the idle refresh
// and lets apply change the driver's.
OneTimeProcedure gRegistration(true, &PAudioSystemController::registerViews, "PAudioSystemController", 50);

} // namespace

bool PAudioSystemController::registerViews()
{
    FComponentRegistry::instance().registerViewComponent("PVelkorManager", "Setup", &createSetupView);
    return true;
}

CmObject* PAudioSystemController::createSetupView(CmObject*, CmObject*)
{
    // The local pointer takes over the first reference, so a page whose view could not be made is
    // released on return and the caller gets null.
    IPtr<PAudioSystemController> page = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    UIWizard* wizard = UIWizard::getGlobal();
    UView* view = wizard ? wizard->createView("AudioSystemSetup", page.get()) : nullptr;
    // The view keeps the page.
    if (view && view->isTypeOf("UBaseView"))
        static_cast<UBaseView*>(view)->setController(static_cast<IController*>(page.get()));
    return view;
}

// No create function is given, unlike for the fader values: pages come from createSetupView.
MetaClass PAudioSystemController::metaClass("PAudioSystemController", nullptr, nullptr, &UValueContainer::metaClass);

namespace {

// A choice among the titles, in position mode.
UMenuValue* newChoice(std::initializer_list<const char16_t*> titles)
{
    auto* menu = new UMenu();
    int32_t tag = 0;
    // Tags count up from 0 in the order of the titles, so Normal is 0 and Boost is 1, the numbers
    // the constructor and apply work with.
    for (const char16_t* title : titles)
        menu->appendItem(UTranslator::translateText(title), tag++, nullptr);
    auto* value = new UMenuValue(menu);
    // Gives up the reference from new; the value goes on using the menu with its own.
    menu->release();
    return value;
}

bool canMultiProcess()
{
    return VstProcessRoot::hasSeveralProcessors();
}

// The buffer sizes offered and the driver's own among them by size, each tagged with its size.
void fillBufferSizes(UMenu& menu, int32_t driverFrames)
{
    std::vector<int32_t> sizes(std::begin(PAudioSystemController::kBufferSizes),
                               std::end(PAudioSystemController::kBufferSizes));
    // A size of 0 or one already in the list adds nothing. Inserting at the upper bound keeps the
    // order only as long as kBufferSizes itself is ascending.
    if (driverFrames > 0 && std::find(sizes.begin(), sizes.end(), driverFrames) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), driverFrames), driverFrames);
    menu.removeAll();
    for (int32_t frames : sizes) {
        const std::string digits = std::to_string(frames);
        menu.appendItem(std::u16string(digits.begin(), digits.end()).c_str(), frames, nullptr);
    }
}

} // namespace

PAudioSystemController::PAudioSystemController()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    addValue(new PVelkorDeviceValue(0), this, kAsioDriver, "asioDriver");
    newStringValue(this, kInputLatency, "inputLatency");
    newStringValue(this, kOutputLatency, "outputLatency");
    // Set once here; updateDisplay does not touch this text.
    setText(newStringValue(this, kPrefetchLatency, "prefetchLatency"), ConstString("n/a"));
    newStringValue(this, kSampleRate, "sampleRate");
    newStringValue(this, kPullFactor, "pullFactor");
    UValue* priority = addValue(newChoice({u"Normal", u"Boost"}), this, kAudioPriority, "audioPriority");
    UValue* release = newIntValue(0, 1, this, kReleaseHardware, "releaseHardware");
    UValue* preload = newIntValue(2, 6, this, kPreload, "preload");
    // The recorder's preload may have a fraction while the page works in whole steps, so it is
    // rounded and not cut off.
    if (VSTRecorder* recorder = VSTRecorder::instance())
        preload->setInt(static_cast<int32_t>(std::round(recorder->getPreload())));
    UValue* multi = newIntValue(0, 1, this, kMultiProcessing, "multiProcessing");
    newIntValue(0, 1, this, kPrefetchMode, "prefetchmode")->enable(false);
    newIntValue(0, 1, this, kPrefetchCycles, "prefetchcycles")->enable(false);
    // The processing root has no power scheme here: the option stays off and disabled.
    newIntValue(0, 1, this, kDisableCpuEnergySaving, "disableCpuEnergySaving")->enable(false);
    UValue* compensation = newIntValue(0, 1, this, kRecordLatencyCompensation, "recordLatencyCompensation");
    UValue* shift = newIntValue(-100000, 100000, this, kRecordShift, "recordShift");
    newIntValue(0, 1, this, kResetExpertOptions, "resetExpertOptions");
    auto* sizeMenu = new UMenu();
    fillBufferSizes(*sizeMenu, 0);
    auto* sizes = new UMenuValue(sizeMenu);
    sizeMenu->release();
    addValue(sizes, this, kBufferSize, "bufferSize");

    // With notification off, loading the engine's state cannot pass for an edit: onChanged would
    // report a modified page and, for the buffer size, mark it as chosen by the user.
    for (UValue* value : {priority, release, multi, compensation, shift, static_cast<UValue*>(sizes)})
        value->setNotify(false);
    if (deck) {
        priority->setInt(deck->hasEngineFlag(VstDeck::kAudioBoost) ? 1 : 0);
        release->setInt(deck->hasEngineFlag(VstDeck::kReleaseHardware) ? 1 : 0);
        compensation->setInt(deck->hasEngineFlag(VstDeck::kRecordLatencyCompensation) ? 1 : 0);
        shift->setInt(deck->getRecordShiftSamples());
        VstProcessRoot* root = deck->getProcessRoot();
        // Shows the chosen state; without a processing root the option reads as off.
        multi->setInt(root && root->isMultiprocessingChosen() ? 1 : 0);
    }
    multi->enable(canMultiProcess());
    if (PVelkorManager* manager = PVelkorManager::instance())
        showBufferSize(manager->getBlockSize());
    for (UValue* value : {priority, release, multi, compensation, shift, static_cast<UValue*>(sizes)})
        value->setNotify(true);
    updateDisplay();
}

void PAudioSystemController::setText(UValue* value, const ConstString& text)
{
    auto* string = value && value->isTypeOf("UStringValue") ? static_cast<UStringValue*>(value) : nullptr;
    // The idle refresh comes here again and again, so a text that has not changed is not set a
    // second time.
    if (string && string->getString().compare(text) != 0)
        string->setString(text);
}

void PAudioSystemController::updateDisplay()
{
    PVelkorManager* manager = PVelkorManager::instance();
    VstDeck* deck = VstDeck::getEngineDevice();
    const double rate = manager ? manager->getSampleRate() : 44100.0;
    // Latencies are converted at the rate the engine processes at. The device's rate stands in
    // while there is no processing root or it has no rate yet.
    const double secondsPerSample = deck && deck->getProcessRoot() && deck->getProcessRoot()->getSampleRate() > 0.0
                                        ? 1.0 / deck->getProcessRoot()->getSampleRate()
                                        : 1.0 / rate;
    IVelkorDeviceManager* component = manager ? manager->getComponent() : nullptr;
    // An open device at index 1 means at least two are open, and then no single latency holds for
    // the page.
    if (component && component->getOpenDevice(1)) {
        const ConstString multiple(UTranslator::translateText(u"(Multiple Devices)"));
        setText(findValue(kInputLatency), multiple);
        setText(findValue(kOutputLatency), multiple);
    } else {
        int32_t input = 0;
        int32_t output = 0;
        IVelkorDevice* device = component ? component->getOpenDevice(0) : nullptr;
        // Both are cleared on failure, so a value the call may have written before it failed is
        // not shown.
        if (!device || device->getLatencies(&input, &output) != kResultOk)
            input = output = 0;
        String text;
        // For example, 512 samples at 48000 Hz show as 10.667 ms.
        text.printf8("%4.3f ms", input * 1000.0 * secondsPerSample);
        setText(findValue(kInputLatency), text);
        text.printf8("%4.3f ms", output * 1000.0 * secondsPerSample);
        setText(findValue(kOutputLatency), text);
    }
    const int32_t hertz = static_cast<int32_t>(rate);
    String text;
    // Works in whole hertz: 44100 becomes 44.100 kHz. The trailing space separates the clock note
    // that may follow.
    text.printf8("%d.%03d kHz ", hertz / 1000, hertz % 1000);
    if (manager && manager->isExternallyClocked())
        text.append(ConstString(UTranslator::translateText(u"(externally clocked)")));
    setText(findValue(kSampleRate), text);
    String pullName;
    getPullFactorName(manager ? manager->getRateFactor() : 1.0, pullName);
    setText(findValue(kPullFactor), pullName);
    // A size picked but not yet applied has to survive the idle refresh, so the driver's size is
    // shown only while no choice is pending.
    if (manager && !bufferSizeChosen_)
        showBufferSize(manager->getBlockSize());
    if (UValue* driver = findValue(kAsioDriver)) {
        // The driver in use is shown without notification, because a change of this value in
        // onChanged leads to the question whether to switch.
        driver->setNotify(false);
        static_cast<PVelkorDeviceValue*>(driver)->showDriverInUse();
        driver->setNotify(true);
    }
}

void PAudioSystemController::showBufferSize(int32_t frames)
{
    if (frames <= 0)
        return;
    auto* sizes = static_cast<UMenuValue*>(findValue(kBufferSize));
    UMenu* menu = sizes->getMenu();
    const bool listed = std::find(std::begin(kBufferSizes), std::end(kBufferSizes), frames) != std::end(kBufferSizes);
    // The expected count exposes a leftover entry: if an unlisted 500 was added for an earlier
    // driver and a listed size is shown now, the menu has one item too many and is rebuilt.
    const int32_t items = static_cast<int32_t>(std::size(kBufferSizes)) + (listed ? 0 : 1);
    if (!menu->findItemByTag(frames) || menu->countItems() != items) {
        fillBufferSizes(*menu, frames);
        // The number of items may have changed, so the value's range has to follow before an index
        // is set.
        sizes->updateRange();
    }
    // The value counts positions, not frames, so the size is looked up by its tag and turned into
    // an index.
    sizes->setInt(menu->getLeafIndex(menu->findItemByTag(frames)));
}

int64_t PAudioSystemController::notify(FMessage* message)
{
    if (message && message->isId("Idle")) {
        updateDisplay();
        return 1;
    }
    // Edits reach the engine on this message; until then they stay in the page's values. The
    // driver switch is the exception.
    if (message && message->isId("Apply")) {
        apply();
        return 1;
    }
    return 0;
}

void PAudioSystemController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue"))
        return;
    // The tag tells which control was edited. Tags without a case, such as those of the latency
    // texts, are ignored.
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case kAsioDriver:
        switchDriver();
        break;
    case kResetExpertOptions:
        resetExpertOptions();
        break;
    case kReleaseHardware:
    case kAudioPriority:
    case kPreload:
    case kMultiProcessing:
    case kRecordLatencyCompensation:
    case kRecordShift:
    case kDisableCpuEnergySaving:
        tellHost(kMsgPageModified);
        break;
    case kBufferSize:
        // Without this mark apply returns before it touches the driver's buffer size.
        bufferSizeChosen_ = true;
        tellHost(kMsgPageModified);
        break;
    default:
        break;
    }
}

void PAudioSystemController::switchDriver()
{
    auto* value = static_cast<PVelkorDeviceValue*>(findValue(kAsioDriver));
    const int32_t answer = showAlert(UTranslator::translateText(u"Do you want to switch the ASIO driver?"),
                                     kAlertQuestion, UTranslator::translateText(u"Switch"),
                                     UTranslator::translateText(u"Keep"));
    // Any other answer leaves the engine as it is; the next updateDisplay calls showDriverInUse on
    // the control.
    if (answer != 1)
        return;
    VstDeck* deck = VstDeck::getEngineDevice();
    PVelkorManager* manager = PVelkorManager::instance();
    if (deck && manager) {
        const int32_t index = value->getInt();
        // A negative index stands for no entry in the list of drivers and is passed on as a null
        // name.
        deck->activateDriver(index < 0 ? nullptr : manager->getDriverName(index), true);
    }
    // The driver now in use has a size of its own: a size chosen for the previous one is dropped.
    bufferSizeChosen_ = false;
    if (manager)
        showBufferSize(manager->getBlockSize());
    tellHost(kMsgDriverSwitched);
    // Rebuilding the list must not arrive in onChanged, which would ask the same question again.
    value->setNotify(false);
    value->rebuild();
    value->setNotify(true);
}

// Changes the page's values only; the engine takes them over when apply runs. The hardware release
// option and the buffer size are left as they are.
void PAudioSystemController::resetExpertOptions()
{
    findValue(kAudioPriority)->setInt(0);
    findValue(kPreload)->setInt(0);
    // On a machine with one processor the option is disabled and apply puts it to 0, so it is not
    // switched on here.
    if (canMultiProcess())
        findValue(kMultiProcessing)->setInt(1);
    findValue(kDisableCpuEnergySaving)->setInt(0);
    findValue(kRecordLatencyCompensation)->setInt(1);
    findValue(kRecordShift)->setInt(0);
    tellHost(kMsgPageModified);
}

void PAudioSystemController::apply()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    // Without a deck nothing is applied, and a pending buffer size stays pending.
    if (!deck)
        return;
    deck->setAudioBoost(findValue(kAudioPriority)->getInt() > 0);
    if (VSTRecorder* recorder = VSTRecorder::instance())
        recorder->setPreload(findValue(kPreload)->getInt());
    deck->setEngineFlag(VstDeck::kRecordLatencyCompensation, findValue(kRecordLatencyCompensation)->getInt() != 0);
    deck->setEngineFlag(VstDeck::kReleaseHardware, findValue(kReleaseHardware)->getInt() != 0);
    deck->setRecordShiftSamples(findValue(kRecordShift)->getInt());
    UValue* multi = findValue(kMultiProcessing);
    VstProcessRoot* root = deck->getProcessRoot();
    if (canMultiProcess() && root) {
        const bool on = multi->getInt() != 0;
        // The graph is switched only on a real difference, so an Apply that concerns other
        // settings does not disturb it.
        if (on != root->isMultiprocessingChosen()) {
            const bool switched = root->setMultiprocessing(on);
            root->processPendingRestarts();
            // A switch that gave up on a thread inside the graph is said, and the page shows
            // the state the engine runs in.
            if (!switched) {
                showAlert(UTranslator::translateText(u"Multi-processing could not be switched."), kAlertWarning);
                multi->setInt(root->isMultiprocessingChosen() ? 1 : 0);
            }
        }
    } else {
        // Reached with a single processor or without a processing root: the page then shows the
        // option as off.
        multi->setInt(0);
    }
    multi->enable(canMultiProcess());
    // The driver's size changes only when the user chose one: otherwise Apply leaves it alone.
    if (!bufferSizeChosen_)
        return;
    // Cleared before the attempt, so a size that fails is not tried again at the next Apply and
    // the idle refresh may show the driver's size again.
    bufferSizeChosen_ = false;
    UMenuItem* chosen = static_cast<UMenuValue*>(findValue(kBufferSize))->currentItem();
    // Has to be read before setBlockSize, as it is what the outcome is compared with after a
    // refusal.
    const int32_t before = root ? root->getBlockFrames() : 0;
    if (!chosen || deck->setBlockSize(chosen->getTag()))
        return;
    // The page's control shows the size the engine runs at. A back end that took a size near the
    // one asked (500 as 512) changed it: only a size that stayed the old one is said. The driver
    // is not asked: a driver whose call does not return may hold its lock until it does.
    const int32_t now = root ? root->getBlockFrames() : 0;
    // With 256 frames before, a refusal that still leaves 256 is reported, while an engine now at
    // 512 is not. Without a root there is nothing to compare, so that counts as a failure.
    if (!root || now == before)
        showAlert(UTranslator::translateText(u"The buffer size could not be changed."), kAlertWarning);
    if (root)
        showBufferSize(now);
}

void PAudioSystemController::tellHost(int32_t message)
{
    // A page without a host works on its own; its reports are then dropped.
    if (host_)
        host_->update(static_cast<CmObject*>(this), message);
}

} // namespace vorn
