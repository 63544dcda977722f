// Tests of the attribute set: lookup, replacement in place, removal, the readers' conversions,
// binary values, sharing through store and restore, and clone.
#include "collect/fattributes.h"

#include "attributetest.h"
#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/cmbuffer.h"
#include "collect/fattrlist.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

using test::Probe;

IPtr<FAttributes> newSet() { return IPtr<FAttributes>::adopt(new FAttributes); }

TEST(FAttributes, SettingANameAgainReplacesTheValueInPlace)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("first", 1);
    set->setInt("count", 1);
    set->setInt("last", 3);
    set->setInt("count", 2);

    ASSERT_EQ(set->countAttributes(), 3);
    // "count" was added second and must still be at index 1. Removing and appending it again would
    // have moved it to index 2.
    EXPECT_TRUE(set->attributeAt(1)->hasName("count"));
    EXPECT_EQ(set->getIntValue("count"), 2);
}

TEST(FAttributes, NamesDifferingInCaseAreDifferentAttributes)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("Name", 1);
    set->setInt("name", 2);

    EXPECT_EQ(set->countAttributes(), 2);
    EXPECT_EQ(set->getIntValue("Name"), 1);
    EXPECT_EQ(set->getIntValue("name"), 2);
    EXPECT_FALSE(set->hasAttribute("NAME"));
}

TEST(FAttributes, EightBitAndSixteenBitNamesMatchAfterWidening)
{
    IPtr<FAttributes> set = newSet();
    set->setInt(ConstString(u"gr\u00fc\u00df"), 1);
    // Widening turns the bytes 0xFC and 0xDF into U+00FC and U+00DF, so this 8-bit name finds the
    // attribute set under the 16-bit one and replaces its value. The count stays at 1.
    set->setInt("gr\xfc\xdf", 2);
    EXPECT_EQ(set->countAttributes(), 1);
    EXPECT_EQ(set->getIntValue(ConstString(u"gr\u00fc\u00df")), 2);
    // The whole name has to match; a leading part of it finds nothing.
    EXPECT_FALSE(set->hasAttribute("gr\xfc"));
}

TEST(FAttributes, AppendFlagAddsASecondAttributeThatLookupsDoNotSee)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("x", 1);
    // With the append flag an existing attribute of the same name is not replaced, so the set
    // holds the name twice.
    set->setInt("x", 2, FAttributes::kCreateAppend);

    EXPECT_EQ(set->countAttributes(), 2);
    EXPECT_EQ(set->getIntValue("x"), 1);
    // Lookup and removal both take the first match. Once the attribute holding 1 is gone, the one
    // holding 2 comes into view.
    ASSERT_TRUE(set->removeAttribute("x"));
    EXPECT_EQ(set->getIntValue("x"), 2);
}

TEST(FAttributes, NullTextRemovesAndAnswersFalse)
{
    IPtr<FAttributes> set = newSet();
    set->setString8("t", "text", true);
    // Null text leaves no value to store, so the old attribute goes and the answer is false. For a
    // name that isn't there nothing is created either.
    EXPECT_FALSE(set->setString8("t", nullptr, true));
    EXPECT_FALSE(set->hasAttribute("t"));
    EXPECT_FALSE(set->setString16("absent", nullptr, true));
    EXPECT_EQ(set->countAttributes(), 0);
}

TEST(FAttributes, NullObjectRemovesAndAnswersTrue)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("o", 5);
    // A null object also removes the attribute, whatever kind of value it held, but here the
    // answer is true, even when the name was absent. Callers can't treat the two setters' results
    // alike.
    EXPECT_TRUE(set->setObject("o", nullptr, true));
    EXPECT_FALSE(set->hasAttribute("o"));
    EXPECT_TRUE(set->setObject("absent", nullptr, true));
    EXPECT_EQ(set->countAttributes(), 0);
}

TEST(FAttributes, OptionalNullObjectLeavesTheAttribute)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("o", 5);
    // The optional form takes null as nothing to set: it answers true and the integer 5 stays.
    EXPECT_TRUE(set->setOptionalObject("o", nullptr, true));
    EXPECT_EQ(set->getIntValue("o"), 5);
}

TEST(FAttributes, RemoveAttributeOfAbsentNameAnswersFalse)
{
    IPtr<FAttributes> set = newSet();
    EXPECT_FALSE(set->removeAttribute("none"));
    set->setInt("a", 1);
    EXPECT_TRUE(set->removeAttribute("a"));
    EXPECT_FALSE(set->removeAttribute("a"));
}

