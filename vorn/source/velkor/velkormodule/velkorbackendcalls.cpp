// The calls to the back ends on threads of their own, the waits for them, and the back ends that
// do not answer.
#include "velkor/velkormodule/velkorbackendcalls.h"

#include "base/startthread.h"

#include <dlfcn.h>

#include <algorithm>

namespace vorn::velkormodule {

namespace {

// A call that did not return goes on in this module's code: the module stays loaded until the
// process ends, so that unloading it at quit does not pull the code from under that thread.
void keepModuleLoaded()
{
    static const bool kept = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&keepModuleLoaded), &info) == 0 || !info.dli_fname)
            return false;
        return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

} // namespace

struct BackEndCalls::Pending::State
{
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false;
    // The caller stopped waiting: the late part is the thread's to run.
    bool abandoned = false;
    std::function<void()> late;
    // A call in turns on a thread of its own: once a turn returned, the thread waits for the
    // next turn asked or for the end.
    bool inTurns = false;
    bool asked = false;
    bool ended = false;
};

BackEndCalls::Pending::~Pending()
{
    if (owner_)
        owner_->close(*this);
}

BackEndCalls::Pending BackEndCalls::begin(int api, std::function<void()> call, std::function<void()> late)
{
    Pending pending;
    start(pending, api, std::move(call), std::move(late), false);
    return pending;
}

BackEndCalls::Pending BackEndCalls::beginInTurns(int api, std::function<void()> call)
{
    Pending pending;
    pending.again_ = call;
    start(pending, api, std::move(call), {}, true);
    return pending;
}

void BackEndCalls::start(Pending& pending, int api, std::function<void()> call, std::function<void()> late,
                         bool inTurns)
{
    // Kept also for a call not made: a call in turns is begun anew on it (see again).
    pending.api_ = api;
    if (isHanging(api))
        return;
    auto state = std::make_shared<Pending::State>();
    state->late = std::move(late);
    state->inTurns = inTurns;
    auto run = [state, call = std::move(call)] {
        for (;;) {
            call();
            bool runLate = false;
            bool next = false;
            {
                std::unique_lock<std::mutex> guard(state->lock);
                state->returned = true;
                runLate = state->abandoned;
                state->changed.notify_all();
                if (state->inTurns && !runLate) {
                    state->changed.wait(guard, [&state] { return state->asked || state->ended; });
                    next = std::exchange(state->asked, false);
                }
            }
            // What the late part holds (a device) goes with it, not with the bookkeeping.
            if (runLate && state->late)
                std::exchange(state->late, {})();
            if (!next)
                return;
        }
    };
    // No back end (the null device) never hangs: called here. Passed as a copy: where the system
    // gives no thread, the call is made here too, as before there were threads for it, and has
    // returned by the time it is waited for. A call made here waits for no turn.
    if (api < 0 || !startThread(pending.thread_, run)) {
        state->inTurns = false;
        run();
    }
    pending.state_ = std::move(state);
    pending.owner_ = this;
}

bool BackEndCalls::answered(Pending& pending, std::chrono::steady_clock::time_point deadline)
{
    if (!pending.owner_)
        return false;
    const std::shared_ptr<Pending::State>& state = pending.state_;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        const bool returned = state->changed.wait_until(guard, deadline, [&state] { return state->returned; });
        if (returned && state->inTurns)
            return true;
    }
    return close(pending);
}

void BackEndCalls::again(Pending& pending)
{
    if (pending.owner_ && !isHanging(pending.api_)) {
        const std::shared_ptr<Pending::State>& state = pending.state_;
        bool asked = false;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            if (state->inTurns && state->returned) {
                state->returned = false;
                state->asked = true;
                asked = true;
            }
        }
        if (asked) {
            state->changed.notify_all();
            return;
        }
    }
    close(pending);
    if (pending.again_)
        start(pending, pending.api_, pending.again_, {}, true);
}

bool BackEndCalls::close(Pending& pending)
{
    if (!pending.owner_)
        return false;
    pending.owner_ = nullptr;
    const std::shared_ptr<Pending::State> state = std::move(pending.state_);
    bool returned = false;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        returned = state->returned;
        if (returned)
            state->ended = true;
        else
            state->abandoned = true;
    }
    // Once it has returned the call's thread touches only what it owns: joined at once.
    if (returned) {
        state->changed.notify_all();
        if (pending.thread_.joinable())
            pending.thread_.join();
        return true;
    }
    keepModuleLoaded();
    pending.thread_.detach();
    std::lock_guard<std::mutex> guard(lock_);
    hanging_.emplace_back(pending.api_, state);
    return false;
}

bool BackEndCalls::call(int api, std::function<void()> call, std::function<void()> late)
{
    Pending pending = begin(api, std::move(call), std::move(late));
    return answered(pending, deadline());
}

bool BackEndCalls::isHanging(int api)
{
    std::lock_guard<std::mutex> guard(lock_);
    hanging_.erase(std::remove_if(hanging_.begin(), hanging_.end(),
                                  [](const auto& entry) {
                                      std::lock_guard<std::mutex> stateGuard(entry.second->lock);
                                      return entry.second->returned;
                                  }),
                   hanging_.end());
    return std::any_of(hanging_.begin(), hanging_.end(), [api](const auto& entry) { return entry.first == api; });
}

} // namespace vorn::velkormodule
