// VSTRecorder: the edit lock, the preload time, the record-start mark and the disk preloader.
#include "vstprocessor/vstrecorder.h"

#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesscontext.h"
#include "vstprocessor/vstprocesssynth.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vsttimebuffer.h"

#include "base/classfactory.h"
#include "base/startthread.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/unumericvalue.h"
#include "transport/teternaltransformer.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"
#include "vstmixer/vstchannel.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vorn {

namespace {

VSTRecorder* gRecorder = nullptr;
int32_t gEditDepth = 0;

// The thread of the controller's loop; without a controller the caller's.
bool isGuiThread()
{
    UController* controller = UController::instance();
    return !controller || controller->isMainThread();
}

// Whether the channel has a folder for its takes: its own, else the engine's record folder.
bool hasFolderForTakes(VSTAudioChannel& channel)
{
    VstDeck* deck = VstDeck::getEngineDevice();
    return channel.getRecordFolder() || (deck && deck->getRecordFolder());
}

} // namespace

MetaClass VSTRecorder::metaClass("VSTRecorder", nullptr, nullptr, &CmObject::metaClass);

VSTRecorder::VSTRecorder(IVstRecorderCallback* callback) : callback_(callback)
{
    gRecorder = this;
}

VSTRecorder::~VSTRecorder()
{
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    stopPreloadThread();
    if (gRecorder == this)
        gRecorder = nullptr;
}

VSTRecorder* VSTRecorder::instance()
{
    return gRecorder;
}

FLock& VSTRecorder::getEditFLock()
{
    static FLock lock("VSTRecorder edit lock");
    return lock;
}

void VSTRecorder::editLock(bool on)
{
    if (on) {
        if (gEditDepth++ == 0)
            getEditFLock().lock();
        return;
    }
    if (gEditDepth == 0)
        return;
    if (--gEditDepth == 0)
        getEditFLock().unlock();
}

int32_t VSTRecorder::getEditLockDepth()
{
    return gEditDepth;
}

void VSTRecorder::setPreload(double seconds)
{
    // Every streamed buffer is sized by it in frames: no time of none or fewer seconds (nor one
    // that is no number), none past the preference's longest.
    const double preload = seconds > 0.0 ? std::min(seconds, kMaxPreloadSeconds) : kDefaultPreloadSeconds;
    if (preload == preloadSeconds_)
        return;
    preloadSeconds_ = preload;
    resizePending_ = true;
    applyPreload();
}

namespace {

// The freeze players of the node's tree whose time buffers the recorder streams: those of the
// audio channels and of the instruments' outputs.
void collectStreamedPlayers(VSTRecorder& recorder, VstProcessNode* node, std::vector<VstOpFreezePlayer*>& players)
{
    if (!node)
        return;
    const auto add = [&](VstOpFreezePlayer* player) {
        if (player && recorder.isStreamed(&player->getTimeBuffer()))
            players.push_back(player);
    };
    if (node->isTypeOf("VstProcessChannel"))
        add(static_cast<VstProcessChannel*>(node)->getFreezePlayer());
    if (node->isTypeOf("VstProcessSynth")) {
        auto* synth = static_cast<VstProcessSynth*>(node);
        for (int32_t i = 0; i < synth->countOutputs(); ++i)
            add(synth->getFreezePlayer(i));
    }
    for (int32_t i = 0; i < node->countChildren(); ++i)
        collectStreamedPlayers(recorder, node->getChild(i), players);
}

} // namespace

void VSTRecorder::applyPreload()
{
    if (!resizePending_)
        return;
    VstDeck* deck = VstDeck::getEngineDevice();
    VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    std::vector<VstOpFreezePlayer*> players;
    collectStreamedPlayers(*this, root, players);
    // Nothing streamed: nothing to resize and no reason to stop the engine.
    if (players.empty()) {
        resizePending_ = false;
        return;
    }
    // A stop would end the running takes: the rings are made anew once the last one ended.
    if (hasTakes())
        return;
    // The rings are made anew, which the real-time reads must not see: the engine stands
    // meanwhile, and its stop resizes them (orderLeft) once no thread is inside a block. A root
    // that stands already resizes them now when its stop completed. Nothing changes under the
    // stop itself: it need not wait for a block that stays inside.
    if (!root->isStopped()) {
        root->stopProcessing();
        root->resumeProcessing();
        return;
    }
    orderLeft(root);
}

