// The MIDI model's events: IMidiEvent and the MIDI event base, the note, the MIDI part that holds
// MIDI events and the MIDI track that holds parts.
#pragma once

#include "audio/edit/meventfilter.h"
#include "engine/mpartevent.h"
#include "engine/mtrackevent.h"

namespace vorn {

class MMidiTrack;
class PMidiChannel;

// A MIDI event as other components see it. The setters take the value, the edit context and
// the project edit: without a project edit that records (or with one that performs at once)
// the value is set directly; otherwise the matching command goes to the edit, and a missing
// edit context answers 0x80070057 with nothing changed. GUI thread.
class IMidiEvent : public FUnknown
{
public:
    static const FUID& iid();

    // The status of the kind without channel bits.
    virtual int32_t getStatus() const = 0;
    virtual int32_t getChannel() const = 0;
    virtual tresult setChannel(int32_t value, FUnknown* context, FUnknown* edit) = 0;
    virtual int32_t getData1() const = 0;
    virtual tresult setData1(int32_t value, FUnknown* context, FUnknown* edit) = 0;
    virtual int32_t getData2() const = 0;
    virtual tresult setData2(int32_t value, FUnknown* context, FUnknown* edit) = 0;
    virtual int32_t getData3() const = 0;
    virtual tresult setData3(int32_t value, FUnknown* context, FUnknown* edit) = 0;

protected:
    ~IMidiEvent() override = default;
};

// The base of the events inside a MIDI part, one class per kind of MIDI message: its own start,
// the channel and three data bytes. MIDI events own no node and keep a short record of their own
// in both stored forms instead of the generic event's. GUI thread.
class MMidiEvent : public MEvent, public IMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiEvent, MEvent)

    // Set in the flags of every MIDI event from its creation.
    static constexpr uint32_t kMidiEventFlag = 0x200;
    // Note expression data of another program version, kept but not used.
    static constexpr uint32_t kIdNoteExpression = eventAttributeId("NXP1");

    // IMidiEvent as well, with a reference.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    // The status byte of the kind without channel bits (0x90 for notes).
    int32_t getStatus() const override = 0;

    int32_t getChannel() const override { return channel_; }
    // Takes 0 to 15; any other value leaves the channel as it is.
    virtual void setChannel(int32_t channel);
    int32_t getData1() const override { return data1_; }
    int32_t getData2() const override { return data2_; }
    int32_t getData3() const override { return data3_; }
    // The low 8 bits, unchecked.
    virtual void setData1(int32_t value) { data1_ = uint8_t(value); }
    virtual void setData2(int32_t value) { data2_ = uint8_t(value); }
    virtual void setData3(int32_t value) { data3_ = uint8_t(value); }
    // The undoable setters (IMidiEvent): through MMidiChannelCommand and MMidiData1Command to
    // MMidiData3Command for the context's list node.
    tresult setChannel(int32_t value, FUnknown* context, FUnknown* edit) override;
    tresult setData1(int32_t value, FUnknown* context, FUnknown* edit) override;
    tresult setData2(int32_t value, FUnknown* context, FUnknown* edit) override;
    tresult setData3(int32_t value, FUnknown* context, FUnknown* edit) override;

    // The kind's main value (data2 unless the kind says otherwise) and its maximum.
    virtual int32_t getValue() const { return data2_; }
    virtual void setValue(int32_t value) { setData2(value); }
    virtual int32_t getMaxValue() const { return 127; }
    float getNormalizedValue() const { return float(getValue()) / float(getMaxValue()); }
    // Whether the value swings around its centre (pan, pitch bend).
    virtual bool isBipolar() const { return false; }
    // 64, or 8192 for a 14-bit value.
    int32_t getCenterValue() const { return int32_t(getMaxValue() * 0.5 + 0.5); }
    int32_t getSignedValue() const { return getValue() - getCenterValue(); }
    void setSignedValue(int32_t value) { setValue(getCenterValue() + value); }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    // A message lasts until the next event of its kind in the list (kLastLength when none);
    // setting its length does nothing. Walks the list from the event on.
    void setLength(double) override {}
    double getLength() const override;
    static constexpr double kLastLength = 2147483647.0;
    // The next event of the same class in the holding list; null when none.
    virtual const MEvent* findNextOfSameKind() const { return nextOfSameClass(); }
    // A plain copy whatever the mode asks: a MIDI event has no content to share or leave out.
    MEvent* copy(int32_t) const override { return static_cast<MEvent*>(clone()); }
    // MIDI events may always be edited.
    bool isEditable() const override { return true; }
    // A message has no extent, a note has.
    bool isPointEvent() const override { return true; }
    // "midi" (in any case), else as the base.
    bool isKind(const char* kind) const override;

    // The chase filter of the MIDI settings: one bit per kind of message that a chase leaves
    // out, and kChaseWithinPart, which keeps a chase to the part being played.
    enum ChaseFilterBits : uint32_t
    {
        kChaseNoNotes = 0x01,
        kChaseNoPolyPressure = 0x02,
        kChaseNoControllers = 0x04,
        kChaseNoPrograms = 0x08,
        kChaseNoAftertouch = 0x10,
        kChaseNoPitchBend = 0x20,
        kChaseNoSystem = 0x40,
        kChaseWithinPart = 0x80,
    };
    // Modes of passesChaseFilter.
    enum ChaseMode : int32_t
    {
        // An event before the chase position in a part that plays there.
        kChaseInPart = 0,
        // An event of a part that ended before the chase position.
        kChaseEndedPart = 1,
    };
    // The settings' chase filter word; system messages left out (kChaseNoSystem) at start.
    // Process-wide; any thread.
    static uint32_t getChaseFilter();
    static void setChaseFilter(uint32_t word);
    // The settings' split options: whether a split of a MIDI part cuts the notes that cross the
    // split position (kSplitNotes) and the other messages, which last until the next of their
    // kind (kSplitMessages). Neither at start: what crosses the position stays whole in the left
    // piece. Process-wide; any thread.
    enum SplitOptionBits : uint32_t
    {
        kSplitNotes = 0x40,
        kSplitMessages = 0x200,
    };
    static uint32_t getSplitOptions();
    static void setSplitOptions(uint32_t word);
    // Whether a message of the status (channel bits ignored; below 0x80 the pseudo statuses of
    // chord symbols and scales, which no bit leaves out) takes part in a chase under the
    // settings' filter: kChaseInPart unless its kind is left out; kChaseEndedPart only for a
    // program change, and neither when the chase is kept to the part nor when program changes
    // are left out; any other mode always.
    static bool passesChaseFilter(int32_t status, int32_t mode);
    bool passesChaseFilter(int32_t mode) const { return passesChaseFilter(getStatus(), mode); }
    // The chase filter, which decides what playback resuming in the middle of a part (a cycle
    // begun again) takes of what began before: a note passesChaseFilter lets through (kChaseInPart),
    // never a message.
    bool passesInputFilter(int32_t filter) const override;

    // "Start" always; "Channel", "Data1", "Data2" and the saved "Flags" when not 0; the saved
    // attributes under "Additional Attributes". Restoring leaves a missing value as it is.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // start (double), channel, data1, data2 (8 bits each), the saved flags (16 bits, from class
    // version 1) and the saved attributes (from version 2). Reading answers false on a short or
    // damaged stream; note expression entries are kept and reported once as not supported.
    // Writing fails, nothing written, for a start or length that is not finite.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    MMidiEvent() { setFlags(kMidiEventFlag); }
    MMidiEvent(const MMidiEvent& other) = default;
    ~MMidiEvent() override = default;

    // Any byte, for the kinds that keep a status in the channel field.
    void setChannelByte(uint8_t value) { channel_ = value; }

