// The MIDI model's events as far as the project model needs them: the note event, the MIDI
// part that holds notes and the MIDI track that holds parts.
#pragma once

#include "engine/mpartevent.h"
#include "engine/mtrackevent.h"

namespace vorn {

// A note: start and length in its part's node, pitch as its vertical position (equal starts lie
// in ascending pitch), velocity.
class MNoteEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MNoteEvent, MEvent)

    MNoteEvent() = default;
    MNoteEvent(double start, double length, int32_t pitch, int32_t velocity = 100)
        : start_(start), length_(length), pitch_(pitch), velocity_(velocity)
    {
    }
    MNoteEvent(const MNoteEvent& other) = default;

    CmObject* clone() const override { return new MNoteEvent(*this); }
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    int32_t getVertical() const override { return pitch_; }
    void setVertical(int32_t pitch) override { pitch_ = pitch; }
    int32_t getOrderKind() const override { return kOrderByVertical; }

    int32_t getPitch() const { return pitch_; }
    int32_t getVelocity() const { return velocity_; }

    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MNoteEvent() override = default;

private:
    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
    int32_t pitch_ = 60;
    int32_t velocity_ = 100;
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

protected:
    ~MMidiPartEvent() override = default;
};

// A MIDI track: its parts lie in its own track node.
class MMidiTrackEvent : public MTrackEvent
{
public:
    VORN_DECLARE_CMCLASS(MMidiTrackEvent, MTrackEvent)

    // With a new node of that name and a new track implementation.
    explicit MMidiTrackEvent(const ConstString& name = ConstString());
    MMidiTrackEvent(const MMidiTrackEvent& other) = default;

    CmObject* clone() const override { return new MMidiTrackEvent(*this); }

protected:
    ~MMidiTrackEvent() override = default;
};

} // namespace vorn