void VSTRecorder::orderLeft(VstProcessRoot* root)
{
    VstDeck* deck = VstDeck::getEngineDevice();
    if (!resizePending_ || !root || !deck || deck->getProcessRoot() != root || !root->hasLeftOrder() || hasTakes())
        return;
    std::vector<VstOpFreezePlayer*> players;
    collectStreamedPlayers(*this, root, players);
    resizePending_ = false;
    for (VstOpFreezePlayer* player : players)
        player->startStreaming();
}

bool VSTRecorder::recordStateChanged(FNode* channel)
{
    if (channel && channel->isTypeOf("VSTAudioChannel")) {
        auto* audio = static_cast<VSTAudioChannel*>(channel);
        if (audio->isRecordEnabled() && !audio->getRecordInput()) {
            audio->getRecordEnableValue()->setInt(0);
            return false;
        }
        // An armed channel gets its record file now where it can (a record folder is set), so
        // that a start costs nothing; a disarmed one that is not recording lets its prepared
        // file go. Armed while the transport records, it drops in at the engine's position once
        // it has its file: a file that could not be made is not tried again there, which would
        // say so twice. A file that cannot be made in its folder (its own or the engine's record
        // folder) disarms the channel again, which could record nothing; without a folder yet it
        // stays armed and gets its file at the punch in, and while the transport records the user
        // learns that it records nothing.
        if (audio->isRecordEnabled() && !audio->isRecording()) {
            // A folder of the track's own comes into use: what crashed copies left there goes, as
            // the record folder loses it when it is set.
            if (FNPath* own = audio->getRecordFolder())
                VstDeck::removeLeftPreparedTakes(*own);
            if (audio->prepareRecordFile()) {
                if (TGTransport* transport = TGTransport::instance(); transport && transport->isRecording()) {
                    int64_t run = -1;
                    const double seconds = getEngineSeconds(run);
                    startTakes(seconds, 0, run, audio);
                }
            } else if (hasFolderForTakes(*audio)) {
                audio->getRecordEnableValue()->setInt(0);
                return false;
            } else if (TGTransport* transport = TGTransport::instance(); transport && transport->isRecording()) {
                tellNothingRecorded();
            }
        }
        // A disarmed channel's take ends now.
        if (!audio->isRecordEnabled() && audio->isRecording())
            endTake(audio, getEngineSeconds());
        if (!audio->isRecordEnabled() && !audio->isRecording())
            audio->discardRecordFile();
    }
    if (callback_)
        callback_->recordStateChanged(channel);
    return true;
}

double VSTRecorder::getEngineSeconds()
{
    int64_t run = -1;
    return getEngineSeconds(run);
}

double VSTRecorder::getEngineSeconds(int64_t& run)
{
    // The clock read whole: a stop or a locate on another thread between the looks would pair
    // its running state with the position written after it.
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    const VstProcessTimer::State state = clock->readState();
    const double rate = clock->getSampleRate();
    if (!(rate > 0.0)) {
        run = -1;
        return 0.0;
    }
    run = state.running ? state.runCount : -1;
    return double(state.reportedPosition()) / rate;
}

double VSTRecorder::getEngineRate()
{
    if (const double rate = VstProcessTimer::getInstance()->getSampleRate(); rate > 0.0)
        return rate;
    VstDeck* deck = VstDeck::getEngineDevice();
    return deck ? deck->getEffectiveSampleRate() : 44100.0;
}

void VSTRecorder::startRecord()
{
    int64_t run = -1;
    const double seconds = getEngineSeconds(run);
    if (isGuiThread())
        startTakes(seconds, 0, run);
    else
        postPunch(kPunchIn, seconds, ++postedPunchIns_, run);
}

void VSTRecorder::stopRecord()
{
    toldNothingRecorded_.store(false);
    const double seconds = getEngineSeconds();
    if (isGuiThread()) {
        punchOut(seconds);
        return;
    }
    {
        // Under the streaming lock, so that no take leaves the list and no punch in is delivered
        // meanwhile: the takes of a punch in still on its way get this stop before they start.
        FScopedLock streaming(streamLock_);
        for (const auto& channel : takes_)
            channel->setStopTime(seconds);
        if (const int64_t punch = postedPunchIns_.load(); punch > deliveredPunchIn_)
            pendingStops_.push_back({punch, seconds});
    }
    postPunch(kPunchOut, seconds, 0, 0);
}

void VSTRecorder::postPunch(const char* identifier, double seconds, int64_t punch, int64_t run)
{
    // The messenger is gone only at exit, once the transport no longer runs.
    FMessenger* messenger = FMessenger::instance();
    if (!messenger)
        return;
    auto* message = new FMessage(identifier);
    message->setFloat("time", seconds);
    if (punch > 0) {
        message->setInt("punch", punch);
        message->setInt("run", run);
    }
    messenger->postMessage(static_cast<CmObject*>(this), message);
}

