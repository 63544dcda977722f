// MAutomationMoveData, the record of how the automation under moved events has to follow them
// while a change of the events is prepared.
#pragma once

#include "base/fobject.h"

namespace vorn {

class MAutomationNode;
class MCommandPreparer;
class MContext;

// One record per context of the moved events: the range they took up before the change, in
// absolute seconds, and the shift of their starts. Holds neither the automation nor the context
// (both outlive the preparation). Not stored. GUI thread.
class MAutomationMoveData : public CmObject
{
public:
    VORN_DECLARE_TYPE(MAutomationMoveData, CmObject)

    MAutomationMoveData(MAutomationNode* automation, const MContext* context, double oldStart, double oldEnd,
                        double shift)
        : automation_(automation), context_(context), oldStart_(oldStart), oldEnd_(oldEnd), shift_(shift)
    {
    }
    MAutomationMoveData(const MAutomationMoveData& other) = default;
    CmObject* clone() const override { return new MAutomationMoveData(*this); }

    MAutomationNode* getAutomation() const { return automation_; }
    const MContext* getContext() const { return context_; }
    double getOldStart() const { return oldStart_; }
    double getOldEnd() const { return oldEnd_; }
    double getShift() const { return shift_; }
    // Takes another moved event in: the smallest start, the largest end.
    void widen(double oldStart, double oldEnd);
    // The preparer gets the move of the automation of the range by the shift (in ticks through
    // the context's tempo for lanes counting ticks); false without automation or context.
    bool addMoveTo(MCommandPreparer& preparer) const;

protected:
    ~MAutomationMoveData() override = default;

private:
    MAutomationNode* automation_;
    const MContext* context_;
    double oldStart_;
    double oldEnd_;
    double shift_;
};

} // namespace vorn
