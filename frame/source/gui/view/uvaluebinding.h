// UValueBinding, the value a view follows: one reference to it and the view as its dependent.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UValue;

// Not copyable; a copy of the owning view binds the same value anew. GUI thread only.
class UValueBinding
{
public:
    // The owner hears the value's change reports; it outlives the binding.
    explicit UValueBinding(IDependent* owner) : owner_(owner) {}
    ~UValueBinding() { bind(nullptr); }
    UValueBinding(const UValueBinding&) = delete;
    UValueBinding& operator=(const UValueBinding&) = delete;

    // Drops the previous value (no longer depending, released), then takes the new one (may
    // be null) with a reference and depends on it.
    void bind(UValue* value);
    // For the value's message 2: stops depending without releasing what is being destroyed.
    void forget();
    // For the owner's onChanged: true when the report comes from the bound value; its message
    // 2 (destroyed) makes the binding forget it and answers false.
    bool takeReport(const CmObject* changed, int32_t message);
    // Whether the object is the bound value.
    bool is(const CmObject* object) const;
    UValue* get() const { return value_; }
    UValue* operator->() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

private:
    IDependent* owner_;
    UValue* value_ = nullptr;
};

} // namespace vorn
