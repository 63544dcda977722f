// File types, their registries of known types and content detectors, and the record form.
#include "collect/ffiletype.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fstream.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace vorn {

namespace {

// Describes a file type by a four-character code, several type texts and a name, and converts it
// to and from archives, attribute sets and fixed-size records. A process-wide registry, guarded by
// one mutex, holds the known types and the detector functions. findByExtension compares a text
// with the registered types, and detectFromStream shows the first bytes of a stream to the
// detectors. The setters and the readers lower the type texts, so that lookups with a lowered
// probe can match them.
FUnknown* createFileType() { return new FFileType; }

// c0 * 2^24 + c1 * 2^16 + c2 * 2^8 + c3 from the low bytes of the first four characters.
int32_t macTypeCode(const char16_t* text)
{
    if (!text || !*text)
        return 0;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        // The pointer stops at the terminator, so a short text is padded with spaces: "TEXT" gives
        // 0x54455854 and "ab" gives 0x61622020.
        const uint8_t c = *text ? uint8_t(*text++) : uint8_t(' ');
        code = (code << 8) | c;
    }
    return int32_t(code);
}

void setLower(String& field, const ConstString& text)
{
    field.assign(text);
    field.toLower();
}

bool sharedValue(const String& mine, const String& theirs)
{
    // Two empty texts do not count as shared; otherwise any two types without a MIME type would be
    // equal.
    return !mine.isEmpty() && !theirs.isEmpty() && mine.compare(theirs) == 0;
}

// Copies the text in the system code page into a field of capacity bytes, cut to capacity - 1
// bytes and terminated.
void copyToField(const String& text, char* field, int32_t capacity)
{
    std::memset(field, 0, size_t(capacity));
    if (text.isEmpty())
        return;
    String narrow(text);
    if (!narrow.toMultiByte(kCodePageSystem))
        return;
    const char* bytes = narrow.text8();
    // At most capacity - 1 bytes are copied, 31 for a field of 32, so the last byte keeps the zero
    // from the fill above and terminates the text.
    const size_t n = strnlen(bytes, size_t(capacity - 1));
    std::memcpy(field, bytes, n);
}

void assignFromField(String& text, const char* field, int32_t capacity)
{
    // The bounded length lets a field filled to its last byte, without a terminator, be read whole
    // and no further.
    text.assign8(field, int32_t(strnlen(field, size_t(capacity))), false);
}

// Both registries are made on first use (also from static initialisers) and freed at exit.
struct Registry
{
    std::mutex lock;
    // The pointers are borrowed: types are neither copied nor deleted here, so a registered type
    // must outlive the lookups and the use of their answers.
    std::vector<const FFileType*> types;
    std::vector<FFileType::Detector> detectors;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Room is added in steps of 10 entries, as the registries have always grown.
template <class T>
void appendStepwise(std::vector<T>& entries, T entry)
{
    try {
        if (entries.size() == entries.capacity())
            entries.reserve(entries.size() + 10);
        entries.push_back(entry);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

MetaClass FFileType::metaClass("FFileType", &createFileType, nullptr, &CmObject::metaClass);

FFileType::FFileType(const char16_t* name, const char16_t* macText, const char16_t* dosType,
                     const char16_t* unixType, const char16_t* mimeType, const char16_t* uniformTypeId)
    : macType_(macTypeCode(macText))
{
    setLower(dosType_, ConstString(dosType));
    setLower(unixType_, ConstString(unixType));
    setLower(mimeType_, ConstString(mimeType));
    setLower(uniformTypeId_, ConstString(uniformTypeId));
    if (name)
        name_.assign16(name);
}

FFileType::FFileType(const FFileType& other) : CmObject(other) { assign(other); }

void FFileType::assign(const FFileType& other)
{
    if (&other == this)
        return;
    macType_ = other.macType_;
    dosType_ = other.dosType_;
    unixType_ = other.unixType_;
    mimeType_ = other.mimeType_;
    uniformTypeId_ = other.uniformTypeId_;
    name_ = other.name_;
}

void FFileType::clear()
{
    macType_ = 0;
    dosType_.assign16(u"");
    unixType_.assign16(u"");
    mimeType_.assign16(u"");
    uniformTypeId_.assign16(u"");
    name_.assign16(u"");
}

bool FFileType::hasContent() const
{
    // The name does not count: a type with nothing but a name has no content.
    return macType_ != 0 || !dosType_.isEmpty() || !unixType_.isEmpty() || !mimeType_.isEmpty()
           || !uniformTypeId_.isEmpty();
}

void FFileType::setExtension(const ConstString& text) { setLower(dosType_, text); }
void FFileType::setUnixType(const ConstString& text) { setLower(unixType_, text); }
void FFileType::setMimeType(const ConstString& text) { setLower(mimeType_, text); }
void FFileType::setUniformTypeId(const ConstString& text) { setLower(uniformTypeId_, text); }
void FFileType::setName(const ConstString& text) { name_.assign(text); }

// One shared text is enough, and the code, name and uniform type ID are not compared. The relation
// does not chain: {txt} equals {txt, text/plain}, which equals {log, text/plain}, yet the first
// and the last share nothing.
bool FFileType::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FFileType", true))
        return false;
    const FFileType& type = *static_cast<const FFileType*>(other);
    return sharedValue(dosType_, type.dosType_) || sharedValue(unixType_, type.unixType_)
           || sharedValue(mimeType_, type.mimeType_);
}

bool FFileType::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t code = 0;
    // The order is fixed and must mirror writeBinary: code, extension, Unix type, name. The MIME
    // type and uniform type ID are not in the stream and keep their values, and a failure partway
    // leaves the fields already read changed.
    if (!streamer.readInt32(code))
        return false;
    macType_ = code;
    // Texts written elsewhere may not be in lower case; the type texts are kept so here.
    if (!readArchivedString(streamer, dosType_))
        return false;
    dosType_.toLower();
    if (!readArchivedString(streamer, unixType_))
        return false;
    unixType_.toLower();
    return readArchivedString(streamer, name_);
}

bool FFileType::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return streamer.writeInt32(macType_) && writeArchivedString(streamer, dosType_)
           && writeArchivedString(streamer, unixType_) && writeArchivedString(streamer, name_);
}

