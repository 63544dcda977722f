// FXmlParser, the framework's own streaming XML reader (tokenizer, recursive parse loop, entity
// decoding), with FXmlAttribute and FXmlAttributeList, the attributes of one tag, and
// FXmlScope, the record through which nested element content reaches its handler.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class FFileType;
class FStream;

// The record a parse level runs in: a kind, a target and a work field, all the handler's.
struct FXmlScope
{
    int32_t kind = 0;
    void* target = nullptr;
    int32_t work = 0;
};

// One attribute of a tag: the name and the value with its entity references decoded. The value
// is 8-bit as read (in the document's code page), or 16-bit when the parser widened it. Writers
// build lists of them too. Reference counted: made with count 1.
class FXmlAttribute : public CmObject
{
public:
    VORN_DECLARE_TYPE(FXmlAttribute, CmObject)

    FXmlAttribute() = default;
    // Null texts give empty ones.
    FXmlAttribute(const char* name, const char* value) : name_(name), value_(value) {}
    // Takes over the texts of both strings, which are left empty: the same attribute as the one
    // made from their 8-bit texts (a 16-bit text is narrowed first), without copying them.
    FXmlAttribute(String&& name, String&& value)
    {
        name.text8();
        value.text8();
        name_.moveFrom(name);
        value_.moveFrom(value);
    }

    const String& getName() const { return name_; }
    const String& getValue() const { return value_; }

protected:
    ~FXmlAttribute() override = default;

private:
    friend class FXmlParser;

    FString name_;
    FString value_;
};

// The attributes of the current tag, in document order; valid until the next tag is read. A
// handler may keep an attribute past that by taking a reference to it: the parser never changes
// an attribute that someone else holds, it reads later tags into new ones.
class FXmlAttributeList
{
public:
    int32_t count() const { return used_; }
    // Null out of range.
    const FXmlAttribute* at(int32_t index) const;
    // The first attribute of the name (case-sensitive), or null.
    const FXmlAttribute* find(const char* name) const;
    // The value of the first attribute of the name, or null.
    const String* findValue(const char* name) const;

private:
    friend class FXmlParser;

    // An attribute at the end of the list, to be filled: one of the list's own when no one else
    // holds it, else a new one. Null when the list cannot grow.
    FXmlAttribute* append();
    void clear() { used_ = 0; }

    std::vector<IPtr<FXmlAttribute>> items_;
    int32_t used_ = 0;
};

// Reads 8-bit XML text from a stream and reports start tags, end tags, text and comments to the
// callbacks of a derived class. Lenient by design: inside an element, text ends only where the
// end tag of that element, a child element, a comment or an instruction begins, and every other
// '<' is text (also a CDATA section, which inside an element is read as text, '<' and all),
// however long the text before it; entity references it does not know stay as written. A zero byte
// in the input is error kMalformed. Errors are sticky:
// after one the parse stops and errorText and lineText describe it. One parser per thread; no
// lock. Nesting is limited to kMaxDepth open elements (deeper input is malformed).
class FXmlParser
{
public:
    enum Option : uint32_t
    {
        kDeliverComments = 0x01,   // comments go to the comment callback, else they are skipped
        kBackslashEscapes = 0x02,  // a backslash escapes the next character in quoted values
        kFlatComments = 0x04,      // an inner "<!--" of a delivered comment does not nest
        kSkipWhiteSpace = 0x08,    // runs of spaces and tabs give no tokens
        kStopAtRootEnd = 0x10,     // the parse ends after the end tag that empties the stack
        kWidenEntityValues = 0x20, // values that got non-ASCII bytes from entities become 16-bit
        kMacEntities = 0x40,       // entity names give their Mac OS Roman bytes
    };

    enum Error : int32_t
    {
        kNoError = 0,
        kMalformed = 1,
        kUnexpectedTag = 2,
        kUnexpectedEnd = 3,
        kMissingAttributes = 4,
        kUnexpectedTagName = 5,
    };

