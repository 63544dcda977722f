// The copies of the items that holders (owning containers, associations, attribute sets) hold, while they copy them.
#include "collect/cmheldcopies.h"

#include "base/fobject.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace vorn {

// The copies made within the outermost scope, null while one is being made. Each entry holds a
// reference on the item and on its copy, so that no other object takes either address before the
// outermost scope ends.
struct HeldCopies::Table
{
    ~Table()
    {
        for (const Later& entry : later)
            entry.copy->release();
        for (auto& [item, copy] : copies) {
            const_cast<CmObject*>(item)->release();
            if (copy)
                copy->release();
        }
    }

    std::unordered_map<const CmObject*, CmObject*> copies;
    // The copies to resolve when the outermost scope ends, each with a reference.
    struct Later
    {
        CmObject* copy;
        void (*resolve)(CmObject& copy, HeldCopies& copies);
    };
    std::vector<Later> later;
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
    if (!outermost_)
        return;
    // By index: a resolve may record more.
    for (size_t i = 0; i < outermost_->later.size(); ++i)
        outermost_->later[i].resolve(*outermost_->later[i].copy, *this);
    tHeldCopies = nullptr;
}

HeldCopies::Aside::Aside() : table_(tHeldCopies) { tHeldCopies = nullptr; }

HeldCopies::Aside::~Aside() { tHeldCopies = table_; }

namespace {

// An object whose copy copies what it holds through the table.
bool isHolder(const CmObject& item)
{
    for (const char* kind :
         {"CmContainer", "CmAssociation", "FAttributes", "FAttrList", "FAttributeValue", "FXmlObject"})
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
    // A copy recorded while it was made holds its entry already.
    CmObject*& recorded = copies[&item];
    if (copy && recorded != copy) {
        copy->addRef();
        recorded = copy;
    }
    return copy;
}

CmObject* HeldCopies::separateCopyOf(const CmObject& item) { return copyMade(item); }

bool HeldCopies::recordCopy(const CmObject& item, CmObject& copy)
{
    try {
        auto [entry, added] = tHeldCopies->copies.try_emplace(&item, nullptr);
        if (added)
            const_cast<CmObject&>(item).addRef();
        if (!entry->second) {
            copy.addRef();
            entry->second = &copy;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CmObject* HeldCopies::madeCopyOf(const CmObject& item) const
{
    const auto found = tHeldCopies->copies.find(&item);
    return found == tHeldCopies->copies.end() ? nullptr : found->second;
}

bool HeldCopies::resolveAtEnd(CmObject& copy, void (*resolve)(CmObject& copy, HeldCopies& copies))
{
    try {
        tHeldCopies->later.push_back({&copy, resolve});
    } catch (const std::bad_alloc&) {
        return false;
    }
    copy.addRef();
    return true;
}

} // namespace vorn
