// Tests of the text values: text setting and edits, string lists with their range, sorting,
// selection and storage, recent lists, and the yes/no value.
#include "gui/values/ustringvalue.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using valuetest::make;
using valuetest::textOf;

using valuetest::Recorder;
using valuetest::RecordingController;

// Copies the entries out so that a test can compare the whole list, order included, in one
// assertion. The loop must stop at count(), because getString() answers null past the end and a
// u16string cannot be built from null.
std::vector<std::u16string> entriesOf(UStringListValue& list)
{
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < list.count(); ++i)
        texts.emplace_back(list.getString(i));
    return texts;
}

// Two setters are compared on equal text. setString() tells by its result whether the text
// changed, while setStringAndEdit() reports to the controller even when nothing did.
TEST(UStringValue, SameTextAnnouncesNothingButAnEditStillReports)
{
    auto controller = make(new RecordingController);
    auto value = make(new UStringValue(u"abc"));
    value->setController(controller, 5, false);
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    // Without immediate mode a change would wait for a flush, and the counts of zero below would
    // prove nothing.
    value->setImmediate(true);
    EXPECT_FALSE(value->setString(ConstString(u"abc")));
    EXPECT_EQ(recorder->changes, 0);
    // The text is still "abc", so dependents stay quiet at 0, yet the controller receives its
    // first edit.
    value->setStringAndEdit(ConstString(u"abc"));
    EXPECT_EQ(recorder->changes, 0);
    EXPECT_EQ(controller->edits.size(), 1u);
    EXPECT_TRUE(value->setString(ConstString("abd")));
    EXPECT_EQ(recorder->changes, 1);
    EXPECT_EQ(textOf(*value), u"abd");
}

// A text value read as an integer gives 0 for empty text and 1 when there is some. The digits of a
// text play no part here, since "x" also gives 1.
TEST(UStringValue, IntegerTellsWhetherThereIsText)
{
    auto value = make(new UStringValue);
    EXPECT_EQ(value->getInt(), 0);
    value->fromString(u"x");
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(value->getKind(), 3);
    EXPECT_EQ(std::u16string(value->getString().text16()), u"x");
}

// copyFrom() accepts a value of another class but takes nothing from it. If it fell back to the
// number's text, the target would no longer read "from".
TEST(UStringValue, CopiesOnlyFromTextValues)
{
    auto source = make(new UStringValue(u"from"));
    auto target = make(new UStringValue(u"to"));
    target->copyFrom(*source);
    EXPECT_EQ(textOf(*target), u"from");
    auto number = make(new UIntValue(0, 10));
    target->copyFrom(*number);
    EXPECT_EQ(textOf(*target), u"from");
}

// The word holds a letter outside ASCII, so a stored form that narrowed the characters would fail
// both round trips, the one through attributes and the one through the stream.
TEST(UStringValue, StorageRoundTrips)
{
    auto value = make(new UStringValue(u"M\u00fcnchen"));
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(value->store(*attributes));
    auto copy = make(new UStringValue);
    ASSERT_TRUE(copy->restore(*attributes));
    EXPECT_EQ(textOf(*copy), u"M\u00fcnchen");

    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        // The block ends the writer's life before the stream is rewound and read.
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(value->writeBinary(writer));
    }
    stream->rewind();
    auto read = make(new UStringValue);
    {
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(read->readBinary(reader));
    }
    EXPECT_EQ(textOf(*read), u"M\u00fcnchen");
    // The stream is not rewound this time. Its position is behind the text just read, so the next
    // read finds nothing and must answer false.
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    EXPECT_FALSE(read->readBinary(reader));
}

// With entries the range runs from 0 to count - 1, here 0 to 2. Without entries the minimum, the
// maximum and the selection are all -1, so -1 stands for no selection and the text is empty.
TEST(UStringListValue, RangeFollowsTheEntries)
{
    // The constructor gets no count, so the null pointer has to end the array.
    const char* texts[] = {"a", "b", "c", nullptr};
    auto list = make(new UStringListValue(texts));
    EXPECT_EQ(list->getStyle(), 3);
    EXPECT_EQ(list->getMin(), 0);
    EXPECT_EQ(list->getMax(), 2);
    EXPECT_EQ(list->getInt(), 0);
    EXPECT_EQ(textOf(*list), u"a");
    list->setInt(2);
    EXPECT_EQ(textOf(*list), u"c");
    // The maximum drops to 0 - 1 = -1. The minimum must follow it, since a range from 0 to -1
    // would hold no valid integer.
    list->removeAll();
    EXPECT_EQ(list->getMin(), -1);
    EXPECT_EQ(list->getMax(), -1);
    EXPECT_EQ(list->getInt(), -1);
    EXPECT_EQ(textOf(*list), u"");
    auto empty = make(new UStringListValue);
    EXPECT_EQ(empty->getMin(), -1);
    EXPECT_EQ(empty->getInt(), -1);
}

