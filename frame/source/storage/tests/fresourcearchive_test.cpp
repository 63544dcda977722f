// Tests of FResourceArchive: the file layout, round trips of every written version, reading
// version 2, rewriting, and hostile or damaged archives.
#include "storage/fresourcearchive.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"
#include "storage/fcompressionengine.h"
#include "storage/fnfilesystem.h"
#include "storage/fresourceentry.h"
#include "storage/fstreamproxy.h"
#include "storage/fvfilesystem.h"
#include "storage/tests/archivetesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

class FResourceArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { prepareArchiveTests(); }
    void TearDown() override { finishArchiveTests(); }

    IPtr<FResourceArchive> pack(const std::string& folder, const std::string& file, int32_t flags)
    {
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path(file)));
        EXPECT_TRUE(archive->createFromFolder(temp.folder(folder), flags, nullptr, nullptr));
        return archive;
    }
    // Packs the folder "self" into an archive inside it: the archive holds the folder's file "a"
    // and not itself.
    void packSelf()
    {
        auto archive = pack("self", "self/self.trf", 0);
        EXPECT_FALSE(archive->exists(entryPath("\\self.trf")));
        EXPECT_EQ(readEntry(*archive, "\\a"), "aaa");
    }

    TempFolder temp;
};

std::string trailerV1(int32_t directorySize, int32_t count)
{
    return Bytes().i32(directorySize).i32(count).i32(16).text("TRFF").str();
}

TEST_F(FResourceArchiveTest, EmptyFolderGivesHeaderAndVersionOneTrailer)
{
    temp.makeFolder("empty");
    pack("empty", "empty.trf", 0);
    EXPECT_EQ(temp.read("empty.trf"), std::string("Tarvolund Resource File\r\n") + trailerV1(0, 0));
}

TEST_F(FResourceArchiveTest, OneFileIsStoredAfterTheHeaderWithOneRecord)
{
    temp.makeFolder("one");
    temp.write("one/a", "xyz");
    auto archive = pack("one", "one.trf", 0);
    const std::string record = Bytes().i32(0x2 | 0x8).i32(25).i32(3).zeroText("a").str();
    EXPECT_EQ(temp.read("one.trf"),
              std::string("Tarvolund Resource File\r\n") + "xyz" + record + trailerV1(int32_t(record.size()), 1));
    EXPECT_EQ(archive->getVersion(), 1);
    EXPECT_EQ(readEntry(*archive, "\\a"), "xyz");
}

TEST_F(FResourceArchiveTest, SubfolderAddsItsRecordAndAClosingRecord)
{
    temp.makeFolder("tree");
    temp.makeFolder("tree/sub");
    temp.write("tree/sub/f", "12345");
    pack("tree", "tree.trf", FResourceArchive::kRecursive);
    const std::string bytes = temp.read("tree.trf");
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(bytes.size() - 12, 4), Bytes().i32(3).str());
    EXPECT_NE(bytes.find(Bytes().i32(0x1 | 0x8).i32(0).i32(0).zeroText("..").str()), std::string::npos);
}

TEST_F(FResourceArchiveTest, EmptyFilesAreDroppedAndEmptyFoldersSkippedOnRequest)
{
    temp.makeFolder("src");
    temp.makeFolder("src/hollow");
    temp.write("src/hollow/nothing", "");
    temp.write("src/kept", "k");
    {
        auto archive = pack("src", "keep.trf", FResourceArchive::kRecursive);
        EXPECT_TRUE(archive->exists(entryPath("\\hollow", kFolder)));
        EXPECT_FALSE(archive->exists(entryPath("\\hollow\\nothing")));
    }
    auto archive = pack("src", "skip.trf", FResourceArchive::kRecursive | FResourceArchive::kSkipEmptyFolders);
    EXPECT_FALSE(archive->exists(entryPath("\\hollow", kFolder)));
    EXPECT_EQ(readEntry(*archive, "\\kept"), "k");
}

// Every entry of a packed folder reads back byte for byte, in each version the writer makes.
TEST_F(FResourceArchiveTest, RoundTripReadsEveryEntryBackForEachVersion)
{
    std::mt19937 random(7);
    std::string noise(200000, '\0');
    for (char& c : noise)
        c = char(random());
    const std::string repetitive(150000, 'r');
    temp.makeFolder("src");
    temp.makeFolder("src/Sounds");
    temp.makeFolder("src/Sounds/Deep");
    temp.write("src/noise.bin", noise);
    temp.write("src/Sounds/rep.txt", repetitive);
    temp.write("src/Sounds/Deep/caf\xC3\xA9.txt", "accent");
    const struct
    {
        int32_t flags;
        int32_t version;
    } cases[] = {{FResourceArchive::kRecursive, 1}, {FResourceArchive::kRecursive | FResourceArchive::kCompress, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        pack("src", "round.trf", c.flags);
        auto archive = openArchive(temp, "round.trf");
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->getVersion(), c.version);
        EXPECT_EQ(readEntry(*archive, "\\noise.bin"), noise);
        EXPECT_EQ(readEntry(*archive, "\\Sounds\\rep.txt"), repetitive);
        EXPECT_EQ(readEntry(*archive, "\\Sounds\\Deep\\caf\xC3\xA9.txt"), "accent");
        EXPECT_EQ(archive->getFileSize(entryPath("\\Sounds\\rep.txt")) < 150000, c.version == 3);

        temp.makeFolder("out");
        EXPECT_TRUE(archive->extractAll(temp.folder("out"), nullptr));
        EXPECT_EQ(temp.read("out/noise.bin"), noise);
        EXPECT_EQ(temp.read("out/Sounds/rep.txt"), repetitive);
        EXPECT_EQ(temp.read("out/Sounds/Deep/caf\xC3\xA9.txt"), "accent");
        FNFileSystem::instance().removeFolder(temp.folder("out"), true);
    }
}

