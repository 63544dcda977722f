// FAttributes, the attribute set: an ordered list of named, typed values that objects store
// themselves into; FAttrBuffer, a binary value that points at the caller's bytes.
#pragma once

#include "base/fobject.h"
#include "base/iattributes.h"
#include "collect/fattributevalue.h"

#include <cstdint>
#include <string>

namespace vorn {

class CmArray;
class ConstString;
class FAttributeList;
class FStream;
class FVariant;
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

    // The attribute interface first, then the identifiers of FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The attribute interface; it shares the set's reference count.
    IAttributes* getIAttributes() { return &face_; }

    // A new set with clones of the attributes not marked kNotCopied, in order. A sub-set held
    // under several names is copied once and its copy held under the same names; a sub-set that
    // holds a set it sits in is copied with an empty set in place of that set, so that the copy
    // ends.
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
    // The text as UTF-8, for names the system gives in UTF-8 (its devices and ports) that are
    // stored as 8-bit texts: an 8-bit text gives its bytes, a 16-bit one (what an attribute
    // document gives back for an 8-bit text beyond ASCII) its UTF-8 form. False, out unchanged,
    // when there is no text or it cannot be converted.
    bool getStringUtf8(const ConstString& name, std::string& out) const;
    // The object of an object or interface value that passes the class test (any class for
    // null), with one reference for the caller; else null. A stored copy (FXmlObject) answers
    // its live object, re-created on first use.
    CmObject* getObject(const ConstString& name, const char* className = nullptr) const;
    // The sub-set held under the name, without an added reference; else null.
    FAttributes* getAttributes(const ConstString& name) const;
    // The bytes and byte count of a CmBuffer, FMemoryStream or FAttrBuffer value; null and 0
    // for any other value and for a memory stream of more bytes than the 32-bit count holds.
    const void* getBinaryData(const ConstString& name) const;
    uint32_t getBinarySize(const ConstString& name) const;
    // Copies size bytes when the binary value holds at least that many; else false and the
    // buffer untouched.
    bool getBinary(const ConstString& name, void* buffer, uint32_t size) const;

    // Per-value forms of the readers, for walks over the attributes (names may repeat there).
    // The object of an object value or the CmObject behind an interface value, else null; no
    // reference added.
    static CmObject* objectOf(const FAttributeValue& value);
    // The live object of a stored copy (FXmlObject, re-created on first use; null when it cannot
    // be), else the object itself; no reference added.
    static CmObject* liveObjectOf(CmObject* object);
    // The bytes and byte count of a binary value; false for a null value, one of another kind and
    // a memory stream of more bytes than the count holds (data and size then untouched).
    static bool binaryOf(const FAttributeValue* value, const void*& data, uint32_t& size);

    // Lists. Appending to a name whose value is of another kind replaces that value by a new,
    // empty list of the right kind. Each list has one read position, shared by all readers: the
    // getNext operations hand out the entry at it and move on; at the end they answer false
    // (null) and the position goes back to 0.
    bool addInt(const ConstString& name, int64_t value);
    bool addFloat(const ConstString& name, double value);
    // The text converted from the system code page; false for null or when the list of the name
    // points at its callers' texts.
    bool addString8(const ConstString& name, const char* text);
    // With copy the list keeps a copy, else the caller's pointer (which must outlive the set);
    // false for null or when the list of the name was made with the other copy rule.
    bool addString16(const ConstString& name, const char16_t* text, bool copy);
    // With owning the list takes over the caller's reference, else keeps a plain pointer; false
    // when the list of the name was made with the other rule.
    bool addObject(const ConstString& name, CmObject* object, bool owning);
    // Takes over the caller's reference to the sub-set (false for null).
    bool addSubAttributes(const ConstString& name, FAttributes* set);
    bool getNextInt64(const ConstString& name, int64_t& value);
    bool getNextInt32(const ConstString& name, int32_t& value);
    bool getNextInt16(const ConstString& name, int16_t& value);
    bool getNextDouble(const ConstString& name, double& value);
    bool getNextString(const ConstString& name, String& text);
    // The next object (a stored copy answers its live object) with one reference for the
    // caller; null at the end, or when it fails the class test (the position still moves on).
    CmObject* getNextObject(const ConstString& name, const char* className = nullptr);
    // The next sub-set with one reference for the caller; null at the end.
    FAttributes* getNextSubAttributes(const ConstString& name);
    // 0 when absent or not a list.
    int32_t getListCount(const ConstString& name) const;
    // False when the value is not a list.
    bool resetList(const ConstString& name);
    // Every list of the set and of its sub-sets back to 0 (entries of object lists excepted); a
    // sub-set held under several names, or holding itself, is walked once.
    void resetReadPositions();

