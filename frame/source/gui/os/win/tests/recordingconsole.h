// A test helper: a console that keeps what is written to it, as UTF-8.
#pragma once

#include "base/fstring.h"
#include "collect/fconsole.h"

#include <string>

namespace vorn {

class RecordingConsole : public FConsole
{
public:
    int32_t write(const char16_t* text) override
    {
        const String copy(text);
        written += copy.text8();
        return copy.length();
    }
    char16_t readChar() override { return 0; }

    std::string written;

protected:
    ~RecordingConsole() override = default;
};

} // namespace vorn