TEST(FAttributes, GetInt64ConvertsByKind)
{
    struct Case
    {
        const char* label;
        // The lambdas capture nothing and so convert to plain function pointers, which lets a
        // table row carry the way its value is set.
        void (*fill)(FAttributes&);
        bool found;
        int64_t value;
    };
    // The rows with 99 are refusals. A double loses its fraction, so -2.7 gives -2, and 1e300, far
    // beyond the largest 64-bit integer, gives that largest integer. In a text the first number
    // counts even after a word, as in "take 5".
    const Case cases[] = {
        {"integer", [](FAttributes& s) { s.setInt("v", -7); }, true, -7},
        {"double truncated toward zero", [](FAttributes& s) { s.setFloat("v", -2.7); }, true, -2},
        {"positive double", [](FAttributes& s) { s.setFloat("v", 2.7); }, true, 2},
        {"huge double clamped", [](FAttributes& s) { s.setFloat("v", 1e300); }, true,
         std::numeric_limits<int64_t>::max()},
        {"NaN refused", [](FAttributes& s) { s.setFloat("v", std::nan("")); }, false, 99},
        {"number inside a text", [](FAttributes& s) { s.setString8("v", " 42 apples", true); }, true, 42},
        {"number after a word", [](FAttributes& s) { s.setString8("v", "take 5", true); }, true, 5},
        {"16-bit text", [](FAttributes& s) { s.setString16("v", u"-12", true); }, true, -12},
        {"text without digits", [](FAttributes& s) { s.setString8("v", "none", true); }, false, 99},
        {"binary value", [](FAttributes& s) { s.setBinary("v", "ab", 2, true); }, false, 99},
        {"absent", [](FAttributes&) {}, false, 99},
    };
    for (const Case& c : cases) {
        IPtr<FAttributes> set = newSet();
        c.fill(*set);
        // Starting from 99 shows whether a getter that answers false has still written to its
        // argument.
        int64_t value = 99;
        EXPECT_EQ(set->getInt64("v", value), c.found) << c.label;
        EXPECT_EQ(value, c.value) << c.label;
    }
}

TEST(FAttributes, NarrowGettersKeepTheLowBits)
{
    IPtr<FAttributes> set = newSet();
    // The low byte is 0x90, the low two bytes are 0x7890 and the low four 0x34567890. As a signed
    // byte 0x90 reads as -112, while the wider signed values stay positive because their top bit
    // is clear.
    set->setInt("v", 0x1234567890LL);
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(set->getInt8("v", i8));
    ASSERT_TRUE(set->getUInt8("v", u8));
    ASSERT_TRUE(set->getInt16("v", i16));
    ASSERT_TRUE(set->getUInt16("v", u16));
    ASSERT_TRUE(set->getInt32("v", i32));
    ASSERT_TRUE(set->getUInt32("v", u32));
    EXPECT_EQ(u8, 0x90);
    EXPECT_EQ(i8, int8_t(0x90));
    EXPECT_EQ(u16, 0x7890);
    EXPECT_EQ(i16, 0x7890);
    EXPECT_EQ(u32, 0x34567890u);
    EXPECT_EQ(i32, 0x34567890);
    // The name is absent, so the argument keeps the value of the read before.
    EXPECT_FALSE(set->getInt32("absent", i32));
    EXPECT_EQ(i32, 0x34567890);
}

