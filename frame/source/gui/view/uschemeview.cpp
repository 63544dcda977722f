// USchemeView: wrapping a view and answering its own scheme.
#include "gui/view/uschemeview.h"

#include "base/classfactory.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"

namespace vorn {

MetaClass USchemeView::metaClass("USchemeView", nullptr, nullptr, &UView::metaClass);

USchemeView::USchemeView(UView* view, UScheme* scheme) : UView(URect(), ConstString("")), scheme_(scheme) { wrap(view); }

USchemeView::USchemeView(UView* view, const char* schemeName) : UView(URect(), ConstString(""))
{
    if (schemeName)
        scheme_ = UIWizard::findScheme(schemeName);
    wrap(view);
}

// The scheme view slips between the view and its old parent. The old parent has to be read and
// left before anything else, because the view's frame and attachment are taken over and then
// replaced by values that make it fill the wrapper.
void USchemeView::wrap(UView* view)
{
    if (!view)
        return;
    // Keeps the view alive between leaving the old parent, whose reference is released, and being
    // added here.
    IPtr<UView> keep(view);
    UView* parent = view->getParent();
    if (parent && parent->removeView(view))
        view->release();
    const URect frame = view->getFrameRect();
    setFrame(frame, true);
    view->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), true);
    setAttachment(uint16_t(view->getAttachment()));
    view->setAttachment(uint16_t(kAttachAll));
    // addView takes over a reference, so one is added for it; the same holds for this view below.
    view->addRef();
    addView(view);
    if (parent) {
        addRef();
        parent->addView(this);
    }
}

UScheme* USchemeView::getScheme() const { return scheme_ ? scheme_ : UDelegatingScheme::getDefaultScheme(); }

USchemeView* wrapInScheme(UView* view, UScheme* scheme) { return view ? new USchemeView(view, scheme) : nullptr; }

USchemeView* wrapInScheme(UView* view, const char* schemeName)
{
    return view ? new USchemeView(view, schemeName) : nullptr;
}

} // namespace vorn
