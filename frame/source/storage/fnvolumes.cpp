// Reading and classifying the kernel's mount table.
#include "storage/fnvolumes.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace vorn {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// "\040" and the other three-digit octal escapes of the table back to their bytes.
std::string unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// True when path is folder or lies below it.
bool isInside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path == folder || (startsWith(path, folder.c_str()) && path[folder.size()] == '/');
}

} // namespace

int32_t classifyMount(const std::string& device, const std::string& mountPoint, const std::string& fsType)
{
    static const char* const remote[] = {"nfs",  "nfs4", "cifs",      "smb3",       "smbfs",      "ncpfs",
                                         "afs",  "9p",   "ceph",      "glusterfs",  "fuse.sshfs", "fuse.rclone",
                                         "davfs", "fuse.davfs2", "fuse.s3fs"};
    for (const char* name : remote)
        if (fsType == name)
            return kVolumeRemote;
    if (fsType == "iso9660" || fsType == "udf")
        return kVolumeCd;
    if (fsType == "tmpfs" || fsType == "ramfs")
        return kVolumeRamDisk;
    if (startsWith(mountPoint, "/media/") || startsWith(mountPoint, "/run/media/"))
        return kVolumeRemovable;
    if (mountPoint == "/" || startsWith(device, "/dev/"))
        return kVolumeFixed;
    return 0;
}

std::vector<MountedVolume> parseMountTable(const std::string& table)
{
    std::vector<MountedVolume> volumes;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, fsType;
        if (!(fields >> device >> mountPoint >> fsType))
            continue;
        mountPoint = unescape(mountPoint);
        if (const int32_t type = classifyMount(unescape(device), mountPoint, fsType))
            volumes.push_back({mountPoint, type});
    }
    return volumes;
}

std::vector<MountedVolume> readMountedVolumes(const char* tablePath)
{
    std::vector<MountedVolume> volumes;
    if (tablePath) {
        std::ifstream in(tablePath);
        if (in)
            volumes = parseMountTable(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    if (volumes.empty())
        volumes.push_back({"/", kVolumeFixed});
    return volumes;
}

void selectVolumeRoots(const std::vector<MountedVolume>& volumes, int32_t mask, std::vector<std::string>& roots,
                       std::vector<std::string>& excluded)
{
    roots.clear();
    excluded.clear();
    for (const MountedVolume& volume : volumes) {
        if (!(volume.type & mask))
            continue;
        bool covered = false;
        for (const MountedVolume& other : volumes)
            if ((other.type & mask) && &other != &volume && other.mountPoint != volume.mountPoint &&
                isInside(volume.mountPoint, other.mountPoint))
                covered = true;
        bool listed = false;
        for (const std::string& root : roots)
            listed = listed || root == volume.mountPoint;
        if (!covered && !listed)
            roots.push_back(volume.mountPoint);
    }
    for (const MountedVolume& volume : volumes) {
        if (volume.type & mask)
            continue;
        for (const std::string& root : roots)
            if (volume.mountPoint != root && isInside(volume.mountPoint, root)) {
                excluded.push_back(volume.mountPoint);
                break;
            }
    }
}

} // namespace vorn
