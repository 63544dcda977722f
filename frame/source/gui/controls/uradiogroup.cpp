// Radio groups: adopting member controls, keeping one member on, and the string-list control
// that makes its own switches.
#include "gui/controls/uradiogroup.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uswitch.h"
#include "gui/graphics/ubitmap.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {

// Keeps an index value and a row of on/off values in step, in both directions. When the index
// value changes, onChanged turns on the member it names; when a member goes on, onChanged turns
// the others off and writes its index back. Each write can bring another change message, and the
// rounds end because members that are off are ignored and, in the two controls, an index that
// already matches is not written again. URadioValueGroup works on bare values, URadioGroup on the
// values of adopted child controls, and URadioGroupControl on entries it builds itself.
FUnknown* createRadioGroupControl() { return static_cast<CmObject*>(new URadioGroupControl); }

// On means above the minimum, not at the maximum: in a range of 0 to 5 a value of 1 is already on,
// though the groups turn a member on by setting its maximum.
bool isOn(UValue* value) { return value->getInt() > value->getMin(); }

// One edit of the value to the integer.
void editTo(UValue* value, int32_t to)
{
    // The begin and end calls bracket the change as one edit. The groups use this for the chosen
    // member and the index, and plain sets for the members that go off.
    value->beginEdit();
    value->edit(to);
    value->endEdit(true);
}

// Read in two opposite ways: arrange works only when one of these bits is set, joinNestedControls
// only when none is.
constexpr uint32_t kLayoutDirections = URowColumnLayout::kHorizontal | URowColumnLayout::kVertical;

} // namespace

MetaClass URadioValueGroup::metaClass("URadioValueGroup", nullptr, nullptr, &FController::metaClass);
MetaClass URadioGroup::metaClass("URadioGroup", nullptr, nullptr, &UControl::metaClass);

// ---- URadioValueGroup ----

URadioValueGroup::URadioValueGroup() : selection_(new UStringListValue)
{
    // The selection is tied to the group as its controller, while members are tied by
    // addDependent; the destructor undoes each in its own way.
    selection_->setController(this, kSelectionTag, false);
}

URadioValueGroup::URadioValueGroup(const URadioValueGroup& other)
    : FController(other), members_(other.members_), selection_(other.selection_)
{
    selection_->addRef();
    for (UValue* member : members_) {
        member->addRef();
        member->addDependent(static_cast<IDependent*>(this));
    }
}

URadioValueGroup::~URadioValueGroup()
{
    // The registration is removed before the reference is given up, since release may destroy the
    // member.
    for (UValue* member : members_) {
        FObject::removeDependent(static_cast<IDependent*>(member), this);
        member->release();
    }
    // A copy shares the selection without becoming its controller, so only the group that is still
    // the controller detaches it here.
    if (selection_->getControllerObject() == this)
        selection_->setController(nullptr, 0, false);
    selection_->release();
}

UValue* URadioValueGroup::addValue(UValue* value, const ConstString& name)
{
    if (!value)
        return nullptr;
    value->addRef();
    members_.push_back(value);
    value->addDependent(static_cast<IDependent*>(this));
    String entry(name);
    // The member is already in the list, so its index is the size less one: the first unnamed
    // member is called "0", the third "2".
    if (entry.isEmpty())
        entry.assign8(std::to_string(members_.size() - 1).c_str());
    entry.toWideString();
    selection_->add(entry.text16());
    return value;
}

UValue* URadioValueGroup::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "index") == 0)
        return selection_;
    char* end = nullptr;
    const long index = std::strtol(name, &end, 10);
    // The whole name must be a number in range. With three members "2" answers the last one, while
    // "3", "-1", "2x" and an empty name answer null.
    if (end == name || *end != 0 || index < 0 || index >= long(members_.size()))
        return nullptr;
    return members_[size_t(index)];
}

void URadioValueGroup::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != kMsgChanged || !changedObject || !changedObject->isTypeOf("UValue", true)) {
        FController::onChanged(changedObject, message);
        return;
    }
    if (changedObject == static_cast<CmObject*>(selection_)) {
        const int32_t index = selection_->getInt();
        // An index outside the members turns nothing on and nothing off. Otherwise the member is
        // edited to its maximum, and its own change message then runs the loop below, which clears
        // the others.
        if (index >= 0 && index < countMembers())
            editTo(members_[size_t(index)], members_[size_t(index)]->getMax());
        return;
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        if (changedObject != static_cast<CmObject*>(members_[i]))
            continue;
        // A member going off needs no answer, so the group may end with none on. This also ends
        // the messages caused by the loop below when it sets the others to their minimum.
        if (!isOn(members_[i]))
            return;
        for (size_t other = 0; other < members_.size(); ++other)
            if (other != i)
                members_[other]->setValue(members_[other]->getMin());
        selection_->setValue(int32_t(i));
        return;
    }
}
MetaClass URadioGroupControl::metaClass("URadioGroupControl", createRadioGroupControl, nullptr, &UControl::metaClass);

