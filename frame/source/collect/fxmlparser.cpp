// The framework's streaming XML reader: buffered bytes, tokens, the recursive parse loop.
#include "collect/fxmlparser.h"

#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "collect/xmlentities.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Entity names and numeric references longer than this are left as written.
constexpr int32_t kMaxEntityName = 32;

bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool isLineEndByte(uint8_t c) { return c == '\r' || c == '\n'; }
bool isWhite(uint8_t c) { return isBlank(c) || isLineEndByte(c); }
// Letters of ASCII and '_' only. The look-ahead in text uses this, so a '<' before a digit inside
// an element stays text.
bool isNameStart(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The bytes a name behind '<' in text must be made of for the '<' to begin a tag: not every
// byte the tag reader takes, so that text such as "a<b)" stays text.
bool isNameByte(uint8_t c)
{
    // Bytes from 0x80 up are accepted because they belong to characters of several bytes in UTF-8.
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c >= 0x80;
}

// The attributes of one tag after another mostly repeat their names (and some values): an
// equal 8-bit text is kept instead of being copied into a new block.
void assignUnlessEqual(String& to, const char* text, int32_t n)
{
    // A wide string is replaced even if its text is equal, since an earlier value may have been
    // widened. The lengths are compared first, so memcmp stays within both texts.
    if (to.isWide() || to.length() != n || (n > 0 && std::memcmp(to.rawBuffer(), text, size_t(n)) != 0))
        to.assign8(text, n, false);
}

bool registerXmlFileType()
{
    // The registry gets the address of a static object, which lives until the program ends.
    FFileType::registerType(&FXmlParser::xmlFileType());
    return true;
}

OneTimeProcedure gXmlParserInit(true, registerXmlFileType, "FXmlParser", 0);

} // namespace

const FXmlAttribute* FXmlAttributeList::at(int32_t index) const
{
    // Items beyond used_ may exist from earlier tags and are not part of this one.
    if (index < 0 || index >= used_)
        return nullptr;
    return items_[size_t(index)].get();
}

// Searches in document order, so of two attributes with the same name the first is found.
const FXmlAttribute* FXmlAttributeList::find(const char* name) const
{
    if (!name)
        return nullptr;
    const ConstString key(name);
    for (int32_t i = 0; i < used_; ++i) {
        if (items_[size_t(i)]->getName().compare(key) == 0)
            return items_[size_t(i)].get();
    }
    return nullptr;
}

// Null means that the attribute is missing; an attribute with an empty value gives a pointer to an
// empty string.
const String* FXmlAttributeList::findValue(const char* name) const
{
    const FXmlAttribute* attribute = find(name);
    return attribute ? &attribute->getValue() : nullptr;
}

