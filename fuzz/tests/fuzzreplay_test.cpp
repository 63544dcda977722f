// Replays every fuzz harness over its committed seeds and the reproducers of mended faults, so
// that a fault found once stays mended: the sanitizers of the test build end the run on any
// memory error, undefined behaviour or leak.
#include "fuzzinput.h"
#include "gui/graphics/ubitmapfilehandler.h"
#include "imageimport.h"
#include "project/parrange.h"
#include "project/pprojectfile.h"
#include "storage/fcompressionengine.h"
#include "storage/fnfilesystem.h"
#include "storage/fresourcearchive.h"
#include "tests/fuzzharnesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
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

// One file record of a version 1 resource archive: name, offset, size.
using Record = std::tuple<std::string, int32_t, int32_t>;

// A version 1 resource archive of the contents and the records.
std::vector<uint8_t> archiveV1(const std::string& contents, const std::vector<Record>& records)
{
    std::vector<uint8_t> directory;
    const auto i32 = [](std::vector<uint8_t>& out, int32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    };
    for (const auto& [name, offset, size] : records) {
        i32(directory, 0xA);
        i32(directory, offset);
        i32(directory, size);
        directory.insert(directory.end(), name.begin(), name.end());
        directory.push_back(0);
    }
    const std::string header = "Tarvolund Resource File\r\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    bytes.insert(bytes.end(), directory.begin(), directory.end());
    i32(bytes, int32_t(directory.size()));
    i32(bytes, int32_t(records.size()));
    i32(bytes, 16);
    bytes.insert(bytes.end(), {'T', 'R', 'F', 'F'});
    return bytes;
}

// A compressed archive of one entry of the size, all zeros: a few kilobytes that read as much.
std::vector<uint8_t> compressedZeros(int64_t size)
{
    ZLib::registerZLibEngine();
    const std::string folder = processFolder() + "/zeros";
    fs::create_directory(folder);
    const std::vector<uint8_t> zeros(size_t(size), 0);
    writeFile(folder + "/zeros.bin", zeros.data(), zeros.size());
    String archiveText;
    archiveText.assignUtf8((processFolder() + "/zeros.trf").c_str());
    String folderText;
    folderText.assignUtf8(folder.c_str());
    auto path = IPtr<FNPath>::adopt(new FNPath(archiveText, kFile));
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(path));
    const bool built = archive->createFromFolder(IPtr<FNPath>::adopt(new FNPath(folderText, kFolder)),
                                                 FResourceArchive::kCompress, nullptr, nullptr);
    archive = nullptr;
    fs::remove_all(folder);
    std::vector<uint8_t> bytes = built ? bytesOf(processFolder() + "/zeros.trf") : std::vector<uint8_t>();
    fs::remove(processFolder() + "/zeros.trf");
    return bytes;
}

// The resource archive harness rewrites an archive only when its entries are few and read little
// together, whatever their records claim; the rewrite writes the input as a file first.
TEST(FuzzInputs, ResourceArchiveHarnessRewritesOnlySmallArchives)
{
    const auto harness = std::find_if(harnesses().begin(), harnesses().end(),
                                      [](const Harness& h) { return std::string(h.name) == "resourcearchive"; });
    ASSERT_NE(harness, harnesses().end());
    std::vector<Record> manyRecords;
    for (int i = 0; i < 65; ++i)
        manyRecords.emplace_back("e" + std::to_string(i), 25, 1);
    std::vector<Record> oneBlob;
    for (int i = 0; i < 8; ++i)
        oneBlob.emplace_back("e" + std::to_string(i), 25, 256 * 1024);
    const std::vector<uint8_t> bomb = compressedZeros(2 * 1024 * 1024);
    ASSERT_FALSE(bomb.empty());
    ASSERT_LT(bomb.size(), size_t(64 * 1024));
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool rewritten;
    } cases[] = {
        {"small", bytesOf(kFuzzDir / "corpus" / "resourcearchive" / "plain"), true},
        {"sixty-four records", archiveV1("x", std::vector(manyRecords.begin(), manyRecords.end() - 1)), true},
        {"sixty-five records", archiveV1("x", manyRecords), false},
        {"records sharing one blob", archiveV1(std::string(256 * 1024, 'b'), oneBlob), false},
        {"compressed to a small part", bomb, false},
    };
    const std::string input = processFolder() + "/input.trf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        fs::remove(input);
        EXPECT_EQ(harness->run(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(fs::exists(input), c.rewritten);
    }
}

} // namespace
} // namespace vorn::fuzz
