// Tests of the 16-bit text hash: the fold by 64, the modulus, the length and the seed.
#include "base/texthash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorn {
namespace {

// Each step is the hash times 64 plus the next character, reduced by the modulus: 97 * 64 + 98 is
// 6306, so ab gives 306 modulo 1000. A modulus of zero answers 0.
TEST(TextHash, FoldsEachCharacterTimesSixtyFourModuloTheModulus)
{
    struct Case
    {
        std::u16string text;
        uint32_t modulus;
        uint32_t hash;
    };
    const Case cases[] = {
        {u"ab", 1000, (97 * 64 + 98) % 1000},
        {u"", 1000, 0},
        {u"ab", 0, 0},
        {u"\u4E2D", 65535, 0x4E2D},
        {u"\u4E2Da", 65535, (0x4E2Du * 64 + 97) % 65535},
        {u"\uFFFF\uFFFF\uFFFF", 0xFFFFFFFFu, uint32_t((uint64_t(0xFFFFu) * 64 + 0xFFFF) * 64 + 0xFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modulus);
        EXPECT_EQ(hashText16(c.text.data(), int32_t(c.text.size()), c.modulus), c.hash);
    }
    EXPECT_EQ(hashText16(u"ab", 2, 1000), 306u);
    EXPECT_EQ(hashText16(nullptr, 4, 1000), 0u);
    EXPECT_EQ(hashText16(u"abcd", 2, 997), hashText16(u"ab", 2, 997)) << "only the first length characters";
    // Only the running value carries over between characters: ab gives 324 modulo 997, and going
    // on from there with cd gives 551, as abcd in one go does.
    EXPECT_EQ(hashText16(u"cd", 2, 997, hashText16(u"ab", 2, 997)), hashText16(u"abcd", 4, 997))
        << "a seed continues the hash";
}

} // namespace
} // namespace vorn
