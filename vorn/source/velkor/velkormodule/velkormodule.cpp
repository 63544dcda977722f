// The audio driver component module: its entry points, its factory of the one class "Device
// Manager" in the category "Velkor", and the device manager, which lists the drivers (the
// RtAudio back ends that have a device, then the null device), opens them, streams the first
// open device and watches it for a stall, stream errors and late buffers.
#include "velkor/ivelkor.h"
#include "velkor/velkormodule/velkorcallbackwatch.h"
#include "velkor/velkormodule/velkordevices.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

VORN_EXPORT bool InitDll();
VORN_EXPORT bool ExitDll();
VORN_EXPORT vorn::IPluginFactory* GetPluginFactory();

namespace vorn::velkormodule {

namespace {

inline constexpr InterfaceId kDeviceManagerClassId = makeInterfaceId(0x4F0C7D21, 0x9A3B4E58, 0xB6E1027C, 0x5D38A914);

struct Driver
{
    std::string name;
    std::u16string title;
    int api; // an RtAudio::Api, or -1 for the null device
};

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

void copyError(char* error, int32_t size, const std::string& text)
{
    if (error && size > 0)
        std::snprintf(error, static_cast<size_t>(size), "%s", text.c_str());
}

} // namespace

class DeviceManager final : public Counted<IVelkorDeviceManager>, public DeviceHost
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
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

    tresult initialize(FUnknown*) override
    {
        snd_lib_error_set_handler(&ignoreAlsaMessage);
        drivers_.clear();
        const std::pair<RtAudio::Api, const char*> backEnds[] = {
            {RtAudio::LINUX_ALSA, "ALSA"}, {RtAudio::LINUX_PULSE, "PulseAudio"}, {RtAudio::UNIX_JACK, "JACK"}};
        std::vector<RtAudio::Api> compiled;
        RtAudio::getCompiledApi(compiled);
        for (const auto& [api, name] : backEnds) {
            const bool built = std::find(compiled.begin(), compiled.end(), api) != compiled.end();
            if (built && backEndHasDevice(api))
                drivers_.push_back({name, std::u16string(name, name + std::strlen(name)), api});
        }
        const std::string null = kVelkorNullDriverName;
        drivers_.push_back({null, std::u16string(null.begin(), null.end()), -1});
        return kResultOk;
    }

    tresult terminate() override
    {
        stop(true);
        std::lock_guard<std::mutex> lock(control_);
        for (Device* device : devices_)
            device->release();
        devices_.clear();
        for (Device* device : removed_)
            device->release();
        removed_.clear();
        return kResultOk;
    }

    tresult start() override
    {
        int64_t countAtStart = 0;
        int64_t errorsAtStart = 0;
        {
            std::lock_guard<std::mutex> lock(control_);
            Device* device = streamingDevice();
            if (!device)
                return kResultFalse;
            if (released_) {
                // Refused while the hardware is given up; it streams once taken back.
                resumeOnReacquire_ = true;
                return kResultFalse;
            }
            countAtStart = device->countCallbacks();
            errorsAtStart = countStreamErrors();
            if (!device->start())
                return kResultFalse;
        }
        startWatchdog(countAtStart, errorsAtStart);
        return kResultOk;
    }

    tresult stop(bool) override
    {
        stopWatchdog();
        std::lock_guard<std::mutex> lock(control_);
        resumeOnReacquire_ = false;
        Device* device = streamingDevice();
        return !device || device->stop() ? kResultOk : kResultFalse;
    }

    bool isRunning() override
    {
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        return device && device->isRunning();
    }

    // Giving the hardware up stops streaming (the stop's answer is answered); taking it back
    // starts the device again when it streamed then, or a start was refused in between (the
    // start's answer is answered).
    tresult releaseHardware(bool release) override
    {
        if (release) {
            bool resume = false;
            {
                std::lock_guard<std::mutex> lock(control_);
                resume = resumeOnReacquire_;
            }
            resume = resume || isRunning();
            const tresult stopped = stop(true);
            std::lock_guard<std::mutex> lock(control_);
            resumeOnReacquire_ = resume;
            released_ = true;
            return stopped;
        }
        bool resume = false;
        {
            std::lock_guard<std::mutex> lock(control_);
            resume = released_ && resumeOnReacquire_;
            released_ = false;
            resumeOnReacquire_ = false;
        }
        return resume ? start() : kResultOk;
    }

