// Tests of the marker attribute commands, each done, undone and redone through the project's
// history on markers of a project.
#include "marker/mmarkerattributecommands.h"

#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/cmarray.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::SmallProject;

// A project with its attribute settings and markers in its track.
struct MarkerProject
{
    // The marker goes to the track without a release here, so the returned pointer is borrowed. A
    // test that takes a marker out again with removeEvent has to release it itself.
    MMarkerEvent* addMarker(double start)
    {
        auto* marker = new MMarkerEvent;
        marker->setStart(start);
        project.trackNode()->addEvent(marker);
        return marker;
    }
    // Runs the command as one undoable action and lets go of it.
    bool run(MCommand* command)
    {
        // The result is kept in a local because the command may be gone after the release below.
        // Undo and redo then work through whatever reference the history holds, so callers pass a
        // fresh command and must not touch it afterwards.
        const bool done = command->executeAsAction(u"Change Marker Attribute", root());
        command->release();
        return done;
    }
    MRoot* root() const { return project.root.get(); }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }

    SmallProject project;
    // Has to stay declared after project: members are initialised in declaration order, and this
    // one reads project.root. The pointer is borrowed, since the root holds the settings.
    PMarkerAttributeSettings* settings = PMarkerAttributeSettings::getForRoot(project.root.get());
};

// Copies the text, because an ID returned by the settings belongs to its definition and goes away
// with it; the tests below keep using IDs of removed attributes. Null becomes readable text, as a
// std::string can't be built from a null pointer.
std::string idOf(const char* id) { return id ? std::string(id) : std::string("(null)"); }

// The marker's value, or "-" without one.
std::string valueOf(MMarkerEvent* marker, const char* id)
{
    // "-" stands for "no value", which keeps a missing value apart from an empty one in the
    // comparisons.
    String text;
    if (!marker->getUserValue(id, text))
        return "-";
    // text8() reads the 8-bit form, so the string is converted first. The return value is a copy,
    // as text ends with this function.
    text.toMultiByte();
    return text.text8();
}

// Undo removes the definition but doesn't take back its number: the add gives User:1, the undo
// leaves the last number at 1, and the redo adds a new definition as User:2. Anything that must
// survive undo and redo therefore can't rely on the ID.
TEST(MAddUserAttributeCommand, AddsUndoesAndRedoes)
{
    MarkerProject p;
    ASSERT_TRUE(p.run(new MAddUserAttributeCommand(String("Cue"), PMarkerAttributeDef::kText, p.settings)));
    EXPECT_EQ(idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true)), "User:1");
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText), nullptr);
    // 27 is the built-in definitions alone, which also shows that the project started without
    // default user attributes. With some, the first ID above would not be User:1.
    EXPECT_EQ(p.settings->countAttributes(), 27);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true)), "User:2")
        << "added again, with the next number";
}

TEST(MAddUserAttributeCommand, AnExistingAttributeCountsAsAddedAndItsUndoRemovesIt)
{
    MarkerProject p;
    // Made directly on the settings, outside the history, so the undo below has just the command
    // to take back.
    ASSERT_NE(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText), nullptr);
    ASSERT_TRUE(p.run(new MAddUserAttributeCommand(String("Cue"), PMarkerAttributeDef::kText, p.settings)));
    EXPECT_EQ(p.settings->countAttributes(), 28) << "no second Cue";
    // The command succeeded although addUserAttribute gives null for a name and type that exist.
    // Its undo goes by name and type and not by who made the attribute, so the count drops from 28
    // to 27 and the earlier Cue is gone.
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.settings->countAttributes(), 27);
}

// The numbers run on through the steps: User:1 is removed, the undo adds User:2, the redo removes
// that one, and the second undo adds the next. The values must be written back under the new ID
// each time, so the test looks the ID up again after every undo.
TEST(MRemoveUserAttributeCommand, UndoBringsTheAttributeBackWithANewIdAndEveryValue)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerEvent* first = p.addMarker(1.0);
    // Gets no value on purpose: the undo must restore values just where there were some, so this
    // marker has to read "-" and not an empty text afterwards.
    MMarkerEvent* second = p.addMarker(2.0);
    MMarkerEvent* third = p.addMarker(3.0);
    first->setUserValue(id.c_str(), String("door"));
    third->setUserValue(id.c_str(), String("steps"));

    ASSERT_TRUE(p.run(new MRemoveUserAttributeCommand(id.c_str(), p.settings)));
    EXPECT_EQ(p.settings->countAttributes(), 27);
    EXPECT_EQ(valueOf(first, id.c_str()), "-");
    EXPECT_EQ(valueOf(third, id.c_str()), "-");

    ASSERT_TRUE(p.history()->undo());
    const std::string back = idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    EXPECT_EQ(back, "User:2");
    EXPECT_EQ(valueOf(first, back.c_str()), "door");
    EXPECT_EQ(valueOf(second, back.c_str()), "-");
    EXPECT_EQ(valueOf(third, back.c_str()), "steps");

    // The ID the command was built with no longer exists at this point, so the redo has to find
    // the attribute that the undo added, User:2.
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.settings->countAttributes(), 27);
    EXPECT_EQ(valueOf(first, back.c_str()), "-");
    ASSERT_TRUE(p.history()->undo());
    const std::string again = idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    EXPECT_EQ(valueOf(first, again.c_str()), "door") << "the values recorded by the redo";
    EXPECT_EQ(valueOf(third, again.c_str()), "steps");
}

