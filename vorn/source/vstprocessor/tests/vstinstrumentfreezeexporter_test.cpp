// Tests of the instrument freeze: an instrument slot's connected outputs rendered into files of the
// "Freeze" folder that become the outputs' frozen streams, the freezes that are refused, and a
// failed freeze of a frozen output, which goes on playing its file.
#include "vstprocessor/vstfreezeexporter.h"

#include "aoperator/asynthslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/freezespacetesting.h"
#include "vstprocessor/tests/changingtone.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/exporttesting.h"
#include "vstprocessor/tests/uncountableranges.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesssynth.h"
#include "vstprocessor/vstrecorder.h"

#include "audio/streams/audiostream.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"

#include "failingcalls.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vorn {
namespace {

using testing::fileBytes;
using testing::kChannelRate;

void noPause(int32_t) {}

class VstInstrumentFreezeTest : public testing::ChannelGraphTest
{
protected:
    // The output bus's left channel over blocks rendered offline from a project position, the
    // recorder preloading each block's audio as the export does.
    std::vector<float> renderOfflineFrom(VSTRecorder& recorder, int64_t from, int64_t blocks)
    {
        root_->setOfflineMode(true);
        root_->setOfflinePosition(from);
        root_->processPendingRestarts();
        std::vector<float> heard;
        for (int64_t b = 0; b < blocks; ++b) {
            recorder.preload(from + b * testing::kChannelFrames);
            root_->processOffline();
            const float* left = outputBus()->getOutputs(0)[0];
            heard.insert(heard.end(), left, left + testing::kChannelFrames);
        }
        root_->setOfflineMode(false);
        return heard;
    }

    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        VstExporter::setPause(&noPause);
        folder_ = ::testing::TempDir() + "instrumentfreeze_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        slot_ = IPtr<ASynthSlot>::adopt(new ASynthSlot());
    }
    void TearDown() override
    {
        root_->stopProcessing();
        if (slot_->getProcessUnit())
            root_->removeChild(slot_->getProcessUnit());
        slot_ = nullptr;
        effect_ = nullptr;
        if (mixer_)
            mixer_->release();
        mixer_ = nullptr;
        if (transport_)
            transport_->shutdown();
        transport_ = nullptr;
        std::filesystem::remove_all(folder_);
        VstExporter::setPause(nullptr);
        ChannelGraphTest::TearDown();
    }

    // The plug-in as the slot's instrument of the name ("Tone" unless given, in the UTF-8 a
    // plug-in's class name holds), its unit under the root.
    VstProcessSynth* loadInstrument(VstPlugTone* plugin, const char* name = "Tone")
    {
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin)));
        effect_ = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
        effect_->setAudioComponent(component);
        effect_->setEnabled(true);
        slot_->setInstrument(effect_, name);
        VstProcessSynth* unit = slot_->getProcessUnit();
        root_->addChild(unit);
        return unit;
    }
    // A tone instrument in the slot whose unit sits under the root, output 0 on "Stereo Out".
    VstProcessSynth* addInstrument(bool connect = true, const char* name = "Tone")
    {
        auto plugin = IPtr<VstPlugTone>::adopt(new VstPlugTone(1));
        VstProcessSynth* unit = loadInstrument(plugin.get(), name);
        if (connect)
            unit->connectInstrumentOutput(0, outputBus());
        startGraph();
        return unit;
    }
    // The mixer, and the transport that the freeze stops and restores as the program has it.
    void makeMixer()
    {
        transport_ = IPtr<TGTransport>::adopt(new TGTransport());
        ASSERT_TRUE(transport_->initialise());
        mixer_ = new VSTMixerDevice();
    }

    std::string folder_;
    IPtr<ASynthSlot> slot_;
    IPtr<VstOpEffect> effect_;
    VSTMixerDevice* mixer_ = nullptr;
    IPtr<TGTransport> transport_;
};