bool FFileType::store(FAttributes& attributes) const
{
    if (macType_ != 0)
        attributes.setInt("MacType", macType_);
    if (!dosType_.isEmpty())
        attributes.setString("DosType", dosType_, true);
    if (!unixType_.isEmpty())
        attributes.setString("UnixType", unixType_, true);
    if (!name_.isEmpty())
        attributes.setString("Name", name_, true);
    return true;
}

bool FFileType::restore(const FAttributes& attributes)
{
    attributes.getInt32("MacType", macType_);
    if (attributes.getString("DosType", dosType_))
        dosType_.toLower();
    if (attributes.getString("UnixType", unixType_))
        unixType_.toLower();
    attributes.getString("Name", name_);
    return true;
}

void FFileType::toRecord(FileTypeRecord& record) const
{
    record.macType = macType_;
    copyToField(dosType_, record.dosType, int32_t(sizeof(record.dosType)));
    copyToField(name_, record.name, int32_t(sizeof(record.name)));
}

void FFileType::fromRecord(const FileTypeRecord& record)
{
    macType_ = record.macType;
    assignFromField(dosType_, record.dosType, int32_t(sizeof(record.dosType)));
    // The record holds bytes in the system code page, so they are widened before their case is
    // lowered.
    dosType_.toWideString(kCodePageSystem);
    dosType_.toLower();
    assignFromField(name_, record.name, int32_t(sizeof(record.name)));
    // A record has no place for these three, and values left from before would describe another
    // type.
    unixType_.assign16(u"");
    mimeType_.assign16(u"");
    uniformTypeId_.assign16(u"");
}

const FFileType& FFileType::textFile()
{
    static const FFileType text(u"Text File", u"TEXT", u"txt", u"txt", u"text/plain");
    return text;
}

void FFileType::registerType(const FFileType* type)
{
    if (!type)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    appendStepwise(r.types, type);
}

void FFileType::registerDetector(Detector detector)
{
    if (!detector)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    appendStepwise(r.detectors, detector);
}

const FFileType* FFileType::findByExtension(const ConstString& text)
{
    if (text.isEmpty())
        return nullptr;
    String probe(text);
    probe.toLower();
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Types are tried in the order they were registered, so the earliest match wins. The MIME type
    // is compared as well: with textFile registered, "TXT" and "Text/Plain" both find it.
    for (const FFileType* type : r.types) {
        if (sharedValue(type->dosType_, probe) || sharedValue(type->unixType_, probe)
            || sharedValue(type->mimeType_, probe))
            return type;
    }
    return nullptr;
}

const FFileType* FFileType::detectFromStream(FStream& stream)
{
    constexpr int64_t kProbeSize = 1024;
    uint8_t bytes[kProbeSize] = {};
    int64_t count = 0;
    // One read may give less than asked, say 400, 400 and then 224 bytes, so reading goes on until
    // the probe is full or nothing more comes. The stream is left behind the bytes read; a caller
    // that needs them again must seek back.
    while (count < kProbeSize) {
        const int64_t got = stream.readRaw(bytes + count, kProbeSize - count);
        if (got <= 0)
            break;
        count += got;
    }
    if (count == 0)
        return nullptr;
    std::vector<Detector> detectors;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        try {
            // The detectors run on a copy, after the lock is let go, because one that calls
            // findByExtension or registers something would otherwise block on the mutex its own
            // thread holds.
            detectors = r.detectors;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    for (Detector detector : detectors) {
        if (const FFileType* type = detector(bytes, int32_t(count)))
            return type;
    }
    return nullptr;
}

} // namespace vorn
