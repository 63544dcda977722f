// The remaining record time display: RemainingRecTimeDevice, a studio device whose panel
// RemainingRecTimeDisplayWindow shows how much recording time the record drives have left, in
// hours and minutes, and its colour page.
#pragma once

#include "devices/pdevice.h"
#include "transport/tdisplaypanel.h"

#include <vector>

namespace vorn {

// GUI thread only. Its colours ("textColor", "backColor") lie in the user defaults section
// named after the device ("Record Time Max").
class RemainingRecTimeDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(RemainingRecTimeDevice, PDevice)

    static constexpr const char* kName = "Record Time Max";

    RemainingRecTimeDevice();

    // The start procedure "RemainingRecTimeDevice": one device in the studio.
    static bool startUp();

    // Kind 0 a new display window (it lives while it is open: no reference for the caller),
    // kind 100 a new colour page (the caller's reference); null for other kinds.
    CmObject* createPanel(int32_t kind);

    // "%dh %02dmin" of whole minutes.
    static void formatMinutes(int32_t minutes, String& out);

protected:
    ~RemainingRecTimeDevice() override = default;
};

// Refreshes its text every 10 s at idle and whenever the device, the audio engine or the track
// mixer announces a change.
class RemainingRecTimeDisplayWindow : public TDisplayPanel
{
public:
    VORN_DECLARE_CMCLASS(RemainingRecTimeDisplayWindow, TDisplayPanel)

    static constexpr uint32_t kRefreshMilliseconds = 10000;

    // Shown at once; the device is referenced while the window lives (it announces no
    // destruction, and a window still open after its owner let it go reads from it).
    explicit RemainingRecTimeDisplayWindow(RemainingRecTimeDevice* device);

    // The engine's remaining record minutes as text, the font fitted.
    void updateText();
    // The device's title.
    void updateTitle();
    // "Idle": the text again once the refresh time has passed.
    int64_t notify(FMessage* message) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    // Leaves the idle clients and stops hearing the devices.
    ~RemainingRecTimeDisplayWindow() override;

private:
    void refresh();

    IPtr<RemainingRecTimeDevice> device_;
    // The first audio device and track mixer device of the studio, heard and referenced while
    // the window lives: the studio can let them go first, and they announce no destruction.
    std::vector<IPtr<CmObject>> watched_;
    uint32_t nextRefresh_ = 0;
};

} // namespace vorn
