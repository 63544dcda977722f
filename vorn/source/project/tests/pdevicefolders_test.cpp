// Tests of the project's device folders and device tracks: the folders' tags and names, finding
// them (renamed to the current translation, older markings taken over), the device track made
// on "CreateAutomation" in channel order as one undoable step, and "GetFreezeParams".
#include "project/pdevicefolders.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mfoldertrack.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "midi/mmidievents.h"
#include "project/tests/projectsessiontesting.h"
#include "project/tests/projectsetuptesting.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The text is copied into a std::string while the temporary String is still alive, so a test can
// keep or compare the result without minding what it was made from.
std::string text8(const ConstString& text) { return String(text).text8(); }

// A track that, when told its project activates, asks the project for a device's track as a
// mixer would.
class ActivationProbe : public MMidiTrackEvent
{
public:
    // The probe takes no reference on the project or the device: it holds both as a plain
    // reference and pointer. The caller has to keep them alive for as long as the probe can still
    // be told messages.
    ActivationProbe(PArrangement& project, CmObject* device)
        : MMidiTrackEvent(ConstString("Probe")), project_(project), device_(device)
    {
    }
    // The request is made from inside the message, so the project gets it in the middle of its own
    // activation. The message then goes on to the base class whatever the project answered, so the
    // probe still behaves as a MIDI track.
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("Before Activate")) {
            // Without a root this records false, so a probe has to be given its root before the
            // activation it is meant to watch.
            activating = getRoot() && getRoot()->isActivating();
            FMessage ask("CreateAutomation");
            ask.setObject("DeviceNode", device_, false);
            answer = project_.notify(&ask);
        }
        return MMidiTrackEvent::notify(message);
    }
    bool activating = false;
    // The start value differs from the answers checked here (1, 0 and -1), so a probe that was not
    // told of an activation cannot pass for one that got an answer.
    int64_t answer = -2;

protected:
    // The protected destructor rules out a probe on the stack or a plain delete from outside; its
    // life ends through its reference count.
    ~ActivationProbe() override = default;

private:
    PArrangement& project_;
    CmObject* device_;
};

// The base supplies the project, its root with one track in it and the history helpers. This
// fixture adds a mixer whose channels serve as devices, and each test asks for their tracks
// through the same message a mixer would send.
struct DeviceFolders : test::ProjectSetupTest
{
    // The base ends its part first and the mixer is released after it, so the mixer's channels
    // still exist while the base tears down what it set up.
    void TearDown() override
    {
        test::ProjectSetupTest::TearDown();
        mixer->release();
    }
    // Gives back the project's own answer. In these tests 1 means the track was made, 0 that the
    // project is being activated, and -1 that the device was refused. A null device leaves
    // "DeviceNode" out of the message altogether.
    int64_t createAutomation(CmObject* device)
    {
        FMessage message("CreateAutomation");
        if (device)
            message.setObject("DeviceNode", device, false);
        return project->notify(&message);
    }
    // The device folders among the root's top-level tracks.
    std::vector<MEvent*> folders() const
    {
        // Just the root's own level is walked. The pointers are borrowed from the root's node, so
        // the list shows the state at the call and has to be asked for again after an undo or
        // redo.
        std::vector<MEvent*> found;
        for (int32_t i = 0; i < root->getListNode()->countEvents(); ++i)
            if (isDeviceFolder(root->getListNode()->eventAt(i)))
                found.push_back(root->getListNode()->eventAt(i));
        return found;
    }
    // Gives one entry for each event, in the folder's order, with null for an event that is no
    // device track. Comparing the result with a list of channels therefore checks order, count and
    // the kind of the events at once.
    static std::vector<CmObject*> devicesIn(const MEvent* folder)
    {
        std::vector<CmObject*> devices;
        for (int32_t i = 0; i < folder->getListNode()->countEvents(); ++i) {
            MEvent* event = folder->getListNode()->eventAt(i);
            devices.push_back(event->isTypeOf("MDeviceTrackEvent", true)
                                  ? static_cast<MDeviceTrackEvent*>(event)->getDevice()
                                  : nullptr);
        }
        return devices;
    }