TEST_F(FResourceArchiveTest, NameBeyondSevenBitsIsStoredWithTheMark)
{
    temp.makeFolder("src");
    temp.write("src/\xC3\xBC.txt", "u");
    pack("src", "mark.trf", 0);
    EXPECT_NE(temp.read("mark.trf").find("\xEF\xBB\xBF\xC3\xBC.txt"), std::string::npos);
    auto archive = openArchive(temp, "mark.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, "\\\xC3\xBC.txt"), "u");
}

TEST_F(FResourceArchiveTest, VersionTwoIsReadAndRewrittenAsVersionOne)
{
    const std::string directory = Bytes().i32(0x2 | 0x8).i32(25).i32(4).zeroText("old").str();
    const std::string file = Bytes()
                                 .text("Tarvolund Resource File\r\n")
                                 .text("data")
                                 .text(directory)
                                 .text(std::string(32, '\0'))
                                 .i32(int32_t(directory.size()))
                                 .i32(1)
                                 .i32(48)
                                 .text("TRF2")
                                 .str();
    temp.write("v2.trf", file);
    auto archive = openArchive(temp, "v2.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->getVersion(), 2);
    EXPECT_EQ(readEntry(*archive, "\\old"), "data");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(archive->getVersion(), 1);
    EXPECT_EQ(readEntry(*archive, "\\old"), "data");
    EXPECT_EQ(temp.read("v2.trf").substr(temp.read("v2.trf").size() - 4), "TRFF");
}

TEST_F(FResourceArchiveTest, RewriteDropsDeletedEntriesAndTakesChangedOnes)
{
    temp.makeFolder("src");
    temp.write("src/keep", "keep");
    temp.write("src/gone", "gone");
    temp.write("src/change", "before");
    pack("src", "edit.trf", FResourceArchive::kCompress);
    {
        auto archive = openArchive(temp, "edit.trf");
        ASSERT_TRUE(archive);
        EXPECT_TRUE(archive->deleteFile(entryPath("\\gone")));
        writeEntry(*archive, archive->createStream(entryPath("\\change"), kStreamWrite, nullptr), "after");
        writeEntry(*archive, archive->createStream(entryPath("\\new\\one"), kStreamWrite, nullptr), "fresh");
        ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
        EXPECT_EQ(archive->getVersion(), 3);
    }
    auto archive = openArchive(temp, "edit.trf");
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->exists(entryPath("\\gone")));
    EXPECT_EQ(readEntry(*archive, "\\keep"), "keep");
    EXPECT_EQ(readEntry(*archive, "\\change"), "after");
    EXPECT_EQ(readEntry(*archive, "\\new\\one"), "fresh");
}

class CancelAtOnce : public FProgressHook
{
public:
    void setValue(int32_t) override { cancel(); }
};

TEST_F(FResourceArchiveTest, CancelledBuildLeavesThePreviousArchiveIntact)
{
    temp.makeFolder("src");
    temp.write("src/a", "first");
    pack("src", "keep.trf", 0);
    const std::string before = temp.read("keep.trf");
    temp.write("src/b", std::string(100000, 'b'));
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("keep.trf")));
    CancelAtOnce progress;
    EXPECT_FALSE(archive->createFromFolder(temp.folder("src"), 0, &progress, nullptr));
    EXPECT_EQ(temp.read("keep.trf"), before);
}

TEST_F(FResourceArchiveTest, ArchiveIsNotPackedIntoItself)
{
    temp.makeFolder("self");
    temp.write("self/a", "aaa");
    packSelf();
}

// An archive built again where its last build lies, inside the folder it packs, takes neither
// the file being written nor the one it replaces: the archive does not grow into itself.
TEST_F(FResourceArchiveTest, AnArchiveBuiltAgainInsideItsFolderLeavesItsOldFileOut)
{
    temp.makeFolder("self");
    temp.write("self/a", "aaa");
    for (int32_t build = 0; build < 3; ++build) {
        SCOPED_TRACE(build);
        packSelf();
    }
}

// An entry of the archive's own name extracted into the archive's folder, however that folder is
// spelt, would be put in the archive file's place: it is refused, and the archive stays whole.
TEST_F(FResourceArchiveTest, AnEntryIsNotExtractedOverTheArchiveItself)
{
    temp.makeFolder("src");
    temp.write("src/pack.trf", "an older copy");
    temp.write("src/a", "aaa");
    temp.makeFolder("out");
    auto archive = pack("src", "out/pack.trf", 0);
    ASSERT_EQ(readEntry(*archive, "\\pack.trf"), "an older copy");
    const std::string whole = temp.read("out/pack.trf");
    for (const char* folder : {"out", "out/.", "src/../out"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(archive->extractFile(entryPath("\\pack.trf"), temp.folder(folder), nullptr));
        EXPECT_EQ(temp.read("out/pack.trf"), whole);
        EXPECT_EQ(readEntry(*archive, "\\a"), "aaa");
    }
    EXPECT_TRUE(archive->extractFile(entryPath("\\pack.trf"), temp.folder("src"), nullptr));
    EXPECT_EQ(temp.read("src/pack.trf"), "an older copy");
}

// A folder link is never followed: one back to the folder itself would pack the tree again at
// every level, one elsewhere would pack files from outside. A real folder listed just before a
// link keeps its files.
TEST_F(FResourceArchiveTest, LinkedFoldersAreLeftOutAndRealOnesKept)
{
    temp.makeFolder("outside");
    temp.write("outside/secret.txt", "secret");
    temp.makeFolder("src");
    temp.write("src/a.txt", "a");
    ASSERT_EQ(::symlink(".", temp.native("src/loop").c_str()), 0);
    ASSERT_TRUE(makeFolderBeforeLink(temp, "src", "sub", "../outside"));
    temp.write("src/sub/kept.txt", "kept");
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("links.trf")));
    EXPECT_TRUE(archive->createFromFolder(temp.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(readEntry(*archive, "\\a.txt"), "a");
    EXPECT_EQ(readEntry(*archive, "\\sub\\kept.txt"), "kept");
    EXPECT_FALSE(archive->exists(entryPath("\\loop", kFolder)));
    EXPECT_FALSE(archive->exists(entryPath("\\link0", kFolder)));
    // a.txt, sub and kept.txt, nothing else.
    EXPECT_EQ(archive->getRoot()->countFiles(true, true, nullptr), 3);
}

// The archive-internal path of a file below the given number of nested folders "d".
std::string nestedEntry(int32_t folders, const std::string& file)
{
    std::string text;
    for (int32_t i = 0; i < folders; ++i)
        text += "\\d";
    return text + "\\" + file;
}

// Folders nested deeper than an archive can be read with are not made, so that a rewrite never
// puts an unreadable file in place of a good one.
TEST_F(FResourceArchiveTest, EntriesTooDeepToBeReadBackAreNotMade)
{
    temp.makeFolder("src");
    temp.write("src/a", "alpha");
    pack("src", "deep.trf", 0);
    auto archive = openArchive(temp, "deep.trf");
    ASSERT_TRUE(archive);
    const std::string deepest = nestedEntry(FFileArchive::kMaxFolderDepth, "f");
    const std::string tooDeep = nestedEntry(FFileArchive::kMaxFolderDepth + 1, "f");
    EXPECT_EQ(archive->createStream(entryPath(tooDeep.c_str()), kStreamWrite, nullptr), nullptr);
    EXPECT_FALSE(archive->exists(entryPath(tooDeep.c_str())));
    writeEntry(*archive, archive->createStream(entryPath(deepest.c_str()), kStreamWrite, nullptr), "deep");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, deepest.c_str()), "deep");
    EXPECT_EQ(readEntry(*archive, "\\a"), "alpha");
}