// The project's active marker track of a new project lives in no track list: its markers lose
// their values with the attribute and get them back with its undo, as a track's markers do.
TEST(MRemoveUserAttributeCommand, ReachesTheMarkersOfTheProjectsOwnMarkerTrack)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerTrackEvent* own = p.root()->getMarkerTrackEvent();
    ASSERT_NE(own, nullptr);
    // Precondition of the test: without a parent this track is reached by no walk through the
    // project's track list, so the removal has to visit it separately.
    ASSERT_EQ(own->getParentNode(), nullptr);
    auto* global = new MMarkerEvent;
    global->setStart(1.0);
    ASSERT_TRUE(own->getListNode()->addEvent(global));
    MMarkerEvent* inTrack = p.addMarker(2.0);
    // One marker in each place, with the same value, so that a removal or an undo that misses
    // either place fails for that marker. The start time in the messages below tells which: 1 is
    // the parentless track, 2 the listed one.
    for (MMarkerEvent* marker : {global, inTrack})
        ASSERT_TRUE(marker->setUserValue(id.c_str(), String("door")));

    ASSERT_TRUE(p.run(new MRemoveUserAttributeCommand(id.c_str(), p.settings)));
    for (MMarkerEvent* marker : {global, inTrack})
        EXPECT_EQ(valueOf(marker, id.c_str()), "-") << marker->getStart();
    ASSERT_TRUE(p.history()->undo());
    const std::string back = idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    for (MMarkerEvent* marker : {global, inTrack})
        EXPECT_EQ(valueOf(marker, back.c_str()), "door") << marker->getStart();
}

TEST(MRemoveUserAttributeCommand, RecordedMarkersOutliveTheirRemovalFromTheProject)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerEvent* marker = p.addMarker(1.0);
    marker->setUserValue(id.c_str(), String("door"));
    // Executed directly and not through the history, so that this pointer is what keeps the
    // command, and with it the recorded values, alive. It is declared after p and so is released
    // before the project goes.
    IPtr<MRemoveUserAttributeCommand> command =
        IPtr<MRemoveUserAttributeCommand>::adopt(new MRemoveUserAttributeCommand(id.c_str(), p.settings));
    ASSERT_TRUE(command->execute());
    ASSERT_TRUE(p.project.trackNode()->removeEvent(marker));
    // Gives up the reference left over from the removal. From here on the marker lives through the
    // command, which must therefore outlast the last read of the marker below.
    marker->release();
    ASSERT_TRUE(command->unexecute()) << "the command's reference keeps the marker";
    const std::string back = idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    EXPECT_EQ(valueOf(marker, back.c_str()), "door");
}

// Renaming keeps the ID, so one ID serves for the whole first half. The second half covers the
// rule that two definitions may not share both name and type, which an undo has to respect as
// well.
TEST(MChangeUserAttributeNameCommand, RenamesAndUndoFailsWhenTheOldNameWasTakenMeanwhile)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    ASSERT_TRUE(p.run(new MChangeUserAttributeNameCommand(id.c_str(), String("Hint"), p.settings)));
    EXPECT_EQ(*p.settings->getAttributeNameByID(id.c_str()), ConstString("Hint"));
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(*p.settings->getAttributeNameByID(id.c_str()), ConstString("Cue"));
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(*p.settings->getAttributeNameByID(id.c_str()), ConstString("Hint"));

    const std::string other = idOf(p.settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText));
    IPtr<MChangeUserAttributeNameCommand> command = IPtr<MChangeUserAttributeNameCommand>::adopt(
        new MChangeUserAttributeNameCommand(other.c_str(), String("Shot"), p.settings));
    ASSERT_TRUE(command->execute());
    // Possible because the rename to Shot has freed the name Take. It makes a second definition
    // with its own ID, and giving the first one its old name back would now produce two Takes of
    // type Text.
    const std::string second = idOf(p.settings->addUserAttribute(String("Take"), PMarkerAttributeDef::kText));
    EXPECT_FALSE(command->unexecute()) << "another Take of type Text was made meanwhile";
    EXPECT_EQ(*p.settings->getAttributeNameByID(other.c_str()), ConstString("Shot"));

    // Clears away the second Take, and the next line renames the first attribute to Scene. The
    // user attributes left are Hint and Scene, so neither of the command's names, Take and Shot,
    // can be found.
    ASSERT_TRUE(p.settings->removeUserAttribute(second.c_str(), nullptr));
    ASSERT_TRUE(p.settings->setUserAttributeName(other.c_str(), u"Scene"));
    EXPECT_FALSE(command->execute()) << "no attribute Take is left to rename";
}

