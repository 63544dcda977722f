// Tests of the project's stored form: a project written and read again is equal, keeps its
// event identifiers and is not modified; damaged and truncated documents are refused whole.
#include "engine/mroot.h"

#include "audio/edit/mautofadesetting.h"
#include "automation/mautomationnode.h"
#include "collect/fmemorystream.h"
#include "engine/meditmethods.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "marker/mmarkerevent.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mstoreoptions.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/mtransfermatrix.h"
#include "engine/mvirtualgroup.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testmiditracks.h"
#include "gui/app/uloadreport.h"
#include "media/ppool.h"
#include "midi/mmidievents.h"
#include "storage/fnpath.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/mtempotrackevent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Any identifier would do, but SetUp and TheReadTreeIsWholeAndAttachedToItsRoot must share it: the
// first stores the value 1 on the piano track under it, the second expects to read 1 back.
constexpr uint32_t kIdTrackList = eventAttributeId("TLID");

// Two MIDI tracks with parts and notes, one of them inside a folder, and identifiers for a
// track and a note. The first track has automation (a shown curve of parameter 7 and a hidden
// one of parameter 9 holding an event), and a virtual group ties a note to the second track's
// part.
struct StorageTest : ::testing::Test
{
    // Builds the tree first, then attaches it to its root, then gives out the identifiers. Several
    // tests count on exactly two identifiers existing afterwards, so an event given one here
    // changes the numbers they expect.
    void SetUp() override
    {
        test::TwoMidiTracks tracks;
        // A fatal assertion inside a helper leaves only the helper. The wrapper makes SetUp return
        // as well, so that the pointers in tracks are not used after a failed build.
        ASSERT_NO_FATAL_FAILURE(test::addTwoMidiTracks(*root, tracks));
        MMidiTrackEvent* piano = tracks.piano;
        piano->setHeight(70);
        piano->setIntAttribute(kIdTrackList, 1);
        MTrackConnection connection;
        connection.type = MTrackConnection::kOwnOutput;
        connection.deviceName = FString("Out 1");
        piano->getTrack()->setConnection(connection);
        note = tracks.note;
        MMidiPartEvent* violinPart = tracks.violinPart;
        IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        piano->setAutomationNode(automation.get());
        automation->setNodeFlag(MAutomationNode::kShowsAutomation, true);
        // The points node and the track are released by their local pointers at the end of each
        // pass; the curve keeps what it was built from. Parameter 7 comes first, so the curve of 7
        // is event 0 and the curve of 9 is event 1.
        for (int32_t parameter : {7, 9}) {
            IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
            IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
            auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
            curve->setName(ConstString(parameter == 7 ? "Volume" : "Pan"));
            curve->setParameter(parameter);
            curve->setShown(parameter == 7);
            ASSERT_TRUE(automation->addEvent(curve));
        }
        // Event 1 is the hidden curve of parameter 9. A plain MIDI note serves as its single
        // point; TheTracksAutomationIsReadBack looks for the start 5.0.
        ASSERT_TRUE(automation->eventAt(1)->getListNode()->addEvent(new MMidiNote(5.0, 1.0, 62)));
        MVirtualGroupEvent* group = root->createVirtualGroup(ConstString("Tied"));
        // The note is added before the part, and expectTheGroup compares the members by position,
        // so the two calls cannot be swapped.
        ASSERT_TRUE(group->getGroup()->addMember(note));
        ASSERT_TRUE(group->getGroup()->addMember(violinPart));
        root->setRoot(root.get());
        // The order matters: the note gets its identifier last, so the next event that asks is
        // expected to get noteId + 1.
        trackId = root->assignEventID(piano);
        noteId = root->assignEventID(note);
    }

    // Gives the document's bytes, or an empty string when the project refuses to be written. Tests
    // that go on to cut or alter the text rely on it being whole.
    std::string written(MRoot* project) const
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        if (!project->writeDocument(*stream))
            return {};
        // Copies by size and not up to a zero byte. The copy is needed because the stream is
        // released on return.
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }

    // Reads a project from text that may be cut or altered. The result is null when the document
    // is refused, and error then holds the reason the tests check.
    IPtr<MRoot> read(const std::string& document, String& error) const
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(document.data(), int64_t(document.size()));
        // Writing left the position at the end of the bytes; without going back to the start the
        // reader would find nothing.
        stream->seek(0, FStreamer::kSeekSet);
        return IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    }

    // The read project holds one group "Tied" of the note and the violin's part, in that order,
    // with their in-group flag set and the track's clear.
    void expectTheGroup(MRoot* back) const
    {
        // The assertions in here leave only this helper: a caller goes on after a failure, though
        // the test is marked as failed.
        ASSERT_EQ(back->countVirtualGroups(), 1);
        MEvent* readNote = back->findEventByID(noteId, true);
        ASSERT_NE(readNote, nullptr);
        // Event 1 of the project is the folder and the violin is the first track inside it, hence
        // the two steps down before the part is reached.
        auto* violin = static_cast<MTrackEvent*>(back->getListNode()->eventAt(1)->getListNode()->eventAt(0));
        MEvent* violinPart = violin->getListNode()->eventAt(0);
        MVirtualGroupEvent* group = back->findVirtualGroup(readNote);
        ASSERT_NE(group, nullptr);
        // Looks the group up from its other member too: both must lead to the same group object,
        // not to two groups that look alike.
        EXPECT_EQ(group, back->findVirtualGroup(violinPart));
        EXPECT_EQ(group->getName(), FString("Tied"));
        ASSERT_EQ(group->getGroup()->countEvents(), 2);
        // Compares addresses, so the group must refer to the very events found in the read tree.
        // Equal copies of them would fail here.
        EXPECT_EQ(group->getGroup()->eventAt(0), readNote);
        EXPECT_EQ(group->getGroup()->eventAt(1), violinPart);
        EXPECT_TRUE(readNote->hasFlag(MEvent::kGrouped));
        EXPECT_TRUE(violinPart->hasFlag(MEvent::kGrouped));
        // Membership does not spread upwards: the violin's part is a member, the track that holds
        // it is not.
        EXPECT_FALSE(violin->hasFlag(MEvent::kGrouped));
        EXPECT_EQ(group->getGroup()->getRoot(), back);
    }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    // Points into the tree and owns nothing. A test that takes the note out of its node has to
    // deal with the reference itself.
    MMidiNote* note = nullptr;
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
    // Compares the stored content first, which gives a readable difference. The comparison of the
    // written bytes below is stricter, as it also covers the numbering of the objects.
    EXPECT_EQ(test::storedProject(back.get()), test::storedProject(root.get()));
    // The objects' IDs are numbered in the order written: the same project writes the same bytes.
    EXPECT_EQ(written(back.get()), document);
    EXPECT_NE(document.find(" ID=\"1\""), std::string::npos);
    // Numbering the IDs afresh changes nothing, which shows that they already run in the order of
    // writing.
    EXPECT_EQ(test::withNumberedIds(document), document);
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
    // Starts at 0 so that the 1 expected below can come from nowhere but the stored attribute.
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
    // The muted state is asked of the event and of its track separately, since reading has to
    // bring back both.
    EXPECT_TRUE(violin->getTrack()->isMuted());
    EXPECT_EQ(back->findEventByID(trackId, true), piano);
    EXPECT_EQ(back->findEventByID(noteId, true), part->getListNode()->eventAt(0));
    // The count of identifiers goes on where the written project stopped: the note had the highest
    // one, so the violin, which had none, gets the next. Starting again from the beginning would
    // hand out identifiers already in use.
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
    // The curves are looked up by parameter number and not by position, so this part of the test
    // does not depend on their order.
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
    // The violin was given no automation, so reading must leave it without a node instead of
    // making an empty one.
    EXPECT_EQ(violin->getAutomationNode(), nullptr);
}

