// The order by name of folder listings.
#include "storage/flistingorder.h"

#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"

#include <algorithm>
#include <utility>

namespace vorn {

// Names that tie in the first comparison, which ignores case, are ordered by the exact one:
// "readme" and "README" still get a fixed order. Equal names answer false both ways, as sorting
// requires.
bool isListedBefore(const FPath& a, const FPath& b)
{
    const int32_t order = a.getName().compare(b.getName(), true);
    return (order != 0 ? order : a.getName().compare(b.getName())) < 0;
}

std::vector<IPtr<FPath>> listEntriesByName(FFileSystem& files, FPath* folder, int32_t option)
{
    std::vector<IPtr<FPath>> entries;
    // The temporary vector lives until the loop ends, so its paths can be moved out rather than
    // shared.
    for (ListedEntry& listed : listEntriesAndLinksByName(files, folder, option))
        entries.push_back(std::move(listed.path));
    return entries;
}

std::vector<ListedEntry> listEntriesAndLinksByName(FFileSystem& files, FPath* folder, int32_t option)
{
    std::vector<ListedEntry> entries;
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files.newIterator(folder, option));
    // A folder without an iterator gives the same empty list as an empty folder.
    if (!it)
        return entries;
    // The cast is valid only after the type check; entries of other iterators are all listed as
    // non-links.
    const auto* native = it->isTypeOf("FNFileIterator", true) ? static_cast<FNFileIterator*>(it.get()) : nullptr;
    for (;;) {
        // Asked before next(), which moves past the entry.
        const bool link = native && native->isLinkEntry();
        FPath* entry = it->next();
        if (!entry)
            break;
        entries.push_back({IPtr<FPath>::adopt(static_cast<FPath*>(entry->clone())), link});
    }
    // Sorting whole entries keeps each link flag with its path; equal names stay in iterator
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ListedEntry& a, const ListedEntry& b) { return isListedBefore(*a.path, *b.path); });
    return entries;
}

} // namespace vorn
