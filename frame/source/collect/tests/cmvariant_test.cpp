// Tests of the catalogued tagged value: construction, ownership, conversions, equality and
// order, exchange with FVariant, the attribute form and the ordering of FVariant values.
#include "collect/cmvariant.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "base/tests/stringtesting.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "collect/fattributes.h"
#include "timezoneguard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vorn {
namespace {

using test::Probe;
using testing::is16;
using testing::is8;

// The set is born with one reference; adopt takes that one over without adding another, so the set
// dies with the last IPtr that holds it.
IPtr<FAttributes> newSet() { return IPtr<FAttributes>::adopt(new FAttributes); }

// A foreign object: an FUnknown that is no CmObject, counting its references.
class Foreign : public FUnknown
{
public:
    // Refusing each interface is what makes the object foreign: a variant that asks for its
    // CmObject side gets null and has to wrap it. The out pointer is cleared before the refusal,
    // so a caller never reads a stale value.
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The tests put this object on the stack, so release only counts down and never deletes. The
    // count starts at 1 for the test itself, and a return to 1 shows that each borrowed reference
    // was given back.
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    int32_t count = 1;
};

// Construction only points at what it is given. The pointer checks at the end compare addresses,
// not contents, and the probe's count stays at 1 because a variant built from a CmObject takes no
// reference. The sources must therefore outlive the array.
TEST(CmVariant, ConstructionGivesTheTypeOfTheValue)
{
    char text8[] = "abc";
    char16_t text16[] = u"abc";
    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    const String wide(u"wide");
    const String narrow("narrow");

    struct Case
    {
        CmVariant variant;
        uint16_t type;
    };
    // The pointer checks also rely on the temporaries not being copied into the array, since
    // copying a variant that holds an object clones the object and the address would differ.
    const Case cases[] = {
        {CmVariant(), CmVariant::kEmpty},
        {CmVariant(int32_t(-5)), CmVariant::kInteger},
        {CmVariant(int64_t(1) << 40), CmVariant::kInteger},
        {CmVariant(1.5f), CmVariant::kDouble},
        {CmVariant(2.5), CmVariant::kDouble},
        {CmVariant(text8), CmVariant::kString8},
        {CmVariant(text16), CmVariant::kString16},
        {CmVariant(static_cast<const ConstString&>(wide)), CmVariant::kString16},
        {CmVariant(static_cast<const ConstString&>(narrow)), CmVariant::kString8},
        {CmVariant(static_cast<CmObject*>(probe.get())), CmVariant::kObject},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.variant.getType(), c.type);
    EXPECT_EQ(cases[1].variant.getInt(), -5);
    EXPECT_EQ(cases[3].variant.getDouble(), 1.5);
    EXPECT_EQ(cases[5].variant.getString8(), text8);
    EXPECT_EQ(cases[7].variant.getString16(), wide.rawBuffer());
    EXPECT_EQ(cases[9].variant.getObject(), probe.get());
    EXPECT_EQ(probe->getRefCount(), 1);
}

// The second argument of the setters chooses between a private copy and a plain pointer.
// Overwriting the first character of each source afterwards tells the two apart: a copy still
// reads "one", a pointer would read "Xne".
TEST(CmVariant, CopiedTextsAreOwnedAndIndependentOfTheSource)
{
    char text8[] = "one";
    char16_t text16[] = u"two";
    CmVariant a;
    a.setString8(text8, true);
    CmVariant b;
    b.setString16(text16, true);
    text8[0] = 'X';
    text16[0] = u'X';

    // The type word is the kind plus an owner bit of 32. An owned 8-bit text is 32 + 8 = 40, an
    // owned 16-bit text 32 + 16 = 48 and an owned object 32 + 2 = 34.
    EXPECT_EQ(a.getType(), 40);
    EXPECT_EQ(b.getType(), 48);
    EXPECT_STREQ(a.getString8(), "one");
    EXPECT_EQ(std::u16string(b.getString16()), u"two");

    // Pointing at a text after owning one has to drop the owner bit, or the variant would later
    // free the caller's array.
    a.setString8(text8, false);
    EXPECT_EQ(a.getType(), CmVariant::kString8);
    EXPECT_EQ(a.getString8(), text8);
    // A null text leaves nothing to own, so the owner bit stays clear even though a copy was asked
    // for.
    a.setString8(nullptr, true);
    EXPECT_EQ(a.getType(), CmVariant::kString8);
    EXPECT_EQ(a.getString8(), nullptr);
}

// A variant that only points at a text gets its own copy and the owner bit. One that owns its text
// already keeps the same buffer, so a second call neither copies again nor moves pointers handed
// out earlier. Numbers pass through unchanged.
TEST(CmVariant, MakeOwnCopyCopiesOnlyTextsNotOwnedYet)
{
    char text[] = "abc";
    CmVariant v(text);
    v.makeOwnCopy();
    text[0] = 'X';
    EXPECT_EQ(v.getType(), 40);
    EXPECT_STREQ(v.getString8(), "abc");
    const char* owned = v.getString8();
    v.makeOwnCopy();
    EXPECT_EQ(v.getString8(), owned);

    CmVariant number(int32_t(3));
    number.makeOwnCopy();
    EXPECT_EQ(number.getType(), CmVariant::kInteger);
}

// Setting the owner flag copies nothing; it only makes the variant responsible for the buffer it
// already points at. The buffer must therefore come from the heap and must not be freed by the
// caller any more.
TEST(CmVariant, SetOwnerHandsAHeapTextToTheVariant)
{
    // The buffer comes from malloc, so it has to go back through free. FVariant differs here: the
    // owned texts handed to it further down come from new[]. The four bytes are three letters and
    // the terminator.
    auto* text = static_cast<char*>(std::malloc(4));
    std::memcpy(text, "own", 4);
    {
        CmVariant v(text);
        v.setOwner(true);
        EXPECT_EQ(v.getType(), 40);
    }
    // The sanitizers report a leak or a double free if ownership went wrong.
    CmVariant plain("literal");
    // The flag has to be off again before the variant dies, because its destructor would otherwise
    // try to free a string literal.
    plain.setOwner(true);
    plain.setOwner(false);
    EXPECT_EQ(plain.getType(), CmVariant::kString8);
}

// An FUnknown that is no CmObject cannot be held directly, so the variant creates a
// CmDelegatingUnknown around it and owns that wrapper, hence type 34. The wrapper holds the
// reference to the foreign object: the count goes from 1 to 2, and back to 1 when the variant
// destroys the wrapper.
TEST(CmVariant, ForeignObjectsAreWrappedAndReleasedWithTheVariant)
{
    Foreign foreign;
    {
        CmVariant v(static_cast<FUnknown*>(&foreign));
        EXPECT_EQ(v.getType(), 34);
        EXPECT_EQ(foreign.count, 2);
        auto* wrapper = static_cast<CmDelegatingUnknown*>(v.getObject("CmDelegatingUnknown"));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->getObject(), &foreign);
    }
    EXPECT_EQ(foreign.count, 1);

    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    // The pointer arrives as a bare FUnknown but turns out to be a CmObject, so it is stored
    // without a wrapper and without a reference, just as if it had been passed as a CmObject.
    CmVariant catalogued(static_cast<FUnknown*>(static_cast<CmObject*>(probe.get())));
    EXPECT_EQ(catalogued.getType(), CmVariant::kObject);
    EXPECT_EQ(probe->getRefCount(), 1);