int64_t VSTRecorder::notify(FMessage* message)
{
    if (message && message->isId(kPunchIn))
        return startTakes(message->getFloat("time"), message->getInt("punch"), message->getInt("run")) ? 1 : 0;
    if (message && message->isId(kPunchOut))
        return punchOut(message->getFloat("time")) ? 1 : 0;
    if (message && message->isId(kPreloadResize)) {
        applyPreload();
        return 1;
    }
    return CmObject::notify(message);
}

void VSTRecorder::cancelPunches()
{
    // Only the punches: a posted resize applies on the closed engine, or waits for its next stop.
    if (FMessenger* messenger = FMessenger::instance())
        for (const char* identifier : {kPunchIn, kPunchOut}) {
            const FMessage punch(identifier);
            messenger->cancelMessages(static_cast<CmObject*>(this), &punch);
        }
    FScopedLock streaming(streamLock_);
    deliveredPunchIn_ = postedPunchIns_.load();
    pendingStops_.clear();
}

bool VSTRecorder::punchIn(double seconds)
{
    // A time in the run the clock runs now.
    int64_t run = -1;
    getEngineSeconds(run);
    return startTakes(seconds, 0, run);
}

double VSTRecorder::pendingStopOf(int64_t punch) const
{
    // A stop given while several punches in were on their way is theirs all: it is kept under
    // the latest, and the stops lie in the order of their numbers.
    for (const PendingStop& stop : pendingStops_)
        if (punch > 0 && stop.punch >= punch)
            return stop.seconds;
    return -1.0;
}

bool VSTRecorder::startTakes(double seconds, int64_t punch, int64_t run, VSTAudioChannel* only)
{
    // The preload thread writes the takes: without it none starts, as it would keep no audio.
    if (!startPreloadThread()) {
        showAlert(u"Not enough memory!", kAlertWarning);
        return false;
    }
    ++starts_;
    VstDeck* deck = VstDeck::getEngineDevice();
    IVstEngineMixer* mixer = deck ? deck->getMixer() : nullptr;
    // A cycle's lap punches in beside the take that runs on: the tracks it holds back were held
    // at the recording's start already.
    const bool lap = !only && isRecordingActive();
    std::vector<VSTAudioChannel*> started;
    int32_t held = 0;
    bool withoutFolder = false;
    {
        FScopedLock guard(lock_);
        for (int32_t i = 0; mixer && i < mixer->countChannelsOfKind(1); ++i) {
            FNode* node = mixer->getChannelOfKind(1, i);
            if (!node || !node->isTypeOf("VSTAudioChannel"))
                continue;
            auto* channel = static_cast<VSTAudioChannel*>(node);
            if (only && channel != only)
                continue;
            if (!channel->isRecordEnabled() || channel->isRecording())
                continue;
            // After the record space check ended the takes on a full disk, none starts there
            // until it has room again.
            if (!deck->hasRecordRoom(channel->getRecordFolder())) {
                ++held;
                continue;
            }
            // A channel armed before there was a record folder gets its file now.
            if (!channel->prepareRecordFile()) {
                withoutFolder = withoutFolder || !hasFolderForTakes(*channel);
                continue;
            }
            if (!channel->startRecording(seconds, run))
                continue;
            FScopedLock streaming(streamLock_);
            // Before the preload thread sees the take: none of its writes runs past the stop.
            if (const double stop = pendingStopOf(punch); stop >= 0.0)
                channel->setStopTime(stop);
            takes_.emplace_back(channel);
            started.push_back(channel);
        }
    }
    {
        FScopedLock streaming(streamLock_);
        deliveredPunchIn_ = std::max(deliveredPunchIn_, punch);
        pendingStops_.erase(std::remove_if(pendingStops_.begin(), pendingStops_.end(),
                                           [this](const PendingStop& stop) { return stop.punch <= deliveredPunchIn_; }),
                            pendingStops_.end());
    }
    // Started for takes that none of the channels began: it is not left running idle.
    if (started.empty())
        stopPreloadThreadWhenIdle();
    if (held > 0 && !lap)
        startHeldOnFullDisk_ = true;
    for (VSTAudioChannel* channel : started)
        if (callback_)
            callback_->recordingSwitched(channel, true);
    if (withoutFolder)
        tellNothingRecorded();
    return true;
}

void VSTRecorder::tellNothingRecorded()
{
    if (toldNothingRecorded_.exchange(true))
        return;
    showAlert(UTranslator::translateText(u"Could not create record file!"), kAlertWarning);
}

