// The number of the program's built-in splash picture (the default skin's splash.png), the raw
// resource "#1" that the about box and the splash window load.
#pragma once

#include <cstdint>

namespace vorn {

// Built in because the splash shows before any skin is loaded.
constexpr int32_t kSplashPicture = 1;

} // namespace vorn