    int32_t countDrivers() override { return static_cast<int32_t>(drivers_.size()); }

    const char16_t* getDriverTitle(int32_t index) override
    {
        return index >= 0 && index < countDrivers() ? drivers_[size_t(index)].title.c_str() : nullptr;
    }

    const char* getDriverName(int32_t index) override
    {
        return index >= 0 && index < countDrivers() ? drivers_[size_t(index)].name.c_str() : nullptr;
    }

    IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) override
    {
        const Driver* driver = findDriver(driverName);
        if (!driver) {
            copyError(error, errorSize, std::string("No driver is named \"") + (driverName ? driverName : "") + "\".");
            return nullptr;
        }
        Device* device = nullptr;
        if (driver->api < 0) {
            device = new NullDevice(*this);
        } else {
            std::string reason;
            device = RtDevice::open(*this, driver->name, driver->api, reason);
            if (!device) {
                copyError(error, errorSize, reason);
                return nullptr;
            }
        }
        std::lock_guard<std::mutex> lock(control_);
        devices_.push_back(device);
        return device;
    }

    tresult resetDevice(IVelkorDevice* device) override { return findOpen(device) ? kResultOk : kInvalidArgument; }

    // The device leaves the open ones under one hold of the lock, so an unplug on another
    // thread either moved it out before (the close answers kInvalidArgument) or finds it gone.
    // Stopped and released after the lock: its stop waits for a callback that may be inside the
    // engine, and nothing else reaches it once it is out of the list.
    tresult closeDevice(IVelkorDevice* device) override
    {
        Device* open = nullptr;
        bool streaming = false;
        {
            std::lock_guard<std::mutex> lock(control_);
            const auto at = std::find(devices_.begin(), devices_.end(), device);
            if (at == devices_.end())
                return kInvalidArgument;
            open = *at;
            streaming = at == devices_.begin();
            devices_.erase(at);
        }
        // The watchdog holds the streaming device between its checks: it ends before the release.
        if (streaming)
            stopWatchdog();
        open->stop();
        open->release();
        return kResultOk;
    }

    int32_t isSelectionBlocked() override { return 0; }

    IVelkorDevice* getOpenDevice(int32_t index) override
    {
        std::lock_guard<std::mutex> lock(control_);
        return index >= 0 && index < static_cast<int32_t>(devices_.size()) ? devices_[size_t(index)] : nullptr;
    }

    tresult refresh() override { return kResultOk; }
    bool canMonitorDirectly(IVelkorChannel*, IVelkorChannel*) override { return false; }
    tresult setDirectMonitorGain(IVelkorChannel*, IVelkorChannel*, double) override { return kResultFalse; }

    tresult getTime(int64_t* nanoseconds) override
    {
        if (!nanoseconds)
            return kInvalidArgument;
        *nanoseconds = nowNs();
        return kResultOk;
    }

    tresult setProcessor(IVelkorProcessor* processor) override
    {
        processor_.store(processor);
        // The calls begun so far may have taken the old processor, those that begin later take
        // the new one. A call that does not end within the limit answers false: the caller
        // keeps alive what it runs, and no caller waits on a call that never returns.
        const uint64_t begun = callsBegun_.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClearLimitMs);
        while (callsEnded_.load() < begun) {
            if (std::chrono::steady_clock::now() >= end)
                return kResultFalse;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return kResultOk;
    }

    tresult setAudioBoost(bool on) override
    {
        boost_ = on;
        return kResultOk;
    }
    int32_t getProcessLevel() override { return boost_ ? 1 : 0; }
    tresult setCallbackProcessor(int32_t processorIndex) override
    {
        callbackProcessor_ = processorIndex;
        return kResultOk;
    }
    tresult setMessageReceiver(IVelkorMessageReceiver* receiver) override
    {
        receiver_.store(receiver);
        return kResultOk;
    }

    int32_t getBlockSize() override
    {
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        return device ? device->getBlockSize() : 0;
    }

    tresult setBlockSize(int32_t frames) override
    {
        return reconfigure([frames](Device& device) { return device.getBlockSize() == frames; },
                           [frames](Device& device) { return device.supportsBlockSize(frames); },
                           [frames](Device& device) { return device.setBlockSize(frames); });
    }

    bool supportsSampleRate(double rate) override
    {
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        return device && device->supportsSampleRate(rate);
    }

    double getSampleRate() override
    {
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        return device ? device->getSampleRate() : 0.0;
    }

    tresult setSampleRate(double rate) override
    {
        return reconfigure([rate](Device& device) { return device.getSampleRate() == rate; },
                           [rate](Device& device) { return device.supportsSampleRate(rate); },
                           [rate](Device& device) { return device.setSampleRate(rate); });
    }

    // DeviceHost
    void runProcessor(int64_t systemTimeNs, int64_t samplePosition) override
    {
        callsBegun_.fetch_add(1);
        if (IVelkorProcessor* processor = processor_.load())
            processor->process(systemTimeNs, samplePosition);
        callsEnded_.fetch_add(1);
    }

    void blockSizeChanged() override { send("blockSizeChanged"); }

    void deviceRemoved(IVelkorDevice* device) override
    {
        int64_t index = -1;
        {
            std::lock_guard<std::mutex> lock(control_);
            for (size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i] == device) {
                    index = static_cast<int64_t>(i);
                    // The device object stays alive (the front end still names it) until exit.
                    removed_.push_back(devices_[i]);
                    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
        }
        // A device closed before is no longer the front end's: its pointer is not passed on.
        if (index >= 0)
            send("deviceWasRemoved", index, device);
    }

