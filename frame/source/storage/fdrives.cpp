// Drive and volume queries over the mount table (/proc/self/mounts), statvfs and sysfs.
#include "storage/fdrives.h"

#include "base/textconvert.h"
#include "collect/cmcontainer.h"
#include "collect/utranslatedstring.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/furl.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <mntent.h>
#include <new>
#include <stdlib.h>
#include <string>
#include <sys/statvfs.h>
#include <vector>

namespace vorn {
namespace NativeDrives {

namespace {

// These objects last as long as the program; getDriveKindName hands out the pointers their text()
// returns, so a caller must not free what it gets.
const UTranslatedString kHarddiskText("Harddisk");
const UTranslatedString kRemovableText("Removable Drive");
const UTranslatedString kCompactDiscText("Compact Disc");
const UTranslatedString kNetworkText("Network Drive");
const UTranslatedString kBytesText("Bytes");
const UTranslatedString kKilobytesText("KB");
const UTranslatedString kMegabytesText("MB");
const UTranslatedString kGigabytesText("GB");

struct Mount
{
    // An empty directory marks a mount hidden by a later one; whoever walks the table has to skip
    // such entries.
    std::string directory;
    std::string device;
    std::string type;
};

bool isOneOf(const std::string& value, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (value == name)
            return true;
    }
    return false;
}

// The whole-disk entry of a block device in sysfs says whether its media can be removed.
bool isRemovableDevice(const std::string& device)
{
    // Sources that are not device nodes, such as "server:/share" or "overlay", have no sysfs entry
    // to ask and count as not removable. The same goes for nodes in a subfolder of /dev, because
    // sysfs lists block devices by plain name.
    if (device.rfind("/dev/", 0) != 0)
        return false;
    const std::string name = device.substr(5);
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    char resolved[PATH_MAX];
    const std::string link = "/sys/class/block/" + name;
    if (!::realpath(link.c_str(), resolved))
        return false;
    std::string folder = resolved;
    // Two levels are enough to get from a partition to its disk. For sda1 the resolved folder ends
    // in "sda/sda1"; a partition has no "removable" file of its own, so the second round reads the
    // one in "sda". A whole disk answers in the first round.
    for (int level = 0; level < 2; ++level) {
        std::ifstream flag(folder + "/removable");
        char value = 0;
        if (flag && flag.get(value))
            return value == '1';
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        folder.resize(slash);
    }
    return false;
}

// The file system type decides first, and the device is looked at only when no list matches. A
// type missing from the lists therefore ends up as a hard disk or a removable drive, so a new
// network or kernel file system has to be added here to be told apart.
uint32_t kindOf(const Mount& mount)
{
    const std::string& type = mount.type;
    if (isOneOf(type, {"tmpfs", "ramfs"}))
        return kRamDisk;
    if (isOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "glusterfs", "fuse.sshfs",
                       "sshfs", "davfs", "fuse.davfs2"}))
        return kNetworkDrive;
    if (isOneOf(type, {"iso9660", "udf"}))
        return kCompactDisc;
    if (isOneOf(type, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
                       "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc",
                       "autofs", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs"}))
        return kUnknownDrive;
    return isRemovableDevice(mount.device) ? kRemovableDrive : kHarddisk;
}

// The mount table in order; a later mount on the same folder hides the earlier one.
bool readMounts(std::vector<Mount>& mounts, const char* tablePath = "/proc/self/mounts")
{
    FILE* table = ::setmntent(tablePath, "r");
    if (!table)
        return false;
    struct mntent entry;
    char buffer[4096];
    // getmntent_r puts the strings of the entry into the buffer, and the next call overwrites
    // them. That is why each Mount takes its own copies before the loop goes on.
    while (::getmntent_r(table, &entry, buffer, sizeof(buffer))) {
        Mount mount{entry.mnt_dir ? entry.mnt_dir : "", entry.mnt_fsname ? entry.mnt_fsname : "",
                    entry.mnt_type ? entry.mnt_type : ""};
        if (mount.directory.empty())
            continue;
        // The earlier entry is blanked rather than erased, so the rest of the table keeps its
        // order. With two mounts on /mnt/a, the first stays in the list with an empty directory
        // and the second one answers for the folder.
        for (Mount& earlier : mounts) {
            if (earlier.directory == mount.directory)
                earlier.directory.clear();
        }
        mounts.push_back(std::move(mount));
    }
    ::endmntent(table);
    return true;
}

// The mount whose folder holds the native text (the longest such folder), or null.
const Mount* mountOf(const std::vector<Mount>& mounts, const std::string& native)
{
    // The result points into the caller's vector, so it is valid only while that vector lives and
    // is not changed.
    const Mount* best = nullptr;
    for (const Mount& mount : mounts) {
        const std::string& folder = mount.directory;
        if (folder.empty() || native.compare(0, folder.size(), folder) != 0)
            continue;
        // A matching prefix must end at a name boundary: /mnt/usb does not hold /mnt/usb2/x,
        // because the character after the prefix is "2". The root needs its own case, since its
        // slash is already part of the prefix. For /home/a with mounts on / and /home, both pass
        // and the longer /home wins.
        const bool boundary = folder == "/" || native.size() == folder.size() || native[folder.size()] == '/';
        if (boundary && (!best || folder.size() > best->directory.size()))
            best = &mount;
    }
    return best;
}

bool nativeTextOf(const FNPath& path, std::string& text)
{
    char buffer[FNFileSystem::kNativeTextSize];
    // Empty text counts as a failure, so callers can rely on at least one character after a true
    // result.
    if (!FNFileSystem::getNativeText(path, buffer) || buffer[0] == 0)
        return false;
    text = buffer;
    return true;
}

// The udev link names escape bytes as \xHH; a malformed escape is kept as it is.
std::string unescapeLabel(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The cast to uint8_t matters because isxdigit is undefined for negative values, which a
        // plain char above 127 can have.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(uint8_t(name[i + 2]))
            && std::isxdigit(uint8_t(name[i + 3]))) {
            // For "My\x20Disk" the digits 2 and 0 give 2 * 16 + 0 = 32, a space. Skipping 3 here
            // and 1 in the loop header passes the four characters of the escape.
            out.push_back(char(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

} // namespace

// Results are appended, so entries already in the vector stay. When the table cannot be read,
// nothing is added.
bool readMountPoints(const char* table, std::vector<MountPoint>& points)
{
    std::vector<Mount> mounts;
    if (!readMounts(mounts, table ? table : "/proc/self/mounts"))
        return false;
    for (const Mount& mount : mounts) {
        if (!mount.directory.empty())
            points.push_back(MountPoint{mount.directory, kindOf(mount)});
    }
    return true;
}

bool getVolumeLabel(const FNPath& path, String& label)
{
    std::string native;
    std::vector<Mount> mounts;
    if (!nativeTextOf(path, native) || !readMounts(mounts))
        return false;
    const Mount* mount = mountOf(mounts, native);
    if (!mount)
        return false;
    char device[PATH_MAX];
    // Both sides are compared as resolved paths, because the mount table may itself name a device
    // through a link, such as one in /dev/mapper, while the label links lead to the real node. A
    // source that does not resolve to an existing path has no label here.
    if (!::realpath(mount->device.c_str(), device))
        return false;
    DIR* links = ::opendir("/dev/disk/by-label");
    if (!links)
        return false;
    bool found = false;
    while (const dirent* link = ::readdir(links)) {
        if (link->d_name[0] == '.')
            continue;
        const std::string linkPath = std::string("/dev/disk/by-label/") + link->d_name;
        char target[PATH_MAX];
        if (::realpath(linkPath.c_str(), target) && std::strcmp(target, device) == 0) {
            label.assignUtf8(unescapeLabel(link->d_name).c_str());
            found = !label.isEmpty();
            break;
        }
    }
    ::closedir(links);
    return found;
}

bool listDrives(CmContainer& container, uint32_t mask)
{
    std::vector<Mount> mounts;
    if (!readMounts(mounts))
        return false;
    for (const Mount& mount : mounts) {
        if (mount.directory.empty())
            continue;
        const uint32_t kind = kindOf(mount);
        // kUnknownDrive is 0, so no bit test can ever select it, hence the separate mask value,
        // which must be passed alone. A mask of 6 takes hard disks (6 & 2) and removable drives (6
        // & 4) but not network drives (6 & 32 is 0).
        const bool wanted = mask == kUnknownDrivesOnly ? kind == kUnknownDrive : (mask & kind) != 0;
        if (!wanted)
            continue;
        String text;
        text.assignUtf8(mount.directory.c_str());
        FNPath* drive = new (std::nothrow) FNPath(text, kFolder);
        if (!drive)
            continue;
        // The new path starts with one reference held here. It is dropped when the container
        // refuses the path or adds a reference of its own; a container that takes over keeps this
        // one, and releasing it then would leave a dangling entry.
        if (!container.add(drive))
            drive->release();
        else if (container.getOwnership() == CmContainer::kAddsReference)
            drive->release();
    }
    return true;
}

uint32_t getDriveKind(const FNPath& path)
{
    std::string native;
    if (!nativeTextOf(path, native))
        return kUnknownDrive;
    std::vector<Mount> mounts;
    if (!readMounts(mounts))
        return kUnknownDrive;
    const Mount* mount = mountOf(mounts, native);
    // A path on no listed mount is reported as a network drive, whereas a table that cannot be
    // read gives kUnknownDrive above.
    return mount ? kindOf(*mount) : kNetworkDrive;
}

const char16_t* getDriveKindName(uint32_t kind)
{
    switch (kind) {
    case kHarddisk: return kHarddiskText.text();
    case kRemovableDrive: return kRemovableText.text();
    case kCompactDisc: return kCompactDiscText.text();
    case kNetworkDrive: return kNetworkText.text();
    default: return u"";
    }
}

FNPath* getRoot(const FNPath& path)
{
    FNPath* root = new (std::nothrow) FNPath(path);
    if (!root)
        return nullptr;
    // The loop also ends when ascend fails, so a path that never reports a root cannot keep it
    // running; the result is then the highest folder reached.
    while (!root->isRoot() && root->ascend()) {
    }
    return root;
}

bool getFreeSpace(const FNPath& path, int64_t& free, int64_t* total)
{
    // Both outputs are cleared before anything can fail, so a caller that ignores the result reads
    // 0 and not an old value.
    if (total)
        *total = 0;
    free = 0;
    std::string native;
    struct statvfs info;
    if (!nativeTextOf(path, native))
        return false;
    // A file that does not exist yet still has a volume: ask its nearest existing folder.
    while (::statvfs(native.c_str(), &info) != 0) {
        const size_t slash = native.rfind('/');
        if (slash == std::string::npos || native == "/")
            return false;
        // Each failed query drops the last name: /data/new/a.txt becomes /data/new, then /data.
        // When the only slash is the leading one, it is kept, so the last try is "/" and not an
        // empty string.
        native.resize(slash == 0 ? 1 : slash);
    }
    // f_frsize is the unit of the block counts, not f_bsize. f_bavail leaves out blocks reserved
    // for privileged users, so free can be less than the unused space. Widening first keeps the
    // product from overflowing where the fields are 32 bits wide: 2,000,000 blocks of 4,096 bytes
    // are 8,192,000,000.
    free = int64_t(uint64_t(info.f_bavail) * uint64_t(info.f_frsize));
    if (total)
        *total = int64_t(uint64_t(info.f_blocks) * uint64_t(info.f_frsize));
    return true;
}

uint32_t getVolumeSerial(const FNPath& path)
{
    std::string native;
    struct statvfs info;
    // Unlike getFreeSpace, this does not fall back to a parent folder: a path that does not exist
    // yet gives 0.
    if (!nativeTextOf(path, native) || ::statvfs(native.c_str(), &info) != 0)
        return 0;
    return uint32_t(info.f_fsid);
}

bool formatSize(FPath& path, String& text, int32_t largestUnit)
{
    double size = double(FNFileSystem::instance().getFileSize(&path));
    if (size <= 0)
        return false;
    int32_t unit = 1;
    if (largestUnit != 1) {
        // The comparison is strict, so 1,024 bytes stay "1024.000 Bytes" while 1,536 become "1.500
        // KB". With largestUnit 2, a file of 5,242,880 bytes stops at "5120.000 KB". A limit
        // outside 1 to 4 lets the size scale up to gigabytes.
        while (size > 1024.0 && unit != largestUnit && unit < 4) {
            size /= 1024.0;
            ++unit;
        }
    }
    const char16_t* name = unit == 2 ? kKilobytesText.text()
                           : unit == 3 ? kMegabytesText.text()
                           : unit == 4 ? kGigabytesText.text()
                                       : kBytesText.text();
    char number[64];
    std::snprintf(number, sizeof(number), "%.3f ", size);
    text.assign8(number);
    text.toWideString();
    text.append16(name);
    return true;
}

namespace {

bool makeFolder(const std::string& folder)
{
    // An existing entry counts as success, which makes repeated calls harmless. Only one level is
    // created, so callers must go from the parent down.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// $XDG_DATA_HOME/Trash when that is an absolute path, else $HOME/.local/share/Trash; empty when
// neither is known.
std::string trashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string trashInfoText(const std::string& native)
{
    // The path's own bytes are encoded, so that a byte outside UTF-8 names the file again.
    const std::string path = FUrl::encodeBytes(native);
    // Starts empty, so the record keeps its DeletionDate line, without a value, when the local
    // time cannot be determined.
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    return std::string("[Trash Info]\nPath=") + path + "\nDeletionDate=" + date + "\n";
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the text, and the loop continues from there. A result of 0
        // is treated as failure, since retrying it could loop forever.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

bool moveToRecycleBin(const FNPath& path)
{
    std::string native;
    struct stat entry;
    // lstat looks at the entry itself, so a symbolic link is moved as a link, even when its target
    // is gone.
    if (!nativeTextOf(path, native) || native == "/" || ::lstat(native.c_str(), &entry) != 0)
        return false;
    // Without this, "/home/a/dir/" would give an empty base name. A text of slashes only shrinks
    // to "/" and is refused by the check on base.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    const std::string trash = trashFolder();
    if (trash.empty())
        return false;
    const size_t slash = trash.rfind('/');
    const std::string parent = trash.substr(0, slash);
    if (!makeFolder(parent) || !makeFolder(trash) || !makeFolder(trash + "/files") || !makeFolder(trash + "/info"))
        return false;
    const std::string base = native.substr(native.rfind('/') + 1);
    if (base.empty())
        return false;
    const std::string info = trashInfoText(native);
    // The info record is created exclusively first: it reserves the name against other
    // programs using the same trash.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        // For a.txt the names tried are a.txt, a.txt.2, a.txt.3 and so on, with the record and the
        // moved entry sharing one name.
        const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = writeAll(fd, info);
        // Closed whether or not the write succeeded. The result counts too, because some file
        // systems report a failed write only on close.
        const bool closed = ::close(fd) == 0;
        const std::string target = trash + "/files/" + name;
        struct stat existing;
        // rename silently replaces an existing file, so the target is looked up first: "files" may
        // hold an entry whose record is gone. Across volumes rename fails, and the entry stays
        // where it was.
        if (written && closed && ::lstat(target.c_str(), &existing) != 0 && ::rename(native.c_str(), target.c_str()) == 0)
            return true;
        // Tells a taken name, which is worth another attempt, from a failure that the next name
        // would not cure. The reserved record is removed in both cases, so no record remains
        // without its entry.
        const bool nameTaken = written && closed && ::lstat(target.c_str(), &existing) == 0;
        ::unlink(infoPath.c_str());
        if (!nameTaken)
            return false;
    }
    return false;
}

} // namespace NativeDrives
} // namespace vorn