private:
    double start_ = -1.0;
    uint8_t channel_ = 0;
    uint8_t data1_ = 0;
    uint8_t data2_ = 0;
    uint8_t data3_ = 0;
};

// A note: pitch in data1 (also its vertical position: equal starts lie in ascending pitch),
// velocity in data2, note-off velocity in data3; its length and the offsets by which recording
// moved its start and length from where it was played, and a release length (its tail).
class MMidiNote : public MMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiNote, MMidiEvent)

    static constexpr int32_t kStatus = 0x90;
    // The release length's entry in the attribute list while the binary form is written.
    static constexpr uint32_t kIdReleaseLength = eventAttributeId("relP");

    // Note-off velocity 64, lengths and offsets 0, start -1 until placed.
    explicit MMidiNote(int32_t pitch = 0, int32_t velocity = 0);
    MMidiNote(double start, double length, int32_t pitch, int32_t velocity = 100);
    MMidiNote(const MMidiNote& other) = default;

    CmObject* clone() const override { return new MMidiNote(*this); }
    int32_t getStatus() const override { return kStatus; }
    // Setting the start or the length clears the recording offset of that measure.
    void setStart(double start) override;
    void setLength(double length) override;
    double getLength() const override { return length_; }
    void setTail(double tail) override { releaseLength_ = tail; }
    double getTail() const override { return releaseLength_; }
    int32_t getVertical() const override { return getData1(); }
    void setVertical(int32_t pitch) override { setData1(pitch); }
    int32_t getOrderKind() const override { return kOrderByVertical; }
    bool isPointEvent() const override { return false; }

    int32_t getPitch() const { return getData1(); }
    int32_t getVelocity() const { return getData2(); }
    int32_t getReleaseVelocity() const { return getData3(); }
    double getInitialStartOffset() const { return initialStartOffset_; }
    double getInitialLengthOffset() const { return initialLengthOffset_; }
    // Moves the start, adding the distance moved back to the initial start offset (recording
    // keeps where the note was played); the new offset.
    double moveStartKeepingOffset(double start);
    // The same for the length and the initial length offset.
    double setLengthKeepingOffset(double length);

    // Adds "Length" (always), "Initial Startoffset", "Initial Lengthoffset", "Data3" and
    // "Release Length" (each when not 0) to the MIDI event's values. Restoring takes a missing
    // "Data3" as the 0 it stands for.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The MIDI event's record with the release length in its attribute list, then length,
    // initial start offset and initial length offset (doubles) and data3 (8 bits, from class
    // version 1). False on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMidiNote() override = default;

