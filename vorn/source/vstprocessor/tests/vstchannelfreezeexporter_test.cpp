// Tests of the channel freeze: a mixer channel rendered at its freeze point into the "Freeze"
// folder, with the inserts behind the freeze point off during the render and on again after it;
// and the freezes a full disk, a read-only folder or a frozen channel refuse or fail, which leave
// the channel as it was.
#include "vstprocessor/vstfreezeexporter.h"

#include "aoperator/apluginslot.h"
#include "audio/streams/audiostream.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/freezespacetesting.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/exporttesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/tests/uncountableranges.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstrecorder.h"

#include "failingcalls.h"
#include "filerights.h"
#include "freshprocess.h"

#include "base/updatehandler.h"
#include "storage/fnfilesystem.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::fileBytes;

void noPause(int32_t) {}

// The interleaved frames of a sound file; none when it cannot be read.
std::vector<float> readFrames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> frames(size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    return frames;
}

class VstChannelFreezeTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // The slots' on switches reach the channel through the change hub.
        UpdateHandler::instance(true);
        VstExporter::setPause(&noPause);
        // A case of a table is named with a slash, which would make a folder inside another.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = ::testing::TempDir() + "channelfreeze_" + name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        transport_ = IPtr<TGTransport>::adopt(new TGTransport());
        ASSERT_TRUE(transport_->initialise());
        mixer_ = new VSTMixerDevice();
        channel_ = mixer_->createChannel(nullptr, kChannelAudio);
        ASSERT_NE(channel_->getProcessUnit(), nullptr);
        if (channel_->getProcessingUnit()->getParent() != root_.get())
            root_->addChild(channel_->getProcessingUnit());
        source_ = IPtr<testing::SampleSource>::adopt(new testing::SampleSource([](int64_t, int32_t) { return 0.5f; }));
        channel_->getProcessUnit()->setSource(source_);
        channel_->setOutputBus(outputBus());
    }
    void TearDown() override
    {
        root_->stopProcessing();
        for (VSTChannel* channel : others_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel->getProcessingUnit());
        }
        channel_->setOutputBus(nullptr);
        root_->removeChild(channel_->getProcessingUnit());
        plugins_.clear();
        effects_.clear();
        mixer_->release();
        transport_->shutdown();
        transport_ = nullptr;
        source_ = nullptr;
        otherSources_.clear();
        std::filesystem::remove_all(folder_);
        VstExporter::setPause(nullptr);
        ChannelGraphTest::TearDown();
        slots_.clear();
    }

    // An insert slot of the channel (else the first) holding a gain plug-in, linked into the chain.
    APluginSlot* addInsert(float gain, int32_t latency = 0, VSTChannel* channel = nullptr)
    {
        if (!channel)
            channel = channel_;
        slots_.push_back(IPtr<APluginSlot>::adopt(new APluginSlot()));
        APluginSlot* slot = slots_.back();
        channel->getInserts()->addSlot(slot);
        FObject::addDependent(slot, channel->getProcessUnit());
        plugins_.push_back(IPtr<VstPlugGain>::adopt(new VstPlugGain(gain, latency)));
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugins_.back().get())));
        effects_.push_back(IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain")));
        effects_.back()->setAudioComponent(component);
        effects_.back()->setEnabled(true);
        slot->setPluginOperator(effects_.back());
        return slot;
    }

    // One more audio channel playing the source (else the first channel's) into the output bus,
    // its graph named name (the freeze names the file after it).
    VSTChannel* addChannel(const char* name, IPtr<testing::SampleSource> source = nullptr)
    {
        if (source)
            otherSources_.push_back(source);
        VSTChannel* channel = mixer_->createChannel(nullptr, kChannelAudio);
        if (channel->getProcessingUnit()->getParent() != root_.get())
            root_->addChild(channel->getProcessingUnit());
        channel->getProcessUnit()->setSource(source ? source.get() : source_.get());
        channel->setOutputBus(outputBus());
        channel->getProcessUnit()->setName(name);
        others_.push_back(channel);
        return channel;
    }
    // The output's left channel of one block rendered offline at each start, the recorder
    // preloading the streamed buffers for it; a start before the one ahead of it is a cycle's
    // jump back.
    std::vector<float> renderOffline(VSTRecorder* recorder, const std::vector<int64_t>& starts)
    {
        root_->setOfflineMode(true);
        root_->setOfflinePosition(starts.front());
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (const int64_t start : starts) {
            root_->setOfflinePosition(start);
            recorder->preload(start);
            root_->process();
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + testing::kChannelFrames);
        }
        root_->setOfflineMode(false);
        return heard;
    }
    std::string freezeFile(VSTChannel* channel) const
    {
        return folder_ + "/Freeze/" + channel->getProcessUnit()->getName().text8() + ".wav";
    }

    std::string folder_;
    std::vector<VSTChannel*> others_;
    std::vector<IPtr<testing::SampleSource>> otherSources_;
    IPtr<TGTransport> transport_;
    VSTMixerDevice* mixer_ = nullptr;
    VSTChannel* channel_ = nullptr;
    IPtr<testing::SampleSource> source_;
    std::vector<IPtr<APluginSlot>> slots_;
    std::vector<IPtr<VstPlugGain>> plugins_;
    std::vector<IPtr<VstOpEffect>> effects_;
};

// A project folder named by bytes outside UTF-8 (an older disk's "caf\xE9"): the freeze file is
// made there and the frozen channel plays that file.
TEST_F(VstChannelFreezeTest, AFolderOutsideUtf8FreezesIntoTheFileTheChannelPlays)
{
    const std::string project = folder_ + "/caf\xE9";
    ASSERT_TRUE(std::filesystem::create_directories(project));
    VstProcessChannel* unit = channel_->getProcessUnit();
    startGraph();
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(project.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    const std::string path = project + "/Freeze/" + unit->getName().text8() + ".wav";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(static_cast<VSTAudioChannel*>(channel_)->getFrozenStream(), path);
    VstOpFreezePlayer* player = unit->getFreezePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->getFilePath(), nullptr);
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*player->getFilePath(), native));
    EXPECT_EQ(std::string(native), path);
    EXPECT_TRUE(player->getStream()->isValid()) << "the player finds its file";
}

