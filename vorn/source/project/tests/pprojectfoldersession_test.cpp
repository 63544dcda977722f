// Tests of the project's folder as a user meets it, with the engine over the null device: a
// project copied with its folder and opened while the original is still there, or saved into
// another folder, records its takes and writes its freeze files into the folder its file is in,
// and leaves the original's folder as it was.
#include "project/parrange.h"

#include "project/pappversion.h"
#include "project/pprojectfile.h"
#include "project/tests/projectenginesessiontesting.h"
#include "project/tests/projectsessiontesting.h"
#include "project/tests/projecttesting.h"
#include "storage/fnpath.h"
#include "vstmixer/tests/takerigtesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;
using test::nativePath;

// Every entry below the folder with its size (0 for a folder): what a user sees of it. The hidden
// files in which armed tracks prepare their takes are left out.
std::map<fs::path, uintmax_t> contentsOf(const fs::path& folder)
{
    std::map<fs::path, uintmax_t> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().front() != '.')
            entries[entry.path()] = entry.is_regular_file() ? entry.file_size() : 0;
    return entries;
}

class ProjectFolderSession : public test::ProjectEngineSession
{
protected:
    ProjectFolderSession() : ProjectEngineSession("project-folders-") {}
    ~ProjectFolderSession() override { close(); }

    // A new project made in the folder, active, and saved there as "Song.vpr"; it stays open.
    void makeSavedProject(const fs::path& folder)
    {
        project = IPtr<PArrangement>::adopt(new PArrangement(nativePath(folder, kFolder).get()));
        ASSERT_TRUE(get()->setActiveRoot(project->getRoot()));
        ASSERT_NO_FATAL_FAILURE(saveAs(folder / "Song.vpr"));
    }
    // Saves the project as the application's Save As does: the document takes the path, then is
    // written to it through a stream that replaces the file only when written whole.
    void saveAs(const fs::path& file) { test::saveProjectAs(*project, file, *writer); }
    // Opens the file as the application does: read, given its path, made the active project.
    void open(const fs::path& file)
    {
        close();
        test::openProject(file, project);
    }
    // A saved project's folder "Song" copied to "Copy", what "Song" holds noted in original, and
    // the copy opened while "Song" is still there.
    void openCopy()
    {
        ASSERT_NO_FATAL_FAILURE(makeSavedProject(base / "Song"));
        close();
        fs::copy(base / "Song", base / "Copy", fs::copy_options::recursive);
        original = contentsOf(base / "Song");
        ASSERT_NO_FATAL_FAILURE(open(base / "Copy" / "Song.vpr"));
    }
    void close()
    {
        if (!project)
            return;
        get()->setActiveRoot(nullptr);
        project = nullptr;
    }

    // The folder the armed track's next take is prepared in.
    fs::path nextTakeFolder() const { return fs::path(channel->getRecordFilePath()).parent_path(); }

    IPtr<PArrangement> project;
    std::map<fs::path, uintmax_t> original;
};

// The user copies a saved project's folder and opens the copy while the original is still where
// it was: the copy's takes go into the Audio folder beside the copy's file, and nothing of the
// original's folder changes.
TEST_F(ProjectFolderSession, ACopiedProjectRecordsIntoItsOwnAudioFolderAndLeavesTheOriginalAsItWas)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(openCopy());
    ASSERT_TRUE(armChannel());
    EXPECT_EQ(nextTakeFolder(), base / "Copy" / "Audio");
    const fs::path take = recordArmedTake();
    EXPECT_EQ(take.parent_path(), base / "Copy" / "Audio");
    EXPECT_TRUE(fs::exists(take));
    EXPECT_EQ(contentsOf(base / "Song"), original) << "the original's folder changed";
}

