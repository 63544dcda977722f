// Tests of the marker attribute definitions: the built-in list, sets, lookups, the user
// attribute operations, the project's settings object and the stored form.
#include "marker/pmarkerattributesettings.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/utranslator.h"
#include "engine/minsertcommand.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "marker/mmarkerattributecommands.h"
#include "marker/mmarkerevent.h"
#include "graphed/gactionprocessor.h"
#include "storage/cmobjectarchive.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::SmallProject;

// A new settings object also takes over the user attributes of the default list, so the counts of
// 27 in these tests need that list to be empty. The fixture PMarkerAttributeDefaults further down
// clears it after each of its tests for that reason.
IPtr<PMarkerAttributeSettings> newSettings()
{
    return IPtr<PMarkerAttributeSettings>::adopt(new PMarkerAttributeSettings);
}

// A copy that outlives changes to the settings.
std::string idOf(const char* id) { return id ? std::string(id) : std::string("(null)"); }

// Writes one object and returns a copy of its bytes. The copy is needed because getData points
// into a stream that is released on return.
std::vector<uint8_t> archived(const CmObject* object)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        // The archive ends with this block, before the bytes are taken from the stream.
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(writer.writeObject(object));
    }
    const uint8_t* data = stream->getData();
    return std::vector<uint8_t>(data, data + stream->getSize());
}

// The settings read back from the bytes; null when reading failed.
IPtr<PMarkerAttributeSettings> readSettings(std::vector<uint8_t> bytes)
{
    // The stream reads the vector passed by value, which lives as long as this call.
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    CmObject* object = reader.readObject("PMarkerAttributeSettings");
    // A partly read object is released and replaced by null, so the callers can test the returned
    // pointer alone to learn whether reading succeeded.
    if (object && reader.getResult() != 0) {
        object->release();
        object = nullptr;
    }
    return IPtr<PMarkerAttributeSettings>::adopt(static_cast<PMarkerAttributeSettings*>(object));
}

// Bytes written through an archive's streamer, in its byte order.
template <typename Fn>
std::vector<uint8_t> written(Fn fn)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive writer(*stream, true);
        // The function writes straight to the streamer, with no object around its values. The
        // bytes can therefore be spliced into an archive made elsewhere.
        fn(writer.getStreamer());
    }
    const uint8_t* data = stream->getData();
    return std::vector<uint8_t>(data, data + stream->getSize());
}

// Returns a plain pointer for use while the project lives. The tests hand the new marker to the
// track node and do not release it themselves.
MMarkerEvent* addMarker(SmallProject& project, double start)
{
    auto* marker = new MMarkerEvent;
    marker->setStart(start);
    project.trackNode()->addEvent(marker);
    return marker;
}

// The built-in attributes take the indexes 0 to 26 in six sets. User attributes follow from index
// 27 and form a seventh set, which is counted once there is at least one of them.
TEST(PMarkerAttributeSettings, NewSettingsHoldTheBuiltInAttributesInTheirSets)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    EXPECT_EQ(settings->countAttributes(), 27);
    EXPECT_EQ(settings->countAttributes(true), 0);
    EXPECT_EQ(settings->countAttributeSets(), 6);
    EXPECT_EQ(settings->getLastUserID(), 0);

    struct Case
    {
        int32_t index;
        const char* id;
        const char* name;
        int32_t type;
        int32_t set;
    };
    // The rows sit on both sides of several set borders: 5 and 6, 12 and 13, 25 and 26. Types and
    // sets are plain numbers, so the table also fails when a constant gets another value.
    const Case cases[] = {
        {0, "User:STR_MAComment", "Comment", 0, 0},
        {5, "User:BOL_MARecDone", "Rec Done", 2, 0},
        {6, "User:STR_MATakeNo", "Take No.", 0, 1},
        {12, "User:STR_MASheetId", "Sheet ID", 0, 1},
        {13, "User:STR_MAQuality", "Quality", 0, 2},
        {15, "User:BOL_MAADRReq", "ADR Required", 2, 2},
        {18, "User:STR_MASurfacetype", "Surface Type", 0, 3},
        {21, "User:STR_MAGender", "Gender", 0, 3},
        {24, "User:BOL_MAadditionToPFX", "Addition to PFX", 2, 4},
        {25, "User:BOL_MAMETrackOnly", "M&E Track only", 2, 4},
        {26, "User:STR_MABGCategory", "BG Category", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_STREQ(settings->getAttributeID(c.index), c.id);
        EXPECT_EQ(settings->getAttributeType(c.index), c.type);
        EXPECT_EQ(settings->getAttributeSet(c.index), c.set);
        const String* name = settings->getAttributeNameByID(c.id);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, ConstString(c.name));
    }
    // No built-in attribute is a number. Later tests rely on this when they add a number attribute
    // under the name of a built-in one.
    for (int32_t i = 0; i < 27; ++i)
        EXPECT_NE(settings->getAttributeType(i), PMarkerAttributeDef::kNumber) << i;

    // The first index below the range and the first above it: the ID is null there, the type and
    // the set are -1.
    for (int32_t index : {-1, 27}) {
        EXPECT_EQ(settings->getAttributeID(index), nullptr) << index;
        EXPECT_EQ(settings->getAttributeType(index), -1) << index;
        EXPECT_EQ(settings->getAttributeSet(index), -1) << index;
    }
    EXPECT_STREQ(PMarkerAttributeSettings::getAttributeSetName(2), "Dialog Spotting");
    // The name of set 6 is answered from the class itself, even though these settings hold no user
    // attribute and count six sets.
    EXPECT_STREQ(PMarkerAttributeSettings::getAttributeSetName(6), "User Defined");
    EXPECT_EQ(PMarkerAttributeSettings::getAttributeSetName(7), nullptr);
    EXPECT_EQ(PMarkerAttributeSettings::getAttributeSetName(-1), nullptr);
}

