// Tests of the drive, volume, size and recycle-bin members of the native file system on a
// temporary folder, with the trash kept inside it.
#include "storage/fnfilesystem.h"

#include "collect/cmarray.h"
#include "storage/fdrives.h"
#include "storage/furl.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace {

std::u16string text(const ConstString& s)
{
    String copy(s);
    return copy.text16();
}

std::u16string fullText(const FPath& path)
{
    String full;
    path.getFullPath(full);
    return full.text16();
}

// Records the changes it is told of; the trash is $XDG_DATA_HOME/Trash of the folder given,
// set for the recorder's lifetime.
class RecordingFileSystem : public FNFileSystem
{
public:
    explicit RecordingFileSystem(const std::string& dataHome)
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    ~RecordingFileSystem() override
    {
        if (hadOld_)
            ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    void changed(int32_t kind, FPath* path, FPath* oldPath) override
    {
        kinds.push_back(kind);
        paths.push_back(path ? fullText(*path) : u"");
        oldPaths.push_back(oldPath);
    }

    std::vector<int32_t> kinds;
    std::vector<std::u16string> paths;
    std::vector<FPath*> oldPaths;

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST(FNFileSystemDrives, RecycleBinMoveIsAnnouncedAsADeletion)
{
    TempFolder temp;
    RecordingFileSystem files(temp.native("data"));
    temp.write("take.wav", "RIFF");
    IPtr<FNPath> take = temp.path("take.wav");

    ASSERT_TRUE(files.moveToRecycleBin(take));
    EXPECT_FALSE(temp.exists("take.wav"));
    EXPECT_EQ(temp.read("data/Trash/files/take.wav"), "RIFF");
    ASSERT_EQ(files.kinds.size(), 1u);
    EXPECT_EQ(files.kinds[0], 2);
    EXPECT_EQ(files.paths[0], fullText(*take));
    EXPECT_EQ(files.oldPaths[0], nullptr);

    EXPECT_FALSE(files.moveToRecycleBin(take));
    EXPECT_FALSE(files.moveToRecycleBin(nullptr));
    EXPECT_EQ(files.kinds.size(), 1u);
}

TEST(FNFileSystemDrives, RecycleBinTakesFileUrls)
{
    TempFolder temp;
    RecordingFileSystem files(temp.native("data"));
    temp.write("take 2.wav", "RIFF");
    String address;
    address.assignUtf8(("file://" + temp.native() + "/take%202.wav").c_str());
    IPtr<FUrl> url = IPtr<FUrl>::adopt(new FUrl(address));

    ASSERT_TRUE(files.moveToRecycleBin(url));
    EXPECT_EQ(temp.read("data/Trash/files/take 2.wav"), "RIFF");
    ASSERT_EQ(files.kinds.size(), 1u);
    EXPECT_EQ(files.kinds[0], 2);
}

TEST(FNFileSystemDrives, DriveQueriesForwardToTheDriveFunctions)
{
    TempFolder temp;
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> inside = temp.path("inside.txt");
    IPtr<FNPath> folder = temp.folder();

    EXPECT_EQ(files.getDriveKind(inside), NativeDrives::getDriveKind(*inside));
    EXPECT_NE(files.getDriveKind(inside) & kAllKnownDrives, 0u);
    EXPECT_EQ(files.getVolumeSerial(folder), NativeDrives::getVolumeSerial(*folder));
    EXPECT_NE(files.getVolumeSerial(folder), 0u);

    int64_t free = -1;
    int64_t total = -1;
    ASSERT_TRUE(files.getFreeSpace(folder, free, &total));
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);

    IPtr<FNPath> root = IPtr<FNPath>::adopt(files.getRoot(inside));
    IPtr<FNPath> expectedRoot = IPtr<FNPath>::adopt(NativeDrives::getRoot(*inside));
    ASSERT_TRUE(root);
    ASSERT_TRUE(expectedRoot);
    EXPECT_EQ(fullText(*root), fullText(*expectedRoot));
    EXPECT_TRUE(root->isRoot());

    for (uint32_t kind : {uint32_t(kHarddisk), uint32_t(kNetworkDrive), uint32_t(kRamDisk)})
        EXPECT_EQ(text(ConstString(files.getDriveKindName(kind))), text(ConstString(NativeDrives::getDriveKindName(kind))));

    IPtr<CmArray> drives = IPtr<CmArray>::adopt(new CmArray);
    drives->setOwnership(CmContainer::kTakesOver);
    IPtr<CmArray> expectedDrives = IPtr<CmArray>::adopt(new CmArray);
    expectedDrives->setOwnership(CmContainer::kTakesOver);
    ASSERT_TRUE(files.listDrives(*drives, kAllKnownDrives));
    ASSERT_TRUE(NativeDrives::listDrives(*expectedDrives, kAllKnownDrives));
    ASSERT_EQ(drives->count(), expectedDrives->count());
    for (int32_t i = 0; i < drives->count(); ++i)
        EXPECT_EQ(fullText(*static_cast<FPath*>(drives->at(i))), fullText(*static_cast<FPath*>(expectedDrives->at(i))));
}

TEST(FNFileSystemDrives, UnusablePathsGiveTheFailureValues)
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FUrl> web = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://host/a.wav")));
    for (FPath* path : {static_cast<FPath*>(nullptr), static_cast<FPath*>(web.get())}) {
        EXPECT_EQ(files.getDriveKind(path), uint32_t(kUnknownDrive));
        EXPECT_EQ(files.getVolumeSerial(path), 0u);
        EXPECT_EQ(files.getRoot(path), nullptr);
        int64_t free = 0;
        int64_t total = -1;
        EXPECT_FALSE(files.getFreeSpace(path, free, &total));
        EXPECT_EQ(total, 0);
        String size;
        EXPECT_FALSE(files.formatSize(path, size, 4));
    }
}

TEST(FNFileSystemDrives, SizeTextForwardsToTheDriveFunctions)
{
    TempFolder temp;
    temp.write("f.bin", std::string(3145728, 'x'));
    temp.write("empty.bin", "");
    FNFileSystem& files = FNFileSystem::instance();
    for (int32_t largest : {4, 2, 1}) {
        String got;
        String expected;
        ASSERT_TRUE(files.formatSize(temp.path("f.bin"), got, largest));
        ASSERT_TRUE(NativeDrives::formatSize(*temp.path("f.bin"), expected, largest));
        EXPECT_EQ(std::u16string(got.text16()), std::u16string(expected.text16())) << largest;
    }
    String megabytes;
    ASSERT_TRUE(files.formatSize(temp.path("f.bin"), megabytes, 4));
    EXPECT_EQ(std::u16string(megabytes.text16()).substr(0, 6), u"3.000 ");
    String none;
    EXPECT_FALSE(files.formatSize(temp.path("empty.bin"), none, 4));
}

} // namespace
} // namespace vorn
