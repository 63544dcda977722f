// The XML parser over Expat: FXmlParser2 with its interface IXmlStreamParser, the handler
// interface INewXmlHandler and XmlHandler, the base of handlers.
#pragma once

#include "base/fobject.h"
#include "collect/cmarray.h"

#include <expat.h>

#include <cstdint>
#include <string>

namespace vorn {

class IBStream;
class IStringResult;
class IXmlStreamParser;

// Receives what the parser finds, each call with the parser first (a handler may stop or
// suspend the parse through it). Texts are UTF-8.
class INewXmlHandler : public FUnknown
{
public:
    static const FUID& iid();

    // attributes: name, value, name, value ... ended by a null entry.
    virtual void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) = 0;
    virtual void endElement(IXmlStreamParser* parser, const char* name) = 0;
    // Not terminated; one run of text may arrive in several calls.
    virtual void characterData(IXmlStreamParser* parser, const char* text, int32_t length) = 0;
    // The comment without "<!--" and "-->".
    virtual void comment(IXmlStreamParser* parser, const char* text) = 0;
};

// The parser as components see it.
class IXmlStreamParser : public FUnknown
{
public:
    static const FUID& iid();

    // Retains the new handler (null allowed: events are dropped) and releases the old one.
    virtual tresult setHandler(INewXmlHandler* handler) = 0;
    // Parses from the stream's position to its end, or to the end of the root element, where the
    // stream is then left; true on success and when suspended.
    virtual bool parseStream(IBStream* stream) = 0;
    // Ends the parse at the next check point, for good.
    virtual tresult stop() = 0;
    // Pauses the parse; parseStream then answers true. Always true.
    virtual bool suspend() = 0;
    // Continues a suspended parse, reading on from the stream, and ends as parseStream does.
    virtual bool resume(IBStream* stream) = 0;
    // Prepares a new document with the encoding (null: from the document). True.
    virtual bool reset(const char* encoding) = 0;
    // Refused while a parse runs or is suspended; null clears the encoding.
    virtual bool setEncoding(const char* encoding) = 0;
    // "Xml Error: <text> \r\nLine: <line>"; false when no error is known.
    virtual bool getErrorText(IStringResult* result) = 0;
};

// One parser object per document at a time, used by one thread at a time; no lock.
class FXmlParser2 : public CmObject, public IXmlStreamParser
{
public:
    VORN_DECLARE_CMCLASS(FXmlParser2, CmObject)

    // The size of the pieces fed to Expat.
    static constexpr int32_t kChunkSize = 0x8000;

    // Retains the handler (may be null); encoding null lets Expat decide from the document.
    // Besides the encodings Expat knows, documents in windows-1252 and ISO-8859-15 are read.
    explicit FXmlParser2(INewXmlHandler* handler = nullptr, const char* encoding = nullptr);
    FXmlParser2(const FXmlParser2&) = delete;
    FXmlParser2& operator=(const FXmlParser2&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // A new parser with the same handler (retained) and encoding, at the start of a document.
    CmObject* clone() const override { return new FXmlParser2(handler_, encodingOrNull()); }

    tresult setHandler(INewXmlHandler* handler) override;
    // False when Expat could not be created, gives no buffer, or reports an error.
    bool parseStream(IBStream* stream) override;
    tresult stop() override;
    bool suspend() override;
    bool resume(IBStream* stream) override;
    bool reset(const char* encoding) override;
    bool setEncoding(const char* encoding) override;
    bool getErrorText(IStringResult* result) override;

    // The line of the current position, counted from 1 (for an aborted parse from 0).
    int64_t getCurrentLine() const;
    // Expat's error code; 0 without error.
    int32_t getErrorCode() const;

protected:
    ~FXmlParser2() override;

private:
    static void XMLCALL onStartElement(void* user, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEndElement(void* user, const XML_Char* name);
    static void XMLCALL onCharacterData(void* user, const XML_Char* text, int length);
    static void XMLCALL onComment(void* user, const XML_Char* text);

    void installCallbacks();
    // Feeds the stream from its position to its end.
    bool feed(IBStream* stream);
    // After an error: true, with the stream moved behind the document, when the error is the
    // bytes after a complete root element; else false.
    bool endsAfterRoot(IBStream* stream);
    const char* encodingOrNull() const { return hasEncoding_ ? encoding_.c_str() : nullptr; }

    XML_Parser expat_ = nullptr;
    INewXmlHandler* handler_ = nullptr;
    std::string encoding_;
    bool hasEncoding_ = false;
    // The stream position at which the document began (the first parseStream of it).
    int64_t start_ = 0;
};

// The base of handlers: every event is ignored. Subclasses keep the objects they build on the
// object stack, which owns them. Not synchronised.
class XmlHandler : public CmObject, public INewXmlHandler
{
public:
    VORN_DECLARE_CMCLASS(XmlHandler, CmObject)

    XmlHandler();
    XmlHandler(const XmlHandler& other);
    XmlHandler& operator=(const XmlHandler&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new XmlHandler(*this); }

    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override {}
    void endElement(IXmlStreamParser* parser, const char* name) override {}
    void characterData(IXmlStreamParser* parser, const char* text, int32_t length) override {}
    void comment(IXmlStreamParser* parser, const char* text) override {}

    // Puts the object on top of the stack, which takes over the caller's reference.
    void pushObject(CmObject* object) { stack_.insertAt(0, object); }
    // The object at the index (0 the top), not retained; null out of range.
    CmObject* objectAt(int32_t index) const { return stack_.at(index); }
    // Removes and releases the object at the index.
    bool removeObjectAt(int32_t index) { return stack_.removeAt(index); }
    int32_t stackDepth() const { return stack_.count(); }

protected:
    ~XmlHandler() override = default;

private:
    CmArray stack_;
};

} // namespace vorn
