// VstDeck: activation, the driver's notifications, the sample rate, the engine restart and the
// engine settings.
#include "vstprocessor/vstdeck.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/vstdeckpreferences.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "audio/numeric/sampleratehelpers.h"
#include "audiofile/audiofilehandler.h"
#include "audiofile/audiofiletypes.h"
#include "engine/iprojectedit.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstchannel.h"
#include "transport/treferenceclock.h"
#include "transport/ttime.h"

#include "base/classfactory.h"
#include "devices/pstudio.h"

#include "base/fbarrier.h"
#include "base/fthread.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "base/fstring.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/ubaseview.h"
#include "gui/preferences/gpreferencemanager.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/temporaryfile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vorn {

namespace {

VstDeck* gEngineDevice = nullptr;

const char16_t kSampleRateQuestion[] =
    u"Do you want to adjust the Project Settings, or allow the Project to run at the\ndifferent Sample Rate?";

// A rate the engine can run and record at: a number above 0 no higher than an audio file
// holds, at a pull factor above 0 that keeps it so. NaN fails every comparison.
bool isUsableRate(double rate, double pull)
{
    return rate > 0.0 && pull > 0.0 && std::isfinite(pull) && rate <= AudioFileHandler::kMaxSampleRate &&
           rate * pull <= AudioFileHandler::kMaxSampleRate;
}

FUnknown* createDeck()
{
    return new VstDeck(nullptr);
}

FDefaults* settingsSection()
{
    return FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
}

std::u16string widen(const char* text)
{
    std::u16string result;
    for (; text && *text; ++text)
        result += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return result;
}

// The engine's preferences where the preference manager exists, then the old keys.
bool startDeck()
{
    if (GPreferenceManager* preferences = GPreferenceManager::global())
        addVstDeckPreferences(*preferences);
    return VstDeck::migrateSettings();
}

OneTimeProcedure gPreInit(true, &VstDeck::preInit, "VstDeckPreInit", 0);
OneTimeProcedure gStart(true, &startDeck, "VstDeck", 50);

} // namespace

MetaClass PAudioDevice::metaClass("PAudioDevice", nullptr, nullptr, &PDevice::metaClass);
MetaClass VstDeck::metaClass("VstDeck", &createDeck, nullptr, &PDevice::metaClass);

const FUID& IAudioDevice::iid()
{
    static const FUID id = FUID::fromInts(0x9A0C6FE3, 0x59214710, 0x90E0018A, 0x85A93508);
    return id;
}

const FUID& IAudioDeviceManager::iid()
{
    static const FUID id = FUID::fromInts(0x0AE75BF7, 0x768C45A0, 0x8635AF19, 0x8C4E4693);
    return id;
}

namespace {

MetaClass gDeviceRecord(nullptr, &VstDeck::createDeviceInterface, IAudioDevice::iid().data(), nullptr);
MetaClass gDriversRecord(nullptr, &VstDeck::createDriversInterface, IAudioDeviceManager::iid().data(), nullptr);

} // namespace

FUnknown* VstDeck::createDeviceInterface()
{
    if (!gEngineDevice)
        return nullptr;
    gEngineDevice->addRef();
    return &gEngineDevice->devicePart_;
}

FUnknown* VstDeck::createDriversInterface()
{
    if (!gEngineDevice)
        return nullptr;
    gEngineDevice->addRef();
    return &gEngineDevice->driversPart_;
}

tresult VstDeck::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IAudioDevice::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<IAudioDevice*>(&devicePart_);
        return kResultOk;
    }
    if (obj && iid && IAudioDeviceManager::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<IAudioDeviceManager*>(&driversPart_);
        return kResultOk;
    }
    return PAudioDevice::queryInterface(iid, obj);
}

const char16_t* VstDeck::DriversPart::getCurrentDriverName()
{
    text_ = owner_.getCurrentDriverName();
    return text_.empty() ? nullptr : text_.c_str();
}

const char16_t* VstDeck::DriversPart::getDriverName(int32_t index)
{
    // No count of its own: a count asks the back ends without a device again, and a walk by
    // index has counted already. A driver past the last has no name.
    text_ = index < 0 ? std::u16string() : owner_.getDriverName(index);
    return text_.empty() ? nullptr : text_.c_str();
}

