// The framework's XML writer object and the small stream writer.
#include "storage/fxmlwriter.h"

#include "base/classfactory.h"
#include "base/ibstream.h"
#include "base/textconvert.h"
#include "collect/fstream.h"
#include "collect/fxmlparser.h"
#include "collect/xmlentities.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace vorn {

namespace {

// Writes XML text into streams in two ways. The framework writer builds each tag in one buffer,
// copies it with tabs and line end into a second and hands that to the stream in a single write;
// its stack of open names gives the indentation and decides which end tag is accepted. The small
// writer gathers a line in its buffer, flushes it when a tag, declaration or comment is complete,
// and keeps only a depth number, so the caller must pair the tags. Its text and numbers go out
// without indentation or line end.
constexpr char kLineEnd[] = "\r\n";
// Ample for both formats: "%.50g" needs fewer than 60 characters for a finite double, a 64-bit
// integer at most 20.
constexpr uint32_t kNumberArea = 4096;

FUnknown* createXmlWriterInterface()
{
    // The cast selects the IXmlWriter part of the object, which has a second base. The writer
    // starts without a stream, so setStream must come before the first tag.
    return static_cast<IXmlWriter*>(new FXmlWriter(nullptr, FXmlWriter::kEscapeAttributes));
}

// Plug-ins make the writer by its interface identifier; it has no class name of its own.
MetaClass gXmlWriterById(nullptr, &createXmlWriterInterface, IXmlWriter::iid().data(), nullptr);

// Turns a null text into "", so that callers can compare or dereference the result without a check
// of their own.
const char* text8Of(const ConstString& string)
{
    const char* text = string.text8();
    return text ? text : "";
}

// The 16-bit text as UTF-8; false when it cannot be converted.
bool utf8Text(const char16_t* text, std::string& out)
{
    out.clear();
    if (!*text)
        return true;
    // With length -1 the terminating zero is converted and counted too: for a text of one e-acute,
    // needed is 3, and the result is cut to 2 bytes below.
    const int32_t needed = wideToMultiByte(kCodePageUtf8, text, -1, nullptr, 0);
    if (needed <= 0)
        return false;
    out.assign(size_t(needed), '\0');
    if (wideToMultiByte(kCodePageUtf8, text, -1, out.data(), needed) != needed)
        return false;
    out.resize(size_t(needed - 1));
    return true;
}

} // namespace

// The hyphen test looks at the output, not the input, so longer runs are split throughout: "a---b"
// becomes "a- - -b". Null counts as an empty text.
std::string xmlCommentText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Unsigned, because bytes of 0x80 and above are negative where char is signed and would
        // pass for control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '-' && !out.empty() && out.back() == '-')
            out += ' ';
        out += c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : char(c);
    }
    return out;
}

const FUID& IXmlWriter::iid()
{
    static const FUID id = FUID::fromInts(0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7);
    return id;
}

// ---- FXmlWriter ----

FXmlWriter::FXmlWriter(FStream* stream, int32_t options) : stream_(stream), options_(options)
{
    if (stream_)
        stream_->addRef();
}

// The count is not copied: the CmObject base is built anew. lineOut_ is left out because writeLine
// fills it afresh for each line.
FXmlWriter::FXmlWriter(const FXmlWriter& other)
    : CmObject(), IXmlWriter(), stream_(other.stream_), openElements_(other.openElements_), options_(other.options_),
      line_(other.line_)
{
    if (stream_)
        stream_->addRef();
}

FXmlWriter::~FXmlWriter()
{
    if (stream_)
        stream_->release();
}

