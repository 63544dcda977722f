// The clipboard shortcuts: creating data packages, putting objects on the program's clipboard and
// taking them off again.
#pragma once

#include "gui/view/udatapackage.h"

#include <cstdint>

namespace vorn {

// All of them belong to the GUI thread and work on the program's clipboard object.

// The clipboard's current package (not referenced for the caller, valid until the clipboard
// next changes), or null when it holds nothing.
IDataPackage* getClipboardPackage();
// Null empties the clipboard. Otherwise the clipboard gets a converter over the package that
// offers only its objects, and the caller's reference to the package is released; answers what
// that release answers (0 for null).
uint32_t setClipboardPackage(IDataPackage* package);
// A new empty package; one reference for the caller.
IDataPackage* newDataPackage();
// Puts a new package holding the object (with a reference of its own) on the clipboard; for
// null the package is empty.
void copyObjectToClipboard(CmObject* object);
// The first object of the clipboard's package, when className is null or the object's type test
// with bases accepts it; else null. Not referenced for the caller.
CmObject* getClipboardObject(const char* className);

} // namespace vorn