tresult VstDeck::Processor::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid && (std::memcmp(iid, kIVelkorProcessorId.bytes, 16) == 0 || std::memcmp(iid, kFUnknownId.bytes, 16) == 0)) {
        *obj = static_cast<IVelkorProcessor*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

int32_t VstDeck::Processor::process(int64_t systemTimeNs, int64_t samplePosition)
{
    owner_.lastCallbackNs_.store(getNanosecondClock(), std::memory_order_relaxed);
    VstProcessRoot* root = owner_.root_;
    return root ? root->processBuffer(systemTimeNs, samplePosition) : 0;
}

VstDeck::VstDeck(VstProcessRoot* root) : PAudioDevice(kName), root_(root)
{
    if (root_)
        root_->addRef();
    recorder_ = new VSTRecorder(this);
    if (root_)
        recorder_->setProcessContext(&root_->getProcessContext());
    if (TGTransport* transport = TGTransport::instance()) {
        void* clock = nullptr;
        if (VstProcessTimer::getInstance()->queryInterface(IRefClock::iid().data(), &clock) == kResultOk && clock)
            transport->setReferenceClock(static_cast<IRefClock*>(clock));
    }
    gEngineDevice = this;
}

VstDeck::~VstDeck()
{
    if (PVelkorManager* driver = PVelkorManager::instance(); driver && driver->getEngine() == this)
        deactivate();
    if (UController* controller = UController::instance(); controller && idleClient_)
        controller->removeIdleClient(this);
    recorder_->setProcessContext(nullptr);
    if (root_)
        root_->release();
    recorder_->release();
    if (recordFolder_)
        recordFolder_->release();
    listenToProjects(false);
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
    if (gEngineDevice == this)
        gEngineDevice = nullptr;
}

namespace {

// The application object hears of a new driver and of a device the driver reset.
void tellApplication(const char* id)
{
    if (UApplication* application = UApplication::getApplication()) {
        FMessage message(id);
        application->notify(&message);
    }
}

// Holds what a driver call that did not end in time runs, never to be freed: that call returns
// into it whenever it ends.
void keepForRunningCall(const void* processor, const void* root)
{
    static auto* kept = new std::vector<const void*>();
    kept->push_back(processor);
    kept->push_back(root);
}

} // namespace

VstDeck* VstDeck::getEngineDevice()
{
    return gEngineDevice;
}

bool VstDeck::preInit()
{
    if (PStudio* studio = PStudio::instance()) {
        auto* deck = new VstDeck(nullptr);
        if (!studio->addDevice(deck, kHideNameInTitles | kBuiltIn))
            deck->release();
    }
    setProcessHighPriority(true);
    setProcessPriorityBoost(false);
    setThreadPriority(static_cast<ThreadHandle>(gettid()), 1);
    return true;
}

bool VstDeck::activate()
{
    // The engine's processing root is made in the same start batch as the device.
    if (!root_ && VstProcessRoot::instance()) {
        root_ = VstProcessRoot::instance();
        root_->addRef();
    }
    if (UController* controller = UController::instance(); controller && !idleClient_) {
        controller->addIdleClient(this);
        idleClient_ = true;
    }
    if (PVelkorManager* driver = PVelkorManager::instance()) {
        // The stored driver opens before the engine starts, also where the studio activates the
        // front end after this device: the graph takes that device's rate and block size, not
        // the front end's defaults without a device.
        driver->applyStoredDriver();
        setSampleRate(driver->getSampleRate(), driver->getRateFactor(), true);
        driver->setEngine(this);
        driver->setProcessor(processor_.get());
    }
    loadSettings();
    if (TGTransport* transport = TGTransport::instance()) {
        transport->addListener(&transportListener_);
        transport->addRecord(recorder_);
    }
    restartEngine(false);
    if (root_)
        root_->resumeProcessing();
    // The engine's clock takes up the transport's position.
    if (TGTransport* transport = TGTransport::instance())
        transport->relocate(nullptr);
    listenToProjects(true);
    return true;
}

bool VstDeck::deactivate()
{
    if (UController* controller = UController::instance(); controller && idleClient_)
        controller->removeIdleClient(this);
    idleClient_ = false;
    endTakes();
    // Only a driver that still calls is asked to answer the stop: the studio deactivates the
    // front end, which stops the driver, before this device. A thread still inside a block once
    // the stop gave up (a unit that does not return) leaves the graph open and stopped.
    if (root_) {
        root_->setDriverProcessing(isDriverCallingBack());
        root_->closeGraph();
    }
    if (TGTransport* transport = TGTransport::instance()) {
        transport->removeListener(&transportListener_);
        transport->removeRecord(recorder_);
    }
    // A punch in still posted would start takes on the closed graph; once the transport no
    // longer holds the recorder, none is posted after this.
    recorder_->cancelPunches();
    bool cleared = true;
    if (PVelkorManager* driver = PVelkorManager::instance()) {
        if (driver->getEngine() == this)
            driver->setEngine(nullptr);
        cleared = driver->setProcessor(nullptr);
    }
    if (root_)
        root_->setDriverProcessing(false);
    if (!cleared) {
        // The driver's call still runs the processor and the root: they stay, with this device's
        // reference to the root, for the rest of the process.
        keepForRunningCall(processor_.release(), root_);
        processor_ = std::make_unique<Processor>(*this);
        root_ = nullptr;
    }
    listenToProjects(false);
    return cleared;
}

void VstDeck::listenToProjects(bool on)
{
    if (projectList_)
        projectList_->removeProjectNotification(&projectListener_);
    projectList_ = nullptr;
    if (on && MProject::getInstance()) {
        projectList_ = IPtr<MProject>(MProject::getInstance());
        projectList_->addProjectNotification(&projectListener_);
    }
}

void VstDeck::endTakes()
{
    // Also takes the transport's stop gave a stop time whose end the GUI thread has yet to run.
    if (recorder_->hasTakes())
        recorder_->endTakesForEngineStop();
}

void VstDeck::applyLatencyChange()
{
    if (!root_)
        return;
    root_->requestRebuild();
    // A restart owed since a stop gave up on a thread inside the order is not waited for again:
    // the idle runs it, and with it the rebuild, once the thread has left.
    if (root_->isRestartOwed() && !root_->pollOrderLeft())
        return;
    root_->processPendingRestarts();
}

void VstDeck::renewRecordFiles()
{
    for (int32_t i = 0; i < countChannels(); ++i)
        if (VSTAudioChannel* channel = getAudioChannel(i); channel && !channel->isRecording())
            channel->renewRecordFile();
}

void VstDeck::reportRecordFailures()
{
    VSTAudioChannel::RecordFailure shown = VSTAudioChannel::RecordFailure::kNone;
    bool runningTakeFailed = false;
    for (int32_t i = 0; i < countChannels(); ++i) {
        VSTAudioChannel* channel = getAudioChannel(i);
        if (!channel)
            continue;
        const VSTAudioChannel::TakenRecordFailure taken = channel->takeRecordFailure();
        // The gravest failure is shown: the disk's, then a ring's overwriting, then a silent one.
        if (int32_t(taken.failure) > int32_t(shown))
            shown = taken.failure;
        // Only a failure of a take still running ends the takes. A failure left by a finished
        // take is said and ends nothing: the takes running now, this channel's started since or
        // another channel's, failed in nothing. A running take's failure met after this is left
        // for the next idle, which says it and ends the takes then.
        if (taken.ofRunningTake)
            runningTakeFailed = true;
    }
    if (shown == VSTAudioChannel::RecordFailure::kNone)
        return;
    if (runningTakeFailed) {
        // Asked first: the end of the running takes ends the transport's recording too.
        TGTransport* transport = TGTransport::instance();
        const bool recording = transport && transport->isRecording();
        endTakes();
        // The recording ends at once; the transport stops at its next command.
        if (recording) {
            transport->stopRecording();
            transport->stop();
        }
    }
    // Said also when the recording has ended meanwhile: the failure may come with the take's
    // last writes at the stop, or when its file is put in place.
    if (shown == VSTAudioChannel::RecordFailure::kTooManyTracks)
        showAlert(UTranslator::translateText(u"Recording Error: Too many tracks recording."), kAlertWarning);
    else if (shown == VSTAudioChannel::RecordFailure::kDiskWrite || shown == VSTAudioChannel::RecordFailure::kFileNotPlaced)
        showAlert(UTranslator::translateText(u"Recording Error: Disk write error."), kAlertWarning);
}

void VstDeck::restartEngine(bool force)
{
    endTakes();
    PVelkorManager* driver = PVelkorManager::instance();
    if (root_)
        root_->setDriverProcessing(isDriverCallingBack());
    if (mixer_) {
        mixer_->restartEngine(force);
    } else if (root_ && root_->closeGraph()) {
        root_->reopenGraph();
    }
    restartPending_ = false;
    if (driver && driver->getEngine() == this) {
        const bool streaming = driver->restartIfStopped();
        if (root_)
            root_->setDriverProcessing(streaming);
    }
    followEngineRate();
}

void VstDeck::followEngineRate()
{
    const double rate = getEngineRate();
    if (rate == followedEngineRate_)
        return;
    followedEngineRate_ = rate;
    setEngineFlag(kCheckRecordSpace, true);
    renewRecordFiles();
    if (mixer_)
        mixer_->followEngineRate();
}

bool VstDeck::isDriverCallingBack() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    if (!driver || !driver->isRunning())
        return false;
    const double blockNs = 1e9 * driver->getBlockSize() / driver->getSampleRate();
    const int64_t window = std::max<int64_t>(100000000, static_cast<int64_t>(4 * blockNs));
    return getNanosecondClock() - lastCallbackNs_.load(std::memory_order_relaxed) < window;
}

