// TGTransport: the command queue and its interpreter, the clock tick through the project slices,
// periodic tasks and wake-ups.
#include "transport/tgtransport.h"

#include "collect/fmessage.h"
#include "transport/tclock.h"
#include "transport/tcycletransformer.h"
#include "transport/teternaltransformer.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/ttrackview.h"
#include "transport/transportdevice.h"
#include "transport/treferenceclock.h"
#include "transport/ttimer.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

namespace vorn {

namespace {

std::atomic<TGTransport*> gTransport{nullptr};

// Engine time advances in steps of at most this many seconds, whatever the tick's delay.
constexpr double kStep = 0.01;

int64_t microsecondCounter()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TGTransport::TGTransport(ITimerSource* source) : referenceClock_(new TReferenceClock()), source_(source)
{
    wakeupCursor_ = wakeups_.end();
    setTracks(nullptr, nullptr);
    gTransport.store(this);
}

TGTransport::~TGTransport()
{
    changed(kMsgDestroyed);
    shutdown();
    referenceClock_.load()->release();
    if (tempoMaps_)
        tempoMaps_->withdrawFromForce();
    if (tempoTrack_)
        tempoTrack_->release();
    if (signatureTrack_)
        signatureTrack_->release();
    TGTransport* self = this;
    // The plain mapping followed this transport's positions: without a transport engine time is
    // project time again.
    if (gTransport.compare_exchange_strong(self, nullptr))
        if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
            mapping->resync(false);
}

TGTransport* TGTransport::instance()
{
    return gTransport.load();
}

void TGTransport::setEnginePosition(double seconds)
{
    enginePosition_.setValue(seconds);
    engineSeconds_.store(enginePosition_.getSeconds(), std::memory_order_relaxed);
}

void TGTransport::setPositionSeconds(double seconds)
{
    position_.setValue(seconds);
    positionSeconds_.store(seconds, std::memory_order_relaxed);
}

bool TGTransport::initialise()
{
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance()) {
        TCycleTransformer* cycle = new TCycleTransformer();
        mapping->setDefaultTransformer(cycle);
        mapping->setTransformer(cycle);
        cycle->release();
    }
    setPositionSeconds(0.0);
    setEnginePosition(0.0);
    if (!clock_) {
        clock_ = new TGTransportClock(this, 0.01, source_);
        clock_->start();
    }
    clockMade_.store(true, std::memory_order_release);
    tickStamp_.store(microsecondCounter(), std::memory_order_relaxed);
    clockTime_.store(clock_->getTime(), std::memory_order_relaxed);
    leadTime_.store(TTransport::getLatency());
    FScopedLock guard(taskLock_);
    realignTasks(clockTasks_, clockTime_.load(std::memory_order_relaxed));
    return clock_ != nullptr;
}

bool TGTransport::shutdown()
{
    // The clock goes first: its tick writes the positions the plain mapping then reads.
    clockMade_.store(false, std::memory_order_release);
    if (clock_) {
        clock_->release();
        clock_ = nullptr;
    }
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance()) {
        mapping->setDefaultTransformer(nullptr);
        mapping->setTransformer(nullptr);
    }
    return true;
}

void TGTransport::setReferenceClock(IRefClock* clock)
{
    IRefClock* next = clock ? clock : new TReferenceClock();
    FScopedLock guard(taskLock_);
    IRefClock* old = referenceClock_.exchange(next);
    // A conversion on another thread may still be inside the old clock; each lasts a moment.
    while (clockReaders_.load() != 0)
        std::this_thread::yield();
    old->release();
}

TGTransport::ClockReading::ClockReading(const TGTransport& transport) : readers_(transport.clockReaders_)
{
    // Counted before the clock is taken: a swap then either is seen here or waits for this
    // reading to end.
    readers_.fetch_add(1);
    clock = transport.referenceClock_.load();
}

TGTransport::ClockReading::~ClockReading() { readers_.fetch_sub(1); }

double TGTransport::systemToEngineTime(double time) const
{
    return state == kTransportOffline ? time : ClockReading(*this).clock->systemToEngine(time);
}

double TGTransport::engineToSystemTime(double time) const
{
    return state == kTransportOffline ? time : ClockReading(*this).clock->engineToSystem(time);
}

double TGTransport::engineToProjectTime(double time) const
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    return mapping ? mapping->eternalToProject(time, TTimeDomain::secondsDomain()) : time;
}

double TGTransport::getClockTime() const
{
    return state == kTransportOffline ? engineSeconds_.load(std::memory_order_relaxed)
                                      : clockTime_.load(std::memory_order_relaxed);
}

double TGTransport::getEventTimeNow() const
{
    if (state == kTransportOffline || !clockMade_.load(std::memory_order_acquire))
        return getClockTime();
    // On the scale of the ticks' stamps, computed as they are.
    ITimerSource& source = source_ ? *source_ : defaultTimerSource();
    return source.milliseconds() * 1000000.0 / 1000000000.0;
}