protected:
    ~DeviceManager() override { terminate(); }

private:
    const Driver* findDriver(const char* name) const
    {
        if (!name)
            return nullptr;
        for (const Driver& driver : drivers_)
            if (driver.name == name)
                return &driver;
        return nullptr;
    }

    Device* findOpen(IVelkorDevice* device)
    {
        std::lock_guard<std::mutex> lock(control_);
        for (Device* open : devices_)
            if (open == device)
                return open;
        return nullptr;
    }

    // A change the streaming device takes only while stopped: streaming (and its watchdog)
    // stops first, unless the device has the setting already or refuses it (streaming goes on
    // then). kResultFalse without a device or when it refuses (also while its streaming does not
    // stop).
    template <class Unchanged, class Accepted, class Change>
    tresult reconfigure(Unchanged unchanged, Accepted accepted, Change change)
    {
        {
            std::lock_guard<std::mutex> lock(control_);
            Device* device = streamingDevice();
            if (!device || !accepted(*device))
                return kResultFalse;
            if (unchanged(*device))
                return kResultOk;
        }
        stopWatchdog();
        std::lock_guard<std::mutex> lock(control_);
        Device* device = streamingDevice();
        if (!device)
            return kResultFalse;
        device->stop();
        return change(*device) ? kResultOk : kResultFalse;
    }

    // Under the control lock.
    Device* streamingDevice() const { return devices_.empty() ? nullptr : devices_.front(); }

    void send(const char* id, int64_t index = -1, IVelkorDevice* device = nullptr)
    {
        if (IVelkorMessageReceiver* receiver = receiver_.load())
            receiver->receiveVelkorMessage(id, index, device);
    }

    // countAtStart and errorsAtStart: the device's callback count and the stream errors read
    // before it was started, so that an error between the start and the first look counts.
    void startWatchdog(int64_t countAtStart, int64_t errorsAtStart)
    {
        stopWatchdog();
        std::lock_guard<std::mutex> lock(watchLock_);
        watching_ = true;
        watchdog_ = std::thread([this, countAtStart, errorsAtStart] { watch(countAtStart, errorsAtStart); });
    }

    void stopWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(watchLock_);
            watching_ = false;
        }
        watchWake_.notify_all();
        if (watchdog_.joinable() && watchdog_.get_id() != std::this_thread::get_id())
            watchdog_.join();
    }

    // The watchdog's thread: a device that made no callback for eight buffers (at least 100 ms)
    // or whose stream reported an error is stopped and "velkorStopped" is sent; late buffers
    // give "overloadDetected". A device not yet called back since its start is starting: it is
    // stopped only when its first callback has not come within the limit (see CallbackWatch).
    void watch(int64_t countAtStart, int64_t errors)
    {
        CallbackWatch callbacks(countAtStart, CallbackWatch::Clock::now());
        int64_t overloads = -1;
        std::unique_lock<std::mutex> lock(watchLock_);
        while (watching_) {
            Device* device = nullptr;
            {
                std::lock_guard<std::mutex> control(control_);
                device = streamingDevice();
                if (device && overloads < 0)
                    overloads = device->countOverloads();
            }
            if (!device)
                return;
            const double blockSeconds = device->getBlockSize() / device->getSampleRate();
            const auto interval = std::chrono::milliseconds(std::max<int64_t>(100, int64_t(8000 * blockSeconds)));
            if (watchWake_.wait_for(lock, interval, [this] { return !watching_; }))
                return;
            std::lock_guard<std::mutex> control(control_);
            if (device != streamingDevice())
                return;
            const int64_t nowOverloads = device->countOverloads();
            const int64_t nowErrors = countStreamErrors();
            if (nowOverloads != overloads) {
                overloads = nowOverloads;
                send("overloadDetected");
            }
            if (callbacks.stalled(device->countCallbacks(), CallbackWatch::Clock::now()) || nowErrors != errors) {
                device->stop();
                watching_ = false;
                send("velkorStopped");
                return;
            }
        }
    }

    std::vector<Driver> drivers_;
    std::vector<Device*> devices_;
    std::vector<Device*> removed_;
    std::mutex control_;
    std::mutex watchLock_;
    std::condition_variable watchWake_;
    std::thread watchdog_;
    bool watching_ = false;
    bool released_ = false;
    // Whether taking the hardware back starts streaming again. Under the control lock, as released_.
    bool resumeOnReacquire_ = false;
    bool boost_ = false;
    int32_t callbackProcessor_ = -1;
    std::atomic<IVelkorProcessor*> processor_{nullptr};
    // Callbacks that began and that ended running the processor.
    // How long setting a processor waits for the calls that may have taken the old one.
    static constexpr int32_t kClearLimitMs = 5000;
    std::atomic<uint64_t> callsBegun_{0};
    std::atomic<uint64_t> callsEnded_{0};
    std::atomic<IVelkorMessageReceiver*> receiver_{nullptr};
};

