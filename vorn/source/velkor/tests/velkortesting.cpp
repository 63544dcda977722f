// The shared pieces of the audio driver tests.
#include "velkor/tests/velkortesting.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "storage/fdefaultpool.h"
#include "storage/fmodule.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace vorn::testing {

// The gate opens before the joins, since a join on a thread still held at it would not return.
// Threads already joined are skipped, so a second call does not join them again.
void GatedThreads::openAndJoin()
{
    openGate_();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

// Runs the call on a thread of its own and polls every 10 ms for its return. A call that outlasts
// the limit is not cancelled, so whatever it refers to must outlive it.
bool GatedThreads::returnsWithin(std::function<void()> call, std::chrono::milliseconds limit)
{
    // Shared with the thread, which may return after this answered.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    start([call = std::move(call), returned] {
        call();
        returned->store(true);
    });
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!returned->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read once more, so that a call that returned during the last sleep still counts.
    return returned->load();
}

VelkorComponent::VelkorComponent()
{
    // Cleared before the module loads and again after its release, so that settings do not pass
    // from one component to the next through the shared pool.
    forgetNullDeviceSettings();
    FNPath path(String().assignUtf8(VORN_VELKOR_MODULE_PATH), kFile);
    module_ = new FModule(&path);
    IPluginFactory* factory = module_->getFactory(true);
    if (!factory)
        return;
    for (int32_t i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVelkorCategory) != 0)
            continue;
        void* object = nullptr;
        if (factory->createInstance(info.cid, kIVelkorDeviceManagerId.bytes, &object) == kResultOk)
            manager_ = static_cast<IVelkorDeviceManager*>(object);
        // The first class of the category decides: if its instance cannot be created, no later
        // class is tried.
        break;
    }
}

VelkorComponent::~VelkorComponent()
{
    // The manager goes before the module that holds its code.
    if (manager_)
        manager_->release();
    module_->release();
    forgetNullDeviceSettings();
}

void VelkorComponent::forgetNullDeviceSettings()
{
    FDefaultPool::instance().removeSection(kVelkorNullDriverName, 0);
}

tresult ForwardingComponent::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // Both ids get the pointer cast to the manager's interface, as the caller reads the untyped
    // result as that type. Any other id, or a null one, leaves the result null.
    if (iid && (std::memcmp(iid, kIVelkorDeviceManagerId.bytes, 16) == 0 || std::memcmp(iid, kFUnknownId.bytes, 16) == 0)) {
        *obj = static_cast<IVelkorDeviceManager*>(this);
        return kResultOk;
    }
    return kNoInterface;
}

// The indices must match those of getDriverName: 0 is the null device, 1 the refusing driver, and
// others end the list with null.
const char16_t* RefusingDriverComponent::getDriverTitle(int32_t index)
{
    if (index == 0)
        return u"Null Device";
    return index == 1 ? u"Refusing Driver" : nullptr;
}

const char* RefusingDriverComponent::getDriverName(int32_t index)
{
    if (index == 0)
        return kVelkorNullDriverName;
    return index == 1 ? kRefusingDriverName : nullptr;
}

IVelkorDevice* RefusingDriverComponent::openDevice(const char* driverName, char* error, int32_t errorSize)
{
    if (driverName && std::strcmp(driverName, kRefusingDriverName) == 0) {
        ++refusals;
        if (error && errorSize > 0)
            std::snprintf(error, size_t(errorSize), "%s", kRefusal);
        return nullptr;
    }
    IVelkorDevice* device = inner_->openDevice(driverName, error, errorSize);
    // Only opens that gave a device count; refusals are counted apart.
    opens += device ? 1 : 0;
    return device;
}

tresult RefusingDriverComponent::closeDevice(IVelkorDevice* device)
{
    // Counted before the inner close and whatever its result.
    ++closes;
    return inner_->closeDevice(device);
}

int64_t RecordingEngine::notify(FMessage* message)
{
    heard.push_back(message->getId().text8());
    return 1;
}

int32_t RecordingEngine::count(const char* id) const
{
    int32_t n = 0;
    for (const std::string& text : heard)
        n += text == id ? 1 : 0;
    return n;
}

void MessageCounter::receiveVelkorMessage(const char* id, int64_t, IVelkorDevice*)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id ? id : "");
}

int32_t MessageCounter::count(const char* id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t n = 0;
    for (const std::string& text : ids_)
        n += text == id ? 1 : 0;
    return n;
}

bool waitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is asked again after the loop, so it must stay true once it is: one that holds
    // for a single call would be answered false.
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

bool deliverUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A condition already true returns without delivering anything. Messages are delivered on the
    // calling thread, and the condition is checked after each delivery before the limit is.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        FMessenger::instance()->deliverPostedMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int32_t SignalProcessor::process(int64_t systemTimeNs, int64_t samplePosition)
{
    // Negative writes on every call. With 2, calls 0 and 1 write and the third leaves the buffers
    // as they were, though it still counts.
    const bool write = writtenCalls < 0 || calls.load() < writtenCalls;
    for (int32_t c = 0; c < 2 && write; ++c)
        if (float* buffer = buffers[c])
            for (int32_t f = 0; f < frames; ++f)
                buffer[f] = testSample(samplePosition + f, c);
    // Stored before the count rises, so that a thread that sees the new count does not read an
    // older position.
    lastPosition.store(samplePosition);
    calls.fetch_add(1);
    return 0;
}

} // namespace vorn::testing