// ---- URadioGroup ----

URadioGroup::URadioGroup(const URect& frame, const ConstString& name, UValue* value, uint32_t style, int32_t cell)
    : UControl(frame, name, value, style), layout_(int32_t(style))
{
    layout_.cell = cell;
    // The maximum starts at 0 and adopt raises it member by member. A value that has a controller,
    // or a group with kRespectValue, keeps its range here.
    if (!value_->getControllerObject() && !(style & kRespectValue))
        value_->setMax(0);
    arrange();
}

URadioGroup::URadioGroup(const URadioGroup& other) : UControl(other), members_(other.members_), layout_(other.layout_)
{
    for (UValue* member : members_) {
        member->addRef();
        member->addDependent(static_cast<IDependent*>(this));
    }
}

URadioGroup::~URadioGroup()
{
    for (UValue* member : members_) {
        FObject::removeDependent(static_cast<IDependent*>(member), this);
        member->release();
    }
}

void URadioGroup::arrange()
{
    if (layout_.getStyle() & kLayoutDirections)
        layout_.arrange(this);
}

int32_t URadioGroup::indexOfMember(const CmObject* object) const
{
    for (size_t i = 0; i < members_.size(); ++i)
        if (static_cast<const CmObject*>(members_[i]) == object)
            return int32_t(i);
    return -1;
}

UValue* URadioGroup::getMember(int32_t index) const
{
    return index >= 0 && index < countMembers() ? members_[size_t(index)] : nullptr;
}

void URadioGroup::adopt(UView* view)
{
    // Views that are not controls, and controls that are not operable, get no member index, so
    // member indexes and child positions can differ.
    if (!view || !view->isTypeOf("UControl") || !static_cast<UControl*>(view)->isOperable())
        return;
    UValue* member = static_cast<UControl*>(view)->getValue();
    // The group's own value is refused because it would be both index and member; a value already
    // adopted is refused so that it keeps a single index, reference and registration.
    if (!member || member == value_ || indexOfMember(member) >= 0)
        return;
    member->addRef();
    members_.push_back(member);
    member->addDependent(static_cast<IDependent*>(this));
    const int32_t index = countMembers() - 1;
    // The maximum is raised before the value is set below, so that a value which clamps to its
    // range can take the new index. The third member needs a maximum of 2.
    if (!(style_ & kRespectValue) && value_->getMax() < index)
        value_->setMax(index);
    // With a controller the group value decides, and the new member is set to match it. Without
    // one the member decides: if it is already on, its index becomes the group value.
    if (value_->getControllerObject())
        member->setValue(value_->getInt() == index ? member->getMax() : member->getMin());
    else if (isOn(member))
        value_->setValue(index);
    if (!value_->isEnabled())
        member->setEnabled(false);
}

bool URadioGroup::addView(UView* view)
{
    adopt(view);
    if (!UControl::addView(view))
        return false;
    arrange();
    return true;
}

bool URadioGroup::attached(UView* parent)
{
    // With kRespectValue adopt left the maximum alone, so it is set here from the members present:
    // three members give 2.
    if (style_ & kRespectValue)
        value_->setMax(countMembers() - 1);
    return UControl::attached(parent);
}

void URadioGroup::setStyle(uint32_t style)
{
    layout_.setStyle(int32_t(style));
    arrange();
}

void URadioGroup::setLayoutSpacing(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY)
{
    layout_.setSpacing(marginX, marginY, spacingX, spacingY);
    arrange();
}