    // Null is not wrapped either. The variant keeps the object kind with a null pointer, which is
    // a different state from empty.
    CmVariant none(static_cast<FUnknown*>(nullptr));
    EXPECT_EQ(none.getType(), CmVariant::kObject);
    EXPECT_EQ(none.getObject(), nullptr);
}

// The copy holds a clone with the same key and owns it, while the original goes on pointing at the
// probe without owning it. The clone reports to the same destroyed counter, so a count of 1 after
// the block means that the clone died and the probe did not.
TEST(CmVariant, CopyingAnObjectClonesItAndTheCopyReleasesOnlyTheClone)
{
    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed, 7));
    CmVariant original(static_cast<CmObject*>(probe.get()));
    {
        CmVariant copy(original);
        EXPECT_EQ(copy.getType(), 34);
        ASSERT_NE(copy.getObject(), nullptr);
        EXPECT_NE(copy.getObject(), probe.get());
        EXPECT_EQ(static_cast<Probe*>(copy.getObject())->key, 7);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(probe->getRefCount(), 1);
    EXPECT_EQ(original.getObject(), probe.get());
}

// Assigning a text copies it even when the source only points at it, so the target does not depend
// on the lifetime of the source's buffer.
TEST(CmVariant, AssignCopiesTextsAndKeepsNumbers)
{
    char text[] = "abc";
    CmVariant source(text);
    CmVariant copy;
    copy.assign(source);
    text[0] = 'X';
    EXPECT_EQ(copy.getType(), 40);
    EXPECT_STREQ(copy.getString8(), "abc");

    copy.assign(CmVariant(2.25));
    EXPECT_EQ(copy.getType(), CmVariant::kDouble);
    EXPECT_EQ(copy.getDouble(), 2.25);

    // Self-assignment must leave the value alone; clearing the target before reading the source
    // would lose the 2.25.
    copy.assign(copy);
    EXPECT_EQ(copy.getDouble(), 2.25);

    // A move leaves the source empty, so two variants never claim the same owned text or object.
    CmVariant moved(std::move(copy));
    EXPECT_EQ(moved.getDouble(), 2.25);
    EXPECT_EQ(copy.getType(), CmVariant::kEmpty);
}

// With a class name, getObject returns the object only if it is of that class or derives from it,
// so "CmObject" matches a CmString. A wrong class or a variant that holds no object gives null,
// which callers must check before they cast.
TEST(CmVariant, GetObjectTestsTheClassWithBases)
{
    IPtr<CmString> string = IPtr<CmString>::adopt(new CmString("s"));
    CmVariant v(static_cast<CmObject*>(string.get()));
    EXPECT_EQ(v.getObject("CmString"), string.get());
    EXPECT_EQ(v.getObject("CmObject"), string.get());
    EXPECT_EQ(v.getObject("CmTime"), nullptr);
    EXPECT_EQ(CmVariant(int32_t(1)).getObject("CmObject"), nullptr);

    EXPECT_EQ(CmVariant::cast(&v), &v);
    EXPECT_EQ(CmVariant::cast(string.get()), nullptr);
    EXPECT_EQ(CmVariant::cast(nullptr), nullptr);
}

