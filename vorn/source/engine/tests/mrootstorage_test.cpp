// Tests of the project's stored form: a project written and read again is equal, keeps its
// event identifiers and is not modified; damaged and truncated documents are refused whole.
#include "engine/mroot.h"

#include "automation/mautomationnode.h"
#include "collect/fmemorystream.h"
#include "engine/mfoldertrack.h"
#include "engine/mstoreoptions.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "midi/mmidievents.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

constexpr uint32_t kIdTrackList = eventAttributeId("TLID");

// Two MIDI tracks with parts and notes, one of them inside a folder, and identifiers for a
// track and a note. The first track has automation (a shown curve of parameter 7 and a hidden
// one of parameter 9 holding an event), and a virtual group ties a note to the second track's
// part.
struct StorageTest : ::testing::Test
{
    void SetUp() override
    {
        auto* piano = new MMidiTrackEvent(ConstString("Piano"));
        ASSERT_TRUE(root->getListNode()->addEvent(piano));
        piano->setHeight(70);
        piano->setIntAttribute(kIdTrackList, 1);
        MTrackConnection connection;
        connection.type = MTrackConnection::kOwnOutput;
        connection.deviceName = FString("Out 1");
        piano->getTrack()->setConnection(connection);
        auto* part = new MMidiPartEvent(2.0, 8.0);
        ASSERT_TRUE(piano->getListNode()->addEvent(part));
        note = new MNoteEvent(1.0, 0.5, 60);
        ASSERT_TRUE(part->getListNode()->addEvent(note));
        ASSERT_TRUE(part->getListNode()->addEvent(new MNoteEvent(3.0, 0.25, 64)));
        auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
        ASSERT_TRUE(root->getListNode()->addEvent(folder));
        auto* violin = new MMidiTrackEvent(ConstString("Violin"));
        ASSERT_TRUE(folder->getListNode()->addEvent(violin));
        violin->setMuted(true);
        auto* violinPart = new MMidiPartEvent(4.0, 2.0);
        ASSERT_TRUE(violin->getListNode()->addEvent(violinPart));
        IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        piano->setAutomationNode(automation.get());
        automation->setNodeFlag(MAutomationNode::kShowsAutomation, true);
        for (int32_t parameter : {7, 9}) {
            IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
            IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
            auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
            curve->setName(ConstString(parameter == 7 ? "Volume" : "Pan"));
            curve->setParameter(parameter);
            curve->setShown(parameter == 7);
            ASSERT_TRUE(automation->addEvent(curve));
        }
        ASSERT_TRUE(automation->eventAt(1)->getListNode()->addEvent(new MNoteEvent(5.0, 1.0, 62)));
        MVirtualGroupEvent* group = root->createVirtualGroup(ConstString("Tied"));
        ASSERT_TRUE(group->getGroup()->addMember(note));
        ASSERT_TRUE(group->getGroup()->addMember(violinPart));
        root->setRoot(root.get());
        trackId = root->assignEventID(piano);
        noteId = root->assignEventID(note);
    }

    std::string written(MRoot* project) const
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        if (!project->writeDocument(*stream))
            return {};
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }

    IPtr<MRoot> read(const std::string& document, String& error) const
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(document.data(), int64_t(document.size()));
        stream->seek(0, FStreamer::kSeekSet);
        return IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MNoteEvent* note = nullptr;
    int32_t trackId = 0;
    int32_t noteId = 0;
};

TEST_F(StorageTest, AProjectWrittenAndReadAgainIsEqual)
{
    std::string document = written(root.get());
    ASSERT_FALSE(document.empty());
    String error;
    IPtr<MRoot> back = read(document, error);
    ASSERT_TRUE(back) << error.text8();
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
    EXPECT_EQ(test::withNumberedIds(written(back.get())), test::withNumberedIds(document));
    EXPECT_NE(test::withNumberedIds(document), document);
    EXPECT_FALSE(back->isModified());
}