void URadioGroup::joinNestedControls()
{
    if (layout_.getStyle() & kLayoutDirections)
        return;
    // One deep search in the order the views stand, parents before their children; a control
    // is a member and is not searched further.
    std::vector<UControl*> found;
    std::vector<UView*> pending;
    // Children are pushed last to first because the stack hands back the newest entry first. For
    // children A, P and B, where P is a plain view holding C and D, the order found is A, C, D, B.
    for (UView* child = getLastSubView(); child; child = getPreviousSubView(child))
        pending.push_back(child);
    while (!pending.empty()) {
        UView* view = pending.back();
        pending.pop_back();
        if (view->isTypeOf("UControl")) {
            found.push_back(static_cast<UControl*>(view));
            continue;
        }
        for (UView* inner = view->getLastSubView(); inner; inner = view->getPreviousSubView(inner))
            pending.push_back(inner);
    }
    // The direct children joined as they were added: the members are numbered afresh in the
    // order found. The old references go only after the new ones are held.
    std::vector<UValue*> previous;
    // Emptying the list first lets adopt take the same values again, numbered from 0; otherwise
    // indexOfMember would reject them as known. The old registrations go before adopt adds new
    // ones, so that removing them cannot take away a fresh one.
    previous.swap(members_);
    for (UValue* member : previous)
        FObject::removeDependent(static_cast<IDependent*>(member), this);
    for (UControl* control : found)
        adopt(control);
    for (UValue* member : previous)
        member->release();
}

UControl* URadioGroup::getControl(int32_t index) const
{
    int32_t seen = 0;
    // Counts the direct child controls only. This is not the member index: members found deeper by
    // joinNestedControls are not reached, and controls that adopt passed over still count.
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child)) {
        if (!child->isTypeOf("UControl"))
            continue;
        if (seen++ == index)
            return static_cast<UControl*>(child);
    }
    return nullptr;
}

void URadioGroup::turnOffOthers(int32_t keep)
{
    for (int32_t i = 0; i < countMembers(); ++i)
        if (i != keep)
            members_[size_t(i)]->setValue(members_[size_t(i)]->getMin());
}

void URadioGroup::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == static_cast<CmObject*>(value_)) {
        if (message == kMsgChanged) {
            const int32_t index = value_->getInt();
            if (UValue* member = getMember(index)) {
                // A member already at its maximum, or disabled, is not edited. The edit comes back
                // below as a member change, where the group value already equals the index and so
                // is not edited again.
                if (member->getInt() != member->getMax() && member->isEnabled()) {
                    editTo(member, member->getMax());
                    turnOffOthers(index);
                }
            } else {
                // An index without a member, such as -1, means no choice, so all members go off.
                turnOffOthers(-1);
            }
            const bool enabled = value_->isEnabled();
            for (UValue* each : members_)
                if (each->isEnabled() != enabled)
                    each->setEnabled(enabled);
        }
        UControl::onChanged(changedObject, message);
        return;
    }
    const int32_t index = indexOfMember(changedObject);
    if (index < 0) {
        UControl::onChanged(changedObject, message);
        return;
    }
    // Drops the registration, the reference and the list entry together. Later members move down
    // one place: what was member 3 becomes member 2.
    if (message == kMsgDestroyed) {
        FObject::removeDependent(static_cast<IDependent*>(members_[size_t(index)]), this);
        members_[size_t(index)]->release();
        members_.erase(members_.begin() + index);
        return;
    }
    if (!isOn(members_[size_t(index)]))
        return;
    turnOffOthers(index);
    // The comparison keeps a change that began at the group value from being written back to it as
    // a second edit.
    if (value_->getInt() != index)
        editTo(value_, index);
}

// ---- URadioGroupControl ----

URadioGroupControl::URadioGroupControl() : UControl(URect(), ConstString(""), nullptr, 0)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new (std::nothrow) UIntValue(0, 1));
    if (value)
        setValue(value.get());
}

URadioGroupControl::URadioGroupControl(const URect& frame, uint32_t style, UValue* value, UBitmapCollection* bitmaps)
    : UControl(frame, ConstString(""), value, style), bitmaps_(bitmaps)
{
    if (!value) {
        IPtr<UStringListValue> own = IPtr<UStringListValue>::adopt(new (std::nothrow) UStringListValue);
        if (own)
            setValue(own.get());
    }
    buildEntries();
}

URadioGroupControl::URadioGroupControl(const URadioGroupControl& other) : UControl(other), bitmaps_(other.bitmaps_) {}

URadioGroupControl::~URadioGroupControl()
{
    // The entries' values may outlive this control, so none of them may keep it as a dependent.
    for (UControl* child : childControls())
        FObject::removeDependent(static_cast<IDependent*>(child->getValue()), this);
}

bool URadioGroupControl::isTypeOf(const char* name, bool askBase) const
{
    // The base question goes straight to UView, past UControl. A check for "UControl" therefore
    // fails on this class: URadioGroup does not adopt it as a member, and joinNestedControls
    // searches its children instead.
    return classNameIs(name, "URadioGroupControl") || (askBase && UView::isTypeOf(name, true));
}

