// UValue, the model behind every control: state, range, flags, tag, controller, edit gestures and
// change announcements; UPlugTarget, the adapter that makes an outside object a value's controller.
#pragma once

#include "base/clampedint.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/values/ivalue.h"

#include <cstdint>

namespace vorn {

class UValue;

// Told of every user edit of values that are not hidden from it (flag kHiddenFromListener).
class UValueEditListener
{
public:
    virtual ~UValueEditListener() = default;
    virtual void valueEdited(UValue* value) = 0;
};

// GUI thread only; no locks. Changes go to the dependents through the UpdateHandler (queued for
// the next idle pass unless immediate); user edits go to the controller's onChanged at once.
// A plain UValue is a two-state value 0 to 1 kept in kStateOn, shown as "Off" or "On".
class UValue : public CmObject, public IValue2, public IStringRepresentationTarget
{
public:
    VORN_DECLARE_CMCLASS(UValue, CmObject)

    enum Flags : uint32_t
    {
        kStyleMask = 0x0F,
        kSilentUntilDependent = 0x10,
        kControllerOwned = 0x20,
        kStateOn = 0x100,
        kEnabled = 0x200,
        kEditing = 0x400,
        kNotifySuspended = 0x800,
        kImmediate = 0x1000,
        kAutomatable = 0x2000,
        kFlagType2 = 0x4000,
        kStepByUnit = 0x8000,
        kWantsEditMessages = 0x10000,
        kFlagType4 = 0x20000,
        kFineStep = 0x40000,
        kEditAtGestureEnd = 0x80000,
        kFlagType8 = 0x100000,
        kHiddenFromListener = 0x200000,
        kWrapping = 0x400000,
        kGestureFailed = 0x800000,
    };