    // The fixture owns the reference that comes with new, and TearDown gives it back. A test that
    // hands the mixer to a studio has to add a reference for the studio first.
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(DeviceFolders, EveryDeviceKindWithAFolderHasItsTagAndName)
{
    struct Case
    {
        int32_t kind;
        uint32_t tag;
        const char* name;
    };
    // Kinds 4 and 5 share one tag and name, so a tag does not lead back to a single kind.
    const Case cases[] = {
        {1, 0x46417247, "Group Tracks"},       {2, 0x46416645, "Effect Automation"},
        {3, 0x4641734D, "Input/Output Channels"}, {4, 0x46416E49, "VST Instruments"},
        {5, 0x46416E49, "VST Instruments"},    {6, 0x46417752, "ReWire Channels"},
        {7, 0x46417846, "FX Channels"},        {8, 0x4641444D, "MIDI Device Automation"},
    };
    for (const Case& c : cases) {
        uint32_t tag = 0;
        String name;
        ASSERT_TRUE(getDeviceFolderInfo(c.kind, tag, name)) << c.kind;
        EXPECT_EQ(tag, c.tag) << c.kind;
        EXPECT_EQ(std::string(name.text8()), c.name);
    }
    // The kinds just outside the range 1 to 8, and a negative one, are refused. The tag starts at
    // 7 and the name at "kept" to show that a refusal clears the tag to 0 but leaves the name as
    // it was.
    for (int32_t kind : {0, 9, -1}) {
        uint32_t tag = 7;
        String name("kept");
        EXPECT_FALSE(getDeviceFolderInfo(kind, tag, name));
        EXPECT_EQ(tag, 0u);
        EXPECT_EQ(std::string(name.text8()), "kept");
    }
    // Both keys are compared by value. A folder is recognised by the first and carries its fixed
    // height under the second, so a changed key would miss the folders marked with the old one.
    EXPECT_EQ(kDeviceFolderAttribute, 0x46766544u);
    EXPECT_EQ(kFixedHeightAttribute, 0x48786946u);
}

TEST_F(DeviceFolders, AFolderIsMadeAtTheEndOutsideTheHistoryAndFoundAgainUnderItsCurrentName)
{
    // Looking for a folder does not make one, and a kind without a folder gets none even when one
    // is asked for.
    EXPECT_EQ(project->findDeviceFolder(1), nullptr);
    EXPECT_EQ(project->createDeviceFolder(0, nullptr), nullptr);
    MFolderTrack* folder = project->createDeviceFolder(1, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(recordedNothing());
    // The fixture's track is the root's first event, so the folder, added at the end, stands at
    // index 1.
    ASSERT_EQ(root->getListNode()->countEvents(), 2);
    EXPECT_EQ(root->getListNode()->eventAt(1), folder);
    EXPECT_EQ(text8(folder->getName()), "Group Tracks");
    int64_t height = 0;
    ASSERT_TRUE(folder->getIntAttribute(kFixedHeightAttribute, height));
    EXPECT_EQ(height, 20);
    EXPECT_TRUE(isDeviceFolder(folder));
    EXPECT_FALSE(isDeviceFolder(track));

    // A name from another interface language follows the current one at the next look-up.
    folder->setName(ConstString("Gruppenspuren"));
    // The folder is found although its name no longer matches, so its marking decides and not its
    // name. The same call writes the current name back.
    EXPECT_EQ(project->findDeviceFolder(1), folder);
    EXPECT_EQ(text8(folder->getName()), "Group Tracks");
    // The group folder is the one folder there is, and it is not answered for another kind.
    EXPECT_EQ(project->findDeviceFolder(7), nullptr);
}

TEST_F(DeviceFolders, AFolderMarkedByAnEarlierVersionIsMarkedAnewAndReused)
{
    auto* old = new MFolderTrack(root, ConstString("Group Tracks"));
    const uint32_t groupTag = 0x46417247;
    // The older marking uses the tag itself as the attribute's key, with the value 1. The current
    // one keeps the tag as the value under kDeviceFolderAttribute.
    old->setIntAttribute(groupTag, 1);
    root->getListNode()->addEvent(old);
    // isDeviceFolder knows the current marking alone, so an older folder counts as a device folder
    // once a look-up has taken it over.
    EXPECT_FALSE(isDeviceFolder(old));
    EXPECT_EQ(project->findDeviceFolder(1), old);
    int64_t tag = 0;
    ASSERT_TRUE(old->getIntAttribute(kDeviceFolderAttribute, tag));
    EXPECT_EQ(tag, int64_t(groupTag));
    EXPECT_FALSE(old->hasAttribute(groupTag));
    // Asking for the folder's node, which could make a folder, answers the one taken over; the
    // count below shows that no second one appeared.
    EXPECT_EQ(project->getDeviceFolderNode(1, nullptr), old->getListNode());
    EXPECT_EQ(folders().size(), 1u);
}

TEST_F(DeviceFolders, GroupChannelsGetTheirTracksInTheirFolderInChannelOrderOneUndoStepEach)
{
    // The three channels are made first and their tracks asked for in the order 2, 0, 1, so the
    // order of the tracks can be told apart from the order of the requests.
    VSTChannel* groups[] = {mixer->createChannel(nullptr, kChannelGroup), mixer->createChannel(nullptr, kChannelGroup),
                            mixer->createChannel(nullptr, kChannelGroup)};
    for (VSTChannel* group : groups)
        ASSERT_NE(group, nullptr);
    groups[2]->setChannelName("Drums");
    ASSERT_EQ(createAutomation(groups[2]), 1);
    EXPECT_EQ(undoTitle(), "Add Track");
    ASSERT_EQ(folders().size(), 1u);
    MEvent* folder = folders()[0];
    EXPECT_EQ(text8(folder->getName()), "Group Tracks");
    ASSERT_EQ(devicesIn(folder).size(), 1u);
    EXPECT_EQ(text8(folder->getListNode()->eventAt(0)->getName()), "Drums");
    // Kept to compare with the history's top later: once the two following tracks are undone, this
    // very action has to be the next one to undo.
    GAction* first = undoAction();

    ASSERT_EQ(createAutomation(groups[0]), 1);
    ASSERT_EQ(createAutomation(groups[1]), 1);
    EXPECT_EQ(folders().size(), 1u) << "the folder is reused";
    // The tracks for channels 0 and 1 were made after the one for channel 2 but stand before it: a
    // new track is put in by its channel's place in the mixer, not at the folder's end.
    EXPECT_EQ(devicesIn(folder), (std::vector<CmObject*>{groups[0], groups[1], groups[2]}));

    // The last step made the track of channel 1, so undoing it takes that one out of the middle
    // and leaves 0 and 2 in place.
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(devicesIn(folder), (std::vector<CmObject*>{groups[0], groups[2]}));
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(undoAction(), first);
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_TRUE(folders().empty()) << "the folder came with the first track's step";
    EXPECT_TRUE(recordedNothing());
    ASSERT_TRUE(root->getActionProcessor()->redo());
    // The folder is fetched anew after the redo instead of going through the pointer taken before
    // it was undone.
    ASSERT_EQ(folders().size(), 1u);
    ASSERT_EQ(folders()[0]->getListNode()->countEvents(), 1);
    EXPECT_EQ(text8(folders()[0]->getListNode()->eventAt(0)->getName()), "Drums");
}

TEST_F(DeviceFolders, ADeviceTrackTakenOutAndPutBackThroughTheHistoryHasItsDeviceAgain)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // The studio gets a reference of its own here, because TearDown gives back the one the fixture
    // holds.
    mixer->addRef();
    ASSERT_TRUE(studio->addDevice(mixer, 0));
    VSTChannel* groups[] = {mixer->createChannel(nullptr, kChannelGroup), mixer->createChannel(nullptr, kChannelGroup)};
    ASSERT_NE(groups[0], nullptr);
    ASSERT_NE(groups[1], nullptr);
    ASSERT_EQ(createAutomation(groups[1]), 1);
    ASSERT_EQ(folders().size(), 1u);
    MEvent* folder = folders()[0];
    ASSERT_EQ(devicesIn(folder), std::vector<CmObject*>{groups[1]});
    // This reference keeps the track alive while it is out of the folder, so that the same object
    // can be examined after it has been put back.
    IPtr<MEvent> added(folder->getListNode()->eventAt(0));
    GActionProcessor* history = root->getActionProcessor();

    // Undo and redo of "Add Track".
    ASSERT_TRUE(history->undo());
    EXPECT_TRUE(folders().empty());
    ASSERT_TRUE(history->redo());
    ASSERT_EQ(folders().size(), 1u);
    folder = folders()[0];
    EXPECT_EQ(devicesIn(folder), std::vector<CmObject*>{groups[1]});

    // Undo and redo of a removal.
    auto* remove = new MRemoveTrackCommand(added.get(), folder->getListNode());
    ASSERT_TRUE(remove->executeAsAction(u"Remove Track", root));
    // The test gives back its own reference to the command. The undo and redo below still work, so
    // the history keeps what it needs.
    remove->release();
    // Removing the track leaves the now empty folder in place: making the folder belonged to the
    // step that added the track, not to this one.
    EXPECT_TRUE(devicesIn(folder).empty());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(devicesIn(folder), std::vector<CmObject*>{groups[1]});
    ASSERT_TRUE(history->redo());
    EXPECT_TRUE(devicesIn(folder).empty());
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(devicesIn(folder), std::vector<CmObject*>{groups[1]});
    // After two rounds through the history the original track object has to be connected again and
    // know its device, not merely be listed in the folder.
    auto* track = static_cast<MDeviceTrackEvent*>(added.get());
    EXPECT_TRUE(track->getTrack()->isConnected());
    EXPECT_EQ(track->getDevice(), groups[1]);
}

TEST_F(DeviceFolders, NoDeviceTrackIsMadeWhileTheProjectIsBeingActivated)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    // The root's node takes over the probe's reference.
    auto* probe = new ActivationProbe(*project, group);
    root->getListNode()->addEvent(probe);
    // The probe reads the activation state through its root and would record false without one.
    probe->setRoot(root);
    // Another project is made active first, so that activating the fixture's root afterwards is a
    // real change and sends the message the probe waits for.
    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    ASSERT_TRUE(projects.get()->setActiveRoot(root));
    EXPECT_TRUE(probe->activating);
    // The answer is 0 and not the -1 of a refused device: the channel would be accepted at another
    // time, as the same request shows once the activation is over.
    EXPECT_EQ(probe->answer, 0);
    EXPECT_TRUE(folders().empty());
    // The two events are the fixture's track and the probe; a folder would have made a third.
    EXPECT_EQ(root->getListNode()->countEvents(), 2);
    EXPECT_TRUE(recordedNothing());