// A factory of 16-bit class information (flag kUnicode): the component registry takes its
// classes whatever their category; a plain factory's classes must belong to the registry's
// module categories, which "Velkor" is not among.
class Factory final : public IPluginFactory3
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (sameId(iid, kFUnknownId) || sameId(iid, kIPluginFactoryId) || sameId(iid, kIPluginFactory2Id) ||
            sameId(iid, kIPluginFactory3Id)) {
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::snprintf(info->vendor, sizeof(info->vendor), "%s", kVendor);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32_t countClasses() override { return 1; }

    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (!info || index != 0)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, kDeviceManagerClassId.bytes, 16);
        info->cardinality = 1;
        std::snprintf(info->category, sizeof(info->category), "%s", kVelkorCategory);
        std::snprintf(info->name, sizeof(info->name), "%s", kVelkorDeviceManagerName);
        return kResultOk;
    }

    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        PClassInfo plain;
        if (!info || getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, plain.cid, sizeof(info->cid));
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        std::memcpy(info->name, plain.name, sizeof(info->name));
        std::snprintf(info->vendor, sizeof(info->vendor), "%s", kVendor);
        return kResultOk;
    }

    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        PClassInfo plain;
        if (!info || getClassInfo(index, &plain) != kResultOk)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        std::memcpy(info->cid, plain.cid, sizeof(info->cid));
        info->cardinality = plain.cardinality;
        std::memcpy(info->category, plain.category, sizeof(info->category));
        for (size_t i = 0; i < sizeof(plain.name) && plain.name[i]; ++i)
            info->name[i] = static_cast<char16_t>(static_cast<unsigned char>(plain.name[i]));
        for (size_t i = 0; i < sizeof(kVendor) - 1; ++i)
            info->vendor[i] = static_cast<char16_t>(kVendor[i]);
        return kResultOk;
    }

    tresult setHostContext(FUnknown*) override { return kResultOk; }

    tresult createInstance(const uint8_t* cid, const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!sameId(cid, kDeviceManagerClassId))
            return kResultFalse;
        auto* manager = new DeviceManager();
        const tresult result = manager->queryInterface(iid, obj);
        manager->release();
        return result;
    }

private:
    static constexpr char kVendor[] = "Vorn";
};

// Built in static storage and never destroyed: a host that releases the factory while the
// process exits (after this module's static objects were destroyed) still finds it intact.
Factory& theFactory()
{
    alignas(Factory) static unsigned char storage[sizeof(Factory)];
    static Factory* const factory = new (storage) Factory();
    return *factory;
}

} // namespace vorn::velkormodule

bool InitDll()
{
    return true;
}

bool ExitDll()
{
    return true;
}

vorn::IPluginFactory* GetPluginFactory()
{
    return &vorn::velkormodule::theFactory();
}
