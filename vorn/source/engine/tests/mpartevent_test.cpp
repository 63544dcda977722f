// Tests of part events: shared content, copies by mode, split and glue with their notes, and
// cuts inside a bar in parts counting in ticks, seconds and bars.
#include "engine/mpartevent.h"

#include "audio/edit/meventfilter.h"
#include "collect/fattributes.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/pprojectedit.h"
#include "engine/tests/testcommands.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

struct Span
{
    double start;
    double length;
};

IPtr<MMidiPartEvent> partWithNotes(double start, double length, std::initializer_list<Span> notes)
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(start, length));
    int32_t pitch = 60;
    for (Span n : notes)
        part->getListNode()->addEvent(new MMidiNote(n.start, n.length, pitch++));
    return part;
}

// The notes of a part as absolute spans.
std::vector<std::pair<double, double>> spansOf(const MContext& outer, MEvent* part)
{
    MContext ctx(outer, part);
    std::vector<std::pair<double, double>> out;
    MAccessor* accessor = part->newAccessor(MAccessor::kRead);
    while (MEvent* e = accessor->next())
        out.emplace_back(ctx.getAbsoluteStart(e), ctx.getAbsoluteEnd(e));
    accessor->release();
    return out;
}

using Spans = std::vector<std::pair<double, double>>;

// Splits the part at the position and takes the two pieces into l and r; false where it cannot.
bool splitInto(const MMidiPartEvent& part, const MContext& root, double position, IPtr<MEvent>& l, IPtr<MEvent>& r)
{
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    if (!part.split(root, position, left, right))
        return false;
    l = IPtr<MEvent>::adopt(left);
    r = IPtr<MEvent>::adopt(right);
    return true;
}

// Sets the MIDI split options for one test and gives back the ones before.
class SplitOptions
{
public:
    explicit SplitOptions(uint32_t word) : before_(MMidiEvent::getSplitOptions()) { MMidiEvent::setSplitOptions(word); }
    ~SplitOptions() { MMidiEvent::setSplitOptions(before_); }
    SplitOptions(const SplitOptions&) = delete;
    SplitOptions& operator=(const SplitOptions&) = delete;

private:
    const uint32_t before_;
};

TEST(MPartEvent, PlainCopySharesTheContentNode)
{
    IPtr<MMidiPartEvent> part = partWithNotes(0.0, 4.0, {{1.0, 1.0}});
    IPtr<MEvent> shared = IPtr<MEvent>::adopt(static_cast<MEvent*>(part->clone()));
    EXPECT_EQ(shared->getListNode(), part->getListNode());
    EXPECT_EQ(part->getListNode()->countOwners(), 2);

    IPtr<MEvent> deep = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyDeep));
    ASSERT_TRUE(deep->getListNode());
    EXPECT_NE(deep->getListNode(), part->getListNode());
    EXPECT_EQ(deep->countChildren(), 1);
    IPtr<MEvent> bare = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyWithoutContent));
    EXPECT_EQ(bare->getListNode(), nullptr);
    IPtr<MEvent> sharing = IPtr<MEvent>::adopt(part->copy(MEvent::kCopySharingContent));
    EXPECT_EQ(sharing->getListNode(), part->getListNode());
    EXPECT_EQ(part->getListNode()->countOwners(), 3);
    shared = nullptr;
    EXPECT_EQ(part->getListNode()->countOwners(), 2);
}

