// PArrangeSetupController, the values of the project setup dialog over one project's setup,
// author and company, applied to the project on request; and TFrameRateValue, the value of its
// frame-rate menu.
#pragma once

#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class PArrangement;
class VstDeck;

// One frame-rate kind, shown as the index of the ten selectable rates (23.98, 24, 24.98, 25,
// 29.97, 29.97 drop, 30, 30 drop, 59.94, 60 fps). GUI thread.
class TFrameRateValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(TFrameRateValue, UValue)

    explicit TFrameRateValue(int32_t kind = 5) : kind_(kind) {}
    TFrameRateValue(const TFrameRateValue& other) = default;
    CmObject* clone() const override { return new TFrameRateValue(*this); }

    // The index clamped to 0..9; a new kind is announced.
    void setInt(int32_t index) override;
    // The index of the kind; a kind that is not offered reads as 2.
    int32_t getInt() override;
    int32_t getMax() override;
    // The kind's name ("25 fps").
    void toString(String& out) override;
    void setFrameType(int32_t kind);
    int32_t getFrameType() const { return kind_; }

private:
    int32_t kind_;
};

// Lives as long as the dialog that shows it; the project must outlive it. Hears the audio
// engine device's sample-rate changes while it lives. GUI thread.
class PArrangeSetupController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(PArrangeSetupController, UValueContainer)

    enum Tag : int32_t
    {
        kStartTag = 1000,
        kLengthTag = 1001,
        kDisplayOffsetTag = 1002,
        kBarOffsetTag = 1003,
        kTimeFormatTag = 1005,
        kFrameRateTag = 1006,
        kSampleRateTag = 1007,
        kSampleSizeTag = 1009,
        kRecordFileTypeTag = 1010,
        kPanLawTag = 1011,
        kFrameTypeFromVideoTag = 1012,
        kAuthorTag = 1014,
        kCompanyTag = 1015,
        kSampleRateWarningTag = 1016,
        kUserModifiedTag = 1018,
        kApplyTag = 1019,
        kFilmPullTag = 1020,
    };

    // The values of the project's setup, author and company; the times in the project's
    // timecode.
    explicit PArrangeSetupController(PArrangement* project);
    PArrangeSetupController(const PArrangeSetupController&) = delete;
    PArrangeSetupController& operator=(const PArrangeSetupController&) = delete;

    // The edited values into the project, its setup kept as the user's defaults, the project
    // marked modified.
    void apply();
    // The three times shown in the domain of the frame-rate kind (0 musical, 10 samples).
    void setTimeDomains(int32_t kind);

    // "PROJECT_BAR_OFFSET" and "GET_FRAMERATE_FROM_VIDEO".
    bool testCondition(const char* name) override;
    // "apply" applies (1); "GetToolTip" of the sample-rate control answers the engine's
    // warning for the chosen rate (1, an empty text when all is well); the rest as the
    // container.
    int64_t notify(FMessage* message) override;
    // The engine device's new rate becomes the setup's while the project is the active one
    // (another project's setup keeps its rate); a user's edit marks the dialog modified and
    // reacts by tag.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~PArrangeSetupController() override;

private:
    void updateSampleRateWarning();
    void listenToEngine(bool on);
    void takeFrameRateFromVideo();
    // The standard rate of the "samplerate" menu's item; 0 without device.
    float chosenSampleRate();

    PArrangement* project_;
    VstDeck* engine_ = nullptr;
    bool rateUntouched_ = true;
    bool listening_ = false;
};

} // namespace vorn