bool VSTRecorder::takeStartHeldOnFullDisk()
{
    return std::exchange(startHeldOnFullDisk_, false);
}

bool VSTRecorder::punchOut(double seconds)
{
    std::vector<IPtr<VSTAudioChannel>> takes;
    {
        FScopedLock streaming(streamLock_);
        takes = takes_;
    }
    endTakes(takes, seconds);
    return true;
}

void VSTRecorder::endTakesForEngineStop()
{
    // A take with its stop time already had the transport's stop, or another end of its own.
    const bool running = isRecordingActive();
    punchOut(getEngineSeconds());
    if (TGTransport* transport = TGTransport::instance(); running && transport && transport->isRecording())
        transport->stopRecording();
}

void VSTRecorder::endTake(VSTAudioChannel* channel, double seconds)
{
    std::vector<IPtr<VSTAudioChannel>> takes;
    {
        FScopedLock streaming(streamLock_);
        for (const auto& take : takes_)
            if (take.get() == channel)
                takes.push_back(take);
    }
    endTakes(takes, seconds);
}

void VSTRecorder::endTakes(const std::vector<IPtr<VSTAudioChannel>>& takes, double seconds)
{
    if (takes.empty())
        return;
    {
        FScopedLock guard(lock_);
        for (const auto& channel : takes)
            channel->setStopTime(seconds);
        // Each take is written to its end and closed outside the streaming lock: the preload
        // thread's writes, which take it, go on meanwhile.
        const auto waitUntil = std::chrono::steady_clock::now() + VSTAudioChannel::kStopWait;
        for (const auto& channel : takes)
            channel->stopRecording(seconds, waitUntil);
        {
            FScopedLock streaming(streamLock_);
            for (const auto& channel : takes)
                takes_.erase(std::remove(takes_.begin(), takes_.end(), channel), takes_.end());
        }
        for (const auto& channel : takes)
            if (channel->isRecordEnabled() && !channel->prepareRecordFile())
                channel->getRecordEnableValue()->setInt(0);
    }
    for (const auto& channel : takes)
        if (callback_)
            callback_->recordingSwitched(channel.get(), false);
    // A new preload time waited for the takes: its resize stops the engine, which may be
    // stopping now, so it comes with the next turn of the GUI thread.
    if (resizePending_ && !hasTakes())
        if (FMessenger* messenger = FMessenger::instance())
            messenger->postMessage(static_cast<CmObject*>(this), new FMessage(kPreloadResize));
    stopPreloadThreadWhenIdle();
}

bool VSTRecorder::isRecordingActive()
{
    FScopedLock guard(streamLock_);
    return std::any_of(takes_.begin(), takes_.end(), [](const auto& channel) { return !channel->hasStopTime(); });
}

bool VSTRecorder::hasTakes()
{
    FScopedLock guard(streamLock_);
    return !takes_.empty();
}

