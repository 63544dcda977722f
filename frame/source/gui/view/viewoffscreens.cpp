// The owner views of offscreens: telling a view that an offscreen draws for it, and finding the
// native window it is in.
#include "gui/app/uwindow.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

UView* asView(FObject* owner) { return owner && owner->isTypeOf("UView", true) ? static_cast<UView*>(owner) : nullptr; }

class OffscreenOwnerViews final : public IOffscreenOwnerViews
{
public:
    bool tellOwnerView(FObject* owner, UOffscreen& offscreen, bool drawing) override
    {
        UView* view = asView(owner);
        if (!view)
            return false;
        view->setDrawDevice(&offscreen, drawing);
        return true;
    }

    OsWindow* ownerNativeWindow(FObject* owner) override
    {
        UView* view = asView(owner);
        UWindow* window = view ? view->getWindow() : nullptr;
        return window ? window->getNativeWindow() : nullptr;
    }
};

OffscreenOwnerViews gOffscreenOwnerViews;
const bool gOffscreenOwnerViewsInstalled = (UOffscreen::setOwnerViews(&gOffscreenOwnerViews), true);

} // namespace

} // namespace vorn
