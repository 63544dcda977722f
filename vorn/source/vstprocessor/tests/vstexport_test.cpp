// Tests of the exporter and the export run: a channel playing a known signal rendered offline to
// a WAV file and read back frame for frame over the export range; the pre-roll, the progress,
// cancel and the restored routing; the file sink's whole-or-nothing files and the samples it
// writes, also where a call on the files fails, the disk fills or the target folder is gone or
// read-only.
#include "vstprocessor/vstexport.h"

#include "vstprocessor/tests/exporttesting.h"
#include "failingcalls.h"
#include "filerights.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstexportfilewriter.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesssynth.h"
#include "vstprocessor/vstprocesstimer.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "aoperator/asynthslot.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "base/updatehandler.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstexportchannel.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace vorn {
namespace {

using testing::RecordingSink;
using testing::ResetWatchingHeldUnit;
using testing::SampleSource;
using testing::TestProgress;
using testing::TestRoot;
using testing::VelkorComponent;
using testing::exportSample;
using testing::exportSource;
using testing::fileBytes;

constexpr int32_t kFrames = 512;
constexpr double kRate = 44100.0;

// The settling pauses of the run are skipped; its short pacing waits are kept.
void shortPause(int32_t milliseconds)
{
    if (milliseconds <= 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TTime seconds(double value)
{
    return TTime(TTimeDomain::secondsDomain(), value);
}

bool fileExists(const std::string& path)
{
    return std::ifstream(path).good();
}


// The interleaved frames of a WAV file read back through libsndfile; empty when it cannot be
// read.
std::vector<float> readWave(const std::string& path, SF_INFO& info)
{
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (read != info.frames)
        return {};
    return frames;
}

// A root with an output bus, the transport with its clock thread and the mixer, for one test.
class ExportGraph
{
protected:
    void open()
    {
        VstExporter::setPause(&shortPause);
        ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(kFrames));
        installOptAudioprimitives();
        installOptChannelSplitter();
        // The "Timer" thread carries out the transport's commands outside offline processing.
        transport_ = IPtr<TGTransport>::adopt(new TGTransport());
        ASSERT_TRUE(transport_->initialise());
        mixer_ = new VSTMixerDevice();
        root_ = IPtr<TestRoot>::adopt(new TestRoot());
        root_->setSampleRate(kRate);
        root_->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kRate));
        output_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("output"));
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("Stereo Out", kVstBusOutputChannel));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        output_->setOperator(bus);
        root_->addChild(output_);
        folder_ = ::testing::TempDir() + "vstexport_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove((folder_ + ".wav").c_str());
    }
    void close()
    {
        root_->stopProcessing();
        for (VSTChannel* channel : channels_) {
            channel->setOutputBus(nullptr);
            root_->removeChild(channel->getProcessingUnit());
        }
        channels_.clear();
        sources_.clear();
        root_->removeChild(output_);
        output_ = nullptr;
        mixer_->release();
        root_ = nullptr;
        if (transport_)
            transport_->shutdown();
        transport_ = nullptr;
        std::remove((folder_ + ".wav").c_str());
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstProcessRoot::releaseSharedBuffers();
        VstExporter::setPause(nullptr);
    }

    // A mixer audio channel whose graph plays the test signal, counted from the first sample, into
    // the output bus.
    VSTChannel* addChannel(int64_t firstSample)
    {
        // An audio channel has its graph from the start; the mixer puts it under the engine's
        // root when there is one.
        VSTChannel* channel = mixer_->createChannel(nullptr, kChannelAudio);
        EXPECT_NE(channel->getProcessingUnit(), nullptr);
        if (channel->getProcessingUnit()->getParent() != root_.get())
            root_->addChild(channel->getProcessingUnit());
        IPtr<SampleSource> source = exportSource(firstSample);
        channel->getProcessUnit()->setSource(source);
        channel->setOutputBus(outputBus());
        sources_.push_back(source);
        channels_.push_back(channel);
        return channel;
    }
    void startGraph()
    {
        root_->requestRestart();
        root_->processPendingRestarts();
        ASSERT_FALSE(root_->isStopped());
    }
    VstOpBus* outputBus() const { return static_cast<VstOpBus*>(output_->getOperator()); }
    std::string target() const { return folder_ + ".wav"; }

    IPtr<TGTransport> transport_;
    VSTMixerDevice* mixer_ = nullptr;
    IPtr<TestRoot> root_;
    IPtr<VstProcessBus> output_;
    std::vector<VSTChannel*> channels_;
    std::vector<IPtr<SampleSource>> sources_;
    std::string folder_;
};

class VstExportTest : public ::testing::Test, protected ExportGraph
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

// The same with the GUI controller of a headless display: the run shows its progress dialog.
class VstExportWithControllerTest : public controllertest::ControllerTest, protected ExportGraph
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

TEST_F(VstExportTest, OfflineExportWritesTheRangeToAWaveFileFrameForFrame)
{
    constexpr double kStart = 0.5;
    constexpr double kEnd = 2.5;
    // Rendering starts 1.2 s before the export start.
    const int64_t firstRendered = std::llround((kStart - 1.2) * kRate);
    VSTChannel* channel = addChannel(firstRendered);
    VSTChannel* other = addChannel(0);
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kRate));
    EXPECT_FALSE(fileExists(target())) << "the file is written beside its place";

    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&writer, {channel}, nullptr, seconds(kStart), seconds(kEnd), false, false));
    ASSERT_TRUE(exporter->exportChannels());

    EXPECT_TRUE(writer.isComplete());
    EXPECT_EQ(testing::filesBeside(target()), 0);
    SF_INFO info;
    const std::vector<float> frames = readWave(target(), info);
    ASSERT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const int64_t first = std::llround(kStart * kRate);
    const int64_t count = std::llround(kEnd * kRate) - first;
    ASSERT_EQ(int64_t(info.frames), count);
    for (int64_t f = 0; f < count; ++f)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_EQ(frames[size_t(f * 2 + c)], exportSample(first + f, c)) << "frame " << f << " channel " << c;
    // The source was rendered from the pre-roll to the end, whole blocks.
    EXPECT_GE(sources_[0]->made, std::llround(kEnd * kRate) - firstRendered);
    EXPECT_LT(sources_[0]->made, std::llround(kEnd * kRate) - firstRendered + kFrames);

    // Everything as before: the routing, the export channels gone, the other channel not
    // rendered and enabled again, the engine running, the transport back.
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    EXPECT_EQ(mixer_->countExportChannels(), 0);
    EXPECT_EQ(sources_[1]->made, 0);
    EXPECT_TRUE(other->getProcessingUnit()->isEnabled());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isOffline());
    EXPECT_FALSE(exporter->isEnginePrepared());
    EXPECT_FALSE(transport_->isExporting());
    EXPECT_EQ(transport_->state, kTransportOwnClock);
    EXPECT_EQ(root_->countChildren(), 3);
}

// The engine changed from 44.1 kHz to 48 kHz after the project was made: the same range in
// seconds exports the frames of the new rate, one second as 48000 frames from the sample where
// half a second lies at 48 kHz.
TEST_F(VstExportTest, AnExportAfterARateChangeCountsItsRangeInSamplesOfTheNewRate)
{
    constexpr double kNewRate = 48000.0;
    root_->setSampleRate(kNewRate);
    root_->setBlockSize(kFrames, VstProcessRoot::computeRampFrames(kFrames, kNewRate));
    ASSERT_TRUE(transport_->setSampleRate(kNewRate));
    VSTChannel* channel = addChannel(std::llround((0.5 - 1.2) * kNewRate));
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kNewRate));
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.5), seconds(1.5), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    SF_INFO info;
    const std::vector<float> frames = readWave(target(), info);
    EXPECT_EQ(info.samplerate, 48000);
    ASSERT_EQ(int64_t(info.frames), 48000);
    for (int64_t f = 0; f < 48000; ++f)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_EQ(frames[size_t(f * 2 + c)], exportSample(24000 + f, c)) << "frame " << f << " channel " << c;
}

// Channel names hold UTF-8: a file asked for by the name of a channel named outside ASCII, also
// outside the system code page, takes that channel's export.
TEST_F(VstExportTest, AFileForAChannelNamedOutsideAsciiTakesItsExport)
{
    VSTChannel* channel = addChannel(0);
    channel->getNameValue()->setStringAndEdit(String(u"Ger\u00E4t \u9375\u76E4"));
    ASSERT_STREQ(channel->getDeviceNodeName(), "Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4");
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kRate));
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.0), seconds(0.5), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    EXPECT_TRUE(writer.isComplete());
    SF_INFO info;
    readWave(target(), info);
    EXPECT_EQ(int64_t(info.frames), std::llround(0.5 * kRate));
}

TEST_F(VstExportWithControllerTest, ProgressDialogOfTheRunIsTakenDownBeforeTheSinkFinishes)
{
    VSTChannel* channel = addChannel(std::llround(-1.2 * kRate));
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kRate));
    size_t shown = 0;
    struct Watch : IAudioExportProcessor
    {
        VstExportFileWriter* writer;
        HeadlessDisplay* display;
        size_t* shown;
        bool writeBlock(int64_t s, int64_t e, float* const* c, int32_t n, VstOpExportBus* bus) override
        {
            return writer->writeBlock(s, e, c, n, bus);
        }
        bool finishExport(bool failed) override
        {
            // Called once the dialog has been closed.
            *shown = display->topLevelWindows().size();
            return writer->finishExport(failed);
        }
        void getTitles(String& title, String& text) override { writer->getTitles(title, text); }
    } watch;
    watch.writer = &writer;
    watch.display = &display();
    watch.shown = &shown;
    const size_t before = display().topLevelWindows().size();
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&watch, {channel}, nullptr, seconds(0.0), seconds(0.5), false, true));
    ASSERT_TRUE(exporter->exportChannels());
    EXPECT_EQ(shown, before);
    EXPECT_EQ(display().topLevelWindows().size(), before);
    SF_INFO info;
    EXPECT_EQ(readWave(target(), info).size(), size_t(std::llround(0.5 * kRate)) * 2);
}

TEST_F(VstExportTest, OfflineExportOnRealTimeWorkersWritesTheSameFrames)
{
    std::vector<VSTChannel*> exported;
    for (int32_t c = 0; c < 4; ++c)
        exported.push_back(addChannel(std::llround(-1.2 * kRate)));
    for (int32_t c = 0; c < 4; ++c)
        exported[size_t(c)]->setChannelName(("Audio " + std::to_string(c)).c_str());
    startGraph();
    auto render = [&](const std::vector<int32_t>& workers, const std::string& suffix) {
        root_->stopProcessing();
        root_->createWorkers(workers);
        root_->resumeProcessing();
        for (IPtr<SampleSource>& source : sources_)
            source->made = 0;
        VstExportFileWriter writer;
        for (VSTChannel* channel : exported)
            EXPECT_TRUE(writer.addFile(channel->getDeviceNodeName(), (target() + suffix + channel->getDeviceNodeName()).c_str(), 2, kRate));
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, exported, nullptr, seconds(0.0), seconds(0.5), false, false));
        EXPECT_TRUE(exporter->exportChannels());
        EXPECT_TRUE(writer.isComplete());
        std::vector<float> all;
        for (VSTChannel* channel : exported) {
            const std::string path = target() + suffix + channel->getDeviceNodeName();
            SF_INFO info;
            const std::vector<float> frames = readWave(path, info);
            EXPECT_EQ(int64_t(info.frames), std::llround(0.5 * kRate)) << path;
            all.insert(all.end(), frames.begin(), frames.end());
            std::remove(path.c_str());
        }
        return all;
    };
    const std::vector<float> single = render({}, "single");
    const unsigned processors = std::thread::hardware_concurrency();
    std::vector<int32_t> workers;
    for (int32_t p = 1; p < 4 && p < static_cast<int32_t>(processors); ++p)
        workers.push_back(p);
    if (workers.empty())
        workers.push_back(0);
    const std::vector<float> spread = render(workers, "spread");
    root_->stopProcessing();
    root_->createWorkers({});
    root_->resumeProcessing();
    ASSERT_EQ(single.size(), spread.size());
    ASSERT_FALSE(single.empty());
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_EQ(single[i], spread[i]) << "sample " << i;
    EXPECT_EQ(single[2 * 100], exportSample(100, 0));
}

