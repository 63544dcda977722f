// Tests of the transport window, driven as a user drives it: the "Panel" command opens and
// closes it with its check mark, the template's controls are bound to the transport device, the
// input commands focus the position and locator fields, the close value closes it, the first
// opening sits at the bottom centre of the work area, and window layouts find it through its
// factory and bring it back to its place from the presets file, with its custom view's
// arrangement.
#include "transport/transportwindow.h"

#include "base/updatehandler.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fmessenger.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/os/headlessbackend.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/gkeycommand.h"
#include "gui/menus/umenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/view/ucustomview.h"
#include "gui/workspace/uwindowmanager.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "storage/tests/settingssandbox.h"
#include "transport/tests/transportfixture.h"
#include "transport/tmetronome.h"
#include "transport/tmetronomecontroller.h"
#include "transport/transportdevice.h"
#include "transport/transportpopup.h"
#include "transport/ttimecontrol.h"
#include "transport/ttimedomainvalue.h"
#include "freshprocess.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace {

// Each test gets its own device and one monitor of known size under the program's skin. SetUp and
// TearDown mirror each other: the skin is there before a window is built from its templates, and
// the windows go before the device they show, so no control is left bound to a value of a released
// device.
struct TransportWindowFixture : testing::TransportFixtureOn<shelltest::ShellTest>
{
    IPtr<TransportDevice> device;
    // Optional, so the skin is made inside SetUp after the base fixture and dropped inside
    // TearDown before it, not with the fixture object itself.
    std::optional<testing::ProgramSkin> skin_;

    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
        // The monitor is 1000 high but its work area ends at 960; the 40 rows between let a test
        // tell placement in the work area from placement on the whole monitor.
        display().setMonitors({OsMonitor{Rect(0, 0, 1600, 1000), Rect(0, 0, 1600, 960), true, "one"}});
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        ASSERT_TRUE(device->activate());
    }
    void TearDown() override
    {
        // A test may have closed its window already; the find then gives null and that goes
        // straight into the close.
        closeTransportWindow(findTransportWindow());
        if (TransportPopup* popup = TransportPopup::findPositionPopup())
            popup->cancel();
        // Windows finish closing in later turns of the event loop, so the loop is emptied while
        // the device and the skin still exist.
        controller().pumpUntilIdle();
        device->deactivate();
        device = nullptr;
        skin_.reset();
        TransportFixtureOn::TearDown();
    }
    int32_t perform(const char* name)
    {
        // Runs a command of the "Transport" category the way a menu or key would. The true asks
        // for the action to be carried out; the check mark queries pass false instead. The tests
        // take a result of 1 as "handled".
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Transport", name));
        return interpretAction(action.get(), true);
    }
    TransportWindowController* controllerOf(UWindow* window)
    {
        // The type is checked by name before the cast, so a window run by another controller gives
        // null instead of a wrongly typed pointer. The window itself must not be null.
        CmObject* object = toCmObject(window->getController());
        return object && object->isTypeOf("TransportWindowController")
                   ? static_cast<TransportWindowController*>(object)
                   : nullptr;
    }
    // The mixer device, with a stereo input and output bus whose channels are its main ones;
    // released by the caller.
    static VSTMixerDevice* makeMixer()
    {
        // The constructor alone makes the new object the one getMixerDevice() returns, which the
        // next line checks. It uses EXPECT because a gtest ASSERT can't be used in a function that
        // returns a value.
        auto* mixer = new VSTMixerDevice();
        EXPECT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
        mixer->addInputBusOfType("Stereo In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false);
        // The main channels are chosen from the buses there are, so both buses have to be added
        // before these two calls.
        mixer->ensureDefaultInput(false);
        mixer->ensureDefaultOutput(false);
        return mixer;
    }
    // The controls of the window bound to the value.
    UControl* controlOf(UWindow* window, UValue* value)
    {
        // Gathers the UControl views below the window and returns the first whose value is the
        // same object. Pointers are compared, not contents, so two values that both read 0 are not
        // mixed up. Null means that no control is bound to the value.
        CmArray found;
        window->collectSubViewsOfType("UControl", found, true);
        for (int32_t i = 0; i < found.count(); ++i)
            if (auto* control = static_cast<UControl*>(found.at(i)); control->getValue() == value)
                return control;
        return nullptr;
    }
};

TEST_F(TransportWindowFixture, PanelCommandOpensTheWindowOnceAndClosesItWithItsCheckMark)
{
    EXPECT_EQ(findTransportWindow(), nullptr);
    EXPECT_EQ(perform("Panel"), 1);
    UWindow* window = findTransportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(window->getTitle().text8(), std::string("Transport"));
    // The window was opened by the command, not by the device's createView, yet view 0 is that
    // same window: both ways share one.
    EXPECT_EQ(device->createView(0), window) << "opening twice gives the same window";
    EXPECT_EQ(device->createView(1), nullptr);

    // Stands in for the entry of a real menu. The action carries it as "CommandMenuItem", which is
    // where the query puts the check mark.
    IPtr<UCommandMenuItem> item =
        IPtr<UCommandMenuItem>::adopt(new UCommandMenuItem(ConstString(u"Transport Panel"), 0, nullptr, nullptr, 0));
    IPtr<GAction> query = IPtr<GAction>::adopt(new GAction("Transport", "Panel"));
    query->setObject("CommandMenuItem", item.get(), false);
    // Asked with false, the action only updates the item and leaves the window alone. Had it
    // toggled the window, the "Panel" below would open one instead of closing it.
    EXPECT_EQ(interpretAction(query.get(), false), 1);
    EXPECT_TRUE(item->isChecked());

    // The same command now closes, as a window is open. The window is looked for only after the
    // loop has run.
    EXPECT_EQ(perform("Panel"), 1);
    controller().pumpUntilIdle();
    EXPECT_EQ(findTransportWindow(), nullptr);
    // The same item is asked about again, so its check mark, set above, has to be actively cleared
    // and not merely left unset.
    EXPECT_EQ(interpretAction(query.get(), false), 1);
    EXPECT_FALSE(item->isChecked());
}

