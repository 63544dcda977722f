// The calls to the RtAudio back ends that may never return (a sound server that accepts the
// connection and never answers): each runs on a thread of its own, kept between the turns of a
// call made again and again, and the caller waits for it a limited time. Part of the component
// module.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::velkormodule {

// A back end whose call has not returned by the time its caller stopped waiting does not answer:
// until that call returns, a later call to it is not made (it would only add a thread that waits
// as well). A call that returns after its caller stopped waiting runs its late part on its own
// thread, which frees what the call made; the caller may be gone by then, so the call and its
// late part use only what they own (shared state, never the caller's). Any thread but a
// callback; the calls of several threads at once take turns only for the bookkeeping.
class BackEndCalls
{
public:
    // How long a call waits for its back end: a server that answers lists its devices and opens
    // a stream well within it.
    static constexpr std::chrono::milliseconds kAnswerLimit{3000};

    explicit BackEndCalls(std::chrono::milliseconds limit = kAnswerLimit) : limit_(limit) {}
    BackEndCalls(const BackEndCalls&) = delete;
    BackEndCalls& operator=(const BackEndCalls&) = delete;

    // A call begun and not yet waited for; wait for it with answered.
    class Pending
    {
    public:
        Pending() = default;
        Pending(Pending&& other) noexcept
            : state_(std::move(other.state_)), thread_(std::move(other.thread_)), api_(other.api_),
              owner_(std::exchange(other.owner_, nullptr)), again_(std::move(other.again_))
        {
        }
        Pending& operator=(Pending&&) = delete;
        // A call never waited for is waited for with no time left; the thread of one made in
        // turns that waits for the next ends.
        ~Pending();

    private:
        friend class BackEndCalls;
        struct State;
        std::shared_ptr<State> state_;
        std::thread thread_;
        int api_ = 0;
        BackEndCalls* owner_ = nullptr;
        // Of a call made in turns: the call, for a turn begun anew.
        std::function<void()> again_;
    };

    // Begins the call to the back end (an RtAudio::Api) on a thread of its own. Asks nothing
    // while the back end does not answer (see isHanging): answered is false for it then. Makes
    // the call on the caller's thread before it returns for no back end (api < 0, the null
    // device), and where the system gives no thread.
    Pending begin(int api, std::function<void()> call, std::function<void()> late = {});
    // Begins a call made in turns, as begin does without a late part: once a turn returned, its
    // thread waits for the next (see again), so that tries made again and again share one thread.
    Pending beginInTurns(int api, std::function<void()> call);
    // Waits for the call until the deadline: true when it returned (what it made is the
    // caller's), false when it did not (the late part frees that once it returns) or was not made.
    // A call made in turns that returned stays the caller's for its next turn.
    bool answered(Pending& pending, std::chrono::steady_clock::time_point deadline);
    // Makes a call begun in turns once more, to be waited for with answered: on the thread that
    // waits for it when its last turn returned, else (the turn did not answer, or was not made)
    // on a thread begun anew, as beginInTurns does. Asks nothing while the back end does not
    // answer, the call's own or another (see isHanging): answered is false for it then.
    void again(Pending& pending);
    // begin, then answered within the limit.
    bool call(int api, std::function<void()> call, std::function<void()> late = {});
    // The end of a wait begun now.
    std::chrono::steady_clock::time_point deadline() const { return std::chrono::steady_clock::now() + limit_; }

private:
    // Begins the call into the pending one, which holds none (see begin); in turns, see
    // beginInTurns.
    void start(Pending& pending, int api, std::function<void()> call, std::function<void()> late, bool inTurns);
    // Ends the caller's hold on the call at once: a call that returned has its thread joined (one
    // that waits for a turn is told to end first), one that did not is left to its late part,
    // the back end counting as not answering until it returns. Whether it had returned.
    bool close(Pending& pending);
    // Whether a call to the back end has not returned since its caller stopped waiting.
    bool isHanging(int api);

    std::chrono::milliseconds limit_;
    std::mutex lock_;
    // The calls whose callers stopped waiting, by back end, until they return.
    std::vector<std::pair<int, std::shared_ptr<Pending::State>>> hanging_;
};

} // namespace vorn::velkormodule