bool TGTransport::setTracks(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack)
{
    {
        ITempoTrack* tempo = tempoTrack;
        if (tempo)
            tempo->addRef();
        else
            tempo = createDefaultTempoTrack();
        ISignatureTrack* signature = signatureTrack;
        if (signature)
            signature->addRef();
        else
            signature = createDefaultSignatureTrack();
        // The engine's blocks read the tracks without a lock: they are stopped while the tracks
        // change, so that none uses a track this releases; the new ones are made before.
        VstDeck* engine = VstDeck::getEngineDevice();
        VstScopedRootStop stopped(engine ? engine->getProcessRoot() : nullptr, VstScopedRootStop::Wait::kUntilLeft);
        FScopedLock guard(taskLock_);
        if (tempoMaps_)
            tempoMaps_->withdrawFromForce();
        if (tempoTrack_)
            tempoTrack_->release();
        if (signatureTrack_)
            signatureTrack_->release();
        tempoTrack_ = tempo;
        // The project's tempo track is edited while the blocks play: they and the clock read
        // its published maps.
        auto* projectTempo = dynamic_cast<MTempoTrackEvent*>(tempo);
        tempoMaps_ = projectTempo ? &projectTempo->getMapSlot() : nullptr;
        tracksChanges_.fetch_add(1, std::memory_order_acq_rel);
        tempoGeneration_ = 0;
        if (tempoMaps_) {
            TTempoMapSlot::Reader map(*tempoMaps_);
            tempoGeneration_ = map.get() ? map->getGeneration() : 0;
            tempoMaps_->bringIntoForce(map);
        }
        signatureTrack_ = signature;
        // Without both tracks the musical domain stays as it was: a domain needs both.
        if (tempo && signature) {
            musicalDomain_.setTracks(tempo, signature);
            if (displayDomain_.isMusical())
                displayDomain_ = musicalDomain_;
            musicalPosition_.convertTo(musicalDomain_);
            if (leftLocatorMusical_.getDomain().isMusical()) {
                leftLocatorMusical_.convertTo(musicalDomain_);
                rightLocatorMusical_.convertTo(musicalDomain_);
            }
        }
    }
    changed(kMsgChanged);
    return true;
}

float TGTransport::getTempo(double seconds) const
{
    return tempoTrack_ ? tempoTrack_->getTempoAtSeconds(seconds) : 0.0f;
}

double TGTransport::secondsToTicks(double seconds) const
{
    return tempoTrack_ ? tempoTrack_->secondsToTicks(seconds) : 0.0;
}

double TGTransport::ticksToSeconds(double ticks) const
{
    return tempoTrack_ ? tempoTrack_->ticksToSeconds(ticks) : 0.0;
}

bool TGTransport::getSignatureAtBar(int32_t bar, int32_t& numerator, int32_t& denominator) const
{
    if (!signatureTrack_)
        return false;
    // Both lookups by one map: the bar's start and the signature there.
    const TTrackView tracks(nullptr, signatureTrack_);
    BarInfo info;
    if (!tracks.barInfo(tracks.barToTicks(bar, 0, 0.0), info))
        return false;
    numerator = info.numerator;
    denominator = info.denominator;
    return true;
}

void TGTransport::setDisplayDomainKind(int32_t kind)
{
    if (kind == kTimeTicks && musicalDomain_.isMusical()) {
        displayDomain_ = musicalDomain_;
        musicalLocators_ = true;
    } else {
        displayDomain_.setKind(kind == kTimeTicks ? kTimeSeconds : kind, sampleRate_);
        musicalLocators_ = false;
    }
    changed(kMsgChanged);
}

bool TGTransport::setSampleRate(double rate)
{
    if (!(std::isfinite(rate) && rate > 0.0))
        return false;
    if (rate != sampleRate_) {
        sampleRate_ = rate;
        if (displayDomain_.getKind() == kTimeSamples)
            displayDomain_.setKind(kTimeSamples, rate);
        changed(kMsgChanged);
    }
    return true;
}

double TGTransport::getSampleRateFactor() const
{
    return vorn::getSampleRateFactor();
}

void TGTransport::setSampleRateFactor(double factor)
{
    if (factor == vorn::getSampleRateFactor() || !vorn::setSampleRateFactor(factor))
        return;
    setDisplayDomainKind(musicalLocators_ ? kTimeTicks : displayDomain_.getKind());
}

bool TGTransport::setFrameRateKind(int32_t kind)
{
    frameRateKind_.store(kind, std::memory_order_relaxed);
    changed(kMsgChanged);
    return true;
}

void TGTransport::updateMusicalPosition(const TTempoMap* map)
{
    if (!tempoTrack_ || phase_.load() != kRunning || !musicalDomain_.isMusical())
        return;
    const double seconds = position_.getValue();
    musicalPosition_.setValue(map ? map->secondsToTicks(seconds) : tempoTrack_->secondsToTicks(seconds));
}

void TGTransport::followTempoMap(const TTempoMap* map)
{
    if (!map || map->getGeneration() == tempoGeneration_)
        return;
    tempoGeneration_ = map->getGeneration();
    const int32_t phase = phase_.load();
    // Offline the renderer sets the position; under external sync the source does; stopped
    // the position keeps its seconds.
    if (state != kTransportOwnClock || !(phase == kStarted || phase == kRunning) || !musicalDomain_.isMusical()) {
        if (musicalDomain_.isMusical())
            musicalPosition_.setValue(map->secondsToTicks(position_.getValue()));
        return;
    }
    const double seconds = map->ticksToSeconds(musicalPosition_.getValue());
    if (seconds == position_.getValue())
        return;
    setPositionSeconds(seconds);
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        mapping->resync(false);
    cycleActive_ = installedCycleMode() != TCycleTransformer::kPlain;
    TTransport::jump();
    deferUpdate(kMsgChanged);
}

void TGTransport::computeLeadTime()
{
    leadTime_.store(std::max(TTransport::getLatency() + 0.1, 0.2));
}