TEST_F(TransportWindowFixture, TemplateControlsAreBoundToTheDeviceValues)
{
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    TransportWindowController* windowController = controllerOf(window);
    ASSERT_NE(windowController, nullptr);
    EXPECT_EQ(windowController->getModel(), device.get());
    // The controller hands out the device's own value objects under these names. The second check
    // finds a control holding that very object, so it fails if the template leaves out a name or
    // binds it to something else.
    for (const char* name : {"time", "cycleLeftTime", "cycleRightTime", "start", "stop", "record", "cycle", "message"}) {
        UValue* value = device->getValue(name);
        EXPECT_EQ(windowController->getValue(name), value) << name;
        EXPECT_NE(controlOf(window, value), nullptr) << name << " has a control";
    }
    for (const char* name : {"time", "cycleLeftTime", "cycleRightTime"})
        EXPECT_TRUE(controlOf(window, device->getValue(name))->isTypeOf("TTimeControl")) << name << " is a time control";
    // With no mixer made, the volumes are still proxies that a slider can be bound to, while a
    // meter has no value at all.
    EXPECT_TRUE(windowController->getValue("audioInputVolume")->isTypeOf("UValueProxy"));
    EXPECT_TRUE(windowController->getValue("audioOutputVolume")->isTypeOf("UValueProxy"));
    EXPECT_EQ(windowController->getValue("audioInputMeter"), nullptr);
    // Templates can ask the controller for conditions by name; a name it doesn't know counts as
    // false.
    EXPECT_TRUE(windowController->testCondition("scrub_refactoring"));
    EXPECT_FALSE(windowController->testCondition("anything else"));
    // The controller answers 1 to this message when the model it carries is its own.
    FMessage compare("ModelCompare");
    compare.setObject("Model", device.get(), false);
    EXPECT_EQ(windowController->notify(&compare), 1);

    // The start button of the panel starts the transport.
    device->getValue("start")->editInt(1);
    // Only the request is checked: the edit goes from the device's value to the transport, and no
    // tick has run to act on it.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST_F(TransportWindowFixture, VolumesAndMetersFollowTheMixersMainInputAndOutputChannels)
{
    // A mixer left by an earlier test would take the place of the one made here, so there must be
    // none yet.
    ASSERT_EQ(VSTMixerDevice::getMixerDevice(), nullptr);
    VSTMixerDevice* mixer = makeMixer();
    VSTChannel* input = mixer->getDefaultInputChannel();
    VSTChannel* output = mixer->getDefaultOutputChannel();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    TransportWindowController* windowController = controllerOf(window);
    ASSERT_NE(windowController, nullptr);
    // Pairs each name the panel uses with the value of the main channel it has to lead to. They
    // are compared as objects, so a copy with the same reading would fail.
    const struct
    {
        const char* name;
        UValue* expected;
    } cases[] = {
        {"audioInputMeter", input->getValueByName("meter")},
        {"audioOutputMeter", output->getValueByName("meter")},
        {"audioInputClip", input->getValueByName("clip")},
        {"audioOutputClip", output->getValueByName("clip")},
    };
    for (const auto& c : cases) {
        // Checked first because two nulls would compare equal and let the next line pass with
        // nothing bound.
        ASSERT_NE(c.expected, nullptr) << c.name;
        EXPECT_EQ(windowController->getValue(c.name), c.expected) << c.name;
    }
    // The proxies are fetched once and kept through the whole test: the proxy object stays the
    // same, and only its target changes as channels come and go.
    auto* inputVolume = static_cast<UValueProxy*>(windowController->getValue("audioInputVolume"));
    auto* outputVolume = static_cast<UValueProxy*>(windowController->getValue("audioOutputVolume"));
    EXPECT_EQ(inputVolume->getTarget(), input->getValueByName("volume"));
    EXPECT_EQ(outputVolume->getTarget(), output->getValueByName("volume"));
    // The panel's output slider moves the output channel's fader.
    UControl* slider = controlOf(window, outputVolume);
    ASSERT_NE(slider, nullptr);
    // The slider holds the proxy, so this write reaches the channel only if the proxy passes it on
    // to its target.
    slider->getValue()->setNormalized(0.25f, true);
    EXPECT_FLOAT_EQ(output->getValueByName("volume")->getNormalized(), 0.25f);
    // The main output gone, the output side has nothing to show; the mixer gone, neither side.
    mixer->removeChannel(output);
    // The controller hears of the removal through deferred updates, so they are delivered before
    // the result is looked at. The same holds after the mixer's release.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(outputVolume->getTarget(), nullptr);
    EXPECT_EQ(windowController->getValue("audioOutputMeter"), nullptr);
    // Gives up the reference makeMixer() left to the caller. The input side, untouched by the
    // removal above, loses its channel here.
    mixer->release();
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(inputVolume->getTarget(), nullptr);
    EXPECT_EQ(windowController->getValue("audioInputMeter"), nullptr);
}

TEST_F(TransportWindowFixture, MeterAndClipControlsFollowTheMainChannelsAndLetGoOfAGoneOne)
{
    VSTMixerDevice* mixer = makeMixer();
    VSTChannel* input = mixer->getDefaultInputChannel();
    VSTChannel* output = mixer->getDefaultOutputChannel();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    // The clip is lit before the start, so a control that later reads 0 can't still be reading
    // this channel's value.
    output->getValueByName("clip")->setInt(1);
    // The controller runs here without a window; the test itself plays the template's build and
    // reports the controls to it.
    IPtr<TransportWindowController> windowController =
        IPtr<TransportWindowController>::adopt(new TransportWindowController(device.get()));
    // The controls a skin makes for the names, as the template's build reports them.
    auto controlFor = [&](const char* name) {
        // The control starts with the value the controller has for the name now. It is named
        // before viewCreated() because the controller needs the name to know which control to
        // rebind when the main channel changes. The caller gets the creation reference.
        auto* control = new UTextDisplay(URect(0, 0, 40, 10), UTextDisplay::kNoTitle,
                                         windowController->getValue(name), ConstString(), -1);
        control->setName(ConstString(name));
        windowController->viewCreated(control, nullptr);
        return IPtr<UControl>::adopt(control);
    };
    // One row for each kind of value, with the channel's values and the two controls bound to
    // them. The values are held by reference so they outlive their channel: comparing a control
    // with them afterwards stays valid, and no new value can turn up at an old address.
    struct Shown
    {
        const char* channelValue;
        IPtr<UValue> inputValue;
        IPtr<UValue> outputValue;
        IPtr<UControl> inputControl;
        IPtr<UControl> outputControl;
    };
    std::vector<Shown> shown;
    for (const auto& [channelValue, inputName, outputName] :
         {std::tuple{"meter", "audioInputMeter", "audioOutputMeter"}, std::tuple{"clip", "audioInputClip", "audioOutputClip"}})
        shown.push_back({channelValue, IPtr<UValue>(input->getValueByName(channelValue)),
                         IPtr<UValue>(output->getValueByName(channelValue)), controlFor(inputName),
                         controlFor(outputName)});
    for (const Shown& each : shown) {
        ASSERT_EQ(each.inputControl->getValue(), each.inputValue.get()) << each.channelValue;
        ASSERT_EQ(each.outputControl->getValue(), each.outputValue.get()) << each.channelValue;
    }

    // The main output gone, its controls show nothing of it any more; a new main output shows.
    mixer->removeChannel(output);
    // Delivers the removal to the controller, which then rebinds the output controls by name.
    UpdateHandler::instance()->triggerDeferedUpdates();
    for (const Shown& each : shown) {
        EXPECT_NE(each.outputControl->getValue(), each.outputValue.get()) << each.channelValue;
        // The control is given some other value instead of null, and it reads 0. For the clip that
        // is a real change from the 1 set above; the input controls keep their own values.
        EXPECT_EQ(each.outputControl->getValue()->getInt(), 0) << each.channelValue;
        EXPECT_EQ(each.inputControl->getValue(), each.inputValue.get()) << each.channelValue;
    }
    mixer->addOutputBusOfType("Stereo Out 2", ASpeakerArrangement::kStereo, false);
    // The second bus doesn't become the main output by being added; this call picks it now that
    // the first one is gone.
    mixer->ensureDefaultOutput(false);
    UpdateHandler::instance()->triggerDeferedUpdates();
    // The same controls, never recreated, have to end up on the values of the new channel.
    VSTChannel* replacement = mixer->getDefaultOutputChannel();
    ASSERT_NE(replacement, nullptr);
    for (const Shown& each : shown)
        EXPECT_EQ(each.outputControl->getValue(), replacement->getValueByName(each.channelValue)) << each.channelValue;

    // The mixer gone, neither side shows its channel.
    mixer->release();
    UpdateHandler::instance()->triggerDeferedUpdates();
    for (const Shown& each : shown)
        EXPECT_NE(each.inputControl->getValue(), each.inputValue.get()) << each.channelValue;
}

TEST_F(TransportWindowFixture, FirstOpeningSitsAtTheBottomCentreOfTheWorkArea)
{
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    const URect& frame = window->getFrameRect();
    // The left edge halves the free width: a window 400 wide would sit at (1600 - 400) / 2 = 600.
    // The top counts from the work area's 960 and not the monitor's 1000, so one 60 high would
    // start at 900.
    EXPECT_EQ(frame.left, (1600 - window->getWidth()) / 2);
    EXPECT_EQ(frame.top, 960 - window->getHeight());
}

TEST_F(TransportWindowFixture, CloseValueAboveZeroClosesTheWindowLater)
{
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    UValue* close = controllerOf(window)->getValue("close");
    ASSERT_NE(close, nullptr);
    // Editing to 0 must leave the window alone even after the loop has run, which is why the loop
    // is pumped before the check.
    close->editInt(0);
    controller().pumpUntilIdle();
    ASSERT_EQ(findTransportWindow(), window) << "0 does nothing";
    // The edit can come from a control inside this very window, so the window has to be there
    // still when the edit returns; it goes when the loop runs.
    close->editInt(1);
    EXPECT_EQ(findTransportWindow(), window) << "closed later, not inside the edit";
    controller().pumpUntilIdle();
    EXPECT_EQ(findTransportWindow(), nullptr);
}

TEST_F(TransportWindowFixture, AWindowClosedWithAllTheOthersAsAtQuitGivesUpItsOwnReference)
{
    // The extra reference keeps the object alive past its closing, so its state can still be asked
    // at the end.
    IPtr<UWindow> window(device->createView(0));
    ASSERT_NE(window.get(), nullptr);
    UDesktop* desktop = UDesktop::peek();
    ASSERT_NE(desktop, nullptr);
    // The windows are closed through the desktop here and not through closeTransportWindow(), so
    // the transport window has to finish its own end.
    ASSERT_TRUE(desktop->closeAllWindows());
    controller().pumpUntilIdle();
    // One idle turn follows the emptied queue, so work left for idle time is done before the
    // window's state is checked.
    controller().idle(false);
    EXPECT_FALSE(window->isOpen());
    // Left closed but not cancelled, it would outlive the quit with its views and surfaces.
    EXPECT_TRUE(window->isCanceled());
}

TEST_F(TransportWindowFixture, InputCommandsFocusTheirFieldsAndOpenTheWindowForTheLocators)
{
    // No window is open yet, so this command has to open it before it can focus the field.
    EXPECT_EQ(perform("Input Left Locator"), 1);
    UWindow* window = findTransportWindow();
    ASSERT_NE(window, nullptr) << "the locator input opens the window";
    UControl* left = controlOf(window, device->getValue("cycleLeftTime"));
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->hasFocus());
    // With a window open, the position goes to its time field. Without one the same command opens
    // a popup, as a later test shows.
    EXPECT_EQ(perform("Input Position"), 1);
    UControl* position = controlOf(window, device->getValue("time"));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->hasFocus());
    EXPECT_EQ(perform("Input Right Locator"), 1);
    // The focus has to move from one field to the next inside one window; each command finds the
    // field by the device value bound to it.
    EXPECT_TRUE(controlOf(window, device->getValue("cycleRightTime"))->hasFocus());
}

