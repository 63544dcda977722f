// VSTPreviewer: its registry entries, starting and ending previews on the mixer's preview
// channel, and the positions it reports.
#include "vstmixer/vstpreviewer.h"

#include "audio/paudioclip.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/view/uview.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstoptrack.h"
#include "vstmixer/vstrenderer.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <algorithm>

namespace vorn {

namespace {

// Plays auditions through the mixer's preview channel. A source becomes a renderer held in memory;
// a plain preview makes it the track operator's stream, while a scrub makes the channel that
// stream and lets the renderer fill its time buffer. A start builds the new renderer before it
// releases the running preview, so an unusable source leaves that one playing. The flags,
// renderer_ and channel_ together hold the state, and the idle tick or a "Stop" message leads to
// stopPreview, which undoes it. This pointer keeps one reference of its own to the shared
// instance.
VSTPreviewer* gShared = nullptr;

// The reference that getShared adds passes on to the caller, so none is added here.
FUnknown* createShared()
{
    VSTPreviewer* shared = VSTPreviewer::getShared();
    return shared ? static_cast<IAudioPreviewer2*>(shared) : nullptr;
}

// Both identifiers create the shared previewer.
MetaClass gPreviewerEntry("IAudioPreviewer", createShared, IAudioPreviewer::iid().data(), nullptr);
MetaClass gPreviewer2Entry("IAudioPreviewer2", createShared, IAudioPreviewer2::iid().data(), nullptr);

// The source's frames: an audio stream itself, or a clip's file.
AudioStream* streamOf(FUnknown* source)
{
    CmObject* object = toCmObject(source);
    if (!object)
        return nullptr;
    // The casts below are unchecked, so the type test has to come first.
    if (object->isTypeOf("AudioStream", true))
        return static_cast<AudioStream*>(object);
    if (object->isTypeOf("PAudioClip", true))
        return static_cast<PAudioClip*>(object)->getAudioFile();
    return nullptr;
}

// A listener that is a view is the one whose mouse the scrub clock follows.
UView* followerOf(FUnknown* listener)
{
    CmObject* object = toCmObject(listener);
    return object && object->isTypeOf("UView", true) ? static_cast<UView*>(object) : nullptr;
}

// Without a transport nothing counts as offline, and previews are allowed.
bool rendersOffline()
{
    const TGTransport* transport = TGTransport::instance();
    return transport && transport->state == kTransportOffline;
}

// The renderer plays in the speaker arrangement of the channel it is attached to.
void attachRenderer(VSTRenderer& renderer, const VSTPreviewAudioChannel& channel)
{
    if (const ASpeakerArrangement* arrangement = channel.getArrangement())
        renderer.setArrangement(*arrangement);
}

} // namespace

const FUID& IAudioPreviewer::iid()
{
    static const FUID id = FUID::fromInts(0xC46E20CF, 0xA9C94426, 0xA3D368D2, 0x6E6F6ED9);
    return id;
}

const FUID& IAudioPreviewer2::iid()
{
    static const FUID id = FUID::fromInts(0x42F246FF, 0xBDC348BA, 0x89F4A9D2, 0xBE50EE74);
    return id;
}

const FUID& IAudioPreviewerUser::iid()
{
    static const FUID id = FUID::fromInts(0x943088CF, 0x432B489A, 0x807AC3E7, 0x03C38943);
    return id;
}

MetaClass VSTPreviewer::metaClass("VSTPreviewer", nullptr, nullptr, &CmObject::metaClass);

VSTPreviewer* VSTPreviewer::getShared()
{
    if (!gShared) {
        if (isShuttingDown())
            return nullptr;
        // The reference from creation stays with gShared; the addRef below is the caller's.
        gShared = new VSTPreviewer;
        addSingleton(&gShared);
    }
    gShared->addRef();
    return gShared;
}

void VSTPreviewer::releaseShared()
{
    VSTPreviewer* shared = gShared;
    // The pointer is cleared before the release, because the release may destroy the object and
    // getShared must not hand it out then. If clients still hold references, the old instance
    // lives on beside a newly made one.
    gShared = nullptr;
    if (shared)
        shared->release();
}

VSTPreviewer::VSTPreviewer() = default;

VSTPreviewer::~VSTPreviewer()
{
    // A paused preview has kPlaying cleared and skips this branch; releasePreview below ends it.
    // After stopPreview the remaining calls find nothing left to do.
    if (flags_ & kPlaying)
        stopPreview();
    releasePreview();
    setWatching(false);
    followTransport(false);
    // After releaseShared the pointer may already belong to a newer instance, which must stay.
    if (gShared == this)
        gShared = nullptr;
}

tresult VSTPreviewer::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && (IAudioPreviewer2::iid() == FUID(iid) || IAudioPreviewer::iid() == FUID(iid))) {
        addRef();
        *obj = static_cast<IAudioPreviewer2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool VSTPreviewer::startPreview(FUnknown* source, int64_t start, int64_t length, bool convertRate)
{
    if (rendersOffline()) {
        // The musical mode is a request for one start, so even a refused start uses it up. A
        // running preview is not touched.
        flags_ &= uint16_t(~kMusical);
        return false;
    }
    bool withProject = false;
    if (listener_) {
        void* user = nullptr;
        // A successful query adds a reference, which is released once the answer is known. A
        // listener without this interface counts as unable to play with the project.
        if (listener_->queryInterface(IAudioPreviewerUser::iid().data(), &user) == kResultOk && user) {
            withProject = static_cast<IAudioPreviewerUser*>(user)->canPlayWithProject();
            static_cast<IAudioPreviewerUser*>(user)->release();
        }
    }
    // This reads kMusical before it is cleared below. For example, flags 0x04 (loop) with a
    // listener that declines become 0x44, while 0x24 (loop and musical) stays non-exclusive and
    // ends as 0x04.
    const bool exclusive = !((flags_ & kMusical) || withProject);
    flags_ = exclusive ? uint16_t(flags_ | kExclusive) : uint16_t(flags_ & ~kExclusive);
    // The musical playlist is not built: a musical start plays the plain range.
    flags_ &= uint16_t(~kMusical);

    // A rate of 0.0 keeps the source's own rate. Failing here leaves the running preview playing,
    // as nothing has been released yet.
    VSTRenderer* renderer = VSTRenderer::create(streamOf(source), start, length, convertRate ? getSampleRate() : 0.0);
    if (!renderer)
        return false;
    renderer->setLoop((flags_ & kLoop) != 0);
    // The old preview must go before the channel is taken: releaseChannel ends playback only while
    // its own renderer is the channel's player. It also drops messages posted for the old preview,
    // so that a late "Stop" cannot end the new one.
    releasePreview();
    endProjectScrub();
    // An exclusive preview sounds alone: a running project stops first.
    if (exclusive)
        if (TGTransport* transport = TGTransport::instance(); transport && transport->isPlaying())
            transport->stop();

    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    VSTPreviewAudioChannel* channel = mixer ? mixer->startPreview(renderer, true) : nullptr;
    if (!channel) {
        renderer->release();
        forgetReleasedPreview();
        return false;
    }
    // The arrangement is set before the operator gets the renderer, because a pull whose channel
    // count differs from the arrangement's speakers finishes the range at once.
    attachRenderer(*renderer, *channel);
    {
        // The engine's thread pulls from this stream, so it is exchanged under the engine lock.
        EngineLock lock;
        channel->getTrack()->setStream(renderer);
    }
    // The reference from creation is kept here until releaseChannel drops it.
    renderer_ = renderer;
    channel_ = true;
    flags_ = uint16_t((flags_ & ~(kScrub | kPaused)) | kPlaying);
    setWatching(true);
    followTransport(true);
    changed(kMsgChanged);
    return true;
}

void VSTPreviewer::forgetReleasedPreview()
{
    // If nothing was running, clients are told nothing. A transport still followed does no harm,
    // since onChanged acts only while kPlaying is set.
    if (!(flags_ & (kPlaying | kPaused | kScrub)))
        return;
    setWatching(false);
    flags_ &= uint16_t(~(kPlaying | kPaused | kScrub));
    changed(kMsgChanged);
}

bool VSTPreviewer::startScrub(FUnknown* source, int64_t position)
{
    if (rendersOffline())
        return false;
    if (source) {
        // With kExclusive cleared, onChanged leaves the scrub alone when the transport starts
        // again.
        flags_ &= uint16_t(~(kMusical | kExclusive));
        // A length of 0 takes everything from the start, here the whole source, at its own rate.
        VSTRenderer* renderer = VSTRenderer::create(streamOf(source), 0, 0);
        if (!renderer)
            return false;
        // The channel's scrub clock decides what is read.
        renderer->markExternallyPositioned();
        releasePreview();
        endProjectScrub();
        // The scrub sounds alone: the project stops first.
        TGTransport* transport = TGTransport::instance();
        if (transport && transport->isPlaying())
            transport->stop();
        VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
        VSTPreviewAudioChannel* channel = mixer ? mixer->startPreview(renderer, true) : nullptr;
        if (!channel) {
            renderer->release();
            forgetReleasedPreview();
            return false;
        }
        attachRenderer(*renderer, *channel);
        {
            EngineLock lock;
            channel->prepareScrub();
            channel->setPreviewStream(renderer);
            // Scrub mode is on before the channel becomes the operator's stream; outside it the
            // channel's pull gives silence.
            channel->setScrubbing(true);
            channel->getTrack()->setStream(channel);
        }
        // startAt takes the engine lock itself, so it runs after the block above has let go of it.
        channel->startAt(position, followerOf(listener_));
        renderer_ = renderer;
        channel_ = true;
        // setPosition branches on kScrub and needs renderer_ and channel_ to find the channel, so
        // all three are set first. The call loads the first window around the position startAt has
        // set: at 44100 Hz the four seconds are about 176400 samples, so a start at 100000 loads
        // roughly 11800 to 188200.
        flags_ |= kScrub;
        setPosition(position);
        setWatching(true);
    } else {
        // The project's scrub sounds alone: the running preview ends first.
        releasePreview();
        setWatching(false);
        followTransport(false);
        flags_ &= uint16_t(~(kMusical | kExclusive));
        if (TGTransport* transport = TGTransport::instance()) {
            transport->setState(kTransportJog);
            // Set only when a transport was really switched, so that endProjectScrub gives back no
            // more than was taken.
            jogging_ = true;
        }
    }
    flags_ = uint16_t((flags_ | kPlaying | kScrub) & ~kPaused);
    changed(kMsgChanged);
    return true;
}

// Works without a running preview too, and then still notifies. kLoop survives for the next start,
// but the listener does not: a client has to set it again.
bool VSTPreviewer::stopPreview()
{
    releasePreview();
    endProjectScrub();
    setWatching(false);
    followTransport(false);
    flags_ &= uint16_t(~(kPlaying | kScrub | kPaused | kMusical | kExclusive));
    changed(kMsgChanged);
    listener_ = nullptr;
    return true;
}

void VSTPreviewer::releasePreview()
{
    releaseChannel();
    // Runs even when no renderer is held, so messages left from an earlier preview go as well.
    FMessenger::instance()->cancelMessages(static_cast<CmObject*>(this));
}

void VSTPreviewer::endProjectScrub()
{
    if (!jogging_)
        return;
    jogging_ = false;
    // An offline export begun meanwhile keeps its mode.
    TGTransport* transport = TGTransport::instance();
    if (transport && transport->state == kTransportJog)
        transport->setState(kTransportOwnClock);
}

void VSTPreviewer::releaseChannel()
{
    if (!renderer_)
        return;
    renderer_->markFinished();
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    VSTPreviewAudioChannel* channel = mixer && channel_ ? mixer->getPreviewChannel() : nullptr;
    // Whoever holds the channel now, it must not keep loading from this renderer. Only this
    // thread loads the channel's time buffer, so the stream goes without waiting for the engine.
    if (channel && channel->getPreviewStream() == renderer_) {
        // The clock is stopped while scrub mode is still on, because only pulls in that mode run
        // its blocks and bring it to rest; with the mode off first, the wait would last to its
        // limit. The engine lock must not be held here for the same reason.
        channel->stopScrubClock();
        channel->setScrubbing(false);
        channel->setPreviewStream(nullptr);
    }
    // Another player may hold the channel by now: only this renderer's preview is ended.
    if (channel && mixer->getPreviewPlayer() == renderer_)
        mixer->stopPreview(nullptr);
    channel_ = false;
    // The channel does not own its preview stream, so the renderer is released only after the
    // channel has let go of it.
    renderer_->release();
    renderer_ = nullptr;
}

void VSTPreviewer::setWatching(bool on)
{
    UController* controller = UController::instance();
    // Without a controller watching_ keeps its value, so a later call tries again. The comparison
    // keeps the previewer from being added as an idle client twice.
    if (on == watching_ || !controller)
        return;
    watching_ = on;
    if (on)
        controller->addIdleClient(this);
    else
        controller->removeIdleClient(this);
}

void VSTPreviewer::followTransport(bool on)
{
    // Switching off is treated as following no transport, so one path handles stopping, starting
    // and a changed transport instance.
    TGTransport* transport = on ? TGTransport::instance() : nullptr;
    if (transport == transport_)
        return;
    if (transport_)
        FObject::removeDependent(static_cast<CmObject*>(transport_), static_cast<CmObject*>(this));
    transport_ = transport;
    if (transport_)
        FObject::addDependent(static_cast<CmObject*>(transport_), static_cast<CmObject*>(this));
}

void VSTPreviewer::onChanged(CmObject* changedObject, int32_t message)
{
    if (!transport_ || changedObject != transport_)
        return;
    if (message == kMsgDestroyed) {
        // The transport is going away, so the pointer is only forgotten and followTransport will
        // not touch it later.
        transport_ = nullptr;
        return;
    }
    // The transport is asked for its state now, not at the time of the change: the deferred update
    // from the stop in startPreview finds it standing and leaves the new preview alone.
    if ((flags_ & kPlaying) && (flags_ & kExclusive) && transport_->isPlaying())
        stopPreview();
}

bool VSTPreviewer::setPaused(bool paused)
{
    // A project scrub borrows no channel, so it cannot be paused here.
    if (!channel_)
        return false;
    if (((flags_ & kPaused) != 0) == paused)
        return true;
    if (paused) {
        if ((flags_ & kMusical) || !(flags_ & kPlaying))
            return false;
        // Playing and paused exclude each other: a looping exclusive preview goes from 0x45 to
        // 0x54 and back.
        flags_ = uint16_t((flags_ & ~kPlaying) | kPaused);
    } else {
        flags_ = uint16_t((flags_ | kPlaying) & ~kPaused);
    }
    flags_ &= uint16_t(~kScrub);
    changed(kMsgChanged);
    renderer_->setPaused(paused);
    return true;
}

void VSTPreviewer::setLoop(bool loop)
{
    // The flag outlives the renderer, and startPreview hands it to the next one.
    if (renderer_)
        renderer_->setLoop(loop);
    if (((flags_ & kLoop) != 0) == loop)
        return;
    flags_ = loop ? uint16_t(flags_ | kLoop) : uint16_t(flags_ & ~kLoop);
    changed(kMsgChanged);
}

// A scrub has no state bit of its own and is reported as playing.
int32_t VSTPreviewer::getPlayState()
{
    int32_t state = 0;
    if (flags_ & kPlaying)
        state |= kStatePlaying;
    if (flags_ & kLoop)
        state |= kStateLoop;
    if (flags_ & kPaused)
        state |= kStatePaused;
    return state;
}

VSTPreviewAudioChannel* VSTPreviewer::borrowedChannel() const
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    // Another player can take the channel while renderer_ is still held, until the next idle tick
    // notices. Comparing the players keeps this previewer from steering someone else's preview.
    if (!channel_ || !renderer_ || !mixer || mixer->getPreviewPlayer() != renderer_)
        return nullptr;
    return mixer->getPreviewChannel();
}