// A tone that plays a ramp (times the level) by the project time the host gives it and reports a
// latency: each block holds the ramp of the project samples that latency earlier, as a plug-in
// that delays by its latency does.
class LatentTone : public VstPlugTone
{
public:
    explicit LatentTone(int32_t latency, float level = 1.0f) : latency_(latency), level_(level) {}
    static float rampAt(int64_t frame) { return 0.25f + float((frame % 4096 + 4096) % 4096) / 8192.0f; }
    uint32_t getLatencySamples() override { return static_cast<uint32_t>(latency_); }
    tresult process(Vst::ProcessData& data) override
    {
        if (data.numSamples <= 0 || !data.outputs || !data.processContext)
            return kResultOk;
        const int64_t start = data.processContext->projectTimeSamples - latency_;
        for (int32_t b = 0; b < data.numOutputs; ++b)
            for (int32_t c = 0; c < data.outputs[b].numChannels; ++c)
                for (int32_t i = 0; i < data.numSamples; ++i)
                    data.outputs[b].channelBuffers32[c][i] = level_ * rampAt(start + i);
        return kResultOk;
    }

protected:
    ~LatentTone() override = default;

private:
    int32_t latency_;
    float level_;
};

// An instrument freeze whose attaching and detaching of its export busses the tests call.
class OpenInstrumentFreeze : public VstInstrumentFreezeExporter
{
public:
    using VstInstrumentFreezeExporter::VstInstrumentFreezeExporter;
    using VstInstrumentFreezeExporter::attachExporters;
    using VstInstrumentFreezeExporter::detachExporters;

protected:
    ~OpenInstrumentFreeze() override = default;
};

// The instrument drops its second output while the freeze's export busses are on both outputs:
// the detach passes over the output that went and takes the first output's bus away.
TEST_F(VstInstrumentFreezeTest, TheExportBussesDetachAfterAnOutputWent)
{
    auto plugin = IPtr<testing::ChangingTone>::adopt(new testing::ChangingTone(2));
    VstProcessSynth* unit = loadInstrument(plugin.get());
    ASSERT_EQ(unit->countOutputs(), 2);
    auto auxUnit = IPtr<VstProcessBus>::adopt(new VstProcessBus("Aux"));
    auxUnit->setOperator(testing::stereoBus("Aux"));
    root_->addChild(auxUnit);
    unit->connectInstrumentOutput(0, outputBus());
    unit->connectInstrumentOutput(1, static_cast<VstOpBus*>(auxUnit->getOperator()));
    startGraph();
    auto freeze = IPtr<OpenInstrumentFreeze>::adopt(new OpenInstrumentFreeze(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->attachExporters(unit, 0, 4096, folder_));
    EXPECT_EQ(freeze->getBusses().size(), 2u);

    plugin->setOutputCount(1);
    ASSERT_TRUE(effect_->renegotiateArrangements(true, false));
    unit->connectInstrumentOutput(0, outputBus());
    ASSERT_EQ(unit->countOutputs(), 1);
    freeze->detachExporters(unit);
    EXPECT_EQ(unit->getOutputPatcher(0)->getOperator(), nullptr);
    EXPECT_TRUE(freeze->getBusses().empty());
    EXPECT_FALSE(root_->isStopped());
    root_->stopProcessing();
    root_->removeChild(auxUnit);
}

TEST_F(VstInstrumentFreezeTest, TheConnectedOutputIsRenderedIntoItsFrozenFile)
{
    makeMixer();
    VstProcessSynth* unit = addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    String title;
    String text;
    freeze->getTitles(title, text);
    EXPECT_STREQ(title.text8(), "Freeze Instrument");
    EXPECT_STREQ(text.text8(), "Tone");

    // An endless tone: the render stops once the tail limit is passed behind the end.
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    const std::string path = folder_ + "/Freeze/Tone - Tone.wav";
    EXPECT_EQ(slot_->getFrozenStream(0), path);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, int(kChannelRate));
    std::vector<float> frames(size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    const auto endSample = int64_t(0.05 * kChannelRate);
    const auto tail = int64_t(0.1 * kChannelRate) - endSample;
    EXPECT_GT(int64_t(info.frames), endSample + tail);
    EXPECT_LT(int64_t(info.frames), endSample + tail + int64_t(kChannelRate));
    for (int64_t f = 0; f < endSample; ++f) {
        ASSERT_EQ(frames[size_t(f * 2)], VstPlugTone::sampleAt(0, f)) << f;
        ASSERT_EQ(frames[size_t(f * 2 + 1)], VstPlugTone::sampleAt(0, f)) << f;
    }
    // The freeze export bus is gone again: the output's freeze player plays the file in its
    // place, and the graph runs after its restart.
    VstOpFreezePlayer* player = VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(unit->getOutputPatcher(0)->getOperator(), player);
    EXPECT_TRUE(unit->isFrozen());
    const FNPath frozenFile(ConstString(slot_->getFrozenStream(0).c_str()), kFile);
    EXPECT_TRUE(player->getFilePath()->isEqual(&frozenFile));
    EXPECT_TRUE(player->getStream()->isValid());
    EXPECT_TRUE(freeze->getBusses().empty());
    EXPECT_FALSE(root_->isStopped());
    slot_->setFrozenStream(0, "");
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_EQ(unit->getOutputPatcher(0)->getOperator(), nullptr);
}

TEST_F(VstInstrumentFreezeTest, AFrozenOutputPlaysItsFileWhenTheInstrumentIsOff)
{
    makeMixer();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    VstProcessSynth* unit = addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    VstOpFreezePlayer* player = VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(recorder->isStreamed(&player->getTimeBuffer()));

    // The instrument is silent now: what sounds is the file.
    effect_->setEnabled(false);
    root_->setOfflineMode(true);
    root_->setOfflinePosition(0);
    root_->processPendingRestarts();
    const auto endSample = int64_t(0.05 * kChannelRate);
    std::vector<float> heard;
    for (int64_t position = 0; position < endSample; position += testing::kChannelFrames) {
        root_->processOffline();
        const float* left = outputBus()->getOutputs(0)[0];
        heard.insert(heard.end(), left, left + testing::kChannelFrames);
    }
    for (int64_t f = 0; f < endSample; ++f)
        ASSERT_EQ(heard[size_t(f)], VstPlugTone::sampleAt(0, f)) << f;
    root_->setOfflineMode(false);
}

// An instrument with latency: the file holds each sample at its project position, so the
// frozen output sounds as the live instrument did, sample for sample.
TEST_F(VstInstrumentFreezeTest, AFrozenLatentInstrumentPlaysWhatItPlayedLive)
{
    makeMixer();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    auto plugin = IPtr<LatentTone>::adopt(new LatentTone(100));
    VstProcessSynth* unit = loadInstrument(plugin.get());
    unit->connectInstrumentOutput(0, outputBus());
    startGraph();
    constexpr int64_t kFrom = 4800;
    constexpr int64_t kBlocks = 40;
    const std::vector<float> live = renderOfflineFrom(*recorder, kFrom, kBlocks);
    ASSERT_EQ(live[0], LatentTone::rampAt(kFrom)) << "the live output meets the project";
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.5, 0.6, false));
    ASSERT_NE(VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0)), nullptr);
    // The instrument off, as its slot switches it: its latency leaves the graph.
    effect_->setEnabled(false);
    unit->requestReplan();
    const std::vector<float> frozen = renderOfflineFrom(*recorder, kFrom, kBlocks);
    ASSERT_EQ(frozen.size(), live.size());
    for (size_t f = 0; f < live.size(); ++f)
        ASSERT_EQ(frozen[f], live[f]) << "frame " << f;
}

