// Tests of presets and preset lists: entry operations, sub-lists, merging, copies, and the
// attribute and binary forms.
#include "storage/fpresetlist.h"

#include "base/classfactory.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The "<null>" text lets a missing name fail a comparison readably; a std::u16string built from a
// null pointer is undefined behaviour.
std::u16string nameOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

IPtr<FPresetList> newList(const char16_t* id) { return IPtr<FPresetList>::adopt(new FPresetList(ConstString(id))); }

// The setting goes out as a bare pointer with the reference it was made with: callers hand it
// straight to addPreset or to an FPreset and release nothing themselves.
CmString* newSetting(const char* text) { return new CmString(text); }

// A list with a user preset "A", a built-in "B" and a user preset "C".
IPtr<FPresetList> sampleList()
{
    // Tests rely on the positions: "A" at 0, the one unmodifiable preset "B" at 1 and "C" at 2.
    // Adding another preset here shifts the indexes they name.
    auto list = newList(u"Fades");
    list->addPreset(newSetting("a"), u"A", true, -1);
    list->addPreset(newSetting("b"), u"B", false, -1);
    list->addPreset(newSetting("c"), u"C", true, -1);
    return list;
}

// The answer is the position the entry really got, not the one asked for: -1 appends, 0 pushes the
// others up, and an index past the end appends too.
TEST(FPresetList, AddPresetAppendsOrInserts)
{
    auto list = sampleList();
    EXPECT_EQ(list->addPreset(newSetting("d"), u"D", true, -1), 3);
    EXPECT_EQ(list->addPreset(newSetting("e"), u"E", true, 0), 0);
    EXPECT_EQ(nameOf(list->getPresetName(0)), u"E");
    // Five presets stand in the list by now, so the request for 99 is answered with 5, the next
    // free position.
    EXPECT_EQ(list->addPreset(newSetting("f"), u"F", true, 99), 5);
    EXPECT_EQ(list->countPresets(), 6);
    EXPECT_EQ(nameOf(list->getPresetName(5)), u"F");
}

TEST(FPresetList, BadIndexAnswersNothing)
{
    auto list = sampleList();
    // One index below the range, the first one past the three presets and one far past it, so that
    // an off-by-one bound is caught as well as a missing check.
    for (const int32_t index : {-1, 3, 100}) {
        EXPECT_EQ(list->getPresetName(index), nullptr);
        EXPECT_EQ(list->getPresetObject(index), nullptr);
        EXPECT_FALSE(list->renamePreset(index, u"X"));
        EXPECT_FALSE(list->canModifyPreset(index));
        EXPECT_FALSE(list->isRenamed(index));
        EXPECT_EQ(list->clearRenamed(index), nullptr);
        EXPECT_FALSE(list->removePreset(index));
        EXPECT_EQ(list->getSubList(index), nullptr);
    }
    // Counted after the loop, so that a refused removePreset that dropped an entry all the same
    // would show.
    EXPECT_EQ(list->countPresets(), 3);
}

// Index 1 is the built-in "B". A refused rename must leave both its name and its renamed mark
// alone, while the user presets around it accept the same calls.
TEST(FPresetList, BuiltInPresetsCannotBeRenamedOrRemoved)
{
    auto list = sampleList();
    EXPECT_FALSE(list->renamePreset(1, u"X"));
    EXPECT_FALSE(list->removePreset(1));
    EXPECT_EQ(nameOf(list->getPresetName(1)), u"B");
    EXPECT_FALSE(list->isRenamed(1));

    EXPECT_TRUE(list->renamePreset(0, u"Soft"));
    EXPECT_TRUE(list->isRenamed(0));
    EXPECT_EQ(nameOf(list->getPresetName(0)), u"Soft");
    // clearRenamed answers the entry it changed, not a bool, so the test compares it with the
    // entry at the same index; for a bad index it answers null.
    EXPECT_EQ(list->clearRenamed(0), list->getPresetEntry(0));
    EXPECT_FALSE(list->isRenamed(0));

    // Taking "C" out first leaves "A" and "B". removeFixedPresets then takes "B" and answers true,
    // finds nothing more on the second call and answers false, and the user's "A" is the one
    // preset left.
    EXPECT_TRUE(list->removePreset(2));
    EXPECT_TRUE(list->removeFixedPresets());
    EXPECT_FALSE(list->removeFixedPresets());
    EXPECT_EQ(list->countPresets(), 1);
}

