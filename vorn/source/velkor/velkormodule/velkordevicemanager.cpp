// The device manager of the audio driver component: the drivers, the open devices, streaming and
// its watchdog.
#include "velkor/velkormodule/velkordevicemanager.h"

#include "base/startthread.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace vorn::velkormodule {

namespace {

// ALSA's library reports every device it cannot open on the error output, which probing a
// machine without sound hardware always does; what matters reaches the drivers as errors.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

bool pulseServerRunning()
{
    if (std::getenv("PULSE_SERVER"))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return false;
    struct stat info{};
    return stat((std::string(runtime) + "/pulse/native").c_str(), &info) == 0;
}

// The back ends with at least one device. PulseAudio always reports one device, so it counts
// only while its server runs.
bool backEndHasDevice(RtAudio::Api api)
{
    if (api == RtAudio::LINUX_PULSE && !pulseServerRunning())
        return false;
    try {
        RtAudio audio(api);
        audio.showWarnings(false);
        return audio.getDeviceCount() > 0;
    } catch (const RtAudioError&) {
        return false;
    }
}

// The reason an open gives when its back end did not answer within the limit.
constexpr const char* kNoAnswer = "The driver does not answer.";

void copyError(char* error, int32_t size, const std::string& text)
{
    if (error && size > 0)
        std::snprintf(error, static_cast<size_t>(size), "%s", text.c_str());
}

} // namespace