// Names longer than a directory record or a native name keeps are refused where an entry would
// get them, so that a save never meets one; names of the longest lengths are kept whole.
TEST_F(FResourceArchiveTest, EntryNamesLongerThanARecordKeepsAreNotMade)
{
    temp.makeFolder("src");
    temp.write("src/a", "alpha");
    temp.write("attached", "file");
    pack("src", "names.trf", 0);
    auto archive = openArchive(temp, "names.trf");
    ASSERT_TRUE(archive);
    // The longest names in characters and in native bytes (two for each "\xC3\xA9"), and one
    // character more.
    const std::string longest(FFileArchive::kMaxNameLength, 'n');
    std::string longestNative;
    for (int32_t k = 0; k < NAME_MAX / 2; ++k)
        longestNative += "\xC3\xA9";
    const std::string tooLong = "\\" + std::string(FFileArchive::kMaxNameLength + 1, 'm');
    const std::string tooLongNative = "\\" + longestNative + "\xC3\xA9";
    using Refusal = bool (*)(FResourceArchive& archive, const std::string& path, TempFolder& temp);
    const Refusal fileRefused = [](FResourceArchive& archive, const std::string& path, TempFolder&) {
        int32_t error = 0;
        FStream* stream = archive.createStream(entryPath(path.c_str()), kStreamWrite, &error);
        if (stream)
            archive.closeStream(stream);
        return !stream && error == ENAMETOOLONG;
    };
    const struct
    {
        const char* name;
        std::string path;
        Refusal refused;
    } cases[] = {
        {"file", tooLong, fileRefused},
        {"file of a name too long for a native name", tooLongNative, fileRefused},
        {"folder", tooLong + "\\f",
         [](FResourceArchive& archive, const std::string& path, TempFolder&) {
             return !archive.createStream(entryPath(path.c_str()), kStreamWrite, nullptr);
         }},
        {"attached file", tooLong,
         [](FResourceArchive& archive, const std::string& path, TempFolder& temp) {
             return !archive.attachFile(entryPath(path.c_str()), temp.path("attached"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.refused(*archive, c.path, temp));
        EXPECT_FALSE(archive->exists(entryPath(c.path.c_str())));
        EXPECT_FALSE(archive->exists(entryPath(tooLong.c_str(), kFolder)));
    }
    for (const std::string& path : {tooLong, tooLongNative}) {
        String name;
        name.assignUtf8(path.c_str() + 1);
        IPtr<FPath> renamed = entryPath("\\a");
        EXPECT_FALSE(archive->rename(renamed, name));
    }
    for (const std::string& name : {longest, longestNative})
        writeEntry(*archive, archive->createStream(entryPath(("\\" + name).c_str()), kStreamWrite, nullptr), name);
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\a"), "alpha");
    for (const std::string& name : {longest, longestNative})
        EXPECT_EQ(readEntry(*archive, ("\\" + name).c_str()), name);
}

// A folder tree deeper than an archive can be read with is stored down to the deepest level it
// can hold and answers false; the archive written is readable.
TEST_F(FResourceArchiveTest, BuildFromATooDeepTreeStoresWhatCanBeReadBack)
{
    std::string folder = "src";
    temp.makeFolder(folder);
    temp.write("src/top", "top");
    for (int32_t depth = 1; depth <= FFileArchive::kMaxFolderDepth + 2; ++depth) {
        folder += "/d";
        temp.makeFolder(folder);
        temp.write(folder + "/f", "level " + std::to_string(depth));
    }
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("tree.trf")));
    EXPECT_FALSE(archive->createFromFolder(temp.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(readEntry(*archive, "\\top"), "top");
    const int32_t deepest = FFileArchive::kMaxFolderDepth;
    EXPECT_EQ(readEntry(*archive, nestedEntry(deepest, "f").c_str()), "level " + std::to_string(deepest));
    EXPECT_FALSE(archive->exists(entryPath(nestedEntry(deepest + 1, "f").c_str())));
}

// Skipping empty folders, a folder nested deeper than an archive can be read back fails the
// build only when it holds a file: an empty one is skipped like any other.
TEST_F(FResourceArchiveTest, TooDeepFolderFailsASkippingBuildOnlyWithAFileInIt)
{
    struct Case
    {
        bool fileInTooDeepFolder;
        bool built;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.fileInTooDeepFolder);
        TempFolder tree;
        std::string folder = "src";
        tree.makeFolder(folder);
        for (int32_t depth = 1; depth <= FFileArchive::kMaxFolderDepth + 2; ++depth) {
            folder += "/d";
            tree.makeFolder(folder);
            const bool withFile = depth == FFileArchive::kMaxFolderDepth ||
                                  (depth == FFileArchive::kMaxFolderDepth + 2 && c.fileInTooDeepFolder);
            if (withFile)
                tree.write(folder + "/f", "level " + std::to_string(depth));
        }
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(tree.path("tree.trf")));
        EXPECT_EQ(archive->createFromFolder(tree.folder("src"),
                                            FResourceArchive::kRecursive | FResourceArchive::kSkipEmptyFolders, nullptr,
                                            nullptr),
                  c.built);
        ASSERT_TRUE(archive->isOpen());
        const int32_t deepest = FFileArchive::kMaxFolderDepth;
        EXPECT_EQ(readEntry(*archive, nestedEntry(deepest, "f").c_str()), "level " + std::to_string(deepest));
        EXPECT_FALSE(archive->exists(entryPath(nestedEntry(deepest, "d").c_str(), kFolder)));
        EXPECT_EQ(archive->getRoot()->countFiles(true, true, nullptr), deepest + 1);
    }
}

// A version 3 archive whose trailer names an engine nobody registered.
TEST_F(FResourceArchiveTest, UnknownCompressionEngineFailsToOpen)
{
    temp.write("unknown.trf", unknownEngineArchive());
    EXPECT_FALSE(openArchive(temp, "unknown.trf"));
}

std::vector<std::u16string> gArchiveAlerts;

TEST_F(FResourceArchiveTest, UnknownEngineTellsTheInstalledAlertOnlyWhenSwitchedOn)
{
    temp.write("unknown.trf", unknownEngineArchive());
    temp.write("header.trf", "Tarvolund Resource File\n" + std::string(16, '\0'));
    const FResourceArchive::Alert previous =
        FResourceArchive::setAlert([](const char16_t* message) { gArchiveAlerts.push_back(message); });
    const struct
    {
        const char* file;
        bool showErrors;
        bool alert;
    } cases[] = {
        {"unknown.trf", false, false},
        {"unknown.trf", true, true},
        {"header.trf", true, false},
    };
    for (const auto& row : cases) {
        gArchiveAlerts.clear();
        FResourceArchive::setShowErrors(row.showErrors);
        EXPECT_FALSE(openArchive(temp, row.file)) << row.file;
        EXPECT_EQ(gArchiveAlerts.size(), row.alert ? 1u : 0u) << row.file << " " << row.showErrors;
    }
    FResourceArchive::setShowErrors(false);
    FResourceArchive::setAlert(previous);
}

std::string archiveV1(const std::string& contents, const std::string& directory, int32_t count)
{
    return "Tarvolund Resource File\r\n" + contents + directory + trailerV1(int32_t(directory.size()), count);
}

std::string fileRecord(const std::string& name, int32_t offset, int32_t size)
{
    return Bytes().i32(0xA).i32(offset).i32(size).zeroText(name).str();
}

std::string folderRecord(const std::string& name) { return Bytes().i32(0x9).i32(0).i32(0).zeroText(name).str(); }

std::string deepNesting()
{
    std::string records;
    for (int i = 0; i < 200; ++i)
        records += folderRecord("d");
    return archiveV1("", records, 200);
}

TEST_F(FResourceArchiveTest, HostileOrDamagedArchivesFailToOpen)
{
    const std::string header = "Tarvolund Resource File\r\n";
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header only", header},
        {"wrong header", "Tarvolund Resource Fil_\r\n" + trailerV1(0, 0)},
        {"unknown magic", header + Bytes().i32(0).i32(0).i32(16).text("XRFF").str()},
        {"trailer size lies", header + Bytes().i32(0).i32(0).i32(48).text("TRFF").str()},
        {"directory larger than the file", header + Bytes().i32(1000).i32(0).i32(16).text("TRFF").str()},
        {"negative directory size", header + Bytes().i32(-5).i32(0).i32(16).text("TRFF").str()},
        {"record count beyond the directory", archiveV1("abc", fileRecord("a", 25, 3), 5000)},
        {"offset beyond the contents", archiveV1("abc", fileRecord("a", 4000, 3), 1)},
        {"size beyond the contents", archiveV1("abc", fileRecord("a", 25, 300), 1)},
        {"negative size", archiveV1("abc", fileRecord("a", 25, -1), 1)},
        {"offset inside the header", archiveV1("abc", fileRecord("a", 2, 3), 1)},
        {"file named ..", archiveV1("abc", fileRecord("..", 25, 3), 1)},
        {"name with a parent step", archiveV1("abc", fileRecord("..\\..\\evil", 25, 3), 1)},
        {"absolute name", archiveV1("abc", fileRecord("/etc/evil", 25, 3), 1)},
        {"folder named with a separator", archiveV1("", folderRecord("a/b"), 1)},
        {"empty name", archiveV1("abc", fileRecord("", 25, 3), 1)},
        {"name without terminator", archiveV1("abc", Bytes().i32(0xA).i32(25).i32(3).text("abcdefghij").str(), 1)},
        {"truncated record", archiveV1("abc", Bytes().i32(0xA).i32(25).str() + std::string(9, '\0'), 1)},
        {"nesting too deep", deepNesting()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp.write("bad.trf", c.bytes);
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("bad.trf")));
        EXPECT_FALSE(archive->open());
        EXPECT_FALSE(archive->isOpen());
    }
}

