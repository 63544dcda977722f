// IXmlParser, the lenient XML parser as plug-ins see it, its handler IXmlParserHandler, and
// FXmlParserObject, the counted parser behind it.
#pragma once

#include "base/fobject.h"
#include "collect/fxmlparser.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class IXmlParser;

// The plug-in's callbacks; not counted, owned by the plug-in, alive while the parser uses it.
class IXmlParserHandler
{
public:
    // False ends the parse with error 2.
    virtual bool startElement(IXmlParser* parser, const char* name, int32_t count, const char* const* names,
                              const char* const* values, bool empty, void* context) = 0;
    // False ends the parse with error 2.
    virtual bool endElement(IXmlParser* parser, const char* name, void* context) = 0;
    // A piece of text as read; each run of text ends with a call of length 0.
    virtual void characters(IXmlParser* parser, const char* text, int32_t length, void* context) = 0;

protected:
    ~IXmlParserHandler() = default;
};

// Results 0 (ok), 1 (false), kInvalidArgument and kNotInitialized (no handler yet).
class IXmlParser : public FUnknown
{
public:
    static const FUID& iid();
    // The older identifier the same interface answers to.
    static const FUID& iidOld();

    // kResultFalse once a handler is set; else keeps the handler and takes the stream (an
    // FStream, with a reference), or answers kInvalidArgument for anything else and keeps
    // neither.
    virtual tresult setInput(FUnknown* stream, IXmlParserHandler* handler) = 0;
    // kResultOk when the parse ended without error.
    virtual tresult parse(void* context) = 0;
    // how 1: error 2, else error 1; the parse ends at the next token.
    virtual tresult stop(int32_t how) = 0;
    // The innermost open element's name (valid until the parse goes on), or an empty text.
    virtual tresult getCurrentElement(const char** name) = 0;
    virtual tresult setKeepBlanks(bool keep) = 0;
    virtual tresult setStopAtRootEnd() = 0;
    // Puts the stream right behind the last byte the parser consumed.
    virtual tresult syncStreamPosition() = 0;
};

// Made with count 1 (the registry makes it under both identifiers, with the large read
// buffer); release to 0 deletes it. One thread at a time.
class FXmlParserObject final : public FXmlParser, public IXmlParser
{
public:
    // A start tag with more attributes is refused.
    static constexpr int32_t kMaxAttributes = 50;

    explicit FXmlParserObject(bool buffered = true) : FXmlParser(nullptr, buffered) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    tresult setInput(FUnknown* stream, IXmlParserHandler* handler) override;
    tresult parse(void* context) override;
    tresult stop(int32_t how) override;
    tresult getCurrentElement(const char** name) override;
    tresult setKeepBlanks(bool keep) override;
    tresult setStopAtRootEnd() override;
    tresult syncStreamPosition() override;

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override;
    bool endElement(const char* name, FXmlScope* scope) override;
    void characters(const char* text, int32_t length, FXmlScope* scope) override;

private:
    ~FXmlParserObject() override = default;

    std::atomic<int32_t> count_{1};
    IXmlParserHandler* handler_ = nullptr;
};

} // namespace vorn