TEST_F(StorageTest, TheVirtualGroupsAreReadBackWithTheEventsOfTheTree)
{
    String error;
    IPtr<MRoot> back = read(written(root.get()), error);
    ASSERT_TRUE(back) << error.text8();
    expectTheGroup(back.get());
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
    // Two identifiers from SetUp and the three assigned here. The count is taken from the project
    // that was written, so it also shows that writing neither added nor dropped one.
    EXPECT_EQ(root->countEventIDs(), 5);
    auto* readPiano = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
    MAutomationTrackEvent* readPan = readPiano->getAutomationNode()->findTrack(9);
    ASSERT_NE(readPan, nullptr);
    // Each identifier must lead to the object inside the read project's own tree, which is why the
    // expected events are looked up there by another path and compared by address.
    EXPECT_EQ(back->findEventByID(panId, true), readPan);
    EXPECT_EQ(back->findEventByID(pointId, true), readPan->getListNode()->eventAt(0));
    EXPECT_EQ(back->findEventByID(tempoId, true), back->getTempoTrackEvent());
}

TEST_F(StorageTest, IdentifiersOfRemovedEventsAreNotWrittenAndCanBeLeftOut)
{
    MDataNode* notes = note->getParentNode();
    // The note has an identifier and is a member of the virtual group when it leaves its node, so
    // storing has to cope with an identifier whose event is no longer in the tree.
    ASSERT_TRUE(notes->removeEvent(note));
    // Gives up the reference that the node held until the removal. The fixture's note pointer is
    // not used after this.
    note->release();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*stored));
    // Of the two identifiers from SetUp the piano's remains.
    EXPECT_EQ(stored->getListCount("Event IDs"), 1);
    IPtr<FAttributes> without = IPtr<FAttributes>::adopt(new FAttributes);
    // The store options are shared by the whole process. The result is kept in a variable and the
    // options are set back to 0 before anything is checked, so that a failed assertion cannot
    // leave them set for later tests.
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
    // The position of the closing tag, from which the cuts are measured: end - 1 loses the tag and
    // the character before it, end + 3 keeps the tag's first three characters, and the others stop
    // within the header or the content.
    size_t end = document.rfind("</Project>");
    ASSERT_NE(end, std::string::npos);
    for (size_t cut : {size_t(0), size_t(10), end / 5, end / 2, end - end / 7, end - 1, end + 3}) {
        String error;
        IPtr<MRoot> back = read(document.substr(0, cut), error);
        EXPECT_FALSE(back) << cut;
        EXPECT_FALSE(error.isEmpty()) << cut;
    }
}

// A stream with room for so many bytes, as a full disk leaves: a write beyond is cut short and
// the stream no longer reports itself good.
class RoomLimitedStream : public FMemoryStream
{
public:
    // The room is counted from the start of the stream. With a room of 10 and the position at 8, a
    // write of 5 bytes stores 2, returns 2 and marks the stream as refused.
    explicit RoomLimitedStream(int64_t room) : room_(room) {}
    int64_t writeRaw(const void* buffer, int64_t size) override
    {
        // Never negative, even when the position is beyond the room. The size must not be
        // negative, since std::clamp needs its lower bound to be no greater than the upper one.
        const int64_t n = std::clamp<int64_t>(room_ - tell(), 0, size);
        if (n < size)
            refused_ = true;
        return n > 0 ? FMemoryStream::writeRaw(buffer, n) : 0;
    }
    // The refusal stays: once one write was cut short the stream does not report itself good
    // again, even if later writes are empty or fit.
    bool isOk() const override { return !refused_ && FMemoryStream::isOk(); }

protected:
    // Protected, so that the stream cannot live on the stack or be deleted directly; it goes away
    // when its last reference is released.
    ~RoomLimitedStream() override = default;

private:
    // The number of bytes the stream takes in all, fixed when it is made.
    int64_t room_;
    bool refused_ = false;
};

TEST_F(StorageTest, ADocumentTheStreamDidNotTakeWholeIsNotWritten)
{
    // The size of a complete document is measured first, because the rooms tried below are derived
    // from it.
    const int64_t size = int64_t(written(root.get()).size());
    // Keeps the rooms apart: above 20, half the size is at least 10 and the last room lies well
    // beyond it.
    ASSERT_GT(size, 20);
    for (int64_t room : {int64_t(0), int64_t(10), size / 2, size - 1}) {
        auto stream = IPtr<RoomLimitedStream>::adopt(new RoomLimitedStream(room));
        EXPECT_FALSE(root->writeDocument(*stream)) << room;
    }
    // The other side of the limit: a room of exactly the document's size cuts no write short, so
    // the refusals above come from the lack of room and from nothing else.
    auto roomy = IPtr<RoomLimitedStream>::adopt(new RoomLimitedStream(size));
    EXPECT_TRUE(root->writeDocument(*roomy));
}

