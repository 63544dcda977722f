// Tests of the message object: identifier, named arguments, ownership, interface table, binary form.
#include "collect/fmessage.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fattributevalue.h"
#include "collect/tests/attributetest.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::Probe;

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

TEST(FMessage, IdentifierIsComparedCaseSensitively)
{
    FMessage message("Update");
    EXPECT_TRUE(message.isId("Update"));
    EXPECT_FALSE(message.isId("update"));
    // The whole text has to match: one trailing space makes another identifier, and a null
    // argument answers false.
    EXPECT_FALSE(message.isId("Update "));
    EXPECT_FALSE(message.isId(nullptr));

    FMessage unnamed;
    // A message without a name answers to the empty text, so "no identifier" and "" cannot be told
    // apart.
    EXPECT_TRUE(unnamed.isId(""));
    EXPECT_TRUE(unnamed.getId().isEmpty());
    unnamed.setId("Start Play");
    EXPECT_TRUE(unnamed.isId("Start Play"));
}

TEST(FMessage, AbsentArgumentsReadAsNothing)
{
    FMessage message("X");
    // Each getter has its own value for "nothing": 0, 0.0 or a null pointer. A caller who must
    // tell a stored 0 from an absent argument has to ask hasAttribute.
    EXPECT_EQ(message.getInt("n"), 0);
    EXPECT_EQ(message.getFloat("n"), 0.0);
    EXPECT_EQ(message.getString16("n"), nullptr);
    EXPECT_EQ(message.getObject("n"), nullptr);
    EXPECT_EQ(message.getPointer("n"), nullptr);
    EXPECT_FALSE(message.hasAttribute("n"));
    EXPECT_FALSE(message.removeAttribute("n"));
    // A null name is looked up like one that is not there.
    EXPECT_EQ(message.getInt(nullptr), 0);
}

TEST(FMessage, TextArgumentsReadAsNumbers)
{
    struct Case
    {
        const char16_t* text;
        int64_t asInt;
        double asFloat;
    };
    // "2.5" shows the difference between the two readings: as an integer the fraction is cut off
    // and 2 remains, as a float it is 2.5. "abc" holds no number and reads as 0, just as an absent
    // argument would.
    const Case cases[] = {
        {u"42", 42, 42.0},
        {u"-7", -7, -7.0},
        {u"2.5", 2, 2.5},
        {u"abc", 0, 0.0},
    };
    for (const Case& c : cases) {
        FMessage message("X");
        message.setString("v", c.text);
        EXPECT_EQ(message.getInt("v"), c.asInt) << textOf(c.text).size();
        EXPECT_DOUBLE_EQ(message.getFloat("v"), c.asFloat);
        // Asked last on purpose: the two numeric reads before it must convert on the fly and leave
        // the stored text as it was.
        EXPECT_EQ(textOf(message.getString16("v")), std::u16string(c.text));
    }
}

TEST(FMessage, SettingAnArgumentReplacesTheValueOfAnyKind)
{
    FMessage message("X");
    // One name goes through integer, text, float and integer again. The count of 1 at the end
    // shows that each set replaced the value in place and added no second entry.
    message.setInt("a", 5);
    message.setString("a", u"text");
    EXPECT_EQ(textOf(message.getString16("a")), u"text");
    message.setFloat("a", 1.5);
    EXPECT_DOUBLE_EQ(message.getFloat("a"), 1.5);
    // The conversion works in one direction only: a text reads as a number, but a float does not
    // read as text.
    EXPECT_EQ(message.getString16("a"), nullptr);
    message.setInt("a", 9);
    EXPECT_EQ(message.getInt("a"), 9);
    EXPECT_EQ(message.getArguments().count(), 1);
}

