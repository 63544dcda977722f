// IAttributes, the interface through which code that knows only interfaces and variants reads
// and writes an attribute set.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FVariant;

// Keys are terminated 8-bit texts. Results are kResultOk for success and kResultFalse for
// failure, except for the counts. Texts answered point into the set (not owned by the variant).
class IAttributes : public FUnknown
{
public:
    // {FA1E32F9-CA6D-46F5-A982-F956B1191B58}; the class registry also makes a new set by it.
    static const FUID& iid();

    // Integers, doubles and texts (copied) replace the value of the key; an object is stored
    // owned exactly when the variant owns it (the variant then no longer does); a foreign
    // interface is held through a wrapper. A null text removes the key (kResultFalse).
    virtual tresult set(const char* key, FVariant& value) = 0;
    // Appends to the list of the key; a sub-set goes to the sub-set list.
    virtual tresult append(const char* key, FVariant& value) = 0;
    virtual tresult setBinary(const char* key, const void* data, int32_t size, bool copy) = 0;
    // The value without ownership; kResultFalse when absent or of another kind.
    virtual tresult get(const char* key, FVariant& value) = 0;
    // The next list entry; sub-sets and objects come owned by the variant. At the end the list
    // is rewound and kResultFalse answered.
    virtual tresult takeNext(const char* key, FVariant& value) = 0;
    virtual int32_t countItems(const char* key) = 0;
    virtual tresult rewindList(const char* key) = 0;
    virtual tresult rewindAllLists() = 0;
    // Copies size bytes when the binary value holds at least that many.
    virtual tresult copyBinary(const char* key, void* buffer, int32_t size) = 0;
    virtual int32_t getBinarySize(const char* key) = 0;
};

} // namespace vorn