TEST_F(VstChannelFreezeTest, TheChannelIsRenderedAtItsFreezePointWithTheLaterInsertsOff)
{
    addInsert(0.5f);
    APluginSlot* later = addInsert(0.25f);
    VstProcessChannel* unit = channel_->getProcessUnit();
    ASSERT_EQ(unit->getFreezePosition(), 0);
    startGraph();
    const std::vector<float> before = renderLeft(2);
    EXPECT_FLOAT_EQ(before.back(), 0.5f * 0.5f * 0.25f);
    const int32_t laterCalls = plugins_[1]->countProcessCalls();
    EXPECT_EQ(laterCalls, 2);

    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    String title;
    String text;
    freeze->getTitles(title, text);
    EXPECT_STREQ(title.text8(), "Freeze Channel");
    EXPECT_STREQ(text.text8(), unit->getName().text8());
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));

    const std::string path = folder_ + "/Freeze/" + unit->getName().text8() + ".wav";
    ASSERT_EQ(static_cast<VSTAudioChannel*>(channel_)->getFrozenStream(), path);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> frames(size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(info.channels, 2);
    const auto endSample = int64_t(0.05 * testing::kChannelRate);
    ASSERT_GT(int64_t(info.frames), endSample);
    // The freeze point follows the first insert: its gain is in the file, the later one's not.
    for (int64_t f = 0; f < endSample * 2; ++f)
        ASSERT_FLOAT_EQ(frames[size_t(f)], 0.25f) << f;
    EXPECT_EQ(plugins_[1]->countProcessCalls(), laterCalls) << "the later insert was off during the render";
    EXPECT_TRUE(later->isOn());
    // The freeze patcher now holds the channel's freeze player instead of the exporter.
    ASSERT_NE(unit->getFreezePatcher(), nullptr);
    EXPECT_EQ(unit->getFreezePatcher()->getOperator(), unit->getFreezePlayer());
    EXPECT_TRUE(unit->isFrozen());
    EXPECT_FALSE(root_->isStopped());
}

TEST_F(VstChannelFreezeTest, AFrozenChannelPlaysItsFileInPlaceOfItsSourceAndTheInsertsBeforeTheFreezePoint)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    addInsert(0.5f);
    addInsert(0.25f);
    VstProcessChannel* unit = channel_->getProcessUnit();
    startGraph();
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    ASSERT_TRUE(unit->isFrozen());
    VstOpFreezePlayer* player = unit->getFreezePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(unit->getFreezePatcher()->getOperator(), player);
    EXPECT_TRUE(recorder->isStreamed(&player->getTimeBuffer()));
    // In real time the preload thread loads the play position's frames by itself.
    ASSERT_TRUE(recorder->isPreloadThreadRunning());
    const int64_t playPosition = root_->getProjectSamplePosition(false);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!player->getTimeBuffer().contains(playPosition, playPosition + testing::kChannelFrames) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(player->getTimeBuffer().contains(playPosition, playPosition + testing::kChannelFrames));

    // What the file holds now stands for the source and the first insert: a new source is not
    // heard, the later insert still is.
    auto louder = IPtr<testing::SampleSource>::adopt(new testing::SampleSource([](int64_t, int32_t) { return 1.0f; }));
    unit->setSource(louder);
    const int32_t firstCalls = plugins_[0]->countProcessCalls();
    root_->setOfflineMode(true);
    root_->setOfflinePosition(0);
    root_->processPendingRestarts();
    const auto endSample = int64_t(0.05 * testing::kChannelRate);
    testing::RealtimeAllocationGuard::reset();
    std::vector<float> heard;
    for (int64_t position = 0; position < endSample + 10 * testing::kChannelFrames;
         position += testing::kChannelFrames) {
        recorder->preload(position);
        {
            testing::RealtimeAllocationGuard guard;
            root_->process();
        }
        root_->setOfflinePosition(position + testing::kChannelFrames);
        const float* left = outputBus()->getOutputs(0)[0];
        heard.insert(heard.end(), left, left + testing::kChannelFrames);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(plugins_[0]->countProcessCalls(), firstCalls) << "the insert before the freeze point does not run";
    // The frozen part: the file's 0.25 (the source through the first insert) through the later insert.
    for (int64_t f = 0; f < endSample; ++f)
        ASSERT_FLOAT_EQ(heard[size_t(f)], 0.5f * 0.5f * 0.25f) << f;

    // Suspending the engine's disk access closes the file; the next load opens it again.
    ASSERT_TRUE(player->hasAccessor());
    mixer_->releaseFreezeFiles();
    EXPECT_FALSE(player->hasAccessor());

    // Unfrozen, the channel is live again and hears its new source.
    static_cast<VSTAudioChannel*>(channel_)->setFrozenStream("");
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_EQ(unit->getFreezePatcher(), nullptr);
    EXPECT_EQ(recorder->countStreamedBuffers(), 0);
    root_->processPendingRestarts();
    for (int64_t block = 0; block < 3; ++block) {
        root_->setOfflinePosition(block * testing::kChannelFrames);
        root_->process();
    }
    EXPECT_FLOAT_EQ(outputBus()->getOutputs(0)[0][testing::kChannelFrames - 1], 1.0f * 0.5f * 0.25f);
    EXPECT_GT(plugins_[0]->countProcessCalls(), firstCalls);
    root_->setOfflineMode(false);
    unit->setSource(source_);
}

TEST_F(VstChannelFreezeTest, ANewPreloadTimeResizesTheFrozenAudioChannelsBuffersUnderOneStop)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root_));
    deck->setMixer(mixer_);
    VSTRecorder* recorder = deck->getRecorder();
    VSTChannel* second = mixer_->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(second->getProcessUnit(), nullptr);
    if (second->getProcessingUnit()->getParent() != root_.get())
        root_->addChild(second->getProcessingUnit());
    second->getProcessUnit()->setSource(source_);
    second->setOutputBus(outputBus());
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    auto freeze =
        IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_, second}));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    std::vector<VstOpFreezePlayer*> players;
    for (VSTChannel* channel : {channel_, second}) {
        players.push_back(channel->getProcessUnit()->getFreezePlayer());
        ASSERT_NE(players.back(), nullptr);
        ASSERT_TRUE(recorder->isStreamed(&players.back()->getTimeBuffer()));
        ASSERT_EQ(players.back()->getTimeBuffer().getCapacity(), int32_t(2.0 * testing::kChannelRate));
    }
    ASSERT_FALSE(root_->isStopped());

    const int32_t starts = counter->starts;
    recorder->setPreload(4.5);
    EXPECT_EQ(recorder->getPreload(), 4.5);
    for (VstOpFreezePlayer* player : players) {
        EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(4.5 * testing::kChannelRate));
        EXPECT_EQ(player->getTimeBuffer().getChannelCount(), 2);
    }
    EXPECT_EQ(counter->starts, starts + 1) << "one stop and restart of the running engine";
    EXPECT_FALSE(root_->isStopped());

    // The same time again changes nothing and leaves the engine running.
    recorder->setPreload(4.5);
    EXPECT_EQ(counter->starts, starts + 1);
    for (VstOpFreezePlayer* player : players)
        EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(4.5 * testing::kChannelRate));

    for (VSTChannel* channel : {channel_, second})
        static_cast<VSTAudioChannel*>(channel)->setFrozenStream("");
    root_->stopProcessing();
    root_->removeChild(counter);
    second->setOutputBus(nullptr);
    root_->removeChild(second->getProcessingUnit());
    deck->setMixer(nullptr);
}

