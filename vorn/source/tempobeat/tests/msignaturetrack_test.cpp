// Tests of the signature track: bars and beats over its signature events, setting a signature,
// its stored forms, and the bar edits and bar operations, each done, undone and redone through
// the project's history and compared with the whole stored project.
#include "tempobeat/msignaturetrack.h"

#include "automation/mautomationnode.h"
#include "automation/tests/testautomation.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mmacrocommand.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mtrack.h"
#include "engine/mtransfertrack.h"
#include "engine/pprojectedit.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testroots.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/msignatureeditmethods.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tests/binaryrecordtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn {
namespace {

struct Sig
{
    int64_t bar;
    int32_t numerator;
    int32_t denominator;
    bool operator==(const Sig& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sig& s)
{
    return out << s.bar << ":" << s.numerator << "/" << s.denominator;
}

std::vector<Sig> sigsOf(const MSignatureTrackEvent& track)
{
    std::vector<Sig> list;
    for (MTimeSignatureEvent* event : track.signatures())
        list.push_back({event->getBar(), event->getNumerator(), event->getDenominator()});
    return list;
}

// A project whose signature events are set up directly before a test edits them.
struct SignatureProject
{
    explicit SignatureProject(const std::vector<Sig>& more = {}, const std::vector<double>& starts = {})
        : project(starts)
    {
        for (const Sig& s : more)
            EXPECT_TRUE(signature()->getListNode()->addEvent(
                new MTimeSignatureEvent(s.bar, int16_t(s.numerator), int16_t(s.denominator))));
    }
    MRoot* root() const { return project.root.get(); }
    MSignatureTrackEvent* signature() const { return project.root->getSignatureTrackEvent(); }
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    std::string stored() const { return test::storedProject(root()); }
    MContext context() const { return MContext(MContext(project.root.get()), signature()); }
    double seconds(double ticks) const { return root()->getTempoTrack()->ticksToSeconds(ticks); }

    test::SmallProject project;
};

// Runs the edit, which must enter the history as one step, then checks undo and redo against
// the whole stored project.
template <class Edit>
void expectUndoable(SignatureProject& p, Edit edit, const std::vector<Sig>& after)
{
    const std::string before = p.stored();
    ASSERT_TRUE(edit());
    EXPECT_EQ(sigsOf(*p.signature()), after);
    const std::string done = p.stored();
    EXPECT_NE(done, before);
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), before);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.stored(), done);
    EXPECT_EQ(sigsOf(*p.signature()), after);
}

TEST(MSignatureTrackEvent, BarsFollowTheSignatureEvents)
{
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent);
    BarInfo info;
    ASSERT_TRUE(track->barInfo(4000.0, info));
    EXPECT_EQ(info.barIndex, 2);
    EXPECT_EQ(info.barStart, 3840);
    EXPECT_EQ(info.barEnd, 5760);
    EXPECT_EQ(info.beatIndex, 0);
    EXPECT_DOUBLE_EQ(info.ticksInBeat, 160.0);
    EXPECT_EQ(info.signatureStart, 0);
    EXPECT_EQ(info.nextSignatureStart, std::numeric_limits<int64_t>::max());

    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(2, 3, 4)));
    ASSERT_TRUE(track->barInfo(3840.0 + 1440.0, info));
    EXPECT_EQ(info.barIndex, 3);
    EXPECT_EQ(info.beatIndex, 0);
    EXPECT_EQ(info.signatureStart, 3840);
    EXPECT_EQ(info.numerator, 3);
    EXPECT_DOUBLE_EQ(track->barToTicks(3, 1, 0.0), 5760.0);
    EXPECT_DOUBLE_EQ(track->barToTicks(1, 0, 0.0), 1920.0);

    ASSERT_TRUE(track->barInfo(-100.0, info));
    EXPECT_EQ(info.barStart, -1920);
    EXPECT_EQ(info.barEnd, 0);
    EXPECT_EQ(info.barIndex, -1);
    EXPECT_EQ(info.beatIndex, 3);
    EXPECT_DOUBLE_EQ(info.ticksInBeat, 380.0);

    ASSERT_TRUE(track->barInfo(1919.99999995, info));
    EXPECT_EQ(info.barIndex, 1);
    EXPECT_EQ(info.beatIndex, 0);
    EXPECT_LT(info.ticksInBeat, 0.0);
    EXPECT_FALSE(track->barInfo(1.0e30, info));
}

TEST(MSignatureTrackEvent, TheRegistryMakesAStandaloneFourFourMapByItsInterface)
{
    // Asked by the interface, as the transport asks for its track when no project is open.
    ISignatureTrack* track = createDefaultSignatureTrack();
    ASSERT_NE(track, nullptr);
    BarInfo info;
    ASSERT_TRUE(track->barInfo(4000.0, info));
    EXPECT_EQ(info.numerator, 4);
    EXPECT_EQ(info.denominator, 4);
    EXPECT_EQ(info.barIndex, 2);
    EXPECT_DOUBLE_EQ(track->barToTicks(3, 1, 0.0), 6240.0);
    track->release();
}

TEST(MSignatureTrackEvent, SnapsToBarLines)
{
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent);
    const struct
    {
        int64_t position;
        int32_t mode;
        int32_t tolerance;
        int64_t expected;
    } cases[] = {
        {2880, MSignatureTrackEvent::kSnapNearest, 0, 1920},   {2881, MSignatureTrackEvent::kSnapNearest, 0, 3840},
        {1990, MSignatureTrackEvent::kSnapForward, 100, 1920}, {2100, MSignatureTrackEvent::kSnapForward, 100, 3840},
        {3800, MSignatureTrackEvent::kSnapBackward, 0, 1920},  {-5, MSignatureTrackEvent::kSnapNearest, 0, 0},
        {3840, MSignatureTrackEvent::kSnapForward, 0, 3840},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track->snapToBar(c.position, c.mode, c.tolerance), c.expected) << c.position << " " << c.mode;
}

TEST(MSignatureTrackEvent, SetSignatureModifiesOrAddsAsOneStep)
{
    SignatureProject p;
    expectUndoable(p, [&] {
        p.signature()->setSignature(4000.0, 3, 4);
        return true;
    }, {{0, 4, 4}, {2, 3, 4}});
    expectUndoable(p, [&] {
        p.signature()->setSignature(3840.0 + 100.0, 5, 8);
        return true;
    }, {{0, 4, 4}, {2, 5, 8}});
    expectUndoable(p, [&] {
        p.signature()->setSignature(0.0, 6, 8);
        return true;
    }, {{0, 6, 8}, {2, 5, 8}});
    // Bars without length and positions before the first bar change nothing.
    const std::string before = p.stored();
    p.signature()->setSignature(0.0, 0, 4);
    p.signature()->setSignature(0.0, 3, 0);
    p.signature()->setSignature(-4000.0, 3, 4);
    EXPECT_EQ(p.stored(), before);
}

TEST(MTimeSignatureCommand, ExchangesSignatureAndExtras)
{
    SignatureProject p({{4, 3, 4}});
    MTimeSignatureEvent* event = p.signature()->signatures()[1];
    MTimeSignatureEvent::Extras extras;
    extras.subNumerator1 = 3;
    extras.subNumerator2 = 2;
    extras.flags = 1;
    IPtr<MTimeSignatureCommand> command = IPtr<MTimeSignatureCommand>::adopt(
        new MTimeSignatureCommand(event, p.signature()->getListNode(), 7, 8, &extras));
    ASSERT_TRUE(command->doAction());
    EXPECT_EQ(event->getNumerator(), 7);
    EXPECT_EQ(event->getExtras(), extras);
    ASSERT_TRUE(command->undoAction());
    EXPECT_EQ(event->getNumerator(), 3);
    EXPECT_EQ(event->getExtras(), MTimeSignatureEvent::Extras());
    IPtr<MTimeSignatureCommand> empty = IPtr<MTimeSignatureCommand>::adopt(new MTimeSignatureCommand);
    EXPECT_FALSE(empty->doAction());
}

TEST(MTimeSignatureCommand, QuickChangesOfOneEventFoldIntoOneStep)
{
    const test::KeptUndoSettings kept;
    // Long enough that no pause of a busy machine ends the window.
    setUndoMergeWindow(600000);
    SignatureProject p({{4, 3, 4}});
    const std::string before = p.stored();
    // The signature entered again and again at one bar, as a turned wheel or a dragged field does.
    for (int32_t numerator : {5, 6, 7})
        p.signature()->setSignature(4.0 * 1920.0, numerator, 4);
    const std::vector<Sig> after{{0, 4, 4}, {4, 7, 4}};
    EXPECT_EQ(sigsOf(*p.signature()), after);
    const std::string done = p.stored();
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), before) << "one undo takes back every change";
    EXPECT_EQ(p.history()->getUndoAction(), nullptr);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.stored(), done);

    // Another event's change is a step of its own.
    p.signature()->setSignature(0.0, 2, 4);
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), done);

    // A change that sets extras folds into one that kept none only as a step of its own, so
    // that undo takes the extras back too.
    MTimeSignatureEvent* event = p.signature()->signatures()[1];
    MTimeSignatureEvent::Extras extras;
    extras.subNumerator1 = 3;
    IPtr<MTimeSignatureCommand> withExtras = IPtr<MTimeSignatureCommand>::adopt(
        new MTimeSignatureCommand(event, p.signature()->getListNode(), 7, 8, &extras));
    p.signature()->setSignature(4.0 * 1920.0, 6, 4);
    const std::string plain = p.stored();
    ASSERT_TRUE(withExtras->executeAsAction(u"Modify Signature", p.root()));
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), plain);
    EXPECT_EQ(event->getExtras(), MTimeSignatureEvent::Extras());
}

TEST(MSignatureTrackEvent, RemovesDuplicateSignatures)
{
    SignatureProject p({{4, 3, 4}, {4, 5, 4}, {8, 4, 4}});
    IPtr<MMacroCommand> macro = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    EXPECT_TRUE(p.signature()->removeDuplicateSignatures(macro.get()));
    ASSERT_EQ(p.signature()->signatures().size(), 3u);
    EXPECT_EQ(p.signature()->signatures()[1]->getBar(), 4);
    EXPECT_FALSE(p.signature()->removeDuplicateSignatures(nullptr));
}