TEST_F(StorageTest, ADamagedDocumentIsRefusedWithAReason)
{
    std::string document = written(root.get());
    // The first pair breaks the outer tag and the second leaves a quoted value open. The others
    // keep the text well formed but name classes that do not exist; for these classes the whole
    // project is refused, unlike an unknown part in a track, which is merely left out.
    struct { const char* from; const char* to; } damages[] = {
        {"<Project", "<Projekt"},
        {"\"Piano\"", "\"Pia"},
        {"\"MAutomationNode\"", "\"MAutomationNodus\""},
        {"\"MAutomationTrackEvent\"", "\"MAutomationTrackEvend\""},
        {"\"MVirtualGroupEvent\"", "\"MVirtualGroupEvend\""},
        {"\"MVirtualGroup\"", "\"MVirtualGrump\""},
    };
    for (const auto& damage : damages) {
        std::string damaged = document;
        // Only the first occurrence is changed. The assertion after it guards against a pair whose
        // text no longer occurs in the document, which would otherwise test nothing.
        size_t at = damaged.find(damage.from);
        ASSERT_NE(at, std::string::npos) << damage.from;
        damaged.replace(at, std::string(damage.from).size(), damage.to);
        String error;
        IPtr<MRoot> back = read(damaged, error);
        EXPECT_FALSE(back) << damage.from;
        EXPECT_FALSE(error.isEmpty()) << damage.from;
    }
}

TEST_F(StorageTest, AnEventThatCannotBeMadeIsLeftOutAndItsNodeKeepsTheOthers)
{
    // As in the binary form: the piano's part is of a class this program does not know.
    std::string document = written(root.get());
    const std::string known = "\"MMidiPartEvent\"";
    // The piano is written before the folder, so the first part in the text is the piano's. The
    // violin's part keeps its class and is expected to be read.
    const size_t at = document.find(known);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, known.size(), "\"MMidiPartEvend\"");
    String error;
    IPtr<MRoot> back = read(document, error);
    ASSERT_TRUE(back) << error.text8();
    ASSERT_EQ(back->getListNode()->countEvents(), 2);
    MEvent* piano = back->getListNode()->eventAt(0);
    EXPECT_EQ(piano->getName(), FString("Piano"));
    // The track stays with its name and an empty node; the loss ends at the event that could not
    // be made.
    EXPECT_EQ(piano->getListNode()->countEvents(), 0);
    auto* violin = back->getListNode()->eventAt(1)->getListNode()->eventAt(0);
    EXPECT_EQ(violin->getListNode()->countEvents(), 1);
}

TEST_F(StorageTest, AProjectWithoutItsNodeIsRefused)
{
    String error;
    // Well-formed text with an empty project, so the refusal comes from the content that is not
    // there and not from the parser.
    IPtr<MRoot> back = read("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project>\n</Project>\n", error);
    EXPECT_FALSE(back);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(StorageTest, AContentNodeThatIsNoListNodeRefusesTheProject)
{
    std::string document = written(root.get());
    size_t at = document.find("\"MTrackList\"");
    ASSERT_NE(at, std::string::npos);
    // The new name is that of an existing class, unlike the invented ones used for the damaged
    // documents: the node has the wrong kind for a project's content.
    document.replace(at, std::string("\"MTrackList\"").size(), "\"MDataNode\"");
    String error;
    IPtr<MRoot> back = read(document, error);
    EXPECT_FALSE(back);
    EXPECT_FALSE(error.isEmpty());
}

// ---- The binary record ----

// A project of tracks, parts, markers, a working folder and automatic fades of its own (without
// curves, so that the record holds no shared class entries), with identifiers for two tracks.
// Its content stays within what the binary forms of its events keep.
struct RootBinaryTest : ::testing::Test
{
    // The fades, the identifiers and the two markers are chosen for the tests below: asVersion
    // cuts the record at the fades and at the identifier table, and the marker counts tell plain
    // markers from cycle markers.
    void SetUp() override
    {
        auto* piano = new MMidiTrackEvent(ConstString("Piano"));
        ASSERT_TRUE(root->getListNode()->addEvent(piano));
        piano->setHeight(70);
        MTrackConnection connection;
        connection.type = MTrackConnection::kOwnOutput;
        connection.deviceName = FString("Out 1");
        piano->getTrack()->setConnection(connection);
        ASSERT_TRUE(piano->getListNode()->addEvent(new MMidiPartEvent(2.0, 8.0)));
        auto* folder = new MFolderTrack(nullptr, ConstString("Strings"));
        ASSERT_TRUE(root->getListNode()->addEvent(folder));
        auto* violin = new MMidiTrackEvent(ConstString("Violin"));
        ASSERT_TRUE(folder->getListNode()->addEvent(violin));
        violin->setMuted(true);
        MMarkerTrackEvent* markers = root->getMarkerTrackEvent();
        auto* verse = new MMarkerEvent;
        verse->setName(ConstString("Verse"));
        verse->setID(1);
        verse->setStart(4.0);
        ASSERT_TRUE(markers->getListNode()->addEvent(verse));
        auto* chorus = new MRangeMarkerEvent;
        // The same ID as the verse, on purpose: the read test asks for marker 1 and expects the
        // verse's 4.0, so a cycle marker with that ID must not get in its way.
        chorus->setID(1);
        chorus->setRange(8.0, 12.0);
        ASSERT_TRUE(markers->getListNode()->addEvent(chorus));
        root->setWorkingDirectory(IPtr<FNPath>::adopt(new FNPath(ConstString("\\home\\user\\Song"), kFolder)).get());
        IPtr<MAutoFadeSetting> fades = IPtr<MAutoFadeSetting>::adopt(new MAutoFadeSetting);
        // The length and the flags make these fades differ from the application's, which
        // OlderBinaryVersionsAreReadWithTheirOwnFields needs to tell a project's own fades from
        // the substitute.
        fades->setFadeLength(0.5);
        fades->setFlags(MAutoFadeSetting::kAutoFadeIn);
        root->setAutoFadeSettings(fades.get());
        root->setRoot(root.get());
        pianoId = root->assignEventID(piano);
        violinId = root->assignEventID(violin);
    }

    // The document with its object IDs numbered afresh, so that two projects compare equal by
    // content whatever IDs their objects were written with.
    std::string document(MRoot* project) const
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        if (!project->writeDocument(*stream))
            return {};
        return test::withNumberedIds(std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize())));
    }
    // Writes the fixture's project anew at each call. Tests that alter the record work on a copy
    // of the result.
    std::vector<uint8_t> bytes() const { return archived(static_cast<MGroupEvent*>(root.get())); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    int32_t pianoId = 0;
    int32_t violinId = 0;
};

// Null when the record is refused, which is how the damage and truncation tests tell.
IPtr<MRoot> readRoot(const std::vector<uint8_t>& bytes) { return readBack<MRoot, CmObject>(bytes, "MRoot"); }

// Gives the offset of the first match, or the size of bytes when there is none. A caller has to
// compare with the size before using the result as an index.
size_t find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern)
{
    return size_t(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) - bytes.begin());
}