TEST(PMarkerAttributeSettings, UserAttributesCountFromOneAndNeverReuseANumber)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    // Kept as a copy, because the ID is used again after the attribute it came from has been
    // removed.
    const std::string first = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    EXPECT_EQ(first, "User:1");
    EXPECT_EQ(settings->countAttributes(), 28);
    EXPECT_EQ(settings->countAttributes(true), 1);
    EXPECT_EQ(settings->countAttributeSets(), 7);
    EXPECT_EQ(settings->getAttributeSet(27), 6);
    EXPECT_STREQ(settings->getAttributeID(0, true), "User:1");
    // With the flag set, an index counts from the first user attribute. Simply adding 27 would
    // turn -1 into 26 and -27 into 0, both valid built-in indexes, and INT32_MAX would overflow;
    // so the index has to be checked before it is shifted. Index 1 is one past the single user
    // attribute.
    for (const int32_t index : {-1, -27, 1, INT32_MAX, INT32_MIN})
        EXPECT_EQ(settings->getAttributeID(index, true), nullptr) << "user index " << index;

    EXPECT_TRUE(settings->removeUserAttribute(first.c_str(), nullptr));
    EXPECT_EQ(settings->countAttributes(), 27);
    EXPECT_FALSE(settings->removeUserAttribute(first.c_str(), nullptr)) << "already gone";
    // Number 1 stays used up after the removal. A value still stored somewhere under "User:1" can
    // then not turn into a value of the new attribute.
    EXPECT_EQ(idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText)), "User:2");
    EXPECT_EQ(settings->getLastUserID(), 2);
}

// Name and type together identify an attribute, across built-in and user ones. "Comment" as text
// is built in and refused; "Comment" as a number is accepted once.
TEST(PMarkerAttributeSettings, ANameAndTypeExistOnce)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    EXPECT_EQ(settings->addUserAttribute(String("Comment"), PMarkerAttributeDef::kText), nullptr);
    EXPECT_EQ(settings->getLastUserID(), 0) << "a refused name takes no number";
    EXPECT_EQ(idOf(settings->addUserAttribute(String("Comment"), PMarkerAttributeDef::kNumber)), "User:1");
    EXPECT_EQ(settings->addUserAttribute(String("Comment"), PMarkerAttributeDef::kNumber), nullptr);
    EXPECT_TRUE(settings->hasAttribute(String("Comment"), PMarkerAttributeDef::kNumber));
    EXPECT_FALSE(settings->hasAttribute(String("comment"), PMarkerAttributeDef::kNumber)) << "case-sensitive";

    EXPECT_STREQ(settings->findAttributeID(u"Comment", PMarkerAttributeDef::kText), "User:STR_MAComment");
    // The third argument limits the search to user attributes, so the built-in text attribute
    // found one line above is not found here.
    EXPECT_EQ(settings->findAttributeID(u"Comment", PMarkerAttributeDef::kText, true), nullptr);
    EXPECT_STREQ(settings->findAttributeID(u"Comment", PMarkerAttributeDef::kNumber, true), "User:1");
    // A null name, a null ID and an unknown ID are all answered as not found: null for pointers,
    // -1 for the type.
    EXPECT_EQ(settings->findAttributeID(nullptr, PMarkerAttributeDef::kText), nullptr);
    EXPECT_EQ(settings->findAttribute(nullptr), nullptr);
    EXPECT_EQ(settings->getAttributeNameByID("User:99"), nullptr);
    EXPECT_EQ(settings->getAttributeTypeByID("User:99"), -1);
}

TEST(PMarkerAttributeSettings, RenameAndRetypeRefuseClashesAndBuiltIns)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    const std::string id = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText);

    // Setting the type an attribute already has returns false, as an invalid type does, so true
    // means that something changed.
    EXPECT_FALSE(settings->setUserAttributeType(id.c_str(), PMarkerAttributeDef::kText)) << "same type";
    EXPECT_FALSE(settings->setUserAttributeType(id.c_str(), PMarkerAttributeDef::kInvalid));
    EXPECT_FALSE(settings->setUserAttributeType(id.c_str(), 3));
    EXPECT_TRUE(settings->setUserAttributeType(id.c_str(), PMarkerAttributeDef::kYesNo));
    EXPECT_EQ(settings->getAttributeTypeByID(id.c_str()), PMarkerAttributeDef::kYesNo);

    // The clash test uses the attribute's present type. It is Yes/No by now, so "Take" is free
    // although a text attribute has that name.
    EXPECT_TRUE(settings->setUserAttributeName(id.c_str(), u"Take")) << "the other Take is Text";
    EXPECT_TRUE(settings->setUserAttributeType(id.c_str(), PMarkerAttributeDef::kNumber));
    // The user attributes are now Take as number, Take as text and Cue as number. Renaming the
    // first one to Cue would make a second Cue of type number.
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kNumber);
    EXPECT_FALSE(settings->setUserAttributeName(id.c_str(), u"Cue")) << "Cue of type Number exists";
    EXPECT_FALSE(settings->setUserAttributeName(id.c_str(), nullptr));
    EXPECT_EQ(*settings->getAttributeNameByID(id.c_str()), ConstString("Take"));

    const char* builtIn = "User:STR_MAComment";
    EXPECT_FALSE(settings->setUserAttributeName(builtIn, u"Remark"));
    EXPECT_FALSE(settings->setUserAttributeType(builtIn, PMarkerAttributeDef::kNumber));
    EXPECT_FALSE(settings->removeUserAttribute(builtIn, nullptr));
    // 27 built-in and three user attributes: the refused calls added and removed nothing.
    EXPECT_EQ(settings->countAttributes(), 30);
    EXPECT_EQ(*settings->getAttributeNameByID(builtIn), ConstString("Comment"));
}

