// UPluginValue: a component's parameter presented to the skin's controls as a framework value.
#pragma once

#include "base/fstring.h"
#include "gui/app/iplugcontroller.h"
#include "gui/values/uvalue.h"

namespace vorn {

// The parameter keeps the state; the value reads and writes through it and reports the
// parameter's changes as its own. It listens through the parameter's IPlugParameterNotifier
// when there is one, else as the parameter's dependent in the update hub. GUI thread only.
class UPluginValue : public UValue, public IPlugController
{
public:
    VORN_DECLARE_TYPE(UPluginValue, UValue)

    // The most characters of a parameter's text that toString takes; a longer one is cut.
    static constexpr int32_t kMaxTextLength = 1 << 16;

    // Takes a reference on the parameter (an IValue; null gives a value that reads 0 and
    // ignores writes) and makes the value immediate.
    UPluginValue(IValue* parameter, const char* name);
    // The same name and parameter, with a reference and a listener registration of its own.
    UPluginValue(const UPluginValue& other);
    CmObject* clone() const override { return new UPluginValue(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    // The parameter's update-hub change: the value reports its own with the same message.
    void update(FUnknown* changedObject, int32_t message) override;

    const String& getName() const { return name_; }
    IValue* getParameterInterface() const { return parameter_; }

    int32_t getInt() override;
    int32_t getMin() override;
    int32_t getMax() override;
    float getNormalized() override;
    void toString(String& out) override;
    // Constrained; nothing happens when it equals the parameter's value.
    void setInt(int32_t value) override;
    void editInt(int32_t value) override;
    void fromString(const char16_t* text) override;
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    void setNormalized(float x) override;
    void beginEdit() override;
    // Ends a gesture begun with beginEdit: the parameter hears of its end, then endEdit(true).
    virtual void endGesture();
    bool isEditing() override;
    void setEditing(bool state) override;
    void setNotify(bool notify) override;

    // The parameter for the value's own name (no reference added) and kResultOk; else null
    // and kResultFalse.
    tresult getParameter(const char* name, FUnknown** parameter) override;
    // The parameter changed: the value reports a change (message 1) whatever the code.
    tresult changed(FUnknown* parameter, int32_t code) override;
    using UValue::changed;

protected:
    ~UPluginValue() override;

private:
    void listen();

    String name_;
    IValue* parameter_ = nullptr;
    // The richer interface of the parameter when it has one; not counted.
    IValue2* parameter2_ = nullptr;
};

} // namespace vorn
