// The order by name of folder listings.
#include "storage/flistingorder.h"

#include "storage/ffilesystem.h"

#include <algorithm>

namespace vorn {

bool isListedBefore(const FPath& a, const FPath& b)
{
    const int32_t order = a.getName().compare(b.getName(), true);
    return (order != 0 ? order : a.getName().compare(b.getName())) < 0;
}

std::vector<IPtr<FPath>> listEntriesByName(FFileSystem& files, FPath* folder, int32_t option)
{
    std::vector<IPtr<FPath>> entries;
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files.newIterator(folder, option));
    if (!it)
        return entries;
    while (FPath* entry = it->next())
        entries.push_back(IPtr<FPath>::adopt(static_cast<FPath*>(entry->clone())));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IPtr<FPath>& a, const IPtr<FPath>& b) { return isListedBefore(*a, *b); });
    return entries;
}

} // namespace vorn
