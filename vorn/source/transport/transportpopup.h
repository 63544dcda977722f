// The transport device's popups: TransportPopup, the position popup of "Input Position" when no
// transport window is open, and the record-mode popup under the panel's record-mode fields.
#pragma once

#include "gui/controls/upopupwindow.h"

namespace vorn {

class TransportDevice;
class UView;

// GUI thread only. The popup's controls bind to the transport device's values.
class TransportPopup : public UPopupWindow
{
public:
    VORN_DECLARE_CMCLASS(TransportPopup, UPopupWindow)

    // Builds the template's view with the device as controller; isBuilt tells whether the
    // template gave one.
    TransportPopup(TransportDevice* device, const char* templateName);

    bool isBuilt() const { return getFirstSubView() != nullptr; }
    // The time control that edits the position ("time"), which takes the focus; null when the
    // template has none. Not referenced.
    UView* getFocusControl() const { return focusControl_; }

    // "Input Position" without a transport window: closes the open position popup, else opens
    // one from "InputPositionDisplay" and answers it (shown, active, the position field
    // focused). Null when one was closed or no popup could be built.
    static TransportPopup* togglePositionPopup(TransportDevice* device);
    // The open position popup, or null.
    static TransportPopup* findPositionPopup();
    // The record-mode popup for the value's tag under the control (4119 "AudioRecordMode",
    // 4120 "MidiRecordModes"): placed below the control's bottom-left corner (at the mouse when
    // the control is in no view), shown with the focus on its first control. False for other
    // tags and when no popup could be built.
    static bool openRecordModePopup(TransportDevice* device, int32_t tag, UView* control);

protected:
    ~TransportPopup() override = default;

private:
    UView* focusControl_ = nullptr;
};

} // namespace vorn
