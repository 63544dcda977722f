// Tests of a medium's attribute set: values by name in name order with their flags, copies,
// and the stored form through the attribute list and the object archive, damaged lists refused.
#include "media/qvpattributes.h"

#include "collect/cmrational.h"
#include "collect/fattributes.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::QvMedia {
namespace {

// The tests share a fixture: filledSet builds a set of five values and expectFilled checks that
// exactly those are there, in name order. The small readers below turn a set into plain strings,
// by index or by name, so that a failure prints readable text. The storage tests write a set into
// an attribute list, change the stored entries by hand and restore into another set. A refused
// restore is then shown to have changed nothing by running expectFilled on the target.
std::vector<std::string> namesOf(const PAttributes& set)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < set.count(); ++i)
        names.emplace_back(String(set.at(i)->getName()).text8());
    return names;
}

// A missing name reads as "(none)", which keeps it apart from an entry whose text is empty, such
// as "Untitled" in the archive test.
std::string textOf(const PAttributes& set, const char* name)
{
    PStringIDMediaAttribute* entry = set.find(ConstString(name));
    return entry ? std::string(String(entry->getText()).text8()) : std::string("(none)");
}

// A set with one value of every kind.
IPtr<PAttributes> filledSet()
{
    IPtr<PAttributes> set = IPtr<PAttributes>::adopt(new PAttributes);
    // The values go in out of name order, so the order expectFilled sees has to come from the set
    // itself.
    EXPECT_TRUE(set->setString8("MediaType", "Prj", 2));
    EXPECT_TRUE(set->setString16("MediaAuthor", ConstString("Ada")));
    EXPECT_TRUE(set->setFloat("AudioSampleRate", 48000.0));
    EXPECT_TRUE(set->setInt("AudioSampleSize", 24, 1));
    // 6/8 would reduce to 3/4, so the later checks for 6 and 8 also show that the fraction is kept
    // as it was given.
    IPtr<CmRational> metre = IPtr<CmRational>::adopt(new CmRational(6, 8));
    EXPECT_TRUE(set->setObject("MusicalSignature", metre.get()));
    return set;
}

void expectFilled(const PAttributes& set)
{
    // The whole list is compared, so an entry too many fails here as well as one missing or out of
    // order.
    EXPECT_EQ(namesOf(set),
              (std::vector<std::string>{"AudioSampleRate", "AudioSampleSize", "MediaAuthor", "MediaType", "MusicalSignature"}));
    EXPECT_EQ(textOf(set, "MediaType"), "Prj");
    EXPECT_EQ(set.find(ConstString("MediaType"))->getMediaFlags(), 2);
    EXPECT_EQ(textOf(set, "MediaAuthor"), "Ada");
    EXPECT_DOUBLE_EQ(set.find(ConstString("AudioSampleRate"))->getFloat(), 48000.0);
    EXPECT_EQ(set.find(ConstString("AudioSampleSize"))->getInt(), 24);
    EXPECT_EQ(set.find(ConstString("AudioSampleSize"))->getMediaFlags(), 1);
    PStringIDMediaAttribute* metre = set.find(ConstString("MusicalSignature"));
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_NE(metre, nullptr);
    ASSERT_TRUE(metre->getObject() && metre->getObject()->isTypeOf("CmRational"));
    EXPECT_EQ(static_cast<CmRational*>(metre->getObject())->numerator(), 6);
    EXPECT_EQ(static_cast<CmRational*>(metre->getObject())->denominator(), 8);
}

TEST(QvMediaPAttributes, ValuesAreKeptInNameOrderAndASetReplacesValueAndFlags)
{
    IPtr<PAttributes> set = filledSet();
    expectFilled(*set);
    // MediaType held the text "Prj" with flags 2. Setting an integer under the same name replaces
    // kind, value and flags in that entry, so the count stays at 5.
    EXPECT_TRUE(set->setInt("MediaType", 7, 0));
    EXPECT_EQ(set->count(), 5);
    EXPECT_EQ(set->find(ConstString("MediaType"))->getInt(), 7);
    EXPECT_EQ(set->find(ConstString("MediaType"))->getMediaFlags(), 0);
    // An empty name is refused and adds no entry.
    EXPECT_FALSE(set->setInt("", 1));
    EXPECT_EQ(set->count(), 5);
    EXPECT_EQ(set->find(ConstString("")), nullptr);
    EXPECT_EQ(set->find(ConstString("mediatype")), nullptr) << "names are case-sensitive";
    // With five entries the indexes run from 0 to 4; one past either end gives null.
    EXPECT_EQ(set->at(5), nullptr);
    EXPECT_EQ(set->at(-1), nullptr);
}

