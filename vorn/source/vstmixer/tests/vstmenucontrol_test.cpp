// Tests of the channel menu controls driven as a user does, headless: clicks open the range, bus
// and plug-in type menus, keys choose, Ctrl-click selects the channel on the chosen bus, the wheel
// changes nothing, and the shown text follows the value.
#include "vstmixer/vstmenucontrol.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/osmenu.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/vstbuscollection.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopbus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Windows virtual-key codes, the form in which injectKey takes a key.
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkDown = 0x28;

// Copies the text out of the local String, so that the result outlives it and compares by content.
std::u16string shownText(const VSTMenuControl& control)
{
    String text;
    control.getDisplayText(text);
    return std::u16string(text.text16());
}

// An open menu keeps the press from returning, so a test first leaves its keys with answerMenuWith
// and then presses the control. The idle handler plays the keys from inside the menu, and the
// press comes back once the menu has closed.
class VSTMenuControlTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A bus value of 0 means no bus, so identifiers have to start above it. The counter is
        // shared by the process and is left alone once it has moved.
        if (VstOpBus::getUidCounter() == 0)
            VstOpBus::setUidCounter(1);
        mixer_ = new VSTMixerDevice();
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture does.
        osSetMenuIdleHandler({});
        // The base class tears down first, while the mixer is still alive, because shown controls
        // use values that belong to its channels.
        ControlTest::TearDown();
        if (FMessenger* messenger = FMessenger::instance())
            messenger->cancelMessages(static_cast<CmObject*>(mixer_));
        mixer_->release();
    }
    // While a menu is open, presses the keys one per idle pass, then Escape.
    void answerMenuWith(std::vector<uint8_t> keys)
    {
        keys_ = std::move(keys);
        next_ = 0;
        // Counting starts again with each call, so a count of 0 after a press shows that this
        // press opened no menu.
        menuPasses_ = 0;
        osSetMenuIdleHandler([this] {
            ++menuPasses_;
            // When the keys have run out, further passes send Escape, so a menu can't stay open
            // and hang the test. An empty list therefore means opening the menu and cancelling it.
            const uint8_t vk = next_ < keys_.size() ? keys_[next_++] : 0x1B;
            display().injectKey(vk, true);
            display().injectKey(vk, false);
        });
    }
    template <class Control>
    Control* makeControl(UValue* value)
    {
        // The control is 100 wide and 18 high. The point (5, 5) used by the presses is in the
        // control's own coordinates, as the frame starts at (10, 10).
        auto* control = new Control(URect(10, 10, 110, 28), value, nullptr, UPoint(0, 0), 0, -1);
        show(control);
        return control;
    }
    // A group channel on its own bus, an audio channel whose output chooses that bus, and the
    // bus menu control of that output.
    struct RoutedGroup
    {
        VSTChannel* group;
        VSTChannel* audio;
        VSTBusValue* value;
        VSTChannelBusMenuControl* control;
    };
    RoutedGroup routeAudioToGroup()
    {
        VSTChannel* group = mixer_->createChannel(nullptr, kChannelGroup);
        VSTChannel* audio = mixer_->createChannel(nullptr, kChannelAudio);
        // The fixture keeps this reference, so the bus lives past the test body and the mixer's
        // release.
        groupBus_ = IPtr<VstOpBus>::adopt(new VstOpBus("Group 1", kVstBusGroup));
        ASpeakerArrangement input(ASpeakerArrangement::kStereo);
        ASpeakerArrangement output(ASpeakerArrangement::kStereo);
        groupBus_->setArrangements(&input, &output);
        // The bus joins the collection before the output value takes its identifier, so that the
        // identifier names a bus the mixer can find.
        mixer_->getBusCollection()->addBus(groupBus_.get());
        group->setOwnBus(groupBus_.get());
        VSTBusValue* value = audio->getOutputBusValue();
        value->setInt(groupBus_->getBusUid());
        return {group, audio, value, makeControl<VSTChannelBusMenuControl>(value)};
    }
    // Sends a wheel turn straight to the view. The tests expect 1 and an unchanged value: the
    // control takes the turn and does nothing with it.
    static int64_t wheel(UView* view)
    {
        FMessage message("Wheel");
        message.setFloat("Distance", 1.0);
        message.setInt("Axis", 1);
        return view->notify(&message);
    }

    VSTMixerDevice* mixer_ = nullptr;
    IPtr<VstOpBus> groupBus_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
    int32_t menuPasses_ = 0;
};

