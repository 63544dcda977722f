// FAttributeValue, the typed value with ownership flags that attribute sets, keyed lists and
// messages are made of; FStringIDAttribute and FIntIDAttribute, its forms keyed by a name or by a
// 32-bit identifier; ICloneable, the interface through which owned interfaces are copied.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <new>

namespace vorn {

class CmString;

// The copy interface of foreign objects held as interfaces.
class ICloneable : public FUnknown
{
public:
    static const FUID& iid();

    // A new copy with one reference for the caller, or null.
    virtual FUnknown* clone() = 0;
};

// One value: an integer, a double, a text, an object, an interface or a plain pointer, with the
// flags that say what it is and what it holds. Not synchronised: one thread at a time.
class FAttributeValue : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FAttributeValue, CmObject)

    enum Flag : uint16_t
    {
        kInteger = 0x0001,
        kObject = 0x0002,
        kFloat = 0x0004,
        kString = 0x0008,
        // Object or interface: the value holds a reference of its own. Text: the payload is the
        // caller's text, neither copied nor freed.
        kRetained = 0x0010,
        kPointed = 0x0010,
        // Object or interface: the value took over the caller's reference; copies hold clones.
        kOwned = 0x0020,
        kTransient = 0x0040,    // left out when keyed lists are stored
        kNotCopied = 0x0080,    // left out of attribute-set copies
        kInterface = 0x0100,
        kPointer = 0x0200,      // never released, never stored
        kWide = 0x0400,         // a pointed text is 16-bit
        kByReference = 0x0800,  // objects go to archives with the archive's second mode

        kKindMask = 0x030F,
        kAttributeMask = 0x08C0, // kept by every setter
    };

    // Creation flags of the keyed containers: 1 transient, 2 not copied, 4 append without
    // looking for an attribute of the same key (not kept), 8 archived by reference.
    enum CreationFlag : int32_t
    {
        kCreateTransient = 1,
        kCreateNotCopied = 2,
        kCreateAppend = 4,
        kCreateByReference = 8,
    };

    // The attribute flags that the creation flags ask for.
    static uint16_t flagsFromCreationFlags(int32_t creationFlags);

    FAttributeValue() = default;
    // Owned objects are cloned, owned interfaces copied through ICloneable (else retained),
    // owned texts copied; retained objects and interfaces get a reference of their own.
    FAttributeValue(const FAttributeValue& other);
    FAttributeValue& operator=(const FAttributeValue&) = delete;

    CmObject* clone() const override { return new FAttributeValue(*this); }

    uint16_t getFlags() const { return flags_; }
    // One of kInteger, kObject, kFloat, kString, kInterface, kPointer, or 0 for an empty value.
    uint16_t getKind() const { return flags_ & kKindMask; }
    bool isArchivedByReference() const { return (flags_ & kByReference) != 0; }

    // Releases what the value holds and nulls the payload; the flags stay.
    void clear();

    // flags: kRetained (a reference is added) or kOwned (the caller's reference is taken over),
    // else a plain pointer. Setting the object the value already holds changes nothing.
    void setObject(CmObject* object, uint16_t flags);
    void setInterface(FUnknown* object, uint16_t flags);
    // Hands the object of an object value to the caller with whatever reference the value held;
    // the payload becomes null. Null for other kinds.
    CmObject* takeObject();
    // The object of an object value, without an added reference; else null.
    CmObject* getObject() const { return getKind() == kObject ? payload_.object : nullptr; }
    // The interface of an interface value, without an added reference; else null.
    FUnknown* getInterface() const { return getKind() == kInterface ? payload_.unknown : nullptr; }

    void setInt(int64_t value);
    void setFloat(double value);
    void setPointer(void* pointer);
    // The payload of a plain-pointer value, else null.
    void* getPointer() const { return getKind() == kPointer ? payload_.pointer : nullptr; }

    // With point the value keeps the caller's text, which must outlive it; else a copy.
    void setString(const char* text, bool point);
    void setString16(const char16_t* text, bool point);
    // A value that points at the caller's text takes a copy of it; false when the copy cannot
    // be had (the value then still points at the caller's text).
    bool makeOwnedCopy();
    bool isWideString() const;
    // The text in 8 (16) bits, converting an owned text in place and copying a pointed text
    // of the other width first; also the text of a CmString held as an object. Null for other
    // kinds. The pointer stays valid until the value changes.
    const char* getString8();
    const char16_t* getString16();
    // A view of a text value in its stored width, without converting; empty for other kinds.
    ConstString getText() const;

    // An integer value, else a text read as a decimal integer, else 0.
    int64_t getInt();
    // A double value, else a text read as a number (a decimal comma accepted), else 0.
    double getFloat() const;

    // The flags, then the payload: objects and owned texts as archive object records,
    // interfaces through a CmDelegatingUnknown, integers and doubles as 64 bits. Pointed texts,
    // plain pointers and empty values are refused (nothing written). True when the archive
    // reports no error afterwards.
    bool writeBinary(CmStreamContext& archive) const override;
    // Reads what writeBinary wrote; unknown kinds and unreadable flags set archive error -97.
    // An object or interface read is always held with a reference of its own. On failure the
    // value is left empty.
    bool readBinary(CmStreamContext& archive) override;

    // The archive error of a value whose flags name no readable kind.
    static constexpr int32_t kUnreadableValue = -97;