// Writes broken.trf, an archive whose one compressed entry \text (5,000 bytes) is damaged after
// the zlib header; answers its bytes.
std::string writeDamagedCompressedArchive(const TempFolder& temp)
{
    temp.makeFolder("src");
    temp.write("src/text", std::string(5000, 't'));
    auto packed = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("z.trf")));
    EXPECT_TRUE(packed->createFromFolder(temp.folder("src"), FResourceArchive::kCompress, nullptr, nullptr));
    packed = nullptr;
    std::string bytes = temp.read("z.trf");
    for (size_t i = 27; i < 35; ++i)
        bytes[i] = char(0xFF);
    temp.write("broken.trf", bytes);
    return bytes;
}

TEST_F(FResourceArchiveTest, DamagedCompressedEntryReadsShort)
{
    writeDamagedCompressedArchive(temp);
    auto archive = openArchive(temp, "broken.trf");
    ASSERT_TRUE(archive);
    const std::string content = readEntry(*archive, "\\text");
    EXPECT_LT(content.size(), 5000u);
    EXPECT_EQ(content.find_first_not_of('t'), std::string::npos);
}

// The cut content of a damaged compressed entry is never taken for the entry: extracting it
// fails and leaves no file, and opening it for writing puts no cut copy in the cache that a
// rewrite would store as the entry.
TEST_F(FResourceArchiveTest, DamagedCompressedEntryIsNeitherExtractedNorCachedCut)
{
    const std::string bytes = writeDamagedCompressedArchive(temp);
    auto archive = openArchive(temp, "broken.trf");
    ASSERT_TRUE(archive);
    temp.makeFolder("out");
    EXPECT_FALSE(archive->extractFile(entryPath("\\text"), temp.folder("out"), nullptr));
    EXPECT_FALSE(archive->extractAll(temp.folder("out"), nullptr));
    EXPECT_FALSE(temp.exists("out/text"));
    if (FStream* stream = archive->openStream(entryPath("\\text"), kStreamRead | kStreamWrite, nullptr))
        archive->closeStream(stream);
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("broken.trf"), bytes);
}

// An archive file cut short after it was opened: its stored entry is no longer there, so it is
// neither extracted nor copied into a new archive, and a stream opened on it before the cut
// reports the bytes it could not give.
TEST_F(FResourceArchiveTest, StoredEntryOfAnArchiveCutShortIsNeitherExtractedNorRewritten)
{
    std::mt19937 random(3);
    std::string noise(100000, '\0');
    for (char& c : noise)
        c = char(random());
    temp.makeFolder("src");
    temp.write("src/big", noise);
    pack("src", "cut.trf", 0);
    auto archive = openArchive(temp, "cut.trf");
    ASSERT_TRUE(archive);
    FStream* early = archive->openStream(entryPath("\\big"), kStreamRead, nullptr);
    ASSERT_NE(early, nullptr);
    ASSERT_EQ(::truncate(temp.native("cut.trf").c_str(), 30), 0);
    EXPECT_EQ(archive->openStream(entryPath("\\big"), kStreamRead, nullptr), nullptr);
    temp.makeFolder("out");
    EXPECT_FALSE(archive->extractFile(entryPath("\\big"), temp.folder("out"), nullptr));
    EXPECT_FALSE(temp.exists("out/big"));
    EXPECT_FALSE(archive->rewrite(0, temp.path("other.trf"), nullptr));
    EXPECT_FALSE(temp.exists("other.trf"));
    std::vector<char> block(200000);
    int64_t total = 0;
    for (int64_t got; (got = early->readRaw(block.data() + total, int64_t(block.size()) - total)) > 0;)
        total += got;
    EXPECT_LT(total, 100000);
    EXPECT_FALSE(early->isOk());
    archive->closeStream(early);
}