TEST(FPresetList, CollectPresetObjectsAddsEveryObject)
{
    auto list = sampleList();
    // A preset given no object must add nothing to the collection: the count below stays at the
    // three sample settings, with no null among them.
    list->addPreset(nullptr, u"Empty", true, -1);
    auto collected = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    EXPECT_TRUE(list->collectPresetObjects(*collected));
    EXPECT_EQ(collected->count(), 3);
    // The collection receives the list's own objects, not copies, so the addresses match.
    EXPECT_EQ(collected->at(0), list->getPresetObject(0));
}

// "drums" differs in case alone and "Drum" is only the beginning of the name; both must miss, so
// the whole name has to match exactly.
TEST(FPresetList, FindSubListIsCaseSensitive)
{
    auto list = newList(u"Root");
    // The new sub-list belongs to its parent: the pointer is only borrowed here and is not
    // released.
    FPresetList* sub = list->addSubList(u"Drums");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(list->findSubList(u"Drums"), sub);
    EXPECT_EQ(list->findSubList(u"drums"), nullptr);
    EXPECT_EQ(list->findSubList(u"Drum"), nullptr);
    EXPECT_EQ(list->countSubLists(), 1);
    EXPECT_EQ(list->getSubList(0), sub);
}

// Both lists have a sub-list "A" and only the source has a "B", which covers the two ways a
// sub-list can go in a merge: its content joined into an existing list, or the list itself moved.
TEST(FPresetList, MergeJoinsSubListsOfTheSameNameAndMovesTheOthers)
{
    auto target = newList(u"T");
    target->addPreset(newSetting("t"), u"T1", true, -1);
    target->addSubList(u"A")->addPreset(newSetting("a1"), u"A1", true, -1);

    auto source = newList(u"S");
    source->addPreset(newSetting("s"), u"S1", true, -1);
    source->addSubList(u"A")->addPreset(newSetting("a2"), u"A2", true, -1);
    FPresetList* b = source->addSubList(u"B");
    b->addPreset(newSetting("b1"), u"B1", true, -1);
    // Fetched before the merge, because the emptied source answers null for index 0 afterwards. It
    // is kept only to compare addresses.
    CmObject* movedObject = source->getPresetObject(0);

    // The merge empties the source. "S1" is appended behind "T1", "A2" joins "A1" in the target's
    // own "A", and "B" changes parent as the same object, so the pointer taken above stays good.
    target->merge(*source);
    EXPECT_EQ(source->countPresets(), 0);
    EXPECT_EQ(source->countSubLists(), 0);
    ASSERT_EQ(target->countPresets(), 2);
    EXPECT_EQ(target->getPresetObject(1), movedObject);
    ASSERT_EQ(target->countSubLists(), 2);
    FPresetList* a = target->findSubList(u"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->countPresets(), 2);
    EXPECT_EQ(target->findSubList(u"B"), b);
    EXPECT_EQ(b->countPresets(), 1);
}

// Entries and sub-lists are made anew for the copy, while the setting objects are shared at both
// levels. A rename in the copy therefore leaves the original alone, but a change made to a setting
// object would show in both lists.
TEST(FPresetList, CopyHasItsOwnEntriesSharingTheObjects)
{
    auto list = sampleList();
    list->addSubList(u"Sub")->addPreset(newSetting("s"), u"S", true, -1);
    auto copy = IPtr<FPresetList>::adopt(static_cast<FPresetList*>(list->clone()));
    ASSERT_EQ(copy->countPresets(), 3);
    EXPECT_NE(copy->getPresetEntry(0), list->getPresetEntry(0));
    EXPECT_EQ(copy->getPresetObject(0), list->getPresetObject(0));
    EXPECT_TRUE(copy->renamePreset(0, u"Renamed"));
    EXPECT_EQ(nameOf(list->getPresetName(0)), u"A");
    ASSERT_EQ(copy->countSubLists(), 1);
    EXPECT_NE(copy->getSubList(0), list->getSubList(0));
    EXPECT_EQ(copy->getSubList(0)->getPresetObject(0), list->getSubList(0)->getPresetObject(0));

    // Cloned through the CmObject interface, an own-file list has to come back as its own class:
    // as a plain FPresetList it would lose the storage kind that gives it a file of its own.
    auto own = IPtr<FPresetListOwnFile>::adopt(new FPresetListOwnFile(ConstString(u"Own")));
    auto ownCopy = IPtr<CmObject>::adopt(own->clone());
    EXPECT_STREQ(ownCopy->className(), "FPresetListOwnFile");
    EXPECT_EQ(static_cast<FPresetList*>(ownCopy.get())->getStorageKind(), kPresetListOwnFile);
    EXPECT_EQ(list->getStorageKind(), kPresetListInMemory);
}

// store answers false when neither a modifiable preset nor a sub-list is there, which is the case
// for a list with "B" alone.
TEST(FPresetList, StoreLeavesOutBuiltInPresetsAndAnswersWhetherAnythingIsLeft)
{
    auto builtIn = newList(u"Fixed");
    builtIn->addPreset(newSetting("b"), u"B", false, -1);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(builtIn->store(*set));

    // A sub-list, even an empty one, is enough for the answer true. The empty sub-list itself is
    // still not written, so both counts below are 0 and the set holds little more than the list's
    // "ID".
    builtIn->addSubList(u"Empty");
    // A fresh set, so that nothing the first store may have written counts here.
    auto second = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(builtIn->store(*second));
    EXPECT_EQ(second->getListCount("Presets"), 0);
    EXPECT_EQ(second->getListCount("SubLists"), 0);
    String id;
    EXPECT_TRUE(second->getString("ID", id));
}

TEST(FPresetList, AttributeFormRoundTripsFlagsNamesAndSubLists)
{
    auto list = sampleList();
    // "C" at index 2 becomes "Loud". As "B" is not stored, it is the second of two stored presets
    // and comes back at index 1.
    list->renamePreset(2, u"Loud");
    list->addSubList(u"Sub")->addPreset(newSetting("s"), u"S", true, -1);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(list->store(*set));
    EXPECT_EQ(set->getListCount("Presets"), 2);

    // Made without an id, so the name checked below can only come from the stored set.
    auto read = IPtr<FPresetList>::adopt(new FPresetList);
    ASSERT_TRUE(read->restore(*set));
    EXPECT_EQ(std::u16string(read->getName().text16()), u"Fades");
    ASSERT_EQ(read->countPresets(), 2);
    EXPECT_EQ(nameOf(read->getPresetName(0)), u"A");
    EXPECT_FALSE(read->isRenamed(0));
    EXPECT_EQ(nameOf(read->getPresetName(1)), u"Loud");
    EXPECT_TRUE(read->isRenamed(1));
    EXPECT_TRUE(read->canModifyPreset(1));
    ASSERT_NE(read->getPresetObject(1), nullptr);
    EXPECT_STREQ(read->getPresetObject(1)->className(), "CmString");
    ASSERT_EQ(read->countSubLists(), 1);
    EXPECT_EQ(read->getSubList(0)->countPresets(), 1);
}

// Each attribute is written only while it holds: "Unrenamed" for a preset not renamed, "No Modify"
// for one that cannot be modified. Absence means the opposite, so a new preset stores the first
// and not the second, and after the two calls below it is the other way round.
TEST(FPreset, StoredFlagsFollowTheBits)
{
    auto preset = IPtr<FPreset>::adopt(new FPreset(newSetting("x"), ConstString(u"P")));
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preset->store(*set));
    EXPECT_EQ(set->getIntValue("Unrenamed"), 1);
    EXPECT_FALSE(set->hasAttribute("No Modify"));

    preset->rename(u"Q");
    preset->setModifiable(false);
    auto second = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preset->store(*second));
    EXPECT_FALSE(second->hasAttribute("Unrenamed"));
    EXPECT_EQ(second->getIntValue("No Modify"), 1);
    auto read = IPtr<FPreset>::adopt(new FPreset);
    ASSERT_TRUE(read->restore(*second));
    EXPECT_TRUE(read->isRenamed());
    EXPECT_FALSE(read->isModifiable());
    // Comparing the whole flag word shows that restore leaves no other bit set, which the two
    // queries above would not tell.
    EXPECT_EQ(read->getFlags(), uint32_t(FPreset::kRenamed));
}