int64_t VSTPreviewer::getPosition()
{
    if (flags_ & kScrub) {
        if (VSTPreviewAudioChannel* channel = borrowedChannel())
            return std::max<int64_t>(channel->getPreviewPosition(), 0);
        const TGTransport* transport = TGTransport::instance();
        // Seconds become samples at the transport's rate: 2.5 s at 48000 gives 120000.
        return transport ? int64_t(transport->getPositionSeconds() * transport->getSampleRate()) : 0;
    }
    if (!channel_ || !renderer_)
        return -1;
    const int64_t p = renderer_->getPlayedFrames();
    const int64_t length = renderer_->getLength();
    if (p <= 0)
        return 0;
    // The played count runs on through the repeats of a loop. With a length of 1000, 2500 played
    // frames give 500 when looping and 1000 otherwise; the length test avoids a division by zero.
    if (renderer_->isLoop())
        return length > 0 ? p % length : 0;
    return std::min(p, length);
}

void VSTPreviewer::setPosition(int64_t position)
{
    if (!(flags_ & kScrub)) {
        if (renderer_ && channel_)
            renderer_->setReadPosition(position);
        return;
    }
    VSTPreviewAudioChannel* channel = borrowedChannel();
    if (channel && channel->isScrubbing()) {
        channel->loadScrubWindow(channel->getPreviewPosition());
        channel->sampleScrubSpeed();
        return;
    }
    TGTransport* transport = TGTransport::instance();
    // The renderer test keeps a source scrub that has lost its channel from moving the project. A
    // position of 96000 at a rate of 48000 locates to 2 s.
    if (transport && !renderer_ && transport->getSampleRate() > 0.0)
        transport->locate(TTime(TTimeDomain::secondsDomain(), double(position) / transport->getSampleRate()));
}

