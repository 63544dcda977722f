// The literal string table.
#include "base/stringtable.h"

#include "base/textconvert.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {
const char16_t kEmpty[1] = {0};
} // namespace

char16_t* widenAscii(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    char16_t* copy = new (std::nothrow) char16_t[n + 1];
    if (!copy)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        copy[i] = widenSystemChar(text[i]);
    copy[n] = 0;
    return copy;
}

StringTable& StringTable::instance()
{
    // Created on first use, whichever static initialiser comes first; C++ makes this thread-safe.
    static StringTable table;
    return table;
}

StringTable::~StringTable()
{
    for (auto& entry : texts_)
        delete[] entry.second;
}

const char16_t* StringTable::getString(const char* literal)
{
    if (!literal)
        return kEmpty;
    std::lock_guard<std::mutex> guard(lock_);
    auto found = texts_.find(literal);
    if (found != texts_.end())
        return found->second;
    char16_t* copy = widenAscii(literal);
    if (!copy)
        return kEmpty;
    try {
        texts_.emplace(literal, copy);
    } catch (...) {
        delete[] copy;
        return kEmpty;
    }
    return copy;
}

char16_t StringTable::getChar(char c)
{
    // The mapping is fixed, so nothing needs to be remembered or locked.
    return widenSystemChar(c);
}

} // namespace vorn
