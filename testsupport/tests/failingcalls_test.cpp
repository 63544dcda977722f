// Tests of FailingCalls: the calls below the watched folder are counted in order and the chosen
// one fails with its kind's error, once or with every later one of its kind, while calls on other
// files go on as before; writes fail at a chosen byte as on a disk that fills.
#include "failingcalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

class FailingCallsTest : public ::testing::Test
{
protected:
    FailingCallsTest()
    {
        const char* outer = std::getenv("TMPDIR");
        std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/failing-calls-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back(0);
        if (::mkdtemp(text.data()))
            folder_ = text.data();
    }
    ~FailingCallsTest() override
    {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    // Writes a file in the folder with open, write, fsync, close and rename from a temporary:
    // the answers of the calls in that order, each 0 when done, else its errno.
    std::vector<int> save(const std::string& name)
    {
        const std::string temporary = folder_ + "/" + name + ".tmp";
        std::vector<int> answers;
        const auto answer = [&answers](bool done) { answers.push_back(done ? 0 : errno); };
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        answer(fd >= 0);
        answer(::write(fd, "data", 4) == 4);
        answer(::fsync(fd) == 0);
        answer(::close(fd) == 0);
        answer(::rename(temporary.c_str(), (folder_ + "/" + name).c_str()) == 0);
        return answers;
    }

    std::string folder_;
};

TEST_F(FailingCallsTest, CountsTheCallsBelowTheFolderInOrder)
{
    ASSERT_FALSE(folder_.empty());
    FailingCalls calls(folder_);
    EXPECT_EQ(save("file"), std::vector<int>(5, 0));
    ASSERT_EQ(calls.count(), 5);
    const FileCall kinds[] = {FileCall::kOpen, FileCall::kWrite, FileCall::kSync, FileCall::kClose, FileCall::kRename};
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(calls.kindOf(n), kinds[n - 1]) << "call " << n;
    EXPECT_FALSE(calls.hasFailed());
}

TEST_F(FailingCallsTest, FailsTheChosenCallWithItsKindsError)
{
    ASSERT_FALSE(folder_.empty());
    // From the write on: a failed open leaves the later calls no descriptor.
    const int errors[] = {ENOSPC, EIO, EIO, EACCES};
    for (int32_t n = 2; n <= 5; ++n) {
        FailingCalls calls(folder_);
        calls.failCall(n);
        std::vector<int> expected(5, 0);
        expected[size_t(n - 1)] = errors[n - 2];
        EXPECT_EQ(save("file"), expected) << "failing call " << n;
        EXPECT_TRUE(calls.hasFailed());
        EXPECT_EQ(calls.count(), 5);
        std::error_code ignored;
        fs::remove(folder_ + "/file.tmp", ignored);
    }
}

TEST_F(FailingCallsTest, ALastingFailureFailsEveryLaterCallOfItsKindAlone)
{
    ASSERT_FALSE(folder_.empty());
    FailingCalls calls(folder_);
    calls.failCall(2, FailingCalls::Failure::kFromThenOn);
    const int fd = ::open((folder_ + "/file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "a", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(::write(fd, "b", 1), -1);
    EXPECT_EQ(::fsync(fd), 0);
    EXPECT_EQ(::close(fd), 0);
    calls.failCall(0);
    const int again = ::open((folder_ + "/file").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_EQ(::write(again, "c", 1), 1) << "a new count fails nothing";
    ::close(again);
}

TEST_F(FailingCallsTest, AFailedCloseClosesTheDescriptor)
{
    ASSERT_FALSE(folder_.empty());
    const int32_t before = openDescriptorCount();
    FailingCalls calls(folder_);
    calls.failCall(2);
    const int fd = ::open((folder_ + "/file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::close(fd), 0);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(openDescriptorCount(), before);
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(FailingCallsTest, CallsOnOtherFilesAreNotCounted)
{
    ASSERT_FALSE(folder_.empty());
    const std::string watched = folder_ + "/watched";
    const std::string other = folder_ + "/other";
    ASSERT_EQ(::mkdir(watched.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    FailingCalls calls(watched);
    calls.failCall(1);
    // A name that begins as the folder's is not below it.
    const int fd = ::open((folder_ + "/watchedless").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(::mkdir((other + "/inner").c_str(), 0755), 0);
    EXPECT_EQ(calls.count(), 0);
    EXPECT_FALSE(calls.hasFailed());
    EXPECT_NE(::mkdir((watched + "/inner").c_str(), 0755), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(calls.hasFailed());
}

// A disk with six bytes of room: the write that reaches the sixth byte writes what fits, every
// later one fails as on a full disk, and a file elsewhere is written whole meanwhile.
TEST_F(FailingCallsTest, WritesFailAtTheChosenByteAsOnADiskThatFills)
{
    ASSERT_FALSE(folder_.empty());
    const std::string watched = folder_ + "/watched";
    ASSERT_EQ(::mkdir(watched.c_str(), 0755), 0);
    FailingCalls calls(watched);
    calls.setRoom(6);
    const int fd = ::open((watched + "/file").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const int other = ::open((folder_ + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::write(fd, "abcd", 4), 4);
    EXPECT_EQ(::write(other, "0123456789", 10), 10);
    EXPECT_FALSE(calls.hasFailed());
    EXPECT_EQ(::write(fd, "efgh", 4), 2);
    EXPECT_EQ(::pwrite(fd, "x", 1, 0), -1);
    EXPECT_EQ(errno, ENOSPC);
    const iovec piece{const_cast<char*>("y"), 1};
    EXPECT_EQ(::writev(fd, &piece, 1), -1);
    EXPECT_TRUE(calls.hasFailed());
    EXPECT_EQ(calls.bytesWritten(), 6);
    EXPECT_EQ(calls.count(), 5) << "the open and the four writes are counted as before";
    calls.setRoom(-1);
    EXPECT_EQ(::pwrite(fd, "z", 1, 6), 1) << "no limit once it is lifted";
    char written[8] = {};
    EXPECT_EQ(::pread(fd, written, sizeof(written), 0), 7);
    EXPECT_EQ(std::string(written, 7), "abcdefz");
    ::close(fd);
    ::close(other);
}

TEST_F(FailingCallsTest, NoCallIsWatchedOnceItIsGone)
{
    ASSERT_FALSE(folder_.empty());
    {
        FailingCalls calls(folder_);
        calls.failCall(1);
    }
    EXPECT_EQ(save("file"), std::vector<int>(5, 0));
}

TEST_F(FailingCallsTest, TemporariesBelowAreListed)
{
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(::mkdir((folder_ + "/inner").c_str(), 0755), 0);
    for (const char* name : {"inner/.b.1-2-3.tmp", "a.tmp5", "kept"}) {
        const int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    EXPECT_EQ(temporariesBelow(folder_), "a.tmp5 inner/.b.1-2-3.tmp");
}

} // namespace
} // namespace vorn
