// Worker threads: the queue worker and the keyed-queue worker.
#include "base/fworkerthread.h"

#include "base/flock.h"
#include "base/pointerqueue.h"
#include "base/tlinkedlist.h"

#include <atomic>
#include <new>

namespace vorn {

namespace {

// How long stop waits for the thread before letting it go.
constexpr int32_t kStopWaitMilliseconds = 1000;

struct WorkRecord
{
    FWorkClass* work;
    void* data;
    // Set by cancelCurrent(false): queue the record again once its execute has returned.
    bool again = false;
};

void cancelAndDispose(WorkRecord* record)
{
    record->work->cancel();
    record->work->dispose();
    delete record;
}

std::atomic<FWorkerThread*> defaultWorker{nullptr};

// The two lists of the keyed queue, kept in step: records and their keys (null allowed).
// Not locked itself: its owner's lock guards it.
class KeyedQueue
{
public:
    bool contains(FUnknown* key) { return keys_.contains(key); }

    bool pushBack(WorkRecord* record, FUnknown* key)
    {
        if (!records_.add(record))
            return false;
        if (keys_.add(key))
            return true;
        records_.removeAt(records_.total() - 1);
        return false;
    }

    bool pushFront(WorkRecord* record, FUnknown* key)
    {
        if (!records_.insertFirst(record))
            return false;
        if (keys_.insertFirst(key))
            return true;
        records_.removeAt(0);
        return false;
    }

    // The first record (null when empty) and its key.
    WorkRecord* popFront(FUnknown*& key)
    {
        key = nullptr;
        if (!records_.firstNode())
            return nullptr;
        auto* record = static_cast<WorkRecord*>(records_.firstNode()->item);
        key = keys_.firstNode()->item;
        records_.removeAt(0);
        keys_.removeAt(0);
        return record;
    }