bool VstDeck::setBlockSize(int32_t frames)
{
    PVelkorManager* driver = PVelkorManager::instance();
    if (!driver || frames == driver->getBlockSize())
        return driver != nullptr;
    endTakes();
    // A thread still inside the graph may still write the driver's buffers of the old size.
    if (root_) {
        root_->setDriverProcessing(isDriverCallingBack());
        if (!root_->closeGraph())
            return false;
    }
    const bool taken = driver->setBlockSize(frames);
    if (root_)
        root_->reopenGraph();
    restartEngine(false);
    return taken;
}

int64_t VstDeck::tickMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void VstDeck::idleRecordSpace(int64_t nowMs, IRecordVolumes& volumes)
{
    constexpr int64_t kRecordingCheckMs = 15000;
    TGTransport* transport = TGTransport::instance();
    const bool recording =
        transport && transport->getRequestedState() == TGTransport::kRequestStart && transport->isRecording();
    if (hasEngineFlag(kCheckRecordSpace) || (recording && nowMs - lastRecordSpaceCheckMs_ > kRecordingCheckMs)) {
        // Held here: a check that finds room lets the deck's reference go.
        const IPtr<IRecordVolumes> full = fullVolumes_;
        checkRecordSpace(full ? *full : volumes, nowMs);
    }
}

RecordSpaceEstimate VstDeck::estimateRecordSpace(IRecordVolumes& volumes) const
{
    std::vector<RecordSpaceChannel> channels;
    if (mixer_)
        mixer_->collectRecordSpaceChannels(channels);
    RecordSpaceEstimate estimate;
    collectRecordVolumes(channels, *recordFolder_, volumes, estimate.entries);
    estimate.minutes = estimateRecordMinutes(estimate.entries, recordSpaceFormat(), volumes, &estimate.entryMinutes);
    return estimate;
}

void VstDeck::takeRecordMinutes(int32_t minutes)
{
    if (minutes >= 0 && minutes != recordMinutesLeft_) {
        recordMinutesLeft_ = minutes;
        changed(kMsgRecordMinutesLeft);
    }
}

void VstDeck::checkRecordSpace(IRecordVolumes& volumes, int64_t nowMs)
{
    if (!recordFolder_)
        return;
    lastRecordSpaceCheckMs_ = nowMs;
    const RecordSpaceEstimate estimate = estimateRecordSpace(volumes);
    const int32_t minutes = estimate.minutes;
    TGTransport* transport = TGTransport::instance();
    if (minutes >= 0 && minutes < 2 && transport && transport->isRecording() && recorder_->isRecordingActive() &&
        isTakeShortOfRoom(estimate)) {
        recorder_->punchOut(VSTRecorder::getEngineSeconds());
        // The recording ends with the takes: else the next punch in, a cycle's next lap or a
        // track armed meanwhile would start a take on the full disk.
        transport->stopRecording();
        // A punch in of the transport's own (each lap of a cycle) would still start one: the
        // user is told once, and no take starts until the disk has room again.
        fullVolumes_ = &volumes;
        tellDiskFull();
    } else if (minutes >= 2) {
        fullVolumes_ = nullptr;
    }
    takeRecordMinutes(minutes);
    setEngineFlag(kCheckRecordSpace, false);
}

void VstDeck::tellDiskFull()
{
    showAlert(UTranslator::translateText(u"Audio recording aborted. The Disk is full!\n"), kAlertWarning);
}

void VstDeck::endRecordingHeldOnFullDisk()
{
    if (!recorder_->takeStartHeldOnFullDisk())
        return;
    TGTransport* transport = TGTransport::instance();
    if (!transport || !transport->isRecording())
        return;
    // The takes with room record on: the user learns that those on the full disk do not.
    if (recorder_->hasTakes()) {
        tellDiskFull();
        return;
    }
    transport->stopRecording();
    // A cycle's laps punch in again and again: the user, told when the disk filled, is not told
    // at every lap while it stays full.
    if (!fullVolumes_ || !transport->isCycleActive())
        tellDiskFull();
}

bool VstDeck::hasRecordRoom(const FNPath* folder)
{
    if (!fullVolumes_ || !recordFolder_)
        return true;
    // The armed tracks of one start share its estimate: each volume is asked once per start.
    const int64_t start = recorder_->countStarts();
    if (!startEstimate_ || startEstimateOf_ != start) {
        // Held here: finding room lets the deck's reference go.
        const IPtr<IRecordVolumes> full = fullVolumes_;
        startEstimate_ = estimateRecordSpace(*full);
        startEstimateOf_ = start;
        takeRecordMinutes(startEstimate_->minutes);
        if (startEstimate_->minutes < 0 || startEstimate_->minutes >= 2) {
            fullVolumes_ = nullptr;
            startEstimate_.reset();
            return true;
        }
    }
    // Every volume fills at its own rate: only the full one holds its takes back.
    const int32_t left = startEstimate_->minutesOf(folder ? *folder : *recordFolder_);
    return left < 0 || left >= 2;
}

bool VstDeck::isTakeShortOfRoom(const RecordSpaceEstimate& estimate) const
{
    for (int32_t i = 0; i < countChannels(); ++i) {
        const VSTAudioChannel* channel = getAudioChannel(i);
        if (!channel || !channel->isRecording() || channel->hasStopTime())
            continue;
        FNPath* folder = channel->getRecordFolder();
        const int32_t left = estimate.minutesOf(folder ? *folder : *recordFolder_);
        if (left >= 0 && left < 2)
            return true;
    }
    return false;
}

bool VstDeck::writePendingPerformanceReport()
{
    VstRootPerformanceAnalyser& analyser = VstRootPerformanceAnalyser::instance();
    if (!analyser.isReportDue())
        return false;
    VstPerformanceReportInfo info;
    info.hasApplication = UApplication::getApplication() != nullptr;
    if (info.hasApplication) {
        info.versionText = UApplication::getVersionString();
        info.buildText = UApplication::getBuildString();
    }
    PVelkorManager* driver = PVelkorManager::instance();
    if (PVelkorDevice* device = driver ? driver->getCurrentDevice() : nullptr)
        info.driverName.assignUtf8(device->getDeviceNodeName());
    info.boostedPriority = hasEngineFlag(kAudioBoost);
    if (root_) {
        info.energySavingDisabled = root_->isPowerScheme();
        info.threadCount = root_->getThreadCount();
        info.blockFrames = root_->getBlockFrames();
        info.sampleRate = root_->getSampleRate();
    }
    return analyser.writePendingReport(info);
}

