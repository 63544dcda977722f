// The previewer interfaces' identifiers and the registry of previewer creation functions.
#include "media/browser/ipreviewcontroller.h"

#include "base/onetimeprocedure.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Holds the process-wide list of previewer creation functions and the identifiers of the two
// preview interfaces. The list is a function-local static built on first use, so code in other
// source files can register during static initialisation in whatever order it runs. Lookups,
// changes and the shut-down procedure reach it through this function.
std::vector<PPreviewerControllerRegistry::CreateFunction>& functions()
{
    static std::vector<PPreviewerControllerRegistry::CreateFunction> list;
    return list;
}

bool clearRegistry()
{
    functions().clear();
    return true;
}

OneTimeProcedure gTerminate(false, &clearRegistry, "PPreviewerControllerRegistry", 50);

} // namespace

const FUID& IPreviewController::iid()
{
    static const FUID id = FUID::fromInts(0x999FE645, 0x758F45E9, 0x95691798, 0x0BA2DDDB);
    return id;
}

const FUID& IPreviewContainer::iid()
{
    static const FUID id = FUID::fromInts(0x645FBC4E, 0x8B044657, 0xA2BEFCA7, 0x6E49AF53);
    return id;
}

namespace PPreviewerControllerRegistry {

bool add(CreateFunction function)
{
    auto& list = functions();
    if (!function || std::find(list.begin(), list.end(), function) != list.end())
        return false;
    list.push_back(function);
    return true;
}

void remove(CreateFunction function)
{
    auto& list = functions();
    // Later entries move down, so an index does not survive a removal: with A, B, C registered,
    // removing A makes at(0) answer B.
    list.erase(std::remove(list.begin(), list.end(), function), list.end());
}

int32_t count()
{
    return int32_t(functions().size());
}

CreateFunction at(int32_t index)
{
    return index >= 0 && index < count() ? functions()[size_t(index)] : nullptr;
}

} // namespace PPreviewerControllerRegistry

} // namespace vorn
