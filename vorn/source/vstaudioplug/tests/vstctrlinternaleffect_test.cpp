// Tests of a hosted plug-in's stored form: its class, name and component state go into an
// attribute set and back into another instance of the same class, and a state stored for
// another class, an empty one, or one of a plug-in that keeps none, is left out. User edits made
// while the plug-in is not processed reach it as each parameter's latest value, for every one of
// the plug-in's parameters, also while another thread drains them. A plug-in hosted without a
// list of its parameters has its ids learnt at their first edits, up to a limit, and the list
// is not replaced while the plug-in is switched on.
#include "vstaudioplug/vstctrlinternaleffect.h"

#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/app/uloadreport.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstprocessor/vstopeffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A controller hosting a plug-in through its operator, as the engine does.
struct Hosted
{
    Hosted(VstPlugBuiltIn* plugin, const FUID& classId)
        : plugin(IPtr<VstPlugBuiltIn>::adopt(plugin)),
          controller(IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect()))
    {
        auto component =
            IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(this->plugin.get())));
        effect = IPtr<VstOpEffect>::adopt(controller->instantiate(component, "Hosted", classId));
    }
    ~Hosted() { effect = nullptr; }

    IPtr<VstPlugBuiltIn> plugin;
    IPtr<VstCtrlInternalEffect> controller;
    IPtr<VstOpEffect> effect;
};

// A panner plug-in whose state is the given one.
VstPlugPanner* pannerWith(const VstPlugPanner::State& state)
{
    auto* panner = new VstPlugPanner();
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    VstPlugPanner::writeState(*stream->getIBStream(), state);
    stream->rewind();
    panner->setState(stream->getIBStream());
    return panner;
}

TEST(VstCtrlInternalEffect, AStoredPluginCarriesItsClassNameAndStateIntoAnotherInstance)
{
    Hosted source(pannerWith({0.2f, 0.9f, 3, 1, 1}), VstPlugPanner::classId());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source.controller->store(*stored));
    ASSERT_TRUE(stored->getAttributes("Plugin UID"));
    EXPECT_STREQ(stored->getAttributes("Plugin UID")->getString8("GUID"), "44E1149EDB3E4387BDD827FEA3A39EE7");
    EXPECT_STREQ(stored->getString8("Plugin Name"), "Hosted");
    EXPECT_EQ(stored->getBinarySize("audioComponent"), uint32_t(VstPlugPanner::kStateSize));
    EXPECT_TRUE(source.controller->isStoredClass(*stored));

    Hosted target(new VstPlugPanner(), VstPlugPanner::classId());
    ASSERT_TRUE(target.controller->restore(*stored));
    const auto* panner = static_cast<VstPlugPanner*>(target.plugin.get());
    EXPECT_FLOAT_EQ(panner->getPosition(), 0.2f);
    EXPECT_FLOAT_EQ(panner->getPosition2(), 0.9f);
    EXPECT_EQ(panner->getPanLaw(), 3);
    EXPECT_EQ(panner->getStereoMode(), 1);
    EXPECT_TRUE(panner->isBypassed());
}

TEST(VstCtrlInternalEffect, AStateOfAnotherClassOfNoClassOrWithoutBytesIsNotApplied)
{
    Hosted source(pannerWith({0.1f, 0.1f, 0, 0, 1}), VstPlugPanner::classId());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source.controller->store(*stored));
    auto other = IPtr<CmUID>::adopt(new CmUID(0x5653547A, 0x706C446D, 0x6978636F, 0x6E766572));
    const struct
    {
        const char* what;
        bool replace;
        bool remove;
        bool empty;
    } cases[] = {
        {"another class", true, false, false}, {"no class", false, true, false}, {"no bytes", false, false, true}};
    for (const auto& entry : cases) {
        auto copy = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
        if (entry.replace)
            copy->storeObject("Plugin UID", *other);
        if (entry.remove)
            copy->removeAttribute("Plugin UID");
        if (entry.empty)
            copy->setObject("audioComponent", new FMemoryStream(), true);
        Hosted target(new VstPlugPanner(), VstPlugPanner::classId());
        EXPECT_EQ(target.controller->isStoredClass(*copy), entry.empty) << entry.what;
        ASSERT_TRUE(target.controller->restore(*copy)) << entry.what;
        const auto* panner = static_cast<VstPlugPanner*>(target.plugin.get());
        EXPECT_FLOAT_EQ(panner->getPosition(), 0.5f) << entry.what;
        EXPECT_FALSE(panner->isBypassed()) << entry.what;
    }
}

