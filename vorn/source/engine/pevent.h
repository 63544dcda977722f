// PEvent, the short-lived playback event in seconds that the player makes of a project event,
// and PEventQueue, the time-ordered queue that carries playback events to an output.
#pragma once

#include "collect/cmilinkedlist.h"

#include <cstdint>

namespace vorn {

class IProjectObject;

// A playback event as outputs see it: {88AB30A8-3178-4413-8EA2-586BF7AA320B}. Times in seconds.
// Nothing answered carries a reference.
class IPlaybackObject : public FUnknown
{
public:
    static const FUID& iid();

    // The project event that produced it, as IProjectObject; null without one.
    virtual IProjectObject* getProjectObject() = 0;
    // The next event of the queue it is in; null at the tail or outside a queue.
    virtual IPlaybackObject* getNext() = 0;
    virtual double getTime() = 0;
    virtual double getLength() = 0;
    virtual double getEnd() = 0;
    virtual double getOffset() = 0;
};

// Lives in at most one queue at a time; dies with its last reference.
class PEvent : public CmIDLink
{
public:
    VORN_DECLARE_CMCLASS(PEvent, CmIDLink)

    // IPlaybackObject answers the playback face, with a reference; else the object's.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IPlaybackObject* getPlaybackObject() { return &face_; }

    enum Flags : uint16_t
    {
        kInputClockTime = 0x800,
    };

    PEvent() = default;
    // Every field but the mode (0) and the links; its own reference on the data.
    PEvent(const PEvent& other);
    PEvent& operator=(const PEvent&) = delete;

    CmObject* clone() const override { return new PEvent(*this); }

    virtual void setTime(double time) { time_ = time; }
    virtual double getTime() const { return time_; }
    virtual void setLength(double length) { length_ = length; }
    virtual double getLength() const { return length_; }
    // Length = end - time, at least 0.
    virtual void setEnd(double end);
    virtual double getEnd() const { return time_ + length_; }
    virtual void setOffset(double offset) { offset_ = offset; }
    virtual double getOffset() const { return offset_; }
    // time += d, length -= d, offset += d.
    virtual void trimStart(double d);
    // length -= d, at least 0.
    virtual void trimEnd(double d);

    // The project event that produced it, no reference.
    FUnknown* getOwner() const { return owner_; }
    void setOwner(FUnknown* owner) { owner_ = owner; }
    // The node, clip or cluster it plays from; one reference held.
    CmObject* getData() const { return data_; }
    void setData(CmObject* data);
    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    int64_t getGroupKey() const { return groupKey_; }
    void setGroupKey(int64_t key) { groupKey_ = key; }
    int32_t getSequence() const { return sequence_; }
    void setSequence(int32_t sequence) { sequence_ = sequence; }
    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    uint8_t getPayload(int32_t index) const { return index >= 0 && index < 4 ? payload_[index] : 0; }
    void setPayload(int32_t index, uint8_t value)
    {
        if (index >= 0 && index < 4)
            payload_[index] = value;
    }

protected:
    ~PEvent() override;

private:
    // The outside face: its references are the event's.
    class Face : public IPlaybackObject
    {
    public:
        explicit Face(PEvent& event) : event_(event) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return event_.queryInterface(iid, obj); }
        uint32_t addRef() override { return event_.addRef(); }
        uint32_t release() override { return event_.release(); }
        IProjectObject* getProjectObject() override;
        IPlaybackObject* getNext() override;
        double getTime() override { return event_.getTime(); }
        double getLength() override { return event_.getLength(); }
        double getEnd() override { return event_.getEnd(); }
        double getOffset() override { return event_.getOffset(); }

    private:
        PEvent& event_;
    };

    Face face_{*this};
    int64_t groupKey_ = 0;
    FUnknown* owner_ = nullptr;
    CmObject* data_ = nullptr;
    int32_t mode_ = 0;
    int32_t sequence_ = 0;
    uint16_t flags_ = 0;
    double time_ = -1.0;
    double length_ = 0.0;
    double offset_ = 0.0;
    uint8_t payload_[4] = {0, 0, 0, 0};
};

// Holds one reference per event. Events enter only through insertSorted, append and prepend:
// the generic container add refuses. No lock of its own: its owner guards it.
class PEventQueue : public CmIDLinkedList
{
public:
    VORN_DECLARE_CMCLASS(PEventQueue, CmIDLinkedList)

    PEventQueue();
    PEventQueue(const PEventQueue& other) = delete;
    PEventQueue& operator=(const PEventQueue&) = delete;

    // Refused: false, nothing taken.
    bool add(CmObject* item) override { return false; }
    bool remove(CmObject* item) override { return false; }

    // Behind every queued event of a time not after the event's; one comparison when events
    // come in time order. False for null or a linked event.
    bool insertSorted(PEvent* event);
    // As insertSorted, but ahead of the first queued event of its time that goesAfter answers
    // true for. Walks only the events of its time and later ones; allocates nothing.
    bool insertSortedAhead(PEvent* event, bool (*goesAfter)(const PEvent& queued));
    // The head with the queue's reference handed to the caller; null when empty.
    PEvent* removeFirst() { return static_cast<PEvent*>(CmIDLinkedList::removeFirst()); }
    PEvent* first() const { return static_cast<PEvent*>(getHead()); }
};

} // namespace vorn
