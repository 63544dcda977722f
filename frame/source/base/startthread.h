// A std::thread started where the system may refuse one.
#pragma once

#include <exception>
#include <thread>
#include <utility>

namespace vorn {

// Starts a thread running the body into thread, which must not be joinable. False, with thread
// left as it was, when no thread can be made: std::thread throws std::system_error when the
// system refuses one (no room for its stack, too many threads) and std::bad_alloc when there is
// no memory for its state.
template <typename Body>
bool startThread(std::thread& thread, Body&& body)
{
    try {
        thread = std::thread(std::forward<Body>(body));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace vorn