// Reuses the item at this place from an earlier tag when there is one. Returns null when memory
// runs out, and the tag then fails.
FXmlAttribute* FXmlAttributeList::append()
{
    try {
        if (size_t(used_) == items_.size())
            items_.push_back(IPtr<FXmlAttribute>::adopt(new FXmlAttribute));
        else if (items_[size_t(used_)]->getRefCount() > 1)
            items_[size_t(used_)] = IPtr<FXmlAttribute>::adopt(new FXmlAttribute);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return items_[size_t(used_++)].get();
}

// Without buffering the block is one byte, so the stream is read hardly further than the parser
// has come. The token buffer has one byte more than the capacity given to the tokenizer.
FXmlParser::FXmlParser(FStream* stream, bool buffered)
    : block_(buffered ? kBlockSize : 1), token_(size_t(kTokenCapacity) + 1)
{
    setStream(stream);
}

FXmlParser::~FXmlParser()
{
    if (stream_)
        stream_->release();
}

void FXmlParser::setStream(FStream* stream)
{
    // The new stream is retained before the old one is released: when both are the same, releasing
    // first could destroy it.
    if (stream)
        stream->addRef();
    if (stream_)
        stream_->release();
    stream_ = stream;
    // Bytes buffered from the old stream and an open CDATA section must not carry over. The open
    // tags, line number, error and code page are not touched here.
    position_ = 0;
    fill_ = 0;
    hasLookAhead_ = false;
    lookAhead_ = 0;
    cdataOpen_ = false;
    cdataBrackets_ = 0;
}

const FFileType& FXmlParser::xmlFileType()
{
    static const FFileType type(u"XML File", nullptr, u"xml", u"xml", u"text/xml");
    return type;
}

void FXmlParser::setError(int32_t code)
{
    // The first error stays, as later ones mostly follow from it.
    if (error_ == kNoError)
        error_ = code;
}

const char16_t* FXmlParser::errorText() const
{
    switch (error_) {
    case kMalformed: return u"Xml data malformed!";
    case kUnexpectedTag: return u"Unexpected tag or invalid attributes!";
    case kUnexpectedEnd: return u"Unexpected end of file!";
    case kMissingAttributes: return u"Not enough actual attributes in tag!";
    case kUnexpectedTagName: return u"Unexpected Tag!";
    default: return u"";
    }
}

void FXmlParser::lineText(String& text) const { text.printf16(u"Line %d", line_ + 1); }

// Reading bytes.

bool FXmlParser::fillBuffer()
{
    uint32_t start = 0;
    if (hasLookAhead_) {
        // The look-ahead byte was already taken from the stream, so it must come first in the new
        // block. In a block of one byte it fills the block and nothing is read.
        block_[0] = lookAhead_;
        hasLookAhead_ = false;
        start = 1;
    }
    int64_t got = 0;
    if (stream_ && start < block_.size())
        got = stream_->readRaw(block_.data() + start, int64_t(block_.size() - start));
    // A failed read is treated as the end of the input.
    if (got < 0)
        got = 0;
    fill_ = start + uint32_t(got);
    position_ = 0;
    return fill_ > 0;
}

uint8_t FXmlParser::readCharAfterFill()
{
    // Zero stands for the end of the input. After a successful fill there is at least one byte, so
    // readChar finds it in the block.
    return fillBuffer() ? readChar() : 0;
}

// Looks one byte past the block without replacing the block, so unreadChar can still step back
// inside it. The byte is kept for the next fillBuffer.
uint8_t FXmlParser::peekCharBeyondBlock()
{
    if (hasLookAhead_)
        return lookAhead_;
    uint8_t byte = 0;
    if (!stream_ || stream_->readRaw(&byte, 1) != 1)
        return 0;
    // A real zero byte cannot be told from the end of the input by the callers, so it makes the
    // document malformed.
    if (byte == 0)
        setError(kMalformed);
    lookAhead_ = byte;
    hasLookAhead_ = true;
    return byte;
}

// The byte must be the one read last: it is not stored, the position only moves back. Several
// bytes are therefore put back in reverse order.
void FXmlParser::unreadChar(uint8_t byte)
{
    if (byte == 0)
        return;
    if (position_ > 0) {
        --position_;
        return;
    }
    // At the start of the block: read again from the byte before it.
    if (!stream_)
        return;
    // With a block of 4096 bytes and a look-ahead byte, a stream at 8193 gives 8193 - 4096 - 1 =
    // 4096. The byte to read again is at 4095, so the stream must be able to seek.
    const int64_t blockStart = stream_->tell() - int64_t(fill_) - (hasLookAhead_ ? 1 : 0);
    if (blockStart < 1 || stream_->seek(blockStart - 1, FStreamer::kSeekSet) < 0) {
        setError(kMalformed);
        return;
    }
    hasLookAhead_ = false;
    fill_ = 0;
    fillBuffer();
}

int64_t FXmlParser::tell() const
{
    if (!stream_)
        return 0;
    // The offset of the next unread byte: with the stream at 4096 after filling 4096 bytes, of
    // which 100 are used, the answer is 100.
    return stream_->tell() + int64_t(position_) - int64_t(fill_) - (hasLookAhead_ ? 1 : 0);
}

void FXmlParser::syncStream()
{
    if (!stream_)
        return;
    // tell() needs the old position and fill, so it is called before they are cleared. Afterwards
    // the stream stands where parsing stopped and others can read on from there.
    stream_->seek(tell(), FStreamer::kSeekSet);
    position_ = 0;
    fill_ = 0;
    hasLookAhead_ = false;
}

void FXmlParser::lineEnd(uint8_t first)
{
    // The second byte of a two-byte line end is consumed, so that the pair counts as one line.
    if (isLineEndPartner(first, peekChar()))
        readChar();
    ++line_;
}

// Tokens.

int32_t FXmlParser::nextToken(char* buffer, int32_t& length, bool inTag)
{
    // length brings the buffer's capacity in and takes the token's length out.
    const int32_t capacity = length;
    length = 0;
    buffer[0] = 0;
    for (;;) {
        const uint8_t c = readChar();
        if (c == 0)
            return kEndOfInput;
        if (isBlank(c)) {
            // Only spaces and tabs are left out this way; line ends are returned as tokens in
            // either mode.
            if (skipsWhiteSpace())
                continue;
            int32_t n = 0;
            buffer[n++] = char(c);
            while (n < capacity - 1 && isBlank(peekChar()))
                buffer[n++] = char(readChar());
            buffer[n] = 0;
            length = n;
            return kWhiteSpace;
        }
        if (isLineEndByte(c)) {
            int32_t n = 0;
            buffer[n++] = char(c);
            const uint8_t next = peekChar();
            if (isLineEndPartner(c, next))
                buffer[n++] = char(readChar());
            buffer[n] = 0;
            length = n;
            ++line_;
            return kLineEnd;
        }
        // Was set to zero above, but the token readers expect the capacity in it.
        length = capacity;
        if (inTag)
            return readTagToken(c, buffer, length);
        if (c == '<')
            return readMarkupToken(buffer, length);
        return readTextToken(c, buffer, length);
    }
}

int32_t FXmlParser::readTagToken(uint8_t c, char* buffer, int32_t& length)
{
    const int32_t capacity = length;
    if (c == '/' || c == '?') {
        // The '>' must follow at once: "/ >" is a bad token.
        if (readChar() != '>')
            return kBadToken;
        buffer[0] = char(c);
        buffer[1] = '>';
        buffer[2] = 0;
        length = 2;
        return c == '/' ? kEmptyTagEnd : kInstructionEnd;
    }
    if (c == '>') {
        buffer[0] = '>';
        buffer[1] = 0;
        length = 1;
        return kTagEnd;
    }
    // An attribute: the name up to '=', white space, then a quoted value.
    int32_t n = 0;
    uint8_t ch = c;
    while (ch != '=') {
        // Any of these before '=' means an attribute without a value or a broken tag. White space
        // is let through into the buffer, and addAttribute trims it at both ends.
        if (ch == 0 || ch == '>' || ch == '<' || ch == '"' || ch == '\'' || n >= capacity - 1)
            return kBadToken;
        if (isLineEndByte(ch))
            lineEnd(ch);
        buffer[n++] = char(ch);
        ch = readChar();
    }
    if (n >= capacity - 1)
        return kBadToken;
    buffer[n++] = '=';
    uint8_t quote = readChar();
    // White space between '=' and the quote is not stored, because addAttribute expects the quote
    // directly behind '='.
    while (isWhite(quote)) {
        if (isLineEndByte(quote))
            lineEnd(quote);
        quote = readChar();
    }
    if (quote != '"' && quote != '\'')
        return kBadToken;
    if (n >= capacity - 1)
        return kBadToken;
    buffer[n++] = char(quote);
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        ch = readChar();
        if (ch == 0 || n >= capacity - 1)
            return kBadToken;
        countLines(ch, pairOpen, previous);
        buffer[n++] = char(ch);
        // Only the kind of quote that opened the value closes it; the other kind, '<' and '>' are
        // plain content.
        if (ch == quote)
            break;
        // The byte behind a backslash is taken without testing it for the closing quote. Both
        // bytes stay in the value.
        if (ch == '\\' && hasBackslashEscapes()) {
            ch = readChar();
            if (ch == 0 || n >= capacity - 1)
                return kBadToken;
            countLines(ch, pairOpen, previous);
            buffer[n++] = char(ch);
        }
    }
    buffer[n] = 0;
    length = n;
    return kAttribute;
}

