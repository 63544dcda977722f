// FUID: the 16-byte identifier of interfaces and classes; FVariant: the small tagged value of interfaces.
#pragma once

#include <cstdint>

namespace vorn {

class FUnknown;

// 16 bytes in the in-memory byte order of a Windows GUID: Data1, Data2 and Data3
// little-endian, the last eight bytes as written.
using TUID = uint8_t[16];

class FUID
{
public:
    FUID();
    explicit FUID(const uint8_t* bytes); // null gives the zero identifier
    FUID(const FUID& other);
    FUID& operator=(const FUID& other);
    FUID& operator=(const uint8_t* bytes);
    virtual ~FUID() = default;

    static FUID fromInts(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4);

    // Fills the bytes with a new random (version 4) identifier; false leaves them unchanged.
    bool generate();
    bool isValid() const;
    void assign(const FUID& other);
    void toTUID(uint8_t* out) const;
    const uint8_t* data() const { return bytes_; }

    uint32_t getLong1() const;
    uint32_t getLong2() const;
    uint32_t getLong3() const;
    uint32_t getLong4() const;

    // Writes 32 upper-case hexadecimal digits and a terminator into a buffer of at least 33 chars.
    void toString(char* buffer) const;
    // Reads exactly 32 characters; only the length is checked, as the stored form requires.
    bool fromString(const char* text);

    bool operator==(const FUID& other) const;
    bool operator!=(const FUID& other) const { return !(*this == other); }
    bool operator<(const FUID& other) const;
    bool equals(const uint8_t* bytes) const;

private:
    uint8_t bytes_[16];
};

// A tagged value passed through interfaces: a number, a text or an object, with its ownership.
class FVariant
{
public:
    enum Type : uint16_t
    {
        kEmpty = 0,
        kInteger = 1,
        kFloat = 2,
        kString8 = 4,
        kObject = 8,
        kOwner = 0x10,
        kString16 = 0x20,
    };

    FVariant() = default;
    FVariant(const FVariant& other);
    FVariant& operator=(const FVariant& other);
    ~FVariant() { empty(); }

    // Frees an owned text or releases an owned object, then becomes empty.
    void empty();

    void setInt(int64_t value);
    void setFloat(double value);
    // With owned true the variant takes the text (allocated with new[]) and frees it.
    void setString8(const char* text, bool owned = false);
    void setString16(const char16_t* text, bool owned = false);
    // With owned true the variant takes over the caller's reference.
    void setObject(FUnknown* object, bool owned = false);

    uint16_t getType() const { return type_; }
    bool isOwned() const { return (type_ & kOwner) != 0; }
    int64_t getInt() const { return (type_ & kInteger) ? value_.i : 0; }
    double getFloat() const { return (type_ & kFloat) ? value_.d : 0.0; }
    const char* getString8() const { return (type_ & kString8) ? value_.s8 : nullptr; }
    const char16_t* getString16() const { return (type_ & kString16) ? value_.s16 : nullptr; }
    FUnknown* getObject() const { return (type_ & kObject) ? value_.object : nullptr; }

private:
    void copyFrom(const FVariant& other);

    uint16_t type_ = kEmpty;
    union
    {
        int64_t i;
        double d;
        const char* s8;
        const char16_t* s16;
        FUnknown* object;
    } value_ = {0};
};

} // namespace vorn
