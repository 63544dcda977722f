// URackView, a row or column whose expand views open and close like an accordion.
#pragma once

#include "gui/view/urowcolumn.h"

#include <vector>

namespace vorn {

class BitSet;
class UExpandView;
class UValue;

// GUI thread only. The expand views among the children are kept in the order they were added;
// the other children are arranged as in any row or column.
class URackView : public URowColumn
{
public:
    VORN_DECLARE_CMCLASS(URackView, URowColumn)

    // style: the URowColumnLayout style bits. changeValue (may be null) is retained and set to 0
    // as an edit whenever an expand view reports a change of its state.
    URackView(const URect& frame, int32_t style, UValue* changeValue);
    // A detached, childless copy sharing the value; the list of expand views is copied.
    URackView(const URackView& other);
    URackView& operator=(const URackView&) = delete;
    CmObject* clone() const override { return new URackView(*this); }

    bool addView(UView* view) override;
    // An expand view that leaves the rack leaves its list too.
    bool removeView(UView* view) override;
    // One integer attribute per expand view, named by the view: 1 expanded, 0 collapsed.
    bool store(FAttributes& attributes) const override;
    // Each expand view expanded exactly when its attribute exists and is above 0; true.
    bool restore(const FAttributes& attributes) override;
    // "UExpandViewAware" and "expandStateChanged" answer 1.
    int64_t notify(FMessage* message) override;

    // Nothing for null; collapse only that view, or expand it and collapse all others.
    void expandOnly(UExpandView* view, bool expand);
    void setAllExpanded(bool expand);
    // The index in the list of the first expanded view; -1 when none.
    int32_t indexOfExpanded() const;
    bool isAllCollapsed() const { return indexOfExpanded() < 0; }
    // Exclusive expansion of the view after (before) the first expanded one, wrapping round.
    void expandNext();
    void expandPrevious();
    void expandFirst();
    // The first expand view of that name; null when none.
    UExpandView* findByName(const ConstString& name) const;
    // False when no view has that name.
    bool setExpandedByName(const ConstString& name, bool expand, bool exclusive);
    bool isExpandedByName(const ConstString& name) const;
    // The i-th view expanded exactly when bit i is set.
    void setExpandedFromBits(const BitSet& bits);

    const std::vector<UExpandView*>& getExpandViews() const { return expandViews_; }

protected:
    ~URackView() override;

private:
    // Children of this view, not retained: a child leaving the view leaves the list.
    std::vector<UExpandView*> expandViews_;
    UValue* changeValue_ = nullptr;
};

} // namespace vorn
