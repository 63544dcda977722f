// MMarkerEvent and MRangeMarkerEvent, the position and cycle markers of a marker track, the
// older MCycleEvent, IMarkerObject, the marker interface other components reach them through,
// and MMarkerIdCommand, the undoable change of a marker's ID.
#pragma once

#include "base/fobject.h"
#include "engine/mcommand.h"
#include "engine/mevent.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class MMarkerTrackEvent;

// A marker's interface for its number: {0499AB46-4C5F-463D-9BAF-00E704B52D35}.
class IMarkerObject : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t getID() const = 0;
    // Gives the marker the ID in the marker track the edit context works in, swapping IDs
    // with the marker of its kind that has it, through the command sink when one is given.
    // 0, or 0x80070057 (nothing changed) without an edit context of a marker track.
    virtual tresult changeID(FUnknown* editContext, int32_t id, FUnknown* commandSink) = 0;

protected:
    ~IMarkerObject() override = default;
};

// A point on the time line with a name and a number. The number counts from 1; whoever sets it
// keeps it unique among the markers of one kind in a track. GUI thread only, like every event.
class MMarkerEvent : public MEvent, public IMarkerObject
{
public:
    VORN_DECLARE_CMCLASS(MMarkerEvent, MEvent)

    // Keys of the marker's own attribute list: the attribute set (an owned FAttributes of texts
    // under the ids of their attribute definitions) and the transient mark of a copy.
    static constexpr uint32_t kIdAttributeSet = 0x414D4174;
    static constexpr uint32_t kIdCopyMark = 0x70436B4D;
    // Markers cannot be muted and shuffle edits pass them by.
    static constexpr uint32_t kMarkerFlags = kNotMutable | 0x200 | kNoShuffle;

    // Start 0, an empty name, ID 0, the marker flags and an empty attribute set.
    MMarkerEvent();
    // The event's copy (with a clone of the attribute set), start, name, ID and the copy mark.
    MMarkerEvent(const MMarkerEvent& other);
    CmObject* clone() const override { return new MMarkerEvent(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    int32_t getID() const override { return id_; }
    // Stores the number; no announcement, no uniqueness check.
    void setID(int32_t id) { id_ = id; }
    // An MCommandSink given takes the change by its mode (collected, or performed and kept or
    // dropped); without one the change is made at once and is not undoable.
    tresult changeID(FUnknown* editContext, int32_t id, FUnknown* commandSink) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    // A position marker keeps no length.
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return hasNoLength(); }
    // True for position markers; the kind of a marker is its class.
    virtual bool hasNoLength() const { return true; }
    // "marker", in any case; else as every event answers.
    bool isKind(const char* kind) const override;

    // Keeps the longest beginning of the name, cut at a character, that the stored form takes: a
    // longer name would keep the project from being saved.
    void setName(const ConstString& name) override;
    FString getName() const override;

    // The attribute set, made empty when the attribute is missing or holds no FAttributes. The
    // marker keeps it; no reference for the caller; null only when memory ran out.
    FAttributes* getAttributeSet();
    // The marker's values of attributes, texts kept in the attribute set under the attribute's
    // ID. Reading answers false without a value; setting and removing answer whether they did.
    bool hasUserValue(const char* id);
    bool getUserValue(const char* id, String& text);
    bool setUserValue(const char* id, const ConstString& text);
    bool removeUserValue(const char* id);
    // Names that begin with "User:" are the marker's attribute values: reading converts the
    // text by the type the project's marker attribute settings give the attribute, for a
    // marker in a marker track of a project; 1 when there is no such value. Other names as
    // every event answers.
    using MEvent::hasAttribute;
    tresult getAttribute(const char* key, FVariant& value) override;
    tresult hasAttribute(const char* key) override;
    // The text under the id as the type (0 text, not owned by the output; 1 number, a decimal
    // comma accepted, 0.0 when none can be read; 2 yes/no: 1 for a text that is not empty and
    // does not begin with '0'); 1 without a text or for another type, the output unchanged.
    tresult readUserAttribute(const char* id, int32_t type, FVariant& value);
    // Whether the marker still carries the mark of a copy (removed when the copy is placed).
    bool hasCopyMark() const;
    // In a marker track: an ID that another marker of exactly this class there has is replaced
    // at once (not undoable) by the next free ID of the kind. False outside a marker track.
    bool refreshInNode() override;
    // Removes the mark of a copy that is placed in the node. True when the marker carried it
    // and no other marker of its class in the marker track owning the node has its ID; false
    // without the mark, outside a marker track, or on a clash (the caller renumbers then).
    virtual bool takeCopyMark(MDataNode* node);

    // The event's part, then "Name" and "ID"; restoring reads "Name" and "ID" first (a missing
    // value keeps the field), then the event's part, and sets the sizing flag by kind. Reading
    // either form puts a range stored with a length below 0 in order.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The name (archive string), the ID as int32, then the event's part; reading fails on a
    // name over the archive's string limit or a damaged stream, and sets the sizing flag by kind.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMarkerEvent() override = default;

    // Flags and attribute set as a freshly made or freshly read marker of this kind has them,
    // and a range in order.
    void settleKind();

private:
    double start_ = 0.0;
    String name_;
    int32_t id_ = 0;
};

// A marker over a range: what the transport's cycle is set to.
class MRangeMarkerEvent : public MMarkerEvent
{
public:
    VORN_DECLARE_CMCLASS(MRangeMarkerEvent, MMarkerEvent)

    MRangeMarkerEvent();
    MRangeMarkerEvent(const MRangeMarkerEvent& other) = default;
    CmObject* clone() const override { return new MRangeMarkerEvent(*this); }

    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool hasNoLength() const override { return false; }
    // "range" and "marker", in any case; else as every event answers.
    bool isKind(const char* kind) const override;
    // Start at the smaller position, the length the distance between the two.
    void setRange(double a, double b);

protected:
    ~MRangeMarkerEvent() override = default;

private:
    double length_ = 0.0;
};

// The older form of a position marker, kept so that stored projects holding it can be read.
class MCycleEvent : public MMarkerEvent
{
public:
    VORN_DECLARE_CMCLASS(MCycleEvent, MMarkerEvent)

    MCycleEvent() = default;
    MCycleEvent(const MCycleEvent& other) = default;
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
    // The ID is set without taking it from the marker that holds it: for the repair of a pasted
    // copy, whose undo gives back the ID it shared with its original and must leave the
    // original's alone.
    void setKeepsOthers() { keepsOthers_ = true; }

protected:
    ~MMarkerIdCommand() override = default;

private:
    MMarkerEvent* marker_ = nullptr;
    MMarkerTrackEvent* track_ = nullptr;
    MMarkerTrackEvent* nextTrack_ = nullptr;
    int32_t id_ = 0;
    bool cycle_ = false;
    bool keepsOthers_ = false;
};

} // namespace vorn
