// Helpers shared by the string sources: static empty texts, bounded length counting, temporary copies.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vorn {
namespace detail {

extern const char kEmptyText8[1];
extern const char16_t kEmptyText16[1];

// The length of a terminated text, counting at most limit + 1 characters: an answer above limit
// means the text is longer than limit. 0 for null.
template <class T>
int64_t boundedLength(const T* text, int64_t limit)
{
    if (!text)
        return 0;
    int64_t n = 0;
    while (n <= limit && text[n] != 0)
        ++n;
    return n;
}

// The length of a text cut at n, reading at most n characters. 0 for null.
template <class T>
int64_t cappedLength(const T* text, int64_t n)
{
    if (!text)
        return 0;
    int64_t count = 0;
    while (count < n && text[count] != 0)
        ++count;
    return count;
}

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
// A C-heap block freed when the holder goes.
using HeapBlock = std::unique_ptr<void, FreeDeleter>;

// Character access for code written once for both widths.
inline char16_t unitOf(char c) { return static_cast<unsigned char>(c); }
inline char16_t unitOf(char16_t c) { return c; }

} // namespace detail
} // namespace vorn
