// VstExporter and VstChannelExporter: the engine's preparation and restoration, the units kept
// and suspended, the routing into export busses and the render loop with its ending steps.
#include "vstprocessor/vstexport.h"

#include "vstprocessor/iaudioexportprocessor.h"
#include "vstprocessor/vstopexportbus.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesssynth.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstprocessunit.h"

#include "aoperator/asynthslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/shell/ualertbox.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstexportchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace vorn {

namespace {

void sleepMs(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<VstExporter::Pause> gPause{&sleepMs};
std::atomic<VstExporter::Clock> gClock{&steadyMs};

constexpr double kPreRollSeconds = 1.2;
constexpr double kThresholdSeconds = 0.2;
constexpr int32_t kTimeoutMs = 5000;
constexpr int32_t kIdleMs = 40;
constexpr double kProgressSeconds = 0.25;
constexpr int32_t kOfflineRingWaitMs = 300000;
// The disk preloader is positioned this many samples before the offline render's position.
constexpr int64_t kPreloadLead = 64;
constexpr int32_t kProgressDialogFlags = 16;

// Samples a range may lie at: far within the 64-bit count, so that the pre-roll, the preloader's
// lead and the block steps stay inside it too (some three million years at 44.1 kHz).
constexpr double kLargestSample = 4611686018427387904.0;

// Whether the run can count the range in samples, its pre-roll included.
bool rangeCountsInSamples(const TTime& start, const TTime& end, double sampleRate)
{
    return VstExporter::countsInSamples(start.getSeconds() - kPreRollSeconds, sampleRate) &&
           VstExporter::countsInSamples(end.getSeconds(), sampleRate);
}

int64_t roundToSample(double seconds, double sampleRate)
{
    return std::llround(seconds * sampleRate);
}

// Rounded up; a product that lies within rounding noise of a whole sample is that sample.
int64_t ceilToSample(double seconds, double sampleRate)
{
    const double samples = seconds * sampleRate;
    const double nearest = std::round(samples);
    return std::abs(samples - nearest) < 1e-6 ? static_cast<int64_t>(nearest) : static_cast<int64_t>(std::ceil(samples));
}

// The progress counts whole seconds in 32 bits: a time beyond them shows as the nearest count.
int32_t progressSeconds(double seconds)
{
    return static_cast<int32_t>(std::clamp(seconds, double(INT32_MIN), double(INT32_MAX)));
}

VSTChannel* channelOf(FNode* node)
{
    return node && node->isTypeOf("VSTChannel") ? static_cast<VSTChannel*>(node) : nullptr;
}

// The driver-side busses of the mixer's bus channels of the kind.
std::vector<VstOpBus*> deviceBussesOf(int32_t kind)
{
    std::vector<VstOpBus*> busses;
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!mixer)
        return busses;
    for (int32_t i = 0; i < mixer->countChannelsOfKind(kind); ++i) {
        VSTChannel* channel = channelOf(mixer->getChannelOfKind(kind, i));
        if (VstOpBus* bus = channel ? channel->getDriverSideBus() : nullptr)
            busses.push_back(bus);
    }
    return busses;
}

// A channel's own arrangement from its speaker count.
void ownArrangement(int32_t speakers, ASpeakerArrangement& arrangement)
{
    if (speakers == 1)
        arrangement.setArrangementType(ASpeakerArrangement::kMono);
    else if (speakers == 2)
        arrangement.setArrangementType(ASpeakerArrangement::kStereo);
    else
        arrangement.setGenericSpeakers(speakers);
}

void runIdle()
{
    if (UController* controller = UController::instance())
        controller->idle(false);
}

// Makes the request of the transport and waits for it; once more, after the queue has emptied,
// when the full queue dropped it. A request that is queued is never asked for twice: a second
// start or stop would be carried out as well. Whether it has been carried out.
template <typename Request>
bool askTransport(TGTransport* transport, Request request)
{
    if (!request() && (!transport->waitForEmptyQueue() || !request()))
        return false;
    return transport->waitForCommands();
}

void runYield()
{
    if (UController* controller = UController::instance())
        controller->yieldIfDue();
}

void runEvents()
{
    if (UController* controller = UController::instance())
        controller->processOne();
}

} // namespace

// VstExporter

VstExporter::VstExporter()
{
    busses_.reserve(10);
}

VstExporter::~VstExporter()
{
    releaseBusses();
}

