// The device manager of the audio driver component, which lists the drivers (the RtAudio back
// ends that have a device, then the null device), opens them, streams the first open device and
// watches it for a stall, stream errors and late buffers. Part of the component module.
#pragma once

#include "velkor/ivelkor.h"
#include "velkor/velkormodule/velkorbackendcalls.h"
#include "velkor/velkormodule/velkorcallbackwatch.h"
#include "velkor/velkormodule/velkordevices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace vorn::velkormodule {

class DeviceManager final : public Counted<IVelkorDeviceManager>, public DeviceHost
{
public:
    // Whether the back end (an RtAudio::Api) has a device now. Called on a thread of its own for
    // each ask (see BackEndCalls), which may outlive the manager; the default asks RtAudio.
    using BackEndProbe = std::function<bool(int api)>;
    // Opens a device of the driver over its back end, or answers null with the reason in error
    // (see RtDevice::open). Called as the probe; the device it answers late is released there.
    using BackEndOpen =
        std::function<RtDevice*(DeviceHost& host, const std::string& driverName, int api, std::string& error)>;
    // answerLimit: how long an ask of a back end waits for its answer.
    explicit DeviceManager(BackEndProbe probe = {}, BackEndOpen open = {},
                           std::chrono::milliseconds answerLimit = BackEndCalls::kAnswerLimit);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    tresult initialize(FUnknown*) override;
    // Frees the devices; a device a callback stays inside is kept, with the manager, until a later
    // terminate's stop succeeds. The open, removed and held devices are stopped in turns within
    // one stop's limit (Device::kLeaveLimit) in all, however many are stuck, and whatever other
    // call to a device (an unplug's stop) is under way. The first ask to stop waits one answer
    // limit for back ends that do not answer, also when a watchdog's stop under way took the
    // stop's limit, and each try in turns one answer limit at most: a device whose back end does
    // not answer the ask or a try is kept.
    tresult terminate() override;
    // kResultFalse also while the watchdog stops the stream (see isRunning). A start that fails
    // stops what its back end may have started outside the control lock (stopFailedStart); that
    // of a device whose failed starts start nothing (a null device) stops nothing. A start that
    // could not have its watchdog answers kResultOk only when the stream runs on because its stop
    // failed as well. A start its back end does not answer within the answer limit fails, and
    // with it the device (see askOrFail).
    tresult start() override;
    // kResultFalse when a stream still runs afterwards, also when its back end does not answer
    // the stop (see stopAnswering); the watchdog then watches it on. Waits one stop's limit
    // (Device::kLeaveLimit), and the answer limit, in all: a stop of the watchdog's under way
    // counts in it, and one that ended the stream leaves the device nothing more to be asked.
    tresult stop(bool) override;
    // True also while the watchdog stops the stream, until that stop has answered; false by the
    // time "velkorStopped" tells of one that succeeded.
    bool isRunning() override;
    // Giving the hardware up stops streaming (the stop's answer is answered: after a failed stop
    // the hardware is kept while the stream goes on, and the next stop that succeeds gives it
    // up); taking it back starts the device again when it streamed then, or a start was refused
    // in between (the start's answer is answered).
    tresult releaseHardware(bool release) override;
    // Asks the back ends that had no device when they were last asked first (see
    // listArrivedBackEnds), so that an interface plugged in since is counted: the studio set-up
    // asks when it shows the driver list. Waits one answer limit at most for back ends that do
    // not answer, and none while their answer is still owed: they are not listed.
    int32_t countDrivers() override;
    // The titles and names stay where they are while the component lives; a back end listed
    // later comes after the others, so that no driver changes its index.
    const char16_t* getDriverTitle(int32_t index) override;
    const char* getDriverName(int32_t index) override;
    // A name no listed driver has makes the back ends without a device be asked again first.
    // First frees the held devices (see holdDevice) whose stop now succeeds, and closes the
    // streams removed devices still owe: they keep the hardware, which an exclusive back end
    // lends to one stream only. A back end that does not answer within the limit, or whose
    // answer to an earlier call is still owed, opens nothing: the reason says the driver does
    // not answer, and a device it opens late is released as soon as it is made.
    IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) override;
    tresult resetDevice(IVelkorDevice* device) override { return findOpen(device) ? kResultOk : kInvalidArgument; }
    // The device leaves the open ones; freed when its stop succeeds, else kept until a later
    // open, close or terminate whose stop of it succeeds. The held and removed devices are tried
    // first, as by an open. The stop waits what is left of one stop's limit (Device::kLeaveLimit)
    // once a watchdog's stop of the device under way has ended; another control thread's stop
    // of it (a failed start's) counts in that limit too. A device whose stream the watchdog's
    // stop ended is asked nothing more, and freed. A stop its back end does not answer within
    // that and the answer limit fails (see stopAnswering).
    tresult closeDevice(IVelkorDevice* device) override;
    int32_t isSelectionBlocked() override { return 0; }
    IVelkorDevice* getOpenDevice(int32_t index) override;
    tresult refresh() override { return kResultOk; }
    bool canMonitorDirectly(IVelkorChannel*, IVelkorChannel*) override { return false; }
    tresult setDirectMonitorGain(IVelkorChannel*, IVelkorChannel*, double) override { return kResultFalse; }
    tresult getTime(int64_t* nanoseconds) override;
    tresult setProcessor(IVelkorProcessor* processor) override;
    tresult setAudioBoost(bool on) override;
    int32_t getProcessLevel() override { return boost_ ? 1 : 0; }
    tresult setCallbackProcessor(int32_t processorIndex) override;
    tresult setMessageReceiver(IVelkorMessageReceiver* receiver) override;
    // The getters of the streaming device and of the open devices answer at once, also while a
    // start or a change waits for its back end: from what the manager holds then.
    int32_t getBlockSize() override;
    // Stops streaming first, as stop does, within its one limit; kResultFalse, nothing changed,
    // when it does not stop (streaming goes on, watched). A change its back end does not answer
    // within the answer limit fails, and with it the device (see askOrFail).
    tresult setBlockSize(int32_t frames) override;
    bool supportsSampleRate(double rate) override;
    double getSampleRate() override;
    // As setBlockSize.
    tresult setSampleRate(double rate) override;

    // The device, made over this manager, joins the open ones with the caller's reference; the
    // first open one streams. Control thread.
    void addOpenDevice(Device* device);

    // DeviceHost
    // A buffer of a device that left the open ones (closed, held after its stop failed, removed,
    // or reported removed when its start or change did not answer in time, which may run its
    // stream late) leaves the engine alone, and plays the silence its outputs were cleared to.
    // So does one that begins while a callback of such a device that was inside when it left is
    // still inside (the device switched to, say): the engine is not run by two callbacks at once.
    void runProcessor(Device& caller, int64_t systemTimeNs, int64_t samplePosition) override;
    void blockSizeChanged() override { send("blockSizeChanged"); }
    // Reports the device removed, and from then on looks for its hardware to come back (see
    // watchArrivals).
    void deviceRemoved(IVelkorDevice* device) override;

    // How often the removed devices are asked whether their hardware is back.
    static constexpr std::chrono::milliseconds kArrivalInterval{500};

    // How many of the watchdog's looks found the streaming device without a call for the stall
    // limit and let it be only because it was starting (see CallbackWatch), since the manager
    // was made. Any thread.
    int64_t countStartGraces() const { return startGraces_.load(std::memory_order_relaxed); }
    // How many of those looks found a device that had called back without a call since the last
    // look, short of the stall limit, and let it be (see CallbackWatch). Any thread.
    int64_t countPauses() const { return pauses_.load(std::memory_order_relaxed); }