// Beside a silent instrument of a larger latency on the same bus, whose start the latent one
// meets (its output delayed for it): the file still holds each sample at its project position.
TEST_F(VstInstrumentFreezeTest, AFrozenLatentInstrumentBesideALaterOnePlaysWhatItPlayedLive)
{
    makeMixer();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    auto plugin = IPtr<LatentTone>::adopt(new LatentTone(100));
    VstProcessSynth* unit = loadInstrument(plugin.get());
    unit->connectInstrumentOutput(0, outputBus());
    auto laterPlugin = IPtr<LatentTone>::adopt(new LatentTone(300, 0.0f));
    auto laterComponent = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(laterPlugin.get())));
    auto laterEffect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Later"));
    laterEffect->setAudioComponent(laterComponent);
    laterEffect->setEnabled(true);
    auto laterSlot = IPtr<ASynthSlot>::adopt(new ASynthSlot());
    laterSlot->setInstrument(laterEffect, "Later");
    VstProcessSynth* later = laterSlot->getProcessUnit();
    root_->addChild(later);
    later->connectInstrumentOutput(0, outputBus());
    startGraph();
    constexpr int64_t kFrom = 4800;
    constexpr int64_t kBlocks = 40;
    const std::vector<float> live = renderOfflineFrom(*recorder, kFrom, kBlocks);
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.5, 0.6, false));
    ASSERT_NE(VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0)), nullptr);
    effect_->setEnabled(false);
    unit->requestReplan();
    const std::vector<float> frozen = renderOfflineFrom(*recorder, kFrom, kBlocks);
    ASSERT_EQ(frozen.size(), live.size());
    // From the end of the larger latency on, the renders are past what their start left.
    for (size_t f = 300; f < live.size(); ++f)
        ASSERT_EQ(frozen[f], live[f]) << "frame " << f;
    ASSERT_EQ(live[300], LatentTone::rampAt(kFrom + 300)) << "the live output meets the project";
    // The instrument on again (as it stays while another output of it is not frozen): its
    // latency is not on the path of the output that plays the file.
    effect_->setEnabled(true);
    unit->requestReplan();
    const std::vector<float> frozenBesideOn = renderOfflineFrom(*recorder, kFrom, kBlocks);
    ASSERT_EQ(frozenBesideOn.size(), live.size());
    for (size_t f = 300; f < live.size(); ++f)
        ASSERT_EQ(frozenBesideOn[f], live[f]) << "frame " << f << ", the instrument on";
    root_->stopProcessing();
    root_->removeChild(later);
}

