// Tests of the class records of the project model and the edit commands: names, bases and
// versions as the project file needs them, creation by name, and objects re-created by name from
// an object archive.
#include "base/classfactory.h"
#include "collect/fmemorystream.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackevent.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// One expected row of the class registry. The record test checks the rows against the factory; the
// archive test uses the same table again for the rows that can be made and aren't commands, so a
// changed class needs only its row here updated.
struct Record
{
    // Key for the lookup and for creation by name, and also the name a made object and one read
    // back must report.
    const char* name;
    // The direct base only, not the whole chain: MSplitCommand lists MReplaceCommand here, and
    // MCommand follows from that class's own row.
    const char* base;
    // Checked twice, against the record in the registry and against what an archive reader
    // reports, so raising a class's version means changing its row.
    int16_t version;
    // False where creation by name must give null although the record exists, as for MEvent,
    // MPartEvent and MCommand.
    bool created;
};

// The classes of the model and of the commands that exist.
constexpr Record kRecords[] = {
    {"MEvent", "CmIDLink", 1, false},
    {"MDataNode", "CmObject", 0, true},
    {"MEventArray", "CmOrderedArray", 0, true},
    {"MArrayNode", "MDataNode", 0, true},
    {"MDeviceTrackEvent", "MTrackEvent", 0, true},
    {"MEventList", "CmIDLinkedList", 0, true},
    {"MFolderDataEvent", "MEvent", 0, true},
    {"MFolderDataTrack", "MTrackEvent", 0, true},
    {"MFolderTrack", "MTrackEvent", 0, true},
    {"MGroupEvent", "MPartEvent", 1, true},
    {"MListNode", "MDataNode", 0, true},
    {"MPartEvent", "MEvent", 1, false},
    {"MPartNode", "MListNode", 0, true},
    {"MRoot", "MGroupEvent", 5, true},
    {"MTrack", "CmObject", 2, true},
    {"MTrackEvent", "MEvent", 2, true},
    {"MTrackList", "MListNode", 0, true},
    {"MVirtualGroup", "MDataNode", 0, true},
    {"MVirtualGroupEvent", "MEvent", 0, true},
    {"MAutomationNode", "MTrackList", 1, true},
    {"MAutomationTrackEvent", "MTrackEvent", 1, true},
    {"MAutoListNode", "MListNode", 0, true},
    {"MParamEvent", "MEvent", 2, true},
    {"MParamValueCommand", "MCommand", 0, true},
    {"MParamEndPointCommand", "MCommand", 0, true},
    {"MTempoTrackEvent", "MTrackEvent", 2, true},
    {"MTempoTrackNode", "MListNode", 0, true},
    {"MTempoEvent", "MEvent", 0, true},
    {"MSetTempoCommand", "MCommand", 0, true},
    {"MTempoTypeCommand", "MCommand", 0, true},
    {"MSignatureTrackEvent", "MTrackEvent", 2, true},
    {"MSignatureTrackNode", "MListNode", 0, true},
    {"MTimeSignatureEvent", "MEvent", 0, true},
    {"MTimeSignatureCommand", "MCommand", 0, true},
    {"MMarkerTrackEvent", "MTrackEvent", 0, true},
    {"MMarkerEvent", "MEvent", 0, true},
    {"MRangeMarkerEvent", "MMarkerEvent", 0, true},
    {"MCycleEvent", "MMarkerEvent", 0, true},
    {"MAutoFadeSetting", "CmObject", 0, true},
    {"PPool", "CmObject", 0, true},
    {"MCommand", "CmObject", 0, false},
    {"MMacroCommand", "MCommand", 0, true},
    {"MMarkerIdCommand", "MCommand", 0, true},
    {"MInsertCommand", "MCommand", 0, true},
    {"MRemoveCommand", "MCommand", 0, true},
    {"MInsertTrackCommand", "MCommand", 0, true},
    {"MRemoveTrackCommand", "MCommand", 0, true},
    {"MMoveTrackCommand", "MCommand", 0, true},
    {"MSetTrackListCommand", "MCommand", 0, true},
    {"MReplaceCommand", "MCommand", 0, true},
    {"MSplitCommand", "MReplaceCommand", 0, true},
    {"MMoveInsideCommand", "MCommand", 0, true},
    {"MMoveCommand", "MCommand", 0, true},
    {"MSimpleMoveCommand", "MCommand", 0, true},
    {"MShiftCommand", "MCommand", 0, true},
    {"MSizeCommand", "MCommand", 0, true},
    {"MSizeStartCommand", "MSizeCommand", 0, true},
    {"MSizeEndCommand", "MSizeCommand", 0, true},
    {"MMoveStartCommand", "MSizeStartCommand", 0, true},
    {"MMoveEndCommand", "MSizeEndCommand", 0, true},
    {"MOffsetCommand", "MSizeCommand", 0, true},
    {"MLengthCommand", "MSizeCommand", 0, true},
    {"MPriorityCommand", "MCommand", 0, true},
    {"MVerticalCommand", "MCommand", 0, true},
    {"MMuteCommand", "MCommand", 0, true},
    {"MEditLockCommand", "MCommand", 0, true},
    {"MRenameCommand", "MCommand", 0, true},
    {"MColorCommand", "MCommand", 0, true},
    {"MVGroupCreateCommand", "MCommand", 0, true},
    {"MVGroupRemoveCommand", "MCommand", 0, true},
    {"MSetNodeCommand", "MCommand", 0, true},
    {"MNodeDomainCommand", "MCommand", 0, true},
    {"MEventDomainCommand", "MCommand", 0, true},
    {"MRemoveOverlapsPostCommand", "MMacroCommand", 0, true},
    {"MRemoveRangePostCommand", "MMacroCommand", 0, true},
    {"MShuffleMoveVCommand", "MMacroCommand", 0, true},
    {"MShuffleMoveCommand", "MMacroCommand", 0, true},
};