TEST(PMarkerAttributeSettings, UniqueNamesGetTheNextFreeNumber)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    struct Case
    {
        const char* add;
        const char* expected;
    };
    // The rows build on each other, since every name added stays in the same settings. By the
    // third row both "New Attribute" and "New Attribute - 2" are taken, which leaves 3 as the next
    // free number.
    const Case cases[] = {
        {nullptr, "New Attribute"},
        {"New Attribute", "New Attribute - 2"},
        {"New Attribute - 2", "New Attribute - 3"},
        {nullptr, "Comment - 2"},
    };
    // The last request meets a built-in attribute. No type is passed to makeUniqueAttributeName,
    // so a name counts as taken whatever type holds it.
    const char* asked[] = {"New Attribute", "New Attribute", "New Attribute", "Comment"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].add) {
            ASSERT_NE(settings->addUserAttribute(String(cases[i].add), PMarkerAttributeDef::kYesNo), nullptr);
        }
        String name(asked[i]);
        settings->makeUniqueAttributeName(name);
        EXPECT_EQ(name, ConstString(cases[i].expected)) << i;
    }
}

TEST(PMarkerAttributeSettings, AUniqueNameKeepsAVeryLongNameWhole)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    const std::string longName(5000, 'x');
    ASSERT_NE(settings->addUserAttribute(String(longName.c_str()), PMarkerAttributeDef::kText), nullptr);
    String name(longName.c_str());
    settings->makeUniqueAttributeName(name);
    // 5000 characters and the four of " - 2": the name is not cut to make room for the number.
    ASSERT_EQ(name.length(), 5004);
    // The name may be held in wide characters, so it is converted before its 8-bit text is read.
    name.toMultiByte();
    EXPECT_EQ(std::string(name.text8()), longName + " - 2");
}

TEST(PMarkerAttributeSettings, ACloneHasItsOwnDefinitions)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    const std::string id = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    IPtr<PMarkerAttributeSettings> copy =
        IPtr<PMarkerAttributeSettings>::adopt(static_cast<PMarkerAttributeSettings*>(settings->clone()));
    EXPECT_EQ(copy->getOwner(), project.root.get());
    EXPECT_EQ(copy->getLastUserID(), 1);
    ASSERT_EQ(copy->countAttributes(), 28);
    // The same ID leads to two different definition objects. If they were shared, the renaming
    // below would show in the project's own settings as well.
    EXPECT_NE(copy->findAttribute(id.c_str()), settings->findAttribute(id.c_str()));
    ASSERT_TRUE(copy->setUserAttributeName(id.c_str(), u"Hint"));
    EXPECT_EQ(*settings->getAttributeNameByID(id.c_str()), ConstString("Cue"));
    // The copy goes on from the last number it took over, 1, and does so without touching the
    // source's count.
    EXPECT_EQ(idOf(copy->addUserAttribute(String("Take"), PMarkerAttributeDef::kText)), "User:2");
}

TEST(PMarkerAttributeSettings, TheProjectKeepsOneSettingsObject)
{
    EXPECT_EQ(PMarkerAttributeSettings::getForRoot(nullptr), nullptr);
    SmallProject project;
    // The first call makes the settings and keeps them in the root under kRootKey; later calls
    // find that object. A null root gets null and no object.
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getOwner(), project.root.get());
    EXPECT_EQ(PMarkerAttributeSettings::getForRoot(project.root.get()), settings);
    EXPECT_EQ(project.root->getObjectAttribute(PMarkerAttributeSettings::kRootKey), settings);

    SmallProject other;
    auto* unowned = new PMarkerAttributeSettings;
    // kTakeOver passes the new object's reference to the root, so the test does not release it.
    // This stands for settings that reached the root without having an owner set.
    ASSERT_TRUE(other.root->setObjectAttribute(PMarkerAttributeSettings::kRootKey, unowned, FAttributeList::kTakeOver));
    EXPECT_EQ(PMarkerAttributeSettings::getForRoot(other.root.get()), unowned);
    EXPECT_EQ(unowned->getOwner(), other.root.get()) << "the root becomes the owner on first use";
}

TEST(PMarkerAttributeSettings, RemovingAnAttributeTakesItsValuesFromEveryMarker)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    const std::string cue = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    const std::string take = idOf(settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText));
    MMarkerEvent* first = addMarker(project, 1.0);
    MMarkerEvent* second = addMarker(project, 2.0);
    // A third marker without a value, to show that removal reports just the markers it changed.
    addMarker(project, 3.0);
    ASSERT_TRUE(first->setUserValue(cue.c_str(), String("a")));
    ASSERT_TRUE(second->setUserValue(cue.c_str(), String("b")));
    ASSERT_TRUE(second->setUserValue(take.c_str(), String("7")));

    // The command is not executed here. It is handed to removeUserAttribute as the place where the
    // changed markers and their nodes are noted.
    IPtr<MRemoveUserAttributeCommand> recorder =
        IPtr<MRemoveUserAttributeCommand>::adopt(new MRemoveUserAttributeCommand(cue.c_str(), settings));
    ASSERT_TRUE(settings->removeUserAttribute(cue.c_str(), recorder.get()));
    EXPECT_FALSE(first->hasUserValue(cue.c_str()));
    EXPECT_FALSE(second->hasUserValue(cue.c_str()));
    EXPECT_TRUE(second->hasUserValue(take.c_str())) << "other attributes stay";

    IPtr<CmArray> objects = IPtr<CmArray>::adopt(new CmArray);
    IPtr<CmArray> nodes = IPtr<CmArray>::adopt(new CmArray);
    // The nodes come first in the argument list, the objects second. The markers are expected in
    // track order, and their common node once although two markers changed on it.
    recorder->collectObjects(nodes.get(), objects.get());
    ASSERT_EQ(objects->count(), 2) << "only the markers that had a value";
    EXPECT_EQ(objects->at(0), first);
    EXPECT_EQ(objects->at(1), second);
    ASSERT_EQ(nodes->count(), 1) << "their node once";
    EXPECT_EQ(nodes->at(0), project.trackNode());
}

