// MRemoveSpikesPostCommand, the clean-up after an edit that cut into a list of automation points:
// points that land almost on top of their neighbour go.
#pragma once

#include "engine/mmacrocommand.h"

namespace vorn {

class MListNode;

// A post command: it runs after every other command of the user action, so it sees the points
// as the edit left them. Its removals are decided at its first do and replayed by redo; undo is
// the macro's. The first point of a list, a curve-end point, the point right after one and a
// point that may not be deleted are never removed. Holds no reference to the list. Not in the class registry. GUI thread.
class MRemoveSpikesPostCommand : public MMacroCommand
{
public:
    VORN_DECLARE_TYPE(MRemoveSpikesPostCommand, MMacroCommand)

    // Two values closer than this count as the same.
    static constexpr double kValueTolerance = 0.005;

    // Positions closer than the threshold (local units of the list) count as one moment; a
    // negative threshold takes five times the list's time tolerance.
    MRemoveSpikesPostCommand(MListNode* list, double threshold);
    MRemoveSpikesPostCommand(const MRemoveSpikesPostCommand& other) = default;
    CmObject* clone() const override { return new MRemoveSpikesPostCommand(*this); }

    MListNode* getList() const { return list_; }
    double getThreshold() const { return threshold_; }
    bool doAction() override;

protected:
    ~MRemoveSpikesPostCommand() override = default;

private:
    // Adds a removal for every point near the kept one before it that repeats its value or has
    // a near successor.
    void collectSpikes();

    MListNode* list_;
    double threshold_;
};

} // namespace vorn
