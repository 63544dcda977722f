// Benchmark of the edit commands: moving 10,000 selected events of a track by a bar in one undo
// step and undoing it, against copying the same events into a new vector; pasting automation
// into lanes an edit makes behind many queued point insertions, against putting as many insert
// commands into a vector; overwriting a dense lane after many queued removals, against reading
// the lane as often; moving many notes past their own span, deleting the time of half of them,
// switching a track of many notes to another time domain, pasting many notes with a marker,
// deleting a virtual group of many notes and splitting many notes, each in one undo step and
// undone, against copying the notes as often as the edit and its undo walk them.
#include "automation/mautomationeditmethods.h"
#include "automation/mautomationnode.h"
#include "automation/mparamevent.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditmethods.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mreplacecommand.h"
#include "engine/mroot.h"
#include "engine/mvgroupcommands.h"
#include "graphed/gactionprocessor.h"
#include "marker/mmarkerevent.h"
#include "midi/mmidievents.h"
#include "ratio.h"

#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kEvents = 10000;
// A bar of 4/4 at 120 beats per minute.
constexpr double kBar = 2.0;

struct Project
{
    // A track of that many notes a quarter of a second apart, selected or not.
    explicit Project(int32_t notes = kEvents, bool selected = true)
    {
        root = IPtr<MRoot>::adopt(new MRoot);
        track = new MMidiTrackEvent(ConstString("T"));
        root->getListNode()->addEvent(track);
        node = track->getListNode();
        for (int32_t e = 0; e < notes; ++e) {
            auto* note = new MMidiNote(0.25 * e, 0.2, 60);
            note->setSelected(selected);
            node->addEvent(note);
            events.push_back(note);
        }
    }

    // The track's automation node, made on the first call.
    MAutomationNode* automation()
    {
        auto* track = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
        if (!track->getAutomationNode()) {
            track->setAutomationNode(IPtr<MAutomationNode>::adopt(new MAutomationNode).get());
            track->getAutomationNode()->setRoot(root.get());
        }
        return track->getAutomationNode();
    }

    IPtr<MRoot> root;
    MMidiTrackEvent* track;
    MListNode* node;
    std::vector<MEvent*> events;
};

// The plain work an edit is measured against: the events cloned as many times over and let go.
// Answers the count of clones made.
size_t copyEvents(const std::vector<MEvent*>& events, int32_t passes)
{
    size_t copied = 0;
    for (int32_t pass = 0; pass < passes; ++pass) {
        std::vector<MEvent*> copies;
        copies.reserve(events.size());
        for (MEvent* event : events)
            copies.push_back(static_cast<MEvent*>(event->clone()));
        copied += copies.size();
        for (MEvent* copy : copies)
            copy->release();
    }
    return copied;
}

// Runs the step (an edit and its undo) side by side with its reference, copying the notes into a
// vector twice, once for the edit and once for its undo; notes is the complexity's n.
template <class Step>
void compareWithCopyingTwice(benchmark::State& state, const std::vector<MEvent*>& events, int32_t notes, Step&& step)
{
    size_t copied = 0;
    bench::compareSideBySide(state, 1, std::forward<Step>(step), [&] { copied += copyEvents(events, 2); });
    benchmark::DoNotOptimize(copied);
    state.SetComplexityN(notes);
}

// The note counts an edit's growth is measured over: the smallest, doubled and doubled again.
void overNotes(benchmark::internal::Benchmark* benchmark, int64_t smallest)
{
    benchmark->Arg(smallest)->Arg(2 * smallest)->Arg(4 * smallest)->Unit(benchmark::kMillisecond)->Complexity();
}

void overThousandsOfNotes(benchmark::internal::Benchmark* benchmark)
{
    overNotes(benchmark, 4000);
}

void overHundredsOfNotes(benchmark::internal::Benchmark* benchmark)
{
    overNotes(benchmark, 250);
}

