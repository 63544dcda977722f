// The drive and volume queries of the native file system: DriveKind, the drive list (the mount
// points), the kind, root, free space and serial number of a path's volume, and size texts.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CmContainer;
class FNPath;
class FPath;

// A drive has one kind; masks combine them.
enum DriveKind : uint32_t
{
    kUnknownDrive = 0,       // the platform could not tell (also the kernel's pseudo file systems)
    kHarddisk = 2,
    kRemovableDrive = 4,
    kCompactDisc = 8,
    kRamDisk = 16,
    kNetworkDrive = 32,      // also paths on no known mount
    kArchiveVolume = 64,
    kAllKnownDrives = 126,   // every kind but unknown
    kUnknownDrivesOnly = 0x80000000u,
};

// One mount point of a mount table and the kind of drive it is.
struct MountPoint
{
    std::string directory;
    uint32_t kind = 0;
};

// Drives are the mount points of this process's mount table, each an FNPath folder of its
// mount directory. The calls read the table (and statvfs) anew each time; any thread.
namespace NativeDrives {

// Adds a new FNPath folder for each mount point whose kind is in the mask (with
// kUnknownDrivesOnly: of unknown kind only) to the container, which takes over or retains it;
// false when the mount table cannot be read.
bool listDrives(CmContainer& container, uint32_t mask);
// The kind of the mount holding the path; kUnknownDrive for a path without native text.
uint32_t getDriveKind(const FNPath& path);
// The translated name of the kinds that have one ("Harddisk", "Removable Drive", "Compact Disc",
// "Network Drive"); empty for the others.
const char16_t* getDriveKindName(uint32_t kind);
// A new path (one reference for the caller): a copy of the path ascended up to its root.
FNPath* getRoot(const FNPath& path);
// The bytes available to the user and, when asked, the total bytes of the path's volume; total
// is set to 0 first. False when the volume cannot be queried.
bool getFreeSpace(const FNPath& path, int64_t& free, int64_t* total);
// The low 32 bits of the volume's file-system id; 0 when unknown.
uint32_t getVolumeSerial(const FNPath& path);
// The file's size as "%.3f" and the translated unit ("Bytes", "KB", "MB", "GB"), scaling by
// 1,024 while above 1,024 up to the largest unit (1 bytes to 4 gigabytes); false for an empty
// or unreadable file.
bool formatSize(FPath& path, String& text, int32_t largestUnit);

// The mount points of a table in the format of /proc/self/mounts (that file for null), a later
// mount on the same folder hiding the earlier one; false when the table cannot be read.
bool readMountPoints(const char* table, std::vector<MountPoint>& points);
// The label of the file system holding the path, as the udev links /dev/disk/by-label name it;
// false when it has none or the path has no native text.
bool getVolumeLabel(const FNPath& path, String& label);

// Moves the file or folder into the user's trash (the freedesktop.org trash folder
// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash): the entry goes to "files" under a name no
// entry there has, with its ".trashinfo" record (original path, deletion time) in "info". False
// when the entry is missing or lies on another volume than the trash (nothing is copied), or
// when the trash cannot be made; nothing is left behind then.
bool moveToRecycleBin(const FNPath& path);

} // namespace NativeDrives

} // namespace vorn
