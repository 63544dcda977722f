// The interfaces between the audio driver component and the engine: the device manager, its
// driver devices and their channels, the engine's per-buffer processor, the receiver of the
// component's messages, and the null device's capture of what it plays.
#pragma once

#include "base/ipluginbase.h"

#include <cstdint>

namespace vorn {

class IVelkorChannel;
class IVelkorDevice;

// The component's category and class name in the component registry.
inline constexpr const char* kVelkorCategory = "Velkor";
inline constexpr const char* kVelkorDeviceManagerName = "Device Manager";
// The driver name of the null device: no hardware, a timed thread calls the engine.
inline constexpr const char* kVelkorNullDriverName = "Null Device";

// The engine's processor, called by the component once per buffer from its callback thread,
// after it has filled the input channel buffers and before it copies the output channel
// buffers to the hardware. Real-time: the callee must not allocate, lock or do I/O.
class IVelkorProcessor : public FUnknown
{
public:
    virtual int32_t process(int64_t systemTimeNs, int64_t samplePosition) = 0;
};
inline constexpr InterfaceId kIVelkorProcessorId = makeInterfaceId(0x1A8AF09C, 0xBC2D497F, 0x99B7F604, 0x59DFF91A);

// Receives the component's messages ("deviceWasReset", "deviceWasRemoved", "velkorStopped",
// "blockSizeChanged", "sampleRateChanged", "latencyChanged", "overloadDetected",
// "resyncRequested", "registeredDeviceArrived"). Called from the component's own threads, never
// from the callback thread: the receiver hands them on to the GUI thread.
class IVelkorMessageReceiver : public FUnknown
{
public:
    // deviceIndex -1 and device null where the message names no device.
    virtual void receiveVelkorMessage(const char* id, int64_t deviceIndex, IVelkorDevice* device) = 0;
};
inline constexpr InterfaceId kIVelkorMessageReceiverId =
    makeInterfaceId(0x6B1E2D40, 0x3C7A4F19, 0x8E52A0B7, 0xC4D91F36);

// One input or output channel. Its buffer holds getBlockSize frames of 32-bit floats on a
// 16-byte boundary and keeps its address while the device stays open with the same block size.
class IVelkorChannel : public FUnknown
{
public:
    // Whether the engine uses the channel; unused channels are silent.
    virtual void setActive(bool active) = 0;
    virtual bool supportsDirectMonitoring() = 0;
    virtual float* getBuffer() = 0;
    // Owned by the component; valid while the device is open.
    virtual const char* getName() = 0;
    virtual const char16_t* getTitle() = 0;
};
inline constexpr InterfaceId kIVelkorChannelId = makeInterfaceId(0x124F24C6, 0x9BE547F8, 0x9F8A045F, 0x23587E8B);

// A driver device opened by the component. Directions: 0 outputs, 1 inputs.
class IVelkorDevice : public FUnknown
{
public:
    static constexpr int32_t kOutputs = 0;
    static constexpr int32_t kInputs = 1;

