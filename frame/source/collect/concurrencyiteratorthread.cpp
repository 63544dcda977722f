// The concurrent walk over a container: contiguous ranges on worker threads, the rest on the
// calling thread, and a shared flag that stops every range at the first false answer.
#include "collect/concurrencyiteratorthread.h"

#include "collect/cmcontainer.h"

#include <climits>
#include <memory>
#include <vector>

namespace vorn {

// Splits a container walk into contiguous ranges of equal size for worker threads and walks what
// remains on the calling thread. Each range gets its own iterator, while the container, the
// visitor and the stop flag are shared, so the visitor must accept calls from several threads at
// once and the container must not change during the walk. The workers hold a reference to a flag
// that lives in the caller's frame, so they are waited for before the function returns its result.
ConcurrencyIteratorThread::ConcurrencyIteratorThread(const CmContainer& container, CmObjectFilter& visitor,
                                                     std::atomic<bool>& stop, int32_t start, int32_t length)
    : FThread("ConcurrencyIteratorThread"), container_(container), visitor_(visitor), stop_(stop), start_(start),
      length_(length)
{
}

uint32_t ConcurrencyIteratorThread::run()
{
    walkRange(container_, visitor_, stop_, start_, length_);
    // The release pairs with the acquire in hasWalked. The flag is set after an early stop too, so
    // only a body that never finished leaves it false.
    walked_.store(true, std::memory_order_release);
    return 0;
}

void ConcurrencyIteratorThread::walkRange(const CmContainer& container, CmObjectFilter& visitor,
                                          std::atomic<bool>& stop, int32_t start, int32_t length)
{
    std::unique_ptr<CmIterator> it(container.newIterator());
    if (!it)
        return;
    it->skipForward(start);
    for (int32_t left = length; left > 0 && !stop.load(std::memory_order_relaxed) && !it->done(); --left) {
        if (!visitor.test(it->current())) {
            stop.store(true, std::memory_order_relaxed);
            return;
        }
        it->next();
    }
}

bool CmContainer::forEachConcurrently(const CmContainer& container, CmObjectFilter& visitor, int32_t threadCount,
                                      int32_t minimumCount)
{
    if (threadCount < 1) {
        const ProcessorInfo processors;
        threadCount = processors.availableCount > 0 ? processors.availableCount : processors.processorCount;
    }
    const int32_t count = container.count();
    if (threadCount <= 1 || count < minimumCount) {
        std::unique_ptr<CmIterator> it(container.newIterator());
        if (!it)
            return true;
        while (!it->done())
            if (!visitor.test(it->next()))
                return false;
        return true;
    }
    // The division's remainder falls to the calling thread: 10 items on 4 threads give chunk 2,
    // workers starting at 0, 2 and 4, and the caller walking from 6 to the end. With fewer items
    // than threads chunk is 0 and the caller walks everything.
    const int32_t chunk = count / threadCount;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<ConcurrencyIteratorThread>> workers;
    int32_t rest = 0;
    for (int32_t k = 1; k < threadCount && !stop.load(std::memory_order_relaxed); ++k) {
        workers.push_back(std::make_unique<ConcurrencyIteratorThread>(container, visitor, stop, (k - 1) * chunk, chunk));
        workers.back()->start();
        rest = k * chunk;
    }
    ConcurrencyIteratorThread::walkRange(container, visitor, stop, rest, INT32_MAX);
    for (const auto& worker : workers) {
        worker->waitForEnd(-1);
        // A thread that could not be created leaves its range to the calling thread, so that no
        // item goes unvisited.
        if (!worker->hasWalked())
            ConcurrencyIteratorThread::walkRange(container, visitor, stop, worker->getStart(), worker->getLength());
    }
    return !stop.load(std::memory_order_relaxed);
}

} // namespace vorn
