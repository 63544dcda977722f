// MMidiTrack: its settings and their stored forms, joining and leaving the MIDI player, and the
// dirty mark after an edit.
#include "midi/mmiditrack.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmemorystream.h"
#include "devices/pportid.h"
#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"
#include "devices/pportregistry.h"
#include "midi/mmidievents.h"
#include "midi/mmidiplayer.h"
#include "midi/mmiditrackconstructor.h"
#include "midi/pmidichannel.h"
#include "midi/pmidievent.h"
#include "midi/pmidimixerdevice.h"
#include "storage/cmobjectarchive.h"
#include "transport/tgtransport.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

namespace {

// A note's bit in a set of keys, a bit per channel and pitch: channel << 7 | pitch.
int32_t noteKey(const PMidiEvent& note) { return ((note.getStatus() & 0x0F) << 7) | (note.getData1() & 0x7F); }
void markKey(uint64_t* keys, int32_t key) { keys[key / 64] |= uint64_t(1) << (key % 64); }
bool hasKey(const uint64_t* keys, int32_t key) { return (keys[key / 64] >> (key % 64)) & 1; }

// Per channel, the messages other than notes that any track sent or passed thru: a track that
// saw a count other than the one its own last such message made was not the last to move the
// values there, and what it sent may no longer be what the output holds.
std::atomic<uint32_t> valueMoves[16];
FUnknown* createMidiTrack() { return new MMidiTrack; }

// Older files name a port by the unconnected kind.
int16_t portKind(int16_t kind)
{
    return kind == MTrackConnection::kUnconnected ? int16_t(MTrackConnection::kPort) : kind;
}

FString stringOf(const FAttributes& attributes, const char* name)
{
    String text;
    return attributes.getString(name, text) ? FString(text) : FString();
}

// The record names the port; none for null or a port of no device.
void namePort(MTrackConnection& record, const PPort* port)
{
    if (port && record.setPort(*port))
        return;
    record.type = MTrackConnection::kPort;
    record.deviceName = FString();
    record.portName = FString();
}

// A channel number beyond 0 to 15 (a damaged file, a caller's) is taken as any channel, which is
// what playback and thru make of it: the track, its channel object and what it sends then agree,
// and the default channel's successor of a track's number cannot overflow.
int32_t channelOrAny(int32_t number)
{
    return number >= 0 && number <= 15 ? number : MMidiTrack::kAnyChannel;
}

int32_t intOr(const FAttributes& attributes, const char* name, int32_t fallback)
{
    int32_t value = fallback;
    attributes.getInt32(name, value);
    return value;
}

// The channel an older list keeps as the bytes of an object archive under "OutputChannelData".
// True with no channel when there are no such bytes; false when they hold no readable channel.
bool readArchivedChannel(const FAttributes& attributes, IPtr<PMidiChannel>& channel)
{
    const uint32_t size = attributes.getBinarySize("OutputChannelData");
    if (size == 0)
        return true;
    if (size > uint32_t(INT32_MAX))
        return false;
    std::vector<uint8_t> bytes(size);
    if (!attributes.getBinary("OutputChannelData", bytes.data(), size))
        return false;
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(size)));
    CmObjectArchive reader(*stream, false);
    IPtr<CmObject> object = IPtr<CmObject>::adopt(reader.readObject("PMidiChannel"));
    if (!object || reader.getResult() != 0)
        return false;
    channel = static_cast<PMidiChannel*>(object.get());
    return true;
}
} // namespace

MetaClass MMidiTrack::metaClass("MMidiTrack", &createMidiTrack, nullptr, &MTrack::metaClass, 6);

MMidiTrack::MMidiTrack(MRoot* root) : MTrack(root)
{
    setTrackFlags(getTrackFlags() | kGlueKeepsEventsWhole);
    inputConnection_.type = MTrackConnection::kPort;
}

MMidiTrack::MMidiTrack(MRoot* root, const MTrackConnection& output) : MTrack(root, output)
{
    setTrackFlags(getTrackFlags() | kGlueKeepsEventsWhole);
    inputConnection_.type = MTrackConnection::kPort;
    makePorts("MIDI In", "MIDI Out");
    attachChannel(nullptr);
}

MMidiTrack::MMidiTrack(const MMidiTrack& other)
    : MTrack(other), inputConnection_(other.inputConnection_), midiInput_(other.midiInput_),
      midiOutput_(other.midiOutput_), channel_(other.channel_), midiFlags_(other.midiFlags_), midiChannel_(other.midiChannel_.load()),
      drumMapName_(other.drumMapName_), bank_(other.bank_), patch_(other.patch_), presetIndex_(other.presetIndex_),
      presetObject_(other.presetObject_)
{
    setTrackFlags(getTrackFlags() | kGlueKeepsEventsWhole);
    setSoloFlags(other.getSoloFlags());
    silenced_ = isPlaybackMuted();
}

MMidiTrack::~MMidiTrack()
{
    if (inputTaken_.load())
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    // The input thread may be delivering: leaving the connections waits for that.
    if (midiInput_ && midiInput_->getReceiver() == this) {
        midiInput_->disconnectAll();
        midiInput_->setReceiver(nullptr);
    }
    PSoloManager::instance().unregisterHandler(this);
    leavePlayer();
    if (ownsChannel()) {
        listChannel(false);
        channel_->deactivate();
        channel_->setTrack(nullptr);
    }
}

