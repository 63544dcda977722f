// Device and port names beyond ASCII as the system gives them (UTF-8), for the tests of the
// stored forms that keep such names.
#pragma once

namespace vorn::test {

struct SystemPortName
{
    const char* device;
    const char* port;
};

// Accented and other scripts, characters beyond 16 bits, and characters whose references look
// like the byte references of one UTF-8 character.
inline constexpr SystemPortName kPortNamesBeyondAscii[] = {
    {"Ger\xC3\xA4t", "Eingang \xE2\x82\xAC"},
    {"\xD0\x9A\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB8\xD1\x88\xD0\xB8", "\xE4\xB8\xAD \xF0\x9F\x8E\xB9"},
    {"Card", "In \xC3\x83\xC2\xA4"},
};

} // namespace vorn::test