int64_t VstDeck::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Idle")) {
        if (autoMonitoringOwed_.exchange(false))
            updateAutoMonitoringOfAll();
        for (int32_t i = 0; mixer_ && i < mixer_->countChannelsOfKind(1); ++i)
            if (FNode* channel = mixer_->getChannelOfKind(1, i))
                channel->notify(message);
        reportRecordFailures();
        reportHardwareRateNotTaken();
        endRecordingHeldOnFullDisk();
        idleRecordSpace(tickMs());
        writePendingPerformanceReport();
        // An owed resize of the rings comes before the restarts below: a root they find stopped
        // is resized under that stop, so that their restart is its only one. A running root the
        // reset's restart is owed to is stopped once for both.
        std::optional<VstScopedRootStop> resetStop;
        if (preRecordRingsOwed_ && restartPending_ && root_ && !root_->isStopped() && !root_->isReopenOwed())
            resetStop.emplace(root_, VstScopedRootStop::Wait::kLeaveLimit);
        resizePreRecordRings();
        // A hardware rate, and a reopening, owed since a close gave up on a thread inside the
        // graph are tried again once the thread has left, which is looked at without waiting;
        // so is a restart that found a thread inside (a multiprocessing switch that gave up).
        if (hardwareRateOwed_ && root_ && (!root_->isReopenOwed() || root_->pollOrderLeft()))
            setSampleRate(sampleRate_, pullFactor_, true);
        const bool owed = root_ && root_->isReopenOwed();
        if ((restartPending_ && !owed) || (owed && root_->pollOrderLeft()))
            restartEngine(false);
        else if (root_ && root_->isRestartOwed() && root_->pollOrderLeft())
            root_->processPendingRestarts();
        resetStop.reset();
        if (latencyChange_.take([this] { return recorder_->hasTakes(); }))
            applyLatencyChange();
        return 1;
    }
    if (message->isId("SyncActivate"))
        return 1;
    if (message->isId("SyncDeactivate")) {
        setEngineFlag(kSyncActive, false);
        return 1;
    }
    if (message->isId("overloadDetected") || message->isId("resyncRequested"))
        return mixer_ ? mixer_->notifyMixer(message) : 0;
    if (message->isId("sampleRateChanged")) {
        applySampleRateChange();
        return 1;
    }
    if (message->isId("Sample Rate to be set")) {
        applyProjectSampleRate();
        return 1;
    }
    if (message->isId("velkorStopped") || message->isId("blockSizeChanged")) {
        if (root_ && message->isId("velkorStopped"))
            root_->noteDriverStall();
        restartEngine(false);
        return 1;
    }
    if (message->isId("latencyChanged")) {
        // Held while takes record, ending ones too: the rebuild's restart would end them and
        // start the engine position, by which they are cut out of their rings, from 0 again.
        // The idle after the last take applies it (without a controller, the change posted
        // again at the end of the last take, which may come on another thread meanwhile).
        if (latencyChange_.offer([this] { return recorder_->hasTakes(); }))
            applyLatencyChange();
        return 1;
    }
    if (message->isId("Update Monitoring Activation")) {
        if (mixer_)
            mixer_->notifyMixer(message);
        return 1;
    }
    if (message->isId("deviceWasReset")) {
        // The engine restarts at the next idle, when the driver has settled.
        restartPending_ = true;
        tellApplication("deviceWasReset");
        return 1;
    }
    return PAudioDevice::notify(message);
}

CmObject* VstDeck::getParameter(int32_t id)
{
    return mixer_ ? mixer_->getMixerParameter(id) : nullptr;
}

int32_t VstDeck::countChannels() const
{
    return mixer_ ? mixer_->countChannelsOfKind(1) : 0;
}

FNode* VstDeck::getChannel(int32_t index) const
{
    return mixer_ ? mixer_->getChannelOfKind(1, index) : nullptr;
}

VSTAudioChannel* VstDeck::getAudioChannel(int32_t index) const
{
    FNode* node = getChannel(index);
    return node && node->isTypeOf("VSTAudioChannel") ? static_cast<VSTAudioChannel*>(node) : nullptr;
}

FNode* VstDeck::createChannel(int32_t type, int32_t argument)
{
    static constexpr int32_t kKindOfType[] = {0, 1, 0, 0, 2, 6, 5, 3, 4};
    if (!mixer_ || type < 0 || type > 8 || kKindOfType[type] == 0)
        return nullptr;
    VSTRecorder::editLock(true);
    FNode* channel = mixer_->createMixerChannel(nullptr, kKindOfType[type]);
    VSTRecorder::editLock(false);
    if (channel && type == 1)
        setEngineFlag(kAudioChannelsAdded, true);
    return channel;
}

bool VstDeck::removeChannel(FNode* channel)
{
    if (!mixer_ || !channel)
        return false;
    VSTRecorder::editLock(true);
    bool removed = false;
    {
        FScopedLock guard(recorder_->getLock());
        removed = mixer_->removeMixerChannel(channel);
    }
    VSTRecorder::editLock(false);
    return removed;
}

void VstDeck::recordStateChanged(FNode* channel)
{
    updateAutoMonitoring(channel);
    setEngineFlag(kCheckRecordSpace, true);
    changed(kMsgRecordState);
}

void VstDeck::recordingSwitched(FNode* channel, bool started)
{
    updateAutoMonitoring(channel);
    setEngineFlag(kCheckRecordSpace, true);
    if (!started)
        setEngineFlag(kRecordingEnded, true);
    // Without a controller no idle comes: a latency change held for the takes is posted again
    // once the last one has ended. The thread that delivers it edits the engine; the one that
    // ended the take (without a controller the recorder ends takes on the caller's thread, the
    // transport's "Timer" thread among them) must not rebuild it meanwhile.
    FMessenger* messenger = FMessenger::instance();
    if (!started && messenger && !UController::instance() &&
        latencyChange_.take([this] { return recorder_->hasTakes(); }))
        messenger->postMessage(this, new FMessage("latencyChanged"), true);
}

bool VstDeck::markRecordStart(bool mark)
{
    return recorder_->markRecordStart(mark);
}

void VstDeck::suspendProcessing()
{
    if (root_)
        root_->stopProcessing();
}

void VstDeck::resumeProcessing()
{
    if (root_)
        root_->resumeProcessing();
}

void VstDeck::suspend()
{
    // The studio may suspend its devices again before it resumes them: the first suspension
    // remembers that it stopped the root, so that the resume starts it again.
    if (suspensionStopped_ || !root_ || root_->isStopped())
        return;
    root_->stopProcessing();
    suspensionStopped_ = true;
}

void VstDeck::resume()
{
    if (suspensionStopped_)
        root_->resumeProcessing();
    suspensionStopped_ = false;
}

