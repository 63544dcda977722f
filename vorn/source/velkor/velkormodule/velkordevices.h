// The driver devices of the audio driver component: channels with fixed buffers, the device
// base that runs the engine once per buffer around the copies to and from the hardware, the
// null device driven by a timed thread, and the devices over RtAudio's ALSA, PulseAudio and
// JACK back ends. Part of the component module: it links nothing of the framework.
#pragma once

#include "velkor/ivelkor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RtAudio;

namespace vorn::velkormodule {

// The lock of a device's control calls, which a stop takes only until its deadline. A
// std::timed_mutex waits for a steady-clock deadline in pthread_mutex_clocklock, which the thread
// sanitizer of our compiler does not follow (it then loses every ordering the lock makes); this
// one waits on a condition variable, which it does. Never taken by a callback.
class ControlLock
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        free_.wait(guard, [this] { return !held_; });
        held_ = true;
    }
    bool try_lock()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (held_)
            return false;
        held_ = true;
        return true;
    }
    bool try_lock_until(std::chrono::steady_clock::time_point end)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        if (!free_.wait_until(guard, end, [this] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }
    // Tells a waiter under the mutex, so that the device may go as soon as another takes it.
    void unlock()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
};

// Reference counting for the module's objects, which know nothing of the framework's.
template <class Interface>
class Counted : public Interface
{
public:
    uint32_t addRef() override { return ++refs_; }
    uint32_t release() override
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

bool sameId(const uint8_t* iid, const InterfaceId& id);

class Device;

// What a device asks of the device manager. runProcessor is called from the callback thread;
// the others from the device's own non-real-time threads.
class DeviceHost
{
public:
    // One buffer of the caller's.
    virtual void runProcessor(Device& caller, int64_t systemTimeNs, int64_t samplePosition) = 0;
    // The device leaves the open ones; the caller holds a reference to it for the call.
    virtual void deviceRemoved(IVelkorDevice* device) = 0;
    // The device's block size and channel buffers changed outside a block size change the host
    // asked for; the device does not stream until started again. Control thread.
    virtual void blockSizeChanged() = 0;

protected:
    ~DeviceHost() = default;
};

// A monotonic clock in nanoseconds.
int64_t nowNs();
// The time from now to the deadline, none once it has passed.
std::chrono::milliseconds leftUntil(std::chrono::steady_clock::time_point end);

class Channel final : public Counted<IVelkorChannel>
{
public:
    Channel(const std::string& name, int32_t frames);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    void setActive(bool active) override { active_.store(active); }
    bool supportsDirectMonitoring() override { return false; }
    float* getBuffer() override { return buffer_.get(); }
    const char* getName() override { return name_.c_str(); }
    const char16_t* getTitle() override { return title_.c_str(); }

    bool isActive() const { return active_.load(std::memory_order_relaxed); }
    // Replaces the buffer by a zeroed one of the size; only while the device is stopped.
    void resize(int32_t frames);

private:
    struct Free
    {
        void operator()(float* p) const { std::free(p); }
    };
    std::string name_;
    std::u16string title_;
    std::unique_ptr<float[], Free> buffer_;
    std::atomic<bool> active_{false};
};

// The common part of every device: its channels, rate, block size and the per-buffer run.
class Device : public Counted<IVelkorDevice>
{
public:
    Device(DeviceHost& host, const std::string& driverName);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    int32_t getChannelCount(int32_t direction) override;
    IVelkorChannel* getChannelAt(int32_t direction, int32_t index) override;
    tresult getLatencies(int32_t* input, int32_t* output) override;
    int32_t countClockSources() override { return 1; }
    int32_t getClockSource() override { return 0; }
    tresult setClockSource(int32_t index) override { return index == 0 ? kResultOk : kInvalidArgument; }
    tresult isExternallyClocked(bool* external) override;
    bool supportsDirectMonitoring() override { return false; }
    void setDirectMonitoring(bool on) override {}
    bool isDirectMonitoring() override { return false; }
    double getRateFactor() override { return 1.0; }
    bool setRateFactor(double factor) override { return factor == 1.0; }

    // How long a stop waits for the callbacks inside the device to return.
    static constexpr std::chrono::milliseconds kLeaveLimit{5000};

