// Tests of the channel strip's skin classes: registration, and the controls built from skin
// entries with their values, bitmaps and attributes, or not built when something required is
// missing; and a strip built for a mixer channel, bound to the channel's meter count and remote
// focus.
#include "vstmixer/vstcontrolclasses.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/tests/skinbitmapstesting.h"
#include "vstmixer/vstchannelcontrols.h"
#include "vstmixer/vstmenucontrol.h"
#include "vstmixer/vstmeterscale.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorn {
namespace {

using testing::TestSkinResources;

// Stands in for a real controller: names that were added find their value, other names answer
// null. That null is how a test makes a required value missing.
class ValueController : public FController
{
public:
    UValue* getValue(const char* name) override
    {
        // Uses find, as operator[] would insert an empty entry for each unknown name asked for.
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.get();
    }
    // The map takes over the new value's reference. Adding a name a second time replaces the
    // former value and lets it go.
    void add(const char* name, int32_t maximum = 1) { values[name] = IPtr<UValue>::adopt(new UIntValue(0, maximum)); }

    std::map<std::string, IPtr<UValue>> values;
};

// Each template holds a single control, because build() returns the template's first child. The
// control's name is the value it asks its controller for: "level" and "solo" come from
// ValueController, while "vuCount" and "remoted" are found through a mixer channel's controller.
const char* const kSkin = R"(<skin>
<templates>
  <template name="Solo" size="0,0,100,100"><control class="VstSoloControl" name="solo" size="0,0,20,20" bitmap="bmBar"/></template>
  <template name="Bus" size="0,0,100,100"><control class="VstChannelBusMenuControl" name="level" size="0,0,60,16" style="textinvisible|noSelectBus" displaywidth="abc"/></template>
  <template name="BusWidth" size="0,0,100,100"><control class="VstChannelBusMenuControl" name="level" size="0,0,60,16" displaywidth="40"/></template>
  <template name="Fx" size="0,0,100,100"><control class="VstFxTypeMenuWithFirst" name="level" size="0,0,60,16" style="textinvisible"/></template>
  <template name="FxFirst" size="0,0,100,100"><control class="VstFxTypeMenuWithFirst" name="level" size="0,0,60,16"/></template>
  <template name="MeterOne" size="0,0,100,100"><control class="VstMeter" name="level" size="0,0,30,80" bitmap="bmBar" offset="5"/></template>
  <template name="MeterTwo" size="0,0,100,100"><control class="VstMeterSmall" name="level" size="0,0,30,80" bitmap="bmBar" offset="3,4"/></template>
  <template name="MeterBare" size="0,0,100,100"><control class="VstMeter" name="level" size="0,0,30,80"/></template>
  <template name="Gain" size="0,0,100,100"><control class="VstInputGain" name="level" size="0,0,40,40" handle="bmHandle" background="bmBack"/></template>
  <template name="GainBare" size="0,0,100,100"><control class="VstInputGain" name="level" size="0,0,40,40" handle="bmHandle"/></template>
  <template name="Fader" size="0,0,100,100"><control class="VstStudioFaderControl" name="level" size="0,0,20,90" bitmap="bmHandle"/></template>
  <template name="Remote" size="0,0,100,100"><control class="VstChanRemotedControl" name="level" size="0,0,50,10" attach="right"/></template>
  <template name="Talk" size="0,0,100,100"><control class="VstTalkbackControl" name="level" size="0,0,20,20" bitmap="bmBar"/></template>
  <template name="TalkBare" size="0,0,100,100"><control class="VstTalkbackControl" name="level" size="0,0,20,20"/></template>
  <template name="ChannelMeter" size="0,0,100,100"><control class="VstMeter" name="vuCount" size="0,0,40,80" bitmap="bmBar"/></template>
  <template name="ChannelRemote" size="0,0,100,100"><control class="VstChanRemotedControl" name="remoted" size="0,0,50,10"/></template>
</templates>
</skin>)";

