// The remote XML reader: its class records, reference count, handler calls and stream
// hand-over.
#include "collect/fremotexmlparser.h"

#include "base/classfactory.h"
#include "collect/fstream.h"

namespace vorn {

namespace {

// Puts a reference-counted interface in front of the framework's XML parser, so that callers can
// work through IRemoteXmlReader alone. The open call stores the handler and passes the stream to
// the base parser; parse then runs that parser with the caller's user data wrapped in a scope. The
// overrides at the end forward the parser's events to the handler. Both parse and abort refuse to
// work until a handler is set.
FUnknown* createReader() { return static_cast<IRemoteXmlReader*>(new (std::nothrow) FRemoteXmlParser); }

// Records without names: the registry finds the reader by either identifier only.
const MetaClass gReaderClass(nullptr, createReader, IRemoteXmlReader::iid().data(), nullptr);
const MetaClass gReaderClass2(nullptr, createReader, IRemoteXmlReader::iid2().data(), nullptr);

} // namespace

const FUID& IRemoteXmlReader::iid()
{
    static const FUID id = FUID::fromInts(0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC);
    return id;
}

const FUID& IRemoteXmlReader::iid2()
{
    static const FUID id = FUID::fromInts(0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312);
    return id;
}

FRemoteXmlParser::FRemoteXmlParser() : FXmlParser(nullptr, true) {}

tresult FRemoteXmlParser::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // All three identifiers lead to the same IRemoteXmlReader pointer. The class has two bases, so
    // a void pointer made without that cast could address the wrong one.
    if (FUID(iid) == FUnknown::iid() || FUID(iid) == IRemoteXmlReader::iid() || FUID(iid) == IRemoteXmlReader::iid2()) {
        addRef();
        *obj = static_cast<IRemoteXmlReader*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t FRemoteXmlParser::addRef() { return uint32_t(++references_); }

uint32_t FRemoteXmlParser::release()
{
    // Kept in a local because the object, and references_ with it, is gone once the delete has
    // run.
    const int32_t left = --references_;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

tresult FRemoteXmlParser::open(FUnknown* stream, IRemoteXmlHandler* handler)
{
    if (handler_)
        return 1;
    // Stored before the stream is checked, so it remains after a failed open and the next open
    // answers 1.
    handler_ = handler;
    FObject* object = nullptr;
    if (!stream || stream->queryInterface(FObject::iid().data(), reinterpret_cast<void**>(&object)) != kResultOk ||
        !object)
        return kInvalidArgument;
    const bool isStream = object->isTypeOf("FStream", true);
    if (isStream)
        setStream(static_cast<FStream*>(object));
    // Gives back the reference queryInterface added, for a rejected object too.
    object->release();
    return isStream ? kResultOk : kInvalidArgument;
}

tresult FRemoteXmlParser::parse(void* user)
{
    if (!handler_)
        return kUnexpected;
    // Lives on this stack frame for the length of the parse; the handler gets its target back as
    // the user argument.
    FXmlScope scope;
    scope.target = user;
    return FXmlParser::parse(&scope) ? 0 : 1;
}

tresult FRemoteXmlParser::abort(int32_t kind)
{
    if (!handler_)
        return kUnexpected;
    setError(kind == 1 ? kUnexpectedTag : kMalformed);
    return kResultOk;
}

tresult FRemoteXmlParser::currentElement(const char16_t** name)
{
    if (!name)
        return kInvalidArgument;
    const char* element = currentElementName();
    // The member keeps the text alive after the return; the pointer handed out holds until the
    // next call replaces it.
    current_ = String(element ? element : "");
    *name = current_.text16();
    return kResultOk;
}

tresult FRemoteXmlParser::syncStream()
{
    FXmlParser::syncStream();
    return kResultOk;
}

bool FRemoteXmlParser::startElement(const char* name, const FXmlAttributeList& attributes, bool empty,
                                    FXmlScope* scope)
{
    // The arrays below have fixed room: 50 attributes still fit, while 51 refuse the element and
    // so stop the parse.
    if (!handler_ || attributes.count() > kMaxAttributes)
        return false;
    const char* names[kMaxAttributes];
    const char* values[kMaxAttributes];
    for (int32_t i = 0; i < attributes.count(); ++i) {
        names[i] = attributes.at(i)->getName().text8();
        values[i] = attributes.at(i)->getValue().text8();
    }
    return handler_->startElement(this, name, attributes.count(), names, values, empty, scope ? scope->target : nullptr);
}

bool FRemoteXmlParser::endElement(const char* name, FXmlScope* scope)
{
    return handler_ && handler_->endElement(this, name, scope ? scope->target : nullptr);
}

void FRemoteXmlParser::characters(const char* text, int32_t length, FXmlScope* scope)
{
    if (handler_)
        handler_->characters(this, text, length, scope ? scope->target : nullptr);
}

} // namespace vorn