TEST_F(VstInstrumentFreezeTest, FreezingAndUnfreezingAnOutputOutsideAnExportRestartTheRunningEngine)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    VstProcessSynth* unit = addInstrument();
    ASSERT_FALSE(root_->isStopped());
    for (const std::string& path : {folder_ + "/Tone.wav", std::string()}) {
        slot_->setFrozenStream(0, path);
        EXPECT_EQ(VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0)) != nullptr, !path.empty());
        EXPECT_FALSE(root_->isStopped()) << path;
        EXPECT_EQ(root_->getPendingRestarts(), 0) << path;
        EXPECT_FALSE(root_->isGraphChanged()) << "the restart ran the latency pass";
    }
}

TEST_F(VstInstrumentFreezeTest, ANewPreloadTimeResizesAFrozenOutputsBufferUnderOneStop)
{
    makeMixer();
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root_));
    VSTRecorder* recorder = deck->getRecorder();
    VstProcessSynth* unit = addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    VstOpFreezePlayer* player = unit->getFreezePlayer(0);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(recorder->isStreamed(&player->getTimeBuffer()));
    ASSERT_EQ(player->getTimeBuffer().getCapacity(), int32_t(2.0 * kChannelRate));
    auto counter = IPtr<testing::StartCountingUnit>::adopt(new testing::StartCountingUnit());
    root_->addChild(counter);
    root_->requestRestart();
    root_->processPendingRestarts();
    ASSERT_FALSE(root_->isStopped());
    const int32_t starts = counter->starts;

    recorder->setPreload(4.5);
    EXPECT_EQ(player->getTimeBuffer().getCapacity(), int32_t(4.5 * kChannelRate));
    EXPECT_EQ(player->getTimeBuffer().getChannelCount(), 2);
    EXPECT_EQ(counter->starts, starts + 1) << "one stop and restart of the running engine";
    EXPECT_FALSE(root_->isStopped());
    root_->stopProcessing();
    root_->removeChild(counter);
}

