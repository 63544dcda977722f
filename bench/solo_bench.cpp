// Benchmark of soloing and unsoloing one channel of a link group of 125 to 500 channels (every
// channel of a project linked), against the floor of any walk in which each member looks at every
// other once: a std::unordered_set lookup per pair of members.
#include "devices/psolohandler.h"
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace {

// Channels registered with the manager, all in one link group, for the benchmark's lifetime.
struct LinkedChannels
{
    explicit LinkedChannels(int64_t count)
    {
        for (int64_t i = 0; i < count; ++i) {
            channels.push_back(std::make_unique<PSoloHandler>());
            PSoloManager::instance().registerHandler(channels.back().get());
            if (i > 0)
                channels.front()->link(channels.back().get());
        }
    }
    ~LinkedChannels()
    {
        for (const auto& channel : channels)
            PSoloManager::instance().unregisterHandler(channel.get());
    }
    LinkedChannels(const LinkedChannels&) = delete;
    LinkedChannels& operator=(const LinkedChannels&) = delete;

    std::vector<std::unique_ptr<PSoloHandler>> channels;
};

void BM_SoloALinkGroup(benchmark::State& state)
{
    const LinkedChannels linked(state.range(0));
    PSoloManager& manager = PSoloManager::instance();
    PSoloHandler* first = linked.channels.front().get();
    const std::vector<PSoloHandler*>& group = first->getLinkGroup();
    bench::compareSideBySide(
        state, 1,
        [&] {
            manager.solo(first, true, PSoloManager::kModeNormal);
            manager.solo(first, false, PSoloManager::kModeNormal);
        },
        [&] {
            std::unordered_set<const PSoloHandler*> reached;
            for (const PSoloHandler* member : group)
                for (const PSoloHandler* other : group)
                    if (other != member)
                        reached.insert(other);
            benchmark::DoNotOptimize(reached.size());
        });
    if (first->isSoloed() || !manager.solo(first, true, PSoloManager::kModeNormal) ||
        !group.back()->isSoloed() || !manager.solo(first, false, PSoloManager::kModeNormal))
        state.SkipWithError("the group did not follow the solo");
}
BENCHMARK(BM_SoloALinkGroup)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