TEST(CmVariant, ConversionsToNumbers)
{
    struct Case
    {
        CmVariant variant;
        int64_t asInt;
        double asDouble;
    };
    const Case cases[] = {
        {CmVariant("12abc"), 12, 12.0},
        {CmVariant("  -42"), -42, -42.0},
        {CmVariant("abc12"), 0, 0.0},
        {CmVariant(u"abc12,5"), 12, 12.5},
        {CmVariant(u"x-3"), -3, -3.0},
        {CmVariant(u"none"), 0, 0.0},
        {CmVariant(int64_t(-9)), -9, -9.0},
        {CmVariant(-2.7), -2, -2.7},
        {CmVariant(), 0, 0.0},
        {CmVariant(static_cast<const char*>(nullptr)), 0, 0.0},
        {CmVariant(static_cast<CmObject*>(nullptr)), 0, 0.0},
        // Overflowing numbers saturate or clamp instead of wrapping.
        {CmVariant("99999999999999999999999"), std::numeric_limits<int64_t>::max(), 1e23},
        {CmVariant("-99999999999999999999999"), std::numeric_limits<int64_t>::min(), -1e23},
        {CmVariant(1e300), std::numeric_limits<int64_t>::max(), 1e300},
        {CmVariant(-1e300), std::numeric_limits<int64_t>::min(), -1e300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.variant.toInt64(), c.asInt) << int(&c - cases);
        EXPECT_DOUBLE_EQ(c.variant.toDouble(), c.asDouble) << int(&c - cases);
    }
    // NaN has no integer value and fits neither limit, so it is checked apart from the clamped
    // values and must give 0.
    EXPECT_EQ(CmVariant(std::nan("")).toInt64(), 0);
}

// Doubles are written with two decimals, so 3.0 becomes "3.00", and integers as plain digits.
// Texts keep their width in the result. A held object answers for itself, as the CmString does
// here.
TEST(CmVariant, ConversionToText)
{
    String out;
    EXPECT_TRUE(CmVariant(2.5).toString(out));
    EXPECT_TRUE(is8(out, "2.50"));
    EXPECT_TRUE(CmVariant(3.0).toString(out));
    EXPECT_TRUE(is8(out, "3.00"));
    EXPECT_TRUE(CmVariant(int32_t(-7)).toString(out));
    EXPECT_TRUE(is8(out, "-7"));
    EXPECT_TRUE(CmVariant(int64_t(1) << 40).toString(out));
    EXPECT_TRUE(is8(out, "1099511627776"));
    EXPECT_TRUE(CmVariant("eight").toString(out));
    EXPECT_TRUE(is8(out, "eight"));
    EXPECT_TRUE(CmVariant(u"sixteen").toString(out));
    EXPECT_TRUE(is16(out, u"sixteen"));

    IPtr<CmString> string = IPtr<CmString>::adopt(new CmString(u"held"));
    EXPECT_TRUE(CmVariant(static_cast<CmObject*>(string.get())).toString(out));
    EXPECT_TRUE(is16(out, u"held"));

    // A conversion that fails must leave the output untouched. The text put in here has to survive
    // all three refusals: an empty variant, a null object and an object without a text form.
    out.assign8("kept");
    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    EXPECT_FALSE(CmVariant().toString(out));
    EXPECT_FALSE(CmVariant(static_cast<CmObject*>(nullptr)).toString(out));
    EXPECT_FALSE(CmVariant(static_cast<CmObject*>(probe.get())).toString(out));
    EXPECT_TRUE(is8(out, "kept"));
}

// The expected text is put together from the same date and time formatters, so the test fixes only
// the order and the single blank between the parts, not the layout of either.
TEST(CmVariant, TimeObjectsGiveDateBlankAndTimeOfDay)
{
    // The zone is pinned so that the result does not depend on the time zone of the machine that
    // runs the test.
    TimeZoneGuard zone(kZoneUtc);
    const CmDate date(14, 3, 2024);
    IPtr<CmTime> time = IPtr<CmTime>::adopt(new CmTime(date, 14, 5, 9));
    String expectedDate;
    ASSERT_TRUE(date.format(expectedDate, 0));
    String expectedTime;
    ASSERT_TRUE(time->format(expectedTime, false));

    String out;
    ASSERT_TRUE(CmVariant(static_cast<CmObject*>(time.get())).toString(out));
    String expected(expectedDate);
    expected.append8(" ");
    expected.append(expectedTime);
    EXPECT_EQ(out.compare(expected), 0);
}

