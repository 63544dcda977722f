// StringTable: the process-wide cache of 16-bit copies of 8-bit literals, kept until exit.
#pragma once

#include <map>
#include <mutex>

namespace vorn {

// Gives, for an 8-bit literal, a 16-bit copy that lives until the process ends. Keyed by the
// literal's address: pass only texts that never change or go away. Safe on any thread (one lock,
// held for a look-up and, the first time, one copy); not for a real-time thread.
class StringTable
{
public:
    // The table, created on the first call (also from static initialisers); freed at exit.
    static StringTable& instance();

    // The 16-bit copy of the literal, widened through the system code page; the same literal
    // address always answers the same pointer. A null literal, or a failed copy, answers a static
    // empty text. The text belongs to the table.
    const char16_t* getString(const char* literal);
    // The 16-bit code of an 8-bit character in the system code page.
    char16_t getChar(char c);

    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

private:
    StringTable() = default;
    ~StringTable();

    std::mutex lock_;
    std::map<const char*, char16_t*> texts_;
};

// A new 16-bit copy of a terminated 8-bit text, each byte widened through the system code page
// (so 0xE9 becomes U+00E9), with a terminator; owned by the caller (delete[]). Null for a null text
// or when no memory is left.
char16_t* widenAscii(const char* text);

} // namespace vorn
