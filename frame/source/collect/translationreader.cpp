// The translation-file readers.
#include "collect/translationreader.h"

#include "base/stringobject.h"
#include "base/textconvert.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlparser2.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vorn {

namespace {

// Turns a translation file into addLanguage and addString calls on a receiver.
// TranslationLoader::load looks at the first bytes: UTF-8 files go through the XML parser to a
// handler that tracks its place with a state, others to TranslationScanner, which walks the bytes
// and checks tags against a stack of open elements. Entries are delivered while reading, so a file
// that fails halfway has already handed over its earlier ones. A failure leaves a message and a
// line on the loader and can also go to the alert callback, which is shared by all loaders and
// therefore atomic.
std::atomic<TranslationAlert> gAlert{nullptr};

// Number of leading bytes searched for the encoding declaration.
constexpr int32_t kDeclarationWindow = 127;
constexpr int32_t kContextBefore = 300;
constexpr int32_t kContextAfter = 200;

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isLetterOrDigit(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The two-character sequences backslash-n and backslash-t become a newline and a tab.
void replaceLineEscapes(std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound check keeps a backslash at the very end as it is. A doubled backslash is no
        // escape here: backslash, backslash, n becomes a backslash and a newline.
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'n' || text[i + 1] == u't')) {
            out += text[i + 1] == u'n' ? u'\n' : u'\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
}

// Both conversions work on zero-terminated text, so the result ends at the first zero.
std::u16string decodeUtf8(const std::string& text)
{
    String wide;
    wide.assignUtf8(text.c_str());
    return std::u16string(wide.text16());
}

// Each byte is widened by itself, so the result has one unit per byte and no input can fail.
std::u16string decode1252(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += widenSystemChar(c);
    return out;
}

// Shift-JIS as Windows extends it; bytes that do not decode become U+FFFD.
std::u16string decode932(const std::string& text)
{
    std::u16string out;
    iconv_t converter = iconv_open("UTF-16LE", "CP932");
    // Without a CP932 converter the text is still delivered, one unit per byte, instead of being
    // lost.
    if (converter == iconv_t(-1))
        return decode1252(text);
    // iconv wants a writable input pointer, so it works on a copy.
    std::string input(text);
    char* in = input.data();
    size_t inLeft = input.size();
    // A CP932 byte gives at most one UTF-16 unit, two bytes, so four per input byte leave ample
    // room.
    std::vector<char> buffer(input.size() * 4 + 4);
    while (inLeft > 0) {
        char* outAt = buffer.data();
        size_t outLeft = buffer.size();
        size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
        // The units are put together low byte first, as UTF-16LE orders them, whatever the byte
        // order of the machine.
        for (char* p = buffer.data(); p + 1 < outAt; p += 2)
            out += char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
        if (result == size_t(-1)) {
            // A full buffer is no decoding error: its content was taken above and in already
            // points at the rest.
            if (errno == E2BIG)
                continue;
            // iconv stops at the offending byte. One replacement character stands for it, exactly
            // one byte is skipped so the loop always gets on, and the converter state is reset.
            // The bytes 0x41 0x81, a letter and a lead byte without its partner, give "A" and
            // U+FFFD.
            out += kReplacementChar16;
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}

// Folds only A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The events of the XML parser for the UTF-8 form of translation files.
class TranslationXmlHandler : public XmlHandler
{
public:
    VORN_DECLARE_TYPE(TranslationXmlHandler, XmlHandler)

    TranslationXmlHandler(ITranslationReceiver& receiver, bool readLanguages)
        : receiver_(receiver), readLanguages_(readLanguages)
    {
    }

    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override
    {
        // Inside a String a child element is a translation, and its name is the language code. The
        // name comes again with the end tag, so only the blanks collected before the element need
        // dropping. For a String with Key "ok" holding a de element with the text Ja, the end tag
        // of de sends ("ok", "de", "Ja").
        if (state_ == kInString) {
            text_.clear();
            return;
        }
        if (std::strcmp(name, "LanguageTable") == 0) {
            state_ = kInLanguageTable;
        } else if (std::strcmp(name, "language") == 0) {
            const char* key = findAttribute(attributes, "key");
            // A language counts only directly in the language table and only with a key; anything
            // else stops the parse.
            if (state_ != kInLanguageTable || !key) {
                parser->stop();
                return;
            }
            code_ = key;
            state_ = kInLanguage;
        } else if (std::strcmp(name, "StringTable") == 0) {
            state_ = kInStringTable;
        } else if (std::strcmp(name, "String") == 0) {
            const char* key = findAttribute(attributes, "Key");
            if (state_ != kInStringTable) {
                parser->stop();
                return;
            }
            // A String without a Key gets the empty key. Attribute names are compared exactly:
            // "Key" here, but "key" for a language.
            key_ = decodeUtf8(key ? key : "");
            replaceLineEscapes(key_);
            state_ = kInString;
        }
    }

    void characterData(IXmlStreamParser* parser, const char* text, int32_t length) override
    {
        // The parser may deliver one text in several pieces, so they are appended. Text outside a
        // language or a String is only layout and is dropped.
        if ((state_ == kInLanguage || state_ == kInString) && text && length > 0)
            text_.append(text, size_t(length));
    }

    void endElement(IXmlStreamParser* parser, const char* name) override
    {
        // This returns before text_ is cleared. Blanks collected since the last translation stay
        // until the next translation starts or the table ends.
        if (std::strcmp(name, "String") == 0) {
            state_ = kInStringTable;
            return;
        }
        std::u16string text = decodeUtf8(text_);
        switch (state_) {
        case kInLanguageTable:
        case kInStringTable:
            state_ = kOutside;
            break;
        case kInLanguage:
            // Another element inside a language passes unnoticed at its start tag and stops the
            // parse here, at its end tag.
            if (std::strcmp(name, "language") != 0) {
                parser->stop();
                return;
            }
            // A language without code or name is skipped silently.
            if (readLanguages_ && !code_.empty() && !text.empty())
                receiver_.addLanguage(code_.c_str(), text.c_str());
            state_ = kInLanguageTable;
            break;
        case kInString:
            // An empty translation is not reported, so the receiver never sees it. A refusal by
            // the receiver ends the whole parse.
            if (!text.empty()) {
                replaceLineEscapes(text);
                if (receiver_.addString(key_.c_str(), name, text.c_str()) == kTranslationFailure) {
                    parser->stop();
                    return;
                }
            }
            break;
        default:
            break;
        }
        // The next text must start empty, or this one would be prepended to it.
        text_.clear();
    }

protected:
    ~TranslationXmlHandler() override = default;

private:
    enum State
    {
        kOutside = 0,
        kInLanguageTable = 1,
        kInLanguage = 2,
        kInStringTable = 3,
        kInString = 4,
    };

    static const char* findAttribute(const char** attributes, const char* name)
    {
        // The attributes are one flat array of name, value, name, value, ended by a null; a null
        // array means none.
        for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
            if (std::strcmp(attributes[i], name) == 0)
                return attributes[i + 1];
        return nullptr;
    }

    // Held by reference, so the receiver must outlive the handler.
    ITranslationReceiver& receiver_;
    bool readLanguages_;
    State state_ = kOutside;
    // Kept as raw UTF-8 and decoded only at the end tag, since a piece from the parser may end in
    // the middle of a character.
    std::string text_;
    std::string code_;
    std::u16string key_;
};

} // namespace

// Returns the callback set before, so a caller can put it back later.
TranslationAlert setTranslationAlert(TranslationAlert alert) { return gAlert.exchange(alert); }

void showTranslationAlert(const char16_t* message)
{
    // The pointer is loaded once, so another thread setting it to null between the test and the
    // call does no harm.
    if (TranslationAlert alert = gAlert.load())
        alert(message ? message : u"");
}

// The bytes are not copied and must stay valid while the loader is in use. Null data or a negative
// size becomes size 0, so later code need only check the size.
TranslationLoader::TranslationLoader(ITranslationReceiver& receiver, const void* data, int32_t size, bool readLanguages)
    : receiver_(receiver), data_(static_cast<const uint8_t*>(data)), size_(data && size > 0 ? size : 0),
      readLanguages_(readLanguages)
{
}

// True for a byte order mark, or for the declaration near the start in any mix of upper and lower
// case. It must be spelled with double quotes and without blanks around the equals sign; other
// spellings go to the scanner.
bool TranslationLoader::isUtf8(const void* data, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size <= 3)
        return false;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return true;
    static const char* declaration = "encoding=\"utf-8\"";
    const int32_t n = int32_t(std::strlen(declaration));
    const int32_t window = size < kDeclarationWindow ? size : kDeclarationWindow;
    // The declaration has 16 characters, so in a full window of 127 bytes the last start tried is
    // 111.
    for (int32_t at = 0; at + n <= window; ++at) {
        int32_t i = 0;
        for (; i < n; ++i) {
            char c = char(bytes[at + i]);
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != declaration[i])
                break;
        }
        if (i == n)
            return true;
    }
    return false;
}