TEST_F(VstChannelFreezeTest, ANewPreloadTimeWithoutAFrozenChannelLeavesTheEngineRunning)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root_));
    deck->setMixer(mixer_);
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    startGraph();
    const int32_t starts = counter->starts;
    deck->getRecorder()->setPreload(4.5);
    EXPECT_EQ(deck->getRecorder()->getPreload(), 4.5);
    EXPECT_EQ(counter->starts, starts) << "no buffer to resize: no restart";
    EXPECT_FALSE(root_->isStopped());
    root_->stopProcessing();
    root_->removeChild(counter);
    deck->setMixer(nullptr);
}

// A stop that gives up on a block still inside the order keeps the frozen channel's buffer,
// which that block may read; the new time is not lost: the restart that finds the order left
// resizes the buffer before the engine runs again.
TEST_F(VstChannelFreezeTest, ANewPreloadTimeWaitsForABlockStillInsideToLeaveAndThenResizesTheBuffers)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root_));
    deck->setMixer(mixer_);
    VSTRecorder* recorder = deck->getRecorder();
    startGraph();
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    VstOpFreezePlayer* player = channel_->getProcessUnit()->getFreezePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->getTimeBuffer().getCapacity(), int32_t(2.0 * testing::kChannelRate));

    auto held = IPtr<testing::HeldUnit>::adopt(new testing::HeldUnit());
    root_->addChild(held);
    root_->requestRestart();
    root_->processPendingRestarts();
    root_->setLeaveLimit(50);
    root_->setDriverProcessing(false);
    std::thread block([&] { root_->processBuffer(0, 0); });
    ASSERT_TRUE(held->waitUntilInside());
    recorder->setPreload(4.5);
    EXPECT_FALSE(root_->hasLeftOrder());
    EXPECT_EQ(recorder->getPreload(), 4.5);
    EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(2.0 * testing::kChannelRate)) << "the old ring is kept";
    EXPECT_TRUE(root_->isStopped()) << "the restart waits for the block";
    held->letGo();
    block.join();

    // The owed restart, as the next round of restarts runs it.
    root_->processPendingRestarts();
    EXPECT_TRUE(root_->hasLeftOrder());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(4.5 * testing::kChannelRate));
    EXPECT_EQ(player->getTimeBuffer().getChannelCount(), 2);
    root_->setLeaveLimit(5000);
    root_->stopProcessing();
    static_cast<VSTAudioChannel*>(channel_)->setFrozenStream("");
    root_->removeChild(held);
    deck->setMixer(nullptr);
}

TEST_F(VstChannelFreezeTest, TheFreezePatcherFollowsTheInsertOfTheFreezePosition)
{
    APluginSlot* first = addInsert(1.0f);
    addInsert(1.0f);
    VstProcessChannel* unit = channel_->getProcessUnit();
    auto exporter = IPtr<VstOpFreezeExporter>::adopt(new VstOpFreezeExporter("Frozen", nullptr));
    unit->setFreezeExporter(exporter);
    ASSERT_NE(unit->getFreezePatcher(), nullptr);
    EXPECT_EQ(unit->getFreezePatcher()->getPrevious(), first->getPatcher());
    EXPECT_EQ(unit->getFreezePatcher()->getOperator(), exporter.get());
    EXPECT_EQ(slots_[1]->getPatcher()->getPrevious(), unit->getFreezePatcher());
    unit->setFreezeExporter(nullptr);
    EXPECT_EQ(unit->getFreezePatcher(), nullptr);
    EXPECT_EQ(slots_[1]->getPatcher()->getPrevious(), first->getPatcher());
}

// The freeze exporter takes every block: while it is attached, the channel never sleeps.
TEST_F(VstChannelFreezeTest, AnAttachedFreezeExporterKeepsTheChannelAwake)
{
    VstProcessChannel* unit = channel_->getProcessUnit();
    unit->updateTail();
    ASSERT_FALSE(unit->isAlwaysProcessing());
    auto exporter = IPtr<VstOpFreezeExporter>::adopt(new VstOpFreezeExporter("Frozen", nullptr));
    unit->setFreezeExporter(exporter);
    unit->updateTail();
    EXPECT_TRUE(unit->isAlwaysProcessing());
    unit->setFreezeExporter(nullptr);
    unit->updateTail();
    EXPECT_FALSE(unit->isAlwaysProcessing());
}

// The freeze exporter attached to a channel that plays a steady tone, and taken off again, while
// the root runs: the exporter silences the path behind the freeze point, and the channel fades
// out before each hold and in after it rather than cutting the tone to that silence and back.
TEST_F(VstChannelFreezeTest, AttachingAndDetachingTheExporterWhilePlayingFadesRatherThanJumps)
{
    auto recording = IPtr<testing::RecordingBus>::adopt(new testing::RecordingBus(4096));
    output_->setOperator(recording);
    channel_->setOutputBus(recording);
    VstProcessChannel* unit = channel_->getProcessUnit();
    const IPtr<testing::SampleSource> tone = testing::sine(0);
    unit->setSource(tone);
    auto exporter = IPtr<VstOpFreezeExporter>::adopt(new VstOpFreezeExporter("Frozen", nullptr));
    startGraph();
    const float fadeStep = testing::sineFadeStep(root_->getRampFrames());

    testing::DriverThread driver(root_, testing::kChannelFrames);
    bool ran = testing::waitForRecordedBlocks(*recording, 40);
    const int64_t first = int64_t(recording->countBlocks() - 1) * testing::kChannelFrames;
    for (const bool attached : {true, false, true, false}) {
        if (!ran)
            break;
        unit->setFreezeExporter(attached ? exporter.get() : nullptr);
        ran = testing::waitForRecordedBlocks(*recording, 40);
        EXPECT_EQ(testing::lastBlockPeak(*recording) < 0.1f, attached) << "the tone is heard when detached";
    }
    driver.stop();
    ASSERT_TRUE(ran);
    ASSERT_LT(recording->countBlocks(), recording->getCapacity());
    EXPECT_LE(testing::largestStep(*recording, first), fadeStep);
    unit->setSource(source_);
}

TEST_F(VstChannelFreezeTest, FreezingAndUnfreezingOutsideAnExportRestartTheRunningEngine)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    for (const std::string& path : {folder_ + "/Audio 01.wav", std::string()}) {
        audio->setFrozenStream(path);
        EXPECT_EQ(channel_->getProcessUnit()->isFrozen(), !path.empty());
        EXPECT_FALSE(root_->isStopped()) << path;
        EXPECT_EQ(root_->getPendingRestarts(), 0) << path;
        EXPECT_FALSE(root_->isGraphChanged()) << "the restart ran the latency pass";
    }
}

// A channel freeze during whose render a folder takes the place of one of its files.
class BlockedFreeze : public VstChannelFreezeExporter
{
public:
    BlockedFreeze(const char* folder, const std::vector<VSTChannel*>& channels, const std::string& blocked)
        : VstChannelFreezeExporter(folder, channels), blocked_(blocked)
    {
    }
    bool writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames, VstOpExportBus* bus) override
    {
        std::error_code error;
        if (std::filesystem::create_directories(blocked_, error))
            std::ofstream(blocked_ + "/inside") << "kept";
        return VstChannelFreezeExporter::writeBlock(start, end, channels, frames, bus);
    }