TEST(MSignatureTrackEvent, AProjectWrittenAndReadKeepsItsSignatures)
{
    SignatureProject p({{4, 3, 4}, {9, 7, 8}});
    MTimeSignatureEvent::Extras extras;
    extras.subNumerator1 = 3;
    extras.subNumerator2 = 2;
    extras.subNumerator3 = 2;
    p.signature()->signatures()[2]->setExtras(extras);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(p.root()->writeDocument(*stream));
    const std::string document(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    EXPECT_NE(document.find("name=\"Position\" value=\"14880\""), std::string::npos);
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    IPtr<MRoot> back = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    ASSERT_TRUE(back);
    EXPECT_EQ(sigsOf(*back->getSignatureTrackEvent()), (std::vector<Sig>{{0, 4, 4}, {4, 3, 4}, {9, 7, 8}}));
    EXPECT_EQ(back->getSignatureTrackEvent()->signatures()[2]->getExtras(), extras);
    EXPECT_TRUE(back->getSignatureTrackEvent()->signatures()[0]->hasFlag(MEvent::kPositionLocked));
    EXPECT_FALSE(back->getSignatureTrackEvent()->signatures()[1]->hasFlag(MEvent::kPositionLocked));
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(p.stored()));

    // An older document gives tick positions only: the bars follow from them.
    std::string older = document;
    for (const char* bar : {"<int name=\"Bar\" value=\"4\"/>", "<int name=\"Bar\" value=\"9\"/>"}) {
        const size_t at = older.find(bar);
        ASSERT_NE(at, std::string::npos) << bar;
        older.erase(at, std::string(bar).size());
    }
    IPtr<FMemoryStream> olderStream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    olderStream->writeRaw(older.data(), int64_t(older.size()));
    olderStream->seek(0, FStreamer::kSeekSet);
    IPtr<MRoot> olderBack = IPtr<MRoot>::adopt(MRoot::readDocument(*olderStream, error));
    ASSERT_TRUE(olderBack);
    EXPECT_EQ(sigsOf(*olderBack->getSignatureTrackEvent()), (std::vector<Sig>{{0, 4, 4}, {4, 3, 4}, {9, 7, 8}}));
}

// Every reader keeps the first event at bar 0: an event a damaged document places before it,
// by its bar or by its tick start, or beyond the bar range, is dropped, and the events after it
// are placed as if it had never been there.
TEST(MSignatureTrackEvent, ReadersDropEventsPlacedBeforeTheFirstBar)
{
    SignatureProject p({{4, 3, 4}, {9, 7, 8}});
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(p.root()->writeDocument(*stream));
    const std::string document(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    const std::string bar4 = "<int name=\"Bar\" value=\"4\"/>";
    const std::string bar9 = "<int name=\"Bar\" value=\"9\"/>";
    const std::string position4 = "name=\"Position\" value=\"7680\"";
    const std::string position9 = "name=\"Position\" value=\"14880\"";
    const auto positioned = [](int64_t start) { return "name=\"Position\" value=\"" + std::to_string(start) + "\""; };
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> replaced;
        std::vector<Sig> read;
    };
    std::vector<Case> cases = {
        {{{bar9, "<int name=\"Bar\" value=\"-1\"/>"}}, {{0, 4, 4}, {4, 3, 4}}},
        {{{bar4, "<int name=\"Bar\" value=\"-9223372036854775808\"/>"}}, {{0, 4, 4}, {9, 7, 8}}},
        {{{bar4, ""}, {bar9, ""}, {position9, positioned(-1920)}}, {{0, 4, 4}, {4, 3, 4}}},
        {{{bar4, ""}, {bar9, ""}, {position9, positioned(std::numeric_limits<int64_t>::min())}},
         {{0, 4, 4}, {4, 3, 4}}},
    };
    // The 3/4 moved before the first event, also by less than a bar: the 7/8 counts its bars
    // from the first event.
    const int32_t secondStarts[] = {-1920, -3840, -960};
    const std::vector<Sig> withoutSecond = {{0, 4, 4}, {7, 7, 8}};
    for (const int32_t start : secondStarts)
        cases.push_back({{{bar4, ""}, {bar9, ""}, {position4, positioned(start)}}, withoutSecond});
    for (const Case& c : cases) {
        std::string damaged = document;
        for (const auto& [from, to] : c.replaced) {
            const size_t at = damaged.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            ASSERT_EQ(damaged.find(from, at + 1), std::string::npos) << from;
            damaged.replace(at, from.size(), to);
        }
        SCOPED_TRACE(c.replaced.back().second);
        IPtr<FMemoryStream> in = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        in->writeRaw(damaged.data(), int64_t(damaged.size()));
        in->seek(0, FStreamer::kSeekSet);
        String error;
        IPtr<MRoot> back = IPtr<MRoot>::adopt(MRoot::readDocument(*in, error));
        ASSERT_TRUE(back) << error.text8();
        EXPECT_EQ(sigsOf(*back->getSignatureTrackEvent()), c.read);
    }

    // The binary form of the same events, the second one's tick start 7680 replaced.
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(4, 4));
    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(4, 3, 4)));
    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(9, 7, 8)));
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(track.get()));
    const int32_t stored = 7680;
    const auto storedBytes = reinterpret_cast<const uint8_t*>(&stored);
    const auto at = std::search(bytes.begin(), bytes.end(), storedBytes, storedBytes + 4);
    ASSERT_NE(at, bytes.end());
    ASSERT_EQ(std::search(at + 1, bytes.end(), storedBytes, storedBytes + 4), bytes.end());
    for (const int32_t start : secondStarts) {
        SCOPED_TRACE(start);
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + (at - bytes.begin()), &start, 4);
        IPtr<MSignatureTrackEvent> read = readBack<MSignatureTrackEvent, MTrackEvent>(damaged, "MSignatureTrackEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(sigsOf(*read), withoutSecond);
    }
}

TEST(MSignatureTrackEvent, TheBinaryFormKeepsBarsAndExtras)
{
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(6, 8));
    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(3, 5, 4)));
    MTimeSignatureEvent::Extras extras;
    extras.flags = 2;
    track->signatures()[1]->setExtras(extras);
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(track.get()));
    IPtr<MSignatureTrackEvent> read = readBack<MSignatureTrackEvent, MTrackEvent>(bytes, "MSignatureTrackEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(sigsOf(*read), (std::vector<Sig>{{0, 6, 8}, {3, 5, 4}}));
    EXPECT_EQ(read->signatures()[1]->getExtras(), extras);
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE((readBack<MSignatureTrackEvent, MTrackEvent>(cut, "MSignatureTrackEvent"))) << size;
    }
}

// A record cut anywhere, or read by an archive that met damage before it, in every version of
// the record, is refused and leaves the track's events, bars and attributes as they were.
TEST(MSignatureTrackEvent, ARefusedBinaryReadLeavesTheTrackAsItWas)
{
    IPtr<MSignatureTrackEvent> source = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(6, 8));
    ASSERT_TRUE(source->getListNode()->addEvent(new MTimeSignatureEvent(3, 5, 4)));
    source->setColorIndex(3);
    const std::vector<uint8_t> data = test::recordData(*source);
    const auto made = [] {
        IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(3, 4));
        EXPECT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(2, 7, 8)));
        track->setColorIndex(5);
        return track;
    };
    const int64_t barBefore = made()->barStart(4);
    // Version 0 stored the events without their extras: it misreads the newer data, so its read
    // after damage is of a record of its own, which read whole replaces the events.
    IPtr<FMemoryStream> versionZero = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(versionZero->writeInt32(2) && versionZero->writeInt32(0) && versionZero->writeInt16(6) &&
                versionZero->writeInt16(8) && versionZero->writeInt32(3 * 1440) && versionZero->writeInt16(5) &&
                versionZero->writeInt16(4));
    const std::vector<uint8_t> dataZero(versionZero->getData(), versionZero->getData() + versionZero->getSize());
    IPtr<MSignatureTrackEvent> readZero = made();
    ASSERT_TRUE(test::readRecord(*readZero, dataZero, {0, dataZero.size(), false}));
    ASSERT_EQ(sigsOf(*readZero), (std::vector<Sig>{{0, 6, 8}, {3, 5, 4}}));
    std::vector<std::pair<const std::vector<uint8_t>*, test::RecordRead>> refused = {
        {&dataZero, {0, dataZero.size(), true}}};
    for (const test::RecordRead& read : test::refusedReads(data, 2, 1))
        refused.emplace_back(&data, read);
    for (const auto& [bytes, read] : refused) {
        SCOPED_TRACE(test::describe(read));
        IPtr<MSignatureTrackEvent> track = made();
        EXPECT_FALSE(test::readRecord(*track, *bytes, read));
        EXPECT_EQ(sigsOf(*track), (std::vector<Sig>{{0, 3, 4}, {2, 7, 8}}));
        EXPECT_EQ(track->barStart(4), barBefore);
        int32_t colour = 0;
        EXPECT_TRUE(track->getColorIndex(colour));
        EXPECT_EQ(colour, 5);
    }
    // Read whole, the record replaces them.
    IPtr<MSignatureTrackEvent> track = made();
    ASSERT_TRUE(test::readRecord(*track, data, {2, data.size(), false}));
    EXPECT_EQ(sigsOf(*track), (std::vector<Sig>{{0, 6, 8}, {3, 5, 4}}));
    EXPECT_EQ(track->barStart(4), 3 * 1440 + 2400);
    int32_t colour = 0;
    EXPECT_TRUE(track->getColorIndex(colour));
    EXPECT_EQ(colour, 3);
}

// A stored count below 1 reads as one 4/4 event, a negative one too.
TEST(MSignatureTrackEvent, ABinaryFormWithoutEventsReadsAsFourFour)
{
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(6, 8));
    track->getSignatureNode()->clearEvents();
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(track.get()));
    // The count follows the record's name, version and size.
    const char* name = "MSignatureTrackEvent";
    const int32_t length = int32_t(std::strlen(name)) + 1;
    std::vector<uint8_t> entry(4 + size_t(length));
    std::memcpy(entry.data(), &length, 4);
    std::memcpy(entry.data() + 4, name, size_t(length));
    const auto record = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
    ASSERT_NE(record, bytes.end());
    const size_t countAt = size_t(record - bytes.begin()) + entry.size() + 6;
    ASSERT_LE(countAt + 4, bytes.size());
    for (const int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> stored = bytes;
        std::memcpy(stored.data() + countAt, &count, 4);
        IPtr<MSignatureTrackEvent> read = readBack<MSignatureTrackEvent, MTrackEvent>(stored, "MSignatureTrackEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(sigsOf(*read), (std::vector<Sig>{{0, 4, 4}}));
    }
}

TEST(MSignatureTrackEvent, ABinaryFormWithBarsOfNoLengthIsRefused)
{
    // A denominator above 1920 makes bars of no length; the bar after one is read by dividing.
    IPtr<MSignatureTrackEvent> track = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(6, 8));
    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(3, 5, 4000)));
    ASSERT_TRUE(track->getListNode()->addEvent(new MTimeSignatureEvent(5, 4, 4)));
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(track.get()));
    EXPECT_FALSE((readBack<MSignatureTrackEvent, MTrackEvent>(bytes, "MSignatureTrackEvent")));
}

TEST(MTimeSignatureEvent, RestoringASignatureWithBarsOfNoLengthIsRefused)
{
    struct Case
    {
        int32_t numerator;
        int32_t denominator;
        bool restored;
    };
    const Case cases[] = {{3, 4, true}, {3, 0, true}, {3, 1920, true}, {3, 1921, false}, {3, -1, false}, {0, 4, false}};
    for (const Case& c : cases) {
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        attributes->setInt("Bar", 2);
        attributes->setInt("Numerator", c.numerator);
        attributes->setInt("Denominator", c.denominator);
        IPtr<MTimeSignatureEvent> event = IPtr<MTimeSignatureEvent>::adopt(new MTimeSignatureEvent(0, 4, 4));
        EXPECT_EQ(event->restore(*attributes), c.restored) << c.numerator << "/" << c.denominator;
    }
}

