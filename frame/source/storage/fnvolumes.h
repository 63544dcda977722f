// The mounted volumes of the native file system by type, read from the kernel's mount table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Volume types, as bits of a mask.
enum VolumeType : int32_t
{
    kVolumeFixed = 2,
    kVolumeRemovable = 4,
    kVolumeCd = 8,
    kVolumeRamDisk = 16,
    kVolumeRemote = 32,
    kVolumeAllTypes = 126,
};

struct MountedVolume
{
    std::string mountPoint;
    int32_t type;
};

// The type of one mount: remote for network file systems, CD for ISO 9660 and UDF, RAM disk for
// tmpfs and ramfs, removable below "/media/" and "/run/media/" (where the desktop mounts
// removable media), fixed for "/" and other mounts of a device file; 0 for pseudo file systems
// and anything else, which are no volumes.
int32_t classifyMount(const std::string& device, const std::string& mountPoint, const std::string& fsType);

// The volumes of a table in the format of /proc/self/mounts (device, mount point, type and
// options per line, white space in fields written as octal escapes), in table order; lines that
// are short or name no volume are left out.
std::vector<MountedVolume> parseMountTable(const std::string& table);

// The volumes of the file at tablePath; "/" alone, as fixed, when it cannot be read or lists
// none.
std::vector<MountedVolume> readMountedVolumes(const char* tablePath = "/proc/self/mounts");

// The folders to walk to cover the volumes of the mask, and the mount points below them to stay
// out of (volumes of other types): a root lying inside another root is left out, since the walk
// reaches it anyway.
void selectVolumeRoots(const std::vector<MountedVolume>& volumes, int32_t mask, std::vector<std::string>& roots,
                       std::vector<std::string>& excluded);

} // namespace vorn
