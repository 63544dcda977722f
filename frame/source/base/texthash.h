// hashText16, the hash of a 16-bit text into a table of a given size.
#pragma once

#include <cstdint>

namespace vorn {

// h = (h x 64 + c) modulo the modulus over the first length characters of the 16-bit text, h
// starting at seed (so one text may continue another's hash); 0 with a zero modulus.
uint32_t hashText16(const char16_t* text, int32_t length, uint32_t modulus, uint32_t seed = 0);

} // namespace vorn