int32_t VstDeck::suspendEngine(bool stopTransport)
{
    if (++suspendCount_ > 1)
        return suspendCount_;
    if (mixer_)
        mixer_->stopPreview();
    TGTransport* transport = TGTransport::instance();
    const bool stop = stopTransport && transport && transport->getRequestedState() == TGTransport::kRequestStart;
    setEngineFlag(kTransportWasRunning, stop);
    if (stop)
        transport->stop();
    VSTRecorder::editLock(true);
    if (mixer_)
        mixer_->releaseFreezeFiles();
    return suspendCount_;
}

int32_t VstDeck::resumeEngine()
{
    if (suspendCount_ == 0)
        return 0;
    if (--suspendCount_ > 0)
        return suspendCount_;
    restartStoppedTransport();
    VSTRecorder::editLock(false);
    return 0;
}

void VstDeck::restartStoppedTransport()
{
    if (!hasEngineFlag(kTransportWasRunning))
        return;
    setEngineFlag(kTransportWasRunning, false);
    if (TGTransport* transport = TGTransport::instance()) {
        transport->relocate(nullptr);
        transport->start();
    }
}

void VstDeck::setApplicationActive(bool active)
{
    if (active == hasEngineFlag(kApplicationActive))
        return;
    if (hasEngineFlag(kReleaseHardware)) {
        TGTransport* transport = TGTransport::instance();
        PVelkorManager* driver = PVelkorManager::instance();
        if (!active) {
            const bool playing = transport && transport->getRequestedState() == TGTransport::kRequestStart;
            setEngineFlag(kTransportWasRunning, playing);
            if (playing)
                transport->stop();
            if (driver)
                driver->releaseHardware(true);
            setEngineFlag(kApplicationActive, false);
            return;
        }
        if (driver)
            driver->releaseHardware(false);
        if (transport)
            transport->relocate(nullptr);
        restartStoppedTransport();
    }
    setEngineFlag(kApplicationActive, active);
}

bool VstDeck::isClockedExternally() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    return driver && driver->isExternallyClocked();
}

bool VstDeck::isPullFactorSupported(double pull) const
{
    PVelkorManager* driver = PVelkorManager::instance();
    PVelkorDevice* device = driver ? driver->getCurrentDevice() : nullptr;
    if (!device || !device->getDriverDevice())
        return true;
    return pull == device->getRateFactor() || pull == 1.0;
}

double VstDeck::getEngineRate() const
{
    return root_ ? VSTRecorder::getEngineRate() : getEffectiveSampleRate();
}

bool VstDeck::isSampleRateSupported(double rate) const
{
    PVelkorManager* driver = PVelkorManager::instance();
    if (!driver || !driver->getCurrentDevice())
        return rate == 44100.0 * getHardwarePullFactor();
    return driver->supportsSampleRate(rate);
}

double VstDeck::getHardwarePullFactor() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    return driver ? driver->getRateFactor() : 1.0;
}

double VstDeck::getHardwareSampleRate() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    return driver ? driver->getSampleRate() : 44100.0;
}

void VstDeck::setSampleRate(double rate, double pull, bool applyToHardware)
{
    if (!isUsableRate(rate, pull))
        return;
    hardwareRateOwed_ = false;
    bool hardwareAsked = false;
    bool hardwareRefused = false;
    PVelkorManager* driver = PVelkorManager::instance();
    // The engine restarts for a new effective rate or hardware rate: the takes end first, kept
    // whole at the rate they were recorded at.
    if (rate * pull != getEffectiveSampleRate() ||
        (applyToHardware && driver && (rate != getHardwareSampleRate() || pull != getHardwarePullFactor())))
        endTakes();
    if (applyToHardware && driver && (rate != getHardwareSampleRate() || pull != getHardwarePullFactor())) {
        if (root_)
            root_->setDriverProcessing(isDriverCallingBack());
        // A thread still inside the graph may run on the driver's buffers: the hardware is not
        // asked, the project runs at the rate as when the hardware refuses it, and the hardware
        // is asked at the idle that finds the thread left, whose close takes over the owed
        // reopening (notify).
        if (root_ && !root_->closeGraph()) {
            hardwareRateOwed_ = true;
        } else {
            // Without a device nothing was refused: the rate waits for the device that opens.
            PVelkorDevice* device = driver->getCurrentDevice();
            hardwareRefused = !driver->setSampleRate(rate, pull) && device && device->getDriverDevice();
            if (root_)
                root_->reopenGraph();
            hardwareAsked = true;
        }
    }
    const double oldEffective = getEffectiveSampleRate();
    pullFactor_ = pull;
    sampleRate_ = rate;
    effectiveRate_ = rate * pull;
    // The transport counts samples, and places clicks, at the rate the engine runs at.
    if (TGTransport* transport = TGTransport::instance()) {
        transport->setSampleRateFactor(pull);
        transport->setSampleRate(rate * pull);
    }
    // The driver stops streaming for a new rate: the engine restarts also when the project's
    // effective rate stayed the same.
    const bool rateChanged = rate * pull != oldEffective;
    if ((rateChanged || hardwareAsked) && !hardwareRateOwed_)
        restartEngine(true);
    // Without a restart (one owed, or none needed) the engine clock may still have moved.
    followEngineRate();
    // The engine clock counts samples: the transport takes up its position again in samples of
    // the new rate, or the position would move by the ratio of the rates. One that played plays
    // on from there.
    if (TGTransport* transport = rateChanged ? TGTransport::instance() : nullptr) {
        const bool playing = transport->getRequestedState() == TGTransport::kRequestStart;
        transport->relocate(nullptr);
        if (playing)
            transport->start();
    }
    changed(kMsgSampleRateHandled);
    if (hardwareRefused || hardwareRateOwed_)
        noteHardwareRateNotTaken(rate, pull);
}

void VstDeck::noteHardwareRateNotTaken(double rate, double pull)
{
    std::string warning;
    if (!checkSampleRate(rate, true, &warning))
        checkPullFactor(pull, true, &warning);
    if (!warning.empty())
        rateWarning_ = std::move(warning);
}

void VstDeck::reportHardwareRateNotTaken()
{
    if (rateWarning_.empty())
        return;
    // Taken before the alert runs: its modal loop delivers idles to this device again.
    String text;
    text.assignUtf8(rateWarning_.c_str());
    rateWarning_.clear();
    showAlert(UTranslator::translateText(text.text16()), kAlertWarning);
}

bool VstDeck::checkSampleRate(double rate, bool compareWithHardware, std::string* text) const
{
    const char* warning = nullptr;
    if (isClockedExternally()) {
        if (rate != getHardwareSampleRate())
            warning = "Warning: Sample rate does not match external word clock.";
    } else if (!isSampleRateSupported(rate)) {
        warning = "Warning: Sample rate is not supported by the audio hardware.";
    } else if (compareWithHardware && rate != getHardwareSampleRate()) {
        warning = "Warning: Sample rate does not match the sample rate of the audio hardware.";
    }
    if (text && warning)
        *text += warning;
    return warning != nullptr;
}

