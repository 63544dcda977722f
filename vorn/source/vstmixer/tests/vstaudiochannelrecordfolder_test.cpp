// Tests of an audio track's own record folder stored in a project as a relative path, as a user
// meets it: the project opened after another one, or as the first one, whose track's state comes
// back before the engine hears which project is active.
#include "vstmixer/vstchannel.h"

#include "collect/fattributes.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstmixer/tests/takerigtesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;

// The project list, made before the engine so that the engine hears which project becomes the
// active one, and two projects in folders of their own.
struct TwoProjects
{
    TwoProjects()
    {
        fs::remove_all(base);
        for (const char* name : {"first", "second"})
            fs::create_directories(base / name);
        MProject::setInstance(list.get());
        first = projectIn(base / "first");
        second = projectIn(base / "second");
        list->addRoot(first.get());
        list->addRoot(second.get());
    }
    ~TwoProjects()
    {
        for (MRoot* root : {first.get(), second.get()})
            list->removeRoot(root);
        MProject::setInstance(nullptr);
        fs::remove_all(base);
    }
    TwoProjects(const TwoProjects&) = delete;
    TwoProjects& operator=(const TwoProjects&) = delete;

    static IPtr<MRoot> projectIn(const fs::path& folder)
    {
        auto root = IPtr<MRoot>::adopt(new MRoot);
        auto path = IPtr<FNPath>::adopt(new FNPath(ConstString(folder.string().c_str()), kFolder));
        root->setWorkingDirectory(path.get());
        return root;
    }

    fs::path base = fs::temp_directory_path() / ("record-folders-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> first;
    IPtr<MRoot> second;
};

// Gives a track its stored state back while the project activates, as the project's tracks give
// their channels theirs then, before the engine hears that the project is the active one.
struct TrackStateOnActivation : IProjectNotification
{
    void projectActivating(IProject* project) override
    {
        if (project == opened && track && state)
            restored = track->restoreState(*state, VSTChannel::kRestoreProject);
    }

    IProject* opened = nullptr;
    VSTAudioChannel* track = nullptr;
    FAttributes* state = nullptr;
    bool restored = false;
};

class RelativeRecordFolder : public ::testing::Test, protected LateTransport, protected TwoProjects, public TakeRig
{
protected:
    RelativeRecordFolder() : TakeRig(folderOfTest()) { list->addProjectNotification(&restore); }
    ~RelativeRecordFolder() override { list->removeProjectNotification(&restore); }

    void setArmed(VSTAudioChannel& track, bool armed)
    {
        track.getRecordEnableValue()->setInt(armed ? 1 : 0);
        UpdateHandler::instance()->triggerDeferedUpdates();
    }

    TrackStateOnActivation restore;
};

// The entries of the folder, hidden ones too; none for a folder that is not there.
int32_t countEntries(const fs::path& folder)
{
    std::error_code error;
    int32_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// A track whose project stores its record folder as the relative "Audio" records into the Audio
// folder of the project it was opened with, whether another project was open before it or none
// (when the engine has no record folder yet): not into the other project's, nor into a folder the
// relative path names on its own. Saved again, the project keeps the relative folder.
TEST_F(RelativeRecordFolder, ATrackRecordsIntoTheAudioFolderOfTheProjectItWasOpenedWith)
{
    ASSERT_NE(hardware, nullptr);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    stored->setObject("RecordDir", new FNPath(ConstString("Audio"), kFolder), true);
    const struct
    {
        const char* name;
        MRoot* before;
    } cases[] = {
        {"as the first project opened", nullptr},
        {"after another project", first.get()},
    };
    deck->setRecordFolder(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            ASSERT_TRUE(list->setActiveRoot(c.before));
            ASSERT_NE(deck->getRecordFolder(), nullptr);
        } else {
            ASSERT_EQ(deck->getRecordFolder(), nullptr);
        }
        VSTAudioChannel* track = makeChannel();
        ASSERT_NE(track, nullptr);
        restore.opened = second.get();
        restore.track = track;
        restore.state = stored.get();
        restore.restored = false;
        ASSERT_TRUE(list->setActiveRoot(second.get()));
        ASSERT_TRUE(restore.restored);

        setArmed(*track, true);
        ASSERT_TRUE(track->isRecordEnabled());
        EXPECT_EQ(fs::path(track->getRecordFilePath()).parent_path(), base / "second" / "Audio");
        EXPECT_EQ(countEntries(base / "first" / "Audio"), 0) << "the project open before holds the take";

        auto saved = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(track->store(*saved));
        auto folder = IPtr<CmObject>::adopt(saved->getObject("RecordDir", "FNPath"));
        ASSERT_TRUE(folder) << "the project lost the track's folder";
        EXPECT_FALSE(FNFileSystem::instance().isAbsolutePath(static_cast<const FNPath&>(*folder)))
            << "the project stores another folder than the relative one it was opened with";
        setArmed(*track, false);
    }
}

} // namespace
} // namespace vorn
