// Tests of the audio system settings page, driven as a user drives it: the driver shown with its
// latencies and rate, a driver switch confirmed or kept, a new buffer size and the engine
// settings handed over on "Apply", and the reset of the expert options.
#include "vstprocessor/paudiosystemcontroller.h"

#include "audio/numeric/sampleratehelpers.h"
#include "base/updatehandler.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include "collect/fmessage.h"
#include "testgate.h"
#include "devices/pport.h"
#include "gui/shell/tests/shelltesting.h"
#include "collect/cmdlinkedlist.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/umenu.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/skin/uidescription.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/ubaseview.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;
using testing::deliverUntil;

// Records the change messages the page tells the object showing it.
class PageHost : public CmObject
{
public:
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    int32_t count(int32_t message) const { return int32_t(std::count(messages.begin(), messages.end(), message)); }
    std::vector<int32_t> messages;
};

// Passes the block size on to the component as the test scripts it: unchanged, rounded up to a
// multiple of 96 with the asked size reported as not taken (as a back end with a coarser
// granularity does), or refused. Counts the asks for the number of drivers, each of which asks
// the back ends that had no device again.
class SizingComponent final : public testing::ForwardingComponent
{
public:
    int32_t countDrivers() override
    {
        ++counts;
        return inner_->countDrivers();
    }
    enum Mode
    {
        kPassesOn,
        kRounds,
        kRefuses
    };
    using ForwardingComponent::ForwardingComponent;

    tresult setBlockSize(int32_t frames) override
    {
        if (mode == kRefuses)
            return kResultFalse;
        const int32_t taken = mode == kRounds ? (frames + 95) / 96 * 96 : frames;
        const tresult result = inner_->setBlockSize(taken);
        return result == kResultOk && taken == frames ? kResultOk : kResultFalse;
    }

    Mode mode = kPassesOn;
    int32_t counts = 0;
};

class LimitedRoot : public VstProcessRoot
{
public:
    using VstProcessRoot::setLeaveLimit;
};

class AudioSystemPageTest : public shelltest::ShellTest
{
protected:
    AudioSystemPageTest()
    {
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
        manager_ = IPtr<PVelkorManager>::adopt(new PVelkorManager(&sizing_));
        root_ = IPtr<LimitedRoot>::adopt(new LimitedRoot());
        root_->addChild(unit_.get());
        deck_ = IPtr<VstDeck>::adopt(new VstDeck(root_.get()));
        manager_->activate();
        deck_->activate();
        page_ = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
        page_->setHost(host_.get());
    }
    ~AudioSystemPageTest() override
    {
        page_ = nullptr;
        deck_->deactivate();
        manager_->deactivate();
        root_->removeChild(unit_.get());
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    }

    std::string text(const char* name) const
    {
        auto* value = static_cast<UStringValue*>(page_->getValue(name));
        return value ? std::string(String(value->getString()).text8()) : std::string();
    }
    // What a user's choice in a control does to its value.
    void choose(const char* name, int32_t value) { page_->getValue(name)->setInt(value, true); }
    int32_t nullDriverIndex() const { return manager_->countDrivers() - 1; }
    // The title of the buffer size the page's control shows.
    std::string shownSize() const
    {
        String title;
        static_cast<UMenuValue*>(page_->getValue("bufferSize"))->toString(title);
        return std::string(title.text8());
    }
    bool enginePlays()
    {
        const int32_t before = unit_->processCount.load();
        return deliverUntil([&] { return unit_->processCount.load() > before + 3; });
    }

    VelkorComponent component_;
    SizingComponent sizing_{component_.get()};
    IPtr<PVelkorManager> manager_;
    IPtr<LimitedRoot> root_;
    IPtr<testing::TestUnit> unit_ = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("engine"));
    IPtr<VstDeck> deck_;
    IPtr<PageHost> host_ = IPtr<PageHost>::adopt(new PageHost());
    IPtr<PAudioSystemController> page_;
};