void VstExporter::setPause(Pause pause)
{
    gPause.store(pause ? pause : &sleepMs);
}

void VstExporter::setClock(Clock clock)
{
    gClock.store(clock ? clock : &steadyMs);
}

void VstExporter::pause(int32_t milliseconds)
{
    gPause.load()(milliseconds);
}

int64_t VstExporter::nowMs()
{
    return gClock.load()();
}

void VstExporter::addBus(VstOpExportBus* bus)
{
    bus->addRef();
    busses_.push_back(bus);
}

void VstExporter::releaseBusses()
{
    std::vector<VstOpExportBus*> busses;
    busses.swap(busses_);
    for (VstOpExportBus* bus : busses)
        bus->release();
}

void VstExporter::deactivateOutputUnits(bool realTime)
{
    deactivatedOutputUnits_.clear();
    for (VstOpBus* bus : deviceBussesOf(kChannelOutput)) {
        VstProcessUnit* unit = bus->getOwnerUnit();
        if (unit && unit->isEnabled()) {
            unit->setEnabled(false);
            deactivatedOutputUnits_.push_back(unit);
        }
    }
}

void VstExporter::reactivateOutputUnits()
{
    for (VstProcessUnit* unit : deactivatedOutputUnits_)
        unit->setEnabled(true);
    deactivatedOutputUnits_.clear();
}

bool VstExporter::isFinished()
{
    return std::any_of(busses_.begin(), busses_.end(), [](VstOpExportBus* bus) { return bus->isFinished(); });
}

void VstExporter::prepareEngine()
{
    TGTransport* transport = TGTransport::instance();
    if (!transport || !root_ || enginePrepared_)
        return;
    askTransport(transport, [transport] { return transport->stop(); });
    savedPosition_ = transport->getPositionSnapshot();
    pause(1000);
    root_->stopProcessing();
    // A thread the stop found still inside the order past the leave limit would run the units
    // the reset changes: they keep their state, and the reset is owed to the run's restart,
    // which makes it once the thread has left.
    root_->resetWhenOrderLeft();
    enginePrepared_ = true;
}

void VstExporter::restoreEngine()
{
    if (!root_ || !enginePrepared_)
        return;
    enginePrepared_ = false;
    // Playback does not begin with what the run's last block left in the units (a reverb's or a
    // delay's tail). A thread that the last stop found still inside the order, past the leave
    // limit, and that has not left it yet, would run the units the reset changes; it is not
    // waited for again: the reset and the restart look once and stay owed to the round that
    // finds the order left (the engine device's idle), which resets before it restarts.
    root_->resetWhenOrderLeft();
    root_->resumeProcessingWithoutWait();
}

void VstExporter::collectMixerUnits(std::vector<VstProcessUnit*>& units)
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (!mixer)
        return;
    // The instruments first (the rack's, then the instrument channels'), then the channels.
    std::vector<ASynthSlot*> slots;
    mixer->collectInstrumentSlots(slots, VSTMixerDevice::kRackInstrumentSlots | VSTMixerDevice::kTrackInstrumentSlots);
    for (ASynthSlot* slot : slots) {
        if (VstProcessUnit* unit = slot->getProcessUnit())
            units.push_back(unit);
    }
    for (int32_t i = 0; VSTChannel* channel = mixer->getChannelAt(i); ++i) {
        if (VstProcessUnit* unit = channel->getProcessingUnit())
            units.push_back(unit);
    }
}

void VstExporter::suspendOtherUnits(const std::vector<VstProcessUnit*>& unitsToKeep)
{
    suspendedUnits_.clear();
    std::vector<VstProcessUnit*> units;
    collectMixerUnits(units);
    for (VstProcessUnit* unit : units) {
        if (unit->isEnabled() && std::find(unitsToKeep.begin(), unitsToKeep.end(), unit) == unitsToKeep.end()) {
            unit->setEnabled(false);
            suspendedUnits_.push_back(unit);
        }
    }
}

void VstExporter::resumeSuspendedUnits()
{
    for (VstProcessUnit* unit : suspendedUnits_)
        unit->setEnabled(true);
    suspendedUnits_.clear();
}

