// The XML parser over Expat and the handler base.
#include "collect/fxmlparser2.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/ibstream.h"
#include "base/stringobject.h"
#include "base/textconvert.h"

#include <strings.h>

namespace vorn {

namespace {

// Feeds a stream to Expat in pieces and passes the events it reports to a replaceable handler.
// parseStream notes where the document starts and enters feed, which runs until the input ends, a
// handler suspends the parse or Expat reports an error. resume first finishes the piece Expat
// still holds, then returns to feed. Both treat bytes after a complete root element as a normal
// end and move the stream back to them. The Expat parser, the handler and the start position are
// shared without a lock. A null Expat parser makes the parse calls fail.
constexpr int kErrorJunkAfterDocument = 9;
constexpr int kErrorAborted = 35;
// Codes above this get no text from getErrorText.
constexpr int kLastKnownError = 40;

FUnknown* createParser() { return static_cast<IXmlStreamParser*>(new FXmlParser2(nullptr, nullptr)); }

// The single-byte code pages Expat does not know itself, by the names documents declare them
// with: Windows-1252 (the system code page) and ISO 8859-15 (Latin-1 with the euro sign and
// eight letters in place of symbols).
enum class SingleBytePage
{
    kNone,
    kWindows1252,
    kLatin9,
};

SingleBytePage singleBytePageNamed(const XML_Char* name)
{
    static const char* const k1252[] = {"windows-1252", "cp1252", "x-cp1252"};
    static const char* const kLatin9[] = {"iso-8859-15", "iso8859-15", "iso_8859-15", "latin-9", "latin9"};
    if (!name)
        return SingleBytePage::kNone;
    for (const char* known : k1252) {
        // Case is ignored, so "Windows-1252" in a declaration matches the first entry.
        if (strcasecmp(name, known) == 0)
            return SingleBytePage::kWindows1252;
    }
    for (const char* known : kLatin9) {
        if (strcasecmp(name, known) == 0)
            return SingleBytePage::kLatin9;
    }
    return SingleBytePage::kNone;
}

int32_t latin9Char(uint8_t byte)
{
    // Bytes not listed are their own code point: 0xE9 stays 0xE9, while 0xA4 becomes 0x20AC.
    switch (byte) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return byte;
    }
}

// Expat asks for an encoding it does not know: each byte is one character of the page.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    const SingleBytePage page = singleBytePageNamed(name);
    // Refusing the name makes Expat end the parse with an unknown encoding error.
    if (page == SingleBytePage::kNone || !info)
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = page == SingleBytePage::kWindows1252 ? int(widenSystemChar(char(byte)))
                                                                : int(latin9Char(uint8_t(byte)));
    }
    // convert is needed only for multi-byte sequences; every byte here maps to one character, so
    // the table is enough.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

const FUID& INewXmlHandler::iid()
{
    static const FUID id = FUID::fromInts(0x8BC2E9B8, 0x99104B12, 0xAB3540EA, 0x0F9DD7E1);
    return id;
}

const FUID& IXmlStreamParser::iid()
{
    static const FUID id = FUID::fromInts(0xF36C8ED3, 0x96534BCC, 0xB627E1B8, 0x4951078F);
    return id;
}

// The id comes from a function-local static, built on first call, so this initialiser does not
// depend on the order of other statics.
MetaClass FXmlParser2::metaClass(nullptr, &createParser, IXmlStreamParser::iid().data(), &CmObject::metaClass);
MetaClass XmlHandler::metaClass("XmlHandler", nullptr, nullptr, &CmObject::metaClass);

FXmlParser2::FXmlParser2(INewXmlHandler* handler, const char* encoding) : handler_(handler)
{
    if (handler_)
        handler_->addRef();
    if (encoding) {
        encoding_ = encoding;
        hasEncoding_ = true;
    }
    // On failure expat_ stays null, which the other methods test before they call Expat.
    expat_ = XML_ParserCreate(encoding);
    if (expat_)
        installCallbacks();
}

FXmlParser2::~FXmlParser2()
{
    if (expat_)
        XML_ParserFree(expat_);
    if (handler_)
        handler_->release();
}