TEST_F(VstInstrumentFreezeTest, TheMixersRackSlotsCloseTheirFreezeFilesWhenDiskAccessIsSuspended)
{
    makeMixer();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    ASSERT_EQ(mixer_->getInstrumentRack()->countSlots(), VSTMixerDevice::kRackSlots);
    std::vector<ASynthSlot*> slots;
    mixer_->collectInstrumentSlots(slots, VSTMixerDevice::kRackInstrumentSlots);
    ASSERT_EQ(int32_t(slots.size()), VSTMixerDevice::kRackSlots);
    for (int32_t i = 0; i < VSTMixerDevice::kRackSlots; ++i)
        ASSERT_EQ(slots[size_t(i)]->getIndex(), i);
    mixer_->collectInstrumentSlots(slots, VSTMixerDevice::kTrackInstrumentSlots);
    EXPECT_TRUE(slots.empty());
    std::vector<String> files;
    EXPECT_FALSE(mixer_->collectFreezeFiles(files));

    // An instrument of the rack's third slot, frozen and played once, holds its file open.
    slot_ = mixer_->getRackSlot(2);
    VstProcessSynth* unit = addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    VstOpFreezePlayer* player = unit->getFreezePlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(unit->getFreezePlayer(1), nullptr);
    root_->setOfflineMode(true);
    root_->setOfflinePosition(0);
    root_->processPendingRestarts();
    root_->processOffline();
    root_->setOfflineMode(false);
    ASSERT_TRUE(player->hasAccessor());
    ASSERT_TRUE(mixer_->collectFreezeFiles(files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(FNPath(files[0], kFile).isEqual(player->getFilePath()));

    // Suspended as the deck suspends disk access, under the disk lock: a preload pass of the
    // running engine would otherwise open the file again before the check.
    VSTRecorder::editLock(true);
    mixer_->releaseFreezeFiles();
    EXPECT_FALSE(player->hasAccessor());
    VSTRecorder::editLock(false);

    // Emptying the rack takes the instrument and its unit out of the graph.
    root_->stopProcessing();
    IPtr<VstProcessSynth> held(unit);
    mixer_->emptyInstrumentRack();
    EXPECT_EQ(slot_->getProcessUnit(), nullptr);
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_FALSE(mixer_->collectFreezeFiles(files));
}

// Two instruments of one name in the rack (two instances of one plug-in) frozen one after the
// other: the second numbers its file and leaves the first one's frozen file, which the first
// plays, as it was; the first keeps its file.
// A plug-in's class name holds UTF-8: an instrument named outside ASCII is shown by that name, and
// its frozen files are named with the same characters.
TEST_F(VstInstrumentFreezeTest, AnInstrumentNamedOutsideAsciiGivesItsFrozenFileTheSameCharacters)
{
    makeMixer();
    const char* const name = "Kl\xC3\xA4nge \xE9\x8D\xB5";
    addInstrument(true, name);
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    String title;
    String text;
    freeze->getTitles(title, text);
    EXPECT_EQ(std::u16string(text.text16()), u"Kl\u00E4nge \u9375");
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    const std::string path = folder_ + "/Freeze/" + name + " - " + name + ".wav";
    EXPECT_EQ(slot_->getFrozenStream(0), path);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(VstInstrumentFreezeTest, ASecondInstrumentOfTheSameNameLeavesTheFirstOnesFrozenFile)
{
    makeMixer();
    const auto fileNumber = [](const std::string& path) {
        struct stat status{};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    slot_ = mixer_->getRackSlot(0);
    addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    const std::string firstPath = folder_ + "/Freeze/Tone - Tone.wav";
    ASSERT_EQ(slot_->getFrozenStream(0), firstPath);
    const ino_t firstFile = fileNumber(firstPath);
    ASSERT_NE(firstFile, ino_t(0));
    IPtr<ASynthSlot> first = slot_;
    IPtr<VstOpEffect> firstEffect = effect_;

    slot_ = mixer_->getRackSlot(1);
    addInstrument();
    auto again = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(again->freeze(0.0, 0.05, 0.1, false));
    EXPECT_EQ(slot_->getFrozenStream(0), folder_ + "/Freeze/Tone - Tone 2.wav");
    EXPECT_EQ(first->getFrozenStream(0), firstPath);
    EXPECT_EQ(fileNumber(firstPath), firstFile) << "the first instrument's frozen file was replaced";
    root_->stopProcessing();
    root_->removeChild(first->getProcessUnit());
}

TEST_F(VstInstrumentFreezeTest, ARegisteredInstrumentLoadsIntoTheFirstFreeRackSlotAndJoinsTheGraph)
{
    ASSERT_TRUE(registerBuiltInPlugins());
    makeMixer();
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root_));
    const int32_t units = root_->countChildren();
    ASynthSlot* first = mixer_->loadRackInstrument(VstPlugTone::classId());
    ASSERT_EQ(first, mixer_->getRackSlot(0));
    EXPECT_STREQ(first->getInstrumentName().text8(), "Vorn Tone");
    ASSERT_NE(first->getProcessUnit(), nullptr);
    EXPECT_EQ(first->getProcessUnit()->getParent(), root_.get());
    EXPECT_TRUE(first->getPluginOperator()->isEnabled());
    EXPECT_EQ(mixer_->loadRackInstrument(VstPlugTone::classId()), mixer_->getRackSlot(1));
    EXPECT_EQ(mixer_->loadRackInstrument(FUID::fromInts(1, 2, 3, 4)), nullptr) << "unknown class";
    EXPECT_EQ(mixer_->getRackSlot(2)->getPluginOperator(), nullptr);
    // A full rack takes no more.
    for (int32_t i = 2; i < VSTMixerDevice::kRackSlots; ++i)
        ASSERT_NE(mixer_->loadRackInstrument(VstPlugTone::classId()), nullptr) << i;
    EXPECT_EQ(mixer_->loadRackInstrument(VstPlugTone::classId()), nullptr);
    root_->stopProcessing();
    mixer_->emptyInstrumentRack();
    EXPECT_EQ(root_->countChildren(), units) << "the instruments' units left with them";
}

TEST_F(VstInstrumentFreezeTest, TheRacksInstrumentsGoWithTheProjectAndComeBackInTheirSlots)
{
    ASSERT_TRUE(registerBuiltInPlugins());
    makeMixer();
    ASSERT_NE(mixer_->loadRackInstrument(VstPlugTone::classId()), nullptr);
    ASynthSlot* second = mixer_->loadRackInstrument(VstPlugGain::classId());
    ASSERT_NE(second, nullptr);
    second->setOn(false);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer_->store(*stored));
    // A damaged entry in the stored rack is passed over.
    FAttributes* rack = stored->getNextSubAttributes("Synth Rack");
    ASSERT_NE(rack, nullptr);
    auto* damaged = new FAttributes();
    damaged->setInt("Index", 5);
    damaged->setString8("ClassID", "not a class", false);
    rack->addSubAttributes("Slots", damaged);
    auto* outside = new FAttributes();
    outside->setInt("Index", VSTMixerDevice::kRackSlots);
    rack->addSubAttributes("Slots", outside);
    rack->release();
    stored->resetReadPositions();

    mixer_->emptyInstrumentRack();
    ASSERT_EQ(mixer_->getRackSlot(0)->getPluginOperator(), nullptr);
    ASSERT_TRUE(mixer_->restore(*stored));
    EXPECT_STREQ(mixer_->getRackSlot(0)->getInstrumentName().text8(), "Vorn Tone");
    EXPECT_TRUE(mixer_->getRackSlot(0)->isOn());
    EXPECT_EQ(mixer_->getRackSlot(0)->getClassId(), VstPlugTone::classId());
    EXPECT_STREQ(mixer_->getRackSlot(1)->getInstrumentName().text8(), "Vorn Gain");
    EXPECT_FALSE(mixer_->getRackSlot(1)->isOn());
    EXPECT_FALSE(mixer_->getRackSlot(1)->getPluginOperator()->isEnabled());
    EXPECT_EQ(mixer_->getRackSlot(5)->getPluginOperator(), nullptr);
    // An instrument given to a slot directly has no class to store.
    mixer_->emptyInstrumentRack();
    auto plugin = IPtr<VstPlugTone>::adopt(new VstPlugTone(1));
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
    effect->setAudioComponent(component);
    mixer_->getRackSlot(3)->setInstrument(effect, "Tone");
    auto plain = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer_->store(*plain));
    FAttributes* plainRack = plain->getNextSubAttributes("Synth Rack");
    ASSERT_NE(plainRack, nullptr);
    EXPECT_EQ(plainRack->getNextSubAttributes("Slots"), nullptr);
    plainRack->release();
}

