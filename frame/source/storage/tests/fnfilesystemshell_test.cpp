// Tests of the native file system's volume and shell members: writability and hidden entries,
// volume names, volume listeners and the mount-table watch, shortcuts as links, starting
// programs, and "file" URLs taken by every path operation.
#include "storage/fnfilesystem.h"

#include "collect/cmtime.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fstream.h"
#include "storage/fdrives.h"
#include "storage/furl.h"
#include "storage/fvolumewatcher.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/openerrecord.h"
#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorn {
namespace {

FNFileSystem& files() { return FNFileSystem::instance(); }

std::string fullText(FPath* path)
{
    String full;
    path->getFullPath(full);
    return full.text8();
}

IPtr<FUrl> fileUrl(const TempFolder& temp, const std::string& relative)
{
    String text("file://");
    std::string native = temp.native(relative);
    String encoded;
    encoded.assignUtf8(native.c_str());
    FUrl::encodeText(encoded);
    text.append(encoded);
    return IPtr<FUrl>::adopt(new FUrl(text));
}

TEST(FNFileSystemShell, CanWriteAndIsHiddenTable)
{
    TempFolder temp;
    temp.write("plain.txt", "x");
    temp.write(".hidden", "x");
    temp.write("locked.txt", "x");
    ASSERT_EQ(::chmod(temp.native("locked.txt").c_str(), 0444), 0);
    temp.makeFolder("folder");
    struct Case
    {
        const char* name;
        bool canWrite;
        bool hidden;
    };
    const Case cases[] = {
        {"plain.txt", true, false}, {".hidden", true, true},   {"locked.txt", false, false},
        {"folder", true, false},    {"missing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files().canWrite(temp.path(c.name)), c.canWrite);
        EXPECT_EQ(files().isHidden(temp.path(c.name)), c.hidden);
        EXPECT_EQ(files().isHidden(fileUrl(temp, c.name)), c.hidden) << "a file URL answers as its path";
    }
    EXPECT_TRUE(files().isHidden(nullptr));
    IPtr<FNPath> empty = IPtr<FNPath>::adopt(new FNPath(kFile));
    EXPECT_TRUE(files().isHidden(empty));
    EXPECT_FALSE(files().canWrite(empty));
    IPtr<FPath> plain = IPtr<FPath>::adopt(new FPath(String(temp.native("plain.txt").c_str()), kFile));
    EXPECT_FALSE(files().isHidden(plain)) << "a path object that names no native entry";
}

TEST(FNFileSystemShell, VolumeNameFallsBackToTheDriveKindName)
{
    TempFolder temp;
    String label;
    String expected(u"> ");
    if (NativeDrives::getVolumeLabel(*temp.path(), label)) {
        expected.append(label);
        expected.toWideString();
        for (int32_t i = 3; i < expected.length(); ++i)
            expected.setChar16(i, String::toLowerChar16(expected.getChar16(i)));
    } else {
        expected.append16(files().getDriveKindName(files().getDriveKind(temp.path())));
    }
    String name(u"> ");
    EXPECT_EQ(files().getVolumeName(temp.path(), name), expected.length() > 2);
    EXPECT_EQ(name.compare(expected), 0) << name.text8();
    String none;
    IPtr<FNPath> empty = IPtr<FNPath>::adopt(new FNPath(kFile));
    EXPECT_FALSE(files().getVolumeName(empty, none));
}

class Listener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        CmObject* root = message->getObject("kRootPath");
        received.emplace_back(message->getId().text8(), root ? fullText(static_cast<FPath*>(root)) : "<none>");
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> received;
};

TEST(FNFileSystemShell, VolumeMessagesReachEveryListenerOnDelivery)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    auto first = IPtr<Listener>::adopt(new Listener);
    auto second = IPtr<Listener>::adopt(new Listener);
    IPtr<FNPath> drive = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\media\\disc"), kFile));
    EXPECT_TRUE(files().volumeMessage("VolMount", drive)) << "no listener: nothing is posted";
    messenger->deliverPostedMessages();
    ASSERT_TRUE(files().addVolumeListener(first));
    EXPECT_FALSE(files().addVolumeListener(first));
    ASSERT_TRUE(files().addVolumeListener(second));
    EXPECT_FALSE(files().volumeMessage("VolChange", drive));
    EXPECT_TRUE(files().volumeMessage("VolMount", drive));
    EXPECT_TRUE(first->received.empty()) << "posted, not sent";
    messenger->deliverPostedMessages();
    ASSERT_EQ(first->received.size(), 1u);
    EXPECT_EQ(first->received[0].first, "VolMount");
    EXPECT_EQ(first->received[0].second, "\\media\\disc");
    ASSERT_EQ(second->received.size(), 1u);

    EXPECT_TRUE(files().removeVolumeListener(first));
    EXPECT_FALSE(files().removeVolumeListener(first));
    EXPECT_TRUE(files().volumeMessage("VolUnmount", drive));
    messenger->deliverPostedMessages();
    EXPECT_EQ(first->received.size(), 1u);
    ASSERT_EQ(second->received.size(), 2u);
    EXPECT_EQ(second->received[1].first, "VolUnmount");
    EXPECT_TRUE(files().removeVolumeListener(second));
    EXPECT_TRUE(files().addVolumeListener(first)) << "a new first listener starts a new watch";
    EXPECT_TRUE(files().removeVolumeListener(first));
}

