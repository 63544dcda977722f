// The power-profile functions the power manager switches power schemes with: loaded once per
// process and shared by every holder. This platform has no power-profile library.
#pragma once

#include <cstdint>

namespace vorn {

// The process-wide state of the power-profile library. No lock: the power managers that hold
// it are made and destroyed on the GUI thread.
struct PowerFunctions
{
    // The number of functions the power manager resolves by name.
    static constexpr int32_t kFunctionCount = 17;

    // Loads the library unless an earlier load failed. A failed load is remembered for the
    // rest of the process and counts no holder; here the load always fails, as on a system
    // without the library, so no holder is ever counted.
    static void acquire();
    // Counts one holder less while the library is loaded; with no library loaded it does
    // nothing.
    static void release() {}
    // False once a load failed: the power manager then leaves the power schemes alone.
    static bool isAvailable() { return !loadFailed_; }
    // Never true here.
    static bool isLoaded() { return false; }
    // The number of loads tried in this process (at most one fails).
    static int32_t getLoadAttempts() { return loadAttempts_; }
    // The function of that name ("PowerGetActiveScheme", ...), or null when the library lacks
    // it or is not loaded. Callers check before they call.
    static void* function(const char* name);

    // The names, older interface first.
    static const char* const kNames[kFunctionCount];

private:
    static bool loadFailed_;
    static int32_t loadAttempts_;
};

} // namespace vorn