// A source that reports a failure at its end is not the whole entry, stored or compressed.
TEST_F(FResourceArchiveTest, EntryDataFromASourceThatFailedIsRefused)
{
    const std::string content(300, 'c');
    for (const int32_t flags : {0, int32_t(FResourceArchive::kCompress)}) {
        SCOPED_TRACE(flags);
        auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("add.trf")));
        ASSERT_TRUE(archive->createArchiveFile(flags, nullptr, nullptr));
        auto memory = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        memory->writeRaw(content.data(), int64_t(content.size()));
        const struct
        {
            int64_t windowLength;
            bool written;
        } windows[] = {{300, true}, {500, false}};
        for (const auto& w : windows) {
            auto source = IPtr<FStreamProxy>::adopt(new FStreamProxy(memory, 0, w.windowLength));
            auto entry = IPtr<FResourceEntry>::adopt(new FResourceEntry(FResourceEntry::kFileRecord));
            EXPECT_EQ(archive->addEntryData(*source, *entry, nullptr), w.written) << w.windowLength;
        }
        archive->finishArchiveFile(false);
    }
}

// When a compressed entry opened for writing cannot be copied into the cache, it is opened as it
// is when not written: its decompressed content to read, no writes taken.
TEST_F(FResourceArchiveTest, CompressedEntryThatCannotBeCachedOpensForWritingAsItsContent)
{
    temp.makeFolder("src");
    temp.write("src/text", std::string(5000, 't'));
    auto archive = pack("src", "z.trf", FResourceArchive::kCompress);
    ASSERT_TRUE(archive->isOpen());
    temp.write("blocker", "a file where the cache folder would be");
    archive->setCacheFolder(temp.folder("blocker/cache"));
    FStream* stream = archive->openStream(entryPath("\\text"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    std::string content(6000, '\0');
    content.resize(size_t(std::max<int64_t>(0, stream->readRaw(content.data(), int64_t(content.size())))));
    EXPECT_EQ(content, std::string(5000, 't'));
    EXPECT_LE(stream->writeRaw("x", 1), 0);
    archive->closeStream(stream);
    EXPECT_EQ(readEntry(*archive, "\\text"), std::string(5000, 't'));
}

TEST_F(FResourceArchiveTest, CompressedEntryClaimingMoreThanItHoldsReadsWhatItHolds)
{
    temp.makeFolder("src");
    temp.write("src/text", std::string(5000, 't'));
    pack("src", "z.trf", FResourceArchive::kCompress);
    std::string bytes = temp.read("z.trf");
    const std::string size = Bytes().i64(5000).str();
    const size_t at = bytes.rfind(size);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, Bytes().i64(int64_t(1) << 40).str());
    temp.write("liar.trf", bytes);
    auto archive = openArchive(temp, "liar.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, "\\text"), std::string(5000, 't'));
    // A rewrite does not take the short entry for a complete one, neither read through its
    // decompressing stream nor copied into the cache by an open for writing.
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("liar.trf"), bytes);
    FStream* stream = archive->openStream(entryPath("\\text"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_LE(stream->writeRaw("x", 1), 0);
    EXPECT_TRUE(archive->closeStream(stream));
    EXPECT_EQ(readEntry(*archive, "\\text"), std::string(5000, 't'));
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("liar.trf"), bytes);
}

// A rewrite that fails puts nothing in place and keeps the changes made since the archive was
// read: a written entry, a renamed one and a deleted one are all still so, the entries copied
// before the failure read their bytes where they are, and a later rewrite that succeeds stores
// the changes.
TEST_F(FResourceArchiveTest, FailedRewriteKeepsTheChangesWaitingToBeWritten)
{
    // The deleted entry comes first, so the copy moves the renamed one to another offset.
    const std::string bytes =
        archiveV1("gone bytesother bytes", fileRecord("gone", 25, 10) + fileRecord("other", 35, 11), 2);
    temp.write("changed.trf", bytes);
    auto archive = openArchive(temp, "changed.trf");
    ASSERT_TRUE(archive);
    writeEntry(*archive, archive->createStream(entryPath("\\new.txt"), kStreamWrite, nullptr), "new");
    ASSERT_TRUE(archive->rename(entryPath("\\other"), String(u"renamed")));
    ASSERT_TRUE(archive->deleteFile(entryPath("\\gone")));
    // Made last, the entry that cannot be read fails the rewrite after all the others were copied.
    ASSERT_TRUE(archive->attachFile(entryPath("\\lost.txt"), temp.path("nowhere.txt")));
    const auto expectTheChanges = [&] {
        EXPECT_EQ(readEntry(*archive, "\\new.txt"), "new");
        EXPECT_EQ(readEntry(*archive, "\\renamed"), "other bytes");
        EXPECT_FALSE(archive->exists(entryPath("\\other")));
        EXPECT_FALSE(archive->exists(entryPath("\\gone")));
    };
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("changed.trf"), bytes);
    ASSERT_TRUE(archive->isOpen());
    expectTheChanges();
    // The entry that could not be copied goes; the rest is stored and read back from the file.
    ASSERT_TRUE(archive->deleteFile(entryPath("\\lost.txt")));
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    expectTheChanges();
    auto reread = openArchive(temp, "changed.trf");
    ASSERT_TRUE(reread);
    EXPECT_EQ(readEntry(*reread, "\\new.txt"), "new");
    EXPECT_EQ(readEntry(*reread, "\\renamed"), "other bytes");
    EXPECT_FALSE(reread->exists(entryPath("\\gone")));
    EXPECT_FALSE(reread->exists(entryPath("\\lost.txt")));
}

// An entry written empty is stored with size 0 and opens as an empty stream, so it goes through
// one rewrite after another; it is extracted as an empty file.
TEST_F(FResourceArchiveTest, EmptyEntryOpensEmptyAndSurvivesRewrites)
{
    temp.makeFolder("src");
    temp.write("src/a", "alpha");
    auto archive = pack("src", "empty.trf", 0);
    FStream* stream = archive->createStream(entryPath("\\e"), kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(archive->closeStream(stream));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
        EXPECT_TRUE(archive->exists(entryPath("\\e")));
        EXPECT_EQ(readEntry(*archive, "\\e"), "");
        EXPECT_EQ(readEntry(*archive, "\\a"), "alpha");
    }
    temp.makeFolder("out");
    EXPECT_TRUE(archive->extractFile(entryPath("\\e"), temp.folder("out"), nullptr));
    EXPECT_TRUE(temp.exists("out/e"));
    EXPECT_EQ(temp.read("out/e"), "");
}

// An empty entry that cannot be copied into the cache takes no writes when opened for writing:
// the open fails, and the entry still reads empty and is stored empty.
TEST_F(FResourceArchiveTest, EmptyEntryThatCannotBeCachedRefusesAnOpenForWriting)
{
    temp.write("empty.trf", archiveV1("alpha", fileRecord("a", 25, 5) + fileRecord("e", 30, 0), 2));
    auto archive = openArchive(temp, "empty.trf");
    ASSERT_TRUE(archive);
    temp.write("blocker", "a file where the cache folder would be");
    archive->setCacheFolder(temp.folder("blocker/cache"));
    FStream* stream = archive->openStream(entryPath("\\e"), kStreamRead | kStreamWrite, nullptr);
    if (stream) {
        EXPECT_LE(stream->writeRaw("lost", 4), 0);
        archive->closeStream(stream);
    }
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(readEntry(*archive, "\\e"), "");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\e"), "");
    EXPECT_EQ(readEntry(*archive, "\\a"), "alpha");
}

// Names that differ only in case are each stored, file or folder, and each is found by the name
// written exactly so with its own bytes, also after a rewrite.
TEST_F(FResourceArchiveTest, BuildStoresNamesThatDifferOnlyInCase)
{
    temp.makeFolder("src");
    temp.write("src/x.txt", "lower");
    temp.write("src/X.txt", "UPPER");
    temp.makeFolder("src/Loops");
    temp.write("src/Loops/beat.wav", "beat");
    temp.write("src/loops", "file");
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("case.trf")));
    EXPECT_TRUE(archive->createFromFolder(temp.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
    const auto expectEachEntryWithItsOwnBytes = [&] {
        ASSERT_TRUE(archive->isOpen());
        EXPECT_EQ(archive->getRoot()->countFiles(true, true, nullptr), 5);
        EXPECT_EQ(readEntry(*archive, "\\x.txt"), "lower");
        EXPECT_EQ(readEntry(*archive, "\\X.txt"), "UPPER");
        EXPECT_EQ(readEntry(*archive, "\\Loops\\beat.wav"), "beat");
        EXPECT_EQ(readEntry(*archive, "\\loops"), "file");
    };
    expectEachEntryWithItsOwnBytes();
    EXPECT_TRUE(archive->rewrite(0, nullptr, nullptr));
    expectEachEntryWithItsOwnBytes();
}

// The names of a folder's entries, in archive order, with the entries of sub-folders in brackets.
std::string entryNames(const FFileArchiveNode& folder)
{
    std::string names;
    for (FFileArchiveNode* child = folder.getFirstChild(); child; child = child->getNextSibling()) {
        String name;
        child->getName(name);
        names += (names.empty() ? "" : ",") + std::string(name.text8());
        if (child->getFirstChild())
            names += "[" + entryNames(*child) + "]";
    }
    return names;
}

TEST_F(FResourceArchiveTest, BuildStoresEntriesByNameWhateverOrderTheFolderListsThemIn)
{
    temp.makeFolder("src");
    for (const char* name : {"kick.wav", "Snare.wav", "bass.wav", "Hat.wav", "clap.wav", "Tom.wav"})
        temp.write(std::string("src/") + name, name);
    temp.makeFolder("src/Loops");
    for (const char* name : {"two.wav", "One.wav", "three.wav"})
        temp.write(std::string("src/Loops/") + name, name);
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("order.trf")));
    ASSERT_TRUE(archive->createFromFolder(temp.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
    ASSERT_TRUE(archive->isOpen());
    EXPECT_EQ(entryNames(*archive->getRoot()),
              "bass.wav,clap.wav,Hat.wav,kick.wav,Loops[One.wav,three.wav,two.wav],Snare.wav,Tom.wav");
}

// An archive made elsewhere with names that differ only in case keeps each entry readable by
// its own name, before and after a rewrite.
TEST_F(FResourceArchiveTest, NamesThatDifferOnlyInCaseEachReadTheirOwnBytes)
{
    temp.write("case.trf",
               archiveV1("lowerUPPER", fileRecord("x.txt", 25, 5) + fileRecord("X.txt", 30, 5), 2));
    auto archive = openArchive(temp, "case.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, "\\x.txt"), "lower");
    EXPECT_EQ(readEntry(*archive, "\\X.txt"), "UPPER");
    EXPECT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\x.txt"), "lower");
    EXPECT_EQ(readEntry(*archive, "\\X.txt"), "UPPER");
}

// A control character is taken in an entry name as in a native one: such an entry reads back
// by its name, also after a rewrite.
TEST_F(FResourceArchiveTest, NameWithAControlCharacterReadsItsBytes)
{
    temp.write("tab.trf", archiveV1("bytes", fileRecord("tab\tname", 25, 5), 1));
    auto archive = openArchive(temp, "tab.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, "\\tab\tname"), "bytes");
    EXPECT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\tab\tname"), "bytes");
}

TEST_F(FResourceArchiveTest, ValidHandMadeArchiveOpens)
{
    // The control for the hostile table: the same layout without a flaw opens.
    temp.write("good.trf", archiveV1("abc", folderRecord("f") + fileRecord("a", 25, 3) + folderRecord(".."), 3));
    auto archive = openArchive(temp, "good.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, "\\f\\a"), "abc");
}

TEST_F(FResourceArchiveTest, OverLongNameIsCutAndStaysInsideTheDestination)
{
    temp.write("long.trf", archiveV1("abc", fileRecord(std::string(300, 'n'), 25, 3), 1));
    auto archive = openArchive(temp, "long.trf");
    ASSERT_TRUE(archive);
    EXPECT_EQ(readEntry(*archive, ("\\" + std::string(255, 'n')).c_str()), "abc");
    temp.makeFolder("out");
    // The cut name is as long as a native name may be: it lands in the destination, nowhere else.
    EXPECT_TRUE(archive->extractAll(temp.folder("out"), nullptr));
    EXPECT_EQ(temp.read("out/" + std::string(255, 'n')), "abc");
    int32_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.native()))
        entries += entry.is_regular_file() || entry.is_directory() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

// An archive made elsewhere may hold a folder whose name fits a record but is too long for a
// native name: a file attached into it needs no cache file and is kept by a rewrite, while a
// written file would need a cache file there and is refused without a trace.
TEST_F(FResourceArchiveTest, FileAttachedIntoAFolderOfANameTooLongForANativeOneIsKept)
{
    std::string folder;
    for (int i = 0; i < 200; ++i)
        folder += "\xC3\xA9";
    const std::string directory = folderRecord("\xEF\xBB\xBF" + folder) + fileRecord("old", 25, 3) + folderRecord("..");
    temp.write("wide.trf", archiveV1("abc", directory, 3));
    temp.write("attached", "attached bytes");
    auto archive = openArchive(temp, "wide.trf");
    ASSERT_TRUE(archive);
    const std::string inside = "\\" + folder + "\\";
    int32_t error = 0;
    EXPECT_EQ(archive->createStream(entryPath((inside + "written").c_str()), kStreamWrite, &error), nullptr);
    EXPECT_EQ(error, ENAMETOOLONG);
    EXPECT_FALSE(archive->exists(entryPath((inside + "written").c_str())));
    EXPECT_TRUE(archive->attachFile(entryPath((inside + "new").c_str()), temp.path("attached")));
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, (inside + "old").c_str()), "abc");
    EXPECT_EQ(readEntry(*archive, (inside + "new").c_str()), "attached bytes");
}

// An archive made elsewhere may hold two entries of the same name: the rewrite copies each
// entry's own bytes, and each entry opened as it is found reads its own.
TEST_F(FResourceArchiveTest, RewriteCopiesEachOfTwoEntriesOfOneName)
{
    temp.write("same.trf", archiveV1("firstother", fileRecord("a", 25, 5) + fileRecord("a", 30, 5), 2));
    auto archive = openArchive(temp, "same.trf");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("same.trf").substr(FResourceArchive::kHeaderSize, 10), "firstother");
    std::vector<std::string> contents;
    for (FFileArchiveNode* entry = archive->getRoot()->getFirstChild(); entry; entry = entry->getNextSibling()) {
        FStream* stream = archive->openEntry(entry, kStreamRead, nullptr);
        ASSERT_TRUE(stream);
        char bytes[8] = {};
        contents.emplace_back(bytes, size_t(stream->readRaw(bytes, sizeof(bytes))));
        archive->closeStream(stream);
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "other"}));
}