// A class name as the record holds it: an int32 length that counts the closing zero, then the
// characters and that zero. "MRoot" gives the length 6 and ten bytes in all. The length is copied
// in the machine's own byte order.
std::vector<uint8_t> lengthPrefixed(const char* name)
{
    const int32_t n = int32_t(std::strlen(name)) + 1;
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &n, 4);
    out.insert(out.end(), name, name + n);
    // Searching with the length in front keeps a name from matching inside a longer one.
    return out;
}

// The record of version 5 rewritten in an older version: null zoom-location and track-list
// records where those versions had them, the auto-fade record and the identifier table only
// where they had them; the root's version and size follow. idCount is the number of stored
// identifier entries, each an int16 and a back-reference.
std::vector<uint8_t> asVersion(const std::vector<uint8_t>& current, int16_t version, size_t idCount)
{
    const std::vector<uint8_t> rootEntry = lengthPrefixed("MRoot");
    const size_t rootAt = find(current, rootEntry);
    // The four bytes before the class entry belong to the record of the fades, so the cut is made
    // in front of them.
    const size_t fadeAt = find(current, lengthPrefixed("MAutoFadeSetting")) - 4;
    // Counted from the end, since the identifier table closes the record: a two-byte field and
    // then six bytes for each entry, an int16 and a four-byte back-reference. With two entries
    // that is 14 bytes.
    const size_t idsAt = current.size() - 2 - 6 * idCount;
    // Also catches a name that was not found: find then gives the size of the record, and the
    // order of the three places no longer holds.
    EXPECT_LT(rootAt, fadeAt);
    EXPECT_LT(fadeAt, idsAt);
    std::vector<uint8_t> out(current.begin(), current.begin() + std::ptrdiff_t(fadeAt));
    const std::vector<uint8_t> nullRecord(4, 0);
    // The conditions together give: version 0 ends here; 1 has two null records; 2 adds the fades;
    // 3 adds the identifiers; 4 has one null record, the fades and the identifiers; 5 has no null
    // record and comes out as it went in.
    if (version >= 1 && version <= 4)
        out.insert(out.end(), nullRecord.begin(), nullRecord.end());
    if (version >= 1 && version <= 3)
        out.insert(out.end(), nullRecord.begin(), nullRecord.end());
    if (version >= 2)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(fadeAt), current.begin() + std::ptrdiff_t(idsAt));
    if (version >= 3)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(idsAt), current.end());
    // The class name is followed by the int16 version and then the int32 size. Both lie before the
    // first cut, so their offsets are the same in the old and the new record.
    const size_t versionAt = rootAt + rootEntry.size();
    std::memcpy(out.data() + versionAt, &version, 2);
    int32_t size = 0;
    std::memcpy(&size, out.data() + versionAt + 2, 4);
    // The stored size follows the change in length: version 4 has one more null record and grows
    // by 4, version 2 gains 8 bytes and loses the identifier table. The difference is taken in
    // signed numbers because it can be negative.
    size += int32_t(out.size()) - int32_t(current.size());
    std::memcpy(out.data() + versionAt + 2, &size, 4);
    return out;
}

// A project holding one MIDI track whose part counts its note in ticks by the project's tempo.
IPtr<MRoot> projectWithMusicalPart(double partStart)
{
    // A negative partStart makes a project with an empty track, which the paste test uses as its
    // destination. The domain is built from this project's own tempo and signature tracks, so two
    // projects made here never share them.
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    const TTimeDomain musical(project->getTempoTrack(), project->getSignatureTrack());
    auto* keys = new MMidiTrackEvent(ConstString("Keys"));
    keys->getListNode()->setDomain(musical);
    project->getListNode()->addEvent(keys);
    project->setRoot(project.get());
    if (partStart >= 0.0) {
        auto* part = new MMidiPartEvent(partStart, 1920.0);
        part->getListNode()->setDomain(musical);
        keys->getListNode()->addEvent(part);
        part->getListNode()->addEvent(new MMidiNote(480.0, 240.0, 64));
        // The project was attached before the part existed, so the part is attached separately
        // once its note is in.
        part->setRoot(project.get());
    }
    return project;
}

// A part pasted from another project counts by the tempo of the project it went to, also once
// that project was written in its binary record and read again: the record names that project's
// tempo track, not a second one of the project it came from.
TEST(RootBinary, APartPastedFromAnotherProjectReadsBackCountingByItsProjectsTempo)
{
    IPtr<MRoot> source = projectWithMusicalPart(1920.0);
    // The copy comes from the source project, whose tempo track the pasted part must no longer
    // name in the end.
    IPtr<MTransferMatrix> matrix =
        IPtr<MTransferMatrix>::adopt(source->copyRange(0.0, 10.0, 0, MEditMethods::kCopyPlain));
    ASSERT_TRUE(matrix);
    IPtr<MRoot> destination = projectWithMusicalPart(-1.0);
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    ASSERT_TRUE(destination->insertTransferMatrix(macro.get(), matrix.get(), 0.0, 0, MEditMethods::kCopyPlain));
    // The paste is first gathered in the macro command and then carried out as one action on the
    // destination. The record must be written after this step to contain the part.
    ASSERT_TRUE(macro->executeAsAction(u"Paste", destination.get()));
    IPtr<MRoot> back = readRoot(archived(static_cast<MGroupEvent*>(destination.get())));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getListNode()->countEvents(), 1);
    MListNode* parts = back->getListNode()->eventAt(0)->getListNode();
    ASSERT_EQ(parts->countEvents(), 1);
    MListNode* notes = parts->eventAt(0)->getListNode();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->countEvents(), 1);
    // Compares addresses: a second tempo track with the same tempo would fail here although it
    // would give the same times.
    EXPECT_EQ(notes->getDomain().getTempoTrack(), back->getTempoTrack());
    EXPECT_EQ(notes->getDomain().getSignatureTrack(), back->getSignatureTrack());
    // The note still starts at the 480 ticks it was made with, so neither the paste nor the record
    // converted its position.
    EXPECT_EQ(notes->eventAt(0)->getStart(), 480.0);
}

TEST(RootBinary, ANewProjectThatNoDocumentGaveAFolderReadsBackFromItsBinaryRecord)
{
    IPtr<MRoot> fresh = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_NE(fresh->getWorkingDirectory(), nullptr);
    EXPECT_TRUE(fresh->getWorkingDirectory()->isFolder());
    IPtr<MRoot> back = readRoot(archived(static_cast<MGroupEvent*>(fresh.get())));
    ASSERT_TRUE(back) << "the reader refuses a record without working folder";
    EXPECT_TRUE(back->getWorkingDirectory()->isEqual(fresh->getWorkingDirectory()));
}