    EXPECT_FALSE(root->isActivating());
    ASSERT_EQ(createAutomation(group), 1);
    EXPECT_EQ(folders().size(), 1u);
}

TEST_F(DeviceFolders, AnInstrumentsTrackAndItsFolderAreMadeOutsideTheHistory)
{
    VSTChannel* synth = mixer->createChannel(nullptr, kChannelSynth);
    ASSERT_NE(synth, nullptr);
    ASSERT_EQ(MDeviceTrackEvent::classifyDevice(synth), MDeviceTrackEvent::kInstrumentChannel);
    ASSERT_EQ(createAutomation(synth), 1);
    // Unlike a group channel's, the track and folder of an instrument channel leave no step to
    // undo, even though the request is the same message with the same answer.
    EXPECT_TRUE(recordedNothing());
    ASSERT_EQ(folders().size(), 1u);
    EXPECT_EQ(text8(folders()[0]->getName()), "VST Instruments");
    EXPECT_EQ(devicesIn(folders()[0]), (std::vector<CmObject*>{synth}));
}

TEST_F(DeviceFolders, OutputChannelsGoToTheInputOutputFolderAndUnknownDevicesAreRefused)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    FNode* output = mixer->getChannelOfKind(kChannelOutput, 0);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(createAutomation(output), 1);
    ASSERT_EQ(folders().size(), 1u);
    EXPECT_EQ(text8(folders()[0]->getName()), "Input/Output Channels");
    EXPECT_EQ(devicesIn(folders()[0]), (std::vector<CmObject*>{output}));

    // A plain device node belongs to no kind with a folder. It, a request without a device and a
    // track passed as the device are each refused with -1, and the folder count afterwards shows
    // that none of them left a folder behind.
    IPtr<PDeviceNode> plain = IPtr<PDeviceNode>::adopt(new PDeviceNode("Plain"));
    EXPECT_EQ(createAutomation(plain.get()), -1);
    EXPECT_EQ(createAutomation(nullptr), -1);
    EXPECT_EQ(createAutomation(track), -1) << "not a device node";
    EXPECT_EQ(folders().size(), 1u);
}

