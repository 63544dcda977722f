// What the tests that start the program as a child wait with: a condition polled with a bound
// generous enough for the sanitized program on a loaded machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vorn {

// Generous: a run of the sanitized program on a machine that builds and tests in parallel can take
// many times its usual few seconds; a run that really hangs still fails.
inline bool eventually(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

} // namespace vorn