protected:
    ~BlockedFreeze() override = default;

private:
    std::string blocked_;
};

// The second file cannot replace what stands at its place by the end: neither file is put in
// place, the first channel's older freeze file stays as it was, and no channel is frozen.
TEST_F(VstChannelFreezeTest, AFileThatCannotBePlacedLeavesEveryOldFileAndFreezesNothing)
{
    channel_->getProcessUnit()->setName("First");
    VSTChannel* second = addChannel("Second");
    startGraph();
    const std::string first = freezeFile(channel_);
    const std::string blocked = freezeFile(second);
    ASSERT_NE(first, blocked);
    std::filesystem::create_directories(folder_ + "/Freeze");
    std::ofstream(first) << "older freeze";
    auto freeze = IPtr<BlockedFreeze>::adopt(new BlockedFreeze(folder_.c_str(), {channel_, second}, blocked));
    EXPECT_FALSE(freeze->freeze(0.0, 0.05, 0.1, false));
    std::ifstream old(first);
    const bool unchanged = std::string(std::istreambuf_iterator<char>(old), {}) == "older freeze";
    EXPECT_TRUE(unchanged) << "the older file was replaced";
    EXPECT_TRUE(std::filesystem::exists(blocked + "/inside"));
    int32_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/Freeze"))
        entries += entry.path() != first && entry.path() != blocked ? 100 : 1;
    EXPECT_EQ(entries, 2) << "nothing beside the two places";
    for (VSTChannel* channel : {channel_, second}) {
        EXPECT_TRUE(static_cast<VSTAudioChannel*>(channel)->getFrozenStream().empty());
        EXPECT_FALSE(channel->getProcessUnit()->isFrozen());
    }
    EXPECT_FALSE(root_->isStopped());
}

// A freeze that replaces an older file touches no other file beside it, whatever its name.
TEST_F(VstChannelFreezeTest, AFreezeReplacingAnOlderFileLeavesTheFilesBesideIt)
{
    startGraph();
    const std::string target = freezeFile(channel_);
    std::filesystem::create_directories(folder_ + "/Freeze");
    std::ofstream(target) << "older freeze";
    for (const char* suffix : {".old", ".new"})
        std::ofstream(target + suffix) << suffix;
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    int32_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/Freeze")) {
        ++entries;
        if (entry.path() == target)
            continue;
        std::ifstream beside(entry.path());
        const std::string content(std::istreambuf_iterator<char>(beside), {});
        EXPECT_EQ(entry.path().string(), target + content) << "a file beside the target changed";
    }
    EXPECT_EQ(entries, 3);
    EXPECT_GT(std::filesystem::file_size(target), std::string("older freeze").size());
}

// Names that become the same file name, and names that are the same (names repeat once channels
// were removed): each channel gets a file of its own, holding its own signal.
TEST_F(VstChannelFreezeTest, ChannelsWhoseNamesGiveTheSameFileNameEachFreezeIntoTheirOwnFile)
{
    using testing::SampleSource;
    struct Case
    {
        std::vector<std::string> names;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{"Drums 1/2", "Drums 1:2", "drums 1_2"}, {"Drums 1_2.wav", "Drums 1_2 2.wav", "drums 1_2 3.wav"}},
        {{"Audio 1", "Audio 1"}, {"Audio 1.wav", "Audio 1 2.wav"}},
        // Letters beyond ASCII in either case, an accent precomposed or as a combining mark.
        {{"\u00dcber", "\u00fcber", "U\u0308ber"}, {"\u00dcber.wav", "\u00fcber 2.wav", "U\u0308ber 3.wav"}},
        // Names whose last byte, read as a byte of the system code page, is a no-break space.
        {{"Voil\u00e0", "\u30c9\u30e9\u30e0"}, {"Voil\u00e0.wav", "\u30c9\u30e9\u30e0.wav"}},
    };
    const float levels[] = {0.5f, 0.125f, 0.0625f};
    std::vector<std::vector<VSTChannel*>> channelsOfCases;
    for (const Case& c : cases) {
        channelsOfCases.emplace_back();
        for (size_t k = 0; k < c.names.size(); ++k) {
            const float level = levels[k];
            channelsOfCases.back().push_back(addChannel(
                c.names[k].c_str(), IPtr<SampleSource>::adopt(new SampleSource([level](int64_t, int32_t) { return level; }))));
        }
    }
    startGraph();
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        const std::vector<VSTChannel*>& channels = channelsOfCases[n];
        SCOPED_TRACE(c.names.front());
        auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), channels));
        ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
        for (size_t k = 0; k < channels.size(); ++k) {
            const std::string path = static_cast<VSTAudioChannel*>(channels[k])->getFrozenStream();
            EXPECT_EQ(path, folder_ + "/Freeze/" + c.files[k]);
            const std::vector<float> frames = readFrames(path);
            ASSERT_GT(frames.size(), size_t(200)) << path;
            EXPECT_FLOAT_EQ(frames[200], levels[k]) << path;
        }
        for (VSTChannel* channel : channels)
            static_cast<VSTAudioChannel*>(channel)->setFrozenStream("");
    }
}

// A channel frozen on its own whose name gives the file name of another channel's frozen
// stream (the same name, or one of other case) leaves that file to the other channel, which
// plays on what it froze; with the other channel unfrozen, its older file is replaced as before.
TEST_F(VstChannelFreezeTest, AChannelFrozenLaterLeavesTheFileAnotherFrozenChannelPlays)
{
    using testing::SampleSource;
    const float levels[] = {0.5f, 0.125f, 0.0625f};
    std::vector<VSTChannel*> channels;
    for (const char* name : {"Piano", "Piano", "PIANO"}) {
        const float level = levels[channels.size()];
        channels.push_back(
            addChannel(name, IPtr<SampleSource>::adopt(new SampleSource([level](int64_t, int32_t) { return level; }))));
    }
    startGraph();
    const auto frozenStream = [](VSTChannel* channel) {
        return static_cast<VSTAudioChannel*>(channel)->getFrozenStream();
    };
    const auto levelIn = [](const std::string& path) {
        const std::vector<float> frames = readFrames(path);
        return frames.size() > size_t(200) ? frames[200] : -1.0f;
    };
    const std::string files[] = {"Piano.wav", "Piano 2.wav", "PIANO 3.wav"};
    for (size_t k = 0; k < channels.size(); ++k) {
        SCOPED_TRACE(files[k]);
        auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channels[k]}));
        ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
        EXPECT_EQ(frozenStream(channels[k]), folder_ + "/Freeze/" + files[k]);
        for (size_t j = 0; j <= k; ++j)
            EXPECT_FLOAT_EQ(levelIn(frozenStream(channels[j])), levels[j]) << frozenStream(channels[j]);
    }
    for (VSTChannel* channel : {channels[0], channels[1]})
        static_cast<VSTAudioChannel*>(channel)->setFrozenStream("");
    auto again = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channels[1]}));
    ASSERT_TRUE(again->freeze(0.0, 0.05, 0.1, false));
    EXPECT_EQ(frozenStream(channels[1]), folder_ + "/Freeze/Piano.wav");
    EXPECT_FLOAT_EQ(levelIn(frozenStream(channels[1])), levels[1]);
    EXPECT_FLOAT_EQ(levelIn(frozenStream(channels[2])), levels[2]);
    for (VSTChannel* channel : channels)
        static_cast<VSTAudioChannel*>(channel)->setFrozenStream("");
}