TEST(VstCtrlInternalEffect, TheGainPluginsStoredStateIsItsGainAndADamagedOneIsRefused)
{
    Hosted source(new VstPlugGain(0.3f), VstPlugGain::classId());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source.controller->store(*stored));
    EXPECT_EQ(stored->getBinarySize("audioComponent"), 4u);
    Hosted target(new VstPlugGain(), VstPlugGain::classId());
    ASSERT_TRUE(target.controller->restore(*stored));
    const auto* gain = static_cast<VstPlugGain*>(target.plugin.get());
    EXPECT_FLOAT_EQ(gain->getGain(), 0.3f);
    // States that hold no gain the plug-in can play leave its gain as it is.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"too short", {0x00, 0x00}},
        {"not a number", {0x00, 0x00, 0xC0, 0x7F}},
        {"below 0", {0x00, 0x00, 0x80, 0xBF}},
        {"infinite", {0x00, 0x00, 0x80, 0x7F}},
    };
    for (const auto& entry : damaged) {
        auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(0.7f));
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        stream->writeRaw(entry.bytes.data(), int64_t(entry.bytes.size()));
        stream->rewind();
        EXPECT_EQ(plugin->setState(stream->getIBStream()), kResultFalse) << entry.what;
        EXPECT_FLOAT_EQ(plugin->getGain(), 0.7f) << entry.what;
    }
    auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain());
    EXPECT_EQ(plugin->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin->getState(nullptr), kInvalidArgument);
}

// Bytes the gain plug-in refuses (too short for a gain).
constexpr uint8_t kRefusedState[] = {0x00, 0x00};

// The stored plug-in state replaced by the bytes the plug-in refuses.
void refuseStoredState(FAttributes& stored)
{
    auto damaged = new FMemoryStream();
    damaged->writeRaw(kRefusedState, int64_t(sizeof(kRefusedState)));
    stored.setObject("audioComponent", damaged, true);
}

TEST(VstCtrlInternalEffect, AStoredStateThePluginRefusesIsStoredAgainUntilThePluginChangesAndIsReported)
{
    Hosted source(new VstPlugGain(0.3f), VstPlugGain::classId());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source.controller->store(*stored));
    refuseStoredState(*stored);

    ULoadReport& report = ULoadReport::instance();
    report.clear();
    {
        ULoadCollecting collecting;
        Hosted target(new VstPlugGain(0.7f), VstPlugGain::classId());
        ASSERT_TRUE(target.controller->restore(*stored));
        auto* gain = static_cast<VstPlugGain*>(target.plugin.get());
        EXPECT_FLOAT_EQ(gain->getGain(), 0.7f);
        ASSERT_EQ(report.getLines().size(), 1u);
        EXPECT_NE(report.getText().text8(), nullptr);

        // Saved before any change: the stored state the plug-in refused, not its own.
        for (int32_t save = 0; save < 2; ++save) {
            auto again = IPtr<FAttributes>::adopt(new FAttributes());
            ASSERT_TRUE(target.controller->store(*again));
            ASSERT_EQ(again->getBinarySize("audioComponent"), uint32_t(sizeof(kRefusedState))) << save;
            EXPECT_EQ(std::memcmp(again->getBinaryData("audioComponent"), kRefusedState, sizeof(kRefusedState)), 0) << save;
        }

        // A change the user makes afterwards is the plug-in's own state to save.
        gain->setGain(0.4f);
        auto changed = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(target.controller->store(*changed));
        EXPECT_EQ(changed->getBinarySize("audioComponent"), 4u);
        Hosted reloaded(new VstPlugGain(), VstPlugGain::classId());
        ASSERT_TRUE(reloaded.controller->restore(*changed));
        EXPECT_FLOAT_EQ(static_cast<VstPlugGain*>(reloaded.plugin.get())->getGain(), 0.4f);
        EXPECT_EQ(report.getLines().size(), 1u) << "a state taken reports nothing";
    }
    report.clear();
}

// A gain plug-in whose getState fails while failing is set.
class FailingStateGain : public VstPlugGain
{
public:
    explicit FailingStateGain(float gain) : VstPlugGain(gain) {}
    tresult getState(IBStream* stream) override { return failing ? kResultFalse : VstPlugGain::getState(stream); }

    bool failing = false;
};