TEST_F(FResourceArchiveTest, ArchiveOverAStreamIsRead)
{
    const std::string bytes = archiveV1("abc", fileRecord("a", 25, 3), 1);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(static_cast<FStream*>(stream.get())));
    ASSERT_TRUE(archive->open());
    EXPECT_EQ(readEntry(*archive, "\\a"), "abc");
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
}

TEST_F(FResourceArchiveTest, FailedRewriteLeavesTheArchiveFileIntact)
{
    // The entry's compressed bytes are damaged, so the rewrite cannot read it.
    const std::string bytes = writeDamagedCompressedArchive(temp);
    auto archive = openArchive(temp, "broken.trf");
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(temp.read("broken.trf"), bytes);
    // The unfinished file is gone too.
    int32_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.native()))
        entries += entry.path().filename() != "src" && entry.path().filename() != "z.trf" ? 1 : 0;
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(archive->isOpen());
    EXPECT_TRUE(archive->exists(entryPath("\\text")));
}

// The archive's own file is gone when the rewrite into a target reads it back: the rewrite has
// written everything and says so, and the archive is left closed.
TEST_F(FResourceArchiveTest, RewriteThatCannotReadItsFileBackSucceedsWithTheArchiveClosed)
{
    temp.write("own.trf", archiveV1("alpha", fileRecord("a", 25, 5), 1));
    auto archive = openArchive(temp, "own.trf");
    ASSERT_TRUE(archive);
    writeEntry(*archive, archive->createStream(entryPath("\\new.txt"), kStreamWrite, nullptr), "new");
    ASSERT_EQ(::unlink(temp.native("own.trf").c_str()), 0);
    EXPECT_TRUE(archive->rewrite(0, temp.path("copy.trf"), nullptr));
    EXPECT_FALSE(archive->isOpen());
    EXPECT_EQ(archive->getRoot(), nullptr);
    auto copy = openArchive(temp, "copy.trf");
    ASSERT_TRUE(copy);
    EXPECT_EQ(readEntry(*copy, "\\a"), "alpha");
    EXPECT_EQ(readEntry(*copy, "\\new.txt"), "new");
}