    // Control thread. start answers whether the device streams afterwards; a start that fails
    // may leave a stream its back end started (it reported an error after), which the caller
    // stops. stop answers whether no stream runs afterwards; it returns once no callback runs,
    // or false once one is still inside after the limit. Another control thread's call to the
    // device under way (a failed start's stop, the watchdog's) counts in the limit: false also
    // when it has not ended by then.
    virtual bool start() = 0;
    // Whether a start that failed may have left a stream running, which the caller stops; one
    // whose failed starts start nothing needs no stop.
    virtual bool mayRunAfterFailedStart() const { return true; }
    virtual bool stop(std::chrono::milliseconds limit) = 0;
    bool stop() { return stop(kLeaveLimit); }
    // What a stop that does not wait for a callback inside the device met: it stopped; a
    // callback was inside (or another call to the device was under way), which a later try may
    // find gone; the stream did not stop with no callback inside, which trying again does not
    // change.
    enum class TryStop { kStopped, kCallbackInside, kFailed };
    virtual TryStop tryStop() { return stop() ? TryStop::kStopped : TryStop::kFailed; }
    // Asks the stream to stop without waiting for a callback inside or for another call to the
    // device: no buffer that begins afterwards reaches the engine. A stop, or a try that
    // succeeds, completes it. Any thread.
    virtual void askStop() = 0;
    virtual bool isRunning() const = 0;
    // Takes the device for unplugged, though its back end may list it still (its stream fails
    // at every start): it never starts again, and lets its hardware go. Only once stopped;
    // control thread.
    virtual void giveUp() { markRemoved(); }
    // Of a device reported removed: its back end lists its hardware again (plugged back in). False
    // while it cannot tell, and while another call to the device is under way. Asks without
    // waiting; any thread but a callback.
    virtual bool isBack() { return false; }
    // Changes only while stopped; false when the device refuses (nothing changed then).
    virtual bool setSampleRate(double rate);
    virtual bool setBlockSize(int32_t frames);
    virtual bool supportsBlockSize(int32_t frames) const { return frames >= 16 && frames <= 8192; }

    const std::string& getDriverName() const { return driverName_; }
    // The back end the device streams over, an RtAudio::Api; -1 for none (the null device).
    virtual int backEnd() const { return -1; }
    double getSampleRate() const { return sampleRate_; }
    int32_t getBlockSize() const { return blockSize_; }
    // Callbacks made since the device opened. Any thread.
    int64_t countCallbacks() const { return callbacks_.load(std::memory_order_relaxed); }
    // Buffers the back end reported as late since the device opened. Any thread.
    int64_t countOverloads() const { return overloads_.load(std::memory_order_relaxed); }
    // Transfers to or from the hardware that failed after a callback reached the engine, since
    // the device opened: at most one a start, as the first shuts the callbacks out. Any thread.
    int64_t countFailedTransfers() const { return failedTransfers_.load(std::memory_order_relaxed); }
    bool isRemoved() const { return removed_.load(); }
    // Errors RtAudio reported of this device's stream since it opened: those its own calls to the
    // back end met (a failed start, stop or close), and the failed reads and writes it reports
    // only as warnings on the stream's thread (not an underrun it recovered from), once for each
    // start whose callbacks reach the engine. Another device's errors are never among them. Any
    // thread.
    int64_t countStreamErrors() const { return streamErrors_.load(); }

    // The callback count at which the watchdog last stopped the stream for a failure within the
    // first buffers since a start, or -1 (also after a new sample rate or block size). The
    // manager's, under its control lock.
    int64_t failedStartEnd = -1;
    // Of a removed device: its return was told. The manager's, under its control lock.
    bool arrivalSent = false;
    // The host's, any thread: the device's calls of runProcessor under way, whether the device
    // left the host's open ones, and whether the host still waits for the calls that were under
    // way then.
    std::atomic<int32_t> engineCalls{0};
    std::atomic<bool> leftEngine{false};
    std::atomic<bool> leaveOwed{false};

protected:
    ~Device() override;

    void addChannels(int32_t direction, int32_t count, const char* prefix);
    // One buffer: deinterleaves the hardware input (null: silence) into the input channels,
    // runs the engine and interleaves the active output channels into the hardware output
    // (inactive ones are silent); a sample that is not finite crosses as 0 either way.
    // Callback thread; allocates nothing.
    void runBuffer(const float* hardwareIn, int32_t inChannels, float* hardwareOut, int32_t outChannels,
                   int64_t systemTimeNs);
    void noteOverload() { overloads_.fetch_add(1, std::memory_order_relaxed); }
    void markRemoved() { removed_.store(true); }

