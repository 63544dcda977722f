// VstDirectMonitoringManager: the queues from requests to the driver and to the tracks, in the
// order that keeps the switch between hardware and software monitoring seamless.
#include "vstprocessor/vstdirectmonitoringmanager.h"

#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "velkor/pvelkormanager.h"
#include "vstprocessor/inativemonitor.h"

#include "base/classfactory.h"

#include <algorithm>
#include <mutex>

namespace vorn {

// Gains and monitor switches enter through setPairGain and switchNativeMonitoring, wait in two
// request queues, and are moved by the periodic wakeup into two scheduled queues that carry due
// times. A marker among the gain requests stands for each monitor switch, and two counters let one
// side's progress release the other's waiting entries. The matrix remembers what was last sent per
// port pair, so a gain can be read back without asking the driver. Activation builds the matrix
// and ends the hold; deactivation empties the queues and holds again. One lock guards the queues,
// counters, effective times and hold flag.
MetaClass VstDirectMonitoringMatrix::metaClass("VstDirectMonitoringMatrix", nullptr, nullptr, &CmObject::metaClass);
MetaClass VstDirectMonitoringManager::metaClass("VstDirectMonitoringManager", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The audio driver front end as the driver side.
class FrontEndDriver final : public IDirectMonitoringDriver
{
public:
    void setPairGain(PPort* input, PPort* output, float gain) override
    {
        if (PVelkorManager* manager = PVelkorManager::instance())
            manager->setPairGain(input, output, gain);
    }
    double commit() override
    {
        // Without a front end the gains are dropped and the commit counts as heard at time 0, so
        // software switch-offs waiting on it become due at once instead of hanging.
        PVelkorManager* manager = PVelkorManager::instance();
        return manager ? manager->commit() : 0.0;
    }
};

bool supportsDirectMonitoring(PPort* port)
{
    IPtr<IPortDirectMonitoring> face = queryInterface<IPortDirectMonitoring>(static_cast<CmObject*>(port));
    return face && face->supportsDirectMonitoring();
}

// Audio ports of the direction whose driver can route them.
std::vector<PPort*> monitorablePorts(int16_t direction)
{
    std::vector<PPort*> ports;
    PPortQuery query(direction, "audio");
    // Hidden ports count too: the matrix covers what the driver can route, not what the user sees.
    query.setVisibility(PPortQuery::kAnyVisibility);
    PPortRegistry::instance().findPorts(query, ports);
    ports.erase(std::remove_if(ports.begin(), ports.end(), [](PPort* p) { return !supportsDirectMonitoring(p); }),
                ports.end());
    return ports;
}

} // namespace

VstDirectMonitoringMatrix::VstDirectMonitoringMatrix(const std::vector<PPort*>& inputs, const std::vector<PPort*>& outputs)
    : inputs_(inputs), outputs_(outputs), gains_(inputs.size() * outputs.size(), 0.0f)
{
    for (PPort* port : inputs_)
        port->addRef();
    for (PPort* port : outputs_)
        port->addRef();
}

// Delegating to the port constructor retains every port once more for the copy, which balances the
// releases in its own destructor; only then are the zeroed gains overwritten.
VstDirectMonitoringMatrix::VstDirectMonitoringMatrix(const VstDirectMonitoringMatrix& other)
    : VstDirectMonitoringMatrix(other.inputs_, other.outputs_)
{
    gains_ = other.gains_;
}

VstDirectMonitoringMatrix::~VstDirectMonitoringMatrix()
{
    for (PPort* port : inputs_)
        port->release();
    for (PPort* port : outputs_)
        port->release();
}

// Compares port pointers, so a port object created after activation is not found even if it stands
// for the same hardware.
int32_t VstDirectMonitoringMatrix::indexOf(const std::vector<PPort*>& ports, const PPort* port) const
{
    const auto found = std::find(ports.begin(), ports.end(), port);
    return found == ports.end() ? -1 : static_cast<int32_t>(found - ports.begin());
}

float VstDirectMonitoringMatrix::getGain(const PPort* input, const PPort* output) const
{
    const int32_t row = indexOf(inputs_, input);
    const int32_t column = indexOf(outputs_, output);
    if (row < 0 || column < 0)
        return 0.0f;
    // Row by input, column by output: with 2 inputs and 3 outputs, input 1 and output 2 give 1 * 3
    // + 2 = 5, the last of the 6 gains.
    return gains_[size_t(row) * outputs_.size() + size_t(column)];
}

void VstDirectMonitoringMatrix::setGain(const PPort* input, const PPort* output, float gain)
{
    const int32_t row = indexOf(inputs_, input);
    const int32_t column = indexOf(outputs_, output);
    if (row >= 0 && column >= 0)
        gains_[size_t(row) * outputs_.size() + size_t(column)] = gain;
}

// ----------------------------------------------------------------------------------------------

VstDirectMonitoringManager::VstDirectMonitoringManager(std::unique_ptr<IDirectMonitoringDriver> driver)
    : driver_(driver ? std::move(driver) : std::make_unique<FrontEndDriver>()), transport_(TGTransport::instance())
{
    // On the transport's clock, whether or not the transport runs: the wake-up times are compared
    // with the times at which the driver's commits are heard.
    if (transport_)
        task_ = transport_->addTask(this, 0, 0.01, 1, true);
}

// The task goes first, as it points to this object. Waiting gains and switches are discarded here;
// deactivate is what silences the driver and applies the switches.
VstDirectMonitoringManager::~VstDirectMonitoringManager()
{
    if (transport_ && task_)
        transport_->removeTask(task_);
    if (matrix_)
        matrix_->release();
}

// The queues are left alone, so gains requested while the manager was held before activation go
// out with the next wakeups. The new matrix starts at 0 for every pair without sending anything to
// the driver.
void VstDirectMonitoringManager::activate()
{
    std::lock_guard<FLock> guard(lock_);
    if (matrix_)
        matrix_->release();
    matrix_ = new VstDirectMonitoringMatrix(monitorablePorts(PPortQuery::kInputs), monitorablePorts(PPortQuery::kOutputs));
    held_ = false;
}

void VstDirectMonitoringManager::deactivate()
{
    std::lock_guard<FLock> guard(lock_);
    gainRequests_.clear();
    scheduledGains_.clear();
    if (matrix_ && !matrix_->getInputs().empty() && !matrix_->getOutputs().empty()) {
        for (PPort* input : matrix_->getInputs())
            for (PPort* output : matrix_->getOutputs())
                driver_->setPairGain(input, output, 0.0f);
        driver_->commit();
    }
    // Scheduled switches are older than requested ones, so this order leaves each monitor in the
    // state asked for last.
    for (auto* queue : {&scheduledMonitors_, &monitorRequests_}) {
        for (MonitorUpdate& update : *queue)
            update.monitor->setMonitoring(update.on);
        queue->clear();
    }
    // The markers these counters match were cleared with the gain queues; a leftover count would
    // let a later switch pass too early.
    pendingSwitchOns_ = 0;
    pendingSwitchOffs_ = 0;
    softwareEffectiveTime_ = 0.0;
    if (matrix_)
        matrix_->release();
    matrix_ = nullptr;
    held_ = true;
}

void VstDirectMonitoringManager::setHold(bool hold)
{
    std::lock_guard<FLock> guard(lock_);
    held_ = hold;
}

bool VstDirectMonitoringManager::isHeld() const
{
    std::lock_guard<FLock> guard(lock_);
    return held_;
}

float VstDirectMonitoringManager::getPairGain(PPort* input, PPort* output)
{
    std::lock_guard<FLock> guard(lock_);
    // Requests are newer than scheduled gains, so they are searched first.
    for (const auto* queue : {&gainRequests_, &scheduledGains_})
        for (const GainUpdate& update : *queue)
            if (update.kind == GainUpdate::kPairGain && update.input == input && update.output == output)
                return update.gain;
    return matrix_ ? matrix_->getGain(input, output) : 0.0f;
}

// Does not commit, so that wakeup can send several gains and commit them together.
void VstDirectMonitoringManager::sendGain(PPort* input, PPort* output, float gain)
{
    if (matrix_)
        matrix_->setGain(input, output, gain);
    driver_->setPairGain(input, output, gain);
}

void VstDirectMonitoringManager::setPairGain(PPort* input, PPort* output, float gain)
{
    std::lock_guard<FLock> guard(lock_);
    // A direct send while anything waits would overtake older gains or a switch marker, so both
    // gain queues must be empty.
    if (!held_ && gainRequests_.empty() && scheduledGains_.empty()) {
        sendGain(input, output, gain);
        driver_->commit();
        return;
    }
    for (GainUpdate& update : gainRequests_)
        if (update.kind == GainUpdate::kPairGain && update.input == input && update.output == output) {
            // The request keeps its place relative to the markers: 0.5 followed by 0.8 for one
            // pair sends just 0.8, at the position of the first.
            update.gain = gain;
            return;
        }
    GainUpdate update;
    update.kind = GainUpdate::kPairGain;
    update.input = input;
    update.output = output;
    update.gain = gain;
    gainRequests_.push_back(update);
}

// The marker's place among the gain requests fixes the order. Gains requested after a switch-on
// wait until the software monitoring is heard; a switch-off waits until the gains queued before it
// have gone to the driver.
void VstDirectMonitoringManager::switchNativeMonitoring(INativeMonitor* monitor, bool on)
{
    if (!monitor)
        return;
    std::lock_guard<FLock> guard(lock_);
    MonitorUpdate request;
    request.monitor = monitor;
    request.on = on;
    monitorRequests_.push_back(request);
    GainUpdate marker;
    marker.kind = on ? GainUpdate::kSwitchOn : GainUpdate::kSwitchOff;
    gainRequests_.push_back(marker);
}

void VstDirectMonitoringManager::wakeup(int32_t code, double time)
{
    std::lock_guard<FLock> guard(lock_);
    if (held_)
        return;
    // Requests become due at the moment the software switches applied so far are heard.
    while (!gainRequests_.empty()) {
        GainUpdate& first = gainRequests_.front();
        // One applied software switch-on lets one marker pass. Until then the marker blocks
        // everything behind it, so later gains cannot reach the driver early.
        if (first.kind == GainUpdate::kSwitchOn) {
            if (pendingSwitchOns_ == 0)
                break;
            --pendingSwitchOns_;
            gainRequests_.pop_front();
            continue;
        }
        first.due = softwareEffectiveTime_;
        scheduledGains_.push_back(first);
        gainRequests_.pop_front();
    }
    bool gainSet = false;
    // Checking the front suffices: the software time only grows between deactivations, so due
    // times never decrease along this queue.
    while (!scheduledGains_.empty() && scheduledGains_.front().due <= time) {
        const GainUpdate& first = scheduledGains_.front();
        if (first.kind == GainUpdate::kSwitchOff)
            ++pendingSwitchOffs_;
        else if (first.kind == GainUpdate::kPairGain) {
            sendGain(first.input, first.output, first.gain);
            gainSet = true;
        }
        scheduledGains_.pop_front();
    }
    if (gainSet) {
        const double heard = driver_->commit();
        // Limits the wait for a far-off commit time to 10 s, so a switch-off is not put off
        // indefinitely.
        if (pendingSwitchOffs_ != 0)
            hardwareEffectiveTime_ = std::min(heard, time + 10.0);
    }
    // Software switch-offs wait until their marker passed the driver.
    while (!monitorRequests_.empty()) {
        MonitorUpdate& first = monitorRequests_.front();
        if (!first.on) {
            if (pendingSwitchOffs_ == 0)
                break;
            --pendingSwitchOffs_;
        }
        // The monitor is told earlier by its own latency so that its change is heard together with
        // the hardware's: a commit heard at 5.03 s and a latency of 0.02 s make the switch due at
        // 5.01 s.
        first.due = hardwareEffectiveTime_ - first.monitor->getMonitoringLatency();
        scheduledMonitors_.push_back(std::move(first));
        monitorRequests_.pop_front();
    }
    while (!scheduledMonitors_.empty() && scheduledMonitors_.front().due <= time) {
        MonitorUpdate& first = scheduledMonitors_.front();
        if (first.on) {
            // Counted after the gain loop has run, so the matching marker is released by the next
            // wakeup at the earliest.
            ++pendingSwitchOns_;
            const double delay = first.monitor->setMonitoring(true);
            // With time 2.00 and a delay of 0.05, gains behind the marker become due at 2.05. The
            // maximum keeps a quicker monitor from pulling that time back, and a single delay
            // counts for at most 60 s.
            softwareEffectiveTime_ = std::max(softwareEffectiveTime_, std::min(time + delay, time + 60.0));
        } else {
            first.monitor->setMonitoring(false);
        }
        scheduledMonitors_.pop_front();
    }
}

int32_t VstDirectMonitoringManager::countGainRequests() const
{
    std::lock_guard<FLock> guard(lock_);
    return static_cast<int32_t>(gainRequests_.size());
}

int32_t VstDirectMonitoringManager::countScheduledGains() const
{
    std::lock_guard<FLock> guard(lock_);
    return static_cast<int32_t>(scheduledGains_.size());
}

} // namespace vorn
