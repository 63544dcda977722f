// MTransposeEvent, MTransposeTrackNode and MTransposeTrackEvent, the project's transpose track,
// with MSetTransposeCommand and MTransposeTrackEditMethods, its undoable edit and edit methods.
#pragma once

#include "engine/mcommand.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/mtrackevent.h"

#include <cstdint>

namespace vorn {

class MRoot;

// A transposition in semitones from the event's position (in the track's domain) to the next
// event. GUI thread, like every event.
class MTransposeEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MTransposeEvent, MEvent)

    explicit MTransposeEvent(int16_t transpose = 0);
    MTransposeEvent(const MTransposeEvent& other) : MEvent(other), position_(other.position_), transpose_(other.transpose_) {}
    CmObject* clone() const override { return new MTransposeEvent(*this); }

    void setStart(double start) override { position_ = start; }
    double getStart() const override { return position_; }
    void setLength(double) override {}
    // Up to the next event of the track; 16777215 for the last.
    double getLength() const override;
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return true; }
    // "transpose", in any case; else as every event answers.
    bool isKind(const char* kind) const override;

    // The event's own transposition; the global one never adds to it.
    int32_t getTranspose() const override { return transpose_; }
    bool ignoresGlobalTranspose() const override { return true; }
    void setTranspose(int16_t transpose) { transpose_ = transpose; }

    // "Transpose" and "Start", then the event's part; a missing value keeps the field.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // Position (double) and transposition (int16), then the event's part.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MTransposeEvent() override = default;

private:
    double position_ = 0.0;
    int16_t transpose_;
};

// The transpose track's list node, in position order.
class MTransposeTrackNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MTransposeTrackNode, MListNode)

    MTransposeTrackNode() = default;
    MTransposeTrackNode(const MTransposeTrackNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MTransposeTrackNode(*this); }

protected:
    ~MTransposeTrackNode() override = default;
};

// The project's transpose track: it plays nothing itself; while active it is the transposition
// service's current track, and a change of its events lets the transposed tracks rebuild their
// playback. GUI thread.
class MTransposeTrackEvent : public MTrackEvent
{
public:
    VORN_DECLARE_CMCLASS(MTransposeTrackEvent, MTrackEvent)

    // Folds the sum of root-key shift and track value into -6 .. +7.
    static constexpr uint32_t kUseBounding = 0x200;
    // The track event's attribute that carries "Use Bounding" in the binary form ("bnde").
    static constexpr uint32_t kIdBounding = 0x65646E62;

    // A node (with the name) and an implementation of its own; no mixer channel.
    explicit MTransposeTrackEvent(const ConstString& name = ConstString());
    MTransposeTrackEvent(const MTransposeTrackEvent& other) : MTrackEvent(other) {}
    // A new track named with the translated "Transpose Track" counting in the project's musical
    // time (caller's reference).
    static MTransposeTrackEvent* createFor(MRoot* root);
    // Registers the track class "TransposeTrack" of the category "Track Class", whose creation
    // makes a track for a project root (none for anything else). Registers once; true.
    static bool registerTrackClass();

    CmObject* clone() const override { return new MTransposeTrackEvent(*this); }
    // The transpose track is never duplicated: null for every mode.
    MEvent* copy(int32_t) const override { return nullptr; }
    bool isKind(const char* kind) const override;
    bool activate() override;
    // The service is left without a current track, whichever track was current.
    bool deactivate() override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Before Activate" makes the track the service's current one ahead of the tree's
    // activation (answer 1); other messages go to the track event.
    int64_t notify(FMessage* message) override;
    MEditMethods& getEditMethods() const override;

    bool isUseBounding() const { return (getTrackFlags() & kUseBounding) != 0; }
    // Unless quiet, a change lets the transposed tracks rebuild their playback.
    void setUseBounding(bool on, bool quiet);

    // The track's form, with "bound" 1 while "Use Bounding" is on.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The track's form, "Use Bounding" travelling as the attribute kIdBounding.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MTransposeTrackEvent() override = default;
};

// Exchanges an event's transposition with its value: undo and redo are executing again. Holds
// no references. GUI thread.
class MSetTransposeCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSetTransposeCommand, MCommand)

    MSetTransposeCommand(MTransposeEvent* event = nullptr, MListNode* node = nullptr, int16_t value = 0)
        : event_(event), node_(node), value_(value)
    {
    }
    MSetTransposeCommand(const MSetTransposeCommand& other) = default;
    CmObject* clone() const override { return new MSetTransposeCommand(*this); }

    // False without event or node.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // Quick changes of the same event in the same node are one step: true for a newer command
    // of this kind on them.
    bool merge(IActionTarget* newer) override;

protected:
    ~MSetTransposeCommand() override = default;

private:
    MTransposeEvent* event_;
    MListNode* node_;
    int16_t value_;
};

// The transpose track's edit methods: its events are transpose events, and the info line's
// transpose edit of one becomes an MSetTransposeCommand within -24 .. +24 semitones.
class MTransposeTrackEditMethods : public MEditMethods
{
public:
    static MTransposeTrackEditMethods& instance();

    bool acceptsObject(CmObject* object, const MContext* ctx) const override;
    bool handlesObject(CmObject* object) const override { return acceptsObject(object, nullptr); }
    // A command for a transpose event with a value inside -24 .. +24; otherwise none, with the
    // refusal flag set for a value outside.
    MCommand* createTransposeCommand(MEvent* event, MListNode* node, int32_t transpose, bool& refused) const override;

private:
    MTransposeTrackEditMethods() = default;
};

} // namespace vorn