TEST(RootBinary, ARecordWhoseRootReadsANullNodeIsRefused)
{
    IPtr<MRoot> nodeless = IPtr<MRoot>::adopt(new MRoot);
    nodeless->setListNode(nullptr);
    const std::vector<uint8_t> record = archived(static_cast<MGroupEvent*>(nodeless.get()));
    // Writing a project without a node succeeds; it is the reader that must refuse. Without this
    // check an empty record would pass the test for the wrong reason.
    ASSERT_FALSE(record.empty());
    EXPECT_FALSE(readRoot(record));
}

TEST_F(RootBinaryTest, TheBinaryRecordReadsBackAnEqualProject)
{
    IPtr<MRoot> back = readRoot(bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(document(back.get()), document(root.get()));
    // Restoring goes through many changes to the new project, and none of them may leave it marked
    // as modified.
    EXPECT_FALSE(back->isModified());
    EXPECT_TRUE(back->getAutoFadeSettings()->isEqual(root->getAutoFadeSettings()));
    EXPECT_TRUE(back->getWorkingDirectory()->isEqual(root->getWorkingDirectory()));
    EXPECT_EQ(back->getPool()->getRoot(), back.get());
    MMarkerTrackEvent* markers = back->getMarkerTrackEvent();
    EXPECT_EQ(markers->getRoot(), back.get());
    double seconds = 0.0;
    EXPECT_TRUE(markers->getMarker(1, seconds));
    EXPECT_DOUBLE_EQ(seconds, 4.0);
    // The length belongs to the project, and the tempo track has to be brought in line with it
    // after reading.
    EXPECT_EQ(back->getTempoTrackEvent()->getLength(), back->getLength());
    EXPECT_EQ(back->findEventByID(pianoId, true), back->getListNode()->eventAt(0));
    EXPECT_EQ(static_cast<MTrackEvent*>(back->getListNode()->eventAt(0))->getTrack()->getMixerIndex(), 1);
}

TEST_F(RootBinaryTest, OlderBinaryVersionsAreReadWithTheirOwnFields)
{
    const std::vector<uint8_t> current = bytes();
    // What a project gets when its record holds no fades of its own; the fixture's fades differ
    // from it.
    IPtr<MAutoFadeSetting> applicationFades = IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy());
    const std::string expectedTree = document(root.get());
    for (int16_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        // The 2 is the number of identifiers SetUp assigned. It has to follow if the fixture
        // assigns more, or asVersion cuts in the wrong place.
        IPtr<MRoot> back = readRoot(asVersion(current, version, 2));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getListNode()->countEvents(), 2);
        EXPECT_EQ(back->getMarkerTrackEvent()->countCycleMarkers(), 1);
        const bool ownFades = version >= 2;
        // The two comparisons are opposites: the fades must equal one setting and differ from the
        // other, so a reader that mixed them up fails in either direction.
        EXPECT_EQ(back->getAutoFadeSettings()->isEqual(root->getAutoFadeSettings()), ownFades);
        EXPECT_EQ(back->getAutoFadeSettings()->isEqual(applicationFades.get()), !ownFades);
        EXPECT_EQ(back->countEventIDs(), version >= 3 ? 2 : 0);
        EXPECT_EQ(back->findEventByID(violinId, true) != nullptr, version >= 3);
        // Before version 3 the record holds no identifiers, so the documents differ by design;
        // from 3 on the whole content must match.
        if (version >= 3) {
            EXPECT_EQ(document(back.get()), expectedTree);
        }
    }
}

TEST_F(RootBinaryTest, EveryTruncationOfTheBinaryRecordIsRefused)
{
    const std::vector<uint8_t> whole = bytes();
    // Goes through each length from the empty record to one byte short of the whole. The assertion
    // is fatal, so the first length accepted by mistake ends the loop with its number.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> shorter(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        ASSERT_FALSE(readRoot(shorter)) << cut << " of " << whole.size();
    }
}

TEST_F(RootBinaryTest, ABinaryRecordWithoutPoolOrTempoTrackIsRefusedAndOneWithoutMarkersGetsANewTrack)
{
    struct Case
    {
        const char* className;
        bool read;
    };
    // The pool, the tempo and signature tracks and the working folder are required. The marker
    // track is the exception: a new one takes its place.
    const Case cases[] = {{"PPool", false}, {"MTempoTrackEvent", false}, {"MSignatureTrackEvent", false},
                          {"FNPath", false}, {"MMarkerTrackEvent", true}};
    const std::vector<uint8_t> whole = bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The class renamed to one the registry does not know: the record is skipped as unknown.
        std::vector<uint8_t> damaged = whole;
        const std::vector<uint8_t> entry = lengthPrefixed(c.className);
        const size_t at = find(damaged, entry);
        // Without this check a name that is not in the record would lead to a write past the end
        // of the bytes.
        ASSERT_LT(at, damaged.size());
        // Skips the four bytes of the length and changes the first letter, as in "PPool" to
        // "XPool". The length of the name and the sizes in the record stay right, so nothing but
        // the class is unknown.
        damaged[at + 4] = 'X';
        IPtr<MRoot> back = readRoot(damaged);
        EXPECT_EQ(bool(back), c.read);
        if (back) {
            ASSERT_NE(back->getMarkerTrackEvent(), nullptr);
            EXPECT_EQ(back->getMarkerTrackEvent()->getName().compare(ConstString("Marker")), 0);
        }
    }
}

TEST_F(StorageTest, IdentifiersBeyondSixteenBitsRefuseTheBinaryRecordButNotTheAttributeForm)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*stored));
    auto* entry = new FAttributes;
    // Above 32767, the largest identifier an int16 entry of the binary record can hold.
    entry->setInt("ID", 40000);
    // Not owned by the entry: the note belongs to the tree of the fixture's project.
    entry->setObject("Event", note, false);
    stored->addSubAttributes("Event IDs", entry);
    IPtr<MRoot> wide = IPtr<MRoot>::adopt(new MRoot);
    // The identifier comes in through the attribute form, as 40000 is far from what assignEventID
    // would give after two events.
    ASSERT_TRUE(wide->restore(*stored));
    ASSERT_NE(wide->findEventByID(40000, false), nullptr);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    CmObjectArchive writer(*stream, true);
    EXPECT_FALSE(writer.writeObject(static_cast<MGroupEvent*>(wide.get())));
    // The archive itself must report the error too, not just the one call that failed.
    EXPECT_NE(writer.getResult(), 0);
    IPtr<FAttributes> again = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(wide->store(*again));
    // The two identifiers from SetUp and the wide one: the attribute form has no such limit and
    // drops none of them.
    EXPECT_EQ(again->getListCount("Event IDs"), 3);
}

