// The catalogued string, the archived-string form and the splitting helpers.
#include "collect/cmstring.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vorn {

namespace {

FUnknown* createString() { return static_cast<CmObject*>(new CmString); }

constexpr uint8_t kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

// Owns one block from the C heap for the length of a scope.
struct HeapBytes
{
    explicit HeapBytes(size_t size) : data(std::malloc(size)) {}
    ~HeapBytes() { std::free(data); }
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;
    void* data;
};

bool hasMark(const uint8_t* bytes) { return std::memcmp(bytes, kUtf8Mark, sizeof(kUtf8Mark)) == 0; }

// Decodes length bytes of UTF-8 into a 16-bit text; false when they cannot be converted.
bool assignUtf8Bytes(String& text, const char* bytes, int32_t length)
{
    if (length == 0) {
        text.assign16(u"");
        return true;
    }
    const int32_t units = multiByteToWide(kCodePageUtf8, bytes, length, nullptr, 0);
    if (units <= 0)
        return false;
    HeapBytes wide{size_t(units) * sizeof(char16_t)};
    if (!wide.data)
        return false;
    auto* out = static_cast<char16_t*>(wide.data);
    if (multiByteToWide(kCodePageUtf8, bytes, length, out, units) != units)
        return false;
    text.assign16(out, units, false);
    return true;
}

// Adds the piece when it is to be kept; the container owns what it accepted.
void addPiece(CmContainer& container, CmString* piece, bool trim, bool keepEmpty)
{
    if (trim)
        piece->trim(ConstString::kWhiteSpace);
    if ((keepEmpty || !piece->isEmpty()) && container.add(piece))
        return;
    piece->release();
}

template <class Char>
int32_t split(const Char* text, CmContainer& container, Char separator, bool trim, bool dropEmptyRest)
{
    container.setOwnership(CmContainer::kTakesOver);
    const String copy(text);
    int32_t start = 0;
    for (;;) {
        const int32_t found = sizeof(Char) == 1 ? copy.findNextChar8(start, char(separator))
                                                : copy.findNextChar16(start, char16_t(separator));
        if (found < 0)
            break;
        addPiece(container, new CmString(ConstString(copy, start), found - start), trim, false);
        start = found + 1;
    }
    addPiece(container, new CmString(ConstString(copy, start)), trim, !dropEmptyRest);
    return container.count();
}

} // namespace

MetaClass CmString::metaClass("CmString", &createString, nullptr, &CmObject::metaClass);

CmString::CmString(const FVariant& variant) { fromVariant(variant); }

CmString* CmString::make(const ConstString& text)
{
    return placedIn(::operator new(sizeof(CmString) + placedBytes(text)), text);
}

CmString* CmString::make(const ConstString& text, const std::nothrow_t& tag) noexcept
{
    void* block = ::operator new(sizeof(CmString) + placedBytes(text), tag);
    return block ? placedIn(block, text) : nullptr;
}

CmString* CmString::placedIn(void* block, const ConstString& text) noexcept
{
    auto* string = ::new (block) CmString();
    string->placeIn(static_cast<char*>(block) + sizeof(CmString), text);
    return string;
}

tresult CmString::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IStringResult>(this, iid, obj) || answerInterface<IString>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool CmString::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("CmString", true))
        return other == this;
    return ConstString::compare(*static_cast<const CmString*>(other)) == 0;
}

int32_t CmString::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("CmString", true))
        return CmObject::compare(other);
    const int32_t result = ConstString::compare(*static_cast<const CmString*>(other));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

uint32_t CmString::hash(uint32_t tableSize) const
{
    return ConstString::isWide() ? hash16(buffer16(), tableSize) : hash8(buffer8(), tableSize);
}

bool CmString::readBinary(CmStreamContext& archive) { return readArchivedString(archive.getStreamer(), *this); }

bool CmString::writeBinary(CmStreamContext& archive) const
{
    return writeArchivedString(archive.getStreamer(), *this);
}

bool CmString::store(FAttributes& attributes) const
{
    if (ConstString::isWide())
        return attributes.setString16("s", text16(), true);
    return attributes.setString8("s", text8(), true);
}

bool CmString::restore(const FAttributes& attributes)
{
    String stored;
    if (attributes.getString("s", stored))
        append(stored);
    return true;
}

