// VstParameterChanges, the host's fixed-size record of parameter changes for one processing call,
// with its per-parameter queues.
#pragma once

#include "vstaudioplug/vstprocessinterfaces.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Up to kMaxPoints points in the order added (neither sorted nor merged at equal offsets); the
// values are kept in single precision, so a value reads back as the double of its float.
class VstParamValueQueue : public Vst::IParamValueQueue
{
public:
    static constexpr int32_t kMaxPoints = 8;

    Vst::ParamID getParameterId() override { return id_; }
    int32_t getPointCount() override { return count_; }
    // kResultFalse, writing nothing, for an index outside the count.
    tresult getPoint(int32_t index, int32_t& sampleOffset, Vst::ParamValue& value) override;
    // Appends the point; a full queue takes it in place of its last one (its first points and
    // the latest are kept). Always kResultOk.
    tresult addPoint(int32_t sampleOffset, Vst::ParamValue value, int32_t& index) override;

    void reset(Vst::ParamID id)
    {
        id_ = id;
        count_ = 0;
    }

private:
    struct Point
    {
        int32_t offset;
        float value;
    };
    Point points_[kMaxPoints] = {};
    Vst::ParamID id_ = 0;
    int32_t count_ = 0;
};

// Holds the queues setMaxQueues made; filling and reading allocate nothing, so the real-time
// thread fills it, the plug-in reads it, and clear empties it for the next call.
class VstParameterChanges : public Vst::IParameterChanges
{
public:
    static constexpr int32_t kMaxQueues = 128;

    // No queues until setMaxQueues, or the given number of them.
    VstParameterChanges() = default;
    explicit VstParameterChanges(int32_t maxQueues) { setMaxQueues(maxQueues); }

    int32_t getParameterCount() override { return count_; }
    Vst::IParamValueQueue* getParameterData(int32_t index) override;
    // The next free queue, for the id; it does not look for a queue that already carries the
    // id (twice with the same id gives two queues). Null when every queue is in use.
    Vst::IParamValueQueue* addParameterData(Vst::ParamID id, int32_t& index) override;

    // Makes or releases queues until there are min(n, kMaxQueues) (none for a negative n);
    // queues in use past the new number leave the record. Allocates: not while the record is
    // filled or read.
    void setMaxQueues(int32_t n);
    int32_t getMaxQueues() const { return static_cast<int32_t>(queues_.size()); }

    void clear() { count_ = 0; }
    // Non-virtual, for the real-time thread's check before it walks or refills the record.
    bool isEmpty() const { return count_ == 0; }

private:
    std::vector<VstParamValueQueue> queues_;
    int32_t count_ = 0;
};

} // namespace vorn