tresult DeviceManager::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (sameId(iid, kFUnknownId) || sameId(iid, kIVelkorDeviceManagerId)) {
        addRef();
        *obj = static_cast<IVelkorDeviceManager*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

DeviceManager::DeviceManager(BackEndProbe probe, BackEndOpen open, std::chrono::milliseconds answerLimit)
    : probe_(probe ? std::move(probe) : [](int api) { return backEndHasDevice(static_cast<RtAudio::Api>(api)); }),
      open_(open ? std::move(open)
                 : [](DeviceHost& host, const std::string& driverName, int api, std::string& error) {
                       return RtDevice::open(host, driverName, api, error);
                   }),
      calls_(answerLimit)
{
}

tresult DeviceManager::initialize(FUnknown*)
{
    snd_lib_error_set_handler(&ignoreAlsaMessage);
    const std::pair<RtAudio::Api, const char*> backEnds[] = {
        {RtAudio::LINUX_ALSA, "ALSA"}, {RtAudio::LINUX_PULSE, "PulseAudio"}, {RtAudio::UNIX_JACK, "JACK"}};
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<Driver> asked;
    for (const auto& [api, name] : backEnds)
        if (std::find(compiled.begin(), compiled.end(), api) != compiled.end())
            asked.push_back({name, std::u16string(name, name + std::strlen(name)), api});
    const std::vector<bool> present = askForDevices(asked);
    std::deque<Driver> drivers;
    std::vector<Driver> unlisted;
    for (size_t i = 0; i < asked.size(); ++i) {
        if (present[i])
            drivers.push_back(std::move(asked[i]));
        else
            unlisted.push_back(std::move(asked[i]));
    }
    const std::string null = kVelkorNullDriverName;
    drivers.push_back({null, std::u16string(null.begin(), null.end()), -1});
    std::lock_guard<std::mutex> lock(driversLock_);
    drivers_.swap(drivers);
    unlisted_.swap(unlisted);
    return kResultOk;
}

std::vector<bool> DeviceManager::askForDevices(const std::vector<Driver>& drivers)
{
    // All at once, within one limit: the start waits no longer for three servers that do not
    // answer than for one.
    std::vector<std::shared_ptr<std::atomic<bool>>> answers;
    std::vector<BackEndCalls::Pending> asks;
    answers.reserve(drivers.size());
    asks.reserve(drivers.size());
    for (const Driver& driver : drivers) {
        auto has = std::make_shared<std::atomic<bool>>(false);
        answers.push_back(has);
        asks.push_back(calls_.begin(driver.api, [probe = probe_, api = driver.api, has] { has->store(probe(api)); }));
    }
    const auto deadline = calls_.deadline();
    std::vector<bool> present;
    for (size_t i = 0; i < asks.size(); ++i)
        present.push_back(calls_.answered(asks[i], deadline) && answers[i]->load());
    return present;
}

bool DeviceManager::listArrivedBackEnds()
{
    std::vector<Driver> asked;
    {
        std::lock_guard<std::mutex> lock(driversLock_);
        asked = unlisted_;
    }
    // Asked without the lock: a back end may take a while to list its devices.
    const std::vector<bool> present = askForDevices(asked);
    std::vector<int> arrived;
    for (size_t i = 0; i < asked.size(); ++i)
        if (present[i])
            arrived.push_back(asked[i].api);
    if (arrived.empty())
        return false;
    std::lock_guard<std::mutex> lock(driversLock_);
    for (int api : arrived) {
        const auto found = std::find_if(unlisted_.begin(), unlisted_.end(),
                                        [api](const Driver& driver) { return driver.api == api; });
        if (found == unlisted_.end())
            continue;
        drivers_.push_back(*found);
        unlisted_.erase(found);
    }
    return true;
}

int32_t DeviceManager::countDrivers()
{
    listArrivedBackEnds();
    std::lock_guard<std::mutex> lock(driversLock_);
    return static_cast<int32_t>(drivers_.size());
}

const DeviceManager::Driver* DeviceManager::driverAt(int32_t index)
{
    std::lock_guard<std::mutex> lock(driversLock_);
    return index >= 0 && size_t(index) < drivers_.size() ? &drivers_[size_t(index)] : nullptr;
}

tresult DeviceManager::terminate()
{
    // The watchdog holds the streaming device between its checks: it ends before the release.
    // A stop of its own under way counts in the end's one limit.
    const auto end = std::chrono::steady_clock::now() + Device::kLeaveLimit;
    stopWatchdog();
    stopArrivalWatch();
    std::vector<Device*> ending;
    std::vector<Device*> held;
    {
        std::lock_guard<std::mutex> lock(control_);
        resumeOnReacquire_ = false;
        stoppedByWatchdog_ = nullptr;
        {
            std::lock_guard<std::mutex> list(listLock_);
            ending.swap(devices_);
            for (Device* device : ending)
                leaveEngine(*device);
        }
        ending.insert(ending.end(), removed_.begin(), removed_.end());
        removed_.clear();
        held.swap(held_);
    }
    // Each stream is asked to stop first, with no wait for a callback inside nor for another
    // call to the device (an unplug's stop, say): no callback that begins reaches the engine. At
    // quit the module may be unloaded once this returns: a callback that leaves soon is waited
    // for, the open, removed and held devices' all together at most one stop's wait. A device
    // one stays in is kept (see holdDevice); the held ones kept stay held.
    // Asked on calls that hold the devices, all at once: a back end that does not answer holds
    // the end up only until its limit, and its device is kept, its call holding it. The asks get
    // the answer limit whatever is left of the end's: made once a watchdog's stop took all of
    // that, they would get no wait, and the device of a back end that answers would be kept.
    std::vector<HeldCall<bool>> asks;
    for (Device* device : ending) {
        asks.push_back(beginHolding(*device, [](Device& asked) {
            asked.askStop();
            return true;
        }));
    }
    const auto asked = calls_.deadline();
    for (HeldCall<bool>& ask : asks)
        calls_.answered(ask.call, asked);
    std::vector<Device*> all = held;
    all.insert(all.end(), ending.begin(), ending.end());
    int32_t freed = static_cast<int32_t>(held.size());
    for (Device* device : stopInTurns(all, end)) {
        if (std::find(held.begin(), held.end(), device) == held.end()) {
            holdDevice(device);
            continue;
        }
        --freed;
        std::lock_guard<std::mutex> lock(control_);
        held_.push_back(device);
    }
    releaseHeldReferences(freed);
    return kResultOk;
}

std::vector<Device*> DeviceManager::stopInTurns(std::vector<Device*> devices, std::chrono::steady_clock::time_point end)
{
    std::vector<Device*> kept;
    // Each device's tries take turns on the one call begun here, whose thread waits between them.
    std::vector<HeldCall<Device::TryStop>> tries = beginTries(devices);
    for (;;) {
        const std::vector<Device::TryStop> tried = answeredTries(tries, calls_.deadline());
        std::vector<Device*> again;
        std::vector<HeldCall<Device::TryStop>> turns;
        std::vector<std::pair<Device*, Device::TryStop>> done;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (tried[i] == Device::TryStop::kCallbackInside) {
                again.push_back(devices[i]);
                turns.push_back(std::move(tries[i]));
            } else {
                done.emplace_back(devices[i], tried[i]);
            }
        }
        // The calls of the devices done end before a device is freed here.
        tries.swap(turns);
        turns.clear();
        for (const auto& [device, outcome] : done) {
            if (outcome == Device::TryStop::kStopped)
                device->release();
            else
                kept.push_back(device);
        }
        devices.swap(again);
        if (devices.empty() || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kHeldRetryMs));
        for (HeldCall<Device::TryStop>& one : tries)
            calls_.again(one.call);
    }
    kept.insert(kept.end(), devices.begin(), devices.end());
    return kept;
}

std::vector<DeviceManager::HeldCall<Device::TryStop>> DeviceManager::beginTries(const std::vector<Device*>& devices)
{
    std::vector<HeldCall<Device::TryStop>> tries;
    tries.reserve(devices.size());
    for (Device* device : devices)
        tries.push_back(beginHoldingInTurns(*device, [](Device& tried) { return tried.tryStop(); }));
    return tries;
}

std::vector<Device::TryStop> DeviceManager::answeredTries(std::vector<HeldCall<Device::TryStop>>& tries,
                                                          std::chrono::steady_clock::time_point deadline)
{
    std::vector<Device::TryStop> tried;
    tried.reserve(tries.size());
    for (HeldCall<Device::TryStop>& one : tries)
        tried.push_back(calls_.answered(one.call, deadline) ? one.answer->load() : Device::TryStop::kCallbackInside);
    return tried;
}