// Settings and edits that must leave the export as it is, sample for sample: each row is applied
// to a fresh engine and its export compared with that of the engine as it comes (512 frames, no
// workers, one pass). The channel plays the test signal at its project position through a fader
// below unity and a panner off the centre; a second round puts a latent insert before them.
TEST_F(VstExportTest, SettingsThatMustNotChangeTheSoundExportTheSameFrames)
{
    constexpr double kStart = 0.5;
    constexpr double kEnd = 2.5;
    struct Row
    {
        const char* name;
        int32_t blockFrames;
        bool workers;
        // Where a second pass takes over from the first; none below 0.
        double meet;
        // Made on the channel before the graph starts.
        void (*change)(VSTMixerDevice& mixer, VSTChannel& channel, VstProcessRoot& root, VstOpBus* output);
        // Whether the row is made with the latent insert too: the test's plug-in is no class the
        // registry can make again, so that a restored channel cannot get it back.
        bool withInsert = true;
    };
    const auto none = [](VSTMixerDevice&, VSTChannel&, VstProcessRoot&, VstOpBus*) {};
    const Row rows[] = {
        {"blocks of 32", 32, false, -1.0, none},
        {"blocks of 37", 37, false, -1.0, none},
        {"blocks of 64", 64, false, -1.0, none},
        {"blocks of 100", 100, false, -1.0, none},
        {"blocks of 1024", 1024, false, -1.0, none},
        {"real-time workers", kFrames, true, -1.0, none},
        {"two passes meeting on a block border", kFrames, false, kStart + 100.0 * kFrames / kRate, none},
        {"two passes meeting inside a block", kFrames, false, 1.5, none},
        {"two passes meeting inside a block of 37", 37, false, 1.5, none},
        {"a send at minus infinity to an effect channel", kFrames, false, -1.0,
         [](VSTMixerDevice& mixer, VSTChannel& channel, VstProcessRoot& root, VstOpBus* output) {
             VSTChannel* fx = mixer.createChannel(nullptr, kChannelFx);
             if (fx->getProcessingUnit()->getParent() != &root)
                 root.addChild(fx->getProcessingUnit());
             fx->setOutputBus(output);
             auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
             ASSERT_TRUE(channel.getSends()->addSlot(send));
             send->setDestination(fx->getOwnBus());
             send->setLevel(0.0f);
             send->setOn(true);
         }},
        {"a group channel that nothing reaches", kFrames, false, -1.0,
         [](VSTMixerDevice& mixer, VSTChannel&, VstProcessRoot& root, VstOpBus* output) {
             VSTChannel* group = mixer.createChannel(nullptr, kChannelGroup);
             if (group->getProcessingUnit()->getParent() != &root)
                 root.addChild(group->getProcessingUnit());
             group->setOutputBus(output);
         }},
        {"an empty insert slot switched off and on", kFrames, false, -1.0,
         [](VSTMixerDevice&, VSTChannel& channel, VstProcessRoot&, VstOpBus*) {
             auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
             ASSERT_TRUE(channel.getInserts()->addSlot(slot));
             slot->setOn(false);
             slot->setOn(true);
         }},
        {"the cycle on inside the range", kFrames, false, -1.0,
         [](VSTMixerDevice&, VSTChannel&, VstProcessRoot&, VstOpBus*) {
             TGTransport* transport = TGTransport::instance();
             ASSERT_NE(transport, nullptr);
             transport->setLocators(seconds(1.0), seconds(1.5));
             transport->setCycleOn(true);
         }},
        {"the channel stored and restored", kFrames, false, -1.0,
         [](VSTMixerDevice&, VSTChannel& channel, VstProcessRoot&, VstOpBus*) {
             auto state = IPtr<FAttributes>::adopt(new FAttributes);
             ASSERT_TRUE(channel.store(*state));
             channel.getVolumeValue()->editGain(1.0f);
             channel.getPanner()->setPanX(0.5f);
             ASSERT_TRUE(channel.restore(*state));
         },
         false},
        {"an empty insert slot switched off", kFrames, false, -1.0,
         [](VSTMixerDevice&, VSTChannel& channel, VstProcessRoot&, VstOpBus*) {
             auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
             ASSERT_TRUE(channel.getInserts()->addSlot(slot));
             slot->setOn(false);
         }},
    };
    // The channels do not hold their sources: these outlive every graph the rows make.
    std::vector<IPtr<testing::ProjectSource>> sources;
    // The interleaved frames of [kStart, kEnd) the row's engine exports.
    // The latent insert of the second round: its parts outlive the graphs too.
    std::vector<IPtr<VstPlugGain>> plugins;
    std::vector<IPtr<VstAudioComponent>> components;
    std::vector<IPtr<VstOpEffect>> effects;
    const auto render = [&, this](const Row& row, bool latent) {
        close();
        open();
        EXPECT_TRUE(VstProcessRoot::allocateSharedBuffers(row.blockFrames));
        root_->setBlockSize(row.blockFrames, VstProcessRoot::computeRampFrames(row.blockFrames, kRate));
        VSTChannel* channel = mixer_->createChannel(nullptr, kChannelAudio);
        if (channel->getProcessingUnit()->getParent() != root_.get())
            root_->addChild(channel->getProcessingUnit());
        auto source = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
        channel->getProcessUnit()->setSource(source);
        sources.push_back(source);
        channel->setOutputBus(outputBus());
        // As the fader sets it: the gain of a position on the fader law.
        channel->getVolumeValue()->editGain(0.4f);
        channel->getPanner()->setPanX(0.3f);
        channels_.push_back(channel);
        IPtr<APluginSlot> insert;
        if (latent) {
            insert = IPtr<APluginSlot>::adopt(new APluginSlot());
            EXPECT_TRUE(channel->getInserts()->addSlot(insert));
            FObject::addDependent(insert, channel->getProcessUnit());
            plugins.push_back(IPtr<VstPlugGain>::adopt(new VstPlugGain(0.5f, 300)));
            components.push_back(IPtr<VstAudioComponent>::adopt(
                new VstAudioComponent(static_cast<CmObject*>(plugins.back().get()))));
            effects.push_back(IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain")));
            effects.back()->setAudioComponent(components.back());
            effects.back()->setEnabled(true);
            insert->setPluginOperator(effects.back());
        }
        row.change(*mixer_, *channel, *root_, outputBus());
        if (row.workers) {
            std::vector<int32_t> workers;
            for (int32_t p = 1; p < 4 && p < static_cast<int32_t>(std::thread::hardware_concurrency()); ++p)
                workers.push_back(p);
            root_->createWorkers(workers.empty() ? std::vector<int32_t>{0} : workers);
        }
        startGraph();
        std::vector<double> borders{kStart};
        if (row.meet > 0.0)
            borders.push_back(row.meet);
        borders.push_back(kEnd);
        std::vector<float> all;
        for (size_t pass = 0; pass + 1 < borders.size(); ++pass) {
            VstExportFileWriter writer;
            EXPECT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kRate));
            auto exporter = IPtr<VstChannelExporter>::adopt(new VstChannelExporter(
                &writer, {channel}, nullptr, seconds(borders[pass]), seconds(borders[pass + 1]), false, false));
            EXPECT_TRUE(exporter->exportChannels()) << row.name;
            SF_INFO info;
            const std::vector<float> frames = readWave(target(), info);
            all.insert(all.end(), frames.begin(), frames.end());
            std::remove(target().c_str());
        }
        if (row.workers) {
            root_->stopProcessing();
            root_->createWorkers({});
        }
        if (insert)
            channel->getInserts()->removeSlot(insert);
        return all;
    };
    const Row base{"base", kFrames, false, -1.0, none};
    const auto count = size_t(std::llround(kEnd * kRate) - std::llround(kStart * kRate));
    const int64_t first = std::llround(kStart * kRate);
    // Once through the fader and panner alone, once with a latent insert before them.
    std::vector<float> withoutInserts;
    for (const bool latent : {false, true}) {
        SCOPED_TRACE(latent ? "with a latent insert" : "without inserts");
        const std::vector<float> expected = render(base, latent);
        ASSERT_EQ(expected.size(), count * 2);
        if (latent)
            EXPECT_NE(expected, withoutInserts) << "the insert acts";
        else
            withoutInserts = expected;
        EXPECT_NE(expected[0], 0.0f);
        EXPECT_NE(expected[0], exportSample(first, 0)) << "the fader acts";
        for (const Row& row : rows) {
            if (latent && !row.withInsert)
                continue;
            const std::vector<float> frames = render(row, latent);
            ASSERT_EQ(frames.size(), expected.size()) << row.name;
            size_t differing = 0;
            size_t firstDiffering = frames.size();
            for (size_t i = 0; i < frames.size(); ++i) {
                if (frames[i] != expected[i]) {
                    ++differing;
                    firstDiffering = std::min(firstDiffering, i);
                }
            }
            EXPECT_EQ(differing, 0u) << row.name << ": first at frame " << firstDiffering / 2 << " channel "
                                     << firstDiffering % 2;
        }
    }
    close();
    open();
}

// A file writer whose run reports to the progress the test gives it (none by default), which
// may cancel it.
struct CancellingWriter : VstExportFileWriter
{
    IAudioExportProgress* progress = nullptr;
    IAudioExportProgress* getProgress() override { return progress; }
};

TEST_F(VstExportTest, ProgressCountsSecondsAndCancelRestoresTheRoutingAndLeavesNoFile)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    // An older file at the target stays as it was.
    {
        std::ofstream old(target());
        old << "older";
    }
    TestProgress progress;
    progress.cancelAt = 3;
    RecordingSink sink;
    sink.progress = &progress;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, nullptr, seconds(2.0), seconds(8.0), false, false));
    EXPECT_FALSE(exporter->exportChannels());
    EXPECT_TRUE(exporter->isCancelled());
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.finishedFailed);
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.rangeStart, 0);
    EXPECT_EQ(progress.rangeEnd, 8);
    // The start, then every quarter second until the cancel, then the end.
    ASSERT_EQ(progress.positions.size(), 4u);
    EXPECT_EQ(progress.positions.back(), 8);
    // The render ended after the block that saw the cancel: far less than the range.
    EXPECT_LT(sources_[0]->made, std::llround(1.0 * kRate));
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    EXPECT_EQ(mixer_->countExportChannels(), 0);

    TestProgress cancelling;
    cancelling.cancelAt = 2;
    CancellingWriter cancelled;
    cancelled.progress = &cancelling;
    ASSERT_TRUE(cancelled.addFile(channel->getDeviceNodeName(), (target() + "2").c_str(), 2, kRate));
    auto second = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&cancelled, {channel}, nullptr, seconds(2.0), seconds(8.0), false, false));
    EXPECT_FALSE(second->exportChannels());
    EXPECT_FALSE(cancelled.isComplete());
    EXPECT_FALSE(fileExists(target() + "2"));
    EXPECT_EQ(testing::filesBeside(target() + "2"), 0);
    std::ifstream old(target());
    std::string kept;
    old >> kept;
    EXPECT_EQ(kept, "older");
}

TEST_F(VstExportTest, ProgressOfARangeBeyondTheSecondsItCountsStaysAtItsLargestCount)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    // The progress counts whole seconds in 32 bits: a range some seventy years away lies beyond.
    const struct
    {
        double start;
        int32_t shown;
    } cases[] = {{2.2e9, INT32_MAX}, {-2.2e9, INT32_MIN}};
    for (const auto& c : cases) {
        TestProgress progress;
        progress.cancelAt = 2;
        RecordingSink sink;
        sink.progress = &progress;
        auto exporter = IPtr<VstChannelExporter>::adopt(new VstChannelExporter(
            &sink, {channel}, nullptr, seconds(c.start), seconds(c.start + 8.0), false, false));
        EXPECT_FALSE(exporter->exportChannels()) << c.start;
        EXPECT_TRUE(exporter->isCancelled()) << c.start;
        EXPECT_EQ(progress.rangeStart, c.shown);
        EXPECT_EQ(progress.rangeEnd, c.shown);
        ASSERT_FALSE(progress.positions.empty());
        for (int32_t position : progress.positions)
            EXPECT_EQ(position, c.shown);
        EXPECT_EQ(channel->getOutputBus(), outputBus());
    }
}

// A range end that is not a number, or lies beyond the samples a 64-bit count holds (a damaged
// project's locator), has no sample to render to: the export and the run refuse it before they
// touch the engine, where its conversion to samples was undefined.
TEST_F(VstExportTest, ARangeThatCountsInNoSamplesIsRefusedAndLeavesTheEngineAsItWas)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    VstProcessUnit* unit = channel->getProcessingUnit();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double start;
        double end;
    } cases[] = {{0.0, nan}, {0.0, inf}, {0.0, 1e300}, {0.0, 2.1e14}, {nan, 1.0}, {-inf, 1.0}, {-1e300, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
        RecordingSink sink;
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&sink, {channel}, nullptr, seconds(c.start), seconds(c.end), false, false));
        EXPECT_FALSE(exporter->exportChannels());
        EXPECT_FALSE(exporter->runExport(&sink, seconds(c.start), seconds(c.end), kFrames, kRate, 1.0 / kRate, false,
                                         false, {unit}, 0.0));
        EXPECT_EQ(sink.finished.load(), 0);
        EXPECT_EQ(channel->getOutputBus(), outputBus());
        EXPECT_EQ(mixer_->countExportChannels(), 0);
        EXPECT_FALSE(root_->isStopped());
        EXPECT_FALSE(root_->isOffline());
        EXPECT_FALSE(transport_->isExporting());
        EXPECT_EQ(sources_[0]->made, 0);
    }
}