int32_t archivableLength(const void* text, int32_t length, bool wide)
{
    if (!wide)
        return std::min(length, kMaxArchivedStringBytes - 1);
    const auto* units = static_cast<const char16_t*>(text);
    int32_t bytes = 4;
    int32_t kept = 0;
    while (kept < length) {
        const char16_t unit = units[kept];
        const bool pair = unit >= 0xD800 && unit < 0xDC00 && kept + 1 < length && units[kept + 1] >= 0xDC00 &&
                          units[kept + 1] < 0xE000;
        const int32_t size = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
        if (bytes + size > kMaxArchivedStringBytes)
            break;
        bytes += size;
        kept += pair ? 2 : 1;
    }
    return kept;
}

bool writeArchivedString(FStreamer& streamer, const ConstString& text)
{
    const int32_t length = text.length();
    const void* raw = text.rawBuffer();
    if (length == 0 || !raw)
        return streamer.writeInt32(0);
    // Every text a ConstString views is terminated: 8-bit bytes go out with their terminator. A
    // count above what readArchivedBytes takes is refused: the record could not be read back.
    if (!text.isWide())
        return length < kMaxArchivedStringBytes && streamer.writeInt32(length + 1) &&
               streamer.writeRaw(raw, length + 1) == length + 1;

    const auto* wide = static_cast<const char16_t*>(raw);
    // A 16-bit unit takes at most three UTF-8 bytes: room for that converts in one pass, except
    // for texts so long that the room would not fit the count.
    constexpr int32_t kMaxRoom = std::numeric_limits<int32_t>::max() - 4;
    const int32_t room = length <= kMaxRoom / 3 ? length * 3 : wideToMultiByte(kCodePageUtf8, wide, length, nullptr, 0);
    if (room <= 0 || room > kMaxRoom)
        return false;
    HeapBytes block{size_t(room) + 4};
    if (!block.data)
        return false;
    auto* out = static_cast<char*>(block.data);
    const int32_t bytes = wideToMultiByte(kCodePageUtf8, wide, length, out, room);
    if (bytes <= 0)
        return false;
    return writeArchivedUtf8(streamer, out, bytes);
}

bool writeArchivedUtf8(FStreamer& streamer, const char* bytes, int32_t length)
{
    if (length <= 0)
        return streamer.writeInt32(0);
    if (length > kMaxArchivedStringBytes - 4)
        return false;
    const uint8_t end[4] = {0, kUtf8Mark[0], kUtf8Mark[1], kUtf8Mark[2]};
    return streamer.writeInt32(length + 4) && streamer.writeRaw(bytes, length) == length &&
           streamer.writeRaw(end, sizeof(end)) == int64_t(sizeof(end));
}

bool readArchivedBytes(FStreamer& streamer, std::vector<char>& buffer, ArchivedBytes& out)
{
    int32_t count = 0;
    if (!streamer.readInt32(count))
        return false;
    if (count > kMaxArchivedStringBytes) {
        streamer.seek(count, FStreamer::kSeekCurrent);
        return false;
    }
    if (count < 1) {
        out = {"", 0, false};
        return true;
    }
    try {
        if (buffer.size() < size_t(count) + 1)
            buffer.resize(size_t(count) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (streamer.readRaw(buffer.data(), count) != count)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    char* start = buffer.data();
    int32_t length = count;
    bool utf8 = false;
    if (count >= 4 && hasMark(bytes + count - 3)) {
        length = count - 3;
        utf8 = true;
    } else if (count >= 4 && hasMark(bytes)) {
        start += 3;
        length = count - 3;
        utf8 = true;
    }
    if (length > 0 && start[length - 1] == 0)
        --length;
    start[length] = 0;
    out = {start, length, utf8};
    return true;
}

bool assignArchivedBytes(String& text, const ArchivedBytes& bytes)
{
    if (bytes.utf8)
        return assignUtf8Bytes(text, bytes.text, bytes.length);
    text.assign8(bytes.text, bytes.length, false);
    return true;
}

bool readArchivedString(FStreamer& streamer, String& text)
{
    std::vector<char> buffer;
    ArchivedBytes bytes;
    return readArchivedBytes(streamer, buffer, bytes) && assignArchivedBytes(text, bytes);
}

int32_t splitToStringList(const char* text, CmContainer& container, char separator, bool trim, bool dropEmptyRest)
{
    return split(text, container, separator, trim, dropEmptyRest);
}

int32_t splitToStringListW(const char16_t* text, CmContainer& container, char16_t separator, bool trim,
                           bool dropEmptyRest)
{
    return split(text, container, separator, trim, dropEmptyRest);
}

} // namespace vorn