class VSTControlClassesTest : public ::testing::Test
{
protected:
    // Registration comes first, so that the control classes are known before a view is created. A
    // failed ASSERT here ends the set-up, and the test body then does not run.
    void SetUp() override
    {
        ASSERT_TRUE(registerVSTControls());
        skintest::parseSkin(kSkin, skin_);
        ASSERT_TRUE(skin_.ok) << skin_.error;
        skin_.description->resolveTemplates();
        wizard_ = IPtr<UIWizard>::adopt(new UIWizard);
        wizard_->setDescription(skin_.description);
        // "level" goes up to 5, which leaves room for the 3 the bus menu test sets. "soloDefeat"
        // is left out here on purpose, since the solo test needs to see it missing.
        controller_->add("level", 5);
        controller_->add("solo");
    }
    // The first view the template builds for the controller (the test's own by default), or null.
    UView* build(const char* name, IController* controller = nullptr)
    {
        // top_ owns the view tree, so each build lets the former tree go. A pointer from an
        // earlier build must not be used after the next one, which is why the tests finish with
        // one control before they build another.
        top_ = IPtr<UView>::adopt(wizard_->createView(name, controller ? controller : controller_->asController()));
        return top_ ? top_->getFirstSubView() : nullptr;
    }

    // Members are destroyed from the last to the first: the views in top_ go before the controller
    // whose values they use, and the parsed skin and the bitmaps go after both.
    TestSkinResources resources_;
    skintest::ParsedSkin skin_;
    IPtr<UIWizard> wizard_;
    IPtr<ValueController> controller_ = IPtr<ValueController>::adopt(new ValueController());
    IPtr<UView> top_;
};

TEST_F(VSTControlClassesTest, EveryClassIsRegistered)
{
    for (const char* name : {"VstSoloControl", "VstChannelBusMenuControl", "VstFxTypeMenu", "VstFxTypeMenuWithFirst",
                             "VstMeter", "VstMeterSmall", "VstInputGain", "VstStudioFaderControl",
                             "VstChanRemotedControl", "VstTalkbackControl"})
        EXPECT_TRUE(isControlClass(name)) << name;
    EXPECT_TRUE(registerVSTControls()) << "a second registration still answers true";
}

TEST_F(VSTControlClassesTest, TheSoloControlNeedsTheSoloDefeatValue)
{
    // The controller has "solo" and the entry names a bitmap, so the missing "soloDefeat" is what
    // keeps the control from being built. Adding that value alone makes the same template succeed.
    EXPECT_EQ(build("Solo"), nullptr);
    controller_->add("soloDefeat");
    UView* solo = build("Solo");
    ASSERT_NE(solo, nullptr);
    // static_cast checks nothing at run time, so the type is asserted before the pointer is used
    // as the derived class.
    ASSERT_TRUE(solo->isTypeOf("VSTSoloControl"));
    EXPECT_EQ(static_cast<VSTSoloControl*>(solo)->getSoloDefeat(), controller_->getValue("soloDefeat"));
}

TEST_F(VSTControlClassesTest, TheBusMenuReadsItsStyleAndDisplayWidth)
{
    controller_->getValue("level")->setInt(3);
    UView* view = build("Bus");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isTypeOf("VSTChannelBusMenuControl"));
    auto* bus = static_cast<VSTChannelBusMenuControl*>(view);
    // "abc" is no number, so the display width falls back to the control's own width, 60 in
    // "0,0,60,16". The second template gives 40, which is taken although its control is 60 wide
    // too.
    EXPECT_EQ(bus->getDisplayWidth(), 60);
    EXPECT_TRUE(bus->isNoSelectBus());
    String text;
    bus->getDisplayText(text);
    EXPECT_TRUE(text.isEmpty()) << "textinvisible";
    auto* wide = static_cast<VSTChannelBusMenuControl*>(build("BusWidth"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getDisplayWidth(), 40);
    EXPECT_FALSE(wide->isNoSelectBus());
    // Both menus show the same value at 3, and text is still empty from the call above. Text
    // appearing now shows that the style, not the value, hid it before.
    wide->getDisplayText(text);
    EXPECT_FALSE(text.isEmpty());
}