// ---- The attribute form's members ----

TEST_F(StorageTest, StoreFiltersLeaveOutProjectFilesAndIdentifiers)
{
    struct Case
    {
        int32_t options;
        bool files;
        bool ids;
    };
    // Each row pairs the options with what must still be stored. The second leaves out the working
    // folder and the pool but keeps the identifiers, the third does the reverse.
    const Case cases[] = {{0, true, true}, {0xF09B, false, true}, {MStoreOptions::kOmitEventIds, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        MStoreOptions::set(c.options);
        const bool result = root->store(*stored);
        MStoreOptions::set(0);
        EXPECT_TRUE(result);
        EXPECT_EQ(stored->hasAttribute("Working Directory"), c.files);
        EXPECT_EQ(stored->hasAttribute("Pool"), c.files);
        EXPECT_EQ(stored->hasAttribute("Event IDs"), c.ids);
        for (const char* always : {"Tempo Track", "Signature Track", "Marker Track", "Auto Fade Settings"})
            EXPECT_TRUE(stored->hasAttribute(always)) << always;
    }
}

TEST_F(RootBinaryTest, MissingMembersAreRestoredAsNewOnesAndTheOlderMarkerSetIsRead)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(root->store(*stored));
    // Taken with a reference of its own before the key is removed below, because the second half
    // of the test puts this marker track back in the older place.
    IPtr<CmObject> markers = IPtr<CmObject>::adopt(stored->getObject("Marker Track"));
    ASSERT_TRUE(markers);
    for (const char* key : {"Working Directory", "Pool", "Tempo Track", "Signature Track", "Marker Track", "Auto Fade Settings"})
        ASSERT_TRUE(stored->removeAttribute(key)) << key;
    IPtr<MRoot> bare = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(bare->restore(*stored));
    // A new tempo track has the fixed tempo 120, and the signature below counts four: the values
    // of a new project.
    EXPECT_FLOAT_EQ(bare->getTempoTrackEvent()->getFixedTempo(), 120.0f);
    EXPECT_EQ(bare->getTempoTrackEvent()->getLength(), bare->getLength());
    EXPECT_EQ(bare->getSignatureTrackEvent()->getNumerator(), 4);
    // The fixture's project has a marker, so a count of 0 shows that the track is a new one.
    EXPECT_EQ(bare->getMarkerTrackEvent()->countMarkers(), 0);
    EXPECT_EQ(bare->getPool()->getRoot(), bare.get());
    IPtr<MAutoFadeSetting> applicationFades = IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy());
    EXPECT_TRUE(bare->getAutoFadeSettings()->isEqual(applicationFades.get()));

    auto* older = new FAttributes;
    // The older form nests the marker track in a set of its own under "Marker". The set does not
    // own the track, so the local pointers have to keep it alive until the restore is done.
    older->setObject("Marker Track", markers.get(), false);
    IPtr<CmObject> keep = markers;
    ASSERT_TRUE(stored->setObject("Marker", older, true));
    IPtr<MRoot> withOlder = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(withOlder->restore(*stored));
    // One marker and one cycle marker are the verse and the chorus of SetUp, read from the nested
    // set while the key "Marker Track" itself is still absent.
    EXPECT_EQ(withOlder->getMarkerTrackEvent()->countMarkers(), 1);
    EXPECT_EQ(withOlder->getMarkerTrackEvent()->countCycleMarkers(), 1);
}

TEST_F(StorageTest, APoolThatIsModifiedMakesTheProjectModifiedUntilSaved)
{
    // Building the project may have marked it as modified, so the test begins from a saved state.
    root->markSaved();
    ASSERT_FALSE(root->isModified());
    root->getPool()->setModified();
    EXPECT_TRUE(root->isModified());
    root->markSaved();
    EXPECT_FALSE(root->isModified());
    // Saving has to clear the pool's own mark as well; were it left set, the project would report
    // itself modified again at once.
    EXPECT_FALSE(root->getPool()->isModified());
}

TEST_F(StorageTest, TheBinaryRecordKeepsTheVirtualGroupsAndWhetherAutomationIsShown)
{
    IPtr<MRoot> back = readRoot(archived(static_cast<MGroupEvent*>(root.get())));
    ASSERT_TRUE(back);
    // The same check as for the document, so both forms must bring back the members, their order
    // and their flags. It finds the note by its identifier, which the record therefore has to hold
    // too.
    expectTheGroup(back.get());
    auto* piano = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
    ASSERT_NE(piano->getAutomationNode(), nullptr);
    EXPECT_TRUE(piano->getAutomationNode()->isAutomationShown());
    EXPECT_EQ(piano->getAutomationNode()->countShownTracks(), 1);
    EXPECT_FALSE(back->isModified());
}

// A group event of one track with a part, for the virtual groups of its binary record.
struct GroupBinaryTest : ::testing::Test
{
    // The holder is a plain group event and not a project, so these records have no root and no
    // identifiers around the groups.
    void SetUp() override
    {
        track = new MMidiTrackEvent(ConstString("Bass"));
        ASSERT_TRUE(holder->getListNode()->addEvent(track));
        part = new MMidiPartEvent(2.0, 4.0);
        ASSERT_TRUE(track->getListNode()->addEvent(part));
    }
    static IPtr<MGroupEvent> readGroup(const std::vector<uint8_t>& bytes)
    {
        return readBack<MGroupEvent, CmObject>(bytes, "MGroupEvent");
    }

    IPtr<MGroupEvent> holder = IPtr<MGroupEvent>::adopt(new MGroupEvent(ConstString("Tracks")));
    // Both point into the holder's tree, which owns them; they are valid as long as the holder is.
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
};

TEST_F(GroupBinaryTest, TheVirtualGroupsAreReadBackInTheirOrderAndFlagTheirMembers)
{
    MVirtualGroupEvent* tied = holder->createVirtualGroup(ConstString("Tied"));
    ASSERT_TRUE(tied->getGroup()->addMember(part));
    // A group without members must be written too: the count of 2 below fails if it is dropped.
    ASSERT_NE(holder->createVirtualGroup(ConstString("Empty")), nullptr);
    IPtr<MGroupEvent> back = readGroup(archived(holder.get()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->countVirtualGroups(), 2);
    auto* readTrack = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
    MEvent* readPart = readTrack->getListNode()->eventAt(0);
    MVirtualGroupEvent* group = back->findVirtualGroup(readPart);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), FString("Tied"));
    ASSERT_EQ(group->getGroup()->countEvents(), 1);
    EXPECT_EQ(group->getGroup()->eventAt(0), readPart);
    EXPECT_TRUE(readPart->hasFlag(MEvent::kGrouped));
    EXPECT_FALSE(readTrack->hasFlag(MEvent::kGrouped));
    EXPECT_EQ(back->findVirtualGroup(readTrack), nullptr);
}