TEST(FNFileSystemShell, AListenerRemovedAndGoneBeforeTheDeliveryIsNotReached)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    auto staying = IPtr<Listener>::adopt(new Listener);
    IPtr<FNPath> drive = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\media\\stick"), kFile));
    ASSERT_TRUE(files().addVolumeListener(staying));
    // The list's reference is the leaving listener's only one.
    auto* leaving = new Listener;
    ASSERT_TRUE(files().addVolumeListener(leaving));
    leaving->release();
    for (const char* id : {"VolMount", "VolUnmount"})
        EXPECT_TRUE(files().volumeMessage(id, drive));
    FUnknown* target = static_cast<FObject*>(leaving);
    ASSERT_TRUE(messenger->hasMessages(target));

    EXPECT_TRUE(files().removeVolumeListener(leaving));
    EXPECT_FALSE(messenger->hasMessages(target)) << "the gone listener's volume messages stayed queued";
    messenger->deliverPostedMessages();
    ASSERT_EQ(staying->received.size(), 2u);
    EXPECT_EQ(staying->received[1].first, "VolUnmount");
    EXPECT_TRUE(files().removeVolumeListener(staying));
}

TEST(FVolumeWatcher, ReportsMediaMountsAndRemovalsOnly)
{
    TempFolder temp;
    const std::string table = temp.native("mounts");
    temp.write("mounts", "/dev/sda1 / ext4 rw 0 0\n");
    std::vector<std::pair<std::string, std::string>> reports;
    FVolumeWatcher watcher(table.c_str(), [&](const char* id, const std::string& folder) { reports.emplace_back(id, folder); });
    EXPECT_TRUE(watcher.check());
    EXPECT_TRUE(reports.empty()) << "what was mounted at the start is not reported";

    temp.write("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 /media/cd iso9660 ro 0 0\n"
                         "tmpfs /run/x tmpfs rw 0 0\nserver:/a /mnt/nfs nfs rw 0 0\n");
    EXPECT_TRUE(watcher.check());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(std::string("VolMount"), std::string("/media/cd")));

    temp.write("mounts", "/dev/sda1 / ext4 rw 0 0\n");
    EXPECT_TRUE(watcher.check());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::make_pair(std::string("VolUnmount"), std::string("/media/cd")));

    ::unlink(table.c_str());
    EXPECT_FALSE(watcher.check());
    EXPECT_EQ(reports.size(), 2u);
}