// A copy without content starts at the beginning of the content it will be given: the offset
// into the original's content does not go with it, and a split piece still holds its notes at
// the places they had.
TEST(MPartEvent, ACopyWithoutContentHasNoOffset)
{
    IPtr<MMidiPartEvent> part = partWithNotes(10.0, 8.0, {{1.0, 1.0}, {5.0, 1.0}});
    part->setOffset(0.5);
    IPtr<MEvent> bare = IPtr<MEvent>::adopt(part->copy(MEvent::kCopyWithoutContent));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getOffset(), 0.0);
    EXPECT_EQ(part->getOffset(), 0.5);
    MContext root;
    IPtr<MEvent> l;
    IPtr<MEvent> r;
    ASSERT_TRUE(splitInto(*part, root, 14.0, l, r));
    const MContext whole(root, part.get());
    const MContext leftInside(root, l.get());
    const MContext rightInside(root, r.get());
    ASSERT_EQ(l->countChildren(), 1);
    ASSERT_EQ(r->countChildren(), 1);
    EXPECT_EQ(l->getOffset(), 0.0);
    EXPECT_EQ(r->getOffset(), 0.0);
    EXPECT_DOUBLE_EQ(leftInside.getAbsoluteStart(l->getListNode()->eventAt(0)),
                     whole.getAbsoluteStart(part->getListNode()->eventAt(0)));
    EXPECT_DOUBLE_EQ(rightInside.getAbsoluteStart(r->getListNode()->eventAt(0)),
                     whole.getAbsoluteStart(part->getListNode()->eventAt(1)));
}

TEST(MPartEvent, SplitDistributesTheNotes)
{
    // Notes: starting at the cut, ending at the cut, across the cut, wholly left; the split
    // options let the note across the cut be cut.
    const SplitOptions cutting(MMidiEvent::kSplitNotes);
    IPtr<MMidiPartEvent> part = partWithNotes(10.0, 8.0, {{4.0, 1.0}, {2.0, 2.0}, {3.0, 2.0}, {0.5, 0.5}});
    MContext root;
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    EXPECT_FALSE(part->split(root, 10.0, left, right));
    EXPECT_FALSE(part->split(root, 18.0, left, right));
    ASSERT_TRUE(part->split(root, 14.0, left, right));
    IPtr<MEvent> l = IPtr<MEvent>::adopt(left);
    IPtr<MEvent> r = IPtr<MEvent>::adopt(right);
    EXPECT_EQ(l->getStart(), 10.0);
    EXPECT_EQ(l->getLength(), 4.0);
    EXPECT_EQ(r->getStart(), 14.0);
    EXPECT_EQ(r->getLength(), 4.0);
    EXPECT_EQ(spansOf(root, l.get()), (Spans{{10.5, 11.0}, {12.0, 14.0}, {13.0, 14.0}}));
    EXPECT_EQ(spansOf(root, r.get()), (Spans{{14.0, 15.0}, {14.0, 15.0}}));
    EXPECT_EQ(part->countChildren(), 4);
}

TEST(MPartEvent, SplitPiecesKeepTheDomainOfTheContent)
{
    // The part's length and the notes count in its content's samples.
    IPtr<MMidiPartEvent> part = partWithNotes(10.0, 800.0, {{100.0, 100.0}, {500.0, 100.0}});
    TTimeDomain samples;
    ASSERT_TRUE(samples.setKind(kTimeSamples, 100.0));
    part->getListNode()->setDomain(samples);
    MContext root;
    IPtr<MEvent> l;
    IPtr<MEvent> r;
    ASSERT_TRUE(splitInto(*part, root, 14.0, l, r));
    for (MEvent* piece : {l.get(), r.get()})
        EXPECT_TRUE(piece->getListNode()->getDomain().isSameUnit(samples));
    EXPECT_EQ(spansOf(root, l.get()), (Spans{{11.0, 12.0}}));
    EXPECT_EQ(spansOf(root, r.get()), (Spans{{15.0, 16.0}}));
}

TEST(MPartEvent, SplitLeavesRejectedNotesWholeOnTheLeft)
{
    struct NoneMayBeCut : MEventFilter {
        bool accept(MEvent*) const override { return false; }
    } none;
    IPtr<MMidiPartEvent> part = partWithNotes(0.0, 8.0, {{3.0, 2.0}});
    MContext root;
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    ASSERT_TRUE(part->splitFiltered(root, 4.0, &none, left, right));
    IPtr<MEvent> l = IPtr<MEvent>::adopt(left);
    IPtr<MEvent> r = IPtr<MEvent>::adopt(right);
    EXPECT_EQ(spansOf(root, l.get()), (Spans{{3.0, 5.0}}));
    EXPECT_EQ(r->countChildren(), 0);
}