bool FXmlParser::readName(char* buffer, int32_t& count, int32_t capacity, bool stopAtQuestionMark)
{
    for (;;) {
        // Peeks, so that the byte that ends the name is left for the tag reader, which needs the
        // '/' or '>'.
        const uint8_t ch = peekChar();
        if (ch == 0)
            return false;
        if (isWhite(ch) || ch == '/' || ch == '>' || (stopAtQuestionMark && ch == '?'))
            break;
        // A name that does not fit fails instead of being cut, since a cut name could match a
        // different element.
        if (count >= capacity - 1)
            return false;
        buffer[count++] = char(readChar());
    }
    buffer[count] = 0;
    return true;
}

int32_t FXmlParser::readMarkupToken(char* buffer, int32_t& length)
{
    const int32_t capacity = length;
    int32_t n = 0;
    buffer[n++] = '<';
    const uint8_t c = readChar();
    if (c == '/') {
        buffer[n++] = '/';
        for (;;) {
            const uint8_t ch = readChar();
            // No white space is allowed in an end tag, so "</a >" is a bad token.
            if (ch == 0 || isWhite(ch) || n >= capacity - 1)
                return kBadToken;
            buffer[n++] = char(ch);
            if (ch == '>')
                break;
        }
        buffer[n] = 0;
        length = n;
        // "</>" has three bytes and no name.
        return n > 3 ? kEndTag : kBadToken;
    }
    if (c == '?') {
        buffer[n++] = '?';
        // A '?' ends the name here, so "<?xml?>" gives "<?xml". The count is still 2 when no name
        // follows.
        if (!readName(buffer, n, capacity, true) || n == 2)
            return kBadToken;
        length = n;
        return kInstruction;
    }
    if (c == '!') {
        buffer[n++] = '!';
        const uint8_t d = readChar();
        if (d == '-') {
            buffer[n++] = '-';
            const uint8_t e = readChar();
            if (e == 0)
                return kBadToken;
            buffer[n++] = char(e);
            buffer[n] = 0;
            length = n;
            return kCommentStart;
        }
        if (d != 'D' && d != 'd' && d != '[')
            return kBadToken;
        buffer[n++] = char(d);
        // Six more bytes complete either opening: "<![" with "CDATA[" and "<!D" with "OCTYPE".
        // Their spelling is not tested here; parseLevel compares it for CDATA.
        for (int32_t i = 0; i < 6; ++i) {
            const uint8_t ch = readChar();
            if (ch == 0)
                return kBadToken;
            buffer[n++] = char(ch);
        }
        buffer[n] = 0;
        length = n;
        return d == '[' ? kCDataStart : kDocTypeStart;
    }
    if (c == 0 || isWhite(c) || c == '/' || c == '>')
        return kBadToken;
    buffer[n++] = char(c);
    if (!readName(buffer, n, capacity, false))
        return kBadToken;
    length = n;
    return kStartTag;
}

// The first byte was already read by nextToken and did not begin markup. Text cut off by the end
// of the input is returned as kEndOfInput, which parseLevel reports as an error while an element
// is open.
int32_t FXmlParser::readTextToken(uint8_t c, char* buffer, int32_t& length)
{
    const int32_t capacity = length;
    int32_t n = 0;
    bool pairOpen = false;
    uint8_t previous = 0;
    countLines(c, pairOpen, previous);
    buffer[n++] = char(c);
    const TextEnd end = readTextRun(buffer, capacity, n, pairOpen, previous);
    buffer[n] = 0;
    length = n;
    return end == kTextInputEnd ? kEndOfInput : kText;
}

