// The XML writers: IXmlWriter and FXmlWriter, the framework's line-per-element writer into an
// FStream, and XmlStreamWriter, the small writer into an IBStream with declarations, comments,
// numbers and one-line elements.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FStream;
class FXmlAttribute;
class IBStream;

// The text (UTF-8, or any code page that keeps ASCII) made fit for the inside of a comment: a
// space goes between two hyphens in a row, which a comment may not hold, and each control
// character a document may not hold (below 0x20, but tab, line feed and carriage return) becomes
// '?'. Where "-->" follows the text at once, the caller adds a space after a final hyphen.
std::string xmlCommentText(const char* text);

// The writer as plug-ins see it; results kResultOk (0) and kResultFalse (1).
class IXmlWriter : public FUnknown
{
public:
    static const FUID& iid();

    // Takes the object when it is an FStream (holding a reference), else leaves the writer
    // without a stream. Always kResultOk.
    virtual tresult setStream(FUnknown* stream) = 0;
    // A start tag, or an empty element, with count attributes from the parallel arrays.
    virtual tresult startElement(const char* name, int32_t count, const char* const* names, const char* const* values,
                                 bool empty) = 0;
    // kResultFalse, writing nothing, when no element is open or the name is not the open one's.
    virtual tresult endElement(const char* name) = 0;
    // The text escaped as attribute values are, one line per line-feed-separated piece;
    // kResultFalse for length 0 and when a line could not be written (the lines after it are
    // not written).
    virtual tresult characters(const char* text, int32_t length) = 0;
};

// Writes one line per start tag, end tag, empty element and text line, each indented by one tab
// per open element and ended by CR LF; no XML declaration. Every end tag is checked against the
// open element. Without a stream every write fails. Not synchronised.
class FXmlWriter : public CmObject, public IXmlWriter
{
public:
    VORN_DECLARE_TYPE(FXmlWriter, CmObject)

    enum Options : int32_t
    {
        kSkipEmptyAttributes = 1,
        kEscapeAttributes = 2, // values escaped: markup as entities, line breaks, tabs and
                               // characters above ASCII as references to whole characters
    };

    // Holds a reference to the stream (null allowed).
    explicit FXmlWriter(FStream* stream = nullptr, int32_t options = kEscapeAttributes);
    // Shares the stream (with a reference of its own), copies the open elements, the options and
    // the line buffer.
    FXmlWriter(const FXmlWriter& other);
    FXmlWriter& operator=(const FXmlWriter&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new FXmlWriter(*this); }

    // Depth tabs, the text and CR LF in one stream write; an empty text writes nothing and
    // succeeds. False when the line could not be written whole.
    virtual bool writeLine(const char* text, int32_t depth);

    tresult setStream(FUnknown* stream) override;
    tresult startElement(const char* name, int32_t count, const char* const* names, const char* const* values,
                         bool empty) override;
    tresult endElement(const char* name) override;
    tresult characters(const char* text, int32_t length) override;

    // The start tag (or empty element) with the attributes in order; null entries are left out,
    // and with kSkipEmptyAttributes those with empty values. A start tag is pushed as open even
    // when its line could not be written. The result is the line's.
    bool writeStartTag(const char* name, const FXmlAttribute* const* attributes, int32_t count, bool empty);

    int32_t getDepth() const { return int32_t(openElements_.size()); }
    int32_t getOptions() const { return options_; }
    FStream* getStream() const { return stream_; }

protected:
    ~FXmlWriter() override;

private:
    FStream* stream_ = nullptr;
    std::vector<String> openElements_;
    int32_t options_;
    Buffer line_;
    // The line as written, indentation and line end included.
    std::string lineOut_;
};

// Writes straight into an IBStream; the results of the stream writes are not checked. The depth
// counts the element tags opened and not closed. While inline is set, lines get no line end and
// end tags no indentation (for content kept on the line of its start tag). Not synchronised.
class XmlStreamWriter
{
public:
    // Holds a reference to the stream, which must not be null.
    explicit XmlStreamWriter(IBStream* stream);
    ~XmlStreamWriter();
    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    // With utf8 the line buffer is replaced by the UTF-8 mark EF BB BF and the declaration with
    // its encoding; without, the plain declaration is appended to it. Written at indentation 0.
    void writeDeclaration(bool utf8);
    // "<name>" (depth + 1) or "<name/>" when empty is 1, appended to the line and flushed at the
    // depth before.
    void startElement(const char* name, int32_t empty);
    // Clears the line and starts "<name"; attributes and endStartTag follow.
    void beginStartTag(const char* name);
    // Escaped as FXmlWriter escapes attribute values: the markup characters as entities, TAB,
    // LF, CR and characters above ASCII as references to whole characters.
    void addAttribute(const char* name, const char* value);
    // Escaped with the markup entities and TAB, LF and CR as references, then UTF-8.
    void addAttribute(const char* name, const char16_t* value);
    void addAttribute(const char* name, int64_t value);
    void addAttribute(const char* name, uint64_t value);
    void addAttribute(const char* name, double value);
    void endStartTag(int32_t empty);
    // The depth goes down by one (not below 0) before the end tag is written.
    void endElement(const char* name, bool leaveInline);
    // "<!-- text -->" in the first column; the text is not escaped, but made fit for a comment
    // (xmlCommentText).
    void writeComment(const char* text);
    void writeComment(const char16_t* text);
    // Appends the text as UTF-8, escaped when asked. Null fails only with escaping; false when
    // conversion fails (the line is then unchanged).
    bool appendText(const char16_t* text, bool escape);
    // Appends the escaped text and writes the whole line buffer without indentation or line end.
    void writeText(const char* text);
    void writeText(const char16_t* text);
    void writeNumber(int64_t value);
    void writeNumber(double value);
    void writeNewLine();
    // Indentation units, the line and CR LF (none while inline); nothing for an empty line.
    void flushLine(int32_t indentation);

    bool isInline() const { return inline_; }
    void setInline(bool on) { inline_ = on; }
    // Three spaces per indentation unit instead of a tab.
    void setUseSpaces(bool on) { useSpaces_ = on; }
    int32_t getDepth() const { return depth_; }

private:
    void write(const void* data, uint32_t n);
    void clearLine() { line_.setFillSize(0); }
    void appendFormatted(const char* name, const char* formatted);

    IBStream* stream_;
    int32_t depth_ = 0;
    Buffer line_;
    bool inline_ = false;
    bool useSpaces_ = false;
};

} // namespace vorn