void MMidiTrack::attachChannel(PMidiChannel* channel)
{
    if (channel_ && channel_.get() != channel && channel_->getTrack() == this)
        channel_->setTrack(nullptr);
    channel_ = channel ? IPtr<PMidiChannel>(channel) : IPtr<PMidiChannel>::adopt(new PMidiChannel(this));
    channel_->setTrack(this);
    channel_->setMixerIndex(getMixerIndex());
    channel_->followTrack();
}

void MMidiTrack::setMixerIndex(int32_t index)
{
    MTrack::setMixerIndex(index);
    if (ownsChannel())
        channel_->setMixerIndex(index);
}

bool MMidiTrack::ownsChannel() const
{
    return channel_ && channel_->getTrack() == this;
}

void MMidiTrack::listChannel(bool listed)
{
    PMidiMixerDevice* mixer = PMidiMixerDevice::instance();
    if (listed)
        mixer->registerChannel(channel_.get());
    else
        mixer->unregisterChannel(channel_.get());
}

bool MMidiTrack::setMidiChannelNumber(int32_t channel)
{
    const int32_t number = channelOrAny(channel);
    if (number == midiChannel_.load()) {
        midiChannel_ = number;
    } else {
        // The channels the track no longer plays on keep nothing it held down or bent there: a
        // pedal left down would hold on every note ended there until the stop. Going to any
        // channel, the track keeps none it sent to. The task's sending, which only tries the
        // lock, goes on with the new channel.
        {
            std::lock_guard<MMidiChannelState> guard(channelState_);
            midiChannel_ = number;
            PEventQueue rests;
            const uint32_t rested = channelState_.writeRestsBut(number, rests);
            for (int32_t other = 0; other < MMidiChannelState::kChannels; ++other)
                if (rested & (1u << other))
                    sentState_.forget(other);
            while (PEvent* event = rests.removeFirst()) {
                if (midiOutput_)
                    midiOutput_->deliver(event);
                event->release();
            }
        }
        sendSkippedPass();
    }
    // At once, also where no change hub is installed; the other dependents hear of it.
    if (ownsChannel())
        channel_->followTrack();
    changed(kMsgChanged);
    return true;
}

void MMidiTrack::assignDefaultMidiChannel()
{
    PMidiMixerDevice* mixer = PMidiMixerDevice::instance();
    const int32_t position = mixer->getChannelPosition(channel_.get());
    int32_t number = mixer->countChannels() % 16;
    if (position > 1)
        if (PMidiChannel* before = mixer->getMidiChannel(position - 1))
            if (MMidiTrack* track = before->getTrack())
                number = (track->getMidiChannelNumber() + 1) % 16;
    setMidiChannelNumber(number);
}

void MMidiTrack::makePorts(const char* inputName, const char* outputName)
{
    if (!midiInput_)
        midiInput_ = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, inputName, this));
    if (!midiOutput_)
        midiOutput_ = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, outputName));
}

bool MMidiTrack::connect()
{
    const bool wasConnected = isConnected();
    const bool result = MTrack::connect();
    // A copy shares its original's input port and takes it over here: leaving the connections
    // first waits for a delivery to the original that may be running.
    if (!wasConnected && midiInput_ && midiInput_->getReceiver() != this) {
        midiInput_->disconnectAll();
        midiInput_->setReceiver(this);
    }
    if (!wasConnected && midiInput_)
        PPortRegistry::instance().connectByReference(midiInput_, inputConnection_);
    if (isConnected() && !player_)
        if (MMidiPlayer* player = MMidiPlayer::instance()) {
            player_ = player;
            // Joining while the project plays (a track inserted, or brought back by an undo): the
            // player collected ahead without this track, and what it queued before it left has
            // gone stale, so it is collected anew from the play position. The stale queue goes
            // before the track joins: the transport's task may send for it before the idle pass.
            const TGTransport* transport = TGTransport::instance();
            const bool playing = transport && transport->isPlaying();
            if (playing)
                clearPlayback();
            player->addClient(this);
            if (playing)
                player->markClientDirty(this, false);
        }
    if (isConnected() && ownsChannel()) {
        channel_->activate();
        // The channel takes part in mute and solo again with its own stored flags.
        if (!PSoloManager::instance().isRegistered(channel_.get()))
            PSoloManager::instance().registerHandler(channel_.get());
        setInputSwitches(channel_->getValueByTag(PMidiChannel::kTagRecordEnable)->getInt() != 0,
                         channel_->getValueByTag(PMidiChannel::kTagMonitor)->getInt() != 0);
        if (getRoot()) {
            listChannel(true);
            // The track's solo and mute move with its channel's.
            link(channel_.get());
            PSoloManager::instance().registerHandler(this);
        }
    }
    return result;
}

bool MMidiTrack::disconnect()
{
    takeInput(false);
    leavePlayer();
    // A track leaving its project while it plays leaves no note sounding.
    silenceOutput(enginePositionNow(), false);
    if (isConnected())
        updateInputConnection();
    if (ownsChannel()) {
        channel_->deactivate();
        listChannel(false);
        PSoloManager::instance().unregisterHandler(this);
        unlink(channel_.get());
        // The channel of a track that left (deleted, its project closed) is out of every mute
        // and solo with it: its mute lit the mute indicator with nothing muted in the project.
        // It keeps its flags for the track's return.
        PSoloManager::instance().unregisterHandler(channel_.get());
    }
    return MTrack::disconnect();
}

