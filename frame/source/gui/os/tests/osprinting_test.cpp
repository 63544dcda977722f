// Tests of OsPrintDocument's hold on its files: the temporary file it writes stays this process's
// own, never a descriptor that a program started meanwhile inherits, and the file it puts in
// place is where a link leads, with the mode of the file it replaces; a print whose calls on its
// files fail leaves the older file or the whole document, and the folder is synced after it.
#include "gui/os/osprinting.h"

#include "failingcalls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(OsPrintDocument, ItsTemporaryFileIsClosedInProgramsThisProcessStarts)
{
    std::string pattern = (fs::temp_directory_path() / "vorn-printing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    for (const OsPrintFormat format : {OsPrintFormat::pdf, OsPrintFormat::postScript}) {
        const std::string path = (folder / "out").string();
        auto document = OsPrintDocument::create(path, format, 144.0, 72.0, Rect(0, 0, 144, 72), 72, "title");
        ASSERT_NE(document, nullptr);
        int open = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const fs::path target = fs::read_symlink(entry.path(), error);
            if (error || target.string().rfind((folder / ".out.").string(), 0) != 0)
                continue;
            ++open;
            const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
            EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << target;
        }
        EXPECT_GT(open, 0) << "the temporary file is open while the document is";
        document->abandon();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Prints one blank page as PDF to the path; whether finish answered true.
bool printTo(const std::string& path)
{
    auto document = OsPrintDocument::create(path, OsPrintFormat::pdf, 144.0, 72.0, Rect(0, 0, 144, 72), 72, "title");
    return document && document->beginPage() && document->finish();
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A print to a file through a link writes the file the link names and keeps the link; a new file
// has the mode the process's mask leaves, an existing one keeps its own; nothing else is left in
// the folder.
TEST(OsPrintDocument, APrintToAFileKeepsItsLinkAndItsMode)
{
    std::string pattern = (fs::temp_directory_path() / "vorn-printing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(printTo((folder / "new.pdf").string()));
    struct stat info;
    ASSERT_EQ(::stat((folder / "new.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    std::ofstream(folder / "shared.pdf") << "old";
    ASSERT_EQ(::chmod((folder / "shared.pdf").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("shared.pdf", (folder / "link.pdf").c_str()), 0);
    ASSERT_TRUE(printTo((folder / "link.pdf").string()));
    ::umask(mask);
    ASSERT_EQ(::lstat((folder / "link.pdf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(contentOf(folder / "shared.pdf").rfind("%PDF", 0), 0u);
    ASSERT_EQ(::stat((folder / "shared.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A print to a file the user made read-only is refused before anything is written, and leaves
// the file and its folder as they were.
TEST(OsPrintDocument, APrintToAReadOnlyFileIsRefused)
{
    std::string pattern = (fs::temp_directory_path() / "vorn-printing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "kept.pdf") << "old";
    ASSERT_EQ(::chmod((folder / "kept.pdf").c_str(), 0444), 0);
    EXPECT_FALSE(printTo((folder / "kept.pdf").string()));
    EXPECT_EQ(contentOf(folder / "kept.pdf"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A print over an older file with each call in its folder failing in turn: a print that answers
// done left the whole document at the name, one that failed the older file as it was.
TEST(OsPrintDocument, EachFailingCallOfAPrintToAFileLeavesTheOlderFileOrTheWholeDocument)
{
    std::string pattern = (fs::temp_directory_path() / "vorn-printing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path file = folder / "out.pdf";
    const auto prepare = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << "old"; };
    const auto print = [&] { return printTo(file.string()); };
    const auto check = [&](bool done, int32_t n, FileCall) {
        EXPECT_TRUE(done || n > 0);
        const std::string content = contentOf(file);
        if (done) {
            EXPECT_EQ(content.rfind("%PDF", 0), 0u);
            EXPECT_NE(content.find("%%EOF"), std::string::npos);
        } else {
            EXPECT_EQ(content, "old");
        }
    };
    EXPECT_GT(walkFailingCalls(folder.string(), prepare, print, check), 4);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A printed file lasts a power loss once at its name: the folder is synced after the rename.
TEST(OsPrintDocument, APrintToAFileSyncsTheFolderOnceTheFileIsAtItsName)
{
    std::string pattern = (fs::temp_directory_path() / "vorn-printing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    FailingCalls calls(folder.string());
    ASSERT_TRUE(printTo((folder / "out.pdf").string()));
    int32_t rename = 0;
    for (int32_t n = 1; n <= calls.count(); ++n)
        if (calls.kindOf(n) == FileCall::kRename)
            rename = n;
    ASSERT_GT(rename, 0);
    bool synced = false;
    for (int32_t n = rename + 1; n <= calls.count(); ++n)
        synced = synced || calls.kindOf(n) == FileCall::kSync;
    EXPECT_TRUE(synced);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace vorn
