// Tests of the MIDI events' own record: a note keeps pitch, velocities, channel, offsets and
// release length in both stored forms and through the project's binary record; a MIDI part keeps
// its offset, layering, transpose and velocity shift; older class versions read their own fields;
// damaged records are refused.
#include "midi/mmidievents.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "gui/app/uapplication.h"
#include "midi/mmidichannelevents.h"
#include "storage/tests/objectarchivetesting.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks what MIDI notes and parts keep when they are written and read again, as archive bytes and
// as an FAttributes set. Helpers build events with telling values, archived() turns them into
// bytes, readBack() makes new objects from those, and the results are compared field by field.
// Older and damaged records are made by cutting and patching the bytes of a current one, so these
// tests depend on the exact byte layout and must change with it. The project tests nest notes in a
// part, the part in a track and the track in an MRoot.
constexpr uint32_t kIdSaved = eventAttributeId("Tst1");

// A note of every field, each set to a value that is not its default.
IPtr<MMidiNote> fullNote()
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(67, 91));
    note->setStart(1.25);
    note->setLength(0.75);
    note->setChannel(9);
    note->setData3(33);
    note->setTail(2.5);
    // kSelected is set although it is not stored: the record test finds only kMuted and
    // kMidiEventFlag in the saved flags, which shows that the mask is applied when writing.
    note->setFlags(note->getFlags() | MEvent::kMuted | MEvent::kSelected);
    note->setIntAttribute(kIdSaved, -7);
    return note;
}

void expectSameNote(const MMidiNote& read, const MMidiNote& written)
{
    EXPECT_EQ(read.getStart(), written.getStart());
    EXPECT_EQ(read.getLength(), written.getLength());
    EXPECT_EQ(read.getPitch(), written.getPitch());
    EXPECT_EQ(read.getVelocity(), written.getVelocity());
    EXPECT_EQ(read.getReleaseVelocity(), written.getReleaseVelocity());
    EXPECT_EQ(read.getChannel(), written.getChannel());
    EXPECT_EQ(read.getTail(), written.getTail());
    EXPECT_EQ(read.getInitialStartOffset(), written.getInitialStartOffset());
    EXPECT_EQ(read.getInitialLengthOffset(), written.getInitialLengthOffset());
    // Only the written side is masked, so a flag outside the saved mask that turned up on the read
    // note would fail here.
    EXPECT_EQ(read.getFlags(), written.getFlags() & written.getSavedFlagsMask());
}

// Where a note's data begins in its archive bytes as the root object: after its class entry
// (name, version) and the size field.
size_t noteDataAt(const std::vector<uint8_t>& bytes, size_t& versionAt)
{
    const char name[] = "MMidiNote";
    // sizeof name counts the closing zero, so the search matches the whole stored name and not the
    // beginning of a longer one, and versionAt lands just behind that zero.
    auto it = std::search(bytes.begin(), bytes.end(), name, name + sizeof name);
    versionAt = size_t(it - bytes.begin()) + sizeof name;
    // Two bytes of version and four of size lie between the name and the data.
    return versionAt + 2 + 4;
}

TEST(MMidiNote, ANewNoteHasTheDefaultsOfItsKind)
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    EXPECT_EQ(note->getStatus(), 0x90);
    EXPECT_EQ(note->getPitch(), 60);
    EXPECT_EQ(note->getVelocity(), 100);
    EXPECT_EQ(note->getReleaseVelocity(), 64);
    // This constructor takes pitch and velocity only; the start stays at -1.0 until the note is
    // placed.
    EXPECT_EQ(note->getStart(), -1.0);
    EXPECT_EQ(note->getLength(), 0.0);
    EXPECT_EQ(note->getTail(), 0.0);
    EXPECT_TRUE(note->hasFlag(MMidiEvent::kMidiEventFlag));
    EXPECT_TRUE(note->isTypeOf("MMidiEvent", true));
    EXPECT_TRUE(note->isKind("MIDI"));
    EXPECT_FALSE(note->isPointEvent());
    // A note takes no offset into its content: the call has no effect and the offset stays 0,
    // unlike that of a part.
    note->setOffset(3.0);
    EXPECT_EQ(note->getOffset(), 0.0);
}