int32_t DeviceManager::freeHeldThatStop()
{
    std::vector<Device*> held;
    std::vector<Device*> removed;
    {
        std::lock_guard<std::mutex> lock(control_);
        held.swap(held_);
        // Held until their tries hold them: the end may release them meanwhile.
        removed = removed_;
        for (Device* device : removed)
            device->addRef();
    }
    // A removed device stays alive until the end; its stop closes a stream its start left open
    // under a callback. Its try is waited for with those of the held devices.
    std::vector<HeldCall<Device::TryStop>> removedTries = beginTries(removed);
    const auto asked = calls_.deadline();
    for (Device* device : removed)
        device->release();
    const std::vector<Device*> kept = stopInTurns(held, std::chrono::steady_clock::now());
    answeredTries(removedTries, asked);
    std::lock_guard<std::mutex> lock(control_);
    held_.insert(held_.end(), kept.begin(), kept.end());
    return static_cast<int32_t>(held.size() - kept.size());
}

void DeviceManager::releaseHeldReferences(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        release();
}

void DeviceManager::holdDevice(Device* device)
{
    addRef();
    std::lock_guard<std::mutex> lock(control_);
    held_.push_back(device);
}

tresult DeviceManager::start()
{
    int64_t countAtStart = 0;
    int64_t errorsAtStart = 0;
    int64_t failuresAtStart = 0;
    {
        std::unique_lock<std::mutex> lock(control_);
        Device* device = streamingDevice();
        // The watchdog's stop of it ends with "velkorStopped" when it succeeds.
        if (!device || device == stopping_)
            return kResultFalse;
        if (released_) {
            // Refused while the hardware is given up; it streams once taken back.
            resumeOnReacquire_ = true;
            return kResultFalse;
        }
        countAtStart = device->countCallbacks();
        errorsAtStart = device->countStreamErrors();
        failuresAtStart = device->countFailedTransfers();
        // Only the mark of this device: that of a device closed meanwhile is the close's to take,
        // which else would ask that stopped device again.
        if (stoppedByWatchdog_ == device)
            stoppedByWatchdog_ = nullptr;
        const std::optional<bool> started = askOrFail(lock, *device, [](Device& asked) { return asked.start(); });
        if (!started)
            return kResultFalse;
        if (!*started && !device->isRemoved()) {
            if (device->mayRunAfterFailedStart())
                stopFailedStart(lock, *device);
            return kResultFalse;
        }
        // The start found the device gone (unplugged).
        if (device->isRemoved()) {
            reportRemoved(lock, *device);
            return kResultFalse;
        }
    }
    if (startWatchdog(countAtStart, errorsAtStart, failuresAtStart, CallbackWatch::From::kStart))
        return kResultOk;
    // A stream that nothing watches would stall unnoticed: the start fails and stops it. A stream
    // whose stop failed as well runs on, watched where a thread can be had now: the start answers
    // that it runs.
    std::unique_lock<std::mutex> lock(control_);
    Device* device = streamingDevice();
    if (device && device != stopping_ && device->isRunning() && !stopFailedStart(lock, *device))
        return kResultOk;
    return kResultFalse;
}

bool DeviceManager::stopFailedStart(std::unique_lock<std::mutex>& control, Device& device)
{
    // The stop waits for a callback that may be inside the engine: not under the control lock,
    // which every query of the manager takes. Meanwhile the device counts as streaming and a
    // start is refused, as under the watchdog's stop. Held for the stop: a close on another
    // thread may release it meanwhile.
    device.addRef();
    stopping_ = &device;
    control.unlock();
    const bool stopped = stopAnswering(device, Device::kLeaveLimit);
    control.lock();
    stopping_ = nullptr;
    // A stream that runs on is watched, as after a failed stop.
    const bool runsOn = !stopped && &device == streamingDevice() && device.isRunning();
    if (runsOn)
        watchOn(control, device);
    device.release();
    return !runsOn;
}

tresult DeviceManager::stop(bool)
{
    // A stop of the watchdog's under way counts in the one limit.
    const auto end = std::chrono::steady_clock::now() + Device::kLeaveLimit;
    stopWatchdog();
    std::unique_lock<std::mutex> lock(control_);
    resumeOnReacquire_ = false;
    Device* device = streamingDevice();
    if (!device)
        return kResultOk;
    if (stopStreaming(*device, end)) {
        noteStopped();
        return kResultOk;
    }
    watchOn(lock, *device);
    return kResultFalse;
}

bool DeviceManager::stopStreaming(Device& device, std::chrono::steady_clock::time_point end)
{
    // Asked again with what is left of the limit, which may be nothing, a stopped device could
    // fail only because another thread's brief call to it holds its lock.
    return stoppedByWatchdog_ == &device || stopAnswering(device, leftUntil(end));
}

void DeviceManager::noteStopped()
{
    if (!releaseAsked_)
        return;
    releaseAsked_ = false;
    released_ = true;
}

bool DeviceManager::isRunning()
{
    std::lock_guard<std::mutex> list(listLock_);
    Device* device = streamingDevice();
    return device && (device == stopping_ || device->isRunning());
}