void BM_MoveSelectedEventsByABarAndUndo(benchmark::State& state)
{
    Project p;
    GActionProcessor* history = p.root->getActionProcessor();
    bool ok = true;
    size_t copied = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto* macro = new MMacroCommand;
            for (MEvent* event : p.events)
                macro->addCommand(new MMoveInsideCommand(event, p.node, event->getStart() + kBar, event->getPriority()));
            ok = ok && macro->executeAsAction(u"Move", p.root.get());
            macro->release();
            ok = ok && history->undo();
            history->clearHistory();
        },
        [&] { copied += copyEvents(p.events, 1); });
    if (!ok || p.events.front()->getStart() != 0.0)
        state.SkipWithError("the move or its undo failed");
    benchmark::DoNotOptimize(copied);
}
BENCHMARK(BM_MoveSelectedEventsByABarAndUndo)->Unit(benchmark::kMillisecond);

// That many selected notes of a track moved in one undo step to start a minute after the last of
// them, then undone: each note lands behind all that have not moved yet. Against copying the notes
// into a vector, once for the move and once for its undo.
void BM_MoveSelectedEventsPastTheirSpanAndUndo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    Project p(notes, false);
    IPtr<MRoot>& root = p.root;
    MListNode* node = p.node;
    std::vector<MEvent*>& events = p.events;
    const double shift = 0.25 * notes + 60.0;
    GActionProcessor* history = root->getActionProcessor();
    bool ok = true;
    compareWithCopyingTwice(state, events, notes, [&] {
        auto* macro = new MMacroCommand;
        for (MEvent* event : events)
            macro->addCommand(new MMoveInsideCommand(event, node, event->getStart() + shift, event->getPriority()));
        ok = ok && macro->executeAsAction(u"Move", root.get());
        macro->release();
        ok = ok && history->undo();
        history->clearHistory();
    });
    if (!ok || events.back()->getStart() != 0.25 * (notes - 1))
        state.SkipWithError("the move or its undo failed");
}
BENCHMARK(BM_MoveSelectedEventsPastTheirSpanAndUndo)->Apply(overThousandsOfNotes);

constexpr int32_t kQueuedPoints = 10000;
constexpr int32_t kPastedLanes = 20;

// An edit that queues many points into one lane, then makes the lanes of further parameters and
// overwrites a range in each: every lane made and every overwrite reads the queued commands.
void BM_PasteLanesOverManyQueuedPoints(benchmark::State& state)
{
    using Methods = MAutomationTrackEditMethods;
    Project p;
    auto* track = static_cast<MTrackEvent*>(p.root->getListNode()->eventAt(0));
    MAutomationNode* automation = p.automation();
    MAutomationTrackEvent* queuedInto = automation->createTrackEvent(1);
    MListNode* list = queuedInto->getListNode();
    const MContext root(p.root.get());
    const MContext trackContext(root, track);
    bool ok = true;
    size_t made = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            MCommandPreparer preparer(p.root.get());
            for (int32_t c = 0; c < kQueuedPoints; ++c)
                Methods::insertPoint(preparer, list, 0.01 * c, 0.5, false);
            for (int32_t l = 0; l < kPastedLanes; ++l) {
                MAutomationTrackEvent* lane = automation->findOrMakeLane(preparer, 100 + l, "Pasted", 0);
                ok = ok && preparer.replaceAutomationRange(MContext(trackContext, lane), lane->getListNode(), 1.0,
                                                           1.0, {new MParamEvent(1.0, 0.2f, false)});
            }
        },
        [&] {
            std::vector<MCommand*> commands;
            commands.reserve(kQueuedPoints + kPastedLanes);
            for (int32_t c = 0; c < kQueuedPoints + kPastedLanes; ++c)
                commands.push_back(new MInsertCommand(new MParamEvent(0.01 * c, 0.5f, false), list));
            made += commands.size();
            for (MCommand* command : commands)
                command->release();
        });
    if (!ok)
        state.SkipWithError("an overwrite was refused");
    benchmark::DoNotOptimize(made);
}
BENCHMARK(BM_PasteLanesOverManyQueuedPoints)->Unit(benchmark::kMillisecond);

constexpr int32_t kDensePoints = 20000;
constexpr int32_t kLaterOverwrites = 20;