TEST(MMidiNote, AChannelOutsideZeroToFifteenIsIgnored)
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    note->setChannel(15);
    EXPECT_EQ(note->getChannel(), 15);
    // Starting from 15 tells ignoring apart from other treatments: masking to four bits would turn
    // 16 into 0, and clamping would turn -1 into 0.
    for (int32_t bad : {16, -1, 255}) {
        note->setChannel(bad);
        EXPECT_EQ(note->getChannel(), 15) << bad;
    }
}

TEST(MMidiNote, TheBinaryRecordKeepsEveryFieldAndLeavesNoReleaseEntryBehind)
{
    IPtr<MMidiNote> note = fullNote();
    const std::vector<uint8_t> bytes = archived(note.get());
    // The tail travels in the attribute list, which is why a record without that list reads back a
    // tail of 0. The entry made for it must stay neither on the note that was written nor, below,
    // on the one that was read.
    EXPECT_FALSE(note->hasAttribute(MMidiNote::kIdReleaseLength));
    IPtr<MMidiNote> read = readBack<MMidiNote, MEvent>(bytes, "MMidiNote");
    ASSERT_TRUE(read);
    expectSameNote(*read, *note);
    EXPECT_FALSE(read->hasAttribute(MMidiNote::kIdReleaseLength));
    int64_t value = 0;
    EXPECT_TRUE(read->getIntAttribute(kIdSaved, value));
    EXPECT_EQ(value, -7);
}

TEST(MMidiNote, TheRecordIsTheMidiEventsFieldsThenTheNotesOwn)
{
    IPtr<MMidiNote> note = fullNote();
    const std::vector<uint8_t> bytes = archived(note.get());
    size_t versionAt = 0;
    const size_t at = noteDataAt(bytes, versionAt);
    // The fixed front of the data is 13 bytes: start (8), channel, pitch and velocity (1 each),
    // flags (2). The check keeps the reads below inside the buffer.
    ASSERT_LT(at + 13, bytes.size());
    double start = 0.0;
    std::memcpy(&start, bytes.data() + at, 8);
    EXPECT_EQ(start, 1.25);
    EXPECT_EQ(bytes[at + 8], 9);
    EXPECT_EQ(bytes[at + 9], 67);
    EXPECT_EQ(bytes[at + 10], 91);
    uint16_t flags = 0;
    std::memcpy(&flags, bytes.data() + at + 11, 2);
    // The whole value is compared, so kSelected, which fullNote() sets, must be absent.
    EXPECT_EQ(flags, MEvent::kMuted | MMidiEvent::kMidiEventFlag);
    // The last 25 bytes: length, the two offsets, data3.
    double length = 0.0;
    // Counted from the end because the attribute list between the flags and these fields varies in
    // length. The length is at size - 25, the offsets at size - 17 and size - 9, and data3 is the
    // last byte.
    std::memcpy(&length, bytes.data() + bytes.size() - 25, 8);
    EXPECT_EQ(length, 0.75);
    EXPECT_EQ(bytes.back(), 33);
}

