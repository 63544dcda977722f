// Tests of a project's takes across its saving and reopening, with the engine over the null
// device: the takes recorded into the project's Audio folder stay there, whole, when the project
// is saved, closed and opened again, and the next take on the reopened project goes beside them
// under a name of its own.
#include "project/parrange.h"

#include "project/tests/projectenginesessiontesting.h"
#include "project/tests/projectsessiontesting.h"
#include "project/tests/projecttesting.h"
#include "storage/fnpath.h"
#include "vstmixer/tests/takerigtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;
using test::nativePath;

class TakesReopenSession : public test::ProjectEngineSession
{
protected:
    TakesReopenSession() : ProjectEngineSession("takes-reopen-") {}
    ~TakesReopenSession() override { close(); }

    void close()
    {
        if (!project)
            return;
        get()->setActiveRoot(nullptr);
        project = nullptr;
    }

    IPtr<PArrangement> project;
};

// Two takes recorded into a saved project: saved again, closed and opened, the project's Audio
// folder holds both, each with the frames it had, whole; the next take goes beside them.
TEST_F(TakesReopenSession, TheTakesOfASavedProjectAreThereWholeWhenItIsOpenedAgain)
{
    ASSERT_NE(hardware, nullptr);
    const fs::path file = base / "Song" / "Song.vpr";
    project = IPtr<PArrangement>::adopt(new PArrangement(nativePath(base / "Song", kFolder).get()));
    ASSERT_TRUE(get()->setActiveRoot(project->getRoot()));
    ASSERT_NO_FATAL_FAILURE(test::saveProjectAs(*project, file, *writer));
    ASSERT_TRUE(armChannel());
    const std::vector<fs::path> takes = {recordArmedTake(), recordArmedTake()};
    ASSERT_FALSE(HasFailure());
    const Take recorded[2] = {readTake(takes[0].string()), readTake(takes[1].string())};
    ASSERT_NO_FATAL_FAILURE(test::saveProjectAs(*project, file, *writer));
    close();

    ASSERT_NO_FATAL_FAILURE(test::openProject(file, project));
    const fs::path audio = base / "Song" / "Audio";
    EXPECT_EQ(filesIn(audio), takes) << "the takes are where they were recorded";
    for (size_t i = 0; i < takes.size(); ++i) {
        SCOPED_TRACE(i);
        const Take reopened = readTake(takes[i].string());
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(reopened, 44100));
        EXPECT_EQ(reopened.samples, recorded[i].samples) << "the take holds what it was recorded with";
    }
    const fs::path next = recordArmedTake();
    EXPECT_EQ(next.parent_path(), audio);
    EXPECT_EQ(std::count(takes.begin(), takes.end(), next), 0) << "the next take has a name of its own";
    EXPECT_EQ(filesIn(audio).size(), 3u);
}

} // namespace
} // namespace vorn