bool TGTransport::queue(std::initializer_list<TCommand> commands, int32_t request, uint32_t* order)
{
    TCommandGroup group{};
    for (const TCommand& command : commands)
        group.commands[group.count++] = command;
    uint32_t position = 0;
    if (!queued_.push(group, &position)) {
        droppedCommands_.fetch_add(group.count, std::memory_order_relaxed);
        return false;
    }
    if (request != kSameRequest)
        publishRequest(position + 1, request);
    if (order)
        *order = position + 1;
    return true;
}

void TGTransport::publishRequest(uint32_t order, int32_t request)
{
    const uint64_t wanted = static_cast<uint64_t>(order) << 32 | static_cast<uint32_t>(request);
    uint64_t held = requested_.load();
    // Orders wrap: the difference tells which of two requests was queued later.
    while (static_cast<int32_t>(order - static_cast<uint32_t>(held >> 32)) >= 0
           && !requested_.compare_exchange_weak(held, wanted)) {
    }
}

void TGTransport::noteAsked(uint32_t order)
{
    uint32_t held = askedOrder_.load();
    while (static_cast<int32_t>(order - held) > 0 && !askedOrder_.compare_exchange_weak(held, order)) {
    }
}

void TGTransport::runCommandsIfOffline()
{
    if (state == kTransportOffline)
        runCommands();
}

bool TGTransport::start()
{
    computeLeadTime();
    uint32_t order = 0;
    const bool queued = queue({{kCommandStart, 0.0, 0.0}}, kRequestStart, &order);
    if (queued)
        noteAsked(order);
    runCommandsIfOffline();
    return queued;
}

bool TGTransport::stop()
{
    if (deviceRecordLock_.load())
        return false;
    computeLeadTime();
    uint32_t order = 0;
    const bool queued = queue({{kCommandStop, 0.0, 0.0}}, kRequestStop, &order);
    if (queued)
        noteAsked(order);
    runCommandsIfOffline();
    return queued;
}

bool TGTransport::queueStop()
{
    if (deviceRecordLock_.load())
        return false;
    return queue({{kCommandStop, 0.0, 0.0}}, kRequestStop);
}

bool TGTransport::locate(const TTime& position)
{
    const double seconds = position.getSeconds();
    uint32_t order = 0;
    const bool queued = queueLocateCommands(seconds, 0, &order);
    if (queued) {
        storeLocateTarget(order, seconds);
        noteAsked(order);
    }
    runCommandsIfOffline();
    return queued;
}

bool TGTransport::queueLocate(const TTime& position, bool locateDisplays)
{
    return queueLocateCommands(position.getSeconds(), locateDisplays ? kShowOnDisplays : 0, nullptr);
}

bool TGTransport::queueLocateCommands(double seconds, int32_t flags, uint32_t* order)
{
    return queue({{kCommandStop, 0.0, 0.0}, {kCommandLocate, seconds, 0.0, 0, flags}}, kRequestLocate, order);
}

void TGTransport::storeLocateTarget(uint32_t order, double seconds)
{
    FScopedLock guard(targetLock_);
    // Orders wrap: the difference tells which of two locates was queued later.
    if (static_cast<int32_t>(order - targetOrder_) < 0)
        return;
    targetOrder_ = order;
    locateTarget_.store(seconds);
}

void TGTransport::setLocators(const TTime& left, const TTime& right)
{
    FScopedLock guard(taskLock_);
    rightLocator_.assignConverted(right);
    leftLocator_.assignConverted(left);
    locatorSeconds_.write(leftLocator_.getSeconds(), rightLocator_.getSeconds());
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        mapping->resync(false);
    cycleActive_ = installedCycleMode() != TCycleTransformer::kPlain;
    if (musicalDomain_.isMusical()) {
        leftLocatorMusical_ = leftLocator_;
        leftLocatorMusical_.convertTo(musicalDomain_);
        rightLocatorMusical_ = rightLocator_;
        rightLocatorMusical_.convertTo(musicalDomain_);
    }
    TTransport::setLocators(leftLocator_, rightLocator_);
}

void TGTransport::reapplyLocators()
{
    if (musicalLocators_ && leftLocatorMusical_.getDomain().isMusical()) {
        const TTime left = leftLocatorMusical_;
        const TTime right = rightLocatorMusical_;
        setLocators(left, right);
        setPunchInTime(left);
        setPunchOutTime(right);
    }
    changed(kMsgChanged);
}

void TGTransport::setCycleOn(bool on)
{
    if (recording_.load() || on == cycleOn_)
        return;
    {
        FScopedLock guard(taskLock_);
        TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
        if (on && mapping)
            mapping->setTransformer(nullptr);
        cycleOn_ = on;
        if (position_.isLess(rightLocator_))
            setLocators(TTime(leftLocator_), TTime(rightLocator_));
    }
    changed(kMsgChanged);
}

bool TGTransport::isSkipActive() const
{
    return isCycleActive() && leftLocator_.isGreater(rightLocator_);
}

bool TGTransport::isPlayOrderActive()
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    IEternalTransformer* installed = mapping ? mapping->getTransformer() : nullptr;
    if (!installed)
        return false;
    CmObject* object = toCmObject(installed);
    const bool playOrder = object && (object->isA("TPlayOrderTrackEngine") || object->isA("TPlayOrderEngine"));
    installed->release();
    return playOrder;
}

bool TGTransport::addRecord(IRecord* recorder)
{
    FScopedLock guard(recordLock_);
    return recorders_.add(recorder);
}

bool TGTransport::removeRecord(IRecord* recorder)
{
    FScopedLock guard(recordLock_);
    return recorders_.remove(recorder);
}