// A frozen file named through another spelling of the project's folder (a link to it, a project
// opened through that link before) is the same file: a channel of the same name frozen later
// numbers its own file and leaves that one.
TEST_F(VstChannelFreezeTest, AChannelFrozenLaterLeavesTheFileAnotherPlaysUnderAnotherSpellingOfTheFolder)
{
    using testing::SampleSource;
    const float levels[] = {0.5f, 0.125f};
    std::vector<VSTChannel*> channels;
    for (const float level : levels)
        channels.push_back(addChannel(
            "Piano", IPtr<SampleSource>::adopt(new SampleSource([level](int64_t, int32_t) { return level; }))));
    startGraph();
    const std::string link = folder_ + "-link";
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(folder_, link);
    const auto frozenStream = [](VSTChannel* channel) {
        return static_cast<VSTAudioChannel*>(channel)->getFrozenStream();
    };
    const auto levelIn = [](const std::string& path) {
        const std::vector<float> frames = readFrames(path);
        return frames.size() > size_t(200) ? frames[200] : -1.0f;
    };
    auto first = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(link.c_str(), {channels[0]}));
    ASSERT_TRUE(first->freeze(0.0, 0.05, 0.1, false));
    ASSERT_EQ(frozenStream(channels[0]), link + "/Freeze/Piano.wav");
    for (const std::string& folder : {folder_ + "/.", folder_}) {
        SCOPED_TRACE(folder);
        auto later = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder.c_str(), {channels[1]}));
        ASSERT_TRUE(later->freeze(0.0, 0.05, 0.1, false));
        EXPECT_EQ(frozenStream(channels[1]), folder + "/Freeze/Piano 2.wav");
        EXPECT_FLOAT_EQ(levelIn(frozenStream(channels[0])), levels[0]);
        EXPECT_FLOAT_EQ(levelIn(frozenStream(channels[1])), levels[1]);
        static_cast<VSTAudioChannel*>(channels[1])->setFrozenStream("");
    }
    for (VSTChannel* channel : channels)
        static_cast<VSTAudioChannel*>(channel)->setFrozenStream("");
    std::filesystem::remove(link);
}

// Times that are not a number or lie beyond the sample count (a damaged part's range) are
// refused before an insert is switched or anything is converted or written; the engine runs on,
// and a countable range then freezes as ever.
TEST_F(VstChannelFreezeTest, ARangeTheSampleCountCannotHoldIsRefusedAndWritesNothing)
{
    addInsert(0.5f);
    APluginSlot* later = addInsert(0.25f);
    startGraph();
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    for (const testing::FreezeRange& c : testing::uncountableFreezeRanges()) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.length << " " << c.tailEnd);
        EXPECT_FALSE(freeze->freeze(c.start, c.length, c.tailEnd, false));
        EXPECT_TRUE(static_cast<VSTAudioChannel*>(channel_)->getFrozenStream().empty());
        EXPECT_FALSE(std::filesystem::exists(freezeFile(channel_)));
        EXPECT_TRUE(later->isOnWithPlugin());
        EXPECT_FALSE(root_->isStopped());
    }
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    EXPECT_EQ(static_cast<VSTAudioChannel*>(channel_)->getFrozenStream(), freezeFile(channel_));
}

// Inserts with latency before and behind the freeze point: the file holds each sample at its
// project position, so the frozen channel sounds as the live one did, sample for sample.
struct FreezeLatencies
{
    int32_t before;
    int32_t behind;
    // Of an insert in another channel on the same bus, silent: the frozen one meets its start.
    int32_t other;
};

class VstChannelFreezeLatencyTest : public VstChannelFreezeTest, public ::testing::WithParamInterface<FreezeLatencies>
{
};

TEST_P(VstChannelFreezeLatencyTest, AFrozenChannelPlaysWhatItPlayedLiveSampleForSample)
{
    const auto [before, behind, other] = GetParam();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    auto project = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
    addInsert(0.5f, before);
    addInsert(0.25f, behind);
    if (other > 0)
        addInsert(0.0f, other, addChannel("Other"));
    VstProcessChannel* unit = channel_->getProcessUnit();
    unit->setSource(project);
    startGraph();
    const auto render = [&](int64_t from, int64_t blocks) {
        root_->setOfflineMode(true);
        root_->setOfflinePosition(from);
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t position = from + b * testing::kChannelFrames;
            recorder->preload(position);
            root_->process();
            root_->setOfflinePosition(position + testing::kChannelFrames);
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + testing::kChannelFrames);
        }
        root_->setOfflineMode(false);
        return heard;
    };
    constexpr int64_t kFrom = 4800;
    constexpr int64_t kBlocks = 40;
    const std::vector<float> live = render(kFrom, kBlocks);
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 1.0, 1.1, false));
    ASSERT_TRUE(unit->isFrozen());
    const std::vector<float> frozen = render(kFrom, kBlocks);
    ASSERT_EQ(frozen.size(), live.size());
    // From the end of the inserts' latency on, the renders are past what their start left.
    for (size_t f = size_t(before + behind + other); f < live.size(); ++f)
        ASSERT_EQ(frozen[f], live[f]) << "frame " << f;
    unit->setSource(source_);
}

INSTANTIATE_TEST_SUITE_P(Latencies, VstChannelFreezeLatencyTest,
                         ::testing::Values(FreezeLatencies{100, 0, 0}, FreezeLatencies{0, 100, 0},
                                           FreezeLatencies{100, 50, 0}, FreezeLatencies{100, 0, 300}));

TEST_F(VstChannelFreezeTest, RefusedFreezesAnswerFalse)
{
    auto none = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {}));
    EXPECT_FALSE(none->freeze(0.0, 1.0, 0.0, false));
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    EXPECT_FALSE(freeze->freeze(0.0, 0.0, 0.0, false));
    auto noFolder = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter("", {channel_}));
    EXPECT_FALSE(noFolder->freeze(0.0, 0.05, 0.0, false));
    EXPECT_TRUE(static_cast<VSTAudioChannel*>(channel_)->getFrozenStream().empty());
}

