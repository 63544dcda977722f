// The time display: TimeDisplayDevice, a studio device whose panel TimeDisplayWindow shows the
// transport position in large digits in a time format and colours of its own, and
// TimeDisplaySetupView, its settings page.
#pragma once

#include "devices/pdevice.h"
#include "transport/itransportdisplay.h"
#include "transport/tdisplaypanel.h"

namespace vorn {

class TransportDevice;
class TTimeDomainValue;

// GUI thread only. Its settings ("textColor", "backColor", "timeFormat") lie in the user
// defaults section named after the device.
class TimeDisplayDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(TimeDisplayDevice, PDevice)

    // Named "Time Display", or "Time Display 2", 3, ... when the studio has a device of that
    // name; titled likewise.
    TimeDisplayDevice();

    // The start procedure "TimeDisplayDevice": one time display in the studio.
    static bool startUp();

    // Kind 0 a new TimeDisplayWindow showing the transport device's position (the window lives
    // while it is open: no reference for the caller), kind 100 a new TimeDisplaySetupView (the
    // caller's reference); null for other kinds or without a transport device.
    CmObject* createView(int32_t kind, TransportDevice* transport);

    // The time kind the windows show: "timeFormat", else (also for a number that is no time
    // kind) the transport's display kind.
    int32_t getTimeFormat() const;
    void setTimeFormat(int32_t kind);
    // The device's title, " - " and the name of the time format.
    void getWindowTitle(String& out) const;

protected:
    ~TimeDisplayDevice() override = default;
};

// The panel of a time display: the transport device tells it every new position.
class TimeDisplayWindow : public TDisplayPanel, public ITransportDisplay
{
public:
    VORN_DECLARE_CMCLASS(TimeDisplayWindow, TDisplayPanel)

    // Shown at once and registered with the transport device; both are referenced while the
    // window lives (the device announces no destruction, and a window still open after its
    // owner let it go reads from it).
    TimeDisplayWindow(TimeDisplayDevice* device, TransportDevice* transport);

    TimeDisplayDevice* getDevice() const { return device_.get(); }
    // The position as text in the device's time format, the font fitted; the title names that
    // format.
    void showPosition(double seconds) override;
    // A change of the device re-reads its colours, shows the position again and the title.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Every message is unhandled.
    int64_t notify(FMessage* message) override { return 0; }
    // A right click pops up the menu "Time Format" of the time kinds, the display's own
    // preselected; a chosen kind becomes its format and the device reports a change, so that all
    // its windows show it. The position and title are shown again in any case. Other clicks go
    // to the window.
    bool mouseDown(const UPoint& point) override;

protected:
    // Stops hearing the device and leaves the transport device's displays.
    ~TimeDisplayWindow() override;

private:
    void refresh();

    IPtr<TimeDisplayDevice> device_;
    IPtr<TransportDevice> transport_;
};

// The colours and the time format of a time display, written by "Apply".
class TimeDisplaySetupView : public TDisplaySetupView
{
public:
    VORN_DECLARE_CMCLASS(TimeDisplaySetupView, TDisplaySetupView)

    // Holds and hears the device while the page lives: the device announces no destruction,
    // and an Apply after its owner let it go still writes to it.
    explicit TimeDisplaySetupView(TimeDisplayDevice* device);

    TTimeDomainValue* getTimeFormat() const { return timeFormat_.get(); }
    // A change of the device (a format chosen in its window) shows its time format again. Other
    // changes go to the page.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~TimeDisplaySetupView() override;
    void applySettings() override;

private:
    IPtr<TimeDisplayDevice> device_;
    IPtr<TTimeDomainValue> timeFormat_;
};

} // namespace vorn
