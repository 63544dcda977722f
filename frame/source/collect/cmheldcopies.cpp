// The copies of the items that holders (owning containers, associations, attribute sets) hold, while they copy them.
#include "collect/cmheldcopies.h"

#include "base/fobject.h"

#include <unordered_map>

namespace vorn {

// The copies made within the outermost scope, null while one is being made. Each entry holds a
// reference on the item and on its copy, so that no other object takes either address before the
// outermost scope ends.
struct HeldCopies::Table
{
    ~Table()
    {
        for (auto& [item, copy] : copies) {
            const_cast<CmObject*>(item)->release();
            if (copy)
                copy->release();
        }
    }

    std::unordered_map<const CmObject*, CmObject*> copies;
};

namespace {

thread_local HeldCopies::Table* tHeldCopies = nullptr;

} // namespace

HeldCopies::HeldCopies()
{
    if (!tHeldCopies) {
        outermost_ = std::make_unique<Table>();
        tHeldCopies = outermost_.get();
    }
}

HeldCopies::~HeldCopies()
{
    if (outermost_)
        tHeldCopies = nullptr;
}

HeldCopies::Aside::Aside() : table_(tHeldCopies) { tHeldCopies = nullptr; }

HeldCopies::Aside::~Aside() { tHeldCopies = table_; }

namespace {

// An object whose copy copies what it holds through the table.
bool isHolder(const CmObject& item)
{
    for (const char* kind : {"CmContainer", "CmAssociation", "FAttributes", "FAttrList", "FAttributeValue"})
        if (item.isTypeOf(kind, true))
            return true;
    return false;
}

// A new copy of the item, made aside from the table unless the item is a holder.
CmObject* copyMade(const CmObject& item)
{
    if (isHolder(item))
        return item.clone();
    HeldCopies::Aside aside;
    return item.clone();
}

} // namespace

CmObject* HeldCopies::copyOf(const CmObject& item, bool* made)
{
    auto& copies = tHeldCopies->copies;
    auto [entry, added] = copies.try_emplace(&item, nullptr);
    if (made)
        *made = added;
    if (!added) {
        if (entry->second)
            entry->second->addRef();
        return entry->second;
    }
    const_cast<CmObject&>(item).addRef();
    CmObject* copy = copyMade(item);
    if (copy) {
        copy->addRef();
        copies[&item] = copy;
    }
    return copy;
}

CmObject* HeldCopies::separateCopyOf(const CmObject& item) { return copyMade(item); }

} // namespace vorn