FXmlParser::TextEnd FXmlParser::readTextRun(char* buffer, int32_t capacity, int32_t& n, bool& pairOpen,
                                            uint8_t& previous)
{
    for (;;) {
        // One place stays free for the terminating zero that the callers add.
        if (n >= capacity - 1)
            return kTextFull;
        const uint8_t ch = readChar();
        if (ch == 0)
            return kTextInputEnd;
        // Inside a CDATA section '<' has no meaning. The state is a member, so a section may run
        // across several pieces; its opening and closing markers remain part of the text.
        if (cdataOpen_) {
            countLines(ch, pairOpen, previous);
            buffer[n++] = char(ch);
            // Tested before the count is updated. The count stops at 2, so "]]]>" closes the
            // section just as "]]>" does.
            if (ch == '>' && cdataBrackets_ == 2)
                cdataOpen_ = false;
            cdataBrackets_ = ch == ']' ? (cdataBrackets_ < 2 ? cdataBrackets_ + 1 : 2) : 0;
            continue;
        }
        if (ch != '<') {
            countLines(ch, pairOpen, previous);
            buffer[n++] = char(ch);
            continue;
        }
        // Outside every element a '<' ends the text without any look-ahead.
        if (openTags_.empty()) {
            unreadChar(ch);
            return kTextMarkup;
        }
        const uint8_t slash = readChar();
        if (slash != '/') {
            // A child element, a comment or an instruction ends the text.
            unreadChar(slash);
            uint8_t ahead[kLessThanLookAhead];
            int32_t count = 0;
            const LessThan begins = readAfterLessThan(ahead, count);
            if (begins == kBeginsMarkup) {
                // In reverse order, because unreadChar only steps back. The '<' follows last, so
                // that the next token starts with it.
                for (int32_t i = count - 1; i >= 0; --i)
                    unreadChar(ahead[i]);
                unreadChar('<');
                return kTextMarkup;
            }
            int32_t taken = count;
            if (begins == kStaysText) {
                // The last byte read is the one that did not fit. It is read again by the loop,
                // since it may be a '<' or a line end: for "<b)" only "<b" is added here.
                --taken;
                unreadChar(ahead[taken]);
                if (ahead[taken] == 0)
                    return kTextInputEnd;
            }
            // The '<' and what follows must go into one piece. Without room all of it is put back
            // and the next piece begins with it, so a piece must be able to hold the full
            // look-ahead.
            if (n + 1 + taken >= capacity - 1) {
                for (int32_t i = taken - 1; i >= 0; --i)
                    unreadChar(ahead[i]);
                unreadChar('<');
                return kTextFull;
            }
            // The bytes behind '<' contain no line end, so only this call is needed; it also ends
            // an open line-end pair.
            countLines('<', pairOpen, previous);
            buffer[n++] = '<';
            for (int32_t i = 0; i < taken; ++i)
                buffer[n++] = char(ahead[i]);
            if (begins == kOpensCData) {
                cdataOpen_ = true;
                cdataBrackets_ = 0;
            }
            continue;
        }
        // Only the end tag of the innermost open element ends the text.
        const String& open = openTags_.back();
        const char* name = open.text8();
        const int32_t nameLength = open.length();
        int32_t matched = 0;
        uint8_t mismatch = 0;
        while (matched < nameLength) {
            const uint8_t next = readChar();
            if (next != uint8_t(name[matched])) {
                mismatch = next;
                break;
            }
            ++matched;
        }
        // The byte behind the name is not examined. An end tag that merely starts with the open
        // name also ends the text, and closeElement then rejects it.
        if (matched == nameLength) {
            for (int32_t i = nameLength - 1; i >= 0; --i)
                unreadChar(uint8_t(name[i]));
            unreadChar('/');
            unreadChar('<');
            return kTextMarkup;
        }
        // Not the end tag: "</" and what matched are text; the differing byte is read again.
        unreadChar(mismatch);
        if (mismatch == 0)
            return kTextInputEnd;
        if (n + 2 + matched >= capacity - 1) {
            // No room: put the read-ahead back as well and end the piece here.
            for (int32_t i = matched - 1; i >= 0; --i)
                unreadChar(uint8_t(name[i]));
            unreadChar('/');
            unreadChar('<');
            return kTextFull;
        }
        buffer[n++] = '<';
        buffer[n++] = '/';
        for (int32_t i = 0; i < matched; ++i)
            buffer[n++] = name[i];
    }
}

FXmlParser::LessThan FXmlParser::readAfterLessThan(uint8_t* ahead, int32_t& count)
{
    count = 0;
    // Each byte read is recorded, including the one that decides, so that the caller can put back
    // exactly what was read.
    const auto take = [&]() {
        const uint8_t byte = readChar();
        ahead[count++] = byte;
        return byte;
    };
    const uint8_t first = take();
    if (first == '!') {
        const uint8_t second = take();
        if (second == '-')
            return take() == '-' ? kBeginsMarkup : kStaysText;
        if (second != '[')
            return kStaysText;
        // With '!' and '[' this records up to eight bytes, so kLessThanLookAhead must not be less
        // than 8.
        for (const char* rest = "CDATA["; *rest; ++rest) {
            if (take() != uint8_t(*rest))
                return kStaysText;
        }
        return kOpensCData;
    }
    if (first == '?')
        return isNameStart(take()) ? kBeginsMarkup : kStaysText;
    if (!isNameStart(first))
        return kStaysText;
    while (count < kLessThanLookAhead) {
        const uint8_t byte = take();
        // A name followed by one of these looks like a tag: "a<b c" begins markup, while "a<b)"
        // stays text.
        if (isWhite(byte) || byte == '/' || byte == '>')
            return kBeginsMarkup;
        if (!isNameByte(byte))
            return kStaysText;
    }
    // The name is longer than the look-ahead, and so far each byte fits a tag.
    return kBeginsMarkup;
}

