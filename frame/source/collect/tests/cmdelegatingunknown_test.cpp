// Tests of the wrapper that lets a foreign FUnknown live where a CmObject is expected.
#include "collect/cmdelegatingunknown.h"

#include "attributetest.h"
#include "base/ipersistent.h"
#include "collect/cmstring.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::streamOf;
using test::Keeper;
using test::TestArchive;

// Stands for an object from outside the class hierarchy: it knows its own interface and nothing
// else, not even FUnknown by identifier. Its visible count lets the tests see the references a
// wrapper takes and gives back.
class Foreign : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x11111111, 0x22222222, 0x33333333, 0x44444444);
        return id;
    }
    tresult queryInterface(const uint8_t* asked, void** obj) override
    {
        if (iid().equals(asked)) {
            // The pointer handed out carries a reference that the caller must release.
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    // Reaching 0 deletes nothing, because the tests create these objects on the stack.
    uint32_t release() override { return uint32_t(--count); }
    // Starts at 1 for the test's own reference, so a count of 2 means that one wrapper holds the
    // object.
    int32_t count = 1;
};

TEST(CmDelegatingUnknown, HoldsOneReferenceForItsLifetime)
{
    // Declared before the wrapper so that it outlives it; the wrapper calls release on it when it
    // is destroyed.
    Foreign foreign;
    auto* wrapper = new CmDelegatingUnknown(&foreign);
    EXPECT_EQ(foreign.count, 2);
    EXPECT_EQ(wrapper->getObject(), &foreign);
    // The wrapper has a reference count of its own. Counting it up and down must not reach the
    // wrapped object, whose reference goes back when the wrapper is destroyed.
    wrapper->addRef();
    wrapper->release();
    EXPECT_EQ(foreign.count, 2);
    wrapper->release();
    EXPECT_EQ(foreign.count, 1);
}

TEST(CmDelegatingUnknown, QueriesGoToTheWrappedObject)
{
    Foreign foreign;
    IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    void* obj = nullptr;
    ASSERT_EQ(wrapper->queryInterface(Foreign::iid().data(), &obj), kResultOk);
    EXPECT_EQ(obj, &foreign);
    // One reference belongs to the test, one to the wrapper and one to the pointer just queried;
    // the release below gives back the last.
    EXPECT_EQ(foreign.count, 3);
    foreign.release();
    // The wrapper is itself a CmObject, yet a query for FObject is passed on and the foreign
    // object refuses it. For the same reason toCmObject finds nothing, while isTypeOf still
    // answers for the wrapper.
    EXPECT_EQ(wrapper->queryInterface(FObject::iid().data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(toCmObject(static_cast<CmObject*>(wrapper.get())), nullptr);
    EXPECT_TRUE(wrapper->isTypeOf("CmDelegatingUnknown"));
    EXPECT_TRUE(wrapper->isTypeOf("CmObject"));

    IPtr<CmDelegatingUnknown> empty = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
    // With nothing to pass the query to, an empty wrapper must refuse it instead of following the
    // null pointer.
    EXPECT_EQ(empty->queryInterface(Foreign::iid().data(), &obj), kNoInterface);
}

TEST(CmDelegatingUnknown, CloneWrapsTheSameObject)
{
    Foreign foreign;
    IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(wrapper->clone());
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(copy.get())->getObject(), &foreign);
    // The clone is a second wrapper with its own reference: one for the test and one for each
    // wrapper. The foreign object itself is not copied.
    EXPECT_EQ(foreign.count, 3);
}

// Reaches the object through the wrapper's forwarded query and gives -1 if it has no IPersistent.
// The cast is unchecked, so a wrapped object that has this interface must be a Keeper.
int64_t levelOf(CmDelegatingUnknown& wrapper)
{
    auto persistent = queryInterface<IPersistent>(static_cast<CmObject*>(&wrapper));
    return persistent ? static_cast<Keeper*>(persistent.get())->level : -1;
}

IPtr<CmDelegatingUnknown> wrapKeeper(int64_t level)
{
    auto keeper = IPtr<Keeper>::adopt(new Keeper);
    keeper->level = level;
    // The local reference ends with this function, so the wrapper alone keeps the Keeper alive
    // afterwards.
    return IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(static_cast<IPersistent*>(keeper.get())));
}

Keeper* keeperOf(CmDelegatingUnknown& wrapper)
{
    // The queried reference is dropped at the end of this statement. The plain pointer stays valid
    // just as long as the wrapper holds the object.
    return static_cast<Keeper*>(queryInterface<IPersistent>(static_cast<CmObject*>(&wrapper)).get());
}

// Writes a wrapper, first reads the raw stream to pin its layout, then reads it again through a
// second wrapper.
TEST(CmDelegatingUnknown, ArchiveKeepsTheClassAndWhatTheObjectSaved)
{
    auto wrapper = wrapKeeper(42);
    IPtr<FMemoryStream> stream = streamOf({});
    {
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(wrapper->writeBinary(writer));
    }
    stream->rewind();
    {
        TestArchive reader(*stream, CmStreamContext::kReading);
        String text;
        ASSERT_TRUE(readArchivedString(reader.getStreamer(), text));
        // The text must be in its 8-bit form before text8 is compared.
        text.toMultiByte();
        EXPECT_STREQ(text.text8(), "5D4C3B2A7F6E114092A3B4C5D6E7F809") << "the class in its archive form first";
    }
    // The first reader used up the class string, so the whole record has to be read again from its
    // start.
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    // Starting empty means that the level of 42 can have come only from the stream.
    auto read = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_EQ(levelOf(*read), 42) << "a new object of the class, loaded from the saved set";
    EXPECT_NE(read->getObject(), wrapper->getObject());
}

// The class and the saved set must both be available before the first byte goes out. Otherwise a
// half-written record would put a later reader out of step with the stream.
TEST(CmDelegatingUnknown, AnObjectThatCannotSaveItselfWritesNothingToTheArchive)
{
    Foreign foreign;
    auto plain = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    auto noClass = wrapKeeper(1);
    keeperOf(*noClass)->failClassId = true;
    auto unsaved = wrapKeeper(1);
    keeperOf(*unsaved)->failSave = true;
    // The table holds plain pointers; the smart pointers above own the wrappers and must outlive
    // the loop.
    const struct
    {
        const char* name;
        CmDelegatingUnknown* wrapper;
    } cases[] = {{"no IPersistent", plain.get()}, {"no class", noClass.get()}, {"no saved set", unsaved.get()}};
    for (const auto& c : cases) {
        IPtr<FMemoryStream> stream = streamOf({});
        TestArchive writer(*stream, CmStreamContext::kWriting);
        EXPECT_FALSE(c.wrapper->writeBinary(writer)) << c.name;
        EXPECT_TRUE(test::bytesOf(*stream).empty()) << c.name;
    }
}

TEST(CmDelegatingUnknown, AnArchivedClassNobodyMakesLeavesTheWrapperAsItWas)
{
    // Builds the record by hand in the wrapper's own layout, the class first and then the
    // attribute set, but with an identifier for which no class is registered.
    auto unknown = IPtr<CmUID>::adopt(new CmUID(0, 0, 0, 1));
    IPtr<FMemoryStream> stream = streamOf({});
    {
        TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(unknown->writeBinary(writer));
        auto empty = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(empty->writeBinary(writer));
    }
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    // Holding level 5 beforehand makes a lost or replaced object visible after the failed read.
    auto read = wrapKeeper(5);
    EXPECT_FALSE(read->readBinary(reader));
    EXPECT_EQ(levelOf(*read), 5) << "the object it held stays";
}

TEST(CmDelegatingUnknown, AttributesKeepTheClassAndWhatTheObjectSaved)
{
    auto wrapper = wrapKeeper(42);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(wrapper->store(*set));
    String text;
    ASSERT_TRUE(set->getString("GUID", text));
    text.toMultiByte();
    // The attribute form differs from the archive form of the same class: there the first group
    // 2A3B4C5D appears as 5D4C3B2A, with its bytes reversed. The two texts are not
    // interchangeable.
    EXPECT_STREQ(text.text8(), "2A3B4C5D6E7F401192A3B4C5D6E7F809");
    ASSERT_NE(set->getAttributes("ObjData"), nullptr);

    auto read = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
    ASSERT_TRUE(read->restore(*set));
    EXPECT_EQ(levelOf(*read), 42) << "a new object of the class, loaded from the saved set";
    EXPECT_NE(read->getObject(), wrapper->getObject());
}

TEST(CmDelegatingUnknown, WithoutIPersistentOrAKnownClassNothingIsKept)
{
    Foreign foreign;
    auto wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    // One set serves the three failing wrappers in turn, so the order matters: the last one leaves
    // a GUID behind, and the checks for its absence must come before.
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(wrapper->store(*set));
    EXPECT_FALSE(set->hasAttribute("GUID")) << "no GUID without IPersistent";

    auto failing = wrapKeeper(1);
    static_cast<Keeper*>(queryInterface<IPersistent>(static_cast<CmObject*>(failing.get())).get())->failClassId = true;
    EXPECT_FALSE(failing->store(*set));
    EXPECT_FALSE(set->hasAttribute("GUID"));
    auto unsaved = wrapKeeper(1);
    static_cast<Keeper*>(queryInterface<IPersistent>(static_cast<CmObject*>(unsaved.get())).get())->failSave = true;
    EXPECT_FALSE(unsaved->store(*set));
    // Unlike the archive, store enters the class before the object saves itself, so a failed save
    // leaves GUID without ObjData. The last case of the table below shows that restore refuses
    // such a set.
    EXPECT_TRUE(set->hasAttribute("GUID"));
    EXPECT_FALSE(set->hasAttribute("ObjData"));

    const struct
    {
        const char* guid;
        bool withData;
    } refused[] = {
        {"00000000000000000000000000000001", true}, // no class of that identifier
        {"2A3B4C5D6E7F401192A3B4C5D6E7F80", true},  // 31 digits
        {"2A3B4C5D6E7F401192A3B4C5D6E7F80X", true}, // not hexadecimal
        {"2A3B4C5D6E7F401192A3B4C5D6E7F809", false}, // no saved set
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.guid);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes);
        stored->setString8("GUID", c.guid, true);
        // The first three cases carry a saved set, so the identifier alone is the reason for the
        // refusal; the last has a good identifier and lacks the set.
        if (c.withData)
            stored->setObject("ObjData", new FAttributes, true);
        // A fresh wrapper for each case keeps one failed restore from hiding the effect of
        // another.
        auto read = wrapKeeper(5);
        EXPECT_FALSE(read->restore(*stored));
        EXPECT_EQ(levelOf(*read), 5) << "the object it held stays";
    }
}

// Equality compares the wrapped pointers, so two separate wrappers of one object are equal. An
// object of another class and a null pointer are unequal, not errors.
TEST(CmDelegatingUnknown, WrappersAreEqualWhenTheyWrapOneObject)
{
    // Both must outlive the three wrappers, which release them on destruction.
    Foreign foreign, other;
    auto a = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    auto b = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    auto c = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&other));
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString("x"));
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(a->isEqual(text));
    EXPECT_FALSE(a->isEqual(nullptr));
}

} // namespace
} // namespace vorn