TEST_F(VstExportTest, RefusedBlockFailsTheRun)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    RecordingSink sink;
    sink.refuseFrom = 1;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, nullptr, seconds(0.0), seconds(3.0), false, false));
    EXPECT_FALSE(exporter->exportChannels());
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.finishedFailed);
    EXPECT_EQ(sink.taken().size(), 1u);
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    EXPECT_FALSE(root_->isStopped());
}

TEST_F(VstExportTest, FailedRunFinishesTheSinkOnlyOnceTheExportThreadHasLeftIt)
{
    VSTChannel* a = addChannel(0);
    VSTChannel* b = addChannel(0);
    b->setChannelName("Audio B");
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(a->getDeviceNodeName(), target().c_str(), 2, kRate));
    ASSERT_TRUE(writer.addFile(b->getDeviceNodeName(), (target() + "b").c_str(), 2, kRate));
    // Bus A is refused at once; a write of bus B is held until the sink is finished (or two
    // seconds have passed), then goes on into the real writer.
    struct Watch : IAudioExportProcessor
    {
        VstExportFileWriter* writer = nullptr;
        std::string refused;
        std::mutex mutex;
        std::condition_variable changed;
        bool finishing = false;
        bool inWrite = false;
        bool inWriteAtFinish = true;
        bool writeBlock(int64_t s, int64_t e, float* const* c, int32_t n, VstOpExportBus* bus) override
        {
            if (refused == bus->getName().text8())
                return false;
            {
                std::unique_lock<std::mutex> guard(mutex);
                inWrite = true;
                changed.wait_for(guard, std::chrono::seconds(2), [this] { return finishing; });
            }
            const bool written = writer->writeBlock(s, e, c, n, bus);
            std::lock_guard<std::mutex> guard(mutex);
            inWrite = false;
            return written;
        }
        bool finishExport(bool failed) override
        {
            {
                std::lock_guard<std::mutex> guard(mutex);
                inWriteAtFinish = inWrite;
                finishing = true;
                changed.notify_all();
            }
            return writer->finishExport(failed);
        }
        void getTitles(String& title, String& text) override { writer->getTitles(title, text); }
    } watch;
    watch.writer = &writer;
    watch.refused = a->getDeviceNodeName();
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&watch, {a, b}, nullptr, seconds(0.0), seconds(3.0), false, false));
    EXPECT_FALSE(exporter->exportChannels());
    EXPECT_FALSE(watch.inWriteAtFinish);
    EXPECT_FALSE(writer.isComplete());
    EXPECT_FALSE(fileExists(target()));
    EXPECT_FALSE(fileExists(target() + "b"));
    EXPECT_EQ(testing::filesBeside(target()), 0);
    EXPECT_EQ(a->getOutputBus(), outputBus());
    EXPECT_EQ(b->getOutputBus(), outputBus());
}

TEST_F(VstExportTest, OfflineRunSilencesTheRackInstrumentsAndGivesBackOnlyThoseItSilenced)
{
    ASSERT_TRUE(registerBuiltInPlugins());
    VSTChannel* channel = addChannel(0);
    ASynthSlot* playing = mixer_->loadRackInstrument(VstPlugTone::classId());
    ASynthSlot* silent = mixer_->loadRackInstrument(VstPlugTone::classId());
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(silent, nullptr);
    std::vector<VstProcessUnit*> units{playing->getProcessUnit(), silent->getProcessUnit()};
    for (VstProcessUnit* unit : units) {
        ASSERT_NE(unit, nullptr);
        root_->addChild(unit);
    }
    silent->getProcessUnit()->setEnabled(false);
    startGraph();
    // Asked on the rendering thread before the run and, last, once the other units are
    // suspended.
    struct Watch : RecordingSink
    {
        std::vector<VstProcessUnit*> units;
        std::vector<int32_t> enabledDuringRun;
        IAudioExportProgress* getProgress() override
        {
            enabledDuringRun.clear();
            for (VstProcessUnit* unit : units)
                enabledDuringRun.push_back(unit->isEnabled() ? 1 : 0);
            return nullptr;
        }
    } watch;
    watch.units = units;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&watch, {channel}, nullptr, seconds(0.0), seconds(0.1), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    EXPECT_EQ(watch.enabledDuringRun, (std::vector<int32_t>{0, 0}));
    EXPECT_TRUE(playing->getProcessUnit()->isEnabled());
    EXPECT_FALSE(silent->getProcessUnit()->isEnabled());
    EXPECT_TRUE(channel->getProcessingUnit()->isEnabled()) << "the exported channel is kept";
    EXPECT_FALSE(watch.taken().empty());
    root_->stopProcessing();
    for (VstProcessUnit* unit : units)
        root_->removeChild(unit);
    mixer_->emptyInstrumentRack();
}

TEST_F(VstExportTest, ExportNeedsAChannelWithAGraphAndNoDownmix)
{
    RecordingSink sink;
    auto none = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {}, nullptr, seconds(0.0), seconds(1.0), false, false));
    EXPECT_FALSE(none->exportChannels());
    VSTChannel* bare = mixer_->createChannel(nullptr, kChannelAudio);
    auto noGraph = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {bare}, nullptr, seconds(0.0), seconds(1.0), false, false));
    EXPECT_FALSE(noGraph->exportChannels());
    VSTChannel* channel = addChannel(0);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    auto downmix = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, &mono, seconds(0.0), seconds(1.0), false, false));
    EXPECT_FALSE(downmix->exportChannels());
    // A missing channel behind a good one, with the engine running and the transport stopped.
    startGraph();
    auto missing = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel, nullptr}, nullptr, seconds(0.0), seconds(1.0), false, false));
    EXPECT_FALSE(missing->exportChannels());
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_EQ(sink.finished.load(), 0);
    EXPECT_EQ(mixer_->countExportChannels(), 0);
}

TEST_F(VstExportTest, ChannelWithoutOutputBusIsExportedInItsOwnArrangementAndAloneFeedsNoOldOutput)
{
    VSTChannel* routed = addChannel(0);
    VSTChannel* unrouted = addChannel(0);
    unrouted->setOutputBus(nullptr);
    unrouted->setSpeakerCounts(1, 1);
    startGraph();
    struct Watch : IAudioExportProcessor
    {
        VstProcessBus* output = nullptr;
        int32_t outputSources = -1;
        std::atomic<int32_t> busType{-1};
        std::atomic<int32_t> channels{-1};
        bool writeBlock(int64_t, int64_t, float* const*, int32_t, VstOpExportBus* bus) override
        {
            busType.store(bus->getBusType());
            channels.store(bus->getOutputChannels());
            return true;
        }
        void getTitles(String&, String&) override {}
        IAudioExportProgress* getProgress() override
        {
            // Asked again by the run, once the channel is routed into its export bus.
            outputSources = output->countSources();
            return nullptr;
        }
    };
    Watch alone;
    alone.output = output_;
    auto first = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&alone, {routed}, nullptr, seconds(0.0), seconds(0.2), false, false));
    ASSERT_TRUE(first->exportChannels());
    EXPECT_EQ(alone.outputSources, 0);
    EXPECT_EQ(alone.busType.load(), kVstBusOutputChannel);
    EXPECT_EQ(alone.channels.load(), 2);
    EXPECT_EQ(output_->countSources(), 1);

    Watch own;
    own.output = output_;
    auto second = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&own, {unrouted}, nullptr, seconds(0.0), seconds(0.2), false, false));
    ASSERT_TRUE(second->exportChannels());
    EXPECT_EQ(own.busType.load(), kVstBusDefault);
    EXPECT_EQ(own.channels.load(), 1);
    EXPECT_EQ(unrouted->getOutputBus(), nullptr);
}

TEST_F(VstExportTest, RootKeptStoppedElsewhereFailsTheRunInsteadOfWritingNothing)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    // Another caller's stop outlasts the run's restarts.
    root_->stopProcessing();
    root_->stopProcessing();
    RecordingSink sink;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, nullptr, seconds(0.0), seconds(0.5), false, false));
    EXPECT_FALSE(exporter->exportChannels());
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.finishedFailed);
    EXPECT_TRUE(sink.taken().empty());
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    root_->resumeProcessing();
    root_->resumeProcessing();
    EXPECT_FALSE(root_->isStopped());
}

// The preparation's stop finds the driver's block still inside a unit past the leave limit: the
// preparation resets nothing that block runs. The restoration, once the block has left, resets
// the units and restarts the engine.
TEST_F(VstExportTest, APreparationWhoseStopFindsABlockInsideResetsNothingItRuns)
{
    auto held = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(false));
    root_->addChild(held);
    startGraph();
    root_->setLeaveLimit(50);
    root_->setDriverProcessing(false);
    TestRoot* driven = root_.get();
    std::thread block([driven] { driven->processBuffer(0, 0); });
    ASSERT_TRUE(held->waitUntilInside());
    auto exporter = IPtr<VstExporter>::adopt(new VstExporter());
    exporter->setProcessRoot(root_);
    ::testing::internal::CaptureStderr();
    exporter->prepareEngine();
    ::testing::internal::GetCapturedStderr();
    const bool leftMeanwhile = root_->hasLeftOrder();
    const int32_t resetsMeanwhile = held->resets.load();
    held->letGo();
    block.join();

    EXPECT_FALSE(leftMeanwhile);
    EXPECT_EQ(resetsMeanwhile, 0);
    EXPECT_TRUE(exporter->isEnginePrepared());
    exporter->restoreEngine();
    EXPECT_EQ(held->resets.load(), 1);
    EXPECT_EQ(held->resetsWhileInside.load(), 0);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isRestartOwed());
    root_->stopProcessing();
    root_->removeChild(held);
}

// The preparation's stop finds a worker still inside a unit of the driver's block past the leave
// limit and resets nothing. A worker that has left by the run's restart: the run resets the units
// before its first offline block, so that the file does not begin with what playback left in
// them, and renders the range. One that stays inside: the run fails, renders no block and resets
// nothing the worker is inside.
TEST_F(VstExportTest, ARunResetsTheUnitsThePreparationCouldNotOnceTheWorkerHasLeft)
{
    root_->removeChild(output_);
    root_->setDriverProcessing(false);
    for (const bool leavesBeforeRun : {true, false}) {
        SCOPED_TRACE(leavesBeforeRun ? "the worker leaves before the run" : "the worker stays inside the run");
        // The driver thread's unit waits for the worker to be inside the held one, so that the
        // worker, not the driver thread, runs it.
        auto first = IPtr<testing::TestUnit>::adopt(new testing::TestUnit());
        auto held = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(true));
        std::atomic<bool> waitForWorker{true};
        first->onProcess = [unit = held.get(), &waitForWorker](testing::TestUnit&) {
            if (waitForWorker.load())
                unit->waitUntilInside();
        };
        std::atomic<int32_t> resetsAtFirstOfflineBlock{-1};
        TestRoot* driven = root_.get();
        held->onProcess = [unit = held.get(), driven, &resetsAtFirstOfflineBlock](testing::TestUnit&) {
            int32_t unseen = -1;
            if (driven->isOffline())
                resetsAtFirstOfflineBlock.compare_exchange_strong(unseen, unit->resets.load());
        };
        root_->addChild(first);
        root_->addChild(held);
        root_->createWorkers({1});
        startGraph();
        root_->setLeaveLimit(50);
        std::thread block([driven] { driven->processBuffer(0, 0); });
        const bool entered = held->waitUntilInside();
        auto exporter = IPtr<VstExporter>::adopt(new VstExporter());
        exporter->setProcessRoot(root_);
        ::testing::internal::CaptureStderr();
        exporter->prepareEngine();
        const bool leftAtPreparation = root_->hasLeftOrder();
        const int32_t resetsAtPreparation = held->resets.load();
        waitForWorker.store(false);
        if (leavesBeforeRun) {
            held->letGo();
            block.join();
        }
        RecordingSink sink;
        const bool done = exporter->runExport(&sink, seconds(0.0), seconds(0.5), kFrames, kRate, 1.0 / kRate, false,
                                              false, {first.get(), held.get()}, 0.0);
        const int32_t resetsAfterRun = held->resets.load();
        exporter->restoreEngine();
        const bool insideThroughout = held->isInside();
        if (!leavesBeforeRun) {
            held->letGo();
            block.join();
        }
        root_->setLeaveLimit(5000);
        root_->waitForOrderLeft();
        root_->processPendingRestarts();
        ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(entered);
        EXPECT_FALSE(leftAtPreparation);
        EXPECT_EQ(resetsAtPreparation, 0);
        EXPECT_EQ(done, leavesBeforeRun);
        EXPECT_EQ(resetsAtFirstOfflineBlock.load(), leavesBeforeRun ? 1 : -1)
            << "the units are reset before the first offline block runs them";
        EXPECT_EQ(resetsAfterRun, leavesBeforeRun ? 1 : 0);
        EXPECT_EQ(insideThroughout, !leavesBeforeRun);
        EXPECT_EQ(held->resetsWhileInside.load(), 0);
        EXPECT_EQ(sink.finished.load(), 1);
        EXPECT_EQ(sink.finishedFailed, !leavesBeforeRun);
        EXPECT_FALSE(root_->isStopped());
        EXPECT_FALSE(root_->isRestartOwed());
        EXPECT_FALSE(root_->isOffline());
        // The restoration's reset: made at once after a worker that left, by the owed restart
        // once it has left after one that stayed inside.
        EXPECT_EQ(held->resets.load(), leavesBeforeRun ? 2 : 1);
        EXPECT_EQ(held->resetsAtStart.load(), held->resets.load());
        root_->stopProcessing();
        root_->createWorkers({});
        root_->removeChild(first);
        root_->removeChild(held);
    }
}

