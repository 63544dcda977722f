// Tests of two projects open at once through the program's own File commands: the project opened
// again comes forward with its own mixer and takes' folder, while the transport plays, and the
// one left when the active project is closed takes over with its own.
#include "sessiontesting.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "engine/mroot.h"
#include "gui/values/ustringvalue.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "project/tests/projectsessiontesting.h"
#include "project/tests/projecttesting.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

using test::kMixA;
using test::kMixB;
using test::midiChannelOf;
using test::Mix;
using testing::text;

class TwoProjectProgramSession : public testing::SessionTest
{
protected:
    TwoProjectProgramSession() { EXPECT_TRUE(engine->activate()); }
    ~TwoProjectProgramSession() override
    {
        if (TGTransport* transport = TGTransport::instance(); transport && transport->isPlaying()) {
            transport->stop();
            transport->waitForCommands();
        }
        while (active() && run("Close") == 1) {
        }
        engine->deactivate();
    }

    static VSTMixerDevice* mixer() { return VSTMixerDevice::getMixerDevice(); }

    // A new project in the folder of its name with the mix (its automation left out), saved there
    // as "Song.vpr" and closed.
    void makeSavedProject(const char* name, const Mix& mix)
    {
        std::filesystem::create_directories(temp_.native(name));
        IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
        ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
        MRoot* root = active()->getRoot();
        root->setWorkingDirectory(temp_.path(name, kFolder));
        ASSERT_TRUE(test::addTrack(root, mix.track));
        PMidiChannel* midi = midiChannelOf(*root);
        ASSERT_NE(midi, nullptr);
        midi->getValueByTag(PMidiChannel::kTagVolume)->editInt(mix.midiVolume);
        midi->getValueByTag(PMidiChannel::kTagMute)->editInt(mix.midiMute);
        ASSERT_NE(mixer()->addOutputBusOfType(mix.bus, ASpeakerArrangement::kStereo, false), nullptr);
        VSTChannel* bus = outputNamed(mix.bus);
        ASSERT_NE(bus, nullptr);
        bus->getVolumeValue()->editGain(mix.fader);
        bus->getMuteValue()->editInt(mix.mute);
        ASSERT_EQ(runWithFile("Save As", std::string(name) + "/Song.vpr"), 1);
        ASSERT_EQ(run("Close"), 1);
    }
    int32_t open(const char* name) { return runWithFile("Open", std::string(name) + "/Song.vpr"); }

    static VSTChannel* outputNamed(const char* name)
    {
        for (int32_t i = 0; i < mixer()->countChannelsOfKind(kChannelOutput); ++i) {
            auto* channel = static_cast<VSTChannel*>(mixer()->getChannelOfKind(kChannelOutput, i));
            if (text(channel->getNameValue()->getString()) == name)
                return channel;
        }
        return nullptr;
    }

    // What the user sees of the active project: its file's folder, its tracks by name, the MIDI
    // channel's volume and mute, every output bus with fader and mute (the engine's own "Stereo Out"
// first), and the folder the engine
    // records the next takes into.
    std::vector<std::string> describeActive()
    {
        PArrangement* project = active();
        if (!project)
            return {"no active project"};
        std::vector<std::string> rows;
        char native[FNFileSystem::kNativeTextSize];
        FPath* file = project->getPath();
        rows.push_back(std::string("file ")
                       + (file && file->isTypeOf("FNPath") && FNFileSystem::getNativeText(*static_cast<FNPath*>(file), native)
                              ? std::filesystem::path(native).parent_path().filename().string()
                              : "none"));
        MListNode* tracks = project->getRoot()->getListNode();
        for (int32_t i = 0; i < tracks->countEvents(); ++i)
            if (MEvent* event = tracks->eventAt(i); event && event->isTypeOf("MTrackEvent", true))
                rows.push_back("track " + text(static_cast<MTrackEvent*>(event)->getName()));
        if (PMidiChannel* midi = midiChannelOf(*project->getRoot()))
            rows.push_back("midi volume " + std::to_string(midi->getValueByTag(PMidiChannel::kTagVolume)->getInt())
                           + " mute " + std::to_string(midi->getValueByTag(PMidiChannel::kTagMute)->getInt()));
        for (int32_t i = 0; i < mixer()->countChannelsOfKind(kChannelOutput); ++i) {
            auto* channel = static_cast<VSTChannel*>(mixer()->getChannelOfKind(kChannelOutput, i));
            rows.push_back("bus " + text(channel->getNameValue()->getString()) + " fader "
                           + std::to_string(channel->getVolumeValue()->getGain()) + " mute "
                           + std::to_string(channel->getMuteValue()->getInt()));
        }
        FNPath* folder = engine->getRecordFolder();
        rows.push_back("takes into "
                       + (folder && FNFileSystem::getNativeText(*folder, native)
                              ? std::filesystem::path(native).lexically_relative(temp_.native("")).string()
                              : "nothing"));
        return rows;
    }
    static std::vector<std::string> expected(const char* name, const Mix& mix)
    {
        return {std::string("file ") + name,
                "track " + std::string(mix.track),
                "midi volume " + std::to_string(mix.midiVolume) + " mute " + std::to_string(mix.midiMute),
                "bus Stereo Out fader 1.000000 mute 0",
                "bus " + std::string(mix.bus) + " fader " + std::to_string(mix.fader) + " mute "
                    + std::to_string(mix.mute),
                std::string("takes into ") + name + "/Audio"};
    }

    IPtr<VstDeck> engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
};

// Two saved projects opened one after the other: opening the first again brings it forward with
// its own mixer and takes' folder while the transport plays on; saving and closing the active one
// leaves the other active with its own; both opened again have what they had.
TEST_F(TwoProjectProgramSession, TheProjectBroughtForwardOrLeftActiveHasItsOwnMixerAndTakesFolder)
{
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("A", kMixA));
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("B", kMixB));
    ASSERT_EQ(active(), nullptr);

    ASSERT_EQ(open("A"), 1);
    EXPECT_EQ(describeActive(), expected("A", kMixA)) << "A opened";
    ASSERT_EQ(open("B"), 1);
    EXPECT_EQ(describeActive(), expected("B", kMixB)) << "B opened after A";
    ASSERT_EQ(open("A"), 1);
    EXPECT_EQ(describeActive(), expected("A", kMixA)) << "A brought forward";
    EXPECT_EQ(MProject::getInstance()->countRoots(), 2);

    TGTransport* transport = TGTransport::instance();
    ASSERT_NE(transport, nullptr);
    transport->start();
    ASSERT_TRUE(transport->waitForCommands());
    ASSERT_EQ(open("B"), 1);
    EXPECT_TRUE(transport->isPlaying()) << "the transport plays on in B";
    EXPECT_EQ(describeActive(), expected("B", kMixB)) << "B brought forward while A played";
    transport->stop();
    ASSERT_TRUE(transport->waitForCommands());

    ASSERT_EQ(run("Save"), 1);
    ASSERT_EQ(run("Close"), 1);
    EXPECT_EQ(describeActive(), expected("A", kMixA)) << "A left active when B closed";
    ASSERT_EQ(run("Save"), 1);
    ASSERT_EQ(run("Close"), 1);
    ASSERT_EQ(active(), nullptr);

    ASSERT_EQ(open("B"), 1);
    ASSERT_EQ(open("A"), 1);
    EXPECT_EQ(describeActive(), expected("A", kMixA)) << "A opened again after B";
    ASSERT_EQ(open("B"), 1);
    EXPECT_EQ(describeActive(), expected("B", kMixB)) << "B brought forward after both opened again";
}

} // namespace
} // namespace vorn