protected:
    ~DeviceManager() override { terminate(); }

private:
    struct Driver
    {
        std::string name;
        std::u16string title;
        int api; // an RtAudio::Api, or -1 for the null device
    };

    const Driver* findDriver(const char* name);
    const Driver* driverAt(int32_t index);
    // Lists each back end that had no device when initialize asked and has one now, after the
    // drivers listed; answers whether one came. Any thread but a callback; not under the control
    // lock.
    bool listArrivedBackEnds();
    // Asks the drivers' back ends at once whether they have a device, waiting one answer limit
    // in all: for each, in order, true when it answered that it has. One that does not answer
    // in time counts as without a device, and is asked nothing more until its answer came (see
    // BackEndCalls). Not under a lock.
    std::vector<bool> askForDevices(const std::vector<Driver>& drivers);
    Device* findOpen(IVelkorDevice* device);
    template <class Unchanged, class Accepted, class Change>
    tresult reconfigure(Unchanged unchanged, Accepted accepted, Change change);
    // Under the control lock or the list lock.
    Device* streamingDevice() const { return devices_.empty() ? nullptr : devices_.front(); }
    void send(const char* id, int64_t index = -1, IVelkorDevice* device = nullptr);
    // False when the system refuses the watchdog's thread: nothing watches then. On the
    // watchdog's own thread (a listener told of its message restarts streaming) no thread starts:
    // the watchdog watches the new stream once the listener returned; there, when another thread
    // asked it to end, true only when that thread replaces it (a start, which watches the stream
    // then).
    bool startWatchdog(int64_t countAtStart, int64_t errorsAtStart, int64_t failuresAtStart, CallbackWatch::From from);
    // After a stop of the device that failed, whose stream therefore still runs: the watchdog
    // watches it from its counts now. Takes the control lock held and gives it up.
    void watchOn(std::unique_lock<std::mutex>& control, Device& device);
    // After a start of the streaming device that failed: stops it, bounded also when its back end
    // does not answer (see stopAnswering), outside the control lock, counting it as streaming
    // meanwhile (stopping_), and watches a stream that runs on.
    // Takes the control lock held and answers with it held, unless the watchdog was started.
    // False when the stream runs on.
    bool stopFailedStart(std::unique_lock<std::mutex>& control, Device& device);
    // Ends the watchdog's thread and joins it; any control thread, also two at once (see
    // watchJoin_). Not under the control lock. On the watchdog's own thread it only ends the
    // watching: the thread ends once the listener it tells returned.
    void stopWatchdog();
    // What stopWatchdog and startWatchdog do under the join lock; replacing: startWatchdog's.
    void endWatchdog(bool replacing);
    // Whether the caller is this manager's watchdog thread (a listener it tells calls back).
    bool onWatchdogThread() const;
    // What the watchdog watches from: the device's counts read before its start, or after a
    // failed stop, and which of the two.
    struct WatchFrom
    {
        int64_t count;
        int64_t errors;
        int64_t failures;
        CallbackWatch::From from;
    };
    // What a watch ended with, to be told with no lock held.
    enum class WatchEnd
    {
        kNothing,
        kStopped,
        kGivenUp
    };
    // The watchdog's thread: watches, tells how each watch ended, and watches again when the
    // listener told restarted streaming.
    void watch(WatchFrom from);
    // One watch of the streaming device; answers with neither the watch lock nor the control
    // lock held. given: the device given up (kGivenUp).
    WatchEnd watchStream(const WatchFrom& from, Device*& given);
    // A stop of the device within the limit whose back end may no longer answer (a sound server
    // that hangs): made on a call of its own (see BackEndCalls), which holds the device. False
    // also when the stop has not returned within its limit and the answer limit, or while the
    // back end's answer to an earlier call is owed: the stream counts as running on, and a stop
    // that returns late releases its hold. Used by the watchdog, a stop, a close and a failed
    // start.
    bool stopAnswering(Device& device, std::chrono::milliseconds limit);
    // A call of the device's back end begun on a thread of its own that holds the device (see
    // BackEndCalls): answer is what ask answered once the call returned. late runs with the
    // device on the call's thread when the call returns after its caller stopped waiting.
    template <class Answer>
    struct HeldCall
    {
        BackEndCalls::Pending call;
        std::shared_ptr<std::atomic<Answer>> answer;
    };
    template <class Ask>
    HeldCall<std::invoke_result_t<Ask, Device&>> beginHolding(Device& device, Ask ask,
                                                              std::function<void(Device&)> late = {});
    // The same, made in turns (BackEndCalls::beginInTurns): each turn asks again and stores its
    // answer.
    template <class Ask>
    HeldCall<std::invoke_result_t<Ask, Device&>> beginHoldingInTurns(Device& device, Ask ask);
    // The call of the ask, holding the device, which stores what ask answered.
    template <class Answer>
    struct HeldAsk
    {
        std::function<void()> call;
        std::shared_ptr<Device> held;
        std::shared_ptr<std::atomic<Answer>> answer;
    };
    template <class Ask>
    static HeldAsk<std::invoke_result_t<Ask, Device&>> holding(Device& device, Ask ask);
    // What ask answers of the device on such a call, waiting the answer limit and beyondLimit;
    // false when it did not answer in time.
    template <class Ask>
    bool askAnswering(Device& device, Ask ask, std::chrono::steady_clock::duration beyondLimit);
    // A start or a change of the streaming device, under the control lock, on a call that holds
    // it. One its back end does not answer in time fails the device: it is reported removed (the
    // control lock, held, is given up for it), so that the front end asks the user and no later
    // call waits on it; a start or change that returns late then gives the device up and, on the
    // call's thread, stops within one stop's limit a stream a callback was inside of then. None
    // when it did not answer in time.
    template <class Ask>
    std::optional<bool> askOrFail(std::unique_lock<std::mutex>& control, Device& device, Ask ask);
    // Reports the device removed (deviceRemoved) outside the control lock, which it takes held
    // and gives up.
    void reportRemoved(std::unique_lock<std::mutex>& control, Device& device);
    // Under the control lock, once the watchdog has ended: stops the streaming device within
    // what is left until the deadline, or answers true at once when the watchdog's stop ended
    // its stream (see stoppedByWatchdog_).
    bool stopStreaming(Device& device, std::chrono::steady_clock::time_point end);
    // Under the control lock, after a stop of the streaming device that succeeded: a release of
    // the hardware whose own stop failed is completed by it.
    void noteStopped();
    // Keeps a device that left the open ones but whose stop failed (a callback stays inside it,
    // or its stream runs on): freed then, the callback would go on in freed memory and call this
    // manager. Its callbacks reach the engine no more. It holds a reference to the manager until
    // a stop in an open, a close or terminate succeeds; one that never does keeps both (the front
    // end calls terminate before its last release: from the destructor nothing keeps the
    // manager). Not under the control lock.
    void holdDevice(Device* device);
    // Tries once to stop the held devices again and frees those that stop, and tries to stop
    // the removed ones, which may owe their stream's close; no try waits for a callback inside a
    // device, and all wait one answer limit together for back ends that do not answer, so an
    // open or close returns promptly however many are stuck. Answers how many it freed. Not
    // under the control lock.
    int32_t freeHeldThatStop();
    // Tries the devices in turns, without waiting for a callback inside one, and releases those
    // that stop; one a callback is inside, or whose back end did not answer the try (see
    // answeredTries), is tried again until the deadline has passed, one whose stream did not
    // stop with none inside is not. A device's tries are the turns of one call, on one thread
    // that waits between them; one whose try did not answer is tried again on a call begun anew.
    // Answers those that did not stop.
    std::vector<Device*> stopInTurns(std::vector<Device*> devices, std::chrono::steady_clock::time_point end);
    // Begins a try to stop each device (Device::tryStop) on a call that holds it, all at once,
    // made in turns: a try again is a turn of the same call.
    std::vector<HeldCall<Device::TryStop>> beginTries(const std::vector<Device*>& devices);
    // Waits for the tries until the deadline: for each, in order, what it met; kCallbackInside
    // for one its back end did not answer in time or whose answer to an earlier call is owed,
    // which may still be under way (the device must not be freed).
    std::vector<Device::TryStop> answeredTries(std::vector<HeldCall<Device::TryStop>>& tries,
                                               std::chrono::steady_clock::time_point deadline);
    // As a device leaves the open ones, under the list lock: none of its buffers that begins
    // from now on runs the engine, and none of any device's while one of its is still inside
    // (see runProcessor). Once for each device.
    void leaveEngine(Device& device);
    // The device that left has no call inside any more: the other devices' buffers may run the
    // engine again. Any thread.
    void endLeave(Device& device);
    // Gives up the references of this manager that as many freed held devices kept; called last,
    // since one may be the manager's last.
    void releaseHeldReferences(int32_t count);
    // Starts the thread of watchArrivals unless it runs; any thread but a callback. Once
    // stopArrivalWatch ended the watch on that thread, while the thread is still in its loop, it
    // watches on, whichever thread starts the watch.
    void startArrivalWatch();
    // Ends that thread and joins it, which waits the answer limit at most for an ask under way
    // that its back end does not answer. On that thread (a listener it tells ends the manager)
    // it only ends the watch. The last release must not come on it: nothing would join it.
    void stopArrivalWatch();
    // The arrivals' thread: every kArrivalInterval, each removed device whose return was not told
    // yet is asked whether its hardware is back (within the answer limit, see askAnswering);
    // "registeredDeviceArrived" tells of those that are, once for each, so that the front end
    // opens its driver again. The back ends that had no device are asked again as well
    // (listArrivedBackEnds).
    void watchArrivals();
    // As watchArrivals leaves its loop, under arrivalLock_.
    void endArrivalLooks();

    BackEndProbe probe_;
    BackEndOpen open_;
    BackEndCalls calls_;
    // A deque: the texts of a driver stay where they are as later ones are listed. Under
    // driversLock_, as unlisted_, the back ends built in that had no device when last asked.
    std::deque<Driver> drivers_;
    std::vector<Driver> unlisted_;
    std::mutex driversLock_;
    std::vector<Device*> devices_;
    // Taken inside the control lock by every change of devices_, and alone by the getters of the
    // streaming device (its block size and rate, whether it runs) and of the open devices: they
    // answer from what the manager holds while a start or a change holds the control lock for
    // its call to the back end. Never held across a wait.
    std::mutex listLock_;
    std::vector<Device*> removed_;
    // The devices kept by holdDevice.
    std::vector<Device*> held_;
    std::mutex control_;
    std::mutex watchLock_;
    std::condition_variable watchWake_;
    std::thread watchdog_;
    // Held while the watchdog's thread is ended and joined, and while one is started in its
    // place: only one thread joins it, and the thread object changes under this lock only. Taken
    // before watchLock_; never by the watchdog's thread.
    std::mutex watchJoin_;
    bool watching_ = false;
    // Under watchLock_: a control thread asked the watchdog to end (set by endWatchdog until
    // the next thread starts), and the watch a listener on the watchdog's thread asked for.
    bool endAsked_ = false;
    std::optional<WatchFrom> restart_;
    // Under watchLock_: the thread that asked the end starts a watchdog in its place.
    bool replaceAsked_ = false;
    // The streaming device while the watchdog or a failed start stops it outside the control
    // lock; written under that lock.
    std::atomic<Device*> stopping_{nullptr};
    // The device whose stream the watchdog's stop ended, while no start of it came since; under
    // the control lock. Only the streaming device is ever started: the device's stream stays
    // ended. A start of another device (the next one, once this one was closed during the stop)
    // leaves the mark. A close of the device takes the mark (the device may then be freed), and
    // the end clears it; a device removed meanwhile lives until the end.
    const Device* stoppedByWatchdog_ = nullptr;
    bool released_ = false;
    // A release of the hardware was asked and its stop failed: the next stop that succeeds gives
    // the hardware up. Under the control lock.
    bool releaseAsked_ = false;
    // Whether taking the hardware back starts streaming again. Under the control lock, as released_.
    bool resumeOnReacquire_ = false;
    bool boost_ = false;
    int32_t callbackProcessor_ = -1;
    std::atomic<IVelkorProcessor*> processor_{nullptr};
    // How long setting a processor waits for the calls that may have taken the old one.
    static constexpr int32_t kClearLimitMs = 5000;
    // The buffers a stream may run since its start for a failure to count as one at its start:
    // the ring of periods a back end fills before the hardware plays. The second such failure in
    // a row (no buffer ran between) reports the device removed, not stopped: restarted, it would
    // fail again for ever.
    static constexpr int64_t kFirstBuffers = 8;
    // How often a bounded stop of the held devices tries them again.
    static constexpr int32_t kHeldRetryMs = 10;
    // Callbacks that began and that ended running the processor.
    std::atomic<uint64_t> callsBegun_{0};
    std::atomic<uint64_t> callsEnded_{0};
    // The devices that left the open ones while a call of theirs was inside (or may have been):
    // no buffer runs the processor until none is left.
    std::atomic<int32_t> leftInside_{0};
    std::atomic<IVelkorMessageReceiver*> receiver_{nullptr};
    std::atomic<int64_t> startGraces_{0};
    std::atomic<int64_t> pauses_{0};
    std::mutex arrivalLock_;
    std::condition_variable arrivalWake_;
    // Under arrivalLock_.
    bool watchingArrivals_ = false;
    std::thread arrivals_;
    // Whether arrivals_ is still in its loop, though the watch may have ended there.
    bool arrivalsLooking_ = false;
};

} // namespace vorn::velkormodule
