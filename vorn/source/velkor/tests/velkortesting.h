// What the tests of the audio driver front end and the engine share: the component module
// loaded as the framework loads component modules, an engine stand-in that records the messages
// it hears, a processor that writes a known signal, one that waits at a gate, the threads a test
// parks at a gate, and bounded waits.
#pragma once

#include "velkor/ivelkor.h"

#include "base/fobject.h"
#include "devices/pdevice.h"
#include "testgate.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {

class FModule;

namespace testing {

// The module from the build; the device manager made by its factory (one reference), or null.
// The null device opens at its defaults under each component: what a case before kept for it (a
// buffer size it chose) goes when the component is made, and what this case keeps when it goes.
class VelkorComponent
{
public:
    VelkorComponent();
    ~VelkorComponent();
    IVelkorDeviceManager* get() const { return manager_; }

private:
    static void forgetNullDeviceSettings();

    FModule* module_ = nullptr;
    IVelkorDeviceManager* manager_ = nullptr;
};

// Passes every operation to the component given, which must outlive this one; tests override
// what they script. The object lives as long as its owner (references not counted).
class ForwardingComponent : public IVelkorDeviceManager
{
public:
    explicit ForwardingComponent(IVelkorDeviceManager* inner) : inner_(inner) {}
    virtual ~ForwardingComponent() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult initialize(FUnknown* hostContext) override { return inner_->initialize(hostContext); }
    tresult terminate() override { return inner_->terminate(); }
    tresult start() override { return inner_->start(); }
    tresult stop(bool wait) override { return inner_->stop(wait); }
    bool isRunning() override { return inner_->isRunning(); }
    tresult releaseHardware(bool release) override { return inner_->releaseHardware(release); }
    int32_t countDrivers() override { return inner_->countDrivers(); }
    const char16_t* getDriverTitle(int32_t index) override { return inner_->getDriverTitle(index); }
    const char* getDriverName(int32_t index) override { return inner_->getDriverName(index); }
    IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) override
    {
        return inner_->openDevice(driverName, error, errorSize);
    }
    tresult resetDevice(IVelkorDevice* device) override { return inner_->resetDevice(device); }
    tresult closeDevice(IVelkorDevice* device) override { return inner_->closeDevice(device); }
    int32_t isSelectionBlocked() override { return inner_->isSelectionBlocked(); }
    IVelkorDevice* getOpenDevice(int32_t index) override { return inner_->getOpenDevice(index); }
    tresult refresh() override { return inner_->refresh(); }
    bool canMonitorDirectly(IVelkorChannel* input, IVelkorChannel* output) override
    {
        return inner_->canMonitorDirectly(input, output);
    }
    tresult setDirectMonitorGain(IVelkorChannel* input, IVelkorChannel* output, double gain) override
    {
        return inner_->setDirectMonitorGain(input, output, gain);
    }
    tresult getTime(int64_t* nanoseconds) override { return inner_->getTime(nanoseconds); }
    tresult setProcessor(IVelkorProcessor* processor) override { return inner_->setProcessor(processor); }
    tresult setAudioBoost(bool on) override { return inner_->setAudioBoost(on); }
    int32_t getProcessLevel() override { return inner_->getProcessLevel(); }
    tresult setCallbackProcessor(int32_t processorIndex) override { return inner_->setCallbackProcessor(processorIndex); }
    tresult setMessageReceiver(IVelkorMessageReceiver* receiver) override { return inner_->setMessageReceiver(receiver); }
    int32_t getBlockSize() override { return inner_->getBlockSize(); }
    tresult setBlockSize(int32_t frames) override { return inner_->setBlockSize(frames); }
    bool supportsSampleRate(double rate) override { return inner_->supportsSampleRate(rate); }
    double getSampleRate() override { return inner_->getSampleRate(); }
    tresult setSampleRate(double rate) override { return inner_->setSampleRate(rate); }

protected:
    IVelkorDeviceManager* inner_;
};