    UValue();
    // Copies flags, tag, the controller (retained when owned) and the representation.
    UValue(const UValue& other);
    UValue& operator=(const UValue&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Announces message 1 to the dependents unless silent or suspended: at once when immediate,
    // else queued for the next idle pass.
    void changed(int32_t message = kMsgChanged) override;
    // The integer as a 32-bit integer. Reading answers false when the stream runs short.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Value", "Min" and "Max" as 64-bit integers.
    bool store(FAttributes& attributes) const override;
    // "Min", "Max", then "Value", each when present; true.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new UValue(*this); }

    // Releases an owned previous controller. The controller is not referenced unless owned, in
    // which case the value takes over the caller's reference.
    virtual void setController(CmObject* controller, int32_t tag, bool owned);
    virtual void setTag(int32_t tag);
    virtual void setInt(int32_t value);
    int32_t getInt() override;
    int32_t getMin() override;
    virtual void setMin(int32_t value) override;
    int32_t getMax() override;
    virtual void setMax(int32_t value) override;
    // Clamps into min to max, or wraps around when wrapping and min < max.
    virtual int32_t constrain(int32_t value);
    virtual void setNormalized(float x);
    void setNotify(bool notify) override;
    virtual void setImmediate(bool immediate);
    virtual void decrement();
    virtual void increment();
    virtual void copyFrom(UValue& other);
    // False when the value has no default.
    virtual bool getDefault(int32_t& value);
    virtual bool setDefault(int32_t value);
    // Reports a user edit: the edit listener, the action observer, then the controller.
    virtual void edited();
    virtual void beginEdit();
    virtual void endEdit(bool success);
    virtual bool isAutomatable() const { return hasFlag(kAutomatable); }
    virtual void setAutomatable(bool state) { setFlagBits(kAutomatable, state); }
    virtual bool isStepByUnit() const { return hasFlag(kStepByUnit); }
    virtual void setStepByUnit(bool state) { setFlagBits(kStepByUnit, state); }
    virtual bool isFineStep() const { return hasFlag(kFineStep); }
    virtual void setFineStep(bool state) { setFlagBits(kFineStep, state); }
    bool isEditing() override { return hasFlag(kEditing); }
    virtual void setEditing(bool state) { setFlagBits(kEditing, state); }
    virtual bool isWrapping() const { return hasFlag(kWrapping); }
    // The plain value does not wrap; the numeric values do.
    virtual void setWrapping(bool state) {}
    // The text the value would show at normalized position x (or integer v); nothing is
    // announced and the value is left as it was.
    virtual void formatNormalized(float x, String& out);
    virtual void formatInt(int32_t value, String& out);
    // The representation's text, else the value's own.
    virtual void toString(String& out);
    virtual void getText(String& out) { toString(out); }
    virtual void setStyle(int32_t style);
    virtual int32_t getStyle() const { return int32_t(flags_ & kStyleMask); }

    // The parameter interface.
    void getString(char16_t* buffer) override;
    void fromString(const char16_t* text) override;
    void editInt(int32_t value) override;
    void setPlugTarget(FUnknown* target, int32_t tag) override;
    int32_t getKind() override { return 0; }
    int32_t getTag() override { return tag_; }
    void enable(bool state) override;
    bool isEnabled() override { return hasFlag(kEnabled); }
    void setEditGesture(bool begin) override;
    void getString(char16_t* buffer, int32_t& size) override;
    void setString(const char16_t* text, bool tellController) override;
    void setInt(int32_t value, bool asEdit) override;
    float getFloat() override { return float(getInt()); }
    void setFloat(float value, bool asEdit) override;
    float getMinFloat() override { return float(getMin()); }
    float getMaxFloat() override { return float(getMax()); }
    void setMinFloat(float value) override;
    void setMaxFloat(float value) override;
    float getNormalized() override;
    void setNormalized(float x, bool asEdit) override;
    FUnknown* getController() override { return controller_; }
    bool resetToDefault() override;
    bool setDefaultFloat(float value) override;
    bool getDefaultFloat(float& value) override;
    bool getFlag(int32_t type) override;
    void setFlag(int32_t type, bool state) override;

    // The representation interface: the value retains the representation.
    void setRepresentation(IStringRepresentation* representation) override;
    IStringRepresentation* getRepresentation() override { return representation_; }

    // Clears kSilentUntilDependent, then registers the dependent with the UpdateHandler.
    using FObject::addDependent;
    void addDependent(IDependent* dependent);
    // The representation's text in out; false (out untouched) without one or when it declines.
    bool getRepresentationText(String& out);
    // The value's IValue2 with one added reference to the value.
    IValue2* retainParameter();
    CmObject* getControllerObject() const { return controller_; }
    uint32_t getFlags() const { return flags_; }
    bool hasFlag(uint32_t bits) const { return (flags_ & bits) != 0; }
    // Sets or clears flag bits directly, announcing nothing (kSilentUntilDependent is set so).
    void setFlagBits(uint32_t bits, bool state);

    // The names other parts of the program use for the operations above.
    void setValue(int32_t value) { setInt(value); }
    int32_t getValue() { return getInt(); }
    void edit(int32_t value) { editInt(value); }
    void performEdit() { edited(); }
    void reportEdit() { edited(); }
    void attach(CmObject* object, int32_t tag, bool owned) { setController(object, tag, owned); }
    void setLive(bool live) { setNotify(live); }
    void enableNotify(bool notify) { setNotify(notify); }
    int32_t getControlHints() const { return getStyle(); }
    int32_t getValueType() { return getKind(); }
    bool hasFineSteps() const { return isFineStep(); }
    bool isStepped() const { return isStepByUnit(); }
    void setStepped(bool state) { setStepByUnit(state); }
    void toStringAtValue(int32_t value, String& out) { formatInt(value, out); }
    bool getDefaultF(float& value) { return getDefaultFloat(value); }

    // The process-wide edit listener, set by another subsystem; null when unset. Not owned.
    static UValueEditListener* getEditListener();
    static void setEditListener(UValueEditListener* listener);

protected:
    // For the subclasses: the initial flag word (style and enabled bits).
    explicit UValue(uint32_t flags);
    // Announces message 2 at once and drops the queued changes of the value.
    ~UValue() override;

    // The edit listener and the action observer, without the controller.
    void tellObservers();
    // Runs the parameter interface's fromString with the controller detached when asked.
    void parseWithoutController(const char16_t* text);

private:
    uint32_t flags_ = kEnabled | 1;
    int32_t tag_ = 0;
    CmObject* controller_ = nullptr;
    IStringRepresentation* representation_ = nullptr;
};

// The edit of one step a control makes at once, as a wheel turn does: it joins the edit already
// open on the value (a drag's) and is an edit of its own otherwise. Edits do not nest: a begin and
// end of the step's own would close the open one midway, ending an automation write's touch.
class UJoinedEdit
{
public:
    UJoinedEdit(UValue& value, bool success) : value_(&value), own_(!value.isEditing()), success_(success)
    {
        if (own_)
            value_->beginEdit();
    }
    ~UJoinedEdit()
    {
        if (own_)
            value_->endEdit(success_);
    }
    UJoinedEdit(const UJoinedEdit&) = delete;
    UJoinedEdit& operator=(const UJoinedEdit&) = delete;

private:
    IPtr<UValue> value_;
    const bool own_;
    const bool success_;
};

// Makes an outside object (a plug-in's) a value's controller: edits reach its IValueChangeTarget,
// gestures its IValueEditTarget. The target is not referenced.
class UPlugTarget : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UPlugTarget, CmObject)

    explicit UPlugTarget(FUnknown* target = nullptr) : target_(target) {}
    UPlugTarget(const UPlugTarget& other) : CmObject(), target_(other.target_) {}

    void onChanged(CmObject* changedObject, int32_t message) override;
    // "BeginEdit" and "EndEdit" with the "Value" argument: 1; other messages 0.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new UPlugTarget(*this); }

    FUnknown* getTarget() const { return target_; }

protected:
    ~UPlugTarget() override = default;

private:
    FUnknown* target_;
};

} // namespace vorn