// An edit that overwrites the first half of a densely recorded lane, removing its points, then
// overwrites as many short ranges after it: every later overwrite reads the lane as the queued
// removals leave it. Against reading the lane as it is as often.
void BM_OverwritesOfADenseLaneAfterManyQueuedRemovals(benchmark::State& state)
{
    Project p;
    auto* track = static_cast<MTrackEvent*>(p.root->getListNode()->eventAt(0));
    MAutomationTrackEvent* lane = p.automation()->createTrackEvent(1);
    MListNode* list = lane->getListNode();
    for (int32_t c = 0; c < kDensePoints; ++c) {
        auto* point = new MParamEvent(0.01 * c, 0.5f, false);
        point->setRoot(p.root.get());
        list->addEvent(point);
    }
    const MContext laneContext(MContext(MContext(p.root.get()), track), lane);
    const double half = 0.01 * kDensePoints / 2;
    bool ok = true;
    size_t read = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            MCommandPreparer preparer(p.root.get());
            ok = ok && preparer.replaceAutomationRange(laneContext, list, 0.0, half, {new MParamEvent(0.0, 0.2f, false)});
            for (int32_t o = 0; o < kLaterOverwrites; ++o)
                ok = ok && preparer.replaceAutomationRange(laneContext, list, half + o, 0.5,
                                                           {new MParamEvent(half + o, 0.2f, false)});
        },
        [&] {
            for (int32_t o = 0; o <= kLaterOverwrites; ++o)
                read += MCommandPreparer::listedStarts(list).size();
        });
    if (!ok || list->countEvents() != kDensePoints)
        state.SkipWithError("an overwrite was refused or changed the lane");
    benchmark::DoNotOptimize(read);
}
BENCHMARK(BM_OverwritesOfADenseLaneAfterManyQueuedRemovals)->Unit(benchmark::kMillisecond);

// The time of the middle half of a track of that many notes deleted in one undo step, then undone:
// the notes behind the deleted time move back by its length and the undo moves each forward again
// next to the place it left, behind a gap. Against copying the notes into a vector, once for the
// edit and once for its undo.
void BM_DeleteTimeOfHalfTheNotesAndUndo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    Project p(notes, false);
    IPtr<MRoot>& root = p.root;
    MMidiTrackEvent* track = p.track;
    std::vector<MEvent*>& events = p.events;
    const MContext trackContext(MContext(root.get()), track);
    const double span = 0.25 * notes;
    GActionProcessor* history = root->getActionProcessor();
    bool ok = true;
    compareWithCopyingTwice(state, events, notes, [&] {
        MCommandPreparer preparer(root.get());
        ok = ok && track->getEditMethods().deleteTime(preparer, trackContext, span / 4 + 0.1, span / 2, false,
                                                      false, nullptr);
        ok = ok && preparer.commit(u"Delete Time") && history->undo();
        history->clearHistory();
    });
    if (!ok || track->getListNode()->countEvents() != notes || events.back()->getStart() != 0.25 * (notes - 1))
        state.SkipWithError("the deletion or its undo failed");
}
BENCHMARK(BM_DeleteTimeOfHalfTheNotesAndUndo)->Apply(overThousandsOfNotes);

// A track of that many notes switched from seconds to samples in one undo step, then undone: the
// switch gives every note its position in samples and the track's node its new domain, which tells
// the node's tracks. Against copying the notes into a vector, once for the switch and once for its
// undo.
void BM_SwitchATrackToSamplesAndUndo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    Project p(notes, false);
    IPtr<MRoot>& root = p.root;
    MMidiTrackEvent* track = p.track;
    MListNode* node = p.node;
    std::vector<MEvent*>& events = p.events;
    GActionProcessor* history = root->getActionProcessor();
    const MContext trackContext(MContext(root.get()), track);
    const TTimeDomain samples(kTimeSamples, 48000.0);
    bool ok = true;
    compareWithCopyingTwice(state, events, notes, [&] {
        auto* macro = new MMacroCommand;
        ok = ok && track->switchDomain(trackContext, macro, samples, &track->getEditMethods()) &&
             macro->executeAsAction(u"Domain", root.get());
        macro->release();
        ok = ok && history->undo();
        history->clearHistory();
    });
    if (!ok || node->getDomain().getKind() != kTimeSeconds || events.back()->getStart() != 0.25 * (notes - 1))
        state.SkipWithError("the switch or its undo failed");
}
BENCHMARK(BM_SwitchATrackToSamplesAndUndo)->Apply(overThousandsOfNotes);