// A session as the user has it: the channel with a gain insert is heard live, frozen, with its
// insert changed while frozen, and unfrozen, from the start, from mid-file between blocks and
// through a cycle that jumps back; each frozen render sounds as the live one did.
TEST_F(VstChannelFreezeTest, AFrozenSessionSoundsAsTheLiveChannelFromAnyStartThroughCyclesAndAfterThawing)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    auto project = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
    addInsert(0.5f);
    VstProcessChannel* unit = channel_->getProcessUnit();
    unit->setSource(project);
    startGraph();
    const auto render = [&](const std::vector<int64_t>& starts) { return renderOffline(recorder, starts); };
    const auto run = [](int64_t from, int32_t blocks) {
        std::vector<int64_t> starts;
        for (int32_t b = 0; b < blocks; ++b)
            starts.push_back(from + int64_t(b) * testing::kChannelFrames);
        return starts;
    };
    std::vector<int64_t> cycle = run(9600, 20);
    const std::vector<int64_t> again = run(9600, 20);
    cycle.insert(cycle.end(), again.begin(), again.end());
    const std::vector<std::pair<const char*, std::vector<int64_t>>> rows = {
        {"from the start", run(0, 30)}, {"from mid-file", run(20011, 30)}, {"through a cycle", cycle}};
    std::vector<std::vector<float>> live;
    for (const auto& row : rows) {
        live.push_back(render(row.second));
        ASSERT_TRUE(std::any_of(live.back().begin(), live.back().end(), [](float v) { return v != 0.0f; }))
            << row.first;
    }
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 1.0, 1.1, false));
    ASSERT_TRUE(unit->isFrozen());
    const auto compare = [&](const char* stage) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::vector<float> heard = render(rows[r].second);
            ASSERT_EQ(heard.size(), live[r].size()) << stage << ", " << rows[r].first;
            for (size_t f = 0; f < heard.size(); ++f)
                ASSERT_EQ(heard[f], live[r][f]) << stage << ", " << rows[r].first << ", frame " << f;
        }
    };
    compare("frozen");
    // The insert before the freeze point is in the file: changing it while frozen changes nothing.
    plugins_.back()->setGain(0.125f);
    compare("frozen, insert changed");
    plugins_.back()->setGain(0.5f);
    static_cast<VSTAudioChannel*>(channel_)->setFrozenStream("");
    ASSERT_FALSE(unit->isFrozen());
    compare("thawed");
    unit->setSource(source_);
}

// A freeze file removed from the disk, or overwritten by bytes that are no sound file, before
// the frozen channel plays: the channel is silent, never noise, and the engine goes on.
TEST_F(VstChannelFreezeTest, AFrozenChannelWhoseFileWasRemovedOrDamagedPlaysSilence)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "damaged");
        auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
        auto project = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
        if (removed)
            addInsert(0.5f);
        VstProcessChannel* unit = channel_->getProcessUnit();
        unit->setSource(project);
        startGraph();
        auto freeze =
            IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
        ASSERT_TRUE(freeze->freeze(0.0, 1.0, 1.1, false));
        auto* audio = static_cast<VSTAudioChannel*>(channel_);
        const std::string path = freezeFile(channel_);
        audio->setFrozenStream("");
        if (removed) {
            ASSERT_TRUE(std::filesystem::remove(path));
        } else {
            std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
            damaged << "RIFF\x10\x00\x00\x00WAVEnot a sound file at all";
        }
        audio->setFrozenStream(path);
        ASSERT_TRUE(unit->isFrozen());
        root_->setOfflineMode(true);
        root_->setOfflinePosition(4800);
        root_->processPendingRestarts();
        int32_t sounding = 0;
        for (int32_t b = 0; b < 20; ++b) {
            const int64_t start = 4800 + int64_t(b) * testing::kChannelFrames;
            root_->setOfflinePosition(start);
            recorder->preload(start);
            root_->process();
            const float* left = outputBus()->getOutputs(0)[0];
            sounding += int32_t(std::count_if(left, left + testing::kChannelFrames, [](float v) { return v != 0.0f; }));
        }
        root_->setOfflineMode(false);
        root_->stopProcessing();
        audio->setFrozenStream("");
        unit->setSource(source_);
        EXPECT_EQ(sounding, 0);
    }
}

// A freeze of the channel the user cancels half way, as its progress reports it.
using CancelledChannelFreeze = testing::CancelledExport<VstChannelFreezeExporter>;

// A freeze cancelled half way answers false and leaves no half file: a live channel stays live
// with no file made; a channel frozen before keeps its whole file in place, nothing beside it,
// and is not frozen to a half file.
TEST_F(VstChannelFreezeTest, AFreezeCancelledHalfWayLeavesTheGoodFileInPlaceAndNoHalfFile)
{
    auto project = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
    addInsert(0.5f);
    VstProcessChannel* unit = channel_->getProcessUnit();
    unit->setSource(project);
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    const std::string path = freezeFile(channel_);
    auto live = IPtr<CancelledChannelFreeze>::adopt(new CancelledChannelFreeze(2, folder_.c_str(), std::vector<VSTChannel*>{channel_}));
    EXPECT_FALSE(live->freeze(0.0, 3.0, 3.1, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testing::filesBeside(path), 0);
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_TRUE(audio->getFrozenStream().empty());
    auto first = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(first->freeze(0.0, 3.0, 3.1, false));
    const std::vector<float> good = readFrames(path);
    ASSERT_FALSE(good.empty());
    auto cancelled = IPtr<CancelledChannelFreeze>::adopt(new CancelledChannelFreeze(2, folder_.c_str(), std::vector<VSTChannel*>{channel_}));
    EXPECT_FALSE(cancelled->freeze(0.0, 3.0, 3.1, false));
    EXPECT_EQ(readFrames(path), good);
    EXPECT_EQ(testing::filesBeside(path), 0);
    EXPECT_TRUE(audio->getFrozenStream().empty() || audio->getFrozenStream() == path);
    EXPECT_EQ(unit->isFrozen(), !audio->getFrozenStream().empty());
    root_->stopProcessing();
    audio->setFrozenStream("");
    unit->setSource(source_);
}

// A freeze that meets a full disk, at the first byte of its file, in the silence before the
// freeze start, half way or in the tail behind the end, answers false and leaves the channel
// live: an earlier freeze file at its place (kept when the channel was unfrozen) stays whole with
// nothing beside it, never a short file, and without one no file is left. The engine runs again
// and the transport stands where it stood, its cycle on.
TEST_F(VstChannelFreezeTest, AFreezeThatMeetsAFullDiskLeavesTheChannelLiveAndAnEarlierFileWhole)
{
    VstProcessChannel* unit = channel_->getProcessUnit();
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    const std::string path = freezeFile(channel_);
    const auto freeze = [&] {
        auto exporter = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
        return exporter->freeze(0.5, 1.0, 1.75, false);
    };
    ASSERT_TRUE(freeze());
    const std::string earlier = fileBytes(path);
    ASSERT_EQ(audio->getFrozenStream(), path);
    // The file holds at least the stereo frames from the project start to the tail end; how many
    // blocks behind it the writer takes before the render sees the tail passed depends on how
    // far it lags behind the render.
    const auto leastBytes = int64_t(1.75 * testing::kChannelRate) * 2 * int64_t(sizeof(float));
    ASSERT_GT(int64_t(earlier.size()), leastBytes);
    // A Wave header of 32-bit float samples is shorter than this; the silence before the start
    // is half a second of stereo frames.
    constexpr int64_t kInsideTheLeadingSilence = 200;
    const struct
    {
        const char* name;
        int64_t room;
    } cases[] = {
        {"the disk refuses its first byte", 0},
        {"the disk fills in the silence before the start", kInsideTheLeadingSilence},
        {"the disk fills half way", leastBytes / 2},
        {"the disk fills in the tail", leastBytes},
    };
    audio->setFrozenStream("");
    for (const bool kept : {true, false}) {
        if (!kept)
            std::filesystem::remove(path);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kept ? "an earlier file at its place: " : "no file: ") + c.name);
            transport_->setLocators(TTime(TTimeDomain::secondsDomain(), 1.0), TTime(TTimeDomain::secondsDomain(), 1.5));
            transport_->setCycleOn(true);
            ASSERT_TRUE(transport_->locate(TTime(TTimeDomain::secondsDomain(), 2.25)));
            ASSERT_TRUE(transport_->waitForCommands());
            bool done = true;
            {
                FailingCalls calls(folder_);
                calls.setRoom(c.room);
                done = freeze();
                EXPECT_TRUE(calls.hasFailed()) << "the disk filled";
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(temporariesBelow(folder_), "");
            EXPECT_EQ(std::filesystem::exists(path), kept);
            EXPECT_TRUE(!kept || fileBytes(path) == earlier) << "the earlier freeze file was replaced";
            EXPECT_EQ(std::filesystem::is_empty(folder_ + "/Freeze"), !kept);
            EXPECT_EQ(testing::filesBeside(path), 0);
            EXPECT_TRUE(audio->getFrozenStream().empty());
            EXPECT_FALSE(unit->isFrozen());
            ASSERT_TRUE(transport_->waitForCommands());
            EXPECT_EQ(transport_->getPositionSeconds(), 2.25);
            EXPECT_TRUE(transport_->isCycleOn());
            EXPECT_FALSE(transport_->isExporting());
            EXPECT_FALSE(root_->isStopped());
            EXPECT_FALSE(root_->isOffline());
        }
    }
    transport_->setCycleOn(false);
    root_->stopProcessing();
    audio->setFrozenStream("");
}

