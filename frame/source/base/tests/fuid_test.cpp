// Tests of FUID (byte layout, text form) and FVariant (copies and ownership).
#include "base/fuid.h"

#include "base/fobject.h"
#include "freshprocess.h"
#include "openfilelimit.h"
#include "seccompfilter.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vorn {
namespace {

TEST(FUID, WordsMapToGuidByteOrder)
{
    const FUID uid = FUID::fromInts(0x12345678, 0x9ABCDEF0, 0x11223344, 0x55667788);
    const uint8_t expected[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                  0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(std::memcmp(uid.data(), expected, 16), 0);
    EXPECT_EQ(uid.getLong1(), 0x12345678u);
    EXPECT_EQ(uid.getLong2(), 0x9ABCDEF0u);
    EXPECT_EQ(uid.getLong3(), 0x11223344u);
    EXPECT_EQ(uid.getLong4(), 0x55667788u);

    char text[33];
    uid.toString(text);
    EXPECT_STREQ(text, "123456789ABCDEF01122334455667788");
}

TEST(FUID, ZeroIsInvalidAndGeneratedIsValid)
{
    FUID uid;
    EXPECT_FALSE(uid.isValid());
    char text[33];
    uid.toString(text);
    EXPECT_STREQ(text, "00000000000000000000000000000000");
    ASSERT_TRUE(uid.generate());
    EXPECT_TRUE(uid.isValid());
    FUID other;
    ASSERT_TRUE(other.generate());
    EXPECT_NE(uid, other);
}

// A program at its open-file limit (a project with many files open) still makes new identifiers.
TEST(FUID, GenerateNeedsNoFreeDescriptor)
{
    runInFreshProcess([] {
        // The checks come once the limit is lifted: a failing check needs descriptors itself.
        bool limited = false;
        bool generated = false;
        FUID uid;
        FUID other;
        {
            const testing::OpenFileLimit limit(0);
            limited = limit.isSet();
            generated = uid.generate() && other.generate();
        }
        ASSERT_TRUE(limited);
        EXPECT_TRUE(generated);
        EXPECT_TRUE(uid.isValid());
        EXPECT_NE(uid, other);
    });
}

// From now on this process's getrandom answers ENOSYS, as on a kernel older than the call or
// in a sandbox that does not let it through; false when the system refuses the filter. For a
// fresh process only: the filter cannot be taken off.
bool refuseGetrandom()
{
    sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(refuse);
}

// Where the kernel's generator call is missing, the random device still gives identifiers.
TEST(FUID, GenerateWorksWhereTheKernelLacksGetrandom)
{
    runInFreshProcess([] {
        ASSERT_TRUE(refuseGetrandom());
        FUID uid;
        FUID other;
        EXPECT_TRUE(uid.generate());
        EXPECT_TRUE(other.generate());
        EXPECT_TRUE(uid.isValid());
        EXPECT_NE(uid, other);
    });
}

// From now on this process's openat refuses, with EMFILE, a descriptor that a program started
// by another thread would inherit (one opened without close-on-exec); false when the system
// refuses the filter. For a fresh process only: the filter cannot be taken off.
bool refuseInheritableOpens()
{
    sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CLOEXEC, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EMFILE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(refuse);
}

// The random device, read where getrandom is missing, is opened close-on-exec: a program that
// another thread starts while it is open does not inherit it.
TEST(FUID, TheRandomDeviceIsOpenedCloseOnExec)
{
    runInFreshProcess([] {
        ASSERT_TRUE(refuseGetrandom());
        ASSERT_TRUE(refuseInheritableOpens());
        FUID uid;
        EXPECT_TRUE(uid.generate()) << "the random device was opened without close-on-exec";
        EXPECT_TRUE(uid.isValid());
    });
}

TEST(FUID, TextRoundTripsAndLengthIsChecked)
{
    FUID uid;
    ASSERT_TRUE(uid.generate());
    char text[33];
    uid.toString(text);
    FUID parsed;
    ASSERT_TRUE(parsed.fromString(text));
    EXPECT_EQ(parsed, uid);

    const FUID before = parsed;
    const char* refused[] = {nullptr, "", "123456789ABCDEF0112233445566778", "123456789ABCDEF011223344556677889",
                             "{12345678-9ABC-DEF0-1122-334455667788}"};
    for (const char* bad : refused) {
        EXPECT_FALSE(parsed.fromString(bad)) << (bad ? bad : "null");
        EXPECT_EQ(parsed, before);
    }
}

TEST(FUID, LowerCaseDigitsAndNonHexFieldsRead)
{
    FUID uid;
    ASSERT_TRUE(uid.fromString("123456789abcdef01122334455667788"));
    EXPECT_EQ(uid, FUID::fromInts(0x12345678, 0x9ABCDEF0, 0x11223344, 0x55667788));
    // A field takes the value of its leading hexadecimal digits.
    ASSERT_TRUE(uid.fromString("12zz56789ABCDEF01122334455667788"));
    EXPECT_EQ(uid.getLong1(), 0x12u);
}

TEST(FUID, OrderComparesLittleEndianHalves)
{
    uint8_t low[16] = {0}, high[16] = {0};
    low[7] = 0x01;  // most significant byte of the first half
    high[0] = 0xFF; // least significant byte of the first half
    EXPECT_TRUE(FUID(high) < FUID(low));
    EXPECT_FALSE(FUID(low) < FUID(high));
    EXPECT_FALSE(FUID(low) < FUID(low));
}

class Counted : public FObject
{
};

TEST(FVariant, CopyOfUnownedTextIsOwnedAndIndependent)
{
    char source[] = "text";
    FVariant original;
    original.setString8(source);
    FVariant copy(original);
    EXPECT_TRUE(copy.isOwned());
    EXPECT_NE(copy.getString8(), original.getString8());
    EXPECT_STREQ(copy.getString8(), "text");
    copy.empty();
    EXPECT_EQ(copy.getType(), FVariant::kEmpty);
    EXPECT_STREQ(original.getString8(), "text");

    const char16_t wide[] = u"wide";
    FVariant wideOriginal;
    wideOriginal.setString16(wide);
    FVariant wideCopy;
    wideCopy = wideOriginal;
    EXPECT_TRUE(wideCopy.isOwned());
    EXPECT_EQ(std::u16string(wideCopy.getString16()), u"wide");
    EXPECT_NE(wideCopy.getString16(), wide);
}

TEST(FVariant, CopyOfObjectAddsOneReference)
{
    Counted* object = new Counted;
    {
        FVariant original;
        original.setObject(object);
        FVariant copy(original);
        EXPECT_EQ(object->getRefCount(), 2);
        copy.empty();
        EXPECT_EQ(object->getRefCount(), 1);
        FVariant owned;
        owned.setObject(object, true);
        object->addRef();
    }
    EXPECT_EQ(object->getRefCount(), 1);
    object->release();
}

// Setting the variant's own owned text again keeps it instead of freeing it first.
TEST(FVariant, SettingItsOwnOwnedTextAgainKeepsIt)
{
    char* narrow = new char[4];
    std::memcpy(narrow, "own", 4);
    FVariant text;
    text.setString8(narrow, true);
    text.setString8(text.getString8());
    EXPECT_TRUE(text.isOwned());
    EXPECT_STREQ(text.getString8(), "own");

    FVariant wide;
    wide.setString16(new char16_t[4]{u'o', u'w', u'n', 0}, true);
    wide.setString16(wide.getString16());
    EXPECT_TRUE(wide.isOwned());
    EXPECT_EQ(std::u16string(wide.getString16()), u"own");
}

// Setting the own object again without ownership gives up the variant's reference: the interface
// hands an object's reference on that way.
TEST(FVariant, SettingItsOwnObjectAgainUnownedGivesUpTheReference)
{
    Counted* object = new Counted;
    object->addRef();
    FVariant variant;
    variant.setObject(object, true);
    variant.setObject(variant.getObject());
    EXPECT_FALSE(variant.isOwned());
    EXPECT_EQ(object->getRefCount(), 1);
    object->release();
}

TEST(FVariant, NumbersCopyAsTheyAre)
{
    FVariant integer;
    integer.setInt(-42);
    FVariant copy = integer;
    EXPECT_EQ(copy.getType(), FVariant::kInteger);
    EXPECT_EQ(copy.getInt(), -42);
    FVariant real;
    real.setFloat(2.5);
    copy = real;
    EXPECT_EQ(copy.getType(), FVariant::kFloat);
    EXPECT_DOUBLE_EQ(copy.getFloat(), 2.5);
    FVariant nullText;
    nullText.setString8(nullptr);
    FVariant nullCopy(nullText);
    EXPECT_FALSE(nullCopy.isOwned());
    EXPECT_EQ(nullCopy.getString8(), nullptr);
}

} // namespace
} // namespace vorn
