// UPropertyCollection, a named set of name/value pairs that is a description element and a
// reference-counted object in one.
#pragma once

#include "base/fobject.h"
#include "gui/skin/fviewnode.h"

namespace vorn {

// Its children are "property" elements (name: the property's name, data: its value) in the
// order they were added. Passed around through the object part (addRef, release); the element
// part is never placed in a description tree. GUI thread only.
class UPropertyCollection : public FViewNode, public FObject
{
public:
    UPropertyCollection() = default;

    const char* className() const override { return "UPropertyCollection"; }
    // True for "UPropertyCollection", and for "FObject" when askBase is set; false for null.
    bool isTypeOf(const char* name, bool askBase = true) const override;

    // Appends a "property" with that name and value (duplicates are kept); false when the
    // element cannot be made.
    bool addProperty(const ConstString& name, const ConstString& value);

protected:
    ~UPropertyCollection() override = default;
};

} // namespace vorn