    enum TokenKind : int32_t
    {
        kEndOfInput = 0,
        kBadToken = 1,
        kStartTag = 2,          // "<" and the element name
        kEndTag = 3,            // "</", the name and ">"
        kEmptyTagEnd = 4,       // "/>" in a tag
        kAttribute = 5,         // name="value" in a tag, the quotes kept
        kTagEnd = 6,            // ">" in a tag
        kText = 7,
        kLineEnd = 8,
        kWhiteSpace = 9,
        kInstruction = 10,      // "<?" and a name
        kInstructionEnd = 11,   // "?>" in a tag
        kCommentStart = 12,     // "<!--"
        kCDataStart = 14,       // "<![" and six more bytes
        kDocTypeStart = 16,     // "<!D" or "<!d" and six more bytes
    };

    static constexpr int32_t kTokenCapacity = 4096;
    static constexpr int32_t kTextChunk = 4096;
    static constexpr uint32_t kBlockSize = 2048;
    static constexpr int32_t kMaxDepth = 256;
    // Attribute names and values must be shorter than these.
    static constexpr int32_t kMaxAttributeName = 48;
    static constexpr int32_t kMaxAttributeValue = 2048;

    // Holds a reference to the stream (null is allowed; set one before parsing). Buffered
    // reading takes blocks of kBlockSize bytes, else single bytes.
    FXmlParser(FStream* stream, bool buffered);
    FXmlParser(const FXmlParser&) = delete;
    FXmlParser& operator=(const FXmlParser&) = delete;
    virtual ~FXmlParser();

    // Releases the old stream and holds the new one; the read state starts afresh.
    void setStream(FStream* stream);

    // Makes the scope the current one and reads until the end tag that closes the element in
    // which it was called (the whole document for the first call), the end of the stream, an
    // error or a stop; the previous scope is current again afterwards. Start tags go to
    // startElement with this scope.
    // Answers true when no error is set. The end of the stream with elements still open is
    // error kUnexpectedEnd.
    bool parse(FXmlScope* scope);
    // Discards the content of the element whose start tag was just reported, up to its end tag.
    void skipElement();

    // The next token into the buffer (terminated); length holds the buffer's capacity on entry
    // and the token's length on return. The buffer must hold at least 16 bytes.
    int32_t nextToken(char* buffer, int32_t& length, bool inTag);

    // The next byte, 0 at the end of the stream. Inline for the bytes of the block read ahead: the
    // tokenizer asks for every byte of the document.
    uint8_t readChar()
    {
        if (position_ >= fill_)
            return readCharAfterFill();
        const uint8_t byte = block_[position_++];
        // A zero byte is no XML character: it ends the input as an error, never as a clean end.
        if (byte == 0)
            setError(kMalformed);
        return byte;
    }
    // The next byte without consuming it, 0 at the end.
    uint8_t peekChar()
    {
        if (position_ >= fill_)
            return peekCharBeyondBlock();
        if (block_[position_] == 0)
            setError(kMalformed);
        return block_[position_];
    }
    // Steps back over the byte just read (nothing for 0).
    void unreadChar(uint8_t byte);
    // The logical stream position of the next byte.
    int64_t tell() const;
    // Seeks the stream to the first byte not consumed and drops the bytes read ahead, so that
    // whoever reads on, this parser included, starts there; nothing without a stream.
    void syncStream();

    // Replaces every "&name;" known to lookupXmlEntity by its byte, in place (in a UTF-8
    // document the character of an ISO 8859-1 byte above ASCII as UTF-8); an unknown name or
    // a zero result stays as written. A numeric reference "&#x...;" or "&#...;" becomes its
    // character in the code page: UTF-8 bytes for kCodePageUtf8, where a run of byte references
    // that forms one whole UTF-8 sequence (as earlier writers wrote them) gives those bytes;
    // else the system code page's byte. A zero, a surrogate, a character the system code page
    // lacks and a malformed reference stay as written. nonAscii is set when a decoded byte is
    // 0x80 or above.
    static void decodeEntities(char* text, bool& nonAscii, bool macTable, uint32_t codePage = 0);