// The note's record rewritten as one of older class versions: version 0 of the note has no
// data3, version 1 of the MIDI event no attribute list, version 0 no flags either.
std::vector<uint8_t> asVersions(const std::vector<uint8_t>& current, int16_t eventVersion, int16_t noteVersion)
{
    size_t noteVersionAt = 0;
    const size_t at = noteDataAt(current, noteVersionAt);
    const char base[] = "MMidiEvent";
    const size_t eventVersionAt =
        size_t(std::search(current.begin(), current.end(), base, base + sizeof base) - current.begin()) + sizeof base;
    // Start, channel, pitch and velocity, 11 bytes, are in every version. Everything up to there
    // keeps its place, so version and size offsets found in the current bytes also fit the new
    // ones.
    std::vector<uint8_t> out(current.begin(), current.begin() + std::ptrdiff_t(at + 11));
    if (eventVersion >= 1)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(at + 11), current.begin() + std::ptrdiff_t(at + 13));
    // The attribute list is whatever lies between the 13 fixed bytes and the last 25.
    if (eventVersion >= 2)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(at + 13), current.end() - 25);
    // Note version 0 loses just the final byte, data3; the length and the two offsets stay.
    out.insert(out.end(), current.end() - 25, current.end() - (noteVersion >= 1 ? 0 : 1));
    std::memcpy(out.data() + eventVersionAt, &eventVersion, 2);
    std::memcpy(out.data() + noteVersionAt, &noteVersion, 2);
    // The size field counts the bytes behind itself and has to match the shortened data. For
    // versions 0/0 that is 11 + 24 = 35 bytes.
    const int32_t size = int32_t(out.size() - at);
    std::memcpy(out.data() + noteVersionAt + 2, &size, 4);
    return out;
}

TEST(MMidiNote, OlderClassVersionsAreReadWithTheirOwnFields)
{
    IPtr<MMidiNote> note = fullNote();
    const std::vector<uint8_t> current = archived(note.get());
    struct Case
    {
        int16_t eventVersion, noteVersion;
        bool flags, attributes, data3;
    };
    // The two versions vary independently: 2/0 lacks only data3, 1/1 only the attribute list, and
    // 0/0 lacks flags, list and data3.
    const Case cases[] = {
        {2, 1, true, true, true}, {2, 0, true, true, false}, {1, 1, true, false, true}, {0, 0, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eventVersion << "/" << c.noteVersion);
        IPtr<MMidiNote> read = readBack<MMidiNote, MEvent>(asVersions(current, c.eventVersion, c.noteVersion), "MMidiNote");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getPitch(), 67);
        EXPECT_EQ(read->getVelocity(), 91);
        EXPECT_EQ(read->getLength(), 0.75);
        EXPECT_EQ(read->isMuted(), c.flags);
        EXPECT_EQ(read->hasAttribute(kIdSaved), c.attributes);
        // A field that the version lacks keeps the value of a new note: tail 0.0 here, release
        // velocity 64 below.
        EXPECT_EQ(read->getTail(), c.attributes ? 2.5 : 0.0);
        EXPECT_EQ(read->getReleaseVelocity(), c.data3 ? 33 : 64);
    }
}

TEST(MMidiNote, EveryTruncationOfTheRecordIsRefused)
{
    const std::vector<uint8_t> whole = archived(fullNote().get());
    // The whole record must read first; otherwise the refusals below could have a cause other than
    // the cut.
    ASSERT_TRUE(readBack<MEvent>(whole, "MEvent"));
    // Runs from an empty buffer to one that lacks only its last byte, data3, so even the loss of a
    // single trailing byte has to be noticed.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> shorter(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(readBack<MEvent>(shorter, "MEvent")) << cut << " of " << whole.size();
    }
}

TEST(MMidiNote, NoteExpressionDataIsKeptAndReportedOnce)
{
    // A whole application starts and ends here, and its end empties process-wide registries (view
    // components, window factories) that other tests filled once for the process: it runs in a
    // fresh one.
    runInFreshProcess([] {
        IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication);
        ASSERT_EQ(UApplication::getApplication(), application.get());
        // The warnings are gathered in the application so that they can be counted below.
        application->setCollectWarnings(true);
        IPtr<MMidiNote> note = fullNote();
        note->setIntAttribute(MMidiEvent::kIdNoteExpression, 1);
        const std::vector<uint8_t> bytes = archived(note.get());
        // The same bytes are read twice: the data must be kept both times, but the warning may
        // come only once for the two reads.
        for (int i = 0; i < 2; ++i) {
            IPtr<MMidiNote> read = readBack<MMidiNote, MEvent>(bytes, "MMidiNote");
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->hasAttribute(MMidiEvent::kIdNoteExpression));
        }
        ASSERT_EQ(application->getWarnings().size(), 1u);
        EXPECT_NE(application->getWarnings()[0].find(u"'Note Expression'"), std::u16string::npos);
    });
}