    // False when the key is not queued, or when there is no memory to move it (it then stays
    // where it was); true when it is first already or was moved there.
    bool moveToFront(FUnknown* key)
    {
        int32_t index = 0;
        auto* node = keys_.firstNode();
        while (node && node->item != key) {
            node = node->next;
            ++index;
        }
        if (!node)
            return false;
        if (index == 0)
            return true;
        auto* recordNode = records_.firstNode();
        for (int32_t i = 0; i < index; ++i)
            recordNode = recordNode->next;
        // The front nodes are made before the old ones go, so that a move that cannot get
        // memory leaves the record where it was.
        if (!pushFront(static_cast<WorkRecord*>(recordNode->item), key))
            return false;
        records_.removeAt(index + 1);
        keys_.removeAt(index + 1);
        return true;
    }

private:
    TDLinkedList<void*> records_;
    TDLinkedList<FUnknown*> keys_;
};

} // namespace

// The worker's shared state. The thread holds a reference of its own, so that a thread that
// was let go by stop can finish its last piece of work after the worker object is gone.
struct FWorkerThread::State : public FObject
{
    FAutoEvent workEvent;
    FAutoEvent resumeEvent;
    FLockedPtrList queue;
    // Guarded by the queue's lock.
    bool notStarted = true;
    WorkRecord* current = nullptr;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> paused{false};
};

FWorkerThread::FWorkerThread(const char* name, int32_t level)
    : FThread(name ? name : "Worker Thread"), state_(IPtr<State>::adopt(new (std::nothrow) State)),
      startLevel_(level)
{
    setPriority(level);
    FWorkerThread* none = nullptr;
    defaultWorker.compare_exchange_strong(none, this);
}

FWorkerThread::~FWorkerThread()
{
    FWorkerThread* self = this;
    defaultWorker.compare_exchange_strong(self, nullptr);
    if (!state_)
        return;
    // A thread that is still waiting ends instead of waiting for ever on the shared state.
    state_->stopRequested = true;
    {
        FScopedLock guard(state_->queue.getLock());
        while (auto* record = static_cast<WorkRecord*>(state_->queue.popFront()))
            delete record;
    }
    state_->workEvent.signal();
    state_->resumeEvent.signal();
}

FWorkerThread* FWorkerThread::getDefault() { return defaultWorker.load(); }

bool FWorkerThread::addWork(FWorkClass* work, void* data) { return post(work, data, false); }

bool FWorkerThread::addWorkFirst(FWorkClass* work, void* data) { return post(work, data, true); }

bool FWorkerThread::post(FWorkClass* work, void* data, bool first)
{
    if (!work || !state_)
        return false;
    auto* record = new (std::nothrow) WorkRecord{work, data};
    if (!record)
        return false;
    {
        FScopedLock guard(state_->queue.getLock());
        // The thread first: work queued for a thread the system refused (the thread limit, no
        // room for its stack) would never run. It is refused instead, and the next work tries
        // again. The thread takes nothing before the lock is left.
        if (state_->notStarted) {
            start();
            if (getHandle() == 0) {
                delete record;
                return false;
            }
            state_->notStarted = false;
            setPriority(startLevel_);
        }
        const bool queued = first ? state_->queue.pushFront(record) : state_->queue.pushBack(record);
        if (!queued) {
            delete record;
            return false;
        }
    }
    state_->workEvent.signal();
    return true;
}

void FWorkerThread::pause()
{
    if (!state_ || state_->paused)
        return;
    state_->resumeEvent.reset();
    state_->paused = true;
}

void FWorkerThread::resume()
{
    if (!state_ || !state_->paused)
        return;
    state_->paused = false;
    state_->resumeEvent.signal();
}

void FWorkerThread::cancelCurrent(bool discard)
{
    if (!state_)
        return;
    FScopedLock guard(state_->queue.getLock());
    WorkRecord* record = state_->current;
    if (!record)
        return;
    record->work->cancel();
    // The record stays with the thread until its execute returns; the thread then disposes it
    // or, when it is to run again, puts it back at the front.
    record->again = !discard;
    state_->current = nullptr;
}

void FWorkerThread::stop()
{
    if (state_) {
        state_->stopRequested = true;
        state_->paused = false;
        {
            FScopedLock guard(state_->queue.getLock());
            if (state_->current)
                state_->current->work->cancel();
            while (auto* record = static_cast<WorkRecord*>(state_->queue.popFront()))
                cancelAndDispose(record);
        }
        state_->workEvent.signal();
        state_->resumeEvent.signal();
        if (!waitForEnd(kStopWaitMilliseconds))
            terminate();
    }
    delete this;
}

uint32_t FWorkerThread::run()
{
    // Only the state is used from here on: the worker object may be deleted while the last
    // piece of work still runs.
    IPtr<State> state = state_;
    if (!state)
        return 0;
    while (!state->stopRequested) {
        if (state->paused)
            state->resumeEvent.wait();
        WorkRecord* record = nullptr;
        {
            FScopedLock guard(state->queue.getLock());
            if (!state->stopRequested) {
                record = static_cast<WorkRecord*>(state->queue.popFront());
                state->current = record;
            }
        }
        if (record) {
            record->work->execute(record->data);
            {
                FScopedLock guard(state->queue.getLock());
                if (state->current == record)
                    state->current = nullptr;
                if (record->again && !state->stopRequested) {
                    record->again = false;
                    if (state->queue.pushFront(record))
                        record = nullptr;
                }
                if (record) {
                    record->work->dispose();
                    delete record;
                }
            }
            if (state->paused && !state->stopRequested)
                state->resumeEvent.wait();
        } else if (!state->stopRequested) {
            state->workEvent.wait();
        }
    }
    return 0;
}

// FPreferWorkerThread

struct FPreferWorkerThread::State : public FObject
{
    FAutoEvent event;
    FLock lock{"FLock"};
    // Guarded by the lock.
    KeyedQueue queue;
    bool notStarted = true;
    WorkRecord* current = nullptr;
    FUnknown* currentKey = nullptr;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> paused{false};

    // Under the lock.
    void releaseCurrentKey()
    {
        if (currentKey)
            currentKey->release();
        currentKey = nullptr;
    }