TEST_F(TransportWindowFixture, WindowLayoutsFindTheWindowThroughItsFactory)
{
    // The factory is made and registered once for the process, with the window manager of that
    // time (an application's end releases it): a fresh process registers it with this test's.
    runInFreshProcess([&] {
        TransportWindowFactory* factory = TransportWindowFactory::install();
        ASSERT_NE(factory, nullptr);
        // A second install makes no second factory but returns the first.
        EXPECT_EQ(TransportWindowFactory::install(), factory);
        EXPECT_EQ(UWindowManager::instance().findFactory("TransportWindow"), factory);
        UWindow* window = device->createView(0);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(factory->ownsWindow(window));
        // A layout being restored asks the factory for a window. As one is open already, that one
        // is returned and no second is made.
        EXPECT_EQ(factory->createWindow(nullptr), window);
        EXPECT_EQ(UWindowManager::instance().findFactoryForWindow(window), factory);
    });
}

TEST_F(TransportWindowFixture, APresetBringsTheWindowBackToItsPlaceFromThePresetsFileOfAnEarlierRun)
{
    // Declared before programDevice, so it is destroyed after it: the window closes and the device
    // shuts down while the sandbox still stands.
    SettingsSandbox settings;
    // The factory makes its window for the program's transport device, made at start; the
    // device goes after its window at the end.
    struct ProgramDevice
    {
        // Runs when the test leaves, also when an ASSERT returns early, and takes the window down
        // before the device behind it.
        ~ProgramDevice()
        {
            closeTransportWindow(findTransportWindow());
            TransportDevice::shutDown();
        }
        // Starting the device in a member's initializer ties it to the object's life; the result
        // is kept so the test can check it.
        const bool made = TransportDevice::startUp();
    } programDevice;
    ASSERT_TRUE(programDevice.made);
    ASSERT_NE(TransportWindowFactory::install(), nullptr);
    UWindowManager& manager = UWindowManager::instance();
    // Restoring from empty attributes clears the manager's layouts. It is used to start clean, to
    // end the first run and to leave nothing to later tests, since the manager is shared by the
    // whole process.
    IPtr<FAttributes> noPresets = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(manager.restore(*noPresets));
    manager.setUseProjectLayouts(false);

    // The first run: the user opens the panel, moves it and keeps the windows as a preset, which
    // goes into the presets file; the run ends with the window closed and the presets gone.
    ASSERT_EQ(perform("Panel"), 1);
    UWindow* window = findTransportWindow();
    ASSERT_NE(window, nullptr);
    // A place well away from the bottom centre, so finding the window here again can't be the
    // result of a first opening's default.
    window->setPosition(UPoint(320, 210));
    // The list was emptied above, so the new layout gets index 0, the one restored below.
    ASSERT_EQ(manager.newLayout(), 0);
    ASSERT_TRUE(manager.savePresets());
    closeTransportWindow(window);
    controller().pumpUntilIdle();
    ASSERT_EQ(findTransportWindow(), nullptr);
    // With the window closed and the layouts cleared from memory, the presets file is the only
    // place the position can come back from.
    ASSERT_TRUE(manager.restore(*noPresets));
    ASSERT_EQ(manager.countLayouts(), 0);

    // The next run reads the file and applies the preset.
    ASSERT_TRUE(manager.loadPresets());
    ASSERT_EQ(manager.countLayouts(), 1);
    // Nothing reopens the window by hand: the layout brings it back itself through the installed
    // factory, and only then moves it.
    EXPECT_TRUE(manager.restoreLayout(0));
    UWindow* back = findTransportWindow();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isShown());
    EXPECT_EQ(back->getFrameRect().left, 320) << "not the bottom centre of a first opening";
    EXPECT_EQ(back->getFrameRect().top, 210);
    manager.restore(*noPresets);
}