TEST(MMidiNote, TheAttributeFormKeepsEveryFieldAndWritesOnlyTheSetOnes)
{
    IPtr<MMidiNote> note = fullNote();
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(note->store(*attributes));
    IPtr<MMidiNote> restored = IPtr<MMidiNote>::adopt(new MMidiNote);
    ASSERT_TRUE(restored->restore(*attributes));
    expectSameNote(*restored, *note);
    EXPECT_TRUE(restored->hasAttribute(kIdSaved));

    IPtr<MMidiNote> plain = IPtr<MMidiNote>::adopt(new MMidiNote);
    // A new note has release velocity 64 and kMidiEventFlag set, and both would be written.
    // Clearing them leaves a note with nothing but zeros in the optional fields.
    plain->setData3(0);
    plain->setFlags(0);
    IPtr<FAttributes> few = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(plain->store(*few));
    // Start and length are written even for this bare note, while the entries listed below are
    // left out when they are zero.
    EXPECT_TRUE(few->hasAttribute("Start"));
    EXPECT_TRUE(few->hasAttribute("Length"));
    for (const char* name : {"Channel", "Data1", "Data2", "Data3", "Flags", "Initial Startoffset",
                             "Initial Lengthoffset", "Release Length"})
        EXPECT_FALSE(few->hasAttribute(name)) << name;
}

// "Data3" is left out for a note-off velocity of 0 (as a note-on of velocity 0 ends a recorded
// note): a note made to be restored, whose own is 64, must come back with 0.
TEST(MMidiNote, TheAttributeFormKeepsEveryNoteOffVelocity)
{
    // 64 alone would prove little, as a new note has it already; 1 and 127 show that the entry is
    // read, and 0 that a missing entry overrides the 64.
    for (const int32_t velocity : {0, 1, 64, 127}) {
        SCOPED_TRACE(velocity);
        IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
        note->setData3(velocity);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(note->store(*attributes));
        IPtr<MMidiNote> restored = IPtr<MMidiNote>::adopt(new MMidiNote);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getReleaseVelocity(), velocity);
    }
}

