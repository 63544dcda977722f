// IFocusNavigator: the interface a container view offers to choose where the keyboard focus
// moves next among its views.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class UView;

// {A9D4A813-0509-4B36-99B1-F571E4E8769A}, asked of the focus view's ancestors through
// queryInterface. GUI thread only.
class IFocusNavigator : public FUnknown
{
public:
    static const FUID& iid();

    // The view that should take the focus after focus, or null to let the desktop decide. kind:
    // 0 tab order, 1 horizontal, 2 vertical (forward is right or down). No reference is added to
    // the answer.
    virtual UView* getNextFocus(UView* focus, bool forward, bool withinGroup, int32_t kind) = 0;
};

} // namespace vorn
