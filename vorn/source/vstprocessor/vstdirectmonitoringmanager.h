// VstDirectMonitoringManager, which hands direct-monitoring gains to the audio driver in step
// with the tracks' software monitoring so that the signal neither doubles nor drops out, with
// its updates and VstDirectMonitoringMatrix, the gains last sent per port pair.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vorn {

class INativeMonitor;
class PPort;

// The driver side of direct monitoring: the front end by default, a recorder in tests.
class IDirectMonitoringDriver
{
public:
    virtual ~IDirectMonitoringDriver() = default;
    virtual void setPairGain(PPort* input, PPort* output, float gain) = 0;
    // Sends the gains set since the last commit; the time in seconds at which they are heard.
    virtual double commit() = 0;
};

// The gains last sent for every pair of the input and output ports present at activation.
class VstDirectMonitoringMatrix : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringMatrix, CmObject)

    // Retains the ports; all gains 0.
    VstDirectMonitoringMatrix(const std::vector<PPort*>& inputs, const std::vector<PPort*>& outputs);
    VstDirectMonitoringMatrix(const VstDirectMonitoringMatrix& other);
    CmObject* clone() const override { return new VstDirectMonitoringMatrix(*this); }

    // 0 for a pair outside the matrix.
    float getGain(const PPort* input, const PPort* output) const;
    // Nothing for a pair outside the matrix.
    void setGain(const PPort* input, const PPort* output, float gain);
    const std::vector<PPort*>& getInputs() const { return inputs_; }
    const std::vector<PPort*>& getOutputs() const { return outputs_; }

protected:
    ~VstDirectMonitoringMatrix() override;

private:
    int32_t indexOf(const std::vector<PPort*>& ports, const PPort* port) const;

    std::vector<PPort*> inputs_;
    std::vector<PPort*> outputs_;
    std::vector<float> gains_;
};

// GUI thread, except wakeup, which the transport's timer thread calls every 0.01 s; the
// manager's lock serialises them, the calls into the driver and into the monitors included.
class VstDirectMonitoringManager : public CmObject, public IWakeup
{
public:
    VORN_DECLARE_CMCLASS(VstDirectMonitoringManager, CmObject)

    static constexpr double kNotScheduled = 1.7e308;

    // Held; registers its periodic task with the transport when there is one. Null driver: the
    // audio driver front end.
    explicit VstDirectMonitoringManager(std::unique_ptr<IDirectMonitoringDriver> driver = nullptr);

    // The audio input and output ports whose driver offers direct monitoring form the matrix;
    // the hold ends.
    void activate();
    // Silences every route, applies the waiting software switches and holds again.
    void deactivate();
    void setHold(bool hold);
    bool isHeld() const;
    // The gain waiting in the requests, else in the scheduled gains, else the one last sent.
    float getPairGain(PPort* input, PPort* output);
    // Sent at once while nothing waits and the manager is not held; queued otherwise (one
    // request per pair).
    void setPairGain(PPort* input, PPort* output, float gain);
    // Retains the monitor; the switch follows the hardware gains (see wakeup).
    void switchNativeMonitoring(INativeMonitor* monitor, bool on);
    // The periodic step at the transport clock's time in seconds.
    void wakeup(int32_t code, double time) override;

    int32_t countGainRequests() const;
    int32_t countScheduledGains() const;
    const VstDirectMonitoringMatrix* getMatrix() const { return matrix_; }

protected:
    ~VstDirectMonitoringManager() override;

private:
    struct GainUpdate
    {
        enum Kind : int32_t { kSwitchOn = 1, kSwitchOff = 2, kPairGain = 3 };
        double due = kNotScheduled;
        int32_t kind = 0;
        PPort* input = nullptr;
        PPort* output = nullptr;
        float gain = 0.0f;
    };
    struct MonitorUpdate
    {
        double due = kNotScheduled;
        IPtr<INativeMonitor> monitor;
        bool on = false;
    };

    // Under the lock.
    void sendGain(PPort* input, PPort* output, float gain);

    std::unique_ptr<IDirectMonitoringDriver> driver_;
    TGTransport* transport_ = nullptr;
    TGTransport::TTask* task_ = nullptr;
    mutable FLock lock_{"VstDirectMonitoringManager"};
    VstDirectMonitoringMatrix* matrix_ = nullptr;
    int32_t pendingSwitchOns_ = 0;
    int32_t pendingSwitchOffs_ = 0;
    double softwareEffectiveTime_ = 0.0;
    double hardwareEffectiveTime_ = 0.0;
    std::deque<GainUpdate> gainRequests_;
    std::deque<GainUpdate> scheduledGains_;
    std::deque<MonitorUpdate> monitorRequests_;
    std::deque<MonitorUpdate> scheduledMonitors_;
    bool held_ = true;
};

} // namespace vorn