tresult DeviceManager::releaseHardware(bool release)
{
    if (release) {
        bool resume = false;
        {
            // Asked before the stop: when it fails, the stream goes on and keeps the hardware
            // until a stop succeeds, the watchdog's too, which completes the release (see
            // noteStopped).
            std::lock_guard<std::mutex> lock(control_);
            resume = resumeOnReacquire_;
            releaseAsked_ = true;
        }
        resume = resume || isRunning();
        const tresult stopped = stop(true);
        std::lock_guard<std::mutex> lock(control_);
        if (stopped != kResultOk)
            return stopped;
        releaseAsked_ = false;
        resumeOnReacquire_ = resume;
        released_ = true;
        return kResultOk;
    }
    bool resume = false;
    {
        std::lock_guard<std::mutex> lock(control_);
        resume = released_ && resumeOnReacquire_;
        released_ = false;
        releaseAsked_ = false;
        resumeOnReacquire_ = false;
    }
    return resume ? start() : kResultOk;
}

const char16_t* DeviceManager::getDriverTitle(int32_t index)
{
    const Driver* driver = driverAt(index);
    return driver ? driver->title.c_str() : nullptr;
}

const char* DeviceManager::getDriverName(int32_t index)
{
    const Driver* driver = driverAt(index);
    return driver ? driver->name.c_str() : nullptr;
}

IVelkorDevice* DeviceManager::openDevice(const char* driverName, char* error, int32_t errorSize)
{
    const Driver* driver = findDriver(driverName);
    if (!driver && listArrivedBackEnds())
        driver = findDriver(driverName);
    if (!driver) {
        copyError(error, errorSize, std::string("No driver is named \"") + (driverName ? driverName : "") + "\".");
        return nullptr;
    }
    releaseHeldReferences(freeHeldThatStop());
    Device* device = nullptr;
    if (driver->api < 0) {
        device = new NullDevice(*this);
    } else {
        // The device made late is released on the open's thread; the open and that release
        // only keep the host's address in the device, which calls nothing of it before a start.
        struct Opening
        {
            RtDevice* device = nullptr;
            std::string reason;
        };
        auto opening = std::make_shared<Opening>();
        const bool answered = calls_.call(
            driver->api,
            [opening, open = open_, host = static_cast<DeviceHost*>(this), name = driver->name, api = driver->api] {
                opening->device = open(*host, name, api, opening->reason);
            },
            [opening] {
                if (opening->device)
                    opening->device->release();
            });
        if (!answered) {
            copyError(error, errorSize, kNoAnswer);
            return nullptr;
        }
        device = opening->device;
        if (!device) {
            copyError(error, errorSize, opening->reason);
            return nullptr;
        }
    }
    addOpenDevice(device);
    return device;
}

void DeviceManager::addOpenDevice(Device* device)
{
    std::lock_guard<std::mutex> lock(control_);
    std::lock_guard<std::mutex> list(listLock_);
    devices_.push_back(device);
}

// The device leaves the open ones under one hold of the lock, so an unplug on another thread
// either moved it out before (the close answers kInvalidArgument) or finds it gone. Stopped and
// released after the lock: its stop waits for a callback that may be inside the engine, and
// nothing else reaches it once it is out of the list. A device whose stop failed is kept, not
// freed under its callback (see holdDevice).
tresult DeviceManager::closeDevice(IVelkorDevice* device)
{
    // A stop of the device under way, the watchdog's or another control thread's, counts in the
    // close's one limit.
    const auto end = std::chrono::steady_clock::now() + Device::kLeaveLimit;
    Device* open = nullptr;
    bool streaming = false;
    {
        std::lock_guard<std::mutex> lock(control_);
        const auto at = std::find(devices_.begin(), devices_.end(), device);
        if (at == devices_.end())
            return kInvalidArgument;
        open = *at;
        streaming = at == devices_.begin();
        std::lock_guard<std::mutex> list(listLock_);
        devices_.erase(at);
        leaveEngine(*open);
    }
    // The watchdog holds the streaming device between its checks: it ends before the release.
    if (streaming)
        stopWatchdog();
    bool ended = false;
    {
        // The watchdog's stop ended the stream, maybe just before the deadline, and maybe after
        // the device left the open ones: a stop asked again now could fail only because another
        // thread's brief call to the device holds its lock.
        std::lock_guard<std::mutex> lock(control_);
        ended = stoppedByWatchdog_ == open;
        if (ended)
            stoppedByWatchdog_ = nullptr;
    }
    releaseHeldReferences(freeHeldThatStop());
    if (ended || stopAnswering(*open, leftUntil(end)))
        open->release();
    else
        holdDevice(open);
    return kResultOk;
}

IVelkorDevice* DeviceManager::getOpenDevice(int32_t index)
{
    std::lock_guard<std::mutex> list(listLock_);
    return index >= 0 && index < static_cast<int32_t>(devices_.size()) ? devices_[size_t(index)] : nullptr;
}

tresult DeviceManager::getTime(int64_t* nanoseconds)
{
    if (!nanoseconds)
        return kInvalidArgument;
    *nanoseconds = nowNs();
    return kResultOk;
}

