// Tests of the project's stored form: a project written and read again is equal, keeps its
// event identifiers and is not modified; damaged and truncated documents are refused whole.
#include "engine/mroot.h"

#include "collect/fmemorystream.h"
#include "engine/mfoldertrack.h"
#include "engine/mstoreoptions.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/tests/testcommands.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

constexpr uint32_t kIdTrackList = eventAttributeId("TLID");

// Two MIDI tracks with parts and notes, one of them inside a folder, and identifiers for a
// track and a note.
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
        ASSERT_TRUE(violin->getListNode()->addEvent(new MMidiPartEvent(4.0, 2.0)));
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
