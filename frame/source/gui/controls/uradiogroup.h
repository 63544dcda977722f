// URadioGroup, a control whose child controls act as one choice, and URadioGroupControl, which
// makes one switch per entry of a string-list value.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/values/fcontroller.h"
#include "gui/view/urowcolumnlayout.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UBitmapCollection;
class UStringListValue;

// A choice over values of several places without views: at most one member is on, and the
// selection value (a string list of the members' names, attached with tag 100) holds the index
// of the member that is on. GUI thread only.
class URadioValueGroup : public FController
{
public:
    VORN_DECLARE_CMCLASS(URadioValueGroup, FController)

    static constexpr int32_t kSelectionTag = 100;

    URadioValueGroup();
    // Shares the members and the selection, each with a reference and a registration of its own.
    URadioValueGroup(const URadioValueGroup& other);
    CmObject* clone() const override { return new URadioValueGroup(*this); }

    // Appends the member (a reference taken) under the name; an empty name becomes its index.
    // Answers the value.
    UValue* addValue(UValue* value, const ConstString& name);
    // "index" answers the selection; a number the member at that index; other names null.
    UValue* getValue(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

    UStringListValue* getSelection() const { return selection_; }
    int32_t countMembers() const { return int32_t(members_.size()); }

protected:
    ~URadioValueGroup() override;

private:
    std::vector<UValue*> members_;
    UStringListValue* selection_;
};

// A member counts as on when its value is above its minimum. The group's value is the index of
// the member that is on; members are numbered in the order they were adopted. Turning a member
// on turns the others off (plain changes) and edits the group value once. GUI thread only.
class URadioGroup : public UControl
{
public:
    VORN_DECLARE_CMCLASS(URadioGroup, UControl)

    // The group does not adjust its value's maximum while it adopts children.
    static constexpr uint32_t kRespectValue = 0x80000;

    // style: the row and column layout bits and kRespectValue; cell: the layout's fixed step.
    URadioGroup(const URect& frame, const ConstString& name, UValue* value, uint32_t style, int32_t cell);
    // Shares the members, each with a reference and a registration of its own.
    URadioGroup(const URadioGroup& other);
    CmObject* clone() const override { return new URadioGroup(*this); }

    // Adopts a child control's value (once), then adds and arranges.
    bool addView(UView* view) override;
    bool attached(UView* parent) override;
    // Only the layout bits change; the control's own style word stays.
    void setStyle(uint32_t style) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

    void setLayoutSpacing(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
    // Without a row or column layout, the controls found anywhere below the group become its
    // members, numbered in the order a deep search meets them (views in their order, each before
    // the views inside it; controls are not searched into).
    void joinNestedControls();
    // The index-th child that is a control; null when none.
    UControl* getControl(int32_t index) const;
    int32_t countMembers() const { return int32_t(members_.size()); }
    UValue* getMember(int32_t index) const;
    const URowColumnLayout& getLayout() const { return layout_; }

protected:
    ~URadioGroup() override;

private:
    void adopt(UView* view);
    void arrange();
    int32_t indexOfMember(const CmObject* object) const;
    // Every member but keep (-1: all) to its minimum, by plain changes.
    void turnOffOthers(int32_t keep);

    std::vector<UValue*> members_;
    URowColumnLayout layout_;
    bool hasLayoutBits_;
};

// One switch (with the collection's i-th bitmap as strip) or, without a collection, one scheme
// radio button per entry of its string-list value, in equal cells; its value is the index of
// the entry that is on. GUI thread only.
class URadioGroupControl : public UControl
{
public:
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }
    const char* className() const override { return "URadioGroupControl"; }

    enum Style : uint32_t
    {
        kVertical = 0x100,
        kHorizontal = 0x200,
    };

    URadioGroupControl();
    // Without a value a new empty string list that the control alone holds. The collection is
    // not held and may be null.
    URadioGroupControl(const URect& frame, uint32_t style, UValue* value, UBitmapCollection* bitmaps);
    URadioGroupControl(const URadioGroupControl& other);
    CmObject* clone() const override { return new URadioGroupControl(*this); }

    // Answers "URadioGroupControl", "UView", "CmObject" and "FObject", not "UControl".
    bool isTypeOf(const char* name, bool askBase = true) const override;
    void onChanged(CmObject* changedObject, int32_t message) override;

    UBitmapCollection* getBitmaps() const { return bitmaps_; }

protected:
    ~URadioGroupControl() override;

private:
    void buildEntries();
    // The child controls, in child order.
    std::vector<UControl*> childControls() const;

    UBitmapCollection* bitmaps_ = nullptr;
};

} // namespace vorn