TEST(QvMediaPAttributes, ACopyHasEntriesOfItsOwn)
{
    IPtr<PAttributes> set = filledSet();
    IPtr<PAttributes> copy = IPtr<PAttributes>::adopt(static_cast<PAttributes*>(set->clone()));
    // The original is changed after the copy was made. If the two shared their entries, the copy
    // would now read "Audio" instead of "Prj".
    set->setString8("MediaType", "Audio");
    expectFilled(*copy);
}

TEST(QvMediaPAttributes, TheStoredFormComesBackThroughTheArchiveWithoutTheUnstored)
{
    IPtr<PAttributes> set = filledSet();
    // The set now has eight entries: the five of the fixture, FilePath, Gone and Untitled.
    // FilePath is not written, which leaves the seven counted after reading back.
    set->setString8("FilePath", "/tmp/run", PAttributes::kNotStored);
    set->setInt("Gone", 1, PAttributes::kRemoved);
    set->setString16("Untitled", ConstString(""));
    // An entry marked kRemoved still takes a place in the set, but a lookup by name does not
    // report it.
    EXPECT_FALSE(set->has(ConstString("Gone")));
    IPtr<PAttributes> read = readBack<PAttributes>(archived(set.get()), "QvMedia::PAttributes");
    ASSERT_TRUE(read && read->isTypeOf("QvMedia::PAttributes"));
    PAttributes* back = read.get();
    EXPECT_FALSE(back->has(ConstString("FilePath")));
    // The removed mark is kept, still not found.
    ASSERT_EQ(back->count(), 7);
    EXPECT_EQ(textOf(*back, "Untitled"), "");
    EXPECT_FALSE(back->has(ConstString("Gone")));
    // By index the removed entry is still reachable: it sorts after AudioSampleRate and
    // AudioSampleSize, so it lies at 2.
    EXPECT_EQ(namesOf(*back)[2], "Gone");
    // Setting the name again without the mark brings the same entry back into view, so the count
    // does not grow.
    back->setInt("Gone", 2);
    EXPECT_TRUE(back->has(ConstString("Gone")));
    EXPECT_EQ(back->count(), 7);
    EXPECT_EQ(back->find(ConstString("Gone"))->getInt(), 2);
}

TEST(QvMediaPAttributes, AStoredInterfaceValueRestoresAsAnEmptyValue)
{
    // The stored form gives an interface value the type 0x100 and no value key.
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<PAttributes> source = IPtr<PAttributes>::adopt(new PAttributes);
    // "Link" sorts before "Name", so its entry is the first one that getNextSubAttributes hands
    // out below.
    source->setString8("Link", "to be an interface", 4);
    source->setString8("Name", "kept");
    source->store(*stored);
    FAttributes* entry = stored->getNextSubAttributes("PAttr");
    ASSERT_NE(entry, nullptr);
    entry->setInt("Type", 0x100);
    // Takes the text out of the entry, so that only the name, the type and the flags are left.
    entry->setObject("String", nullptr, false);
    entry->release();

    IPtr<PAttributes> target = IPtr<PAttributes>::adopt(new PAttributes);
    ASSERT_TRUE(target->restore(*stored));
    EXPECT_EQ(namesOf(*target), (std::vector<std::string>{"Link", "Name"}));
    PStringIDMediaAttribute* link = target->find(ConstString("Link"));
    ASSERT_NE(link, nullptr);
    // The value is lost and the kind is 0, but the entry keeps its name and its flags.
    EXPECT_EQ(link->getKind(), 0);
    EXPECT_EQ(link->getMediaFlags(), 4);
    EXPECT_EQ(textOf(*target, "Name"), "kept");
}