    DeviceHost& host_;
    std::string driverName_;
    // Written by a control call (a start or change on a call of its own), read by the manager's
    // and the device's getters meanwhile and by the callbacks.
    std::atomic<double> sampleRate_{48000.0};
    std::atomic<int32_t> blockSize_{256};
    std::atomic<int32_t> inputLatency_{0};
    std::atomic<int32_t> outputLatency_{0};
    int64_t samplePosition_ = 0;
    std::vector<Channel*> channels_[2];
    std::atomic<int64_t> callbacks_{0};
    std::atomic<int64_t> overloads_{0};
    std::atomic<int64_t> failedTransfers_{0};
    std::atomic<int64_t> streamErrors_{0};
    std::atomic<bool> removed_{false};
};

// No hardware: a timed thread runs one buffer every block of time, on absolute deadlines so
// that the timing does not drift; a thread more than a buffer late drops the buffers it missed
// and counts the late one as an overload, as a sound card does. What it would play can be
// captured. start, stop and unplug
// may come from several control threads at once (the manager's watchdog stops a device that
// stopped calling back): they take turns. A new capture buffer is handed to the running thread
// without stopping it, so setting one never waits for a buffer's run.
class NullDevice final : public Device, public IVelkorNullDevice
{
public:
    static constexpr int32_t kChannels = 2;

    explicit NullDevice(DeviceHost& host);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return Device::addRef(); }
    uint32_t release() override { return Device::release(); }

    // False, with nothing started, while the timed thread of a stop that failed is still inside
    // a buffer.
    bool start() override;
    bool mayRunAfterFailedStart() const override { return false; }
    // The timed thread runs no further buffer; false while it is still inside one after the
    // limit (the engine did not return): it ends once it returns, and a later stop, or the
    // destruction, which waits however long it takes, joins it.
    bool stop(std::chrono::milliseconds limit) override;
    using Device::stop;
    // Waits at most one buffer's time for a timed thread that is not inside a buffer.
    TryStop tryStop() override;
    // The timed thread runs no further buffer.
    void askStop() override { running_.store(false); }
    bool isRunning() const override { return running_.load(); }
    bool supportsSampleRate(double rate) override;
    // The output latency, one buffer, follows the size at once.
    bool setBlockSize(int32_t frames) override;

    void setCapture(float* frames, int64_t frameCount) override;
    int64_t getCapturedFrames() override { return captured_.load(); }
    void holdCallbacks(bool hold) override { held_.store(hold); }
    void unplug() override;
    void setInput(const float* frames, int64_t frameCount) override;

protected:
    ~NullDevice() override;

private:
    void run();
    // Copies the buffer just played into the capture. Timed thread.
    void captureOutput();
    // Fills inputFrames_ with the next block of the input, or answers false for silent inputs.
    // Timed thread.
    bool feedInput();
    // Under the control lock; see stop. Waits for the thread until the deadline.
    bool stopThread(std::chrono::steady_clock::time_point end);

    ControlLock control_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    // Set by the timed thread while it runs a buffer, and once it has ended.
    std::atomic<bool> inBuffer_{false};
    std::atomic<bool> threadEnded_{true};
    std::atomic<bool> held_{false};
    std::atomic<float*> capture_{nullptr};
    // Set while the timed thread copies into the capture buffer.
    std::atomic<bool> capturing_{false};
    std::atomic<int64_t> captureFrames_{0};
    std::atomic<int64_t> captured_{0};
    float outputFrames_[8192 * kChannels] = {};
    std::atomic<const float*> input_{nullptr};
    // Set while the timed thread copies from the input.
    std::atomic<bool> feeding_{false};
    std::atomic<int64_t> inputFrameCount_{0};
    // The frame of the input the next block starts at; timed thread, reset by setInput.
    std::atomic<int64_t> inputAt_{0};
    float inputFrames_[8192 * kChannels] = {};
};

// A device over one RtAudio back end: its default output device (and default input device when
// it has one) as one stream of up to two channels each way. Its calls may come from several
// control threads at once (the manager's watchdog stops a device that stopped calling back):
// those that reach the RtAudio object take turns, and whether the stream runs is kept apart, so
// that asking it never waits for a stop.
class RtDevice final : public Device
{
public:
    // Null with the reason in error when the back end has no usable device or refuses.
    static RtDevice* open(DeviceHost& host, const std::string& driverName, int api, std::string& error);
    // The same over a back end already made; the device owns it (freed on failure).
    static RtDevice* open(DeviceHost& host, const std::string& driverName, std::unique_ptr<RtAudio> backEnd,
                          std::string& error);

