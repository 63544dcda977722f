// The catalogued tagged value and the ordering of FVariant values.
#include "collect/cmvariant.h"

#include "base/classfactory.h"
#include "collect/cmdate.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"
#include "collect/cmtime.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <utility>

namespace vorn {

namespace {

FUnknown* createVariant() { return static_cast<CmObject*>(new CmVariant); }

template <class T>
size_t unitCount(const T* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// A C-heap copy of a terminated text, or null when it cannot be allocated.
template <class T>
T* heapCopy(const T* text)
{
    const size_t bytes = (unitCount(text) + 1) * sizeof(T);
    auto* copy = static_cast<T*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

// A new[] copy for an FVariant that owns its text, or null when it cannot be allocated.
template <class T>
T* arrayCopy(const T* text)
{
    const size_t n = unitCount(text) + 1;
    T* copy = new (std::nothrow) T[n];
    if (copy)
        std::memcpy(copy, text, n * sizeof(T));
    return copy;
}

int32_t signOf(int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int64_t truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return INT64_MAX;
    if (value < -kLimit)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// "%I64d" as sscanf reads it: blanks, an optional sign, digits; out-of-range values saturate.
bool readInt8Text(const char* text, int64_t& value)
{
    char* end = nullptr;
    const long long read = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    value = read;
    return true;
}

// "%lf" as sscanf reads it.
bool readDouble8Text(const char* text, double& value)
{
    char* end = nullptr;
    const double read = std::strtod(text, &end);
    if (end == text)
        return false;
    value = read;
    return true;
}

bool isTextKind(uint16_t kind) { return kind == CmVariant::kString8 || kind == CmVariant::kString16; }

bool isEmptyText8(const char* text) { return !text || text[0] == 0; }

} // namespace

MetaClass CmVariant::metaClass("CmVariant", createVariant, nullptr, &CmObject::metaClass);

const FUID& IEmbeddedReference::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xE9D41532, 0x7C4F4AFC, 0x94516974, 0x27246789));
    return id;
}

CmObject* CmVariant::toReturnValue()
{
    if (CmObject* object = getObject("Object")) {
        if (IPtr<IEmbeddedReference> face = vorn::queryInterface<IEmbeddedReference>(object)) {
            if (CmObject* reference = face->getEmbeddedReference()) {
                reference->addRef();
                return reference;
            }
        }
    }
    addRef();
    return this;
}

CmVariant::CmVariant(const ConstString& text)
{
    if (text.isWide()) {
        type_ = kString16;
        value_.s16 = static_cast<char16_t*>(const_cast<void*>(text.rawBuffer()));
    } else {
        type_ = kString8;
        value_.s8 = static_cast<char*>(const_cast<void*>(text.rawBuffer()));
    }
}

CmVariant::CmVariant(const CmVariant& other) : CmObject() { assign(other); }

CmVariant::CmVariant(CmVariant&& other) noexcept : CmObject(), type_(other.type_), value_(other.value_)
{
    other.type_ = kEmpty;
    other.value_.i = 0;
}

CmVariant& CmVariant::operator=(const CmVariant& other)
{
    assign(other);
    return *this;
}

CmVariant& CmVariant::operator=(CmVariant&& other) noexcept
{
    if (this != &other) {
        clear();
        type_ = other.type_;
        value_ = other.value_;
        other.type_ = kEmpty;
        other.value_.i = 0;
    }
    return *this;
}

CmVariant::~CmVariant() { clear(); }

void CmVariant::clear()
{
    if (type_ & kOwner) {
        switch (getKind()) {
        case kString8:
            std::free(value_.s8);
            break;
        case kString16:
            std::free(value_.s16);
            break;
        case kObject:
            if (value_.object)
                value_.object->release();
            break;
        default:
            break;
        }
        value_.i = 0;
    }
    type_ = kEmpty;
}

void CmVariant::setOwner(bool owner)
{
    type_ = owner ? uint16_t(type_ | kOwner) : uint16_t(type_ & kKindMask);
}

void CmVariant::setString8(const char* text, bool copy)
{
    // The variant's own text stays as it is: freeing it first would leave nothing to copy or
    // point at.
    if (text && text == getString8() && isOwner())
        return;
    clear();
    if (copy && text) {
        value_.s8 = heapCopy(text);
        type_ = value_.s8 ? uint16_t(kString8 | kOwner) : uint16_t(kString8);
        return;
    }
    value_.s8 = const_cast<char*>(text);
    type_ = kString8;
}

void CmVariant::setString16(const char16_t* text, bool copy)
{
    if (text && text == getString16() && isOwner())
        return;
    clear();
    if (copy && text) {
        value_.s16 = heapCopy(text);
        type_ = value_.s16 ? uint16_t(kString16 | kOwner) : uint16_t(kString16);
        return;
    }
    value_.s16 = const_cast<char16_t*>(text);
    type_ = kString16;
}

void CmVariant::setObject(FUnknown* object)
{
    // The variant's own object stays held: releasing it first could free it.
    if (object && getKind() == kObject && isOwner() && toCmObject(object) == value_.object)
        return;
    clear();
    type_ = kObject;
    if (!object)
        return;
    if (CmObject* catalogued = toCmObject(object)) {
        value_.object = catalogued;
        return;
    }
    value_.object = new CmDelegatingUnknown(object);
    type_ = kObject | kOwner;
}

void CmVariant::makeOwnCopy()
{
    if (type_ == kString8 && value_.s8) {
        if (char* copy = heapCopy(value_.s8)) {
            value_.s8 = copy;
            type_ = kString8 | kOwner;
        }
    } else if (type_ == kString16 && value_.s16) {
        if (char16_t* copy = heapCopy(value_.s16)) {
            value_.s16 = copy;
            type_ = kString16 | kOwner;
        }
    }
}

void CmVariant::assign(const CmVariant& other)
{
    if (&other == this)
        return;
    clear();
    const uint16_t kind = other.getKind();
    type_ = kind;
    value_ = other.value_;
    if (kind == kString8 && other.value_.s8) {
        setString8(other.value_.s8, true);
    } else if (kind == kString16 && other.value_.s16) {
        setString16(other.value_.s16, true);
    } else if (kind == kObject && other.value_.object) {
        value_.object = other.value_.object->clone();
        if (value_.object)
            type_ = kObject | kOwner;
    }
}

CmObject* CmVariant::getObject(const char* className) const
{
    if (getKind() != kObject || !value_.object)
        return nullptr;
    if (className && !value_.object->isTypeOf(className, true))
        return nullptr;
    return value_.object;
}

CmVariant* CmVariant::cast(CmObject* object)
{
    return object && object->isTypeOf("CmVariant", true) ? static_cast<CmVariant*>(object) : nullptr;
}

int64_t CmVariant::toInt64() const
{
    if (type_ & kDouble)
        return truncateToInt64(value_.d);
    if (type_ & kInteger)
        return value_.i;
    if ((type_ & kString8) && value_.s8) {
        int64_t value = 0;
        return readInt8Text(value_.s8, value) ? value : 0;
    }
    if ((type_ & kString16) && value_.s16) {
        int64_t value = 0;
        return ConstString(value_.s16).scanInt64(value, 0, true) ? value : 0;
    }
    return 0;
}

double CmVariant::toDouble() const
{
    if (type_ & kDouble)
        return value_.d;
    if (type_ & kInteger)
        return static_cast<double>(value_.i);
    if ((type_ & kString8) && value_.s8) {
        double value = 0.0;
        return readDouble8Text(value_.s8, value) ? value : 0.0;
    }
    if ((type_ & kString16) && value_.s16) {
        double value = 0.0;
        return ConstString(value_.s16).scanFloat(value, 0, true) ? value : 0.0;
    }
    return 0.0;
}

bool CmVariant::toString(String& out) const
{
    switch (getKind()) {
    case kString8:
        out.assign8(value_.s8 ? value_.s8 : "");
        return true;
    case kString16:
        out.assign16(value_.s16 ? value_.s16 : u"");
        return true;
    case kInteger:
        out.printf8("%I64d", static_cast<long long>(value_.i));
        return true;
    case kDouble:
        out.printf8("%.2lf", value_.d);
        return true;
    case kObject:
        break;
    default:
        return false;
    }
    if (!value_.object)
        return false;
    if (value_.object->isTypeOf("CmString", true)) {
        out.assign(*static_cast<const CmString*>(value_.object));
        return true;
    }
    if (value_.object->isTypeOf("CmTime", true)) {
        const auto* time = static_cast<const CmTime*>(value_.object);
        String date;
        String timeOfDay;
        time->format(timeOfDay, false);
        if (time->getDate().format(date, 0)) {
            date.appendChar8(' ');
            date.append(timeOfDay);
            out = date;
        } else {
            out = timeOfDay;
        }
        return true;
    }
    return false;
}

bool CmVariant::equals(const CmVariant& other) const
{
    if (other.type_ == kEmpty)
        return type_ == kEmpty;
    if (type_ == kEmpty)
        return false;
    const uint16_t kind = getKind();
    if (kind != other.getKind()) {
        if (isTextKind(kind) && isTextKind(other.getKind())) {
            String a;
            String b;
            toString(a);
            other.toString(b);
            return a.compare(b, false) == 0;
        }
        return toDouble() == other.toDouble();
    }
    switch (kind) {
    case kDouble:
        return value_.d == other.value_.d;
    case kString8:
        if (value_.s8 && other.value_.s8)
            return std::strcmp(value_.s8, other.value_.s8) == 0;
        return isEmptyText8(value_.s8) && isEmptyText8(other.value_.s8);
    case kString16:
        return ConstString(value_.s16).compare(ConstString(other.value_.s16), false) == 0;
    case kObject:
        return value_.object && other.value_.object && value_.object->isEqual(other.value_.object);
    default:
        return value_.i == other.value_.i;
    }
}

int32_t CmVariant::compareTo(const CmVariant& other) const
{
    const uint16_t kind = getKind();
    if (kind != other.getKind()) {
        if (isTextKind(kind) && isTextKind(other.getKind())) {
            String a;
            String b;
            toString(a);
            other.toString(b);
            return signOf(a.compare(b, false));
        }
    } else if (kind == kString8 && value_.s8 && other.value_.s8) {
        // strcmp compares the bytes as unsigned characters.
        return signOf(std::strcmp(value_.s8, other.value_.s8));
    } else if (kind == kString16 && value_.s16 && other.value_.s16) {
        return signOf(ConstString(value_.s16).compare(ConstString(other.value_.s16), false));
    } else if (kind == kObject && value_.object && other.value_.object) {
        return value_.object->compare(other.value_.object);
    }
    const double a = toDouble();
    const double b = other.toDouble();
    if (a == b)
        return 0;
    return a > b ? 1 : -1;
}

bool CmVariant::isEqual(const CmObject* other) const
{
    if (const CmVariant* variant = cast(const_cast<CmObject*>(other)))
        return equals(*variant);
    return CmObject::isEqual(other);
}

int32_t CmVariant::compare(const CmObject* other) const
{
    if (const CmVariant* variant = cast(const_cast<CmObject*>(other)))
        return compareTo(*variant);
    return CmObject::compare(other);
}

void CmVariant::fromFVariant(const FVariant& variant)
{
    // The old value goes once the new one is taken: the variant may point at it.
    const CmVariant previous(std::move(*this));
    switch (variant.getType() & ~uint16_t(FVariant::kOwner)) {
    case FVariant::kInteger:
        type_ = kInteger;
        value_.i = variant.getInt();
        break;
    case FVariant::kFloat:
        type_ = kDouble;
        value_.d = variant.getFloat();
        break;
    case FVariant::kString8:
        setString8(variant.getString8(), true);
        break;
    case FVariant::kString16:
        setString16(variant.getString16(), true);
        break;
    case FVariant::kObject:
        setObject(variant.getObject());
        // The own object taken back from a variant that only points at it stays held.
        if ((variant.isOwned() || (previous.isOwner() && previous.getObject() == value_.object)) && !isOwner() &&
            value_.object) {
            value_.object->addRef();
            type_ |= kOwner;
        }
        break;
    default:
        break;
    }
}

FVariant CmVariant::toFVariant() const
{
    FVariant result;
    switch (getKind()) {
    case kInteger:
        result.setInt(toInt64());
        break;
    case kDouble:
        result.setFloat(toDouble());
        break;
    case kString8:
        result.setString8(value_.s8, false);
        break;
    case kString16:
        result.setString16(value_.s16, false);
        break;
    case kObject:
        if (value_.object) {
            value_.object->addRef();
            result.setObject(value_.object, true);
        }
        break;
    default:
        break;
    }
    return result;
}

void CmVariant::copyToFVariant(FVariant& out) const
{
    const bool copy = out.isOwned();
    switch (getKind()) {
    case kInteger:
        out.setInt(toInt64());
        break;
    case kDouble:
        out.setFloat(toDouble());
        break;
    case kString8:
        if (copy && value_.s8) {
            if (char* text = arrayCopy(value_.s8)) {
                out.setString8(text, true);
                break;
            }
        }
        out.setString8(value_.s8, false);
        break;
    case kString16:
        if (copy && value_.s16) {
            if (char16_t* text = arrayCopy(value_.s16)) {
                out.setString16(text, true);
                break;
            }
        }
        out.setString16(value_.s16, false);
        break;
    case kObject:
        if (!value_.object)
            break;
        if (copy)
            value_.object->addRef();
        out.setObject(value_.object, copy);
        break;
    default:
        out.empty();
        break;
    }
}

bool CmVariant::store(FAttributes& attributes) const
{
    attributes.setInt("type", type_);
    switch (getKind()) {
    case kEmpty:
    case kInteger:
        attributes.setInt("lValue", value_.i);
        break;
    case kDouble:
        attributes.setFloat("fValue", value_.d);
        break;
    case kString8:
        attributes.setString8("str", value_.s8, false);
        break;
    case kString16:
        attributes.setString16("str", value_.s16, false);
        break;
    case kObject:
        if (value_.object)
            attributes.setOptionalObject("obj", value_.object, false);
        break;
    default:
        break;
    }
    return true;
}

bool CmVariant::restore(const FAttributes& attributes)
{
    // The old value goes once the set has been read: a set this variant stored points at its
    // text and object.
    const CmVariant previous(std::move(*this));
    uint16_t type = kEmpty;
    if (!attributes.getUInt16("type", type))
        return false;
    const uint16_t kind = type & kKindMask;
    switch (kind) {
    case kObject:
        value_.object = attributes.getObject("obj");
        type_ = value_.object ? uint16_t(kObject | kOwner) : uint16_t(kObject);
        return true;
    case kDouble:
        type_ = kDouble;
        attributes.getDouble("fValue", value_.d);
        return true;
    case kString8:
        type_ = kString8;
        value_.s8 = const_cast<char*>(attributes.getString8("str"));
        makeOwnCopy();
        if (!isOwner())
            value_.s8 = nullptr;
        return true;
    case kString16:
        type_ = kString16;
        value_.s16 = const_cast<char16_t*>(attributes.getString16("str"));
        makeOwnCopy();
        if (!isOwner())
            value_.s16 = nullptr;
        return true;
    case kEmpty:
    case kInteger:
        type_ = kind;
        attributes.getInt64("lValue", value_.i);
        return true;
    default:
        // A type word of no kind (several kind bits, unknown bits) would have the value read
        // as a pointer; such a set is refused.
        return false;
    }
}

CmVariant CmVariant::add(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(left.toDouble() + right.toDouble());
}

CmVariant CmVariant::subtract(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(left.toDouble() - right.toDouble());
}

CmVariant CmVariant::multiply(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(left.toDouble() * right.toDouble());
}

CmVariant CmVariant::divide(const CmVariant& left, const CmVariant& right)
{
    const double divisor = right.toDouble();
    return CmVariant(divisor == 0.0 ? 0.0 : left.toDouble() / divisor);
}

CmVariant CmVariant::greater(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(int32_t(left.compareTo(right) == 1 ? 1 : 0));
}

CmVariant CmVariant::less(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(int32_t(left.compareTo(right) == -1 ? 1 : 0));
}

CmVariant CmVariant::logicalAnd(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(int32_t(left.toInt64() != 0 && right.toInt64() != 0 ? 1 : 0));
}

CmVariant CmVariant::logicalOr(const CmVariant& left, const CmVariant& right)
{
    return CmVariant(int32_t(left.toInt64() != 0 || right.toInt64() != 0 ? 1 : 0));
}

int32_t compareFVariants(const FVariant& a, const FVariant& b)
{
    constexpr uint16_t kTypeMask = 0xFFEF;
    const uint16_t typeA = a.getType() & kTypeMask;
    const uint16_t typeB = b.getType() & kTypeMask;
    if (typeA != typeB)
        return typeA > typeB ? 1 : -1;
    switch (typeA) {
    case FVariant::kInteger: {
        const int64_t x = a.getInt();
        const int64_t y = b.getInt();
        return x > y ? 1 : (x < y ? -1 : 0);
    }
    case FVariant::kFloat: {
        const double x = a.getFloat();
        const double y = b.getFloat();
        return x > y ? 1 : (y > x ? -1 : 0);
    }
    case FVariant::kString8: {
        const char* x = a.getString8();
        const char* y = b.getString8();
        if (!x)
            return y ? 1 : 0;
        if (!y)
            return -1;
        return strcasecmp(x, y);
    }
    case FVariant::kString16: {
        const char16_t* x = a.getString16();
        const char16_t* y = b.getString16();
        if (!x)
            return y ? 1 : 0;
        if (!y)
            return -1;
        return ConstString(x).compare(ConstString(y), true);
    }
    case FVariant::kObject: {
        FUnknown* x = a.getObject();
        FUnknown* y = b.getObject();
        if (x == y)
            return 0;
        if (!y)
            return 1;
        if (!x)
            return -1;
        CmObject* cx = toCmObject(x);
        CmObject* cy = toCmObject(y);
        if (cx == cy)
            return 0;
        if (!cx)
            return 1;
        if (!cy)
            return -1;
        return cx->compare(cy);
    }
    default:
        return 0;
    }
}

} // namespace vorn
