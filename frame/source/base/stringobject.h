// The string interfaces between components (IStringResult, IString) and StringObject, their carrier.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

// A receiver of one text: the callee writes the answer into it.
class IStringResult : public FUnknown
{
public:
    static const FUID& iid();

    // Takes a copy of the terminated 8-bit text (system code page).
    virtual void setText(const char* text) = 0;
};

// A text receiver and holder that keeps either width.
class IString : public FUnknown
{
public:
    static const FUID& iid();

    // Take copies of the terminated text.
    virtual void setText8(const char* text) = 0;
    virtual void setText16(const char16_t* text) = 0;
    // The text in the asked width, never null; asking for the other width converts the stored text
    // (system code page). Valid until the next change of the object.
    virtual const char* getText8() = 0;
    virtual const char16_t* getText16() = 0;
    // Adopts a terminated buffer allocated with malloc; it belongs to the object afterwards.
    virtual void takeBuffer(void* buffer, bool wide) = 0;
    virtual bool isWide() const = 0;
};

// The reference-counted carrier of a String behind both interfaces. The count is thread-safe; the
// text is not synchronised (one writer at a time, no reads overlapping a conversion).
class StringObject : public FObject, public String, public IStringResult, public IString
{
public:
    VORN_DECLARE_TYPE(StringObject, FObject)

    StringObject() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    void setText(const char* text) override { assign8(text); }
    void setText8(const char* text) override { assign8(text); }
    void setText16(const char16_t* text) override { assign16(text); }
    const char* getText8() override { return text8(); }
    const char16_t* getText16() override { return text16(); }
    void takeBuffer(void* buffer, bool wide) override { take(buffer, wide); }
    bool isWide() const override { return ConstString::isWide(); }

protected:
    ~StringObject() override = default;
};

} // namespace vorn