TEST_F(StorageTest, TheReadTreeIsWholeAndAttachedToItsRoot)
{
    String error;
    IPtr<MRoot> back = read(written(root.get()), error);
    ASSERT_TRUE(back);
    MListNode* tracks = back->getListNode();
    ASSERT_TRUE(tracks->isA("MTrackList"));
    ASSERT_EQ(tracks->countEvents(), 2);
    auto* piano = static_cast<MTrackEvent*>(tracks->eventAt(0));
    ASSERT_TRUE(piano->isA("MMidiTrackEvent"));
    EXPECT_EQ(piano->getName(), FString("Piano"));
    EXPECT_EQ(piano->getParentNode(), tracks);
    EXPECT_EQ(piano->getRoot(), back.get());
    EXPECT_EQ(piano->getHeight(), 70);
    int64_t list = 0;
    EXPECT_TRUE(piano->getIntAttribute(kIdTrackList, list));
    EXPECT_EQ(list, 1);
    EXPECT_EQ(piano->getTrack()->getConnection().deviceName, FString("Out 1"));
    MEvent* part = piano->getListNode()->eventAt(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getListNode()->countEvents(), 2);
    EXPECT_EQ(part->getListNode()->getRoot(), back.get());
    auto* folder = static_cast<MTrackEvent*>(tracks->eventAt(1));
    ASSERT_TRUE(folder->isFolder());
    auto* violin = static_cast<MTrackEvent*>(folder->getListNode()->eventAt(0));
    ASSERT_NE(violin, nullptr);
    EXPECT_TRUE(violin->isMuted());
    EXPECT_TRUE(violin->getTrack()->isMuted());
    EXPECT_EQ(back->findEventByID(trackId, true), piano);
    EXPECT_EQ(back->findEventByID(noteId, true), part->getListNode()->eventAt(0));
    EXPECT_EQ(back->assignEventID(violin), noteId + 1);
    EXPECT_EQ(piano->getTrack()->getMixerIndex(), 1);
}

TEST_F(StorageTest, TheTracksAutomationIsReadBack)
{
    String error;
    IPtr<MRoot> back = read(written(root.get()), error);
    ASSERT_TRUE(back) << error.text8();
    auto* piano = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
    MAutomationNode* automation = piano->getAutomationNode();
    ASSERT_NE(automation, nullptr);
    EXPECT_TRUE(automation->isAutomationShown());
    EXPECT_EQ(automation->getRoot(), back.get());
    ASSERT_EQ(automation->countEvents(), 2);
    MAutomationTrackEvent* volume = automation->findTrack(7);
    MAutomationTrackEvent* pan = automation->findTrack(9);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(volume->getName(), FString("Volume"));
    EXPECT_TRUE(volume->isShown());
    EXPECT_FALSE(pan->isShown());
    EXPECT_EQ(automation->countShownTracks(), 1);
    EXPECT_EQ(pan->getParentNode(), automation);
    ASSERT_EQ(pan->getListNode()->countEvents(), 1);
    EXPECT_EQ(pan->getListNode()->eventAt(0)->getStart(), 5.0);
    EXPECT_EQ(pan->getListNode()->getRoot(), back.get());
    auto* violin = static_cast<MTrackEvent*>(back->getListNode()->eventAt(1)->getListNode()->eventAt(0));
    EXPECT_EQ(violin->getAutomationNode(), nullptr);
}

TEST_F(StorageTest, TheVirtualGroupsAreReadBackWithTheEventsOfTheTree)
{
    String error;
    IPtr<MRoot> back = read(written(root.get()), error);
    ASSERT_TRUE(back) << error.text8();
    ASSERT_EQ(back->countVirtualGroups(), 1);
    MEvent* readNote = back->findEventByID(noteId, true);
    ASSERT_NE(readNote, nullptr);
    auto* violin = static_cast<MTrackEvent*>(back->getListNode()->eventAt(1)->getListNode()->eventAt(0));
    MEvent* violinPart = violin->getListNode()->eventAt(0);
    MVirtualGroupEvent* group = back->findVirtualGroup(readNote);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), FString("Tied"));
    ASSERT_EQ(group->getGroup()->countEvents(), 2);
    EXPECT_EQ(group->getGroup()->eventAt(0), readNote);
    EXPECT_EQ(group->getGroup()->eventAt(1), violinPart);
    EXPECT_TRUE(readNote->hasFlag(MEvent::kGrouped));
    EXPECT_TRUE(violinPart->hasFlag(MEvent::kGrouped));
    EXPECT_FALSE(violin->hasFlag(MEvent::kGrouped));
    EXPECT_EQ(group->getGroup()->getRoot(), back.get());
}