TEST(FPresetList, RestoreWithoutIdFailsAndStopsTheSubLists)
{
    auto noId = IPtr<FAttributes>::adopt(new FAttributes);
    // Starts from a filled list to show that a failed restore does not keep the old content: the
    // three presets are gone.
    auto list = sampleList();
    EXPECT_FALSE(list->restore(*noId));
    EXPECT_EQ(list->countPresets(), 0);

    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    // The root has an id, so its restore succeeds although reading its sub-lists stops early:
    // "First" is taken, the set without "ID" ends the reading, and "Third" is not reached although
    // it is well formed.
    set->setString8("ID", "Root", true);
    auto first = new FAttributes;
    first->setString8("ID", "First", true);
    set->addSubAttributes("SubLists", first);
    set->addSubAttributes("SubLists", new FAttributes); // no "ID"
    auto third = new FAttributes;
    third->setString8("ID", "Third", true);
    set->addSubAttributes("SubLists", third);
    auto read = IPtr<FPresetList>::adopt(new FPresetList);
    ASSERT_TRUE(read->restore(*set));
    ASSERT_EQ(read->countSubLists(), 1);
    EXPECT_EQ(std::u16string(read->getSubList(0)->getName().text16()), u"First");
}

// The binary form holds less than the list. "B" is left out as unmodifiable and the sub-list "Sub"
// is not written at all, so two presets and no sub-list come back.
TEST(FPresetList, BinaryFormHoldsTheModifiablePresetsAsAnOwningContainer)
{
    auto list = sampleList();
    list->addSubList(u"Sub");
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(list.get()));
    }
    // The same stream serves both directions, so the position has to return to the start before
    // the reader is made.
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("FPresetList"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reader.getResult(), 0);
    auto* copy = static_cast<FPresetList*>(read.get());
    EXPECT_EQ(std::u16string(copy->getName().text16()), u"Fades");
    ASSERT_EQ(copy->countPresets(), 2);
    EXPECT_EQ(nameOf(copy->getPresetName(0)), u"A");
    EXPECT_EQ(nameOf(copy->getPresetName(1)), u"C");
    EXPECT_EQ(copy->countSubLists(), 0);
    // Leaving "B" out happens in the written form only; the list that was written still has its
    // three presets.
    EXPECT_EQ(list->countPresets(), 3);
    ASSERT_NE(copy->getPresetObject(1), nullptr);
    EXPECT_EQ(String(*static_cast<CmString*>(copy->getPresetObject(1))).compare(ConstString("c")), 0);
}