TEST(VstCtrlInternalEffect, AStoredStateThePluginRefusedIsStoredAgainWhenThePluginWritesNone)
{
    Hosted source(new VstPlugGain(0.3f), VstPlugGain::classId());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source.controller->store(*stored));
    refuseStoredState(*stored);

    ULoadReport::instance().clear();
    auto* plugin = new FailingStateGain(0.7f);
    Hosted target(plugin, VstPlugGain::classId());
    ASSERT_TRUE(target.controller->restore(*stored));
    // The plug-in wrote its own state right after the refusal, and none when the project is
    // saved: nothing newer than the refused state is there to save.
    plugin->failing = true;
    auto again = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(target.controller->store(*again));
    ASSERT_EQ(again->getBinarySize("audioComponent"), uint32_t(sizeof(kRefusedState)));
    EXPECT_EQ(std::memcmp(again->getBinaryData("audioComponent"), kRefusedState, sizeof(kRefusedState)), 0);
    ULoadReport::instance().clear();
}

TEST(VstCtrlInternalEffect, ARefusedStateIsNotStoredAgainOnceThePluginsOwnChangeWasStored)
{
    struct Case
    {
        bool failing;  // the plug-in writes no state at the last save
        float gain;    // else the gain it has then (0.7: its gain right after the refusal)
    };
    const Case cases[] = {{true, 0.4f}, {false, 0.7f}};
    for (const Case& c : cases) {
        Hosted source(new VstPlugGain(0.3f), VstPlugGain::classId());
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(source.controller->store(*stored));
        refuseStoredState(*stored);

        ULoadReport::instance().clear();
        auto* plugin = new FailingStateGain(0.7f);
        Hosted target(plugin, VstPlugGain::classId());
        ASSERT_TRUE(target.controller->restore(*stored));
        // The user's change is saved: the plug-in has changed, and the refused settings are
        // older than what the project now holds.
        plugin->setGain(0.4f);
        auto changed = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(target.controller->store(*changed));
        ASSERT_EQ(changed->getBinarySize("audioComponent"), 4u);
        plugin->failing = c.failing;
        plugin->setGain(c.gain);
        auto again = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(target.controller->store(*again));
        EXPECT_NE(again->getBinarySize("audioComponent"), uint32_t(sizeof(kRefusedState))) << "failing " << c.failing;
        if (!c.failing) {
            Hosted reloaded(new VstPlugGain(), VstPlugGain::classId());
            ASSERT_TRUE(reloaded.controller->restore(*again));
            EXPECT_FLOAT_EQ(static_cast<VstPlugGain*>(reloaded.plugin.get())->getGain(), c.gain);
        }
        ULoadReport::instance().clear();
    }
}

TEST(VstCtrlInternalEffect, APluginWithoutStateOrClassStoresOnlyItsName)
{
    Hosted tone(new VstPlugTone(), FUID());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(tone.controller->store(*stored));
    EXPECT_STREQ(stored->getString8("Plugin Name"), "Hosted");
    EXPECT_FALSE(stored->hasAttribute("Plugin UID"));
    EXPECT_FALSE(stored->hasAttribute("audioComponent"));
}

// The gain plug-in describes no parameters: any kMaxLearntParameters ids are taken, each
// arriving with its latest value, and one more is refused. A list given while the operator is
// switched on is refused and the learnt ids stay.
TEST(VstCtrlInternalEffect, AHostedPluginWithoutAParameterListHasItsEditedIdsLearnt)
{
    Hosted hosted(new VstPlugGain(), VstPlugGain::classId());
    VstCtrlInternalEffect& controller = *hosted.controller;
    constexpr auto kLimit = static_cast<Vst::ParamID>(VstCtrlInternalEffect::kMaxLearntParameters);
    for (Vst::ParamID id = 0; id < kLimit; ++id) {
        ASSERT_TRUE(controller.setParameter(id * 7, 0.0)) << id;
        ASSERT_TRUE(controller.setParameter(id * 7, id / double(kLimit))) << id;
    }
    EXPECT_FALSE(controller.setParameter(kLimit * 7, 1.0));

    hosted.effect->setEnabled(true);
    EXPECT_FALSE(controller.setParameterIds({1}));
    EXPECT_TRUE(controller.setParameter(7, 0.5));
    EXPECT_FALSE(controller.setParameter(1, 0.5));

    std::vector<Vst::ParamValue> latest(kLimit * 7, -1.0);
    for (int round = 0; round < 8; ++round) {
        Vst::IParameterChanges* changes = controller.collectParameterChanges(-1, -1, false);
        for (int32_t q = 0; q < changes->getParameterCount(); ++q) {
            Vst::IParamValueQueue* queue = changes->getParameterData(q);
            int32_t offset = 0;
            ASSERT_EQ(queue->getPoint(queue->getPointCount() - 1, offset, latest[queue->getParameterId()]), kResultOk);
        }
    }
    for (Vst::ParamID id = 0; id < kLimit; ++id)
        EXPECT_EQ(latest[id * 7], id == 1 ? 0.5 : static_cast<double>(static_cast<float>(id / double(kLimit)))) << id;
}