TEST(PMarkerAttributeSettings, TheStoredFormKeepsTheUserAttributesAndTheirNumbers)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    settings->addUserAttribute(String("Gone"), PMarkerAttributeDef::kText);
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kYesNo);
    settings->addUserAttribute(String("Level"), PMarkerAttributeDef::kNumber);
    // Leaves the numbers 2 and 3 with 3 as the last one used, so the stored form has to carry the
    // numbers and cannot count the attributes afresh.
    settings->removeUserAttribute("User:1", nullptr);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(settings->store(*stored));
    EXPECT_EQ(stored->getIntValue("NrUserAttributes"), 2);

    IPtr<PMarkerAttributeSettings> read = newSettings();
    // This attribute must be gone afterwards: restore replaces the user attributes, it does not
    // add to them. The count is then 27 + 2 = 29.
    read->addUserAttribute(String("Replaced"), PMarkerAttributeDef::kText);
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_EQ(read->getLastUserID(), 3);
    ASSERT_EQ(read->countAttributes(), 29);
    EXPECT_STREQ(read->getAttributeID(27), "User:2");
    EXPECT_EQ(*read->getAttributeNameByID("User:2"), ConstString("Cue"));
    EXPECT_EQ(read->getAttributeType(27), PMarkerAttributeDef::kYesNo);
    EXPECT_STREQ(read->getAttributeID(28), "User:3");
    EXPECT_EQ(read->getAttributeType(28), PMarkerAttributeDef::kNumber);
    EXPECT_EQ(idOf(read->addUserAttribute(String("Next"), PMarkerAttributeDef::kText)), "User:4");
}

// The stored set refers to the live definitions: reading it back must not free them first.
TEST(PMarkerAttributeSettings, RestoringFromTheirOwnStoredSetKeepsTheUserAttributes)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kYesNo);
    settings->addUserAttribute(String("Level"), PMarkerAttributeDef::kNumber);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(settings->store(*stored));
    ASSERT_TRUE(settings->restore(*stored));
    // Two user attributes again, neither lost nor doubled, and still under their own numbers.
    ASSERT_EQ(settings->countAttributes(), 29);
    EXPECT_STREQ(settings->getAttributeID(27), "User:1");
    EXPECT_EQ(*settings->getAttributeNameByID("User:1"), ConstString("Cue"));
    EXPECT_EQ(settings->getAttributeType(28), PMarkerAttributeDef::kNumber);
    EXPECT_EQ(settings->getLastUserID(), 2);
}

// A damaged file can hold a last number below the numbers of its own attributes: the next one
// added must not take a number in use.
TEST(PMarkerAttributeSettings, ALastNumberBelowTheStoredAttributesIsRaisedToTheirHighest)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    settings->addUserAttribute(String("Gone"), PMarkerAttributeDef::kText);
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kYesNo);
    settings->addUserAttribute(String("Level"), PMarkerAttributeDef::kNumber);
    // Leaves 1 and 3. The highest number in use is then above the number of attributes, so
    // counting them would not give the right value.
    settings->removeUserAttribute("User:2", nullptr);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(settings->store(*stored));
    // 2 lies below the highest number 3, and 0 and -7 below both; each must be raised to 3, so
    // that the next attribute becomes "User:4". The same stored set is used in every round with
    // just this value replaced.
    for (const int32_t last : {2, 0, -7}) {
        stored->setInt("LastUserID", last);
        IPtr<PMarkerAttributeSettings> read = newSettings();
        ASSERT_TRUE(read->restore(*stored)) << last;
        EXPECT_EQ(read->getLastUserID(), 3) << last;
        EXPECT_EQ(idOf(read->addUserAttribute(String("Next"), PMarkerAttributeDef::kText)), "User:4") << last;
    }
    stored->setInt("LastUserID", 9);
    IPtr<PMarkerAttributeSettings> read = newSettings();
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_EQ(read->getLastUserID(), 9) << "a higher stored number stays";
}

