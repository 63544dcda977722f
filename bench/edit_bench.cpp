// Benchmark of the edit commands: moving 10,000 selected events of a track by a bar in one undo
// step and undoing it, against copying the same events into a new vector.
#include "engine/mdatanode.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"
#include "ratio.h"

#include <vector>

namespace vorn {
namespace {

constexpr int32_t kEvents = 10000;
// A bar of 4/4 at 120 beats per minute.
constexpr double kBar = 2.0;

struct Project
{
    Project()
    {
        root = IPtr<MRoot>::adopt(new MRoot);
        auto* track = new MMidiTrackEvent(ConstString("T"));
        root->getListNode()->addEvent(track);
        node = track->getListNode();
        for (int32_t e = 0; e < kEvents; ++e) {
            auto* note = new MMidiNote(0.25 * e, 0.2, 60);
            note->setSelected(true);
            node->addEvent(note);
            events.push_back(note);
        }
    }

    IPtr<MRoot> root;
    MListNode* node;
    std::vector<MEvent*> events;
};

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
        [&] {
            std::vector<MEvent*> copies;
            copies.reserve(p.events.size());
            for (MEvent* event : p.events)
                copies.push_back(static_cast<MEvent*>(event->clone()));
            copied += copies.size();
            for (MEvent* copy : copies)
                copy->release();
        });
    if (!ok || p.events.front()->getStart() != 0.0)
        state.SkipWithError("the move or its undo failed");
    benchmark::DoNotOptimize(copied);
}
BENCHMARK(BM_MoveSelectedEventsByABarAndUndo)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
