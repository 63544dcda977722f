// CmString, the string that is also a catalogued object; the archived-string form in which
// object archives hold texts; the helpers that split a text into a list of CmStrings.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/stringobject.h"

#include <cstdint>
#include <new>
#include <vector>

namespace vorn {

class CmContainer;
class FStreamer;
class FVariant;

// A string in containers, attribute sets and archives; the IStringResult and IString faces share
// the object's reference count. The count is thread-safe, the text is not synchronised.
class CmString : public CmObject, public FString, public IStringResult, public IString
{
public:
    VORN_DECLARE_CMCLASS(CmString, CmObject)

    // Empty and 16-bit.
    CmString() = default;
    // The first n characters (n < 0: all) of the text.
    explicit CmString(const char* text, int32_t n = -1) : FString(text, n) {}
    explicit CmString(const char16_t* text, int32_t n = -1) : FString(text, n) {}
    explicit CmString(const ConstString& other, int32_t n = -1) : FString(other, n) {}
    // The variant's text form: integers and doubles formatted, texts copied; empty otherwise.
    explicit CmString(const FVariant& variant);
    CmString(const CmString& other) : CmObject(), FString(other), IStringResult(), IString() {}
    // A copy of the text in one allocation with the string (texts stored by the hundred thousand
    // in attribute sets); throws std::bad_alloc as new does. One reference for the caller.
    static CmString* make(const ConstString& text);
    // The same; null when the memory cannot be had.
    static CmString* make(const ConstString& text, const std::nothrow_t& tag) noexcept;
    // Unsized, as a made one is larger than its class: the global operators, for new and make alike.
    static void* operator new(size_t bytes) { return ::operator new(bytes); }
    static void* operator new(size_t bytes, const std::nothrow_t& tag) noexcept { return ::operator new(bytes, tag); }
    static void operator delete(void* block) { ::operator delete(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

    using ConstString::compare;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Against another CmString: the texts, case-sensitively; against anything else: identity.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // hash8 or hash16 of the text by its width.
    uint32_t hash(uint32_t tableSize) const override;
    CmObject* clone() const override { return new CmString(*this); }
    // The archived-string form.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The text as the string "s" of the set, in its own width.
    bool store(FAttributes& attributes) const override;
    // Appends the string "s" of the set, when it has one; answers true.
    bool restore(const FAttributes& attributes) override;

    void setText(const char* text) override { assign8(text); }
    void setText8(const char* text) override { assign8(text); }
    void setText16(const char16_t* text) override { assign16(text); }
    const char* getText8() override { return text8(); }
    const char16_t* getText16() override { return text16(); }
    void takeBuffer(void* buffer, bool wide) override { take(buffer, wide); }
    bool isWide() const override { return ConstString::isWide(); }

protected:
    ~CmString() override = default;

private:
    // A new string in the block, with the text placed behind it.
    static CmString* placedIn(void* block, const ConstString& text) noexcept;
};

// Archived strings: a signed 32-bit byte count n, then n bytes. An 8-bit text of k > 0
// characters is written with its terminator (n = k + 1), a 16-bit one as UTF-8, a zero byte and
// the mark EF BB BF (n = UTF-8 length + 4); an empty text as n = 0.
constexpr int32_t kMaxArchivedStringBytes = 50000;

// The code units of the longest beginning of a text (8-bit, or 16-bit when wide) whose archived
// string fits kMaxArchivedStringBytes, ending at a character: a surrogate pair is kept or cut
// whole (a lone surrogate is stored as three bytes). The whole length when all of it fits. For
// text from the user, which the writer of a record with a reader's limit would refuse.
int32_t archivableLength(const void* text, int32_t length, bool wide);
// False when a write comes up short, or (nothing written then) when the text cannot be converted
// or its count would lie above kMaxArchivedStringBytes, which readArchivedString refuses.
bool writeArchivedString(FStreamer& streamer, const ConstString& text);
// Bytes of UTF-8 text written as a 16-bit text is, with the zero byte and the mark; false as
// above, nothing written for a count above kMaxArchivedStringBytes.
bool writeArchivedUtf8(FStreamer& streamer, const char* bytes, int32_t length);
// A count below 1 gives the empty text. False, with the text unchanged, for an unreadable count,
// fewer bytes than counted, or a count above kMaxArchivedStringBytes (whose bytes are skipped).
// A text marked as UTF-8 becomes 16-bit, any other is 8-bit in the system code page; one zero
// byte at its end is dropped.
bool readArchivedString(FStreamer& streamer, String& text);

// An archived string's bytes, read into a buffer of the caller's: they stay there, terminated,
// until the buffer's next use. utf8 tells a text marked as UTF-8.
struct ArchivedBytes
{
    const char* text = "";
    int32_t length = 0;
    bool utf8 = false;
};
// As readArchivedString, without making a String, for readers that take many texts: the buffer
// grows to the largest text and is reused. False in the same cases.
bool readArchivedBytes(FStreamer& streamer, std::vector<char>& buffer, ArchivedBytes& out);
// The text as readArchivedString makes it; false when UTF-8 cannot be converted.
bool assignArchivedBytes(String& text, const ArchivedBytes& bytes);

// Splits the text at each separator into new CmStrings added to the container, whose ownership
// becomes 1 (it owns them). With trim, white space is removed from both ends of every piece.
// Empty pieces between separators are dropped; the rest after the last separator is added even
// when empty unless dropEmptyRest. Answers the container's count afterwards.
int32_t splitToStringList(const char* text, CmContainer& container, char separator, bool trim, bool dropEmptyRest);
int32_t splitToStringListW(const char16_t* text, CmContainer& container, char16_t separator, bool trim,
                           bool dropEmptyRest);

} // namespace vorn
