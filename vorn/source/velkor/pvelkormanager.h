// PVelkorManager, the front end of the audio driver component: the studio device that opens
// one driver as its child device, keeps the choice of driver in the user defaults, carries the
// component's messages to the engine device in the GUI thread and passes the component's
// services through with the defaults that hold without it.
#pragma once

#include "devices/pdevice.h"
#include "velkor/ivelkor.h"

#include <cstdint>
#include <string>

namespace vorn {

class FMessage;
class PPort;
class PVelkorDevice;

// One per process, reached through instance(). Every operation belongs to the GUI thread; the
// component's messages, which arrive on its own threads, are posted to the manager through the
// messenger and handled when the GUI thread delivers them.
class PVelkorManager : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PVelkorManager, PDevice)

    // Takes a reference to the component's device manager (null: no component), connects its
    // messages and initialises it; publishes the manager as the process-wide one. The object
    // the component registry made, when given, is taken over and given back to the registry at
    // destruction, which ends the module's use.
    explicit PVelkorManager(IVelkorDeviceManager* component, FUnknown* componentObject = nullptr);

    // The start procedure "PVelkorManager": the manager over the component of the category
    // "Velkor" named "Device Manager" from the component registry (none when it is missing),
    // added to the studio as a built-in device. True in every case: the program runs on
    // without audio hardware.
    static bool startUp();

    // The process-wide manager, or null.
    static PVelkorManager* instance();

    IVelkorDeviceManager* getComponent() const { return component_; }

    // Null (no driver) or a driver name; replace: the new device takes the current one's place.
    // Answers the new or current device, or null with the component's reason in error.
    PVelkorDevice* selectDriver(const char* name, bool replace, std::string* error = nullptr);
    // Opens the driver stored in the user defaults, falling back to driver 0 (or 1); nothing
    // while a device with an open driver is current.
    void applyStoredDriver();
    // The device at child 0 when it is a PVelkorDevice.
    PVelkorDevice* getCurrentDevice() const;
    PDevice* findDevice(const char* name) const;

    int32_t countDrivers() const;
    const char16_t* getDriverTitle(int32_t index) const;
    const char* getDriverName(int32_t index) const;
    bool isKnownDriver(const char* name) const;

    // The device that hears the component's messages; not owned.
    void setEngine(PDevice* engine) { engine_ = engine; }
    PDevice* getEngine() const { return engine_; }
    // False when a call that may have taken the old processor still runs (IVelkorDeviceManager).
    bool setProcessor(IVelkorProcessor* processor);
    void setAudioBoost(bool on);
    void setCallbackProcessor(int32_t processorIndex);
    void refresh();
    int32_t getProcessLevel() const;
    bool isRunning() const;
    // Starts the component when it is present and not running; true when it streams.
    bool restartIfStopped();
    // Stops the component when it streams; false when it still streams afterwards (its stop
    // failed).
    bool stopStreaming();
    // 64 without the component.
    int32_t getBlockSize() const;
    // Stops streaming; false when the device refuses the size (nothing changed then). The size
    // the driver then runs at is kept for it (see storeBlockSize).
    bool setBlockSize(int32_t frames);
    // 44100 without the component or when it answers 0 or less.
    double getSampleRate() const;
    bool supportsSampleRate(double rate) const;
    // The current device's rate factor; 1 without one.
    double getRateFactor() const;
    double getEffectiveSampleRate() const;
    bool deviceSupportsSampleRate(double rate) const;
    // The device takes the factor and the component the rate; true only when both succeed.
    bool setSampleRate(double rate, double factor);
    bool isExternallyClocked() const;
    bool supportsDirectMonitoring() const;
    // The component's clock in seconds; 0 without the component.
    double getTime() const;
    // The direct-monitoring gain of the route from a hardware input port to a hardware output
    // port; nothing unless both are driver ports with channels.
    void setPairGain(PPort* input, PPort* output, float gain);
    // The component applies gains as they are set: the time at which they are heard is now.
    double commit() const;
    // Gives the hardware up (the component stops streaming) or takes it back; false when the
    // component refuses: a stream that did not stop keeps the hardware, and goes on until a
    // stop succeeds (the watchdog's or another), which then gives the hardware up.
    bool releaseHardware(bool release);
    void notifyMonitoringChanged();
    void notifyBlockSizeChanged();

    bool activate() override;
    // Stops streaming and closes the devices; true.
    bool deactivate() override;
    bool reset() override;
    void storeSettings() override;
    // The component's messages, delivered in the GUI thread.
    int64_t notify(FMessage* message) override;

protected:
    ~PVelkorManager() override;

private:
    class Receiver;

    bool removeDevice(PVelkorDevice* device);
    bool attachDevices(int32_t index);
    // The buffer size the driver runs at, kept as "BlockSize" in the section named like the
    // device, as a driver keeps the size set in its own control panel; the restore asks the
    // driver for the kept size again when it opens or comes back. Nothing without a driver
    // device.
    void storeBlockSize(const PVelkorDevice& device);
    void restoreBlockSize(const PVelkorDevice& device);
    void onDevicesChanged();
    // The unplugged-device dialog, until the device is back, another driver (or none) is
    // chosen, or the user cancels.
    void askForUnpluggedDevice(PVelkorDevice* device, int32_t index);
    // A fresh message with that identifier to the engine, when one is registered.
    void tellEngine(const char* id);
    void passOn(FMessage* message);

    IVelkorDeviceManager* component_ = nullptr;
    FUnknown* componentObject_ = nullptr;
    Receiver* receiver_ = nullptr;
    PDevice* engine_ = nullptr;
    bool started_ = false;
};

} // namespace vorn
