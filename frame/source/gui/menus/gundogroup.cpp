// The slot of the undo group provider.
#include "gui/menus/gundogroup.h"

namespace vorn {

namespace {
IUndoGroupProvider* gProvider = nullptr;
}

void setUndoGroupProvider(IUndoGroupProvider* provider) { gProvider = provider; }

bool beginUndoGroup() { return gProvider && gProvider->beginGroup(); }

bool endUndoGroup(const char16_t* title) { return gProvider && gProvider->endGroup(title); }

} // namespace vorn
