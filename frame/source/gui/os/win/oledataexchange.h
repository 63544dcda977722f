// The data exchange with other programs: clipboard formats, OleExportDataObject (a data source
// offered in those formats), OleFormatEnumerator, PlatformDataObject (data of another program)
// and OleImportDataSource (such data read as a data source).
#pragma once

#include "collect/cmarray.h"
#include "gui/os/win/idatasource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct OsClipboardContent;
class UDIBitmap;

// Clipboard formats by their Windows numbers, and the result codes of the exchange.
constexpr uint16_t kCfText = 1;
constexpr uint16_t kCfDib = 8;
constexpr uint16_t kCfUnicodeText = 13;
constexpr uint16_t kCfHDrop = 15;
// The format number of "Rich Text Format", fixed for the life of the process.
uint16_t richTextFormat();

constexpr tresult kExchangeUnexpected = int32_t(0x8000FFFFu);
constexpr tresult kExchangeBadFormat = int32_t(0x80040064u);
constexpr tresult kExchangeNotImplemented = int32_t(0x80004001u);
constexpr tresult kExchangeOutOfMemory = int32_t(0x8007000Eu);

// The selection targets in which the formats travel between programs on the display.
namespace ExchangeTarget {
constexpr const char* kUtf8 = "UTF8_STRING";
constexpr const char* kUtf8Mime = "text/plain;charset=utf-8";
constexpr const char* kLatin1 = "STRING";
constexpr const char* kPlainText = "text/plain";
constexpr const char* kRichText = "text/rtf";
constexpr const char* kFiles = "text/uri-list";
constexpr const char* kPng = "image/png";
} // namespace ExchangeTarget

// A format description as the exchange builds it: no target device, content aspect (1),
// index -1, global memory (1).
struct ExchangeFormat
{
    uint16_t format = 0;
    const void* targetDevice = nullptr;
    uint32_t aspect = 1;
    int32_t index = -1;
    uint32_t medium = 1;
};

// The formats a source offers, in order: text (8-bit, then 16-bit), files, rich text, bitmap.
class OleFormatEnumerator : public CmObject
{
public:
    VORN_DECLARE_TYPE(OleFormatEnumerator, CmObject)

    // Asks the source (retained) which forms it has.
    explicit OleFormatEnumerator(IDataSource* source);
    CmObject* clone() const override { return new OleFormatEnumerator(source_); }

    // Fills up to count records from the position on and advances; the number filled goes to
    // fetched when given. kResultFalse when fewer than count were left.
    tresult next(uint32_t count, ExchangeFormat* formats, uint32_t* fetched);
    // kResultFalse (the position at the end) when that passes the end.
    tresult skip(uint32_t count);
    void reset() { position_ = 0; }
    // A new enumerator for the same source at position 0 (one reference for the caller), or
    // null with kExchangeOutOfMemory.
    tresult cloneEnumerator(OleFormatEnumerator** copy) const;

    int32_t countFormats() const { return int32_t(formats_.size()); }

protected:
    ~OleFormatEnumerator() override = default;

private:
    int32_t position_ = 0;
    IPtr<IDataSource> source_;
    std::vector<uint16_t> formats_;
};

// Offers a data source to other programs. Its queries pass every identifier it does not answer
// itself to the source, so the private IDataSource identifier reaches the source. GUI thread.
class OleExportDataObject : public CmObject
{
public:
    VORN_DECLARE_TYPE(OleExportDataObject, CmObject)

    // Retains the source (null allowed).
    explicit OleExportDataObject(IDataSource* source);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IDataSource* getSource() const { return source_; }

    // The bytes of a format as the Windows clipboard holds them: 8-bit text in the system code
    // page and 16-bit text, each with its terminator; RTF with its terminator; a DROPFILES block
    // with 16-bit names; a 32-bit DIB. kExchangeUnexpected without a source, for other formats
    // or when the source has nothing of the format.
    tresult getData(uint16_t format, std::vector<uint8_t>& bytes);
    // kResultOk when the source has the format, else kExchangeBadFormat.
    tresult queryGetData(uint16_t format);
    // A new enumerator of the source's formats (one reference for the caller).
    tresult enumFormats(OleFormatEnumerator** enumerator);

    // The content offered on the display: each format of the enumerator in its selection
    // targets (text as UTF-8 and ISO 8859-1, files as a URI list, the bitmap as PNG). Null
    // when the content cannot be made.
    std::shared_ptr<OsClipboardContent> makeContent();

protected:
    ~OleExportDataObject() override = default;

private:
    IPtr<IDataSource> source_;
};

// Data held by another program, read format by format. GUI thread.
class PlatformDataObject : public CmObject
{
public:
    VORN_DECLARE_TYPE(PlatformDataObject, CmObject)

    // The identity tells one content of the other program from the next.
    explicit PlatformDataObject(uint64_t identity) : identity_(identity) {}

    uint64_t getIdentity() const { return identity_; }
    virtual bool offers(const std::string& format) const { return false; }
    // The bytes of the format; false when they cannot be had.
    virtual bool getData(const std::string& format, std::vector<uint8_t>& bytes) { return false; }

protected:
    ~PlatformDataObject() override = default;

private:
    uint64_t identity_;
};

// Reads another program's data as a data source: texts, rich text, files and a bitmap; never
// objects. The file list and the bitmap are read once and kept. GUI thread.
class OleImportDataSource : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_TYPE(OleImportDataSource, CmObject)

    // Retains the data object.
    explicit OleImportDataSource(PlatformDataObject* dataObject);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new OleImportDataSource(dataObject_); }

    PlatformDataObject* getDataObject() const { return dataObject_; }

    bool hasObjects() override { return false; }
    int32_t countObjects() override { return 0; }
    CmObject* getObject(int32_t) override { return nullptr; }
    // UTF-8 first, then ISO 8859-1, then plain text (read as UTF-8).
    bool hasText() override;
    bool getText(String& text) override;
    bool hasRichText() override;
    bool getRichText(String& text) override;
    // Files are the "file" URIs of the URI list; other entries are skipped. Folders are told
    // by the disk; shortcuts are replaced by their targets.
    bool hasFiles() override;
    int32_t countFiles() override;
    FPath* getFile(int32_t index) override;
    // The first picture format the image filters read.
    bool hasBitmap() override;
    UBitmap* getBitmap() override;

protected:
    ~OleImportDataSource() override;

private:
    void loadFiles();

    IPtr<PlatformDataObject> dataObject_;
    CmArray files_{0, 10};
    bool filesLoaded_ = false;
    UDIBitmap* bitmap_ = nullptr;
};

} // namespace vorn