private:
    double length_ = 0.0;
    double initialStartOffset_ = 0.0;
    double initialLengthOffset_ = 0.0;
    double releaseLength_ = 0.0;
};

// Whether a split of a MIDI part may cut an event crossing the split position: any event that
// is no MIDI event may be cut; a note as the split options' kSplitNotes says, every other MIDI
// message as their kSplitMessages says.
class MShouldSplitFilter : public MEventFilter
{
public:
    bool accept(MEvent* event) const override;
};

// A part of notes; its content node is an MPartNode made with the part.
class MMidiPartEvent : public MPartEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiPartEvent, MPartEvent)

    // With an empty content node of its own.
    MMidiPartEvent();
    MMidiPartEvent(double start, double length);
    MMidiPartEvent(const MMidiPartEvent& other) = default;

    CmObject* clone() const override { return new MMidiPartEvent(*this); }
    bool isMidiPart() const override { return true; }
    // The part's split with MShouldSplitFilter deciding which events crossing the position
    // are cut.
    bool split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const override;

    // How far into its content the part starts, in the domain its content counts in, as its
    // length: a start moved later with the content kept in place raises it. 0 for a new part.
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    // The layering order among parts of equal start; -1 for a new part.
    int32_t getLayeringOrder() const { return layeringOrder_; }
    // Semitones added to the notes and the shift of their velocities on playback.
    int32_t getTranspose() const override { return transpose_; }
    int32_t getVelocityShift() const { return velocityShift_; }

    // The part's values, then "Z-Order", "Transpose" and "Velocity" when not 0; restoring takes
    // 0 for a missing one.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The part's record, then the layering order (int32), the transpose (int16, from class
    // version 1) and the velocity shift (int16, from version 2). False on a short or damaged
    // stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMidiPartEvent() override = default;