TEST(MSignatureTrackEvent, InsertBarsPlacesTheNewSignatureAndMovesEverything)
{
    // Bar 4 of 4/4 at 120 BPM starts at 8 s; two bars of 3/4 last 3 s.
    SignatureProject p({{10, 5, 4}}, {10.0});
    expectUndoable(p, [&] { return p.signature()->processBars(5, 2, MSignatureTrackEvent::kInsertBars, 3, 4); },
                   {{0, 4, 4}, {4, 3, 4}, {6, 4, 4}, {12, 5, 4}});
    EXPECT_DOUBLE_EQ(p.project.eventAt(0)->getStart(), 13.0);
    EXPECT_EQ(test::startsOf(p.project.trackNode()), std::vector<double>{13.0});
}

TEST(MSignatureTrackEvent, InsertingBarsOfTheSameSignatureAddsNoEvent)
{
    SignatureProject p({{10, 5, 4}});
    expectUndoable(p, [&] { return p.signature()->processBars(5, 2, MSignatureTrackEvent::kInsertBars, 4, 4); },
                   {{0, 4, 4}, {12, 5, 4}});
    SignatureProject q;
    expectUndoable(q, [&] { return q.signature()->processBars(1, 1, MSignatureTrackEvent::kInsertBars, 4, 4); },
                   {{0, 4, 4}, {1, 4, 4}});
}

TEST(MSignatureTrackEvent, DeleteBarsKeepsTheSignatureThatFollowed)
{
    SignatureProject p({{5, 3, 4}, {8, 4, 4}});
    expectUndoable(p, [&] { return p.signature()->processBars(5, 2, MSignatureTrackEvent::kDeleteBars, 4, 4); },
                   {{0, 4, 4}, {4, 3, 4}, {6, 4, 4}});
}

// The signature of every bar up to the bar given, from a track's list of signatures.
std::vector<std::pair<int32_t, int32_t>> barSignaturesOf(const std::vector<Sig>& list, int64_t bars)
{
    std::vector<std::pair<int32_t, int32_t>> each;
    for (int64_t bar = 0; bar < bars; ++bar) {
        std::pair<int32_t, int32_t> inForce{4, 4};
        for (const Sig& s : list)
            if (s.bar <= bar)
                inForce = {s.numerator, s.denominator};
        each.push_back(inForce);
    }
    return each;
}

// Inserted bars have the signature asked for and push the bars from their place on back, with
// the signatures they had; deleted bars bring the bars after them forward, with theirs; replaced
// bars take the new signature and leave the others as they were. The bars before stay in every
// mode, wherever the signatures lie around the bars changed.
TEST(MSignatureTrackEvent, ProcessedBarsKeepTheSignaturesOfTheOtherBars)
{
    struct Case
    {
        const char* what;
        std::vector<Sig> signatures;
        int64_t first; // 0-based
        int32_t count;
        int32_t numerator, denominator;
    };
    const Case cases[] = {
        {"inside a signature", {{6, 3, 4}}, 2, 2, 5, 8},
        {"where a signature starts", {{4, 3, 4}, {9, 7, 8}}, 4, 2, 5, 8},
        {"up to a signature", {{4, 3, 4}}, 2, 2, 5, 8},
        {"across a signature", {{3, 3, 4}, {7, 2, 4}}, 2, 3, 5, 8},
        {"of the signature in force", {{2, 3, 4}, {8, 2, 4}}, 4, 2, 3, 4},
        {"at the first bar", {{3, 3, 4}}, 0, 2, 6, 8},
    };
    const int32_t modes[] = {MSignatureTrackEvent::kInsertBars, MSignatureTrackEvent::kDeleteBars,
                             MSignatureTrackEvent::kReplaceBars};
    constexpr int64_t kBars = 20;
    for (const Case& c : cases) {
        for (const int32_t mode : modes) {
            SCOPED_TRACE(::testing::Message() << c.what << ", mode " << mode);
            SignatureProject p(c.signatures);
            const auto before = barSignaturesOf(sigsOf(*p.signature()), kBars + c.count);
            const std::string stored = p.stored();
            ASSERT_TRUE(p.signature()->processBars(c.first + 1, c.count, mode, c.numerator, c.denominator));
            const auto after = barSignaturesOf(sigsOf(*p.signature()), kBars);
            const std::pair<int32_t, int32_t> made{c.numerator, c.denominator};
            for (int64_t bar = 0; bar < kBars; ++bar) {
                const bool changed = bar >= c.first && bar < c.first + c.count;
                std::pair<int32_t, int32_t> expected = before[size_t(bar)];
                if (mode == MSignatureTrackEvent::kInsertBars && bar >= c.first)
                    expected = changed ? made : before[size_t(bar - c.count)];
                else if (mode == MSignatureTrackEvent::kDeleteBars && bar >= c.first)
                    expected = before[size_t(bar + c.count)];
                else if (mode == MSignatureTrackEvent::kReplaceBars && changed)
                    expected = made;
                EXPECT_EQ(after[size_t(bar)], expected) << "bar " << bar;
            }
            // Bars replaced by as long ones of their own signature leave nothing to undo.
            if (p.stored() == stored)
                continue;
            ASSERT_TRUE(p.history()->undo());
            EXPECT_EQ(p.stored(), stored);
        }
    }
}

// A signature track among the listed tracks takes inserted and deleted bars once, as one outside
// the list does: the walk over the other tracks leaves it to its own bar operation.
TEST(MSignatureTrackEvent, BarsGoIntoAListedSignatureTrackOnce)
{
    struct Case
    {
        int32_t mode;
        std::vector<Sig> after;
    };
    const std::vector<Case> cases = {
        {MSignatureTrackEvent::kInsertBars, {{0, 4, 4}, {4, 3, 4}, {6, 4, 4}, {7, 3, 4}, {10, 4, 4}}},
        {MSignatureTrackEvent::kDeleteBars, {{0, 4, 4}, {4, 3, 4}, {6, 4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SignatureProject p({{5, 3, 4}, {8, 4, 4}});
        MTrackEvent* signature = p.signature();
        signature->addRef();
        ASSERT_TRUE(p.root()->getListNode()->addEvent(signature));
        ASSERT_TRUE(p.signature()->processBars(5, 2, c.mode, 3, 4));
        EXPECT_EQ(sigsOf(*p.signature()), c.after);
    }
}

// Musical content after deleted bars moves by their ticks, as the tempo points do, whatever the
// tempo after them: bar 3 of 4/4 (ticks 3840 to 5760) deleted from maps that change tempo at,
// after or inside it brings an event on bar 5 to bar 4, and one of bar 7 beat 2 to bar 6 beat 2.
TEST(MSignatureTrackEvent, DeletedBarsBringTheMusicalContentAfterThemToTheBarsBefore)
{
    struct TempoPoint
    {
        double position;
        float bpm;
        int32_t type;
    };
    const std::vector<std::vector<TempoPoint>> maps = {
        {},
        {{5760.0, 60.0f, MTempoEvent::kJump}},
        {{9600.0, 75.0f, MTempoEvent::kJump}},
        {{4800.0, 150.0f, MTempoEvent::kJump}},
        {{3840.0, 100.0f, MTempoEvent::kJump}, {15000.0, 170.0f, MTempoEvent::kRamp}},
        {{7000.0, 83.0f, MTempoEvent::kRamp}},
    };
    const std::vector<double> after = {7680.0, 12480.0, 13001.5};
    for (size_t m = 0; m < maps.size(); ++m) {
        SCOPED_TRACE(m);
        SignatureProject p;
        MRoot* root = p.root();
        MTempoTrackEvent* tempo = root->getTempoTrackEvent();
        for (const TempoPoint& point : maps[m])
            ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(point.position, point.bpm, point.type)));
        tempo->updateSecondsCache();
        p.project.trackNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        for (double ticks : after)
            p.project.trackNode()->addEvent(test::makeLeaf(ticks));
        std::vector<double> pointsAfterCut;
        for (const MTempoEvent* point : tempo->points())
            if (point->getStart() > 5760.0)
                pointsAfterCut.push_back(point->getStart() - 1920.0);
        ASSERT_TRUE(p.signature()->processBars(3, 1, MSignatureTrackEvent::kDeleteBars, 4, 4));
        std::vector<double> expected;
        for (double ticks : after)
            expected.push_back(ticks - 1920.0);
        const std::vector<double> starts = test::startsOf(p.project.trackNode());
        ASSERT_EQ(starts.size(), expected.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], expected[i], 0.0015) << i;
        std::vector<double> moved;
        for (const MTempoEvent* point : tempo->points())
            if (point->getStart() > 3840.0 + MTempoTrackEvent::kPointTolerance)
                moved.push_back(point->getStart());
        EXPECT_EQ(moved, pointsAfterCut);
    }
}

// Content counting in seconds keeps its place against the bars when bars go in before it, also
// where the tempo changes within the length of the new bars after their start: it moves by the
// time the new bars last (at the tempo they start with), as the musical content and the tempo
// points after them do. An event at 12 s, on tick 8640 of a map that changes from 120 to 60 BPM
// on bar 4 (tick 5760), lies on tick 8640 plus the new bars' ticks afterwards.
TEST(MSignatureTrackEvent, InsertedBarsKeepContentInSecondsOnItsBars)
{
    struct Case
    {
        int64_t userBar;
        int32_t count;
        int32_t mode;
        int32_t numerator;
    };
    const Case cases[] = {
        {3, 2, MSignatureTrackEvent::kInsertBars, 4},
        {3, 1, MSignatureTrackEvent::kInsertBars, 3},
        {2, 3, MSignatureTrackEvent::kInsertBars, 4},
        {4, 2, MSignatureTrackEvent::kInsertBars, 4},
        {3, 1, MSignatureTrackEvent::kReplaceBars, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userBar * 100 + c.count * 10 + c.mode);
        SignatureProject p({}, {12.0});
        MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
        ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(5760.0, 60.0f, MTempoEvent::kJump)));
        tempo->updateSecondsCache();
        const double ticksBefore = tempo->secondsToTicks(12.0);
        ASSERT_NEAR(ticksBefore, 8640.0, 0.001);
        const int64_t a = c.userBar - 1;
        const double oldBars = p.signature()->barToTicks(a + c.count, 0, 0.0) - p.signature()->barToTicks(a, 0, 0.0);
        const double newBars = double(c.count) * c.numerator * 480.0;
        ASSERT_TRUE(p.signature()->processBars(c.userBar, c.count, c.mode, c.numerator, 4));
        const double added = c.mode == MSignatureTrackEvent::kInsertBars ? newBars : newBars - oldBars;
        EXPECT_NEAR(tempo->secondsToTicks(p.project.eventAt(0)->getStart()), ticksBefore + added, 0.002);
    }
}

