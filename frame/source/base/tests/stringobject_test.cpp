// Tests of StringObject and the string interfaces, and of handing texts to result receivers.
#include "base/stringobject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace {

// A receiver that knows only IStringResult.
class ResultOnly : public FObject, public IStringResult
{
public:
    // Answers the IStringResult id with a pointer that already carries a reference for the caller.
    // Other ids, and a null obj, go on to FObject. IString is not answered here, so toStringResult
    // sees a plain result receiver.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && IStringResult::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IStringResult*>(this);
            return kResultOk;
        }
        return FObject::queryInterface(iid, obj);
    }
    // Forwarding both calls keeps references taken through IStringResult on the one count in
    // FObject.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // The assignment copies the characters, so received outlives the sender's buffer. It needs a
    // non-null text, even when an empty ConstString is the source.
    void setText(const char* text) override { received = text; }

    std::string received;
};

TEST(StringObject, TypeTests)
{
    IPtr<StringObject> object = IPtr<StringObject>::adopt(new StringObject);
    EXPECT_STREQ(object->className(), "StringObject");
    EXPECT_TRUE(object->isTypeOf("StringObject", false));
    // With true the base classes count as well; with false the name must be that of the object's
    // own class.
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_FALSE(object->isTypeOf("FObject", false));
    EXPECT_FALSE(object->isTypeOf("String", true));
}

TEST(StringObject, InterfacesShareTheObjectsCount)
{
    // A raw pointer keeps the counts exact: one reference from new, then one more for each
    // interface pointer held.
    StringObject* object = new StringObject;
    IPtr<IString> text = queryInterface<IString>(static_cast<FObject*>(object));
    ASSERT_TRUE(text);
    EXPECT_EQ(object->getRefCount(), 2);
    IPtr<IStringResult> result = queryInterface<IStringResult>(text.get());
    ASSERT_TRUE(result);
    EXPECT_EQ(object->getRefCount(), 3);
    // Each base has its own address inside the object, so the expected pointers come from casts of
    // the object to the same interface.
    EXPECT_EQ(static_cast<IString*>(object), text.get());
    EXPECT_EQ(static_cast<IStringResult*>(object), result.get());
    IPtr<FObject> base = queryInterface<FObject>(result.get());
    EXPECT_EQ(base.get(), static_cast<FObject*>(object));
    // The count is 4 here, with base, result, text and the raw pointer; the two resets bring it to
    // 2.
    base.reset();
    result.reset();
    EXPECT_EQ(object->getRefCount(), 2);
    text.reset(); // releases through the interface
    EXPECT_EQ(object->getRefCount(), 1);
    object->release(); // the last reference: destroyed here (a leak or double free shows under ASan)
}

TEST(StringObject, UnknownInterfaceIsRefused)
{
    IPtr<StringObject> object = IPtr<StringObject>::adopt(new StringObject);
    // Starting from a non-null value proves that a refusal writes nullptr and does not just leave
    // the output alone.
    void* obj = reinterpret_cast<void*>(1);
    const FUID other = FUID::fromInts(1, 2, 3, 4);
    EXPECT_EQ(object->queryInterface(other.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(StringObject, ReadingTheOtherWidthConverts)
{
    IPtr<StringObject> object = IPtr<StringObject>::adopt(new StringObject);
    IString* text = object.get();
    text->setText16(u"caf\u00E9 \u4E2D");
    EXPECT_TRUE(text->isWide());
    // Reading the other width converts the held text in place. U+4E2D has no 8-bit form and
    // becomes '?', and the 16-bit read that follows cannot bring it back.
    EXPECT_STREQ(text->getText8(), "caf\xE9 ?");
    EXPECT_FALSE(text->isWide());
    EXPECT_EQ(std::u16string(text->getText16()), u"caf\u00E9 ?");
    EXPECT_TRUE(text->isWide());
    text->setText8("eight");
    EXPECT_FALSE(text->isWide());
    static_cast<IStringResult*>(object.get())->setText("result");
    EXPECT_STREQ(text->getText8(), "result");
}

TEST(StringObject, TakesAHeapBuffer)
{
    IPtr<StringObject> object = IPtr<StringObject>::adopt(new StringObject);
    char16_t* buffer = static_cast<char16_t*>(std::malloc(3 * sizeof(char16_t)));
    buffer[0] = u'o';
    buffer[1] = u'k';
    buffer[2] = 0;
    object->takeBuffer(buffer, true);
    EXPECT_TRUE(object->isWide());
    // The same address comes back, so the buffer was taken over and not copied; this is why the
    // test never frees it.
    EXPECT_EQ(object->rawBuffer(), buffer);
    EXPECT_EQ(object->length(), 2);
}

TEST(StringObject, ToStringResultKeepsSixteenBitForAnIString)
{
    IPtr<StringObject> receiver = IPtr<StringObject>::adopt(new StringObject);
    // U+4E2D would arrive as '?' had the text gone through the 8-bit setText.
    ConstString(u"\u4E2D").toStringResult(receiver.get());
    EXPECT_TRUE(receiver->isWide());
    EXPECT_EQ(std::u16string(receiver->getText16()), u"\u4E2D");
    ConstString("eight").toStringResult(receiver.get());
    EXPECT_FALSE(receiver->isWide());
    EXPECT_STREQ(receiver->getText8(), "eight");
}

TEST(StringObject, ToStringResultNarrowsForAPlainResult)
{
    ResultOnly* receiver = new ResultOnly;
    const String wide(u"caf\u00E9\u4E2D");
    wide.toStringResult(receiver);
    EXPECT_EQ(receiver->received, "caf\xE9?");
    EXPECT_TRUE(wide.isWide()); // the source stays as it was
    ConstString().toStringResult(receiver);
    EXPECT_EQ(receiver->received, "");
    ConstString("x").toStringResult(nullptr);
    // Still 1 after two calls, so toStringResult gives back whatever references it takes on the
    // receiver.
    EXPECT_EQ(receiver->getRefCount(), 1);
    receiver->release();
}

} // namespace
} // namespace vorn