    // Under the lock: every queued record is dropped, disposed or not, and its key released.
    void dropQueued(bool dispose)
    {
        FUnknown* key = nullptr;
        while (WorkRecord* record = queue.popFront(key)) {
            if (dispose)
                cancelAndDispose(record);
            else
                delete record;
            if (key)
                key->release();
        }
    }
};

FPreferWorkerThread::FPreferWorkerThread(const char* name)
    : FThread(name ? name : "Prefer Worker Thread"), state_(IPtr<State>::adopt(new (std::nothrow) State))
{
}

FPreferWorkerThread::~FPreferWorkerThread()
{
    if (!state_)
        return;
    state_->stopRequested = true;
    {
        FScopedLock guard(state_->lock);
        state_->dropQueued(false);
    }
    state_->event.signal();
}

bool FPreferWorkerThread::addWork(FWorkClass* work, void* data) { return post(work, nullptr, data); }

bool FPreferWorkerThread::addWorkWithKey(FWorkClass* work, FUnknown* key, void* data)
{
    return post(work, key, data);
}

bool FPreferWorkerThread::post(FWorkClass* work, FUnknown* key, void* data)
{
    if (!work || !state_)
        return false;
    bool wake = false;
    {
        FScopedLock guard(state_->lock);
        if (key && state_->queue.contains(key))
            return false;
        // The thread first, as for the queue worker: work for a refused thread would never run.
        if (state_->notStarted) {
            setPriority(0);
            start();
            if (getHandle() == 0)
                return false;
            state_->notStarted = false;
        }
        auto* record = new (std::nothrow) WorkRecord{work, data};
        if (!record)
            return false;
        if (!state_->queue.pushBack(record, key)) {
            delete record;
            return false;
        }
        if (key)
            key->addRef();
        wake = !state_->paused && !state_->current;
    }
    if (wake)
        state_->event.signal();
    return true;
}

bool FPreferWorkerThread::prefer(FUnknown* key)
{
    if (!key || !state_)
        return false;
    FScopedLock guard(state_->lock);
    if (state_->current && state_->currentKey == key)
        return true;
    return state_->queue.moveToFront(key);
}

void FPreferWorkerThread::pause()
{
    if (!state_)
        return;
    FScopedLock guard(state_->lock);
    if (state_->current)
        state_->current->work->cancel();
    state_->paused = true;
}

void FPreferWorkerThread::resume()
{
    if (!state_ || !state_->paused)
        return;
    state_->paused = false;
    state_->event.signal();
}

void FPreferWorkerThread::cancelAll()
{
    if (!state_)
        return;
    state_->paused = false;
    {
        FScopedLock guard(state_->lock);
        if (state_->current)
            state_->current->work->cancel();
        state_->releaseCurrentKey();
        state_->dropQueued(true);
    }
    state_->event.signal();
}

void FPreferWorkerThread::stop()
{
    if (state_) {
        state_->stopRequested = true;
        state_->paused = false;
        {
            FScopedLock guard(state_->lock);
            if (state_->current)
                state_->current->work->cancel();
            state_->releaseCurrentKey();
            state_->dropQueued(true);
        }
        state_->event.signal();
        if (!waitForEnd(kStopWaitMilliseconds))
            terminate();
    }
    delete this;
}

uint32_t FPreferWorkerThread::run()
{
    // As in FWorkerThread::run, only the shared state is used from here on.
    IPtr<State> state = state_;
    if (!state)
        return 0;
    while (!state->stopRequested) {
        if (state->paused) {
            state->event.wait();
            state->event.reset();
            continue;
        }
        WorkRecord* record = nullptr;
        {
            FScopedLock guard(state->lock);
            if (!state->stopRequested) {
                FUnknown* key = nullptr;
                record = state->queue.popFront(key);
                state->current = record;
                state->currentKey = key;
            }
        }
        if (record) {
            record->work->execute(record->data);
            // No longer current before it is disposed: stop, pause and cancel call the current
            // work's cancel under the lock.
            {
                FScopedLock guard(state->lock);
                state->current = nullptr;
            }
            record->work->dispose();
            {
                FScopedLock guard(state->lock);
                delete record;
                state->releaseCurrentKey();
            }
            if (!state->paused)
                continue;
        }
        if (!state->stopRequested) {
            state->event.wait();
            state->event.reset();
        }
    }
    return 0;
}

} // namespace vorn
