// Tests of two projects open at once as a user meets them, with the engine over the null device:
// each keeps its own mixer, tracks, takes and freeze files while the other is the active one,
// while the transport plays, and through saving, closing and opening them again.
#include "project/parrange.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "automation/mparamevent.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidimixerdevice.h"
#include "project/pappversion.h"
#include "project/pprojectfile.h"
#include "project/tests/projectenginesessiontesting.h"
#include "project/tests/projectsessiontesting.h"
#include "project/tests/projecttesting.h"
#include "storage/fnpath.h"
#include "gui/values/ustringvalue.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;
using test::kMixA;
using test::kMixB;
using test::midiChannelOf;
using test::Mix;
using test::nativePath;

std::string utf8(const ConstString& from)
{
    String text(from);
    text.toMultiByte(kCodePageUtf8);
    return std::string(text.text8(), size_t(text.length()));
}

// B's mix as the user changes it after recording and freezing there.
constexpr Mix kMixBChanged{"Bass B", 70, 1, "Out B", 0.625f, 1, 0.375f};

// The engine's rig with a studio that has the MIDI mixer and the engine's mixer, both stored with
// the project, and a transport whose clock runs.
class TwoProjectSession : public test::ProjectEngineSession
{
protected:
    TwoProjectSession() : ProjectEngineSession("two-projects-")
    {
        mixer->addRef();
        EXPECT_TRUE(studio->addDevice(mixer, PDeviceNode::kStoredWithProject));
        EXPECT_TRUE(PMidiMixerDevice::addToStudio());
        source.open();
        transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
        EXPECT_TRUE(transport->initialise());
    }
    ~TwoProjectSession() override
    {
        stopTransport();
        removeTakeChannel();
        projects.clear();
        studio->releaseDevices();
        transport->shutdown();
    }

    PArrangement* project(const char* name) { return projects[name].get(); }
    MRoot* root(const char* name) { return projects[name]->getRoot(); }

    // A new project made in the folder of its name, active, with a MIDI track and an output bus
    // set as the mix says, an automation track of that bus, saved there as "Song.vpr" and closed.
    void makeSavedProject(const char* name, const Mix& mix)
    {
        const fs::path folder = base / name;
        auto made = IPtr<PArrangement>::adopt(new PArrangement(nativePath(folder, kFolder).get()));
        projects[name] = made;
        MRoot* madeRoot = made->getRoot();
        ASSERT_TRUE(get()->setActiveRoot(madeRoot));
        ASSERT_TRUE(test::addTrack(madeRoot, mix.track));
        ASSERT_NE(mixer->addOutputBusOfType(mix.bus, ASpeakerArrangement::kStereo, false), nullptr);
        VSTChannel* bus = outputNamed(mix.bus);
        ASSERT_NE(bus, nullptr);
        ASSERT_NO_FATAL_FAILURE(setMix(*madeRoot, mix));
        FMessage automate("CreateAutomation");
        automate.setObject("DeviceNode", bus, false);
        ASSERT_EQ(made->notify(&automate), 1);
        MDeviceTrackEvent* track = deviceTrackOf(*madeRoot);
        ASSERT_NE(track, nullptr);
        MAutomationTrackEvent* lane = track->getAutomationNode()->createTrackEvent(VSTChannel::kVolumeTag);
        ASSERT_NE(lane, nullptr);
        for (const double at : {1.0, 3.0})
            ASSERT_TRUE(lane->getListNode()->addEvent(new MParamEvent(at, float(at < 2.0 ? 1 : 2) * mix.automated, false)));
        UpdateHandler::instance(true)->triggerDeferedUpdates();
        ASSERT_NO_FATAL_FAILURE(save(name));
        close(name);
    }
    // The MIDI channel and the output bus of the active project take the mix's settings as the
    // mixers' controls set them.
    void setMix(MRoot& of, const Mix& mix)
    {
        PMidiChannel* midi = midiChannelOf(of);
        VSTChannel* bus = outputNamed(mix.bus);
        ASSERT_TRUE(midi && bus);
        midi->getValueByTag(PMidiChannel::kTagVolume)->editInt(mix.midiVolume);
        midi->getValueByTag(PMidiChannel::kTagMute)->editInt(mix.midiMute);
        bus->getVolumeValue()->editGain(mix.fader);
        bus->getMuteValue()->editInt(mix.mute);
        UpdateHandler::instance(true)->triggerDeferedUpdates();
    }
    // Saves the project to "Song.vpr" in its folder.
    void save(const char* name) { test::saveProjectAs(*project(name), base / name / "Song.vpr", *writer); }
    // Opens the project's file as the application does; the projects open already stay open.
    void open(const char* name) { test::openProject(base / name / "Song.vpr", projects[name]); }
    // The document goes, and with it the project from the list.
    void close(const char* name) { projects.erase(name); }

