// ConcurrencyIteratorThread, a worker of CmContainer::forEachConcurrently that visits one
// contiguous range of a container's items.
#pragma once

#include "base/fthread.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class CmContainer;
class CmObjectFilter;

class ConcurrencyIteratorThread : public FThread
{
public:
    // The container and visitor stay the caller's; the stop flag is shared by every thread of
    // one walk and set by the first visit that answers false.
    ConcurrencyIteratorThread(const CmContainer& container, CmObjectFilter& visitor, std::atomic<bool>& stop,
                              int32_t start, int32_t length);

    // Visits the range until it ends or the stop flag is set; 0.
    uint32_t run() override;

    // True once the body has run to its end (a thread that could not be created never does).
    bool hasWalked() const { return walked_.load(std::memory_order_acquire); }
    int32_t getStart() const { return start_; }
    int32_t getLength() const { return length_; }

    // Visits length items from start with a new iterator while the flag is clear; the first
    // false answer sets the flag.
    static void walkRange(const CmContainer& container, CmObjectFilter& visitor, std::atomic<bool>& stop,
                          int32_t start, int32_t length);

private:
    const CmContainer& container_;
    CmObjectFilter& visitor_;
    std::atomic<bool>& stop_;
    int32_t start_;
    int32_t length_;
    std::atomic<bool> walked_{false};
};

} // namespace vorn