// A damaged file can hold the last number of the range as the last one used, or a user ID with
// that number, which raises the last one there: attributes are still added, each with an ID
// that no definition and no marker value of the project holds, and the last number stays.
TEST(PMarkerAttributeSettings, AtTheLastNumberNewAttributesTakeIDsNothingHolds)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    // Separate settings supply a stored set with one ordinary attribute, so the project's own
    // settings change through restore alone.
    IPtr<PMarkerAttributeSettings> made = newSettings();
    made->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(made->store(*stored));
    // The third argument is the number, so this definition has the ID "User:2147483647".
    IPtr<PMarkerAttributeDef> damaged =
        IPtr<PMarkerAttributeDef>::adopt(new PMarkerAttributeDef(String("Damaged"), PMarkerAttributeDef::kText, INT32_MAX));
    // Cloned before the damaged definition is added below, so the two sets test different cases:
    // this one states the last number outright, while in the other it has to be raised because of
    // an ID.
    IPtr<FAttributes> onlyLast = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
    onlyLast->setInt("LastUserID", INT32_MAX);
    stored->addObject("UserAttributes", damaged.get(), false);
    // A value the project's markers hold under an ID without a definition.
    MMarkerEvent* marker = addMarker(project, 1.0);
    // The number just below the last one, which a search going downwards would meet early. No
    // definition has it, so the marker's own values have to be looked at as well.
    ASSERT_TRUE(marker->setUserValue("User:2147483646", String("kept")));

    for (const FAttributes* file : {stored.get(), onlyLast.get()}) {
        // Both rounds use the same settings object; the second restore replaces what the first
        // round added.
        ASSERT_TRUE(settings->restore(*file));
        ASSERT_EQ(settings->getLastUserID(), INT32_MAX);
        const int32_t count = settings->countAttributes();
        std::vector<std::string> added;
        for (const char* name : {"Level", "Take", "Scene"}) {
            SCOPED_TRACE(name);
            const char* id = settings->addUserAttribute(String(name), PMarkerAttributeDef::kText);
            ASSERT_NE(id, nullptr);
            added.emplace_back(id);
            // A new attribute must start without a value on a marker that was there before it.
            EXPECT_FALSE(marker->hasUserValue(id)) << id;
            // Counts the definitions with the new ID, including the new one itself, so 1 means
            // that it is shared with no other.
            int32_t holders = 0;
            for (int32_t i = 0; i < settings->countAttributes(); ++i)
                holders += std::string(settings->getAttributeID(i)) == added.back() ? 1 : 0;
            EXPECT_EQ(holders, 1) << added.back();
            EXPECT_EQ(*settings->getAttributeNameByID(id), ConstString(name));
        }
        EXPECT_EQ(settings->countAttributes(), count + 3);
        // The last number stays at the top of the range. Adding one to it would overflow.
        EXPECT_EQ(settings->getLastUserID(), INT32_MAX);
        EXPECT_EQ(settings->addUserAttribute(String("Level"), PMarkerAttributeDef::kText), nullptr)
            << "a name and type still exist once";

        // Stored and read again, every attribute keeps its own ID.
        IPtr<FAttributes> saved = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(settings->store(*saved));
        IPtr<PMarkerAttributeSettings> read = newSettings();
        ASSERT_TRUE(read->restore(*saved));
        for (const std::string& id : added)
            EXPECT_NE(read->getAttributeNameByID(id.c_str()), nullptr) << id;
    }
    String kept;
    // The value under the ID without a definition is untouched after six attributes were added.
    EXPECT_TRUE(marker->getUserValue("User:2147483646", kept));
    EXPECT_EQ(kept, ConstString("kept"));
    // One below the top there is still an ordinary number left, so the next attribute gets
    // INT32_MAX itself.
    onlyLast->setInt("LastUserID", INT32_MAX - 1);
    ASSERT_TRUE(settings->restore(*onlyLast));
    EXPECT_EQ(idOf(settings->addUserAttribute(String("Level"), PMarkerAttributeDef::kText)), "User:2147483647");
}

// At the last number, an attribute removed after its marker was deleted leaves its number to no
// later one: undoing the deletion brings the marker back with the old value, which is then no
// value of the new attribute.
TEST(PMarkerAttributeSettings, AtTheLastNumberARemovedAttributesNumberIsNotGivenAgain)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    // The set holds the last number and no attribute list, which restore accepts.
    stored->setInt("LastUserID", INT32_MAX);
    ASSERT_TRUE(settings->restore(*stored));
    const std::string first = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerEvent* marker = addMarker(project, 1.0);
    ASSERT_TRUE(marker->setUserValue(first.c_str(), String("door")));
    // Deleting through an action puts the command into the project's history. The history keeps
    // it, and with it the marker, for the undo below, so the test can give up its own reference at
    // once.
    auto* remove = new MRemoveCommand(marker, project.trackNode());
    ASSERT_TRUE(remove->executeAsAction(u"Delete", project.root.get()));
    remove->release();
    // The marker is out of the track at this moment, so the removal does not reach it and it keeps
    // its value under the first ID.
    ASSERT_TRUE(settings->removeUserAttribute(first.c_str(), nullptr));

    // Neither the definitions nor the markers in the track hold the first number now. The settings
    // themselves have to remember that it was given.
    const std::string second = idOf(settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText));
    EXPECT_NE(second, first);
    ASSERT_TRUE(project.root->getActionProcessor()->undo());
    ASSERT_EQ(project.trackNode()->countEvents(), 1);
    EXPECT_FALSE(marker->hasUserValue(second.c_str())) << "the deleted marker's old value is not the new attribute's";
    EXPECT_TRUE(marker->hasUserValue(first.c_str()));

    // A copy goes on below the numbers the settings gave.
    IPtr<PMarkerAttributeSettings> copy = IPtr<PMarkerAttributeSettings>::adopt(
        static_cast<PMarkerAttributeSettings*>(settings->clone()));
    // The copy must know the numbers given before it was made. After the removal no definition of
    // the copy holds the second ID, yet it may not be given again.
    ASSERT_TRUE(copy->removeUserAttribute(second.c_str(), nullptr));
    EXPECT_NE(idOf(copy->addUserAttribute(String("Level"), PMarkerAttributeDef::kText)), second);
}

TEST(PMarkerAttributeSettings, TheBinaryFormKeepsTheUserAttributesAndRefusesATruncatedArchive)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    settings->addUserAttribute(String("Gone"), PMarkerAttributeDef::kText);
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kYesNo);
    // Leaves one attribute with number 2, so the archive has to keep the last number and the ID
    // separately from the count.
    settings->removeUserAttribute("User:1", nullptr);
    const std::vector<uint8_t> bytes = archived(settings.get());

    // The whole archive is read first, so the refusals below are due to the cut and nothing else.
    IPtr<PMarkerAttributeSettings> read = readSettings(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getLastUserID(), 2);
    ASSERT_EQ(read->countAttributes(), 28);
    EXPECT_STREQ(read->getAttributeID(27), "User:2");
    EXPECT_EQ(*read->getAttributeNameByID("User:2"), ConstString("Cue"));
    EXPECT_EQ(read->getAttributeType(27), PMarkerAttributeDef::kYesNo);

    // Tries every length from empty to one byte short.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(readSettings(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)))) << length;
}

