// IRemoteXmlReader and IRemoteXmlHandler, the streaming XML reader as code that sees only
// interfaces uses it, and FRemoteXmlParser, the framework's parser behind them, made by the
// class registry from either of the reader's class identifiers.
#pragma once

#include "base/fobject.h"
#include "collect/fxmlparser.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class IRemoteXmlReader;

// What the caller of a remote reader implements. The reader passes itself and the user data
// of the parse to every call.
class IRemoteXmlHandler
{
public:
    virtual ~IRemoteXmlHandler() = default;
    // False stops the parse with error 2. The names and values are the tag's attributes in
    // document order; empty is true for an element closed by "/>".
    virtual bool startElement(IRemoteXmlReader* reader, const char* name, int32_t count, const char* const* names,
                              const char* const* values, bool empty, void* user) = 0;
    // False stops the parse with error 2.
    virtual bool endElement(IRemoteXmlReader* reader, const char* name, void* user) = 0;
    virtual void characters(IRemoteXmlReader* reader, const char* text, int32_t length, void* user) = 0;
};

class IRemoteXmlReader : public FUnknown
{
public:
    // The two identifiers the reader answers to, which are also its class identifiers.
    static const FUID& iid();
    static const FUID& iid2();

    // Sets the handler, then takes the stream: 1 (nothing changed) when a handler is set
    // already, 0x80070057 for a stream that is no FStream (the handler stays), else 0.
    virtual tresult open(FUnknown* stream, IRemoteXmlHandler* handler) = 0;
    // 0 when the document was read without error, 1 after an error; 0x8000FFFF without handler.
    virtual tresult parse(void* user) = 0;
    // Stops the parse before its next token: kind 1 as an unexpected tag, any other as
    // malformed data. 0x8000FFFF without handler.
    virtual tresult abort(int32_t kind) = 0;
    // The 16-bit name of the innermost open element, or an empty text; 0.
    virtual tresult currentElement(const char16_t** name) = 0;
    virtual void setSkipWhitespace(bool on) = 0;
    // The parse ends after the end tag that closes the root element.
    virtual void setStopAtRootEnd() = 0;
    // Seeks the stream to the first byte the parser did not consume; 0.
    virtual tresult syncStream() = 0;
};

// Reference counted through the reader interface; made with count 1 and no handler.
class FRemoteXmlParser : public FXmlParser, public IRemoteXmlReader
{
public:
    static constexpr int32_t kMaxAttributes = 50;
    static constexpr tresult kUnexpected = int32_t(0x8000FFFFu);

    FRemoteXmlParser();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    tresult open(FUnknown* stream, IRemoteXmlHandler* handler) override;
    tresult parse(void* user) override;
    tresult abort(int32_t kind) override;
    tresult currentElement(const char16_t** name) override;
    void setSkipWhitespace(bool on) override { FXmlParser::setSkipWhiteSpace(on); }
    void setStopAtRootEnd() override { FXmlParser::setStopAtRootEnd(true); }
    tresult syncStream() override;

protected:
    ~FRemoteXmlParser() override = default;

    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override;
    bool endElement(const char* name, FXmlScope* scope) override;
    void characters(const char* text, int32_t length, FXmlScope* scope) override;

private:
    std::atomic<int32_t> references_{1};
    IRemoteXmlHandler* handler_ = nullptr;
    String current_;
};

} // namespace vorn
