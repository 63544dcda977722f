// Tests of OsPrintDocument's hold on its files: the temporary file it writes stays this process's
// own, never a descriptor that a program started meanwhile inherits.
#include "gui/os/osprinting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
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
            if (error || target.string().rfind(path + ".part", 0) != 0)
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

} // namespace
} // namespace vorn
