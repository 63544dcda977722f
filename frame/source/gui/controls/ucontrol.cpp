// UControl: value binding and its change reports, the wheel and focus-hit messages, the reset
// click, default-control marks, tooltips and command bindings, and the parameter lookup.
#include "gui/controls/ucontrol.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ubaseview.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createControl()
{
    return new UControl();
}

const char* const kCommandCategory = "commandCategory";
const char* const kCommandName = "commandName";

// The wheel steps on values whose range is below this one by a step per message.
constexpr int64_t kSteppedRangeLimit = 150;
// Wheel steps are fractions of the normalized range per unit of distance: over 0..1000 a distance
// of 1 moves about 10, or about 2 with the fine step.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.002;

// The modifiers the reset click needs: the user's choice for the "Controls" category's action in
// the edit-modifier pool, its default (Ctrl) while the category is not set up; 0 when the user
// took the assignment away.
uint32_t resetModifiers()
{
    GEditModifierPool* pool = GEditModifierPool::instance();
    GEditModifiers* controls = pool ? pool->findCategory(ConstString("Controls")) : nullptr;
    // A missing pool counts like a missing category and gives Ctrl. Only an existing category can
    // answer 0, which checkResetToDefault takes as "no reset click".
    return controls ? controls->getModifier(ConstString("Reset to Default Value")) : uint32_t(UModifier::kCtrl);
}

uint32_t currentModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// The attribute's text in out; false when the attribute is missing or empty.
bool attributeText(const UView& view, const char* name, String& out)
{
    FStringIDAttribute* attribute = view.find(name);
    if (!attribute)
        return false;
    // An empty attribute still overwrites out before the answer is false; a missing one leaves out
    // untouched.
    out = String(attribute->getText());
    return !out.isEmpty();
}

} // namespace

MetaClass UControl::metaClass("UControl", createControl, nullptr, &UView::metaClass);

const FUID& IValueTriggerTarget::iid()
{
    // The second and third groups of the id join into one 32-bit word: 8A93-4D4C becomes
    // 0x8A934D4C.
    static const FUID id = FUID::fromInts(0x4D675C54, 0x8A934D4C, 0xA071DF05, 0x84A61872);
    return id;
}

UControl::UControl()
{
    bind(nullptr);
    // Must follow bind, which sets value_. The enabled state is copied here because later changes
    // arrive only through onChanged.
    UView::setEnabled(value_->isEnabled());
}

UControl::UControl(const URect& frame, const ConstString& name, UValue* value, uint32_t style)
    : UView(frame, name), style_(style)
{
    bind(value);
    UView::setEnabled(value_->isEnabled());
}

UControl::UControl(const UControl& other) : UView(other), style_(other.style_)
{
    // other.value_ is not null while other is alive, so bind takes the sharing branch and creates
    // no fresh value.
    bind(other.value_);
}

UControl::~UControl()
{
    // The dependency goes before the reference: release may destroy the value, and its reports
    // must not reach a control that is being torn down.
    FObject::removeDependent(static_cast<IDependent*>(value_), this);
    value_->release();
    value_ = nullptr;
}

// Overwrites value_ without releasing what it held, so callers must have saved or unbound the old
// value first. A fresh UIntValue gets no addRef, because the reference from its creation becomes
// the control's own.
void UControl::bind(UValue* value)
{
    if (value)
        value->addRef();
    else
        value = new UIntValue(0, 100);
    value_ = value;
    value_->addDependent(static_cast<IDependent*>(this));
}

void UControl::unbind()
{
    FObject::removeDependent(static_cast<IDependent*>(value_), this);
    // A value that reports its own destruction is not released again.
    if (value_->getRefCount() > 1)
        value_->release();
    // Leaves the control without a value for a moment. The caller must bind again at once, since
    // the other methods use value_ without a null check.
    value_ = nullptr;
}

void UControl::setValue(UValue* value)
{
    // The new value is taken before the old one goes, which may be the same object.
    UValue* previous = value_;
    // Has to come before bind: if the same value is set again, removing the dependency afterwards
    // would also drop the one bind has just added.
    FObject::removeDependent(static_cast<IDependent*>(previous), this);
    bind(value);
    // Released last, so that setting the same value again with a count of 1 goes 1, 2, 1 and does
    // not destroy it on the way.
    previous->release();
    if (isAttached())
        value_->FObject::changed(kMsgChanged);
}