bool MMidiTrack::setOutputPort(PPort* port)
{
    if (midiOutput_) {
        // The port choices follow the connections once the channel state's lock, which the
        // task's sending only tries, is let go: the hold ends after the guard.
        PPortRegistry::ChangeHold hold;
        std::lock_guard<MMidiChannelState> guard(channelState_);
        midiOutput_->cancelEventsOf(this);
        closeNotes(enginePositionNow());
        std::vector<IPtr<PPort>> left;
        for (int32_t i = 0; i < midiOutput_->countConnections(); ++i)
            left.emplace_back(midiOutput_->getConnection(i));
        // Nothing passes thru while the output changes: once the deliveries under way are done,
        // each note passed to the old ports is among the held, and no key's note changes.
        const bool taken = inputTaken_.exchange(false);
        while (thruDeliveries_.load() != 0)
            std::this_thread::yield();
        midiOutput_->disconnectAll();
        // The notes passed thru end on the ports they sound on. Their keys are still held:
        // the release sends nothing.
        endThruNotes([&left](PMidiEvent* off) {
            for (const IPtr<PPort>& peer : left)
                peer->receive(off);
        });
        for (std::atomic<uint8_t>& sentOn : thruChannels_)
            if (sentOn.load() != 0)
                sentOn.store(kThruEnded);
        if (port)
            midiOutput_->connect(port);
        inputTaken_ = taken;
    }
    sendSkippedPass();
    MTrackConnection output = getConnection();
    if (port && output.type == MTrackConnection::kPort) {
        PPortID id;
        if (id.fromPort(*port))
            lastMidiOutputPort() = id;
    }
    namePort(output, port);
    setConnection(output);
    deferUpdate(kMsgChanged);
    return true;
}

bool MMidiTrack::setInputPort(PPort* port)
{
    if (midiInput_) {
        // Leaving the connections waits for the deliveries under way; the keys held on the old
        // source will not be released here, so the notes they pass thru end now. The new input
        // may carry the old source again (the same port, a port merging all inputs): a key's
        // release then still arrives and must end nothing more.
        midiInput_->disconnectAll();
        for (std::atomic<uint8_t>& sentOn : thruChannels_)
            if (sentOn.load() != 0)
                sentOn.store(kThruEnded);
        if (midiOutput_)
            endThruNotes([this](PMidiEvent* off) { midiOutput_->deliver(off); });
        if (port)
            midiInput_->connect(port);
    }
    namePort(inputConnection_, port);
    deferUpdate(kMsgChanged);
    return true;
}

void MMidiTrack::updateInputConnection()
{
    if (PPort* peer = midiInput_ ? midiInput_->getRegisteredConnection() : nullptr)
        inputConnection_.setPort(*peer);
}

void MMidiTrack::setInputSwitches(bool recordEnabled, bool monitoring)
{
    setMidiFlag(kMonitoring, monitoring);
    takeInput(recordEnabled || monitoring);
}

bool MMidiTrack::isRecordEnabled() const
{
    return channel_ && channel_->getValueByTag(PMidiChannel::kTagRecordEnable)->getInt() != 0;
}

void MMidiTrack::takeInput(bool taken)
{
    if (taken == inputTaken_.load())
        return;
    inputTaken_ = taken;
    // A delivery that saw the input taken may still be passing a note thru: its note must be
    // among those ended here, and go out before its note-off. The wait is one delivery long;
    // the input thread never waits. The keys may still be held when the input is taken again:
    // their release must end nothing more, as their notes end here.
    if (!taken) {
        while (thruDeliveries_.load() != 0)
            std::this_thread::yield();
        for (std::atomic<uint8_t>& sentOn : thruChannels_)
            if (sentOn.load() != 0)
                sentOn.store(kThruEnded);
    }
    if (!taken && midiOutput_)
        endThruNotes([this](PMidiEvent* off) { midiOutput_->deliver(off); });
    // The meter decays at idle while the track takes input.
    if (UController* controller = UController::instance()) {
        if (taken)
            controller->addIdleClient(this);
        else
            controller->removeIdleClient(this);
    }
}

template <class Send> void MMidiTrack::endThruNotes(Send send)
{
    // What is held away from rest goes back first: a pedal held down would hold on the notes
    // ended next.
    for (int32_t index = 0; index < int32_t(std::size(thruHolders_)); ++index) {
        if (thruHolders_[index].exchange(0) == 0)
            continue;
        uint8_t message[3];
        MMidiChannelState::restMessage(index % MMidiChannelState::kHeld, index / MMidiChannelState::kHeld, message);
        auto* rest = new PMidiEvent(message[0], message[1], message[2]);
        rest->setSender(this);
        send(rest);
        rest->release();
    }
    for (int32_t word = 0; word < int32_t(std::size(thruNotes_)); ++word)
        for (uint64_t held = thruNotes_[word].exchange(0); held; held &= held - 1) {
            const int32_t note = word * 64 + std::countr_zero(held);
            auto* off = new PMidiEvent(uint8_t(0x80 | (note >> 7)), uint8_t(note & 0x7F), 0);
            off->setSender(this);
            send(off);
            off->release();
        }
}

