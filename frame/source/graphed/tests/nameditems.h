// Named data objects with children of their own, and the informer that shows them by name, for
// the tree viewer tests.
#pragma once

#include "graphed/gtreeinformer.h"

#include <string>
#include <vector>

namespace vorn::itemtest {

// A named data object with children of its own.
class Item : public CmObject
{
public:
    explicit Item(const char16_t* name) : name(name) {}
    std::u16string name;
    std::vector<IPtr<Item>> children;
};

// Shows Items by name and collects their children in their order.
class NamedItemInformer : public GTreeInformer
{
public:
    explicit NamedItemInformer(GTree* tree) : GTreeInformer(tree) {}

    FString getTitle(CmObject* object) override { return FString(static_cast<Item*>(object)->name.c_str()); }
    bool hasChildren(CmObject* object, GTreeEntry*) override { return !static_cast<Item*>(object)->children.empty(); }
    bool getChildren(CmObject* object, std::vector<CmObject*>& children, int32_t& options) override
    {
        options |= kKeepOrder;
        for (const IPtr<Item>& child : static_cast<Item*>(object)->children)
            children.push_back(child.get());
        return true;
    }
};

} // namespace vorn::itemtest