TEST_F(TransportWindowFixture, AWindowLayoutKeepsTheArrangementOfTheBarsCustomView)
{
    // The program's bar has no custom view: its layout keeps no arrangement.
    UWindow* plain = createTransportWindow(device.get(), true);
    ASSERT_NE(plain, nullptr);
    IPtr<FAttributes> plainLayout = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(plain->store(*plainLayout));
    EXPECT_EQ(plainLayout->getAttributes("Settings"), nullptr);
    closeTransportWindow(plain);
    controller().pumpUntilIdle();

    // A small skin whose "TransportBar" template takes the place of the program's bar. The custom
    // view "TwBar" takes its items from the settings of the same name, and each item is built from
    // the template with its own name.
    const char* const skin = R"(<skin>
<resources>
  <customsettings name="TwBar" title="Bar">
    <customitem name="TwA" title="A"/>
    <customitem name="TwB" title="B"/>
  </customsettings>
</resources>
<templates>
  <template name="TwA" size="0,0,40,20"/>
  <template name="TwB" size="0,0,30,20"/>
  <template name="TransportBar" title="Transport" size="0,0,200,40">
    <customview name="TwBar" size="0,0,10,10"/>
  </template>
</templates>
</skin>)";
    UIDescriptionParser parser(skin, int32_t(std::strlen(skin)));
    ASSERT_TRUE(parser.parseDescription());
    UIDescription* description = parser.takeDescription(true);
    ASSERT_NE(description, nullptr);
    UIWizard::getGlobal()->setDescription(description);
    // Drops the test's reference once the global wizard has been given the description. The wizard
    // has to keep its own, because the window below is built from it.
    description->release();
    // An arrangement stored under this name by an earlier run could start with an item hidden, so
    // the section is cleared here, and again at the end for later tests.
    FDefaultPool::instance().removeSection("TwBar", 0);

    UWindow* window = createTransportWindow(device.get(), true);
    ASSERT_NE(window, nullptr);
    CmArray views;
    // The program's bar had none, so exactly one custom view also proves that the window was built
    // from the new skin.
    ASSERT_EQ(window->collectSubViewsOfType("UCustomView", views, true), 1);
    auto* view = static_cast<UCustomView*>(views.at(0));
    UCustomViewSettings* settings = view->getSettings();
    ASSERT_NE(settings, nullptr);
    UCustomSettingsItem* second = settings->findItem(ConstString("TwB"));
    ASSERT_NE(second, nullptr);
    // The user hides the second item, keeps the windows' layout and shows the item again.
    settings->setItemShown(second, false, false);
    IPtr<FAttributes> layout = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(window->store(*layout));
    // The plain bar above stored no "Settings" part; here it is there because the window has a
    // custom view with an arrangement to keep.
    ASSERT_NE(layout->getAttributes("Settings"), nullptr) << "the arrangement goes with the layout";
    // Showing the item again makes the present state differ from the stored one; otherwise the
    // restore below could do nothing and still pass. The view holds 2 items again, and 1 after the
    // restore.
    settings->setItemShown(second, true, false);
    ASSERT_EQ(view->countSubViews(), 2);

    ASSERT_TRUE(window->restore(*layout));
    EXPECT_TRUE(second->isHidden()) << "the layout brings the arrangement back";
    EXPECT_EQ(view->countSubViews(), 1);
    closeTransportWindow(window);
    controller().pumpUntilIdle();
    FDefaultPool::instance().removeSection("TwBar", 0);
}

