// PMidiChannel: construction, the values kept in step with the track, the reactions to edits of
// mute, solo and solo defeat through the solo manager, activation and the list of active channels.
#include "midi/pmidichannel.h"

#include "base/classfactory.h"
#include "devices/pportquery.h"
#include "devices/pportvalue.h"
#include "engine/mroot.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/values/unumericvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Holds a MIDI channel's settings as values and carries changes both ways between them and the
// track. An edit arrives in onChanged, which sorts it by value and mode and passes most edits to
// performValueChange; from there it reaches the solo manager or the track. What the track
// announces arrives in onChanged too and is copied back by followTrack. Values showing mute and
// solo defeat are set again from the resulting state after the manager has run. Activation is
// separate: it enters the channel in a process-wide list of plain pointers, which the destructor
// must clear.
FUnknown* createChannel() { return new PMidiChannel; }

// Built at first use, so it does not depend on the order in which static objects are initialized.
// The pointers own nothing.
std::vector<PMidiChannel*>& activeChannels()
{
    static std::vector<PMidiChannel*> channels;
    return channels;
}

IPtr<UIntValue> makeValue(int32_t minimum, int32_t maximum)
{
    return IPtr<UIntValue>::adopt(new UIntValue(minimum, maximum));
}

} // namespace

MetaClass PMidiChannel::metaClass("PMidiChannel", &createChannel, nullptr, &PMixerChannel::metaClass, 0);

// The values must exist before anything sets them. The channel number can be set ahead of
// initChannel because that resets neither it nor monitor and solo defeat.
PMidiChannel::PMidiChannel(MMidiTrack* track) : PMixerChannel("MidiChannel", track ? "MIDI Channel" : nullptr)
{
    makeValues();
    setTrack(track);
    if (track)
        channel_->setInt(track->getMidiChannelNumber());
    initChannel();
}

// initChannel comes before the copying, as it would otherwise wipe the copied solo, mute,
// record-enable, volume and pan. The input and output choices are left out of the list: they exist
// only with a track, and the copy has none, so their lookup would give null.
PMidiChannel::PMidiChannel(const PMidiChannel& other)
    : PMixerChannel(other), supportFactoryQuickControls_(other.supportFactoryQuickControls_)
{
    makeValues();
    initChannel();
    for (int32_t tag : {kTagRecordEnable, kTagMonitor, kTagVolume, kTagPan, kTagSolo, kTagSoloDefeat, kTagMute,
                        kTagChannel})
        getValueByTag(tag)->setInt(other.getValueByTag(tag)->getInt());
}

// Takes the channel out of the active list, off the track's dependents and off its values, so that
// none of them is left with a pointer to it.
PMidiChannel::~PMidiChannel()
{
    deactivate();
    setTrack(nullptr);
    for (int32_t tag : {kTagRecordEnable, kTagMonitor, kTagVolume, kTagPan, kTagSolo, kTagSoloDefeat, kTagMute,
                        kTagChannel})
        getValueByTag(tag)->setController(nullptr, tag, false);
}

void PMidiChannel::makeValues()
{
    recordEnable_ = makeValue(0, 1);
    monitor_ = makeValue(0, 1);
    volume_ = makeValue(kVolumeOff, 127);
    // Off is the lowest value of the range, one below the controller values 0 to 127; pan likewise
    // keeps -64 for off.
    volume_->setInt(kVolumeOff);
    pan_ = makeValue(kPanOff, 63);
    solo_ = makeValue(0, 1);
    soloDefeat_ = makeValue(0, 1);
    mute_ = makeValue(0, 1);
    channel_ = makeValue(MMidiTrack::kAnyChannel, 15);
}

void PMidiChannel::initChannel()
{
    solo_->setInt(0);
    mute_->setInt(0);
    recordEnable_->setInt(0);
    // Through 0 on the way to off, so that dependents see a change.
    pan_->setInt(0);
    pan_->setInt(kPanOff);
    volume_->setInt(0);
    volume_->setInt(kVolumeOff);
    for (int32_t tag : {kTagRecordEnable, kTagMonitor, kTagVolume, kTagPan, kTagSolo, kTagSoloDefeat, kTagMute,
                        kTagChannel})
        getValueByTag(tag)->setController(this, tag, false);
}

// Rebuilds the port choices but copies no solo, mute or channel number; followTrack does that.
// Setting the same track again changes nothing, so its choices stay the same objects.
void PMidiChannel::setTrack(MMidiTrack* track)
{
    if (track == track_)
        return;
    if (track_)
        FObject::removeDependent(track_, this);
    // The choices were made for the old track's port objects, so they are detached and dropped
    // before the new track is looked at. They stay null if the new one lacks those objects, and
    // users of input_ and output_ must test for that.
    for (IPtr<PPortValue>* choice : {&input_, &output_})
        if (*choice) {
            (*choice)->setController(nullptr, (*choice)->getTag(), false);
            *choice = nullptr;
        }
    track_ = track;
    if (track_)
        FObject::addDependent(track_, this);
    if (track_ && track_->getMidiInput()) {
        input_ = IPtr<PPortValue>::adopt(new PPortValue(track_->getMidiInput(), PPortQuery::kInputs, "midi", nullptr));
        input_->setController(this, kTagInput, false);
    }
    if (track_ && track_->getMidiOutput()) {
        output_ = IPtr<PPortValue>::adopt(new PPortValue(track_->getMidiOutput(), PPortQuery::kOutputs, "midi", nullptr));
        output_->setController(this, kTagOutput, false);
    }
}