// Walks the table and holds each record against the factory. The ASSERT checks guard pointers used
// right after them and end the whole test, so a missing record leaves the later rows unchecked; a
// wrong base or version is only noted and the loop goes on.
TEST(ClassRegistrations, EveryClassHasItsNameBaseVersionAndCreation)
{
    ClassFactory* registry = ClassFactory::instance();
    for (const Record& record : kRecords) {
        // Puts the class name into failure messages of this pass, since the line number is the
        // same for all rows.
        SCOPED_TRACE(record.name);
        const MetaClass* meta = registry->findByName(record.name);
        ASSERT_NE(meta, nullptr);
        ASSERT_NE(meta->base, nullptr);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(meta->base->className, record.base);
        EXPECT_EQ(meta->version, record.version);
        // The created object comes with a reference for the caller, which adopt takes over without
        // adding another.
        IPtr<FUnknown> made = IPtr<FUnknown>::adopt(registry->createInstanceByName(record.name));
        // Compares two bools so that both directions count: a row marked false fails if the
        // factory does make an object.
        EXPECT_EQ(made.get() != nullptr, record.created);
        if (made) {
            CmObject* object = toCmObject(made.get());
            ASSERT_NE(object, nullptr);
            EXPECT_STREQ(object->className(), record.name);
            // Compares addresses: the object must point to the very record the registry holds, not
            // to an equal one.
            EXPECT_EQ(object->getMetaClass(), meta);
        }
    }
}

// Checks the chain over several steps. MMoveStartCommand reaches MCommand through
// MSizeStartCommand and MSizeCommand, while MSizeEndCommand is a sibling branch from MSizeCommand
// and must not count as a base.
TEST(ClassRegistrations, TheBaseChainOfTheCommandsLeadsToTheCommandBase)
{
    const MetaClass* split = ClassFactory::instance()->findByName("MSplitCommand");
    const MetaClass* moveStart = ClassFactory::instance()->findByName("MMoveStartCommand");
    ASSERT_NE(split, nullptr);
    ASSERT_NE(moveStart, nullptr);
    EXPECT_TRUE(split->isDerivedFrom("MReplaceCommand"));
    EXPECT_TRUE(moveStart->isDerivedFrom("MSizeStartCommand"));
    EXPECT_TRUE(moveStart->isDerivedFrom("MCommand"));
    EXPECT_FALSE(moveStart->isDerivedFrom("MSizeEndCommand"));
    // These names must stay without a record. The streamed name tells which one failed, as this
    // loop sets no trace.
    for (const char* notRegistered : {"MHideAutoTrackCommand", "VudCommand"})
        EXPECT_EQ(ClassFactory::instance()->findByName(notRegistered), nullptr) << notRegistered;
}