// A drag while nothing processes the plug-in (no driver, engine stopped) edits the same
// parameters hundreds of times: every edit is taken, and the next call carries each edited
// parameter once, with its latest value. An edit after that call waits for the next one.
TEST(VstCtrlInternalEffect, EditsWhileNotProcessedArriveAsEachParametersLatestValue)
{
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    controller->setParameterIds({0, 1});
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(controller->setParameter(0, i / 299.0)) << i;
        ASSERT_TRUE(controller->setParameter(1, 1.0 - i / 299.0)) << i;
    }
    const struct
    {
        Vst::ParamID id;
        Vst::ParamValue value;
    } latest[] = {{0, 1.0}, {1, 0.0}};
    Vst::IParameterChanges* changes = controller->collectParameterChanges(-1, -1, false);
    ASSERT_EQ(changes->getParameterCount(), 2);
    for (int32_t q = 0; q < 2; ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->getParameterId(), latest[q].id);
        ASSERT_EQ(queue->getPointCount(), 1) << q;
        int32_t offset = -1;
        Vst::ParamValue value = -1.0;
        ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(value, latest[q].value) << q;
    }

    EXPECT_EQ(controller->collectParameterChanges(-1, -1, false)->getParameterCount(), 0);
    ASSERT_TRUE(controller->setParameter(1, 0.25));
    changes = controller->collectParameterChanges(-1, -1, false);
    ASSERT_EQ(changes->getParameterCount(), 1);
    int32_t offset = -1;
    Vst::ParamValue value = -1.0;
    ASSERT_EQ(changes->getParameterData(0)->getPoint(0, offset, value), kResultOk);
    EXPECT_EQ(changes->getParameterData(0)->getParameterId(), 1u);
    EXPECT_EQ(value, 0.25);
}

// The ids 0 to 400, in reverse order of their indices.
std::vector<Vst::ParamID> manyParameters()
{
    std::vector<Vst::ParamID> ids;
    for (Vst::ParamID id = 401; id-- > 0;)
        ids.push_back(id);
    return ids;
}

// Drains the controller's pending changes into latest[id] until a call carries none; false when
// a call carries one parameter twice or one with more or less than one point.
bool drain(VstCtrlInternalEffect& controller, std::vector<Vst::ParamValue>& latest)
{
    for (;;) {
        Vst::IParameterChanges* changes = controller.collectParameterChanges(-1, -1, false);
        const int32_t count = changes->getParameterCount();
        if (count == 0)
            return true;
        std::vector<bool> seen(latest.size(), false);
        for (int32_t q = 0; q < count; ++q) {
            Vst::IParamValueQueue* queue = changes->getParameterData(q);
            const Vst::ParamID id = queue->getParameterId();
            int32_t offset = -1;
            Vst::ParamValue value = -1.0;
            if (id >= latest.size() || seen[id] || queue->getPointCount() != 1 ||
                queue->getPoint(0, offset, value) != kResultOk || offset != 0)
                return false;
            seen[id] = true;
            latest[id] = value;
        }
    }
}

// Every one of the plug-in's parameters can be edited, however many others were: the ids 0 to
// 256 and then 300 are each taken and each arrives with its value; an id that is no parameter is
// refused.
TEST(VstCtrlInternalEffect, EveryParameterOfThePluginCanBeEdited)
{
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    controller->setParameterIds(manyParameters());
    std::vector<Vst::ParamID> edited;
    for (Vst::ParamID id = 0; id <= 256; ++id)
        edited.push_back(id);
    edited.push_back(300);
    for (const Vst::ParamID id : edited)
        ASSERT_TRUE(controller->setParameter(id, (id + 1) / 1024.0)) << id;
    EXPECT_FALSE(controller->setParameter(401, 0.5));

    std::vector<Vst::ParamValue> latest(401, -1.0);
    ASSERT_TRUE(drain(*controller, latest));
    for (Vst::ParamID id = 0; id < 401; ++id) {
        const bool wasEdited = id <= 256 || id == 300;
        EXPECT_EQ(latest[id], wasEdited ? double(float((id + 1) / 1024.0)) : -1.0) << id;
    }
}

