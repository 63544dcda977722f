// PAudioSystemController, the values of the audio system settings page: the driver in use with
// its latencies, sample rate and buffer size, and the engine settings that belong to no single
// device. Editing only marks the page changed; "Apply" hands the values to the engine.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class ConstString;
class FObject;
class UStringValue;
class VstDeck;

// GUI thread. The page's values live in the container; the driver choice switches at once,
// after the user confirms it.
class PAudioSystemController : public UValueContainer
{
public:
    VORN_DECLARE_CMCLASS(PAudioSystemController, UValueContainer)

    enum Tags : int32_t
    {
        kAsioDriver = 100,
        kReleaseHardware = 101,
        kInputLatency = 102,
        kOutputLatency = 103,
        kSampleRate = 104,
        kAudioPriority = 105,
        kPreload = 106,
        kMultiProcessing = 107,
        kRecordLatencyCompensation = 108,
        kRecordShift = 109,
        kResetExpertOptions = 111,
        kDisableCpuEnergySaving = 112,
        kPullFactor = 113,
        kPrefetchMode = 114,
        kPrefetchCycles = 115,
        kPrefetchLatency = 116,
        // The driver's buffer size in frames: this system's stand-in for the driver's own
        // control panel. A choice among kBufferSizes and, when the driver runs at another size,
        // that one in its place by size; each item's tag is its size.
        kBufferSize = 117,
    };

    // The change messages to the host: the page was edited, and the driver was switched.
    static constexpr int32_t kMsgPageModified = 1;
    static constexpr int32_t kMsgDriverSwitched = 102;

    PAudioSystemController();

    // The start procedure "PAudioSystemController": registers createSetupView as the "Setup"
    // view of the driver front end (class "PVelkorManager"). True.
    static bool registerViews();
    // The "Setup" view of the driver front end: the template "AudioSystemSetup" over a new page, which the view
    // keeps. One reference for the caller; null when the skin has no such template.
    static CmObject* createSetupView(CmObject* object, CmObject* context);

    // The object that shows the page; told of changes (not owned).
    void setHost(FObject* host) { host_ = host; }
    // "Idle" brings the display values up to date, "Apply" hands the values to the engine;
    // both answer 1, any other message 0.
    int64_t notify(FMessage* message) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The buffer sizes the page offers, smallest first.
    static constexpr int32_t kBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};

protected:
    ~PAudioSystemController() override = default;

private:
    void updateDisplay();
    // Shows the size in the buffer-size control; nothing for 0 or less.
    void showBufferSize(int32_t frames);
    void switchDriver();
    void resetExpertOptions();
    void apply();
    void tellHost(int32_t message);
    // Sets the text only when it differs.
    static void setText(UValue* value, const ConstString& text);

    FObject* host_ = nullptr;
    // The user chose a buffer size not applied yet: only then does "Apply" change the driver's,
    // and until then the control keeps the choice instead of following the driver.
    bool bufferSizeChosen_ = false;
};

} // namespace vorn