TEST(FMessage, ArgumentsAreKeptSortedAndNamesAreCaseSensitive)
{
    FMessage message("X");
    // Set in the order b, B, a, which is not sorted, so a list that merely kept the order of
    // insertion would fail the check below.
    message.setInt("b", 2);
    message.setInt("B", 3);
    message.setInt("a", 1);
    ASSERT_EQ(message.getArguments().count(), 3);
    EXPECT_EQ(message.getInt("b"), 2);
    EXPECT_EQ(message.getInt("B"), 3);
    const FAttributeList& list = message.getArguments();
    // Starts at 1 because each step looks back at its neighbour. The comparison is strict, so it
    // also shows that no two entries count as equal, "b" and "B" included.
    for (int32_t i = 1; i < list.count(); ++i)
        EXPECT_LT(list.at(i - 1)->compare(list.at(i)), 0);
}

TEST(FMessage, OwnedObjectIsReleasedWithItsArgument)
{
    int32_t destroyed = 0;
    {
        FMessage message("X");
        // With true the message takes over the reference made by new, so the test never releases a
        // probe itself. The counter then follows each way an argument can end: 1 after removal, 2
        // after replacement, 3 after setting null, 4 when the message goes.
        message.setObject("o", new Probe(&destroyed), true);
        EXPECT_EQ(destroyed, 0);
        EXPECT_TRUE(message.removeAttribute("o"));
        EXPECT_EQ(destroyed, 1);
        message.setObject("o", new Probe(&destroyed), true);
        message.setObject("o", new Probe(&destroyed), true);
        EXPECT_EQ(destroyed, 2);
        // Null is no value to keep: it removes the argument, as the hasAttribute check after it
        // shows.
        message.setObject("o", nullptr, true);
        EXPECT_EQ(destroyed, 3);
        EXPECT_FALSE(message.hasAttribute("o"));
        message.setObject("o", new Probe(&destroyed), true);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(FMessage, PointedObjectIsNeverReleased)
{
    int32_t destroyed = 0;
    auto probe = IPtr<Probe>::adopt(new Probe(&destroyed));
    {
        FMessage message("X");
        // With false the message keeps the bare pointer and leaves the count at 1, both while it
        // holds the object and when it goes. The caller has to keep the object alive for as long
        // as the message may be asked for it.
        message.setObject("o", probe.get(), false);
        EXPECT_EQ(message.getObject("o"), probe.get());
        EXPECT_EQ(probe->getRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->getRefCount(), 1);
}

TEST(FMessage, SettingTheHeldObjectAgainKeepsOneReference)
{
    auto probe = IPtr<Probe>::adopt(new Probe);
    {
        FMessage message("X");
        // Makes the reference that the next call takes over; the one held by probe stays the
        // test's own. The count is then 2.
        probe->addRef();
        message.setObject("o", probe.get(), true);
        EXPECT_EQ(probe->getRefCount(), 2);
        probe->addRef();
        // The count was 3 before this call: the test's, the one already held and the one handed
        // in. It must drop to 2, so the message gives one back even though old and new object are
        // the same.
        message.setObject("o", probe.get(), true);
        EXPECT_EQ(probe->getRefCount(), 2);
        // Going from owned to merely pointed at gives up the held reference, which leaves 1.
        message.setObject("o", probe.get(), false);
        EXPECT_EQ(probe->getRefCount(), 1);
        probe->addRef();
        message.setObject("o", probe.get(), true);
        EXPECT_EQ(probe->getRefCount(), 2);
    }
    EXPECT_EQ(probe->getRefCount(), 1);
}

TEST(FMessage, PointerArgumentIsKeptAndMarkedNotToBeStored)
{
    int value = 0;
    FMessage message("X");
    // The integer is there to be replaced: once the pointer is set, the same name must read 0 as a
    // number, so the address does not show through as an integer.
    message.setInt("p", 3);
    message.setPointer("p", &value);
    EXPECT_EQ(message.getPointer("p"), &value);
    EXPECT_EQ(message.getInt("p"), 0);
    // The message has a single argument, so it must be at index 0.
    const FStringIDAttribute* argument = static_cast<const FStringIDAttribute*>(message.getArguments().at(0));
    EXPECT_TRUE(argument->getFlags() & FAttributeValue::kTransient);
}

TEST(FMessage, CopyHasTheIdentifierAndCopiesOfTheArguments)
{
    int32_t destroyed = 0;
    int value = 0;
    auto original = IPtr<FMessage>::adopt(new FMessage("Copy Me"));
    original->setInt("i", 11);
    original->setString("s", u"text");
    // The key 7 makes the probe recognisable, so its copy can be told from a newly made default
    // object.
    original->setObject("o", new Probe(&destroyed, 7), true);
    original->setPointer("p", &value);

    auto copy = IPtr<FMessage>::adopt(static_cast<FMessage*>(original->clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isId("Copy Me"));
    EXPECT_EQ(copy->getInt("i"), 11);
    EXPECT_EQ(textOf(copy->getString16("s")), u"text");
    // The texts are equal but lie at different addresses, so the copy does not lean on the buffer
    // of the original.
    EXPECT_NE(copy->getString16("s"), original->getString16("s"));
    // A raw pointer is copied as an address; unlike the owned object, what it points at is not
    // duplicated.
    EXPECT_EQ(copy->getPointer("p"), &value);
    ASSERT_NE(copy->getObject("o"), nullptr);
    EXPECT_NE(copy->getObject("o"), original->getObject("o"));
    EXPECT_EQ(static_cast<Probe*>(copy->getObject("o"))->key, 7);

    // Releasing one message at a time shows who owns what: the original takes its own probe along
    // (1), and the copy's probe lives on until the copy goes (2).
    original.reset();
    EXPECT_EQ(destroyed, 1);
    copy.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(FMessage, AnswersItsInterfaceTableForBothIdentifiers)
{
    auto message = IPtr<FMessage>::adopt(new FMessage("X"));
    for (const FUID* id : {&IMessageObject::iid(), &IMessageObject::secondIid()}) {
        void* obj = nullptr;
        ASSERT_EQ(message->queryInterface(id->data(), &obj), kResultOk);
        EXPECT_EQ(obj, message->getMessageObject());
        // The query adds one reference, 1 + 1 = 2, while getMessageObject adds none. The release
        // below brings it back to 1, which the second round relies on.
        EXPECT_EQ(message->getRefCount(), 2);
        static_cast<IMessageObject*>(obj)->release();
    }
    EXPECT_EQ(toCmObject(message->getMessageObject()), message.get());
    EXPECT_TRUE(message->isTypeOf("CmObject"));
    EXPECT_TRUE(message->isTypeOf("FObject"));
    // With false only the exact class counts, not its bases.
    EXPECT_FALSE(message->isTypeOf("CmObject", false));
}

TEST(FMessage, ClassRegistryMakesEmptyMessagesByNameAndByInterface)
{
    ClassFactory* factory = ClassFactory::instance();
    auto byName = IPtr<FUnknown>::adopt(factory->createInstanceByName("FMessage"));
    ASSERT_TRUE(byName);
    CmObject* object = toCmObject(byName.get());
    ASSERT_TRUE(object && object->isTypeOf("FMessage", false));
    EXPECT_EQ(object->getMetaClass(), &FMessage::metaClass);

    for (const FUID* id : {&IMessageObject::iid(), &IMessageObject::secondIid()}) {
        // The factory hands over a counted reference, hence adopt.
        auto made = IPtr<FUnknown>::adopt(factory->createInstance(id->data()));
        ASSERT_TRUE(made);
        auto face = vorn::queryInterface<IMessageObject>(made.get());
        ASSERT_TRUE(face);
        EXPECT_TRUE(face->isMessageId(""));
        EXPECT_EQ(face.get(), made.get());
    }
}

TEST(FMessage, InterfaceTableReadsAndWritesTheArguments)
{
    auto message = IPtr<FMessage>::adopt(new FMessage("X"));
    // Borrowed, not counted: the face may be used only while message holds the object.
    IMessageObject* face = message->getMessageObject();
    EXPECT_STREQ(face->getMessageId(), "X");
    EXPECT_EQ(face->setMessageId("Y"), kResultOk);
    EXPECT_TRUE(face->isMessageId("Y"));
    EXPECT_TRUE(message->isId("Y"));

    // Starts at 99 so that the 0 written on a failed read can be seen: the getter sets its output
    // even when it answers kResultFalse.
    int64_t i = 99;
    EXPECT_EQ(face->getInt("i", i), kResultFalse);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(face->setInt("i", -4), kResultOk);
    EXPECT_EQ(face->getInt("i", i), kResultOk);
    EXPECT_EQ(i, -4);

    double d = 99;
    EXPECT_EQ(face->getFloat("d", d), kResultFalse);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(face->setFloat("d", 0.25), kResultOk);
    EXPECT_EQ(face->getFloat("d", d), kResultOk);
    EXPECT_EQ(d, 0.25);

    EXPECT_EQ(face->setString16("w", u"wide"), kResultOk);
    // Wide and narrow text are two views of one argument: what is set as one can be read as the
    // other.
    EXPECT_STREQ(face->getString8("w"), "wide");
    EXPECT_EQ(face->setString8("n", "narrow"), kResultOk);
    EXPECT_EQ(textOf(face->getString16("n")), u"narrow");
    EXPECT_EQ(textOf(face->getString("n")), u"narrow");
    EXPECT_EQ(face->setString("t", u"third"), kResultOk);
    EXPECT_EQ(textOf(message->getString16("t")), u"third");
    EXPECT_EQ(face->getString8("i"), nullptr);
    // A null text removes the argument and still answers kResultFalse, although "n" was there.
    EXPECT_EQ(face->setString8("n", nullptr), kResultFalse);
    EXPECT_FALSE(message->hasAttribute("n"));
}

TEST(FMessage, InterfaceObjectArgumentHoldsAReference)
{
    auto message = IPtr<FMessage>::adopt(new FMessage("X"));
    IMessageObject* face = message->getMessageObject();
    auto string = IPtr<CmString>::adopt(new CmString("held"));
    IStringResult* result = string.get();

    EXPECT_EQ(face->setObject("o", result), kResultOk);
    // Unlike setObject of the class with true, the interface adds a reference of its own, so the
    // caller keeps and releases the one it had.
    EXPECT_EQ(string->getRefCount(), 2);
    EXPECT_EQ(face->getObject("o"), static_cast<FUnknown*>(result));
    EXPECT_EQ(message->getObject("o"), string.get());
    EXPECT_EQ(face->setObject("o", result), kResultOk);
    EXPECT_EQ(string->getRefCount(), 2);
    // Null removes the object and answers kResultOk because there was one; the same call on the
    // absent argument below answers kResultFalse.
    EXPECT_EQ(face->setObject("o", nullptr), kResultOk);
    EXPECT_EQ(string->getRefCount(), 1);
    EXPECT_EQ(face->getObject("o"), nullptr);
    EXPECT_EQ(face->setObject("o", nullptr), kResultFalse);
}

TEST(FMessage, BinaryFormKeepsIdentifierAndStoredArguments)
{
    int value = 0;
    auto original = IPtr<FMessage>::adopt(new FMessage("Binary"));
    // Too large for 32 bits, so a value cut short on the way would show.
    original->setInt("i", 123456789012LL);
    original->setFloat("f", -0.5);
    original->setString("s", u"s\u00e9t");
    original->setObject("o", new CmString("object"), true);
    original->setPointer("p", &value);

    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        test::TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(original->writeBinary(writer));
    }
    stream->rewind();
    // Filled with another identifier and argument beforehand, to show that reading replaces the
    // content and does not merge with it.
    auto read = IPtr<FMessage>::adopt(new FMessage("Old"));
    read->setInt("gone", 1);
    test::TestArchive reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_TRUE(read->isId("Binary"));
    EXPECT_EQ(read->getInt("i"), 123456789012LL);
    EXPECT_DOUBLE_EQ(read->getFloat("f"), -0.5);
    EXPECT_EQ(textOf(read->getString16("s")), u"s\u00e9t");
    ASSERT_NE(read->getObject("o"), nullptr);
    EXPECT_EQ(read->getObject("o")->compare(original->getObject("o")), 0);
    EXPECT_FALSE(read->hasAttribute("p"));
    EXPECT_FALSE(read->hasAttribute("gone"));
    // Five arguments were set; the pointer is left out of the record, so i, f, s and o remain.
    EXPECT_EQ(read->getArguments().count(), 4);
}

TEST(FMessage, BinaryFormIsTheIdentifierThenTheCountAndEachArgumentsOwnForm)
{
    // The identifier as an archived string, the count of stored arguments, then per argument its
    // name (archived string), its flags and its value: no container mode and no object records
    // around the arguments.
    int value = 0;
    auto message = IPtr<FMessage>::adopt(new FMessage("M"));
    message->setInt("i", 5);
    message->setPointer("p", &value);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        test::TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(message->writeBinary(writer));
        EXPECT_EQ(writer.objectsWritten, 0);
    }
    // The string length counts the closing zero, so "M" has length 2. Numbers are stored lowest
    // byte first: four bytes for lengths and the count, two for the flags, eight for the value, 26
    // bytes in all. The count is 1 although the message has two arguments, because the pointer is
    // not stored.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 'M', 0,         // identifier
                                           1, 0, 0, 0,                 // one stored argument
                                           2, 0, 0, 0, 'i', 0,         // its name
                                           0x01, 0x00,                 // integer
                                           5, 0, 0, 0, 0, 0, 0, 0};    // its value
    EXPECT_EQ(test::bytesOf(*stream), expected);

    stream->rewind();
    auto read = IPtr<FMessage>::adopt(new FMessage);
    test::TestArchive reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_TRUE(read->isId("M"));
    EXPECT_EQ(read->getInt("i"), 5);
    EXPECT_EQ(read->getArguments().count(), 1);
}

TEST(FMessage, DamagedBinaryFormLeavesTheMessageUnchanged)
{
    auto original = IPtr<FMessage>::adopt(new FMessage("Binary"));
    original->setInt("a", 1);
    original->setInt("b", 2);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        test::TestArchive writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(original->writeBinary(writer));
    }
    const std::vector<uint8_t> bytes = test::bytesOf(*stream);

    // Cut at every length short of the whole record, then a count that is negative.
    std::vector<std::vector<uint8_t>> damaged;
    // Begins with the empty record and stops one byte short of the full one. By the layout above,
    // a whole record is 4 + 7 + 4 bytes and 16 for each of the two integers, 47 in all, which
    // gives 47 cuts.
    for (size_t n = 0; n < bytes.size(); ++n)
        damaged.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    std::vector<uint8_t> negative = bytes;
    const size_t countOffset = 4 + 7; // identifier length, "Binary" and its zero
    // Four bytes of 0xFF are -1 as a signed 32-bit count.
    negative[countOffset] = 0xFF;
    negative[countOffset + 1] = 0xFF;
    negative[countOffset + 2] = 0xFF;
    negative[countOffset + 3] = 0xFF;
    damaged.push_back(negative);

    for (const std::vector<uint8_t>& record : damaged) {
        auto input = test::streamOf(record);
        auto read = IPtr<FMessage>::adopt(new FMessage("Old"));
        read->setInt("kept", 5);
        test::TestArchive reader(*input, CmStreamContext::kReading);
        EXPECT_FALSE(read->readBinary(reader)) << record.size();
        // The identifier comes first in the record, so many of the cuts leave it readable. It must
        // still be "Old": nothing may be taken over until the whole record has been read.
        EXPECT_TRUE(read->isId("Old"));
        EXPECT_EQ(read->getInt("kept"), 5);
        EXPECT_EQ(read->getArguments().count(), 1);
    }
}

} // namespace
} // namespace vorn