    void activate(const char* name)
    {
        const uint32_t modifiedBefore = modifiedProjects();
        ASSERT_TRUE(get()->setActiveRoot(root(name)));
        EXPECT_EQ(modifiedProjects(), modifiedBefore) << "the switch to " << name << " changed what counts as modified";
        // The armed channel of the project active before went with its mixer.
        if (channel && !isAudioChannel(channel))
            channel = nullptr;
    }
    // One bit per open project, in name order: whether it counts as modified.
    uint32_t modifiedProjects()
    {
        uint32_t bits = 0;
        int32_t bit = 0;
        for (const auto& [name, document] : projects)
            bits |= uint32_t(document->isModified() ? 1 : 0) << bit++;
        return bits;
    }
    bool isAudioChannel(const VSTChannel* candidate) const
    {
        for (int32_t i = 0; i < mixer->countChannelsOfKind(kChannelAudio); ++i)
            if (mixer->getChannelOfKind(kChannelAudio, i) == candidate)
                return true;
        return false;
    }

    void play()
    {
        transport->start();
        ASSERT_TRUE(transport->waitForCommands());
        ASSERT_TRUE(transport->isPlaying());
    }
    void stopTransport()
    {
        if (transport && transport->isPlaying()) {
            transport->stop();
            transport->waitForCommands();
        }
    }

