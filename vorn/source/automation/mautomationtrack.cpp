// MAutomationTrack: the automation of one device node, its playback list and its transport task.
#include "automation/mautomationtrack.h"

#include "automation/mautomationnode.h"
#include "automation/pautomationcurve.h"
#include "automation/pautomationcurvelist.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "devices/pdevicenode.h"
#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createAutomationTrack()
{
    return static_cast<MTrack*>(new MAutomationTrack);
}

// The first version that stores the switches before the base.
constexpr int16_t kStoredSwitches = 2;

} // namespace

MetaClass MAutomationTrack::metaClass("MAutomationTrack", &createAutomationTrack, nullptr, &MTrack::metaClass,
                                      kStoredSwitches);

MAutomationTrack::MAutomationTrack(MRoot* root, const MTrackConnection& connection) : MTrack(root, connection) {}

MAutomationTrack::MAutomationTrack(const MAutomationTrack& other)
    : MTrack(other), IDeviceNodeAutomation(), IWakeup(), ITransport(), flags_(other.flags_)
{
}

MAutomationTrack::~MAutomationTrack()
{
    setDevice(nullptr);
    if (PAutomationCurveList* list = published_.exchange(nullptr))
        list->release();
    releaseRetired();
    if (spareList_)
        spareList_->release();
}

bool MAutomationTrack::setDevice(PDeviceNode* device)
{
    if (device == device_.get())
        return true;
    // The steps read the device's player: no step runs while it changes.
    stopTask();
    // The device's switches follow the track's both ways, so the track's are the old device's;
    // losing its automation switches the old device's read and write values off.
    if (device_)
        device_->setAutomation(nullptr);
    device_ = device;
    if (device_) {
        device_->setAutomation(this);
        device_->setReadEnabled(isReadEnabled());
        device_->setWriteEnabled(isWriteEnabled());
    }
    updateTask();
    return true;
}

void MAutomationTrack::setFlag(uint32_t flag, bool on)
{
    flags_ = on ? (flags_ | flag) : (flags_ & ~flag);
}

void MAutomationTrack::setReadEnabled(bool on)
{
    if (on == isReadEnabled())
        return;
    setFlag(kReadEnabled, on);
    updateTask();
    if (device_)
        device_->setReadEnabled(on);
}

void MAutomationTrack::setWriteEnabled(bool on)
{
    if (on == isWriteEnabled())
        return;
    setFlag(kWriteEnabled, on);
    if (device_)
        device_->setWriteEnabled(on);
}

void MAutomationTrack::updateTask()
{
    IAutomationProcessor* processor = device_ ? device_->getAutomationProcessor() : nullptr;
    const bool wanted = isReadEnabled() && processor;
    if (wanted == (task_ != nullptr))
        return;
    if (!wanted) {
        stopTask();
        return;
    }
    transport_ = TGTransport::instance();
    if (!transport_)
        return;
    // Set before the task exists: adding it takes the task lock the steps run under.
    processor_ = processor;
    lastTime_ = -1.0;
    task_ = transport_->addTask(this, kTaskId, kTaskPeriod, 1, false);
    if (!task_) {
        transport_ = nullptr;
        return;
    }
    transport_->addListener(this);
    located_.store(false);
    sentCount_ = publishedCount_;
    if (UController* controller = UController::instance()) {
        controller->addIdleClient(this);
        idleClient_ = true;
    }
}

void MAutomationTrack::stopTask()
{
    if (!task_)
        return;
    // Removing takes the transport's task lock: no step runs once it returns.
    if (TGTransport::instance() == transport_) {
        transport_->removeListener(this);
        transport_->removeTask(task_);
    }
    if (idleClient_)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    idleClient_ = false;
    task_ = nullptr;
    transport_ = nullptr;
    processor_ = nullptr;
    releaseRetired();
}

void MAutomationTrack::addLane(MAutomationTrackEvent* lane, bool add)
{
    if (!lane)
        return;
    const auto found = std::find(lanes_.begin(), lanes_.end(), lane);
    if (add == (found != lanes_.end()))
        return;
    if (add)
        lanes_.push_back(lane);
    else
        lanes_.erase(found);
    invalidateCurves();
}

bool MAutomationTrack::playsLane(const MAutomationTrackEvent* lane) const
{
    return std::find(lanes_.begin(), lanes_.end(), lane) != lanes_.end();
}

MAutomationTrackEvent* MAutomationTrack::findTrackEvent(int32_t tag) const
{
    for (MAutomationTrackEvent* lane : lanes_)
        if (lane->getParameter() == tag)
            return lane;
    return nullptr;
}

void MAutomationTrack::invalidateCurves()
{
    PAutomationCurveList* list = spareList_;
    spareList_ = nullptr;
    if (list)
        list->refill(int32_t(lanes_.size()));
    else
        list = new PAutomationCurveList(int32_t(lanes_.size()));
    for (MAutomationTrackEvent* lane : lanes_)
        list->take(lane->getCurve());
    if (PAutomationCurveList* old = published_.exchange(list))
        retired_.push_back(old);
    ++publishedCount_;
    releaseRetired();
}