TEST(FAttributes, GetBoolIsTrueOnlyAboveZero)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("minus", -1);
    set->setInt("two", 2);
    set->setInt("zero", 0);
    // Starting from true makes sure that the false for -1 is really written.
    bool value = true;
    // The answer says whether a value was found and the argument holds the value: -1 is found, yet
    // reads as false.
    ASSERT_TRUE(set->getBool("minus", value));
    EXPECT_FALSE(value);
    ASSERT_TRUE(set->getBool("two", value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(set->getBool("zero", value));
    EXPECT_FALSE(value);
}

TEST(FAttributes, GetDoubleConvertsByKind)
{
    IPtr<FAttributes> set = newSet();
    set->setFloat("double", 0.25);
    set->setInt("integer", -3);
    set->setString8("comma", "1,5", true);
    // The leading "x " is skipped, just as the integer reader skips a word before a number.
    set->setString16("wide", u"x 2.5", true);
    set->setString8("word", "none", true);
    double value = 0;
    ASSERT_TRUE(set->getDouble("double", value));
    EXPECT_EQ(value, 0.25);
    ASSERT_TRUE(set->getDouble("integer", value));
    EXPECT_EQ(value, -3.0);
    ASSERT_TRUE(set->getDouble("comma", value));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(set->getDouble("wide", value));
    EXPECT_EQ(value, 2.5);
    // The 7 must survive the failed read of a text without a number.
    value = 7;
    EXPECT_FALSE(set->getDouble("word", value));
    EXPECT_EQ(value, 7);
    float narrow = 0;
    ASSERT_TRUE(set->getFloat("comma", narrow));
    EXPECT_EQ(narrow, 1.5f);
    EXPECT_EQ(set->getDoubleValue("absent"), 0);
}

TEST(FAttributes, GetStringOfAnIntegerLeavesTheString)
{
    IPtr<FAttributes> set = newSet();
    set->setInt("n", 4);
    String text("keep");
    // Numbers are not turned into text here: the read fails and the string keeps its old content.
    EXPECT_FALSE(set->getString("n", text));
    EXPECT_STREQ(text.text8(), "keep");
}

TEST(FAttributes, GetStringTakesTheValuesWidth)
{
    IPtr<FAttributes> set = newSet();
    set->setString8("narrow", "abc", true);
    set->setString16("wide", u"d\u00e9f", true);
    String text;
    ASSERT_TRUE(set->getString("narrow", text));
    EXPECT_FALSE(text.isWide());
    EXPECT_STREQ(text.text8(), "abc");
    // The same string is used again, so it has to change from 8-bit to 16-bit text along with the
    // value.
    ASSERT_TRUE(set->getString("wide", text));
    EXPECT_TRUE(text.isWide());
    EXPECT_EQ(std::u16string(text.text16()), u"d\u00e9f");
}

TEST(FAttributes, ReadingATextInTheOtherWidthConvertsItInPlace)
{
    IPtr<FAttributes> set = newSet();
    set->setString8("t", "caf\xe9", true);
    // The attribute holds one text in one width. Reading it as 16-bit converts the stored text,
    // 0xE9 becoming U+00E9, and the 8-bit read below converts it back. A pointer from an earlier
    // read should therefore be used up before the other width is asked for, as is done here.
    const char16_t* wide = set->getString16("t");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    EXPECT_TRUE(set->find("t")->isWideString());
    EXPECT_STREQ(set->getString8("t"), "caf\xe9");
    EXPECT_FALSE(set->find("t")->isWideString());
    EXPECT_EQ(set->getString8("absent"), nullptr);
    set->setInt("n", 1);
    EXPECT_EQ(set->getString8("n"), nullptr);
}

TEST(FAttributes, TextWithoutCopyPointsAtTheCallersText)
{
    IPtr<FAttributes> set = newSet();
    const char* text = "outlives the set";
    // Without a copy the set keeps the caller's pointer, so the text must live at least as long as
    // the attribute. The pointer comparison below tells this apart from an equal copy.
    set->setString8("p", text, false);
    EXPECT_EQ(set->getString8("p"), text);
    set->setString8("c", text, true);
    EXPECT_NE(set->getString8("c"), text);
    EXPECT_STREQ(set->getString8("c"), text);
}

TEST(FAttributes, SetStringUsesTheStringsWidthAndRemovesForAnEmptyString)
{
    IPtr<FAttributes> set = newSet();
    ASSERT_TRUE(set->setString("w", String(u"wide"), true));
    EXPECT_TRUE(set->find("w")->isWideString());
    ASSERT_TRUE(set->setString("n", String("narrow"), true));
    EXPECT_FALSE(set->find("n")->isWideString());
    // An empty String acts like null text: the attribute is removed and the answer is false.
    EXPECT_FALSE(set->setString("n", String(), true));
    EXPECT_FALSE(set->hasAttribute("n"));
}

TEST(FAttributes, OwnedObjectIsReleasedWithTheSetAndPlainPointerIsNot)
{
    int32_t destroyed = 0;
    auto* owned = new Probe(&destroyed);
    auto* plain = new Probe(&destroyed);
    {
        IPtr<FAttributes> set = newSet();
        // With true the set takes over the caller's reference, with false it keeps the bare
        // pointer. Neither form adds a reference, so both counts stay at 1.
        set->setObject("owned", owned, true);
        set->setObject("plain", plain, false);
        EXPECT_EQ(owned->getRefCount(), 1);
        EXPECT_EQ(plain->getRefCount(), 1);
    }
    // The end of the set released the owned probe alone. The plain one still has the test's
    // reference, which the test gives back itself.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(plain->getRefCount(), 1);
    plain->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(FAttributes, ReplacingAnOwnedObjectReleasesIt)
{
    int32_t destroyed = 0;
    IPtr<FAttributes> set = newSet();
    set->setObject("o", new Probe(&destroyed), true);
    // An owned object is released both when another kind of value takes its place and when its
    // attribute is removed.
    set->setInt("o", 3);
    EXPECT_EQ(destroyed, 1);
    set->setObject("o", new Probe(&destroyed), true);
    set->removeAttribute("o");
    EXPECT_EQ(destroyed, 2);
}

TEST(FAttributes, GetObjectHandsOutAReferenceAndTestsTheClass)
{
    IPtr<FAttributes> set = newSet();
    auto* probe = new Probe;
    set->setObject("o", probe, true);

    // getObject adds a reference for the caller, so the result is adopted. The count of 2 is the
    // set's reference and this one.
    IPtr<CmObject> any = IPtr<CmObject>::adopt(set->getObject("o"));
    ASSERT_EQ(any.get(), probe);
    EXPECT_EQ(probe->getRefCount(), 2);
    // A class that doesn't match answers null and must not leave a reference behind, or the probe
    // could never be destroyed.
    EXPECT_EQ(set->getObject("o", "FAttributes"), nullptr);
    EXPECT_EQ(probe->getRefCount(), 2);
    IPtr<CmObject> typed = IPtr<CmObject>::adopt(set->getObject("o", "CmObject"));
    EXPECT_EQ(typed.get(), probe);
    EXPECT_EQ(set->getObject("absent"), nullptr);
}

TEST(FAttributes, GetObjectWithTheClassOfAttributesRefusesAnIntList)
{
    IPtr<FAttributes> set = newSet();
    set->setObject("list", new FIntList, true);
    // The int list is an FAttrList but not an FAttributes. Without this test of the class,
    // getAttributes would hand out a pointer of the wrong type.
    EXPECT_EQ(set->getObject("list", "FAttributes"), nullptr);
    EXPECT_EQ(set->getAttributes("list"), nullptr);
    IPtr<CmObject> list = IPtr<CmObject>::adopt(set->getObject("list", "FAttrList"));
    EXPECT_NE(list.get(), nullptr);
}

TEST(FAttributes, InterfaceValuesAreReadAsTheirObject)
{
    IPtr<FAttributes> set = newSet();
    auto* probe = new Probe;
    FStringIDAttribute* attribute = nullptr;
    // The integer serves just to create the attribute; find then gives access to it, so that its
    // value can be exchanged for an interface.
    set->setInt("i", 0);
    attribute = set->find("i");
    attribute->setInterface(static_cast<IDependent*>(probe), FAttributeValue::kOwned);
    // The object behind the interface is found and tested against the class name, and it comes
    // with a reference for the caller.
    IPtr<CmObject> object = IPtr<CmObject>::adopt(set->getObject("i", "Probe"));
    EXPECT_EQ(object.get(), probe);
}

TEST(FAttributes, GetAttributesAnswersTheSubSetWithoutAReference)
{
    IPtr<FAttributes> set = newSet();
    auto* sub = new FAttributes;
    set->setObject("sub", sub, true);
    // Unlike getObject, this adds no reference, so the result must not be adopted or released.
    EXPECT_EQ(set->getAttributes("sub"), sub);
    EXPECT_EQ(sub->getRefCount(), 1);
}

TEST(FAttributes, BinaryValuesOfEveryKind)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    IPtr<FAttributes> set = newSet();
    ASSERT_TRUE(set->setBinary("copy", bytes, 5, true));
    ASSERT_TRUE(set->setBinary("point", bytes, 5, false));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes, 3);
    // The set takes over one reference and the local pointer keeps its own, so a second one is
    // needed. Without it both would release the same reference.
    stream->addRef();
    set->setObject("stream", stream, true);

    EXPECT_NE(set->getBinaryData("copy"), static_cast<const void*>(bytes));
    EXPECT_EQ(set->getBinarySize("copy"), 5u);
    EXPECT_EQ(set->getBinaryData("point"), static_cast<const void*>(bytes));
    EXPECT_EQ(set->getBinarySize("point"), 5u);
    EXPECT_EQ(set->getBinaryData("stream"), stream->getData());
    EXPECT_EQ(set->getBinarySize("stream"), 3u);
    // A copied binary value is held as a CmBuffer object, which is why getObject can find it.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(set->getObject("copy", "CmBuffer"));
    EXPECT_NE(copy.get(), nullptr);

    uint8_t out[5] = {};
    ASSERT_TRUE(set->getBinary("copy", out, 5));
    EXPECT_EQ(std::memcmp(out, bytes, 5), 0);
    uint8_t untouched[6] = {9, 9, 9, 9, 9, 9};
    // Five bytes are held, so a request for 6 fails as a whole and not even the first byte is
    // written.
    EXPECT_FALSE(set->getBinary("copy", untouched, 6));
    EXPECT_EQ(untouched[0], 9);
    set->setInt("n", 1);
    EXPECT_EQ(set->getBinaryData("n"), nullptr);
    EXPECT_EQ(set->getBinarySize("n"), 0u);
}