TEST_F(DeviceFolders, FreezeParamsAnswerWhereTheProjectPlaysIntoTheDevice)
{
    // The request fails as long as the root has no working directory, because there is no folder
    // to answer as "Path".
    FMessage noFolder("GetFreezeParams");
    EXPECT_EQ(project->notify(&noFolder), -1) << "no project folder";
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(ConstString("/projects/Freeze"), kFolder));
    root->setWorkingDirectory(folder.get());

    MMidiNote* first = addNote(1920.0);
    MMidiNote* last = addNote(7680.0);
    FMessage whole("GetFreezeParams");
    ASSERT_EQ(project->notify(&whole), 1);
    // Without a device the answer covers the whole project: it ends where the content ends, past
    // the start of the last note, while "MaxEnd" gives the project's full length.
    EXPECT_NEAR(whole.getFloat("End"), root->getContentEnd(), 1e-9);
    EXPECT_GT(whole.getFloat("End"), absoluteStart(last));
    EXPECT_EQ(whole.getObject("Path"), folder.get());
    EXPECT_EQ(whole.getFloat("MaxEnd"), root->getLength());

    IPtr<PDeviceNode> synth = IPtr<PDeviceNode>::adopt(new PDeviceNode("Synth"));
    FMessage silent("GetFreezeParams");
    silent.setObject("Device", synth.get(), false);
    EXPECT_EQ(project->notify(&silent), -1) << "no track plays into it";

    // Once the track plays into the device, the answer narrows to that track's notes: it starts at
    // the first note and ends at the end of the last.
    track->getTrack()->setOutput(synth.get());
    FMessage played("GetFreezeParams");
    played.setObject("Device", synth.get(), false);
    ASSERT_EQ(project->notify(&played), 1);
    EXPECT_NEAR(played.getFloat("Start"), absoluteStart(first), 1e-9);
    const MContext ctx(MContext(root), track);
    EXPECT_NEAR(played.getFloat("End"), ctx.getAbsoluteEnd(last), 1e-9);
    EXPECT_EQ(played.getObject("Path"), folder.get());
    // The output is taken away while the device still lives, so the track does not go on naming a
    // device this test is about to let go.
    track->getTrack()->setOutput(nullptr);
}


