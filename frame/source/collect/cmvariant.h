// CmVariant, the catalogued tagged value (integer, double, 8-bit or 16-bit text, or object),
// and the ordering of two FVariant values.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fuid.h"

#include <cstdint>

namespace vorn {

class UValue;

// The face of an object that travels between computers as another object it embeds (the shared
// objects of the network layer answer with their reference).
class IEmbeddedReference : public FUnknown
{
public:
    static const FUID& iid();

    // The embedded object, without an added reference; it lives as long as the object.
    virtual CmObject* getEmbeddedReference() = 0;

protected:
    ~IEmbeddedReference() override = default;
};

// One value of one kind, with a flag that the variant owns its text buffer or one reference to
// its object. Owned texts are C-heap copies (std::malloc), freed with std::free; a caller who
// hands a text over with setOwner(true) must allocate it that way. A text or object that is
// not owned is only referred to and must outlive the variant. Not synchronised.
//
// A variant is also a plain value: it may live on the stack or inside another object, where
// its reference count is never released (its destructor is public for that).
class CmVariant : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmVariant, CmObject)

    // The type word: one kind, plus kOwner on objects and texts the variant owns.
    enum Type : uint16_t
    {
        kEmpty = 0,
        kInteger = 1,
        kObject = 2,
        kDouble = 4,
        kString8 = 8,
        kString16 = 16,
        kOwner = 0x20,
    };
    // The type word without the owned flag.
    static constexpr uint16_t kKindMask = 0xFFDF;

    CmVariant() = default;
    CmVariant(int32_t value) : type_(kInteger) { value_.i = value; }
    CmVariant(int64_t value) : type_(kInteger) { value_.i = value; }
    CmVariant(float value) : type_(kDouble) { value_.d = value; }
    CmVariant(double value) : type_(kDouble) { value_.d = value; }
    // Refers to the text without copying it.
    CmVariant(const char* text) : type_(kString8) { value_.s8 = const_cast<char*>(text); }
    CmVariant(const char16_t* text) : type_(kString16) { value_.s16 = const_cast<char16_t*>(text); }
    // Refers to the string's own buffer (possibly null), 16-bit or 8-bit by its width; the
    // string must not change while the variant refers to it.
    CmVariant(const ConstString& text);
    // Refers to the object without taking a reference.
    CmVariant(CmObject* object) : type_(kObject) { value_.object = object; }
    // As setObject.
    CmVariant(FUnknown* object) { setObject(object); }
    // As fromFVariant.
    explicit CmVariant(const FVariant& variant) { fromFVariant(variant); }
    // A deep copy, as assign.
    CmVariant(const CmVariant& other);
    // Takes the other's value and ownership; the other is left empty.
    CmVariant(CmVariant&& other) noexcept;
    CmVariant& operator=(const CmVariant& other);
    CmVariant& operator=(CmVariant&& other) noexcept;
    // Performs clear.
    ~CmVariant() override;

    // Frees an owned text or releases an owned object; the variant becomes empty.
    void clear();
    // Sets or clears the owned flag without touching the value.
    void setOwner(bool owner);
    // With copy (and a text) an owned copy, else the pointer itself; a copy that cannot be
    // allocated leaves the kind with a null text.
    void setString8(const char* text, bool copy);
    void setString16(const char16_t* text, bool copy);
    // A CmObject is referred to without a reference; any other object is wrapped in a new
    // CmDelegatingUnknown that retains it and that the variant owns. Null gives a null object.
    void setObject(FUnknown* object);
    // Turns a text that is not owned into an owned copy; any other variant is left alone.
    void makeOwnCopy();
    // A deep copy: texts are copied and objects cloned, both owned by this variant.
    void assign(const CmVariant& other);

    uint16_t getType() const { return type_; }
    uint16_t getKind() const { return type_ & kKindMask; }
    bool isOwner() const { return (type_ & kOwner) != 0; }
    // The raw value of that kind, or 0 / null for another kind; no reference is added.
    int64_t getInt() const { return getKind() == kInteger ? value_.i : 0; }
    double getDouble() const { return getKind() == kDouble ? value_.d : 0.0; }
    const char* getString8() const { return getKind() == kString8 ? value_.s8 : nullptr; }
    const char16_t* getString16() const { return getKind() == kString16 ? value_.s16 : nullptr; }
    // The held object when it is of the class or derives from it (any class for null); no
    // reference is added.
    CmObject* getObject(const char* className = nullptr) const;
    // The object when it is a CmVariant, else null.
    static CmVariant* cast(CmObject* object);

    // Numbers never fail: what cannot be read gives 0. A double is truncated toward zero and
    // clamped to the 64-bit range (NaN gives 0). An 8-bit text must start (after blanks) with
    // the number; a 16-bit text is searched for its first number, a decimal comma accepted.
    int64_t toInt64() const;
    double toDouble() const;
    // Replaces out with the text form; false (out unchanged) for the empty variant, a null
    // object and objects other than CmString and CmTime.
    bool toString(String& out) const;

    // The empty variant equals only the empty variant. Texts of either width compare as texts
    // (case-sensitively; a null text is the empty text), other mixed kinds by toDouble (NaN is
    // never equal), equal kinds by their values: objects through isEqual, and two null
    // objects are not equal.
    bool equals(const CmVariant& other) const;
    // -1, 0 or 1: texts by their characters (8-bit ones as unsigned bytes), objects by their
    // compare, everything else by toDouble (NaN on either side gives -1). Integers beyond 2^53
    // that differ only in low bits compare as 0 here although equals tells them apart.
    int32_t compareTo(const CmVariant& other) const;

    // Against another CmVariant, equals and compareTo; else the identity of CmObject.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;

    // Exchange with FVariant. fromFVariant copies texts; an object the FVariant owned is
    // owned (one reference of the variant's own) here too.
    void fromFVariant(const FVariant& variant);
    // Texts point at this variant's buffers (not copied); an object carries a reference of
    // the FVariant's own.
    FVariant toFVariant() const;
    // Writes into out; the owned flag out has on entry asks for copies (texts from new[]) and
    // a reference of its own. A null object leaves out unchanged.
    void copyToFVariant(FVariant& out) const;

    // Writes the variant into a user-interface value (GUI thread): an integer through the value's
    // setInt, clamped to the 32-bit range; a double through setFloat of a UFloatValue, else
    // through setInt truncated toward zero; every other kind as text (toString, a null text or
    // a kind without text giving the empty text) through the value's text input, which reports
    // a user edit. Nothing for a null value. The GUI's values define it.
    void applyTo(UValue* value) const;

    // What a reply to a remote call carries as its return value, with one reference for the
    // caller: for a held object of the class "Object" (or derived) that answers
    // IEmbeddedReference, its embedded reference, which is valid only while that object
    // lives; otherwise this variant.
    CmObject* toReturnValue();

    // The attribute form: "type", then "lValue", "fValue", "str" or "obj" by the kind. Texts
    // and objects are stored without copying or a reference, so this variant must outlive the
    // attribute set and stay unchanged while the set is in use.
    bool store(FAttributes& attributes) const override;
    // Reads the form back; texts become owned copies and an object an owned reference. False,
    // with an empty variant, when "type" is missing or names no kind.
    bool restore(const FAttributes& attributes) override;
    // A new variant made by assign.
    CmObject* clone() const override { return new CmVariant(*this); }

    // The operations of the expression evaluator; each answers a new value. The arithmetic
    // ones combine the toDouble values (a divisor of 0.0 gives 0.0); the rest answer the
    // integer 1 or 0.
    static CmVariant add(const CmVariant& left, const CmVariant& right);
    static CmVariant subtract(const CmVariant& left, const CmVariant& right);
    static CmVariant multiply(const CmVariant& left, const CmVariant& right);
    static CmVariant divide(const CmVariant& left, const CmVariant& right);
    static CmVariant greater(const CmVariant& left, const CmVariant& right);
    static CmVariant less(const CmVariant& left, const CmVariant& right);
    static CmVariant logicalAnd(const CmVariant& left, const CmVariant& right);
    static CmVariant logicalOr(const CmVariant& left, const CmVariant& right);

private:
    uint16_t type_ = kEmpty;
    union
    {
        int64_t i;
        double d;
        char* s8;
        char16_t* s16;
        CmObject* object;
    } value_ = {0};
};

// The order of two FVariant values: by type first (the owned flag left out), then by value;
// null texts sort after all other texts and a null object before all other objects. Answers a
// negative number, 0 or a positive number.
int32_t compareFVariants(const FVariant& a, const FVariant& b);

} // namespace vorn
