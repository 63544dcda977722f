// FAttributes, the attribute set: an ordered list of named, typed values that objects store
// themselves into; FAttrBuffer, a binary value that points at the caller's bytes.
#pragma once

#include "base/fobject.h"
#include "collect/fattributevalue.h"

#include <cstdint>

namespace vorn {

class CmArray;
class ConstString;
class String;

// A block of the caller's bytes, never copied or freed: the caller keeps it alive.
class FAttrBuffer : public CmObject
{
public:
    VORN_DECLARE_TYPE(FAttrBuffer, CmObject)

    FAttrBuffer(const void* data, int32_t size) : data_(data), size_(size) {}
    FAttrBuffer(const FAttrBuffer& other) = default;

    // Another buffer over the same bytes.
    CmObject* clone() const override { return new FAttrBuffer(*this); }

    const void* getData() const { return data_; }
    int32_t getSize() const { return size_; }

protected:
    ~FAttrBuffer() override = default;

private:
    const void* data_;
    int32_t size_;
};

// Attributes in insertion order, each an FStringIDAttribute. Names are compared as whole texts,
// case-sensitively; the first attribute of a name is the one every lookup sees. The array is
// reference counted and may be shared by two sets (store, restore). No lock: a set, and every
// set sharing its array, is used by one thread at a time.
class FAttributes : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FAttributes, CmObject)

    // Creation flags of the setters: kCreateTransient, kCreateNotCopied (left out of clone),
    // kCreateAppend (append without looking for an attribute of the name), kCreateByReference.
    using enum FAttributeValue::CreationFlag;

    FAttributes() = default;
    FAttributes(const FAttributes&) = delete;
    FAttributes& operator=(const FAttributes&) = delete;

    // A new set with clones of the attributes not marked kNotCopied, in order.
    CmObject* clone() const override;
    // The target shares this set's array from now on (made here when this set has none).
    bool store(FAttributes& target) const override;
    // This set shares the source's array from now on (made in the source when it has none).
    bool restore(const FAttributes& source) override;

    // Removes (and releases) every attribute; answers true.
    bool removeAll();

    // The first attribute of the name, or null; no reference added.
    FStringIDAttribute* find(const ConstString& name) const;
    // The attributes in order, for the formats; no references added.
    int32_t countAttributes() const;
    FStringIDAttribute* attributeAt(int32_t index) const;

    // Names are compared as whole texts in either width; 8-bit literals convert implicitly.

    // Setters: the first attribute of the name gets the value in place (keeping its position
    // and flags), else a new attribute with the creation flags is appended. Answer true unless
    // said otherwise or the set cannot grow.
    bool setInt(const ConstString& name, int64_t value, int32_t creationFlags = 0);
    bool setFloat(const ConstString& name, double value, int32_t creationFlags = 0);
    // A null text removes the attribute and answers false. With copy the set keeps its own copy,
    // else it points at the caller's text, which must outlive the set.
    bool setString8(const ConstString& name, const char* text, bool copy, int32_t creationFlags = 0);
    bool setString16(const ConstString& name, const char16_t* text, bool copy, int32_t creationFlags = 0);
    // setString16 or setString8 by the string's width, with its stored buffer: an empty string
    // without buffer removes the attribute (false).
    bool setString(const ConstString& name, const ConstString& text, bool copy, int32_t creationFlags = 0);
    // A null object removes the attribute. With own the set takes over the caller's reference,
    // else it keeps a plain pointer that the caller keeps alive.
    bool setObject(const ConstString& name, CmObject* object, bool own, int32_t creationFlags = 0);
    // As setObject, but a null object changes nothing.
    bool setOptionalObject(const ConstString& name, CmObject* object, bool own, int32_t creationFlags = 0);
    // With copy a CmBuffer of the bytes, else an FAttrBuffer over the caller's bytes; false for a
    // negative size or null data with a size above 0.
    bool setBinary(const ConstString& name, const void* data, int32_t size, bool copy, int32_t creationFlags = 0);
    bool hasAttribute(const ConstString& name) const;
    // Removes the first attribute of the name; false when there is none.
    bool removeAttribute(const ConstString& name);

    // Readers. They answer false (null, 0) for an absent name or a value of another kind and
    // leave the out value unchanged then. Reading a text in the other width converts the stored
    // text in place; nothing else changes the set.

    // Integers; doubles truncated toward zero (NaN refused, others clamped to the range);
    // texts: the first decimal number in them.
    bool getInt64(const ConstString& name, int64_t& value) const;
    // getInt64, keeping the low bits.
    bool getInt8(const ConstString& name, int8_t& value) const;
    bool getUInt8(const ConstString& name, uint8_t& value) const;
    bool getInt16(const ConstString& name, int16_t& value) const;
    bool getUInt16(const ConstString& name, uint16_t& value) const;
    bool getInt32(const ConstString& name, int32_t& value) const;
    bool getUInt32(const ConstString& name, uint32_t& value) const;
    // True above 0.
    bool getBool(const ConstString& name, bool& value) const;
    int64_t getIntValue(const ConstString& name) const;
    // Doubles; integers converted; texts: the first number in them (a decimal comma accepted).
    bool getDouble(const ConstString& name, double& value) const;
    bool getFloat(const ConstString& name, float& value) const;
    double getDoubleValue(const ConstString& name) const;
    // A text value replaces the string's text, in the value's width.
    bool getString(const ConstString& name, String& text) const;
    const char* getString8(const ConstString& name) const;
    const char16_t* getString16(const ConstString& name) const;
    // The object of an object or interface value that passes the class test (any class for
    // null), with one reference for the caller; else null.
    CmObject* getObject(const ConstString& name, const char* className = nullptr) const;
    // The sub-set held under the name, without an added reference; else null.
    FAttributes* getAttributes(const ConstString& name) const;
    // The bytes and byte count of a CmBuffer, FMemoryStream or FAttrBuffer value; null and 0
    // for any other value.
    const void* getBinaryData(const ConstString& name) const;
    uint32_t getBinarySize(const ConstString& name) const;
    // Copies size bytes when the binary value holds at least that many; else false and the
    // buffer untouched.
    bool getBinary(const ConstString& name, void* buffer, uint32_t size) const;

    // Per-value forms of the readers, for walks over the attributes (names may repeat there).
    // The object of an object value or the CmObject behind an interface value, else null; no
    // reference added.
    static CmObject* objectOf(const FAttributeValue& value);
    // The bytes and byte count of a binary value (null value: false).
    static bool binaryOf(const FAttributeValue* value, const void*& data, uint32_t& size);

protected:
    // Releases this set's reference to the array.
    ~FAttributes() override;

private:
    // The attribute that gets a new payload: the first of the name unless the flags ask to
    // append, else a new one (null when the set cannot grow).
    FStringIDAttribute* attributeForSet(const ConstString& name, int32_t creationFlags);
    // Makes the array when there is none; null when it cannot be made.
    CmArray* ensureArray() const;
    // Appends clones of the source's copyable attributes.
    void copyList(const FAttributes& source);

    mutable CmArray* array_ = nullptr;
};

} // namespace vorn
