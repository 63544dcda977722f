// A path list for tests of the folder list controllers: items kept with references, in order.
#pragma once

#include "gui/dialogs/upathlistcontroller.h"

#include <algorithm>
#include <vector>

namespace vorn::pathlisttest {

// Each entry of items stands for one reference: add() takes a new one, append() takes over the
// caller's, and remove() and the destructor give them back.
class PathList : public CmObject, public IPathList
{
public:
    // Both bases declare these three methods; forwarding them to CmObject gives the object one
    // reference count whichever base it is used through.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return CmObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t count() override { return int32_t(items.size()); }
    // The pointer is lent without a reference of its own; an index out of range gives null.
    FUnknown* at(int32_t index) override
    {
        return index >= 0 && index < count() ? items[size_t(index)] : nullptr;
    }
    tresult add(FUnknown* item) override
    {
        // Refused before addRef(), so the item's count stays as it was.
        if (refuseAdds)
            return kResultFalse;
        item->addRef();
        items.push_back(item);
        return kResultOk;
    }
    tresult remove(FUnknown* item) override
    {
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end())
            return kResultFalse;
        // Taken out before release(), which may destroy the item. Only the first match goes, so an
        // item added twice needs two removals.
        items.erase(it);
        item->release();
        return kResultOk;
    }

    // Appends the object, taking over the caller's reference.
    void append(CmObject* object) { items.push_back(object); }

    std::vector<FUnknown*> items;
    bool refuseAdds = false;

protected:
    ~PathList() override
    {
        for (FUnknown* item : items)
            item->release();
    }
};

} // namespace vorn::pathlisttest
