// PMidiChannel, the channel object of a MIDI track in the device layer: its record-enable,
// monitor, volume, pan, solo and mute values and the track's MIDI channel number, kept in step
// with the track, and their stored forms; the list of active channels.
#pragma once

#include "devices/pmixerchannel.h"

namespace vorn {

class FAttributes;
class MMidiTrack;
class PPort;
class PPortValue;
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
        kTagInput = 4007,
        kTagOutput = 4008,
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

    // Stops following the old track and follows the new one (null: none). With a track that has
    // its port objects the channel offers the "input" choice (tag 4007) over the registered MIDI
    // input ports and the "output" choice (tag 4008) over the registered MIDI output ports,
    // each showing the port the track's port object is connected to.
    void setTrack(MMidiTrack* track);
    // Copies the track's solo state, mute and MIDI channel number into the values and shows the
    // ports its input and output are connected to; nothing without a track. The channel runs it on every change the
    // track announces.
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

    // Written into the track's own attribute list: "Volume" (a list with the float "Value"),
    // "Pan" (the value's own list), "IdString" (the channel's name) and "Monitor". True.
    bool store(FAttributes& attributes) const override;
    // Whether restore takes the list: a present "Volume" or "Pan" is a list whose "Value" lies
    // in the value's range, a present "IdString" a text, a present "Monitor" 0 or 1.
    static bool isRestorable(const FAttributes& attributes);
    // Refuses a list isRestorable refuses, changing nothing. From a track preset (the scope's
    // kind kTrackPreset) only volume and pan are taken, and only while the channel is inactive,
    // then applyTrackSettings runs. Otherwise volume, pan, the name (not while duplicating or
    // under the scope's skip flag 0x400) and the monitor switch; absent entries keep the values.
    bool restore(const FAttributes& attributes) override;
    // The record: int32 layout 0x10000003, then a section framed by its int32 size: the send
    // count 4, the send-on and send-pre masks, the two bypass switches (int16), the two
    // splitters and the six insert slots (null records: the racks are empty), the slot-on
    // mask (slot 0, the track parameters, on), the four send effects (null records), the input
    // transformer with no modules (int32 0), the float volume, int32 pan, the four send
    // channels, the input transformer source (0), the name, the monitor switch and the solo
    // bits (those of takeStoredSoloBits).
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads every layout from the old one without section (its first int32 the send count,
    // with an integer volume when the archive's "MMidiTrack" class is above version 3) to
    // 0x10000006, whose later fields the section's size skips. False, changing nothing, on a
    // short or damaged record, a value out of its range, a count above the racks' (4 sends, 6
    // slots), an effect object or input transformer module (this channel holds none), an old
    // layout whose volume has the level form of "MMidiTrack" version 3 and below, or a layout
    // above 0x10000006. The name is not taken while duplicating (the scope's kind).
    bool readBinary(CmStreamContext& archive) override;
    // After a restore, the track's settings reach the channel: its MIDI channel number shows,
    // and the channel announces a change.
    void applyTrackSettings();

    // The solo manager's requests: the mute value shows the mute, the solo value the solo while
    // the channel is not solo-defeated. Both answer the request.
    bool applyMute(bool on) override;
    bool applySolo(bool on) override;

    // The value of a tag of the table above; null for another tag. No reference for the caller.
    UValue* getValueByTag(int32_t tag) const override;
    // A value of the channel edited by the user. Solo goes by the solo manager's mode: in the
    // defeat mode the edit toggles the solo defeat instead, in any mode but the exclusive one a
    // solo-defeated channel stays unsoloed; otherwise it reaches performValueChange. Solo defeat
    // is toggled through the solo manager. Mute and the channel number go to performValueChange.
    // Every such edit of a stored setting marks the channel modified.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // What an edit does once it reaches the channel: mute (tag 1027) through the solo manager,
    // the value then showing the resulting mute; solo (1028) through the solo manager in its
    // own mode, kept off while solo-defeated; the channel number (4006) to the track; the input
    // (4007) and output (4008) choices connect the track's input or output to the chosen port
    // (none for "Not Connected"), with Shift and Alt held also that of every selected MIDI track
    // of the project. The channel announces a change after solo and the channel number.
    void performValueChange(UValue* value);

protected:
    ~PMidiChannel() override;

private:
    static constexpr uint16_t kActive = 0x1;
    // The participation flags an older file's solo bits 0, 1 and 2 stand for.
    static constexpr uint32_t kStoredSolo = PSoloHandler::kSoloed;
    static constexpr uint32_t kStoredSoloDefeat = PSoloHandler::kSoloDefeat;
    static constexpr uint32_t kStoredThirdState = PSoloHandler::kUserMute;

    // The stored solo bits of the participation flags, as takeStoredSoloBits reads them.
    int32_t storedSoloBits() const;
    void makeValues();
    // The object is one of the channel's values that the channel or its track stores (the
    // record switch is not); their edits are the user's.
    bool isStoredSetting(const CmObject* object) const;
    // The track's input or output goes to the port (null: none); with Shift and Alt held (and
    // nothing else) that of every selected MIDI track of the project too (for outputs, plain
    // MIDI tracks only).
    void changePort(bool isInput, PPort* port);
    // The solo defeat switched through the solo manager; its value shows the result.
    void toggleSoloDefeat();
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
    IPtr<PPortValue> input_;
    IPtr<PPortValue> output_;
    bool supportFactoryQuickControls_ = false;
    MMidiTrack* track_ = nullptr;
    uint16_t channelFlags_ = 0;
};

} // namespace vorn
