// VstProcessBus, the processing unit that wraps a bus operator standing outside any channel chain
// so that the root schedules it; the recorder units; and VstProcessVelkorOutputs, the unit of a
// device output bus.
#pragma once

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocesspartialsum.h"
#include "vstprocessor/vstprocessunit.h"

#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class VstOperator;
class VstProcessChannel;

// Answers the unit's questions by asking its operator; without an operator every answer is the
// neutral one (false, 0, none). The operator is a child node while the unit holds it.
class VstProcessBus : public VstProcessUnit
{
public:
    VORN_DECLARE_CMCLASS(VstProcessBus, VstProcessUnit)

    explicit VstProcessBus(const char* name = nullptr);
    VstProcessBus(const VstProcessBus&) = delete;

    // A unit is not copied: its operator belongs to it alone. Null.
    CmObject* clone() const override { return nullptr; }

    bool process() override;
    int32_t getLatencySamples() override;
    // The bus operator's compensateDelay.
    void beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output) override;
    void getUnitLatency(int32_t& value, VstOpOutputPatcher* output) override;
    void endLatencyPass() override;
    int32_t countSources() override;
    // The unit that owns the operator's source at the index; null outside the range.
    VstProcessUnit* getSource(int32_t index) override;
    bool prepareSlotBuffers(ABufferPool* pool) override;

    // Takes a reference to the operator, releasing the previous one, and prepares the buffers
    // (at the next start while the root is stopped). Control thread, while the root is stopped.
    void setOperator(VstOperator* op);
    VstOperator* getOperator() const { return operator_; }

    // The operator as a bus, or null.
    VstOpBus* getBus() const;
    // The units that sum the bus's groups of sources in the order the root last built with
    // workers (see VstOpBus::kSourceGroupSize); made for the order, kept with the unit, and 0
    // in an order without workers, in which the bus's block sums every group itself.
    int32_t countPartialSums() const { return partialSums_.count(); }
    // Null outside those units.
    VstProcessPartialSum* getPartialSum(int32_t index) const { return partialSums_.get(index); }

protected:
    ~VstProcessBus() override;

    // With workers and a bus that sums in groups, after the partial-sum units of its groups (see
    // VstPartialSums); else after all its sources.
    void placeInOrder(std::vector<VstProcessUnit*>& list) override;

    VstOperator* operator_ = nullptr;
    VstPartialSums partialSums_{this};
};

// Wraps a recorder operator named "recorder bus"; its targets are the mixer channels that take
// their input from the recorder or one of its child busses.
class VstProcessRecorder : public VstProcessBus
{
public:
    VORN_DECLARE_CMCLASS(VstProcessRecorder, VstProcessBus)

    VstProcessRecorder(const char* name = nullptr, int32_t busType = kVstBusRecorder);

    // Over the mixer device's channels in their order; 0 without mixer or operator.
    int32_t countTargets() override;
    // The processing unit of that channel; null outside the range.
    VstProcessUnit* getTarget(int32_t index) override;
};

// A recorder unit switched on by its first recording and off by its last; disabled until then.
// Start and stop come from the control thread (the audio channels' record-input changes); the
// switching happens between the root's stop and restart.
class VstProcessBusRecorder : public VstProcessRecorder
{
public:
    VORN_DECLARE_CMCLASS(VstProcessBusRecorder, VstProcessRecorder)

    explicit VstProcessBusRecorder(const char* name = nullptr);

    // Answers the new count of recordings.
    virtual int32_t startRecording();
    // Nothing without a recording; answers the count.
    virtual int32_t stopRecording();
    int32_t getRecordingCount() const { return recordingCount_.load(); }
    // True when the bus is a bus recorder's operator (or one of its child busses) and a
    // recording uses that recorder: a record tap that feeds it is to be on.
    static bool isRecordingInto(VstOpBus* bus);

protected:
    // Enables or disables the unit and its operator with the root stopped. On, it switches on
    // the record taps of the channels whose tap feeds it and remembers them; off, it switches
    // those and the taps that feed it now off, unless a tap now feeds another recording.
    void switchRecording(bool on);

    std::atomic<int32_t> recordingCount_{0};
    std::vector<IPtr<VstProcessChannel>> tapped_;
};

// Wraps a device output bus of the unit's name. A bus whose device ports other busses also add
// into must not run beside them: on several threads it runs behind a barrier of every thread.
class VstProcessVelkorOutputs : public VstProcessBus
{
public:
    VORN_DECLARE_CMCLASS(VstProcessVelkorOutputs, VstProcessBus)

    VstProcessVelkorOutputs(const char* name = nullptr, bool forwardChildBusses = true);

    // With several threads and shared ports: the sources first, then (when enabled) a barrier
    // of every thread once per thread, then the unit; else the unit's usual order.
    void collectProcessOrder(std::vector<VstProcessUnit*>& list, std::vector<VstProcessUnit*>& secondary) override;
    // True when a pin of one of the bus's speakers is connected to a port that has more than
    // one connection.
    bool needsExclusiveRun() const;

protected:
    ~VstProcessVelkorOutputs() override = default;
};

} // namespace vorn