TEST_F(AudioSystemPageTest, ShowsTheDriverItsLatenciesAndRate)
{
    ASSERT_NE(manager_->getCurrentDevice(), nullptr);
    EXPECT_EQ(page_->getValue("asioDriver")->getInt(), nullDriverIndex());
    EXPECT_EQ(text("sampleRate"), "44.100 kHz ");
    // The null device reports one buffer of output latency: 256 frames at 44100 Hz.
    EXPECT_EQ(text("outputLatency"), "5.805 ms");
    EXPECT_EQ(text("inputLatency"), "0.000 ms");
    EXPECT_EQ(text("prefetchLatency"), "n/a");
    EXPECT_FALSE(page_->getValue("prefetchmode")->isEnabled());
    EXPECT_EQ(page_->getValue("bufferSize")->getInt(), 3);
    ASSERT_TRUE(deck_->activateDriver(kVelkorNullDriverName, false));
    deck_->setSampleRate(48000.0, 1.0, true);
    FMessage idle("Idle");
    EXPECT_EQ(page_->notify(&idle), 1);
    EXPECT_EQ(text("sampleRate"), "48.000 kHz ");
}

// The pull factor the driver runs with is shown by its name ("Off" for the null device, which
// runs without one), from the start and after each idle pass.
TEST_F(AudioSystemPageTest, ShowsThePullFactorOfTheDriver)
{
    String name;
    getPullFactorName(manager_->getRateFactor(), name);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(text("pullFactor"), std::string(name.text8()));
    FMessage idle("Idle");
    EXPECT_EQ(page_->notify(&idle), 1);
    EXPECT_EQ(text("pullFactor"), std::string(name.text8()));
}

// The page brings its display up to date at every idle pass: the driver in use is shown
// without the driver list counted, as a count asks the back ends without a device again on the
// user interface's thread.
TEST_F(AudioSystemPageTest, TheIdleDisplayDoesNotCountTheDrivers)
{
    const int32_t shown = sizing_.counts;
    FMessage idle("Idle");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page_->notify(&idle), 1);
    EXPECT_EQ(sizing_.counts, shown);
    EXPECT_EQ(page_->getValue("asioDriver")->getInt(), nullDriverIndex());
}

TEST_F(AudioSystemPageTest, DriverSwitchIsConfirmedOrKept)
{
    ASSERT_TRUE(enginePlays());
    // "Keep": the driver stays; the next idle shows it again.
    pressKey(shelltest::kVkEscape);
    choose("asioDriver", PVelkorDeviceValue::kNoDriverTag);
    EXPECT_NE(manager_->getCurrentDevice(), nullptr);
    FMessage idle("Idle");
    page_->notify(&idle);
    EXPECT_EQ(page_->getValue("asioDriver")->getInt(), nullDriverIndex());
    EXPECT_EQ(host_->count(PAudioSystemController::kMsgDriverSwitched), 0);

    // "Switch" to no driver, then back to the null device: the engine plays again, and what
    // fed the hardware output feeds it again.
    auto bus = IPtr<PPort>::adopt(new PMultiOutput(nullptr, "Stereo Out"));
    ASSERT_TRUE(bus->connect(manager_->getCurrentDevice()->getInput(0)));
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", PVelkorDeviceValue::kNoDriverTag);
    EXPECT_EQ(manager_->getCurrentDevice(), nullptr);
    EXPECT_EQ(page_->getValue("asioDriver")->getInt(), PVelkorDeviceValue::kNoDriverTag);
    EXPECT_FALSE(manager_->isRunning());
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", nullDriverIndex());
    ASSERT_NE(manager_->getCurrentDevice(), nullptr);
    EXPECT_EQ(host_->count(PAudioSystemController::kMsgDriverSwitched), 2);
    EXPECT_TRUE(manager_->isRunning());
    EXPECT_TRUE(enginePlays());
    ASSERT_EQ(bus->countConnections(), 1);
    EXPECT_EQ(bus->getConnection(0), manager_->getCurrentDevice()->getInput(0));
    bus->disconnectAll();
}