// The state of the slot's instrument as it writes it: a gain plug-in's gain, a 32-bit float; NaN
// when it writes none.
float instrumentGain(const ASynthSlot& slot)
{
    VstOperator* op = slot.getPluginOperator();
    if (!op || !op->isTypeOf("VstOpEffect"))
        return std::nanf("");
    auto state = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    VstAudioComponent* component = static_cast<VstOpEffect*>(op)->getAudioComponent();
    if (!component || !component->getState(*state->getIBStream()) || state->getSize() != sizeof(float))
        return std::nanf("");
    float gain = 0.0f;
    std::memcpy(&gain, state->getData(), sizeof gain);
    return gain;
}

bool setInstrumentGain(const ASynthSlot& slot, float gain)
{
    auto state = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    state->writeRaw(&gain, sizeof gain);
    state->rewind();
    VstAudioComponent* component = static_cast<VstOpEffect*>(slot.getPluginOperator())->getAudioComponent();
    return component && component->setState(*state->getIBStream());
}

// An instrument's own settings go with the project: it comes back with the state the user gave
// it, not with its defaults.
TEST_F(VstInstrumentFreezeTest, TheRacksInstrumentsComeBackWithTheirOwnSettings)
{
    ASSERT_TRUE(registerBuiltInPlugins());
    makeMixer();
    ASSERT_NE(mixer_->loadRackInstrument(VstPlugTone::classId()), nullptr);
    ASynthSlot* gain = mixer_->loadRackInstrument(VstPlugGain::classId());
    ASSERT_NE(gain, nullptr);
    constexpr float kChosen = 0.125f;
    ASSERT_NE(instrumentGain(*gain), kChosen) << "the default differs";
    ASSERT_TRUE(setInstrumentGain(*gain, kChosen));
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer_->store(*stored));
    stored->resetReadPositions();
    mixer_->emptyInstrumentRack();
    ASSERT_TRUE(mixer_->restore(*stored));
    ASynthSlot* back = mixer_->getRackSlot(1);
    ASSERT_NE(back->getPluginOperator(), nullptr);
    EXPECT_EQ(back->getClassId(), VstPlugGain::classId());
    EXPECT_FLOAT_EQ(instrumentGain(*back), kChosen);
    EXPECT_STREQ(mixer_->getRackSlot(0)->getInstrumentName().text8(), "Vorn Tone") << "one without a state of its own";
}