int32_t PMidiChannel::getTrackMidiChannel() const
{
    return track_ ? track_->getMidiChannelNumber() : 0;
}

void PMidiChannel::activate()
{
    // Keeps a channel that is activated twice from being listed twice.
    if (isActive())
        return;
    channelFlags_ |= kActive;
    getMixerIndexValue()->enable(true);
    updateQuickControlSupport(true);
    activeChannels().push_back(this);
}

void PMidiChannel::deactivate()
{
    if (!isActive())
        return;
    auto& channels = activeChannels();
    // The others keep their order but move up: with A, B and C listed, removing B takes C from
    // index 2 to 1. A loop by index that deactivates channels has to allow for this.
    channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
    channelFlags_ &= ~kActive;
    getMixerIndexValue()->enable(false);
}

int32_t PMidiChannel::countActiveChannels()
{
    return int32_t(activeChannels().size());
}

PMidiChannel* PMidiChannel::getActiveChannel(int32_t index)
{
    const auto& channels = activeChannels();
    return index >= 0 && index < int32_t(channels.size()) ? channels[size_t(index)] : nullptr;
}

// The argument has no effect here; the method is virtual, and callers run it after activation and
// after a change of output.
bool PMidiChannel::updateQuickControlSupport(bool)
{
    supportFactoryQuickControls_ = false;
    return false;
}

// Bits 5, for example, set the solo and third-state flags and clear solo defeat, with the values
// at 1 and 0; bits 6 give the values 0 and 1. The third state has no value of its own.
void PMidiChannel::takeStoredSoloBits(int32_t bits)
{
    setFlag(kStoredSolo, (bits & 0x1) != 0);
    setFlag(kStoredSoloDefeat, (bits & 0x2) != 0);
    setFlag(kStoredThirdState, (bits & 0x4) != 0);
    solo_->setInt(bits & 0x1);
    soloDefeat_->setInt((bits >> 1) & 0x1);
}

UValue* PMidiChannel::getValueByTag(int32_t tag) const
{
    switch (tag) {
    case kTagRecordEnable: return recordEnable_.get();
    case kTagMonitor: return monitor_.get();
    case kTagVolume: return volume_.get();
    case kTagPan: return pan_.get();
    case kTagSolo: return solo_.get();
    case kTagSoloDefeat: return soloDefeat_.get();
    case kTagMute: return mute_.get();
    case kTagChannel: return channel_.get();
    case kTagInput: return input_.get();
    case kTagOutput: return output_.get();
    default: return nullptr;
    }
}

void PMidiChannel::followTrack()
{
    if (!track_)
        return;
    solo_->setInt(track_->isSoloed() ? 1 : 0);
    // The track has two mute states, one from MTrack and one from PSoloHandler; the cast and the
    // qualified call pick each, and either one shows as mute.
    mute_->setInt(static_cast<MTrack*>(track_)->isMuted() || track_->PSoloHandler::isMuted() ? 1 : 0);
    channel_->setInt(track_->getMidiChannelNumber());
    if (input_)
        input_->refresh();
    if (output_)
        output_->refresh();
}

bool PMidiChannel::applyMute(bool on)
{
    mute_->setInt(on ? 1 : 0);
    return on;
}

// Answers the request even where the value does not show it: on a solo-defeated channel a request
// for solo leaves the value at 0 and returns true.
bool PMidiChannel::applySolo(bool on)
{
    solo_->setInt(on && !isSoloDefeated() ? 1 : 0);
    return on;
}

bool PMidiChannel::isStoredSetting(const CmObject* object) const
{
    const CmObject* const stored[] = {monitor_.get(), volume_.get(),  pan_.get(),   solo_.get(), soloDefeat_.get(),
                                      mute_.get(),    channel_.get(), input_.get(), output_.get()};
    // The null test matters because input_ and output_ may be null in the array, and a null object
    // would then match them.
    return object && std::find(std::begin(stored), std::end(stored), object) != std::end(stored);
}