bool TranslationLoader::loadUtf8()
{
    IPtr<TranslationXmlHandler> handler = IPtr<TranslationXmlHandler>::adopt(new TranslationXmlHandler(receiver_, readLanguages_));
    IPtr<FXmlParser2> parser = IPtr<FXmlParser2>::adopt(new FXmlParser2(handler, "UTF-8"));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<uint8_t*>(data_), size_));
    if (parser->parseStream(stream->getIBStream()))
        return true;
    // The parser's own message is preferred; the fixed text is used when it has none.
    IPtr<StringObject> message = IPtr<StringObject>::adopt(new StringObject);
    if (parser->getErrorText(message))
        errorText_.assign(*message);
    else
        errorText_.assign8("Xml Error");
    line_ = int32_t(parser->getCurrentLine());
    return false;
}

bool TranslationLoader::load(bool showErrors)
{
    bool ok;
    if (isUtf8(data_, size_)) {
        ok = loadUtf8();
    } else {
        TranslationScanner scanner(receiver_, data_, size_, readLanguages_);
        ok = scanner.parse();
        if (!ok) {
            // The scanner lives only in this branch, so its message and line are copied out.
            errorText_.assign(scanner.getErrorText());
            line_ = scanner.getLine();
        }
    }
    // The message stays on the loader whether or not it is shown.
    if (!ok && showErrors)
        showTranslationAlert(errorText_.text16());
    return ok;
}