// Events outside the track lists are in the project too: identifiers of an automation track,
// of an event inside it and of the tempo track are kept when the project is written.
TEST_F(StorageTest, IdentifiersOfAutomationAndGlobalTracksAreKept)
{
    auto* piano = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
    MAutomationTrackEvent* pan = piano->getAutomationNode()->findTrack(9);
    ASSERT_NE(pan, nullptr);
    MEvent* point = pan->getListNode()->eventAt(0);
    const int32_t panId = root->assignEventID(pan);
    const int32_t pointId = root->assignEventID(point);
    const int32_t tempoId = root->assignEventID(root->getTempoTrackEvent());
    EXPECT_EQ(root->findEventByID(pointId, true), point);
    EXPECT_EQ(root->findEventByID(tempoId, true), root->getTempoTrackEvent());
    String error;
    IPtr<MRoot> back = read(written(root.get()), error);
    ASSERT_TRUE(back) << error.text8();
    EXPECT_EQ(root->countEventIDs(), 5);
    auto* readPiano = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
    MAutomationTrackEvent* readPan = readPiano->getAutomationNode()->findTrack(9);
    ASSERT_NE(readPan, nullptr);
    EXPECT_EQ(back->findEventByID(panId, true), readPan);
    EXPECT_EQ(back->findEventByID(pointId, true), readPan->getListNode()->eventAt(0));
    EXPECT_EQ(back->findEventByID(tempoId, true), back->getTempoTrackEvent());
}

TEST_F(StorageTest, IdentifiersOfRemovedEventsAreNotWrittenAndCanBeLeftOut)
{
    MDataNode* notes = note->getParentNode();
    ASSERT_TRUE(notes->removeEvent(note));
    note->release();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*stored));
    EXPECT_EQ(stored->getListCount("Event IDs"), 1);
    IPtr<FAttributes> without = IPtr<FAttributes>::adopt(new FAttributes);
    MStoreOptions::set(MStoreOptions::kOmitEventIds);
    bool result = root->store(*without);
    MStoreOptions::set(0);
    EXPECT_TRUE(result);
    EXPECT_FALSE(without->hasAttribute("Event IDs"));
    EXPECT_TRUE(without->hasAttribute("Node"));
}

TEST_F(StorageTest, ATruncatedDocumentIsRefusedWithAReason)
{
    std::string document = written(root.get());
    size_t end = document.rfind("</Project>");
    ASSERT_NE(end, std::string::npos);
    for (size_t cut : {size_t(0), size_t(10), end / 5, end / 2, end - end / 7, end - 1, end + 3}) {
        String error;
        IPtr<MRoot> back = read(document.substr(0, cut), error);
        EXPECT_FALSE(back) << cut;
        EXPECT_FALSE(error.isEmpty()) << cut;
    }
}

TEST_F(StorageTest, ADamagedDocumentIsRefusedWithAReason)
{
    std::string document = written(root.get());
    struct { const char* from; const char* to; } damages[] = {
        {"<Project", "<Projekt"},
        {"MMidiPartEvent", "MMidiPart<vent"},
        {"\"Piano\"", "\"Pia"},
        {"\"MAutomationNode\"", "\"MAutomationNodus\""},
        {"\"MAutomationTrackEvent\"", "\"MAutomationTrackEvend\""},
        {"\"MVirtualGroupEvent\"", "\"MVirtualGroupEvend\""},
        {"\"MVirtualGroup\"", "\"MVirtualGrump\""},
    };
    for (const auto& damage : damages) {
        std::string damaged = document;
        size_t at = damaged.find(damage.from);
        ASSERT_NE(at, std::string::npos) << damage.from;
        damaged.replace(at, std::string(damage.from).size(), damage.to);
        String error;
        IPtr<MRoot> back = read(damaged, error);
        EXPECT_FALSE(back) << damage.from;
        EXPECT_FALSE(error.isEmpty()) << damage.from;
    }
}

TEST_F(StorageTest, AProjectWithoutItsNodeIsRefused)
{
    String error;
    IPtr<MRoot> back = read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project>\n</Project>\n", error);
    EXPECT_FALSE(back);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(StorageTest, AContentNodeThatIsNoListNodeRefusesTheProject)
{
    std::string document = written(root.get());
    size_t at = document.find("\"MTrackList\"");
    ASSERT_NE(at, std::string::npos);
    document.replace(at, std::string("\"MTrackList\"").size(), "\"MDataNode\"");
    String error;
    IPtr<MRoot> back = read(document, error);
    EXPECT_FALSE(back);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace vorn