// The first open pop-up window that is no position popup, or null.
class RecordModePopupFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        // The position popup is itself a pop-up window by type, so it has to be excluded by its
        // own type name.
        return item && item->isTypeOf("UPopupWindow") && !item->isTypeOf("TransportPopup");
    }
};

TEST_F(TransportWindowFixture, InputPositionWithoutAWindowOpensThePositionPopupAndASecondClosesIt)
{
    // No window is open in this test yet. Unlike the locator commands, this one then opens a popup
    // and leaves the window closed.
    EXPECT_EQ(perform("Input Position"), 1);
    EXPECT_EQ(findTransportWindow(), nullptr) << "the position popup, not the transport window";
    TransportPopup* popup = TransportPopup::findPositionPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isShown());
    ASSERT_NE(popup->getFocusControl(), nullptr);
    ASSERT_TRUE(popup->getFocusControl()->isTypeOf("TTimeControl"));
    // The popup's field holds the device's own time value, so whatever is committed there goes the
    // same way as in the window.
    EXPECT_EQ(static_cast<UControl*>(popup->getFocusControl())->getValue(), device->getValue("time"));
    EXPECT_TRUE(popup->getFocusControl()->hasFocus());

    EXPECT_EQ(perform("Input Position"), 1);
    // The popup closes later, like the window, so it is looked for only after the loop has run.
    controller().pumpUntilIdle();
    EXPECT_EQ(TransportPopup::findPositionPopup(), nullptr) << "a second request closes it";
    // With the transport window open the window's field takes the input instead.
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(perform("Input Position"), 1);
    EXPECT_EQ(TransportPopup::findPositionPopup(), nullptr);
    EXPECT_TRUE(controlOf(window, device->getValue("time"))->hasFocus());
}