// Save As into a new folder: the next take goes into the Audio folder there, as it does when
// the project is opened from there again; the folder it was saved in before keeps what it had.
// A Save As that fails leaves the next take where it was going.
TEST_F(ProjectFolderSession, AProjectSavedIntoANewFolderRecordsThereThenAndWhenOpenedFromThere)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSavedProject(base / "Song"));
    ASSERT_TRUE(armChannel());
    ASSERT_EQ(nextTakeFolder(), base / "Song" / "Audio");
    fs::create_directories(base / "Other");
    // A Save As that fails gives the document its file back, and with it the takes' folder.
    IPtr<FPath> previous(project->getPath());
    project->setPath(nativePath(base / "Other" / "Song.vpr", kFile).get());
    project->setPath(previous.get());
    EXPECT_EQ(nextTakeFolder(), base / "Song" / "Audio") << "after a Save As that failed";
    ASSERT_NO_FATAL_FAILURE(saveAs(base / "Other" / "Song.vpr"));
    const auto before = contentsOf(base / "Song");

    EXPECT_EQ(nextTakeFolder(), base / "Other" / "Audio") << "after Save As";
    EXPECT_EQ(recordArmedTake().parent_path(), base / "Other" / "Audio") << "after Save As";
    ASSERT_NO_FATAL_FAILURE(open(base / "Other" / "Song.vpr"));
    EXPECT_EQ(nextTakeFolder(), base / "Other" / "Audio") << "opened from the new folder";
    EXPECT_EQ(recordArmedTake().parent_path(), base / "Other" / "Audio") << "opened from the new folder";
    EXPECT_EQ(contentsOf(base / "Song"), before) << "the folder saved in before changed";
}

// A Save As that fails gives the document its file back: the Audio folder its new path made for
// the next takes in the folder it failed to save into goes again, while an Audio folder the user
// had there stays. A folder the project was saved into keeps its Audio folder when the project is
// saved elsewhere later.
TEST_F(ProjectFolderSession, ASaveAsThatFailsLeavesNoAudioFolderInTheFolderItFailedToSaveInto)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(makeSavedProject(base / "Song"));
    ASSERT_TRUE(armChannel());
    fs::create_directories(base / "Failed");
    fs::create_directories(base / "Users" / "Audio");
    IPtr<FPath> previous(project->getPath());
    for (const char* folder : {"Failed", "Users"}) {
        SCOPED_TRACE(folder);
        project->setPath(nativePath(base / folder / "Song.vpr", kFile).get());
        ASSERT_EQ(nextTakeFolder(), base / folder / "Audio") << "the path of the Save As";
        project->setPath(previous.get());
        EXPECT_EQ(nextTakeFolder(), base / "Song" / "Audio") << "after the Save As failed";
    }
    EXPECT_TRUE(fs::is_empty(base / "Failed"));
    EXPECT_TRUE(fs::is_directory(base / "Users" / "Audio")) << "the user's Audio folder";

    fs::create_directories(base / "Other");
    fs::create_directories(base / "Third");
    ASSERT_NO_FATAL_FAILURE(saveAs(base / "Other" / "Song.vpr"));
    ASSERT_NO_FATAL_FAILURE(saveAs(base / "Third" / "Song.vpr"));
    EXPECT_TRUE(fs::is_directory(base / "Other" / "Audio")) << "the folder saved into before";
    EXPECT_EQ(nextTakeFolder(), base / "Third" / "Audio");
}

// A channel frozen in the copy of a project is written into the copy's Freeze folder, which the
// project names as the freeze's folder; the original's folder is left as it was.
TEST_F(ProjectFolderSession, AChannelFrozenInACopiedProjectIsWrittenIntoTheCopysFreezeFolder)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NO_FATAL_FAILURE(openCopy());

    fs::path folder;
    ASSERT_NO_FATAL_FAILURE(test::freezeFolderOf(*project, folder));
    EXPECT_EQ(folder, base / "Copy");

    const fs::path frozen = freezeNewChannel(folder);
    ASSERT_FALSE(frozen.empty());
    EXPECT_EQ(frozen.parent_path(), base / "Copy" / "Freeze");
    EXPECT_TRUE(fs::exists(frozen));
    EXPECT_EQ(contentsOf(base / "Song"), original) << "the original's folder changed";
}

} // namespace
} // namespace vorn
