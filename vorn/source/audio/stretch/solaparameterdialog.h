// SolaParameterDialog, the modal "Custom Warp Settings" dialog in which the user edits grain
// size, overlap and variance of the custom SOLA preset, and editCustomWarpSettings, through which
// the algorithm framework runs it.
#pragma once

#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class AudioAlgorithmPreset;
class UIntValue;
class UValueBox;

class SolaParameterDialog : public UModalDialog
{
public:
    VORN_DECLARE_TYPE(SolaParameterDialog, UModalDialog)

    // The value tags of the three boxes.
    static constexpr int32_t kGrainTag = 10;
    static constexpr int32_t kOverlapTag = 11;
    static constexpr int32_t kVarianceTag = 12;

    // The three results are written while the user edits; the caller runs the dialog with
    // runModal and uses them only when the dialog was not cancelled.
    SolaParameterDialog(int32_t* grainSize, double* overlap, double* variance);
    SolaParameterDialog(const SolaParameterDialog&) = delete;
    SolaParameterDialog& operator=(const SolaParameterDialog&) = delete;
    // Refused: the owned values cannot be shared with a copy.
    CmObject* clone() const override { return nullptr; }

    void onChanged(CmObject* changedObject, int32_t message) override;

    UValueBox* getGrainBox() const { return grainBox_; }
    UValueBox* getOverlapBox() const { return overlapBox_; }
    UValueBox* getVarianceBox() const { return varianceBox_; }

protected:
    ~SolaParameterDialog() override;

private:
    UIntValue* grain_;
    UIntValue* overlapValue_;
    UIntValue* varianceValue_;
    int32_t* grainResult_;
    double* overlapResult_;
    double* varianceResult_;
    UValueBox* grainBox_ = nullptr;
    UValueBox* overlapBox_ = nullptr;
    UValueBox* varianceBox_ = nullptr;
};

// Runs the dialog for the registry's custom preset, seeded from the preset in use when that is
// a SOLA preset, else from the custom preset, and applies the results to the custom preset
// unless the user cancelled (anything but the action button). True when they were applied.
bool editCustomWarpSettings(AudioAlgorithmPreset* inUse);

} // namespace vorn