    int32_t getError() const { return error_; }
    // Sets the error unless one is set already.
    void setError(int32_t code);
    // The message of the current error; empty for none and for unknown codes.
    const char16_t* errorText() const;
    // "Line %d" with the current line number, counted from 1.
    void lineText(String& text) const;
    // Line ends read so far.
    int32_t getLine() const { return line_; }
    // The 8-bit code page of the document: 65001 after an XML declaration with encoding
    // "utf-8" (in any case), else 0 (the system code page).
    uint32_t getCodePage() const { return codePage_; }

    // The name of the innermost open element, or null when none is open.
    const char* currentElementName() const { return openTags_.empty() ? nullptr : openTags_.back().text8(); }
    FStream* getStream() const { return stream_; }

    // Ends the parse at the next token, without error.
    void stop() { stop_ = true; }
    bool isStopped() const { return stop_; }

    uint32_t getOptions() const { return options_; }
    bool deliversComments() const { return (options_ & kDeliverComments) != 0; }
    bool hasBackslashEscapes() const { return (options_ & kBackslashEscapes) != 0; }
    bool hasFlatComments() const { return (options_ & kFlatComments) != 0; }
    bool skipsWhiteSpace() const { return (options_ & kSkipWhiteSpace) != 0; }
    bool stopsAtRootEnd() const { return (options_ & kStopAtRootEnd) != 0; }
    bool widensEntityValues() const { return (options_ & kWidenEntityValues) != 0; }
    bool usesMacEntities() const { return (options_ & kMacEntities) != 0; }
    void setSkipWhiteSpace(bool on) { setOption(kSkipWhiteSpace, on); }
    void setStopAtRootEnd(bool on) { setOption(kStopAtRootEnd, on); }

    // The XML file type ("XML File", "xml", "text/xml"), registered at start-up.
    static const FFileType& xmlFileType();

protected:
    // A start tag with its attributes; empty for "<name .../>". False stops the parse with
    // error kUnexpectedTag. A handler may parse the element's content recursively with a scope
    // of its own (parse), or discard it (skipElement).
    virtual bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty,
                              FXmlScope* scope) = 0;
    // False stops the parse with error kUnexpectedTag.
    virtual bool endElement(const char* name, FXmlScope* scope) { return true; }
    // A piece of text as read (entities not decoded); each run of text ends with a call of
    // length 0.
    virtual void characters(const char* text, int32_t length, FXmlScope* scope) {}
    // A piece of a comment; last is true for the final piece.
    virtual void comment(const char* text, FXmlScope* scope, bool last) {}

    void setOptions(uint32_t options) { options_ = options; }
    void setOption(uint32_t option, bool on) { options_ = on ? (options_ | option) : (options_ & ~option); }

    FXmlScope* currentScope() const { return scope_; }

