// VstParameterChanges, the host's fixed-size record of parameter changes for one processing call,
// with its per-parameter queues, and VstParameterChangesPiece, another record as one piece of a
// call made in pieces sees it.
#pragma once

#include "vstaudioplug/vstprocessinterfaces.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Up to kMaxPoints points in the order added (neither sorted nor merged at equal offsets); the
// values are kept in single precision, so a value reads back as the double of its float.
class VstParamValueQueue final : public Vst::IParamValueQueue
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

// The samples [start, end) of a call made in pieces. The first piece also holds the offsets
// before its start, the last those at or past its end, so that every point belongs to a piece.
struct VstSamplePiece
{
    int32_t start = 0;
    int32_t end = 0;
    bool first = true;
    bool last = true;

    bool holds(int32_t offset) const { return (first || offset >= start) && (last || offset < end); }
};

// A queue of another record as a piece sees it: the points the piece holds, in their order,
// offsets counted from the piece's start. A point added through it lands in the queue at the
// call's offset.
class VstParamValueQueuePiece : public Vst::IParamValueQueue
{
public:
    void bind(Vst::IParamValueQueue* queue, const VstSamplePiece& piece)
    {
        queue_ = queue;
        piece_ = piece;
    }
    // Whether the queue has a point in the piece.
    bool holdsAny();

    Vst::ParamID getParameterId() override { return queue_->getParameterId(); }
    int32_t getPointCount() override;
    // kResultFalse, writing nothing, for an index outside the piece's count.
    tresult getPoint(int32_t index, int32_t& sampleOffset, Vst::ParamValue& value) override;
    // The queue's answer; index counts among the piece's points.
    tresult addPoint(int32_t sampleOffset, Vst::ParamValue value, int32_t& index) override;

private:
    Vst::IParamValueQueue* queue_ = nullptr;
    VstSamplePiece piece_;
};

// Another record (input or output changes of a call) as a piece of the call sees it: the
// record's queues with points in the piece, at most kMaxQueues of them, and queues added through
// it. Binding, reading and adding allocate nothing: real-time thread.
class VstParameterChangesPiece : public Vst::IParameterChanges
{
public:
    static constexpr int32_t kMaxQueues = VstParameterChanges::kMaxQueues;

    // The record is not owned; null shows no queue and takes none.
    void bind(Vst::IParameterChanges* changes, const VstSamplePiece& piece);

    int32_t getParameterCount() override { return count_; }
    Vst::IParamValueQueue* getParameterData(int32_t index) override;
    // A new queue of the record, seen through the piece; null when the record or the piece has
    // no queue left.
    Vst::IParamValueQueue* addParameterData(Vst::ParamID id, int32_t& index) override;

private:
    Vst::IParameterChanges* changes_ = nullptr;
    VstSamplePiece piece_;
    VstParamValueQueuePiece queues_[kMaxQueues];
    int32_t count_ = 0;
};

} // namespace vorn
