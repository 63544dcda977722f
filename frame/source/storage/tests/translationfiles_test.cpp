// Tests of the translator's files: whole-file reads that tell a read error from the end of the
// file, and settings writes that answer whether the file was put in place.
#include "storage/translationfiles.h"

#include "base/buffer.h"
#include "storage/fnpath.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorn {
namespace {

std::string bytesOf(const Buffer& buffer) { return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getFill()); }

TEST(TranslationFiles, WrittenSettingsFileIsReadBack)
{
    SettingsSandbox sandbox;
    TranslationFiles files;
    ASSERT_TRUE(files.writeSettingsFile(u"lang.cfg", "fr", 2));
    Buffer content;
    ASSERT_TRUE(files.readSettingsFile(u"lang.cfg", content));
    EXPECT_EQ(bytesOf(content), "fr");
    Buffer missing;
    EXPECT_FALSE(files.readSettingsFile(u"missing.cfg", missing));
}

TEST(TranslationFiles, AWriteOfFewerBytesThanAskedKeepsTheOldFile)
{
    struct Case
    {
        const char* data;
        int32_t size;
    };
    for (const Case& c : {Case{nullptr, 2}, Case{"fr", -1}}) {
        SettingsSandbox sandbox;
        TranslationFiles files;
        ASSERT_TRUE(files.writeSettingsFile(u"lang.cfg", "de", 2));
        EXPECT_FALSE(files.writeSettingsFile(u"lang.cfg", c.data, c.size)) << c.size;
        Buffer content;
        ASSERT_TRUE(files.readSettingsFile(u"lang.cfg", content)) << c.size;
        EXPECT_EQ(bytesOf(content), "de") << c.size;
    }
}

TEST(TranslationFiles, AReadErrorIsNotTheEndOfTheFile)
{
    // The process's memory opens as a file, but a read at its start, where nothing is mapped,
    // fails: the bytes already in the buffer must not make that look like a file read to its end.
    TranslationFiles files;
    Buffer content;
    ASSERT_TRUE(content.putData("kept", 4));
    IPtr<FNPath> memory = IPtr<FNPath>::adopt(new FNPath(ConstString(u"/proc/self/mem"), kFile));
    EXPECT_FALSE(files.readFile(*memory, content));
    EXPECT_EQ(bytesOf(content), "kept");
}

// Makes a file one that cannot be replaced, renamed or removed, and frees it again at the end.
class ImmutableFile
{
public:
    explicit ImmutableFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0)
            return;
        int locked = flags_ | FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &locked) == 0;
    }
    ~ImmutableFile()
    {
        if (set_)
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool isSet() const { return set_; }

private:
    int fd_;
    int flags_ = 0;
    bool set_ = false;
};

TEST(TranslationFiles, AWriteThatCannotReplaceTheFileFails)
{
    SettingsSandbox sandbox;
    TranslationFiles files;
    ASSERT_TRUE(files.writeSettingsFile(u"lang.cfg", "de", 2));
    ImmutableFile locked(sandbox.settingsFile("lang.cfg"));
    if (!locked.isSet())
        GTEST_SKIP() << "the file system or the user cannot make a file immutable";
    // Writing the temporary file works; putting it in place of the locked file is refused.
    EXPECT_FALSE(files.writeSettingsFile(u"lang.cfg", "fr", 2));
    Buffer content;
    ASSERT_TRUE(files.readSettingsFile(u"lang.cfg", content));
    EXPECT_EQ(bytesOf(content), "de");
}

} // namespace
} // namespace vorn
