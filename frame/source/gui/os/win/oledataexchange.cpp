// Data sources offered to and read from other programs in the clipboard formats.
#include "gui/os/win/oledataexchange.h"

#include "base/fstring.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/os/osclipboard.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {

// Converts between the program's IDataSource and the data other programs exchange, in both
// directions. On the way out, OleFormatEnumerator turns the source's has-queries into a list of
// format ids; OleExportDataObject renders one id at a time into bytes, or walks the whole list in
// makeContent to build clipboard content under its target names. On the way in,
// OleImportDataSource answers the same IDataSource questions from a PlatformDataObject: the
// has-queries look only at offers or at what is already loaded, while files and the bitmap are
// fetched on first use and then kept. The helpers at the top carry the byte order, text encodings
// and "file" URI rules that both directions rely on.
constexpr char kFilePrefix[] = "file://";

// Writes the low byte first whatever the host's byte order, as the Windows clipboard structures
// need: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Low byte first, like put16: 40 becomes 28 00 00 00.
void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// The 8-bit bytes of the text in the code page (0: the system's), without terminator.
std::string bytesOf(const String& text, uint32_t codePage)
{
    // Works on a copy because both conversions change the string in place. Going through wide text
    // first gives toMultiByte a known starting form; a failed conversion gives an empty result.
    String copy(text);
    copy.toWideString();
    if (!copy.toMultiByte(codePage))
        return std::string();
    return std::string(copy.text8(), size_t(copy.length()));
}