TEST_F(TransportWindowFixture, PositionTypedIntoThePopupLocatesTheTransportAndClosesIt)
{
    static_cast<TTimeDomainValue*>(device->getValue("timeFormat"))->selectKind(kTimeSeconds);
    // The format is edited to the number it already has, so the new choice goes through the same
    // edit as one made by the user. The typed digits then count as minutes and seconds.
    device->getValue("timeFormat")->editInt(device->getValue("timeFormat")->getInt());
    ASSERT_EQ(perform("Input Position"), 1);
    TransportPopup* popup = TransportPopup::findPositionPopup();
    ASSERT_NE(popup, nullptr);
    auto* field = static_cast<TTimeControl*>(popup->getFocusControl());
    ASSERT_NE(field, nullptr);
    // The field takes keys at once, with no click needed to start editing.
    ASSERT_TRUE(field->isFieldEditing());
    // Minutes 01, seconds 30.
    for (char16_t c : std::u16string(u"0130"))
        field->keyDown(UKeyCode(c, 0, 0));
    // Two digits fill a field and typing moves on to the next, so "0130" is 1 minute and 30
    // seconds: 60 + 30 = 90 seconds once this key commits it.
    field->keyDown(UKeyCode(0, UKeyType::kReturn, 0));
    // The transport acts on the new position at its next tick, so one is run before the position
    // is read.
    tickAt(1.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 90.0);
    controller().pumpUntilIdle();
    EXPECT_EQ(TransportPopup::findPositionPopup(), nullptr) << "the field closes its popup";
}

// Presses the keys that type the text on the main keyboard: letters, digits, "-" and ":".
void typeOnKeyboard(HeadlessDisplay& screen, const std::string& text)
{
    for (char c : text) {
        // A digit's key code is its own character code. A letter's is that of its capital, so 'c'
        // (0x63) becomes 0x43, and the two signs have codes of their own.
        uint8_t virtualKey = uint8_t(c);
        if (c >= 'a' && c <= 'z')
            virtualKey = uint8_t(c - 'a' + 'A');
        else if (c == '-')
            virtualKey = 0xBD;
        else if (c == ':')
            virtualKey = 0xBA;
        // The press carries the character a field takes in as text, while the key code serves the
        // key commands; the release carries none.
        screen.injectKey(virtualKey, true, char32_t(c));
        screen.injectKey(virtualKey, false, 0);
    }
}

// The key "c" assigned to the click, under an application that runs the key commands.
struct TypedLocatorFixture : TransportWindowFixture
{
    IPtr<UApplication> application;
    const UKeyCode click{u'c', 0, 0};
    // These two flags note what this SetUp added itself, so TearDown takes back just that and
    // leaves alone what other tests have registered.
    bool addedCommand = false;
    bool assignedKey = false;

    void SetUp() override
    {
        TransportWindowFixture::SetUp();
        application = IPtr<UApplication>::adopt(new UApplication());
        GCommandManager* commands = GCommandManager::instance();
        ASSERT_NE(commands, nullptr);
        if (!commands->findCommand("Transport", "Metronome On")) {
            // Registered with an empty key; the key is assigned separately below so it can be
            // taken away again by itself.
            commands->addCommand("Transport", "Metronome On", ConstString(u"Metronome On"), UKeyCode());
            addedCommand = true;
        }
        // Earlier tests of the run may have registered the transport's default keys.
        if (GKeyCommand* assigned = commands->findKeyCommand(click)) {
            // The key may be taken already, but only by this same command: with any other,
            // pressing it would not switch the click and the tests would prove nothing.
            ASSERT_EQ(std::string(assigned->getName().text8()), "Metronome On");
        } else {
            ASSERT_TRUE(commands->assignKey("Transport", "Metronome On", click));
            assignedKey = true;
        }
        static_cast<TTimeDomainValue*>(device->getValue("timeFormat"))->selectKind(kTimeSeconds);
        device->getValue("timeFormat")->editInt(device->getValue("timeFormat")->getInt());
    }
    void TearDown() override
    {
        GCommandManager* commands = GCommandManager::instance();
        // The key goes before the command it points to.
        if (assignedKey)
            commands->unassignKey(click);
        if (addedCommand)
            commands->removeCommand("Transport", "Metronome On");
        TransportWindowFixture::TearDown();
        // Let go last, after the base teardown has closed the windows.
        application = nullptr;
    }
    int32_t clickState() { return device->getValue("metronomeOn")->getInt(); }
    TTimeControl* focusLeftLocator()
    {
        // Null stands for any step that failed: the command not handled, no window, no control for
        // the value or one of another type. The caller checks for it before typing.
        if (perform("Input Left Locator") != 1)
            return nullptr;
        UWindow* window = findTransportWindow();
        UControl* left = window ? controlOf(window, device->getValue("cycleLeftTime")) : nullptr;
        return left && left->isTypeOf("TTimeControl") ? static_cast<TTimeControl*>(left) : nullptr;
    }
    std::string leftLocatorText()
    {
        // The text comes from the value and not from the field's display, so it shows what was
        // committed.
        String text;
        device->getValue("cycleLeftTime")->toString(text);
        return text.text8();
    }
};