    virtual int32_t getChannelCount(int32_t direction) = 0;
    // Null out of range; no reference is added.
    virtual IVelkorChannel* getChannelAt(int32_t direction, int32_t index) = 0;
    // kResultOk with the input and the output latency in frames.
    virtual tresult getLatencies(int32_t* input, int32_t* output) = 0;
    virtual int32_t countClockSources() = 0;
    virtual int32_t getClockSource() = 0;
    virtual tresult setClockSource(int32_t index) = 0;
    // kResultOk with the answer, kResultFalse when the device cannot tell.
    virtual tresult isExternallyClocked(bool* external) = 0;
    virtual bool supportsDirectMonitoring() = 0;
    virtual void setDirectMonitoring(bool on) = 0;
    virtual bool isDirectMonitoring() = 0;
    virtual bool supportsSampleRate(double rate) = 0;
    virtual double getRateFactor() = 0;
    virtual bool setRateFactor(double factor) = 0;
};
inline constexpr InterfaceId kIVelkorDeviceId = makeInterfaceId(0x14662B78, 0x79E04914, 0x9EFD8466, 0x6C59880D);

// The component's device manager. Every operation but getTime belongs to the GUI thread.
class IVelkorDeviceManager : public FUnknown
{
public:
    virtual tresult initialize(FUnknown* hostContext) = 0;
    virtual tresult terminate() = 0;
    // Begins streaming: the processor is called once per buffer from then on. kResultFalse
    // without an open device or when the device refuses.
    virtual tresult start() = 0;
    // Ends streaming; returns once no call of the processor runs any more.
    virtual tresult stop(bool wait) = 0;
    virtual bool isRunning() = 0;
    virtual tresult releaseHardware(bool release) = 0;
    virtual int32_t countDrivers() = 0;
    // Owned by the component; null out of range.
    virtual const char16_t* getDriverTitle(int32_t index) = 0;
    virtual const char* getDriverName(int32_t index) = 0;
    // The device stays valid until it is closed or reported removed; null with the reason in
    // the error buffer (when given) on failure. Opening a driver closes no other.
    virtual IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) = 0;
    virtual tresult resetDevice(IVelkorDevice* device) = 0;
    // kResultOk when closed; the device is dead afterwards.
    virtual tresult closeDevice(IVelkorDevice* device) = 0;
    virtual int32_t isSelectionBlocked() = 0;
    virtual IVelkorDevice* getOpenDevice(int32_t index) = 0;
    virtual tresult refresh() = 0;
    virtual bool canMonitorDirectly(IVelkorChannel* input, IVelkorChannel* output) = 0;
    virtual tresult setDirectMonitorGain(IVelkorChannel* input, IVelkorChannel* output, double gain) = 0;
    // The component's clock in nanoseconds. Any thread.
    virtual tresult getTime(int64_t* nanoseconds) = 0;
    // Not counted: the caller keeps the processor alive until it sets null, which waits for a
    // running call to end, at most 5 s: kResultFalse when it still runs, and the caller then
    // keeps alive what it runs.
    virtual tresult setProcessor(IVelkorProcessor* processor) = 0;
    virtual tresult setAudioBoost(bool on) = 0;
    virtual int32_t getProcessLevel() = 0;
    // The processor index the callback thread is bound to; -1 for none.
    virtual tresult setCallbackProcessor(int32_t processorIndex) = 0;
    // Not counted; null detaches.
    virtual tresult setMessageReceiver(IVelkorMessageReceiver* receiver) = 0;
    virtual int32_t getBlockSize() = 0;
    // kResultOk when the open device takes the size: streaming stops for the change (the
    // channel buffers are replaced) and the caller starts it again. kResultFalse when refused,
    // with nothing changed, and when the device reopened at a size of its back end's choice
    // instead, which getBlockSize answers (the buffers are replaced then as well); an unchanged
    // size changes nothing either.
    virtual tresult setBlockSize(int32_t frames) = 0;
    virtual bool supportsSampleRate(double rate) = 0;
    virtual double getSampleRate() = 0;
    // kResultOk when the open device runs at the rate, streaming stopped for the change as for
    // setBlockSize; kResultFalse, with nothing changed, when it refuses.
    virtual tresult setSampleRate(double rate) = 0;
};
inline constexpr InterfaceId kIVelkorDeviceManagerId =
    makeInterfaceId(0x293DA2ED, 0xD9194CF6, 0x8715E14C, 0x7F006160);

// The null device's hardware side: what it would play goes to a buffer of the caller's, and
// its callbacks can be held back as a device that stops calling back would.
class IVelkorNullDevice : public FUnknown
{
public:
    // Interleaved output frames are copied into the buffer (frames x channels floats, owned by
    // the caller and kept alive until it is replaced or cleared with null) until it is full.
    virtual void setCapture(float* frames, int64_t frameCount) = 0;
    // Frames captured so far. Any thread.
    virtual int64_t getCapturedFrames() = 0;
    // While held, the timed thread makes no callback.
    virtual void holdCallbacks(bool hold) = 0;
    // Behaves as an unplugged device: callbacks end and "deviceWasRemoved" is sent, unless the
    // device was closed before the unplug took it out of the open ones.
    virtual void unplug() = 0;
    // The inputs play the interleaved frames (frames x channels floats, owned by the caller and
    // kept alive until they are replaced or cleared with null), from the first again after the
    // last; without frames they are silent. Any thread.
    virtual void setInput(const float* frames, int64_t frameCount) = 0;
};
inline constexpr InterfaceId kIVelkorNullDeviceId = makeInterfaceId(0x7C3E91A2, 0x5D284B06, 0xB17F3E4C, 0x29A0D865);

} // namespace vorn