// One thread edits every parameter over and over while another drains the changes, as the GUI
// and the processing thread do: each parameter's last value arrives.
TEST(VstCtrlInternalEffect, EditsOnOneThreadArriveOnAnotherWithEachParametersLastValue)
{
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    const std::vector<Vst::ParamID> ids = manyParameters();
    controller->setParameterIds(ids);
    constexpr int kRounds = 200;
    const auto valueOf = [](Vst::ParamID id, int round) { return double(round * 401 + id) / (kRounds * 401.0); };

    std::atomic<bool> editing{true};
    std::vector<Vst::ParamValue> latest(ids.size(), -1.0);
    bool wellFormed = true;
    std::thread processing([&] {
        while (editing.load() && wellFormed)
            wellFormed = drain(*controller, latest);
    });
    bool taken = true;
    for (int round = 0; round < kRounds; ++round)
        for (const Vst::ParamID id : ids)
            taken = controller->setParameter(id, valueOf(id, round)) && taken;
    editing.store(false);
    processing.join();
    ASSERT_TRUE(taken);
    ASSERT_TRUE(wellFormed);
    ASSERT_TRUE(drain(*controller, latest));
    for (const Vst::ParamID id : ids)
        EXPECT_EQ(latest[id], double(float(valueOf(id, kRounds - 1)))) << id;
}

// The plug-in's output changes are its answer: those of ids that are none of its parameters are
// dropped and take no room from the parameters'.
TEST(VstCtrlInternalEffect, OutputChangesOfUnknownIdsAreDropped)
{
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    ASSERT_TRUE(controller->setParameterIds({0, 1}));
    const struct
    {
        Vst::ParamID id;
        Vst::ParamValue value;
    } reported[] = {{7, 0.25}, {0, 0.5}, {1, 0.75}};
    Vst::IParameterChanges* output = controller->getOutputParameterQueue();
    for (const auto& change : reported) {
        int32_t index = 0;
        Vst::IParamValueQueue* queue = output->addParameterData(change.id, index);
        ASSERT_NE(queue, nullptr) << change.id;
        queue->addPoint(0, change.value, index);
    }
    controller->dispatchOutput(0, 0, 0.0, 1.0 / 48000.0);
    for (const auto& change : reported) {
        Vst::ParamValue value = -1.0;
        const bool parameter = change.id < 2;
        EXPECT_EQ(controller->getOutputValue(change.id, value), parameter) << change.id;
        EXPECT_EQ(value, parameter ? change.value : -1.0) << change.id;
    }
}

// The processing thread reports the plug-in's output values block by block while the GUI thread
// reads them: every value read is one the plug-in reported for that parameter (the queues keep
// single precision), and each parameter's last report is read once the reports end.
TEST(VstCtrlInternalEffect, OutputValuesReportedOnOneThreadAreReadOnAnother)
{
    auto controller = IPtr<VstCtrlInternalEffect>::adopt(new VstCtrlInternalEffect());
    const std::vector<Vst::ParamID> ids = {3, 5, 8, 13};
    ASSERT_TRUE(controller->setParameterIds(ids));
    constexpr int kRounds = 2000;
    auto valueOf = [](Vst::ParamID id, int round) { return double(id * kRounds + round) / (16.0 * kRounds); };
    std::atomic<bool> reporting{true};
    std::thread processing([&] {
        for (int round = 0; round < kRounds; ++round) {
            Vst::IParameterChanges* output = controller->getOutputParameterQueue();
            for (const Vst::ParamID id : ids) {
                int32_t index = 0;
                if (Vst::IParamValueQueue* queue = output->addParameterData(id, index))
                    queue->addPoint(0, valueOf(id, round), index);
            }
            controller->dispatchOutput(0, 0, 0.0, 1.0 / 48000.0);
        }
        reporting.store(false);
    });
    bool wellFormed = true;
    while (reporting.load()) {
        for (const Vst::ParamID id : ids) {
            Vst::ParamValue value = -1.0;
            if (controller->getOutputValue(id, value)) {
                const double round = value * 16.0 * kRounds - double(id * kRounds);
                wellFormed = wellFormed && round > -1.0 && round < kRounds;
            }
        }
    }
    processing.join();
    EXPECT_TRUE(wellFormed);
    for (const Vst::ParamID id : ids) {
        Vst::ParamValue value = -1.0;
        ASSERT_TRUE(controller->getOutputValue(id, value)) << id;
        EXPECT_EQ(value, double(float(valueOf(id, kRounds - 1)))) << id;
    }
}

} // namespace
} // namespace vorn