// The archive bytes of the object (as an object record, or its content alone) with the first
// occurrence of a marker text overwritten by the replacement and, unless countBefore is 0, the
// four bytes before it by that count: the class name of a setting made unknown, or the count of
// a setting's text made too large to read.
std::vector<uint8_t> damagedArchive(const CmObject& object, bool asRecord, const std::string& marker,
                                    const std::string& replacement, int32_t countBefore)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(asRecord ? writer.writeObject(&object) : object.writeBinary(writer));
    }
    std::vector<uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    EXPECT_NE(at, bytes.end()) << marker;
    // EXPECT_NE only records the failure and goes on, so the missing marker needs its own way out
    // before the iterator is written through. Callers take the empty result as "nothing to test".
    if (at == bytes.end())
        return {};
    // The replacement must be no longer than the marker, as the bytes are overwritten in place:
    // "CmStrinX" has the eight bytes of "CmString", and an empty one leaves the text as it is.
    std::copy(replacement.begin(), replacement.end(), at);
    // The count is stored directly in front of the text, so the marker must stand at least four
    // bytes into the archive.
    if (countBefore != 0)
        std::memcpy(&*(at - 4), &countBefore, 4);
    return bytes;
}

// One way to damage an archived setting. "what" only labels failures, and the other fields go to
// damagedArchive as they are.
struct DamagedSetting
{
    const char* what;
    std::string marker;
    std::string replacement;
    int32_t countBefore;
};

