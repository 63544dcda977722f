// Test helpers for the string family: checks of width, content and terminator without converting.
#pragma once

#include "base/fstring.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace testing {

// True when the text is 8-bit, holds exactly the expected bytes and is terminated after them.
inline ::testing::AssertionResult is8(const ConstString& s, const std::string& expected)
{
    if (s.isWide())
        return ::testing::AssertionFailure() << "the text is 16-bit";
    if (s.length() != int32_t(expected.size()))
        return ::testing::AssertionFailure() << "length " << s.length() << ", expected " << expected.size();
    const char* text = static_cast<const char*>(s.rawBuffer());
    if (!text)
        return expected.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no buffer";
    if (std::string(text, expected.size()) != expected)
        return ::testing::AssertionFailure() << "text '" << std::string(text, expected.size()) << "'";
    if (text[expected.size()] != 0)
        return ::testing::AssertionFailure() << "not terminated";
    return ::testing::AssertionSuccess();
}

// True when the text is 16-bit, holds exactly the expected units and is terminated after them.
inline ::testing::AssertionResult is16(const ConstString& s, const std::u16string& expected)
{
    if (!s.isWide())
        return ::testing::AssertionFailure() << "the text is 8-bit";
    if (s.length() != int32_t(expected.size()))
        return ::testing::AssertionFailure() << "length " << s.length() << ", expected " << expected.size();
    const char16_t* text = static_cast<const char16_t*>(s.rawBuffer());
    if (!text)
        return expected.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no buffer";
    for (size_t i = 0; i < expected.size(); ++i) {
        if (text[i] != expected[i])
            return ::testing::AssertionFailure() << "unit " << i << " is " << int(text[i]);
    }
    if (text[expected.size()] != 0)
        return ::testing::AssertionFailure() << "not terminated";
    return ::testing::AssertionSuccess();
}

} // namespace testing
} // namespace vorn