tresult DeviceManager::setProcessor(IVelkorProcessor* processor)
{
    processor_.store(processor);
    // The calls begun so far may have taken the old processor, those that begin later take the
    // new one. A call that does not end within the limit answers false: the caller keeps alive
    // what it runs, and no caller waits on a call that never returns.
    const uint64_t begun = callsBegun_.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClearLimitMs);
    while (callsEnded_.load() < begun) {
        if (std::chrono::steady_clock::now() >= end)
            return kResultFalse;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return kResultOk;
}

tresult DeviceManager::setAudioBoost(bool on)
{
    boost_ = on;
    return kResultOk;
}

tresult DeviceManager::setCallbackProcessor(int32_t processorIndex)
{
    callbackProcessor_ = processorIndex;
    return kResultOk;
}

tresult DeviceManager::setMessageReceiver(IVelkorMessageReceiver* receiver)
{
    receiver_.store(receiver);
    return kResultOk;
}

int32_t DeviceManager::getBlockSize()
{
    std::lock_guard<std::mutex> list(listLock_);
    Device* device = streamingDevice();
    return device ? device->getBlockSize() : 0;
}

tresult DeviceManager::setBlockSize(int32_t frames)
{
    return reconfigure([frames](Device& device) { return device.getBlockSize() == frames; },
                       [frames](Device& device) { return device.supportsBlockSize(frames); },
                       [frames](Device& device) { return device.setBlockSize(frames); });
}

bool DeviceManager::supportsSampleRate(double rate)
{
    std::lock_guard<std::mutex> list(listLock_);
    Device* device = streamingDevice();
    return device && device->supportsSampleRate(rate);
}

double DeviceManager::getSampleRate()
{
    std::lock_guard<std::mutex> list(listLock_);
    Device* device = streamingDevice();
    return device ? device->getSampleRate() : 0.0;
}

tresult DeviceManager::setSampleRate(double rate)
{
    return reconfigure([rate](Device& device) { return device.getSampleRate() == rate; },
                       [rate](Device& device) { return device.supportsSampleRate(rate); },
                       [rate](Device& device) { return device.setSampleRate(rate); });
}

void DeviceManager::runProcessor(Device& caller, int64_t systemTimeNs, int64_t samplePosition)
{
    // Counted inside before anything is looked at: a leave that then looks at the count either
    // sees this call inside and waits for it, or this call sees the leave. The callback thread
    // may not wait: the engine, called once per buffer from one callback thread, is left to a
    // call that is still inside, of a device that left the open ones.
    caller.engineCalls.fetch_add(1);
    if (!caller.leftEngine.load() && leftInside_.load() <= 0) {
        callsBegun_.fetch_add(1);
        if (IVelkorProcessor* processor = processor_.load())
            processor->process(systemTimeNs, samplePosition);
        callsEnded_.fetch_add(1);
    }
    if (caller.engineCalls.fetch_sub(1) == 1 && caller.leftEngine.load())
        endLeave(caller);
}

void DeviceManager::leaveEngine(Device& device)
{
    if (device.leftEngine.exchange(true))
        return;
    // Counted before it is owed, so that a last call ending it between the two never takes the
    // count below zero, where another device that left and is still inside would go unseen.
    leftInside_.fetch_add(1);
    device.leaveOwed.store(true);
    // Its last call may have left before the leave was owed: none ends it then.
    if (device.engineCalls.load() == 0)
        endLeave(device);
}

void DeviceManager::endLeave(Device& device)
{
    // Taken once, by the leave or by the device's last call inside, whichever comes last.
    if (device.leaveOwed.exchange(false))
        leftInside_.fetch_sub(1);
}

void DeviceManager::deviceRemoved(IVelkorDevice* device)
{
    int64_t index = -1;
    {
        std::lock_guard<std::mutex> lock(control_);
        for (size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i] == device) {
                index = static_cast<int64_t>(i);
                // The device object stays alive (the front end still names it) until exit.
                removed_.push_back(devices_[i]);
                std::lock_guard<std::mutex> list(listLock_);
                leaveEngine(*devices_[i]);
                devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    // A device closed before is no longer the front end's: its pointer is not passed on.
    if (index >= 0) {
        send("deviceWasRemoved", index, device);
        startArrivalWatch();
    }
}

void DeviceManager::startArrivalWatch()
{
    std::lock_guard<std::mutex> lock(arrivalLock_);
    if (watchingArrivals_)
        return;
    // A listener the thread tells ended the watch there, and a device was removed since, there
    // or on another thread: the thread watches on once the listener has returned. It is not
    // joined while the listener runs, which may wait for the caller.
    if (arrivalsLooking_) {
        watchingArrivals_ = true;
        return;
    }
    // A thread that ended for want of devices to watch is joined before another starts.
    if (arrivals_.joinable())
        arrivals_.join();
    watchingArrivals_ = startThread(arrivals_, [this] { watchArrivals(); });
    arrivalsLooking_ = watchingArrivals_;
}

void DeviceManager::stopArrivalWatch()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(arrivalLock_);
        watchingArrivals_ = false;
        // A listener the thread tells ends the manager on it: the thread cannot join itself, and
        // ends once the listener has returned; a later end, or a start of the watch, joins it.
        if (arrivals_.get_id() == std::this_thread::get_id())
            return;
        arrivalsLooking_ = false;
        ending = std::move(arrivals_);
    }
    arrivalWake_.notify_all();
    if (ending.joinable())
        ending.join();
}