private:
    double offset_ = 0.0;
    int32_t layeringOrder_ = -1;
    int16_t transpose_ = 0;
    int16_t velocityShift_ = 0;
};

// A MIDI track's interface for its channel: {2CEB98AF-9313-4BDE-8C87-34E1A58091B4}. GUI thread.
class IMidiTrack : public FUnknown
{
public:
    static const FUID& iid();

    // The track chooses its MIDI channel when it is next activated.
    virtual void requestAutoChannel() = 0;
    // 0 to 15, or -1 (any).
    virtual int32_t getChannel() = 0;
    // A number beyond 0 to 15 sets -1 (any). True.
    virtual bool setChannel(int32_t channel) = 0;

protected:
    ~IMidiTrack() override = default;
};

// A MIDI track: its parts lie in its own track node.
class MMidiTrackEvent : public MTrackEvent, public IMidiTrack
{
public:
    VORN_DECLARE_CMCLASS(MMidiTrackEvent, MTrackEvent)

    // Set to 1 when the track is to choose its MIDI channel at its next activation.
    static constexpr uint32_t kIdAutoChannel = eventAttributeId("SetC");
    // Set to 1 when the channel object is to update its quick-control support at the track's
    // next activation.
    static constexpr uint32_t kIdQuickControls = eventAttributeId("SeQC");
    // Written by older versions, moved into the channel object when read: the solo bits and the
    // monitor state.
    static constexpr uint32_t kIdOldSolo = eventAttributeId("SOLO");
    static constexpr uint32_t kIdOldMonitor = eventAttributeId("Moni");

    // With a new node of that name and a new track implementation.
    explicit MMidiTrackEvent(const ConstString& name = ConstString());
    MMidiTrackEvent(const MMidiTrackEvent& other) = default;

    CmObject* clone() const override { return new MMidiTrackEvent(*this); }

    // IMidiTrack as well, with a reference.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    // Mode 1: an empty track named "MIDI" with a duplicate of the MIDI track (ports of its own)
    // and the same bank, patch, preset index, attributes and time domain; the other modes as
    // every track. Null when the duplicate cannot be made.
    MEvent* copy(int32_t mode) const override;
    // The MIDI track's solo participation; null without a MIDI track.
    PSoloHandler* getSoloHandler() const override;
    // "midi" (in any case), else as every track.
    bool isKind(const char* kind) const override;
    // The process-wide MIDI track edit methods.
    MEditMethods& getEditMethods() const override;
    // Asks that the track choose its MIDI channel when it is next activated ("SetC" = 1).
    void requestAutoChannel() override;
    // The MIDI track's channel number; -1 without a MIDI track.
    int32_t getChannel() override;
    // Gives the MIDI track the channel number. True.
    bool setChannel(int32_t channel) override;
    // Whether selecting the track enables it for recording: the preference "Enable Record on
    // Selected MIDI Track".
    bool recordFollowsSelection() const;
    // The MIDI track's channel object; null without one. No reference added.
    PMidiChannel* getMidiChannelObject() const;

    // "SetC" = 1 is consumed first: the MIDI track chooses its MIDI channel. Then the track
    // event's activation; the channel object takes the track's name, and "SeQC" = 1 is
    // consumed by its quick-control update. True.
    bool activate() override;
    // Renames the channel object too.
    void setName(const ConstString& name) override;
    // The MIDI track's answer is the preference: recordFollowsSelection.
    bool enableRecordOnSelect() const override { return recordFollowsSelection(); }

    // After the track event's record: the MIDI track's bank and patch (int32 each), its preset
    // index (int32), an int8 1 and the preset object in an embedded archive chunk when it holds
    // one, else 0. Reading moves an older file's "Moni" and "SOLO" into the channel object,
    // takes bank and patch from class version 1, the preset from 2; an unreadable preset chunk
    // leaves no preset object. Writing fails, writing nothing, when the implementation is no
    // MIDI track; reading fails on a short or damaged stream.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMidiTrackEvent() override = default;

private:
    // Null when the implementation is no MIDI track.
    MMidiTrack* midiTrack() const;
};

} // namespace vorn
