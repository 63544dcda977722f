// Tests of the literal string table: identity of copies, widening, concurrent use.
#include "base/stringtable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// These tests ask the one shared StringTable for 16-bit copies of 8-bit literals and check both
// the pointer and the text. A copy belongs to the address of its literal, not to its characters,
// so the tests pass static arrays, whose addresses stay valid and distinct for the whole run.
// widenAscii stands apart from the table: it hands each caller an array of its own to free.
TEST(StringTable, SameLiteralAnswersSamePointer)
{
    static const char literal[] = "Auto Save State";
    const char16_t* first = StringTable::instance().getString(literal);
    const char16_t* second = StringTable::instance().getString(literal);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(first), u"Auto Save State");
}

TEST(StringTable, DistinctLiteralsWithEqualTextAnswerDistinctCopies)
{
    // Two named arrays are needed here, because a compiler may merge equal quoted literals into
    // one address.
    static const char one[] = "Idle";
    static const char two[] = "Idle";
    const char16_t* a = StringTable::instance().getString(one);
    const char16_t* b = StringTable::instance().getString(two);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::u16string(a), std::u16string(b));
}

TEST(StringTable, WidensThroughTheSystemCodePage)
{
    // The byte 0x80 tells a code page from plain zero extension: it must become U+20AC, not
    // U+0080.
    static const char literal[] = "caf\xE9 \x80";
    EXPECT_EQ(std::u16string(StringTable::instance().getString(literal)), u"caf\u00E9 \u20AC");
    EXPECT_EQ(StringTable::instance().getChar('\xE9'), u'\u00E9');
    EXPECT_EQ(StringTable::instance().getChar('\x80'), u'\u20AC');
    EXPECT_EQ(StringTable::instance().getChar('/'), u'/');
}

TEST(StringTable, NullLiteralAnswersEmptyText)
{
    const char16_t* text = StringTable::instance().getString(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
}

TEST(StringTable, WidenAsciiMakesTerminatedCopies)
{
    char16_t* empty = widenAscii("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    delete[] empty;

    // 0xFF must widen to 0x00FF; a sign-extending copy would give 0xFFFF.
    char16_t* text = widenAscii("\\:\xFF");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"\\:\u00FF");
    delete[] text;

    EXPECT_EQ(widenAscii(nullptr), nullptr);
}

TEST(StringTable, ConcurrentLookUpsAgreeOnOneCopyPerLiteral)
{
    // Distinct addresses that no other test uses, so every thread races for the first copy.
    static char literals[64][4];
    for (int i = 0; i < 64; ++i) {
        literals[i][0] = 'k';
        literals[i][1] = char('0' + i / 10);
        literals[i][2] = char('0' + i % 10);
        literals[i][3] = 0;
    }

    constexpr int kThreads = 8;
    // Sized in full before the threads start, so each thread writes only its own elements and
    // nothing reallocates.
    std::vector<std::vector<const char16_t*>> seen(kThreads, std::vector<const char16_t*>(64));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // Thread t starts 7 * t literals further on, so the threads meet the literals in
            // different orders.
            for (int i = 0; i < 64; ++i)
                seen[size_t(t)][size_t(i)] = StringTable::instance().getString(literals[(i + t * 7) % 64]);
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < 64; ++i) {
        const char16_t* expected = StringTable::instance().getString(literals[i]);
        std::u16string expectedText;
        for (const char* p = literals[i]; *p; ++p)
            expectedText += char16_t(*p);
        EXPECT_EQ(std::u16string(expected), expectedText);
        for (int t = 0; t < kThreads; ++t) {
            // The remainder of a negative number is negative, hence the added 64: i = 3, t = 2
            // gives -11, then 53, and (53 + 14) % 64 is 3 again.
            const int slot = ((i - t * 7) % 64 + 64) % 64; // where thread t asked for literal i
            EXPECT_EQ(seen[size_t(t)][size_t(slot)], expected);
        }
    }
}

} // namespace
} // namespace vorn