int32_t MMidiTrack::receiveEvent(PMidiEvent* event)
{
    if (!event || !midiOutput_)
        return 0;
    const uint8_t status = event->getStatus();
    if (status >= 0xF0 || status < 0x80)
        return 0;
    // A keyboard may send it at its last key's release: passed on, it would end the notes that
    // play on the port.
    if ((status & 0xF0) == 0xB0 && event->getData1() == PMidiEvent::kAllNotesOff)
        return 0;
    // Announced before the switch is looked at, so that a switch-off either is seen here or
    // waits for this delivery to end.
    thruDeliveries_.fetch_add(1);
    if (!inputTaken_.load()) {
        thruDeliveries_.fetch_sub(1);
        return 0;
    }
    const uint8_t kind = status & 0xF0;
    const bool noteOn = kind == 0x90 && event->getData2() > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && !noteOn);
    std::atomic<uint8_t>& sentOn = thruChannels_[((status & 0x0F) << 7) | (event->getData1() & 0x7F)];
    // A note-off goes out on the channel its note-on went out on, though the track's channel
    // has changed since.
    const uint8_t heldOn = noteOff ? sentOn.exchange(0) : 0;
    if (heldOn == kThruEnded) {
        thruDeliveries_.fetch_sub(1);
        return 0;
    }
    // A number beyond 15 (a damaged file) would change the kind of message: it counts as none.
    const int32_t channel = heldOn != 0 ? heldOn - 1 : midiChannel_.load();
    const uint8_t out = uint32_t(channel) < 16 ? uint8_t(kind | channel) : status;
    auto* thru = new PMidiEvent(out, event->getData1(), event->getData2());
    if (noteOn || noteOff) {
        const int32_t note = ((out & 0x0F) << 7) | (event->getData1() & 0x7F);
        const uint64_t bit = uint64_t(1) << (note % 64);
        if (noteOn) {
            thruNotes_[note / 64].fetch_or(bit);
            sentOn.store(uint8_t((out & 0x0F) + 1));
        } else {
            thruNotes_[note / 64].fetch_and(~bit);
        }
    }
    bool away = false;
    bool stillHeld = false;
    if (const int32_t place = MMidiChannelState::heldPlace(*thru, away); place >= 0) {
        const uint16_t input = uint16_t(1u << (status & 0x0F));
        std::atomic<uint16_t>& holders = thruHolders_[(out & 0x0F) * MMidiChannelState::kHeld + place];
        if (away) {
            holders.fetch_or(input);
        } else {
            // Another input channel whose move away passed thru here still holds the output:
            // its pedal stays down, its bend or pressure stays until it comes back itself.
            stillHeld = (holders.fetch_and(uint16_t(~input)) & ~input) != 0;
            // A channel the value moved away on before the track's channel changed gets the
            // return too, once no other input holds it there: its pedal would hold on the notes
            // there, its bend keep them bent.
            for (int32_t channel = 0; channel < 16; ++channel) {
                std::atomic<uint16_t>& there = thruHolders_[channel * MMidiChannelState::kHeld + place];
                if (channel == (out & 0x0F) || !(there.load() & input) || there.fetch_and(uint16_t(~input)) != input)
                    continue;
                uint8_t message[3];
                MMidiChannelState::restMessage(place, channel, message);
                valueMoves[channel].fetch_add(1);
                auto* rest = new PMidiEvent(message[0], message[1], message[2]);
                rest->setSender(this);
                midiOutput_->deliver(rest);
                rest->release();
            }
        }
    }
    if (!stillHeld) {
        if (!noteOn && !noteOff)
            valueMoves[out & 0x0F].fetch_add(1);
        thru->setSender(this);
        // Its note-off comes from the key's release: the output adds none.
        thru->setFlags(PMidiEvent::kImmediate);
        midiOutput_->deliver(thru);
    }
    thru->release();
    thruDeliveries_.fetch_sub(1);
    const uint64_t level = noteOn ? event->getData2() : 64;
    for (uint64_t shown = activity_.load();;)
        if (activity_.compare_exchange_weak(shown, ((shown >> 32) + 1) << 32 | level))
            break;
    const TGTransport* transport = TGTransport::instance();
    const double holdUntil = (transport ? transport->getEngineSeconds() : 0.0) + 0.1;
    // The later of the two, though the decay ends the hold or another input thread moves it
    // meanwhile.
    for (double held = activityHoldUntil_.load(); held < holdUntil;)
        if (activityHoldUntil_.compare_exchange_weak(held, holdUntil))
            break;
    return 0;
}

int64_t MMidiTrack::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return MTrack::notify(message);
    const TGTransport* transport = TGTransport::instance();
    applyActivityDecay(planActivityDecay(transport ? transport->getEngineSeconds() : 0.0));
    return 1;
}

MMidiTrack::ActivityDecay MMidiTrack::planActivityDecay(double now) const
{
    const uint64_t shown = activity_.load();
    ActivityDecay decay{uint32_t(shown >> 32), int32_t(shown & 0xFFFFFFFF), 0, activityHoldUntil_.load(), false};
    if (decay.holdFrom > 0.0 && decay.holdFrom < now) {
        decay.to = std::max(0, decay.from - 2);
        decay.endsHold = decay.from <= 2;
    } else {
        decay.to = std::max(0, decay.from - 1);
    }
    return decay;
}

void MMidiTrack::applyActivityDecay(const ActivityDecay& decay)
{
    // An input taken since the reading has stored its level, though maybe the same one: the fall
    // would hide it.
    const uint64_t inputs = uint64_t(decay.inputs) << 32;
    uint64_t shown = inputs | uint32_t(decay.from);
    if (!activity_.compare_exchange_strong(shown, inputs | uint32_t(decay.to)))
        return;
    // The hold time an input took meanwhile stays, as the level it stored does.
    double holdUntil = decay.holdFrom;
    if (decay.endsHold)
        activityHoldUntil_.compare_exchange_strong(holdUntil, -1.0);
}

