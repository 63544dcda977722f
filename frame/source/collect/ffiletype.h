// FFileType: the type of a file's or stream's content, named as each platform names it, with the
// process-wide registries of known types and content detectors, and its fixed 76-byte record.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FStream;

// The form in which a file type crosses the module interface; little-endian, 76 bytes.
struct FileTypeRecord
{
    int32_t macType;
    char dosType[8]; // system code page, at most 7 bytes, always terminated
    char name[64];   // system code page, at most 63 bytes, always terminated
};
static_assert(sizeof(FileTypeRecord) == 76, "FileTypeRecord is a fixed 76-byte record");

// Held by value by paths and streams; the empty type means the type is not known. The four
// type texts are always kept in lower case, the name as given. Not synchronised.
class FFileType : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FFileType, CmObject)

    // Recognises a type by the first bytes of a file (count of them valid, the rest of the
    // 1,024-byte buffer zero); answers a registered type or null.
    using Detector = const FFileType* (*)(const uint8_t* bytes, int32_t count);

    FFileType() = default;
    // Every text may be null (empty). The first four characters of macText make the Mac type
    // code (shorter texts padded with blanks); the four type texts are kept in lower case.
    FFileType(const char16_t* name, const char16_t* macText, const char16_t* dosType, const char16_t* unixType,
              const char16_t* mimeType, const char16_t* uniformTypeId = nullptr);
    FFileType(const FFileType& other);
    FFileType& operator=(const FFileType& other)
    {
        assign(other);
        return *this;
    }
    ~FFileType() override = default;

    void assign(const FFileType& other);
    // Mac type 0 and every text empty.
    void clear();
    // True when a type text is non-empty or the Mac type is not 0.
    bool hasContent() const;

    int32_t getMacType() const { return macType_; }
    void setMacType(int32_t code) { macType_ = code; }
    const String& getExtension() const { return dosType_; }
    void setExtension(const ConstString& text);
    const String& getUnixType() const { return unixType_; }
    void setUnixType(const ConstString& text);
    const String& getMimeType() const { return mimeType_; }
    void setMimeType(const ConstString& text);
    const String& getUniformTypeId() const { return uniformTypeId_; }
    void setUniformTypeId(const ConstString& text);
    const String& getName() const { return name_; }
    void setName(const ConstString& text);

    // True for another FFileType that shares a non-empty extension, Unix type or MIME type.
    bool isEqual(const CmObject* other) const override;
    CmObject* clone() const override { return new FFileType(*this); }
    // The Mac type, then extension, Unix type and name as archive strings (MIME type and
    // uniform type id are not part of it). False when a value could not be written or read;
    // a failed read leaves the fields read so far.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "MacType" (when not 0), "DosType", "UnixType", "Name" (when not empty). Restoring takes
    // each key present and leaves the other fields; both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // The record form; texts converted to the system code page and cut to 7 and 63 bytes.
    void toRecord(FileTypeRecord& record) const;
    // Mac type, extension (lower case) and name from the record; the other texts emptied. A
    // record text without its terminator is read up to the end of its field.
    void fromRecord(const FileTypeRecord& record);

    // The plain-text type ("Text File", "TEXT", "txt", "txt", "text/plain"), made on first use.
    static const FFileType& textFile();

    // Registries, safe on any thread; they only grow and are freed at exit. The types are not
    // owned: register objects that live until exit (static types).
    static void registerType(const FFileType* type);
    static void registerDetector(Detector detector);
    // The first registered type whose extension, Unix type or MIME type equals the text
    // (ignoring case); the registered object itself, or null (also for an empty text).
    static const FFileType* findByExtension(const ConstString& text);
    // Offers up to 1,024 bytes read from the stream's position to the detectors in turn; the
    // first answer, or null when nothing could be read. The stream stays where the read ended.
    static const FFileType* detectFromStream(FStream& stream);

private:
    int32_t macType_ = 0;
    String dosType_;
    String unixType_;
    String mimeType_;
    String uniformTypeId_;
    String name_;
};

} // namespace vorn
