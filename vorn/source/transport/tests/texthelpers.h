// Text helpers of the time tests: a 16-bit string and a value's text as plain ASCII.
#pragma once

#include "base/fstring.h"
#include "gui/values/uvalue.h"

#include <string>

namespace vorn::testing {

inline std::string asciiOf(const String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); i++)
        out += static_cast<char>(text.getChar16(i));
    return out;
}

inline std::string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return asciiOf(text);
}

} // namespace vorn::testing
