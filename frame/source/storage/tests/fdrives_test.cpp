// Tests of the drive and volume queries over the mount table and statvfs.
#include "storage/fdrives.h"

#include "collect/cmarray.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/statvfs.h>

namespace vorn {
namespace {

// Answers a string by value, so that EXPECT_EQ compares characters and a failure prints them.
std::u16string text(const ConstString& s)
{
    String copy(s);
    return copy.text16();
}

IPtr<CmArray> listed(uint32_t mask)
{
    IPtr<CmArray> drives = IPtr<CmArray>::adopt(new CmArray);
    // Set before the list is filled: the array becomes the owner of the paths that listDrives
    // adds, and the tests need not release them.
    drives->setOwnership(CmContainer::kTakesOver);
    // True also for a mask that matches nothing; the mask 0 used below gives an empty list and no
    // failure.
    EXPECT_TRUE(NativeDrives::listDrives(*drives, mask));
    return drives;
}

TEST(NativeDrives, ListsMountPointsByKind)
{
    IPtr<CmArray> known = listed(kAllKnownDrives);
    IPtr<CmArray> unknown = listed(kUnknownDrivesOnly);
    ASSERT_GT(known->count(), 0);
    ASSERT_GT(unknown->count(), 0); // /proc at least
    bool hasProc = false;
    for (int32_t i = 0; i < unknown->count(); ++i) {
        FNPath* drive = static_cast<FNPath*>(unknown->at(i));
        EXPECT_EQ(drive->getKind(), kFolder);
        EXPECT_EQ(NativeDrives::getDriveKind(*drive), uint32_t(kUnknownDrive));
        String full;
        drive->getFullPath(full);
        // Paths are written with backslashes here too, so the mount point /proc appears as
        // "\proc".
        hasProc = hasProc || text(full) == u"\\proc";
    }
    EXPECT_TRUE(hasProc);
    for (int32_t i = 0; i < known->count(); ++i) {
        FNPath* drive = static_cast<FNPath*>(known->at(i));
        const uint32_t kind = NativeDrives::getDriveKind(*drive);
        EXPECT_NE(kind & kAllKnownDrives, 0u);
        // A drive's kind is a bit of the mask and can be passed back as one. The list for it must
        // hold at least this drive and at most as many as the list of all known kinds.
        IPtr<CmArray> ofKind = listed(kind);
        EXPECT_GT(ofKind->count(), 0);
        EXPECT_LE(ofKind->count(), known->count());
    }
    EXPECT_EQ(listed(0)->count(), 0);
}

TEST(NativeDrives, KindOfPathsFollowsTheirMount)
{
    // A path takes the kind of the mount it lies on, so a file deep inside /proc is as unknown as
    // /proc itself.
    EXPECT_EQ(NativeDrives::getDriveKind(FNPath(ConstString(u"\\proc\\self\\status"), kFile)), uint32_t(kUnknownDrive));
    // A path with a drive letter belongs to no mount point here and gets the unknown kind.
    EXPECT_EQ(NativeDrives::getDriveKind(FNPath(ConstString(u"C:\\x"), kFile)), uint32_t(kUnknownDrive));
    TempFolder folder;
    // The file is not created. The kind comes from the mount above the path, so the path itself
    // need not exist.
    const uint32_t kind = NativeDrives::getDriveKind(*folder.path("inside.txt"));
    EXPECT_NE(kind & kAllKnownDrives, 0u);
}

TEST(NativeDrives, KindNamesAreGivenForFourKinds)
{
    EXPECT_EQ(text(ConstString(NativeDrives::getDriveKindName(kHarddisk))), u"Harddisk");
    EXPECT_EQ(text(ConstString(NativeDrives::getDriveKindName(kNetworkDrive))), u"Network Drive");
    // A kind without a name gives an empty text, even one that is known, such as a RAM disk.
    EXPECT_EQ(text(ConstString(NativeDrives::getDriveKindName(kRamDisk))), u"");
    EXPECT_EQ(text(ConstString(NativeDrives::getDriveKindName(kUnknownDrive))), u"");
}

TEST(NativeDrives, RootIsTheTopOfThePath)
{
    // getRoot makes a new path that the caller owns, hence adopt. The path asked about need not
    // exist.
    IPtr<FNPath> root = IPtr<FNPath>::adopt(NativeDrives::getRoot(FNPath(ConstString(u"\\tmp\\a\\b.txt"), kFile)));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRoot());
    String full;
    root->getFullPath(full);
    EXPECT_EQ(text(full), u"\\");
}

TEST(NativeDrives, FreeSpaceAndSerialComeFromTheVolume)
{
    TempFolder folder;
    // Starts at -1, a value no volume reports, so the checks below show that the call really wrote
    // its results.
    int64_t free = -1;
    int64_t total = -1;
    ASSERT_TRUE(NativeDrives::getFreeSpace(*folder.folder(), free, &total));
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
    int64_t freeOfMissing = -1;
    // Neither the file nor its folders exist, and the space of the volume they would lie on is
    // still found. Null is accepted for a total that is not wanted.
    EXPECT_TRUE(NativeDrives::getFreeSpace(*folder.path("not/yet/there.txt"), freeOfMissing, nullptr));
    EXPECT_GE(freeOfMissing, 0);
    EXPECT_FALSE(NativeDrives::getFreeSpace(FNPath(ConstString(u"C:\\x"), kFile), free, &total));
    // The failed call reset the total and did not leave the figure from the successful call above.
    EXPECT_EQ(total, 0);

    struct statvfs info;
    ASSERT_EQ(::statvfs(folder.native().c_str(), &info), 0);
    EXPECT_EQ(NativeDrives::getVolumeSerial(*folder.folder()), uint32_t(info.f_fsid));
    // Unlike the free space, the serial needs an existing path; a missing one gives 0.
    EXPECT_EQ(NativeDrives::getVolumeSerial(*folder.path("missing")), 0u);
}

TEST(NativeDrives, FormatsSizesWithUnits)
{
    TempFolder folder;
    const struct
    {
        size_t bytes;
        // The largest unit allowed: 1 stops at bytes, 2 at KB. The 3145728 bytes are 3072 KB or 3
        // MB, so they read "3.000 MB" with 4, "3072.000 KB" with 2 and stay in bytes with 1.
        // Exactly 1024 bytes are not turned into 1 KB, while 1536 become "1.500 KB".
        int32_t largest;
        const char16_t* expected;
    } cases[] = {
        {2048, 4, u"2.000 KB"},        {1536, 4, u"1.500 KB"},       {1000, 4, u"1000.000 Bytes"},
        {900, 4, u"900.000 Bytes"},    {3145728, 4, u"3.000 MB"},    {3145728, 2, u"3072.000 KB"},
        {3145728, 1, u"3145728.000 Bytes"}, {1024, 4, u"1024.000 Bytes"},
    };
    for (const auto& c : cases) {
        folder.write("f.bin", std::string(c.bytes, 'x'));
        String result;
        ASSERT_TRUE(NativeDrives::formatSize(*folder.path("f.bin"), result, c.largest)) << c.bytes;
        EXPECT_EQ(text(result), c.expected) << c.bytes;
    }
    folder.write("empty.bin", "");
    String result;
    // An empty file is answered like a missing one: false, and no "0 Bytes".
    EXPECT_FALSE(NativeDrives::formatSize(*folder.path("empty.bin"), result, 4));
    EXPECT_FALSE(NativeDrives::formatSize(*folder.path("missing.bin"), result, 4));
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// Points $XDG_DATA_HOME at a folder for the test's lifetime, restoring the old value after.
class DataHomeOverride
{
public:
    explicit DataHomeOverride(const std::string& folder)
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Remembered apart from the value, because a variable that is set but empty must be
        // restored as empty and not removed.
        hadOld_ = old != nullptr;
        // Copied, since the text getenv points to may change once setenv replaces the variable.
        old_ = old ? old : "";
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHomeOverride()
    {
        if (hadOld_)
            ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST(NativeDrives, RecycleBinIsTheFreedesktopTrash)
{
    TempFolder folder;
    // Declared after the folder and so destroyed before it: the variable is restored before the
    // folder goes. Nothing creates "data" here, so the first move to the trash has to.
    const DataHomeOverride home(folder.native("data"));
    folder.write("take ü 1.wav", "first");
    ASSERT_TRUE(NativeDrives::moveToRecycleBin(*folder.path("take ü 1.wav")));
    EXPECT_FALSE(folder.exists("take ü 1.wav"));
    EXPECT_EQ(folder.read("data/Trash/files/take ü 1.wav"), "first");
    const std::string info = folder.read("data/Trash/info/take ü 1.wav.trashinfo");
    // The path is percent-encoded byte by byte: the space becomes %20 and the two UTF-8 bytes of
    // "ü" become %c3%bc, while the slashes stay as they are.
    const std::string expectedStart = "[Trash Info]\nPath=" + folder.native() + "/take%20%c3%bc%201.wav\nDeletionDate=";
    EXPECT_EQ(info.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(info.size(), expectedStart.size() + 20); // YYYY-MM-DDThh:mm:ss and a line end

    // A second file of the same name must not replace the first one in the trash. It gets ".2"
    // after its whole name, and its info file is named to match, so the pair stays together.
    folder.write("take ü 1.wav", "second");
    ASSERT_TRUE(NativeDrives::moveToRecycleBin(*folder.path("take ü 1.wav")));
    EXPECT_EQ(folder.read("data/Trash/files/take ü 1.wav.2"), "second");
    EXPECT_TRUE(folder.exists("data/Trash/info/take ü 1.wav.2.trashinfo"));
    EXPECT_EQ(folder.read("data/Trash/files/take ü 1.wav"), "first");

    ASSERT_EQ(::mkdir(folder.native("takes").c_str(), 0700), 0);
    folder.write("takes/a.wav", "a");
    EXPECT_TRUE(NativeDrives::moveToRecycleBin(*folder.folder("takes")));
    EXPECT_EQ(folder.read("data/Trash/files/takes/a.wav"), "a");

    EXPECT_FALSE(NativeDrives::moveToRecycleBin(*folder.path("missing.wav")));
    // A move that fails must leave no info file, which would describe a trashed file that does not
    // exist.
    EXPECT_FALSE(folder.exists("data/Trash/info/missing.wav.trashinfo"));
}

TEST(NativeDrives, ATrashedNameWithAByteOutsideUtf8IsRecordedByItsBytes)
{
    TempFolder folder;
    const DataHomeOverride home(folder.native("data"));
    // "take \xE9" in Latin-1, as an older system named the file.
    folder.write("take \xE9.wav", "take");
    String text;
    // The name is converted by the file system's own function, because the lone byte E9 is not
    // valid UTF-8. The String has to keep that byte in a form that leads back to the same file.
    FNFileSystem::nativeToText(folder.native("take \xE9.wav").c_str(), text);
    ASSERT_TRUE(NativeDrives::moveToRecycleBin(FNPath(text, kFile)));
    EXPECT_EQ(folder.read("data/Trash/files/take \xE9.wav"), "take");
    const std::string info = folder.read("data/Trash/info/take \xE9.wav.trashinfo");
    // The byte is recorded as %e9, as it stands in the file's name. Encoded as the letter in UTF-8
    // it would be %c3%a9, which names a different file.
    const std::string expectedStart = "[Trash Info]\nPath=" + folder.native() + "/take%20%e9.wav\nDeletionDate=";
    EXPECT_EQ(info.substr(0, expectedStart.size()), expectedStart) << "the file manager puts it back where it was";
}

} // namespace
} // namespace vorn