// Every model class that can be made alone comes back from an object archive by its name.
TEST(ClassRegistrations, ModelObjectsAreReCreatedByTheirStoredClassName)
{
    for (const Record& record : kRecords) {
        const MetaClass* meta = ClassFactory::instance()->findByName(record.name);
        // Leaves out rows that can't be made, rows without a record, which the first test reports,
        // and commands, which this round trip doesn't cover. The null check has to come before
        // meta is used.
        if (!record.created || !meta || meta->isDerivedFrom("MCommand"))
            continue;
        SCOPED_TRACE(record.name);
        // A signature event travels only inside its track's binary form: alone it is refused.
        if (std::strcmp(record.name, "MTimeSignatureEvent") == 0) {
            IPtr<CmObject> alone = IPtr<CmObject>::adopt(toCmObject(ClassFactory::instance()->createInstanceByName(record.name)));
            IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            // The second argument sets the direction: true for writing here, false for the reader
            // further down.
            CmObjectArchive writer(*stream, true);
            EXPECT_FALSE(writer.writeObject(alone.get()));
            // Nothing was stored, so there is nothing to read back for this row.
            continue;
        }
        IPtr<CmObject> original = IPtr<CmObject>::adopt(toCmObject(ClassFactory::instance()->createInstanceByName(record.name)));
        ASSERT_TRUE(original);
        // A track event is read back only with its implementation, which a made one lacks.
        if (original->isTypeOf("MTrackEvent") && !static_cast<MTrackEvent*>(original.get())->getTrack())
            static_cast<MTrackEvent*>(original.get())->setTrack(IPtr<MTrack>::adopt(new MTrack).get());
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            // The inner scope ends the writer's life before the stream is rewound and read, so the
            // two archives never work on the stream at the same time.
            CmObjectArchive writer(*stream, true);
            ASSERT_TRUE(writer.writeObject(original.get()));
        }
        // Writing leaves the position behind the data; the reader has to begin at the start.
        stream->rewind();
        CmObjectArchive reader(*stream, false);
        // Asks only for the general base, so the actual class can come from nothing but the name
        // stored in the archive.
        IPtr<CmObject> read = IPtr<CmObject>::adopt(reader.readObject("CmObject"));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->className(), record.name);
        // Asked after readObject, because the reader learns the versions from the data. For MRoot
        // it must report 5, and the loop below then expects 1 each for MGroupEvent, MPartEvent and
        // MEvent before it goes on to the bases above them.
        EXPECT_EQ(reader.getClassVersion(record.name), record.version);
        // The bases with class records were recorded too, each with its own version.
        for (const MetaClass* base = meta->base; base; base = base->base)
            EXPECT_EQ(reader.getClassVersion(base->className), base->version) << base->className;
    }
}

// The longer name is an alias in one direction: creating by it gives an MRoot, while the record of
// a root keeps the name MRoot. The test goes through creation by name and reads no archive itself.
TEST(ClassRegistrations, AnArchiveThatNamesTheRootClassRootOfEngineIsReadAsARoot)
{
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("Root of Engine"));
    ASSERT_TRUE(made);
    ASSERT_NE(toCmObject(made.get()), nullptr);
    EXPECT_TRUE(toCmObject(made.get())->isA("MRoot"));
    // A root written still names its own class.
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_STREQ(root->getMetaClass()->className, "MRoot");
}

// The project list is one shared instance, and creating by its identifier hands out that instance
// instead of making a second one. The test swaps the instance and puts the earlier one back; it
// uses only EXPECT checks, as an ASSERT would return early and skip that.
TEST(ClassRegistrations, TheProjectListIsMadeByItsClassIdentifierOnlyOnceItExists)
{
    // A wrong identifier would pass the first null check as well; only the later comparison with
    // the list shows that it is the right one.
    const FUID id = FUID::fromInts(0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36);
    MProject* previous = MProject::getInstance();
    MProject::setInstance(nullptr);
    // Without an instance the factory returns null and doesn't create a list on demand.
    EXPECT_EQ(ClassFactory::instance()->createInstance(id.data()), nullptr);
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(id.data()));
    EXPECT_EQ(toCmObject(made.get()), list.get());
    // One reference came from new and is held by list, the other from createInstance and is held
    // by made. Registering the instance adds none.
    EXPECT_EQ(list->getRefCount(), 2);
    // What is made is the list's information face.
    EXPECT_EQ(made.get(), static_cast<FUnknown*>(static_cast<IProjectInformation*>(list.get())));
    made.reset();
    // Done before list goes out of scope, so the shared pointer doesn't outlast the project made
    // here.
    MProject::setInstance(previous);
}

} // namespace
} // namespace vorn