// A channel freeze whose progress the test reads.
class WatchedChannelFreeze : public VstChannelFreezeExporter
{
public:
    using VstChannelFreezeExporter::VstChannelFreezeExporter;
    IAudioExportProgress* getProgress() override { return &progress; }

    testing::TestProgress progress;

protected:
    ~WatchedChannelFreeze() override = default;
};

// A long freeze of a sound that never dies away (no tail limit: it would render 20 s and the two
// minutes behind them) on a disk that fills a fraction of a second in stops rendering soon after
// the refused write: the progress reaches no further than the blocks the writer lags behind by
// (the three seconds its ring holds) before it jumps to its end, and the disk is asked for
// nothing more once it refused. The file never appears and the channel stays live.
TEST_F(VstChannelFreezeTest, AFreezeOnADiskThatFillsStopsRenderingSoonAfterTheRefusedWrite)
{
    VstProcessChannel* unit = channel_->getProcessUnit();
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    const std::string path = freezeFile(channel_);
    constexpr double kLength = 20.0;
    auto exporter = IPtr<WatchedChannelFreeze>::adopt(new WatchedChannelFreeze(folder_.c_str(), std::vector<VSTChannel*>{channel_}));
    bool done = true;
    int64_t written = 0;
    {
        FailingCalls calls(folder_);
        // A tenth of a second of stereo 32-bit frames.
        calls.setRoom(int64_t(0.1 * testing::kChannelRate) * 2 * int64_t(sizeof(float)));
        done = exporter->freeze(0.0, kLength, 0.0, false);
        EXPECT_TRUE(calls.hasFailed()) << "the disk filled";
        written = calls.bytesWritten();
    }
    EXPECT_FALSE(done);
    const std::vector<int32_t>& positions = exporter->progress.positions;
    ASSERT_GE(positions.size(), 2u);
    // The last position is the run's end, set whatever ended it; the one before is how far it rendered.
    EXPECT_EQ(positions.back(), int32_t(kLength));
    EXPECT_LT(positions[positions.size() - 2], 6) << "rendered on after the disk filled";
    EXPECT_LE(written, int64_t(0.1 * testing::kChannelRate) * 2 * int64_t(sizeof(float)));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(temporariesBelow(folder_), "");
    EXPECT_EQ(testing::filesBeside(path), 0);
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_TRUE(audio->getFrozenStream().empty());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isOffline());
    root_->stopProcessing();
}

// A freeze into a project folder that is read-only, with no freeze folder in it yet, or whose
// freeze folder is read-only, answers false and leaves the channel live: no folder is made, and
// an earlier freeze file stays whole with nothing beside it.
TEST_F(VstChannelFreezeTest, AFreezeIntoAReadOnlyFolderLeavesTheChannelLiveAndAnEarlierFileWhole)
{
    runInFreshProcess([this] {
        ASSERT_TRUE(testing::heedFileModes());
        VstProcessChannel* unit = channel_->getProcessUnit();
        startGraph();
        auto* audio = static_cast<VSTAudioChannel*>(channel_);
        const auto freeze = [&](const std::string& folder) {
            auto exporter = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder.c_str(), {channel_}));
            return exporter->freeze(0.0, 0.5, 0.75, false);
        };
        const std::string bare = folder_ + "/bare";
        ASSERT_TRUE(std::filesystem::create_directory(bare));
        ASSERT_EQ(::chmod(bare.c_str(), 0555), 0);
        EXPECT_FALSE(freeze(bare));
        EXPECT_TRUE(std::filesystem::is_empty(bare));
        EXPECT_FALSE(unit->isFrozen());
        EXPECT_TRUE(audio->getFrozenStream().empty());

        ASSERT_TRUE(freeze(folder_));
        audio->setFrozenStream("");
        const std::string path = freezeFile(channel_);
        const std::string earlier = fileBytes(path);
        ASSERT_EQ(::chmod((folder_ + "/Freeze").c_str(), 0555), 0);
        EXPECT_FALSE(freeze(folder_));
        EXPECT_TRUE(fileBytes(path) == earlier) << "the earlier freeze file was replaced";
        EXPECT_EQ(testing::filesBeside(path), 0);
        EXPECT_EQ(temporariesBelow(folder_), "");
        EXPECT_TRUE(audio->getFrozenStream().empty());
        EXPECT_FALSE(unit->isFrozen());
        EXPECT_FALSE(root_->isStopped());
        ::chmod(bare.c_str(), 0755);
        ::chmod((folder_ + "/Freeze").c_str(), 0755);
        root_->stopProcessing();
    });
}