tresult FXmlWriter::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IXmlWriter::iid().equals(iid)) {
        // The reference belongs to the caller, who must release it.
        addRef();
        *obj = static_cast<IXmlWriter*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool FXmlWriter::writeLine(const char* text, int32_t depth)
{
    // Tested before the stream, so an empty line succeeds even in a writer that has none.
    if (!text || !*text)
        return true;
    if (!stream_)
        return false;
    // Tabs, text and line end reach the stream in one write: to a file stream each write is a
    // system call.
    try {
        lineOut_.assign(size_t(depth > 0 ? depth : 0), '\t');
        lineOut_.append(text);
        lineOut_.append("\r\n");
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int64_t n = int64_t(lineOut_.size());
    // A short write counts as a failure. "<a>" at depth 2 makes 2 + 3 + 2 = 7 bytes, and only an
    // answer of 7 is a success.
    return stream_->writeRaw(lineOut_.data(), n) == n;
}

tresult FXmlWriter::setStream(FUnknown* stream)
{
    // Taken before the old one goes: it may be this stream, held only by the writer.
    CmObject* object = toCmObject(stream);
    FStream* taken = object && object->isTypeOf("FStream", true) ? static_cast<FStream*>(object) : nullptr;
    if (taken)
        taken->addRef();
    if (stream_)
        stream_->release();
    stream_ = taken;
    return kResultOk;
}

// Builds the tag in line_ and leaves indentation and line end to writeLine. The first append that
// fails stops the building, and no line is then written.
bool FXmlWriter::writeStartTag(const char* name, const FXmlAttribute* const* attributes, int32_t count, bool empty)
{
    if (!name)
        return false;
    line_.setFillSize(0);
    bool built = line_.put('<') && line_.putText8(name);
    for (int32_t i = 0; built && attributes && i < count; ++i) {
        const FXmlAttribute* attribute = attributes[i];
        if (!attribute)
            continue;
        const char* value = text8Of(attribute->getValue());
        if ((options_ & kSkipEmptyAttributes) && !*value)
            continue;
        const bool escaped = (options_ & kEscapeAttributes) != 0;
        built = line_.put(' ') && line_.putText8(text8Of(attribute->getName())) && line_.putText8("=\"")
                && (escaped ? appendXmlCharacters8(line_, value, XmlEscaping::kCharacters) : line_.putText8(value))
                && line_.put('"');
    }
    // The zero ends the text for writeLine, which takes a C string.
    built = built && line_.putText8(empty ? "/>" : ">") && line_.put(0);
    // Read before the push, so a start tag stands at the depth of its parent: the root at 0, its
    // child at 1. endElement pops before it reads the depth and so lands in the same column.
    const int32_t depth = getDepth();
    if (!empty) {
        try {
            // Done whether or not the tag could be built, so that the matching endElement still
            // finds its name.
            openElements_.emplace_back(name);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return built && writeLine(reinterpret_cast<const char*>(line_.getData()), depth);
}

// Wraps the parallel arrays in attribute objects for writeStartTag. With count 0 both arrays may
// be null.
tresult FXmlWriter::startElement(const char* name, int32_t count, const char* const* names,
                                 const char* const* values, bool empty)
{
    if (count < 0 || (count > 0 && (!names || !values)))
        return kResultFalse;
    // This list owns the attributes and must outlive the writeStartTag call; the second one only
    // holds their plain pointers.
    std::vector<IPtr<FXmlAttribute>> list;
    std::vector<const FXmlAttribute*> pointers;
    try {
        list.reserve(size_t(count));
        pointers.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            // A null name leaves an empty entry, which writeStartTag skips.
            list.push_back(names[i] ? IPtr<FXmlAttribute>::adopt(new FXmlAttribute(names[i], values[i]))
                                    : IPtr<FXmlAttribute>());
            pointers.push_back(list.back().get());
        }
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    return writeStartTag(name, pointers.data(), count, empty) ? kResultOk : kResultFalse;
}

tresult FXmlWriter::endElement(const char* name)
{
    // The empty test must come first, since back() needs at least one element.
    if (openElements_.empty() || !name || std::strcmp(text8Of(openElements_.back()), name) != 0)
        return kResultFalse;
    // The element stays closed even if writing its end tag fails below.
    openElements_.pop_back();
    std::string line;
    try {
        line = std::string("</") + name + ">";
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    return writeLine(line.c_str(), getDepth()) ? kResultOk : kResultFalse;
}

// Reads the text up to its zero byte, which must be there; length is only compared with 0.
tresult FXmlWriter::characters(const char* text, int32_t length)
{
    if (length == 0)
        return kResultFalse;
    if (!text)
        return kResultOk;
    // The open element is already on the stack, so its text stands one tab deeper than its start
    // tag.
    const int32_t depth = getDepth();
    try {
        std::string piece;
        for (const char* p = text;; ++p) {
            // The zero byte closes the last piece just as a line feed does. "a\n\nb" gives the two
            // lines "a" and "b", as writeLine writes nothing for the empty piece between them.
            if (*p == '\n' || *p == 0) {
                line_.setFillSize(0);
                // A line that did not go out fails the text: the lines after it would leave a gap.
                if (!appendXmlCharacters8(line_, piece.c_str(), XmlEscaping::kCharacters) || !line_.put(0)
                    || !writeLine(reinterpret_cast<const char*>(line_.getData()), depth))
                    return kResultFalse;
                piece.clear();
                if (*p == 0)
                    break;
            } else {
                piece.push_back(*p);
            }
        }
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }
    return kResultOk;
}

// ---- XmlStreamWriter ----

XmlStreamWriter::XmlStreamWriter(IBStream* stream) : stream_(stream)
{
    if (stream_)
        stream_->addRef();
}

XmlStreamWriter::~XmlStreamWriter()
{
    if (stream_)
        stream_->release();
}

void XmlStreamWriter::write(const void* data, uint32_t n)
{
    // The stream takes a signed 32-bit count; a larger block is dropped whole, not cut.
    if (stream_ && n > 0 && n <= uint32_t(std::numeric_limits<int32_t>::max()))
        stream_->write(data, int32_t(n), nullptr);
}

// Leaves the buffer empty, so the next tag starts a new line. Inline mode drops only the line end;
// callers that want no indentation pass 0.
void XmlStreamWriter::flushLine(int32_t indentation)
{
    if (line_.getFill() == 0)
        return;
    for (int32_t i = 0; i < indentation; ++i)
        write(useSpaces_ ? "   " : "\t", useSpaces_ ? 3 : 1);
    write(line_.getData(), line_.getFill());
    if (!inline_)
        write(kLineEnd, 2);
    clearLine();
}

void XmlStreamWriter::writeDeclaration(bool utf8)
{
    if (utf8) {
        clearLine();
        static const uint8_t mark[] = {0xEF, 0xBB, 0xBF};
        line_.putData(mark, sizeof(mark));
        line_.putText8("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    } else {
        line_.putText8("<?xml version=\"1.0\"?>");
    }
    flushLine(0);
}

// Appends to whatever the line already holds, while beginStartTag discards it.
void XmlStreamWriter::startElement(const char* name, int32_t empty)
{
    line_.put('<');
    line_.putText8(name ? name : "");
    endStartTag(empty);
}

void XmlStreamWriter::beginStartTag(const char* name)
{
    clearLine();
    line_.put('<');
    line_.putText8(name ? name : "");
}

void XmlStreamWriter::addAttribute(const char* name, const char* value)
{
    line_.put(' ');
    line_.putText8(name ? name : "");
    line_.putText8("=\"");
    appendXmlCharacters8(line_, value ? value : "", XmlEscaping::kCharacters);
    line_.put('"');
}

void XmlStreamWriter::addAttribute(const char* name, const char16_t* value)
{
    line_.put(' ');
    line_.putText8(name ? name : "");
    line_.putText8("=\"");
    appendXmlCharacters16(line_, value ? value : u"", true);
    line_.put('"');
}

// Takes the value unescaped: printed numbers contain no markup characters.
void XmlStreamWriter::appendFormatted(const char* name, const char* formatted)
{
    line_.put(' ');
    line_.putText8(name ? name : "");
    line_.putText8("=\"");
    line_.putText8(formatted);
    line_.put('"');
}

void XmlStreamWriter::addAttribute(const char* name, int64_t value)
{
    char area[kNumberArea];
    std::snprintf(area, sizeof(area), "%" PRId64, value);
    appendFormatted(name, area);
}

void XmlStreamWriter::addAttribute(const char* name, uint64_t value)
{
    char area[kNumberArea];
    std::snprintf(area, sizeof(area), "%" PRIu64, value);
    appendFormatted(name, area);
}

void XmlStreamWriter::addAttribute(const char* name, double value)
{
    char area[kNumberArea];
    // "%g" drops trailing zeros, so 0.5 stays "0.5"; 50 digits are far more than the 17 that bring
    // back the same double.
    std::snprintf(area, sizeof(area), "%.50g", value);
    appendFormatted(name, area);
}

void XmlStreamWriter::endStartTag(int32_t empty)
{
    // Kept from before the increment, so the tag is indented like its later end tag.
    const int32_t depth = depth_;
    if (empty == 1) {
        line_.putText8("/>");
    } else {
        line_.put('>');
        ++depth_;
    }
    flushLine(depth);
}

// Text added with appendText is still in the line and goes out in front of the end tag. With
// inline set before endStartTag at depth 1, the calls endStartTag(0), writeText and
// endElement(name, true) yield one line: a tab, "<a>", the text, "</a>" and the line end.
void XmlStreamWriter::endElement(const char* name, bool leaveInline)
{
    if (depth_ > 0)
        --depth_;
    line_.putText8("</");
    line_.putText8(name ? name : "");
    line_.put('>');
    flushLine(inline_ ? 0 : depth_);
    if (inline_ && leaveInline) {
        // Inline ends here, and the line end held back since the start tag is made up for.
        inline_ = false;
        write(kLineEnd, 2);
    }
}

void XmlStreamWriter::writeComment(const char* text)
{
    clearLine();
    line_.putText8("<!-- ");
    const std::string inside = xmlCommentText(text);
    line_.putData(inside.data(), uint32_t(inside.size()));
    // The leading space also separates a final hyphen of the text from the end mark: "a-" gives
    // "<!-- a- -->".
    line_.putText8(" -->");
    flushLine(0);
}

void XmlStreamWriter::writeComment(const char16_t* text)
{
    // A text that cannot be converted leaves the comment empty.
    std::string converted;
    if (!utf8Text(text ? text : u"", converted))
        converted.clear();
    writeComment(converted.c_str());
}

bool XmlStreamWriter::appendText(const char16_t* text, bool escape)
{
    if (!text)
        return !escape;
    if (!*text)
        return true;
    if (escape)
        return appendXmlCharacters16(line_, text, false);
    // Converted aside first, so that a failure leaves the line as it was.
    std::string converted;
    return utf8Text(text, converted) && line_.putData(converted.data(), uint32_t(converted.size()));
}

// Anything already waiting in the line is written ahead of this text.
void XmlStreamWriter::writeText(const char* text)
{
    appendXmlCharacters8(line_, text ? text : "", XmlEscaping::kMarkup);
    write(line_.getData(), line_.getFill());
    clearLine();
}

void XmlStreamWriter::writeText(const char16_t* text)
{
    appendText(text ? text : u"", true);
    write(line_.getData(), line_.getFill());
    clearLine();
}

void XmlStreamWriter::writeNumber(int64_t value)
{
    char area[kNumberArea];
    const int n = std::snprintf(area, sizeof(area), "%" PRId64, value);
    if (n > 0)
        write(area, uint32_t(n));
}

void XmlStreamWriter::writeNumber(double value)
{
    char area[kNumberArea];
    const int n = std::snprintf(area, sizeof(area), "%.50g", value);
    // snprintf returns the length it would have needed; a value beyond the area must not be used
    // as the count to write.
    if (n > 0 && n < int(sizeof(area)))
        write(area, uint32_t(n));
}

void XmlStreamWriter::writeNewLine() { write(kLineEnd, 2); }

} // namespace vorn