void UControl::onChanged(CmObject* changedObject, int32_t message)
{
    // Compares object identity through the CmObject base, so a subclass that follows further
    // objects has to handle their reports itself before passing them on.
    if (!changedObject || changedObject != static_cast<CmObject*>(value_))
        return;
    if (message == kMsgChanged) {
        const bool enabled = value_->isEnabled();
        setEnabled(enabled);
        if (!enabled) {
            UWindow* window = getWindow();
            if (window && window->getFocusView() == this)
                window->setFocusView(nullptr);
        }
        updateRect(URect(0, 0, getWidth(), getHeight()));
    } else if (message == kMsgDestroyed) {
        // The order matters: unbind needs the old pointer, and bind would overwrite it.
        unbind();
        bind(nullptr);
    }
}

int64_t UControl::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Wheel"))
        return onWheel(message);
    if (message->isId("FocusHit")) {
        if (!value_->isEnabled())
            return 0;
        // The reports caused by the edit may rebind the control and release the value, so a
        // reference is held until the edit returns.
        IPtr<UValue> keep(value_);
        // Toggles between the ends of the range: over 0..100, 0 goes to 100, while 100 and also 40
        // go to 0.
        value_->edit(value_->getValue() == value_->getMin() ? value_->getMax() : value_->getMin());
        return 1;
    }
    return UView::notify(message);
}

int64_t UControl::onWheel(FMessage* message)
{
    if (message->getInt("Axis") == 2 || !value_->isEnabled())
        return 0;
    const int32_t hints = value_->getControlHints();
    if (hints == 1)
        return 0;
    // The value may be rebound by the reports the edit causes.
    IPtr<UValue> value(value_);
    // Declared after the value's reference, so it is destroyed first, while the value is still
    // held.
    const UJoinedEdit edit(*value, false);
    double distance = message->getFloat("Distance");
    if (hints == 4)
        distance = -distance;
    // Computed in 64 bits because the full int32 range spans 4294967295, which would overflow an
    // int32_t.
    const int64_t range = int64_t(value->getMax()) - int64_t(value->getMin());
    // A range of 0..149 still steps, 0..150 takes the normalized branch. Here only the sign of the
    // distance counts, so a distance of 3 also moves one step; a distance of 0 changes nothing,
    // yet the message counts as handled.
    if (value->isStepped() || range < kSteppedRangeLimit) {
        if (distance < 0)
            value->decrement();
        else if (distance > 0)
            value->increment();
    } else {
        const double step = (currentModifiers() & UModifier::kShift) ? kFineWheelStep : kWheelStep;
        // From 0.50 a distance of 3 gives 0.53, or 0.506 with Shift. A value that does not wrap is
        // then held to 0..1, so 0.995 plus one step ends at 1.0; a wrapping value gets the result
        // unclamped.
        double x = double(value->getNormalized()) + distance * step;
        if (!value->isWrapping())
            x = std::clamp(x, 0.0, 1.0);
        value->setNormalized(float(x));
        value->performEdit();
    }
    return 1;
}

void UControl::setDefaultLook(bool on)
{
    invalidate();
}

void UControl::setInt(int32_t value)
{
    // This and the following forwarders need no null check, because a value is bound from
    // construction to destruction.
    value_->setValue(value);
}

int32_t UControl::getInt() const
{
    return value_->getValue();
}

int32_t UControl::getMin() const
{
    return value_->getMin();
}

void UControl::setMin(int32_t value)
{
    value_->setMin(value);
}

int32_t UControl::getMax() const
{
    return value_->getMax();
}

void UControl::setMax(int32_t value)
{
    value_->setMax(value);
}

int32_t UControl::constrain(int32_t value) const
{
    return value_->constrain(value);
}

void UControl::setStyle(uint32_t style)
{
    style_ = style;
}

void UControl::setController(CmObject* controller, int32_t tag)
{
    value_->setController(controller, tag, false);
}

void UControl::setTag(int32_t tag)
{
    value_->setTag(tag);
}

int32_t UControl::getTag() const
{
    return value_->getTag();
}

bool UControl::isEditable(const UPoint& point) const
{
    return true;
}

void UControl::callValueInterface(bool enable)
{
    value_->setEnabled(enable);
}

bool UControl::isValueEnabled() const
{
    return value_->isEnabled();
}