// A MIDI part cuts a note crossing the split position only while the split options ask for it,
// and a controller (which lasts until the next one) only while they ask for messages: left
// whole, a note plays from the left piece and a controller is not sent again where the right
// piece begins.
TEST(MPartEvent, AMidiPartCutsWhatCrossesTheSplitOnlyAsTheSplitOptionsSay)
{
    struct Case
    {
        uint32_t options;
        Spans left;
        Spans right;
        int32_t controllersRight;
    };
    const Case cases[] = {
        {0, {{12.0, 15.0}}, {}, 0},
        {MMidiEvent::kSplitNotes, {{12.0, 14.0}}, {{14.0, 15.0}}, 0},
        {MMidiEvent::kSplitMessages, {{12.0, 15.0}}, {}, 1},
        {MMidiEvent::kSplitNotes | MMidiEvent::kSplitMessages, {{12.0, 14.0}}, {{14.0, 15.0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const SplitOptions options(c.options);
        IPtr<MMidiPartEvent> part = partWithNotes(10.0, 8.0, {{2.0, 3.0}});
        auto* volume = new MMidiController(7, 90);
        volume->setStart(1.0);
        part->getListNode()->addEvent(volume);
        MContext root;
        IPtr<MEvent> l;
        IPtr<MEvent> r;
        ASSERT_TRUE(splitInto(*part, root, 14.0, l, r));
        const auto notesOf = [&root](MEvent* piece) {
            Spans notes;
            const MContext ctx(root, piece);
            for (int32_t i = 0; i < piece->getListNode()->countEvents(); ++i) {
                MEvent* e = piece->getListNode()->eventAt(i);
                if (e->isA("MMidiNote"))
                    notes.emplace_back(ctx.getAbsoluteStart(e), ctx.getAbsoluteEnd(e));
            }
            return notes;
        };
        const auto controllersOf = [](MEvent* piece) {
            int32_t count = 0;
            for (int32_t i = 0; i < piece->getListNode()->countEvents(); ++i)
                count += piece->getListNode()->eventAt(i)->isA("MMidiController") ? 1 : 0;
            return count;
        };
        EXPECT_EQ(notesOf(l.get()), c.left);
        EXPECT_EQ(notesOf(r.get()), c.right);
        EXPECT_EQ(controllersOf(l.get()), 1);
        EXPECT_EQ(controllersOf(r.get()), c.controllersRight);
    }
}

// A span in bars of the song (4/4 at 120 BPM: a bar lasts 1920 ticks and 2 s).
struct BarSpan
{
    double from;
    double to;
};

struct Placed
{
    std::vector<BarSpan> parts;
    std::vector<BarSpan> notes;
};

// A song position in bars as a list of the domain counts it.
double local(const TTimeDomain& domain, double bar)
{
    if (domain.getKind() == kTimeBars)
        return bar;
    return domain.getKind() == kTimeTicks ? bar * 1920.0 : bar * 2.0;
}

// A MIDI track whose list counts in one domain and whose part counts its content in another
// (by default the same): one part over bars 1 to 4 with notes before the cut at bar 2.5 (a
// quarter into bar 1 and into the cut's bar), across it, on it and after it in the last bar. The
// part's content may start some bars before the part, as after a trim of its start, and the part
// may end before bar 4, its later notes lying past its end.
struct CutBed
{
    explicit CutBed(int32_t kind) : CutBed(kind, kind, 0.0, 4.0) {}
    CutBed(int32_t listKind, int32_t contentKind, double lead, double end)
    {
        const TTimeDomain list = domainOf(listKind);
        const TTimeDomain content = domainOf(contentKind);
        track = new MMidiTrackEvent(ConstString("Keys"));
        root->getListNode()->addEvent(track);
        track->setRoot(root.get());
        track->getListNode()->setDomain(list);
        auto* part = new MMidiPartEvent(local(list, 1.0), local(content, end) - local(content, 1.0));
        part->setDomain(content);
        part->setOffset(local(content, lead));
        track->getListNode()->addEvent(part);
        const double zero = 1.0 - lead;
        for (const BarSpan& note : kNotes)
            part->getListNode()->addEvent(new MMidiNote(local(content, note.from) - local(content, zero),
                                                        local(content, note.to) - local(content, note.from), 60));
    }

    TTimeDomain domainOf(int32_t kind) const
    {
        if (kind == kTimeSeconds)
            return TTimeDomain::secondsDomain();
        return TTimeDomain(root->getTempoTrack(), root->getSignatureTrack(), kind);
    }

    // Parts and notes in bars of the song, each list in time order: a part starts at its start
    // in the list's units, its length, offset and notes count in its content's.
    Placed placed() const
    {
        MListNode* list = track->getListNode();
        const double bar = local(list->getDomain(), 1.0);
        Placed out;
        for (int32_t i = 0; i < list->countEvents(); ++i) {
            MEvent* part = list->eventAt(i);
            const double unit = local(part->getListNode()->getDomain(), 1.0);
            const double start = part->getStart() / bar;
            out.parts.push_back({start, start + part->getLength() / unit});
            const double origin = start - part->getOffset() / unit;
            for (int32_t j = 0; j < part->getListNode()->countEvents(); ++j) {
                MEvent* note = part->getListNode()->eventAt(j);
                out.notes.push_back({origin + note->getStart() / unit,
                                     origin + (note->getStart() + note->getLength()) / unit});
            }
        }
        const auto earlier = [](const BarSpan& x, const BarSpan& y) { return std::tie(x.from, x.to) < std::tie(y.from, y.to); };
        std::sort(out.parts.begin(), out.parts.end(), earlier);
        std::sort(out.notes.begin(), out.notes.end(), earlier);
        return out;
    }

    static constexpr BarSpan kNotes[] = {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {2.5, 2.75}, {3.75, 3.875}};

    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    MMidiTrackEvent* track;
};

void expectPlaced(const Placed& actual, const Placed& expected)
{
    ASSERT_EQ(actual.parts.size(), expected.parts.size());
    for (size_t i = 0; i < actual.parts.size(); ++i) {
        EXPECT_NEAR(actual.parts[i].from, expected.parts[i].from, 1e-6) << "part " << i;
        EXPECT_NEAR(actual.parts[i].to, expected.parts[i].to, 1e-6) << "part " << i;
    }
    ASSERT_EQ(actual.notes.size(), expected.notes.size());
    for (size_t i = 0; i < actual.notes.size(); ++i) {
        EXPECT_NEAR(actual.notes[i].from, expected.notes[i].from, 1e-6) << "note " << i;
        EXPECT_NEAR(actual.notes[i].to, expected.notes[i].to, 1e-6) << "note " << i;
    }
}

// The edits of a cut at bar 2.5 (5 s) across the bed's part, each committed as one action.
bool splitAt(CutBed& bed, double seconds)
{
    MCommandPreparer preparer(bed.root.get());
    const MContext trackContext(MContext(bed.root.get()), bed.track);
    return bed.track->getEditMethods().splitRange(preparer, trackContext, seconds, 0.0, false, false, nullptr) &&
           preparer.commit(u"Split");
}

bool splitAtTheCut(CutBed& bed)
{
    return splitAt(bed, 5.0);
}

bool splitCuttingNotes(CutBed& bed)
{
    const SplitOptions cutting(MMidiEvent::kSplitNotes);
    return splitAtTheCut(bed);
}

bool insertHalfABarAtTheCut(CutBed& bed)
{
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* unknown = static_cast<CmObject*>(bed.root.get());
    return edit->insertTime(unknown, 5.0, 1.0) == kEditOk && edit->commit(unknown, u"Insert Time") == kEditOk;
}

bool deleteTimeUpTo(CutBed& bed, double to)
{
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* unknown = static_cast<CmObject*>(bed.root.get());
    return edit->deleteTime(unknown, 5.0, to, true) == kEditOk && edit->commit(unknown, u"Delete Time") == kEditOk;
}

bool deleteTheHalfBarAfterTheCut(CutBed& bed)
{
    return deleteTimeUpTo(bed, 6.0);
}

bool deleteAQuarterBarAfterTheCut(CutBed& bed)
{
    return deleteTimeUpTo(bed, 5.5);
}

struct Edit
{
    const char* name;
    std::function<bool(CutBed&)> run;
    Placed expected;
    // Where the bed's part ends, in bars of the song.
    double partEnd = 4.0;
};

// Runs the edit on a fresh bed, expects what it places, that undo and redo take the whole
// project back and forth with it, and that undo gives back the original part.
void expectEditPlaces(const Edit& edit, int32_t listKind, int32_t contentKind, double lead)
{
    CutBed bed(listKind, contentKind, lead, edit.partEnd);
    const Placed original = bed.placed();
    const std::string before = test::storedProject(bed.root.get());
    ASSERT_TRUE(edit.run(bed));
    expectPlaced(bed.placed(), edit.expected);
    test::expectUndoAndRedo(bed.root.get(), before, test::storedProject(bed.root.get()));
    expectPlaced(bed.placed(), edit.expected);
    ASSERT_TRUE(bed.root->getActionProcessor()->undo());
    expectPlaced(bed.placed(), original);
}

// A split at bar 2.5 (5 s), half a bar of time inserted there and the half bar after it deleted
// leave every note on its bar and beat, in the part's own units: the note across the cut stays
// whole in the left piece unless the split options cut notes, the note on the cut begins the
// right piece, inserted time moves the right piece and its notes by half a bar and deleted time
// takes the notes in it away and the later ones back by half a bar. Undo and redo take the
// whole project back and forth, and the notes with it.
TEST(MPartEvent, ACutInsideABarKeepsEveryNoteOnItsBarAndBeat)
{
    const Edit edits[] = {
        {"split", splitAtTheCut,
         {{{1.0, 2.5}, {2.5, 4.0}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {2.5, 2.75}, {3.75, 3.875}}}},
        {"split cutting notes", splitCuttingNotes,
         {{{1.0, 2.5}, {2.5, 4.0}},
          {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.5}, {2.5, 2.625}, {2.5, 2.75}, {3.75, 3.875}}}},
        {"inserted time", insertHalfABarAtTheCut,
         {{{1.0, 2.5}, {3.0, 4.5}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {3.0, 3.25}, {4.25, 4.375}}}},
        {"deleted time", deleteTheHalfBarAfterTheCut,
         {{{1.0, 2.5}, {2.5, 3.5}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {3.25, 3.375}}}},
    };
    for (const Edit& edit : edits) {
        for (const int32_t kind : {kTimeTicks, kTimeSeconds, kTimeBars}) {
            SCOPED_TRACE(::testing::Message() << edit.name << ", kind " << kind);
            expectEditPlaces(edit, kind, kind, 0.0);
        }
    }
}

// In a track counting in bars a part whose content counts in ticks or seconds is cut inside a
// bar where the edit says, not at the bar line: its left piece ends at bar 2.5 and the piece
// after it starts there, or where the inserted time ends, with the notes on their bars and beats
// in the content's own units, also where the deleted time ends inside the bar. A part ending
// inside a bar, at bar 2.25, is split before its end at bar 2.1 (4.2 s). A part whose content
// starts a quarter bar before it, in those units or in bars, keeps its notes where they were too.
TEST(MPartEvent, ACutInsideABarOfAPartInATrackCountingInBarsKeepsItsPiecesAndNotes)
{
    const Edit edits[] = {
        {"split", splitAtTheCut,
         {{{1.0, 2.5}, {2.5, 4.0}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {2.5, 2.75}, {3.75, 3.875}}}},
        {"inserted time", insertHalfABarAtTheCut,
         {{{1.0, 2.5}, {3.0, 4.5}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {3.0, 3.25}, {4.25, 4.375}}}},
        {"deleted time", deleteTheHalfBarAfterTheCut,
         {{{1.0, 2.5}, {2.5, 3.5}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {3.25, 3.375}}}},
        {"deleted time inside the bar", deleteAQuarterBarAfterTheCut,
         {{{1.0, 2.5}, {2.5, 3.75}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {3.5, 3.625}}}},
        {"split before an end inside a bar", [](CutBed& bed) { return splitAt(bed, 4.2); },
         {{{1.0, 2.1}, {2.1, 2.25}}, {{1.25, 1.5}, {2.25, 2.375}, {2.375, 2.625}, {2.5, 2.75}, {3.75, 3.875}}},
         2.25},
    };
    const std::pair<int32_t, double> contents[] = {
        {kTimeTicks, 0.0}, {kTimeSeconds, 0.0}, {kTimeTicks, 0.25}, {kTimeSeconds, 0.25}, {kTimeBars, 0.25}};
    for (const Edit& edit : edits) {
        for (const auto& [content, lead] : contents) {
            SCOPED_TRACE(::testing::Message() << edit.name << ", content kind " << content << ", lead " << lead);
            expectEditPlaces(edit, kTimeBars, content, lead);
        }
    }
}

TEST(MPartEvent, GlueGivesTheSamePartInEitherOrder)
{
    IPtr<MMidiPartEvent> a = partWithNotes(0.0, 4.0, {{1.0, 1.0}, {3.0, 2.0}});
    IPtr<MMidiPartEvent> b = partWithNotes(4.0, 4.0, {{0.0, 1.0}, {2.0, 1.0}});
    MContext root;
    IPtr<MEvent> ab = IPtr<MEvent>::adopt(a->merge(root, b.get()));
    IPtr<MEvent> ba = IPtr<MEvent>::adopt(b->merge(root, a.get()));
    ASSERT_TRUE(ab);
    ASSERT_TRUE(ba);
    for (MEvent* merged : {ab.get(), ba.get()}) {
        EXPECT_EQ(merged->getStart(), 0.0);
        EXPECT_EQ(merged->getLength(), 8.0);
        // The note across the first part's end is cut there.
        EXPECT_EQ(spansOf(root, merged), (Spans{{1.0, 2.0}, {3.0, 4.0}, {4.0, 5.0}, {6.0, 7.0}}));
    }
    EXPECT_EQ(a->countChildren(), 2);
    EXPECT_EQ(b->countChildren(), 2);
}

// The spans, each end within a nanosecond of the expected one.
void expectSpansNear(const Spans& spans, const Spans& expected)
{
    ASSERT_EQ(spans.size(), expected.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_NEAR(spans[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(spans[i].second, expected[i].second, 1e-9) << i;
    }
}

// A note of the second part that starts before the part and sounds into it is taken over from
// the part's start to the note's end, counted in the content's own units, as the trim of a
// start counts: here samples at 100 a second.
TEST(MPartEvent, AGluedNoteReachingIntoTheSecondPartKeepsItsEndInTheContentsUnits)
{
    IPtr<MMidiPartEvent> a = partWithNotes(0.0, 400.0, {{100.0, 100.0}});
    IPtr<MMidiPartEvent> b = partWithNotes(4.0, 400.0, {{-50.0, 150.0}, {100.0, 50.0}});
    TTimeDomain samples;
    ASSERT_TRUE(samples.setKind(kTimeSamples, 100.0));
    a->getListNode()->setDomain(samples);
    b->getListNode()->setDomain(samples);
    MContext root;
    ASSERT_EQ(spansOf(root, b.get()), (Spans{{3.5, 5.0}, {5.0, 5.5}}));
    IPtr<MEvent> merged = IPtr<MEvent>::adopt(a->merge(root, b.get()));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->getStart(), 0.0);
    EXPECT_DOUBLE_EQ(MContext(root, merged.get()).getAbsoluteEnd(merged.get()), 8.0);
    expectSpansNear(spansOf(root, merged.get()), {{1.0, 2.0}, {4.0, 5.0}, {5.0, 5.5}});
}

// Glued parts that count their content in different units keep every note of the second part
// where it sounded: its start and its length are counted again in the first part's units, here
// samples at 100 a second from samples at 200 a second.
TEST(MPartEvent, GluedPartsOfDifferentUnitsKeepTheNotesOfTheSecondWhereTheySounded)
{
    IPtr<MMidiPartEvent> a = partWithNotes(0.0, 400.0, {{100.0, 100.0}});
    IPtr<MMidiPartEvent> b = partWithNotes(4.0, 800.0, {{-100.0, 300.0}, {200.0, 100.0}});
    TTimeDomain hundred;
    ASSERT_TRUE(hundred.setKind(kTimeSamples, 100.0));
    TTimeDomain twoHundred;
    ASSERT_TRUE(twoHundred.setKind(kTimeSamples, 200.0));
    a->getListNode()->setDomain(hundred);
    b->getListNode()->setDomain(twoHundred);
    MContext root;
    ASSERT_EQ(spansOf(root, b.get()), (Spans{{3.5, 5.0}, {5.0, 5.5}}));
    IPtr<MEvent> merged = IPtr<MEvent>::adopt(a->merge(root, b.get()));
    ASSERT_TRUE(merged);
    EXPECT_DOUBLE_EQ(MContext(root, merged.get()).getAbsoluteEnd(merged.get()), 8.0);
    expectSpansNear(spansOf(root, merged.get()), {{1.0, 2.0}, {4.0, 5.0}, {5.0, 5.5}});
}

// A MIDI track keeps events whole when its parts are glued: a part split where a note is held
// leaves the note whole in the left piece, and gluing the pieces back gives the note its length
// again; a note of the second part that begins before that part (and so never played) stays out.
TEST(MPartEvent, GlueOnAMidiTrackKeepsTheNotesWhole)
{
    const SplitOptions options(0);
    IPtr<MMidiTrackEvent> track = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("MIDI")));
    const MContext trackCtx(MContext(), track.get());
    IPtr<MMidiPartEvent> part = partWithNotes(1.0, 8.0, {{1.0, 0.5}, {2.0, 3.0}, {6.0, 0.5}});
    IPtr<MEvent> l;
    IPtr<MEvent> r;
    ASSERT_TRUE(splitInto(*part, trackCtx, 4.0, l, r));
    ASSERT_EQ(spansOf(trackCtx, l.get()), (Spans{{2.0, 2.5}, {3.0, 6.0}}));
    for (MEvent* first : {l.get(), r.get()}) {
        MEvent* second = first == l.get() ? r.get() : l.get();
        IPtr<MEvent> merged = IPtr<MEvent>::adopt(first->merge(trackCtx, second));
        ASSERT_TRUE(merged);
        EXPECT_EQ(spansOf(trackCtx, merged.get()), (Spans{{2.0, 2.5}, {3.0, 6.0}, {7.0, 7.5}}));
    }

    IPtr<MMidiPartEvent> a = partWithNotes(0.0, 4.0, {{1.0, 1.0}});
    IPtr<MMidiPartEvent> b = partWithNotes(4.0, 4.0, {{-1.0, 2.0}, {2.0, 1.0}});
    IPtr<MEvent> glued = IPtr<MEvent>::adopt(a->merge(trackCtx, b.get()));
    ASSERT_TRUE(glued);
    EXPECT_EQ(spansOf(trackCtx, glued.get()), (Spans{{1.0, 2.0}, {6.0, 7.0}}));
}

TEST(MPartEvent, GlueRefusesPartsOfAnotherClass)
{
    class OtherPart : public MPartEvent
    {
    public:
        VORN_DECLARE_TYPE(OtherPart, MPartEvent)
        CmObject* clone() const override { return new OtherPart(*this); }
    };
    IPtr<MMidiPartEvent> a = partWithNotes(0.0, 4.0, {});
    IPtr<OtherPart> other = IPtr<OtherPart>::adopt(new OtherPart);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MPartNode);
    other->setListNode(node.get());
    MContext root;
    EXPECT_EQ(a->merge(root, other.get()), nullptr);
    EXPECT_EQ(a->merge(root, nullptr), nullptr);
}