// A real-time run whose preparation could not reset the units (its stop found the driver's block
// still inside past the leave limit), whose start still finds the block inside and whose block
// leaves while the run's restart waits for it: the restart resets the units before it starts
// them, and the run renders the range from them. The block is let go once the run has asked for
// its restart.
TEST_F(VstExportTest, ARealTimeRunWhoseHeldBlockLeavesDuringItsRestartResetsTheUnitsAndRenders)
{
    testing::TestClock clock;
    root_->removeChild(output_);
    auto held = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(false));
    root_->addChild(held);
    startGraph();
    root_->setLeaveLimit(50);
    root_->setDriverProcessing(false);
    // The driver: consecutive buffers, which advance the engine clock from 0, until the test
    // ends it.
    testing::TestClock::arm();
    std::atomic<bool> driving{true};
    TestRoot* driven = root_.get();
    std::thread driver([driven, &driving] {
        for (int64_t position = 0; driving.load(); position += kFrames) {
            driven->processBuffer(0, position);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool entered = held->waitUntilInside();
    auto exporter = IPtr<VstExporter>::adopt(new VstExporter());
    exporter->setProcessRoot(root_);
    ::testing::internal::CaptureStderr();
    exporter->prepareEngine();
    const bool leftAtPreparation = root_->hasLeftOrder();
    root_->setLeaveLimit(5000);
    // The run restarts the engine again before it returns: only its first start is the one
    // its own restart makes.
    held->watchNextStart();
    std::thread release([driven, unit = held.get()] {
        while (driven->getPendingRestarts() == 0 && unit->isInside())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        unit->letGo();
    });
    RecordingSink sink;
    const bool done = exporter->runExport(&sink, seconds(1.5), seconds(1.8), kFrames, kRate, 1.0 / kRate, true, false,
                                          {held.get()}, 0.0);
    const int32_t resetsAfterRun = held->resets.load();
    const int32_t resetsAtRunStart = held->resetsAtWatchedStart.load();
    exporter->restoreEngine();
    release.join();
    driving.store(false);
    driver.join();
    ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(entered);
    EXPECT_FALSE(leftAtPreparation);
    EXPECT_TRUE(done);
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_FALSE(sink.finishedFailed);
    EXPECT_EQ(resetsAfterRun, 1);
    EXPECT_EQ(resetsAtRunStart, 1) << "the run's restart resets the units before it starts them";
    EXPECT_EQ(held->resetsWhileInside.load(), 0);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isRestartOwed());
    root_->stopProcessing();
    root_->removeChild(held);
}

// The first offline block of the run stays unfinished: the worker is kept inside its unit past
// the leave limit. The run's stop waits the limit for it; after that stop the way back to real
// time, the run's restart and the engine's restoration each look once, leaving the restart and
// the restoration's reset owed, instead of waiting out the limit again, and reset nothing the
// worker is inside. An idle round that looks while the worker is still inside leaves both owed;
// the one that finds it gone resets the units before it starts them, so that playback does not
// begin with what the run's last block left in them, and runs the engine in real time again.
TEST_F(VstExportTest, AfterABlockLeftUnfinishedOnlyTheRunsStopWaitsAndTheOwedRestartResetsTheUnitsFirst)
{
    // The driver thread's unit waits for the worker to be inside the held one, so that the
    // worker, not the driver thread, runs it.
    root_->removeChild(output_);
    auto first = IPtr<testing::TestUnit>::adopt(new testing::TestUnit());
    auto held = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(true));
    first->onProcess = [unit = held.get()](testing::TestUnit&) { unit->waitUntilInside(); };
    root_->addChild(first);
    root_->addChild(held);
    root_->createWorkers({1});
    startGraph();
    root_->setLeaveLimit(50);
    auto exporter = IPtr<VstExporter>::adopt(new VstExporter());
    exporter->setProcessRoot(root_);
    exporter->prepareEngine();
    ASSERT_TRUE(exporter->isEnginePrepared());
    const int64_t before = root_->countLeaveLimitsRunOut();
    RecordingSink sink;
    ::testing::internal::CaptureStderr();
    const bool done = exporter->runExport(&sink, seconds(0.0), seconds(0.5), kFrames, kRate, 1.0 / kRate, false,
                                          false, {first.get(), held.get()}, 0.0);
    exporter->restoreEngine();
    const int32_t resetsAtRestoration = held->resets.load();
    // The engine device's idle: an owed restart runs once one look finds the order left.
    const auto idle = [root = root_.get()] {
        if (root->isRestartOwed() && root->pollOrderLeft())
            root->processPendingRestarts();
    };
    idle();
    ::testing::internal::GetCapturedStderr();
    const int64_t runOut = root_->countLeaveLimitsRunOut() - before;
    const bool insideThroughout = held->isInside();
    const bool stoppedMeanwhile = root_->isStopped();
    const bool owedMeanwhile = root_->isRestartOwed();
    const int32_t resetsMeanwhile = held->resets.load();
    held->letGo();

    EXPECT_FALSE(done);
    EXPECT_TRUE(root_->isStalled());
    ASSERT_TRUE(insideThroughout) << "the worker stays inside until the test lets it go";
    EXPECT_EQ(runOut, 1) << "only the run's stop waits out the limit";
    EXPECT_TRUE(stoppedMeanwhile);
    EXPECT_TRUE(owedMeanwhile);
    EXPECT_EQ(resetsMeanwhile, resetsAtRestoration) << "no reset while the worker is inside";
    EXPECT_EQ(held->resetsWhileInside.load(), 0);
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.finishedFailed);
    EXPECT_FALSE(exporter->isEnginePrepared());

    // The idle round once the worker has left.
    first->onProcess = nullptr;
    root_->setLeaveLimit(5000);
    root_->waitForOrderLeft();
    idle();
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isRestartOwed());
    EXPECT_FALSE(root_->isOffline());
    EXPECT_FALSE(root_->isStalled());
    EXPECT_EQ(held->resets.load(), resetsAtRestoration + 1);
    EXPECT_EQ(held->resetsAtStart.load(), resetsAtRestoration + 1) << "the units are reset before they start";
    EXPECT_EQ(held->resetsWhileInside.load(), 0);
    root_->stopProcessing();
    root_->createWorkers({});
    root_->removeChild(first);
    root_->removeChild(held);
}

// The owed reset asked for on a running root, here while the driver's block is inside a unit:
// nothing is reset and nothing is owed, so the next restart resets nothing either. Asked for
// under a stop, it is made at once.
TEST_F(VstExportTest, TheOwedResetAskedForOnARunningRootResetsNothing)
{
    root_->removeChild(output_);
    auto held = IPtr<ResetWatchingHeldUnit>::adopt(new ResetWatchingHeldUnit(false));
    root_->addChild(held);
    startGraph();
    root_->setDriverProcessing(false);
    std::thread block([driven = root_.get()] { driven->processBuffer(0, 0); });
    const bool entered = held->waitUntilInside();
    const bool madeRunning = root_->resetWhenOrderLeft();
    const int32_t resetsRunning = held->resets.load();
    held->letGo();
    block.join();
    root_->stopProcessing();
    root_->resumeProcessing();
    const int32_t resetsAfterRestart = held->resets.load();
    root_->stopProcessing();
    const bool madeStopped = root_->resetWhenOrderLeft();

    EXPECT_TRUE(entered);
    EXPECT_FALSE(madeRunning);
    EXPECT_EQ(resetsRunning, 0);
    EXPECT_EQ(held->resetsWhileInside.load(), 0);
    EXPECT_EQ(resetsAfterRestart, 0) << "a refused reset is not owed to the restart";
    EXPECT_TRUE(madeStopped);
    EXPECT_EQ(held->resets.load(), 1);
    root_->removeChild(held);
}

TEST_F(VstExportTest, ExportWithoutATransportLeavesTheEngineRunning)
{
    VSTChannel* channel = addChannel(std::llround(-1.2 * kRate));
    startGraph();
    transport_->shutdown();
    transport_ = nullptr;
    ASSERT_EQ(TGTransport::instance(), nullptr);
    RecordingSink sink;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, nullptr, seconds(0.0), seconds(0.5), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    EXPECT_FALSE(exporter->isEnginePrepared()) << "nothing to prepare without a transport";
    EXPECT_FALSE(sink.taken().empty());
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_FALSE(sink.finishedFailed);
    EXPECT_FALSE(root_->isStopped()) << "nobody else restarts the engine";
    EXPECT_EQ(channel->getOutputBus(), outputBus());
}

TEST_F(VstExportTest, RunWithoutBlocksOrRootRefusesAndLeavesTheEngineAsItWas)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    RecordingSink sink;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&sink, {channel}, nullptr, seconds(0.0), seconds(1.0), false, false));
    VstProcessUnit* unit = channel->getProcessingUnit();
    // Blocks of no frames would never reach the end.
    EXPECT_FALSE(exporter->runExport(&sink, seconds(0.0), seconds(1.0), 0, kRate, 1.0 / kRate, false, false, {unit}, 0.0));
    EXPECT_FALSE(exporter->runExport(&sink, seconds(0.0), seconds(1.0), kFrames, kRate, 1.0 / kRate, false, false, {}, 0.0));
    EXPECT_FALSE(exporter->runExport(nullptr, seconds(0.0), seconds(1.0), kFrames, kRate, 1.0 / kRate, false, false, {unit}, 0.0));
    EXPECT_EQ(sink.finished.load(), 0);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isOffline());
    EXPECT_FALSE(transport_->isExporting());
    EXPECT_EQ(sources_[0]->made, 0);
}

// A channel whose insert delays by its latency: the file holds what the output heard at each
// project sample of the range, sample for sample.
TEST_F(VstExportTest, AChannelWithALatentInsertIsExportedAsItIsHeard)
{
    UpdateHandler::instance(true);
    VSTChannel* channel = addChannel(0);
    auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
    channel->getInserts()->addSlot(slot);
    FObject::addDependent(slot, channel->getProcessUnit());
    auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.5f, 300));
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
    effect->setAudioComponent(component);
    effect->setEnabled(true);
    slot->setPluginOperator(effect);
    auto project = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
    channel->getProcessUnit()->setSource(project);
    startGraph();

    constexpr double kStart = 1.0;
    constexpr double kEnd = 1.1;
    const int64_t first = std::llround(kStart * kRate);
    const int64_t count = std::llround(kEnd * kRate) - first;
    // Played: the output bus over the range, from a second earlier on.
    root_->setOfflineMode(true);
    root_->setOfflinePosition(first - int64_t(kRate));
    root_->processPendingRestarts();
    std::vector<std::vector<float>> heard(2);
    for (int64_t position = first - int64_t(kRate); position < first + count; position += kFrames) {
        ASSERT_TRUE(root_->processOffline());
        for (int32_t c = 0; c < 2; ++c) {
            const float* side = outputBus()->getOutputs(0)[c];
            heard[size_t(c)].insert(heard[size_t(c)].end(), side, side + kFrames);
        }
    }
    root_->setOfflineMode(false);

    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), target().c_str(), 2, kRate));
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&writer, {channel}, nullptr, seconds(kStart), seconds(kEnd), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    SF_INFO info;
    const std::vector<float> frames = readWave(target(), info);
    ASSERT_EQ(int64_t(info.frames), count);
    for (int64_t f = 0; f < count; ++f)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_EQ(frames[size_t(f * 2 + c)], heard[size_t(c)][size_t(int64_t(kRate) + f)])
                << "frame " << f << " channel " << c;
    channel->getProcessUnit()->setSource(sources_[0]);
    channel->getInserts()->removeSlot(slot);
}