// Two texts are compared as texts across both widths, and a text against a number by its numeric
// value. Two objects are compared by their own equality, so probes with the same key are equal
// although they are different instances.
TEST(CmVariant, Equality)
{
    int32_t destroyed = 0;
    IPtr<Probe> a = IPtr<Probe>::adopt(new Probe(&destroyed, 1));
    IPtr<Probe> sameKey = IPtr<Probe>::adopt(new Probe(&destroyed, 1));
    IPtr<Probe> otherKey = IPtr<Probe>::adopt(new Probe(&destroyed, 2));
    const int64_t big = (int64_t(1) << 60);

    struct Case
    {
        CmVariant left;
        CmVariant right;
        bool equal;
    };
    // The edge rows matter most. A null text equals an empty one, but two null objects are not
    // equal. Empty equals only empty, not the integer 0. NaN equals nothing, itself included. Two
    // integers are compared exactly, so 2^60 and 2^60 + 1 differ, although as doubles they would
    // be the same.
    const Case cases[] = {
        {CmVariant(int32_t(3)), CmVariant(3.0), true},
        {CmVariant("3"), CmVariant(u"3"), true},
        {CmVariant("3"), CmVariant(int32_t(3)), true},
        {CmVariant("abc"), CmVariant(u"ABC"), false},
        {CmVariant("abc"), CmVariant("abc"), true},
        {CmVariant("abc"), CmVariant("abd"), false},
        {CmVariant(static_cast<const char*>(nullptr)), CmVariant(""), true},
        {CmVariant(static_cast<const char*>(nullptr)), CmVariant("x"), false},
        {CmVariant(static_cast<const char16_t*>(nullptr)), CmVariant(u""), true},
        {CmVariant(u"x"), CmVariant(u"x"), true},
        {CmVariant(), CmVariant(), true},
        {CmVariant(), CmVariant(int32_t(0)), false},
        {CmVariant(int32_t(0)), CmVariant(), false},
        {CmVariant(std::nan("")), CmVariant(std::nan("")), false},
        {CmVariant(std::nan("")), CmVariant(int32_t(0)), false},
        {CmVariant(big), CmVariant(big + 1), false},
        {CmVariant(static_cast<CmObject*>(a.get())), CmVariant(static_cast<CmObject*>(sameKey.get())), true},
        {CmVariant(static_cast<CmObject*>(a.get())), CmVariant(static_cast<CmObject*>(otherKey.get())), false},
        {CmVariant(static_cast<CmObject*>(nullptr)), CmVariant(static_cast<CmObject*>(nullptr)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.equals(c.right), c.equal) << int(&c - cases);
        // isEqual is the general object comparison. Given another variant it must agree with
        // equals in each row, because code that sees only CmObject pointers goes through it.
        EXPECT_EQ(c.left.isEqual(&c.right), c.equal) << int(&c - cases);
    }
}

// The result is exactly -1, 0 or 1. Numbers are ordered as doubles, and near 2^60 neighbouring
// doubles lie 256 apart, so 2^60 and 2^60 + 1 compare as 0 here although equals tells them apart.
// An order of 0 is therefore no proof of equality.
TEST(CmVariant, Order)
{
    const int64_t big = (int64_t(1) << 60);
    struct Case
    {
        CmVariant left;
        CmVariant right;
        int32_t order;
    };
    // Unsigned bytes matter for "\xE9": it is 233 and sorts after "z" at 122, while as a signed
    // char it would be -23 and sort before. "10" against 9 gives 1 by value; as texts, "1" would
    // come before "9". NaN gives -1 from either side.
    const Case cases[] = {
        {CmVariant(int32_t(1)), CmVariant(int32_t(2)), -1},
        {CmVariant(2.5), CmVariant(int32_t(2)), 1},
        {CmVariant(int32_t(2)), CmVariant(2.0), 0},
        {CmVariant("b"), CmVariant("a"), 1},
        {CmVariant("\xE9"), CmVariant("z"), 1}, // bytes compare unsigned
        {CmVariant("a"), CmVariant(u"b"), -1},
        {CmVariant(u"B"), CmVariant(u"a"), -1}, // case-sensitive
        {CmVariant(static_cast<CmObject*>(nullptr)), CmVariant(static_cast<CmObject*>(nullptr)), 0},
        {CmVariant(), CmVariant(), 0},
        {CmVariant(std::nan("")), CmVariant(int32_t(0)), -1},
        {CmVariant(int32_t(0)), CmVariant(std::nan("")), -1},
        {CmVariant(big), CmVariant(big + 1), 0},
        {CmVariant("10"), CmVariant(int32_t(9)), 1}, // numeric when only one side is a text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.compareTo(c.right), c.order) << int(&c - cases);
        EXPECT_EQ(c.left.compare(&c.right), c.order) << int(&c - cases);
    }
}

// Neither variant looks into the strings itself. The order comes from the held objects, so a class
// that defines its own comparison also decides how variants holding it are sorted.
TEST(CmVariant, ObjectsAreComparedByTheirOwnOrder)
{
    IPtr<CmString> a = IPtr<CmString>::adopt(new CmString("a"));
    IPtr<CmString> b = IPtr<CmString>::adopt(new CmString("b"));
    EXPECT_EQ(CmVariant(static_cast<CmObject*>(a.get())).compareTo(CmVariant(static_cast<CmObject*>(b.get()))), -1);
    EXPECT_EQ(CmVariant(static_cast<CmObject*>(b.get())).compareTo(CmVariant(static_cast<CmObject*>(a.get()))), 1);

    // Against an object that is no variant: identity.
    CmVariant v(int32_t(1));
    EXPECT_FALSE(v.isEqual(a.get()));
    EXPECT_TRUE(v.isEqual(&v));
}

// Arithmetic gives a double even for two integers, so 7 / 2 is 3.5, while comparisons and logic
// give the integer 0 or 1. Operands go through the usual conversions: u"x3" counts as 3 and gives
// 12 when multiplied by 4.
TEST(CmVariant, Operations)
{
    struct Case
    {
        CmVariant result;
        uint16_t type;
        double value;
    };
    // Division by zero yields 0.0 rather than infinity, and a divisor text without a number, such
    // as "zero", counts as zero too. The logical operations test the integer value, which is why
    // 0.5 is false and 1.5 is true.
    const Case cases[] = {
        {CmVariant::add(CmVariant(int32_t(1)), CmVariant("2")), CmVariant::kDouble, 3.0},
        {CmVariant::subtract(CmVariant(5.5), CmVariant(int32_t(2))), CmVariant::kDouble, 3.5},
        {CmVariant::multiply(CmVariant(u"x3"), CmVariant(int32_t(4))), CmVariant::kDouble, 12.0},
        {CmVariant::divide(CmVariant(int32_t(7)), CmVariant(int32_t(2))), CmVariant::kDouble, 3.5},
        {CmVariant::divide(CmVariant(int32_t(2)), CmVariant(int32_t(0))), CmVariant::kDouble, 0.0},
        {CmVariant::divide(CmVariant(int32_t(2)), CmVariant("zero")), CmVariant::kDouble, 0.0},
        {CmVariant::greater(CmVariant(int32_t(3)), CmVariant(int32_t(2))), CmVariant::kInteger, 1},
        {CmVariant::greater(CmVariant(int32_t(2)), CmVariant(int32_t(2))), CmVariant::kInteger, 0},
        {CmVariant::less(CmVariant(int32_t(1)), CmVariant(int32_t(2))), CmVariant::kInteger, 1},
        {CmVariant::less(CmVariant(int32_t(2)), CmVariant(int32_t(1))), CmVariant::kInteger, 0},
        {CmVariant::logicalAnd(CmVariant(int32_t(3)), CmVariant(int32_t(0))), CmVariant::kInteger, 0},
        {CmVariant::logicalAnd(CmVariant(int32_t(3)), CmVariant("1")), CmVariant::kInteger, 1},
        {CmVariant::logicalOr(CmVariant(int32_t(0)), CmVariant(int32_t(0))), CmVariant::kInteger, 0},
        {CmVariant::logicalOr(CmVariant(int32_t(0)), CmVariant(1.5)), CmVariant::kInteger, 1},
        {CmVariant::logicalOr(CmVariant(int32_t(0)), CmVariant(0.5)), CmVariant::kInteger, 0}, // truncated to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.getType(), c.type) << int(&c - cases);
        EXPECT_DOUBLE_EQ(c.result.toDouble(), c.value) << int(&c - cases);
    }
}

// Texts are copied whether or not the FVariant owns them, so the new variant never depends on the
// FVariant's buffer. An object follows the FVariant's owner flag instead: flagged, the variant
// takes a reference of its own; not flagged, it only points at the object.
TEST(CmVariant, FromFVariantCopiesTextsAndTakesOwnedObjects)
{
    FVariant integer;
    integer.setInt(-3);
    EXPECT_EQ(CmVariant(integer).getType(), CmVariant::kInteger);
    EXPECT_EQ(CmVariant(integer).getInt(), -3);

    FVariant real;
    real.setFloat(0.25);
    EXPECT_EQ(CmVariant(real).getDouble(), 0.25);

    char text[] = "text";
    FVariant text8;
    text8.setString8(text);
    CmVariant fromText(text8);
    EXPECT_EQ(fromText.getType(), 40);
    EXPECT_NE(fromText.getString8(), text);
    EXPECT_STREQ(fromText.getString8(), "text");

    FVariant null8;
    null8.setString8(nullptr);
    EXPECT_EQ(CmVariant(null8).getType(), CmVariant::kString8);

    FVariant text16;
    text16.setString16(u"wide");
    EXPECT_EQ(CmVariant(text16).getType(), 48);

    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    {
        FVariant owned;
        // The owner flag promises the FVariant a reference that it releases when it dies, so that
        // reference has to be added by hand before the object is handed over.
        probe->addRef();
        owned.setObject(static_cast<CmObject*>(probe.get()), true);
        CmVariant v(owned);
        EXPECT_EQ(v.getType(), 34);
        // The three references belong to the probe's IPtr, the FVariant and the new variant. The
        // unflagged pair below adds none, and after the block only the first is left.
        EXPECT_EQ(probe->getRefCount(), 3);
        FVariant plain;
        plain.setObject(static_cast<CmObject*>(probe.get()), false);
        CmVariant w(plain);
        EXPECT_EQ(w.getType(), CmVariant::kObject);
        EXPECT_EQ(probe->getRefCount(), 3);
    }
    EXPECT_EQ(probe->getRefCount(), 1);

    EXPECT_EQ(CmVariant(FVariant()).getType(), CmVariant::kEmpty);
}

// A text in the resulting FVariant is the variant's own buffer without the owner flag, so it is
// valid only as long as the variant lives and keeps that text. An object comes with a reference
// and the owner flag, and may outlive the variant.
TEST(CmVariant, ToFVariantPointsAtTextsAndHoldsObjects)
{
    CmVariant text("abc");
    FVariant t = text.toFVariant();
    EXPECT_EQ(t.getType(), FVariant::kString8);
    EXPECT_EQ(t.getString8(), text.getString8());

    CmVariant wide(u"w");
    EXPECT_EQ(wide.toFVariant().getType(), FVariant::kString16);
    EXPECT_EQ(CmVariant(int32_t(5)).toFVariant().getInt(), 5);
    EXPECT_EQ(CmVariant(1.5).toFVariant().getFloat(), 1.5);
    EXPECT_EQ(CmVariant().toFVariant().getType(), FVariant::kEmpty);
    // A null object becomes an empty FVariant, not an object FVariant that holds null.
    EXPECT_EQ(CmVariant(static_cast<CmObject*>(nullptr)).toFVariant().getType(), FVariant::kEmpty);

    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    CmVariant v(static_cast<CmObject*>(probe.get()));
    {
        FVariant f = v.toFVariant();
        EXPECT_EQ(f.getType(), FVariant::kObject | FVariant::kOwner);
        EXPECT_EQ(probe->getRefCount(), 2);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
}

// The owner flag already set in the target decides. With it, the target receives its own text copy
// or object reference; without it, only a pointer. The flag must be set up before the call, and
// the previous content of the target serves merely to carry it.
TEST(CmVariant, CopyToFVariantCopiesWhenTheTargetAsks)
{
    CmVariant text("abc");
    FVariant pointer;
    text.copyToFVariant(pointer);
    EXPECT_EQ(pointer.getType(), FVariant::kString8);
    EXPECT_EQ(pointer.getString8(), text.getString8());

    FVariant copy;
    // The one-letter text is there only to put the target into the owning state. The FVariant
    // takes over this new[] buffer, so the test must not delete it.
    copy.setString16(new char16_t[2]{u'x', 0}, true);
    text.copyToFVariant(copy);
    EXPECT_EQ(copy.getType(), FVariant::kString8 | FVariant::kOwner);
    EXPECT_NE(copy.getString8(), text.getString8());
    EXPECT_STREQ(copy.getString8(), "abc");

    CmVariant wide(u"w");
    // The target still carries the owner flag from the previous copy, so this text is copied as
    // well, and so is the claim on the object further down.
    wide.copyToFVariant(copy);
    EXPECT_EQ(copy.getType(), FVariant::kString16 | FVariant::kOwner);

    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    CmVariant object(static_cast<CmObject*>(probe.get()));
    object.copyToFVariant(copy);
    EXPECT_EQ(copy.getType(), FVariant::kObject | FVariant::kOwner);
    EXPECT_EQ(probe->getRefCount(), 2);
    copy.empty();
    EXPECT_EQ(probe->getRefCount(), 1);

    // Without the owner flag the target borrows the object and the count stays at 1. The probe has
    // to outlive this FVariant.
    FVariant plain;
    plain.setInt(1);
    object.copyToFVariant(plain);
    EXPECT_EQ(plain.getType(), FVariant::kObject);
    EXPECT_EQ(probe->getRefCount(), 1);

    // A null object leaves the target as it was, so the earlier probe pointer is still there. This
    // differs from toFVariant, which answers with an empty FVariant, and from an empty variant,
    // which does clear the target.
    CmVariant(static_cast<CmObject*>(nullptr)).copyToFVariant(plain);
    EXPECT_EQ(plain.getObject(), static_cast<CmObject*>(probe.get()));
    CmVariant().copyToFVariant(plain);
    EXPECT_EQ(plain.getType(), FVariant::kEmpty);
    CmVariant(int32_t(4)).copyToFVariant(plain);
    EXPECT_EQ(plain.getInt(), 4);
}

// The originals only point at their text or object, but a restored variant owns what it holds. The
// set is gone before the checks run, so nothing in the restored value may depend on it.
TEST(CmVariant, AttributeFormRestoresOwnedValues)
{
    int32_t destroyed = 0;
    IPtr<Probe> probe = IPtr<Probe>::adopt(new Probe(&destroyed, 9));
    char text[] = "stored";
    const CmVariant cases[] = {
        CmVariant(), CmVariant(int64_t(-1) << 50), CmVariant(0.125), CmVariant(text),
        CmVariant(u"wide"), CmVariant(static_cast<CmObject*>(probe.get())),
    };
    for (const CmVariant& original : cases) {
        CmVariant restored;
        {
            IPtr<FAttributes> set = newSet();
            ASSERT_TRUE(original.store(*set));
            ASSERT_TRUE(restored.restore(*set));
        }
        EXPECT_EQ(restored.getKind(), original.getKind());
        EXPECT_TRUE(restored.equals(original) || original.getKind() == CmVariant::kEmpty);
        const bool holdsPointer = original.getKind() == CmVariant::kString8
                                  || original.getKind() == CmVariant::kString16
                                  || original.getKind() == CmVariant::kObject;
        EXPECT_EQ(restored.isOwner(), holdsPointer);
    }
    // The originals never took a reference to the probe, so a count of 1 shows that neither a set
    // nor a restored variant left one behind.
    EXPECT_EQ(probe->getRefCount(), 1);
}

// A variant that owns its text or object, which a set it stores and an FVariant it makes point
// at without copying.
enum class Owned { kText8, kText16, kObject };

// The setters copy the texts. The probe is instead created here with one reference, and setOwner
// hands that reference to the variant; without that call nobody would release it.
void makeOwning(CmVariant& v, Owned owned, int32_t* destroyed)
{
    switch (owned) {
    case Owned::kText8:
        v.setString8("own", true);
        break;
    case Owned::kText16:
        v.setString16(u"own", true);
        break;
    case Owned::kObject:
        v.setObject(static_cast<CmObject*>(new Probe(destroyed, 3)));
        v.setOwner(true);
        break;
    }
}

// The value must still be owned, intact and held once. For the object, a destroyed count above 0
// means it was released too early, and a reference count above 1 means that taking it back left an
// extra reference.
void expectOwnValue(const CmVariant& v, Owned owned, int32_t destroyed)
{
    EXPECT_TRUE(v.isOwner());
    switch (owned) {
    case Owned::kText8:
        EXPECT_STREQ(v.getString8(), "own");
        break;
    case Owned::kText16:
        EXPECT_TRUE(is16(v.getString16(), u"own"));
        break;
    case Owned::kObject:
        EXPECT_EQ(destroyed, 0);
        ASSERT_NE(v.getObject("Probe"), nullptr);
        EXPECT_EQ(static_cast<Probe*>(v.getObject())->key, 3);
        EXPECT_EQ(v.getObject()->getRefCount(), 1);
        break;
    }
}

// Restoring from a set the variant stored, taking back an FVariant it made or filled (which then
// only points at the value), and setting its own text or object again keep the value instead of
// reading what was freed.
TEST(CmVariant, TakingItsOwnValueBackKeepsIt)
{
    // Each of the three owned kinds is run through each of these five ways. For an object the last
    // two are the same call, since setObject has no copy choice.
    enum class Way { kRestore, kFromFVariant, kFromSharingFVariant, kSetAgainCopied, kSetAgainPointed };
    for (Owned owned : {Owned::kText8, Owned::kText16, Owned::kObject}) {
        for (Way way : {Way::kRestore, Way::kFromFVariant, Way::kFromSharingFVariant, Way::kSetAgainCopied,
                        Way::kSetAgainPointed}) {
            SCOPED_TRACE(::testing::Message() << int(owned) << " " << int(way));
            int32_t destroyed = 0;
            {
                CmVariant v;
                makeOwning(v, owned, &destroyed);
                switch (way) {
                case Way::kRestore: {
                    IPtr<FAttributes> set = newSet();
                    ASSERT_TRUE(v.store(*set));
                    // The set holds the very pointer that the variant owns, so restore has to
                    // secure the new value before it lets go of the old one.
                    ASSERT_TRUE(v.restore(*set));
                    break;
                }
                case Way::kFromFVariant:
                    // The temporary FVariant lives until the end of this statement, so its pointer
                    // or reference is valid throughout the call and is gone before the value is
                    // checked.
                    v.fromFVariant(v.toFVariant());
                    break;
                case Way::kFromSharingFVariant: {
                    // This FVariant starts without the owner flag, so it gets no text copy and no
                    // reference. The variant is then the only holder of the value, and
                    // fromFVariant must take its copy or reference before it releases the old one.
                    FVariant sharing;
                    v.copyToFVariant(sharing);
                    v.fromFVariant(sharing);
                    break;
                }
                case Way::kSetAgainCopied:
                case Way::kSetAgainPointed: {
                    // Setting the own text again without a copy must not clear the owner flag, or
                    // the buffer would leak; expectOwnValue therefore demands ownership for both
                    // values of this choice.
                    const bool copy = way == Way::kSetAgainCopied;
                    if (owned == Owned::kText8)
                        v.setString8(v.getString8(), copy);
                    else if (owned == Owned::kText16)
                        v.setString16(v.getString16(), copy);
                    else
                        v.setObject(v.getObject());
                    break;
                }
                }
                expectOwnValue(v, owned, destroyed);
            }
            // The check comes after the variant's scope. A probe count of 0 would mean a leak, and
            // the counter stays at 0 for the two text kinds, which create no probe.
            EXPECT_EQ(destroyed, owned == Owned::kObject ? 1 : 0);
        }
    }
}

// The stored type includes the owner bit, so an owned 8-bit text is written as 40 and not as 8.
// The set receives the variant's own buffer, as the equal addresses show, so the variant must keep
// that text while the set is in use.
TEST(CmVariant, AttributeFormKeepsTheWholeTypeWord)
{
    CmVariant owned;
    owned.setString8("copy", true);
    IPtr<FAttributes> set = newSet();
    owned.store(*set);
    EXPECT_EQ(set->getIntValue("type"), 40);
    EXPECT_STREQ(set->getString8("str"), "copy");
    EXPECT_EQ(set->getString8("str"), owned.getString8());

    CmVariant number(int32_t(12));
    number.store(*set);
    EXPECT_EQ(set->getIntValue("type"), 1);
    EXPECT_EQ(set->getIntValue("lValue"), 12);
    // Storing into a used set overwrites "type" but does not remove the attribute of the former
    // kind: "type", "str" and "lValue" make three. The type alone tells a reader which attribute
    // counts.
    EXPECT_EQ(set->countAttributes(), 3);
}

// A failed restore also clears the variant, so the 5 it held must not survive. Callers cannot rely
// on the old value after a refusal.
TEST(CmVariant, RestoreRefusesMissingAndMeaninglessTypes)
{
    CmVariant v(int32_t(5));
    IPtr<FAttributes> empty = newSet();
    EXPECT_FALSE(v.restore(*empty));
    EXPECT_EQ(v.getType(), CmVariant::kEmpty);

    // Several kind bits, or bits of no kind, would read the integer as a pointer.
    for (int64_t type : {10, 3, 0x40, 0x108, 0x8000}) {
        // 10 is 8 + 2, an 8-bit text and an object at once, and 3 is 1 + 2, an integer and an
        // object. 0x108 has a valid text bit, but the extra 0x100 must make it fail all the same.
        IPtr<FAttributes> set = newSet();
        set->setInt("type", type);
        // The integer is there as bait: had the refused type been accepted in part, the value
        // would show up in toInt64 below instead of 0.
        set->setInt("lValue", 0x1234);
        EXPECT_FALSE(v.restore(*set)) << type;
        EXPECT_EQ(v.getType(), CmVariant::kEmpty);
        EXPECT_EQ(v.toInt64(), 0);
    }

    // A valid type whose value attribute is absent is not an error. The restore succeeds and gives
    // a null text, so callers must expect null even after a true result.
    IPtr<FAttributes> noText = newSet();
    noText->setInt("type", CmVariant::kString8);
    EXPECT_TRUE(v.restore(*noText));
    EXPECT_EQ(v.getString8(), nullptr);
}

// The class can be created by name through the factory and starts out empty. Cloning copies a text
// that the source only points at, so the clone has type 40 while the source owns nothing.
TEST(CmVariant, IsACatalogedClassThatClonesDeeply)
{
    const MetaClass* record = ClassFactory::instance()->findByName("CmVariant");
    ASSERT_NE(record, nullptr);
    FUnknown* made = record->create();
    // The object pointer is another view of the instance in made and carries no claim of its own
    // here, so the single release through made ends both.
    CmObject* object = toCmObject(made);
    ASSERT_NE(CmVariant::cast(object), nullptr);
    EXPECT_EQ(CmVariant::cast(object)->getType(), CmVariant::kEmpty);
    EXPECT_TRUE(object->isTypeOf("CmObject"));
    made->release();

    CmVariant text("abc");
    CmObject* copy = text.clone();
    ASSERT_NE(CmVariant::cast(copy), nullptr);
    EXPECT_EQ(CmVariant::cast(copy)->getType(), 40);
    EXPECT_TRUE(copy->isEqual(&text));
    copy->release();
}

// The kind is compared first and the value only within one kind, so 100 as an integer sorts before
// -5.0 as a double. This is a different order from compareTo, which converts numbers and respects
// case.
TEST(CompareFVariants, OrdersByTypeThenValue)
{
    FVariant integer;
    integer.setInt(100);
    FVariant small;
    small.setInt(-1);
    FVariant real;
    real.setFloat(-5.0);
    FVariant nan;
    nan.setFloat(std::nan(""));
    FVariant text;
    text.setString8("Abc");
    FVariant textLower;
    textLower.setString8("abd");
    FVariant nullText;
    nullText.setString8(nullptr);
    FVariant wide;
    wide.setString16(u"ABC");
    FVariant wideLower;
    wideLower.setString16(u"abc");
    FVariant nullWide;
    nullWide.setString16(nullptr);
    FVariant empty;

    EXPECT_LT(compareFVariants(integer, real), 0); // integers before doubles, whatever the values
    EXPECT_GT(compareFVariants(real, integer), 0);
    EXPECT_GT(compareFVariants(integer, small), 0);
    EXPECT_EQ(compareFVariants(integer, integer), 0);
    // NaN is neither less nor greater than a number, and here that counts as 0, whereas compareTo
    // gives -1.
    EXPECT_EQ(compareFVariants(nan, real), 0);
    EXPECT_LT(compareFVariants(text, textLower), 0); // case-insensitive
    EXPECT_GT(compareFVariants(nullText, text), 0);  // null texts last
    EXPECT_LT(compareFVariants(text, nullText), 0);
    EXPECT_EQ(compareFVariants(nullText, nullText), 0);
    EXPECT_EQ(compareFVariants(wide, wideLower), 0);
    EXPECT_GT(compareFVariants(nullWide, wide), 0);
    EXPECT_EQ(compareFVariants(empty, empty), 0);

    FVariant owned;
    // The FVariant takes over this new[] buffer and frees it, so the test does not.
    owned.setString8(new char[2]{'b', 0}, true);
    EXPECT_GT(compareFVariants(owned, text), 0); // the owned flag plays no part
}

// Null objects come first, the opposite of null texts, which come last. Two CmObjects use their
// own order, and an object that is no CmObject cannot be asked, so it goes to the end.
TEST(CompareFVariants, ObjectsNullFirstThenByTheirOrder)
{
    IPtr<CmString> a = IPtr<CmString>::adopt(new CmString("a"));
    IPtr<CmString> b = IPtr<CmString>::adopt(new CmString("b"));
    Foreign foreign;
    FVariant va;
    va.setObject(static_cast<CmObject*>(a.get()));
    FVariant vb;
    vb.setObject(static_cast<CmObject*>(b.get()));
    FVariant none;
    none.setObject(nullptr);
    FVariant other;
    other.setObject(&foreign);

    EXPECT_LT(compareFVariants(va, vb), 0);
    EXPECT_GT(compareFVariants(vb, va), 0);
    EXPECT_EQ(compareFVariants(va, va), 0);
    EXPECT_LT(compareFVariants(none, va), 0);
    EXPECT_GT(compareFVariants(va, none), 0);
    EXPECT_GT(compareFVariants(other, va), 0); // not a CmObject sorts after
    EXPECT_LT(compareFVariants(va, other), 0);
}

// A frame object that calls itself "Object" and embeds another object, as the network's shared
// objects embed their references.
class EmbeddingObject : public CmObject, public IEmbeddedReference
{
public:
    explicit EmbeddingObject(CmObject* embedded) : embedded_(embedded) {}
    // The class name is part of the setup: toReturnValue must take this object for a shared one,
    // while the CmString in the test below is treated as an ordinary object.
    const char* className() const override { return "Object"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "Object") || (askBase && CmObject::isTypeOf(name, true));
    }
    // The extra interface is tried first and everything else goes to the base, so the object still
    // answers as a normal CmObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IEmbeddedReference>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // References taken through either base end up in the one count kept by CmObject, so the object
    // dies only when both sides have let go.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getEmbeddedReference() override { return embedded_; }

private:
    // Borrowed: the constructor adds no reference and nothing here releases one, so the embedded
    // object must outlive this one.
    CmObject* embedded_;
};

// The answer carries a reference of its own that the caller must release, even when it is the
// variant itself. A held CmString is not unpacked: the caller gets the variant, not the string.
TEST(CmVariant, ReturnValueOfAnythingButASharedObjectIsTheVariantItself)
{
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString);
    CmVariant integer(int64_t(42));
    CmVariant empty;
    CmVariant plainObject(static_cast<CmObject*>(text.get()));
    for (CmVariant* variant : {&integer, &empty, &plainObject}) {
        const int32_t before = variant->getRefCount();
        CmObject* answer = variant->toReturnValue();
        EXPECT_EQ(answer, variant);
        EXPECT_EQ(variant->getRefCount(), before + 1);
        answer->release();
    }
}

// The answer is the embedded object with one added reference, so 2 means the test's IPtr plus the
// answer. Whether the variant owns the shared object must not change the result.
TEST(CmVariant, ReturnValueOfASharedObjectIsItsEmbeddedObjectOwnedOrNot)
{
    IPtr<CmString> embedded = IPtr<CmString>::adopt(new CmString);
    for (bool owned : {false, true}) {
        EmbeddingObject* shared = new EmbeddingObject(embedded);
        CmVariant variant(static_cast<CmObject*>(shared));
        // The shared object starts with one reference. When the flag is set, the variant takes
        // that reference over and releases it at the end of the pass; otherwise it stays with the
        // test.
        variant.setOwner(owned);
        CmObject* answer = variant.toReturnValue();
        EXPECT_EQ(answer, embedded.get());
        EXPECT_EQ(embedded->getRefCount(), 2);
        answer->release();
        // Releasing in the owned pass as well would destroy the object twice, because the
        // variant's destructor still follows.
        if (!owned)
            shared->release();
    }
}

} // namespace
} // namespace vorn