TranslationScanner::TranslationScanner(ITranslationReceiver& receiver, const uint8_t* data, int32_t size,
                                       bool readLanguages)
    : receiver_(receiver), data_(data), size_(data && size > 0 ? size : 0), readLanguages_(readLanguages)
{
}

uint8_t TranslationScanner::peek(int32_t ahead) const
{
    int32_t at = position_ + ahead;
    // Gives 0 past the end, which looks the same as a zero byte in the data. Callers that must
    // tell the two apart also compare position_ with size_.
    return at < size_ ? data_[at] : 0;
}

// Moves one byte and keeps the line count right, so the reading methods step through here instead
// of changing position_ themselves.
void TranslationScanner::advance()
{
    if (position_ >= size_)
        return;
    uint8_t c = data_[position_++];
    if (c == '\r' || c == '\n') {
        // CR LF and LF CR are one line end.
        if (lastLineEnd_ != 0 && lastLineEnd_ != c) {
            lastLineEnd_ = 0;
            return;
        }
        ++line_;
        lastLineEnd_ = c;
        return;
    }
    lastLineEnd_ = 0;
}

bool TranslationScanner::startsWith(const char* text) const
{
    for (int32_t i = 0; text[i]; ++i)
        if (peek(i) != uint8_t(text[i]) || position_ + i >= size_)
            return false;
    return true;
}

void TranslationScanner::skipBlanks()
{
    while (position_ < size_ && isBlank(data_[position_]))
        advance();
}