bool VstDeck::checkPullFactor(double pull, bool compareWithHardware, std::string* text) const
{
    const char* warning = nullptr;
    if (isClockedExternally())
        return false;
    if (!isPullFactorSupported(pull))
        warning = "Warning: Pull factor is not supported by the audio hardware.";
    else if (compareWithHardware && pull != getHardwarePullFactor())
        warning = "Warning: Pull factor does not match the pull factor of the audio hardware.";
    if (text && warning)
        *text += warning;
    return warning != nullptr;
}

std::string VstDeck::formatKilohertz(double rate)
{
    const int64_t hertz = rate > 0.0 && rate < 1e15 ? static_cast<int64_t>(rate) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%03lld kHz", static_cast<long long>(hertz / 1000),
                  static_cast<long long>(hertz % 1000));
    return text;
}

UValueContainer* VstDeck::createSampleRateQuestion() const
{
    auto* values = new UValueContainer();
    String pullName;
    values->newStringValue(nullptr, 100, "asioSR")->setString(String().assignUtf8(formatKilohertz(getHardwareSampleRate()).c_str()));
    getPullFactorName(getHardwarePullFactor(), pullName);
    values->newStringValue(nullptr, 101, "asioPF")->setString(pullName);
    values->newStringValue(nullptr, 102, "projectSR")->setString(String().assignUtf8(formatKilohertz(sampleRate_).c_str()));
    getPullFactorName(pullFactor_, pullName);
    values->newStringValue(nullptr, 103, "projectPF")->setString(pullName);
    values->newStringValue(nullptr, 104, "question")->setString(String(UTranslator::translateText(kSampleRateQuestion)));
    return values;
}

void VstDeck::applySampleRateChange()
{
    const double hardwareRate = getHardwareSampleRate();
    const double hardwarePull = getHardwarePullFactor();
    if (hardwareRate == sampleRate_ && hardwarePull == pullFactor_) {
        changed(kMsgSampleRateHandled);
        return;
    }
    // Without a project to ask, the engine follows the hardware.
    if (!MProject::getActiveRoot()) {
        setSampleRate(hardwareRate, hardwarePull, true);
        return;
    }
    if (!isClockedExternally()) {
        IPtr<UValueContainer> values = IPtr<UValueContainer>::adopt(createSampleRateQuestion());
        UIWizard* wizard = UIWizard::getGlobal();
        UView* view = wizard ? wizard->createView("ASIOSampleRateChanged", values.get()) : nullptr;
        // A question that cannot be built keeps the project's rate without asking.
        if (view) {
            if (view->isTypeOf("UBaseView"))
                static_cast<UBaseView*>(view)->setController(static_cast<IController*>(values.get()));
            const int32_t answer = showAlertWithView(view, kAlertQuestion, UTranslator::translateText(u"Adjust Project Settings"),
                                                     UTranslator::translateText(u"Allow different Sample Rates"));
            if (answer == 1) {
                setSampleRate(hardwareRate, hardwarePull, true);
                // The project takes the new rate into its setup.
                if (MRoot* root = MProject::getActiveRoot(); root && root->getDocument()) {
                    FMessage changed("Sample Rate Changed");
                    root->getDocument()->notify(&changed);
                }
                return;
            }
        }
    }
    changed(kMsgSampleRateHandled);
}

void VstDeck::applyProjectSampleRate()
{
    const double hardwareRate = getHardwareSampleRate();
    const double hardwarePull = getHardwarePullFactor();
    if (hardwareRate == sampleRate_ && hardwarePull == pullFactor_) {
        changed(kMsgSampleRateHandled);
        return;
    }
    // Without a project the engine follows the hardware; a project asks the hardware for its
    // own rate when the hardware can run it.
    if (!MProject::getActiveRoot()) {
        setSampleRate(hardwareRate, hardwarePull, true);
        return;
    }
    if (!isClockedExternally() && isSampleRateSupported(sampleRate_) && isPullFactorSupported(pullFactor_)) {
        setSampleRate(sampleRate_, pullFactor_, true);
        return;
    }
    changed(kMsgSampleRateHandled);
}

bool VstDeck::setRecordBitDepth(int32_t bits)
{
    if (bits == recordBitDepth_)
        return true;
    setEngineFlag(kCheckRecordSpace, true);
    recordBitDepth_ = bits;
    renewRecordFiles();
    changed(kMsgRecordBitDepth);
    return true;
}

bool VstDeck::activateDriver(const char* driverId, bool showErrors)
{
    PVelkorManager* driver = PVelkorManager::instance();
    lastDriverError_.clear();
    if (!driver)
        return false;
    endTakes();
    // The transport stands still, its tick held off, while the driver changes.
    TGTransport* transport = TGTransport::instance();
    const bool wasPlaying = transport && transport->getRequestedState() == TGTransport::kRequestStart;
    if (transport) {
        transport->stop();
        transport->lock();
    }
    VstProcessTimer::getInstance()->setSamplePosition(0);
    std::string error;
    const bool opened = driver->selectDriver(driverId, true, &error) != nullptr || !driverId;
    if (opened)
        tellApplication("NewAsioDriver");
    if (transport)
        transport->unlock();
    if (opened) {
        if (transport) {
            transport->relocate(nullptr);
            if (wasPlaying)
                transport->start();
        }
        return true;
    }
    if (!error.empty()) {
        lastDriverError_ = error;
    } else {
        // Built as 16-bit text and kept as UTF-8, so that neither the translation nor the name
        // loses what the system code page lacks.
        String name;
        name.assignUtf8(driverId);
        String text;
        text.printf16(UTranslator::translateText(u"Audio Engine Error: Could not activate ASIO Driver %s."), name.text16());
        text.toMultiByte(kCodePageUtf8);
        lastDriverError_ = text.text8();
    }
    if (showErrors) {
        String message;
        message.assignUtf8(lastDriverError_.c_str());
        showAlert(message.text16(), kAlertWarning);
    }
    return false;
}

int32_t VstDeck::selectDriverByName(const char16_t* name, bool showErrors)
{
    if (!name)
        return 1;
    if (getCurrentDriverName() == name)
        return 0;
    const int32_t drivers = countDrivers();
    for (int32_t i = 0; i < drivers; ++i) {
        if (getDriverName(i) != name)
            continue;
        PVelkorManager* driver = PVelkorManager::instance();
        return activateDriver(driver->getDriverName(i), showErrors) ? 0 : 1;
    }
    return 1;
}

std::u16string VstDeck::getCurrentDriverName() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    PVelkorDevice* device = driver ? driver->getCurrentDevice() : nullptr;
    return device ? widen(device->getName()) : std::u16string();
}

int32_t VstDeck::countDrivers() const
{
    PVelkorManager* driver = PVelkorManager::instance();
    return driver ? driver->countDrivers() : 0;
}

std::u16string VstDeck::getDriverName(int32_t index) const
{
    PVelkorManager* driver = PVelkorManager::instance();
    return driver ? widen(driver->getDriverName(index)) : std::u16string();
}

