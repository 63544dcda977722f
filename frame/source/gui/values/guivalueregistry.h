// GuiValueRegistry, the values that skin descriptions ask for by a value text ("ctrl:"
// once per controller, "glob:" once per process), and GuiValueEntry, one such value.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

class UValue;

// One value text with its value. GUI thread only.
class GuiValueEntry : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GuiValueEntry, CmObject)

    // Copies the text, keeps the controller (not referenced) and makes the value.
    GuiValueEntry(const char* spec, const void* controller);
    // Copies the text, the controller and the value pointer.
    GuiValueEntry(const GuiValueEntry& other) = default;

    CmObject* clone() const override { return new GuiValueEntry(*this); }

    const FString& getSpec() const { return spec_; }
    const void* getController() const { return controller_; }
    // Not referenced by the entry; null when the text is no valid value text.
    UValue* getValue() const { return value_; }
    void forgetValue() { value_ = nullptr; }

protected:
    ~GuiValueEntry() override = default;

private:
    FString spec_;
    const void* controller_ = nullptr;
    UValue* value_ = nullptr;
};

// A new value for the value text: pieces split at ":", trimmed, empty ones dropped; "ctrl" or
// "glob", then "int" (minimum, maximum, initial value) or "bool" ("true" for on). Null for any
// other text. The caller owns the value.
UValue* makeGuiValue(const char* spec);

// The value of a "ctrl:" text for the controller, or of a "glob:" text, made on first use; the
// same text (and controller) gives the same value while it lives. A "ctrl:" value lives as long
// as its users (the registry only points at it); a "glob:" value as long as the process. One
// reference for the caller; null for a text that gives no value. GUI thread only.
UValue* getGuiValue(const char* name, const void* controller);

} // namespace vorn
