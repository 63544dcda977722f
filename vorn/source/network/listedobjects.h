// forEachListedObject: reading an object list that arrived from another node entry by entry.
#pragma once

#include "collect/fattributes.h"

namespace vorn {

// Hands every object of the list under the name to take, in order; take gets no reference of
// its own (it adds one to keep the object). An entry that cannot be made (a class this program
// does not know, a stored object that refuses its form) or that fails the class test (any
// class for null) is passed over: reading on as far as the first null would drop every entry
// after it. The list's read position, bookkeeping of the set rather than its content, is at its
// start again afterwards.
template <class Take>
void forEachListedObject(FAttributes& attributes, const char* name, const char* className, Take take)
{
    const int32_t entries = attributes.getListCount(name);
    attributes.resetList(name);
    for (int32_t i = 0; i < entries; ++i) {
        CmObject* item = attributes.getNextObject(name, className);
        if (!item)
            continue;
        IPtr<CmObject> read = IPtr<CmObject>::adopt(item);
        take(item);
    }
    attributes.resetList(name);
}

} // namespace vorn