TEST(PMarkerAttributeSettings, TheOlderBinaryBodyIsRead)
{
    // The older archive is made by splicing: the bytes of a current one up to the class version
    // are kept, and the version, the size and the body after them are written anew.
    const std::vector<uint8_t> current = archived(newSettings().get());
    const std::string name = "PMarkerAttributeSettings";
    auto found = std::search(current.begin(), current.end(), name.begin(), name.end());
    // The searches have to succeed, because the iterators are used below to split the bytes.
    ASSERT_NE(found, current.end());
    // The class entry's version follows its name; the object's size and body follow that.
    const std::vector<uint8_t> one = written([](FStreamer& s) { s.writeInt16(1); });
    // The search starts right after the class name, so an earlier 1 in the archive's head is not
    // taken for the version.
    auto version = std::search(found + long(name.size()), current.end(), one.begin(), one.end());
    ASSERT_NE(version, current.end());

    // The older body: the last number used, the definitions, three empty column lists.
    const auto olderWith = [&](int32_t lastUserID, bool withDefinitions) {
        // Each definition is written as type, name and ID, in that order. With definitions their
        // numbers are 4 and 5, so the highest number differs from the count of two.
        const std::vector<uint8_t> body = written([&](FStreamer& s) {
            s.writeInt32(lastUserID);
            s.writeInt32(withDefinitions ? 2 : 0);
            if (withDefinitions) {
                s.writeInt32(PMarkerAttributeDef::kNumber);
                writeArchivedString(s, String("Level"));
                writeArchivedString(s, String("User:4"));
                s.writeInt32(PMarkerAttributeDef::kText);
                writeArchivedString(s, String("Cue"));
                writeArchivedString(s, String("User:5"));
            }
            for (int i = 0; i < 3; ++i)
                s.writeInt32(0);
        });
        std::vector<uint8_t> older(current.begin(), version);
        // Version 0 selects the older way of reading, and the size has to match the body that
        // follows, not the one that was replaced.
        const std::vector<uint8_t> head = written([&body](FStreamer& s) {
            s.writeInt16(0);
            s.writeInt32(int32_t(body.size()));
        });
        older.insert(older.end(), head.begin(), head.end());
        older.insert(older.end(), body.begin(), body.end());
        return older;
    };

    // The stored last number counts, raised to the definitions' own and to at least 0.
    const struct
    {
        int32_t stored;
        bool withDefinitions;
        int32_t last;
    } cases[] = {{9, true, 9}, {1, true, 5}, {-7, false, 0}};
    // Stored 9 is above the definitions' highest number 5 and stays 9; stored 1 is raised to 5; -7
    // without definitions becomes 0. The next attributes are then "User:10", "User:6" and
    // "User:1".
    for (const auto& c : cases) {
        IPtr<PMarkerAttributeSettings> read = readSettings(olderWith(c.stored, c.withDefinitions));
        ASSERT_TRUE(read) << c.stored;
        EXPECT_EQ(read->getLastUserID(), c.last) << c.stored;
        ASSERT_EQ(read->countAttributes(), c.withDefinitions ? 29 : 27) << c.stored;
        read->addUserAttribute(String("Next"), PMarkerAttributeDef::kText);
        EXPECT_STREQ(read->getAttributeID(read->countAttributes() - 1), ("User:" + std::to_string(c.last + 1)).c_str())
            << c.stored;
    }

    const std::vector<uint8_t> older = olderWith(1, true);
    IPtr<PMarkerAttributeSettings> read = readSettings(older);
    ASSERT_TRUE(read);
    EXPECT_STREQ(read->getAttributeID(27), "User:4");
    EXPECT_EQ(read->getAttributeType(27), PMarkerAttributeDef::kNumber);
    EXPECT_EQ(*read->getAttributeNameByID("User:5"), ConstString("Cue"));

    // Four bytes are one 32-bit count, here that of the last empty list. The size written before
    // the body still covers it, so the archive ends too early.
    std::vector<uint8_t> cut(older.begin(), older.end() - 4);
    EXPECT_FALSE(readSettings(cut)) << "the third column list is missing";

    // Without definitions the count is followed by the three empty lists alone.
    std::vector<uint8_t> negative = olderWith(1, false);
    const std::vector<uint8_t> minusOne = written([](FStreamer& s) { s.writeInt32(-1); });
    // This body is five 32-bit values, 20 bytes: the last number, the count and three zeros. The
    // count therefore begins 16 bytes before the end, and 0 is overwritten with -1 there.
    std::copy(minusOne.begin(), minusOne.end(), negative.end() - 16);
    EXPECT_FALSE(readSettings(negative)) << "a negative number of definitions";
}

// The settings travel with the project root, so the whole document is written and read here
// instead of the settings alone.
TEST(PMarkerAttributeSettings, AProjectDocumentKeepsItsSettings)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    settings->addUserAttribute(String("Gone"), PMarkerAttributeDef::kText);
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kNumber);
    settings->removeUserAttribute("User:1", nullptr);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(project.root->writeDocument(*stream));
    // Writing leaves the position at the end of the stream, and reading has to begin at the
    // document's start.
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    IPtr<MRoot> back = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    ASSERT_TRUE(back) << error.text8();

    PMarkerAttributeSettings* read = PMarkerAttributeSettings::getForRoot(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, settings);
    // The owner is the root that was read, not the one that was written.
    EXPECT_EQ(read->getOwner(), back.get());
    EXPECT_EQ(read->getLastUserID(), 2);
    ASSERT_EQ(read->countAttributes(), 28);
    // Looked up by name and type, the attribute still has number 2, although it is now the only
    // user attribute.
    EXPECT_STREQ(read->findAttributeID(u"Cue", PMarkerAttributeDef::kNumber, true), "User:2");
}