// The root's binary record with a MIDI track whose part holds two notes of different pitch,
// velocity, channel and release.
// A note or message placed at no finite number, or a note of no finite length, would be left out
// when the project is read: the project's record is not written with it, and is written whole
// with every event once they are placed again.
TEST(MMidiNote, AnEventAtNoFiniteNumberIsNotWrittenAndTheProjectKeepsEveryEventOnceItIs)
{
    const double nan = std::nan("");
    const double endless = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* what;
        bool note;
        // The setter under test, so that one loop body can first spoil and then repair either the
        // start or the length of a note or a message.
        void (MEvent::*set)(double);
        double bad;
        // Equal to the value the event is built with, so the repaired project is the same as
        // before it was spoiled.
        double good;
    } cases[] = {{"note start NaN", true, &MEvent::setStart, nan, 3.0},
                 {"note start infinite", true, &MEvent::setStart, endless, 3.0},
                 {"note length NaN", true, &MEvent::setLength, nan, 0.25},
                 {"note length -inf", true, &MEvent::setLength, -endless, 0.25},
                 {"message start NaN", false, &MEvent::setStart, nan, 3.0},
                 {"message start -inf", false, &MEvent::setStart, -endless, 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
        auto* track = new MMidiTrackEvent(ConstString("Piano"));
        ASSERT_TRUE(root->getListNode()->addEvent(track));
        auto* part = new MMidiPartEvent(2.0, 8.0);
        ASSERT_TRUE(track->getListNode()->addEvent(part));
        ASSERT_TRUE(part->getListNode()->addEvent(new MMidiNote(1.0, 0.5, 40, 20)));
        MMidiEvent* placed = c.note ? static_cast<MMidiEvent*>(new MMidiNote(3.0, 0.25, 90, 127))
                                    : static_cast<MMidiEvent*>(new MMidiProgramChange(5));
        // The program change gets no start from its constructor; the note already has 3.0.
        placed->setStart(3.0);
        ASSERT_TRUE(part->getListNode()->addEvent(placed));
        root->setRoot(root.get());
        auto* record = static_cast<MGroupEvent*>(root.get());

        (placed->*c.set)(c.bad);
        EXPECT_FALSE(writesWhole(record));
        (placed->*c.set)(c.good);
        // The same objects are written again after the refusal, so a failed attempt must not have
        // changed or dropped anything in the project.
        ASSERT_TRUE(writesWhole(record));
        IPtr<MRoot> back = readBack<MRoot, CmObject>(archived(record), "MRoot");
        ASSERT_TRUE(back);
        // The first eventAt(0) gives the track, the second the part inside it.
        MEvent* readPart = back->getListNode()->eventAt(0)->getListNode()->eventAt(0);
        ASSERT_TRUE(readPart && readPart->getListNode());
        // An event dropped on reading would leave 1 here. The companion note starts at 1.0, so the
        // placed event is expected at index 1.
        ASSERT_EQ(readPart->getListNode()->countEvents(), 2);
        EXPECT_EQ(readPart->getListNode()->eventAt(1)->getStart(), 3.0);
    }
}

TEST(MMidiNote, NotesKeepTheirPitchAndVelocityThroughTheProjectsBinaryRecord)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* track = new MMidiTrackEvent(ConstString("Piano"));
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    auto* part = new MMidiPartEvent(2.0, 8.0);
    ASSERT_TRUE(track->getListNode()->addEvent(part));
    // With four arguments the order is start, length, pitch, velocity; the form with two takes
    // pitch and velocity alone.
    auto* low = new MMidiNote(1.0, 0.5, 40, 20);
    low->setChannel(3);
    ASSERT_TRUE(part->getListNode()->addEvent(low));
    auto* high = new MMidiNote(3.0, 0.25, 90, 127);
    // Release velocity and tail are set only on this note and the channel only on the other, so a
    // value carried over from one note to the next would show.
    high->setData3(12);
    high->setTail(0.5);
    ASSERT_TRUE(part->getListNode()->addEvent(high));
    root->setRoot(root.get());

    IPtr<MRoot> back = readBack<MRoot, CmObject>(archived(static_cast<MGroupEvent*>(root.get())), "MRoot");
    ASSERT_TRUE(back);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
    MEvent* readPart = back->getListNode()->eventAt(0)->getListNode()->eventAt(0);
    ASSERT_TRUE(readPart && readPart->getListNode());
    ASSERT_EQ(readPart->getListNode()->countEvents(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        MEvent* event = readPart->getListNode()->eventAt(i);
        // Has to come before the cast below, which does not check the type itself.
        ASSERT_TRUE(event->isTypeOf("MMidiNote", true));
        expectSameNote(*static_cast<MMidiNote*>(event), *static_cast<MMidiNote*>(part->getListNode()->eventAt(i)));
    }
}

// A part whose own values are set the way a file gives them.
IPtr<MMidiPartEvent> partWithValues()
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(2.0, 4.0));
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    // The part's own entries are stored first and four of them then replaced, so restore() gets a
    // complete set. These are EXPECT checks because the fatal ASSERT forms work only in functions
    // returning void.
    EXPECT_TRUE(part->store(*set));
    set->setInt("Z-Order", 3);
    set->setInt("Transpose", -12);
    set->setInt("Velocity", 20);
    set->setFloat("Offset", 0.5);
    EXPECT_TRUE(part->restore(*set));
    return part;
}