TEST_F(VSTControlClassesTest, AnFxTypeMenuWithFirstShowsTheMinimumUnlessInvisible)
{
    auto* first = static_cast<VstFxTypeMenu*>(build("FxFirst"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getShowAtMinimum());
    String text;
    first->getDisplayText(text);
    EXPECT_FALSE(text.isEmpty());
    auto* hidden = static_cast<VstFxTypeMenu*>(build("Fx"));
    ASSERT_NE(hidden, nullptr);
    hidden->getDisplayText(text);
    EXPECT_TRUE(text.isEmpty()) << "\"textinvisible\" holds \"invisible\"";
}

TEST_F(VSTControlClassesTest, MetersReadTheirOffsetAsTwoNumbersOnly)
{
    UView* one = build("MeterOne");
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(one->isTypeOf("VstMeterScale"));
    // "5" is a single number, so the whole offset is dropped: x stays 0 as well, and does not
    // become 5.
    EXPECT_EQ(static_cast<VstMeterScale*>(one)->getBitmapOffset().x, 0);
    EXPECT_EQ(static_cast<VstMeterScale*>(one)->getBitmapOffset().y, 0);
    EXPECT_FALSE(static_cast<VstMeterScale*>(one)->isSmall());
    // Casting a null pointer gives null again, so the assertion on the next line still catches a
    // meter that was not built.
    auto* two = static_cast<VstMeterScale*>(build("MeterTwo"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getBitmapOffset().x, 3);
    EXPECT_EQ(two->getBitmapOffset().y, 4);
    EXPECT_TRUE(two->isSmall());
    // The same class and size as "MeterOne" but without a bitmap, which a meter requires.
    EXPECT_EQ(build("MeterBare"), nullptr);
}

TEST_F(VSTControlClassesTest, KnobFaderIndicatorAndTalkbackTakeTheirBitmaps)
{
    EXPECT_NE(build("Gain"), nullptr);
    EXPECT_TRUE(build("Gain")->isTypeOf("UBitmapKnob"));
    // The knob needs both bitmaps: with a handle but no background nothing is built.
    EXPECT_EQ(build("GainBare"), nullptr);
    auto* fader = static_cast<UBitmapSlider*>(build("Fader"));
    ASSERT_NE(fader, nullptr);
    // The entry's one bitmap becomes the handle. The background, which the entry cannot name, is
    // the fixed bitmap "bmFaderNoBackgroundFaker".
    EXPECT_EQ(fader->getBackgroundBitmap(), resources_.findBitmap("bmFaderNoBackgroundFaker"));
    EXPECT_EQ(fader->getHandleBitmap(), resources_.findBitmap("bmHandle"));
    UView* remote = build("Remote");
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(remote->isTypeOf("VstChanRemotedControl"));
    EXPECT_NE(remote->getAttachment(), 0);
    EXPECT_NE(build("Talk"), nullptr);
    EXPECT_EQ(build("TalkBare"), nullptr);
}

TEST_F(VSTControlClassesTest, AStripBuiltForAChannelShowsItsMeterCountAndRemoteFocus)
{
    auto* mixer = new VSTMixerDevice();
    // A 5.1 bus has six channels, which is the number of bars counted in the meter below.
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::k51, false);
    auto* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    ASSERT_NE(channel, nullptr);
    UView* meter = build("ChannelMeter", channel->getController());
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->isTypeOf("VstMeterScale"));
    // Compares the pointers: the control must hold the channel's own value object, found by the
    // name "vuCount", and not one with an equal number.
    EXPECT_EQ(static_cast<UControl*>(meter)->getValue(), channel->getMeterCountValue());
    int32_t bars = 0;
    for (UView* bar = static_cast<VstMeterScale*>(meter)->getFirstSubView(); bar;
         bar = static_cast<VstMeterScale*>(meter)->getNextSubView(bar))
        ++bars;
    EXPECT_EQ(bars, 6);
    // This build lets the meter's tree go, so the meter pointer is not used from here on.
    UView* remote = build("ChannelRemote", channel->getController());
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(remote->isTypeOf("VstChanRemotedControl"));
    EXPECT_EQ(static_cast<UControl*>(remote)->getValue(), channel->getRemotedValue());
    // The views are bound to values of the mixer's channel, so they go before the mixer does.
    // Without this line top_ would keep them until the fixture is destroyed, after the mixer's
    // release.
    top_ = nullptr;
    mixer->release();
}

} // namespace
} // namespace vorn
