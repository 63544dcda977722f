// Collection: the array that travels between nodes, with shared objects sent as their references.
#pragma once

#include "collect/cmarray.h"

namespace vorn {

// Not synchronised.
class Collection : public CmArray
{
public:
    VORN_DECLARE_CMCLASS(Collection, CmArray)

    Collection() : CmArray(0, 10) {}
    Collection(const Collection& other) : CmArray(other) {}
    CmObject* clone() const override { return new Collection(*this); }

    // Every item under the repeated key "obj", a shared object as its reference; no
    // "ownership" entry. The set refers to the items and must not outlive them.
    bool store(FAttributes& attributes) const override;
    // Takes every "obj" in order; a reference gives the object the local node resolves it to
    // (a local object or a proxy; the reference itself when none can be made), anything else
    // is taken as it is, and an entry that cannot be read is left out. An empty collection that
    // holds its items plainly first switches to adding a reference, so that the values outlive
    // the set. Always true.
    bool restore(const FAttributes& attributes) override;

protected:
    ~Collection() override = default;
};

} // namespace vorn