TEST(FAttributes, SetBinaryRefusesBadArguments)
{
    IPtr<FAttributes> set = newSet();
    // Null data with a size above 0 and a negative size are refused, with or without copying. Null
    // with size 0 is accepted and gives an empty value.
    EXPECT_FALSE(set->setBinary("b", nullptr, 4, true));
    EXPECT_FALSE(set->setBinary("b", "abc", -1, false));
    EXPECT_EQ(set->countAttributes(), 0);
    EXPECT_TRUE(set->setBinary("empty", nullptr, 0, true));
    EXPECT_EQ(set->getBinarySize("empty"), 0u);
}

TEST(FAttributes, StoreSharesTheArrayBothWays)
{
    IPtr<FAttributes> a = newSet();
    IPtr<FAttributes> b = newSet();
    b->setInt("lost", 1);
    // b now uses the array of a and its own content is lost. From here on a change through either
    // set shows in the other.
    ASSERT_TRUE(a->store(*b));
    EXPECT_FALSE(b->hasAttribute("lost"));
    b->setInt("x", 5);
    EXPECT_EQ(a->getIntValue("x"), 5);
    a->setInt("y", 6);
    EXPECT_EQ(b->getIntValue("y"), 6);

    IPtr<FAttributes> c = newSet();
    ASSERT_TRUE(c->restore(*a));
    EXPECT_EQ(c->getIntValue("x"), 5);
    // The array lives as long as one set still uses it, so c can read "y" after a and b are gone.
    a.reset();
    b.reset();
    EXPECT_EQ(c->getIntValue("y"), 6);
}