bool VstExporter::runExport(IAudioExportProcessor* processor, const TTime& start, const TTime& end, int32_t blockFrames,
                            double sampleRate, double secondsPerSample, bool realTime, bool updateDisplay,
                            const std::vector<VstProcessUnit*>& unitsToKeep, double excludedTailSeconds)
{
    VstProcessRoot* root = unitsToKeep.empty() || !unitsToKeep.front() ? nullptr : unitsToKeep.front()->getRoot();
    // Nothing to render with, or blocks that would never advance: the engine stays as it is.
    if (!root || !processor || blockFrames <= 0 || !(sampleRate > 0.0) || !rangeCountsInSamples(start, end, sampleRate))
        return false;
    const bool offline = !realTime;
    // Engine restarts owed to the idle (a device reset) run first: a restart closes the graph,
    // which fails the run once it exports. One that reopened the graph at another rate or block
    // size leaves the run's blocks and its files' rate wrong: the run fails as it would later.
    runIdle();
    if (root->getBlockFrames() != blockFrames || root->getSampleRate() != sampleRate)
        return false;
    // The run ends in the root's state of now: stopped after prepareEngine, whose caller's
    // restoreEngine restarts it; running when nothing prepared it (no transport), as nobody
    // else would restart it.
    const bool cameStopped = root->isStopped();
    TGTransport* transport = TGTransport::instance();
    if (transport)
        transport->setExportFlag(true);

    std::vector<VstOpBus*> disabledInputs;
    if (offline) {
        for (VstOpBus* bus : deviceBussesOf(kChannelInput)) {
            if (bus->isEnabled()) {
                bus->setEnabled(false);
                disabledInputs.push_back(bus);
            }
        }
    }
    deactivateOutputUnits(realTime);
    if (offline)
        suspendOtherUnits(unitsToKeep);

    const bool cycleWasOn = transport && transport->isCycleOn();
    if (offline && transport)
        transport->setState(kTransportOffline);

    root->requestRebuild();
    // A thread that stays inside the graph keeps the engine out of the offline mode: the run fails.
    const bool modeTaken = !offline || root->setOfflineMode(true);
    runIdle();
    // The units the preparation could not reset still hold what playback left in them (a
    // reverb's or a delay's tail), which the files would begin with: the restart resets them
    // before it runs them, once the thread the preparation's stop waited for has left. One still
    // inside keeps the root stopped.
    root->requestRestart();
    root->processPendingRestarts();
    // A root that another caller keeps stopped renders nothing: no success with an empty file.
    bool success = modeTaken && !root->isStopped();

    double startSeconds = start.getSeconds() - kPreRollSeconds;
    // An overload before this time falls into the pre-roll and is ignored.
    const double threshold = start.getSeconds() - kThresholdSeconds;
    int64_t startSample = roundToSample(startSeconds, sampleRate);
    const int64_t endSample = ceilToSample(end.getSeconds(), sampleRate);

    if (transport) {
        transport->setCycleOn(false);
        // A locate that is not carried out renders from wherever the transport stands.
        if (!askTransport(transport, [transport, startSeconds] {
                return transport->locate(TTime(TTimeDomain::secondsDomain(), startSeconds));
            }))
            success = false;
    }
    VSTRecorder* recorder = VSTRecorder::instance();
    if (offline) {
        root->setOfflinePosition(startSample);
        if (recorder)
            recorder->setPreloadPosition(startSample - kPreloadLead);
    }

    const int64_t t0 = nowMs();
    int64_t deadline = t0 + kTimeoutMs;
    int64_t nextIdle = t0 + kIdleMs;
    cancelled_ = false;
    const auto progressEnd = progressSeconds(end.getSeconds() - excludedTailSeconds);

    String title;
    String text;
    processor->getTitles(title, text);
    IAudioExportProgress* progress = processor->getProgress();
    UProgressDialog* dialog = nullptr;
    if (progress) {
        progress->setRangeStart(progressSeconds(startSeconds));
        progress->setRangeEnd(progressEnd);
        progress->setPosition(progressSeconds(startSeconds));
        progress->setCancelFlag(&cancelled_);
    } else if (UController::instance()) {
        dialog = new UProgressDialog(title.text16(), &cancelled_, kProgressDialogFlags);
        dialog->setText(text.text16());
        dialog->setProgressMin(progressSeconds(startSeconds));
        dialog->setProgressRange(progressEnd);
        dialog->setProgress(progressSeconds(startSeconds));
        dialog->show();
        runYield();
    }

    if (recorder)
        recorder->prepare(static_cast<double>(startSample + 2) * secondsPerSample, true);
    // A start that is never carried out renders the project standing still.
    if (transport && !askTransport(transport, [transport] { return transport->start(); }))
        success = false;
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (mixer)
        mixer->setOverloadCountdown(0);
    if (realTime) {
        pause(250);
        runEvents();
    }

    const int32_t finalWait = realTime ? 0 : kOfflineRingWaitMs;
    int64_t renderedTo = startSample;
    double elapsed = 0.0;
    const auto anyBusFailed = [this] {
        return std::any_of(busses_.begin(), busses_.end(), [](VstOpExportBus* bus) { return bus->hasFailed(); });
    };
    while (success && startSample < endSample) {
        if (isFinished())
            break;
        const int64_t now = nowMs();
        if (offline) {
            if (transport)
                transport->advanceOffline(static_cast<double>(startSample) * secondsPerSample);
            // Another caller stopped the root: the block is not rendered, nor is the file whole.
            if (!root->processOffline()) {
                success = false;
                break;
            }
        } else {
            const int64_t position = root->getProjectSamplePosition(false);
            if (mixer && mixer->getOverloadCountdown() > 0) {
                if (threshold <= static_cast<double>(position + blockFrames) * secondsPerSample) {
                    success = false;
                    break;
                }
                mixer->setOverloadCountdown(0);
            }
            if (renderedTo + blockFrames <= position) {
                deadline = now + kTimeoutMs;
                renderedTo += blockFrames;
            } else if (anyBusFailed()) {
                // Failed while the engine has not come further (an engine change ended the
                // export thread): no block to wait for.
                success = false;
                break;
            } else if (deadline < now) {
                if (UController::instance())
                    showAlert(u"Sorry, a Timeout occurred during Realtime Audio Export.", kAlertWarning);
                cancelled_ = true;
                success = false;
                break;
            } else {
                if (nextIdle < now) {
                    nextIdle = now + kIdleMs;
                    runEvents();
                }
                runYield();
                // The engine has not come this far yet: no busy spin while it catches up.
                pause(1);
                continue;
            }
        }
        if (anyBusFailed()) {
            success = false;
            break;
        }
        startSample += blockFrames;
        elapsed += blockFrames * secondsPerSample;
        startSeconds += blockFrames * secondsPerSample;
        if (offline) {
            bool drained = true;
            for (VstOpExportBus* bus : busses_) {
                drained = bus->waitForRing(false, kOfflineRingWaitMs) && drained;
                runYield();
            }
            if (!drained) {
                success = false;
                break;
            }
        }
        if (elapsed >= kProgressSeconds) {
            if (progress)
                progress->setPosition(progressSeconds(startSeconds));
            if (dialog)
                dialog->setProgress(progressSeconds(startSeconds));
            if (realTime)
                pause(5);
            else if (recorder)
                recorder->setPreloadPosition(startSample - kPreloadLead);
            if (cancelled_) {
                success = false;
                break;
            }
            elapsed = 0.0;
        }
        if (updateDisplay && nextIdle < now) {
            nextIdle = now + kIdleMs;
            runIdle();
        }
    }

    if (transport) {
        transport->setCycleOn(cycleWasOn);
        transport->setState(kTransportOwnClock);
        askTransport(transport, [transport] { return transport->stop(); });
        askTransport(transport, [this, transport] { return transport->locate(savedPosition_); });
    }
    root->stopProcessing();
    if (progress)
        progress->setPosition(progressEnd);
    if (dialog) {
        dialog->close();
        dialog->release();
    }
    for (VstOpExportBus* bus : busses_) {
        const bool drained = bus->waitForRing(true, finalWait);
        runYield();
        if (!drained) {
            success = false;
            break;
        }
    }
    // The sink finishes only once no export thread can be inside it any more.
    VstExportThread::stopExportThread();
    const bool kept = processor->finishExport(cancelled_ || !success);

    // A thread the stop found still inside the order (a block left unfinished) has just had the
    // whole leave limit: the way back to real time and the restart look once, and what they
    // cannot do yet is owed to the restart that runs once it has left (the engine device's idle).
    // With the order left, one look finds it so, as a wait would.
    root->setOfflineMode(false, VstProcessRoot::OrderWait::kOneLook);
    if (offline)
        resumeSuspendedUnits();
    afterRun();
    root->resumeProcessingWithoutWait();
    pause(1000);
    if (cameStopped)
        root->stopProcessing();
    for (VstOpBus* bus : disabledInputs)
        bus->setEnabled(true);
    reactivateOutputUnits();
    if (transport)
        transport->setExportFlag(false);
    return success && !cancelled_ && kept;
}