void MMidiTrack::invalidateRange(double, double)
{
    if (player_)
        player_->markClientDirty(this, false);
}

bool MMidiTrack::setMuted(bool muted)
{
    const bool before = isPlaybackMuted();
    MTrack::setMuted(muted);
    playbackMuteChanged(before, isPlaybackMuted());
    return true;
}

bool MMidiTrack::applyMute(bool on)
{
    // The manager keeps the answer as the participant's mute once this returns; it is kept
    // here first, so that the channel told of the change shows the new mute.
    const bool before = isPlaybackMuted();
    PSoloHandler::setFlag(PSoloHandler::kMuted, on);
    playbackMuteChanged(before, isPlaybackMuted());
    return on;
}

void MMidiTrack::playbackMuteChanged(bool before, bool now)
{
    if (before == now)
        return;
    if (now) {
        silenceOutput(enginePositionNow(), true);
    } else {
        {
            std::lock_guard<MMidiChannelState> guard(channelState_);
            silenced_ = false;
        }
        sendSkippedPass();
        if (player_)
            player_->markClientDirty(this, true);
    }
    // At once: a deferred change could reach the channel after the track has left the solo
    // manager and show a mute that no longer holds.
    changed(kMsgChanged);
}

void MMidiTrack::silenceOutput(double time, bool muting)
{
    {
        std::lock_guard<MMidiChannelState> guard(channelState_);
        if (muting)
            silenced_ = true;
        if (midiOutput_)
            midiOutput_->cancelEventsOf(this);
        closeNotes(time);
    }
    // What a pass skipped meanwhile left due is no longer to be heard (the mute drops it, the
    // stop and the reset dropped the queue): a later output change must not send events queued
    // since up to its time.
    skippedPassBefore_.store(kNoSkippedPass);
}

void MMidiTrack::closeNotes(double time)
{
    PEventQueue closing;
    channelState_.writeClosing(time, closing);
    // What was handed over is withdrawn, or went to ports no longer connected.
    sentBefore_.store(-std::numeric_limits<double>::infinity());
    handedRound_.fetch_add(1);
    // The output's values are brought back to rest, and what the track handed it that has not
    // gone out is withdrawn: what it was sent last is unknown again.
    sentState_.reset();
    // Sent at once and by no sender: a later withdrawal of the track's events (a stop, then
    // the track leaving its project) leaves them.
    while (PEvent* event = closing.removeFirst()) {
        auto* midi = static_cast<PMidiEvent*>(event);
        if (midiOutput_)
            midiOutput_->deliver(midi);
        midi->release();
    }
}

void MMidiTrack::sendQueuedEvents(double before)
{
    if (!midiOutput_)
        return;
    // The task waits for no lock: while the GUI thread holds it the pass is noted, and an output
    // change or an unmute sends what the pass leaves due as it lets go, in place of leaving it a
    // refill step late, when a short note's note-off would follow its note-on at once (a mute, a
    // stop or a closing forgets the note). Tried once more after the note: a holder that let go
    // before the note was made could not see it.
    std::unique_lock<MMidiChannelState> guard(channelState_, std::try_to_lock);
    if (!guard.owns_lock()) {
        skippedPassBefore_.store(before);
        if (!guard.try_lock())
            return;
    }
    sendDueEvents(std::max(before, skippedPassBefore_.exchange(kNoSkippedPass)));
}

void MMidiTrack::sendSkippedPass()
{
    // The task may note a pass again while this one holds the lock.
    while (skippedPassBefore_.load() != kNoSkippedPass) {
        std::lock_guard<MMidiChannelState> guard(channelState_);
        const double before = skippedPassBefore_.exchange(kNoSkippedPass);
        if (before != kNoSkippedPass)
            sendDueEvents(before);
    }
}

void MMidiTrack::sendDueEvents(double before)
{
    PMidiOutput* output = midiOutput_.get();
    if (!output)
        return;
    // With nothing connected what falls due is heard nowhere: it is taken and dropped, so that
    // the queue does not grow until the stop and a port chosen later gets no stale events. The
    // connections are counted in the copy deliveries walk, which the GUI thread may replace
    // meanwhile without the track's lock.
    const bool heardNowhere = output->countTargets() == 0;
    if (!silenced_ && !heardNowhere)
        sentBefore_.store(std::max(before, sentBefore_.load()));
    const int32_t channel = midiChannel_.load();
    // What the sent table holds went to the ports connected then: a port connected since never
    // received it.
    const uint32_t changes = output->countConnectionChanges();
    if (changes != sentOverChanges_.load()) {
        sentState_.reset();
        sentOverChanges_.store(changes);
    }
    while (PEvent* event = takeDueEvent(before)) {
        if (heardNowhere) {
            event->release();
            continue;
        }
        auto* midi = event->isTypeOf("PMidiEvent", true) ? static_cast<PMidiEvent*>(event) : nullptr;
        // The message as the player collected it, before the channel is fixed.
        Handed handed = midi ? Handed{event->getTime(), event->getLength(), handedRound_.load(), midi->getStatus(),
                                      midi->getData1(), midi->getData2(), 0, true, refreshing_.load()}
                             : Handed{};
        // A fixed channel replaces the one of every channel message, before the channel state
        // compares and records it; system-exclusive bytes keep theirs.
        if (midi && uint32_t(channel) < 16 && !midi->isTypeOf("PSysexEvent", true) && midi->getStatus() >= 0x80 &&
            midi->getStatus() < 0xF0)
            midi->setMessage(uint8_t((midi->getStatus() & 0xF0) | channel), midi->getData1(), midi->getData2());
        // A note collected again while it sounds is not struck a second time.
        if (!silenced_ && midi && !channelState_.isSoundingNote(*midi)) {
            midi->setSender(this);
            midi->setFlags(uint16_t(midi->getFlags() | PEvent::kInputClockTime));
            output->deliver(midi);
            handed.sentStatus = midi->getStatus();
            handed_[handedNext_] = handed;
            handedNext_ = (handedNext_ + 1) % kHandedRoom;
            channelState_.noteSent(*midi);
            sentState_.noteSent(*midi, midi->getStatus() & 0x0F);
            noteValueMove(*midi);
        }
        event->release();
    }
}

