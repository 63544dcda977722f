// The undoable setters of one MIDI event's channel and data bytes: MMidiChannelCommand,
// MMidiData1Command, MMidiData2Command and MMidiData3Command over their common base.
#pragma once

#include "engine/mcommand.h"

#include <cstdint>

namespace vorn {

class MListNode;
class MMidiEvent;

// Puts a value into one field of the event in the node (through the event's own setter, so a
// channel outside 0 to 15 changes nothing). Each execution keeps the value that was there, so
// undo and redo are executing again. Holds no references. GUI thread.
class MMidiEventValueCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMidiEventValueCommand, MCommand)

    enum Field : int32_t
    {
        kChannel,
        kData1,
        kData2,
        kData3,
    };

    MMidiEventValueCommand(const MMidiEventValueCommand& other) = default;

    // False, nothing changed, without event or node.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MMidiEvent* getEvent() const { return event_; }
    int32_t getValue() const { return value_; }

protected:
    MMidiEventValueCommand(Field field, MMidiEvent* event, MListNode* node, int32_t value)
        : field_(field), event_(event), node_(node), value_(value)
    {
    }
    ~MMidiEventValueCommand() override = default;

private:
    Field field_;
    MMidiEvent* event_;
    MListNode* node_;
    int32_t value_;
};

class MMidiChannelCommand : public MMidiEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MMidiChannelCommand, MMidiEventValueCommand)
    MMidiChannelCommand(MMidiEvent* event = nullptr, MListNode* node = nullptr, int32_t value = 0)
        : MMidiEventValueCommand(kChannel, event, node, value)
    {
    }
    CmObject* clone() const override { return new MMidiChannelCommand(*this); }

protected:
    ~MMidiChannelCommand() override = default;
};

class MMidiData1Command : public MMidiEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MMidiData1Command, MMidiEventValueCommand)
    MMidiData1Command(MMidiEvent* event = nullptr, MListNode* node = nullptr, int32_t value = 0)
        : MMidiEventValueCommand(kData1, event, node, value)
    {
    }
    CmObject* clone() const override { return new MMidiData1Command(*this); }

protected:
    ~MMidiData1Command() override = default;
};

class MMidiData2Command : public MMidiEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MMidiData2Command, MMidiEventValueCommand)
    MMidiData2Command(MMidiEvent* event = nullptr, MListNode* node = nullptr, int32_t value = 0)
        : MMidiEventValueCommand(kData2, event, node, value)
    {
    }
    CmObject* clone() const override { return new MMidiData2Command(*this); }

protected:
    ~MMidiData2Command() override = default;
};

class MMidiData3Command : public MMidiEventValueCommand
{
public:
    VORN_DECLARE_CMCLASS(MMidiData3Command, MMidiEventValueCommand)
    MMidiData3Command(MMidiEvent* event = nullptr, MListNode* node = nullptr, int32_t value = 0)
        : MMidiEventValueCommand(kData3, event, node, value)
    {
    }
    CmObject* clone() const override { return new MMidiData3Command(*this); }

protected:
    ~MMidiData3Command() override = default;
};

} // namespace vorn