// A project answers the folder its file lies in, as the freeze's folder and as the working folder
// its outside face gives: the project copied or moved with its folder, its original still there
// or gone. Without a file, or with a file whose folder is gone, it answers the working directory.
TEST_F(DeviceFolders, FreezeParamsAndTheProjectsFaceAnswerTheFolderOfTheProjectFile)
{
    const std::string original = ::testing::TempDir() + "devicefolders_original";
    const std::string copy = ::testing::TempDir() + "devicefolders_copy";
    for (const std::string& folder : {original, copy})
        std::filesystem::create_directories(folder);
    struct Case
    {
        const char* name;
        std::string workingDirectory;
        std::string file;
        std::string answer;
    } cases[] = {
        {"moved", "/projects/gone away", copy + "/Song.vpr", copy},
        {"copied", original, copy + "/Song.vpr", copy},
        {"in place", original, original + "/Song.vpr", original},
        {"never saved", original, "", original},
        {"file's folder gone", original, "/projects/elsewhere/Song.vpr", original},
        {"both gone", "/projects/gone away", "/projects/elsewhere/Song.vpr", "/projects/gone away"},
    };
    // One project runs through the cases in turn. Each case sets both the working directory and
    // the path, so nothing is left over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setWorkingDirectory(IPtr<FNPath>::adopt(new FNPath(String().assignUtf8(c.workingDirectory.c_str()), kFolder)));
        // An empty file name stands for a project that was never saved and sets no path. The
        // temporary IPtr lives to the end of the statement, so the pointer is valid during the
        // call.
        project->setPath(c.file.empty() ? nullptr
                                        : IPtr<FNPath>::adopt(new FNPath(String().assignUtf8(c.file.c_str()), kFile)).get());
        std::filesystem::path freezeFolder;
        // A failed assertion inside the helper returns from the helper alone; this wrapper ends
        // the test as well, before an empty folder is compared.
        ASSERT_NO_FATAL_FAILURE(test::freezeFolderOf(*project, freezeFolder));
        EXPECT_EQ(freezeFolder, std::filesystem::path(c.answer)) << "the freeze's folder";
        // The face is turned into a path and then into native text, so both answers are compared
        // as file system paths and not by how they are written.
        auto face = IPtr<FNPath>::adopt(FNPath::fromPathOrUrl(static_cast<IProject*>(root)->getWorkingDirectoryPath()));
        ASSERT_TRUE(face);
        char native[FNFileSystem::kNativeTextSize];
        ASSERT_TRUE(FNFileSystem::getNativeText(*face, native));
        EXPECT_EQ(std::filesystem::path(native), std::filesystem::path(c.answer)) << "the face's working folder";
    }
    for (const std::string& folder : {original, copy})
        std::filesystem::remove_all(folder);
}