// A freeze whose file would need more than the free space of the disk tells the user so before
// it renders and writes nothing: one longer than the free space holds, and one far into the
// project, whose file holds the silence before its start too, even one so far in that its bytes
// pass the 64-bit count. The channel stays live, an earlier freeze file at its place stays whole,
// and the engine runs again.
TEST_F(VstChannelFreezeTest, AFreezeNeedingMoreThanTheFreeSpaceSaysSoAndLeavesTheChannelAsItWas)
{
    VstProcessChannel* unit = channel_->getProcessUnit();
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    const std::string path = freezeFile(channel_);
    const double beyond = testing::secondsBeyondTheFreeSpace(folder_);
    ASSERT_GT(beyond, 0.0);
    // A run that ends a second past 2^61 samples: its stereo 32-bit frames from the project start
    // are a few hundred kilobytes past the 64-bit count of bytes, which must not wrap round to them.
    const double pastTheCount = 2305843009213693952.0 / testing::kChannelRate + 1.0 - 120.5;
    const struct
    {
        const char* name;
        double start;
        double length;
    } cases[] = {
        {"longer than the free space holds", 0.0, beyond},
        {"starting further in than the free space holds", beyond, 0.5},
        {"whose bytes pass the 64-bit count", pastTheCount, 0.5},
    };
    auto first = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(first->freeze(0.0, 0.5, 0.75, false));
    audio->setFrozenStream("");
    const std::string earlier = fileBytes(path);
    for (const bool kept : {true, false}) {
        if (!kept)
            std::filesystem::remove(path);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kept ? "an earlier file at its place: " : "no file: ") + c.name);
            const testing::FreezeWithoutRoom freeze = testing::freezeWithoutRoom(folder_, [&] {
                auto exporter =
                    IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
                return exporter->freeze(c.start, c.length, c.start + c.length + 0.25, false);
            });
            EXPECT_EQ(freeze.alerted, "There is not enough disk space for this operation!");
            EXPECT_FALSE(freeze.alertLeftOpen);
            EXPECT_FALSE(freeze.done);
            EXPECT_EQ(freeze.written, 0) << "the freeze wrote before it knew it had room";
            EXPECT_EQ(temporariesBelow(folder_), "");
            EXPECT_EQ(testing::filesBeside(path), 0);
            EXPECT_EQ(std::filesystem::exists(path), kept);
            EXPECT_TRUE(!kept || fileBytes(path) == earlier) << "the earlier freeze file was replaced";
            EXPECT_TRUE(audio->getFrozenStream().empty());
            EXPECT_FALSE(unit->isFrozen());
            EXPECT_EQ(unit->getFreezePatcher(), nullptr) << "the exporter is still in the channel";
            EXPECT_FALSE(transport_->isExporting());
            EXPECT_FALSE(root_->isStopped());
        }
    }
    root_->stopProcessing();
}

// A frozen channel runs neither its source nor the inserts before its freeze point, so a freeze
// of it has nothing to render: it is refused, alone or with a live channel beside it, and the
// frozen channel keeps its file and goes on playing it; the live one stays live with no file.
TEST_F(VstChannelFreezeTest, AFreezeOfAChannelFrozenAlreadyIsRefusedAndItPlaysItsFileStill)
{
    VstProcessChannel* unit = channel_->getProcessUnit();
    VSTChannel* live = addChannel("Live");
    startGraph();
    auto* audio = static_cast<VSTAudioChannel*>(channel_);
    const std::string path = freezeFile(channel_);
    auto first = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(first->freeze(0.0, 0.5, 0.75, false));
    const std::string earlier = fileBytes(path);
    VstOpFreezePlayer* player = unit->getFreezePlayer();
    ASSERT_NE(player, nullptr);
    for (const std::vector<VSTChannel*>& channels : {std::vector<VSTChannel*>{channel_}, {live, channel_}}) {
        SCOPED_TRACE(channels.size() == 1 ? "the frozen channel alone" : "with a live channel");
        auto again = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), channels));
        EXPECT_FALSE(again->freeze(0.0, 0.5, 0.75, false));
        EXPECT_TRUE(fileBytes(path) == earlier) << "the file was written again";
        EXPECT_EQ(audio->getFrozenStream(), path);
        EXPECT_TRUE(unit->isFrozen());
        EXPECT_EQ(unit->getFreezePlayer(), player) << "the channel no longer plays its file";
        EXPECT_FALSE(live->getProcessUnit()->isFrozen());
        EXPECT_FALSE(std::filesystem::exists(freezeFile(live)));
        EXPECT_EQ(testing::filesBeside(path), 0);
        EXPECT_FALSE(root_->isStopped());
    }
    root_->stopProcessing();
    audio->setFrozenStream("");
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// A channel frozen with the engine at 44.1 kHz, played with the engine at 48 kHz: its file plays
// at its own speed, so the 1 kHz tone it holds is heard at 1 kHz, as the live channel played it.
TEST_F(VstChannelFreezeTest, AChannelFrozenAtAnotherRatePlaysAtItsOwnSpeedAfterTheRateChanged)
{
    constexpr double kPi = 3.14159265358979323846;
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    auto tone = IPtr<testing::SampleSource>::adopt(new testing::SampleSource(
        [](int64_t made, int32_t) { return float(0.5 * std::sin(2.0 * kPi * 1000.0 * double(made) / 44100.0)); }));
    VstProcessChannel* unit = channel_->getProcessUnit();
    unit->setSource(tone);
    root_->setSampleRate(44100.0);
    root_->setBlockSize(testing::kChannelFrames, VstProcessRoot::computeRampFrames(testing::kChannelFrames, 44100.0));
    startGraph();
    auto freeze = IPtr<VstChannelFreezeExporter>::adopt(new VstChannelFreezeExporter(folder_.c_str(), {channel_}));
    ASSERT_TRUE(freeze->freeze(0.0, 1.0, 1.0, false));
    ASSERT_TRUE(unit->isFrozen());
    SF_INFO info{};
    SNDFILE* file = sf_open(freezeFile(channel_).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.samplerate, 44100) << "the file says the rate it was rendered at";

    root_->setSampleRate(48000.0);
    root_->setBlockSize(testing::kChannelFrames, VstProcessRoot::computeRampFrames(testing::kChannelFrames, 48000.0));
    root_->requestRestart();
    root_->processPendingRestarts();
    std::vector<int64_t> starts;
    for (int64_t start = 0; start < 24000; start += testing::kChannelFrames)
        starts.push_back(start);
    const std::vector<float> heard = renderOffline(recorder, starts);
    // The tone's strength at 1 kHz and at the 1088 Hz a file played sample for sample would give.
    const auto magnitude = [&](double frequency) {
        double re = 0.0;
        double im = 0.0;
        for (size_t i = 4800; i < heard.size(); ++i) {
            re += heard[i] * std::cos(2.0 * kPi * frequency * double(i) / 48000.0);
            im += heard[i] * std::sin(2.0 * kPi * frequency * double(i) / 48000.0);
        }
        return 2.0 * std::sqrt(re * re + im * im) / double(heard.size() - 4800);
    };
    EXPECT_GT(magnitude(1000.0), 0.2);
    EXPECT_LT(magnitude(48000.0 / 44100.0 * 1000.0), 0.02);
    unit->setSource(source_);
}

} // namespace
} // namespace vorn
