// Replays every fuzz harness over its committed seeds and the reproducers of mended faults, so
// that a fault found once stays mended: the sanitizers of the test build end the run on any
// memory error, undefined behaviour or leak.
#include "fuzzinput.h"
#include "gui/graphics/ubitmapfilehandler.h"
#include "imageimport.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "tests/fuzzharnesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vorn::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir(VORN_FUZZ_DIR);

// The files of the harness's folder below the top folder, in name order; none when it is missing.
std::vector<fs::path> inputsOf(const char* top, const char* harness)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(kFuzzDir / top / harness, error)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<Harness>
{
};

TEST_P(FuzzReplay, SeedsAndReproducersRunCleanly)
{
    const Harness& harness = GetParam();
    const std::vector<fs::path> seeds = inputsOf("corpus", harness.name);
    ASSERT_FALSE(seeds.empty()) << "fuzz/corpus/" << harness.name << " holds no seeds";
    std::vector<fs::path> inputs = seeds;
    const std::vector<fs::path> reproducers = inputsOf("regressions", harness.name);
    inputs.insert(inputs.end(), reproducers.begin(), reproducers.end());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = bytesOf(input);
        EXPECT_EQ(harness.run(bytes.data(), bytes.size()), 0);
    }
    // An empty input is the first that every reader must refuse cleanly; like libFuzzer, pass a
    // valid pointer with it.
    const uint8_t none = 0;
    EXPECT_EQ(harness.run(&none, 0), 0);
}

std::string nameOf(const ::testing::TestParamInfo<Harness>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, ::testing::ValuesIn(harnesses()), nameOf);

// A folder of inputs whose name matches no harness would never be replayed.
TEST(FuzzInputs, EveryInputFolderBelongsToAHarness)
{
    std::set<std::string> names;
    for (const Harness& harness : harnesses())
        names.insert(harness.name);
    ASSERT_FALSE(names.empty());
    for (const char* top : {"corpus", "regressions"}) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(kFuzzDir / top, error))
            EXPECT_TRUE(names.count(entry.path().filename().string()) > 0) << entry.path();
    }
}

// The project file seeds are what the program writes: a harness that could not read them (a
// class of the project unknown to the fuzz programs) would exercise nothing past the refusal.
TEST(FuzzInputs, ProjectFileSeedsAreRead)
{
    const std::vector<fs::path> seeds = inputsOf("corpus", "projectfile");
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.string());
        const std::vector<uint8_t> bytes = bytesOf(seed);
        IPtr<FMemoryStream> stream = streamOf(bytes.data(), bytes.size());
        PProjectFileContents contents;
        String error;
        EXPECT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error));
        EXPECT_TRUE(contents.document);
    }
}

// Once the projectfile harness has run, the workspace functions are on: the workspaces part of
// the seed that holds one is read along with the project.
TEST(FuzzInputs, ProjectFileHarnessReadsTheWorkspacesPart)
{
    const auto harness = std::find_if(harnesses().begin(), harnesses().end(),
                                      [](const Harness& h) { return std::string(h.name) == "projectfile"; });
    ASSERT_NE(harness, harnesses().end());
    const uint8_t none = 0;
    harness->run(&none, 0);
    const std::vector<uint8_t> bytes = bytesOf(kFuzzDir / "corpus" / "projectfile" / "workspaces");
    ASSERT_FALSE(bytes.empty());
    IPtr<FMemoryStream> stream = streamOf(bytes.data(), bytes.size());
    PProjectFileContents contents;
    String error;
    ASSERT_TRUE(PProjectFile::read(*stream, ConstString("Vorn"), contents, error));
    EXPECT_NE(contents.document->getProjectLayouts(), nullptr);
}

// The image harnesses write a picture back into a stream that already has room for it: grown
// step by step, a large picture's write-back would time the harness out under the sanitizers.
TEST(FuzzInputs, ImageWriteBackNeedsNoGrowth)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap);
    ASSERT_TRUE(bitmap->createSection(Point(300, 200), 32, nullptr));
    IPtr<FMemoryStream> out = exportTargetFor(*bitmap);
    EXPECT_EQ(out->getSize(), 0);
    const int64_t capacity = out->getCapacity();
    auto handler = IPtr<UBitmapFileHandler>::adopt(new UBitmapFileHandler);
    ASSERT_TRUE(handler->exportBitmap(*bitmap, *out, 0));
    EXPECT_EQ(out->getSize(), 54 + 300 * 3 * 200);
    EXPECT_EQ(out->getCapacity(), capacity);
}

// A harness reads the file it wrote: a write cut short must end the run, not fuzz a shorter file.
TEST(FuzzInputs, AFileIsWrittenWholeOrTheRunEnds)
{
    const std::vector<uint8_t> bytes = {'v', 0, 'r', 0xFF, 'n'};
    const std::string path = processFolder() + "/written.bin";
    writeFile(path, bytes.data(), bytes.size());
    writeFile(path, bytes.data(), 3);
    EXPECT_EQ(bytesOf(path), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3)) << "replaced, not appended";
    const std::string refused[] = {processFolder() + "/missing/written.bin", "/dev/full"};
    for (const std::string& where : refused)
        EXPECT_DEATH(writeFile(where, bytes.data(), bytes.size()), "") << where;
}
} // namespace
} // namespace vorn::fuzz