// Inserted bars move the content of the project's own marker track, which lives in no list, by
// its own domain as they move a listed track's: in seconds by the time the new bars last, in
// musical time by their ticks. Two bars at bar 3 before a change from 120 to 60 BPM on bar 4
// put an event of tick 8640 on tick 12480.
TEST(MSignatureTrackEvent, InsertedBarsMoveTheOwnMarkerTrackByItsDomain)
{
    for (const bool markers : {false, true}) {
        for (const bool inTicks : {false, true}) {
            SCOPED_TRACE(int(markers) * 10 + int(inTicks));
            SignatureProject p;
            MRoot* root = p.root();
            MTempoTrackEvent* tempo = root->getTempoTrackEvent();
            ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(5760.0, 60.0f, MTempoEvent::kJump)));
            tempo->updateSecondsCache();
            MListNode* node = markers ? root->getMarkerTrackEvent()->getListNode() : p.project.trackNode();
            if (inTicks)
                node->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
            ASSERT_TRUE(node->addEvent(test::makeLeaf(inTicks ? 8640.0 : tempo->ticksToSeconds(8640.0))));
            ASSERT_TRUE(p.signature()->processBars(3, 2, MSignatureTrackEvent::kInsertBars, 4, 4));
            const double start = node->eventAt(0)->getStart();
            EXPECT_NEAR(inTicks ? start : tempo->secondsToTicks(start), 12480.0, 0.002);
        }
    }
}

// Inserted and deleted bars move a track counting in bars by their bars, whatever the tempo:
// two bars at bar 3 before a change from 120 to 60 BPM on bar 4 put an event from bar 4.5 on
// bar 6.5, and deleting them brings it back; undo and redo take the event between its places.
TEST(MSignatureTrackEvent, InsertedBarsMoveATrackCountingInBarsByTheirBars)
{
    struct Case
    {
        int32_t mode;
        double from;
        double to;
    };
    const Case cases[] = {
        {MSignatureTrackEvent::kInsertBars, 4.5, 6.5},
        {MSignatureTrackEvent::kInsertBars, 4.0, 6.0},
        {MSignatureTrackEvent::kInsertBars, 7.0, 9.0},
        {MSignatureTrackEvent::kDeleteBars, 6.5, 4.5},
        {MSignatureTrackEvent::kDeleteBars, 9.0, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.from * 10);
        SignatureProject p;
        MRoot* root = p.root();
        MTempoTrackEvent* tempo = root->getTempoTrackEvent();
        ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(5760.0, 60.0f, MTempoEvent::kJump)));
        tempo->updateSecondsCache();
        MListNode* node = p.project.trackNode();
        node->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars));
        ASSERT_TRUE(node->addEvent(test::makeLeaf(c.from)));
        ASSERT_TRUE(p.signature()->processBars(3, 2, c.mode, 4, 4));
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.to, 1e-9);
        ASSERT_TRUE(p.history()->undo());
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.from, 1e-9);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.to, 1e-9);
    }
}

// A track counting in bars takes inserted and deleted time by the range's own length in bars, as
// a track counting in ticks takes its ticks: at 120 BPM in 4/4 a bar lasts 2 s, so the second to
// the fourth beat of bar index 2 (4.5 s to 5.5 s) is half a bar, and so is a range from the third
// beat of one bar to the second of the next, and an event later in the bar than the inserted time
// moves by it too; one bar of 3/4 inserted into 4/4 is one bar, though its ticks make three
// quarters of a bar of the map before, and bars replaced by as many of another length leave the
// later bars where they were. An automation lane counting in bars moves its points so too. Undo
// and redo take the event and the point back and forth.
TEST(MSignatureTrackEvent, RangeEditsMoveATrackAndALaneCountingInBarsByTheRangesOwnBars)
{
    struct Case
    {
        const char* name;
        std::function<bool(SignatureProject&)> edit;
        double from;
        double to;
    };
    const auto insertTime = [](double position, double length) {
        return [=](SignatureProject& p) {
            IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
            FUnknown* unknown = static_cast<CmObject*>(p.root());
            return edit->insertTime(unknown, position, length) == kEditOk &&
                   edit->commit(unknown, u"Insert Time") == kEditOk;
        };
    };
    const auto deleteTime = [](double start, double end) {
        return [=](SignatureProject& p) {
            IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
            FUnknown* unknown = static_cast<CmObject*>(p.root());
            return edit->deleteTime(unknown, start, end, true) == kEditOk &&
                   edit->commit(unknown, u"Delete Time") == kEditOk;
        };
    };
    const auto processBars = [](int32_t mode, int32_t count, int32_t numerator, int32_t denominator) {
        return [=](SignatureProject& p) {
            return p.signature()->processBars(3, count, mode, numerator, denominator);
        };
    };
    const Case cases[] = {
        {"time inside one bar", insertTime(4.5, 1.0), 4.0, 4.5},
        {"time across a bar line", insertTime(5.5, 1.0), 4.0, 4.5},
        {"time before an event in the same bar", insertTime(4.5, 1.0), 2.4, 2.9},
        {"time of two whole bars", insertTime(4.0, 4.0), 4.0, 6.0},
        {"deleted time inside one bar", deleteTime(4.5, 5.5), 4.5, 4.0},
        {"deleted time across a bar line", deleteTime(5.5, 6.5), 4.5, 4.0},
        {"a bar of 3/4 into 4/4", processBars(MSignatureTrackEvent::kInsertBars, 1, 3, 4), 4.0, 5.0},
        {"a bar of 6/4 into 4/4", processBars(MSignatureTrackEvent::kInsertBars, 1, 6, 4), 4.0, 5.0},
        {"two bars replaced by longer ones", processBars(MSignatureTrackEvent::kReplaceBars, 2, 6, 4), 5.0, 5.0},
        {"two bars replaced by shorter ones", processBars(MSignatureTrackEvent::kReplaceBars, 2, 3, 4), 5.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureProject p;
        MRoot* root = p.root();
        MListNode* node = p.project.trackNode();
        const TTimeDomain bars(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars);
        node->setDomain(bars);
        ASSERT_TRUE(node->addEvent(test::makeLeaf(c.from)));
        // The lane's one point is its last: the points that hold the curve across inserted time
        // come before it.
        MListNode* points = test::addLane(p.project.track, 7, {{c.from, 0.5f}})->getListNode();
        points->setDomain(bars);
        const auto lastPoint = [points] { return points->eventAt(points->countEvents() - 1)->getStart(); };
        ASSERT_TRUE(c.edit(p));
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.to, 1e-9);
        EXPECT_NEAR(lastPoint(), c.to, 1e-9) << "the lane";
        ASSERT_TRUE(p.history()->undo());
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.from, 1e-9);
        EXPECT_NEAR(lastPoint(), c.from, 1e-9) << "the lane";
        EXPECT_EQ(points->countEvents(), 1);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_NEAR(node->eventAt(0)->getStart(), c.to, 1e-9);
        EXPECT_NEAR(lastPoint(), c.to, 1e-9) << "the lane";
    }
}