// The component with two drivers: the null device (driver 0) and kRefusingDriverName (driver
// 1), which never opens and counts the attempts; everything else is forwarded.
class RefusingDriverComponent final : public ForwardingComponent
{
public:
    static constexpr const char* kRefusingDriverName = "Refusing Driver";
    static constexpr const char* kRefusal = "The driver refuses to open.";

    explicit RefusingDriverComponent(IVelkorDeviceManager* inner) : ForwardingComponent(inner) {}

    int32_t countDrivers() override { return 2; }
    const char16_t* getDriverTitle(int32_t index) override;
    const char* getDriverName(int32_t index) override;
    IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) override;
    tresult closeDevice(IVelkorDevice* device) override;

    // Attempts to open the refusing driver, drivers opened through the component given, closes.
    int32_t refusals = 0;
    int32_t opens = 0;
    int32_t closes = 0;
};

// Records the identifiers of the messages it is told.
class RecordingEngine : public PDevice
{
public:
    RecordingEngine() : PDevice("Recording Engine") {}
    int64_t notify(FMessage* message) override;
    int32_t count(const char* id) const;
    std::vector<std::string> heard;
};

// Counts the component's messages by identifier as it sends them, from any of its threads
// (the watchdog's, an unplugging one). The object lives as long as its owner.
class MessageCounter final : public IVelkorMessageReceiver
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void receiveVelkorMessage(const char* id, int64_t deviceIndex, IVelkorDevice* device) override;
    int32_t count(const char* id) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> ids_;
};

// Threads a test parks at a gate: when this ends, also after an assertion left the test early
// (a joinable thread destroyed would end the whole run), the gate is opened and they are joined.
// Declared after what the threads use. The test's thread.
class GatedThreads
{
public:
    // openGate lets the parked threads go on; it may be called more than once.
    explicit GatedThreads(std::function<void()> openGate) : openGate_(std::move(openGate)) {}
    ~GatedThreads() { openAndJoin(); }
    GatedThreads(const GatedThreads&) = delete;
    GatedThreads& operator=(const GatedThreads&) = delete;

    void start(std::function<void()> body) { threads_.emplace_back(std::move(body)); }
    // Makes the call on a thread started here and waits until it returned, at most the limit;
    // whether it returned.
    bool returnsWithin(std::function<void()> call, std::chrono::milliseconds limit);
    // Opens the gate and returns once every thread started has ended.
    void openAndJoin();

private:
    std::function<void()> openGate_;
    std::vector<std::thread> threads_;
};

// Waits for the condition, looking every 2 ms, at most 10 s; its answer. Delivers nothing.
bool waitFor(const std::function<bool()>& condition);

// Delivers posted messages until the condition holds or the time is over; the condition's
// answer.
bool deliverUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// The test signal of a channel at a sample position: distinct for every frame and channel.
inline float testSample(int64_t position, int32_t channel)
{
    const float value = float(position % 10007) * 1e-4f;
    return channel == 0 ? value : -value;
}

// Writes the test signal into the buffers it is given, once per buffer of frames.
class SignalProcessor final : public IVelkorProcessor
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t systemTimeNs, int64_t samplePosition) override;

    float* buffers[2] = {};
    int32_t frames = 0;
    // Buffers written before the processor leaves them alone; negative: all.
    int64_t writtenCalls = -1;
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> lastPosition{-1};
};

// A processor whose calls wait until the test opens its gate (at most 30 s each), counting the
// calls that arrived.
class GatedProcessor final : public IVelkorProcessor
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t process(int64_t, int64_t) override
    {
        entered_.fetch_add(1);
        gate_.pass(std::chrono::seconds(30));
        return 0;
    }
    bool waitEntered() { return gate_.waitEntered(); }
    int32_t countEntered() const { return entered_.load(); }
    void open() { gate_.open(); }

private:
    TestGate gate_;
    std::atomic<int32_t> entered_{0};
};

} // namespace testing
} // namespace vorn