// An unknown class (skipped by the archive) and a setting whose own read fails.
const DamagedSetting kDamagedSettings[] = {
    {"unknown class", "CmString", "CmStrinX", 0},
    {"unreadable setting", "broken", "", 60000},
};

// Both kinds of damage must end the same way: no object from readObject and a result other than 0.
// A preset without its setting must not pass for a good one.
TEST(FPreset, BinaryReadFailsWhenTheArchiveRefusedTheSetting)
{
    for (const DamagedSetting& damage : kDamagedSettings) {
        const auto preset = IPtr<FPreset>::adopt(new FPreset(newSetting("broken"), ConstString(u"Bad")));
        // Written as a record, because readObject below expects one.
        std::vector<uint8_t> bytes = damagedArchive(*preset, true, damage.marker, damage.replacement, damage.countBefore);
        ASSERT_FALSE(bytes.empty()) << damage.what;
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
        CmObjectArchive reader(*stream, false);
        auto read = IPtr<CmObject>::adopt(reader.readObject("FPreset"));
        EXPECT_EQ(read, nullptr) << damage.what;
        EXPECT_NE(reader.getResult(), 0) << damage.what;
    }
}

// Only the middle of three presets is damaged, with a text count of 60000 that the short stream
// cannot satisfy. Reading must go on behind it and still report the failure at the end.
TEST(FPresetList, BinaryReadOfAListWithABadPresetFailsAndKeepsTheOtherPresets)
{
    auto list = newList(u"Fades");
    list->addPreset(newSetting("first"), u"A", true, -1);
    list->addPreset(newSetting("broken"), u"B", true, -1);
    list->addPreset(newSetting("third"), u"C", true, -1);
    // The content alone, as the list is read through readBinary directly. Through readObject a
    // failure could give null, as it does for the damaged preset, and hide what was kept.
    std::vector<uint8_t> bytes = damagedArchive(*list, false, "broken", "", 60000);
    ASSERT_FALSE(bytes.empty());
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    auto read = newList(u"");
    EXPECT_FALSE(read->readBinary(reader));
    EXPECT_NE(reader.getResult(), 0);
    ASSERT_EQ(read->countPresets(), 2);
    EXPECT_EQ(nameOf(read->getPresetName(0)), u"A");
    EXPECT_EQ(nameOf(read->getPresetName(1)), u"C");
}

TEST(FPresetList, OlderClassNamesLoadAsTheCurrentClasses)
{
    for (const char* name : {"PPreset", "PPresetList"}) {
        // The factory hands out one reference, held here in a bare pointer and given back by the
        // release at the end of the loop.
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr);
        // Both names have a 'P' in second place, so the full comparison is what tells the two
        // expected classes apart.
        EXPECT_STREQ(object->className(), name[1] == 'P' && std::string(name) == "PPreset" ? "FPreset" : "FPresetList");
        made->release();
    }
}

} // namespace
} // namespace vorn