TEST_F(AudioSystemPageTest, FailedDriverSwitchShowsTheDriversReasonWhenAsked)
{
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(deck_->activateDriver("No Such Driver", false));
    EXPECT_EQ(display().countPendingEvents(), 2) << "no alert without the request";
    EXPECT_FALSE(deck_->activateDriver("No Such Driver", true));
    EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";
    EXPECT_EQ(deck_->getLastDriverError(), "No driver is named \"No Such Driver\".");
    // The previous driver is open again and the engine plays on.
    EXPECT_NE(manager_->getCurrentDevice(), nullptr);
    EXPECT_TRUE(enginePlays());
}

TEST_F(AudioSystemPageTest, BufferSizeAndSettingsTakeEffectOnApply)
{
    ASSERT_TRUE(enginePlays());
    choose("bufferSize", 2);
    choose("recordShift", 42);
    choose("releaseHardware", 1);
    choose("recordLatencyCompensation", 0);
    choose("audioPriority", 1);
    EXPECT_EQ(host_->count(PAudioSystemController::kMsgPageModified), 5);
    // Nothing changes before "Apply".
    EXPECT_EQ(manager_->getBlockSize(), 256);
    EXPECT_EQ(deck_->getRecordShiftSamples(), 0);
    FMessage apply("Apply");
    EXPECT_EQ(page_->notify(&apply), 1);
    EXPECT_EQ(manager_->getBlockSize(), 128);
    EXPECT_EQ(root_->getBlockFrames(), 128);
    EXPECT_EQ(deck_->getRecordShiftSamples(), 42);
    EXPECT_TRUE(deck_->hasEngineFlag(VstDeck::kReleaseHardware));
    EXPECT_FALSE(deck_->hasEngineFlag(VstDeck::kRecordLatencyCompensation));
    EXPECT_TRUE(deck_->hasEngineFlag(VstDeck::kAudioBoost));
    EXPECT_EQ(manager_->getProcessLevel(), 1);
    EXPECT_TRUE(enginePlays());
    FMessage idle("Idle");
    page_->notify(&idle);
    EXPECT_EQ(text("outputLatency"), "2.902 ms");
}

