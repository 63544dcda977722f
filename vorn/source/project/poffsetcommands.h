// MDisplayOffsetCommand and MBarOffsetCommand, the undoable changes of a project's display
// offset with its start, and of its bar offset.
#pragma once

#include "engine/mcommand.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

class PArrangement;

// Sets the project's start and display offset in its setup and, while the project is active, on
// the transport device. Each performance keeps the values it replaced, so undo and redo perform
// again. The document is not referenced: the command lives in its root's history, which goes
// with the document. GUI thread.
class MDisplayOffsetCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MDisplayOffsetCommand, MCommand)

    MDisplayOffsetCommand(PArrangement* document = nullptr, const TTime& start = TTime(),
                          const TTime& displayOffset = TTime())
        : document_(document), displayOffset_(displayOffset), start_(start)
    {
    }
    MDisplayOffsetCommand(const MDisplayOffsetCommand& other) = default;
    CmObject* clone() const override { return new MDisplayOffsetCommand(*this); }

    // False without a document or setup.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer*, CmContainer*) const override {}

    const TTime& getStart() const { return start_; }
    const TTime& getDisplayOffset() const { return displayOffset_; }

protected:
    ~MDisplayOffsetCommand() override = default;

private:
    PArrangement* document_;
    TTime displayOffset_;
    TTime start_;
};

// Sets the project's bar offset in its setup and, while the project is active, on the transport
// device; performing again restores the former one. GUI thread.
class MBarOffsetCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MBarOffsetCommand, MCommand)

    MBarOffsetCommand(PArrangement* document = nullptr, int32_t barOffset = 0)
        : document_(document), barOffset_(barOffset)
    {
    }
    MBarOffsetCommand(const MBarOffsetCommand& other) = default;
    CmObject* clone() const override { return new MBarOffsetCommand(*this); }

    // False without a document or setup.
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer*, CmContainer*) const override {}

    int32_t getBarOffset() const { return barOffset_; }

protected:
    ~MBarOffsetCommand() override = default;

private:
    PArrangement* document_;
    int32_t barOffset_;
};

} // namespace vorn