TEST(FVolumeWatcher, WatchThreadNoticesAChangedTable)
{
    TempFolder temp;
    const std::string table = temp.native("mounts");
    temp.write("mounts", "");
    std::atomic<int> reports{0};
    {
        FVolumeWatcher watcher(table.c_str(), [&](const char*, const std::string&) { ++reports; });
        ASSERT_TRUE(watcher.start());
        temp.write("mounts", "/dev/sr0 /media/cd udf ro 0 0\n");
        for (int i = 0; i < 100 && reports.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(reports.load(), 1);
}

// The descriptors this process has open.
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(FVolumeWatcher, AStartWhoseThreadCannotBeMadeKeepsNoDescriptor)
{
    testing::runWhereMemoryCanRunOut([] {
        TempFolder temp;
        const std::string table = temp.native("mounts");
        temp.write("mounts", "");
        FVolumeWatcher watcher(table.c_str(), nullptr);
        const int before = openDescriptors();
        {
            // No room for a thread's stack.
            const testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            for (int attempt = 0; attempt < 3; ++attempt)
                EXPECT_FALSE(watcher.start()) << attempt;
        }
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_TRUE(watcher.start()) << "room again: the thread starts";
    });
}

TEST(FNFileSystemShell, ShortcutsAreLinksNamedLnk)
{
    TempFolder temp;
    temp.write("take.wav", "audio");
    temp.makeFolder("Desktop");
    ASSERT_TRUE(files().createShortcut(temp.path("take.wav"), temp.path("Desktop/take.wav")));
    EXPECT_TRUE(temp.exists("Desktop/take.wav.lnk"));
    EXPECT_EQ(temp.read("Desktop/take.wav.lnk"), "audio");
    ASSERT_TRUE(files().createShortcut(temp.path("take.wav"), temp.path("Desktop/take.wav")));
    EXPECT_TRUE(temp.exists("Desktop/take.wav-01.lnk")) << "an existing shortcut is never replaced";

    IPtr<FNPath> link = temp.path("Desktop/take.wav.lnk");
    ASSERT_TRUE(files().resolveShortcut(link));
    EXPECT_EQ(fullText(link), fullText(temp.path("take.wav")));

    temp.write("plain.lnk", "not a link");
    EXPECT_FALSE(files().resolveShortcut(temp.path("plain.lnk")));
    EXPECT_FALSE(files().resolveShortcut(temp.path("take.wav"))) << "no .lnk name: not even looked at";
    ASSERT_EQ(::symlink("missing-target", temp.native("dangling.lnk").c_str()), 0);
    EXPECT_FALSE(files().resolveShortcut(temp.path("dangling.lnk")));
    IPtr<FNPath> empty = IPtr<FNPath>::adopt(new FNPath(kFile));
    EXPECT_FALSE(files().createShortcut(empty, temp.path("Desktop/x")));
}

TEST(FNFileSystemShell, OpenWithApplicationPassesThePathAsOneArgument)
{
    TempFolder temp;
    temp.write("tool.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/seen.txt.tmp\"\n"
                          "mv \"$(dirname \"$0\")/seen.txt.tmp\" \"$(dirname \"$0\")/seen.txt\"\n");
    ASSERT_EQ(::chmod(temp.native("tool.sh").c_str(), 0755), 0);
    temp.write("my take.wav", "x");
    ASSERT_TRUE(files().openWithApplication(temp.path("tool.sh"), temp.path("my take.wav")));
    for (int i = 0; i < 200 && !temp.exists("seen.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(temp.read("seen.txt"), temp.native("my take.wav"));
    EXPECT_FALSE(files().openWithApplication(temp.path("no-such-tool"), temp.path("my take.wav")));
    EXPECT_FALSE(files().openDocument(ConstString(u"")));
    EXPECT_FALSE(files().showInExplorer(temp.path("missing.wav")));
}

// The opener reads an argument starting with "-" as one of its options: an address goes as it
// is, a path as an absolute one or with "./" before it, and any other text is refused.
TEST(FNFileSystemShell, NoTextReachesTheOpenerAsOneOfItsOptions)
{
    TempFolder temp;
    OpenerRecord opener(temp);
    temp.write("-take.wav", "x");
    temp.write("take.wav", "x");
    std::filesystem::create_directories(temp.native("-songs/-mixes"));
    temp.write("-songs/-mixes/mix.wav", "x");
    const std::string absolute = temp.native("-take.wav");
    const struct
    {
        std::string text;
        const char* argument; // null: refused
    } cases[] = {
        {"-x", nullptr},
        {"--help", nullptr},
        {"missing.wav", nullptr},
        {"https://example.org/-x", "https://example.org/-x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {absolute, absolute.c_str()},
        {"-take.wav", "./-take.wav"},
        {"take.wav", "./take.wav"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        String text;
        text.assignUtf8(c.text.c_str());
        EXPECT_EQ(files().openDocument(text), c.argument != nullptr) << c.text;
        if (c.argument)
            expected.push_back(std::string("1 ") + c.argument);
    }
    const IPtr<FNPath> relative = IPtr<FNPath>::adopt(new FNPath(String(u"-take.wav"), kFile));
    EXPECT_TRUE(files().openWithApplication(nullptr, relative));
    expected.push_back("1 ./-take.wav");
    const IPtr<FNPath> inFolder = IPtr<FNPath>::adopt(new FNPath(String(u"-songs/-mixes/mix.wav"), kFile));
    EXPECT_FALSE(files().showInExplorer(inFolder)) << "false in every case";
    expected.push_back("1 ./-songs/-mixes");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opener.lines(expected.size()), expected);
}

TEST(FNFileSystemShell, FileUrlsWorkForEveryPathOperation)
{
    TempFolder temp;
    temp.write("a b.txt", "hello");
    IPtr<FUrl> url = fileUrl(temp, "a b.txt");
    EXPECT_TRUE(files().exists(url));
    EXPECT_EQ(files().getFileSize(url), 5);
    CmTime modified;
    CmTime created;
    EXPECT_TRUE(files().getFileTimes(url, modified, created));
    ASSERT_TRUE(files().rename(url, ConstString(u"c d.txt")));
    EXPECT_TRUE(temp.exists("c d.txt"));
    EXPECT_TRUE(files().exists(url)) << "the URL names the renamed file";
    EXPECT_TRUE(files().deleteFile(url));
    EXPECT_FALSE(temp.exists("c d.txt"));

    IPtr<FUrl> made = fileUrl(temp, "new/sub/x.txt");
    FStream* stream = files().createStream(made, kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("data", 4), 4);
    EXPECT_TRUE(files().closeStream(stream));
    EXPECT_EQ(temp.read("new/sub/x.txt"), "data");

    IPtr<FUrl> folder = fileUrl(temp, "new/sub/");
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(folder, 1));
    ASSERT_NE(it, nullptr);
    FPath* entry = it->next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fullText(entry), fullText(temp.path("new/sub/x.txt")));

    EXPECT_TRUE(files().createFolder(fileUrl(temp, "made/")));
    EXPECT_TRUE(temp.exists("made"));
    EXPECT_TRUE(files().removeFolder(fileUrl(temp, "new/"), true));
    EXPECT_FALSE(temp.exists("new"));

    IPtr<FUrl> http = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://example.invalid/x.txt")));
    EXPECT_FALSE(files().exists(http));
    EXPECT_FALSE(files().deleteFile(http));
}

} // namespace
} // namespace vorn