TEST(PMarkerAttributeSettings, OtherComponentsReadTheProjectsSettingsThroughTheAccessor)
{
    ClassFactory* registry = ClassFactory::instance();
    // Created by the identifier of the interface, the way a component that does not know the class
    // gets hold of the accessor.
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstance(IUserAttributeSettingsAccessor::iid().data()));
    IPtr<IUserAttributeSettingsAccessor> accessor = queryInterface<IUserAttributeSettingsAccessor>(made.get());
    ASSERT_TRUE(accessor);
    EXPECT_EQ(static_cast<FUnknown*>(accessor.get()), made.get()) << "the record answers the accessor interface";

    SmallProject project;
    // The cast goes through FObject to pick one of the object's FUnknown bases.
    FUnknown* root = static_cast<FObject*>(project.root.get());
    // The word must be exactly "marker". Unlike the kinds of a marker event, it is compared with
    // case, and a longer word is refused.
    EXPECT_EQ(accessor->getUserAttributeSettings(root, "Marker"), nullptr);
    EXPECT_EQ(accessor->getUserAttributeSettings(root, "markers"), nullptr);
    EXPECT_EQ(accessor->getUserAttributeSettings(root, nullptr), nullptr);
    EXPECT_EQ(accessor->getUserAttributeSettings(static_cast<FObject*>(project.track), "marker"), nullptr)
        << "not a project root";
    EXPECT_EQ(accessor->getUserAttributeSettings(nullptr, "marker"), nullptr);

    // The pointer is the settings' own interface, not a new reference, so it is not put into an
    // adopting IPtr. It is of use as long as the project's settings live.
    IUserAttributeSettings* face = accessor->getUserAttributeSettings(root, "marker");
    ASSERT_NE(face, nullptr);
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    EXPECT_EQ(face, settings->getInterface());
    // The name equals the last part of a built-in attribute's ID. Its title must still be the name
    // just as the user typed it.
    settings->addUserAttribute(String("STR_MAComment"), PMarkerAttributeDef::kNumber);

    EXPECT_EQ(face->countAttributes(), 28);
    EXPECT_EQ(face->countAttributeSets(), 7);
    EXPECT_STREQ(face->getAttributeID(27), "User:1");
    EXPECT_EQ(face->getAttributeID(28), nullptr);
    EXPECT_EQ(face->getAttributeSet(27), 6);
    EXPECT_EQ(face->getAttributeType(27), PMarkerAttributeDef::kNumber);
    EXPECT_EQ(face->getAttributeType(-1), -1);
    const char16_t* builtIn = face->getAttributeTitle(0);
    ASSERT_NE(builtIn, nullptr);
    // Compared with the translator's own answer, so the test holds in whatever language is set.
    EXPECT_EQ(String(builtIn), ConstString(UTranslator::translateText(u"Comment")));
    EXPECT_EQ(String(face->getAttributeTitle(27)), ConstString("STR_MAComment")) << "a user's name is never translated";
    EXPECT_EQ(face->getAttributeTitle(28), nullptr);
    EXPECT_STREQ(face->getAttributeSetName(3), "Foley");
    ASSERT_NE(face->getAttributeSetTitle(3), nullptr);
    EXPECT_EQ(String(face->getAttributeSetTitle(3)), ConstString(UTranslator::translateText(u"Foley")));
    EXPECT_EQ(face->getAttributeSetTitle(7), nullptr);

    // A query gives a counted reference to the same interface address that the accessor returned.
    IPtr<IUserAttributeSettings> queried = queryInterface<IUserAttributeSettings>(static_cast<FObject*>(settings));
    EXPECT_EQ(queried.get(), face);
}

// The current class version is 1, which is what makes an archive with version 0 take the older way
// of reading. An object made by the factory has no owner until a project root takes it.
TEST(PMarkerAttributeSettings, TheClassRecordsMakeDefaultObjects)
{
    ClassFactory* registry = ClassFactory::instance();
    const MetaClass* meta = registry->findByName("PMarkerAttributeSettings");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->version, 1);
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstanceByName("PMarkerAttributeSettings"));
    auto* settings = static_cast<PMarkerAttributeSettings*>(toCmObject(made.get()));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->countAttributes(), 27);
    EXPECT_EQ(settings->getOwner(), nullptr);

    IPtr<FUnknown> def = IPtr<FUnknown>::adopt(registry->createInstanceByName("PMarkerAttributeDef"));
    auto* definition = static_cast<PMarkerAttributeDef*>(toCmObject(def.get()));
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->getType(), PMarkerAttributeDef::kText);
    EXPECT_EQ(definition->getName(), ConstString("New Attribute"));
    // A definition made on its own has a placeholder for its ID; a numbered one comes from the
    // constructor with a number or from addUserAttribute.
    EXPECT_STREQ(definition->getIdString(), "INVALID_ID_STRING");
}

// Leaves the user defaults without a default attribute list before and after the test.
struct PMarkerAttributeDefaults : ::testing::Test
{
    // Cleared before the test as well, because making settings in an earlier test creates the
    // section.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() { FDefaultPool::instance().removeSection(PMarkerAttributeSettings::kDefaultsSection, 0); }