void VstDeck::collectRecordFileTypes(std::vector<const FFileType*>& list)
{
    for (int32_t i = 0; i < AudioFileTypes::countBuiltIn(); ++i)
        list.push_back(AudioFileTypes::getBuiltIn(i));
}

const FFileType* VstDeck::getRecordFileType() const
{
    return AudioFileTypes::getBuiltIn(recordFileTypeIndex_);
}

bool VstDeck::setRecordFileTypeIndex(int32_t index)
{
    if (index < 0 || index >= AudioFileTypes::countBuiltIn() || index == recordFileTypeIndex_)
        return false;
    recordFileTypeIndex_ = index;
    renewRecordFiles();
    return true;
}

bool VstDeck::setRecordFolder(FNPath* folder)
{
    setEngineFlag(kCheckRecordSpace, true);
    if (folder)
        folder->addRef();
    if (recordFolder_)
        recordFolder_->release();
    recordFolder_ = folder;
    if (folder)
        removeLeftPreparedTakes(*folder);
    renewRecordFiles();
    return true;
}

void VstDeck::removeLeftPreparedTakes(const FNPath& folder)
{
    // The prepared takes of tracks armed when a copy of the program crashed lie in the folder as
    // hidden temporaries: those no running copy holds go.
    char native[FNFileSystem::kNativeTextSize];
    if (FNFileSystem::getNativeText(folder, native))
        removeStaleTemporariesIn(native);
}

bool VstDeck::setRecordFolderFromProject(IProject* project, IPtr<FNPath>* made)
{
    // A project records beside its file, as its freeze files lie there: a copy or a moved project
    // not into the folder it was saved in before, nor into a folder made again there.
    MRoot* root = programObject<MRoot>(project, "MRoot");
    if (!root)
        return false;
    IPtr<FNPath> folder = root->findProjectFolder();
    if (!folder) {
        // A project without a folder (a new one for which none could be made) has no place for
        // takes: none of them goes into the folder of the project active before it.
        setRecordFolder(nullptr);
        return false;
    }
    // Projects answer no edit permissions here, so every project's folder takes recordings.
    IPtr<FNPath> audio = IPtr<FNPath>::adopt(new FNPath(ConstString(u"Audio"), *folder, kFolder));
    FNFileSystem& files = FNFileSystem::instance();
    const bool missing = !files.exists(audio.get());
    if (!files.folderExists(audio.get()) && (!missing || !files.createFolder(audio.get()))) {
        // No take of this project goes into the folder of the project active before it.
        setRecordFolder(nullptr);
        showAlert(UTranslator::translateText(u"The folder \"Audio\" for the project's recordings could not be made in "
                                             u"its folder: nothing can be recorded into this project."),
                  kAlertWarning);
        return false;
    }
    if (!setRecordFolder(audio.get()))
        return false;
    if (made && missing)
        *made = audio;
    return true;
}

tresult VstDeck::setObserver(FUnknown* observer)
{
    if (observer_ && observer)
        return kInvalidArgument;
    observer_ = observer;
    return kResultOk;
}

void VstDeck::setAutoMonitoringMode(int32_t mode)
{
    autoMonitoringMode_ = mode;
    updateAutoMonitoringOfAll();
}

void VstDeck::updateAutoMonitoringOfAll()
{
    for (int32_t i = 0; mixer_ && i < mixer_->countChannelsOfKind(kChannelAudio); ++i)
        updateAutoMonitoring(mixer_->getChannelOfKind(kChannelAudio, i));
}

void VstDeck::updateAutoMonitoringAfterTransport()
{
    UController* controller = UController::instance();
    if (!controller || controller->isMainThread())
        updateAutoMonitoringOfAll();
    else
        autoMonitoringOwed_.store(true);
}

void VstDeck::updateAutoMonitoring(FNode* channel)
{
    if (autoMonitoringMode_ == 0 || !channel || !channel->isTypeOf("VSTAudioChannel"))
        return;
    auto* audio = static_cast<VSTAudioChannel*>(channel);
    const bool armed = audio->isRecordEnabled();
    const bool recording = audio->isRecordingOrStarting();
    const int32_t monitoring = audio->getMonitorMode();
    if (autoMonitoringMode_ == 3 && !armed && monitoring == 0)
        return;
    TGTransport* transport = TGTransport::instance();
    const bool running = transport && transport->getRequestedState() == TGTransport::kRequestStart;
    bool wanted = false;
    if (autoMonitoringMode_ == 1)
        wanted = armed;
    else if (autoMonitoringMode_ == 2)
        wanted = recording;
    else if (autoMonitoringMode_ == 3)
        wanted = recording || (armed && !running);
    if (wanted && monitoring != 2)
        audio->setMonitor(2);
    else if (!wanted && monitoring != 0)
        audio->setMonitor(0);
}

namespace {

// Scrubbing switches the audio channels' playback mode and, without inserts, every channel's
// scrub bypass.
void switchScrubbing(IVstEngineMixer* mixer, bool scrubbing, bool withInserts)
{
    for (int32_t kind = kChannelAudio; mixer && kind <= kChannelOutput; ++kind) {
        if (withInserts && kind != kChannelAudio)
            continue;
        for (int32_t i = 0; i < mixer->countChannelsOfKind(kind); ++i) {
            FNode* node = mixer->getChannelOfKind(kind, i);
            if (!node || !node->isTypeOf("VSTChannel"))
                continue;
            if (!withInserts)
                static_cast<VSTChannel*>(node)->setScrubBypass(scrubbing);
            if (node->isTypeOf("VSTAudioChannel"))
                static_cast<VSTAudioChannel*>(node)->setPlaybackMode(scrubbing ? 2 : 0);
        }
    }
}

} // namespace

void VstDeck::enterScrubMode()
{
    switchScrubbing(mixer_, true, scrubWithInserts_ != 0);
}

void VstDeck::leaveScrubMode()
{
    // Whatever the setting is now, nothing stays bypassed.
    switchScrubbing(mixer_, false, false);
}

bool VstDeck::TransportListener::setState(int32_t newState)
{
    if (newState == state)
        return true;
    const int32_t old = state;
    state = newState;
    if (newState == 2)
        owner_.enterScrubMode();
    else if (old == 2)
        owner_.leaveScrubMode();
    return true;
}

bool VstDeck::TransportListener::start()
{
    if (state != 1)
        owner_.updateAutoMonitoringAfterTransport();
    return true;
}

bool VstDeck::TransportListener::stop()
{
    // The engine clock stops with the transport: it runs again only when the next start arms it.
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    timer->reset();
    timer->setSamplePosition(0);
    // Taken in one step: a recording's end noted meanwhile on the GUI thread is not cleared
    // unseen.
    const bool recordingEnded = (owner_.engineFlags_.fetch_and(~kRecordingEnded) & kRecordingEnded) != 0;
    owner_.setEngineFlag(kRefreshFileSystem, recordingEnded);
    owner_.updateAutoMonitoringAfterTransport();
    return true;
}

