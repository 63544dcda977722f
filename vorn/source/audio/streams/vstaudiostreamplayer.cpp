// VSTAudioStreamPlayer: taking and giving back the preview channel in the GUI thread, the
// producer's writes into the rings and the engine's pulls out of them.
#include "audio/streams/vstaudiostreamplayer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include <chrono>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace vorn {

namespace {

// Carries samples from a producer thread to the engine through one ring per channel. Opening
// allocates the rings and hangs the player on the mixer's preview track; write then fills the
// rings, pullSamples empties them, and close flushes, stops and gives the channel back. The
// preview channel changes hands in the GUI thread, so other threads set a request flag that notify
// serves during an idle pass. The atomic flags decide whether samples are stored, whether the
// engine waits for full blocks and whether the rings are read at all.
constexpr auto kWaitStep = std::chrono::milliseconds(50);

AudioStreamPlayer* makePlayer(int32_t channelCount)
{
    return new VSTAudioStreamPlayer(channelCount);
}

bool installPlayer()
{
    VSTAudioStreamPlayer::installCreateFunction();
    return true;
}

OneTimeProcedure gInstall(true, &installPlayer, "VSTAudioStreamPlayer", 50);

VstProcessRoot* engineRoot()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    return deck ? deck->getProcessRoot() : nullptr;
}

} // namespace

MetaClass VSTAudioStreamPlayer::metaClass("VSTAudioStreamPlayer", nullptr, nullptr, &AudioStreamPlayer::metaClass);

VSTAudioStreamPlayer::VSTAudioStreamPlayer(int32_t channelCount) : AudioStreamPlayer(channelCount) {}

VSTAudioStreamPlayer::~VSTAudioStreamPlayer()
{
    if (!connected_.load())
        return;
    // The flush has to precede the stop: once stopped_ is set, write refuses samples and
    // pullSamples no longer reads the rings.
    if (!stopped_.load())
        flush();
    stopped_.store(true);
    disconnectInGuiThread();
}

void VSTAudioStreamPlayer::installCreateFunction()
{
    setCreateFunction(&makePlayer);
}

CmObject* VSTAudioStreamPlayer::clone() const
{
    return new VSTAudioStreamPlayer(channelCount_);
}

float VSTAudioStreamPlayer::getSampleRate()
{
    const VstProcessRoot* root = engineRoot();
    // A root that reports a rate of zero or less is treated like a missing root.
    return root && root->getSampleRate() > 0.0 ? static_cast<float>(root->getSampleRate()) : 44100.0f;
}

bool VSTAudioStreamPlayer::isGuiThread()
{
    UController* controller = UController::instance();
    return !controller || controller->isMainThread();
}

template <typename Condition>
void VSTAudioStreamPlayer::handToGuiThread(Condition condition)
{
    // No null test is needed because callers come here only after isGuiThread answered false,
    // which implies a controller. Without success the polling ends after 42 * 50 ms, about 2.1
    // seconds.
    UController* controller = UController::instance();
    controller->addIdleClient(this);
    for (int32_t step = 0; step < kWaitSteps && condition(); ++step)
        std::this_thread::sleep_for(kWaitStep);
    // The controller holds its idle lock while it calls its clients: this waits for an idle pass
    // that is opening or closing the player, so what the caller reads after it is final.
    controller->removeIdleClient(this);
}

AudioAccessStream* VSTAudioStreamPlayer::openAccess(int32_t mode)
{
    if ((mode & kWriteMode) == 0 || connected_.load())
        return nullptr;
    if (isGuiThread())
        return openInGuiThread();
    startRequested_.store(true);
    // The idle pass clears the request when it has tried.
    handToGuiThread([this] { return !connected_.load() && startRequested_.load(); });
    // After a timeout the request must not linger, or the next idle pass that reaches this player,
    // for instance during a close, would open it although the caller was given null.
    startRequested_.store(false);
    return connected_.load() ? this : nullptr;
}

AudioAccessStream* VSTAudioStreamPlayer::openInGuiThread()
{
    if (connected_.load() || channelCount_ < 1)
        return nullptr;
    // The flags and counters are cleared before the stream is attached, since the engine may pull
    // from then on.
    stopped_.store(false);
    draining_.store(false);
    framesWritten_.store(0);
    framesConsumed_.store(0);
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    monoGain_ = mixer ? mixer->panLawMixGain() : VSTMixerDevice::panLawMixGain(0);

    // The new rings are built in a local array and moved to the member only when every allocation
    // has succeeded, so pullSamples never meets a partly allocated set.
    std::unique_ptr<TRingBuffer<float>[]> rings(new (std::nothrow) TRingBuffer<float>[static_cast<size_t>(channelCount_)]);
    if (!rings)
        return nullptr;
    for (int32_t c = 0; c < channelCount_; ++c)
        if (!rings[c].allocate(kRingCapacity))
            return nullptr;
    rings_ = std::move(rings);

    VSTPreviewAudioChannel* channel = mixer ? mixer->startPreview(this, true) : nullptr;
    if (!channel)
        return nullptr;
    // The track's stream is exchanged while the deck is suspended, so the change does not fall
    // into a running block.
    VstDeck* deck = VstDeck::getEngineDevice();
    if (deck)
        deck->suspendProcessing();
    channel->getTrack()->setStream(this);
    if (deck)
        deck->resumeProcessing();
    // Set last, because write touches the rings only after it has seen this flag, and a thread
    // waiting in openAccess takes it as success.
    connected_.store(true);
    return this;
}