TEST_F(VstExportTest, TwoChannelsStillFeedTheirOldOutputAndEachGetsItsFile)
{
    VSTChannel* a = addChannel(std::llround(-1.2 * kRate));
    VSTChannel* b = addChannel(std::llround(-1.2 * kRate));
    b->setChannelName("Audio B");
    startGraph();
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile(a->getDeviceNodeName(), target().c_str(), 2, kRate));
    ASSERT_TRUE(writer.addFile(b->getDeviceNodeName(), (target() + "b").c_str(), 2, kRate));
    int32_t fed = -1;
    struct Watch : IAudioExportProcessor
    {
        VstExportFileWriter* writer;
        VSTMixerDevice* mixer;
        VstOpBus* output;
        int32_t* fed;
        bool writeBlock(int64_t s, int64_t e, float* const* c, int32_t n, VstOpExportBus* bus) override
        {
            return writer->writeBlock(s, e, c, n, bus);
        }
        bool finishExport(bool failed) override { return writer->finishExport(failed); }
        void getTitles(String& title, String& text) override { writer->getTitles(title, text); }
        IAudioExportProgress* getProgress() override
        {
            // Asked once the export channels stand.
            if (*fed < 0 && mixer->countExportChannels() == 2)
                *fed = int32_t(mixer->getExportChannel(0)->getOutputBus() == output) +
                       int32_t(mixer->getExportChannel(1)->getOutputBus() == output);
            return nullptr;
        }
    } watch;
    watch.writer = &writer;
    watch.mixer = mixer_;
    watch.output = outputBus();
    watch.fed = &fed;
    auto exporter = IPtr<VstChannelExporter>::adopt(
        new VstChannelExporter(&watch, {a, b}, nullptr, seconds(0.0), seconds(0.5), false, false));
    ASSERT_TRUE(exporter->exportChannels());
    EXPECT_EQ(fed, 2);
    for (const std::string& path : {target(), target() + "b"}) {
        SF_INFO info;
        const std::vector<float> frames = readWave(path, info);
        ASSERT_EQ(int64_t(info.frames), std::llround(0.5 * kRate)) << path;
        EXPECT_EQ(frames[2 * 100], exportSample(100, 0));
        EXPECT_EQ(frames[2 * 100 + 1], exportSample(100, 1));
    }
    std::remove((target() + "b").c_str());
}

// An export of two files, one of them replacing an older file, with each call on their folder
// failing in turn: an export that answers done left both files whole, one that failed left the
// older file as it was and no new file, and either left the routing as it was before the run.
// An export of the one file replacing the older one also meets a share that refuses every rename
// once it refused one: the older file never leaves its name.
TEST_F(VstExportTest, EachFailingCallOfAnExportLeavesItsFilesWholeOrTheOlderFileAlone)
{
    VSTChannel* a = addChannel(std::llround(-1.2 * kRate));
    VSTChannel* b = addChannel(std::llround(-1.2 * kRate));
    b->setChannelName("Audio B");
    startGraph();
    const std::string folder = folder_ + "-files";
    const std::string older = folder + "/A.wav";
    const std::string fresh = folder + "/B.wav";
    const int64_t frames = std::llround(0.1 * kRate);
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "two files" : "the one file, renames refused lastingly");
        const auto prepare = [&] {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            std::ofstream(older) << "older";
        };
        const auto run = [&] {
            VstExportFileWriter writer;
            if (!writer.addFile(a->getDeviceNodeName(), older.c_str(), 2, kRate) ||
                (both && !writer.addFile(b->getDeviceNodeName(), fresh.c_str(), 2, kRate)))
                return false;
            std::vector<VSTChannel*> exported{a};
            if (both)
                exported.push_back(b);
            auto exporter = IPtr<VstChannelExporter>::adopt(
                new VstChannelExporter(&writer, exported, nullptr, seconds(0.0), seconds(0.1), false, false));
            return exporter->exportChannels() && writer.isComplete();
        };
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            SF_INFO info;
            const std::vector<float> first = done ? readWave(older, info) : std::vector<float>();
            if (done) {
                EXPECT_EQ(int64_t(info.frames), frames);
            } else {
                std::ifstream in(older);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "older");
            }
            // The channels play the same signal, which goes on from run to run.
            EXPECT_TRUE(!done || !both || readWave(fresh, info) == first);
            EXPECT_EQ(fileExists(fresh), done && both);
            EXPECT_EQ(a->getOutputBus(), outputBus());
            EXPECT_EQ(b->getOutputBus(), outputBus());
            EXPECT_EQ(mixer_->countExportChannels(), 0);
        };
        const std::vector<FileCall> lasting = both ? std::vector<FileCall>{} : std::vector<FileCall>{FileCall::kRename};
        EXPECT_GT(walkFailingCalls(folder, prepare, run, check, {}, lasting), 10);
    }
    std::filesystem::remove_all(folder);
}

// The names in a folder, sorted and joined by spaces.
std::string folderListing(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// An export over a good earlier export of the same mix that cannot be written whole: the disk
// fills at its first byte, at the first byte of its samples, half way or at its last byte, or the
// user cancels it half way. It answers that it failed; the earlier export stays at its name byte
// for byte with nothing beside it; and the engine and the transport are as they were before it:
// the position, the cycle, the routing, the engine running in real time.
TEST_F(VstExportTest, AnExportThatCannotBeWrittenWholeKeepsTheEarlierExportAndTheEngineAsItWas)
{
    VSTChannel* channel = addChannel(std::llround(-1.2 * kRate));
    VSTChannel* other = addChannel(0);
    startGraph();
    const std::string folder = folder_ + "-files";
    const std::string path = folder + "/Mix.wav";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Whether the file was added and whether the export was done.
    const auto exportMix = [&](IAudioExportProgress* progress) {
        CancellingWriter writer;
        writer.progress = progress;
        if (!writer.addFile(channel->getDeviceNodeName(), path.c_str(), 2, kRate))
            return std::make_pair(false, false);
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.0), seconds(2.0), false, false));
        return std::make_pair(true, exporter->exportChannels() && writer.isComplete());
    };
    int64_t whole = 0;
    {
        FailingCalls calls(folder);
        ASSERT_EQ(exportMix(nullptr), std::make_pair(true, true));
        whole = calls.bytesWritten();
    }
    const std::string earlier = fileBytes(path);
    const auto samples = int64_t(std::llround(2.0 * kRate) * 2 * sizeof(float));
    ASSERT_GT(int64_t(earlier.size()), samples);
    const int64_t header = int64_t(earlier.size()) - samples;
    ASSERT_GE(whole, int64_t(earlier.size()));

    const struct
    {
        const char* name;
        int64_t room;
        bool added;
    } cases[] = {
        {"the disk refuses its first byte", 0, false},
        {"the disk is full at its first sample", header, true},
        {"the disk fills half way", whole / 2, true},
        {"the disk fills at its last byte", whole - 1, true},
        {"the user cancels it half way", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport_->setLocators(seconds(1.0), seconds(1.5));
        transport_->setCycleOn(true);
        ASSERT_TRUE(transport_->locate(seconds(3.25)));
        ASSERT_TRUE(transport_->waitForCommands());
        TestProgress progress;
        progress.cancelAt = 4;
        const int32_t descriptors = openDescriptorCount();
        std::pair<bool, bool> answer;
        {
            FailingCalls calls(folder);
            calls.setRoom(c.room);
            answer = exportMix(c.room < 0 ? &progress : nullptr);
            EXPECT_EQ(calls.hasFailed(), c.room >= 0) << "the disk filled";
        }
        EXPECT_EQ(answer, std::make_pair(c.added, false));
        EXPECT_TRUE(fileBytes(path) == earlier) << "the earlier export was replaced";
        EXPECT_EQ(folderListing(folder), "Mix.wav");
        EXPECT_EQ(openDescriptorCount(), descriptors);
        ASSERT_TRUE(transport_->waitForCommands());
        EXPECT_EQ(transport_->getPositionSeconds(), 3.25);
        EXPECT_TRUE(transport_->isCycleOn());
        EXPECT_FALSE(transport_->isExporting());
        EXPECT_EQ(transport_->state, kTransportOwnClock);
        EXPECT_EQ(channel->getOutputBus(), outputBus());
        EXPECT_EQ(mixer_->countExportChannels(), 0);
        EXPECT_TRUE(other->getProcessingUnit()->isEnabled());
        EXPECT_FALSE(root_->isStopped());
        EXPECT_FALSE(root_->isOffline());
    }
    transport_->setCycleOn(false);
    std::filesystem::remove_all(folder);
}

// A long export on a disk that fills a tenth of a second in stops rendering soon after the
// refused write, not at the end of the range: the render comes no further than the blocks the
// writer lags behind by (the three seconds its ring holds), and nothing more is written.
TEST_F(VstExportTest, AnExportOnADiskThatFillsStopsRenderingSoonAfterTheRefusedWrite)
{
    VSTChannel* channel = addChannel(0);
    startGraph();
    const std::string folder = folder_ + "-files";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto room = int64_t(0.1 * kRate) * 2 * int64_t(sizeof(float));
    bool done = true;
    int64_t written = 0;
    {
        FailingCalls calls(folder);
        calls.setRoom(room);
        VstExportFileWriter writer;
        ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), (folder + "/Mix.wav").c_str(), 2, kRate));
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.0), seconds(60.0), false, false));
        done = exporter->exportChannels();
        EXPECT_TRUE(calls.hasFailed()) << "the disk filled";
        written = calls.bytesWritten();
    }
    EXPECT_FALSE(done);
    EXPECT_LT(sources_[0]->made, std::llround(6.0 * kRate)) << "rendered on after the disk filled";
    EXPECT_LE(written, room);
    EXPECT_EQ(folderListing(folder), "");
    EXPECT_EQ(channel->getOutputBus(), outputBus());
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(root_->isOffline());
    std::filesystem::remove_all(folder);
}

// On a file system without links the older file is moved aside while the new one takes its
// name, and the export is done as anywhere else.
TEST_F(VstExportTest, AnExportOnAFileSystemWithoutLinksReplacesTheOlderFile)
{
    VSTChannel* channel = addChannel(std::llround(-1.2 * kRate));
    startGraph();
    const std::string folder = folder_ + "-files";
    const std::string older = folder + "/Mix.wav";
    const auto prepare = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::ofstream(older) << "older";
    };
    const auto exportOnce = [&] {
        VstExportFileWriter writer;
        if (!writer.addFile(channel->getDeviceNodeName(), older.c_str(), 2, kRate))
            return false;
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.0), seconds(0.1), false, false));
        return exporter->exportChannels() && writer.isComplete();
    };
    int32_t firstLink = 0;
    prepare();
    {
        FailingCalls calls(folder);
        ASSERT_TRUE(exportOnce());
        for (int32_t n = calls.count(); n >= 1; --n)
            if (calls.kindOf(n) == FileCall::kLink)
                firstLink = n;

    }
    ASSERT_GT(firstLink, 0);
    bool done = false;
    prepare();
    {
        FailingCalls calls(folder);
        calls.setError(FileCall::kLink, EPERM);
        calls.failCall(firstLink, FailingCalls::Failure::kFromThenOn);
        done = exportOnce();
        EXPECT_TRUE(calls.hasFailed());
    }
    EXPECT_TRUE(done);
    SF_INFO info;
    readWave(older, info);
    EXPECT_EQ(int64_t(info.frames), std::llround(0.1 * kRate));
    EXPECT_EQ(temporariesBelow(folder), "");
    std::filesystem::remove_all(folder);
}