// A caller may keep the face of the project's folder it was given: asking again while the folder
// stays the same answers that face, not a new one that frees it; a folder that changed, by case
// too, answers a face of its own.
TEST_F(DeviceFolders, TheProjectsFaceKeepsAnsweringTheSameFolderWhileTheFolderStays)
{
    const std::string lower = ::testing::TempDir() + "devicefolders_face";
    const std::string upper = ::testing::TempDir() + "DEVICEFOLDERS_FACE";
    for (const std::string& folder : {lower, upper})
        std::filesystem::create_directories(folder);
    const auto saveInto = [this](const std::string& folder) {
        project->setPath(IPtr<FNPath>::adopt(new FNPath(String().assignUtf8((folder + "/Song.vpr").c_str()), kFile)).get());
    };
    const auto folderOf = [](IPath* face) {
        auto path = IPtr<FNPath>::adopt(FNPath::fromPathOrUrl(face));
        char native[FNFileSystem::kNativeTextSize];
        // A path that cannot be turned into native text gives an empty path, which equals neither
        // folder, and the buffer is not read in that case.
        return path && FNFileSystem::getNativeText(*path, native) ? std::filesystem::path(native) : std::filesystem::path();
    };
    auto* face = static_cast<IProject*>(root);
    saveInto(lower);
    // The face is taken as a plain pointer without a reference, which is why asking again must not
    // replace it while the folder is the same.
    IPath* kept = face->getWorkingDirectoryPath();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(face->getWorkingDirectoryPath(), kept) << "the same folder answers the face a caller kept";
    EXPECT_EQ(folderOf(kept), std::filesystem::path(lower)) << "the kept face still names its folder";
    // The first face is not looked at again after this: the rule that it stays ends when the
    // folder changes.
    saveInto(upper);
    IPath* moved = face->getWorkingDirectoryPath();
    EXPECT_EQ(folderOf(moved), std::filesystem::path(upper)) << "a folder differing in case is another folder";
    for (const std::string& folder : {lower, upper})
        std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vorn
