// PMidiChannel, the channel object of a MIDI track in the device layer: its record-enable,
// monitor, volume, pan, solo and mute values and the track's MIDI channel number, kept in step
// with the track; the list of active channels.
#pragma once

#include "devices/pmixerchannel.h"

namespace vorn {

class MMidiTrack;
class UIntValue;

// The track is not owned: the channel is its dependent and forgets it when it goes. GUI thread.
class PMidiChannel : public PMixerChannel
{
public:
    VORN_DECLARE_CMCLASS(PMidiChannel, PMixerChannel)

    // The tags of the channel's values.
    enum Tags : int32_t
    {
        kTagVolume = 1025,
        kTagPan = 1026,
        kTagMute = 1027,
        kTagSolo = 1028,
        kTagMonitor = 4001,
        kTagRecordEnable = 4002,
        kTagChannel = 4006,
        kTagSoloDefeat = 8203,
    };
    // Volume and pan values at which no controller is sent.
    static constexpr int32_t kVolumeOff = -1;
    static constexpr int32_t kPanOff = -64;

    // Named "MidiChannel", titled "MIDI Channel"; with a track its MIDI channel number is the
    // channel's. Without a track (the class registry's form) it has no title.
    explicit PMidiChannel(MMidiTrack* track = nullptr);
    // Copies the values; the copy belongs to no track and is inactive.
    PMidiChannel(const PMidiChannel& other);

    CmObject* clone() const override { return new PMidiChannel(*this); }

    // Stops following the old track and follows the new one (null: none).
    void setTrack(MMidiTrack* track);
    // Copies the track's solo state, mute and MIDI channel number into the values; nothing
    // without a track. The channel runs it on every change the track announces.
    void followTrack();
    MMidiTrack* getTrack() const { return track_; }
    // The track's MIDI channel number; 0 without a track.
    int32_t getTrackMidiChannel() const;

    // Sets the active bit, enables the mixer index and joins the list of active channels.
    void activate();
    // The reverse of activate.
    void deactivate();
    bool isActive() const { return (channelFlags_ & kActive) != 0; }
    // The active channels in the order they were activated.
    static int32_t countActiveChannels();
    static PMidiChannel* getActiveChannel(int32_t index);

    // Switches the factory quick-control offer off; false (this kind of channel has no factory
    // quick controls).
    virtual bool updateQuickControlSupport(bool flag);
    bool offersFactoryQuickControls() const { return supportFactoryQuickControls_; }

    // The solo state older files keep with the track: bit 0 solo, bit 1 solo defeat, bit 2 a
    // further participation state. Sets the participation flags 0x1, 0x8 and 0x4 by them and
    // the solo and solo-defeat values by bits 0 and 1.
    void takeStoredSoloBits(int32_t bits);

    // The value of a tag of the table above; null for another tag. No reference for the caller.
    UValue* getValueByTag(int32_t tag) const override;
    // A value of the channel edited by the user: the channel number (tag 4006) goes to the
    // track.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~PMidiChannel() override;

private:
    static constexpr uint16_t kActive = 0x1;
    // The participation flags an older file's solo bits 0, 1 and 2 stand for.
    static constexpr uint32_t kStoredSolo = PSoloHandler::kSoloed;
    static constexpr uint32_t kStoredSoloDefeat = PSoloHandler::kSoloDefeat;
    static constexpr uint32_t kStoredThirdState = PSoloHandler::kUserMute;

    void makeValues();
    // Resets the values (volume and pan announce a change on their way to off) and gives them
    // their tags, with the channel as their controller.
    void initChannel();
    IPtr<UIntValue> recordEnable_;
    IPtr<UIntValue> monitor_;
    IPtr<UIntValue> volume_;
    IPtr<UIntValue> pan_;
    IPtr<UIntValue> solo_;
    IPtr<UIntValue> soloDefeat_;
    IPtr<UIntValue> mute_;
    IPtr<UIntValue> channel_;
    bool supportFactoryQuickControls_ = false;
    MMidiTrack* track_ = nullptr;
    uint16_t channelFlags_ = 0;
};

} // namespace vorn