// An export written whole over older files on a disk so full that no new file can be made from
// the first or the second older file's turn on, when the older files are to be kept beside
// their targets until all new ones are in place: renames need no room, so the export is done,
// every target holds its new file and nothing is left beside them.
TEST_F(VstExportTest, AnExportWrittenWholeOnADiskWithNoRoomForANewFileIsPutInPlace)
{
    VSTChannel* a = addChannel(std::llround(-1.2 * kRate));
    VSTChannel* b = addChannel(std::llround(-1.2 * kRate));
    b->setChannelName("Audio B");
    startGraph();
    const std::string folder = folder_ + "-files";
    const std::string first = folder + "/A.wav";
    const std::string second = folder + "/B.wav";
    const auto prepare = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::ofstream(first) << "older";
        std::ofstream(second) << "older";
    };
    const auto exportBoth = [&] {
        VstExportFileWriter writer;
        if (!writer.addFile(a->getDeviceNodeName(), first.c_str(), 2, kRate) ||
            !writer.addFile(b->getDeviceNodeName(), second.c_str(), 2, kRate))
            return false;
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {a, b}, nullptr, seconds(0.0), seconds(0.1), false, false));
        return exporter->exportChannels() && writer.isComplete();
    };
    // The opens that make a file beside an older one before it is linked there.
    std::vector<int32_t> keepingOpens;
    prepare();
    {
        FailingCalls calls(folder);
        ASSERT_TRUE(exportBoth());
        int32_t lastOpen = 0;
        for (int32_t n = 1; n <= calls.count(); ++n) {
            if (calls.kindOf(n) == FileCall::kOpen)
                lastOpen = n;
            if (calls.kindOf(n) == FileCall::kLink)
                keepingOpens.push_back(lastOpen);
        }
    }
    ASSERT_EQ(keepingOpens.size(), 2u);
    for (size_t full = 0; full < keepingOpens.size(); ++full) {
        SCOPED_TRACE(full == 0 ? "full at the first older file" : "full at the second older file");
        prepare();
        bool done = false;
        {
            FailingCalls calls(folder);
            calls.setError(FileCall::kOpen, ENOSPC);
            calls.failCall(keepingOpens[full], FailingCalls::Failure::kFromThenOn);
            done = exportBoth();
            EXPECT_TRUE(calls.hasFailed()) << "the disk had no room for a new file";
        }
        EXPECT_TRUE(done);
        SF_INFO info;
        const std::vector<float> fresh = readWave(first, info);
        EXPECT_EQ(int64_t(info.frames), std::llround(0.1 * kRate));
        EXPECT_TRUE(readWave(second, info) == fresh);
        EXPECT_EQ(folderListing(folder), "A.wav B.wav");
    }
    std::filesystem::remove_all(folder);
}

// The files of an export last a power loss once at their names: the folder is synced after the
// last of them took its name.
TEST_F(VstExportTest, AnExportSyncsTheFolderOnceItsFilesAreAtTheirNames)
{
    VSTChannel* channel = addChannel(std::llround(-1.2 * kRate));
    startGraph();
    const std::string folder = folder_ + "-files";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/Mix.wav") << "older";
    FailingCalls calls(folder);
    {
        VstExportFileWriter writer;
        ASSERT_TRUE(writer.addFile(channel->getDeviceNodeName(), (folder + "/Mix.wav").c_str(), 2, kRate));
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel}, nullptr, seconds(0.0), seconds(0.1), false, false));
        ASSERT_TRUE(exporter->exportChannels());
    }
    int32_t lastRename = 0;
    for (int32_t n = 1; n <= calls.count(); ++n)
        if (calls.kindOf(n) == FileCall::kRename)
            lastRename = n;
    ASSERT_GT(lastRename, 0);
    bool synced = false;
    for (int32_t n = lastRename + 1; n <= calls.count(); ++n)
        synced = synced || calls.kindOf(n) == FileCall::kSync;
    EXPECT_TRUE(synced);
    std::filesystem::remove_all(folder);
}

// The component, its messages passed on to the receiver the front end gives, on the component's
// threads, but for the driver's overload reports ("overloadDetected", "resyncRequested"): the
// null device reports a buffer late whenever a loaded machine holds its thread back, and such a
// report fails a real-time run, so that passed on they would fail the runs at the machine's
// whim. The runs that test an overload report their own to the mixer. The object lives as long
// as its owner.
class OverloadWithholdingComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    tresult setMessageReceiver(IVelkorMessageReceiver* receiver) override
    {
        if (receiver) {
            relay_.receiver.store(receiver);
            return inner_->setMessageReceiver(&relay_);
        }
        const tresult result = inner_->setMessageReceiver(nullptr);
        relay_.receiver.store(nullptr);
        return result;
    }

private:
    struct Relay final : IVelkorMessageReceiver
    {
        tresult queryInterface(const uint8_t*, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void receiveVelkorMessage(const char* id, int64_t deviceIndex, IVelkorDevice* device) override
        {
            if (id && (std::strcmp(id, "overloadDetected") == 0 || std::strcmp(id, "resyncRequested") == 0))
                return;
            if (IVelkorMessageReceiver* to = receiver.load())
                to->receiveVelkorMessage(id, deviceIndex, device);
        }
        std::atomic<IVelkorMessageReceiver*> receiver{nullptr};
    };
    Relay relay_;
};

// The driver front end with the null device, the engine device over a root of its own, the
// transport with its clock thread and the mixer: the engine as the program runs it.
class VstExportRealTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VstExporter::setPause(&shortPause);
        // The process's engine clock starts stopped, with no discontinuity left to report.
        VstProcessTimer::getInstance()->reset();
        VstProcessTimer::getInstance()->takeRestarted();
        installOptAudioprimitives();
        installOptChannelSplitter();
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
        transport_ = IPtr<TGTransport>::adopt(new TGTransport());
        ASSERT_TRUE(transport_->initialise());
        manager_ = IPtr<PVelkorManager>::adopt(new PVelkorManager(&withholding_));
        root_ = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        deck_ = IPtr<VstDeck>::adopt(new VstDeck(root_.get()));
        manager_->activate();
        ASSERT_NE(manager_->getCurrentDevice(), nullptr);
        ASSERT_TRUE(deck_->activate());
        mixer_ = new VSTMixerDevice();
        root_->stopProcessing();
        output_ = IPtr<VstProcessBus>::adopt(new VstProcessBus("output"));
        auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("Stereo Out"));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        bus->setArrangements(&stereo, &stereo);
        output_->setOperator(bus);
        root_->addChild(output_);
        channel_ = mixer_->createChannel(nullptr, kChannelAudio);
        ASSERT_NE(channel_->getProcessingUnit(), nullptr);
        if (channel_->getProcessingUnit()->getParent() != root_.get())
            root_->addChild(channel_->getProcessingUnit());
        source_ = IPtr<testing::ProjectSource>::adopt(new testing::ProjectSource());
        channel_->getProcessUnit()->setSource(source_);
        channel_->setOutputBus(bus);
        root_->resumeProcessing();
        ASSERT_FALSE(root_->isStopped());
        path_ = ::testing::TempDir() + "vstexport_realtime";
    }
    void TearDown() override
    {
        deck_->deactivate();
        manager_->deactivate();
        VstProcessTimer::getInstance()->removeClient(&overload_);
        root_->stopProcessing();
        if (channel_) {
            channel_->setOutputBus(nullptr);
            root_->removeChild(channel_->getProcessingUnit());
        }
        root_->removeChild(output_);
        if (mixer_)
            mixer_->release();
        transport_->shutdown();
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
        for (const char* suffix : {"offline.wav", "realtime.wav"})
            std::remove((path_ + suffix).c_str());
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
        VstExporter::setPause(nullptr);
    }

    // Exports [start, end) of the channel into the file; the frames read back. A machine too busy
    // for a moment lets the driver's watchdog stop the device, and a real-time run then times
    // out: the program restarts the device when it delivers the watchdog's posted message, which
    // nothing delivers while the run holds this thread. Here it is delivered after the run, and
    // a run that the driver's stop cut short is taken again. The driver's overload reports are
    // withheld (see OverloadWithholdingComponent). A run the test overloads on purpose
    // (overloaded) fails once its overload is reported, whatever the busy machine did besides: it
    // is taken again only when its overload never came (the driver stopped first) or the run
    // timed out.
    std::vector<float> exportTo(const char* suffix, double start, double end, bool realTime, bool& done,
                                bool overloaded = false)
    {
        constexpr int kAttempts = 4;
        for (int attempt = 1;; ++attempt) {
            const int64_t stalls = root_->countStalls();
            overload_.reported.store(0);
            bool cancelled = false;
            std::vector<float> frames = exportOnce(suffix, start, end, realTime, done, &cancelled);
            FMessenger::instance()->deliverPostedMessages();
            const bool stalled = root_->countStalls() != stalls;
            if (stalled) {
                EXPECT_TRUE(testing::deliverUntil([&] { return component_.get()->isRunning(); }))
                    << "the stopped device is restarted";
            }
            const bool spoilt = overloaded ? overload_.reported.load() == 0 || cancelled : stalled;
            if (!spoilt)
                return frames;
            EXPECT_LT(attempt, kAttempts) << "the driver stopped in every run";
            if (attempt == kAttempts)
                return frames;
        }
    }

    // One run of exportTo; whether the run ended cancelled (a time-out cancels it) goes to
    // cancelled when given.
    std::vector<float> exportOnce(const char* suffix, double start, double end, bool realTime, bool& done,
                                  bool* cancelled = nullptr)
    {
        VstExportFileWriter writer;
        const double rate = channel_->getProcessingUnit()->getSampleRate();
        EXPECT_TRUE(writer.addFile(channel_->getDeviceNodeName(), (path_ + suffix).c_str(), 2, rate));
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel_}, nullptr, seconds(start), seconds(end), realTime, false));
        done = exporter->exportChannels();
        if (cancelled)
            *cancelled = exporter->isCancelled();
        SF_INFO info;
        return readWave(path_ + suffix, info);
    }

    // On the driver thread, before each block: once the export runs and the engine clock is past
    // the position, the driver reports an overload with every block.
    struct OverloadReporter : IVstClockClient
    {
        void clockAdvanced(int64_t, int64_t enginePosition, bool running) override
        {
            if (!running || enginePosition <= from || !transport->isExporting())
                return;
            IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("overloadDetected"));
            if (mixer->notifyMixer(message) == 1)
                reported.fetch_add(1);
        }
        int64_t from = 0;
        TGTransport* transport = nullptr;
        VSTMixerDevice* mixer = nullptr;
        std::atomic<int32_t> reported{0};
    };

    VelkorComponent component_;
    OverloadWithholdingComponent withholding_{component_.get()};
    OverloadReporter overload_;
    IPtr<TGTransport> transport_;
    IPtr<PVelkorManager> manager_;
    IPtr<VstProcessRoot> root_;
    IPtr<VstDeck> deck_;
    VSTMixerDevice* mixer_ = nullptr;
    IPtr<VstProcessBus> output_;
    VSTChannel* channel_ = nullptr;
    IPtr<testing::ProjectSource> source_;
    std::string path_;
};

TEST_F(VstExportRealTimeTest, NullDeviceRunGivesTheSameFramesAsTheOfflineRender)
{
    constexpr double kStart = 1.5;
    constexpr double kEnd = 2.0;
    bool offlineDone = false;
    const std::vector<float> offline = exportTo("offline.wav", kStart, kEnd, false, offlineDone);
    ASSERT_TRUE(offlineDone);
    const double rate = channel_->getProcessingUnit()->getSampleRate();
    const int64_t first = std::llround(kStart * rate);
    const auto count = static_cast<size_t>(std::llround(kEnd * rate) - first);
    ASSERT_EQ(offline.size(), count * 2);
    for (size_t f = 0; f < count; ++f)
        ASSERT_EQ(offline[f * 2], exportSample(first + int64_t(f), 0)) << "frame " << f;
    EXPECT_FALSE(root_->isStopped());

    bool realTimeDone = false;
    const std::vector<float> realTime = exportTo("realtime.wav", kStart, kEnd, true, realTimeDone);
    ASSERT_TRUE(realTimeDone);
    ASSERT_EQ(realTime.size(), offline.size());
    for (size_t i = 0; i < offline.size(); ++i)
        ASSERT_EQ(realTime[i], offline[i]) << "frame " << i / 2 << " channel " << i % 2;
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(transport_->isExporting());
    EXPECT_EQ(mixer_->countExportChannels(), 0);
}

TEST_F(VstExportRealTimeTest, OverloadAfterThePreRollFailsTheRunAndLeavesNoFile)
{
    constexpr double kStart = 1.5;
    const double rate = channel_->getProcessingUnit()->getSampleRate();
    // The driver reports an overload once the engine is past the pre-roll.
    overload_.from = std::llround((kStart - 0.1) * rate);
    overload_.transport = transport_;
    overload_.mixer = mixer_;
    ASSERT_GE(VstProcessTimer::getInstance()->addClient(&overload_), 0);
    bool done = true;
    const std::vector<float> frames = exportTo("realtime.wav", kStart, 3.0, true, done, true);
    ASSERT_GT(overload_.reported.load(), 0);
    EXPECT_FALSE(done);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(testing::filesBeside(path_ + "realtime.wav"), 0);
    EXPECT_EQ(channel_->getOutputBus(), output_->getOperator());
    EXPECT_FALSE(root_->isStopped());
}