// A type change edits the definition in place: the ID stays valid through do, undo and redo, and
// the count stays at 28 (27 built in and this one). Removing and adding again would have given a
// new number.
TEST(MChangeUserAttributeTypeCommand, RetypesTheSameDefinitionAndBack)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Done"), PMarkerAttributeDef::kText));
    ASSERT_TRUE(p.run(new MChangeUserAttributeTypeCommand(id.c_str(), PMarkerAttributeDef::kYesNo, p.settings)));
    EXPECT_EQ(p.settings->getAttributeTypeByID(id.c_str()), PMarkerAttributeDef::kYesNo);
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.settings->getAttributeTypeByID(id.c_str()), PMarkerAttributeDef::kText);
    EXPECT_EQ(p.settings->countAttributes(), 28);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.settings->getAttributeTypeByID(id.c_str()), PMarkerAttributeDef::kYesNo);

    // The attribute itself already holds the name Done with type Yes/No, which is enough for
    // setUserAttributeType to refuse the change.
    IPtr<MChangeUserAttributeTypeCommand> clash = IPtr<MChangeUserAttributeTypeCommand>::adopt(
        new MChangeUserAttributeTypeCommand(id.c_str(), PMarkerAttributeDef::kYesNo, p.settings));
    EXPECT_FALSE(clash->execute()) << "it is Yes/No already";
}

// The attribute's type decides how the variant is turned into the stored text: a float 1.5 becomes
// "1.5" for a number, and an integer 3 becomes "1" for Yes/No. An empty variant takes the value
// away instead of storing an empty text.
TEST(MChangeAttributeCommand, SetsTheValueByTypeAndUndoBringsBackTheEarlierState)
{
    struct Case
    {
        const char* label;
        int32_t type;
        const char* before; // null: no value before
        FVariant value;
        const char* after;  // "-": no value after
    };
    FVariant text;
    text.setString16(u"door slam");
    FVariant number;
    number.setFloat(1.5);
    FVariant yes;
    yes.setInt(3);
    FVariant no;
    no.setInt(0);
    // An integer given to a number attribute isn't converted: 4 ends up as "0", as the table below
    // expects. Callers have to pass numbers as floats.
    FVariant notANumber;
    notANumber.setInt(4);
    const Case cases[] = {
        {"text", PMarkerAttributeDef::kText, nullptr, text, "door slam"},
        {"text over text", PMarkerAttributeDef::kText, "old", text, "door slam"},
        {"number", PMarkerAttributeDef::kNumber, "2", number, "1.5"},
        {"number from an integer", PMarkerAttributeDef::kNumber, nullptr, notANumber, "0"},
        {"yes", PMarkerAttributeDef::kYesNo, nullptr, yes, "1"},
        {"no", PMarkerAttributeDef::kYesNo, "1", no, "0"},
        {"empty removes", PMarkerAttributeDef::kText, "old", FVariant(), "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new project for each case, so that neither the attribute Cue nor the history carries
        // over from the case before.
        MarkerProject p;
        const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), c.type));
        MMarkerEvent* marker = p.addMarker(1.0);
        if (c.before)
            marker->setUserValue(id.c_str(), String(c.before));
        // Read back through valueOf, so that a case without an earlier value gives "-", the same
        // text the check after the undo will see.
        const std::string before = valueOf(marker, id.c_str());

        ASSERT_TRUE(p.run(new MChangeAttributeCommand(marker, id.c_str(), c.value, p.settings)));
        EXPECT_EQ(valueOf(marker, id.c_str()), c.after);
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(valueOf(marker, id.c_str()), before);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_EQ(valueOf(marker, id.c_str()), c.after);
    }
}

