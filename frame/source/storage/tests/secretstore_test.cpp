// Tests of the protection of stored secrets: round trips, tampering, the key file's rights, a cut
// key replaced while signals interrupt the wait for its lock, and the folder sync that makes a
// new key's name last.
#include "storage/secretstore.h"

#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"

#include "repeatedinterrupts.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace vorn {
namespace {

TEST(SecretStore, ProtectedSecretsRevealOnlyUnchanged)
{
    SettingsSandbox sandbox;
    const std::string secrets[] = {"", "p", "s\xC3\xA9" "cret with spaces", std::string(300, 'x')};
    for (const std::string& secret : secrets) {
        std::string stored;
        ASSERT_TRUE(SecretStore::protect(secret, stored));
        EXPECT_TRUE(SecretStore::isProtected(stored));
        if (!secret.empty()) {
            EXPECT_EQ(stored.find(secret), std::string::npos);
        }
        std::string back;
        ASSERT_TRUE(SecretStore::reveal(stored, back));
        EXPECT_EQ(back, secret);

        std::string changed = stored;
        changed.back() = changed.back() == '0' ? '1' : '0';
        EXPECT_FALSE(SecretStore::reveal(changed, back));
        EXPECT_TRUE(back.empty());
    }
    std::string first, second;
    ASSERT_TRUE(SecretStore::protect("same", first));
    ASSERT_TRUE(SecretStore::protect("same", second));
    EXPECT_NE(first, second) << "each protection takes a fresh nonce";
}

TEST(SecretStore, MalformedTextsAreRefused)
{
    SettingsSandbox sandbox;
    const char* malformed[] = {"plain", "enc1:", "enc1:zz", "enc1:abc", "enc1:00112233"};
    for (const char* text : malformed) {
        std::string secret = "untouched";
        EXPECT_FALSE(SecretStore::reveal(text, secret)) << text;
        EXPECT_TRUE(secret.empty());
    }
}

TEST(SecretStore, KeyIsPrivateAndAnotherKeyCannotOpen)
{
    std::string stored;
    {
        SettingsSandbox sandbox;
        ASSERT_TRUE(SecretStore::protect("secret", stored));
        struct stat info{};
        ASSERT_EQ(::stat(sandbox.settingsFile("Secret Key").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // A key file others can read is not used.
        ASSERT_EQ(::chmod(sandbox.settingsFile("Secret Key").c_str(), 0644), 0);
        std::string back;
        EXPECT_FALSE(SecretStore::reveal(stored, back));
    }
    SettingsSandbox other;
    std::string back;
    EXPECT_FALSE(SecretStore::reveal(stored, back)) << "another user's key";
}

// A key file cut short (by a crash or a full disk while it was written) holds no usable key: a
// new key takes its place, so secrets can be protected again, and no temporary stays behind.
TEST(SecretStore, CutKeyFileIsReplacedByACompleteOne)
{
    const size_t cutSizes[] = {0, 5, 31, 33};
    for (size_t size : cutSizes) {
        SettingsSandbox sandbox;
        const std::string keyFile = sandbox.settingsFile("Secret Key");
        const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        const std::string cut(size, 'k');
        ASSERT_EQ(::write(fd, cut.data(), cut.size()), ssize_t(cut.size()));
        ::close(fd);

        std::string stored;
        ASSERT_TRUE(SecretStore::protect("secret", stored)) << size;
        std::string back;
        ASSERT_TRUE(SecretStore::reveal(stored, back)) << size;
        EXPECT_EQ(back, "secret");
        struct stat info{};
        ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 32) << size;
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        DIR* folder = ::opendir(keyFile.substr(0, keyFile.rfind('/')).c_str());
        ASSERT_NE(folder, nullptr);
        int names = 0;
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                ++names;
        ::closedir(folder);
        EXPECT_EQ(names, 1) << "only the key file";
    }
}

// A new key, made where there was none or in place of a cut one, syncs the folder once it has
// the key's name: otherwise a power loss could give the name back to no key or to the cut one,
// and the secrets protected with the new key could not be revealed again. The key or cut key it
// takes the name from is gone by then, so a failed sync leaves the key made. Each case runs in a
// child process.
TEST(SecretStore, ANewKeySyncsItsFolderOnceItHasTheKeysName)
{
    const struct
    {
        const char* name;
        bool cut;
        int syncError;
    } cases[] = {
        {"first key", false, 0},
        {"first key, sync refused", false, EIO},
        {"cut key replaced", true, 0},
        {"cut key replaced, sync refused", true, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox;
        const std::string keyFile = sandbox.settingsFile("Secret Key");
        if (c.cut) {
            const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "cut", 3), 3);
            ::close(fd);
        }
        const auto protect = [&] {
            if (!trapSyncs(keyFile.c_str(), c.syncError, 0))
                return int(kFilterRefused);
            std::string stored;
            return syncOutcome(SecretStore::protect("secret", stored));
        };
        EXPECT_EXIT(std::_Exit(protect()), ::testing::ExitedWithCode(kDoneFolderSynced), "");
        struct stat info{};
        ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 32);
    }
}

// Whether the thread is blocked in the system call of that number now.
bool blockedIn(pid_t thread, long call)
{
    std::ifstream state("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return state >> number && number == call;
}

// A cut key file is replaced under its lock, which another process may hold for a while: signals
// that interrupt the wait for it (a profiling timer, a child's end) do not fail the protection.
TEST(SecretStore, ACutKeyIsReplacedThoughSignalsInterruptTheWaitForItsLock)
{
    SettingsSandbox sandbox;
    const std::string keyFile = sandbox.settingsFile("Secret Key");
    const int held = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "cut", 3), 3);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    std::atomic<pid_t> protector{0};
    std::atomic<bool> finished{false};
    bool protectedIt = false;
    std::string stored;
    std::thread thread([&] {
        protector.store(pid_t(::syscall(SYS_gettid)));
        protectedIt = SecretStore::protect("secret", stored);
        finished.store(true);
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((protector.load() == 0 || !blockedIn(protector.load(), SYS_flock)) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool waited = blockedIn(protector.load(), SYS_flock);
    {
        testing::RepeatedInterrupts interrupts(thread.native_handle(), std::chrono::milliseconds(1));
        EXPECT_TRUE(interrupts.isInstalled());
        while (interrupts.isInstalled() && interrupts.sent() < 20 && !finished.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(held);
        // The thread is interrupted until it is done, and joined only once the signals stopped.
        while (!finished.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    ASSERT_TRUE(waited) << "the protection never waited for the lock";
    ASSERT_TRUE(protectedIt) << "an interruption failed the wait for the lock";
    std::string back;
    ASSERT_TRUE(SecretStore::reveal(stored, back));
    EXPECT_EQ(back, "secret");
    struct stat info{};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 32);
}

// A whole key others can read is refused, but kept: secrets protected with it are not lost.
TEST(SecretStore, ExposedWholeKeyIsKept)
{
    SettingsSandbox sandbox;
    std::string stored;
    ASSERT_TRUE(SecretStore::protect("secret", stored));
    const std::string keyFile = sandbox.settingsFile("Secret Key");
    ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
    std::string again;
    EXPECT_FALSE(SecretStore::protect("other", again));
    ASSERT_EQ(::chmod(keyFile.c_str(), 0600), 0);
    std::string back;
    ASSERT_TRUE(SecretStore::reveal(stored, back));
    EXPECT_EQ(back, "secret");
}

} // namespace
} // namespace vorn