// A part of a track counting in bars whose content counts in ticks ends where its ticks end,
// inside a bar: at 120 BPM in 4/4 one of a bar and a half from bar index 2 (4 s to 7 s), with a
// note in each of its bars, loses its first bar to Delete Time of that bar and keeps its last
// half bar, moved to bar index 2, and is cut at the bar line where Insert Time puts a bar, the
// piece behind moving by the bar. Undo takes the part back.
TEST(MSignatureTrackEvent, RangeEditsOfWholeBarsCutAPartThatEndsInsideABar)
{
    struct Case
    {
        const char* name;
        bool insert;
        double from;
        double to;
        std::vector<std::pair<double, double>> parts;
        int32_t notes;
    };
    const Case cases[] = {
        {"deleted bar", false, 4.0, 6.0, {{2.0, 960.0}}, 1},
        {"inserted bar", true, 6.0, 8.0, {{2.0, 1920.0}, {4.0, 960.0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureProject p;
        MRoot* root = p.root();
        const TTimeDomain ticks(root->getTempoTrack(), root->getSignatureTrack());
        const TTimeDomain bars(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars);
        auto* track = new MMidiTrackEvent(ConstString("Keys"));
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        track->setRoot(root);
        MListNode* list = track->getListNode();
        list->setDomain(bars);
        auto* part = new MMidiPartEvent(2.0, 2880.0);
        part->setDomain(ticks);
        ASSERT_TRUE(list->addEvent(part));
        for (double note : {480.0, 2400.0})
            ASSERT_TRUE(part->getListNode()->addEvent(new MMidiNote(note, 240.0, 60)));
        ASSERT_NEAR(MContext(MContext(root), track).getAbsoluteEnd(part), 7.0, 1e-9);
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        FUnknown* unknown = static_cast<CmObject*>(root);
        if (c.insert)
            ASSERT_EQ(edit->insertTime(unknown, c.from, c.to - c.from), kEditOk);
        else
            ASSERT_EQ(edit->deleteTime(unknown, c.from, c.to, true), kEditOk);
        ASSERT_EQ(edit->commit(unknown, c.insert ? u"Insert Time" : u"Delete Time"), kEditOk);
        std::vector<std::pair<double, double>> parts;
        int32_t notes = 0;
        for (int32_t i = 0; i < list->countEvents(); ++i) {
            MEvent* piece = list->eventAt(i);
            parts.emplace_back(piece->getStart(), piece->getLength());
            notes += piece->getListNode() ? piece->getListNode()->countEvents() : 0;
        }
        std::sort(parts.begin(), parts.end());
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_NEAR(parts[i].first, c.parts[i].first, 1e-9) << "part " << i;
            EXPECT_NEAR(parts[i].second, c.parts[i].second, 0.002) << "part " << i;
        }
        EXPECT_EQ(notes, c.notes);
        ASSERT_TRUE(p.history()->undo());
        ASSERT_EQ(list->countEvents(), 1);
        EXPECT_EQ(list->eventAt(0)->getStart(), 2.0);
        EXPECT_EQ(list->eventAt(0)->getLength(), 2880.0);
    }
}

// One bar of 3/4 inserted at bar 3 of a 4/4 song at 120 BPM (bar index 2, 4 s, tick 3840)
// leaves everything after it on its bar and beat, counted after the new bar, and everything
// before it where it was, in MIDI tracks counting in ticks, in seconds and in bars and in an
// automation lane counting in bars: parts two beats before the bar line, on it, a beat after it
// and later, a part across the bar line, which is cut there, and the notes in them. Positions
// are given as bars and parts of bars of the song, before and after the new bar; the lane
// holds its value across the new bar. Undo and redo take the whole project back and forth, and
// Delete Bars of the new bar brings every part, note and point back to its place.
TEST(MSignatureTrackEvent, ABarOfAnotherSignatureKeepsEveryPositionOnItsBarAndBeat)
{
    struct Span
    {
        double from;
        double to;
    };
    struct Placed
    {
        std::vector<Span> parts;
        std::vector<double> notes;
    };
    struct Part
    {
        Span span;
        std::vector<double> notes;
    };
    SignatureProject p;
    MRoot* root = p.root();
    const TTimeDomain ticks(root->getTempoTrack(), root->getSignatureTrack());
    const TTimeDomain bars(root->getTempoTrack(), root->getSignatureTrack(), kTimeBars);
    const TTimeDomain& seconds = TTimeDomain::secondsDomain();
    // A song position as the list counts it: bars and parts of bars in 4/4, with the new bar of
    // 3/4 at bar index 2 when it is in.
    const auto local = [&](const TTimeDomain& domain, double bar, bool inserted) {
        if (domain.getKind() == kTimeBars)
            return bar;
        const double tick = !inserted || bar <= 2.0 ? bar * 1920.0
                            : bar <= 3.0            ? 3840.0 + (bar - 2.0) * 1440.0
                                                    : 5280.0 + (bar - 3.0) * 1920.0;
        return domain.getKind() == kTimeTicks ? tick : tick / 960.0;
    };
    const std::vector<Part> parts = {{{1.0, 4.0}, {1.0, 2.0, 3.0}}, {{1.5, 1.75}, {1.5}},   {{2.0, 2.25}, {2.0}},
                                     {{2.25, 2.5}, {2.25}},          {{3.75, 4.0}, {3.75}}, {{6.0, 6.25}, {6.0}}};
    const Placed afterInsert{{{1.0, 2.0}, {1.5, 1.75}, {3.0, 3.25}, {3.0, 5.0}, {3.25, 3.5}, {4.75, 5.0}, {7.0, 7.25}},
                          {1.0, 1.5, 3.0, 3.0, 3.25, 4.0, 4.75, 7.0}};
    const Placed afterDelete{{{1.0, 2.0}, {1.5, 1.75}, {2.0, 2.25}, {2.0, 4.0}, {2.25, 2.5}, {3.75, 4.0}, {6.0, 6.25}},
                         {1.0, 1.5, 2.0, 2.0, 2.25, 3.0, 3.75, 6.0}};
    std::vector<MMidiTrackEvent*> tracks;
    for (const TTimeDomain* domain : {&ticks, &seconds, &bars}) {
        auto* track = new MMidiTrackEvent(ConstString("Keys"));
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        track->setRoot(root);
        track->getListNode()->setDomain(*domain);
        for (const Part& laid : parts) {
            const double start = local(*domain, laid.span.from, false);
            auto* part = new MMidiPartEvent(start, local(*domain, laid.span.to, false) - start);
            part->setDomain(*domain);
            ASSERT_TRUE(track->getListNode()->addEvent(part));
            for (double note : laid.notes)
                ASSERT_TRUE(part->getListNode()->addEvent(
                    new MMidiNote(local(*domain, note, false) - start, local(*domain, 0.125, false), 60)));
        }
        tracks.push_back(track);
    }
    MAutomationTrackEvent* lane = test::addLane(p.project.track, 7, {{1.5, 0.2f}, {2.25, 0.6f}, {3.75, 0.8f}});
    lane->getListNode()->setDomain(bars);

    const auto expectPlaced = [&](const Placed& expected, bool inserted) {
        for (MMidiTrackEvent* track : tracks) {
            const TTimeDomain& domain = track->getListNode()->getDomain();
            SCOPED_TRACE(domain.getKind());
            const double tolerance = domain.getKind() == kTimeTicks ? 0.002 : 1e-6;
            std::vector<Span> spans;
            std::vector<double> notes;
            MListNode* list = track->getListNode();
            for (int32_t i = 0; i < list->countEvents(); ++i) {
                MEvent* part = list->eventAt(i);
                spans.push_back({part->getStart(), part->getStart() + part->getLength()});
                for (int32_t j = 0; j < part->getListNode()->countEvents(); ++j)
                    notes.push_back(part->getStart() - part->getOffset() + part->getListNode()->eventAt(j)->getStart());
            }
            std::sort(spans.begin(), spans.end(),
                      [](const Span& x, const Span& y) { return std::tie(x.from, x.to) < std::tie(y.from, y.to); });
            std::sort(notes.begin(), notes.end());
            ASSERT_EQ(spans.size(), expected.parts.size());
            for (size_t i = 0; i < spans.size(); ++i) {
                EXPECT_NEAR(spans[i].from, local(domain, expected.parts[i].from, inserted), tolerance) << "part " << i;
                EXPECT_NEAR(spans[i].to, local(domain, expected.parts[i].to, inserted), tolerance) << "part " << i;
            }
            ASSERT_EQ(notes.size(), expected.notes.size());
            for (size_t i = 0; i < notes.size(); ++i)
                EXPECT_NEAR(notes[i], local(domain, expected.notes[i], inserted), tolerance) << "note " << i;
        }
    };
    const std::string original = p.stored();
    ASSERT_TRUE(p.signature()->processBars(3, 1, MSignatureTrackEvent::kInsertBars, 3, 4));
    expectPlaced(afterInsert, true);
    const float held = 0.2f + 0.4f * (0.5f / 0.75f);
    EXPECT_TRUE(test::hasPoints(lane,
                                {{1.5, 0.2f}, {2.0, held}, {3.0, held}, {3.25, 0.6f}, {4.75, 0.8f}}));
    const std::string done = p.stored();
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(p.stored(), original);
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(p.stored(), done);

    ASSERT_TRUE(p.signature()->processBars(3, 1, MSignatureTrackEvent::kDeleteBars, 3, 4));
    for (int64_t bar = 0; bar < 8; ++bar)
        EXPECT_DOUBLE_EQ(p.signature()->barToTicks(bar, 0, 0.0), double(bar) * 1920.0) << bar;
    expectPlaced(afterDelete, false);
    // The points that held the value across the new bar may stay; the lane's own points are back.
    const test::Points kept = test::pointsOf(lane);
    for (const auto& expected : test::Points{{1.5, 0.2f}, {2.25, 0.6f}, {3.75, 0.8f}})
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& point) {
            return std::fabs(point.first - expected.first) < 1e-9 && point.second == expected.second;
        })) << expected.first;
}

// Inserted bars move a listed tempo track's points by their ticks, as the musical content, though
// its points lie in a node counting in seconds: two bars at bar 3 before a change from 120 to 60
// BPM on bar 4 put the change from tick 5760 on tick 9600.
TEST(MSignatureTrackEvent, InsertedBarsMoveAListedTempoTrackByTheirTicks)
{
    SignatureProject p;
    MRoot* root = p.root();
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(5760.0, 60.0f, MTempoEvent::kJump)));
    tempo->updateSecondsCache();
    static_cast<MTrackEvent*>(tempo)->addRef();
    ASSERT_TRUE(root->getListNode()->addEvent(tempo));
    ASSERT_TRUE(p.signature()->processBars(3, 2, MSignatureTrackEvent::kInsertBars, 4, 4));
    std::vector<double> starts;
    for (const MTempoEvent* point : tempo->points())
        starts.push_back(point->getStart());
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[1], 9600.0, 0.002);
}

// Bars deleted again where they were inserted give every event of a track back its place, in
// seconds and in musical time, over a map whose tempo changes after the bars' start.
TEST(MSignatureTrackEvent, BarsInsertedAndDeletedAgainGiveBackThePlacesOfTheContent)
{
    const std::vector<double> seconds = {0.5, 3.0, 7.0, 12.0, 20.0};
    for (const bool musical : {false, true}) {
        for (int64_t userBar : {1, 2, 3, 4}) {
            for (int32_t count : {1, 2, 3}) {
                SCOPED_TRACE(userBar * 100 + count * 10 + int(musical));
                SignatureProject p;
                MRoot* root = p.root();
                MTempoTrackEvent* tempo = root->getTempoTrackEvent();
                ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(5760.0, 60.0f, MTempoEvent::kJump)));
                ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(9000.0, 140.0f, MTempoEvent::kJump)));
                tempo->updateSecondsCache();
                if (musical)
                    p.project.trackNode()->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
                for (double s : seconds)
                    p.project.trackNode()->addEvent(test::makeLeaf(musical ? tempo->secondsToTicks(s) : s));
                const std::vector<double> before = test::startsOf(p.project.trackNode());
                ASSERT_TRUE(p.signature()->processBars(userBar, count, MSignatureTrackEvent::kInsertBars, 4, 4));
                ASSERT_TRUE(p.signature()->processBars(userBar, count, MSignatureTrackEvent::kDeleteBars, 4, 4));
                const std::vector<double> after = test::startsOf(p.project.trackNode());
                ASSERT_EQ(after.size(), before.size());
                for (size_t i = 0; i < before.size(); ++i)
                    EXPECT_NEAR(after[i], before[i], musical ? 0.002 : 1e-6) << i;
            }
        }
    }
}

// Time inserted over a project whose tempo track is one of its listed tracks goes into the tempo
// map by the range's ticks at the tempo in force at its start: musical content moves by those
// ticks, content counting in seconds by the time they last once in, so that what played
// together after the insertion still does, whatever the map did within the range. Undo and
// redo take the project through both states.
TEST(PProjectEdit, InsertedTimeKeepsTheContentInSecondsWithTheBarsAfterIt)
{
    struct TempoPoint
    {
        double position;
        float bpm;
        int32_t type;
    };
    struct Case
    {
        const char* name;
        std::vector<TempoPoint> map;
        double position;
        double length;
    };
    const Case cases[] = {
        {"across a change", {{3840.0, 60.0f, MTempoEvent::kJump}}, 2.0, 4.0},
        {"before a change", {{9600.0, 75.0f, MTempoEvent::kJump}}, 1.0, 2.0},
        {"inside a ramp", {{7000.0, 83.0f, MTempoEvent::kRamp}}, 2.5, 3.0},
        {"across a ramp's end", {{3840.0, 100.0f, MTempoEvent::kJump}, {6000.0, 170.0f, MTempoEvent::kRamp}}, 5.0, 2.5},
        {"a steady tempo", {}, 2.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureProject p;
        MRoot* root = p.root();
        MTempoTrackEvent* tempo = root->getTempoTrackEvent();
        for (const TempoPoint& point : c.map)
            ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(point.position, point.bpm, point.type)));
        tempo->updateSecondsCache();
        static_cast<MTrackEvent*>(tempo)->addRef();
        ASSERT_TRUE(root->getListNode()->addEvent(tempo));
        // The musical track's events start where the linear track's do.
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        ASSERT_TRUE(root->getListNode()->addEvent(new MTrackEvent(content.get(), implementation.get())));
        content->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        const std::vector<double> seconds = {c.position + 0.5 * c.length, c.position + c.length + 1.0, 14.0};
        std::vector<double> ticks;
        for (double at : seconds) {
            ticks.push_back(tempo->secondsToTicks(at));
            ASSERT_TRUE(p.project.trackNode()->addEvent(test::makeLeaf(at)));
            ASSERT_TRUE(content->addEvent(test::makeLeaf(ticks.back())));
        }
        const double inserted = tempo->secondsToTicks(c.position + c.length) - tempo->secondsToTicks(c.position);
        // What undo and redo bring back: the events of both tracks and the tempo points.
        const auto state = [&] {
            std::vector<double> all = test::startsOf(content.get());
            for (double at : test::startsOf(p.project.trackNode()))
                all.push_back(at);
            for (const MTempoEvent* point : tempo->points()) {
                all.push_back(point->getStart());
                all.push_back(point->getTempo());
            }
            return all;
        };
        const std::vector<double> before = state();
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        FUnknown* unknown = static_cast<CmObject*>(root);
        ASSERT_EQ(edit->insertTime(unknown, c.position, c.length), kEditOk);
        ASSERT_EQ(edit->commit(unknown, u"Insert Time"), kEditOk);
        const std::vector<double> musical = test::startsOf(content.get());
        const std::vector<double> linear = test::startsOf(p.project.trackNode());
        ASSERT_EQ(musical.size(), ticks.size());
        ASSERT_EQ(linear.size(), ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(musical[i], ticks[i] + inserted, 0.001);
            EXPECT_NEAR(linear[i], tempo->ticksToSeconds(musical[i]), 1e-6);
        }
        const std::vector<double> after = state();
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(state(), before);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_EQ(state(), after);
    }
}