// A back end that takes a size near the one asked has changed the size: "Apply" says nothing
// and the page shows the size taken. One that keeps the old size is said.
TEST_F(AudioSystemPageTest, ASizeTheBackEndRoundsIsShownWithoutAWarningAndAKeptOneIsSaid)
{
    const struct
    {
        const char* name;
        SizingComponent::Mode mode;
        int32_t frames;
        bool warns;
    } cases[] = {{"rounds", SizingComponent::kRounds, 192, false}, {"refuses", SizingComponent::kRefuses, 256, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(deck_->setBlockSize(256));
        ASSERT_TRUE(enginePlays());
        sizing_.mode = c.mode;
        choose("bufferSize", 2);
        ASSERT_EQ(shownSize(), "128");
        // A key for the alert to take, should one come.
        pressKey(shelltest::kVkReturn);
        const int32_t pending = display().countPendingEvents();
        FMessage apply("Apply");
        page_->notify(&apply);
        EXPECT_EQ(display().countPendingEvents() < pending, c.warns);
        EXPECT_EQ(manager_->getBlockSize(), c.frames);
        EXPECT_EQ(shownSize(), std::to_string(c.frames));
        sizing_.mode = SizingComponent::kPassesOn;
    }
}

// The driver's call stays inside a unit when "Apply" asks for a new buffer size, or to switch
// multiprocessing on: the change is not made, an alert says so, and the page shows what the
// engine runs with. Once the unit has returned, the idle runs the engine again.
TEST_F(AudioSystemPageTest, AChangeNotMadeOnApplyIsSaidAndWhatTheEngineRunsWithShown)
{
    const struct
    {
        const char* name;
        int32_t chosen;
        int32_t shown;
        std::function<bool()> unchanged;
    } cases[] = {{"bufferSize", 2, 3, [this] { return manager_->getBlockSize() == 256; }},
                 {"multiProcessing", 1, 0, [this] { return !root_->isMultiprocessing(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!page_->getValue(c.name)->isEnabled())
            continue;
        ASSERT_TRUE(enginePlays());
        testing::TestGate gate;
        auto held = IPtr<testing::TestUnit>::adopt(new testing::TestUnit("held"));
        held->onProcess = [&gate](testing::TestUnit&) { gate.pass(); };
        root_->setLeaveLimit(100);
        root_->stopProcessing();
        root_->addChild(held.get());
        root_->resumeProcessing();
        ASSERT_TRUE(gate.waitEntered());
        std::atomic<bool> done{false};
        std::thread guard([&] {
            for (int32_t i = 0; i < 200 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
        choose(c.name, c.chosen);
        // The control showing the value: told of every change of it.
        struct Shown : CmObject
        {
            void onChanged(CmObject*, int32_t) override { ++told; }
            int32_t told = 0;
        } shown;
        UValue* value = page_->getValue(c.name);
        value->addDependent(static_cast<IDependent*>(&shown));
        FMessage apply("Apply");
        pressKey(shelltest::kVkReturn);
        ::testing::internal::CaptureStderr();
        page_->notify(&apply);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(gate.isOpen()) << "the change waited for the unit to return";
        EXPECT_EQ(display().countPendingEvents(), 0) << "no alert took the key";
        EXPECT_EQ(value->getInt(), c.shown);
        UpdateHandler::instance(true)->triggerDeferedUpdates();
        EXPECT_GT(shown.told, 0) << "the control shows what the engine runs with";
        FObject::removeDependent(static_cast<CmObject*>(value), static_cast<IDependent*>(&shown));
        done.store(true);
        guard.join();
        EXPECT_TRUE(c.unchanged());
        FMessage idle("Idle");
        for (int32_t i = 0; i < 500 && root_->isStopped(); ++i) {
            deck_->notify(&idle);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(root_->isStopped());
        root_->stopProcessing();
        root_->removeChild(held.get());
        root_->resumeProcessing();
    }
}

// "Apply" changes the buffer size only when the user chose one. Until then the control shows
// the driver's size: one the list lacks among the listed ones, one changed behind the page from
// the next idle on; a choice not yet applied stays shown at idle and is applied.
TEST_F(AudioSystemPageTest, ApplyChangesTheBufferSizeOnlyWhenTheUserChoseOne)
{
    ASSERT_TRUE(deck_->setBlockSize(1000));
    page_ = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    page_->setHost(host_.get());
    auto* sizes = static_cast<UMenuValue*>(page_->getValue("bufferSize"));
    EXPECT_EQ(shownSize(), "1000");
    EXPECT_EQ(sizes->getMenu()->countItems(), 9);
    FMessage apply("Apply");
    FMessage idle("Idle");
    choose("recordShift", 42);
    page_->notify(&apply);
    EXPECT_EQ(deck_->getRecordShiftSamples(), 42);
    EXPECT_EQ(manager_->getBlockSize(), 1000);

    ASSERT_TRUE(deck_->setBlockSize(1024));
    page_->notify(&idle);
    EXPECT_EQ(shownSize(), "1024");
    EXPECT_EQ(sizes->getMenu()->countItems(), 8) << "no entry left for a size no longer in use";
    choose("recordShift", 7);
    page_->notify(&apply);
    EXPECT_EQ(manager_->getBlockSize(), 1024);

    choose("bufferSize", 4);
    page_->notify(&idle);
    EXPECT_EQ(shownSize(), "512");
    page_->notify(&apply);
    EXPECT_EQ(manager_->getBlockSize(), 512);
    EXPECT_TRUE(enginePlays());
}

// A driver switch opens a driver at a size of its own (here the size kept for it, set aside
// while no driver ran): the control shows it, and an "Apply" that changes something else keeps
// it.
TEST_F(AudioSystemPageTest, AfterADriverSwitchTheBufferSizeShownIsTheNewDrivers)
{
    ASSERT_TRUE(deck_->setBlockSize(1024));
    page_ = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    page_->setHost(host_.get());
    ASSERT_EQ(shownSize(), "1024");
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", PVelkorDeviceValue::kNoDriverTag);
    FDefaultPool::instance().getSection(kVelkorNullDriverName, 0, true)->setInt("BlockSize", 512);
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", nullDriverIndex());
    ASSERT_NE(manager_->getCurrentDevice(), nullptr);
    const int32_t frames = manager_->getBlockSize();
    ASSERT_NE(frames, 1024) << "the new driver runs at a size of its own";
    EXPECT_EQ(shownSize(), std::to_string(frames));
    choose("recordShift", 42);
    FMessage apply("Apply");
    page_->notify(&apply);
    EXPECT_EQ(manager_->getBlockSize(), frames);
}

TEST_F(AudioSystemPageTest, PreloadComesFromTheRecorderAndGoesToItOnApply)
{
    VSTRecorder* recorder = VSTRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    recorder->setPreload(3.0);
    auto page = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    EXPECT_EQ(page->getValue("preload")->getInt(), 3);
    page->getValue("preload")->setInt(5, true);
    EXPECT_EQ(recorder->getPreload(), 3.0);
    FMessage apply("Apply");
    page->notify(&apply);
    EXPECT_EQ(recorder->getPreload(), 5.0);
}

TEST_F(AudioSystemPageTest, ResetOfTheExpertOptionsWaitsForApply)
{
    choose("recordShift", 42);
    choose("audioPriority", 1);
    choose("releaseHardware", 1);
    FMessage apply("Apply");
    page_->notify(&apply);
    ASSERT_EQ(deck_->getRecordShiftSamples(), 42);
    choose("resetExpertOptions", 1);
    EXPECT_EQ(page_->getValue("recordShift")->getInt(), 0);
    EXPECT_EQ(page_->getValue("audioPriority")->getInt(), 0);
    EXPECT_EQ(page_->getValue("preload")->getInt(), 2);
    EXPECT_EQ(page_->getValue("recordLatencyCompensation")->getInt(), 1);
    EXPECT_EQ(page_->getValue("releaseHardware")->getInt(), 1);
    EXPECT_EQ(deck_->getRecordShiftSamples(), 42);
    page_->notify(&apply);
    EXPECT_EQ(deck_->getRecordShiftSamples(), 0);
    EXPECT_FALSE(deck_->hasEngineFlag(VstDeck::kAudioBoost));
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The names, in the page, of the values the view's controls show, in the order of the controls
// (labels show values of their own, not the page's).
std::vector<std::string> boundValueNames(UView& view, PAudioSystemController& page)
{
    std::vector<std::string> names;
    CmDLinkedListIterator walk(&view.getSubViews());
    while (CmObject* item = walk.next()) {
        if (!item->isTypeOf("UControl", true))
            continue;
        UValue* value = static_cast<UControl*>(item)->getValue();
        for (int32_t i = 0; value && i < page.countValues(); ++i)
            if (page.valueAt(i) == value)
                names.push_back(page.getNameAt(i));
    }
    return names;
}

TEST(AudioSystemSetupView, IsTheSetupViewOfTheDriverFrontEndBuiltFromTheSkinTemplate)
{
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    ASSERT_TRUE(PAudioSystemController::registerViews());

    IPtr<PVelkorManager> manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(nullptr));
    IPtr<CmObject> made =
        IPtr<CmObject>::adopt(FComponentRegistry::instance().createViewComponent(manager.get(), nullptr, "Setup", 0));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("UBaseView", true));
    auto* view = static_cast<UBaseView*>(made.get());
    // The view keeps the page that owns the values its controls show.
    CmObject* controller = toCmObject(view->getController());
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->isTypeOf("PAudioSystemController", true));
    auto* page = static_cast<PAudioSystemController*>(controller);
    const std::vector<std::string> expected = {"asioDriver",      "bufferSize",      "inputLatency",
                                               "outputLatency",   "sampleRate",      "pullFactor",
                                               "releaseHardware", "audioPriority",   "preload",
                                               "multiProcessing", "recordLatencyCompensation",
                                               "recordShift",     "disableCpuEnergySaving",
                                               "resetExpertOptions"};
    EXPECT_EQ(boundValueNames(*view, *page), expected);
    EXPECT_TRUE(page->findValue(PAudioSystemController::kAsioDriver)->isTypeOf("PVelkorDeviceValue", true));

    // Any other view kind of the front end has no view.
    EXPECT_EQ(FComponentRegistry::instance().createViewComponent(manager.get(), nullptr, "Inspector View", 0), nullptr);
    made = nullptr;
}

} // namespace
} // namespace vorn
