// CmUID: its class record, equality and its two text forms.
#include "collect/cmuid.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createCmUID() { return static_cast<CmObject*>(new CmUID); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

MetaClass CmUID::metaClass("CmUID", &createCmUID, nullptr, &CmObject::metaClass);

bool CmUID::isEqual(const CmObject* other) const
{
    return other && other->isTypeOf("CmUID") && static_cast<const CmUID*>(other)->id_ == id_;
}

void CmUID::appendText(String& out) const
{
    char text[33];
    id_.toString(text);
    out.append8(text);
}

void CmUID::toArchiveText(const FUID& id, char* buffer33)
{
    for (int i = 0; i < 16; ++i)
        std::snprintf(buffer33 + 2 * i, 3, "%02X", id.data()[i]);
}

void CmUID::fromArchiveText(const char* text, FUID& id)
{
    uint8_t bytes[16];
    std::memcpy(bytes, id.data(), 16);
    const size_t length = text ? std::strlen(text) : 0;
    // Whole pairs only: a last single digit leaves its byte as it was.
    for (size_t i = 0; i + 1 < length && i < 32; i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        bytes[i / 2] = uint8_t(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
    id = bytes;
}

bool CmUID::fromAttributeText(const char* text, FUID& id)
{
    if (!text || std::strlen(text) != 32)
        return false;
    for (int i = 0; i < 32; ++i)
        if (hexDigit(text[i]) < 0)
            return false;
    FUID parsed;
    if (!parsed.fromString(text))
        return false;
    id = parsed;
    return true;
}

bool CmUID::store(FAttributes& attributes) const
{
    char text[33];
    id_.toString(text);
    return attributes.setString8("GUID", text, true);
}

bool CmUID::restore(const FAttributes& attributes)
{
    String text;
    if (!attributes.getString("GUID", text))
        return false;
    text.toMultiByte();
    return fromAttributeText(text.text8(), id_);
}

bool CmUID::writeBinary(CmStreamContext& archive) const
{
    char text[33];
    toArchiveText(id_, text);
    return writeArchivedString(archive.getStreamer(), ConstString(text));
}

bool CmUID::readBinary(CmStreamContext& archive)
{
    String text;
    if (!readArchivedString(archive.getStreamer(), text))
        return false;
    text.toMultiByte();
    fromArchiveText(text.text8(), id_);
    return true;
}

} // namespace vorn
