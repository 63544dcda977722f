// UClippingPad: the value set from the parent's size, and its skin creator.
#include "gui/view/uclippingpad.h"

#include "base/classfactory.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"

#include <new>

namespace vorn {

// Drives a value from the parent's size: maximum while the parent is smaller than the frame given
// at construction, minimum otherwise. The test runs in sizeChanged, which depends on the
// attachment set in the constructor, and the skin creator supplies the value.
MetaClass UClippingPad::metaClass("UClippingPad", nullptr, nullptr, &UControl::metaClass);

UClippingPad::UClippingPad(const URect& frame, UValue* value)
    : UControl(frame, ConstString(""), value, 0), designRect_(frame)
{
    setAttachment(kAttachAll);
}

bool UClippingPad::sizeChanged(const URect& previousSize)
{
    if (UView* parent = getParent()) {
        const URect& outer = parent->getFrameRect();
        // One short side is enough: for a 200 by 100 design, a 300 by 90 parent counts as clipped,
        // an exact 200 by 100 does not.
        const bool clipped = outer.getWidth() < designRect_.getWidth() || outer.getHeight() < designRect_.getHeight();
        if (UValue* value = getValue())
            value->setValue(clipped ? value->getMax() : value->getMin());
    }
    return UControl::sizeChanged(previousSize);
}

namespace {

// The element's rectangle and its value.
UView* createClippingPad(FTagNode* element, IController* controller)
{
    auto* view = static_cast<FViewNode*>(element);
    UIWizard* wizard = UIWizard::getGlobal();
    UValue* value = wizard ? wizard->lookupElementValue(view, controller) : nullptr;
    auto* pad = new (std::nothrow) UClippingPad(URect(view->getRect()), value);
    // Gives back the lookup's reference, even when the pad could not be allocated.
    if (value)
        value->release();
    return pad;
}

[[maybe_unused]] const bool kClippingPadRegistered = registerControlClass("clipping-pad", &createClippingPad);

} // namespace

} // namespace vorn