UValue* VSTPreviewer::getVolumeValue()
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    VSTPreviewAudioChannel* channel = mixer ? mixer->getPreviewChannel() : nullptr;
    return channel ? channel->getVolumeValue() : nullptr;
}

void VSTPreviewer::setVolume(float gain)
{
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    if (VSTPreviewAudioChannel* channel = mixer ? mixer->getPreviewChannel() : nullptr)
        channel->setVolume(gain);
}

int64_t VSTPreviewer::getStartOffset()
{
    return renderer_ ? renderer_->getStartOffset() : 0;
}

int64_t VSTPreviewer::getLength()
{
    if (flags_ & kScrub)
        return -1;
    return renderer_ ? renderer_->getLength() : 0;
}

double VSTPreviewer::getSampleRate()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    const VstProcessRoot* root = deck ? deck->getProcessRoot() : nullptr;
    // startPreview converts to this rate too, so the fallback also covers an engine whose rate is
    // still 0.
    return root && root->getSampleRate() > 0.0 ? root->getSampleRate() : 44100.0;
}

bool VSTPreviewer::setMusicalMode(bool on)
{
    // Takes effect at the next startPreview, which uses the flag up; startScrub and stopPreview
    // clear it too. Until then it makes setPaused refuse to pause.
    flags_ = on ? uint16_t(flags_ | kMusical) : uint16_t(flags_ & ~kMusical);
    return true;
}

int64_t VSTPreviewer::notify(FMessage* message)
{
    if (message && message->isId("Stop")) {
        stopPreview();
        return 1;
    }
    if (message && message->isId("Idle")) {
        // The project's scrub has no renderer, so an idle tick never ends it.
        if (renderer_ && (renderer_->hasFinished() || !renderer_->isRunning()))
            stopPreview();
        return 1;
    }
    return 0;
}

} // namespace vorn