bool MMidiTrack::wasHanded(const PMidiEvent& event)
{
    std::lock_guard<MMidiChannelState> guard(channelState_);
    const uint32_t round = handedRound_.load();
    // The record stays: the output holds the event through any number of refreshes. Each entry
    // stands for one event collected again: a second like it was not handed over.
    const auto found = std::find_if(handed_.begin(), handed_.end(), [&](const Handed& handed) {
        return handed.named && !handed.wanted && handed.round == round && handed.time == event.getTime() &&
               handed.length == event.getLength() && handed.status == event.getStatus() &&
               handed.data1 == event.getData1() && handed.data2 == event.getData2();
    });
    if (found == handed_.end())
        return false;
    found->wanted = true;
    return true;
}

void MMidiTrack::endRefresh(double time)
{
    std::lock_guard<MMidiChannelState> guard(channelState_);
    refreshing_.store(false);
    const uint32_t round = handedRound_.load();
    for (Handed& handed : handed_) {
        const bool wanted = handed.wanted;
        handed.wanted = false;
        // What fell due before the time has gone out, or goes now: the refresh collected from
        // the time on. A system-exclusive message is not told apart from another of its time
        // by its first bytes: it stays.
        if (!handed.named || handed.round != round || wanted || handed.time < time || handed.sentStatus < 0x80 ||
            handed.sentStatus >= 0xF0)
            continue;
        handed.named = false;
        auto* like = new PMidiEvent(handed.sentStatus, handed.data1, handed.data2, handed.time);
        like->setLength(handed.length);
        like->setSender(this);
        if (midiOutput_)
            midiOutput_->cancelEvent(like);
        channelState_.noteWithdrawn(*like);
        like->release();
    }
    // The refresh queued these after the sending had passed their time: the next pass would
    // hand them over late.
    if (midiOutput_)
        sendDueEvents(sentBefore_.load());
}

void MMidiTrack::noteValueMove(const PMidiEvent& sent)
{
    const uint8_t status = sent.getStatus();
    if (sent.isTypeOf("PSysexEvent", true)) {
        for (int32_t channel = 0; channel < 16; ++channel)
            valueMovesSeen_[channel] = valueMoves[channel].fetch_add(1) + 1;
    } else if (status >= 0xA0 && status < 0xF0) {
        valueMovesSeen_[status & 0x0F] = valueMoves[status & 0x0F].fetch_add(1) + 1;
    }
}

void MMidiTrack::stopPlayback()
{
    MTrack::stopPlayback();
    // The transport tells its listeners of the stop before it leaves the position it stopped at.
    silenceOutput(enginePositionNow(), false);
}

void MMidiTrack::resetPlayback()
{
    MTrack::resetPlayback();
    silenceOutput(enginePositionNow(), false);
}

void MMidiTrack::beginLocate()
{
    MTrack::beginLocate();
    // A refresh plays on where the sending is; a locate starts it anew.
    if (player_ && player_->isRefreshing()) {
        refreshing_.store(true);
    } else {
        sentBefore_.store(-std::numeric_limits<double>::infinity());
        handedRound_.fetch_add(1);
    }
    chasedNotes_.removeAll();
    std::fill(std::begin(heldOverKeys_), std::end(heldOverKeys_), uint64_t(0));
    chaseState_.reset();
}