void DeviceManager::watchArrivals()
{
    std::unique_lock<std::mutex> lock(arrivalLock_);
    while (!arrivalWake_.wait_for(lock, kArrivalInterval, [this] { return !watchingArrivals_; })) {
        lock.unlock();
        std::vector<Device*> waiting;
        {
            std::lock_guard<std::mutex> control(control_);
            for (Device* device : removed_)
                if (!device->arrivalSent)
                    waiting.push_back(device);
        }
        // The removed devices live until the end, which joins this thread first. A back end that
        // does not answer within the answer limit is taken for not back; the end may wait that
        // limit for this thread.
        bool arrived = false;
        for (Device* device : waiting)
            if (askAnswering(*device, [](Device& asked) { return asked.isBack(); }, {})) {
                std::lock_guard<std::mutex> control(control_);
                device->arrivalSent = true;
                arrived = true;
            }
        if (arrived)
            send("registeredDeviceArrived");
        listArrivedBackEnds();
        lock.lock();
        // Ends once every removed device was told of; a device removed after this look starts
        // the watch again (it is added before the start, which waits for this lock).
        std::lock_guard<std::mutex> control(control_);
        if (std::all_of(removed_.begin(), removed_.end(), [](const Device* device) { return device->arrivalSent; })) {
            watchingArrivals_ = false;
            endArrivalLooks();
            return;
        }
    }
    endArrivalLooks();
}

void DeviceManager::endArrivalLooks()
{
    // A thread that an end moved out, joining it, no longer is the one a start would watch on.
    if (arrivals_.get_id() == std::this_thread::get_id())
        arrivalsLooking_ = false;
}

const DeviceManager::Driver* DeviceManager::findDriver(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(driversLock_);
    for (const Driver& driver : drivers_)
        if (driver.name == name)
            return &driver;
    return nullptr;
}

Device* DeviceManager::findOpen(IVelkorDevice* device)
{
    std::lock_guard<std::mutex> lock(control_);
    for (Device* open : devices_)
        if (open == device)
            return open;
    return nullptr;
}

// A change the streaming device takes only while stopped: streaming (and its watchdog) stops
// first, unless the device has the setting already or refuses it (streaming goes on then).
// kResultFalse without a device, when it refuses, or when its streaming does not stop (watched
// on then).
template <class Unchanged, class Accepted, class Change>
tresult DeviceManager::reconfigure(Unchanged unchanged, Accepted accepted, Change change)
{
    // As a stop: a stop of the watchdog's under way counts in the one limit.
    const auto end = std::chrono::steady_clock::now() + Device::kLeaveLimit;
    {
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        if (!device || !accepted(*device))
            return kResultFalse;
        if (unchanged(*device))
            return kResultOk;
    }
    stopWatchdog();
    std::unique_lock<std::mutex> lock(control_);
    Device* device = streamingDevice();
    if (!device)
        return kResultFalse;
    if (!stopStreaming(*device, end)) {
        watchOn(lock, *device);
        return kResultFalse;
    }
    noteStopped();
    const std::optional<bool> changed = askOrFail(lock, *device, change);
    if (!changed || !*changed)
        return kResultFalse;
    // The stream is set up anew for the change: a failure at its next start is the first of a
    // row, whatever the last start met.
    device->failedStartEnd = -1;
    return kResultOk;
}

template <class Ask>
DeviceManager::HeldCall<std::invoke_result_t<Ask, Device&>> DeviceManager::beginHolding(Device& device, Ask ask,
                                                                                       std::function<void(Device&)> late)
{
    HeldAsk<std::invoke_result_t<Ask, Device&>> made = holding(device, ask);
    std::function<void()> lateCall;
    if (late)
        lateCall = [held = made.held, late = std::move(late)] { late(*held); };
    return {calls_.begin(device.backEnd(), std::move(made.call), std::move(lateCall)), made.answer};
}

template <class Ask>
DeviceManager::HeldCall<std::invoke_result_t<Ask, Device&>> DeviceManager::beginHoldingInTurns(Device& device, Ask ask)
{
    HeldAsk<std::invoke_result_t<Ask, Device&>> made = holding(device, ask);
    return {calls_.beginInTurns(device.backEnd(), std::move(made.call)), made.answer};
}

template <class Ask>
DeviceManager::HeldAsk<std::invoke_result_t<Ask, Device&>> DeviceManager::holding(Device& device, Ask ask)
{
    // The call holds the device until it returns, also when that is after its caller's wait:
    // made or not, its function objects end the hold.
    device.addRef();
    const std::shared_ptr<Device> held(&device, [](Device* kept) { kept->release(); });
    // Read only once the call answered.
    auto answer = std::make_shared<std::atomic<std::invoke_result_t<Ask, Device&>>>();
    return {[held, answer, ask] { answer->store(ask(*held)); }, held, answer};
}

