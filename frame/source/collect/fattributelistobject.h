// IAttributeListObject, the interface through which components reach a name-keyed list of values,
// and FAttributeListObject, the stand-alone list object behind it.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class CmOrderedArray;
class FStringIDAttribute;

// Names are terminated 8-bit texts; boolean answers are true for success.
class IAttributeListObject : public FUnknown
{
public:
    // {E72A95FB-CBBC-460E-B8DE-DE5382F79F25}
    static const FUID& iid();
    // {DA76D0E4-50CA-4F1F-B5CF-917FC146583D}, answered with the same interface.
    static const FUID& secondIid();

    virtual bool setInt(const char* name, int64_t value) = 0;
    // False when absent; otherwise the value read as the next operation reads it.
    virtual bool getInt(const char* name, int64_t& value) = 0;
    // The integer, or a text read as a decimal number, else 0.
    virtual int64_t getInt(const char* name) = 0;
    virtual bool setFloat(const char* name, double value) = 0;
    // False when absent; otherwise the value read as the next operation reads it.
    virtual bool getFloat(const char* name, double& value) = 0;
    // The double, or a text read as a number, else 0.
    virtual double getFloat(const char* name) = 0;
    // Stores a copy; false for a null text.
    virtual bool setString(const char* name, const char16_t* text) = 0;
    // The text as 16-bit (converted in place), valid until the value changes; null when absent.
    virtual const char16_t* getString16(const char* name) = 0;
    virtual bool hasAttribute(const char* name) = 0;
    // False when absent.
    virtual bool removeAttribute(const char* name) = 0;
    virtual bool isEmpty() = 0;
    // Hands every integer, double and text, in list order, to the other list's setters.
    virtual void copyTo(IAttributeListObject* other) = 0;
    // A copy of the bytes; false for a null name or data or a size below 1.
    virtual bool setBinary(const char* name, const void* data, int32_t size) = 0;
    // The bytes of a binary value holding at least minimumSize bytes, else null.
    virtual const void* getBinaryData(const char* name, int32_t minimumSize) = 0;
    // The bytes and size of a binary value; false (outs unchanged) when there is none.
    virtual bool getBinary(const char* name, const void** data, int32_t* size) = 0;
    // A CmObject is kept as a plain pointer (the caller keeps it alive and keeps its reference).
    // Any other object is wrapped and held: the caller's reference passes to the list. Null
    // removes the attribute.
    virtual bool setObject(const char* name, FUnknown* object) = 0;
    // The object held under the name, without an added reference; null when none.
    virtual FUnknown* getObject(const char* name) = 0;
};

// Works on a list holder: the caller's (the list then is the caller's) or its own, which it frees
// with the list when destroyed. The list is kept sorted by name. Not synchronised.
class FAttributeListObject : public CmObject, public IAttributeListObject
{
public:
    // Null: the object makes and owns its holder.
    explicit FAttributeListObject(CmOrderedArray** holder = nullptr);
    FAttributeListObject(const FAttributeListObject&) = delete;
    FAttributeListObject& operator=(const FAttributeListObject&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool setInt(const char* name, int64_t value) override;
    bool getInt(const char* name, int64_t& value) override;
    int64_t getInt(const char* name) override;
    bool setFloat(const char* name, double value) override;
    bool getFloat(const char* name, double& value) override;
    double getFloat(const char* name) override;
    bool setString(const char* name, const char16_t* text) override;
    const char16_t* getString16(const char* name) override;
    bool hasAttribute(const char* name) override;
    bool removeAttribute(const char* name) override;
    bool isEmpty() override;
    void copyTo(IAttributeListObject* other) override;
    bool setBinary(const char* name, const void* data, int32_t size) override;
    const void* getBinaryData(const char* name, int32_t minimumSize) override;
    bool getBinary(const char* name, const void** data, int32_t* size) override;
    bool setObject(const char* name, FUnknown* object) override;
    FUnknown* getObject(const char* name) override;

protected:
    ~FAttributeListObject() override;

private:
    // The first attribute of the name (binary search by name), or null.
    FStringIDAttribute* find(const char* name) const;
    // The attribute of the name, added at its sorted place when missing; null for a null name or
    // when the list cannot grow.
    FStringIDAttribute* findOrAdd(const char* name);
    // The object of an object value, or the CmObject behind an interface value.
    static CmObject* objectOf(const FStringIDAttribute* attribute);

    CmOrderedArray** holder_;
    bool ownsHolder_;
};

} // namespace vorn