TEST_F(FResourceArchiveTest, RewriteToATargetLeavesTheSourceAsItWas)
{
    temp.makeFolder("src");
    temp.write("src/a", "alpha");
    temp.write("src/b", "beta");
    pack("src", "source.trf", 0);
    const std::string before = temp.read("source.trf");
    auto archive = openArchive(temp, "source.trf");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->deleteFile(entryPath("\\a")));
    ASSERT_TRUE(archive->rewrite(0, temp.path("target.trf"), nullptr));
    EXPECT_EQ(temp.read("source.trf"), before);
    auto target = openArchive(temp, "target.trf");
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->exists(entryPath("\\a")));
    EXPECT_EQ(readEntry(*target, "\\b"), "beta");
}

// A zlib engine that always compresses and carries one setting, as a tuned engine would.
class TunedEngine : public ZLib::ZLibEngine
{
public:
    static const FUID& classId()
    {
        static const FUID id = FUID::fromInts(0x5E77A1B2, 0x0C3D4E5F, 0x61728394, 0xA5B6C7D8);
        return id;
    }
    void getClassID(FUID& id) const override { id = classId(); }
    int32_t getEngineKind() const override { return 3; }
    void getSettings(FAttributes& settings) const override { settings.setInt(ConstString(u"window"), window); }
    void setSettings(const FAttributes& settings) override
    {
        int32_t value = 0;
        if (settings.getInt32(ConstString(u"window"), value))
            window = lastReceived = value;
    }

    int32_t window = 15;
    static inline int32_t lastReceived = 0;
};

CmObject* createTunedEngine(CmObject*, FComponentDescription*) { return new TunedEngine; }

