// The progress report of long operations: the scale of 64-bit amounts.
#include "storage/fprogresshook.h"

namespace vorn {

int32_t FProgressHook::scaleFor(int64_t total)
{
    // 10^9 is the largest power of ten the 32-bit scale holds; larger totals stay clamped.
    int64_t scale = 1;
    while (total / scale > 0x7FFFFFFF && scale < 1000000000)
        scale *= 10;
    return int32_t(scale);
}

} // namespace vorn
