// Tests of GeneratedLocale: the locale it compiles is named while it lives, and the leak checker
// still finds the program's own leaks meanwhile.
#include "generatedlocale.h"

#include "addresssanitizer.h"

#include "freshprocess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(VORN_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace vorn {
namespace {

TEST(GeneratedLocale, TheLocaleIsNamedWhileTheHelperLives)
{
    const char* before = std::getenv("LOCPATH");
    const std::string kept = before ? before : "";
    {
        testing::GeneratedLocale american("en_US");
        if (!american.isMade())
            GTEST_SKIP() << "no locale can be generated on this machine";
        EXPECT_STREQ(american.name(), "en_US.UTF-8");
        locale_t locale = ::newlocale(LC_CTYPE_MASK, american.name(), locale_t(0));
        ASSERT_NE(locale, locale_t(0)) << "the locale is found through LOCPATH";
        ::freelocale(locale);
    }
    const char* after = std::getenv("LOCPATH");
    EXPECT_EQ(after != nullptr, before != nullptr);
    EXPECT_EQ(after ? std::string(after) : "", kept) << "LOCPATH is put back";
}

#if defined(VORN_ADDRESS_SANITIZER)

constexpr uintptr_t kHiding = 0x5A5A5A5A5A5A5A5Au;

// The address of a block no pointer reaches, kept only with its bits turned.
volatile uintptr_t gHiddenBlock = 0;

__attribute__((noinline)) void hideABlock()
{
    char* block = new char[64];
    std::memset(block, 1, 64);
    gHiddenBlock = reinterpret_cast<uintptr_t>(block) ^ kHiding;
}

// Overwrites the stack below the caller, where the block's address may still lie; on the real
// stack, not on the sanitizer's stack of its own.
__attribute__((noinline, no_sanitize_address)) void scrubStack()
{
    volatile char area[65536];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}

// glibc keeps the copy of LOCPATH a locale was found through: no leak of ours, and not reported.
TEST(GeneratedLocale, ALocaleFoundThroughItsFolderLeavesNoLeakReported)
{
    {
        testing::GeneratedLocale probe("en_US");
        if (!probe.isMade())
            GTEST_SKIP() << "no locale can be generated on this machine";
    }
    runInFreshProcess([] {
        testing::GeneratedLocale american("en_US");
        ASSERT_TRUE(american.isMade());
        for (int i = 0; i < 4; ++i) {
            locale_t locale = ::newlocale(LC_ALL_MASK, american.name(), locale_t(0));
            ASSERT_NE(locale, locale_t(0));
            ::freelocale(locale);
        }
        scrubStack();
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    });
}

TEST(GeneratedLocale, ALeakWhileTheHelperLivesIsStillFound)
{
    {
        testing::GeneratedLocale probe("en_US");
        if (!probe.isMade())
            GTEST_SKIP() << "no locale can be generated on this machine";
    }
    runInFreshProcess([] {
        ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a fresh run has no leak";
        testing::GeneratedLocale american("en_US");
        ASSERT_TRUE(american.isMade());
        hideABlock();
        scrubStack();
        const int found = __lsan_do_recoverable_leak_check();
        delete[] reinterpret_cast<char*>(gHiddenBlock ^ kHiding);
        EXPECT_NE(found, 0) << "the leak made while the helper lived was not reported";
    });
}

#endif

} // namespace
} // namespace vorn
