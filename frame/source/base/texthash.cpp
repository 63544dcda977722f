// The hash of a 16-bit text.
#include "base/texthash.h"

namespace vorn {

uint32_t hashText16(const char16_t* text, int32_t length, uint32_t modulus, uint32_t seed)
{
    if (modulus == 0)
        return 0;
    uint64_t h = seed % modulus;
    for (int32_t i = 0; text && i < length; ++i)
        h = (h * 64 + text[i]) % modulus;
    return uint32_t(h);
}

} // namespace vorn