// That many notes pasted into a track together with a marker into the marker track in one undo
// step, then undone: the step touches the marker track, whose constraint test looks through the
// step's insertions for pasted markers. Against copying the notes into a vector, once for the
// paste and once for its undo.
void BM_PasteManyEventsWithAMarkerAndUndo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->setLength(3600.0);
    MMarkerTrackEvent* markers = MMarkerTrackEvent::createNamed();
    root->getListNode()->addEvent(markers);
    auto* track = new MMidiTrackEvent(ConstString("T"));
    root->getListNode()->addEvent(track);
    auto* original = new MMarkerEvent;
    original->setStart(1.0);
    markers->getListNode()->addEvent(original);
    root->setRoot(root.get());
    root->activate();
    root->deliverChanges();
    std::vector<MEvent*> events;
    for (int32_t e = 0; e < notes; ++e)
        events.push_back(new MMidiNote(0.25 * e, 0.2, 60));
    GActionProcessor* history = root->getActionProcessor();
    bool ok = true;
    compareWithCopyingTwice(state, events, notes, [&] {
        auto* macro = new MMacroCommand;
        for (MEvent* event : events)
            macro->addCommand(new MInsertCommand(static_cast<MEvent*>(event->clone()), track->getListNode()));
        auto* marker = static_cast<MMarkerEvent*>(original->clone());
        marker->setStart(8.0);
        macro->addCommand(new MInsertCommand(marker, markers->getListNode()));
        ok = ok && macro->executeAsAction(u"Paste", root.get()) && track->getListNode()->countEvents() == notes;
        macro->release();
        ok = ok && history->undo();
        history->clearHistory();
        root->deliverChanges();
    });
    if (!ok || track->getListNode()->countEvents() != 0)
        state.SkipWithError("the paste or its undo failed");
    for (MEvent* event : events)
        event->release();
    root->deactivate();
}
BENCHMARK(BM_PasteManyEventsWithAMarkerAndUndo)->Apply(overThousandsOfNotes);

// The notes of a virtual group of that many, all selected, deleted in one undo step, then undone:
// each note's removal looks for the members of its group that the step does not touch yet.
// Against copying the notes into a vector, once for the deletion and once for its undo.
void BM_DeleteAGroupOfNotesAndUndo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    Project p(notes, false);
    IPtr<MRoot>& root = p.root;
    MMidiTrackEvent* track = p.track;
    std::vector<MEvent*>& events = p.events;
    auto* group = new MVGroupCreateCommand(root.get());
    for (MEvent* event : events)
        group->addMember(event);
    bool ok = group->execute();
    group->release();
    const MContext trackContext(MContext(root.get()), track);
    GActionProcessor* history = root->getActionProcessor();
    compareWithCopyingTwice(state, events, notes, [&] {
        MCommandPreparer preparer(root.get());
        for (MEvent* event : events)
            preparer.removeEvent(event, trackContext, false, false);
        ok = ok && preparer.commit(u"Delete") && track->getListNode()->countEvents() == 0 && history->undo();
        history->clearHistory();
    });
    if (!ok || track->getListNode()->countEvents() != notes)
        state.SkipWithError("the deletion or its undo failed");
}
BENCHMARK(BM_DeleteAGroupOfNotesAndUndo)->Apply(overHundredsOfNotes);

// Every note of the track split in its middle in one undo step, undone, and the step let go
// before the changes are delivered: each split command leaves the record of the replacements
// since the last delivery as it goes. Against copying the notes into a vector, once for the
// pieces and once for the undo.
void BM_SplitManyNotesUndoAndLetTheStepGo(benchmark::State& state)
{
    const auto notes = int32_t(state.range(0));
    Project p(notes, false);
    const MContext trackContext(MContext(p.root.get()), p.track);
    GActionProcessor* history = p.root->getActionProcessor();
    bool ok = true;
    compareWithCopyingTwice(state, p.events, notes, [&] {
        MCommandPreparer preparer(p.root.get());
        for (MEvent* event : p.events)
            ok = ok && preparer.splitAt(event, trackContext, event->getStart() + 0.1);
        ok = ok && preparer.commit(u"Split") && p.node->countEvents() == 2 * notes && history->undo();
        history->clearHistory();
    });
    MReplaceCommand::endReplacementBatch();
    if (!ok || p.node->countEvents() != notes)
        state.SkipWithError("the split or its undo failed");
}
BENCHMARK(BM_SplitManyNotesUndoAndLetTheStepGo)->Apply(overThousandsOfNotes);

} // namespace
} // namespace vorn
