// IProjectIterator: the face of an event cursor for components that hold events only as
// interfaces.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class IProjectObject;

// Walks the events of one node. Events are answered without an added reference; they stay valid
// while the iterator is held, and a read iterator keeps the project's tree locked for reading
// until it is released, so release it within the operation that asked for it.
class IProjectIterator : public FUnknown
{
public:
    static const FUID& iid();

    // The event at the cursor, then the cursor moves on; null when done.
    virtual IProjectObject* next() = 0;
    virtual bool isDone() = 0;
    // The cursor on the first (last) event the iterator's filter accepts.
    virtual void first() = 0;
    virtual void last() = 0;
    virtual int32_t count() = 0;
    // Null out of range.
    virtual IProjectObject* at(int32_t index) = 0;
};

} // namespace vorn