void MMidiTrack::endLocate(double time)
{
    MTrack::endLocate(time);
    // A refresh of the track while it plays sends of the chased state only what differs from
    // what the output was sent last (a program change sent again can glitch a synth); a value
    // another track sent or passed thru on a channel since leaves the channel's unknown. A locate
    // sends the whole state. A refresh runs on the GUI thread, which the task's sending only
    // tries the channel state's lock against: it tells what the output still holds.
    const bool refresh = player_ && player_->isRefreshing();
    std::unique_lock<MMidiChannelState> guard(channelState_, std::defer_lock);
    if (refresh)
        guard.lock();
    const int32_t fixed = midiChannel_.load();
    // The state goes ahead of the notes to be struck; a note a refresh finds sounding is not
    // struck again and needs nothing more.
    double stamp = time;
    // The sounding notes the refresh finds again, a bit per channel and key.
    uint64_t foundAgain[MMidiChannelState::kChannels * MMidiChannelState::kNotes / 64] = {};
    for (PEvent* e = chasedNotes_.first(); e;) {
        auto* following = static_cast<PEvent*>(e->getNext());
        auto* note = static_cast<PMidiEvent*>(e);
        const bool heldOver = hasKey(heldOverKeys_, noteKey(*note));
        if (refresh && uint32_t(fixed) < 16)
            note->setMessage(uint8_t((note->getStatus() & 0xF0) | fixed), note->getData1(), note->getData2());
        const int32_t key = noteKey(*note);
        if (e->getTime() < time && e->getEnd() <= time) {
            chasedNotes_.CmIDLinkedList::remove(static_cast<CmIDLink*>(e));
        } else if (refresh && channelState_.isSoundingNote(*note)) {
            markKey(foundAgain, key);
        } else if (refresh && heldOver && e->getTime() < time && channelState_.isSoundingFromStart(*note)) {
            // Sounding since the wrap struck it, to the end the turn had then: struck again for
            // its end of now, it would sound twice in the turn.
            markKey(foundAgain, key);
            chasedNotes_.CmIDLinkedList::remove(static_cast<CmIDLink*>(e));
        } else
            stamp = std::min(stamp, e->getTime());
        e = following;
    }
    // A note sounding that the refresh no longer finds (its part muted or removed, the note
    // removed, moved or changed) ends now, as a locate to the time would end it, at once and by
    // no sender, as a closing: it would sound on to its old end. One found changed is struck
    // anew. Where the chase filter leaves notes out the refresh finds none, and they sound on.
    if (refresh && MMidiEvent::passesChaseFilter(PMidiEvent::kNoteOn, MMidiEvent::kChaseInPart)) {
        for (int32_t channel = 0; channel < MMidiChannelState::kChannels; ++channel)
            for (int32_t pitch = 0; pitch < MMidiChannelState::kNotes; ++pitch) {
                const int32_t key = (channel << 7) | pitch;
                if (!channelState_.isSounding(channel, pitch, time) || hasKey(foundAgain, key))
                    continue;
                auto* off = new PMidiEvent(uint8_t(0x80 | channel), uint8_t(pitch), 0);
                channelState_.noteSent(*off);
                if (midiOutput_)
                    midiOutput_->deliver(off);
                off->release();
            }
        if (midiOutput_ && midiOutput_->countConnectionChanges() != sentOverChanges_.load())
            sentState_.reset();
        for (int32_t channel = 0; channel < 16; ++channel)
            if (valueMoves[channel].load() != valueMovesSeen_[channel])
                sentState_.forget(channel);
    }
    const auto queue = [this](PMidiEvent* event) {
        addPlaybackEvent(event);
        event->release();
    };
    // What the output holds away from rest that the chase no longer gives (its part muted or
    // removed, its message removed) goes back to rest, as a locate to the time would leave it:
    // a pedal left down would hold on every later note. A kind the chase filter leaves out the
    // chase never gives: it stays.
    if (refresh) {
        for (int32_t channel = 0; channel < MMidiChannelState::kChannels; ++channel)
            for (int32_t place = 0; place < MMidiChannelState::kHeld; ++place) {
                if (!channelState_.isHeldAway(channel, place))
                    continue;
                uint8_t message[3];
                MMidiChannelState::restMessage(place, channel, message);
                auto* rest = new PMidiEvent(message[0], message[1], message[2], stamp);
                if (chaseState_.holdsValue(*rest, channel) ||
                    !MMidiEvent::passesChaseFilter(message[0], MMidiEvent::kChaseInPart))
                    rest->release();
                else
                    queue(rest);
            }
    }
    chaseState_.emit(stamp, MPlayer::kChase, queue, refresh ? &sentState_ : nullptr);
    chaseState_.reset();
    while (PEvent* note = chasedNotes_.removeFirst()) {
        addPlaybackEvent(note);
        note->release();
    }
}

void MMidiTrack::chaseEvent(PMidiEvent* event, bool heldOver)
{
    const int32_t kind = event->getStatus() & 0xF0;
    if (kind == PMidiEvent::kNoteOn || kind == 0x80) {
        if (heldOver && kind == PMidiEvent::kNoteOn)
            markKey(heldOverKeys_, noteKey(*event));
        chasedNotes_.insertSorted(event);
        return;
    }
    const int32_t fixed = midiChannel_.load();
    chaseState_.update(*event, uint32_t(fixed) < 16 ? fixed : event->getStatus() & 0x0F);
}

double MMidiTrack::enginePositionNow()
{
    const TGTransport* transport = TGTransport::instance();
    return transport ? transport->getEngineSeconds() : -1.0;
}

void MMidiTrack::leavePlayer()
{
    if (!player_)
        return;
    player_->removeClient(this);
    player_ = nullptr;
}

bool MMidiTrack::store(FAttributes& attributes) const
{
    if (!MTrack::store(attributes))
        return false;
    const_cast<MMidiTrack*>(this)->updateInputConnection();
    attributes.setInt("Input Type", inputConnection_.type);
    attributes.setString("Input Device Name", inputConnection_.deviceName, true);
    attributes.setInt("Input Channel ID", inputConnection_.channelId);
    attributes.setString("Input Port Name", inputConnection_.portName, true);
    attributes.setInt("Solo Flags", getSoloFlags() & ~uint32_t(PSoloHandler::kMuted));
    if (hasMidiFlag(kDrumMapNamed))
        attributes.setString("DrummapName", drumMapName_, true);
    attributes.setInt("Midi Channel", midiChannel_);
    attributes.setInt("Bank", bank_);
    attributes.setInt("Patch", patch_);
    attributes.setInt("PresetIndex", presetIndex_);
    if (presetObject_)
        attributes.setObject("PresetObject", presetObject_.get(), false);
    return !channel_ || channel_->store(attributes);
}

