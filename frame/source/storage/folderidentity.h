// FolderIdentity: the folder a path leads to, whatever links it passes through.
#pragma once

#include <sys/types.h>

namespace vorn {

class FNPath;

// Walks that follow links to folders mark the folders they entered by identity, so that a link
// back to one of them (a loop) is not entered again.
struct FolderIdentity
{
    dev_t device = 0;
    ino_t node = 0;

    bool operator==(const FolderIdentity& other) const { return device == other.device && node == other.node; }
    bool operator<(const FolderIdentity& other) const
    {
        return device != other.device ? device < other.device : node < other.node;
    }

    // The identity of the folder the path names, links followed; false when it cannot be read.
    static bool of(const FNPath& folder, FolderIdentity& out);
};

} // namespace vorn