// The disk fills half way through a real-time export over an earlier one: the driver renders on
// into the ring, which the writer no longer drains, and the run fails instead of waiting; the
// earlier export stays whole with nothing beside it and the engine runs again.
TEST_F(VstExportRealTimeTest, ADiskFillingDuringARealTimeRunFailsItAndKeepsTheEarlierExport)
{
    const std::string folder = path_ + "-full";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const char* suffix = "-full/Mix.wav";
    const std::string path = path_ + suffix;
    bool done = false;
    int64_t whole = 0;
    {
        FailingCalls calls(folder);
        exportTo(suffix, 1.5, 2.0, false, done);
        whole = calls.bytesWritten();
    }
    ASSERT_TRUE(done);
    const std::string earlier = fileBytes(path);
    {
        // Once: a run the busy machine spoilt fails too, and must keep the earlier export as well.
        FailingCalls calls(folder);
        calls.setRoom(whole / 2);
        exportOnce(suffix, 1.5, 2.0, true, done);
    }
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(done);
    EXPECT_TRUE(fileBytes(path) == earlier) << "the earlier export was replaced";
    EXPECT_EQ(folderListing(folder), "Mix.wav");
    EXPECT_EQ(channel_->getOutputBus(), output_->getOperator());
    EXPECT_EQ(mixer_->countExportChannels(), 0);
    EXPECT_FALSE(transport_->isExporting());
    EXPECT_FALSE(root_->isStopped());
    std::filesystem::remove_all(folder);
}

TEST(VSTMixerDeviceOverload, DriverReportsAndClockDiscontinuitiesCountDownAtIdle)
{
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    timer->reset();
    timer->setSource(nullptr);
    timer->setSampleRate(48000.0);
    timer->takeRestarted();
    auto* mixer = new VSTMixerDevice();
    EXPECT_EQ(mixer->getOverloadCountdown(), 0);
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("sampleRateChanged"));
    EXPECT_EQ(mixer->notifyMixer(other), 0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 0);
    for (const char* id : {"overloadDetected", "resyncRequested"}) {
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        EXPECT_EQ(mixer->notifyMixer(message), 1);
        EXPECT_EQ(mixer->getOverloadCountdown(), 20) << id;
        mixer->idle(0);
        EXPECT_EQ(mixer->getOverloadCountdown(), 19) << id;
        mixer->setOverloadCountdown(0);
    }
    // A jump of the driver's counter while the engine clock runs is a discontinuity.
    mixer->idle(0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 0);
    const int64_t now = VstProcessTimer::nowNs();
    timer->setReference(double(now) * 1e-9, 0.0);
    timer->advance(now, 0, 64);
    ASSERT_TRUE(timer->isRunning());
    timer->advance(now, 1000, 64);
    mixer->idle(0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 100);
    mixer->idle(0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 99);
    timer->reset();
    mixer->release();
}

