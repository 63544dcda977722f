// FAttributeList, the small keyed attribute list that tree nodes, views, devices and messages
// carry: values kept sorted by a name or by a 32-bit identifier.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class CmObject;
class CmOrderedArray;
class FAttributeValue;
class FIntIDAttribute;
class FUnknown;
class FStringIDAttribute;

// Keyed either by names (FStringIDAttribute, compared case-sensitively) or by identifiers
// (FIntIDAttribute): one list uses one form. The array is made on the first insertion. The
// setters take the creation flags of FAttributeValue (kCreateAppend adds without looking for an
// attribute of the key; otherwise the existing attribute gets the new payload). Not
// synchronised: the owner's thread.
class FAttributeList
{
public:
    // Object modes of setObject.
    enum ObjectMode : int32_t
    {
        kPlainPointer = 0,
        kTakeOver = 1,    // the attribute takes over the caller's reference
        kAddReference = 2, // the attribute adds a reference of its own
    };

    FAttributeList() = default;
    // Copies of the other's attributes (owned objects cloned).
    FAttributeList(const FAttributeList& other);
    FAttributeList& operator=(const FAttributeList& other);
    ~FAttributeList();

    // Null when absent; no reference added.
    FStringIDAttribute* find(const ConstString& name) const;
    FIntIDAttribute* findByID(uint32_t id) const;

    // Answer false only when the list cannot grow (or, for texts, for a null text, which removes
    // the attribute).
    bool setInt(const ConstString& name, int64_t value, int32_t flags = 0);
    bool setFloat(const ConstString& name, double value, int32_t flags = 0);
    bool setString8(const ConstString& name, const char* text, bool copy, int32_t flags = 0);
    bool setString16(const ConstString& name, const char16_t* text, bool copy, int32_t flags = 0);
    // A null object removes the attribute of the name (true).
    bool setObject(const ConstString& name, CmObject* object, int32_t mode, int32_t flags = 0);
    bool setIntByID(uint32_t id, int64_t value, int32_t flags = 0);
    bool setFloatByID(uint32_t id, double value, int32_t flags = 0);
    bool setString8ByID(uint32_t id, const char* text, bool copy, int32_t flags = 0);
    bool setString16ByID(uint32_t id, const char16_t* text, bool copy, int32_t flags = 0);
    bool setObjectByID(uint32_t id, CmObject* object, int32_t mode, int32_t flags = 0);
    // A foreign object held as an interface with a reference of the attribute's own; a null
    // interface removes the attribute (true).
    bool setInterfaceByID(uint32_t id, FUnknown* object, int32_t flags = 0);
    // False when absent.
    bool remove(const ConstString& name);
    bool removeByID(uint32_t id);

    // The attributes in key order; no reference added.
    int32_t count() const;
    FAttributeValue* at(int32_t index) const;
    bool isEmpty() const { return count() == 0; }

    // The holder of the array, for the list object that works on it.
    CmOrderedArray** holder() { return &array_; }

private:
    CmOrderedArray* ensureArray();
    // The attribute that gets a new payload; null when the list cannot grow.
    FAttributeValue* slotByName(const ConstString& name, int32_t flags);
    FAttributeValue* slotById(uint32_t id, int32_t flags);

    CmOrderedArray* array_ = nullptr;
};

} // namespace vorn