TEST_F(VstInstrumentFreezeTest, RefusedFreezesWriteNothing)
{
    addInstrument(false);
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    EXPECT_FALSE(freeze->freeze(0.0, 1.0, 0.0, false)) << "no mixer device";
    makeMixer();
    EXPECT_FALSE(freeze->freeze(0.0, 1.0, 0.0, false)) << "no connected output";
    slot_->getProcessUnit()->connectInstrumentOutput(0, outputBus());
    EXPECT_FALSE(freeze->freeze(0.0, 0.0, 0.0, false)) << "no length";
    auto noSlot = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), nullptr));
    EXPECT_FALSE(noSlot->freeze(0.0, 1.0, 0.0, false));
    // A file where the "Freeze" folder belongs: the folder cannot be made.
    std::ofstream(folder_ + "/Freeze").put('x');
    EXPECT_FALSE(freeze->freeze(0.0, 0.05, 0.1, false));
    EXPECT_TRUE(slot_->getFrozenStream(0).empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Freeze/Tone - Tone.wav"));
}

// Times that are not a number or lie beyond the sample count (a damaged part's range) are
// refused before anything is converted or written; a countable range then freezes as ever.
TEST_F(VstInstrumentFreezeTest, ARangeTheSampleCountCannotHoldIsRefusedAndWritesNothing)
{
    makeMixer();
    addInstrument();
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    const std::string path = folder_ + "/Freeze/Tone - Tone.wav";
    for (const testing::FreezeRange& c : testing::uncountableFreezeRanges()) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.length << " " << c.tailEnd);
        EXPECT_FALSE(freeze->freeze(c.start, c.length, c.tailEnd, false));
        EXPECT_TRUE(slot_->getFrozenStream(0).empty());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    ASSERT_TRUE(freeze->freeze(0.0, 0.05, 0.1, false));
    EXPECT_EQ(slot_->getFrozenStream(0), path);
}