TEST(MMidiPartEvent, ANewPartHasNoLayeringAndARestoredOneWithoutValuesHasZero)
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 1.0));
    EXPECT_EQ(part->getLayeringOrder(), -1);
    EXPECT_EQ(part->getTranspose(), 0);
    EXPECT_EQ(part->getVelocityShift(), 0);
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(part->store(*set));
    // The layering is written even at its initial -1, whereas a transpose or velocity shift of 0
    // is left out.
    EXPECT_EQ(set->getIntValue("Z-Order"), -1);
    EXPECT_FALSE(set->hasAttribute("Transpose"));
    EXPECT_FALSE(set->hasAttribute("Velocity"));
    // The new part begins with layering -1, so the 0 expected below shows that restore() sets the
    // value when the entry is missing and does not just leave it alone.
    set->removeAttribute("Z-Order");
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent);
    ASSERT_TRUE(restored->restore(*set));
    EXPECT_EQ(restored->getLayeringOrder(), 0);
}

// The layering, transpose, velocity shift and the offset into the content go with the part into
// both stored forms and into its copies.
TEST(MMidiPartEvent, TheOwnValuesTravelInBothForms)
{
    IPtr<MMidiPartEvent> part = partWithValues();
    EXPECT_EQ(part->getLayeringOrder(), 3);
    EXPECT_EQ(part->getTranspose(), -12);
    EXPECT_EQ(part->getVelocityShift(), 20);
    EXPECT_EQ(part->getOffset(), 0.5);
    IPtr<MMidiPartEvent> read = readBack<MMidiPartEvent, MEvent>(archived(part.get()), "MMidiPartEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getLayeringOrder(), 3);
    EXPECT_EQ(read->getTranspose(), -12);
    EXPECT_EQ(read->getVelocityShift(), 20);
    EXPECT_EQ(read->getStart(), 2.0);
    EXPECT_EQ(read->getOffset(), 0.5);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(part->store(*stored));
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent);
    ASSERT_TRUE(restored->restore(*stored));
    // Only the offset is checked for this form: partWithValues() got all four values through
    // restore(), and the checks at the top cover that.
    EXPECT_EQ(restored->getOffset(), 0.5);
    IPtr<MEvent> copy = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getOffset(), 0.5);
}

TEST(MMidiPartEvent, OlderVersionsReadOnlyTheirOwnValues)
{
    const std::vector<uint8_t> current = archived(partWithValues().get());
    const char name[] = "MMidiPartEvent";
    const size_t versionAt = size_t(std::search(current.begin(), current.end(), name, name + sizeof name) - current.begin()) + sizeof name;
    for (int16_t version = 0; version <= 2; ++version) {
        SCOPED_TRACE(version);
        // Version 1 ends before the velocity shift, version 0 before the transpose too.
        const size_t dropped = version >= 2 ? 0 : version == 1 ? 2 : 4;
        // Relies on the transpose and the velocity shift being the last four bytes of the archive,
        // two bytes each. Version 1 gives up the last two, version 0 all four, and version 2 none,
        // which makes it the control case.
        std::vector<uint8_t> older(current.begin(), current.end() - std::ptrdiff_t(dropped));
        std::memcpy(older.data() + versionAt, &version, 2);
        int32_t size = 0;
        std::memcpy(&size, older.data() + versionAt + 2, 4);
        // The stored size must shrink by the same number of bytes as the data, or the record would
        // claim more than it holds.
        size -= int32_t(dropped);
        std::memcpy(older.data() + versionAt + 2, &size, 4);
        IPtr<MMidiPartEvent> read = readBack<MMidiPartEvent, MEvent>(older, "MMidiPartEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getLayeringOrder(), 3);
        // A value the version does not have must come back as 0, while the layering above is
        // present in all three versions.
        EXPECT_EQ(read->getTranspose(), version >= 1 ? -12 : 0);
        EXPECT_EQ(read->getVelocityShift(), version >= 2 ? 20 : 0);
    }
}

} // namespace
} // namespace vorn