std::vector<UControl*> URadioGroupControl::childControls() const
{
    std::vector<UControl*> controls;
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child))
        if (child->isTypeOf("UControl"))
            controls.push_back(static_cast<UControl*>(child));
    return controls;
}

void URadioGroupControl::buildEntries()
{
    // The loop below steps the value through its entries to read their texts, so the current index
    // is kept and put back at the end.
    const int32_t kept = value_->getInt();
    // Counted in 64 bits because a maximum of 2147483647 plus one does not fit in 32. A maximum of
    // 2 gives three entries, -1 gives none.
    const int64_t entries = int64_t(value_->getMax()) + 1;
    const bool sideBySide = (style_ & kHorizontal) != 0;
    const int32_t extent = sideBySide ? getWidth() : getHeight();
    // More entries than pixels would make cells of no size (and a value of a wide range would
    // make millions of them): then none is made.
    if (entries <= 0 || entries > extent)
        return;
    const int32_t count = int32_t(entries);
    // The check above ensures at least one entry and one pixel for each. The division drops the
    // rest: 100 pixels for three entries make cells of 33 and leave one pixel unused.
    const int32_t cell = extent / count;
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    for (int32_t i = 0; i < count; ++i) {
        const URect place = sideBySide ? URect(i * cell, 0, i * cell + cell, getHeight())
                                       : URect(0, i * cell, getWidth(), i * cell + cell);
        // Only entries before i exist as children at this point, so a change message from this
        // finds no child at position i and turns nothing on.
        value_->setValue(i);
        String text;
        value_->toString(text);
        UControl* entry = nullptr;
        UBitmap* strip = bitmaps_ ? bitmaps_->getBitmap(i) : nullptr;
        // Chosen for each entry: one without a bitmap falls back to the scheme's radio button even
        // when there is a collection. A switch takes the size of its strip and only the corner of
        // its cell.
        if (strip) {
            IPtr<UIntValue> on = IPtr<UIntValue>::adopt(new (std::nothrow) UIntValue(0, 1));
            if (on)
                entry = new (std::nothrow)
                    USwitch(URect(place.left, place.top, place.left + strip->getWidth(), place.top + strip->getHeight()),
                            on.get(), strip, USwitchBase::kOnOff);
        } else if (scheme) {
            text.toWideString();
            entry = scheme->createControl(UScheme::kRadioButtonControl, place, 0, nullptr, text.text16());
        }
        if (!entry)
            continue;
        entry->getValue()->addDependent(static_cast<IDependent*>(this));
        // A refused view has no parent to own it, so both the registration and the entry are given
        // up here.
        if (!addView(entry)) {
            FObject::removeDependent(static_cast<IDependent*>(entry->getValue()), this);
            entry->release();
        }
    }
    // Putting the index back is also what can turn on the matching entry, through the change
    // message to onChanged.
    value_->setValue(kept);
}

void URadioGroupControl::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == static_cast<CmObject*>(value_)) {
        if (message == kMsgChanged) {
            int32_t index = 0;
            const int32_t wanted = value_->getInt();
            UView* child = getFirstSubView();
            for (; child && index < wanted; child = getNextSubView(child))
                ++index;
            // A negative index never enters the loop and leaves child at the first entry, so the
            // test for 0 or more keeps -1 from choosing it. An index past the end leaves child
            // null.
            if (child && wanted >= 0 && child->isTypeOf("UControl")) {
                UValue* entry = static_cast<UControl*>(child)->getValue();
                // An entry that is already on is left alone. Editing one that is off brings its
                // own message to the part below, which turns the others off.
                if (entry->getInt() == entry->getMin())
                    editTo(entry, entry->getMax());
            }
        }
        UControl::onChanged(changedObject, message);
        return;
    }
    const std::vector<UControl*> controls = childControls();
    for (size_t i = 0; i < controls.size(); ++i) {
        UValue* entry = controls[i]->getValue();
        if (changedObject != static_cast<CmObject*>(entry))
            continue;
        if (message == kMsgDestroyed) {
            FObject::removeDependent(static_cast<IDependent*>(entry), this);
            // The control is released only if removeView really took it out of the child list.
            if (removeView(controls[i]))
                controls[i]->release();
            return;
        }
        if (!isOn(entry))
            return;
        for (size_t other = 0; other < controls.size(); ++other)
            if (other != i)
                controls[other]->setInt(controls[other]->getMin());
        // When the change began at value_, the index already matches and no second edit is made.
        if (value_->getInt() != int32_t(i))
            editTo(value_, int32_t(i));
        return;
    }
    UControl::onChanged(changedObject, message);
}

} // namespace vorn
