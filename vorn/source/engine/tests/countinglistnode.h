// A test helper: a list node that counts the accessors made over it, so that a test can tell a
// walk of the whole list (one accessor) from a look-up of each event by its index (one each).
#pragma once

#include "engine/mdatanode.h"

#include <cstdint>

namespace vorn::test {

class CountingListNode : public MListNode
{
public:
    MAccessor* newAccessor(int32_t kind) const override
    {
        ++made;
        return MListNode::newAccessor(kind);
    }

    mutable int32_t made = 0;
};

} // namespace vorn::test