TEST_F(TypedLocatorFixture, LettersTypedIntoTheLeftLocatorRunNoKeyCommand)
{
    ASSERT_NE(device->createView(0), nullptr);
    const int32_t before = clickState();
    // The window is open but no field is in editing. This first press proves that the key is
    // really wired to the click; without it, an unchanged state later could just mean a dead key.
    typeOnKeyboard(display(), "c");
    const int32_t toggled = clickState();
    ASSERT_NE(toggled, before) << "with no field in editing the key runs its command";
    TTimeControl* left = focusLeftLocator();
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(left->isFieldEditing());
    // The "c" among these letters would switch the click back if it got past the field.
    typeOnKeyboard(display(), "abc");
    EXPECT_EQ(clickState(), toggled) << "the letters went into the field";
    EXPECT_TRUE(left->isFieldEditing());
    // While a field is in editing the desktop names it as the focused text control; once the
    // editing ends it names none.
    EXPECT_EQ(UDesktop::instance()->getFocusedTextControl(), left);
    // This key ends the editing without closing the window, and the key command has to work again
    // straight after.
    display().injectKey(0x1B, true, 0);
    display().injectKey(0x1B, false, 0);
    EXPECT_FALSE(left->isFieldEditing());
    EXPECT_EQ(UDesktop::instance()->getFocusedTextControl(), nullptr);
    typeOnKeyboard(display(), "c");
    // The click has two states and was switched twice, so it is back where it started.
    EXPECT_EQ(clickState(), before) << "the field left, the key runs its command again";
}

TEST_F(TypedLocatorFixture, FieldsTypedBeyondTheirLimitsCarryIntoTheLeftLocator)
{
    TTimeControl* left = focusLeftLocator();
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
    // Editing starts in the minutes; this key moves the selection one field to the left, to the
    // hours.
    display().injectKey(0x25, true, 0);
    display().injectKey(0x25, false, 0);
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kHour);
    // 99 hours and 77 seconds (the letters and the sign stay in the field): 4 days, 3 hours,
    // 1 minute and 17 seconds.
    typeOnKeyboard(display(), "abc-99:77");
    display().injectKey(0x0D, true, 0);
    display().injectKey(0x0D, false, 0);
    EXPECT_FALSE(left->isFieldEditing());
    // 99 hours are 4 * 24 + 3, and 77 seconds are 60 + 17, so the excess goes up into the days and
    // the minutes. The length itself is unchanged: 99 * 3600 + 77 = 356477 seconds.
    EXPECT_EQ(leftLocatorText(), "4 03:01:17.000");
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 99 * 3600.0 + 77.0);
    // After the commit the fields are filled from the value again, so the hours hold 3 and no
    // longer the typed 99.
    EXPECT_EQ(left->getFields().getNumber(TTimeFields::kHour), 3) << "the fields show the locator carried";
}

// Counts the changes the transport device announces.
class DeviceChanges : public FObject
{
public:
    // The comparison gives 1 for a change message and 0 for others, so other messages leave the
    // count alone.
    void update(FUnknown*, int32_t message) override { changes += message == kMsgChanged; }
    int32_t changes = 0;
};

TEST_F(TypedLocatorFixture, ALeftLocatorTypedIntoThePanelReachesTheTransportAndIsAnnounced)
{
    IPtr<DeviceChanges> counter = IPtr<DeviceChanges>::adopt(new DeviceChanges);
    // The device is named by its CmObject base here and again at the removal, so both calls mean
    // the same object.
    FObject::addDependent(static_cast<CmObject*>(device), counter.get());
    TTimeControl* left = focusLeftLocator();
    ASSERT_NE(left, nullptr);
    // Two digits for the minutes and two for the seconds, so 12 seconds; until the commit they
    // live in the field only.
    typeOnKeyboard(display(), "0012");
    ASSERT_EQ(counter->changes, 0) << "nothing goes out before the commit";
    display().injectKey(0x0D, true, 0);
    display().injectKey(0x0D, false, 0);
    EXPECT_EQ(leftLocatorText(), "0:00:12.000");
    EXPECT_DOUBLE_EQ(transport->getLeftLocator().getSeconds(), 12.0);
    // More than none is enough: one commit may be announced more than once.
    EXPECT_GT(counter->changes, 0);
    // Taken off the device before the counter is released at the end of the test.
    FObject::removeDependent(static_cast<CmObject*>(device), counter.get());
}

TEST_F(TransportWindowFixture, AMinusTypedIntoAPositionCountsWhileTheDisplayStartsBeforeZero)
{
    // Project time 0 shows as minus one hour, so a position at two hours shows one hour.
    ASSERT_TRUE(TransportDevice::startUp());
    // The offset is set on the program's device instance and not on the fixture's own. It is taken
    // off the project time for display: 7200 - 3600 = 3600, shown as one hour.
    TransportDevice::instance()->setDisplayOffset(TTime(TTimeDomain::secondsDomain(), 3600.0));
    IPtr<TTimeValue> position =
        IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain::secondsDomain(), 7200.0)));
    IPtr<UPanel> panel = IPtr<UPanel>::adopt(new UPanel(URect(100, 100, 400, 140), 0, ConstString(u"Time")));
    auto* control = new TTimeControl(URect(0, 0, 280, 30), 0, position.get(), ConstString(), -1);
    panel->addView(control);
    panel->addRef();
    ASSERT_TRUE(panel->show());
    ASSERT_TRUE(control->takeFocus());
    // The shown hour is positive, so a negative sign later can only come from the typed minus.
    ASSERT_FALSE(control->getFields().isNegative());
    // The day before 0 at 23:30 is half an hour before the display's zero: project time 1800 s.
    const auto press = [control](uint8_t type) { control->keyDown(UKeyCode(0, type, 0)); };
    const auto type = [control](const char16_t* keys) {
        for (const char16_t* k = keys; *k; ++k)
            control->keyDown(UKeyCode(*k, 0, 0));
    };
    // The minutes are filled first, which moves the selection on to the seconds. Two steps left
    // therefore lead to the hours, and after the "23" two more lead from the minutes to the day.
    type(u"30");
    press(UKeyType::kLeft);
    press(UKeyType::kLeft);
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kHour);
    type(u"23");
    press(UKeyType::kLeft);
    press(UKeyType::kLeft);
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kDay);
    type(u"1-");
    EXPECT_TRUE(control->getFields().isNegative());
    press(UKeyType::kReturn);
    // Minus one day plus 23:30 is -86400 + 84600 = -1800 seconds on the display; with the offset
    // of 3600 added back, the project time is 1800.
    EXPECT_DOUBLE_EQ(position->getTime().getSeconds(), 1800.0);
    panel->cancel();
    // The instance goes after the panel whose control used its offset, and takes the offset with
    // it.
    TransportDevice::shutDown();
}

