// OsScreenSaver: the display's screen saver, switched through its idle time.
#pragma once

#include <cstdint>

namespace vorn::OsScreenSaver {

// The headless display's idle time when nothing set it: the X server's default.
constexpr int32_t kHeadlessDefault = 600;

// The idle time after which the screen saver of the current display starts, in seconds: 0
// while it is off, -1 when the display does not tell (its connection was lost). GUI thread only.
int32_t getTimeout();
// Sets that idle time for the whole display (0 switches the screen saver off, -1 gives back the
// display's default); an X server keeps its interval, blanking and exposure settings. False for
// other negative values and on a lost connection.
bool setTimeout(int32_t seconds);

} // namespace vorn::OsScreenSaver