protected:
    ~FAttributeValue() override;

    // Replaces the attribute flags (kAttributeMask) and keeps the rest.
    void setAttributeFlags(uint16_t flags)
    {
        flags_ = uint16_t((flags_ & ~kAttributeMask) | (flags & kAttributeMask));
    }

private:
    // The owned CmString of an owned text value, else null.
    CmString* ownedString() const;
    // The CmString of an owned text or of an object value that holds one, else null.
    CmString* anyString() const;
    // Points at or copies the text; wide tells its width.
    void assignText(const void* text, bool wide, bool point);
    void setReference(FUnknown* object, uint16_t kind, uint16_t flags);
    // Setting the object the value holds again: only the way it is held changes, with the
    // references that change asks for.
    void rehold(FUnknown* object, uint16_t flags);

    union
    {
        int64_t integer;
        double real;
        CmObject* object;
        FUnknown* unknown;
        CmString* string;
        const char* text8;
        const char16_t* text16;
        void* pointer;
    } payload_ = {0};
    uint16_t flags_ = 0;
};

// A value keyed by a name: equal to and ordered with other attributes by the whole name,
// case-sensitively.
class FStringIDAttribute : public FAttributeValue
{
public:
    VORN_DECLARE_CMCLASS(FStringIDAttribute, FAttributeValue)

    // An empty value; creationFlags as for flagsFromCreationFlags.
    explicit FStringIDAttribute(const ConstString& name = ConstString(), int32_t creationFlags = 0);
    FStringIDAttribute(const FStringIDAttribute& other) = default;
    // The same in one allocation with its name, which the sets make by the hundred thousand when
    // they load; throws std::bad_alloc as new does. One reference for the caller.
    static FStringIDAttribute* make(const ConstString& name, int32_t creationFlags);
    // Unsized, as a made one is larger than its class: the global operators, for new and make alike.
    static void* operator new(size_t bytes) { return ::operator new(bytes); }
    static void* operator new(size_t bytes, const std::nothrow_t& tag) noexcept { return ::operator new(bytes, tag); }
    static void operator delete(void* block) { ::operator delete(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

    CmObject* clone() const override { return new FStringIDAttribute(*this); }
    // Other attributes compare by name; any other object by identity.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;

    // The name in the archived-string form, then the value.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    const FString& getName() const { return name_; }
    // True when the name is the text, compared as a whole and case-sensitively.
    bool hasName(const ConstString& name) const { return name_.compare(name) == 0; }

protected:
    ~FStringIDAttribute() override = default;

private:
    FString name_;
};

// A value keyed by an unsigned 32-bit identifier, ordered by the unsigned value.
class FIntIDAttribute : public FAttributeValue
{
public:
    VORN_DECLARE_CMCLASS(FIntIDAttribute, FAttributeValue)

    explicit FIntIDAttribute(uint32_t id = 0, int32_t creationFlags = 0);
    FIntIDAttribute(const FIntIDAttribute& other) = default;

    CmObject* clone() const override { return new FIntIDAttribute(*this); }
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;

    // The identifier as 32 bits, then the value.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    uint32_t getID() const { return id_; }

protected:
    ~FIntIDAttribute() override = default;

private:
    uint32_t id_;
};

} // namespace vorn
