// The dependent content view: observing, rebuilding and sizing to the content.
#include "gui/view/udependentcontentview.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"

namespace vorn {

// Keeps one child view in step with an observed object. Construction takes the references and the
// registration, then builds the child; each later notice with message 1 runs rebuild again. A
// rebuild takes the old child out, finds the controller, has the wizard create the new child and
// then fits the child to the view or the view to the child. The copy constructor shares the
// registration step but keeps the child it was copied with.
MetaClass UDependentContentView::metaClass("UDependentContentView", nullptr, nullptr, &UView::metaClass);

UDependentContentView::UDependentContentView(const URect& frame, FObject* observed, const ConstString& templateName,
                                             IController* controller, const char* subControllerName,
                                             UIWizard* wizard, int32_t options)
    : UView(frame, ConstString()), options_(options), observed_(observed), controller_(controller),
      subControllerName_(subControllerName ? subControllerName : ""), templateName_(templateName),
      wizard_(wizard ? wizard : UIWizard::getGlobal())
{
    observe();
    rebuild();
}

UDependentContentView::UDependentContentView(const UDependentContentView& other)
    : UView(other), options_(other.options_), observed_(other.observed_), controller_(other.controller_),
      subControllerName_(other.subControllerName_), templateName_(other.templateName_),
      content_(getFirstSubView()), wizard_(other.wizard_)
{
    // No rebuild follows, as content_ already points to the copied child and a rebuild would only
    // replace it.
    observe();
}

void UDependentContentView::observe()
{
    if (observed_) {
        observed_->addRef();
        FObject::addDependent(observed_, this);
    }
    if (wizard_)
        wizard_->addRef();
}

UDependentContentView::~UDependentContentView()
{
    if (observed_) {
        // The registration ends first, because the release may destroy the observed object.
        FObject::removeDependent(observed_, this);
        observed_->release();
    }
    if (wizard_)
        wizard_->release();
}

void UDependentContentView::onChanged(CmObject* changedObject, int32_t message)
{
    if (observed_ && changedObject == static_cast<FObject*>(observed_) && message == 1) {
        rebuild();
        return;
    }
    UView::onChanged(changedObject, message);
}

void UDependentContentView::rebuild()
{
    // Removing, creating and resizing views runs code outside this class that may drop references
    // to this view, so it holds itself until the end.
    IPtr<UDependentContentView> keepSelf(this);
    UWindow* window = getWindow();
    const bool wasCollecting = window && window->collectUpdates(true);

    URect oldFrame;
    if (content_) {
        oldFrame = content_->getFrameRect();
        UView* old = content_;
        // The member is cleared before the removal, so getContent() does not answer a view that is
        // on its way out.
        content_ = nullptr;
        // The old child is released only if removeView really gave it up.
        if (removeView(old))
            old->release();
    }

    IController* target = controller_;
    // A named sub-controller that is not found leaves no target. The main controller does not step
    // in, and the view collapses below.
    if (target && !subControllerName_.isEmpty())
        target = controller_->getSubController(subControllerName_.text8());
    // The name is converted in a copy, which leaves templateName_ as it was for the next rebuild.
    String name(templateName_);
    name.toMultiByte();
    if (target && wizard_ && name.text8())
        content_ = wizard_->createView(name.text8(), target);

    if (content_) {
        // The new content keeps its own size but takes the old one's corner: 80 by 20 replacing a
        // child at (5, 5) goes to (5, 5, 85, 25). With kFill this frame is overridden.
        URect frame(0, 0, content_->getWidth(), content_->getHeight());
        if (!oldFrame.isEmpty())
            frame.moveTo(Point(oldFrame.left, oldFrame.top));
        if (options_ & kFill) {
            frame = getSizeRect();
            content_->setAttachment(uint16_t(kAttachAll));
        }
        content_->setFrame(frame, true);
        addView(content_);
        if (options_ & kFit) {
            const URect& own = getFrameRect();
            // The view changes by the difference only, which keeps its margins. If it is 200 wide
            // and its content goes from 80 to 100, it becomes 220 wide.
            const URect grown(own.left, own.top, own.right + frame.getWidth() - oldFrame.getWidth(),
                              own.bottom + frame.getHeight() - oldFrame.getHeight());
            if (grown != own)
                UView::resizeWithAncestors(this, grown, true);
        } else {
            sizeToSubViews(0, 0);
        }
    } else {
        const URect& own = getFrameRect();
        // The corner stays in place, so content built later appears where the view stood. A
        // parent, if there is one, makes the change itself.
        const URect collapsed(own.left, own.top, own.left, own.top);
        if (collapsed != own) {
            if (UView* parent = getParent())
                parent->setChildFrame(this, collapsed, isShown());
            else
                setFrame(collapsed, false);
        }
    }

    if (window)
        window->collectUpdates(wasCollecting);
}

} // namespace vorn