bool VstDeck::TransportListener::locate(const TTime& position)
{
    if (state == 2)
        return true;
    // Samples at the rate the engine clock counts at, rounded half away from zero, as the
    // transport's start from the position arms the clock.
    const double samples = position.getSeconds() * owner_.getEngineRate();
    owner_.lastLocatedSample_ = static_cast<int64_t>(std::round(samples));
    // A locate stops the engine clock at the located sample.
    if (state != 1) {
        VstProcessTimer* timer = VstProcessTimer::getInstance();
        timer->stopAt(owner_.lastLocatedSample_);
        timer->setSamplePosition(owner_.lastLocatedSample_);
    }
    return true;
}

double VstDeck::TransportListener::getLatency()
{
    VstProcessRoot* root = owner_.root_;
    return root ? root->getTotalLatency() * root->getSampleRateInverse() : 0.0;
}

void VstDeck::setPreRecordSeconds(double seconds)
{
    // A time that is no number leaves the one held.
    const double before = getPreRecordSeconds();
    const double after = std::clamp(seconds, 0.0, 60.0);
    if (std::isnan(seconds) || after == before)
        return;
    preRecordSeconds_.store(after, std::memory_order_relaxed);
    // A time that leaves the rings' length as it is is only stored.
    if (mixer_ && VstOpRecorder::ringSeconds(after) != VstOpRecorder::ringSeconds(before)) {
        preRecordRingsOwed_ = true;
        resizePreRecordRings();
    }
}

void VstDeck::resizePreRecordRings()
{
    // Running takes write the rings: the resize waits for their end. A root stopped with a
    // thread still inside the order is not waited for: the idle tries again once it has left.
    if (!preRecordRingsOwed_ || !mixer_ || recorder_->hasTakes() ||
        (root_ && root_->isStopped() && !root_->pollOrderLeft()))
        return;
    // The input channels' rings are made anew for the new time while no block runs; a thread
    // the stop finds inside past the leave limit leaves them owed to the idle.
    VstScopedRootStop stop(root_, VstScopedRootStop::Wait::kLeaveLimit);
    if (!stop.isHeld())
        return;
    preRecordRingsOwed_ = false;
    for (int32_t i = 0; i < mixer_->countChannelsOfKind(kChannelInput); ++i) {
        FNode* node = mixer_->getChannelOfKind(kChannelInput, i);
        if (node && node->isTypeOf("VSTInputChannel"))
            static_cast<VSTInputChannel*>(node)->refreshRecorder();
    }
}

void VstDeck::setAudioBoost(bool on)
{
    setEngineFlag(kAudioBoost, on);
    if (PVelkorManager* driver = PVelkorManager::instance())
        driver->setAudioBoost(on);
    broadcastUpdatePriority();
}

void VstDeck::broadcastUpdatePriority()
{
    if (PStudio* studio = PStudio::instance()) {
        FMessage message("UpdatePriority");
        message.setInt("level", 1);
        studio->notifyDevices(&message);
    }
    // The processing threads take the level the driver's boost now asks for.
    if (root_)
        root_->updateWorkerPriority();
}

void VstDeck::storeSettings()
{
    FDefaults* section = settingsSection();
    if (!section)
        return;
    section->setInt("RecordShiftSamples", recordShiftSamples_);
    section->setInt("RecordLatencyCompensation", hasEngineFlag(kRecordLatencyCompensation) ? 1 : 0);
    section->setInt("ReleaseHardware", hasEngineFlag(kReleaseHardware) ? 1 : 0);
    section->setInt("PreRecordMilliseconds", static_cast<int64_t>(std::round(getPreRecordSeconds() * 1000.0)));
    section->setInt("AudioBoost", hasEngineFlag(kAudioBoost) ? 1 : 0);
    section->setInt("PreloadSeconds", static_cast<int64_t>(std::round(recorder_->getPreload())));
    if (!root_)
        return;
    if (root_->canUseMultiprocessing())
        section->setInt("MultiProcessing", root_->isMultiprocessingChosen() ? 1 : 0);
    if (VstProcessRoot::hasSeveralProcessors())
        section->setInt("ReserveCPU", root_->isReserveProcessor() ? 1 : 0);
    section->setInt("DisableCpuEnergySaving", root_->isPowerScheme() ? 1 : 0);
}

void VstDeck::loadSettings()
{
    FDefaults* section = settingsSection();
    if (!section)
        return;
    int32_t value = 0;
    if (section->getIntChecked("RecordShiftSamples", value))
        recordShiftSamples_ = value;
    if (section->getIntChecked("RecordLatencyCompensation", value))
        setEngineFlag(kRecordLatencyCompensation, value != 0);
    if (section->getIntChecked("ReleaseHardware", value))
        setEngineFlag(kReleaseHardware, value != 0);
    if (section->getIntChecked("PreRecordMilliseconds", value))
        setPreRecordSeconds(value / 1000.0);
    // The devices hear of the priority once per load: through the boost, else directly.
    if (section->getIntChecked("AudioBoost", value))
        setAudioBoost(value != 0);
    else
        broadcastUpdatePriority();
    // The preference's range: 2 to 6 seconds.
    if (section->getIntChecked("PreloadSeconds", value))
        recorder_->setPreload(std::clamp(value, 2, 6));
    if (!root_)
        return;
    // The reserve decides how many processors multiprocessing may use, so it goes first. A
    // switch that gave up on a thread inside the graph leaves the graph as it was: the setting
    // then says what the graph does, as storeSettings would store it.
    if (VstProcessRoot::hasSeveralProcessors() && section->getIntChecked("ReserveCPU", value) &&
        !root_->setReserveProcessor(value != 0))
        section->setInt("ReserveCPU", root_->isReserveProcessor() ? 1 : 0);
    if (root_->canUseMultiprocessing()) {
        const bool multi = !section->getIntChecked("MultiProcessing", value) || value != 0;
        if (multi != root_->isMultiprocessingChosen() && !root_->setMultiprocessing(multi))
            section->setInt("MultiProcessing", root_->isMultiprocessingChosen() ? 1 : 0);
    }
    root_->setPowerScheme(section->getIntChecked("DisableCpuEnergySaving", value) && value != 0);
}

bool VstDeck::migrateSettings()
{
    FDefaults* section = settingsSection();
    if (!section)
        return true;
    int32_t value = 0;
    if (section->getIntChecked("PreloadAmount", value)) {
        section->setInt("PreloadSeconds", int64_t(value) + 2);
        section->removeKey("PreloadAmount");
    }
    if (section->getIntChecked("InputLatency", value)) {
        section->setInt("RecordShiftSamples", value);
        section->removeKey("InputLatency");
    }
    return true;
}

} // namespace vorn