TEST(FAttributes, CloneLeavesOutAttributesMarkedNotCopiedAndClonesOwnedObjects)
{
    int32_t destroyed = 0;
    IPtr<FAttributes> set = newSet();
    set->setInt("kept", 1);
    set->setInt("skipped", 2, FAttributeValue::kCreateNotCopied);
    auto* probe = new Probe(&destroyed, 7);
    set->setObject("object", probe, true);

    IPtr<FAttributes> copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set->clone()));
    // The two are "kept" and "object"; the attribute marked as not copied is left out.
    EXPECT_EQ(copy->countAttributes(), 2);
    EXPECT_EQ(copy->getIntValue("kept"), 1);
    EXPECT_FALSE(copy->hasAttribute("skipped"));
    IPtr<CmObject> copied = IPtr<CmObject>::adopt(copy->getObject("object"));
    ASSERT_NE(copied.get(), nullptr);
    EXPECT_NE(copied.get(), probe);
    EXPECT_TRUE(copied->isEqual(probe));
    // The cloned probe is held by both the copy and this local pointer, so both must go before it
    // is destroyed. The count of 1 shows that the original still lives.
    copied.reset();
    copy.reset();
    EXPECT_EQ(destroyed, 1);
    copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(set->clone()));
    // A clone has an array of its own, unlike a set filled through store, so the 9 doesn't reach
    // the original.
    copy->setInt("kept", 9);
    EXPECT_EQ(set->getIntValue("kept"), 1);
}

TEST(FAttributes, RemoveAllReleasesEveryAttribute)
{
    int32_t destroyed = 0;
    IPtr<FAttributes> set = newSet();
    set->setObject("a", new Probe(&destroyed), true);
    set->setObject("b", new Probe(&destroyed), true);
    EXPECT_TRUE(set->removeAll());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(set->countAttributes(), 0);
}

TEST(FAttributes, IsRegisteredUnderItsNameAndTheAlias)
{
    ClassFactory* factory = ClassFactory::instance();
    for (const char* name : {"FAttributes", "Attributes"}) {
        // The factory hands out a raw pointer with one reference, which the loop gives back with
        // release.
        FUnknown* made = factory->createInstanceByName(name);
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_TRUE(object->isTypeOf("FAttributes", false)) << name;
        made->release();
    }
    EXPECT_STREQ(FAttributes::metaClass.persistentName, "Attributes");
    IPtr<FAttributes> set = newSet();
    EXPECT_TRUE(set->isTypeOf("CmObject"));
    EXPECT_TRUE(set->isTypeOf("FObject"));
}

} // namespace
} // namespace vorn