    // The device track in the project's device folder; null when none.
    static MDeviceTrackEvent* deviceTrackOf(MRoot& root)
    {
        MListNode* tracks = root.getListNode();
        for (int32_t i = 0; i < tracks->countEvents(); ++i) {
            MEvent* folder = tracks->eventAt(i);
            auto* inside = folder && folder->getListNode() && folder->getListNode()->isTypeOf("MListNode", true)
                               ? static_cast<MListNode*>(folder->getListNode())
                               : nullptr;
            MEvent* event = inside && inside->countEvents() > 0 ? inside->eventAt(0) : nullptr;
            if (event && event->isTypeOf("MDeviceTrackEvent", true))
                return static_cast<MDeviceTrackEvent*>(event);
        }
        return nullptr;
    }
    VSTChannel* outputNamed(const char* name) const
    {
        for (int32_t i = 0; i < mixer->countChannelsOfKind(kChannelOutput); ++i) {
            auto* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, i));
            if (utf8(channel->getNameValue()->getString()) == name)
                return channel;
        }
        return nullptr;
    }

    // What the user sees of a project and the mixers while it is active: its tracks by name
    // (the device tracks with their automation lanes), the MIDI channel's volume and mute, and
    // every output bus with fader and mute (the engine's own "Stereo Out" first).
    std::vector<std::string> describe(const char* name)
    {
        std::vector<std::string> rows;
        MRoot* of = root(name);
        describeTracks(of->getListNode(), "", rows);
        if (PMidiChannel* midi = midiChannelOf(*of))
            rows.push_back("midi volume " + std::to_string(midi->getValueByTag(PMidiChannel::kTagVolume)->getInt())
                           + " mute " + std::to_string(midi->getValueByTag(PMidiChannel::kTagMute)->getInt()));
        rows.push_back("audio channels " + std::to_string(mixer->countChannelsOfKind(kChannelAudio)));
        for (int32_t i = 0; i < mixer->countChannelsOfKind(kChannelOutput); ++i) {
            auto* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, i));
            rows.push_back("bus " + utf8(channel->getNameValue()->getString()) + " fader "
                           + std::to_string(channel->getVolumeValue()->getGain()) + " mute "
                           + std::to_string(channel->getMuteValue()->getInt()));
        }
        return rows;
    }
    static void describeTracks(MDataNode* node, const std::string& in, std::vector<std::string>& rows)
    {
        auto* list = node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
        for (int32_t i = 0; list && i < list->countEvents(); ++i) {
            MEvent* event = list->eventAt(i);
            if (!event || !event->isTypeOf("MTrackEvent", true))
                continue;
            auto* track = static_cast<MTrackEvent*>(event);
            std::string row = "track " + in + utf8(track->getName());
            if (event->isTypeOf("MDeviceTrackEvent", true))
                if (MAutomationNode* lanes = static_cast<MDeviceTrackEvent*>(event)->getAutomationNode())
                    for (int32_t n = 0; n < lanes->countEvents(); ++n) {
                        auto* lane = static_cast<MAutomationTrackEvent*>(lanes->eventAt(n));
                        row += " lane " + std::to_string(lane->getParameter());
                        MListNode* points = lane->getListNode();
                        for (int32_t p = 0; p < points->countEvents(); ++p) {
                            auto* point = static_cast<MParamEvent*>(points->eventAt(p));
                            row += " " + std::to_string(point->getStart()) + "=" + std::to_string(point->getValue());
                        }
                    }
            rows.push_back(row);
            describeTracks(event->getListNode(), in + utf8(track->getName()) + "/", rows);
        }
    }
    static std::vector<std::string> expected(const Mix& mix, int32_t audioChannels = 0)
    {
        return {"track " + std::string(mix.track),
                "track Input/Output Channels",
                "track Input/Output Channels/" + std::string(mix.bus) + " lane "
                    + std::to_string(VSTChannel::kVolumeTag) + " 1.000000=" + std::to_string(mix.automated)
                    + " 3.000000=" + std::to_string(2 * mix.automated),
                "midi volume " + std::to_string(mix.midiVolume) + " mute " + std::to_string(mix.midiMute),
                "audio channels " + std::to_string(audioChannels),
                "bus Stereo Out fader 1.000000 mute 0",
                "bus " + std::string(mix.bus) + " fader " + std::to_string(mix.fader) + " mute "
                    + std::to_string(mix.mute)};
    }

    // A take recorded whole on a new armed channel of the active project, which stays armed; its
    // file.
    fs::path recordTake()
    {
        removeTakeChannel();
        EXPECT_TRUE(armChannel());
        return channel ? recordArmedTake() : fs::path();
    }
    void removeTakeChannel()
    {
        if (channel)
            deck->removeChannel(channel);
        channel = nullptr;
    }

    // A channel of the active project frozen into the folder the project names for its freeze;
    // the frozen file.
    fs::path freezeChannel(const char* name)
    {
        fs::path folder;
        EXPECT_NO_FATAL_FAILURE(test::freezeFolderOf(*project(name), folder));
        return folder.empty() ? fs::path() : freezeNewChannel(folder);
    }

    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    std::map<std::string, IPtr<PArrangement>> projects;
};