// Blanks inside a language name or a translation are content; parse() uses this to know where it
// may skip them.
bool TranslationScanner::inText() const
{
    return !open_.empty() && (open_.back().kind == Kind::kLanguage || open_.back().kind == Kind::kTranslationText);
}

// Always returns false, so callers can write return fail(...). The position is not moved, so the
// line count stays at the place of the error.
bool TranslationScanner::fail(const char* message)
{
    // Context: from the start of the line before the current one, at most kContextBefore bytes
    // back but never less than the current line, to the position; then what follows.
    int32_t position = position_ < size_ ? position_ : size_;
    int32_t lineStart = position;
    while (lineStart > 0 && data_[lineStart - 1] != '\n' && data_[lineStart - 1] != '\r')
        --lineStart;
    int32_t previous = lineStart;
    // Steps back over a whole run of line ends, so empty lines are passed and the line before is
    // one with content.
    while (previous > 0 && (data_[previous - 1] == '\n' || data_[previous - 1] == '\r'))
        --previous;
    while (previous > 0 && data_[previous - 1] != '\n' && data_[previous - 1] != '\r')
        --previous;
    int32_t start = previous;
    // With the position at 1000, the current line starting at 990 and the one before at 600, the
    // start moves from 600 to 700. If the current line itself starts at 500, the check below takes
    // it back to 500.
    if (position - start > kContextBefore)
        start = position - kContextBefore;
    if (start > lineStart)
        start = lineStart;
    std::string context;
    // Zero bytes are left out because the text is appended as a zero-terminated string, which they
    // would cut short.
    for (int32_t i = start; i < position; ++i)
        if (data_[i] != 0)
            context += char(data_[i]);
    std::string after;
    for (int32_t i = position; i < size_ && i < position + kContextAfter && data_[i] != 0; ++i)
        after += char(data_[i]);
    errorText_.assign8(message);
    errorText_.append16(u"\n\n");
    // The excerpt is widened byte by byte whatever its language, so Japanese text shows up here as
    // single characters.
    errorText_.append16(decode1252(context).c_str());
    errorText_.append16(u"  <====== HERE ======  ");
    errorText_.append16(decode1252(after).c_str());
    return false;
}

// Reads on from behind the opening mark, consumes the end mark too, and refuses content of
// kBufferSize bytes or more.
bool TranslationScanner::readSkipped(const char* end, const char* tooLong, const char* notClosed)
{
    int32_t length = 0;
    for (;;) {
        if (position_ >= size_)
            return fail(notClosed);
        if (startsWith(end)) {
            for (const char* p = end; *p; ++p)
                advance();
            return true;
        }
        if (++length >= kBufferSize)
            return fail(tooLong);
        advance();
    }
}

bool TranslationScanner::readName(std::string& name)
{
    name.clear();
    uint8_t c = peek();
    // A name may begin with a digit, which XML itself forbids; "-" and "." are allowed only after
    // the first character. Bytes from 128 up are accepted without decoding.
    if (position_ >= size_ || !(isLetterOrDigit(c) || c == '_' || c == ':' || c >= 128))
        return fail("Name is not legal");
    while (position_ < size_) {
        c = peek();
        if (!(isLetterOrDigit(c) || c == '-' || c == '.' || c == ':' || c == '_' || c >= 128))
            break;
        // At most kBufferSize - 1 bytes are accepted; attribute values and texts keep the same
        // limit.
        if (int32_t(name.size()) + 1 >= kBufferSize)
            return fail("Name too int32");
        name += char(c);
        advance();
    }
    return true;
}

bool TranslationScanner::readAttributeValue(std::string& value)
{
    value.clear();
    // Only double quotes open a value.
    if (peek() != '"' || position_ >= size_)
        return fail("Attribute value invalid (or too int32)");
    advance();
    for (;;) {
        if (position_ >= size_ || int32_t(value.size()) + 1 >= kBufferSize)
            return fail("Attribute value invalid (or too int32)");
        uint8_t c = peek();
        if (c == '"') {
            advance();
            return true;
        }
        if (c == '\\' && position_ + 1 < size_) {
            uint8_t next = peek(1);
            // Only these five escapes are resolved. Any other backslash is kept, so backslash, q
            // stays two characters.
            if (next == '"' || next == '<' || next == '\\' || next == 'n' || next == 't') {
                value += next == 'n' ? '\n' : next == 't' ? '\t' : char(next);
                advance();
                advance();
                continue;
            }
        }
        value += char(c);
        advance();
    }
}

