// PMidiTimingCorrectionOutput, the MIDI output that sends each time-stamped event to every
// connected input earlier by the timing correction of the device behind that input.
#pragma once

#include "midi/pmidiport.h"

namespace vorn {

class PMidiTimingCorrectionOutput : public PMidiOutput
{
public:
    VORN_DECLARE_CMCLASS(PMidiTimingCorrectionOutput, PMidiOutput)
    explicit PMidiTimingCorrectionOutput(FNode* owner = nullptr, const char* name = nullptr);
    PMidiTimingCorrectionOutput(const PMidiTimingCorrectionOutput& other);
    CmObject* clone() const override { return new PMidiTimingCorrectionOutput(*this); }

    // One correction per connection in order: for a MIDI input, the last non-zero correction of
    // the device descriptions behind it; 0 for anything else. They travel with the connections
    // the deliveries walk, so that a refresh never changes what a delivery reads. They are read
    // on the GUI thread, which changes the connections and the corrections: when a connection of
    // this output or of a connected input changes, and here, after a device's correction was
    // changed. Other threads only read the published copy. GUI thread.
    void refreshCorrections();
    void inputConnectionsChanged() override;
    // The correction of the connection at the index as deliveries see it; 0 out of range.
    double getCorrection(int32_t index) const;
    // Every connected input receives the event, whatever it answers; a time-stamped event goes
    // to an input with a correction as a shifted copy. Answers 0. Any thread, while the GUI
    // thread connects and disconnects.
    int32_t deliver(PEvent* event) override;

protected:
    ~PMidiTimingCorrectionOutput() override = default;
    double correctionOf(const PPort& port) const override;
};

} // namespace vorn
