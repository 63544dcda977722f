// VstParameterChanges: queues and points without allocation; the pieces' views of them.
#include "vstaudioplug/vstparameterchanges.h"

#include <algorithm>
#include <climits>

namespace vorn {

// Fails for an empty queue too: dispatchOutputChanges asks for point count - 1, which is then -1,
// and skips the queue. On failure the outputs keep what the caller put in them.
tresult VstParamValueQueue::getPoint(int32_t index, int32_t& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count_)
        return kResultFalse;
    sampleOffset = points_[index].offset;
    value = points_[index].value;
    return kResultOk;
}

tresult VstParamValueQueue::addPoint(int32_t sampleOffset, Vst::ParamValue value, int32_t& index)
{
    // A full queue overwrites its last point, so the newest value survives and the call still
    // succeeds.
    index = count_ < kMaxPoints ? count_++ : kMaxPoints - 1;
    // Stored as float, so a value read back may differ slightly from the double passed in.
    points_[index] = {sampleOffset, static_cast<float>(value)};
    return kResultOk;
}

Vst::IParamValueQueue* VstParameterChanges::getParameterData(int32_t index)
{
    return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
}

// Does not look for a queue with the same id: asking twice gives two queues. collectPendingChanges
// relies on the null answer to leave a parameter in its ring.
Vst::IParamValueQueue* VstParameterChanges::addParameterData(Vst::ParamID id, int32_t& index)
{
    if (count_ == getMaxQueues())
        return nullptr;
    index = count_;
    queues_[static_cast<size_t>(count_)].reset(id);
    return &queues_[static_cast<size_t>(count_++)];
}

// May reallocate, which invalidates queue pointers handed out earlier.
void VstParameterChanges::setMaxQueues(int32_t n)
{
    const int32_t capacity = std::clamp(n, 0, kMaxQueues);
    queues_.resize(static_cast<size_t>(capacity));
    queues_.shrink_to_fit();
    // Keeps the count within the shrunken storage, which getParameterData indexes by it.
    count_ = std::min(count_, capacity);
}

bool VstParamValueQueuePiece::holdsAny()
{
    const int32_t count = queue_->getPointCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        if (queue_->getPoint(i, offset, value) == kResultOk && piece_.holds(offset))
            return true;
    }
    return false;
}

int32_t VstParamValueQueuePiece::getPointCount()
{
    const int32_t count = queue_->getPointCount();
    int32_t held = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        Vst::ParamValue value = 0.0;
        if (queue_->getPoint(i, offset, value) == kResultOk && piece_.holds(offset))
            ++held;
    }
    return held;
}

tresult VstParamValueQueuePiece::getPoint(int32_t index, int32_t& sampleOffset, Vst::ParamValue& value)
{
    const int32_t count = queue_->getPointCount();
    for (int32_t i = 0, held = 0; index >= 0 && i < count; ++i) {
        int32_t offset = 0;
        Vst::ParamValue at = 0.0;
        if (queue_->getPoint(i, offset, at) != kResultOk || !piece_.holds(offset))
            continue;
        // Only held points are numbered. If the piece starts at 64 and holds offsets 70 and 100
        // but not 10, index 1 finds 100 and returns 36.
        if (held++ == index) {
            sampleOffset = offset - piece_.start;
            value = at;
            return kResultOk;
        }
    }
    return kResultFalse;
}

tresult VstParamValueQueuePiece::addPoint(int32_t sampleOffset, Vst::ParamValue value, int32_t& index)
{
    // Held within the 32-bit range however far past its call the plug-in's offset lies.
    int32_t added = 0;
    // Added in 64 bits, since the sum could overflow 32 before the clamp.
    const int64_t offset = int64_t(sampleOffset) + piece_.start;
    const tresult result = queue_->addPoint(int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX)), value, added);
    // Turns the whole queue's index into the piece's by counting held points up to the added one;
    // -1 if there are none.
    index = -1;
    for (int32_t i = 0; i <= added; ++i) {
        int32_t at = 0;
        Vst::ParamValue v = 0.0;
        if (queue_->getPoint(i, at, v) == kResultOk && piece_.holds(at))
            ++index;
    }
    return result;
}

void VstParameterChangesPiece::bind(Vst::IParameterChanges* changes, const VstSamplePiece& piece)
{
    changes_ = changes;
    piece_ = piece;
    count_ = 0;
    const int32_t queues = changes ? changes->getParameterCount() : 0;
    for (int32_t q = 0; q < queues && count_ < kMaxQueues; ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue)
            continue;
        queues_[count_].bind(queue, piece);
        // A view without points in this piece is not counted, so the next queue reuses its entry.
        if (queues_[count_].holdsAny())
            ++count_;
    }
}

Vst::IParamValueQueue* VstParameterChangesPiece::getParameterData(int32_t index)
{
    return index >= 0 && index < count_ ? &queues_[index] : nullptr;
}

Vst::IParamValueQueue* VstParameterChangesPiece::addParameterData(Vst::ParamID id, int32_t& index)
{
    // Checked before the underlying record is asked, so no queue is added there that this piece
    // has no room to show.
    if (!changes_ || count_ == kMaxQueues)
        return nullptr;
    int32_t added = 0;
    Vst::IParamValueQueue* queue = changes_->addParameterData(id, added);
    if (!queue)
        return nullptr;
    queues_[count_].bind(queue, piece_);
    index = count_;
    return &queues_[count_++];
}

} // namespace vorn
