// URackView: the accordion of expand views and its stored form.
#include "gui/view/urackview.h"

#include "base/bitset.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/values/uvalue.h"
#include "gui/view/uexpandview.h"

#include <algorithm>

namespace vorn {

// Opens and collapses the expand views of a row or column, one at a time or together. addView and
// removeView keep a separate list of them beside the child list, and the other methods work on
// that list, by position or by name. No record of the open view is kept: indexOfExpanded asks the
// views each time, and stepping forward or back starts from its answer.
MetaClass URackView::metaClass("URackView", nullptr, nullptr, &URowColumn::metaClass);

URackView::URackView(const URect& frame, int32_t style, UValue* changeValue)
    : URowColumn(frame, style), changeValue_(changeValue)
{
    setFlag(kStoreState, true);
    if (changeValue_)
        changeValue_->addRef();
}

URackView::URackView(const URackView& other)
    : URowColumn(other), expandViews_(other.expandViews_), changeValue_(other.changeValue_)
{
    // The copy needs its own reference, since each destructor releases one.
    if (changeValue_)
        changeValue_->addRef();
}

URackView::~URackView()
{
    if (changeValue_)
        changeValue_->release();
}

bool URackView::addView(UView* view)
{
    if (!URowColumn::addView(view))
        return false;
    // The type check must come before the cast; other children stay out of the list. The search
    // keeps a view from being listed twice, which would upset the positions used for stepping and
    // for bits.
    if (view->isTypeOf(UExpandView::metaClass.className)) {
        auto* expand = static_cast<UExpandView*>(view);
        if (std::find(expandViews_.begin(), expandViews_.end(), expand) == expandViews_.end())
            expandViews_.push_back(expand);
    }
    return true;
}

bool URackView::removeView(UView* view)
{
    if (!URowColumn::removeView(view))
        return false;
    // The pointer is only compared here, not followed, so this holds even if the removal has
    // destroyed the view.
    expandViews_.erase(std::remove(expandViews_.begin(), expandViews_.end(), view), expandViews_.end());
    return true;
}

bool URackView::store(FAttributes& attributes) const
{
    for (UExpandView* view : expandViews_)
        attributes.setInt(view->getName(), view->isExpanded() ? 1 : 0);
    return true;
}

bool URackView::restore(const FAttributes& attributes)
{
    for (UExpandView* view : expandViews_) {
        int64_t state = 0;
        // A view whose attribute is missing is collapsed and does not keep its present state.
        const bool expand = attributes.getInt64(view->getName(), state) && state > 0;
        view->setExpanded(expand, false);
    }
    return true;
}

int64_t URackView::notify(FMessage* message)
{
    if (message && message->isId("UExpandViewAware"))
        return 1;
    if (message && message->isId("expandStateChanged")) {
        // The value says only that something changed; which view it was has to be asked from the
        // rack.
        if (changeValue_)
            changeValue_->setInt(0, true);
        return 1;
    }
    return URowColumn::notify(message);
}

void URackView::expandOnly(UExpandView* view, bool expand)
{
    if (!view)
        return;
    if (!expand) {
        view->setExpanded(false, false);
        return;
    }
    // A view that is not in the list matches no member, so the call would then collapse the whole
    // rack and leave that view as it is.
    for (UExpandView* member : expandViews_)
        member->setExpanded(member == view, false);
}

void URackView::setAllExpanded(bool expand)
{
    // Expanding all leaves several views open; indexOfExpanded then gives 0, and expandNext goes
    // on to view 1 alone.
    for (UExpandView* view : expandViews_)
        view->setExpanded(expand, false);
}

int32_t URackView::indexOfExpanded() const
{
    for (size_t i = 0; i < expandViews_.size(); ++i) {
        if (expandViews_[i]->isExpanded())
            return int32_t(i);
    }
    return -1;
}

void URackView::expandNext()
{
    if (expandViews_.empty())
        return;
    const int32_t current = indexOfExpanded();
    // With three views, 0 leads to 1 and 2 wraps to 0. When none is expanded the first one opens.
    const size_t next = current < 0 || size_t(current) + 1 >= expandViews_.size() ? 0 : size_t(current) + 1;
    expandOnly(expandViews_[next], true);
}

void URackView::expandPrevious()
{
    if (expandViews_.empty())
        return;
    // With view 0 expanded this is -1, and with none it is -2; both lead to the last view.
    const int32_t previous = indexOfExpanded() - 1;
    expandOnly(expandViews_[previous < 0 ? expandViews_.size() - 1 : size_t(previous)], true);
}

void URackView::expandFirst()
{
    if (!expandViews_.empty())
        expandOnly(expandViews_.front(), true);
}

UExpandView* URackView::findByName(const ConstString& name) const
{
    for (UExpandView* view : expandViews_) {
        if (view->getName() == name)
            return view;
    }
    return nullptr;
}

bool URackView::setExpandedByName(const ConstString& name, bool expand, bool exclusive)
{
    UExpandView* view = findByName(name);
    if (!view)
        return false;
    // Exclusive matters only when expanding: expandOnly collapses just the named view and leaves
    // the others.
    if (exclusive)
        expandOnly(view, expand);
    else
        view->setExpanded(expand, false);
    return true;
}

bool URackView::isExpandedByName(const ConstString& name) const
{
    const UExpandView* view = findByName(name);
    return view && view->isExpanded();
}

void URackView::setExpandedFromBits(const BitSet& bits)
{
    // Bits go by position in the list, so removing a view shifts the bits of those after it.
    for (size_t i = 0; i < expandViews_.size(); ++i)
        expandViews_[i]->setExpanded(bits.getBit(uint32_t(i)), false);
}

} // namespace vorn