TEST_F(GroupBinaryTest, AVersionZeroRecordWithoutGroupsIsReadWhole)
{
    // An empty group list is its ownership (int16) and count (int32).
    IPtr<MGroupEvent> back = readGroup(asOlderVersion(archived(holder.get()), "MGroupEvent", 0, 6));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->countVirtualGroups(), 0);
    ASSERT_EQ(back->getListNode()->countEvents(), 1);
    EXPECT_EQ(back->getListNode()->eventAt(0)->getListNode()->countEvents(), 1);
    // The same six bytes are cut, but the version says that a group list follows. The version
    // alone decides whether the reader asks for one.
    EXPECT_FALSE(readGroup(asOlderVersion(archived(holder.get()), "MGroupEvent", 1, 6)))
        << "a version-1 record needs its group list";
}

TEST_F(GroupBinaryTest, EveryTruncationOfAGroupedRecordIsRefused)
{
    ASSERT_TRUE(holder->createVirtualGroup(ConstString("Tied"))->getGroup()->addMember(part));
    const std::vector<uint8_t> whole = archived(holder.get());
    // Shows that the whole record is good. Without it the refusals below could come from a record
    // that was never readable.
    ASSERT_TRUE(readGroup(whole));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> shorter(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        ASSERT_FALSE(readGroup(shorter)) << cut << " of " << whole.size();
    }
}

// A damaged record may put one event in two groups, a group among its own members or list one
// group twice; the forged cases write what addMember and createVirtualGroup would refuse.
enum class GroupDamage { kNone, kEventInTwoGroups, kGroupAmongItsMembers, kGroupListedTwice };

// Gives the holder groups "A" (the part) and "B" for the damage; undo breaks a group's hold on
// itself once the record is written.
MVirtualGroupEvent* damageGroups(MGroupEvent* holder, MEvent* part, MEvent* track, GroupDamage damage)
{
    MVirtualGroupEvent* first = holder->createVirtualGroup(ConstString("A"));
    MVirtualGroupEvent* second = holder->createVirtualGroup(ConstString("B"));
    EXPECT_TRUE(first->getGroup()->addMember(part));
    // An event with the flag set counts as taken and would be refused by addMember. Clearing the
    // flag lets the second group take the part while the first still lists it.
    if (damage == GroupDamage::kEventInTwoGroups)
        part->setFlags(part->getFlags() & ~MEvent::kGrouped);
    // Without damage group "A" has the part and "B" the track; the test of the undamaged case
    // relies on this assignment.
    EXPECT_TRUE(second->getGroup()->addMember(damage == GroupDamage::kEventInTwoGroups ? part : track));
    if (damage == GroupDamage::kGroupAmongItsMembers) {
        // The group now holds a reference to itself and would never be freed. It is returned so
        // that the caller can take it out again after writing.
        EXPECT_TRUE(second->getGroup()->addMember(second));
        return second;
    }
    if (damage == GroupDamage::kGroupListedTwice) {
        // The copy is a second event over the same group content, so the holder lists one group
        // under two events.
        IPtr<MEvent> sharing = IPtr<MEvent>::adopt(first->copy(MEvent::kCopySharingContent));
        EXPECT_TRUE(holder->addVirtualGroup(static_cast<MVirtualGroupEvent*>(sharing.get())));
    }
    // Null tells the caller that there is nothing to undo.
    return nullptr;
}

TEST_F(GroupBinaryTest, ARecordWithAnEventInTwoGroupsOrAGroupAmongItsMembersIsRefused)
{
    // The undamaged case runs through the same steps and must be read, so the refusals of the
    // others are due to the damage and not to the way the project is built.
    for (GroupDamage damage : {GroupDamage::kNone, GroupDamage::kEventInTwoGroups, GroupDamage::kGroupAmongItsMembers,
                              GroupDamage::kGroupListedTwice}) {
        SCOPED_TRACE(int(damage));
        IPtr<MGroupEvent> source = IPtr<MGroupEvent>::adopt(new MGroupEvent(ConstString("Tracks")));
        auto* bass = new MMidiTrackEvent(ConstString("Bass"));
        ASSERT_TRUE(source->getListNode()->addEvent(bass));
        auto* bassPart = new MMidiPartEvent(2.0, 4.0);
        ASSERT_TRUE(bass->getListNode()->addEvent(bassPart));
        MVirtualGroupEvent* looped = damageGroups(source.get(), bassPart, bass, damage);
        // Must come before the group is taken out of itself below, or the record would no longer
        // hold the damage.
        const std::vector<uint8_t> bytes = archived(source.get());
        if (looped)
            looped->getGroup()->removeMember(looped);
        IPtr<MGroupEvent> back = readGroup(bytes);
        EXPECT_EQ(bool(back), damage == GroupDamage::kNone);
        if (!back)
            continue;
        ASSERT_EQ(back->countVirtualGroups(), 2);
        auto* readTrack = static_cast<MTrackEvent*>(back->getListNode()->eventAt(0));
        MEvent* readPart = readTrack->getListNode()->eventAt(0);
        EXPECT_EQ(back->findVirtualGroup(readPart)->getName(), FString("A"));
        EXPECT_EQ(back->findVirtualGroup(readTrack)->getName(), FString("B"));
        EXPECT_TRUE(readPart->hasFlag(MEvent::kGrouped));
        EXPECT_TRUE(readTrack->hasFlag(MEvent::kGrouped));
    }
}

TEST_F(StorageTest, ADocumentWithAnEventInTwoGroupsOrAGroupAmongItsMembersIsRefused)
{
    for (GroupDamage damage : {GroupDamage::kNone, GroupDamage::kEventInTwoGroups, GroupDamage::kGroupAmongItsMembers,
                              GroupDamage::kGroupListedTwice}) {
        SCOPED_TRACE(int(damage));
        IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
        auto* bass = new MMidiTrackEvent(ConstString("Bass"));
        ASSERT_TRUE(project->getListNode()->addEvent(bass));
        auto* bassPart = new MMidiPartEvent(2.0, 4.0);
        ASSERT_TRUE(bass->getListNode()->addEvent(bassPart));
        project->setRoot(project.get());
        MVirtualGroupEvent* looped = damageGroups(project.get(), bassPart, bass, damage);
        // As with the binary record, the document is written while the group still holds itself.
        const std::string document = written(project.get());
        if (looped)
            looped->getGroup()->removeMember(looped);
        // The writer does not refuse the damaged groups; the refusal expected below has to come
        // from reading.
        ASSERT_FALSE(document.empty());
        String error;
        IPtr<MRoot> back = read(document, error);
        EXPECT_EQ(bool(back), damage == GroupDamage::kNone);
        if (back) {
            EXPECT_EQ(back->countVirtualGroups(), 2);
        }
    }
}