// Latin-1 equals the first 256 code points, so a unit up to 0xFF is its own byte and anything
// above becomes '?'. The loop counts UTF-16 units, so a character outside the basic plane gives
// two question marks.
std::string latin1Of(const String& text)
{
    String wide(text);
    wide.toWideString();
    std::string out;
    for (int32_t i = 0; i < wide.length(); ++i) {
        const char16_t c = wide.getChar16(i);
        out.push_back(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

// The full text of the path with "/" separators, as the operating system names it.
std::string osPathOf(FPath& path)
{
    char native[FNFileSystem::kNativeTextSize];
    // An FNPath can supply its native text directly. Other path types, or a failed lookup, fall
    // through to the generic full path, with backslashes turned into slashes and the text encoded
    // as UTF-8 (code page 65001).
    if (path.isTypeOf("FNPath", true) && FNFileSystem::getNativeText(static_cast<FNPath&>(path), native))
        return native;
    String full;
    path.getFullPath(full);
    full.toWideString();
    full.replaceChars16(u"\\", u'/');
    return bytesOf(full, 65001);
}

std::string uriOf(FPath& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = kFilePrefix;
    // The byte must be unsigned: with a signed char, values from 0x80 up would be negative and c
    // >> 4 would index before kHex.
    for (unsigned char c : osPathOf(path)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("/-_.~", c) != nullptr;
        if (plain) {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

// Returns 0 to 15, or -1 for a character that is no hex digit; pathOfUri tests for the negative
// value before it combines two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// True for the host part of a "file" URI that names this machine: none, "localhost" or the
// machine's own name. A file on another host is no file here, whatever its path holds.
bool isLocalHost(const std::string& host)
{
    if (host.empty() || strcasecmp(host.c_str(), "localhost") == 0)
        return true;
    // The zeroed buffer and the length one short of its size keep the name terminated even if
    // gethostname fills all it is given. If the call fails, a named host counts as foreign.
    char own[256] = {};
    return ::gethostname(own, sizeof(own) - 1) == 0 && strcasecmp(host.c_str(), own) == 0;
}

// The decoded operating-system path of a "file" URI; false for other URIs, files of other
// hosts, malformed escapes and paths that hold a zero byte (raw or escaped: the path would end
// there, naming another file) or exceed the native text limit.
bool pathOfUri(const std::string& uri, std::string& path)
{
    std::string rest;
    if (uri.compare(0, 7, kFilePrefix) == 0) {
        const size_t slash = uri.find('/', 7);
        if (slash == std::string::npos || !isLocalHost(uri.substr(7, slash - 7)))
            return false;
        rest = uri.substr(slash);
    } else if (uri.compare(0, 6, "file:/") == 0) {
        // The short form "file:/tmp/a" has no host part; cutting at index 5 keeps the leading
        // slash.
        rest = uri.substr(5);
    } else {
        return false;
    }
    path.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // Both digits must exist before they are read: "%4" at the end of the text is refused,
            // while "%41" gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= rest.size() || hexValue(rest[i + 1]) < 0 || hexValue(rest[i + 2]) < 0)
                return false;
            c = char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        }
        // Tested after decoding, so that "%00" is caught as well as a raw zero.
        if (c == 0)
            return false;
        path.push_back(c);
    }
    // Strictly less than the buffer size, which leaves room for the terminator.
    return !path.empty() && path.size() < size_t(FNPath::kNativeBufferSize);
}

// Adds to the text rather than replacing it. The string copy supplies the terminator that the
// received bytes may lack; decoding ends at the first zero byte, so a terminator sent along does
// not become part of the text.
void appendUtf8(String& text, const std::vector<uint8_t>& bytes)
{
    const std::string terminated(bytes.begin(), bytes.end());
    String decoded;
    decoded.assignUtf8(terminated.c_str());
    text.append(decoded);
}

// Each byte is its own code point, so widening is the whole conversion. Like appendUtf8, it stops
// at the first zero byte and adds to what the text already holds.
void appendLatin1(String& text, const std::vector<uint8_t>& bytes)
{
    std::u16string wide;
    for (uint8_t b : bytes) {
        if (b == 0)
            break;
        wide.push_back(char16_t(b));
    }
    text.append16(wide.c_str(), int32_t(wide.size()));
}

} // namespace

// The enumerator, getData, queryGetData and makeContent compare against this one value, so they
// must all take it from here.
uint16_t richTextFormat()
{
    static const uint16_t format = 0xC0F0;
    return format;
}

// ---- OleFormatEnumerator ----

OleFormatEnumerator::OleFormatEnumerator(IDataSource* source) : source_(source)
{
    // The list is settled here: a source that gains or loses data later does not change it. Text
    // is listed under two ids, and a null source leaves the list empty.
    if (!source)
        return;
    if (source->hasText()) {
        formats_.push_back(kCfText);
        formats_.push_back(kCfUnicodeText);
    }
    if (source->hasFiles())
        formats_.push_back(kCfHDrop);
    if (source->hasRichText())
        formats_.push_back(richTextFormat());
    if (source->hasBitmap())
        formats_.push_back(kCfDib);
}

// Entries may be handed out even when the result is kResultFalse, so a caller asking for several
// must look at fetched. With three formats, next(2) fills two and returns kResultOk; a second
// next(2) fills one and returns kResultFalse. Asking for one at a time, as makeContent does, makes
// kResultFalse mean the end.
tresult OleFormatEnumerator::next(uint32_t count, ExchangeFormat* formats, uint32_t* fetched)
{
    uint32_t filled = 0;
    while (formats && filled < count && position_ < int32_t(formats_.size())) {
        formats[filled] = ExchangeFormat();
        formats[filled].format = formats_[size_t(position_)];
        ++filled;
        ++position_;
    }
    if (fetched)
        *fetched = filled;
    return filled < count ? kResultFalse : kResultOk;
}

tresult OleFormatEnumerator::skip(uint32_t count)
{
    // The sum is formed in 64 bits because a large count would overflow the 32-bit position.
    // Landing exactly on the end still succeeds; going beyond it stops at the end and returns
    // kResultFalse.
    const int64_t target = int64_t(position_) + count;
    if (target > int64_t(formats_.size())) {
        position_ = int32_t(formats_.size());
        return kResultFalse;
    }
    position_ = int32_t(target);
    return kResultOk;
}

tresult OleFormatEnumerator::cloneEnumerator(OleFormatEnumerator** copy) const
{
    if (!copy)
        return kExchangeOutOfMemory;
    *copy = new (std::nothrow) OleFormatEnumerator(source_);
    return *copy ? kResultOk : kExchangeOutOfMemory;
}

// ---- OleExportDataObject ----

OleExportDataObject::OleExportDataObject(IDataSource* source) : source_(source) {}

tresult OleExportDataObject::queryInterface(const uint8_t* iid, void** obj)
{
    // The source is asked first, so its own interfaces can be reached through this object.
    // FUnknown and FObject are held back: they must name this object, not the source behind it.
    if (source_ && obj && !FUnknown::iid().equals(iid) && !FObject::iid().equals(iid) &&
        source_->queryInterface(iid, obj) == kResultOk)
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

tresult OleExportDataObject::getData(uint16_t format, std::vector<uint8_t>& bytes)
{
    // Cleared before anything can fail. Each refusal below comes before the first byte is written,
    // so a failed call leaves the buffer empty.
    bytes.clear();
    if (!source_)
        return kExchangeUnexpected;
    try {
        if (format == kCfText || format == kCfUnicodeText) {
            String text;
            if (!source_->getText(text))
                return kExchangeUnexpected;
            if (format == kCfUnicodeText) {
                text.toWideString();
                const auto* units = text.text16();
                // Runs to length() inclusive to send the terminating zero unit: "Hi" gives six
                // bytes, 48 00 69 00 00 00.
                for (int32_t i = 0; i <= text.length(); ++i)
                    put16(bytes, uint16_t(units[i]));
            } else {
                const std::string narrow = bytesOf(text, 0);
                bytes.assign(narrow.begin(), narrow.end());
                bytes.push_back(0);
            }
        } else if (format == richTextFormat()) {
            String text;
            if (!source_->getRichText(text))
                return kExchangeUnexpected;
            const std::string narrow = bytesOf(text, 0);
            bytes.assign(narrow.begin(), narrow.end());
            bytes.push_back(0);
        } else if (format == kCfHDrop) {
            if (!source_->hasFiles())
                return kExchangeUnexpected;
            // The DROPFILES header: five 32-bit fields, 20 bytes in all. The first is the offset
            // of the names, which follow directly; the last, 1, says that they are wide text.
            put32(bytes, 20);
            put32(bytes, 0);
            put32(bytes, 0);
            put32(bytes, 0);
            put32(bytes, 1);
            for (int32_t i = 0, n = source_->countFiles(); i < n; ++i) {
                FPath* path = source_->getFile(i);
                if (!path)
                    continue;
                String full;
                path->getFullPath(full);
                full.toWideString();
                // Each name carries its own terminator, and one more zero unit after the loop
                // closes the list: a, 0, b, 0, 0 for two files named a and b.
                for (int32_t c = 0; c <= full.length(); ++c)
                    put16(bytes, uint16_t(full.text16()[c]));
            }
            put16(bytes, 0);
        } else if (format == kCfDib) {
            UBitmap* bitmap = source_->getBitmap();
            if (!bitmap)
                return kExchangeUnexpected;
            IPtr<UDIBitmap> dib;
            // A bitmap that is already a 32-bit UDIBitmap is read directly; anything else is
            // converted first, because the pixel loop and the header count on 32 bits per pixel.
            if (bitmap->isTypeOf("UDIBitmap", true) && bitmap->getBitsPerPixel() == 32)
                dib = static_cast<UDIBitmap*>(bitmap);
            else
                dib = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(bitmap));
            if (!dib || !dib->hasPixels())
                return kExchangeUnexpected;
            const int32_t width = dib->getWidth();
            const int32_t height = dib->getHeight();
            // The 40-byte BITMAPINFOHEADER. The positive height announces bottom-up rows, and
            // 32-bit pixels need no row padding, so the image size is width * height * 4: a 2 x 3
            // bitmap has 24 bytes of pixels and 64 bytes in all.
            put32(bytes, 40);
            put32(bytes, uint32_t(width));
            put32(bytes, uint32_t(height));
            put16(bytes, 1);
            put16(bytes, 32);
            put32(bytes, 0);
            put32(bytes, uint32_t(width) * uint32_t(height) * 4);
            for (int i = 0; i < 4; ++i)
                put32(bytes, 0);
            uint32_t pixel = 0;
            // A DIB lists its rows from the bottom up.
            for (int32_t y = height - 1; y >= 0; --y)
                for (int32_t x = 0; x < width; ++x) {
                    dib->getPixel(Point(x, y), pixel);
                    put32(bytes, pixel);
                }
        } else {
            return kExchangeUnexpected;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return kExchangeUnexpected;
    }
    return kResultOk;
}

// Asks the source only whether it has the data and renders nothing, so getData can still fail for
// a format accepted here.
tresult OleExportDataObject::queryGetData(uint16_t format)
{
    if (!source_)
        return kExchangeBadFormat;
    bool has = false;
    if (format == kCfText || format == kCfUnicodeText)
        has = source_->hasText();
    else if (format == richTextFormat())
        has = source_->hasRichText();
    else if (format == kCfHDrop)
        has = source_->hasFiles();
    else if (format == kCfDib)
        has = source_->hasBitmap();
    return has ? kResultOk : kExchangeBadFormat;
}

tresult OleExportDataObject::enumFormats(OleFormatEnumerator** enumerator)
{
    if (!enumerator)
        return kExchangeBadFormat;
    *enumerator = new (std::nothrow) OleFormatEnumerator(source_);
    return *enumerator ? kResultOk : int32_t(0x800300FDu);
}

// Renders everything at once, so the result holds copies of the bytes and no link to the source.
// Without a source the content is empty; null means that memory ran out.
std::shared_ptr<OsClipboardContent> OleExportDataObject::makeContent()
{
    try {
        auto content = std::make_shared<OsClipboardContent>();
        if (!source_)
            return content;
        auto add = [&](const char* target, const std::string& bytes) {
            content->formats.emplace_back(target, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        };
        IPtr<OleFormatEnumerator> formats = IPtr<OleFormatEnumerator>::adopt(new OleFormatEnumerator(source_));
        ExchangeFormat format;
        // kCfUnicodeText passes through without a branch: the kCfText entry already adds every
        // text target.
        while (formats->next(1, &format, nullptr) == kResultOk) {
            if (format.format == kCfText) {
                String text;
                if (source_->getText(text)) {
                    const std::string utf8 = bytesOf(text, 65001);
                    // The same UTF-8 bytes go out under two target names, for readers that ask for
                    // either; the Latin-1 form is for those that know neither and can lose
                    // characters.
                    add(ExchangeTarget::kUtf8, utf8);
                    add(ExchangeTarget::kUtf8Mime, utf8);
                    add(ExchangeTarget::kLatin1, latin1Of(text));
                }
            } else if (format.format == kCfHDrop) {
                std::string list;
                // One URI per line, each ended by CR LF, the form that loadFiles splits again on
                // the importing side.
                for (int32_t i = 0, n = source_->countFiles(); i < n; ++i)
                    if (FPath* path = source_->getFile(i))
                        list += uriOf(*path) + "\r\n";
                add(ExchangeTarget::kFiles, list);
            } else if (format.format == richTextFormat()) {
                String text;
                if (source_->getRichText(text))
                    add(ExchangeTarget::kRichText, bytesOf(text, 0));
            } else if (format.format == kCfDib) {
                UBitmap* bitmap = source_->getBitmap();
                IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
                stream->setFileType(pngImageType());
                if (bitmap && exportImage(*bitmap, *stream, false, 0))
                    content->formats.emplace_back(
                        ExchangeTarget::kPng,
                        std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize()));
            }
        }
        return content;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- OleImportDataSource ----

OleImportDataSource::OleImportDataSource(PlatformDataObject* dataObject) : dataObject_(dataObject)
{
    // The container takes over the reference of each path added to it, which is why loadFiles
    // releases a path only when adding it fails.
    files_.setOwnership(CmContainer::kTakesOver);
}

OleImportDataSource::~OleImportDataSource()
{
    // loadImage's result is kept as this object's own reference; getBitmap hands out the pointer
    // without adding one.
    if (bitmap_)
        bitmap_->release();
}

tresult OleImportDataSource::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IDataSource>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool OleImportDataSource::hasText()
{
    // Names the same four targets that getText reads; a target added to one must be added to the
    // other.
    return dataObject_ && (dataObject_->offers(ExchangeTarget::kUtf8) || dataObject_->offers(ExchangeTarget::kUtf8Mime) ||
                           dataObject_->offers(ExchangeTarget::kLatin1) || dataObject_->offers(ExchangeTarget::kPlainText));
}

bool OleImportDataSource::getText(String& text)
{
    if (!dataObject_)
        return false;
    std::vector<uint8_t> bytes;
    // UTF-8 is tried before Latin-1 because a sender may offer both, and the Latin-1 form cannot
    // hold every character. Plain text, which names no encoding, comes last and is read as UTF-8.
    if (dataObject_->getData(ExchangeTarget::kUtf8, bytes) || dataObject_->getData(ExchangeTarget::kUtf8Mime, bytes)) {
        appendUtf8(text, bytes);
        return true;
    }
    if (dataObject_->getData(ExchangeTarget::kLatin1, bytes)) {
        appendLatin1(text, bytes);
        return true;
    }
    if (dataObject_->getData(ExchangeTarget::kPlainText, bytes)) {
        appendUtf8(text, bytes);
        return true;
    }
    return false;
}

bool OleImportDataSource::hasRichText() { return dataObject_ && dataObject_->offers(ExchangeTarget::kRichText); }

bool OleImportDataSource::getRichText(String& text)
{
    std::vector<uint8_t> bytes;
    if (!dataObject_ || !dataObject_->getData(ExchangeTarget::kRichText, bytes))
        return false;
    // The copy guarantees a terminator for append8, which takes only a pointer and so ends at the
    // first zero byte.
    const std::string narrow(bytes.begin(), bytes.end());
    text.append8(narrow.c_str());
    return true;
}

bool OleImportDataSource::hasFiles()
{
    // Before loading, an offer is enough; afterwards only the parsed entries count. The answer can
    // therefore turn from true to false once countFiles or getFile has run and no line named a
    // usable file.
    return !files_.isEmpty() || (!filesLoaded_ && dataObject_ && dataObject_->offers(ExchangeTarget::kFiles));
}

int32_t OleImportDataSource::countFiles()
{
    loadFiles();
    return files_.count();
}

// The path stays owned by files_, so the pointer is good only while this object lives. An index
// out of range gives null.
FPath* OleImportDataSource::getFile(int32_t index)
{
    loadFiles();
    if (index < 0 || index >= files_.count())
        return nullptr;
    CmObject* item = files_.at(index);
    return item && item->isTypeOf("FPath", true) ? static_cast<FPath*>(item) : nullptr;
}

void OleImportDataSource::loadFiles()
{
    if (filesLoaded_ || !dataObject_)
        return;
    // Set before the data is requested, so that a failed request is not repeated on every later
    // call.
    filesLoaded_ = true;
    std::vector<uint8_t> bytes;
    if (!dataObject_->getData(ExchangeTarget::kFiles, bytes))
        return;
    const std::string list(bytes.begin(), bytes.end());
    // Lines end with CR LF, LF or a lone CR: a raw CR never belongs to an address, and would
    // otherwise join two entries into the path of a file that does not exist.
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        std::string native;
        // In a URI list, a line starting with '#' is a comment. An entry that pathOfUri refuses is
        // dropped alone; the rest of the list still loads.
        if (line.empty() || line[0] == '#' || !pathOfUri(line, native))
            continue;
        struct stat info;
        // The path object must be told whether it is a folder when it is made. A name that stat
        // cannot find is kept as a file.
        const bool folder = ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        String text;
        FNFileSystem::nativeToText(native.c_str(), text);
        FNPath* path = new (std::nothrow) FNPath(text, folder ? kFolder : kFile);
        if (!path)
            continue;
        FNFileSystem::instance().resolveShortcut(path);
        if (!files_.add(path))
            path->release();
    }
}

bool OleImportDataSource::hasBitmap()
{
    if (bitmap_)
        return true;
    if (!dataObject_)
        return false;
    // The order matches getBitmap's. Only the offer is checked, so getBitmap may still return null
    // when no offered data can be decoded.
    for (const FFileType* type : {&pngImageType(), &tiffImageType(), &jpegImageType(), &gifImageType()}) {
        String mime(type->getMimeType());
        if (dataObject_->offers(bytesOf(mime, 65001)))
            return true;
    }
    return false;
}

UBitmap* OleImportDataSource::getBitmap()
{
    // A decoded bitmap is kept and returned again without another transfer. A failure is not
    // remembered: the next call asks for the data again.
    if (bitmap_ || !dataObject_)
        return bitmap_;
    // The first type whose data arrives and decodes wins; an empty or undecodable one passes the
    // turn to the next.
    for (const FFileType* type : {&pngImageType(), &tiffImageType(), &jpegImageType(), &gifImageType()}) {
        String mime(type->getMimeType());
        std::vector<uint8_t> bytes;
        if (!dataObject_->getData(bytesOf(mime, 65001), bytes) || bytes.empty())
            continue;
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new (std::nothrow) FMemoryStream);
        if (!stream)
            return nullptr;
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the stream position at the end; the decoder has to start at the first
        // byte.
        stream->rewind();
        bitmap_ = loadImage(*stream, 0);
        if (bitmap_)
            break;
    }
    return bitmap_;
}

} // namespace vorn
