// Worker threads: FWorkClass (a piece of work), IWorkerThread, the queue worker FWorkerThread
// and the keyed-queue worker FPreferWorkerThread.
#pragma once

#include "base/fobject.h"
#include "base/fthread.h"

#include <cstdint>

namespace vorn {

// A piece of work. execute runs on the worker thread; cancel is called from other threads while
// execute may be running, so the two must tolerate each other (cancel typically sets a flag that
// execute polls).
class FWorkClass
{
public:
    // Does the work; on the worker thread.
    virtual void execute(void* data) = 0;
    // The work is finished or dropped; implementations free themselves here. Called once, never
    // while execute runs.
    virtual void dispose() = 0;
    // Asks a running execute to return early.
    virtual void cancel() {}

protected:
    ~FWorkClass() = default;
};

class IWorkerThread
{
public:
    // Queues the work at the back; false for null work, when the queue cannot grow, or when the
    // system refuses the worker's thread (the next work tries again). On false the work stays
    // the caller's.
    virtual bool addWork(FWorkClass* work, void* data) = 0;
    // Cancels the running work, disposes the queued work without running it, ends the thread
    // and deletes the worker: the caller's pointer is dead afterwards.
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

protected:
    ~IWorkerThread() = default;
};

// Runs queued work one piece after the other. The thread starts with the first piece of work.
// Made with new and ended with stop (which deletes it); any thread may post work. When the
// thread does not end within 1000 ms of stop it is let go: the worker object is deleted at once,
// and the running work is disposed by the thread itself when its execute returns.
class FWorkerThread : public FThread, public IWorkerThread
{
public:
    // Name "Worker Thread" when none is given; the level is applied when the thread starts. The
    // first worker made while none is registered becomes the default worker.
    explicit FWorkerThread(const char* name = nullptr, int32_t level = 2);
    // Queued work is neither run nor disposed; stop is the way to end a worker.
    ~FWorkerThread() override;

    bool addWork(FWorkClass* work, void* data) override;
    // As addWork, but the work goes to the front of the queue.
    virtual bool addWorkFirst(FWorkClass* work, void* data);
    void stop() override;
    // The running work is not interrupted; the worker stops before the next piece.
    void pause() override;
    void resume() override;
    // Cancels the running work. With discard it is disposed once its execute has returned;
    // otherwise it is queued again at the front and runs again after the current call returns.
    void cancelCurrent(bool discard);

    // The default worker, or null. Not a reference: valid until that worker is stopped.
    static FWorkerThread* getDefault();

    uint32_t run() override;

private:
    struct State;

    bool post(FWorkClass* work, void* data, bool first);

    IPtr<State> state_;
    int32_t startLevel_;
};

// Keeps an optional key (an FUnknown, referenced while queued) with every queued piece of work,
// so that a caller can move the work of a key to the front. Made with new and ended with stop.
class FPreferWorkerThread : public FThread, public IWorkerThread
{
public:
    // Name "Prefer Worker Thread" when none is given. The thread starts at level 0 with the first
    // piece of work.
    explicit FPreferWorkerThread(const char* name = nullptr);
    // Queued work is neither run nor disposed; the queued keys are released.
    ~FPreferWorkerThread() override;

    // Queues the work with a null key; false for null work or when the queue cannot grow.
    bool addWork(FWorkClass* work, void* data) override;
    // False, and nothing queued, when the key is queued already; otherwise references the key
    // and queues the work with it.
    bool addWorkWithKey(FWorkClass* work, FUnknown* key, void* data);
    // True when the key belongs to the running work; otherwise moves the key's queued work to
    // the front: false when the key is not queued (or null), and false when there is no memory
    // for the move, which leaves the work queued where it was.
    bool prefer(FUnknown* key);
    void stop() override;
    // Cancels the running work and stops before the next piece.
    void pause() override;
    void resume() override;
    // Clears the pause, cancels the running work (disposed when its execute returns) and
    // discards every queued piece: cancelled, disposed, its key released.
    virtual void cancelAll();

    uint32_t run() override;

private:
    struct State;

    bool post(FWorkClass* work, FUnknown* key, void* data);

    IPtr<State> state_;
};

} // namespace vorn