bool VSTRecorder::markRecordStart(bool mark)
{
    if (!mark) {
        FScopedLock guard(lock_);
        hasRecordStart_ = false;
        recordStart_ = 0.0;
        return true;
    }
    if (hasRecordStart_)
        return false;
    TGTransport* transport = TGTransport::instance();
    recordStart_ = transport ? transport->getEnginePosition().getSeconds() : 0.0;
    hasRecordStart_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The disk preloader

bool VSTRecorder::addStreamedBuffer(VSTTimeBuffer* buffer)
{
    if (!buffer)
        return false;
    {
        FScopedLock guard(streamLock_);
        if (std::find(streamed_.begin(), streamed_.end(), buffer) != streamed_.end())
            return false;
        streamed_.push_back(buffer);
    }
    if (startPreloadThread())
        return true;
    // Nothing would fill the buffer: it is not streamed.
    removeStreamedBuffer(buffer);
    return false;
}

void VSTRecorder::removeStreamedBuffer(VSTTimeBuffer* buffer)
{
    if (!buffer)
        return;
    {
        FScopedLock guard(streamLock_);
        streamed_.erase(std::remove(streamed_.begin(), streamed_.end(), buffer), streamed_.end());
    }
    stopPreloadThreadWhenIdle();
}

void VSTRecorder::setProcessContext(VstProcessContext* context)
{
    context_.store(context);
    if (context)
        startPreloadThread();
    else
        stopPreloadThreadWhenIdle();
}

void VSTRecorder::stopPreloadThreadWhenIdle()
{
    {
        FScopedLock guard(streamLock_);
        if (!streamed_.empty() || !takes_.empty() || context_.load())
            return;
    }
    stopPreloadThread();
}

bool VSTRecorder::isStreamed(const VSTTimeBuffer* buffer)
{
    FScopedLock guard(streamLock_);
    return std::find(streamed_.begin(), streamed_.end(), buffer) != streamed_.end();
}

int32_t VSTRecorder::countStreamedBuffers()
{
    FScopedLock guard(streamLock_);
    return static_cast<int32_t>(streamed_.size());
}

void VSTRecorder::preload(int64_t position)
{
    preloadPass(position, false);
}

void VSTRecorder::preloadPass(int64_t position, bool unlessLocked)
{
    // The preload thread skips a pass while another thread holds the disk lock, never waiting
    // for it: the holder may be joining the thread.
    FLock& disk = getEditFLock();
    if (!unlessLocked)
        disk.lock();
    else if (!disk.tryLock())
        return;
    FScopedLock guard(streamLock_);
    // The takes first: their record inputs' rings overwrite what is not written in time.
    for (const auto& channel : takes_)
        channel->writeRecordedAudio();
    for (VSTTimeBuffer* buffer : streamed_) {
        const int32_t capacity = buffer->getCapacity();
        if (capacity <= 0 || buffer->getChannelCount() <= 0)
            continue;
        // The source plays its delay ahead of the position. Half the ring ahead: the half behind
        // keeps what the real-time thread may still be copying.
        const int64_t from = position + buffer->getSourceDelay();
        const int64_t ahead = from + capacity / 2;
        buffer->refreshFromSource(from, ahead, false);
        int64_t start = 0;
        int64_t end = 0;
        buffer->getRange(start, end);
        if (start == end || from < start || from >= end)
            buffer->request(from, ahead);
        else if (end < ahead)
            buffer->request(end, ahead);
    }
    disk.unlock();
}

void VSTRecorder::setOfflineRendering(bool on)
{
    offlineRendering_.store(on);
    if (!on)
        jumpPending_.store(false);
}

void VSTRecorder::setPreloadPosition(int64_t sample)
{
    jumpTarget_.store(sample);
    jumpPending_.store(true);
    wake_.notify_all();
}

bool VSTRecorder::prepare(double seconds, bool pump)
{
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    const auto sample = static_cast<int64_t>(seconds * (rate > 0.0 ? rate : 44100.0));
    setPreloadPosition(sample);
    if (offlineRendering_.load())
        return true;
    auto holdsStart = [this, sample] {
        FScopedLock guard(streamLock_);
        for (VSTTimeBuffer* buffer : streamed_) {
            const int64_t from = sample + buffer->getSourceDelay();
            if (buffer->getCapacity() > 0 && !buffer->contains(from, from + 1))
                return false;
        }
        return true;
    };
    constexpr int32_t kWaitMs = 1000;
    constexpr int32_t kPollMs = 10;
    for (int32_t waited = 0; !holdsStart(); waited += kPollMs) {
        if (waited >= kWaitMs)
            return false;
        if (pump) {
            if (UController* controller = UController::instance())
                controller->processOne();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

bool VSTRecorder::startPreloadThread()
{
    if (preloader_.joinable())
        return true;
    {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        quit_ = false;
    }
    // The mapping the slices are read through is made here, on the control thread, rather than
    // by the preloader's first refresh while the control thread makes other singletons.
    TEternalToProjectTransformer::instance();
    return startThread(preloader_, [this] { runPreloader(); });
}

void VSTRecorder::stopPreloadThread()
{
    if (!preloader_.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        quit_ = true;
    }
    wake_.notify_all();
    preloader_.join();
}

int64_t VSTRecorder::takePreloadPosition()
{
    // The play position as the units read it while the engine runs: the clock's position while
    // it runs, else where it will start. Read whole: a stop between separate looks would pair
    // the stopped state with the start of the run it ended.
    const VstProcessTimer::State clock = VstProcessTimer::getInstance()->readState();
    if (clock.running) {
        jumpPending_.store(false);
        return clock.samplePosition;
    }
    return jumpPending_.load() ? jumpTarget_.load() : clock.startPosition;
}

void VSTRecorder::runPreloader()
{
    std::unique_lock<std::mutex> guard(wakeMutex_);
    while (!quit_) {
        guard.unlock();
        if (!offlineRendering_.load()) {
            const int64_t position = takePreloadPosition();
            const double rate = VstProcessTimer::getInstance()->getSampleRate();
            if (VstProcessContext* context = context_.load(); context && rate > 0.0)
                context->refreshSlices(double(position) / rate);
            preloadPass(position, true);
        }
        guard.lock();
        wake_.wait_for(guard, std::chrono::milliseconds(kPreloadPeriodMs), [this] { return quit_; });
    }
}

} // namespace vorn