// The selection belongs to the entry and not to the position. Putting "z" in front moves "c" from
// index 2 to 3, so the integer has to rise with it, as does the maximum.
TEST(UStringListValue, PrependKeepsTheSelectedEntry)
{
    const char* texts[] = {"a", "b", "c", nullptr};
    auto list = make(new UStringListValue(texts));
    list->setInt(2);
    list->prepend(u"z");
    EXPECT_EQ(list->getInt(), 3);
    EXPECT_EQ(textOf(*list), u"c");
    EXPECT_EQ(list->getMax(), 3);
}

// Setting replaces an existing entry and does not append. With two entries the index 2 is one past
// the end and is refused, just as -1 is, and reading index 2 gives null.
TEST(UStringListValue, SetStringChecksTheIndex)
{
    const char* texts[] = {"a", "b", nullptr};
    auto list = make(new UStringListValue(texts));
    EXPECT_FALSE(list->setString(2, u"x"));
    EXPECT_FALSE(list->setString(-1, u"x"));
    EXPECT_TRUE(list->setString(1, u"y"));
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"a", u"y"}));
    EXPECT_EQ(list->getString(2), nullptr);
}

// Ordinal order compares character codes, so the capital "C" (0x43) comes before "c" (0x63). Equal
// texts are kept side by side, which makes five entries and a maximum of 4.
TEST(UStringListValue, AddSortedInsertsInOrdinalOrder)
{
    auto list = make(new UStringListValue);
    // The list grows as m, then c m, then c m x, then C c m x, and the second "m" lands beside the
    // first.
    for (const char16_t* text : {u"m", u"c", u"x", u"C", u"m"})
        list->addSorted(text);
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"C", u"c", u"m", u"m", u"x"}));
    EXPECT_EQ(list->getMax(), 4);
}

// Selecting by text needs the same case. A selection that really moves is reported to the
// controller as an edit.
TEST(UStringListValue, FromStringSelectsTheExactEntry)
{
    const char* texts[] = {"Low", "Mid", "High", nullptr};
    auto controller = make(new RecordingController);
    auto list = make(new UStringListValue(texts));
    list->setController(controller, 2, false);
    // No entry matches in this case, so the selection stays at 0 and no edit is sent. The single
    // edit counted below comes from "High".
    list->fromString(u"high");
    EXPECT_EQ(list->getInt(), 0);
    list->fromString(u"High");
    EXPECT_EQ(list->getInt(), 2);
    EXPECT_EQ(controller->edits.size(), 1u);
    // Entry 2 is selected already, so the controller hears nothing and its count stays at 1.
    list->selectString(u"High");
    EXPECT_EQ(controller->edits.size(), 1u);
    list->selectString(u"Mid");
    EXPECT_EQ(list->getInt(), 1);
    EXPECT_EQ(controller->edits.size(), 2u);
    EXPECT_EQ(list->indexOf(u"Mid"), 1);
    EXPECT_TRUE(list->contains(u"Low"));
    EXPECT_FALSE(list->contains(u"low"));
}

// Removing an entry in front of the selected one shifts it down. "c" moves from index 2 to 1, and
// the integer follows to 1, which is also the new maximum.
TEST(UStringListValue, RemoveAtLowersTheMaximum)
{
    const char* texts[] = {"a", "b", "c", nullptr};
    auto list = make(new UStringListValue(texts));
    list->setInt(2);
    // Index 3 equals the count, so it is refused and the list keeps its three entries.
    EXPECT_FALSE(list->removeAt(3));
    EXPECT_TRUE(list->removeAt(0));
    EXPECT_EQ(list->getMax(), 1);
    EXPECT_EQ(list->getInt(), 1);
    EXPECT_EQ(textOf(*list), u"c");
}

// The two stored forms treat a list that already has entries differently: restore() replaces them,
// readBinary() adds to them.
TEST(UStringListValue, StorageRoundTripsEntriesAndSelection)
{
    const char* texts[] = {"one", "two", "three", nullptr};
    auto list = make(new UStringListValue(texts));
    list->setInt(1);
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(list->store(*attributes));
    auto copy = make(new UStringListValue);
    // This entry must be gone after restore(). If it stayed, "one" would sit at index 1 and the
    // restored selection would point at the wrong text.
    copy->add(u"stale");
    ASSERT_TRUE(copy->restore(*attributes));
    EXPECT_EQ(entriesOf(*copy), (std::vector<std::u16string>{u"one", u"two", u"three"}));
    EXPECT_EQ(copy->getInt(), 1);
    EXPECT_EQ(textOf(*copy), u"two");

    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(list->writeBinary(writer));
    }
    stream->rewind();
    auto read = make(new UStringListValue);
    // This entry stays in front of the three that are read, which gives four entries and a maximum
    // of 3. A caller who wants only the stored entries has to empty the list first.
    read->add(u"zero");
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    ASSERT_TRUE(read->readBinary(reader));
    EXPECT_EQ(entriesOf(*read), (std::vector<std::u16string>{u"zero", u"one", u"two", u"three"}));
    EXPECT_EQ(read->getMax(), 3);
}

