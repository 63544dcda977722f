// The file-filter registry.
#include "gui/dialogs/ufilefilter.h"

#include "collect/ffiletype.h"

#include <cstring>
#include <new>
#include <vector>

namespace vorn {

namespace {

// The registry's array, an object so that the exit run of singletons releases its entries.
class FileFilterList : public FObject
{
public:
    std::vector<IPtr<UFileFilter>> filters;

protected:
    ~FileFilterList() override = default;
};

// Typed as FObject* because addSingleton takes the address of this very pointer; filterList casts
// it back to the list.
FObject* gFilters = nullptr;
// Stays true once the address is handed over, so a list made later in the same pointer is not
// registered twice.
bool gFiltersRegistered = false;

// Readers pass false and get null until the first filter is added. During shutdown no new list is
// made, so a late addFileFilter has no effect.
FileFilterList* filterList(bool create)
{
    if (!gFilters && create && !isShuttingDown()) {
        gFilters = new (std::nothrow) FileFilterList;
        if (gFilters && !gFiltersRegistered) {
            gFiltersRegistered = true;
            addSingleton(&gFilters);
        }
    }
    return static_cast<FileFilterList*>(gFilters);
}

} // namespace

void addFileFilter(UFileFilter* filter)
{
    FileFilterList* list = filter ? filterList(true) : nullptr;
    if (!list)
        return;
    try {
        // Room grows in steps of ten. A throw here or in the append lands in the same handler and
        // leaves the existing entries as they were.
        if (list->filters.size() == list->filters.capacity())
            list->filters.reserve(list->filters.size() + 10);
        list->filters.emplace_back(filter);
    } catch (...) {
        // Out of memory: the filter stays unregistered.
    }
}

int32_t countFileFilters()
{
    const FileFilterList* list = filterList(false);
    return list ? static_cast<int32_t>(list->filters.size()) : 0;
}

UFileFilter* getFileFilter(int32_t index)
{
    // A missing list counts as zero, so this test also guards the unchecked use of the list below.
    if (index < 0 || index >= countFileFilters())
        return nullptr;
    UFileFilter* filter = filterList(false)->filters[static_cast<size_t>(index)].get();
    return filter->isTypeOf("UFileFilter", true) ? filter : nullptr;
}

UFileFilter* findFileFilter(const FFileType& fileType)
{
    const int32_t count = countFileFilters();
    for (int32_t i = 0; i < count; ++i) {
        UFileFilter* filter = getFileFilter(i);
        const FFileType* type = filter ? filter->getFileType() : nullptr;
        // The scan runs in order of registration, so of two filters with equal types the earlier
        // one wins.
        if (type && type->isEqual(&fileType))
            return filter;
    }
    return nullptr;
}

UFileFilter* findFileFilterForClass(const char* className)
{
    if (!className)
        return nullptr;
    const int32_t count = countFileFilters();
    for (int32_t i = 0; i < count; ++i) {
        UFileFilter* filter = getFileFilter(i);
        const char* objectClass = filter ? filter->getObjectClass() : nullptr;
        if (objectClass && std::strcmp(objectClass, className) == 0)
            return filter;
    }
    return nullptr;
}

} // namespace vorn
