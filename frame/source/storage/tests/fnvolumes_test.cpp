// Tests of the mount table reading: volume types, escapes, roots to walk and mounts to skip.
#include "storage/fnvolumes.h"

#include "storage/fnfiletreeiterator.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks how the text of a mount table becomes the starting points of a folder walk.
// parseMountTable turns the lines into mount points with a type, and selectVolumeRoots sorts these
// by a mask of types into roots to walk and mounts to leave out. readMountedVolumes does the
// parsing from a file and falls back to the root alone. The last test hands an excluded folder to
// the tree iterator, where such a list is put to use.
const char* const kTable = "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
                           "proc /proc proc rw,nosuid 0 0\n"
                           "sysfs /sys sysfs rw 0 0\n"
                           "tmpfs /run tmpfs rw,nosuid 0 0\n"
                           "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
                           "/dev/sdb1 /run/media/anna/USB\\040STICK vfat rw 0 0\n"
                           "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                           "server:/music /mnt/music nfs4 rw 0 0\n"
                           "anna@box:/ /home/anna/box fuse.sshfs rw 0 0\n"
                           "short line\n";

TEST(MountTable, EachMountGetsItsTypeAndPseudoFileSystemsAreLeftOut)
{
    const std::vector<MountedVolume> volumes = parseMountTable(kTable);
    // The order is that of the table. Of its ten lines the "proc" and "sysfs" mounts and the one
    // with too few fields are gone, and the escape \040 in the stick's name has become a blank.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"/", kVolumeFixed},
        {"/run", kVolumeRamDisk},
        {"/home", kVolumeFixed},
        {"/run/media/anna/USB STICK", kVolumeRemovable},
        {"/media/cdrom", kVolumeCd},
        {"/mnt/music", kVolumeRemote},
        {"/home/anna/box", kVolumeRemote},
    };
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(volumes[i].mountPoint, expected[i].first);
        EXPECT_EQ(volumes[i].type, expected[i].second) << expected[i].first;
    }
}

TEST(MountTable, FixedRootsLeaveOutNestedOnesAndSkipEveryOtherMountBelowThem)
{
    std::vector<std::string> roots;
    std::vector<std::string> excluded;
    selectVolumeRoots(parseMountTable(kTable), kVolumeFixed, roots, excluded);
    EXPECT_EQ(roots, std::vector<std::string>{"/"});
    // "/home" is in neither list: it is of the wanted type and the walk from "/" reaches it
    // anyway.
    EXPECT_EQ(excluded, (std::vector<std::string>{"/run", "/run/media/anna/USB STICK", "/media/cdrom", "/mnt/music",
                                                  "/home/anna/box"}));

    // The same two vectors are passed again with their old content, so the call must replace it
    // and not append.
    selectVolumeRoots(parseMountTable(kTable), kVolumeAllTypes, roots, excluded);
    EXPECT_EQ(roots, std::vector<std::string>{"/"});
    EXPECT_TRUE(excluded.empty());

    selectVolumeRoots(parseMountTable(kTable), kVolumeRemovable | kVolumeRemote, roots, excluded);
    EXPECT_EQ(roots, (std::vector<std::string>{"/run/media/anna/USB STICK", "/mnt/music", "/home/anna/box"}));
    // None of the other mounts lies below one of these three roots, so there is nothing to skip.
    EXPECT_TRUE(excluded.empty());
}

TEST(MountTable, AnUnreadableTableGivesTheRootAlone)
{
    TempFolder temp;
    temp.write("empty", "");
    for (const std::string& path : {temp.native("missing"), temp.native("empty")}) {
        const std::vector<MountedVolume> volumes = readMountedVolumes(path.c_str());
        ASSERT_EQ(volumes.size(), 1u) << path;
        EXPECT_EQ(volumes[0].mountPoint, "/");
        EXPECT_EQ(volumes[0].type, kVolumeFixed);
    }
    temp.write("mounts", kTable);
    EXPECT_EQ(readMountedVolumes(temp.native("mounts").c_str()).size(), 7u);
    EXPECT_EQ(readMountedVolumes(nullptr).size(), 1u);
}

TEST(FNFileTreeIterator, AnExcludedFolderIsListedButNotEntered)
{
    TempFolder folder;
    folder.makeFolder("stick");
    folder.write("stick/take.wav", "t");
    folder.makeFolder("local");
    folder.write("local/keep.wav", "k");
    IPtr<FNPath> root = folder.folder();
    // The excluded folder is given with a closing separator and must still match the entry found
    // without one.
    IPtr<FNFileTreeIterator> tree =
        IPtr<FNFileTreeIterator>::adopt(new FNFileTreeIterator({root.get()}, {folder.native("stick") + "/"}));
    std::vector<std::string> names;
    while (FPath* entry = tree->next())
        names.push_back(entry->getName().text8());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.wav", "local", "stick"}));
}

} // namespace
} // namespace vorn
