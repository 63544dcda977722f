// USkinValidator, which refuses a loaded skin description holding unknown elements, references
// to bitmaps or bitmap collections it does not define or templates that use each other in a
// cycle.
#pragma once

#include "gui/skin/uidescription.h"

namespace vorn {

// Checks a whole description once its includes are merged, before anything is built from it.
// GUI thread only.
class USkinValidator
{
public:
    // True when the description is sound. Otherwise false with failure naming the first fault
    // found (unknown elements first, in the order read, then dangling references to bitmaps and
    // bitmap collections in tree order, then template cycles): error is the message, line "Line %d" and file the path of
    // the description file that holds the faulty element. A bitmap name holding a variable that a
    // "for" or "mutable" of the skin declares is not checked: it is known only while building.
    static bool check(UIDescription& description, UIDescription::LoadFailure& failure);

private:
    static bool checkUnknownElements(const UIDescription& description, UIDescription::LoadFailure& failure);
    static bool checkBitmapReferences(UIDescription& description, UIDescription::LoadFailure& failure);
    static bool checkTemplateCycles(UIDescription& description, UIDescription::LoadFailure& failure);
};

} // namespace vorn