namespace {

// A numeric character reference "&#x...;" or "&#...;" at p: its length and its value, or 0 when
// p holds none (no digits, another character among them, or a value beyond U+10FFFF).
int32_t numericReference(const char* p, uint32_t& value)
{
    // The text must end with a zero byte, which stops this test and the digit loop. Only a small
    // 'x' introduces hexadecimal digits.
    if (p[0] != '&' || p[1] != '#')
        return 0;
    const bool hex = p[2] == 'x';
    int32_t i = hex ? 3 : 2;
    const int32_t first = i;
    value = 0;
    for (;; ++i) {
        const char c = p[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            break;
        value = value * (hex ? 16 : 10) + digit;
        // Tested after each digit, so the value cannot overflow 32 bits however many digits
        // follow.
        if (value > 0x10FFFF)
            return 0;
    }
    if (i == first || p[i] != ';')
        return 0;
    // The length includes the ';'. For "&#x41;" the digits start at index 3, the ';' is at 5, and
    // the answer is 6 with the value 0x41.
    return i + 1;
}

// Earlier writers gave each byte of a UTF-8 text its own reference ("&#xc3;&#xa4;" for one
// character): a run of byte references that forms one whole UTF-8 sequence stands for those
// bytes. Answers the length of the run and the bytes, or 0.
int32_t byteReferenceRun(const char* p, uint32_t lead, char* bytes, int32_t& count)
{
    // The lead byte tells how many bytes follow. 0xC0, 0xC1 and values above 0xF4 begin no valid
    // UTF-8 sequence and give 0, so the caller takes the number as a character.
    const int32_t needed = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                           : lead >= 0xF0 && lead <= 0xF4                               ? 3
                                                                                        : 0;
    if (needed == 0)
        return 0;
    uint32_t value = 0;
    int32_t length = numericReference(p, value);
    bytes[0] = char(lead);
    for (int32_t k = 1; k <= needed; ++k) {
        uint32_t next = 0;
        const int32_t step = numericReference(p + length, next);
        uint32_t low = 0x80;
        uint32_t high = 0xBF;
        if (k == 1) {
            // The first following byte has a narrower range for some leads, which rules out
            // overlong forms (0xE0, 0xF0), surrogates (0xED) and values beyond U+10FFFF (0xF4).
            low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        }
        // A step of 0 means that no further reference follows. count is not set yet, and the
        // caller encodes the lead as a single character instead.
        if (step == 0 || next < low || next > high)
            return 0;
        bytes[k] = char(next);
        length += step;
    }
    count = needed + 1;
    return length;
}

// The character in UTF-8; answers the byte count.
int32_t encodeUtf8(uint32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// The bytes of the numeric reference at p in the code page; 0 leaves the reference as written
// (zero, a surrogate, or a character the system code page lacks). A reference is never shorter
// than its bytes, so decoding in place is safe.
int32_t decodeNumericReference(const char* p, uint32_t codePage, char* bytes, int32_t& count)
{
    uint32_t value = 0;
    const int32_t length = numericReference(p, value);
    if (length == 0 || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (codePage == kCodePageUtf8) {
        // Tried first, so "&#xc3;&#xa4;" becomes the one character of those two bytes and not two
        // characters.
        if (const int32_t run = byteReferenceRun(p, value, bytes, count))
            return run;
        count = encodeUtf8(value, bytes);
        return length;
    }
    char byte = 0;
    // A value above 0xFFFF does not fit the 16-bit character that is narrowed, so it is ruled out
    // before the cast.
    if (value > 0xFFFF || !narrowSystemChar(char16_t(value), byte))
        return 0;
    bytes[0] = byte;
    count = 1;
    return length;
}

} // namespace

// Rewrites the text in place: the result is never longer, so out does not overtake p. References
// that cannot be resolved stay as written. nonAscii is only ever set, so the caller must start it
// at false.
void FXmlParser::decodeEntities(char* text, bool& nonAscii, bool macTable, uint32_t codePage)
{
    if (!text)
        return;
    char* out = text;
    const char* p = text;
    while (*p) {
        if (*p == '&' && p[1] == '#') {
            char bytes[4];
            int32_t count = 0;
            if (const int32_t length = decodeNumericReference(p, codePage, bytes, count)) {
                for (int32_t i = 0; i < count; ++i) {
                    if (uint8_t(bytes[i]) >= 0x80)
                        nonAscii = true;
                    *out++ = bytes[i];
                }
                p += length;
                continue;
            }
        } else if (*p == '&') {
            int32_t k = 1;
            // Another '&' ends the name, so in "&x&lt;" the second reference is still decoded.
            while (k <= kMaxEntityName + 1 && p[k] && p[k] != ';' && p[k] != '&')
                ++k;
            // k is the index of the ';', so the name has k - 1 bytes: at least one, and at most
            // kMaxEntityName, which leaves room for the zero.
            if (p[k] == ';' && k > 1 && k <= kMaxEntityName + 1) {
                char name[kMaxEntityName + 1];
                std::memcpy(name, p + 1, size_t(k - 1));
                name[k - 1] = 0;
                const uint8_t byte = lookupXmlEntity(name, macTable);
                if (byte != 0) {
                    if (byte >= 0x80)
                        nonAscii = true;
                    // The ISO 8859-1 byte is the character's number: in a UTF-8 document it is
                    // written as that character ("&auml;" is never shorter than its bytes).
                    if (byte >= 0x80 && codePage == kCodePageUtf8 && !macTable)
                        out += encodeUtf8(byte, out);
                    else
                        *out++ = char(byte);
                    p += k + 1;
                    continue;
                }
            }
        }
        *out++ = *p++;
    }
    *out = 0;
}

// The parse loop.

bool FXmlParser::parse(FXmlScope* scope) { return parseLevel(scope, false); }

// For use by a startElement handler. Without it the content is parsed by the loop that called the
// handler. It needs an element with content: an empty one is not on the stack, so the parent's
// content would be skipped.
void FXmlParser::skipElement() { parseLevel(scope_, true); }

// Runs until the element that was innermost at the call is closed. If a handler for "a" in
// "<a><b/></a>" calls parse, the depth is 1 and "</a>" brings the stack to 0, which ends the inner
// loop. The end of "a" is thus reported with the inner scope.
bool FXmlParser::parseLevel(FXmlScope* scope, bool discard)
{
    FXmlScope* saved = scope_;
    scope_ = scope;
    const size_t depth = openTags_.size();
    // Nested levels share this buffer, so a token is gone once a handler has parsed further.
    char* buffer = token_.data();
    bool done = false;
    // An error or stop_ also ends the outer loops, as each level tests the same members.
    while (!done && !stop_ && error_ == kNoError) {
        int32_t length = kTokenCapacity;
        switch (nextToken(buffer, length, false)) {
        case kEndOfInput:
            if (!openTags_.empty())
                setError(kUnexpectedEnd);
            done = true;
            break;
        case kStartTag:
            readStartTag(scope, discard);
            break;
        case kEndTag:
            closeElement(buffer, length, scope, discard);
            // The outermost call starts with depth 0, so its first test cannot hold. It reads on
            // to the end of the input unless stopsAtRootEnd() ends it behind the root.
            if (openTags_.size() < depth || (stopsAtRootEnd() && openTags_.empty()))
                done = true;
            break;
        case kText:
            readText(buffer, length, scope, !discard);
            break;
        case kLineEnd:
        case kWhiteSpace:
            break;
        case kInstruction:
            readInstruction(buffer);
            break;
        case kCommentStart:
            // Comments within discarded content are skipped even if the parser delivers comments.
            if (deliversComments() && !discard)
                readComment(scope);
            else
                skipComment();
            break;
        case kCDataStart:
            // Inside an element a CDATA section is text, read as the text it would be after
            // other text; outside every element it is skipped.
            if (!openTags_.empty() && std::strcmp(buffer, "<![CDATA[") == 0) {
                cdataOpen_ = true;
                cdataBrackets_ = 0;
                readText(buffer, length, scope, !discard);
            }
            else
                skipCData();
            break;
        case kDocTypeStart:
            skipDocType();
            break;
        default:
            setError(kMalformed);
            break;
        }
    }
    scope_ = saved;
    // A stop asked for by a handler is not an error and gives true.
    return error_ == kNoError;
}

// Returns the token that closed the tag, so that each caller can test for the ending it needs. The
// list is rebuilt for each tag, and the attributes of the tag before are gone.
int32_t FXmlParser::readTagAttributes()
{
    attributes_.clear();
    char* buffer = token_.data();
    for (;;) {
        int32_t length = kTokenCapacity;
        const int32_t kind = nextToken(buffer, length, true);
        switch (kind) {
        case kWhiteSpace:
        case kLineEnd:
            break;
        case kAttribute:
            if (!addAttribute(buffer, length))
                return kBadToken;
            break;
        case kEmptyTagEnd:
        case kTagEnd:
        case kInstructionEnd:
        case kEndOfInput:
            return kind;
        default:
            return kBadToken;
        }
    }
}

bool FXmlParser::addAttribute(char* token, int32_t length)
{
    char* equals = static_cast<char*>(std::memchr(token, '=', size_t(length)));
    if (!equals)
        return false;
    char* nameStart = token;
    char* nameEnd = equals;
    while (nameStart < nameEnd && isWhite(uint8_t(*nameStart)))
        ++nameStart;
    while (nameEnd > nameStart && isWhite(uint8_t(nameEnd[-1])))
        --nameEnd;
    // A name of kMaxAttributeName bytes or more is refused, not cut.
    if (nameEnd == nameStart || nameEnd - nameStart >= kMaxAttributeName)
        return false;
    // The tokenizer ends the token with the closing quote, which matches the opening one.
    char* value = equals + 1;
    char* end = token + length - 1;
    // The opening and the closing quote must be two different bytes. For a="" value then moves
    // onto end and the length is 0.
    if (value >= end)
        return false;
    ++value;
    // Measured before references are decoded, so a value whose decoded text would fit can still be
    // refused.
    if (end - value >= kMaxAttributeValue)
        return false;
    *end = 0;
    FXmlAttribute* attribute = attributes_.append();
    if (!attribute)
        return false;
    assignUnlessEqual(attribute->name_, nameStart, int32_t(nameEnd - nameStart));
    // Only a reference changes the value: most have none, and keep the length they have.
    bool nonAscii = false;
    int32_t valueLength = int32_t(end - value);
    if (std::memchr(value, '&', size_t(valueLength))) {
        decodeEntities(value, nonAscii, usesMacEntities(), codePage_);
        valueLength = int32_t(std::strlen(value));
    }
    assignUnlessEqual(attribute->value_, value, valueLength);
    // Only a decoded reference leads to widening. Bytes above 0x7F that stood directly in the
    // document leave the value an 8-bit text.
    if (nonAscii && widensEntityValues())
        attribute->value_.toWideString(codePage_);
    return true;
}

void FXmlParser::readStartTag(FXmlScope* scope, bool discard)
{
    // Handlers may recurse once for each open element, so this bound also limits the depth of the
    // call stack.
    if (openTags_.size() >= size_t(kMaxDepth)) {
        setError(kMalformed);
        return;
    }
    // The attribute tokens overwrite the token buffer: the name goes to a buffer of its own,
    // reused from tag to tag.
    try {
        // Skips the '<' at the front of the token.
        tagName_.assign(token_.data() + 1);
    } catch (const std::bad_alloc&) {
        setError(kMalformed);
        return;
    }
    const int32_t closing = readTagAttributes();
    if (closing == kEndOfInput) {
        setError(kUnexpectedEnd);
        return;
    }
    if (closing != kTagEnd && closing != kEmptyTagEnd) {
        setError(kMalformed);
        return;
    }
    const bool empty = closing == kEmptyTagEnd;
    // A handler may parse the content of an element with content, which reads further tags:
    // its name is a copy that lasts the whole call. An empty element has no content to parse.
    if (!empty) {
        try {
            openTags_.emplace_back(tagName_.c_str());
        } catch (const std::bad_alloc&) {
            setError(kMalformed);
            return;
        }
    }
    // The element was put on the stack all the same, because its end tag must still be matched
    // while content is discarded.
    if (discard || stop_)
        return;
    String name;
    if (!empty)
        name.assign(openTags_.back());
    // An empty element is reported by this call alone: its flag is set and no endElement call
    // follows.
    if (!startElement(empty ? tagName_.c_str() : name.text8(), attributes_, empty, scope))
        setError(kUnexpectedTag);
}

void FXmlParser::readInstruction(const char* token)
{
    // Compared first, because reading the attributes overwrites the token.
    const bool isDeclaration = std::strcmp(token, "<?xml") == 0;
    const int32_t closing = readTagAttributes();
    if (closing == kEndOfInput) {
        setError(kUnexpectedEnd);
        return;
    }
    if (closing != kInstructionEnd) {
        setError(kMalformed);
        return;
    }
    if (!isDeclaration)
        return;
    const String* encoding = attributes_.findValue("encoding");
    // Any other encoding, or none, leaves the code page as it is.
    if (encoding && encoding->compare(ConstString("utf-8"), true) == 0)
        codePage_ = kCodePageUtf8;
}

void FXmlParser::closeElement(const char* token, int32_t length, FXmlScope* scope, bool discard)
{
    if (openTags_.empty()) {
        setError(kMalformed);
        return;
    }
    // Moved to a local so that the name lasts through the endElement call, although the element is
    // already off the stack by then.
    String element = std::move(openTags_.back());
    openTags_.pop_back();
    // token is "</name>".
    const int32_t nameLength = length - 3;
    if (element.length() != nameLength || std::memcmp(element.text8(), token + 2, size_t(nameLength)) != 0) {
        setError(kMalformed);
        return;
    }
    if (!stop_ && !discard && !endElement(element.text8(), scope))
        setError(kUnexpectedTag);
}

// Hands a text over in one or more pieces, then calls characters once more with length 0 to mark
// its end. The pieces hold the bytes as they stand in the document, with references not decoded.
void FXmlParser::readText(const char* first, int32_t length, FXmlScope* scope, bool deliver)
{
    // The first piece lies in the shared token buffer and is delivered before anything else is
    // read.
    if (deliver && !stop_)
        characters(first, length, scope);
    // The text goes on under the rule of the text token, so that where a piece ends does not
    // change what the document reads as.
    char chunk[kTextChunk + 1];
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        int32_t n = 0;
        const TextEnd end = readTextRun(chunk, kTextChunk + 1, n, pairOpen, previous);
        chunk[n] = 0;
        if (deliver && !stop_ && n > 0)
            characters(chunk, n, scope);
        // A discarded text is still read to its end, and an end of input inside an element is
        // reported for it too.
        if (end == kTextInputEnd && !openTags_.empty())
            setError(kUnexpectedEnd);
        if (end != kTextFull) {
            if (deliver && !stop_)
                characters(chunk + n, 0, scope);
            return;
        }
    }
}

void FXmlParser::skipComment()
{
    // Comments nest here: each "<!--" inside needs a "-->" of its own. The opening marker was
    // already read, hence 1.
    int32_t level = 1;
    char window[4] = {0, 0, 0, 0};
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        const uint8_t c = readChar();
        if (c == 0) {
            setError(kUnexpectedEnd);
            return;
        }
        countLines(c, pairOpen, previous);
        std::memmove(window, window + 1, 3);
        window[3] = char(c);
        if (std::memcmp(window + 1, "-->", 3) == 0) {
            if (--level == 0)
                return;
            // Cleared so that no byte serves two markers.
            std::memset(window, 0, 4);
        } else if (std::memcmp(window, "<!--", 4) == 0) {
            ++level;
            std::memset(window, 0, 4);
        }
    }
}

void FXmlParser::readComment(FXmlScope* scope)
{
    // Full pieces keep their last four bytes back, so that a closing or opening marker is
    // always found whole within the piece.
    constexpr int32_t kHeld = 4;
    char chunk[kTextChunk + 1];
    int32_t n = 0;
    int32_t level = 1;
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        const uint8_t c = readChar();
        if (c == 0) {
            setError(kUnexpectedEnd);
            return;
        }
        countLines(c, pairOpen, previous);
        chunk[n++] = char(c);
        // The marker of the outermost comment is cut off before the last piece is delivered; the
        // flag true marks that piece.
        if (n >= 3 && std::memcmp(chunk + n - 3, "-->", 3) == 0) {
            if (--level == 0) {
                n -= 3;
                chunk[n] = 0;
                if (!stop_)
                    comment(chunk, scope, true);
                return;
            }
        } else if (n >= 4 && std::memcmp(chunk + n - 4, "<!--", 4) == 0) {
            // With flat comments an inner opening marker ends the current piece and is dropped,
            // and the first "-->" closes the comment. Otherwise inner markers stay in the text and
            // only the level changes.
            if (hasFlatComments()) {
                n -= 4;
                chunk[n] = 0;
                if (!stop_)
                    comment(chunk, scope, false);
                n = 0;
            } else {
                ++level;
            }
        }
        if (n == kTextChunk) {
            // The terminating zero overwrites the first held byte, so it is saved and put back
            // before the four bytes move to the front.
            const char held0 = chunk[n - kHeld];
            chunk[n - kHeld] = 0;
            if (!stop_)
                comment(chunk, scope, false);
            chunk[n - kHeld] = held0;
            std::memmove(chunk, chunk + n - kHeld, kHeld);
            n = kHeld;
        }
    }
}