TEST_F(FResourceArchiveTest, RewriteCopiesTheSettingsOfAnEngineThatAlwaysCompresses)
{
    static const bool registered = FComponentRegistry::instance().registerClass(
        "Compression Engine", "Tuned Test Compressor", 0x7FFFFFFF, &createTunedEngine, &TunedEngine::classId());
    ASSERT_TRUE(registered);
    temp.makeFolder("src");
    temp.write("src/a", std::string(4000, 'x'));
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("tuned.trf")));
    ASSERT_TRUE(archive->createFromFolder(temp.folder("src"), FResourceArchive::kCompress, nullptr, &TunedEngine::classId()));
    archive = openArchive(temp, "tuned.trf");
    ASSERT_TRUE(archive);
    auto* engine = dynamic_cast<TunedEngine*>(archive->getCompressionEngine());
    ASSERT_NE(engine, nullptr);
    engine->window = 9;
    TunedEngine::lastReceived = 0;
    ASSERT_TRUE(archive->rewrite(0, temp.path("copy.trf"), nullptr));
    EXPECT_EQ(TunedEngine::lastReceived, 9);
    auto copy = openArchive(temp, "copy.trf");
    ASSERT_TRUE(copy);
    EXPECT_EQ(readEntry(*copy, "\\a"), std::string(4000, 'x'));
}

class SkipTemporaries : public QvMedia::ArchiveXMLPathFilter
{
public:
    bool accepts(FPath* path) override
    {
        String extension;
        return !path->getExtension(extension) || extension.compare(String(u"tmp"), true) != 0;
    }
    void entryWritten(FResourceArchive*, FResourceEntry* entry) override { written.push_back(entry->name().text8()); }
    void missingFile(FResourceArchive*, FResourceEntry* entry, bool& stop) override
    {
        missing.push_back(entry->name().text8());
        stop = !goOn;
    }

    std::vector<std::string> written;
    std::vector<std::string> missing;
    bool goOn = true;
};

TEST_F(FResourceArchiveTest, PathFilterChoosesFilesAndIsToldAboutEntries)
{
    temp.makeFolder("src");
    temp.write("src/keep.txt", "keep");
    temp.write("src/scratch.tmp", "scratch");
    SkipTemporaries filter;
    auto archive = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("f.trf")));
    archive->setPathFilter(&filter);
    ASSERT_TRUE(archive->createFromFolder(temp.folder("src"), 0, nullptr, nullptr));
    EXPECT_EQ(filter.written, std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(archive->exists(entryPath("\\scratch.tmp")));
    EXPECT_EQ(readEntry(*archive, "\\keep.txt"), "keep");
}

TEST_F(FResourceArchiveTest, RewriteAsksThePathFilterAboutUnreadableEntries)
{
    temp.makeFolder("src");
    temp.write("src/keep.txt", "keep");
    pack("src", "m.trf", 0);
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        auto archive = openArchive(temp, "m.trf");
        ASSERT_TRUE(archive);
        ASSERT_TRUE(archive->attachFile(entryPath("\\lost.txt"), temp.path("nowhere.txt")));
        SkipTemporaries filter;
        filter.goOn = goOn;
        archive->setPathFilter(&filter);
        EXPECT_EQ(archive->rewrite(0, nullptr, nullptr), goOn);
        EXPECT_EQ(filter.missing, std::vector<std::string>{"lost.txt"});
        // Stopped, the rewrite keeps the entry for another try; gone on without it, it is left out.
        EXPECT_EQ(archive->exists(entryPath("\\lost.txt")), !goOn);
        EXPECT_EQ(readEntry(*archive, "\\keep.txt"), "keep");
    }
}

TEST_F(FResourceArchiveTest, AVirtualFileSystemOnAnArchiveFileReadsItsEntries)
{
    temp.makeFolder("pack");
    temp.makeFolder("pack/Sounds");
    temp.write("pack/Sounds/a.txt", "inside");
    pack("pack", "pack.trf", FResourceArchive::kRecursive);
    ASSERT_TRUE(FResourceArchive::registerFileType());
    auto files = IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.path("pack.trf"), true));
    ASSERT_TRUE(files->isValid()) << "the archive's file type has a handler";
    EXPECT_TRUE(files->getInnerFileSystem()->isTypeOf("FResourceArchive", false));
    EXPECT_EQ(readEntry(*files, "\\Sounds\\a.txt"), "inside");

    temp.write("broken.trf", "Tarvolund Resource File\r\nnothing more");
    auto broken = IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.path("broken.trf"), true));
    EXPECT_FALSE(broken->isValid()) << "an archive that does not open gives no file system";
}

TEST(FResourceArchiveType, FileTypeAndHeaderDetectorAreRegistered)
{
    EXPECT_TRUE(FResourceArchive::registerFileType());
    EXPECT_EQ(FFileType::findByExtension(String(u"trf")), &FResourceArchive::fileType());
    const std::string header = "Tarvolund Resource File\r\n";
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(header.data(), int64_t(header.size()));
    stream->rewind();
    EXPECT_EQ(FFileType::detectFromStream(*stream), &FResourceArchive::fileType());
    auto other = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    other->writeRaw("Tarvolund Resource Fil", 22);
    other->rewind();
    EXPECT_NE(FFileType::detectFromStream(*other), &FResourceArchive::fileType());
}

TEST(FResourceEntry, TypeTestsAndClassRecords)
{
    auto entry = IPtr<FResourceEntry>::adopt(new FResourceEntry);
    EXPECT_TRUE(entry->isTypeOf("CmILink", true));
    EXPECT_FALSE(entry->isTypeOf("CmILink", false));
    EXPECT_FALSE(entry->isTypeOf("CmILinkedList", true));
    EXPECT_TRUE(entry->isTypeOf("FFileArchiveNode", true));
    EXPECT_FALSE(entry->isFolder());
    EXPECT_EQ(entry->getFlags(), FResourceEntry::kFileRecord);
    EXPECT_STREQ(FResourceEntry::metaClass.base->className, "FFileArchiveNode");
    EXPECT_STREQ(FResourceArchive::metaClass.base->className, "FFileSystem");
}

TEST(FResourceEntry, CloneCopiesChildrenAndLeavesTheOriginalIntact)
{
    auto folder = IPtr<FResourceEntry>::adopt(new FResourceEntry(FResourceEntry::kFolderRecord));
    folder->setName(String(u"folder"));
    auto* child = new FResourceEntry;
    child->setName(String(u"child"));
    child->setStoredSize(12);
    folder->addChild(child);
    auto copy = IPtr<FResourceEntry>::adopt(static_cast<FResourceEntry*>(folder->clone()));
    auto* copiedChild = static_cast<FResourceEntry*>(copy->getChildren().at(0));
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copiedChild->getParent(), copy.get());
    EXPECT_EQ(copiedChild->getStoredSize(), 12);
    copy = nullptr;
    EXPECT_EQ(folder->getChildren().at(0), child);
    EXPECT_EQ(child->name().compare(String(u"child")), 0);
}

} // namespace
} // namespace vorn