// Two saved projects open at once: the active one has its own mixer and tracks, with the other's
// nowhere, whichever became active last and while the transport plays; each records its takes
// and freezes into its own folder; the inactive one saved, closed while the other plays, and both
// opened again, each has what it had.
TEST_F(TwoProjectSession, EachOfTwoOpenProjectsKeepsItsMixerTakesAndFreezeFilesThroughSwitchSaveAndReopen)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("A", kMixA));
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("B", kMixB));
    ASSERT_EQ(get()->countRoots(), 0);

    ASSERT_NO_FATAL_FAILURE(open("A"));
    EXPECT_EQ(describe("A"), expected(kMixA)) << "A opened";
    ASSERT_NO_FATAL_FAILURE(open("B"));
    EXPECT_EQ(describe("B"), expected(kMixB)) << "B opened after A";

    ASSERT_NO_FATAL_FAILURE(activate("A"));
    EXPECT_EQ(describe("A"), expected(kMixA)) << "A active again";
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(activate("B"));
    EXPECT_TRUE(transport->isPlaying()) << "the transport plays on in B";
    EXPECT_EQ(describe("B"), expected(kMixB)) << "B made active while A played";
    stopTransport();

    const fs::path takeB = recordTake();
    EXPECT_EQ(takeB.parent_path(), base / "B" / "Audio");
    const fs::path frozenB = freezeChannel("B");
    EXPECT_EQ(frozenB.parent_path(), base / "B" / "Freeze");
    ASSERT_NO_FATAL_FAILURE(setMix(*root("B"), kMixBChanged));
    EXPECT_TRUE(project("B")->isModified());

    ASSERT_NO_FATAL_FAILURE(activate("A"));
    EXPECT_EQ(describe("A"), expected(kMixA)) << "A active again after B recorded";
    const fs::path takeA = recordTake();
    EXPECT_EQ(takeA.parent_path(), base / "A" / "Audio");
    const fs::path frozenA = freezeChannel("A");
    EXPECT_EQ(frozenA.parent_path(), base / "A" / "Freeze");

    // B, inactive, saved with the changes made while it was active, while A plays, and closed.
    EXPECT_TRUE(project("B")->isModified()) << "B's changes are B's while A is active";
    EXPECT_FALSE(project("A")->isModified()) << "B's changes are not A's";
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(save("B"));
    EXPECT_FALSE(project("B")->isModified()) << "B saved";
    close("B");
    EXPECT_TRUE(transport->isPlaying()) << "closing B leaves A playing";
    EXPECT_EQ(MProject::getActiveRoot(), root("A"));
    EXPECT_EQ(describe("A"), expected(kMixA, 1)) << "A, its take's channel armed, after B closed";
    stopTransport();
    ASSERT_NO_FATAL_FAILURE(save("A"));
    close("A");
    ASSERT_EQ(get()->countRoots(), 0);

    ASSERT_NO_FATAL_FAILURE(open("B"));
    EXPECT_EQ(describe("B"), expected(kMixBChanged)) << "B opened again";
    ASSERT_NO_FATAL_FAILURE(open("A"));
    EXPECT_EQ(describe("A"), expected(kMixA)) << "A opened again";
    ASSERT_NO_FATAL_FAILURE(activate("B"));
    EXPECT_EQ(describe("B"), expected(kMixBChanged)) << "B active again after both opened";
    EXPECT_EQ(modifiedProjects(), 0u) << "opening and switching changed nothing";
    for (const fs::path& file : {takeA, takeB, frozenA, frozenB})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

// A take running in one project when the user makes the other one active ends with the switch,
// whole, in the folder of the project it was recorded in; the other project's folder gets none.
TEST_F(TwoProjectSession, ATakeRunningWhenTheOtherProjectBecomesActiveEndsWholeInItsOwnFolder)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("A", kMixA));
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("B", kMixB));
    ASSERT_NO_FATAL_FAILURE(open("A"));
    ASSERT_NO_FATAL_FAILURE(open("B"));
    ASSERT_TRUE(armChannel());
    const fs::path take = channel->getRecordFilePath();
    EXPECT_EQ(take.parent_path(), base / "B" / "Audio");
    ASSERT_TRUE(punchIn());
    runFor(0.3);
    ASSERT_NO_FATAL_FAILURE(activate("A"));
    EXPECT_FALSE(deck->getRecorder()->isRecordingActive());
    EXPECT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(take.string()), 44100));
    EXPECT_TRUE(fs::is_empty(base / "A" / "Audio")) << "A's folder got a take";
}

} // namespace
} // namespace vorn
