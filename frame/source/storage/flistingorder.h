// The order by name in which folder listings are shown and taken: a native listing comes in an
// order of the file system's own (hashes, creation), which must not decide what a list shows or
// which of two entries wins.
#pragma once

#include "storage/fpath.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FFileSystem;

// Whether a's name stands before b's: ignoring case, and for names equal but for case by their
// characters, so that no two names of one folder tie.
bool isListedBefore(const FPath& a, const FPath& b);

// The entries of the folder's listing, copies the caller owns, in the order of isListedBefore.
// Empty when the folder cannot be listed. The option goes to FFileSystem::newIterator.
std::vector<IPtr<FPath>> listEntriesByName(FFileSystem& files, FPath* folder, int32_t option);

// An entry of a listing, and whether the listing met it as a symbolic link.
struct ListedEntry
{
    IPtr<FPath> path;
    bool link;
};

// As listEntriesByName, with each entry whether it is a symbolic link: a native listing tells,
// any other answers false for every entry.
std::vector<ListedEntry> listEntriesAndLinksByName(FFileSystem& files, FPath* folder, int32_t option);

} // namespace vorn