// The only connected output is one the instrument no longer has: nothing can be frozen.
TEST_F(VstInstrumentFreezeTest, AFreezeWithoutAnOutputToRenderFails)
{
    makeMixer();
    auto plugin = IPtr<testing::ChangingTone>::adopt(new testing::ChangingTone(2));
    VstProcessSynth* unit = loadInstrument(plugin.get());
    unit->connectInstrumentOutput(1, outputBus());
    startGraph();
    plugin->setOutputCount(1);
    ASSERT_TRUE(effect_->renegotiateArrangements(true, false));
    ASSERT_GT(unit->countTargets(), 0);
    ASSERT_EQ(unit->getInstrumentOutputArrangement(1), nullptr);
    auto freeze = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    EXPECT_FALSE(freeze->freeze(0.0, 0.05, 0.1, false));
    EXPECT_TRUE(freeze->getBusses().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/Freeze"));
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(slot_->getFrozenStream(i).empty()) << i;
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_FALSE(root_->isStopped());
}

TEST_F(VstInstrumentFreezeTest, TheSlotNamesItsOutputsAndDropsItsUnitWithTheInstrument)
{
    auto plugin = IPtr<VstPlugTone>::adopt(new VstPlugTone(3));
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Tone"));
    effect->setAudioComponent(component);
    slot_->setInstrument(effect, "Synth");
    ASSERT_NE(slot_->getProcessUnit(), nullptr);
    EXPECT_EQ(slot_->getProcessUnit()->countOutputs(), 3);
    EXPECT_STREQ(slot_->getOutputName(0).text8(), "Synth");
    EXPECT_STREQ(slot_->getOutputName(2).text8(), "Synth 3");
    EXPECT_EQ(slot_->getPluginOperator(), effect.get());
    slot_->setInstrument(nullptr, nullptr);
    EXPECT_EQ(slot_->getProcessUnit(), nullptr);
    EXPECT_EQ(slot_->getPluginOperator(), nullptr);
}

// An instrument freeze the user cancels at its progress position of that number.
using CancelledInstrumentFreeze = testing::CancelledExport<VstInstrumentFreezeExporter>;

// A freeze of an output frozen already that fails, on a disk that fills half way or cancelled by
// the user, answers false: the earlier file stays whole with nothing beside it, and the output
// goes on playing it, heard with the instrument off.
TEST_F(VstInstrumentFreezeTest, AFailedFreezeOfAFrozenOutputLeavesItPlayingItsEarlierFile)
{
    makeMixer();
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    VstProcessSynth* unit = addInstrument();
    const std::string path = folder_ + "/Freeze/Tone - Tone.wav";
    auto first = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
    ASSERT_TRUE(first->freeze(0.0, 1.0, 1.5, false));
    ASSERT_EQ(slot_->getFrozenStream(0), path);
    const std::string earlier = fileBytes(path);
    // Half the stereo frames up to the tail end, which the file holds at least.
    const auto halfWay = int64_t(1.5 * kChannelRate) * int64_t(sizeof(float));
    const int64_t blocks = int64_t(1.0 * kChannelRate) / testing::kChannelFrames;
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "the disk fills half way");
        bool done = true;
        {
            FailingCalls calls(folder_);
            calls.setRoom(cancelled ? -1 : halfWay);
            auto again = cancelled ? IPtr<VstInstrumentFreezeExporter>::adopt(
                                         new CancelledInstrumentFreeze(2, folder_.c_str(), slot_))
                                   : IPtr<VstInstrumentFreezeExporter>::adopt(
                                         new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
            done = again->freeze(0.0, 1.0, 1.5, false);
            EXPECT_EQ(calls.hasFailed(), !cancelled) << "the disk filled";
        }
        EXPECT_FALSE(done);
        EXPECT_TRUE(fileBytes(path) == earlier) << "the earlier freeze file was replaced";
        EXPECT_EQ(temporariesBelow(folder_), "");
        EXPECT_EQ(slot_->getFrozenStream(0), path);
        EXPECT_TRUE(unit->isFrozen());
        EXPECT_FALSE(root_->isStopped());
        ASSERT_NE(VstProcessSynth::freezePlayerOf(unit->getOutputPatcher(0)), nullptr)
            << "the output no longer plays its file";
        effect_->setEnabled(false);
        const std::vector<float> heard = renderOfflineFrom(*recorder, 0, blocks);
        effect_->setEnabled(true);
        for (int64_t f = 0; f < blocks * testing::kChannelFrames; ++f)
            ASSERT_EQ(heard[size_t(f)], VstPlugTone::sampleAt(0, f)) << f;
    }
    slot_->setFrozenStream(0, "");
}

// The freeze file is aligned with the project start: a freeze far into the project writes the
// silence before its start too, and needs room for it. A short freeze that starts further in than
// the free space holds (twice as far, as the free space moves) is refused with the alert before
// any of it is written (the writes have a megabyte of room, so that the disk never fills), and
// the output stays live.
TEST_F(VstInstrumentFreezeTest, AFreezeFarIntoTheProjectNeedsRoomForTheSilenceBeforeItsStart)
{
    makeMixer();
    VstProcessSynth* unit = addInstrument();
    const double farIn = testing::secondsBeyondTheFreeSpace(folder_);
    ASSERT_GT(farIn, 0.0);
    const testing::FreezeWithoutRoom freeze = testing::freezeWithoutRoom(folder_, [&] {
        auto exporter = IPtr<VstInstrumentFreezeExporter>::adopt(new VstInstrumentFreezeExporter(folder_.c_str(), slot_));
        return exporter->freeze(farIn, 0.5, farIn + 0.75, false);
    });
    EXPECT_EQ(freeze.alerted, "There is not enough disk space for this operation!");
    EXPECT_FALSE(freeze.alertLeftOpen);
    EXPECT_FALSE(freeze.done);
    EXPECT_EQ(freeze.written, 0) << "the freeze wrote before it knew it had room";
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Freeze/Tone - Tone.wav"));
    EXPECT_EQ(temporariesBelow(folder_), "");
    EXPECT_TRUE(slot_->getFrozenStream(0).empty());
    EXPECT_FALSE(unit->isFrozen());
    EXPECT_FALSE(root_->isStopped());
}

} // namespace
} // namespace vorn