// With the tempo and signature tracks among the listed tracks, time inserted where the tempo
// changes within the range moves the later signatures by the bars of the ticks the musical
// content moves by: 8 s at 0 s before a change from 120 to 60 BPM at 4 s are 5760 ticks, three
// bars of 4/4, though the same ticks last only 6 s once in.
TEST(PProjectEdit, InsertedTimeMovesTheSignaturesWithTheMusicalContent)
{
    SignatureProject p({{4, 3, 4}});
    MRoot* root = p.root();
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(3840.0, 60.0f, MTempoEvent::kJump)));
    tempo->updateSecondsCache();
    for (MTrackEvent* global : {static_cast<MTrackEvent*>(tempo), static_cast<MTrackEvent*>(p.signature())}) {
        global->addRef();
        ASSERT_TRUE(root->getListNode()->addEvent(global));
    }
    ASSERT_NEAR(tempo->secondsToTicks(8.0), 5760.0, 0.001);
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* unknown = static_cast<CmObject*>(root);
    ASSERT_EQ(edit->insertTime(unknown, 0.0, 8.0), kEditOk);
    ASSERT_EQ(edit->commit(unknown, u"Insert Time"), kEditOk);
    EXPECT_EQ(sigsOf(*p.signature()), (std::vector<Sig>{{0, 4, 4}, {7, 3, 4}}));
    ASSERT_TRUE(p.history()->undo());
    EXPECT_EQ(sigsOf(*p.signature()), (std::vector<Sig>{{0, 4, 4}, {4, 3, 4}}));
    ASSERT_TRUE(p.history()->redo());
    EXPECT_EQ(sigsOf(*p.signature()), (std::vector<Sig>{{0, 4, 4}, {7, 3, 4}}));
}

TEST(MSignatureTrackEvent, ReplaceBarsTakesTheDifferenceFromTheOtherTracks)
{
    // Bars 4 and 5 end at 12 s; as 3/4 they end at 11 s.
    SignatureProject p({}, {14.0});
    expectUndoable(p, [&] { return p.signature()->processBars(5, 2, MSignatureTrackEvent::kReplaceBars, 3, 4); },
                   {{0, 4, 4}, {4, 3, 4}, {6, 4, 4}});
    EXPECT_DOUBLE_EQ(p.project.eventAt(0)->getStart(), 13.0);
}

TEST(MSignatureTrackEvent, ReinterpretBarsKeepsTheirTimeInSeconds)
{
    SignatureProject p({}, {20.0});
    MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
    const double endBefore = tempo->ticksToSeconds(p.signature()->barToTicks(4, 0, 0.0));
    const double afterBefore = tempo->ticksToSeconds(p.signature()->barToTicks(6, 0, 0.0));
    expectUndoable(p, [&] { return p.signature()->processBars(1, 4, MSignatureTrackEvent::kReinterpretBars, 3, 4); },
                   {{0, 3, 4}, {4, 4, 4}});
    EXPECT_FLOAT_EQ(tempo->getTempoAt(0.0), 90.0f);
    EXPECT_FLOAT_EQ(tempo->getTempoAt(6000.0), 120.0f);
    // Tempos are kept as single-precision seconds per beat.
    EXPECT_NEAR(tempo->ticksToSeconds(p.signature()->barToTicks(4, 0, 0.0)), endBefore, 1e-6);
    EXPECT_NEAR(tempo->ticksToSeconds(p.signature()->barToTicks(6, 0, 0.0)), afterBefore, 1e-6);
    EXPECT_DOUBLE_EQ(p.project.eventAt(0)->getStart(), 20.0);
    EXPECT_FALSE(p.signature()->processBars(1, 4, 9, 3, 4));
}

// The content of a track in musical time keeps its time in seconds through reinterpreted bars,
// and the track counts in musical time again: four bars of 4/4 at 120 BPM made 3/4 put an event
// at the old end of the bars (8 s) at their new end, tick 5760, and the events inside and after
// them where they played. So for a track of the track list, an automation track and the
// project's own marker track, which lives in no list. Undo and redo take them through both ways.
TEST(MSignatureTrackEvent, ReinterpretingBarsKeepsTheTimeOfMusicalContent)
{
    enum Kind
    {
        kListed,
        kAutomation,
        kOwnMarkers
    };
    for (const Kind kind : {kListed, kAutomation, kOwnMarkers}) {
        SCOPED_TRACE(kind);
        SignatureProject p;
        MRoot* root = p.root();
        const TTimeDomain musical(root->getTempoTrack(), root->getSignatureTrack());
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        MListNode* node = content.get();
        if (kind == kListed)
            ASSERT_TRUE(root->getListNode()->addEvent(new MTrackEvent(node, implementation.get())));
        else if (kind == kAutomation)
            ASSERT_TRUE(root->getListNode()->addEvent(new MAutomationTrackEvent(node, implementation.get())));
        else
            node = root->getMarkerTrackEvent()->getListNode();
        node->setDomain(musical);
        for (const double ticks : {960.0, 7680.0, 9600.0})
            ASSERT_TRUE(node->addEvent(test::makeLeaf(ticks)));
        const auto secondsOf = [&] {
            std::vector<double> seconds;
            for (const double ticks : test::startsOf(node))
                seconds.push_back(root->getTempoTrack()->ticksToSeconds(ticks));
            return seconds;
        };
        const std::vector<double> before = secondsOf();
        expectUndoable(
            p, [&] { return p.signature()->processBars(1, 4, MSignatureTrackEvent::kReinterpretBars, 3, 4); },
            {{0, 3, 4}, {4, 4, 4}});
        EXPECT_TRUE(node->getDomain().isSameUnit(musical));
        ASSERT_EQ(node->countEvents(), 3);
        EXPECT_NEAR(node->eventAt(1)->getStart(), 5760.0, 1e-3);
        const std::vector<double> after = secondsOf();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 1e-6) << i;
    }
}