    // Stored objects. The object stores itself into a new sub-set kept under the name (replacing
    // any value of the name); false when it cannot store itself.
    bool storeObject(const ConstString& name, const CmObject& object);
    // The object's restore from the sub-set of the name; false when there is none.
    bool restoreObject(const ConstString& name, CmObject& object) const;
    // Appends the object's stored sub-set to the list of the name, detached when asked.
    bool addStoredObject(const ConstString& name, const CmObject& object, bool detach);
    // Restores the object from the next sub-set of the list; false at the end.
    bool restoreNextObject(const ConstString& name, CmObject& object);
    // The stored set of the stored copy held under the name, else null; no reference added.
    FAttributes* getStoredAttributes(const ConstString& name) const;
    // The stored set of the first stored copy of the object list (of the class, when given);
    // the list's position stays behind it. Null, position 0, when none matches.
    FAttributes* findStoredObject(const ConstString& listName, const char* className);
    // Turns live content into stored copies in place: pointed texts and bytes become copies,
    // objects become FXmlInstances, one per object, further uses FXmlReferences (a use inside the
    // object's own copy names that copy without holding it, as the readers make it). False when an
    // object cannot store itself or texts or bytes cannot be copied: what could not be detached
    // is dropped from the set, so that nothing in it points at the caller's memory.
    bool detachObjects();

    // Path searches over the tree, depth-first in attribute order; the path is names separated by
    // '|' (only the first separator counts). No reference added to the answer.
    FAttributes* findSubAttributes(const char* path);
    // A text answered points at the set's text.
    bool findValue(const char* path, FVariant& value);

    // The binary attribute format inside an object archive.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    // Attribute document files inside the user settings folder (read: also the program folder),
    // the XML type's extension added when missing. Saving keeps the previous file until the new
    // one is complete: a failed save leaves the previous file as it was. With the ask flag an
    // existing file is replaced only when the installed replace question (setReplaceQuestion)
    // answers yes; without one it is kept and the save refused.
    static bool saveObjectAsXml(const ConstString& fileName, const char* rootName, const CmObject& object, bool ask);
    static bool saveToXmlFile(const ConstString& fileName, const char* rootName, FAttributes& set, bool ask);
    static bool loadFromXmlFile(const ConstString& fileName, const char* rootName, FAttributes& set);
    static bool loadObjectFromXml(const ConstString& fileName, const char* rootName, CmObject& object);
    // Reads the stream as an attribute document and lets the object restore itself from it.
    static bool loadObjectFromStream(FStream& stream, const char* rootName, CmObject& object);

    // Keyed lists as one sub-set under the section name (null: "Additional Attributes").
    // Storing refers to the list's texts and objects: write the set out while the list lives.
    bool storeAttributeList(const FAttributeList& list, const char* section);
    bool restoreAttributeList(FAttributeList& list, const char* section, bool keepExisting) const;
    bool storeIntKeyedList(FAttributeList& list, const char* section);
    bool restoreIntKeyedList(FAttributeList& list, const char* section, bool keepExisting) const;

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

    // The list value of the name when it is of the kind, else null.
    CmObject* listOf(const ConstString& name, const char* kind) const;

    class Face final : public IAttributes
    {
    public:
        explicit Face(FAttributes& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        tresult set(const char* key, FVariant& value) override;
        tresult append(const char* key, FVariant& value) override;
        tresult setBinary(const char* key, const void* data, int32_t size, bool copy) override;
        tresult get(const char* key, FVariant& value) override;
        tresult takeNext(const char* key, FVariant& value) override;
        int32_t countItems(const char* key) override;
        tresult rewindList(const char* key) override;
        tresult rewindAllLists() override;
        tresult copyBinary(const char* key, void* buffer, int32_t size) override;
        int32_t getBinarySize(const char* key) override;

    private:
        FAttributes& owner_;
    };

    mutable CmArray* array_ = nullptr;
    Face face_{*this};
};

// The text of a value as FAttributes::getStringUtf8 reads it: an 8-bit text's bytes, a 16-bit
// text's UTF-8 form. False, out unchanged, for a value that is no text or cannot be converted.
bool utf8TextOf(FAttributeValue& value, std::string& out);

} // namespace vorn
