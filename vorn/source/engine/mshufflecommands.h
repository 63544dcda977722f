// The shuffle commands: macros that, when first done, move every later event of a list node by
// a distance, so that an edit in shuffle mode opens no gap and makes nothing overlap.
#pragma once

#include "engine/mmacrocommand.h"

#include <vector>

namespace vorn {

class MEvent;
class MListNode;

// Decides its moves once, from the node as it is at the first do (after the edit that caused
// it); undo and redo replay exactly those moves. Holds no references. GUI thread.
class MShuffleMoveCommand : public MMacroCommand
{
public:
    VORN_DECLARE_CMCLASS(MShuffleMoveCommand, MMacroCommand)

    // Moves by delta every event starting at or after the anchor's start; the anchor itself
    // only with includeAnchor.
    MShuffleMoveCommand(MListNode* node = nullptr, MEvent* anchor = nullptr, double delta = 0.0,
                        bool includeAnchor = false)
        : node_(node), delta_(delta), anchor_(anchor), includeAnchor_(includeAnchor)
    {
    }
    CmObject* clone() const override { return new MShuffleMoveCommand(*this); }
    // False, with no move added, when the node cannot be read.
    bool doAction() override;

protected:
    ~MShuffleMoveCommand() override = default;

private:
    MListNode* node_;
    double delta_;
    MEvent* anchor_;
    bool includeAnchor_;
};

class MShuffleMoveVCommand : public MMacroCommand
{
public:
    VORN_DECLARE_CMCLASS(MShuffleMoveVCommand, MMacroCommand)

    // Moves by delta every event starting at or after the local position, but the excluded one.
    MShuffleMoveVCommand(MListNode* node = nullptr, double from = 0.0, double delta = 0.0,
                         MEvent* excluded = nullptr);
    CmObject* clone() const override { return new MShuffleMoveVCommand(*this); }
    void exclude(MEvent* event);
    bool doAction() override;

protected:
    ~MShuffleMoveVCommand() override = default;

private:
    MListNode* node_;
    double from_;
    double delta_;
    std::vector<MEvent*> excluded_;
};

} // namespace vorn