bool VstExporter::countsInSamples(double seconds, double sampleRate)
{
    const double samples = seconds * sampleRate;
    return samples > -kLargestSample && samples < kLargestSample;
}

// VstChannelExporter

VstChannelExporter::VstChannelExporter(IAudioExportProcessor* processor, const std::vector<VSTChannel*>& channels,
                                       ASpeakerArrangement* downmix, const TTime& start, const TTime& end,
                                       bool realTime, bool updateDisplay)
    : start_(start), end_(end), processor_(processor), channels_(channels), downmix_(downmix), realTime_(realTime),
      updateDisplay_(updateDisplay)
{
}

bool VstChannelExporter::exportChannels()
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    VstProcessChannel* first = channels_.empty() || !channels_.front() ? nullptr : channels_.front()->getProcessUnit();
    const bool anyMissing = std::find(channels_.begin(), channels_.end(), nullptr) != channels_.end();
    if (!mixer || !first || !first->getRoot() || downmix_ || anyMissing)
        return false;
    const int32_t blockFrames = first->getBlockFrames();
    const double sampleRate = first->getSampleRate();
    const double secondsPerSample = first->getSampleRateInverse();
    if (!rangeCountsInSamples(start_, end_, sampleRate))
        return false;
    root_ = first->getRoot();

    std::vector<VstProcessUnit*> unitsToKeep;
    for (VSTChannel* channel : channels_) {
        if (VstProcessUnit* unit = channel ? channel->getProcessingUnit() : nullptr)
            unit->collectUpstream(unitsToKeep);
    }

    prepareEngine();
    IAudioExportProgress* progress = processor_->getProgress();
    if (progress)
        progress->begin();

    std::vector<VstOpBus*> origBusses;
    std::vector<VstProcessUnit*> exportUnits;
    const int64_t rangeStart = roundToSample(start_.getSeconds(), sampleRate);
    const int64_t rangeEnd = ceilToSample(end_.getSeconds(), sampleRate);
    for (VSTChannel* channel : channels_) {
        VstOpBus* origBus = channel->getOutputBus();
        if (origBus)
            origBus->addRef();
        origBusses.push_back(origBus);
        ASpeakerArrangement arrangement;
        int32_t busType = kVstBusDefault;
        if (origBus && origBus->getOutputArrangement(0)) {
            arrangement.assign(*origBus->getOutputArrangement(0));
            busType = origBus->getBusType();
        } else {
            ownArrangement(channel->getSpeakerCount(), arrangement);
        }
        String name;
        name.printf8("Export - %s", channel->getDeviceNodeName());
        VSTExportChannel* exportChannel = mixer->createExportChannel(name.text8());
        auto* bus = new VstOpExportBus(channel->getDeviceNodeName(), busType, processor_);
        bus->setArrangements(&arrangement, &arrangement);
        exportChannel->setInputBus(bus);
        channel->setOutputBus(bus);
        if (channels_.size() > 1)
            exportChannel->setOutputBus(origBus);
        bus->setRange(rangeStart, rangeEnd);
        addBus(bus);
        bus->release();
        if (VstProcessUnit* unit = exportChannel->getProcessingUnit()) {
            root_->addChild(unit);
            exportUnits.push_back(unit);
            unitsToKeep.push_back(unit);
        }
    }

    const bool result = runExport(processor_, start_, end_, blockFrames, sampleRate, secondsPerSample, realTime_,
                                  updateDisplay_, unitsToKeep, 0.0);

    for (size_t i = 0; i < channels_.size(); ++i) {
        channels_[i]->setOutputBus(origBusses[i]);
        if (origBusses[i])
            origBusses[i]->release();
    }
    for (int32_t i = 0; i < mixer->countExportChannels(); ++i) {
        VSTExportChannel* exportChannel = mixer->getExportChannel(i);
        exportChannel->setOutputBus(nullptr);
        exportChannel->setInputBus(nullptr);
    }
    for (VstProcessUnit* unit : exportUnits)
        root_->removeChild(unit);
    mixer->removeExportChannels();
    releaseBusses();
    if (progress)
        progress->end();
    restoreEngine();
    return result;
}

} // namespace vorn