// A failed read is not undone. The entries read before the break remain, so a result of false does
// not mean that the list is unchanged.
TEST(UStringListValue, TruncatedBinaryFormIsRefused)
{
    const char* texts[] = {"one", "two", nullptr};
    auto list = make(new UStringListValue(texts));
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(list->writeBinary(writer));
    }
    // Cutting two bytes damages the end of the last text, "two", while "one" before it is still
    // complete.
    stream->setSize(stream->getSize() - 2);
    stream->rewind();
    auto read = make(new UStringListValue);
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    EXPECT_FALSE(read->readBinary(reader));
    EXPECT_EQ(entriesOf(*read), (std::vector<std::u16string>{u"one"}));
}

// A copy owns entries of its own, so later changes to the source do not show in it. The selection
// is copied along.
TEST(UStringListValue, CopiesCloneTheEntries)
{
    const char* texts[] = {"a", "b", nullptr};
    auto list = make(new UStringListValue(texts));
    list->setInt(1);
    // clone() hands over a new reference. adopt() takes it without adding another, so the copy is
    // freed when the pointer goes.
    auto copy = IPtr<CmObject>::adopt(list->clone());
    UStringListValue* other = static_cast<UStringListValue*>(copy.get());
    list->setString(0, u"changed");
    EXPECT_EQ(entriesOf(*other), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(other->getInt(), 1);
    auto target = make(new CmArray);
    // The array takes over what is put into it, so appendTo() must give it objects that nobody
    // else will release.
    target->setOwnership(CmContainer::kTakesOver);
    other->appendTo(*target);
    ASSERT_EQ(target->count(), 2);
    // Different addresses show that appendTo() handed out clones. Sharing the list's own entries
    // would leave two owners for one object.
    EXPECT_NE(target->at(0), other->getEntries().at(0));
}

// Strings added through the interface must go the same way as those added on the class, or the
// range would lag behind: two entries have to give a maximum of 1.
TEST(UStringListValue, AnswersTheStringListInterface)
{
    auto list = make(new UStringListValue);
    IPtr<IStringList> strings = vorn::queryInterface<IStringList>(static_cast<CmObject*>(list.get()));
    ASSERT_TRUE(strings);
    const char16_t* texts[] = {u"x", u"y", nullptr};
    strings->addStrings(texts);
    EXPECT_EQ(strings->count(), 2);
    EXPECT_EQ(list->getMax(), 1);
}

// New texts go to the front, and what exceeds the maximum of 3 falls off the end. With c, b, a in
// the list, adding "d" drops "a".
TEST(URecentStringListValue, NewestFirstWithinTheMaximum)
{
    auto list = make(new URecentStringListValue(3));
    list->add(u"a");
    list->add(u"b");
    list->add(u"c");
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"c", u"b", u"a"}));
    list->add(u"d");
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"d", u"c", u"b"}));
    // "b" is in the list already, so it moves to the front instead of appearing twice. Nothing is
    // dropped, as the count stays at 3.
    list->add(u"b");
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"b", u"d", u"c"}));
}

TEST(URecentStringListValue, LoweringTheMaximumKeepsTheNewest)
{
    auto list = make(new URecentStringListValue(5));
    for (const char16_t* text : {u"a", u"b", u"c", u"d"})
        list->add(text);
    // The list reads d, c, b, a here. Trimming takes entries from the end, where the oldest ones
    // are.
    list->setMaxRecent(2);
    EXPECT_EQ(entriesOf(*list), (std::vector<std::u16string>{u"d", u"c"}));
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(list->store(*attributes));
    // The copy is made without a maximum, so the 2 checked below has to come from the attributes
    // along with the entries.
    auto copy = make(new URecentStringListValue);
    ASSERT_TRUE(copy->restore(*attributes));
    EXPECT_EQ(copy->getMaxRecent(), 2);
    EXPECT_EQ(entriesOf(*copy), (std::vector<std::u16string>{u"d", u"c"}));
}

// The class keeps the class name of its base and differs by its texts, so code that goes by
// className() cannot tell the two apart.
TEST(UYesNoValue, ShowsYesOrNoUnderTheNameOfUValue)
{
    auto value = make(new UYesNoValue);
    EXPECT_EQ(textOf(*value), u"No");
    value->setInt(1);
    EXPECT_EQ(textOf(*value), u"Yes");
    EXPECT_STREQ(value->className(), "UValue");
    auto copy = IPtr<CmObject>::adopt(value->clone());
    // The text shows which class was cloned. A copy made as a plain UValue would read "On" for 1.
    EXPECT_EQ(textOf(*static_cast<UValue*>(copy.get())), u"Yes");
}

} // namespace

} // namespace vorn