tresult FXmlParser2::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IXmlStreamParser::iid().equals(iid)) {
        // The reference is taken for the caller, who must release it.
        addRef();
        *obj = static_cast<IXmlStreamParser*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

void FXmlParser2::installCallbacks()
{
    XML_SetUserData(expat_, this);
    XML_SetElementHandler(expat_, &onStartElement, &onEndElement);
    XML_SetCharacterDataHandler(expat_, &onCharacterData);
    XML_SetCommentHandler(expat_, &onComment);
    XML_SetUnknownEncodingHandler(expat_, &onUnknownEncoding, nullptr);
}

tresult FXmlParser2::setHandler(INewXmlHandler* handler)
{
    // The new handler is retained before the old one is released, so setting the same handler
    // again cannot destroy it in between.
    if (handler)
        handler->addRef();
    if (handler_)
        handler_->release();
    handler_ = handler;
    return kResultOk;
}

bool FXmlParser2::parseStream(IBStream* stream)
{
    if (!expat_ || !stream)
        return false;
    // A stream that cannot tell its position is taken to start at 0; endsAfterRoot adds this value
    // to Expat's byte index.
    if (stream->tell(&start_) != kResultOk)
        start_ = 0;
    return feed(stream);
}

bool FXmlParser2::feed(IBStream* stream)
{
    if (!stream)
        return false;
    for (;;) {
        // Expat owns the buffer. It also gives null once a document is finished, so parsing
        // another one needs reset first.
        void* buffer = XML_GetBuffer(expat_, kChunkSize);
        if (!buffer)
            return false;
        int32_t got = 0;
        // A failed read or an impossible count is handled as the end of input; Expat then reports
        // an error if the document is incomplete.
        if (stream->read(buffer, kChunkSize, &got) != kResultOk || got < 0 || got > kChunkSize)
            got = 0;
        // The empty piece is what tells Expat that the input is over. With full reads, 40000 bytes
        // arrive as 32768, 7232 and 0, and the third call is the final one.
        XML_Status status = XML_ParseBuffer(expat_, got, got == 0);
        if (status == XML_STATUS_ERROR)
            break;
        if (status == XML_STATUS_SUSPENDED || got == 0)
            return true;
    }
    return endsAfterRoot(stream);
}

bool FXmlParser2::endsAfterRoot(IBStream* stream)
{
    if (XML_GetErrorCode(expat_) != kErrorJunkAfterDocument)
        return false;
    // A complete root element followed by other bytes: leave the stream at the first of them.
    // Expat counts from the first byte of the document, where the first parseStream began.
    XML_Index index = XML_GetCurrentByteIndex(expat_);
    // Reading in pieces has usually carried the stream past this point. If the document began at
    // 100 and the extra bytes start at index 57, the stream goes to 157.
    if (index > 0 && stream)
        stream->seek(start_ + index, IBStream::kSeekSet, nullptr);
    return true;
}

tresult FXmlParser2::stop()
{
    if (!expat_)
        return kResultFalse;
    // XML_FALSE makes the stop final: the running parse call returns an error with the aborted
    // code, so parseStream answers false.
    XML_StopParser(expat_, XML_FALSE);
    return kResultOk;
}

bool FXmlParser2::suspend()
{
    if (expat_)
        XML_StopParser(expat_, XML_TRUE);
    return true;
}

bool FXmlParser2::resume(IBStream* stream)
{
    if (!expat_)
        return false;
    // The rest of the suspended piece is still in Expat's buffer and must be parsed before feed
    // reads more.
    XML_Status status = XML_ResumeParser(expat_);
    if (status == XML_STATUS_ERROR)
        return endsAfterRoot(stream);
    if (status == XML_STATUS_SUSPENDED)
        return true;
    // The suspended piece may have been the last one: then the document is complete.
    XML_ParsingStatus state;
    XML_GetParsingStatus(expat_, &state);
    if (state.parsing == XML_FINISHED)
        return true;
    return feed(stream);
}

bool FXmlParser2::reset(const char* encoding)
{
    if (!expat_)
        return false;
    hasEncoding_ = encoding != nullptr;
    encoding_ = encoding ? encoding : "";
    XML_ParserReset(expat_, encoding);
    // XML_ParserReset clears the user data and the element, text and comment handlers, so without
    // this the next document would produce no events.
    installCallbacks();
    return true;
}

bool FXmlParser2::setEncoding(const char* encoding)
{
    if (!expat_)
        return false;
    XML_ParsingStatus state;
    XML_GetParsingStatus(expat_, &state);
    if (state.parsing == XML_PARSING || state.parsing == XML_SUSPENDED)
        return false;
    if (XML_SetEncoding(expat_, encoding) != XML_STATUS_OK)
        return false;
    // Recorded only after Expat accepts the encoding, so clone passes on the one in force.
    hasEncoding_ = encoding != nullptr;
    encoding_ = encoding ? encoding : "";
    return true;
}

bool FXmlParser2::getErrorText(IStringResult* result)
{
    int32_t code = getErrorCode();
    if (!result || code < 1 || code > kLastKnownError)
        return false;
    const XML_LChar* text = XML_ErrorString(XML_Error(code));
    if (!text)
        return false;
    String message;
    message.printf8("Xml Error: %s \r\nLine: %I64d", text, static_cast<long long>(getCurrentLine()));
    result->setText(message.text8());
    return true;
}

int64_t FXmlParser2::getCurrentLine() const
{
    if (!expat_)
        return 0;
    int64_t line = int64_t(XML_GetCurrentLineNumber(expat_));
    // After an abort the line is one less: Expat's 12 is reported as 11.
    return getErrorCode() == kErrorAborted ? line - 1 : line;
}

int32_t FXmlParser2::getErrorCode() const { return expat_ ? int32_t(XML_GetErrorCode(expat_)) : 0; }

void XMLCALL FXmlParser2::onStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    // The user pointer is the parser set in installCallbacks. The handler is looked up at each
    // event, so a change made by setHandler applies from the next one.
    auto* parser = static_cast<FXmlParser2*>(user);
    if (parser->handler_)
        parser->handler_->startElement(parser, name, attributes);
}

void XMLCALL FXmlParser2::onEndElement(void* user, const XML_Char* name)
{
    auto* parser = static_cast<FXmlParser2*>(user);
    if (parser->handler_)
        parser->handler_->endElement(parser, name);
}

void XMLCALL FXmlParser2::onCharacterData(void* user, const XML_Char* text, int length)
{
    auto* parser = static_cast<FXmlParser2*>(user);
    if (parser->handler_)
        parser->handler_->characterData(parser, text, length);
}

void XMLCALL FXmlParser2::onComment(void* user, const XML_Char* text)
{
    auto* parser = static_cast<FXmlParser2*>(user);
    if (parser->handler_)
        parser->handler_->comment(parser, text);
}

XmlHandler::XmlHandler() : stack_(0, 10) { stack_.setOwnership(CmContainer::kTakesOver); }

// The CmObject base is default-constructed, so its state is not taken from the source; only the
// stack is.
XmlHandler::XmlHandler(const XmlHandler& other) : CmObject(), INewXmlHandler(), stack_(other.stack_) {}

tresult XmlHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && INewXmlHandler::iid().equals(iid)) {
        addRef();
        *obj = static_cast<INewXmlHandler*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

} // namespace vorn
