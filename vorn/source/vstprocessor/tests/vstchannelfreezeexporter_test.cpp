// Tests of the channel freeze: a mixer channel rendered at its freeze point into the "Freeze"
// folder, with the inserts behind the freeze point off during the render and on again after it.
#include "vstprocessor/vstfreezeexporter.h"

#include "aoperator/apluginslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstoppatcher.h"

#include "base/updatehandler.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

void noPause(int32_t) {}

class VstChannelFreezeTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // The slots' on switches reach the channel through the change hub.
        UpdateHandler::instance(true);
        VstExporter::setPause(&noPause);
        folder_ = ::testing::TempDir() + "channelfreeze_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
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
        channel_->setOutputBus(nullptr);
        root_->removeChild(channel_->getProcessingUnit());
        plugins_.clear();
        effects_.clear();
        mixer_->release();
        transport_->shutdown();
        transport_ = nullptr;
        source_ = nullptr;
        std::filesystem::remove_all(folder_);
        VstExporter::setPause(nullptr);
        ChannelGraphTest::TearDown();
        slots_.clear();
    }

    // An insert slot of the channel holding a gain plug-in, linked into the chain.
    APluginSlot* addInsert(float gain)
    {
        slots_.push_back(IPtr<APluginSlot>::adopt(new APluginSlot()));
        APluginSlot* slot = slots_.back();
        channel_->getInserts()->addSlot(slot);
        FObject::addDependent(slot, channel_->getProcessUnit());
        plugins_.push_back(IPtr<VstPlugGain>::adopt(new VstPlugGain(gain)));
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugins_.back().get())));
        effects_.push_back(IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain")));
        effects_.back()->setAudioComponent(component);
        effects_.back()->setEnabled(true);
        slot->setPluginOperator(effects_.back());
        return slot;
    }

    std::string folder_;
    IPtr<TGTransport> transport_;
    VSTMixerDevice* mixer_ = nullptr;
    VSTChannel* channel_ = nullptr;
    IPtr<testing::SampleSource> source_;
    std::vector<IPtr<APluginSlot>> slots_;
    std::vector<IPtr<VstPlugGain>> plugins_;
    std::vector<IPtr<VstOpEffect>> effects_;
};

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
    EXPECT_EQ(unit->getFreezePatcher(), nullptr);
    EXPECT_FALSE(root_->isStopped());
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

} // namespace
} // namespace vorn