template <class Ask>
bool DeviceManager::askAnswering(Device& device, Ask ask, std::chrono::steady_clock::duration beyondLimit)
{
    auto held = beginHolding(device, ask);
    return calls_.answered(held.call, calls_.deadline() + beyondLimit) && held.answer->load();
}

template <class Ask>
std::optional<bool> DeviceManager::askOrFail(std::unique_lock<std::mutex>& control, Device& device, Ask ask)
{
    // The late start or change ran on a device the manager no longer streams: its stream, which
    // would call back into an engine that counts it gone, is closed and never starts again. A
    // callback inside the device keeps the give-up from closing it: the stop, here on the call's
    // thread, closes it once that callback has left, within its limit, so that it does not run
    // on silent until a later open, close or the end.
    auto held = beginHolding(device, ask, [](Device& late) {
        late.giveUp();
        late.stop();
    });
    if (calls_.answered(held.call, calls_.deadline()))
        return held.answer->load();
    reportRemoved(control, device);
    return std::nullopt;
}

void DeviceManager::reportRemoved(std::unique_lock<std::mutex>& control, Device& device)
{
    // Held for the report: a close on another thread may release it once the lock is given up.
    device.addRef();
    control.unlock();
    deviceRemoved(&device);
    device.release();
}

bool DeviceManager::stopAnswering(Device& device, std::chrono::milliseconds limit)
{
    return askAnswering(device, [limit](Device& asked) { return asked.stop(limit); }, limit);
}

void DeviceManager::send(const char* id, int64_t index, IVelkorDevice* device)
{
    if (IVelkorMessageReceiver* receiver = receiver_.load())
        receiver->receiveVelkorMessage(id, index, device);
}

// countAtStart, errorsAtStart and failuresAtStart: the device's callback count, its stream errors
// and the device's failed transfers read before it was started, so that an error between the
// start and the first look counts.
bool DeviceManager::startWatchdog(int64_t countAtStart, int64_t errorsAtStart, int64_t failuresAtStart,
                                  CallbackWatch::From from)
{
    const WatchFrom watched{countAtStart, errorsAtStart, failuresAtStart, from};
    if (onWatchdogThread()) {
        // A control thread that asked the end waits for this thread: it watches nothing more.
        // One that replaces it with a watchdog of its own (a start) watches this stream then.
        std::lock_guard<std::mutex> lock(watchLock_);
        if (endAsked_)
            return replaceAsked_;
        restart_ = watched;
        watching_ = true;
        return true;
    }
    // A stop on another thread meanwhile ends the watchdog before or after, never one started
    // after it asked the end, which it would then wait for as long as that one watches.
    std::lock_guard<std::mutex> join(watchJoin_);
    endWatchdog(true);
    std::lock_guard<std::mutex> lock(watchLock_);
    endAsked_ = false;
    watching_ = startThread(watchdog_, [this, watched] { watch(watched); });
    return watching_;
}

// The counts are read after the failed stop, whose own errors are no news to the watchdog. The
// stream ran before the stop: a stall is one from the first look, with no start's grace. The
// watchdog takes the control lock inside its own: it starts once this one is given up.
void DeviceManager::watchOn(std::unique_lock<std::mutex>& control, Device& device)
{
    const int64_t count = device.countCallbacks();
    const int64_t errors = device.countStreamErrors();
    const int64_t failures = device.countFailedTransfers();
    control.unlock();
    startWatchdog(count, errors, failures, CallbackWatch::From::kRunning);
}

void DeviceManager::stopWatchdog()
{
    if (onWatchdogThread()) {
        // The thread cannot join itself: it ends once the listener it tells returned.
        std::lock_guard<std::mutex> lock(watchLock_);
        watching_ = false;
        restart_.reset();
        return;
    }
    // Two control threads may stop it at once: one joins it, the other waits here until that
    // join is done. The watchdog never takes this lock, and once asked to end it only leaves its
    // wait between checks; the first waits only for a stop of the watchdog's under way, which is
    // bounded by that stop's own limit, or for the listener it tells.
    std::lock_guard<std::mutex> join(watchJoin_);
    endWatchdog(false);
}

void DeviceManager::endWatchdog(bool replacing)
{
    {
        std::lock_guard<std::mutex> lock(watchLock_);
        watching_ = false;
        endAsked_ = true;
        replaceAsked_ = replacing;
        restart_.reset();
    }
    watchWake_.notify_all();
    if (watchdog_.joinable())
        watchdog_.join();
}

namespace {

// The manager whose watchdog runs on this thread.
thread_local const DeviceManager* watchdogOf = nullptr;

} // namespace

bool DeviceManager::onWatchdogThread() const
{
    return watchdogOf == this;
}