bool MMidiTrack::restore(const FAttributes& attributes)
{
    // A damaged channel record is refused before anything of the track changes.
    IPtr<PMidiChannel> archived;
    if (!PMidiChannel::isRestorable(attributes) || !readArchivedChannel(attributes, archived) ||
        !MTrack::restore(attributes))
        return false;
    MTrackConnection output = getConnection();
    output.type = portKind(output.type);
    setConnection(output);
    int16_t kind = inputConnection_.type;
    attributes.getInt16("Input Type", kind);
    inputConnection_.type = portKind(kind);
    inputConnection_.deviceName = stringOf(attributes, "Input Device Name");
    attributes.getInt32("Input Channel ID", inputConnection_.channelId);
    inputConnection_.portName = stringOf(attributes, "Input Port Name");
    uint32_t solo = 0;
    if (attributes.getUInt32("Solo Flags", solo))
        setSoloFlags(solo);
    if (attributes.hasAttribute("DrummapName")) {
        drumMapName_ = stringOf(attributes, "DrummapName");
        setMidiFlag(kDrumMapNamed, true);
    }
    makePorts("Midi In", "Midi Out");
    bank_ = intOr(attributes, "Bank", -1);
    patch_ = intOr(attributes, "Patch", -1);
    presetIndex_ = intOr(attributes, "PresetIndex", -1);
    if (IPtr<CmObject> preset = IPtr<CmObject>::adopt(attributes.getObject("PresetObject")))
        presetObject_ = preset;
    int32_t number = 0;
    if (attributes.getInt32("Midi Channel", number))
        midiChannel_ = channelOrAny(number);
    if (archived) {
        attachChannel(archived.get());
    } else {
        attachChannel(channel_.get());
        if (!channel_->restore(attributes))
            return false;
    }
    channel_->applyTrackSettings();
    return true;
}

bool MMidiTrack::writeBinary(CmStreamContext& archive) const
{
    if (!MTrack::writeBinary(archive))
        return false;
    if (isConnected())
        const_cast<MMidiTrack*>(this)->updateInputConnection();
    FStreamer& s = archive.getStreamer();
    const bool named = hasMidiFlag(kDrumMapNamed);
    if (!s.writeInt16(inputConnection_.type) || !writeArchivedString(s, inputConnection_.deviceName) ||
        !s.writeInt16(int16_t(inputConnection_.channelId)) || !writeArchivedString(s, inputConnection_.portName) ||
        !s.writeInt32(midiChannel_) || !s.writeInt32(int32_t(getSoloFlags() & ~uint32_t(PSoloHandler::kMuted))) ||
        !s.writeInt32(0) || !archive.writeObject(channel_.get()) || !s.writeInt16(named ? 1 : 0))
        return false;
    if (named && !writeArchivedString(s, drumMapName_))
        return false;
    return archive.getResult() == 0;
}

bool MMidiTrack::readBinary(CmStreamContext& archive)
{
    // The version of this object's own class record, taken before nested records are read.
    const int16_t version = archive.getVersion();
    if (!MTrack::readBinary(archive))
        return false;
    MTrackConnection output = getConnection();
    output.type = portKind(output.type);
    setConnection(output);
    makePorts("Midi In", "Midi Out");
    FStreamer& s = archive.getStreamer();
    int16_t kind = 0;
    int16_t channelId = 0;
    String device;
    String port;
    int32_t number = 0;
    if (!s.readInt16(kind) || !readArchivedString(s, device) || !s.readInt16(channelId) ||
        !readArchivedString(s, port) || !s.readInt32(number))
        return false;
    midiChannel_ = channelOrAny(number);
    inputConnection_.type = portKind(kind);
    inputConnection_.deviceName = FString(device);
    inputConnection_.channelId = channelId;
    inputConnection_.portName = FString(port);
    if (version >= 1) {
        int32_t solo = 0;
        int32_t unused = 0;
        if (!s.readInt32(solo) || !s.readInt32(unused))
            return false;
        setSoloFlags(uint32_t(solo));
    }
    IPtr<CmObject> stored;
    if (version >= 2) {
        stored = IPtr<CmObject>::adopt(archive.readHeldObject("PDeviceNode"));
        if (!stored && archive.getResult() != 0)
            return false;
    }
    // A stored node of another kind cannot be the track's channel: the track gets a new one.
    attachChannel(stored && stored->isTypeOf("PMidiChannel", true) ? static_cast<PMidiChannel*>(stored.get())
                                                                     : nullptr);
    if (version >= 2)
        channel_->applyTrackSettings();
    drumMapName_ = FString();
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    const int16_t trackVersion = objectArchive ? objectArchive->getClassVersion("MMidiTrack") : metaClass.version;
    if (trackVersion >= 3) {
        int16_t named = 0;
        if (!s.readInt16(named))
            return false;
        if (named) {
            String name;
            if (!readArchivedString(s, name))
                return false;
            drumMapName_ = FString(name);
            setMidiFlag(kDrumMapNamed, true);
        }
    }
    return archive.getResult() == 0;
}

} // namespace vorn
