// MSizeCommand, which changes any of an event's start, length, content offset and tail, and the
// ready-made combinations: length, offset, start or end sized (content stays) or moved (content
// goes with the border).
#pragma once

#include "engine/mcommand.h"

namespace vorn {

class MContext;
class MEvent;
class MListNode;

// Values are local to the event's container. The command keeps the values the last do replaced,
// so undo is doing it again. Holds no references: the event and the node stay in the tree.
// GUI thread.
class MSizeCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSizeCommand, MCommand)

    // Command flags naming the values changed.
    enum Changes : uint16_t
    {
        kChangesStart = 0x2,
        kChangesLength = 0x4,
        kChangesOffset = 0x8,
        kChangesTail = 0x10,
    };

    MSizeCommand() = default;
    // Start, length and offset; the tail too when it is not negative.
    MSizeCommand(MEvent* event, MListNode* node, double start, double length, double offset, double tail,
                 bool restoreSnap);
    // The event's present values with nothing marked to change; each change operation below
    // gives one value and marks it.
    MSizeCommand(MEvent* event, MListNode* node) : MSizeCommand(event, node, uint16_t(0)) {}
    CmObject* clone() const override { return new MSizeCommand(*this); }

    void changeStart(double start) { start_ = start; markChange(kChangesStart); }
    void changeLength(double length) { length_ = length; markChange(kChangesLength); }
    void changeOffset(double offset) { offset_ = offset; markChange(kChangesOffset); }
    void changeTail(double tail) { tail_ = tail; markChange(kChangesTail); }
    bool changesAnything() const { return (getCommandFlags() & kAllChanges) != 0; }

    // Void when every changed value is the event's already; false for a negative length. A
    // changed start re-sorts the event; one given again keeps the event's place.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;
    // A later size change of the same event in the same node changing the same values.
    bool merge(IActionTarget* newer) override;

    double getStart() const { return start_; }
    double getLength() const { return length_; }
    double getOffset() const { return offset_; }

protected:
    ~MSizeCommand() override = default;
    // The event's values, changing the named ones only.
    MSizeCommand(MEvent* event, MListNode* node, uint16_t changes);
    void markChange(uint16_t change) { setCommandFlags(uint16_t(getCommandFlags() | change)); }

    static constexpr uint16_t kAllChanges = kChangesStart | kChangesLength | kChangesOffset | kChangesTail;

    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
    double tail_ = 0.0;
    bool restoreSnap_ = false;
    MEvent* event_ = nullptr;
    MListNode* node_ = nullptr;
    // The event's place among those of its start that the next run of a changed start gives
    // back (MDataNode::placeOf); -1 for the first run, which sorts it in.
    int32_t place_ = -1;
};

class MLengthCommand : public MSizeCommand
{
public:
    VORN_DECLARE_CMCLASS(MLengthCommand, MSizeCommand)
    MLengthCommand() = default;
    MLengthCommand(MEvent* event, MListNode* node, double length);
    CmObject* clone() const override { return new MLengthCommand(*this); }

protected:
    ~MLengthCommand() override = default;
};

class MOffsetCommand : public MSizeCommand
{
public:
    VORN_DECLARE_CMCLASS(MOffsetCommand, MSizeCommand)
    MOffsetCommand() = default;
    MOffsetCommand(MEvent* event, MListNode* node, double offset);
    CmObject* clone() const override { return new MOffsetCommand(*this); }

protected:
    ~MOffsetCommand() override = default;
};

// The start moves to the local position; the end and the content stay where they are. The
// node is the one the context's container holds its events in.
class MSizeStartCommand : public MSizeCommand
{
public:
    VORN_DECLARE_CMCLASS(MSizeStartCommand, MSizeCommand)
    MSizeStartCommand() = default;
    MSizeStartCommand(MEvent* event, const MContext& context, double start);
    CmObject* clone() const override { return new MSizeStartCommand(*this); }

protected:
    ~MSizeStartCommand() override = default;
};

// The end moves to the local position; start and content stay. With a given absolute start the
// length is measured from there.
class MSizeEndCommand : public MSizeCommand
{
public:
    VORN_DECLARE_CMCLASS(MSizeEndCommand, MSizeCommand)
    MSizeEndCommand() = default;
    MSizeEndCommand(MEvent* event, const MContext& context, double end);
    MSizeEndCommand(MEvent* event, const MContext& context, double end, double absoluteStart);
    CmObject* clone() const override { return new MSizeEndCommand(*this); }

protected:
    ~MSizeEndCommand() override = default;
};

// The start moves and the content moves with it; the end stays.
class MMoveStartCommand : public MSizeStartCommand
{
public:
    VORN_DECLARE_CMCLASS(MMoveStartCommand, MSizeStartCommand)
    MMoveStartCommand() = default;
    MMoveStartCommand(MEvent* event, const MContext& context, double start);
    CmObject* clone() const override { return new MMoveStartCommand(*this); }

protected:
    ~MMoveStartCommand() override = default;
};

// The end moves and the content moves with it; the start stays.
class MMoveEndCommand : public MSizeEndCommand
{
public:
    VORN_DECLARE_CMCLASS(MMoveEndCommand, MSizeEndCommand)
    MMoveEndCommand() = default;
    MMoveEndCommand(MEvent* event, const MContext& context, double end);
    CmObject* clone() const override { return new MMoveEndCommand(*this); }

protected:
    ~MMoveEndCommand() override = default;
};

} // namespace vorn