// The watchdog's thread: looks every eight buffers (at least 100 ms); a device that made no
// callback for eight buffers or the stall limit, whichever is longer (see CallbackWatch), or
// whose stream reported an error is stopped and "velkorStopped" is sent; late buffers give
// "overloadDetected". A device not yet called back since its start is starting: it is stopped
// only when its first callback has not come within the limit (see CallbackWatch). A stop that
// fails, or that its back end does not answer in time (see stopAnswering), leaves the stream
// running: nothing is sent, and the watchdog watches on, so that the next stall or error stops it
// again. A stream whose own transfers failed within its first buffers since its start, as they
// did at the start before with no buffer run between, fails at every start (a lasting I/O error
// of a device still listed): it is given up and reported removed, so that the front end asks the
// user instead of restarting it for ever. The stream errors are the streaming device's own
// (another device's, a held one's stop say, are not): they stop the stream, they never give it
// up. The decision to stop is taken under the control lock, the stop made outside it. Every
// message is sent with no lock of the manager held, so that a listener may call back into the
// manager on this thread: one that stops streaming ends the watching, one that restarts it
// (start, see startWatchdog) makes this thread watch the new stream.
void DeviceManager::watch(WatchFrom from)
{
    watchdogOf = this;
    for (;;) {
        Device* given = nullptr;
        const WatchEnd end = watchStream(from, given);
        if (end == WatchEnd::kStopped)
            send("velkorStopped");
        else if (end == WatchEnd::kGivenUp)
            deviceRemoved(given);
        std::lock_guard<std::mutex> lock(watchLock_);
        if (!restart_)
            return;
        from = *restart_;
        restart_.reset();
    }
}

DeviceManager::WatchEnd DeviceManager::watchStream(const WatchFrom& from, Device*& given)
{
    const auto started = CallbackWatch::Clock::now();
    std::optional<CallbackWatch> callbacks;
    int64_t overloads = -1;
    int64_t errors = from.errors;
    std::unique_lock<std::mutex> lock(watchLock_);
    // A restart asked by a listener on this thread watches anew.
    const auto ended = [this] { return !watching_ || restart_.has_value(); };
    while (!ended()) {
        Device* device = nullptr;
        {
            std::lock_guard<std::mutex> control(control_);
            device = streamingDevice();
            if (device && overloads < 0)
                overloads = device->countOverloads();
        }
        if (!device)
            return WatchEnd::kNothing;
        const double blockSeconds = device->getBlockSize() / device->getSampleRate();
        const auto interval = std::chrono::milliseconds(std::max<int64_t>(100, int64_t(8000 * blockSeconds)));
        if (!callbacks)
            callbacks.emplace(from.count, started, from.from,
                              std::max<CallbackWatch::Clock::duration>(CallbackWatch::kStallLimit, interval));
        if (watchWake_.wait_for(lock, interval, ended))
            return WatchEnd::kNothing;
        std::unique_lock<std::mutex> control(control_);
        if (device != streamingDevice())
            return WatchEnd::kNothing;
        const int64_t nowOverloads = device->countOverloads();
        if (nowOverloads != overloads) {
            overloads = nowOverloads;
            control.unlock();
            lock.unlock();
            send("overloadDetected");
            // The listener may have stopped, restarted or closed the device meanwhile.
            lock.lock();
            if (ended())
                return WatchEnd::kNothing;
            control.lock();
            if (device != streamingDevice())
                return WatchEnd::kNothing;
        }
        const int64_t graces = callbacks->countStartGraces();
        const int64_t pauses = callbacks->countPauses();
        const bool stalled = callbacks->stalled(device->countCallbacks(), CallbackWatch::Clock::now());
        startGraces_.fetch_add(callbacks->countStartGraces() - graces, std::memory_order_relaxed);
        pauses_.fetch_add(callbacks->countPauses() - pauses, std::memory_order_relaxed);
        if (stalled || device->countStreamErrors() != errors) {
            // The stop waits for a callback that may be stuck in the engine: not under the
            // control lock, which every query of the manager takes. The device stays alive
            // meanwhile (a close or the end waits for this thread), and counts as streaming.
            stopping_ = device;
            control.unlock();
            const bool stopped = stopAnswering(*device, Device::kLeaveLimit);
            control.lock();
            if (!stopped) {
                stopping_ = nullptr;
                errors = device->countStreamErrors();
                continue;
            }
            watching_ = false;
            // A close during the stop waits for this thread and then asks the device nothing
            // more.
            stoppedByWatchdog_ = device;
            stopping_ = nullptr;
            // A device closed or unplugged during the stop is no longer the front end's.
            if (device != streamingDevice())
                return WatchEnd::kNothing;
            noteStopped();
            const bool failedAtStart = from.from == CallbackWatch::From::kStart &&
                                       device->countFailedTransfers() != from.failures &&
                                       device->countCallbacks() - from.count <= kFirstBuffers;
            if (failedAtStart && device->failedStartEnd == from.count) {
                device->giveUp();
                given = device;
                return WatchEnd::kGivenUp;
            }
            if (failedAtStart)
                device->failedStartEnd = device->countCallbacks();
            // Settled before it is told: a listener that restarts a stopped driver on
            // "velkorStopped" must find it stopped. isRunning takes no control lock; a start on
            // another thread joins this one, which ends once it has told.
            return WatchEnd::kStopped;
        }
    }
    return WatchEnd::kNothing;
}

} // namespace vorn::velkormodule