TEST(MChangeAttributeCommand, FollowsItsAttributeByNameAndTypeAndNamesItsMarker)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerEvent* marker = p.addMarker(1.0);
    marker->setUserValue(id.c_str(), String("door"));
    FVariant value;
    value.setString8("steps");
    // Built while the attribute is still User:1 but executed after it has come back under another
    // ID, so the command has to resolve the attribute when it runs.
    IPtr<MChangeAttributeCommand> command =
        IPtr<MChangeAttributeCommand>::adopt(new MChangeAttributeCommand(marker, id.c_str(), value, p.settings));

    ASSERT_TRUE(p.run(new MRemoveUserAttributeCommand(id.c_str(), p.settings)));
    ASSERT_TRUE(p.history()->undo());
    const std::string back = idOf(p.settings->findAttributeID(u"Cue", PMarkerAttributeDef::kText, true));
    // Without a changed ID the steps below would pass even for a command that simply kept the old
    // one.
    ASSERT_NE(back, id);
    ASSERT_TRUE(command->execute());
    EXPECT_EQ(valueOf(marker, back.c_str()), "steps");
    ASSERT_TRUE(command->unexecute());
    EXPECT_EQ(valueOf(marker, back.c_str()), "door");

    IPtr<CmArray> objects = IPtr<CmArray>::adopt(new CmArray);
    IPtr<CmArray> nodes = IPtr<CmArray>::adopt(new CmArray);
    // The nodes come first and the objects second. Both are CmArray pointers, so swapping them
    // would compile; the two counts below catch it.
    command->collectObjects(nodes.get(), objects.get());
    ASSERT_EQ(objects->count(), 1);
    EXPECT_EQ(objects->at(0), marker);
    EXPECT_EQ(nodes->count(), 0);

    // The marker reads "door" again at this point, so "steps" after the copy's execute can come
    // from nothing but the copy, which needs the marker, attribute and value of its own.
    IPtr<MCommand> copy = IPtr<MCommand>::adopt(static_cast<MCommand*>(command->clone()));
    ASSERT_TRUE(copy->execute());
    EXPECT_EQ(valueOf(marker, back.c_str()), "steps") << "a copy carries the whole change";

    p.settings->removeUserAttribute(back.c_str(), nullptr);
    EXPECT_FALSE(command->execute()) << "its attribute is gone";
}

// The settings do exist in the project, and the last command even has a marker that belongs to it,
// but a command given null must not look them up by another way.
TEST(MUserAttributeCommands, WithoutSettingsEveryStepFailsAndChangesNothing)
{
    MarkerProject p;
    const std::string id = idOf(p.settings->addUserAttribute(String("Cue"), PMarkerAttributeDef::kText));
    MMarkerEvent* marker = p.addMarker(1.0);
    FVariant value;
    value.setString16(u"x");
    IPtr<MCommand> commands[] = {
        IPtr<MCommand>::adopt(new MAddUserAttributeCommand(String("Cue"), PMarkerAttributeDef::kText, nullptr)),
        IPtr<MCommand>::adopt(new MRemoveUserAttributeCommand(id.c_str(), nullptr)),
        IPtr<MCommand>::adopt(new MChangeUserAttributeNameCommand(id.c_str(), String("Hint"), nullptr)),
        IPtr<MCommand>::adopt(new MChangeUserAttributeTypeCommand(id.c_str(), PMarkerAttributeDef::kYesNo, nullptr)),
        IPtr<MCommand>::adopt(new MChangeAttributeCommand(marker, id.c_str(), value, nullptr)),
    };
    for (const IPtr<MCommand>& command : commands) {
        SCOPED_TRACE(command->className());
        EXPECT_FALSE(command->doAction());
        EXPECT_FALSE(command->undoAction());
    }
    // Still the 27 built-in definitions and Cue, with name, type and the marker's missing value as
    // they were. Each of the commands would have altered one of these, except the add, whose Cue
    // exists already.
    EXPECT_EQ(p.settings->countAttributes(), 28);
    EXPECT_EQ(*p.settings->getAttributeNameByID(id.c_str()), ConstString("Cue"));
    EXPECT_EQ(p.settings->getAttributeTypeByID(id.c_str()), PMarkerAttributeDef::kText);
    EXPECT_EQ(valueOf(marker, id.c_str()), "-");
}

// Instances made by name come from the default constructor, with no settings, attribute or marker,
// so every command class has to cope with being run in that state.
TEST(MUserAttributeCommands, TheClassRecordsMakeEmptyCommands)
{
    ClassFactory* registry = ClassFactory::instance();
    for (const char* name : {"MAddUserAttributeCommand", "MRemoveUserAttributeCommand",
                             "MChangeUserAttributeNameCommand", "MChangeUserAttributeTypeCommand",
                             "MChangeAttributeCommand"}) {
        SCOPED_TRACE(name);
        const MetaClass* meta = registry->findByName(name);
        ASSERT_NE(meta, nullptr);
        ASSERT_NE(meta->base, nullptr);
        EXPECT_STREQ(meta->base->className, "MCommand");
        EXPECT_EQ(meta->version, 0);
        // Adopts the reference that the factory hands over. The object pointer below is a borrowed
        // view of the same instance and is valid while made holds it.
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstanceByName(name));
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->className(), name);
        EXPECT_TRUE(object->isTypeOf("MCommand"));
        EXPECT_FALSE(static_cast<MCommand*>(object)->doAction()) << "an empty command changes nothing";
    }
}

} // namespace
} // namespace vorn