void UControl::addStyle(uint32_t bits)
{
    // Calls setStyle when at least one of the bits is missing: style 1 with bits 3 becomes 3,
    // while style 3 stays without a call, sparing subclasses a needless reaction.
    if ((style_ & bits) != bits)
        setStyle(style_ | bits);
}

void UControl::removeStyle(uint32_t bits)
{
    // One set bit is enough here: style 5 with bits 6 shares bit 4 and becomes 1.
    if ((style_ & bits) != 0)
        setStyle(style_ & ~bits);
}

bool UControl::checkResetToDefault()
{
    UController* controller = UController::instance();
    const uint32_t reset = resetModifiers();
    // The modifiers must match exactly: with Ctrl (4) assigned, Ctrl+Shift (5) does not reset. The
    // test for 0 keeps a plain click without modifiers from matching an assignment that was taken
    // away.
    if (!controller || reset == 0 || controller->getModifiers() != reset || controller->getClickButtons() != 1)
        return false;
    IPtr<UValue> keep(value_);
    return value_->resetToDefault();
}

void UControl::setDefaultControl(bool on)
{
    // Unmarking works even if the control no longer accepts the dialog focus; marking one that
    // does not accept it is silently ignored.
    if (!on)
        FAttributeList::remove(kDefaultControlAttribute);
    else if (acceptsDialogFocus())
        FAttributeList::setInt(kDefaultControlAttribute, 1);
}

bool UControl::isDefaultControl() const
{
    // Only the attribute's presence counts, not its number, which is why unmarking removes it
    // instead of storing 0.
    return find(kDefaultControlAttribute) != nullptr;
}

void UControl::triggerValueOwner()
{
    CmObject* controller = value_->getControllerObject();
    if (!controller)
        return;
    IValueTriggerTarget* target = nullptr;
    if (controller->queryInterface(IValueTriggerTarget::iid().data(), reinterpret_cast<void**>(&target)) != kResultOk
        || !target)
        return;
    // Both the retained parameter and the queried interface are references held here, and each is
    // released once the trigger call has returned.
    IValue2* parameter = value_->retainParameter();
    target->trigger(parameter, currentModifiers());
    parameter->release();
    target->release();
}

void UControl::activateEnclosingController()
{
    // Starts at the parent, so the control itself is not asked. The type test guards the cast, and
    // a top view that declines lets the walk go on outwards.
    for (UView* view = getParent(); view; view = view->getParent())
        if (view->isTypeOf("UBaseView", true) && static_cast<UBaseView*>(view)->takeControllerFocus())
            return;
}

bool UControl::hasTooltip() const
{
    if (UView::hasTooltip())
        return true;
    String category, name;
    if (!attributeText(*this, kCommandCategory, category) || !attributeText(*this, kCommandName, name))
        return false;
    GCommandManager* manager = GCommandManager::instance();
    return manager && !manager->getKeys(category.text8(), name.text8()).empty();
}

bool UControl::getCommand(String& category, String& name) const
{
    // Each text found is appended even when the other is missing, so the strings may have changed
    // although the answer is false.
    FStringIDAttribute* categoryAttribute = find(kCommandCategory);
    FStringIDAttribute* nameAttribute = find(kCommandName);
    if (categoryAttribute)
        category.append(categoryAttribute->getText());
    if (nameAttribute)
        name.append(nameAttribute->getText());
    return categoryAttribute && nameAttribute && !categoryAttribute->getText().isEmpty()
        && !nameAttribute->getText().isEmpty();
}

