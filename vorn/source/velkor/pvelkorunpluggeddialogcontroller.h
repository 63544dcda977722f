// PVelkorUnpluggedDialogController, the values of the dialog shown when the audio device in use
// was unplugged: the lost device named in a message and the choice of driver to go on with.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class PVelkorDevice;
class UView;

// GUI thread. An idle client while it lives: once the device has its driver device again (it
// was plugged in and reattached) the next "Idle" closes the dialog's window.
class PVelkorUnpluggedDialogController : public UValueContainer
{
public:
    VORN_DECLARE_CMCLASS(PVelkorUnpluggedDialogController, UValueContainer)

    static constexpr int32_t kDriverTag = 100;

    // The device is not owned; the index is the device's among the front end's children.
    PVelkorUnpluggedDialogController(PVelkorDevice* device, int32_t deviceIndex);

    // "Idle" with the device attached again closes the window that shows the dialog: 1. Any
    // other case 0.
    int64_t notify(FMessage* message) override;
    // Remembers the top view of the dialog (not owned).
    void viewsCreated(UView* top, FTagNode* templateElement) override { top_ = top; }
    // The chosen driver index, or PVelkorDeviceValue::kNoDriverTag.
    int32_t getChosenDriver();

protected:
    ~PVelkorUnpluggedDialogController() override;

private:
    PVelkorDevice* device_;
    UView* top_ = nullptr;
};

} // namespace vorn
