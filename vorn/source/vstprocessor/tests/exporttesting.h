// What the export tests share: a sink that keeps every block it is handed (or refuses or holds
// them on request), a graph of one channel playing a known signal into a bus unit, and looks at
// the files a writer leaves.
#pragma once

#include "vstprocessor/iaudioexportprocessor.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopexportbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn::testing {

// The test signal at a project sample: distinct for every frame and channel, exact as floats.
inline float exportSample(int64_t frame, int32_t channel)
{
    const float value = float(frame % 7919 + 1) * 1e-4f;
    return channel == 0 ? value : -value;
}

// Records what the run shows; the cancel flag is set at the position update of that number.
class TestProgress : public IAudioExportProgress
{
public:
    void begin() override { ++begun; }
    void end() override { ++ended; }
    void setCancelFlag(bool* flag) override { cancelFlag = flag; }
    void setRangeStart(int32_t seconds) override { rangeStart = seconds; }
    void setRangeEnd(int32_t seconds) override { rangeEnd = seconds; }
    void setPosition(int32_t seconds) override
    {
        positions.push_back(seconds);
        if (cancelAt >= 0 && int32_t(positions.size()) == cancelAt && cancelFlag)
            *cancelFlag = true;
    }

    int32_t begun = 0;
    int32_t ended = 0;
    bool* cancelFlag = nullptr;
    int32_t rangeStart = -1000;
    int32_t rangeEnd = -1000;
    std::vector<int32_t> positions;
    int32_t cancelAt = -1;
};

// An exporter of the kind whose run the user cancels at its progress position of that number;
// the exporter's own arguments follow.
template <class Exporter>
class CancelledExport : public Exporter
{
public:
    template <class... Arguments>
    explicit CancelledExport(int32_t cancelAt, Arguments&&... arguments)
        : Exporter(std::forward<Arguments>(arguments)...)
    {
        progress_.cancelAt = cancelAt;
    }
    IAudioExportProgress* getProgress() override { return &progress_; }

protected:
    ~CancelledExport() override = default;

private:
    TestProgress progress_;
};

class RecordingSink : public IAudioExportProcessor
{
public:
    struct Block
    {
        int64_t start;
        int64_t end;
        int32_t frames;
        std::vector<std::vector<float>> channels;
    };

    bool writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames, VstOpExportBus* bus) override
    {
        std::unique_lock<std::mutex> guard(mutex);
        if (holdMs > 0)
            released.wait_for(guard, std::chrono::milliseconds(holdMs), [this] { return !holding; });
        if (refuseFrom >= 0 && int32_t(blocks.size()) >= refuseFrom)
            return false;
        Block block{start, end, frames, {}};
        for (int32_t c = 0; c < bus->getRecordChannels(); ++c)
            block.channels.emplace_back(channels[c], channels[c] + frames);
        blocks.push_back(std::move(block));
        return true;
    }
    bool finishExport(bool failed) override
    {
        finished.fetch_add(1);
        finishedFailed = failed;
        return !failed;
    }
    void getTitles(String& title, String& text) override
    {
        title = "Export";
        text = "Test";
    }
    IAudioExportProgress* getProgress() override { return progress; }
    void release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        holding = false;
        released.notify_all();
    }
    std::vector<Block> taken()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return blocks;
    }

    std::mutex mutex;
    std::condition_variable released;
    std::vector<Block> blocks;
    // writeBlock waits up to holdMs while holding is set; refuses from the block of that index.
    int32_t holdMs = 0;
    bool holding = true;
    int32_t refuseFrom = -1;
    std::atomic<int32_t> finished{0};
    bool finishedFailed = false;
    IAudioExportProgress* progress = nullptr;
};

// A stereo bus that writes exportSample at the project position of each block while the
// engine's clock runs (offline or with the driver), silence while it does not.
class ProjectSource : public VstOpBus
{
public:
    ProjectSource() : VstOpBus("project source")
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        VstProcessRoot* root = getProcessRoot();
        const bool running = root && root->isClockRunning();
        const int64_t position = running ? root->getProjectSamplePosition(false) + getTimeOffsetSamples() : 0;
        float* const* outputs = getOutputs(0);
        for (int32_t c = 0; c < getOutputChannels(); ++c)
            for (int32_t i = 0; i < blockFrames_; ++i)
                outputs[c][i] = running ? exportSample(position + i, c) : 0.0f;
        return true;
    }
};

// A SampleSource of exportSample counted from the project sample of its first block.
inline IPtr<SampleSource> exportSource(int64_t firstSample)
{
    return IPtr<SampleSource>::adopt(
        new SampleSource([firstSample](int64_t made, int32_t c) { return exportSample(firstSample + made, c); }));
}

// The bytes of a file; empty when it cannot be read.
inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files beside the path whose names begin with its file name, the path itself not counted:
// what a writer leaves while or after it writes.
inline int32_t filesBeside(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::string stem = target.filename().string();
    int32_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name != stem && name.compare(0, stem.size(), stem) == 0)
            ++count;
    }
    return count;
}

} // namespace vorn::testing