// The first Down marks the first entry, so on a range of 3 to 5 two of them reach 4, which Return
// chooses.
TEST_F(VSTMenuControlTest, TheRangeMenuSetsTheChosenEntryAsAnEdit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(3, 5));
    value->setInt(5);
    value->setController(recorder_, 1, false);
    VSTMenuControl* control = makeControl<VSTMenuControl>(value);
    EXPECT_EQ(control->getDisplayWidth(), 100);
    answerMenuWith({kVkDown, kVkDown, kVkReturn});
    press(control, UPoint(5, 5));
    // Without this check a menu that never opened could go unnoticed in the cases where the value
    // is meant to stay the same.
    EXPECT_GT(menuPasses_, 0);
    EXPECT_EQ(value->getInt(), 4);
    // One edit for the whole popup: moving through the entries must not reach the controller.
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{4}));
    // The flag has to be clear again after the popup; left set, it would hold back the value's
    // later notifications.
    EXPECT_FALSE(value->hasFlag(UValue::kNotifySuspended));
    // One Down and then Escape from the idle handler: a cancelled menu leaves both the value and
    // the list of edits alone.
    answerMenuWith({kVkDown});
    press(control, UPoint(5, 5));
    EXPECT_EQ(value->getInt(), 4);
    EXPECT_EQ(recorder_->edits.size(), 1u);
    EXPECT_EQ(wheel(control), 1);
    EXPECT_EQ(value->getInt(), 4);
    value->setController(nullptr, 0, false);
}

TEST_F(VSTMenuControlTest, TheBusMenuChoosesABusOfTheRouting)
{
    mixer_->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer_->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer_->createChannel(nullptr, kChannelAudio);
    VSTBusValue* output = audio->getOutputBusValue();
    output->setController(recorder_, 1, false);
    auto* control = makeControl<VSTChannelBusMenuControl>(output);
    EXPECT_TRUE(control->getShowAtMinimum());
    // Nobody has chosen a bus yet, so a new audio channel starts on the first output bus.
    EXPECT_EQ(shownText(*control), u"Main");
    // Past the main bus and its two per-speaker children.
    answerMenuWith({kVkDown, kVkDown, kVkDown, kVkDown, kVkDown, kVkReturn});
    press(control, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0);
    // Index 1 is the second output channel, "Cue". The value holds the identifier of that
    // channel's main bus, not a position in the menu.
    auto* cue = static_cast<VSTOutputChannel*>(mixer_->getChannelOfKind(kChannelOutput, 1));
    EXPECT_EQ(output->getInt(), cue->getMainBus()->getBusUid());
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{cue->getMainBus()->getBusUid()}));
    EXPECT_EQ(shownText(*control), u"Cue");
    EXPECT_EQ(wheel(control), 1);
    EXPECT_EQ(output->getInt(), cue->getMainBus()->getBusUid());
    // The output value belongs to the channel and lives on after this test body, so it lets go of
    // the recorder here.
    output->setController(nullptr, 0, false);
}

// Both values stand at their minimum, 0. For a send the control hides the text there, for an
// output it shows "No Bus".
TEST_F(VSTMenuControlTest, ASendShowsNothingWithoutABusAndAnOutputShowsNoBus)
{
    VSTChannel* audio = mixer_->createChannel(nullptr, kChannelAudio);
    auto send = IPtr<VSTBusValue>::adopt(new VSTBusValue());
    // The kind is set before the control is made, because the control is asked right afterwards
    // whether it shows a text at the minimum.
    send->setKind(kRoutingSend, audio);
    auto* sendControl = makeControl<VSTChannelBusMenuControl>(send);
    EXPECT_FALSE(sendControl->getShowAtMinimum());
    EXPECT_EQ(shownText(*sendControl), u"");
    auto* outputControl = makeControl<VSTChannelBusMenuControl>(audio->getOutputBusValue());
    EXPECT_EQ(shownText(*outputControl), u"No Bus");
    auto plain = IPtr<UIntValue>::adopt(new UIntValue(0, 3));
    // A value that is no bus value is treated like an output: its text shows at the minimum too.
    EXPECT_TRUE(makeControl<VSTChannelBusMenuControl>(plain)->getShowAtMinimum());
}

TEST_F(VSTMenuControlTest, CtrlClickSelectsTheChannelOnTheChosenBus)
{
    const RoutedGroup routed = routeAudioToGroup();
    VSTChannel* group = routed.group;
    VSTChannel* audio = routed.audio;
    VSTBusValue* value = routed.value;
    VSTChannelBusMenuControl* control = routed.control;

    holdModifiers(UModifier::kCtrl);
    // An empty answer is enough: the handler counts the passes and would cancel a menu that opened
    // by mistake.
    answerMenuWith({});
    press(control, UPoint(5, 5));
    EXPECT_EQ(menuPasses_, 0) << "no menu while a channel is selected";
    // The press ends with the idle pass that delivers the posted message.
    FMessenger::instance()->deliverPostedMessages();
    // The group is selected because its own bus is the one chosen in the control. The audio
    // channel, whose output was clicked, stays unselected.
    EXPECT_TRUE(group->isSelected());
    EXPECT_FALSE(audio->isSelected());
    EXPECT_TRUE(mixer_->isChannelSelected(group));

    // With noSelectBus, or without a bus, Ctrl-click opens the menu.
    control->setNoSelectBus(true);
    answerMenuWith({});
    press(control, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0);
    control->setNoSelectBus(false);
    value->setInt(0);
    answerMenuWith({});
    press(control, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0);
    // Undoes the selection and delivers what it posted, so no message is left waiting when the
    // test ends.
    group->setSelected(false);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(group->isSelected());
    holdModifiers(0);
}

