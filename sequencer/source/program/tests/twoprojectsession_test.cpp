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
#include "project/pprojectfile.h"
#include "project/tests/projecttesting.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The tracks of the project in the file, by name; "unreadable" when it cannot be read as a project.
std::vector<std::string> tracksInFile(const std::filesystem::path& file)
{
    IPtr<FNPath> path = test::nativePath(file, kFile);
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path.get(), kStreamRead, nullptr);
    if (!stream)
        return {"unreadable"};
    PProjectFileContents contents;
    String error;
    const bool read = PProjectFile::read(*stream, ConstString("Vorn"), contents, error);
    files.closeStream(stream);
    if (!read)
        return {"unreadable"};
    std::vector<std::string> names;
    MListNode* tracks = contents.document->getRoot()->getListNode();
    for (int32_t i = 0; i < tracks->countEvents(); ++i)
        if (MEvent* event = tracks->eventAt(i); event && event->isTypeOf("MTrackEvent", true))
            names.push_back(text(static_cast<MTrackEvent*>(event)->getName()));
    return names;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two saved projects open and changed, the active one playing, and the user quits: the one not
// playing is asked first while the other plays on, the one playing once it stopped; the project
// saved has its change in its file, the one not saved keeps its file as it was, and no file is
// left half-written beside either.
TEST_F(TwoProjectProgramSession, QuitWithTwoChangedProjectsSavesTheOneAskedToAndLeavesTheOthersFileAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("A", kMixA));
    ASSERT_NO_FATAL_FAILURE(makeSavedProject("B", kMixB));
    const std::string fileB = temp_.read("B/Song.vpr");
    ASSERT_EQ(open("A"), 1);
    ASSERT_TRUE(test::addTrack(active()->getRoot(), "More A"));
    ASSERT_EQ(open("B"), 1);
    ASSERT_TRUE(test::addTrack(active()->getRoot(), "More B"));
    PArrangement* playing = active();
    ASSERT_EQ(MProject::getInstance()->countRoots(), 2);
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_TRUE(static_cast<PArrangement*>(MProject::getInstance()->getRoot(i)->getDocument())->isModified());
    TGTransport* transport = TGTransport::instance();
    ASSERT_NE(transport, nullptr);
    ASSERT_TRUE(transport->start());
    ASSERT_TRUE(transport->waitForCommands());

    std::vector<std::string> asked;
    std::vector<bool> playingWhenAsked;
    auto answerWith = [&](uint8_t virtualKey, char32_t character) {
        then([&, virtualKey, character] {
            playingWhenAsked.push_back(transport->isPlaying());
            asked.push_back(testing::answerAlertWith(display(), virtualKey, character));
        });
    };
    answerWith(dialogtest::key::kReturn, 0);
    answerWith('D', U'd');
    FMessage quit("Quit");
    EXPECT_EQ(application->notify(&quit), 1);
    EXPECT_TRUE(controller_->isQuitting());
    EXPECT_EQ(asked, (std::vector<std::string>{"Do you want to save the project \"Song.vpr\"?",
                                               "Do you want to save the project \"Song.vpr\"?"}));
    EXPECT_EQ(playingWhenAsked, (std::vector<bool>{true, false})) << "B played on while A was asked";
    EXPECT_EQ(tracksInFile(temp_.native("A/Song.vpr")), (std::vector<std::string>{kMixA.track, "More A"}));
    EXPECT_EQ(temp_.read("B/Song.vpr"), fileB) << "the project not saved";
    EXPECT_EQ(entriesOf(temp_.native("A")), (std::vector<std::string>{"Audio", "Song.vpr"}));
    EXPECT_EQ(entriesOf(temp_.native("B")), (std::vector<std::string>{"Audio", "Song.vpr"}));
    // Not saved at the user's word: the fixture closes it without asking again.
    playing->resetModified();
}

} // namespace
} // namespace vorn