int32_t VSTAudioStreamPlayer::write(int32_t frames, const void* buffer)
{
    if (stopped_.load())
        return kStreamFailure;
    // A producer in the GUI thread would otherwise hold up idle work for as long as it keeps
    // writing, so each call runs one idle pass first.
    if (isGuiThread()) {
        if (UController* controller = UController::instance())
            controller->idle(false);
    }
    if (!connected_.load() || frames <= 0)
        return frames > 0 ? frames : 0;
    if (!buffer)
        return kStreamFailure;
    const auto* samples = static_cast<const float*>(buffer);
    TRingBuffer<float>& first = rings_[0];
    // Writing goes on only while at least half of ring 0 is free. With a capacity of 32768 the
    // producer pauses once more than 16384 frames are waiting.
    const int32_t half = static_cast<int32_t>(first.getCapacity() * 0.5);
    for (int32_t f = 0; f < frames; ++f) {
        // The count restarts for each frame, so the 2.1 second limit applies to one stall and not
        // to the whole write.
        int32_t sleeps = 0;
        while (first.getFreeCount() < half) {
            // A stop during the wait ends the call as if all frames had been taken; the frames
            // from f on are not stored.
            if (stopped_.load()) {
                framesWritten_.fetch_add(frames);
                return frames;
            }
            if (sleeps == kWaitSteps)
                return -1;
            std::this_thread::sleep_for(kWaitStep);
            ++sleeps;
        }
        const float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(channelCount_);
        if (channelCount_ == 1) {
            first.put(monoGain_ * frame[0]);
            continue;
        }
        // Ring 0 last: the engine takes its fill count for every ring.
        for (int32_t c = channelCount_ - 1; c >= 0; --c)
            rings_[c].put(frame[c]);
    }
    framesWritten_.fetch_add(frames);
    return frames;
}

void VSTAudioStreamPlayer::flush()
{
    const VstProcessRoot* root = engineRoot();
    const int32_t block = root ? root->getBlockFrames() : 0;
    // Without a block size there is no engine to play the rest, so waiting would be pointless.
    if (block <= 0)
        return;
    const std::vector<float> silence(static_cast<size_t>(block) * static_cast<size_t>(channelCount_), 0.0f);
    write(block, silence.data());
    // Set after the silence is stored. With blocks of 512 and 300 frames left, the rings hold 812:
    // one full block is pulled, and the last 300 leave as a partial block that would otherwise
    // wait for more.
    draining_.store(true);
    // The rings are left as they are: only the engine's thread may move their read side while
    // the player is connected; they are emptied when the player disconnects.
    for (int32_t step = 0; step < kDrainSteps && rings_ && !rings_[0].isEmpty(); ++step)
        std::this_thread::sleep_for(kWaitStep);
}

bool VSTAudioStreamPlayer::close()
{
    if (!connected_.load())
        return true;
    if (!stopped_.load())
        flush();
    stopped_.store(true);
    if (!isGuiThread()) {
        stopRequested_.store(true);
        handToGuiThread([this] { return connected_.load(); });
        // Withdrawn even after a timeout, so that a later idle pass does not disconnect a player
        // that has since been opened again.
        stopRequested_.store(false);
        return !connected_.load();
    }
    disconnectInGuiThread();
    return true;
}

void VSTAudioStreamPlayer::disconnectInGuiThread()
{
    // A preview another player has taken over is that player's to end.
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (mixer && mixer->getPreviewPlayer() == this)
        mixer->stopPreview(this);
    // The rings are emptied after the preview has ended, and connected_ falls last, so a thread
    // polling in close sees false only when both are done.
    resetRings();
    connected_.store(false);
}

void VSTAudioStreamPlayer::resetRings()
{
    for (int32_t c = 0; rings_ && c < channelCount_; ++c)
        rings_[c].reset();
}

int32_t VSTAudioStreamPlayer::getOutputLatency()
{
    const VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    const VSTPreviewAudioChannel* channel = mixer ? mixer->getPreviewChannel() : nullptr;
    VstProcessChannel* unit = channel ? channel->getProcessUnit() : nullptr;
    return unit ? unit->getLatencySamples() : 0;
}

int64_t VSTAudioStreamPlayer::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    // The exchange takes the request exactly once. It also ends the poll in openAccess before the
    // opening is finished, which is why the caller reads connected_ only after removeIdleClient.
    if (startRequested_.exchange(false))
        openInGuiThread();
    // close stops the player before it asks: nothing is left to play here.
    if (stopRequested_.load() && connected_.load()) {
        stopped_.store(true);
        disconnectInGuiThread();
    }
    return 1;
}

bool VSTAudioStreamPlayer::pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers)
{
    const int64_t wanted = end - start;
    if (wanted <= 0 || !buffers)
        return true;
    const auto frames = static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max()));
    const int32_t outputs = channelCount > 0 ? channelCount : 0;
    const bool stopped = stopped_.load() || !rings_;
    const int32_t fill = stopped ? 0 : rings_[0].getFillCount();
    // Silence goes in first over the whole block, so a partial read below only has to overwrite
    // its beginning.
    if (stopped || fill < frames) {
        for (int32_t i = 0; i < outputs; ++i)
            gOptAudioprimitives->fill(frames, buffers[i], 0.0f);
        // Too little while the producer still writes: the block waits for more.
        if (!stopped && !draining_.load())
            return true;
    }
    // While draining, a fill of 300 for a block of 512 gives 300 samples followed by 212 zeros.
    const int32_t taken = stopped ? 0 : std::min(fill, frames);
    for (int32_t i = 0; i < outputs && taken > 0; ++i) {
        if (i < channelCount_)
            rings_[i].get(taken, buffers[i]);
        else
            gOptAudioprimitives->copy(taken, buffers[i % channelCount_], buffers[i]);
    }
    // Stopped and draining blocks count in full, silence included; a block that waited for the
    // producer returned earlier and does not count.
    framesConsumed_.fetch_add(frames);
    return true;
}

} // namespace vorn