bool TGTransport::startRecording()
{
    if (state != kTransportOwnClock)
        return false;
    FScopedLock guard(recordLock_);
    recording_.store(true);
    recorders_.forEach([](IRecord& recorder) { recorder.startRecord(); });
    deferUpdate(kMsgChanged);
    return true;
}

bool TGTransport::stopRecording()
{
    if (deviceRecordLock_.load())
        return false;
    if (!recording_.load() && !preRecording_.load())
        return false;
    recording_.store(false);
    preRecording_.store(false);
    FScopedLock guard(recordLock_);
    recorders_.forEach([](IRecord& recorder) { recorder.stopRecord(); });
    deferUpdate(kMsgChanged);
    return true;
}

void TGTransport::stopRecordingIfOn()
{
    if (recording_.load())
        stopRecording();
}

bool TGTransport::queueStartRecording()
{
    return queue({{kCommandStartRecording, 0.0, 0.0}}, kSameRequest);
}

bool TGTransport::queueStopRecording()
{
    if (deviceRecordLock_.load())
        return false;
    return queue({{kCommandStopRecording, 0.0, 0.0}}, kSameRequest);
}

int64_t TGTransport::notify(FMessage* message)
{
    if (message && message->isId("PreRecording"))
        preRecording_.store(true);
    return 0;
}

void TGTransport::wakeup(int32_t code, double time)
{
    if (code == kPunchInCode)
        startRecording();
    else if (code == kPunchOutCode && !isCycleActive())
        stopRecording();
}

void TGTransport::armPunch(TWakeup*& armed, bool on, double time, int32_t code)
{
    // Under the task lock, as locators change, so that no tick runs meanwhile: it moves the
    // position the new wake-up is placed by. The tick clears the pointer under the wake-up lock
    // when it drops the wake-up: held from the look at it to its new value, so that no wake-up
    // freed meanwhile is kept.
    FScopedLock task(taskLock_);
    FScopedLock guard(wakeupLock_);
    if (armed)
        removeWakeup(armed);
    armed = on ? addWakeup(this, code, time, false) : nullptr;
}

void TGTransport::setPunchInOn(bool on)
{
    punchInOn_.store(on);
    armPunch(punchInWakeup_, on, punchInTime_.load(), kPunchInCode);
}

void TGTransport::setPunchOutOn(bool on)
{
    punchOutOn_.store(on);
    armPunch(punchOutWakeup_, on, punchOutTime_.load(), kPunchOutCode);
}

void TGTransport::setPunchInTime(const TTime& time)
{
    punchInTime_.store(time.getSeconds());
    armPunch(punchInWakeup_, punchInOn_.load(), punchInTime_.load(), kPunchInCode);
}

void TGTransport::setPunchOutTime(const TTime& time)
{
    punchOutTime_.store(time.getSeconds());
    armPunch(punchOutWakeup_, punchOutOn_.load(), punchOutTime_.load(), kPunchOutCode);
}

void TGTransport::recordAt(const TTime& time)
{
    recordStartTime_.store(time.getSeconds());
    // As armPunch.
    FScopedLock task(taskLock_);
    FScopedLock guard(wakeupLock_);
    if (recordStartWakeup_)
        removeWakeup(recordStartWakeup_);
    recordStartWakeup_ = addWakeup(this, kPunchInCode, recordStartTime_.load(), true);
}

bool TGTransport::setState(int32_t newState)
{
    TTransport::setState(newState);
    FScopedLock guard(taskLock_);
    realignTasks(clockTasks_, newState == kTransportOffline ? enginePosition_.getValue()
                                                         : clockTime_.load(std::memory_order_relaxed));
    return true;
}

bool TGTransport::startAt(double systemTime, const TTime& position)
{
    if (state == kTransportOffline)
        return true;
    const double p = position.getSeconds();
    const double target = std::max(p, 0.0);
    // The start time travels with the command, so that the start runs at its own request's time
    // when several requests are queued.
    const double at = p < 0.0 ? systemTime - p : systemTime;
    queue({{kCommandStop, 0.0, 0.0}, {kCommandLocate, target, 0.0}, {kCommandStartAt, target, at}},
          kRequestStart);
    return true;
}

bool TGTransport::relocate(const TTime* time)
{
    const int32_t requested = getRequestedState();
    if (phase_.load() == kLocated) {
        phase_.store(kStopped);
        publishRequest(static_cast<uint32_t>(requested_.load() >> 32), kRequestStop);
    }
    if (time)
        return locate(*time);
    if (requested != kRequestLocate)
        return locate(getPositionSnapshot());
    // The target of the locate queued last is known only where the commands run: the locate
    // before this one in the queue, or else the locate target.
    uint32_t order = 0;
    const bool queued =
        queue({{kCommandStop, 0.0, 0.0}, {kCommandLocate, 0.0, 0.0, 0, kToLastTarget}}, kRequestLocate, &order);
    if (queued)
        noteAsked(order);
    runCommandsIfOffline();
    return queued;
}

void TGTransport::restart()
{
    const bool wasStarting = getRequestedState() == kRequestStart;
    if (phase_.load() != kRunning) {
        locate(getPositionSnapshot());
        if (wasStarting)
            start();
        return;
    }
    const double lead = leadTime_.load();
    double e = getEngineSeconds();
    double p = e;
    TProjectSlices slices;
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        mapping->getProjectSlices(e, e + lead, TTimeDomain::secondsDomain(), slices);
    const int32_t count = slices.total();
    if (count >= 1) {
        const TProjectSlice& last = slices[count - 1];
        p = last.start;
        if (count >= 2)
            e -= last.end - last.start;
    }
    locate(TTime(TTimeDomain::secondsDomain(), p));
    const double s = engineToSystemTime(e);
    startAt(s + lead, TTime(TTimeDomain::secondsDomain(), p + lead));
}