// A newer writer may give a value a kind this build has no reading for, within the bits a
// stored kind has: that entry is left out, and the set, a project's metadata among them,
// restores with the rest.
TEST(QvMediaPAttributes, AnEntryOfAnUnknownKindIsLeftOutAndTheOthersRestore)
{
    // These kinds use no bit outside 0x30F. A bit beyond those, such as 0x10 in the damaged list
    // test, makes the whole restore fail instead.
    const int64_t kinds[] = {3, 0x200, 0x30F};
    for (const int64_t kind : kinds) {
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        IPtr<PAttributes> source = filledSet();
        // "ANewerKind" comes before "AudioSampleRate" because capital N sorts ahead of a small u,
        // so it is the first stored entry and easy to reach.
        ASSERT_TRUE(source->setInt("ANewerKind", 9, 1));
        source->store(*stored);
        FAttributes* entry = stored->getNextSubAttributes("PAttr");
        ASSERT_NE(entry, nullptr) << kind;
        String name;
        ASSERT_TRUE(entry->getString("ID", name)) << kind;
        ASSERT_EQ(std::string(name.text8()), "ANewerKind") << "the entries are stored in name order";
        entry->setInt("Type", kind);
        entry->release();

        IPtr<PAttributes> target = IPtr<PAttributes>::adopt(new PAttributes);
        // A value already in the target shows that a successful restore replaces the old content
        // and does not merge with it.
        ASSERT_TRUE(target->setInt("Earlier", 1));
        ASSERT_TRUE(target->restore(*stored)) << kind;
        expectFilled(*target);
        EXPECT_FALSE(target->has(ConstString("ANewerKind"))) << kind;
        EXPECT_FALSE(target->has(ConstString("Earlier"))) << kind;
    }
}

TEST(QvMediaPAttributes, ADamagedListIsRefusedAndTheSetStaysAsItWas)
{
    // One way to damage an entry. The lambdas in the table capture nothing, so they convert to the
    // plain function pointer.
    struct Case
    {
        const char* what;
        void (*damage)(FAttributes& entry);
    };
    const Case cases[] = {
        {"no name", [](FAttributes& e) { e.setString("ID", ConstString(""), true); }},
        {"no type", [](FAttributes& e) { e.setObject("Type", nullptr, false); }},
        {"no flags", [](FAttributes& e) { e.setObject("Flags", nullptr, false); }},
        {"integer without value", [](FAttributes& e) { e.setInt("Type", 1); }},
        {"float without value", [](FAttributes& e) { e.setInt("Type", 4); }},
        {"type bit no writer stores", [](FAttributes& e) { e.setInt("Type", 0x10); }},
        {"negative type", [](FAttributes& e) { e.setInt("Type", -1); }},
    };
    for (const Case& c : cases) {
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        IPtr<PAttributes> source = IPtr<PAttributes>::adopt(new PAttributes);
        source->setString8("Name", "kept");
        source->store(*stored);
        // The entry's own list as a sub-set: it is first a plain empty value.
        FAttributes* entry = stored->getNextSubAttributes("PAttr");
        ASSERT_NE(entry, nullptr) << c.what;
        // Type 0 without a text is a valid empty value, so the damage applied next is the only
        // reason for a refusal. It also means that types 1 and 4 find no value to read.
        entry->setInt("Type", 0);
        entry->setObject("String", nullptr, false);
        c.damage(*entry);
        entry->release();
        // The target starts filled, so a restore that cleared it or took over part of the list
        // before failing would show.
        IPtr<PAttributes> target = filledSet();
        EXPECT_FALSE(target->restore(*stored)) << c.what;
        expectFilled(*target);
    }
    // Two entries of one name.
    IPtr<FAttributes> twice = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<PAttributes> one = IPtr<PAttributes>::adopt(new PAttributes);
    one->setInt("Same", 1);
    one->store(*twice);
    // A second store into the same list adds another entry and does not replace the first, which
    // gives the name twice.
    one->store(*twice);
    IPtr<PAttributes> target = filledSet();
    EXPECT_FALSE(target->restore(*twice));
    expectFilled(*target);
}

} // namespace
} // namespace vorn::QvMedia
