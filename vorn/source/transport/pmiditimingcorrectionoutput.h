// PMidiTimingCorrectionOutput, the MIDI output that sends each time-stamped event to every
// connected input earlier by the timing correction of the device behind that input.
#pragma once

#include "midi/pmidiport.h"

#include <vector>

namespace vorn {

class PMidiTimingCorrectionOutput : public PMidiOutput
{
public:
    VORN_DECLARE_CMCLASS(PMidiTimingCorrectionOutput, PMidiOutput)
    explicit PMidiTimingCorrectionOutput(FNode* owner = nullptr, const char* name = nullptr);
    PMidiTimingCorrectionOutput(const PMidiTimingCorrectionOutput& other) = default;
    CmObject* clone() const override { return new PMidiTimingCorrectionOutput(*this); }

    // One correction per connection in order: for a MIDI input, the last non-zero correction of
    // the device descriptions behind it; 0 for anything else. GUI thread, or a locate.
    void refreshCorrections();
    double getCorrection(int32_t index) const;
    // The base's operation, then the corrections refreshed.
    bool addConnection(PPort* other) override;
    bool removeConnection(PPort* other) override;
    // Every connected input receives the event, whatever it answers; a time-stamped event goes
    // to an input with a correction as a shifted copy. Answers 0.
    int32_t deliver(PEvent* event) override;

protected:
    ~PMidiTimingCorrectionOutput() override = default;

private:
    std::vector<double> corrections_;
};

} // namespace vorn