void UControl::getTooltip(String& out, const UPoint& where) const
{
    UControl* self = const_cast<UControl*>(this);
    CmObject* receiver = nullptr;
    if (UWindow* window = getWindow())
        receiver = toCmObject(window->getController());
    // The value's controller is only a substitute for a missing window controller; it is not asked
    // when the window's controller declines.
    if (!receiver)
        receiver = value_->getControllerObject();
    if (receiver) {
        IPtr<CmString> result = IPtr<CmString>::adopt(new CmString);
        IPtr<UPoint> point = IPtr<UPoint>::adopt(new UPoint(where));
        FMessage message("GetToolTip");
        message.setObject("control", self, false);
        message.setObject("result", result.get(), false);
        message.setObject("where", point.get(), false);
        // An answer of 1 is final, even with an empty result; any other answer falls through to
        // the command text.
        if (receiver->notify(&message) == 1) {
            out = *result;
            return;
        }
    }

    String category, name;
    GCommandManager* manager = GCommandManager::instance();
    if (manager && attributeText(*this, kCommandCategory, category) && attributeText(*this, kCommandName, name)) {
        if (GCommand* command = manager->findCommand(category.text8(), name.text8())) {
            // The view's own tooltip text replaces the command's title but keeps the key list: two
            // keys give "Title (key1, key2)", no keys give "Title [!]".
            out = tooltip_.isEmpty() ? String(command->getTitle()) : String(tooltip_);
            const std::vector<UKeyCode> keys = manager->getKeys(category.text8(), name.text8());
            if (keys.empty()) {
                out.append8(" [!]");
                return;
            }
            out.append8(" (");
            for (size_t i = 0; i < keys.size(); ++i) {
                if (i > 0)
                    out.append8(", ");
                out.append16(UWindowsPlatformMenu::keyText(keys[i]).c_str());
            }
            out.append8(")");
            return;
        }
    }
    UView::getTooltip(out, where);
}

bool UControl::getParameterAt(const UPoint& point, bool hitTest, UValue*& value, String& name)
{
    // Returns before value and name are written, so callers must not read them after false.
    if (hitTest && !isEditable(point))
        return false;
    // Handed out without an added reference; a mapped value may replace it below.
    value = value_;
    CmObject* valueController = value_->getControllerObject();
    IMessageReceiver* receiver = nullptr;
    if (valueController
        && valueController->queryInterface(IMessageReceiver::iid().data(), reinterpret_cast<void**>(&receiver))
               == kResultOk
        && receiver) {
        FMessage ask("IsPlugTarget");
        const int32_t answer = receiver->receive(ask.getMessageObject());
        receiver->release();
        UWindow* window = getWindow();
        CmObject* windowController = window ? toCmObject(window->getController()) : nullptr;
        // Mapping needs both a value controller that answers 1 and a window controller; otherwise
        // the bound value stands.
        if (answer == 1 && windowController) {
            FMessage map("MapPlugValue");
            map.setObject("Value", value_, false);
            if (windowController->notify(&map) == 1) {
                CmObject* mapped = map.getObject("MappedValue");
                // The type is checked before the cast, so a missing or foreign object leaves the
                // bound value in place.
                if (mapped && mapped->isTypeOf("UValue", true))
                    value = static_cast<UValue*>(mapped);
            }
        }
    }
    name = getName();
    if (name.isEmpty() && valueController) {
        IPtr<CmString> text = IPtr<CmString>::adopt(new CmString);
        FMessage ask("Get Value Name");
        ask.setObject("Value", value_, false);
        ask.setObject("String", text.get(), false);
        // The answer is not checked: a controller that fills in nothing leaves the name empty, and
        // the tooltip is tried next.
        valueController->notify(&ask);
        name = *text;
    }
    if (name.isEmpty())
        getTooltip(name, point);
    return value != nullptr;
}

URect placeWidthByAttachment(const UView& view, int32_t width)
{
    const URect& old = view.getFrameRect();
    URect frame = old;
    const uint32_t attach = view.getAttachment() & (UView::kAttachLeft | UView::kAttachRight);
    if (attach == UView::kAttachLeft) {
        frame.right = wrapCoordinate(int64_t(frame.left) + width);
    } else if (attach == UView::kAttachRight) {
        frame.left = wrapCoordinate(int64_t(frame.right) - width);
    } else {
        // Reached when both sides or neither are attached. For a frame from 10 to 50 and width 60,
        // this gives 0 to 60, while left only gives 10 to 70 and right only -10 to 50. Sums are
        // taken in 64 bits before wrapCoordinate narrows them.
        frame.left = wrapCoordinate((int64_t(old.left) + old.right - width) / 2);
        frame.right = wrapCoordinate(int64_t(frame.left) + width);
    }
    return frame;
}

void resizeWidthByAttachment(UView& view, int32_t width)
{
    // Computed before the parent is involved, from the current frame; top and bottom stay as they
    // are, and passing isShown keeps the visibility unchanged.
    const URect placed = placeWidthByAttachment(view, width);
    if (UView* parent = view.getParent())
        parent->setChildFrame(&view, placed, view.isShown());
    else
        view.setFrame(placed, false);
}

} // namespace vorn
