// The texts of the list benchmarks: a word and a six-digit number from 100000 upwards, so that
// the texts of a list sort in the order they were made.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::bench {

inline std::u16string numberedText(const char* word, int32_t i)
{
    const std::string text = std::string(word) + " " + std::to_string(100000 + i);
    return std::u16string(text.begin(), text.end());
}

} // namespace vorn::bench