// The selection is posted at the click and carried out later, so its target can vanish in between.
// The earlier selection has to survive that.
TEST_F(VSTMenuControlTest, ACtrlClickOnTheBusOfAChannelRemovedBeforeTheSelectionSelectsNothing)
{
    const RoutedGroup routed = routeAudioToGroup();
    VSTChannel* group = routed.group;
    VSTChannel* audio = routed.audio;
    mixer_->selectOnlyChannel(audio);
    ASSERT_TRUE(mixer_->isChannelSelected(audio));

    holdModifiers(UModifier::kCtrl);
    answerMenuWith({});
    // The channel goes while the button is held, before the posted selection arrives.
    bool removed = false;
    // The function in the list runs between button down and button up, the moment the selection is
    // already on its way.
    press(routed.control, UPoint(5, 5), {[&] { removed = mixer_->removeChannel(group); }});
    holdModifiers(0);
    // These three checks secure the setting: the channel is gone, no menu took the click, and the
    // mixer no longer lists it. After the removal the test uses the pointer just to search with.
    ASSERT_TRUE(removed);
    ASSERT_EQ(menuPasses_, 0);
    ASSERT_EQ(mixer_->getChannelIndex(group), -1);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_TRUE(audio->isSelected());
    EXPECT_TRUE(mixer_->isChannelSelected(audio));
}

// Works with a menu that a value builds itself, where the fixture above deals with ranges and
// busses.
class FxTypeMenuTest : public VSTMenuControlTest
{
protected:
    // Entries "Off", "Insert", "Send" tagged 0 to 2, rebuilt before every popup; the maximum
    // held below the last tag.
    class TypeValue : public UMenuValue
    {
    public:
        TypeValue() : UMenuValue(nullptr, true)
        {
            // With this flag the value is asked to refill its menu before a popup, which
            // beforePopup does.
            setMenuFlags(getMenuFlags() | kRefreshBeforePopup);
            fill();
            // Set after the filling and one below the highest tag, 2, so that choosing "Send"
            // needs a larger maximum.
            setMax(1);
        }
        void beforePopup() override { fill(); }

    private:
        void fill()
        {
            // Emptied first, or a second filling would leave six entries with repeated tags.
            getMenu()->removeAll();
            int32_t tag = 0;
            for (const char16_t* title : {u"Off", u"Insert", u"Send"})
                getMenu()->appendItem(title, tag++, nullptr);
        }
    };
};

TEST_F(FxTypeMenuTest, AChosenTagAboveTheMaximumExtendsIt)
{
    auto value = IPtr<TypeValue>::adopt(new TypeValue());
    value->setController(recorder_, 1, false);
    VstFxTypeMenu* control = makeControl<VstFxTypeMenu>(value);
    EXPECT_EQ(shownText(*control), u"") << "nothing at the minimum";
    control->setShowAtMinimum(true);
    EXPECT_EQ(shownText(*control), u"Off");
    ASSERT_EQ(value->getMax(), 1);
    // Three Downs reach the third entry, "Send" with tag 2.
    answerMenuWith({kVkDown, kVkDown, kVkDown, kVkReturn});
    press(control, UPoint(5, 5));
    EXPECT_GT(menuPasses_, 0);
    // The maximum has to grow before the value is set, since a value held at 1 would turn the
    // choice into "Insert".
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{2}));
    EXPECT_EQ(value->getMenu()->countItems(), 0) << "the menu is emptied after the popup";
    EXPECT_EQ(wheel(control), 1);
    EXPECT_EQ(value->getInt(), 2);
    value->setController(nullptr, 0, false);
}

// The two refusals differ in their answer: a disabled menu value still takes the click, while a
// value without a menu declines it.
TEST_F(FxTypeMenuTest, ADisabledValueOrAPlainValueOpensNothing)
{
    auto value = IPtr<TypeValue>::adopt(new TypeValue());
    value->setEnabled(false);
    VstFxTypeMenu* control = makeControl<VstFxTypeMenu>(value);
    answerMenuWith({kVkDown, kVkReturn});
    // Calls mouseDown directly because press would hide the answer that this test is about.
    EXPECT_TRUE(control->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(menuPasses_, 0);
    EXPECT_EQ(value->getInt(), 0);
    auto plain = IPtr<UIntValue>::adopt(new UIntValue(0, 3));
    EXPECT_FALSE(makeControl<VstFxTypeMenu>(plain)->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(menuPasses_, 0);
}

} // namespace
} // namespace vorn