bool TranslationScanner::readStartTag()
{
    // Steps over the "<" that parse() has already seen.
    advance();
    std::string name;
    if (!readName(name))
        return false;
    std::vector<Attribute> attributes;
    for (;;) {
        skipBlanks();
        if (position_ >= size_)
            return fail("Attribute field not valid");
        if (peek() == '>') {
            advance();
            return enterElement(name, attributes, false);
        }
        if (peek() == '/' && peek(1) == '>') {
            advance();
            advance();
            return enterElement(name, attributes, true);
        }
        // Checked before the next attribute is read, so exactly kMaxAttributes are still accepted.
        if (int32_t(attributes.size()) >= kMaxAttributes)
            return fail("Too many attribute/value pairs");
        Attribute attribute;
        if (!readName(attribute.name))
            return false;
        skipBlanks();
        if (peek() != '=' || position_ >= size_)
            return fail("Attribute field not valid");
        advance();
        skipBlanks();
        if (!readAttributeValue(attribute.value))
            return false;
        attributes.push_back(std::move(attribute));
    }
}

// Decides from the innermost open element which tags may follow, and fails with a message naming
// the broken rule. The order is LanguageTable, language, text on one side and StringTable, String,
// translation, text on the other; Translation may wrap both tables.
bool TranslationScanner::enterElement(const std::string& name, const std::vector<Attribute>& attributes, bool empty)
{
    const Kind* context = open_.empty() ? nullptr : &open_.back().kind;
    Kind kind;
    if (!context || *context == Kind::kTranslation) {
        if (!attributes.empty())
            return fail("This tag doesn't support attributes (or unknown tag)!");
        if (name == "LanguageTable")
            kind = Kind::kLanguageTable;
        else if (name == "StringTable")
            kind = Kind::kStringTable;
        else if (name == "Translation")
            kind = Kind::kTranslation;
        else
            return fail("This tag is not supported in that context!");
    } else if (*context == Kind::kLanguageTable) {
        if (name != "language")
            return fail("This tag is not supported in that context!");
        if (attributes.size() != 1)
            return fail("The language tag requires a single key/value pair!");
        if (attributes[0].name != "key")
            return fail("This tag doesnt support this attribute name!");
        // Kept until the language name arrives as text in handleText().
        languageCode_ = attributes[0].value;
        kind = Kind::kLanguage;
    } else if (*context == Kind::kLanguage) {
        return fail("This tag is not supported in that context!");
    } else {
        // The contexts left here are the string table, a String and a translation; the last two
        // both mean that a key is set.
        bool inString = *context == Kind::kString || *context == Kind::kTranslationText;
        if (name == "String") {
            if (inString)
                return fail("The string key is already set!");
            if (attributes.size() != 1)
                return fail("The string tag requires a single 'key' attribute with value!");
            if (attributes[0].name != "Key")
                return fail("The string tag doesn't support this attribute name!");
            // Stays in force for all translations in this String, and is decoded only when one of
            // them is reported.
            key_ = attributes[0].value;
            kind = Kind::kString;
        } else {
            if (!inString)
                return fail("You must set the string key first!");
            if (!attributes.empty())
                return fail("Attribute/value pairs are not supported in that context!");
            if (*context == Kind::kTranslationText)
                return fail("You haven't finished the previous translation!");
            // Any other tag name in a String is taken as a language code; handleText() reads it
            // back from the open element.
            kind = Kind::kTranslationText;
        }
    }
    // A self-closing tag is checked like any other but not pushed, since no end tag will come to
    // remove it. An empty translation therefore reports nothing.
    if (!empty)
        open_.push_back(Element{name, kind});
    return true;
}

