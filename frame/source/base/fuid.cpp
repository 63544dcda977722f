// FUID and FVariant.
#include "base/fuid.h"

#include "base/fobject.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {

FUID::FUID() { std::memset(bytes_, 0, sizeof(bytes_)); }

FUID::FUID(const uint8_t* bytes)
{
    if (bytes)
        std::memcpy(bytes_, bytes, sizeof(bytes_));
    else
        std::memset(bytes_, 0, sizeof(bytes_));
}

FUID::FUID(const FUID& other) { std::memcpy(bytes_, other.bytes_, sizeof(bytes_)); }

FUID& FUID::operator=(const FUID& other)
{
    std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
    return *this;
}

FUID& FUID::operator=(const uint8_t* bytes)
{
    if (bytes)
        std::memcpy(bytes_, bytes, sizeof(bytes_));
    else
        std::memset(bytes_, 0, sizeof(bytes_));
    return *this;
}

FUID FUID::fromInts(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
    FUID uid;
    uint8_t* b = uid.bytes_;
    b[0] = uint8_t(l1);
    b[1] = uint8_t(l1 >> 8);
    b[2] = uint8_t(l1 >> 16);
    b[3] = uint8_t(l1 >> 24);
    b[4] = uint8_t(l2 >> 16);
    b[5] = uint8_t(l2 >> 24);
    b[6] = uint8_t(l2);
    b[7] = uint8_t(l2 >> 8);
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = uint8_t(l3 >> (24 - 8 * i));
        b[12 + i] = uint8_t(l4 >> (24 - 8 * i));
    }
    return uid;
}

namespace {

// The random device, for a kernel without getrandom or a sandbox that refuses it. Opened
// close-on-exec: a program another thread starts meanwhile does not inherit it.
bool readRandomDevice(uint8_t* bytes, size_t size)
{
    FILE* random = std::fopen("/dev/urandom", "rbe");
    if (!random)
        return false;
    const size_t got = std::fread(bytes, 1, size, random);
    std::fclose(random);
    return got == size;
}

} // namespace

bool FUID::generate()
{
    // From the kernel's generator directly: opening the random device needs a free descriptor,
    // which a program at its open-file limit does not have.
    uint8_t fresh[16];
    ssize_t got = -1;
    do
        got = ::getrandom(fresh, sizeof(fresh), 0);
    while (got < 0 && errno == EINTR);
    const bool filled = got >= 0 ? got == ssize_t(sizeof(fresh)) : readRandomDevice(fresh, sizeof(fresh));
    if (!filled)
        return false;
    // Version 4, variant 1: the version nibble lives in Data3's high byte (byte 7 in GUID order).
    fresh[7] = uint8_t((fresh[7] & 0x0F) | 0x40);
    fresh[8] = uint8_t((fresh[8] & 0x3F) | 0x80);
    std::memcpy(bytes_, fresh, sizeof(bytes_));
    return true;
}

bool FUID::isValid() const
{
    for (uint8_t b : bytes_)
        if (b != 0)
            return true;
    return false;
}

void FUID::assign(const FUID& other) { std::memcpy(bytes_, other.bytes_, sizeof(bytes_)); }

void FUID::toTUID(uint8_t* out) const
{
    if (out)
        std::memcpy(out, bytes_, sizeof(bytes_));
}

uint32_t FUID::getLong1() const
{
    return uint32_t(bytes_[0]) | uint32_t(bytes_[1]) << 8 | uint32_t(bytes_[2]) << 16 | uint32_t(bytes_[3]) << 24;
}

uint32_t FUID::getLong2() const
{
    const uint32_t data2 = uint32_t(bytes_[4]) | uint32_t(bytes_[5]) << 8;
    const uint32_t data3 = uint32_t(bytes_[6]) | uint32_t(bytes_[7]) << 8;
    return data2 << 16 | data3;
}

uint32_t FUID::getLong3() const
{
    return uint32_t(bytes_[8]) << 24 | uint32_t(bytes_[9]) << 16 | uint32_t(bytes_[10]) << 8 | uint32_t(bytes_[11]);
}

uint32_t FUID::getLong4() const
{
    return uint32_t(bytes_[12]) << 24 | uint32_t(bytes_[13]) << 16 | uint32_t(bytes_[14]) << 8 | uint32_t(bytes_[15]);
}