private:
    bool fillBuffer();
    // The slow paths of readChar and peekChar, once the block read ahead is used up.
    uint8_t readCharAfterFill();
    uint8_t peekCharBeyondBlock();
    // Consumes the second byte of a CR LF or LF CR pair and counts one line end.
    void lineEnd(uint8_t first);
    bool isLineEndPartner(uint8_t first, uint8_t next) const { return (first == '\r' && next == '\n') || (first == '\n' && next == '\r'); }

    bool parseLevel(FXmlScope* scope, bool discard);
    int32_t readTagToken(uint8_t c, char* buffer, int32_t& length);
    int32_t readMarkupToken(char* buffer, int32_t& length);
    int32_t readTextToken(uint8_t c, char* buffer, int32_t& length);
    enum TextEnd
    {
        kTextFull,     // the buffer is full; the text goes on
        kTextMarkup,   // markup that ends the text (see readTextRun), or '<' outside every element
        kTextInputEnd, // the end of input (or an error)
    };
    // Appends text bytes to the buffer from n on: every '<' is text except one that starts the
    // end tag of the innermost open element, a child element, a comment or an instruction, or
    // any '<' while none is open (put back, with what was read behind it).
    TextEnd readTextRun(char* buffer, int32_t capacity, int32_t& n, bool& pairOpen, uint8_t& previous);
    enum LessThan
    {
        kStaysText,     // the '<' is text; the last byte read ahead is read again
        kBeginsMarkup,  // a start tag, a comment or an instruction
        kOpensCData,    // "<![CDATA[", all of it text
    };
    static constexpr int32_t kLessThanLookAhead = 64;
    // What a '<' inside an element's text begins, from the bytes behind it (the end tag aside),
    // which it reads into ahead (room for kLessThanLookAhead); a name that long is taken as a
    // start tag's.
    LessThan readAfterLessThan(uint8_t* ahead, int32_t& count);
    // Reads name bytes after the first count bytes of the buffer up to a delimiter, which stays
    // unread; false when the name is too long or the input ends.
    bool readName(char* buffer, int32_t& count, int32_t capacity, bool stopAtQuestionMark);

    void readStartTag(FXmlScope* scope, bool discard);
    void readInstruction(const char* token);
    // Reads the attribute tokens of a tag into the list; answers the closing token kind, or
    // kBadToken / kEndOfInput.
    int32_t readTagAttributes();
    bool addAttribute(char* token, int32_t length);
    void closeElement(const char* token, int32_t length, FXmlScope* scope, bool discard);
    void readText(const char* first, int32_t length, FXmlScope* scope, bool deliver);
    void skipComment();
    void readComment(FXmlScope* scope);
    void skipCData();
    void skipDocType();
    // Counts the line ends in delivered or skipped bytes. Inline: the text and value loops call it
    // for every byte.
    void countLines(uint8_t c, bool& pairOpen, uint8_t& previous)
    {
        if (c != '\r' && c != '\n') {
            pairOpen = false;
            return;
        }
        if (pairOpen && isLineEndPartner(previous, c)) {
            pairOpen = false;
            return;
        }
        ++line_;
        pairOpen = true;
        previous = c;
    }

    FStream* stream_ = nullptr;
    int32_t line_ = 0;
    bool stop_ = false;
    uint32_t position_ = 0;
    uint8_t lookAhead_ = 0;
    bool hasLookAhead_ = false;
    int32_t error_ = kNoError;
    std::vector<uint8_t> block_;
    uint32_t fill_ = 0;
    std::vector<String> openTags_;
    FXmlAttributeList attributes_;
    uint32_t options_ = 0;
    uint32_t codePage_ = 0;
    FXmlScope* scope_ = nullptr;
    // A CDATA section inside text is open, and how many ']' of its "]]>" were read.
    bool cdataOpen_ = false;
    int32_t cdataBrackets_ = 0;
    std::vector<char> token_;
    std::string tagName_;
};

// The options of decodeXmlText.
enum XmlTextOption : uint32_t
{
    kXmlTextLineBreakAsBlank = 0x01, // each line break becomes one blank, else one line feed
    kXmlTextDecodeEntities = 0x02,
};

// Copies length bytes of element text into out, which must have room for length bytes:
// blanks and tabs at the start and after each line break are dropped; a CR or LF, together with
// a CR or LF right behind it, is one line break. With kXmlTextDecodeEntities, "&name;" (a name
// of at most ten bytes) known to lookupXmlEntity with a nonzero byte becomes that byte; any
// other "&" stays, except one at the very end, which is dropped. Answers the bytes written
// (0 for null text or output, or a length of 0 or less).
int32_t decodeXmlText(uint32_t options, const char* text, int32_t length, char* out);

} // namespace vorn