    // A start that fails on a device the back end no longer lists (unplugged) marks the device
    // removed and closes the stream, or, while a callback is still inside, owes the close to the
    // next stop; a removed device never starts again.
    bool start() override;
    // Asks nothing of the back end until no callback is inside the device (its stop may wait for
    // one): false, the stream playing silence, when one is still inside after the limit. A stop
    // the back end reports as failed closes the stream, which ends it for certain; false also
    // when even the close leaves the stream running. Once a stop failed, no callback reaches the
    // engine until the device starts again.
    bool stop(std::chrono::milliseconds limit) override;
    using Device::stop;
    // Asks nothing of the back end while a callback is inside the device, or while another
    // thread's call is under way: kCallbackInside at once then, and also when one entered during
    // the back end's stop and is still inside, shut out, after it.
    TryStop tryStop() override;
    // Shuts the callbacks out and, unless a callback is inside the device or another thread's
    // call is under way, asks the back end to stop the stream, so that the hardware falls silent;
    // otherwise the stream plays silence until a stop or a try completes it.
    void askStop() override;
    // As the last call that reached the stream left it; a stop under way has not changed it.
    bool isRunning() const override { return running_.load(); }
    int backEnd() const override { return api_; }
    // Shuts the callbacks out and closes the stream, or owes the close to the next stop while a
    // callback is still inside.
    void giveUp() override;
    // The back end lists a device of the output's name, and of the input's when that is another
    // device, again.
    bool isBack() override;
    bool supportsSampleRate(double rate) override;
    bool setSampleRate(double rate) override;
    // False also when the reopened stream runs at a size its back end chose instead (JACK runs
    // at its server's): the device runs at that size.
    bool setBlockSize(int32_t frames) override;

protected:
    ~RtDevice() override;

private:
    RtDevice(DeviceHost& host, const std::string& driverName, RtAudio* audio);
    static int callback(void* out, void* in, unsigned int frames, double streamTime, unsigned int status, void* self);
    // What start and the stops do, under the control lock; stopWithin waits for the callbacks
    // inside the device until the deadline at most, all its waits together, and answers
    // kCallbackInside when one is still inside then, kFailed when the stream runs on with none
    // inside.
    bool startStream();
    // What giveUp does, under the control lock.
    void retire();
    TryStop stopWithin(std::chrono::steady_clock::time_point end);
    // Whether RtAudio says the stream runs; under the control lock. noteState keeps its answer
    // for isRunning.
    bool streamRuns() const;
    void noteState() { running_.store(streamRuns()); }
    // Whether the back end lists the device's hardware (a device of the output's name, and of
    // the input's when that is another device); kUnknown when it cannot tell: the enumeration
    // failed or warned, or listed more devices it could not probe (busy) than were others beside
    // the device's hardware when that was last listed (those probed now that were not then no
    // longer count), one of which may be the device's. Under the control lock.
    enum class Listing { kListed, kGone, kUnknown };
    Listing listing();
    // The same from an enumeration that did not warn, its entries probed already: the names of
    // those the back end probed and the count of those it could not.
    Listing listingOf(std::vector<std::string> probed, int32_t unprobed);
    // The back end no longer lists the hardware, as far as it can tell. Control thread.
    bool isGone() { return listing() == Listing::kGone; }
    // Opens the stream at the device's rate and block size; false with the reason in error.
    bool openStream(std::string& error);
    void closeStream();
    // Lets no callback that begins from now on reach the engine or the channels and waits, until
    // the deadline at most, until those inside have returned; false when one is still inside.
    bool shutOutCallbacks(std::chrono::steady_clock::time_point end);

    std::unique_ptr<RtAudio> audio_;
    // That of audio_, fixed when it was made.
    const int api_;
    std::vector<unsigned int> rates_;
    unsigned int outputDevice_ = 0;
    std::string outputName_;
    unsigned int inputDevice_ = 0;
    // Empty when the input is the output's device or there is none.
    std::string inputName_;
    // The entries the back end could not probe when it last listed the device's hardware; -1
    // before it listed it. And the names of the entries it probed then.
    int32_t unprobedBeside_ = -1;
    std::vector<std::string> probedBeside_;
    int32_t outChannels_ = 0;
    int32_t inChannels_ = 0;
    // The output device takes no float format, so RtAudio converts the output to integers: the
    // callback limits it to full scale first. Set before the stream first opens.
    bool limitsOutput_ = false;
    // The callbacks inside the device now, and whether a callback that begins runs a buffer (not
    // after a failed read or write of the stream, until the next start).
    std::atomic<int32_t> inside_{0};
    std::atomic<bool> admitting_{true};
    // A stop that failed, or a start that found the device unplugged, left the stream unclosed
    // while a callback was inside.
    std::atomic<bool> closeOwed_{false};
    // Held by the calls that reach the RtAudio object, never by a callback.
    ControlLock control_;
    std::atomic<bool> running_{false};
};

} // namespace vorn::velkormodule
