// The shared step of the text harnesses: a text read into a value and shown again.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/values/uvalue.h"

namespace vorn::fuzz {

// Takes over the new value, reads the text into it and shows it again; the value goes.
inline void readIntoValue(UValue* value, const char16_t* text)
{
    auto held = IPtr<UValue>::adopt(value);
    held->fromString(text);
    String shown;
    held->toString(shown);
}

} // namespace vorn::fuzz
