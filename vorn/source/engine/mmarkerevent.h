// MMarkerEvent, MRangeMarkerEvent and MCycleEvent: the position and cycle markers that a marker
// track holds, each with a name and an ID counted from 1.
#pragma once

#include "engine/mcommand.h"
#include "engine/mevent.h"

namespace vorn {

class MMarkerTrackEvent;

// A marker's face for components: its ID, and an undoable change of it.
class IMarkerObject : public FUnknown
{
public:
    // Also the class identifier that makes a new position marker.
    static const FUID& iid();

    virtual int32_t getID() const = 0;
    // Gives the marker the ID in the marker track the edit context works in, swapping IDs
    // with the marker of its kind that has it (undoable through the history of the context's
    // project). 0, or 0x80070057 (nothing changed) without an edit context of a marker track.
    virtual tresult changeID(FUnknown* editContext, int32_t id, FUnknown* commandSink) = 0;
};

// A position marker: a named point of the time line. It cannot be muted or sized; shuffle
// edits pass it by. GUI thread.
class MMarkerEvent : public MEvent, public IMarkerObject
{
public:
    VORN_DECLARE_CMCLASS(MMarkerEvent, MEvent)

    // Start 0, empty name, ID 0.
    MMarkerEvent();
    MMarkerEvent(const MMarkerEvent& other);

    CmObject* clone() const override { return new MMarkerEvent(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    // A position marker keeps no length: setting one changes nothing and the length is 0.
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return true; }
    // "marker", without regard to case; else as every event.
    bool isKind(const char* kind) const override;
    // A marker keeps its name itself.
    void setName(const ConstString& name) override { name_ = FString(name); }
    FString getName() const override { return name_; }

    int32_t getID() const override { return id_; }
    // Stores the ID; no announcement and no uniqueness check: the marker track keeps IDs unique.
    void setID(int32_t id) { id_ = id; }
    // The command sink is not used: the change is one undo step of its own.
    tresult changeID(FUnknown* editContext, int32_t id, FUnknown* commandSink) override;

    // The archived name (at most 50000 bytes), the int32 ID, then the event's part (a position
    // marker drops the length it reads). True while the archive reports no error.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The event's values, "Name" and "ID"; restoring keeps a field whose key is missing. After
    // reading, the sizeable flag is set by kind whatever was stored. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MMarkerEvent() override = default;

    // Fixed length for position markers, sizeable for cycle markers.
    void setSizeableByKind();

private:
    double start_ = 0.0;
    FString name_;
    int32_t id_ = 0;
};

// A cycle marker: a named range, the one the transport's cycle is set to.
class MRangeMarkerEvent : public MMarkerEvent
{
public:
    VORN_DECLARE_CMCLASS(MRangeMarkerEvent, MMarkerEvent)

    MRangeMarkerEvent();
    MRangeMarkerEvent(const MRangeMarkerEvent& other) : MMarkerEvent(other), length_(other.length_) {}

    CmObject* clone() const override { return new MRangeMarkerEvent(*this); }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool isPointEvent() const override { return false; }
    // "range" and "marker", without regard to case.
    bool isKind(const char* kind) const override;
    // Start the smaller, length the distance between the two.
    void setRange(double a, double b);

protected:
    ~MRangeMarkerEvent() override = default;

private:
    double length_ = 0.0;
};

// Read from older projects only: a position marker of its own class.
class MCycleEvent : public MMarkerEvent
{
public:
    VORN_DECLARE_CMCLASS(MCycleEvent, MMarkerEvent)

    MCycleEvent() = default;
    MCycleEvent(const MCycleEvent& other) : MMarkerEvent(other) {}
    CmObject* clone() const override { return new MCycleEvent(*this); }

protected:
    ~MCycleEvent() override = default;
};

// Gives a marker an ID in a marker track; when another marker of its kind has the ID, the two
// swap IDs. Each execution stores the ID the marker had, so undo and redo are executing again.
// Holds no references. GUI thread.
class MMarkerIdCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMarkerIdCommand, MCommand)

    MMarkerIdCommand() = default;
    // The next track, when given, replaces the track after the first execution.
    MMarkerIdCommand(MMarkerEvent* marker, MMarkerTrackEvent* track, int32_t id, MMarkerTrackEvent* nextTrack);
    MMarkerIdCommand(const MMarkerIdCommand& other) = default;

    CmObject* clone() const override { return new MMarkerIdCommand(*this); }
    // False, nothing changed, without marker or track, or when the marker holding the ID is
    // not editable.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    int32_t getID() const { return id_; }

protected:
    ~MMarkerIdCommand() override = default;

private:
    MMarkerEvent* marker_ = nullptr;
    MMarkerTrackEvent* track_ = nullptr;
    MMarkerTrackEvent* nextTrack_ = nullptr;
    int32_t id_ = 0;
    bool cycle_ = false;
};

} // namespace vorn