TEST(AutomationNodeBinary, WhetherTheNodeShowsAutomationIsReadBackAndOlderRecordsShowNone)
{
    struct Case
    {
        bool shows;
        int16_t version;
        bool expected;
    };
    // A version-0 record lacks the main track's null record (int32) and the int16 shown state.
    const Case cases[] = {{true, 1, true}, {false, 1, false}, {true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", shows " << c.shows);
        IPtr<MAutomationNode> node = IPtr<MAutomationNode>::adopt(new MAutomationNode);
        IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
        curve->setParameter(7);
        ASSERT_TRUE(node->addEvent(curve));
        node->setNodeFlag(MAutomationNode::kShowsAutomation, c.shows);
        std::vector<uint8_t> bytes = archived(static_cast<MTrackList*>(node.get()));
        if (c.version == 0)
            bytes = asOlderVersion(bytes, "MAutomationNode", 0, 6);
        IPtr<MAutomationNode> back = readBack<MAutomationNode, MTrackList>(bytes, "MAutomationNode");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->isAutomationShown(), c.expected);
        ASSERT_EQ(back->countEvents(), 1);
        // The curve must survive in the older version as well: the six bytes taken out concern the
        // node and not its events.
        EXPECT_NE(back->findTrack(7), nullptr);
    }
}

TEST(RootLoading, ALongPartReadInEitherFormIsIndexedForSeeksAtOnce)
{
    // A locate in a project just opened seeks from the part's index, not from its head.
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    auto* track = new MMidiTrackEvent(ConstString("Long"));
    ASSERT_TRUE(project->getListNode()->addEvent(track));
    auto* part = new MMidiPartEvent(0.0, 600.0);
    ASSERT_TRUE(track->getListNode()->addEvent(part));
    // 7919 and 6000 have no common factor, so the 1000 starts are all different. They come out of
    // order, as in 0, 191.9, 383.8, 575.7, 167.6, and stay below the part's length of 600.
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(part->getListNode()->addEvent(new MMidiNote(double((i * 7919) % 6000) * 0.1, 0.1, 60)));
    project->setRoot(project.get());
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(project->writeDocument(*stream));
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    const IPtr<MRoot> loaded[] = {readRoot(archived(static_cast<MGroupEvent*>(project.get()))),
                                  IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error))};
    for (const IPtr<MRoot>& back : loaded) {
        ASSERT_TRUE(back);
        MListNode* node = back->getListNode()->eventAt(0)->getListNode()->eventAt(0)->getListNode();
        ASSERT_EQ(node->countEvents(), 1000);
        // Checked before anything seeks in the node, so the index must have been built while
        // loading and not at first use.
        EXPECT_FALSE(node->getNodeFlags() & MDataNode::kIndexStale);
        ASSERT_EQ(node->getIndex().size(), 5u);
        for (size_t entry = 0; entry < node->getIndex().size(); ++entry)
            EXPECT_EQ(node->getIndex()[entry], node->eventAt(int32_t(entry) * MListNode::kIndexStep)) << entry;
    }
}

TEST(RootLoading, AnEventWithAPositionThatIsNotFiniteIsLeftOutAndTheProjectOpens)
{
    // One damaged note, or one damaged part, loses only itself: its node keeps the others and
    // the project still opens.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double noteStart;
        double partStart;
    };
    // Each row spoils one position. The other keeps the value it is built with below, 2.0 for the
    // note and 4.0 for the part.
    const Case cases[] = {{"note start NaN", nan, 4.0},   {"note start infinite", inf, 4.0},
                          {"note start -infinite", -inf, 4.0}, {"part start NaN", 2.0, nan},
                          {"part start infinite", 2.0, inf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
        auto* track = new MMidiTrackEvent(ConstString("Piano"));
        ASSERT_TRUE(project->getListNode()->addEvent(track));
        auto* part = new MMidiPartEvent(0.0, 8.0);
        ASSERT_TRUE(track->getListNode()->addEvent(part));
        for (double start : {1.0, 2.0, 3.0})
            ASSERT_TRUE(part->getListNode()->addEvent(new MMidiNote(start, 0.5, 60)));
        auto* second = new MMidiPartEvent(4.0, 2.0);
        ASSERT_TRUE(track->getListNode()->addEvent(second));
        // The positions are set after the events were added in order, so the bad value sits on an
        // event that is already in its node. Event 1 is the note at 2.0.
        part->getListNode()->eventAt(1)->setStart(c.noteStart);
        second->setStart(c.partStart);
        project->setRoot(project.get());
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        ASSERT_TRUE(project->writeDocument(*stream));
        stream->seek(0, FStreamer::kSeekSet);
        String error;
        IPtr<MRoot> back;
        {
            // Collects the messages of the load while it lives. The inner block ends it before the
            // lines are read, and the project is declared outside so that it outlasts the block.
            ULoadCollecting collecting;
            back = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
        }
        // The load tells that something was left out, once.
        const std::vector<String> told = ULoadReport::instance().getLines();
        // The report is one object for the whole process. It is emptied before any fatal check, so
        // that neither the next case nor another test finds these lines.
        ULoadReport::instance().clear();
        EXPECT_EQ(told.size(), 1u);
        ASSERT_TRUE(back) << error.text8();
        ASSERT_EQ(back->getListNode()->countEvents(), 1);
        MListNode* parts = back->getListNode()->eventAt(0)->getListNode();
        // A part without a finite start goes as a whole, with one part left; a bad note costs no
        // part.
        ASSERT_EQ(parts->countEvents(), std::isfinite(c.partStart) ? 2 : 1);
        std::vector<double> starts;
        MListNode* notes = parts->eventAt(0)->getListNode();
        for (int32_t i = 0; i < notes->countEvents(); ++i)
            starts.push_back(notes->eventAt(i)->getStart());
        // A bad note start removes the middle note, giving 1.0 and 3.0. When the part is the bad
        // one, the first part keeps its three notes.
        EXPECT_EQ(starts, std::isfinite(c.noteStart) ? (std::vector<double>{1.0, 2.0, 3.0})
                                                     : (std::vector<double>{1.0, 3.0}));
    }
}

} // namespace
} // namespace vorn