bool TranslationScanner::readEndTag()
{
    advance();
    advance();
    std::string name;
    if (!readName(name))
        return false;
    // Elements must close in the reverse order of opening, and the names must agree in case.
    if (open_.empty() || open_.back().name != name)
        return fail("Non expected end tag");
    while (position_ < size_ && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
        advance();
    if (peek() != '>' || position_ >= size_)
        return fail("syntax error at end tag");
    advance();
    open_.pop_back();
    return true;
}

bool TranslationScanner::readText()
{
    // In Shift-JIS the second byte of a character can be 0x5C, the backslash, as in 0x95 0x5C.
    // Resolving escapes would tear such characters apart, so in jp texts backslashes stay as they
    // are. The "<" is never a second byte, so it still ends the text reliably.
    bool japanese = !open_.empty() && open_.back().kind == Kind::kTranslationText
                    && equalsIgnoringCase(open_.back().name, "jp");
    std::string text;
    while (position_ < size_ && data_[position_] != 0 && data_[position_] != '<') {
        if (int32_t(text.size()) + 1 >= kBufferSize)
            return fail("Too int32 text");
        uint8_t c = peek();
        if (!japanese && c == '\\' && position_ + 1 < size_) {
            uint8_t next = peek(1);
            if (next == '"' || next == '<' || next == '\\' || next == 'n' || next == 't') {
                text += next == 'n' ? '\n' : next == 't' ? '\t' : char(next);
                advance();
                advance();
                continue;
            }
        }
        text += char(c);
        advance();
    }
    return handleText(text);
}

bool TranslationScanner::handleText(const std::string& text)
{
    // Text outside all elements is treated like text directly in Translation and ends in the
    // default error.
    Kind kind = open_.empty() ? Kind::kTranslation : open_.back().kind;
    switch (kind) {
    case Kind::kLanguage:
        // With readLanguages_ off the table is still checked, but nothing is reported.
        if (readLanguages_)
            receiver_.addLanguage(languageCode_.c_str(), decode1252(text).c_str());
        return true;
    case Kind::kTranslationText: {
        const std::string& code = open_.back().name;
        // Only jp uses the Japanese code page; the key is always widened byte by byte, even for a
        // Japanese translation.
        std::u16string translation = equalsIgnoringCase(code, "jp") ? decode932(text) : decode1252(text);
        if (receiver_.addString(decode1252(key_).c_str(), code.c_str(), translation.c_str()) == kTranslationFailure)
            return fail("The translation was refused!");
        return true;
    }
    // From here on text stands where only tags may, and the messages name the tag that has to come
    // first.
    case Kind::kLanguageTable:
        return fail("The language code is not set! Can't read a language name yet!");
    case Kind::kStringTable:
        return fail("The key is not set!");
    case Kind::kString:
        return fail("The language is not set!");
    default:
        return fail("The context is not valid for raw text yet!");
    }
}

bool TranslationScanner::parse()
{
    for (;;) {
        if (!inText())
            skipBlanks();
        if (atEnd()) {
            // Reaching the end is a success only with all elements closed; a file with nothing but
            // blanks passes as well.
            if (open_.empty())
                return true;
            return fail("The document ends inside an element!");
        }
        if (peek() != '<') {
            if (!readText())
                return false;
            continue;
        }
        bool ok;
        // Tested before the general "<!" case, which a comment would match too; document types and
        // CDATA sections end up there and are refused.
        if (startsWith("<!--")) {
            for (int i = 0; i < 4; ++i)
                advance();
            ok = readSkipped("-->", "Too int32 comment", "Non closed comment");
        } else if (peek(1) == '!') {
            ok = fail("Non supported '<!' tag");
        } else if (peek(1) == '?') {
            advance();
            advance();
            ok = readSkipped("?>", "Too int32 processing instruction",
                             "Non closed processing instruction ( '<? ... ?>')");
        } else if (peek(1) == '/') {
            ok = readEndTag();
        } else {
            ok = readStartTag();
        }
        // The failing method has already stored the message through fail(), so nothing is added
        // here.
        if (!ok)
            return false;
    }
}

} // namespace vorn
