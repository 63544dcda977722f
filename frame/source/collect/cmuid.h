// CmUID: a 16-byte identifier as a catalogued object, with its text forms in attribute sets and
// object archives.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

// A plain value object; any thread, one at a time.
class CmUID : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmUID, CmObject)

    CmUID() = default;
    // Null gives the zero identifier.
    explicit CmUID(const uint8_t* bytes) : id_(bytes) {}
    CmUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) : id_(FUID::fromInts(l1, l2, l3, l4)) {}
    CmUID(const CmUID& other) : CmObject(), id_(other.id_) {}
    CmUID& operator=(const CmUID&) = delete;
    CmObject* clone() const override { return new CmUID(*this); }

    // Another CmUID with the same 16 bytes.
    bool isEqual(const CmObject* other) const override;
    // Appends the attribute form: the first field as 8 hexadecimal digits, the two 16-bit fields
    // as 4 each, then the last 8 bytes as 2 each.
    void appendText(String& out) const;

    // "GUID" in the attribute form; restoring a text that is not exactly 32 hexadecimal digits
    // fails and keeps the identifier.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The archive form (the 16 bytes in storage order, 2 digits each) as an archived string.
    // Reading takes at most 32 characters; any other character than a digit counts as 0 and
    // bytes past a short text keep their value. False only when the string cannot be read.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    const FUID& getId() const { return id_; }
    void setId(const FUID& id) { id_ = id; }

    // The text forms of any identifier, for the classes that store one the same way.
    static void toArchiveText(const FUID& id, char* buffer33);
    // Parses into id as described for readBinary.
    static void fromArchiveText(const char* text, FUID& id);
    // False (id unchanged) unless the text is exactly 32 hexadecimal digits.
    static bool fromAttributeText(const char* text, FUID& id);

protected:
    ~CmUID() override = default;

private:
    FUID id_;
};

} // namespace vorn