TEST_F(TransportWindowFixture, RecordModeFieldsOpenTheirPopupBelowTheClickedControl)
{
    UWindow* window = device->createView(0);
    ASSERT_NE(window, nullptr);
    UControl* field = controlOf(window, device->getValue("time"));
    ASSERT_NE(field, nullptr);
    // Lower left corner of the control. The frame is given in the parent's coordinates, so it is
    // the parent that turns it into screen coordinates.
    UPoint corner(field->getFrameRect().left, field->getFrameRect().bottom);
    field->getParent()->localToScreen(corner);

    // The same message with a control but another tag, so the tag alone decides whether a popup
    // opens.
    FMessage other("TD Mouse Down");
    other.setInt("Tag", TransportDevice::kTime);
    other.setObject("Control", field, false);
    device->notify(&other);
    RecordModePopupFilter filter;
    EXPECT_EQ(UDesktop::instance()->findWindow(filter), nullptr) << "other tags open no popup";

    struct Case
    {
        int32_t tag;
        const char* firstValue;
    } cases[] = {{TransportDevice::kAudioRecordMode, "audioRecordMode"},
                 {TransportDevice::kMidiRecordModesCombined, "midiRecordMode"}};
    for (const Case& c : cases) {
        FMessage click("TD Mouse Down");
        click.setInt("Tag", c.tag);
        click.setObject("Control", field, false);
        EXPECT_EQ(device->notify(&click), 1) << c.tag;
        UWindow* popup = UDesktop::instance()->findWindow(filter);
        ASSERT_NE(popup, nullptr) << c.tag;
        // Placed at the corner, then kept on the monitor (the field lies near the screen's
        // bottom, so the popup is lifted until it fits).
        UPoint expected(corner);
        UWindow::fitToMonitors(popup, expected);
        EXPECT_LE(expected.y, corner.y);
        EXPECT_EQ(popup->getFrameRect().left, expected.x);
        EXPECT_EQ(popup->getFrameRect().top, expected.y);
        UControl* mode = controlOf(popup, device->getValue(c.firstValue));
        ASSERT_NE(mode, nullptr) << c.firstValue;
        // Cancelled and pumped away before the next round, or the filter could find this popup
        // again and take it for the new one.
        popup->cancel();
        controller().pumpUntilIdle();
    }
}

TEST_F(TransportWindowFixture, TheMetronomeSetupCommandRunsItsDialog)
{
    ASSERT_EQ(TMetronome::instance(), nullptr);
    // With the section cleared, finding it later proves that the dialog wrote it.
    FDefaultPool::instance().removeSection("Metronome", 0);
    // OK in the dialog stores the settings it never showed as 0.
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(perform("Metronome Setup"), 1);
    ASSERT_NE(TMetronomeController::instance(), nullptr);
    FDefaults* stored = FDefaultPool::instance().getSection("Metronome", 0, false);
    ASSERT_NE(stored, nullptr);
    // Starts at -1, so the 0 checked below must have been read from the stored settings.
    int32_t mode = -1;
    EXPECT_TRUE(stored->getIntChecked("prerollClickMode", mode));
    EXPECT_EQ(mode, 0);
    FDefaultPool::instance().removeSection("Metronome", 0);
}

TEST_F(TransportWindowFixture, CtrlOnTheClickAndPrecountSwitchesSetsThemBackAndRunsTheMetronomeSetup)
{
    ASSERT_EQ(TMetronome::instance(), nullptr);
    for (const char* name : {"metronomeOn", "precountOn"}) {
        // Cleared in each round, so the settings stored in the first one can't pass for proof of
        // the second.
        FDefaultPool::instance().removeSection("Metronome", 0);
        UValue* value = device->getValue(name);
        ASSERT_EQ(value->getInt(), 0) << name;
        // OK in the dialog stores its settings: the proof that it ran.
        pressKey(shelltest::kVkReturn);
        // The key is held just around the edit. With it down, the edit to 1 is undone and the
        // dialog runs inside editInt(), so its settings are stored by the time the call returns.
        controller().setModifiers(UModifier::kCtrl);
        value->editInt(1);
        controller().setModifiers(0);
        EXPECT_EQ(value->getInt(), 0) << name;
        FDefaults* stored = FDefaultPool::instance().getSection("Metronome", 0, false);
        ASSERT_NE(stored, nullptr) << name;
        int32_t mode = -1;
        EXPECT_TRUE(stored->getIntChecked("prerollClickMode", mode)) << name;
    }
    FDefaultPool::instance().removeSection("Metronome", 0);
}

} // namespace
} // namespace vorn
