// A driver thread for the processing-root tests whose calls the test waits for a bounded time, so
// that a worker left asleep fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vorn::testing {

// Runs each call on a thread of its own, one after the other, as a driver's callback thread would.
// A block waits at its barriers for the workers without limit: a worker whose wake-up was lost
// leaves it there for ever. The test waits for each call at most the bound; a call that did not
// return by then gives the thread up: it is left to the process's end, and so must everything the
// call uses (the test keeps the root, and what its units use, alive with it).
class BoundedDriver
{
public:
    explicit BoundedDriver(std::chrono::milliseconds bound = std::chrono::seconds(20))
        : bound_(bound), state_(std::make_shared<State>())
    {
        thread_ = std::thread([state = state_] { loop(*state); });
    }
    BoundedDriver(const BoundedDriver&) = delete;
    BoundedDriver& operator=(const BoundedDriver&) = delete;
    ~BoundedDriver()
    {
        if (givenUp_) {
            thread_.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->ending = true;
        }
        state_->changed.notify_all();
        thread_.join();
    }

    // True once the call has returned on the driver thread; false when it did not within the
    // bound, or when an earlier call did not (then it does not run).
    bool run(std::function<void()> call)
    {
        if (givenUp_)
            return false;
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->call = std::move(call);
        state_->pending = true;
        state_->changed.notify_all();
        givenUp_ = !state_->changed.wait_for(lock, bound_, [this] { return !state_->pending; });
        return !givenUp_;
    }
    bool isGivenUp() const { return givenUp_; }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> call;
        bool pending = false;
        bool ending = false;
    };

    static void loop(State& state)
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        for (;;) {
            state.changed.wait(lock, [&state] { return state.pending || state.ending; });
            if (!state.pending)
                return;
            std::function<void()> call = std::move(state.call);
            lock.unlock();
            call();
            lock.lock();
            state.pending = false;
            state.changed.notify_all();
        }
    }

    std::chrono::milliseconds bound_;
    std::shared_ptr<State> state_;
    std::thread thread_;
    bool givenUp_ = false;
};

} // namespace vorn::testing