// Reinterpreted bars, and the tempo point two bars on, keep their time in seconds with the old
// bars measured as the map counts them: a denominator of 0 gives bars of 1920 ticks, 5/7 bars
// of 5 x (1920 / 7) = 1370. Where the length stays, the tempo map stays as it was.
TEST(MSignatureTrackEvent, ReinterpretingMeasuresTheOldBarsAsTheMapCountsThem)
{
    struct Case
    {
        int16_t numerator;
        int16_t denominator;
        int32_t count;
        int32_t newNumerator;
        int32_t newDenominator;
        std::vector<double> positions;
    };
    const Case cases[] = {
        {3, 0, 1, 4, 4, {0.0, 3840.0}},
        {3, 0, 1, 3, 4, {0.0, 1440.0, 3360.0}},
        {5, 7, 1, 4, 4, {0.0, 1920.0, 3290.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " as " << c.newNumerator << "/"
                                        << c.newDenominator);
        SignatureProject p;
        p.signature()->signatures()[0]->putSignature(c.numerator, c.denominator);
        MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
        const double later = p.signature()->barToTicks(2, 0, 0.0);
        ASSERT_TRUE(tempo->getListNode()->addEvent(new MTempoEvent(later, 60.0f, MTempoEvent::kJump)));
        tempo->updateSecondsCache();
        const double endBefore = tempo->ticksToSeconds(p.signature()->barToTicks(c.count, 0, 0.0));
        const double laterBefore = tempo->ticksToSeconds(later);
        ASSERT_TRUE(p.signature()->processBars(1, c.count, MSignatureTrackEvent::kReinterpretBars, c.newNumerator,
                                               c.newDenominator));
        std::vector<double> positions;
        for (const MTempoEvent* point : tempo->points())
            positions.push_back(point->getStart());
        EXPECT_EQ(positions, c.positions);
        EXPECT_NEAR(tempo->ticksToSeconds(p.signature()->barToTicks(c.count, 0, 0.0)), endBefore, 1e-6);
        EXPECT_EQ(tempo->points().back()->getStart(), p.signature()->barToTicks(2, 0, 0.0));
        EXPECT_NEAR(tempo->ticksToSeconds(tempo->points().back()->getStart()), laterBefore, 1e-6);
        EXPECT_FLOAT_EQ(tempo->points().back()->getTempo(), 60.0f);
    }
}

// The tempo map exactly: each point's position, seconds per beat and type.
std::vector<std::tuple<double, float, int32_t>> pointsOf(MTempoTrackEvent* tempo)
{
    std::vector<std::tuple<double, float, int32_t>> points;
    for (const MTempoEvent* point : tempo->points())
        points.emplace_back(point->getStart(), point->getSecondsPerBeat(), point->getTempoType());
    return points;
}

// The seconds of each kept position's old place.
std::vector<double> secondsAt(MTempoTrackEvent* tempo, const std::vector<std::pair<double, double>>& kept)
{
    std::vector<double> seconds;
    for (const auto& [old, now] : kept)
        seconds.push_back(tempo->ticksToSeconds(old));
    return seconds;
}

// Bars made 3/4 keep the time of every position before them, at their ends and after them,
// also where a ramp ends before them, at a bar start or at their end, or runs across a bar
// start or their end, and a bar without other points inside keeps its time in seconds, also
// at a tempo below 1 BPM (stored as its seconds per beat). Undo and redo give back the map as
// it was and as it was made.
TEST(MSignatureTrackEvent, ReinterpretingKeepsTheTimeBeforeAtTheEndsOfAndAfterTheBars)
{
    struct TempoPoint
    {
        double position;
        float secondsPerBeat;
        int32_t type;
    };
    struct Case
    {
        const char* name;
        std::vector<TempoPoint> points;
        // Positions before and after whose time in seconds stays the same.
        std::vector<std::pair<double, double>> kept;
        int32_t bars = 1;
        // Signature events besides the 4/4 at bar 0.
        std::vector<Sig> signatures = {};
    };
    const Case cases[] = {
        {"a ramp ending before the bar",
         {{960.0, 1.0f, MTempoEvent::kRamp}},
         {{480.0, 480.0}, {960.0, 960.0}, {1440.0, 1440.0}, {1920.0, 1920.0}, {3840.0, 3360.0}}},
        {"a ramp ending at the bar's start",
         {{1920.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {5760.0, 5280.0}}},
        {"a ramp from the first point to the bar's end",
         {{3840.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {5760.0, 5280.0}}},
        {"a jump inside a ramp across the bar's start",
         {{960.0, 60.0f / 90.0f, MTempoEvent::kJump}, {3840.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1440.0, 1440.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {5760.0, 5280.0}}},
        {"a jump inside the bar",
         {{2880.0, 60.0f / 90.0f, MTempoEvent::kJump}},
         {{1920.0, 1920.0}, {2880.0, 2640.0}, {3840.0, 3360.0}, {5760.0, 5280.0}}},
        {"a ramp ending inside the bar",
         {{2880.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {2880.0, 2640.0}, {3840.0, 3360.0}, {5760.0, 5280.0}}},
        {"a tempo below 1 BPM in the bar",
         {{1920.0, 120.0f, MTempoEvent::kJump}},
         {{1920.0, 1920.0}, {3840.0, 3360.0}}},
        {"a ramp across the bar's end",
         {{7680.0, 1.0f, MTempoEvent::kRamp}},
         {{1920.0, 1920.0}, {3840.0, 3360.0}, {5760.0, 5280.0}, {7680.0, 7200.0}, {9600.0, 9120.0}}},
        {"a ramp across two bars' starts and their end",
         {{7680.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {5760.0, 4800.0}, {7680.0, 6720.0}},
         2},
        {"ramps ending at a start between bars of other lengths and across their end",
         {{3840.0, 1.0f, MTempoEvent::kRamp}, {7680.0, 0.5f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {6240.0, 4800.0}, {7680.0, 6240.0}, {9600.0, 8160.0}},
         2,
         {{2, 5, 4}, {3, 4, 4}}},
        // A 4/4 and a 2/4 bar made 3/4 keep their total length, but each bar its own time.
        {"bars of other lengths whose total stays",
         {},
         {{1920.0, 1920.0}, {3840.0, 3360.0}, {4800.0, 4800.0}, {6720.0, 6720.0}},
         2,
         {{2, 2, 4}, {3, 4, 4}}},
        {"a ramp across bars of other lengths whose total stays",
         {{7680.0, 1.0f, MTempoEvent::kRamp}},
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3360.0}, {4800.0, 4800.0}, {7680.0, 7680.0}},
         2,
         {{2, 2, 4}, {3, 4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureProject p(c.signatures);
        MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
        for (const TempoPoint& point : c.points) {
            auto* made = new MTempoEvent(point.position, 120.0f, point.type);
            made->setSecondsPerBeat(point.secondsPerBeat);
            ASSERT_TRUE(tempo->getListNode()->addEvent(made));
        }
        tempo->updateSecondsCache();
        const auto map = [tempo] { return pointsOf(tempo); };
        const std::vector<double> before = secondsAt(tempo, c.kept);
        const float tempoBefore = tempo->getTempoAt(1440.0);
        const std::string stored = p.stored();
        const auto mapBefore = map();
        ASSERT_TRUE(p.signature()->processBars(2, c.bars, MSignatureTrackEvent::kReinterpretBars, 3, 4));
        const auto mapMade = map();
        const std::string done = p.stored();
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(p.stored(), stored);
        EXPECT_EQ(map(), mapBefore);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_EQ(p.stored(), done);
        EXPECT_EQ(map(), mapMade);
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_NEAR(tempo->ticksToSeconds(c.kept[i].second), before[i], 1e-6) << "at " << c.kept[i].first;
        EXPECT_NEAR(tempo->getTempoAt(1440.0), tempoBefore, 1e-4);
    }
}

// Bars reinterpreted a second time find the jumps the first run put in just after a ramp's
// end and just after the bars' end; those go on and take the new tempo, with no second point
// beside them.
TEST(MSignatureTrackEvent, ReinterpretingTwiceKeepsTheTimeAndAddsNoSecondJump)
{
    struct Case
    {
        const char* name;
        double rampEnd;
        int32_t numerator;
        // Positions before the first run and after the second whose time in seconds stays the same.
        std::vector<std::pair<double, double>> kept;
    };
    const Case cases[] = {
        {"a ramp ending at the bar's start, back to 4/4",
         1920.0,
         4,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3840.0}, {5760.0, 5760.0}, {7680.0, 7680.0}}},
        {"a ramp ending at the bar's start, then 5/4",
         1920.0,
         5,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 4320.0}, {5760.0, 6240.0}, {7680.0, 8160.0}}},
        {"a ramp to the bar's end, back to 4/4",
         3840.0,
         4,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3840.0}, {5760.0, 5760.0}, {7680.0, 7680.0}}},
        {"a ramp to the bar's end, then 5/4",
         3840.0,
         5,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 4320.0}, {5760.0, 6240.0}, {7680.0, 8160.0}}},
        // A point just after the bar's start or end, where a ramp's end has its jump, goes on
        // in that jump's place.
        {"a ramp ending just after the bar's start, then 5/4",
         1920.0 + MTempoTrackEvent::kPointTolerance,
         5,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 4320.0}, {5760.0, 6240.0}, {7680.0, 8160.0}}},
        {"a ramp ending just after the bar's end, back to 4/4",
         3840.0 + MTempoTrackEvent::kPointTolerance,
         4,
         {{960.0, 960.0}, {1920.0, 1920.0}, {3840.0, 3840.0}, {5760.0, 5760.0}, {7680.0, 7680.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignatureProject p;
        MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
        auto* ramp = new MTempoEvent(c.rampEnd, 120.0f, MTempoEvent::kRamp);
        ramp->setSecondsPerBeat(1.0f);
        ASSERT_TRUE(tempo->getListNode()->addEvent(ramp));
        tempo->updateSecondsCache();
        const auto map = [tempo] { return pointsOf(tempo); };
        const std::vector<double> before = secondsAt(tempo, c.kept);
        ASSERT_TRUE(p.signature()->processBars(2, 1, MSignatureTrackEvent::kReinterpretBars, 3, 4));
        const std::string once = p.stored();
        const auto mapOnce = map();
        ASSERT_TRUE(p.signature()->processBars(2, 1, MSignatureTrackEvent::kReinterpretBars, c.numerator, 4));
        const std::string twice = p.stored();
        const auto mapTwice = map();
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(p.stored(), once);
        EXPECT_EQ(map(), mapOnce);
        ASSERT_TRUE(p.history()->redo());
        EXPECT_EQ(p.stored(), twice);
        EXPECT_EQ(map(), mapTwice);
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_NEAR(tempo->ticksToSeconds(c.kept[i].second), before[i], 1e-6) << "at " << c.kept[i].first;
        const std::vector<MTempoEvent*> points = tempo->points();
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_GT(points[i]->getStart() - points[i - 1]->getStart(), MTempoTrackEvent::kPointTolerance / 2.0)
                << "at " << points[i]->getStart();
    }
}

// Where the bar's time would need a tempo beyond those a point holds, the point gets the
// nearest it holds: the slowest below 3600 seconds per beat, or the largest tempo.
TEST(MSignatureTrackEvent, ReinterpretingKeepsTheTempoWithinWhatAPointHolds)
{
    struct Case
    {
        int16_t numerator;
        int16_t denominator;
        float secondsPerBeat;
        int32_t newNumerator;
        int32_t newDenominator;
        float scaled;
    };
    const Case cases[] = {
        {4, 4, 60.0f, 1, 64, std::nextafter(3600.0f, 0.0f)},
        {1, 64, MTempoEvent::kMinSecondsPerBeat, 4, 4, MTempoEvent::kMinSecondsPerBeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " as " << c.newNumerator << "/"
                                        << c.newDenominator);
        SignatureProject p;
        p.signature()->signatures()[0]->putSignature(c.numerator, c.denominator);
        MTempoTrackEvent* tempo = p.root()->getTempoTrackEvent();
        tempo->points()[0]->setSecondsPerBeat(c.secondsPerBeat);
        tempo->getTempoNode()->childChanged(tempo->points()[0], true);
        tempo->updateSecondsCache();
        ASSERT_TRUE(p.signature()->processBars(1, 1, MSignatureTrackEvent::kReinterpretBars, c.newNumerator,
                                               c.newDenominator));
        EXPECT_EQ(tempo->points()[0]->getSecondsPerBeat(), c.scaled);
        for (const MTempoEvent* point : tempo->points())
            EXPECT_TRUE(MTempoEvent::isUsableSecondsPerBeat(point->getSecondsPerBeat())) << "at " << point->getStart();
    }
}

// A signature whose bars or beats would have no length once kept in 16 bits, or whose bar in
// ticks would not fit, is refused by the bar operations and by the event's own setter, so
// that bars can still be counted afterwards.
TEST(MSignatureTrackEvent, SignaturesWithoutALengthAreRefusedWhereCallersSetThem)
{
    const std::pair<int32_t, int32_t> refused[] = {{65536, 4}, {0x8000, 4}, {2236963, 4}, {0, 4}, {-4, 4},
                                                  {4, 65536}, {4, 1921},  {4, 0},       {4, -4}};
    for (const auto& [numerator, denominator] : refused) {
        SCOPED_TRACE(testing::Message() << numerator << "/" << denominator);
        SignatureProject p({{4, 3, 4}});
        const std::string before = p.stored();
        for (const int32_t mode : {MSignatureTrackEvent::kInsertBars, MSignatureTrackEvent::kReplaceBars,
                                   MSignatureTrackEvent::kReinterpretBars})
            EXPECT_FALSE(p.signature()->processBars(1, 1, mode, numerator, denominator)) << mode;
        MTimeSignatureEvent* event = p.signature()->signatures()[1];
        IPtr<MContext> ctx = IPtr<MContext>::adopt(new MContext(p.context()));
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        ASSERT_EQ(edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
        EXPECT_EQ(event->setSignature(nullptr, numerator, denominator, nullptr), kEditInvalidArgument);
        EXPECT_EQ(event->setSignature(static_cast<CmObject*>(ctx.get()), numerator, denominator,
                                      static_cast<CmObject*>(edit.get())),
                  kEditInvalidArgument);
        EXPECT_EQ(p.stored(), before);
        BarInfo info;
        ASSERT_TRUE(p.signature()->barInfo(0.0, info));
        EXPECT_EQ(info.barEnd, 1920);
        ASSERT_TRUE(p.signature()->barInfo(4.0 * 1920.0 + 1440.0, info));
        EXPECT_EQ(info.barIndex, 5);
        // The same edit with a usable signature goes through.
        EXPECT_EQ(event->setSignature(static_cast<CmObject*>(ctx.get()), 5, 8, static_cast<CmObject*>(edit.get())),
                  kEditOk);
        EXPECT_EQ(event->getDenominator(), 8);
    }
}

TEST(MSignatureTrackEditMethods, CopyingStartsWithTheSignatureInForce)
{
    SignatureProject p({{2, 3, 4}, {9, 4, 4}});
    const MContext ctx = p.context();
    const double start = p.seconds(p.signature()->barToTicks(4, 0, 0.0));
    const double end = p.seconds(p.signature()->barToTicks(6, 0, 0.0));
    IPtr<MTransferTrack> copy =
        IPtr<MTransferTrack>::adopt(MSignatureTrackEditMethods::instance().copyRange(ctx, start, end - start, 0, 0, nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->countEvents(), 1);
    auto* first = static_cast<MTimeSignatureEvent*>(copy->firstEvent());
    EXPECT_EQ(first->getBar(), 0);
    EXPECT_EQ(first->getNumerator(), 3);
    EXPECT_TRUE(first->hasFlag(MEvent::kPositionLocked));
}

// Copies the source's signatures from the one tick to the other; null where the copy fails.
IPtr<MTransferTrack> copyOf(const SignatureProject& source, double fromTicks, double toTicks)
{
    const double from = source.seconds(fromTicks);
    return IPtr<MTransferTrack>::adopt(MSignatureTrackEditMethods::instance().copyRange(
        source.context(), from, source.seconds(toTicks) - from, 0, 0, nullptr));
}

// The range of the project's bars from the first up to the end bar, in the context given.
MRangeTriple barRange(const SignatureProject& p, const MContext& ctx, int64_t first, int64_t end)
{
    return MRangeTriple::fromSeconds(&ctx, p.seconds(p.signature()->barToTicks(first, 0, 0.0)),
                                     p.seconds(p.signature()->barToTicks(end, 0, 0.0)));
}

// Copies the source's bars up to the tick, pastes them in place of the target's bars from the
// first to the end bar as one undoable step and checks the signatures then.
void expectPastedInPlace(const SignatureProject& source, double ticks, SignatureProject& p, int64_t first,
                         int64_t end, const std::vector<Sig>& after)
{
    IPtr<MTransferTrack> copy = copyOf(source, 0.0, ticks);
    ASSERT_TRUE(copy);
    const MContext ctx = p.context();
    const MRangeTriple range = barRange(p, ctx, first, end);
    expectUndoable(p, [&] {
        MCommandPreparer preparer(p.root());
        EXPECT_TRUE(MSignatureTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
        return preparer.commit(u"Paste");
    }, after);
}

TEST(MSignatureTrackEditMethods, PastingShorterBarsInPlaceAddsARemainderBar)
{
    SignatureProject source;
    source.signature()->signatures()[0]->putSignature(3, 4);
    SignatureProject p({{10, 5, 4}});
    expectPastedInPlace(source, 2880.0, p, 2, 4, {{0, 4, 4}, {2, 3, 4}, {4, 2, 4}, {5, 4, 4}, {11, 5, 4}});
}

// A copied signature that lands on a bar where the target keeps one replaces it: a paste that
// covers less than a bar, and a copy whose rounded bars reach beyond the bars it replaces,
// leave one signature per bar.
TEST(MSignatureTrackEditMethods, APastedSignatureReplacesTheOneAtItsBar)
{
    struct Case
    {
        const char* what;
        std::vector<Sig> source;
        double copyFrom, copyTo; // bars
        std::vector<Sig> target;
        double pasteFrom, pasteTo; // bars
        std::vector<Sig> after;
    };
    const Case cases[] = {
        {"less than a bar", {{1, 3, 4}}, 1.0, 1.25, {{1, 5, 8}}, 1.0, 1.5, {{0, 4, 4}, {1, 3, 4}}},
        {"beyond the replaced bars", {{2, 3, 4}}, 0.0, 1.5, {{2, 5, 8}}, 0.0, 1.25,
         {{0, 4, 4}, {1, 4, 4}, {2, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignatureProject source(c.source);
        SignatureProject p(c.target);
        IPtr<MTransferTrack> copy = copyOf(source, c.copyFrom * 1920.0, c.copyTo * 1920.0);
        ASSERT_TRUE(copy);
        const MContext ctx = p.context();
        const MRangeTriple range =
            MRangeTriple::fromSeconds(&ctx, p.seconds(c.pasteFrom * 1920.0), p.seconds(c.pasteTo * 1920.0));
        expectUndoable(p, [&] {
            MCommandPreparer preparer(p.root());
            EXPECT_TRUE(MSignatureTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
            return preparer.commit(u"Paste");
        }, c.after);
    }
}

// Pasted with inserted time, the copied bars come in at the paste position with their own
// signatures; the bars before keep theirs and every bar after has the one it had before the
// paste, as many bars later as were pasted.
TEST(MSignatureTrackEditMethods, APasteThatInsertsTimeKeepsTheSignaturesAroundThePastedBars)
{
    struct Case
    {
        const char* what;
        std::vector<Sig> source;
        int64_t copyFrom, copyTo; // bars
        std::vector<Sig> target;
        int64_t at;
    };
    const Case cases[] = {
        {"another signature inside one", {{2, 5, 8}}, 2, 4, {{6, 3, 4}}, 3},
        {"another signature where one starts", {{2, 5, 8}}, 2, 4, {{6, 3, 4}}, 6},
        {"another signature at the start", {{2, 5, 8}}, 2, 4, {{6, 3, 4}}, 0},
        {"the signature in force", {{2, 3, 4}}, 2, 4, {{1, 3, 4}, {6, 7, 8}}, 3},
        {"two signatures inside one", {{2, 5, 8}, {3, 6, 8}}, 2, 5, {{4, 3, 4}}, 2},
        {"bars that end on another signature", {{1, 2, 4}, {3, 7, 8}}, 1, 3, {{5, 3, 4}}, 8},
    };
    constexpr int64_t kBars = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignatureProject source(c.source);
        IPtr<MTransferTrack> copy = copyOf(source, source.signature()->barToTicks(c.copyFrom, 0, 0.0),
                                           source.signature()->barToTicks(c.copyTo, 0, 0.0));
        ASSERT_TRUE(copy);

        SignatureProject p(c.target);
        const int64_t n = c.copyTo - c.copyFrom;
        const auto copied = barSignaturesOf(sigsOf(*source.signature()), kBars);
        const auto before = barSignaturesOf(sigsOf(*p.signature()), kBars);
        const MContext ctx = p.context();
        const MRangeTriple range = barRange(p, ctx, c.at, c.at + n);
        const std::string stored = p.stored();
        MCommandPreparer preparer(p.root());
        ASSERT_TRUE(MSignatureTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range,
                                                                     MEditMethods::kPasteInsertTime, 0, nullptr));
        ASSERT_TRUE(preparer.commit(u"Paste"));
        const auto after = barSignaturesOf(sigsOf(*p.signature()), kBars);
        for (int64_t bar = 0; bar < kBars; ++bar) {
            const auto expected = bar < c.at       ? before[size_t(bar)]
                                  : bar < c.at + n ? copied[size_t(bar - c.at + c.copyFrom)]
                                                   : before[size_t(bar - n)];
            EXPECT_EQ(after[size_t(bar)], expected) << "bar " << bar;
        }
        const std::vector<Sig> list = sigsOf(*p.signature());
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1].bar, list[i].bar) << "one signature per bar";
        ASSERT_TRUE(p.history()->undo());
        EXPECT_EQ(p.stored(), stored);
    }
}

// A damaged document's signature without a length of its own (a denominator of 0) counts its
// bars as whole notes when pasted bars replace them: the paste ends.
TEST(MSignatureTrackEditMethods, PastingOverBarsOfASignatureWithoutLengthEnds)
{
    SignatureProject source;
    SignatureProject p({{2, 4, 0}});
    expectPastedInPlace(source, 1920.0, p, 3, 4, {{0, 4, 4}, {2, 4, 0}, {3, 4, 4}, {4, 4, 0}});
}

// Six bars of coprime large denominators measure 143793395688635854/45236979375996336757 whole
// notes, a denominator beyond 64 bits, and the bars after them complete all but the last to
// whole notes: six pasted 4/4 bars still replace exactly as much music, ending in bar 11,
// whose leftover 1/1907 stays as a bar of its own, and the signature after it moves back by
// as many bars as the paste saves.
TEST(MSignatureTrackEditMethods, PastingOverBarsOfCoprimeLargeDenominatorsMeasuresExactly)
{
    const int32_t primes[] = {1873, 1877, 1879, 1889, 1901, 1907};
    std::vector<Sig> bars;
    for (int64_t bar = 1; bar < 6; ++bar)
        bars.push_back({bar, 1, primes[bar]});
    for (int64_t bar = 6; bar < 11; ++bar)
        bars.push_back({bar, primes[bar - 6] - 1, primes[bar - 6]});
    bars.push_back({11, 4, 4});
    bars.push_back({30, 3, 4});
    SignatureProject source;
    SignatureProject p(bars);
    p.signature()->signatures()[0]->putSignature(1, int16_t(primes[0]));
    expectPastedInPlace(source, 6.0 * 1920.0, p, 0, 6, {{0, 4, 4}, {6, 1, 1907}, {7, 4, 4}, {25, 3, 4}});
}

// A paste over bars of coprime large denominators is refused and changes nothing when a
// length has no exact fraction (thirteen denominators measure beyond 128 bits), or when the
// music left beyond the pasted length (six reciprocals, a denominator beyond 64 bits) fits no
// signature.
TEST(MSignatureTrackEditMethods, PastingOverBarsOfLengthsNoSignatureHoldsIsRefused)
{
    const int32_t primes[] = {1913, 1907, 1901, 1889, 1879, 1877, 1873, 1871, 1867, 1861, 1847, 1831, 1823};
    struct Case
    {
        const char* what;
        size_t firstPrime;
        size_t bars; // of reciprocal lengths from bar 0, then 4/4
        int64_t copiedBars;
    };
    const Case cases[] = {{"no exact fraction", 0, 13, 1}, {"leftover", 1, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Sig> more;
        for (size_t bar = 1; bar < c.bars; ++bar)
            more.push_back({int64_t(bar), 1, primes[c.firstPrime + bar]});
        more.push_back({int64_t(c.bars), 4, 4});
        SignatureProject source;
        SignatureProject p(more);
        p.signature()->signatures()[0]->putSignature(1, int16_t(primes[c.firstPrime]));
        IPtr<MTransferTrack> copy = copyOf(source, 0.0, double(c.copiedBars) * 1920.0);
        ASSERT_TRUE(copy);
        const MContext ctx = p.context();
        const MRangeTriple range = barRange(p, ctx, 0, int64_t(c.bars));
        const std::string before = p.stored();
        MCommandPreparer preparer(p.root());
        EXPECT_FALSE(MSignatureTrackEditMethods::instance().pasteRange(preparer, ctx, copy.get(), range, 0, 0, nullptr));
        EXPECT_TRUE(preparer.isEmpty());
        EXPECT_EQ(p.stored(), before);
    }
}

TEST(MSignatureTrackEditMethods, ErasingNeverRemovesTheFirstSignature)
{
    SignatureProject p({{2, 3, 4}, {9, 4, 4}});
    const MContext ctx = p.context();
    MCommandPreparer preparer(p.root());
    const double end = p.seconds(p.signature()->barToTicks(5, 0, 0.0));
    EXPECT_TRUE(MSignatureTrackEditMethods::instance().deleteRange(preparer, ctx, 0.0, end, true, nullptr, false));
    EXPECT_TRUE(MSignatureTrackEditMethods::instance().deleteRange(preparer, ctx, 0.0, end, false, nullptr, false));
    ASSERT_TRUE(preparer.commit(u"Erase"));
    EXPECT_EQ(sigsOf(*p.signature()), (std::vector<Sig>{{0, 4, 4}, {9, 4, 4}}));
}

} // namespace
} // namespace vorn