void FUID::toString(char* buffer) const
{
    if (!buffer)
        return;
    const uint32_t l2 = getLong2();
    std::snprintf(buffer, 17, "%08X%04X%04X", getLong1(), l2 >> 16, l2 & 0xFFFF);
    for (int i = 0; i < 8; ++i)
        std::snprintf(buffer + 16 + 2 * i, 3, "%02X", bytes_[8 + i]);
}

namespace {

// The value of the leading hexadecimal digits of a field (0 when there are none).
uint32_t readHexField(const char* text, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace

bool FUID::fromString(const char* text)
{
    if (!text || std::strlen(text) != 32)
        return false;
    const uint32_t data1 = readHexField(text, 8);
    const uint32_t data2 = readHexField(text + 8, 4);
    const uint32_t data3 = readHexField(text + 12, 4);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = uint8_t(readHexField(text + 16 + 2 * i, 2));
    bytes_[0] = uint8_t(data1);
    bytes_[1] = uint8_t(data1 >> 8);
    bytes_[2] = uint8_t(data1 >> 16);
    bytes_[3] = uint8_t(data1 >> 24);
    bytes_[4] = uint8_t(data2);
    bytes_[5] = uint8_t(data2 >> 8);
    bytes_[6] = uint8_t(data3);
    bytes_[7] = uint8_t(data3 >> 8);
    std::memcpy(bytes_ + 8, tail, 8);
    return true;
}

bool FUID::operator==(const FUID& other) const { return std::memcmp(bytes_, other.bytes_, 16) == 0; }

bool FUID::equals(const uint8_t* bytes) const { return bytes && std::memcmp(bytes_, bytes, 16) == 0; }

bool FUID::operator<(const FUID& other) const
{
    // Each half is compared as one unsigned 64-bit little-endian number.
    for (int half = 0; half < 2; ++half) {
        uint64_t a = 0, b = 0;
        for (int i = 7; i >= 0; --i) {
            a = a << 8 | bytes_[half * 8 + i];
            b = b << 8 | other.bytes_[half * 8 + i];
        }
        if (a != b)
            return a < b;
    }
    return false;
}

FVariant::FVariant(const FVariant& other) { copyFrom(other); }

FVariant& FVariant::operator=(const FVariant& other)
{
    if (this != &other) {
        empty();
        copyFrom(other);
    }
    return *this;
}

void FVariant::copyFrom(const FVariant& other)
{
    type_ = other.type_;
    value_ = other.value_;
    if ((type_ & kString8) && value_.s8) {
        const size_t length = std::strlen(value_.s8);
        char* copy = new char[length + 1];
        std::memcpy(copy, value_.s8, length + 1);
        value_.s8 = copy;
        type_ |= kOwner;
    } else if ((type_ & kString16) && value_.s16) {
        size_t length = 0;
        while (value_.s16[length])
            ++length;
        char16_t* copy = new char16_t[length + 1];
        std::memcpy(copy, value_.s16, (length + 1) * sizeof(char16_t));
        value_.s16 = copy;
        type_ |= kOwner;
    } else if ((type_ & kObject) && value_.object) {
        value_.object->addRef();
        type_ |= kOwner;
    }
}

void FVariant::empty()
{
    if (type_ & kOwner) {
        if (type_ & kString8)
            delete[] value_.s8;
        else if (type_ & kString16)
            delete[] value_.s16;
        else if ((type_ & kObject) && value_.object)
            value_.object->release();
    }
    type_ = kEmpty;
    value_.i = 0;
}

void FVariant::setInt(int64_t value)
{
    empty();
    type_ = kInteger;
    value_.i = value;
}

void FVariant::setFloat(double value)
{
    empty();
    type_ = kFloat;
    value_.d = value;
}

void FVariant::setString8(const char* text, bool owned)
{
    // The variant's own text stays owned: freeing it first would leave the pointer dangling.
    if (text && (type_ & kString8) && (type_ & kOwner) && text == value_.s8)
        return;
    empty();
    type_ = uint16_t(kString8 | (owned ? kOwner : 0));
    value_.s8 = text;
}

void FVariant::setString16(const char16_t* text, bool owned)
{
    if (text && (type_ & kString16) && (type_ & kOwner) && text == value_.s16)
        return;
    empty();
    type_ = uint16_t(kString16 | (owned ? kOwner : 0));
    value_.s16 = text;
}

void FVariant::setObject(FUnknown* object, bool owned)
{
    empty();
    type_ = uint16_t(kObject | (owned ? kOwner : 0));
    value_.object = object;
}

} // namespace vorn