// The same with the GUI controller of a headless display, made before the engine device, which
// then takes its idle turns in the idle passes of the run.
class VstExportRealTimeWithControllerTest : public VstExportRealTimeTest
{
protected:
    void SetUp() override
    {
        previousDisplay_ = OsDisplay::install(std::make_unique<HeadlessDisplay>());
        previousLoop_ = UEventLoop::install(std::make_unique<UEventLoop>());
        controller_ = std::make_unique<UController>();
        VstExportRealTimeTest::SetUp();
    }
    // Exports [1.5, 2) of the channel offline into the file, the display updated along the way
    // (the run idles between blocks); whether the run succeeded.
    bool exportOfflineUpdatingDisplay(const char* suffix)
    {
        VstExportFileWriter writer;
        const double rate = channel_->getProcessingUnit()->getSampleRate();
        EXPECT_TRUE(writer.addFile(channel_->getDeviceNodeName(), (path_ + suffix).c_str(), 2, rate));
        auto exporter = IPtr<VstChannelExporter>::adopt(
            new VstChannelExporter(&writer, {channel_}, nullptr, seconds(1.5), seconds(2.0), false, true));
        return exporter->exportChannels();
    }
    void TearDown() override
    {
        VstExportRealTimeTest::TearDown();
        controller_.reset();
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    std::unique_ptr<UController> controller_;
};

// A device reset the engine device heard before the run restarts the engine at the next idle:
// that restart comes before the run and leaves it alone.
TEST_F(VstExportRealTimeWithControllerTest, EngineRestartOwedToADeviceResetRunsBeforeTheRunWithoutFailingIt)
{
    for (const bool realTime : {false, true}) {
        IPtr<FMessage> reset = IPtr<FMessage>::adopt(new FMessage("deviceWasReset"));
        ASSERT_EQ(deck_->notify(reset), 1);
        bool done = false;
        const std::vector<float> frames = exportTo(realTime ? "realtime.wav" : "offline.wav", 1.5, 2.0, realTime, done);
        EXPECT_TRUE(done) << realTime;
        const double rate = channel_->getProcessingUnit()->getSampleRate();
        EXPECT_EQ(frames.size(), size_t(std::llround(2.0 * rate) - std::llround(1.5 * rate)) * 2) << realTime;
        EXPECT_FALSE(root_->isStopped()) << realTime;
        EXPECT_FALSE(transport_->isExporting()) << realTime;
    }
}

// A device reset after the driver took another block size: the engine's restart at the run's
// first idle reopens the graph at that size, while the run was prepared with the old one. The
// run fails and leaves no file.
TEST_F(VstExportRealTimeWithControllerTest, EngineRestartAtAnotherBlockSizeBeforeTheRunFailsIt)
{
    const int32_t frames = root_->getBlockFrames();
    ASSERT_TRUE(manager_->setBlockSize(frames * 2));
    ASSERT_TRUE(manager_->restartIfStopped());
    IPtr<FMessage> reset = IPtr<FMessage>::adopt(new FMessage("deviceWasReset"));
    ASSERT_EQ(deck_->notify(reset), 1);
    bool done = true;
    const std::vector<float> written = exportOnce("offline.wav", 1.5, 2.0, false, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(testing::filesBeside(path_ + "offline.wav"), 0);
    EXPECT_EQ(root_->getBlockFrames(), frames * 2);
    EXPECT_FALSE(transport_->isExporting());
}

std::atomic<int64_t> gJumpingNow{0};
int64_t jumpingClock()
{
    return gJumpingNow.fetch_add(6000);
}

TEST_F(VstExportRealTimeTest, EngineClockThatDoesNotAdvanceForFiveSecondsFailsTheRun)
{
    // Five seconds pass between any two looks at the engine's position.
    VstExporter::setClock(&jumpingClock);
    bool done = true;
    const std::vector<float> frames = exportTo("realtime.wav", 1.5, 2.0, true, done);
    VstExporter::setClock(nullptr);
    EXPECT_FALSE(done);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(testing::filesBeside(path_ + "realtime.wav"), 0);
    EXPECT_EQ(channel_->getOutputBus(), output_->getOperator());
    EXPECT_EQ(mixer_->countExportChannels(), 0);
    EXPECT_FALSE(root_->isStopped());
    EXPECT_FALSE(transport_->isExporting());
}

// While an offline run renders, a sync source only queues its locates, which wait for the tick,
// until the queue is full: the run's own stop and locate back find no room once it is online
// again. They are asked for again, and the transport ends where it stood before the run.
TEST_F(VstExportRealTimeWithControllerTest, PositionBeforeTheRunComesBackAlsoWhenTheQueueFilledUpMeanwhile)
{
    transport_->locate(seconds(0.75));
    ASSERT_TRUE(transport_->waitForCommands());
    int32_t filled = 0;
    controllertest::Recorder source;
    source.reaction = [&](FMessage*) {
        while (transport_->state == kTransportOffline && transport_->queueLocate(seconds(30.0)))
            filled++;
    };
    controller_->addIdleClient(&source);
    // Every look at the time is a while later: the run idles after every block.
    VstExporter::setClock(&jumpingClock);
    const bool done = exportOfflineUpdatingDisplay("offline.wav");
    VstExporter::setClock(nullptr);
    controller_->removeIdleClient(&source);
    EXPECT_TRUE(done);
    ASSERT_GE(filled, TGTransport::kQueuedRequests);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (transport_->hasPendingCommands() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(transport_->hasPendingCommands());
    EXPECT_EQ(transport_->getPositionSeconds(), 0.75);
    EXPECT_EQ(transport_->getPhase(), TGTransport::kLocated);
}

// The queue is full when the offline run locates to its pre-roll: the dropped locate is asked for
// again, and the first block renders from the pre-roll, not from where the other requests went.
TEST_F(VstExportRealTimeWithControllerTest, PreRollLocateThatTheFullQueueDroppedIsAskedForAgain)
{
    bool filled = false;
    double firstPosition = -1.0;
    controllertest::Recorder source;
    source.reaction = [&](FMessage*) {
        if (transport_->state != kTransportOffline)
            return;
        if (!filled) {
            filled = true;
            while (transport_->queueLocate(seconds(30.0))) {
            }
        } else if (firstPosition < 0.0 && transport_->isPlaying()) {
            firstPosition = transport_->getPositionSeconds();
        }
    };
    controller_->addIdleClient(&source);
    // Every look at the time is a while later: the run idles after every block.
    VstExporter::setClock(&jumpingClock);
    const int64_t dropped = transport_->getDroppedCommands();
    const bool done = exportOfflineUpdatingDisplay("offline.wav");
    VstExporter::setClock(nullptr);
    controller_->removeIdleClient(&source);
    EXPECT_TRUE(done);
    EXPECT_GT(transport_->getDroppedCommands(), dropped);
    SF_INFO info;
    const std::vector<float> written = readWave(path_ + "offline.wav", info);
    const double rate = channel_->getProcessingUnit()->getSampleRate();
    EXPECT_EQ(written.size(), size_t(std::llround(2.0 * rate) - std::llround(1.5 * rate)) * 2);
    EXPECT_GE(firstPosition, 0.0);
    EXPECT_LT(firstPosition, 1.5);
}

// The run's pauses call the hook first: on the run's thread while it waits for the engine, where
// it also handles the GUI's events. Only that thread sets it.
std::function<void()> gPauseHook;

void hookedPause(int32_t milliseconds)
{
    if (gPauseHook)
        gPauseHook();
    shortPause(milliseconds);
}

// An engine change asked for while a real-time run waits for the engine, a new sample rate or block
// size (otherBlock, a size the engine does not run at), and whether the engine has taken it.
struct EngineChange
{
    const char* name;
    void (*ask)(VstDeck& deck, int32_t otherBlock);
    bool (*taken)(VstDeck& deck, VstProcessRoot& root, int32_t otherBlock);
};

void PrintTo(const EngineChange& change, std::ostream* out)
{
    *out << change.name;
}

const EngineChange kEngineChanges[] = {
    {"SampleRate", [](VstDeck& deck, int32_t) { deck.setSampleRate(48000.0, 1.0, true); },
     [](VstDeck& deck, VstProcessRoot& root, int32_t) {
         return deck.getSampleRate() == 48000.0 && root.getSampleRate() == 48000.0 &&
                PVelkorManager::instance()->getSampleRate() == 48000.0;
     }},
    {"BlockSize", [](VstDeck& deck, int32_t otherBlock) { EXPECT_TRUE(deck.setBlockSize(otherBlock)); },
     [](VstDeck&, VstProcessRoot& root, int32_t otherBlock) {
         return root.getBlockFrames() == otherBlock && PVelkorManager::instance()->getBlockSize() == otherBlock;
     }},
};

class VstExportEngineChangeTest : public VstExportRealTimeTest, public ::testing::WithParamInterface<EngineChange>
{
};

TEST_P(VstExportEngineChangeTest, ChangeDuringTheRunFailsItAndTheEngineTakesTheChange)
{
    constexpr double kStart = 1.5;
    const EngineChange& change = GetParam();
    const double rate = channel_->getProcessingUnit()->getSampleRate();
    ASSERT_NE(rate, 48000.0);
    const int32_t otherBlock = root_->getBlockFrames() == 256 ? 512 : 256;
    // Asked once the engine has rendered part of the range.
    const int64_t partway = std::llround((kStart + 0.2) * rate);
    bool asked = false;
    gPauseHook = [&] {
        if (!asked && transport_->isExporting() && root_->getProjectSamplePosition(false) >= partway) {
            asked = true;
            change.ask(*deck_, otherBlock);
        }
    };
    VstExporter::setPause(&hookedPause);
    bool done = true;
    bool cancelled = true;
    std::vector<float> frames;
    // As in exportTo: a run that the driver's watchdog cut short before the change was asked (a
    // machine too busy for a moment) is taken again, once the device runs again.
    constexpr int kAttempts = 4;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const int64_t stalls = root_->countStalls();
        frames = exportOnce("realtime.wav", kStart, 2.5, true, done, &cancelled);
        FMessenger::instance()->deliverPostedMessages();
        const bool stalled = root_->countStalls() != stalls;
        if (asked || !stalled)
            break;
        if (stalled) {
            EXPECT_TRUE(testing::deliverUntil([&] { return component_.get()->isRunning(); }))
                << "the stopped device is restarted";
        }
    }
    VstExporter::setPause(&shortPause);
    gPauseHook = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_FALSE(done);
    // Failed by the change, not by the time-out of an engine that seemed to stand still.
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(testing::filesBeside(path_ + "realtime.wav"), 0);
    EXPECT_TRUE(change.taken(*deck_, *root_, otherBlock));
    EXPECT_EQ(channel_->getOutputBus(), output_->getOperator());
    EXPECT_EQ(mixer_->countExportChannels(), 0);
    EXPECT_FALSE(transport_->isExporting());
    EXPECT_FALSE(root_->isStopped());
}

INSTANTIATE_TEST_SUITE_P(Changes, VstExportEngineChangeTest, ::testing::ValuesIn(kEngineChanges),
                         [](const ::testing::TestParamInfo<EngineChange>& info) { return info.param.name; });

// A mono export bus of the name that hands its blocks to the sink.
IPtr<VstOpExportBus> monoBus(const char* name, IAudioExportProcessor& sink)
{
    auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus(name, kVstBusDefault, &sink));
    ASpeakerArrangement one(ASpeakerArrangement::kMono);
    bus->setArrangements(&one, &one);
    return bus;
}

TEST(VstExportFileWriter, RefusesWhatItCannotWriteAndLeavesNothingOnDisk)
{
    const std::string folder = ::testing::TempDir();
    // A file where the folder of the target should be.
    const std::string notAFolder = folder + "vstexportfilewriter_notafolder";
    std::ofstream(notAFolder) << "file";
    VstExportFileWriter writer;
    EXPECT_FALSE(writer.addFile("bus", (notAFolder + "/x.wav").c_str(), 2, kRate));
    std::remove(notAFolder.c_str());
    EXPECT_FALSE(writer.addFile("bus", (folder + "x.wav").c_str(), 0, kRate));
    EXPECT_FALSE(writer.addFile("bus", (folder + "x.wav").c_str(), 2, 0.0));
    EXPECT_FALSE(writer.addFile(nullptr, (folder + "x.wav").c_str(), 2, kRate));
    const std::string path = folder + "vstexportfilewriter.wav";
    ASSERT_TRUE(writer.addFile("bus", path.c_str(), 2, kRate));
    EXPECT_FALSE(writer.addFile("bus", (path + "2").c_str(), 2, kRate));
    // A block of another width than the file fails.
    RecordingSink sink;
    auto mono = monoBus("bus", sink);
    float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float* channels[1] = {samples};
    EXPECT_FALSE(writer.writeBlock(0, 4, channels, 4, mono));
    auto unknown = IPtr<VstOpExportBus>::adopt(new VstOpExportBus("other", kVstBusDefault, &sink));
    EXPECT_FALSE(writer.writeBlock(0, 4, channels, 4, unknown));
    // A run that ends well after a refused write still leaves no file.
    writer.finishExport(false);
    EXPECT_FALSE(writer.isComplete());
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(testing::filesBeside(path), 0);
}

// A folder's name may hold a backslash or bytes outside UTF-8: the file is written inside it.
TEST(VstExportFileWriter, WritesIntoAFolderWhoseNameHoldsABackslashOrOtherBytes)
{
    const std::string parent = ::testing::TempDir() + "vstexportfilewriter_names";
    const std::string folder = parent + "/mix\\es \xff";
    ASSERT_EQ(::mkdir(parent.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string path = folder + "/take.wav";
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile("bus", path.c_str(), 1, kRate));
    RecordingSink sink;
    auto bus = monoBus("bus", sink);
    float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float* channels[1] = {samples};
    EXPECT_TRUE(writer.writeBlock(0, 4, channels, 4, bus));
    EXPECT_TRUE(writer.finishExport(false));
    SF_INFO info{};
    const std::vector<float> frames = readWave(path, info);
    EXPECT_EQ(frames, std::vector<float>(std::begin(samples), std::end(samples)));
    EXPECT_EQ(testing::filesBeside(path), 0);
    EXPECT_FALSE(std::filesystem::exists(parent + "/mix")) << "nothing made where the backslash was read as a separator";
    std::filesystem::remove_all(parent);
}

// The frames of a WAV file that one block of the two channels, written through a stereo export
// bus of the name into the file added under that name, leaves; empty when a step fails.
std::vector<float> writtenThroughNamedBus(const char* name, const std::string& path, std::vector<float> left,
                                          std::vector<float> right)
{
    VstExportFileWriter writer;
    EXPECT_TRUE(writer.addFile(name, path.c_str(), 2, kRate));
    RecordingSink sink;
    auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus(name, kVstBusDefault, &sink));
    ASpeakerArrangement two(ASpeakerArrangement::kStereo);
    bus->setArrangements(&two, &two);
    float* channels[2] = {left.data(), right.data()};
    const auto frames = int32_t(left.size());
    EXPECT_TRUE(writer.writeBlock(0, frames, channels, frames, bus));
    EXPECT_EQ(writer.getFramesWritten(bus), frames);
    if (!writer.finishExport(false))
        return {};
    SF_INFO info{};
    std::vector<float> written = readWave(path, info);
    std::remove(path.c_str());
    return written;
}

// A mix that holds samples that are no number or infinite (from a plug-in, or a float file
// whose block the track's one-sample check passed) is written with silence in their place: no
// player or editor that opens the file meets them. Finite samples are written as they are.
TEST(VstExportFileWriter, SamplesThatAreNotFiniteAreWrittenAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(writtenThroughNamedBus("bus", ::testing::TempDir() + "vstexportfilewriter_notfinite.wav",
                                     {0.1f, nan, -0.3f, 1.5f}, {inf, -0.2f, -inf, -2.0f}),
              (std::vector<float>{0.1f, 0.0f, 0.0f, -0.2f, -0.3f, 0.0f, 1.5f, -2.0f}));
}

// A channel named outside ASCII names its export bus so: the bus's blocks go to the file added
// under the channel's name, as an ASCII name's do.
TEST(VstExportFileWriter, ABusNamedOutsideAsciiWritesTheFileAddedUnderItsName)
{
    EXPECT_EQ(writtenThroughNamedBus("Côté salle ♪", ::testing::TempDir() + "vstexportfilewriter_named.wav",
                                     {0.25f, -0.5f}, {0.125f, 0.75f}),
              (std::vector<float>{0.25f, 0.125f, -0.5f, 0.75f}));
}

// Two busses cannot write one file, under whatever spelling of its path: the second would take
// the first one's place when the files are put in place, and the first bus's file would be lost
// while the export answered that every file is in place.
TEST(VstExportFileWriter, RefusesASecondTargetThatIsTheFirstOnesFile)
{
    const std::string folder = ::testing::TempDir() + "vstexportfilewriter_twice";
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string path = folder + "/mix.wav";
    VstExportFileWriter writer;
    ASSERT_TRUE(writer.addFile("one", path.c_str(), 1, kRate));
    const std::string folderName = std::filesystem::path(folder).filename().string();
    for (const std::string& spelling :
         {path, folder + "/./mix.wav", folder + "//mix.wav", folder + "/../" + folderName + "/mix.wav"})
        EXPECT_FALSE(writer.addFile("two", spelling.c_str(), 1, kRate)) << spelling;
    EXPECT_TRUE(writer.addFile("two", (folder + "/mix 2.wav").c_str(), 1, kRate));
    RecordingSink sink;
    ASpeakerArrangement one(ASpeakerArrangement::kMono);
    float samples[2][4] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    const char* names[] = {"one", "two"};
    for (int32_t k = 0; k < 2; ++k) {
        auto bus = IPtr<VstOpExportBus>::adopt(new VstOpExportBus(names[k], kVstBusDefault, &sink));
        bus->setArrangements(&one, &one);
        float* channels[1] = {samples[k]};
        EXPECT_TRUE(writer.writeBlock(0, 4, channels, 4, bus));
    }
    ASSERT_TRUE(writer.finishExport(false));
    SF_INFO info{};
    EXPECT_EQ(readWave(path, info), std::vector<float>(std::begin(samples[0]), std::end(samples[0])));
    EXPECT_EQ(readWave(folder + "/mix 2.wav", info), std::vector<float>(std::begin(samples[1]), std::end(samples[1])));
    EXPECT_EQ(testing::filesBeside(path), 0);
    std::filesystem::remove_all(folder);
}

// An export whose target folder is gone, or read-only, is refused before it renders: no folder
// is made again in place of the one the user removed, and an earlier export in the read-only
// folder stays byte for byte with nothing beside it.
TEST(VstExportFileWriter, AFolderThatIsGoneOrReadOnlyIsRefusedAndKeepsWhatItHolds)
{
    runInFreshProcess([] {
        ASSERT_TRUE(testing::heedFileModes());
        const std::string parent = ::testing::TempDir() + "vstexportfilewriter_folders";
        std::filesystem::remove_all(parent);
        const std::string gone = parent + "/gone";
        const std::string readOnly = parent + "/read-only";
        ASSERT_TRUE(std::filesystem::create_directories(gone));
        ASSERT_TRUE(std::filesystem::create_directories(readOnly));
        std::filesystem::remove(gone);
        std::ofstream(readOnly + "/Mix.wav", std::ios::binary) << "the earlier export";
        ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
        for (const std::string& folder : {gone, readOnly}) {
            SCOPED_TRACE(folder);
            VstExportFileWriter writer;
            EXPECT_FALSE(writer.addFile("bus", (folder + "/Mix.wav").c_str(), 2, kRate));
        }
        EXPECT_FALSE(std::filesystem::exists(gone));
        EXPECT_EQ(fileBytes(readOnly + "/Mix.wav"), "the earlier export");
        EXPECT_EQ(folderListing(readOnly), "Mix.wav");
        ::chmod(readOnly.c_str(), 0755);
        std::filesystem::remove_all(parent);
    });
}

// An earlier export the user made read-only is kept from being replaced, as a saved file is: an
// export to it is refused when its file is added, and one whose target was made read-only while
// it rendered puts no file in place. The earlier export stays byte for byte with nothing beside.
TEST(VstExportFileWriter, AnEarlierExportMadeReadOnlyIsNotReplaced)
{
    const std::string folder = ::testing::TempDir() + "vstexportfilewriter_readonlyfile";
    const std::string path = folder + "/Mix.wav";
    RecordingSink sink;
    auto bus = monoBus("bus", sink);
    float samples[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float* channels[1] = {samples};
    for (const bool whileRendering : {false, true}) {
        SCOPED_TRACE(whileRendering ? "made read-only while it renders" : "read-only before");
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        std::ofstream(path, std::ios::binary) << "the earlier export";
        if (!whileRendering) {
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        VstExportFileWriter writer;
        const bool added = writer.addFile("bus", path.c_str(), 1, kRate);
        EXPECT_EQ(added, whileRendering);
        if (added) {
            EXPECT_TRUE(writer.writeBlock(0, 4, channels, 4, bus));
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            EXPECT_FALSE(writer.finishExport(false));
            EXPECT_FALSE(writer.isComplete());
        }
        EXPECT_EQ(fileBytes(path), "the earlier export");
        EXPECT_EQ(folderListing(folder), "Mix.wav");
    }
    ::chmod(path.c_str(), 0644);
    std::filesystem::remove_all(folder);
}

TEST(VstExportFileWriter, DestroyedBeforeTheEndLeavesNoFile)
{
    const std::string path = ::testing::TempDir() + "vstexportfilewriter_unfinished.wav";
    {
        VstExportFileWriter writer;
        ASSERT_TRUE(writer.addFile("bus", path.c_str(), 1, kRate));
        EXPECT_FALSE(fileExists(path));
    }
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(testing::filesBeside(path), 0);
}

TEST(VstExportFileWriter, AFullDiskDuringTheRunKeepsThePreviousFileAndLeavesNoOther)
{
    runInFreshProcess([] {
        const std::string path = ::testing::TempDir() + "vstexportfilewriter_fulldisk.wav";
        const std::string previous = "the previous export";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << previous;
        VstExportFileWriter writer;
        ASSERT_TRUE(writer.addFile("bus", path.c_str(), 1, kRate));
        RecordingSink sink;
        auto bus = monoBus("bus", sink);
        std::vector<float> samples(4096, 0.25f);
        float* channels[1] = {samples.data()};
        bool refused = false;
        {
            testing::FileSizeLimit full(64 * 1024);
            ASSERT_TRUE(full.isSet());
            for (int64_t block = 0; block < 64 && !refused; ++block)
                refused = !writer.writeBlock(block * 4096, (block + 1) * 4096, channels, 4096, bus);
        }
        EXPECT_TRUE(refused) << "a write past the free space fails the block";
        writer.finishExport(false);
        EXPECT_FALSE(writer.isComplete());
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), previous);
        EXPECT_EQ(testing::filesBeside(path), 0);
        std::remove(path.c_str());
    });
}

} // namespace
} // namespace vorn
