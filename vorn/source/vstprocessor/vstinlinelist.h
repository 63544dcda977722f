// VstInlineList, a list of a few small values kept inside its owner, so that a block reads it from
// the owner's own cache lines, with a heap copy for the rare longer list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vorn {

// Up to Capacity values sit in the object itself; a longer list lives in an array the object
// owns. The reads (begin, end, size, the index) are a pointer and a count in the object, whatever
// the length. assign allocates for a list longer than Capacity: control thread, while no reader
// runs. The list points into itself, so it is neither copied nor moved.
template <typename T, size_t Capacity>
class VstInlineList
{
public:
    VstInlineList() = default;
    VstInlineList(const VstInlineList&) = delete;
    VstInlineList& operator=(const VstInlineList&) = delete;

    void assign(std::span<const T> values)
    {
        // The values may lie in the list itself: they are read before its memory changes.
        if (values.size() <= Capacity) {
            if (values.data() != inline_)
                std::copy(values.begin(), values.end(), inline_);
            data_ = inline_;
            // A long list before leaves its memory: the list stays this short mostly.
            heap_.reset();
        } else {
            auto heap = std::make_unique<T[]>(values.size());
            std::copy(values.begin(), values.end(), heap.get());
            heap_ = std::move(heap);
            data_ = heap_.get();
        }
        size_ = static_cast<uint32_t>(values.size());
    }

    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    const T& operator[](size_t index) const { return data_[index]; }
    operator std::span<const T>() const { return {data_, size_}; }

private:
    T* data_ = inline_;
    uint32_t size_ = 0;
    T inline_[Capacity] = {};
    std::unique_ptr<T[]> heap_;
};

} // namespace vorn