// Reads up to and including "]]>". The window slides by one byte, so extra brackets in front of
// the '>' do no harm.
void FXmlParser::skipCData()
{
    char window[3] = {0, 0, 0};
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        const uint8_t c = readChar();
        if (c == 0) {
            setError(kUnexpectedEnd);
            return;
        }
        countLines(c, pairOpen, previous);
        window[0] = window[1];
        window[1] = window[2];
        window[2] = char(c);
        if (std::memcmp(window, "]]>", 3) == 0)
            return;
    }
}

void FXmlParser::skipDocType()
{
    bool inQuotes = false;
    bool inSubset = false;
    bool pairOpen = false;
    uint8_t previous = 0;
    for (;;) {
        const uint8_t c = readChar();
        if (c == 0) {
            setError(kUnexpectedEnd);
            return;
        }
        countLines(c, pairOpen, previous);
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            // A '>' ends the declaration only outside quotes and outside the brackets. In
            // "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first '>' belongs to the inner declaration and
            // the second one ends it.
            if (c == '[')
                inSubset = true;
            else if (c == ']')
                inSubset = false;
            else if (c == '>' && !inSubset)
                return;
        }
    }
}

// Returns the number of bytes written and adds no terminating zero. Each step writes at most one
// byte and reads at least one, so length bytes of output are enough.
int32_t decodeXmlText(uint32_t options, const char* text, int32_t length, char* out)
{
    constexpr int32_t kMaxName = 10;
    if (!text || !out || length <= 0)
        return 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    int32_t written = 0;
    int32_t i = 0;
    // True at the very start as well, so blanks at the front of the text are dropped like those at
    // the start of each later line.
    bool lineStart = true;
    while (i < length) {
        const char c = text[i];
        if (lineStart && isBlank(c)) {
            ++i;
            continue;
        }
        lineStart = false;
        if (isBreak(c)) {
            // Two break characters in a row are taken together, so a carriage return with its line
            // feed gives one output character.
            i += (i + 1 < length && isBreak(text[i + 1])) ? 2 : 1;
            out[written++] = (options & kXmlTextLineBreakAsBlank) ? ' ' : '\n';
            lineStart = true;
            continue;
        }
        if (c == '&' && (options & kXmlTextDecodeEntities)) {
            if (i + 1 == length)
                break;
            int32_t end = i + 1;
            while (end < length && end - (i + 1) <= kMaxName && text[end] != ';' && !isBlank(text[end])
                   && !isBreak(text[end]))
                ++end;
            // A name of one to ten characters closed by ';' is looked up. In each other case, and
            // for an unknown name, the '&' is copied and what follows is read as plain text.
            if (end < length && text[end] == ';' && end - (i + 1) <= kMaxName && end > i + 1) {
                char name[kMaxName + 1];
                std::memcpy(name, text + i + 1, size_t(end - (i + 1)));
                name[end - (i + 1)] = 0;
                if (const uint8_t byte = lookupXmlEntity(name)) {
                    out[written++] = char(byte);
                    i = end + 1;
                    continue;
                }
            }
        }
        out[written++] = c;
        ++i;
    }
    return written;
}

} // namespace vorn