void PMidiChannel::onChanged(CmObject* changedObject, int32_t message)
{
    // The channel's settings are its track's: the project's save question must know of the edit.
    if (message == kMsgChanged && isStoredSetting(changedObject))
        markModified();
    // Track messages end here and do not reach the base class. A destroyed track must be let go,
    // not read, so it is kept away from followTrack.
    if (track_ && changedObject == static_cast<CmObject*>(track_)) {
        if (message == kMsgDestroyed)
            setTrack(nullptr);
        else
            followTrack();
        return;
    }
    if (message == kMsgChanged) {
        PSoloManager& manager = PSoloManager::instance();
        if (changedObject == solo_.get()) {
            if (manager.getSoloMode() == PSoloManager::kModeDefeat) {
                solo_->setInt(0);
                // In this mode the solo value goes back to 0 and the edit is handed on as one of
                // solo defeat, to the opposite of the present state.
                soloDefeat_->editInt(isSoloDefeated() ? 0 : 1);
            } else if (manager.getSoloMode() != PSoloManager::kModeExclusive && isSoloDefeated()) {
                solo_->setInt(0);
            } else {
                // In exclusive mode a solo-defeated channel comes here too; performValueChange
                // then sets the value back to 0 but still announces a change.
                performValueChange(solo_.get());
            }
        } else if (changedObject == soloDefeat_.get()) {
            // Toggles from the channel's own state; the number the value was edited to is not
            // read.
            toggleSoloDefeat();
        } else if (track_ && (changedObject == recordEnable_.get() || changedObject == monitor_.get())) {
            // The track takes both switches in one call, so the unchanged one is sent along.
            track_->setInputSwitches(recordEnable_->getInt() != 0, monitor_->getInt() != 0);
        } else if (changedObject == mute_.get() || changedObject == channel_.get() ||
                   (input_ && changedObject == input_.get()) || (output_ && changedObject == output_.get())) {
            performValueChange(static_cast<UValue*>(changedObject));
        }
    }
    PMixerChannel::onChanged(changedObject, message);
}

void PMidiChannel::performValueChange(UValue* value)
{
    PSoloManager& manager = PSoloManager::instance();
    if (value == mute_.get()) {
        manager.setMute(this, mute_->getInt() != 0);
        // Shows the state the manager left, which need not be the one asked for.
        mute_->setInt(isMuted() ? 1 : 0);
    } else if (value == solo_.get()) {
        if (isSoloDefeated())
            solo_->setInt(0);
        else
            manager.solo(this, solo_->getInt() != 0, PSoloManager::kModeDefault);
        changed(kMsgChanged);
    } else if (value == channel_.get()) {
        if (track_)
            track_->setMidiChannelNumber(channel_->getInt());
        changed(kMsgChanged);
    } else if (input_ && value == input_.get()) {
        changePort(true, input_->getPort());
    } else if (output_ && value == output_.get()) {
        changePort(false, output_->getPort());
    }
}

void PMidiChannel::changePort(bool isInput, PPort* port)
{
    const auto give = [&](MMidiTrack& track) {
        if (isInput) {
            track.setInputPort(port);
        } else {
            track.setOutputPort(port);
            // The track may be another than this channel's, so its own channel is the one to
            // update.
            if (PMidiChannel* channel = track.getChannel())
                channel->updateQuickControlSupport(true);
        }
    };
    UController* controller = UController::instance();
    // An exact comparison: a further modifier held with Shift and Alt makes the choice apply to
    // this track alone.
    const bool toSelected = controller && controller->getModifiers() == (UModifier::kShift | UModifier::kAlt);
    if (!toSelected) {
        if (track_)
            give(*track_);
        else if (!isInput)
            updateQuickControlSupport(true);
        return;
    }
    MRoot* root = track_ ? track_->getRoot() : nullptr;
    if (!root)
        return;
    std::vector<MTrackEvent*> tracks;
    root->collectTracks(tracks, true);
    // The channel's own event is looked up so that the loop can include it even when it is not
    // selected.
    const auto own = std::find_if(tracks.begin(), tracks.end(),
                                  [&](const MTrackEvent* event) { return event->getTrack() == track_; });
    if (own == tracks.end())
        return;
    const MTrackEvent* ownEvent = *own;
    for (MTrackEvent* event : tracks) {
        // Inputs go to every kind of MIDI track, outputs to plain MIDI tracks only: an
        // instrument track's output is its instrument.
        const bool kind = isInput ? event->isTypeOf("MMidiTrackEvent", true)
                                  : event->getMetaClass() == &MMidiTrackEvent::metaClass;
        if (!kind || (!event->isSelected() && event != ownEvent))
            continue;
        // An event may have no track, and the type test is what makes the cast below valid.
        if (MTrack* track = event->getTrack(); track && track->isTypeOf("MMidiTrack", true))
            give(*static_cast<MMidiTrack*>(track));
    }
}

void PMidiChannel::toggleSoloDefeat()
{
    PSoloManager::instance().solo(this, !isSoloDefeated(), PSoloManager::kModeDefeat);
    // Read back from the flag, so the value shows the outcome and not the request. The solo value
    // then announces a change even if its number stayed the same.
    soloDefeat_->setInt(isSoloDefeated() ? 1 : 0);
    solo_->changed(kMsgChanged);
    changed(kMsgChanged);
}

} // namespace vorn