TEST(MPartEvent, VerticalIsStoredOnlyWhenSet)
{
    IPtr<MMidiPartEvent> part = partWithNotes(0.0, 1.0, {});
    IPtr<FAttributes> plain = IPtr<FAttributes>::adopt(new FAttributes);
    part->store(*plain);
    EXPECT_FALSE(plain->hasAttribute("Vertical"));
    part->setVertical(3);
    IPtr<FAttributes> placed = IPtr<FAttributes>::adopt(new FAttributes);
    part->store(*placed);
    IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent);
    restored->restore(*placed);
    EXPECT_EQ(restored->getVertical(), 3);
    restored->restore(*plain);
    EXPECT_EQ(restored->getVertical(), 0);
}

TEST(MPartEvent, AVerticalPlaceIsHeldToTheLanesAndKeptThroughEitherForm)
{
    struct Case
    {
        int32_t set;
        int32_t held;
    };
    constexpr int32_t kTop = MPartEvent::kMaxVertical;
    const Case cases[] = {{3, 3},
                          {kTop, kTop},
                          {kTop + 1, kTop},
                          {std::numeric_limits<int32_t>::max(), kTop},
                          {-1, 0},
                          {std::numeric_limits<int32_t>::min(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        IPtr<MMidiPartEvent> part = partWithNotes(0.0, 1.0, {});
        part->setVertical(c.set);
        EXPECT_EQ(part->getVertical(), c.held);
        IPtr<MEvent> read = readBack<MEvent>(archived(part.get()), "MEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getVertical(), c.held);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        part->store(*stored);
        IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent);
        EXPECT_TRUE(restored->restore(*stored));
        EXPECT_EQ(restored->getVertical(), c.held);
    }
}

TEST(MPartEvent, AStoredVerticalPlaceOutsideTheLanesReadsAsLaneZero)
{
    const int64_t damaged[] = {MPartEvent::kMaxVertical + 1, std::numeric_limits<int32_t>::max(), -1,
                               std::numeric_limits<int64_t>::min()};
    for (const int64_t vertical : damaged) {
        SCOPED_TRACE(vertical);
        IPtr<MMidiPartEvent> part = partWithNotes(0.0, 1.0, {});
        // A part on lane 0 writes no place of its own: the one given here is written instead.
        part->setIntAttribute(MEvent::kIdVertical, vertical);
        IPtr<MEvent> read = readBack<MEvent>(archived(part.get()), "MEvent");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getVertical(), 0);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        part->store(*stored);
        ASSERT_TRUE(stored->setInt("Vertical", vertical));
        IPtr<MMidiPartEvent> restored = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent);
        restored->setVertical(7);
        EXPECT_TRUE(restored->restore(*stored));
        EXPECT_EQ(restored->getVertical(), 0);
    }
}

} // namespace
} // namespace vorn