    // A default list holding the definitions.
    static void setDefaults(std::initializer_list<PMarkerAttributeDef*> definitions)
    {
        auto* list = new CmLinkedList;
        // Ownership is set before anything is added, so the list takes over the definitions'
        // references and the callers can pass plain new objects.
        list->setOwnership(CmContainer::kTakesOver);
        for (PMarkerAttributeDef* definition : definitions)
            list->add(definition);
        // The last argument asks for the section to be made when there is none; with false the
        // section is just looked up.
        FDefaults* section = FDefaultPool::instance().getSection(PMarkerAttributeSettings::kDefaultsSection, 0, true);
        // A failed ASSERT leaves this helper, not the test that called it, so the test goes on
        // with the defaults as they were.
        ASSERT_NE(section, nullptr);
        section->setObject(PMarkerAttributeSettings::kDefaultList, list);
    }
};

TEST_F(PMarkerAttributeDefaults, NewSettingsTakeTheDefaultUserAttributesButNoBuiltInOnes)
{
    // Making settings is enough to create the missing section and an empty list in it, as the
    // lookup below shows.
    IPtr<PMarkerAttributeSettings> empty = newSettings();
    EXPECT_EQ(empty->countAttributes(), 27);
    FDefaults* section = FDefaultPool::instance().getSection(PMarkerAttributeSettings::kDefaultsSection, 0, false);
    ASSERT_NE(section, nullptr) << "made when missing";
    EXPECT_NE(section->getObject(PMarkerAttributeSettings::kDefaultList, "CmLinkedList"), nullptr);

    // Four definitions of which two are taken over: "Comment" as text is built in, and the second
    // "Cue" repeats the first one's name and type. The count becomes 29, and the two are numbered
    // 1 and 2 in list order.
    setDefaults({new PMarkerAttributeDef(String("Cue"), PMarkerAttributeDef::kText, 9),
                 new PMarkerAttributeDef(String("Comment"), PMarkerAttributeDef::kText, 10),
                 new PMarkerAttributeDef(String("Level"), PMarkerAttributeDef::kNumber, 11),
                 new PMarkerAttributeDef(String("Cue"), PMarkerAttributeDef::kText, 12)});
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    ASSERT_EQ(settings->countAttributes(), 29);
    EXPECT_STREQ(settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true), "User:1")
        << "numbered anew, the default's number is not used";
    EXPECT_STREQ(settings->findAttributeID(u"Level", PMarkerAttributeDef::kNumber, true), "User:2");
    EXPECT_EQ(settings->findAttributeID(u"Comment", PMarkerAttributeDef::kText, true), nullptr);
}

TEST_F(PMarkerAttributeDefaults, StoredDefaultsAreThoseOfTheNextSettings)
{
    IPtr<PMarkerAttributeSettings> settings = newSettings();
    settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kYesNo);
    settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText);
    // Puts these two attributes into the default list. The next settings read it when they are
    // made and keep the order: Cue at index 27, Take at 28.
    settings->storeDefaults();
    IPtr<PMarkerAttributeSettings> next = newSettings();
    ASSERT_EQ(next->countAttributes(), 29);
    EXPECT_EQ(*next->getAttributeNameByID(next->getAttributeID(27)), ConstString("Cue"));
    EXPECT_EQ(next->getAttributeType(27), PMarkerAttributeDef::kYesNo);
    EXPECT_EQ(*next->getAttributeNameByID(next->getAttributeID(28)), ConstString("Take"));
}

TEST_F(PMarkerAttributeDefaults, RestoringAnEmptyDefaultListIsOneUndoStepThatBringsEverythingBack)
{
    SmallProject project;
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
    const std::string cue = idOf(settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    const std::string take = idOf(settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kNumber));
    MMarkerEvent* marker = addMarker(project, 1.0);
    marker->setUserValue(cue.c_str(), String("door"));
    marker->setUserValue(take.c_str(), String("3"));

    // SetUp removed the stored defaults, so the list is empty and restoring it removes both user
    // attributes together with their values on the marker. All of this has to go into one action.
    settings->restoreDefaults();
    EXPECT_EQ(settings->countAttributes(), 27);
    EXPECT_FALSE(marker->hasUserValue(cue.c_str()));
    EXPECT_FALSE(marker->hasUserValue(take.c_str()));
    GActionProcessor* history = project.root->getActionProcessor();
    GAction* step = history->getUndoAction();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getTitle(), ConstString("Restore Marker Attribute Defaults"));

    ASSERT_TRUE(history->undo());
    // No step is left, which also shows that adding attributes and setting values directly, as
    // done above, make no undo steps.
    EXPECT_EQ(history->getUndoAction(), nullptr) << "one step";
    ASSERT_EQ(settings->countAttributes(), 29);
    // Undo adds the attributes again under new numbers, so the old IDs are of no use here and the
    // attributes are found by name and type.
    const std::string newCue = idOf(settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    const std::string newTake = idOf(settings->findAttributeID(u"Take", PMarkerAttributeDef::kNumber, true));
    EXPECT_NE(newCue, cue);
    EXPECT_NE(newTake, take);
    String value;
    // The values come back under the new IDs; had they been restored under the old ones, no
    // attribute would show them.
    ASSERT_TRUE(marker->getUserValue(newCue.c_str(), value));
    EXPECT_EQ(value, ConstString("door"));
    ASSERT_TRUE(marker->getUserValue(newTake.c_str(), value));
    EXPECT_EQ(value, ConstString("3"));

    // The defaults now equal the present attributes, so restoring them right after has nothing to
    // remove or add.
    settings->storeDefaults();
    settings->restoreDefaults();
    EXPECT_EQ(history->getUndoAction(), nullptr) << "nothing to change makes no step";
}

} // namespace
} // namespace vorn