void MAutomationTrack::releaseRetired()
{
    // A step that started before the exchange may still read a retired list; one that starts
    // after it reads the new one. So retired lists go while no step reads.
    if (reading_.load() && task_)
        return;
    for (PAutomationCurveList* list : retired_) {
        // One that nothing else holds is kept for the next publication, without its curves: a
        // lane changes its spare curve in place only once no list holds it.
        if (!spareList_ && list->getRefCount() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            list->refill(0);
            spareList_ = list;
        } else {
            list->release();
        }
    }
    retired_.clear();
}

bool MAutomationTrack::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return streamer.writeInt16(isReadEnabled() ? 1 : 0) && streamer.writeInt16(isWriteEnabled() ? 1 : 0) &&
           MTrack::writeBinary(archive);
}

bool MAutomationTrack::readBinary(CmStreamContext& archive)
{
    if (CmObjectArchive::storedVersion(archive, metaClass) < kStoredSwitches)
        return archive.skipRestOfRecord();
    FStreamer& streamer = archive.getStreamer();
    int16_t read = 0;
    int16_t write = 0;
    if (!streamer.readInt16(read) || !streamer.readInt16(write) || !MTrack::readBinary(archive))
        return false;
    setReadEnabled(read != 0);
    setWriteEnabled(write != 0);
    return true;
}

bool MAutomationTrack::store(FAttributes& attributes) const
{
    if (!MTrack::store(attributes))
        return false;
    attributes.setInt("Read", isReadEnabled() ? 1 : 0);
    attributes.setInt("Write", isWriteEnabled() ? 1 : 0);
    return true;
}

bool MAutomationTrack::restore(const FAttributes& attributes)
{
    if (!MTrack::restore(attributes))
        return false;
    int16_t read = 0;
    int16_t write = 0;
    attributes.getInt16("Read", read);
    attributes.getInt16("Write", write);
    setReadEnabled(read != 0);
    setWriteEnabled(write != 0);
    return true;
}

int32_t MAutomationTrack::collectParameters(double, double to, IAutomationParameter** list, int32_t capacity)
{
    if (!stepList_)
        return 0;
    const int32_t count = stepList_->collectParameters(list, capacity);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        IAutomationParameter* parameter = list[i];
        if (std::find(held_.begin(), held_.end(), parameter->getTag()) == held_.end()) {
            list[kept++] = parameter;
            continue;
        }
        float value = 0.0f;
        parameter->readValue(to, IAutomationParameter::kReadNormal, value);
    }
    return kept;
}

bool MAutomationTrack::start()
{
    started_.store(true);
    return true;
}

bool MAutomationTrack::locate(const TTime&)
{
    located_.store(true);
    return true;
}

void MAutomationTrack::wakeup(int32_t, double time)
{
    if (!processor_)
        return;
    const bool firstOfRun = started_.exchange(false);
    const double now = transport_ ? transport_->engineToProjectTime(time) : time;
    const double from = lastTime_ < 0.0 || firstOfRun ? now : lastTime_;
    lastTime_ = now;
    playPublished(from, now, firstOfRun ? Sending::kEverything : Sending::kAsListed);
}

void MAutomationTrack::playPublished(double from, double to, Sending sending)
{
    reading_.store(true);
    stepList_ = published_.load();
    if (stepList_ && sending == Sending::kEverything)
        stepList_->restart();
    else if (stepList_ && sending == Sending::kChanges)
        stepList_->keepSentValues();
    if (stepList_)
        processor_->processAutomation(from, to);
    stepList_ = nullptr;
    reading_.store(false);
}

int64_t MAutomationTrack::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return MTrack::notify(message);
    if (!task_ || !transport_)
        return 1;
    if (transport_->isPlaying() || transport_->getRequestedState() == TGTransport::kRequestStart) {
        // The run's first step sends every value.
        located_.store(false);
        sentCount_ = publishedCount_;
        return 1;
    }
    if (!located_.load() && sentCount_ == publishedCount_)
        return 1;
    std::vector<int32_t> held;
    for (MAutomationTrackEvent* lane : lanes_)
        if (UValue* value = lane->getParameterValue(); value && value->isEditing())
            held.push_back(lane->getParameter());
    // The transport's thread takes the GUI system's idle lock, which this pass holds, while it
    // holds the task lock (to start or stop recording): so never wait for the task lock here.
    if (!transport_->tryLock())
        return 1;
    if (!transport_->isPlaying()) {
        const double position = transport_->getPositionSeconds();
        held_.swap(held);
        playPublished(position, position, located_.exchange(false) ? Sending::kEverything : Sending::kChanges);
        held_.swap(held);
        sentCount_ = publishedCount_;
    }
    transport_->unlock();
    return 1;
}

} // namespace vorn
