// UExpandView, a collapsible section that shows an expansion view built from a skin template
// below or beside its collapsed area, animated, mirrored in a value and grouped with its
// siblings.
#pragma once

#include "base/fstring.h"
#include "gui/skin/uanimationclock.h"
#include "gui/view/uvaluebinding.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UValue;

// GUI thread only. The expansion view is owned while it is not attached.
class UExpandView : public UView, public IValueAnimationTarget
{
public:
    VORN_DECLARE_CMCLASS(UExpandView, UView)

    enum Style : int32_t
    {
        kVertical = 0x1,
        kTitle = 0x2,
        kPreloadExpansion = 0x4,
        kStartExpand = 0x8,
        kStaticExpand = 0x10,
        kTitleExpand = 0x20,
        kOverlap = 0x40,
        kAnimationDeny = 0x80,
    };
    // Animation ids and duration.
    static constexpr int32_t kExpandAnimation = 0;
    static constexpr int32_t kCollapseAnimation = 1;
    static constexpr int32_t kAnimationDuration = 350;

    UExpandView();
    // Holds a reference to the provider and to the value (either may be null) and depends on
    // the value. The collapsed extent is the rectangle's height (vertical) or width.
    UExpandView(const URect& frame, int32_t style, const ConstString& title, const ConstString& templateName,
                FUnknown* provider, UValue* value, const ConstString& secondName);
    // Shares value, provider and expansion view.
    UExpandView(const UExpandView& other);
    UExpandView& operator=(const UExpandView&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override { return CmObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UExpandView(*this); }

    // The value's message 1 expands or collapses to it unless an animation runs; message 2
    // forgets the value.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The children first (unless animating); "title-expand" toggles on a click in the collapsed
    // area.
    bool mouseDown(const UPoint& point) override;
    // Following the expansion: its extent plus the collapsed extent becomes the own extent.
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;
    // Syncs to the value without animation.
    bool attached(UView* parent) override;
    // Stops the animations; an expanded value is marked editing for a later attach.
    bool removed(UView* parent) override;
    // Animation steps: the expansion's extent follows x; 0 of the collapse finishes it.
    bool setAnimatedValue(int32_t id, double value) override;

    // False when collapsing without an expansion view, or when none can be built.
    bool setExpanded(bool expand, bool allowAnimation);
    // The click: Ctrl this view alone, Alt the whole group, none exclusive when expanding.
    void toggleExpanded(bool expand);
    void setAllExpanded(bool expand);
    void expandExclusive();
    // The nearest ancestor answering "UExpandViewAware" with 1, or null.
    UView* findExpandGroup() const;
    bool hasExpandSiblings() const;

    bool isExpanded() const { return expanded_; }
    bool isVertical() const { return (style_ & kVertical) != 0; }
    bool isAnimating() const { return animating_; }
    int32_t getCollapsedExtent() const { return collapsedExtent_; }
    UView* getExpansion() const { return expansion_; }
    const FString& getSecondName() const { return secondName_; }

protected:
    ~UExpandView() override;

private:
    int32_t extentOf(const URect& r) const { return isVertical() ? r.getHeight() : r.getWidth(); }
    // The own extent along the axis, through the parent when there is one.
    void setOwnExtent(int32_t extent);
    // The expansion's extent along the axis, and the own extent after it.
    void setExpansionExtent(int32_t extent);
    void finishCollapse();
    void setValueState(bool expanded);
    // Whether the section, grown by its expansion, would reach beyond the nearest scroll view
    // around it (both in window coordinates); false outside a scroll view.
    bool wouldBeClipped() const;
    // Every expand view of the group, this one included.
    std::vector<UExpandView*> groupMembers() const;

    int32_t style_ = 0;
    bool expanded_ = false;
    bool animating_ = false;
    int32_t collapsedExtent_ = 0;
    UView* expansion_ = nullptr;
    int32_t expansionExtent_ = 0;
    FUnknown* provider_ = nullptr;
    FString templateName_;
    FString secondName_;
    UValueBinding value_{static_cast<IDependent*>(this)};
};

} // namespace vorn