void TGTransport::locateNow(const TTime& time)
{
    const bool wasStarting = getRequestedState() == kRequestStart;
    {
        FScopedLock guard(taskLock_);
        locate(time);
        runCommands();
    }
    if (wasStarting)
        start();
}

bool TGTransport::waitForCommands()
{
    using namespace std::chrono;
    const uint32_t asked = askedOrder_.load();
    // Orders wrap: the difference tells whether the asked request has been reached.
    const auto done = [this, asked] {
        return static_cast<int32_t>(carriedOrder_.load(std::memory_order_acquire) - asked) >= 0;
    };
    const auto deadline = steady_clock::now() + milliseconds(5000);
    while (!done() && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    return done();
}

bool TGTransport::waitForEmptyQueue()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(5000);
    while (mayHavePendingCommands() && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    return !mayHavePendingCommands();
}

bool TGTransport::hasPendingCommands() { return mayHavePendingCommands(); }

bool TGTransport::mayHavePendingCommands()
{
    // The queue first: a group taken from it is counted before it leaves the queue, so a reader
    // that finds the queue empty then finds the group counted.
    return !queued_.isEmpty() || runnableCount_.load(std::memory_order_acquire) > 0;
}

void TGTransport::setAutoStop(double projectTime, bool locateAfter)
{
    // The tick reads and clears the auto stop under the task lock on the transport's thread.
    FScopedLock guard(taskLock_);
    if (state == kTransportOffline) {
        autoStopTime_ = -1.0;
        locateAfterAutoStop_ = false;
        return;
    }
    autoStopTime_ = projectTime;
    locateAfterAutoStop_ = locateAfter;
}

void TGTransport::compactRunnable()
{
    if (runnableBegin_ == 0)
        return;
    std::copy(runnable_ + runnableBegin_, runnable_ + runnableEnd_, runnable_);
    runnableEnd_ -= runnableBegin_;
    runnableBegin_ = 0;
}

void TGTransport::takeQueued()
{
    compactRunnable();
    // Counts one more while a group is between the queue and the runnable commands, so that
    // mayHavePendingCommands finds it in one or the other.
    runnableCount_.store(runnableEnd_ + 1, std::memory_order_release);
    TCommandGroup group{};
    uint32_t position = 0;
    while (runnableEnd_ + static_cast<int32_t>(std::size(group.commands)) <= kRunnableCommands
           && queued_.pop(group, &position)) {
        takenOrder_ = position + 1;
        for (int32_t i = 0; i < group.count; i++) {
            runnable_[runnableEnd_] = group.commands[i];
            runnable_[runnableEnd_++].order = takenOrder_;
        }
    }
    runnableCount_.store(runnableEnd_ - runnableBegin_, std::memory_order_release);
}

void TGTransport::insertAfterCurrent(std::initializer_list<TCommand> commands)
{
    compactRunnable();
    const auto count = static_cast<int32_t>(commands.size());
    if (runnableEnd_ == 0 || runnableEnd_ + count > kRunnableCommands) {
        droppedCommands_.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    std::copy_backward(runnable_ + 1, runnable_ + runnableEnd_, runnable_ + runnableEnd_ + count);
    std::copy(commands.begin(), commands.end(), runnable_ + 1);
    // They belong to the request of the one being carried out.
    for (int32_t i = 1; i <= count; i++)
        runnable_[i].order = runnable_[0].order;
    runnableEnd_ += count;
    runnableCount_.store(runnableEnd_, std::memory_order_release);
}

void TGTransport::runCommands()
{
    // The task lock: the tick and locateNow hold it when they run commands, and the commands
    // take it. It also guards the runnable commands; a lock of their own inside it would be
    // taken before the wake-up lock here and after it where a wake-up's call runs commands.
    FScopedLock task(taskLock_);
    for (;;) {
        takeQueued();
        if (runnableBegin_ == runnableEnd_)
            return;
        const TCommand command = runnable_[runnableBegin_];
        switch (command.kind) {
        case kCommandStop:
            if (!executeStop())
                dropAfterCurrent(command.dependents);
            break;
        case kCommandStart:
            executeStart(command);
            break;
        case kCommandStartAt:
            executeStartAt(command);
            break;
        case kCommandLocate:
            executeLocate();
            break;
        case kCommandStartRecording:
            startRecording();
            break;
        case kCommandStopRecording:
            stopRecording();
            break;
        default:
            break;
        }
        // The one carried out: a locate carries out the newest of a burst in place of the first.
        const uint32_t order = runnableBegin_ != runnableEnd_ ? runnable_[runnableBegin_].order : command.order;
        if (runnableBegin_ != runnableEnd_)
            runnableBegin_++;
        // The request is carried out once none of its commands is left.
        if (runnableBegin_ == runnableEnd_ || runnable_[runnableBegin_].order != order)
            carriedOrder_.store(order, std::memory_order_release);
        runnableCount_.store(runnableEnd_ - runnableBegin_, std::memory_order_release);
    }
}

bool TGTransport::executeStop()
{
    const int32_t phase = phase_.load();
    const bool stops = phase == kStarted || phase == kRunning;
    const bool refused = stops && deviceRecordLock_.load();
    if (stops && !refused) {
        stopRecordingIfOn();
        TTransport::stop();
        removeOneShotWakeups();
        phase_.store(kStopped);
        deferUpdate(kMsgChanged);
    }
    projectSwitch_.store(0);
    return !refused;
}

void TGTransport::dropAfterCurrent(int32_t count)
{
    const int32_t dropped = std::min(count, runnableEnd_ - runnableBegin_ - 1);
    if (dropped <= 0)
        return;
    std::copy(runnable_ + runnableBegin_ + 1 + dropped, runnable_ + runnableEnd_, runnable_ + runnableBegin_ + 1);
    runnableEnd_ -= dropped;
    runnableCount_.store(runnableEnd_ - runnableBegin_, std::memory_order_release);
}

void TGTransport::executeStart(const TCommand& command)
{
    if (phase_.load() != kLocated) {
        // A start that finds the transport not located first locates to where it stands. When
        // the record lock refuses the stop, the locate and start go with it and the transport
        // runs on: queued again, they would find it running and repeat themselves for ever.
        insertAfterCurrent({{kCommandStop, 0.0, 0.0, 2},
                            {kCommandLocate, position_.getValue(), 0.0},
                            {kCommandStart, 0.0, 0.0}});
        publishRequest(command.order, kRequestStart);
        return;
    }
    startTime_.store(leadTime_.load() + clockTime_.load(std::memory_order_relaxed));
    referenceClock_.load()->setReference(startTime_.load(), position_.getValue());
    TTransport::start();
    phase_.store(kStarted);
}

void TGTransport::executeStartAt(const TCommand& command)
{
    if (phase_.load() != kLocated)
        return;
    startTime_.store(command.time);
    referenceClock_.load()->setReference(command.time, command.value);
    TTransport::start();
    phase_.store(kStarted);
}

void TGTransport::executeLocate()
{
    double target = locateTarget_.load();
    bool showOnDisplays = false;
    {
        // Only the newest locate of a burst is carried out, with what follows it; a locate to the
        // last target takes that of the one before it.
        takeQueued();
        int32_t last = runnableBegin_;
        for (int32_t at = runnableBegin_; at < runnableEnd_; at++) {
            const TCommand& command = runnable_[at];
            if (command.kind != kCommandLocate)
                continue;
            last = at;
            if ((command.flags & kToLastTarget) == 0)
                target = command.value;
            showOnDisplays = showOnDisplays || (command.flags & kShowOnDisplays) != 0;
        }
        runnableBegin_ = last;
        runnableCount_.store(runnableEnd_ - runnableBegin_, std::memory_order_release);
    }
    executeLocateTo(target, runnable_[runnableBegin_].order);
    if (showOnDisplays)
        if (TransportDevice* device = TransportDevice::instance())
            device->locateDisplays();
}

void TGTransport::executeLocateTo(double target, uint32_t order)
{
    const int32_t phase = phase_.load();
    const bool cycleShouldBeActive = cycleOn_ && position_.isLess(rightLocator_);
    if (!(phase == kStopped || (phase == kLocated && target != position_.getValue())
          || cycleActive_ != cycleShouldBeActive))
        return;
    storeLocateTarget(order, target);
    stopRecordingIfOn();
    const TTime t(TTimeDomain::secondsDomain(), target);
    // The generation the positions count by and the musical position, by one map: on the
    // editing thread the map with its edits published first, so that a locate right after an
    // edit anchors to the edited map.
    std::optional<TTempoMapSlot::Reader> map;
    if (const auto* project = dynamic_cast<const MTempoTrackEvent*>(tempoTrack_))
        map.emplace(project->currentMaps());
    const TTempoMap* located = map ? map->get() : nullptr;
    tempoGeneration_ = located ? located->getGeneration() : 0;
    if (located && musicalPosition_.getDomain().isMusical())
        musicalPosition_.setValue(located->secondsToTicks(target));
    else
        musicalPosition_.assignConverted(t);
    setPositionSeconds(target);
    setEnginePosition(target);
    if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
        mapping->resync(state != kTransportJog);
    cycleActive_ = installedCycleMode() != TCycleTransformer::kPlain;
    {
        FScopedLock guard(taskLock_);
        realignTasks(secondsTasks_, target);
        realignTasks(musicalTasks_, musicalPosition_.getValue());
        if (state == kTransportOffline)
            realignTasks(clockTasks_, target);
    }
    TTransport::prepareLocate(t);
    TTransport::locate(t);
    TTransport::locateDone();
    resetWakeupCursor();
    phase_.store(kLocated);
    deferUpdate(kMsgChanged);
}

void TGTransport::stopAtAutoStop()
{
    stopRecordingIfOn();
    publishRequest(takenOrder_, kRequestStop);
    TTransport::stop();
    removeOneShotWakeups();
    phase_.store(kStopped);
    if (locateAfterAutoStop_) {
        queue({{kCommandLocate, autoStopTime_, 0.0}}, kRequestLocate);
        autoStopTime_ = -1.0;
    }
    deferUpdate(kMsgChanged);
}

void TGTransport::tick()
{
    // Offline the renderer owns the transport: what real-time threads only queue meanwhile waits
    // for the first tick online, so that no stop or locate lands inside the render.
    if (state == kTransportOffline)
        return;
    FScopedLock guard(taskLock_);
    if (hasPendingCommands())
        runCommands();
    // One map for the rest of the tick: the re-anchoring and every conversion after it count by
    // the same map, so that a publication meanwhile reaches the next tick whole.
    std::optional<TTempoMapSlot::Reader> map;
    if (tempoMaps_)
        map.emplace(*tempoMaps_);
    const TTempoMap* tickMap = map ? map->get() : nullptr;
    followTempoMap(tickMap);
    // Anchored to it: the blocks play by it from now on.
    if (map)
        tempoMaps_->bringIntoForce(*map);
    if (phase_.load() == kStopped && locateAfterAutoStop_)
        autoStopTime_ = -1.0;
    tickStamp_.store(microsecondCounter(), std::memory_order_relaxed);
    clockTime_.store(clock_ ? clock_->getTime() : 0.0, std::memory_order_relaxed);

    // Record pressed under synchronisation waits for the source's start, and records from it.
    bool recordsFromStart = false;
    if (phase_.load() == kStarted && clockTime_.load(std::memory_order_relaxed) > startTime_.load()) {
        recordsFromStart = TransportDevice::isRecordUnderSyncPublished();
        phase_.store(kRunning);
        deferUpdate(kMsgChanged);
    }
    if (phase_.load() == kRunning) {
        const double target = referenceClock_.load()->systemToEngine(clockTime_.load(std::memory_order_relaxed));
        if (recordsFromStart)
            startRecording();
        TProjectSlices& slices = tickSlices_;
        slices.removeAll();
        TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
        if (mapping)
            mapping->getProjectSlices(enginePosition_.getValue(), target, TTimeDomain::secondsDomain(), slices);
        for (int32_t i = 0; i < slices.total(); i++) {
            const TProjectSlice slice = slices[i];
            if (slice.differsFromStart(position_.getValue())) {
                fireWakeupsAtJump(i > 0 ? slices[i - 1].end : position_.getValue(), slice.start);
                // Cycle recording goes on across the loop; a skip or a play order ends it.
                if (recording_.load() && (isSkipActive() || isPlayOrderActive()))
                    stopRecording();
                setPositionSeconds(slice.start);
                updateMusicalPosition(tickMap);
                realignTasks(musicalTasks_, musicalPosition_.getValue());
                TTransport::jump();
                if (i == 0 && mapping)
                    mapping->notifyBoundaryPassed();
            }
            const double end = slice.end + slice.offset;
            while (enginePosition_.getValue() < end) {
                const double step = std::min(end - enginePosition_.getValue(), kStep);
                setPositionSeconds(position_.getValue() + step);
                setEnginePosition(enginePosition_.getValue() + step);
                tickStamp_.store(microsecondCounter(), std::memory_order_relaxed);
                if (autoStopTime_ > 0.0 && autoStopTime_ < position_.getValue()) {
                    stopAtAutoStop();
                    return;
                }
                updateMusicalPosition(tickMap);
                runTasks(secondsTasks_, enginePosition_.getValue());
                runTasks(musicalTasks_, musicalPosition_.getValue());
            }
            if (slice.endsAtLoopEnd() && mapping)
                mapping->notifyBoundaryPassed();
        }
        // Wake-ups are at project times: under a cycle or a play order the engine time runs
        // ahead of the project's.
        fireWakeups(position_.getValue(), true);
    }
    runTasks(clockTasks_, clockTime_.load(std::memory_order_relaxed));
}

void TGTransport::advanceOffline(double engineTime)
{
    FScopedLock guard(taskLock_);
    if (engineTime > enginePosition_.getValue()) {
        std::optional<TTempoMapSlot::Reader> map;
        if (tempoMaps_) {
            map.emplace(*tempoMaps_);
            tempoMaps_->bringIntoForce(*map);
        }
        TProjectSlices slices;
        if (TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance())
            mapping->getProjectSlices(enginePosition_.getValue(), engineTime, TTimeDomain::secondsDomain(), slices);
        for (int32_t i = 0; i < slices.total(); i++) {
            const TProjectSlice slice = slices[i];
            if (slice.differsFromStart(position_.getValue())) {
                fireWakeupsAtJump(i > 0 ? slices[i - 1].end : position_.getValue(), slice.start);
                setPositionSeconds(slice.start);
            }
            const double end = slice.end + slice.offset;
            while (enginePosition_.getValue() < end) {
                const double step = std::min(end - enginePosition_.getValue(), kStep);
                setPositionSeconds(position_.getValue() + step);
                setEnginePosition(enginePosition_.getValue() + step);
                updateMusicalPosition(map ? map->get() : nullptr);
                runTasks(secondsTasks_, enginePosition_.getValue());
                runTasks(musicalTasks_, musicalPosition_.getValue());
                fireWakeups(position_.getValue(), false);
            }
        }
    }
    runTasks(clockTasks_, enginePosition_.getValue());
}

void TGTransport::runTasks(TaskList& tasks, double time)
{
    // A task may add and remove tasks, itself or others, while it runs: one added waits for the
    // next run, one removed does not run again and is deleted when the outermost run ends.
    const size_t count = tasks.size();
    taskRuns_++;
    for (size_t i = 0; i < count; ++i) {
        TTask& task = *tasks[i];
        while (task.target && task.next <= time) {
            task.next = task.period + time;
            task.target->wakeup(task.id, time);
        }
    }
    if (--taskRuns_ == 0 && tasksCleared_) {
        tasksCleared_ = false;
        for (TaskList* list : {&musicalTasks_, &secondsTasks_, &clockTasks_})
            std::erase_if(*list, [](const std::unique_ptr<TTask>& held) { return !held->target; });
    }
}

void TGTransport::realignTasks(TaskList& tasks, double time)
{
    // The grid point at or before the time, so the task is due at the next run: before 0 fmod
    // answers a remainder below 0, which would put the point after the time.
    for (const std::unique_ptr<TTask>& task : tasks) {
        double rest = std::fmod(time, task->period);
        if (rest < 0.0)
            rest += task->period;
        task->next = time - rest;
    }
}

TGTransport::TaskList* TGTransport::listOf(const TTask& task)
{
    if (task.timing == 0)
        return task.clockBased ? nullptr : &musicalTasks_;
    return task.clockBased ? &clockTasks_ : &secondsTasks_;
}

TGTransport::TTask* TGTransport::addTask(IWakeup* target, int32_t id, double period, int32_t timing, bool clockBased)
{
    // A period that is not positive would never leave the task's repeat loop.
    if (!target || !(period > 0.0))
        return nullptr;
    auto task = std::make_unique<TTask>(TTask{target, id, timing, 0.0, period, clockBased});
    FScopedLock guard(taskLock_);
    task->next = timing == 0 ? musicalPosition_.getValue()
                             : (clockBased ? clockTime_.load(std::memory_order_relaxed) : position_.getValue());
    TTask* made = task.get();
    if (TaskList* list = listOf(*made))
        list->push_back(std::move(task));
    else
        unlisted_.push_back(std::move(task));
    return made;
}

bool TGTransport::removeTask(TTask* task)
{
    if (!task)
        return false;
    FScopedLock guard(taskLock_);
    for (TaskList* list : {&musicalTasks_, &secondsTasks_, &clockTasks_, &unlisted_}) {
        auto found = std::find_if(list->begin(), list->end(),
                                  [&](const auto& held) { return held.get() == task && held->target; });
        if (found == list->end())
            continue;
        // While a run walks the lists, a listed task is only cleared, so that the run never steps
        // onto a freed task.
        if (taskRuns_ > 0 && list != &unlisted_) {
            task->target = nullptr;
            tasksCleared_ = true;
        } else {
            list->erase(found);
        }
        return true;
    }
    return false;
}

void TGTransport::setTaskPeriod(TTask* task, double period)
{
    if (!task)
        return;
    FScopedLock guard(taskLock_);
    task->next = -1.0;
    if (period > 0.0)
        task->period = period;
}

TGTransport::TWakeup* TGTransport::addWakeup(IWakeup* target, int32_t code, double time, bool oneShot)
{
    if (!target)
        return nullptr;
    auto wakeup = std::make_unique<TWakeup>(TWakeup{target, code, time, oneShot});
    TWakeup* made = wakeup.get();
    FScopedLock guard(wakeupLock_);
    auto at = std::find_if(wakeups_.begin(), wakeups_.end(), [&](const auto& held) { return held->time > time; });
    wakeups_.insert(at, std::move(wakeup));
    resetWakeupCursor();
    return made;
}

bool TGTransport::removeWakeup(TWakeup* wakeup)
{
    FScopedLock guard(wakeupLock_);
    auto found = std::find_if(wakeups_.begin(), wakeups_.end(), [&](const auto& held) { return held.get() == wakeup; });
    if (found == wakeups_.end())
        return true;
    // The wake-up being fired goes when its call returns.
    if (wakeup == firing_) {
        firingRemoved_ = true;
        return true;
    }
    if (found == wakeupCursor_)
        ++wakeupCursor_;
    forgetWakeup(wakeup);
    wakeups_.erase(found);
    return true;
}

void TGTransport::fireWakeups(double until, bool inclusive)
{
    FScopedLock guard(wakeupLock_);
    while (wakeupCursor_ != wakeups_.end()) {
        const auto at = wakeupCursor_;
        TWakeup& wakeup = **at;
        if (inclusive ? wakeup.time > until : wakeup.time >= until)
            break;
        // The call may remove wake-ups, this one among them, or add some, which moves the cursor:
        // this one stays until the call returns, and the pass goes on from where the cursor is.
        TWakeup* const outer = std::exchange(firing_, &wakeup);
        const bool outerRemoved = std::exchange(firingRemoved_, false);
        wakeup.target->wakeup(wakeup.code, wakeup.time);
        const bool removed = firingRemoved_;
        firing_ = outer;
        firingRemoved_ = outerRemoved;
        if (wakeupCursor_ == at)
            ++wakeupCursor_;
        if (removed || wakeup.oneShot) {
            forgetWakeup(&wakeup);
            wakeups_.erase(at);
        }
    }
}

void TGTransport::fireWakeupsAtJump(double passedEnd, double start)
{
    FScopedLock guard(wakeupLock_);
    fireWakeups(passedEnd, true);
    while (wakeupCursor_ != wakeups_.end() && (*wakeupCursor_)->time < start)
        ++wakeupCursor_;
}

void TGTransport::removeOneShotWakeups()
{
    FScopedLock guard(wakeupLock_);
    for (auto at = wakeups_.begin(); at != wakeups_.end();) {
        // The one whose call runs (a stop it ran at once) is one-shot too: the pass drops it when
        // the call returns.
        if ((*at)->oneShot && at->get() != firing_) {
            if (at == wakeupCursor_)
                wakeupCursor_ = std::next(at);
            forgetWakeup(at->get());
            at = wakeups_.erase(at);
        } else {
            ++at;
        }
    }
}

void TGTransport::forgetWakeup(const TWakeup* wakeup)
{
    if (punchInWakeup_ == wakeup)
        punchInWakeup_ = nullptr;
    if (punchOutWakeup_ == wakeup)
        punchOutWakeup_ = nullptr;
    if (recordStartWakeup_ == wakeup)
        recordStartWakeup_ = nullptr;
}

void TGTransport::resetWakeupCursor()
{
    FScopedLock guard(wakeupLock_);
    const double position = getPositionSeconds();
    wakeupCursor_ = std::find_if(wakeups_.begin(), wakeups_.end(), [&](const auto& held) { return held->time >= position; });
}

} // namespace vorn
