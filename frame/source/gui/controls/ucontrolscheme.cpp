// getControlScheme: the view's scheme, else the default scheme slot.
#include "gui/controls/ucontrolscheme.h"

#include "gui/skin/udelegatingscheme.h"
#include "gui/view/uview.h"

namespace vorn {

UScheme& getControlScheme(const UView* view)
{
    UScheme* scheme = view ? view->getScheme() : nullptr;
    return scheme ? *scheme : *UDelegatingScheme::getDefaultScheme();
}

} // namespace vorn
