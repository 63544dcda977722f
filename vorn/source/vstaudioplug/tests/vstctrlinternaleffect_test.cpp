// Tests of a hosted plug-in's stored form: its class, name and component state go into an
// attribute set and back into another instance of the same class, and a state stored for
// another class, an empty one, or one of a plug-in that keeps none, is left out.
#include "vstaudioplug/vstctrlinternaleffect.h"

#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstprocessor/vstopeffect.h"

#include <gtest/gtest.h>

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

TEST(VstCtrlInternalEffect, APluginWithoutStateOrClassStoresOnlyItsName)
{
    Hosted gain(new VstPlugGain(), FUID());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(gain.controller->store(*stored));
    EXPECT_STREQ(stored->getString8("Plugin Name"), "Hosted");
    EXPECT_FALSE(stored->hasAttribute("Plugin UID"));
    EXPECT_FALSE(stored->hasAttribute("audioComponent"));
}

} // namespace
} // namespace vorn
