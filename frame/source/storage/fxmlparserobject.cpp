// The counted lenient XML parser offered to plug-ins.
#include "storage/fxmlparserobject.h"

#include "base/classfactory.h"
#include "collect/fstream.h"

#include <new>

namespace vorn {

namespace {

// The cast to IXmlParser picks the base through which the object is handed out as FUnknown, the
// same one queryInterface answers with. Without memory the result is null.
FUnknown* createParserInterface() { return static_cast<IXmlParser*>(new (std::nothrow) FXmlParserObject(true)); }

// Plug-ins make the parser by either interface identifier; it has no class name.
MetaClass gXmlParserById(nullptr, &createParserInterface, IXmlParser::iid().data(), nullptr);
MetaClass gXmlParserByOldId(nullptr, &createParserInterface, IXmlParser::iidOld().data(), nullptr);

// Undoes the wrapping parse does: the handler gets back the caller's own context pointer, or null
// when there is no scope.
void* contextOf(FXmlScope* scope) { return scope ? scope->target : nullptr; }

} // namespace

const FUID& IXmlParser::iid()
{
    static const FUID id = FUID::fromInts(0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312);
    return id;
}

const FUID& IXmlParser::iidOld()
{
    static const FUID id = FUID::fromInts(0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC);
    return id;
}

tresult FXmlParserObject::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // All three identifiers lead to the same IXmlParser pointer, with one reference added for the
    // caller. Any other identifier sets *obj to null.
    if (IXmlParser::iid().equals(iid) || IXmlParser::iidOld().equals(iid) || FUnknown::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IXmlParser*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t FXmlParserObject::addRef() { return uint32_t(count_.fetch_add(1, std::memory_order_relaxed) + 1); }

uint32_t FXmlParserObject::release()
{
    // fetch_sub answers the count before the decrement, so 1 gives left == 0 and the object is
    // deleted. The count is not read again afterwards, as another thread may by then have released
    // the last reference.
    const int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left <= 0) {
        delete this;
        return 0;
    }
    return uint32_t(left);
}

tresult FXmlParserObject::setInput(FUnknown* stream, IXmlParserHandler* handler)
{
    // A non-null handler_ marks the input as set, so a second call changes neither handler nor
    // stream.
    if (handler_)
        return kResultFalse;
    // A refused stream keeps no handler, so the parser still takes a good input afterwards.
    CmObject* object = toCmObject(stream);
    // The static_cast below checks nothing itself, so the type must be established here.
    if (!object || !object->isTypeOf("FStream", true))
        return kInvalidArgument;
    handler_ = handler;
    setStream(static_cast<FStream*>(object));
    return kResultOk;
}

tresult FXmlParserObject::parse(void* context)
{
    if (!handler_)
        return kNotInitialized;
    FXmlScope scope;
    scope.target = context;
    // The qualification is needed: a plain parse(&scope) would convert the pointer to void* and
    // call this method again without end.
    return FXmlParser::parse(&scope) ? kResultOk : kResultFalse;
}

tresult FXmlParserObject::stop(int32_t how)
{
    if (!handler_)
        return kNotInitialized;
    // Only 1 selects kUnexpectedTag; 0, 2 or any other value gives kMalformed.
    setError(how == 1 ? kUnexpectedTag : kMalformed);
    return kResultOk;
}

tresult FXmlParserObject::getCurrentElement(const char** name)
{
    if (!name)
        return kInvalidArgument;
    const char* current = currentElementName();
    *name = current ? current : "";
    return kResultOk;
}

tresult FXmlParserObject::setKeepBlanks(bool keep)
{
    setSkipWhiteSpace(!keep);
    return kResultOk;
}

tresult FXmlParserObject::setStopAtRootEnd()
{
    // Qualified because this method hides the base one that takes the flag.
    FXmlParser::setStopAtRootEnd(true);
    return kResultOk;
}

tresult FXmlParserObject::syncStreamPosition()
{
    syncStream();
    return kResultOk;
}

bool FXmlParserObject::startElement(const char* name, const FXmlAttributeList& attributes, bool empty,
                                    FXmlScope* scope)
{
    const int32_t count = attributes.count();
    // The arrays below hold kMaxAttributes entries: exactly that many still pass, one more refuses
    // the element.
    if (!handler_ || count > kMaxAttributes)
        return false;
    const char* names[kMaxAttributes];
    const char* values[kMaxAttributes];
    for (int32_t i = 0; i < count; ++i) {
        names[i] = attributes.at(i)->getName().text8();
        values[i] = attributes.at(i)->getValue().text8();
    }
    // Both arrays end with this call, so a handler must not keep their addresses.
    return handler_->startElement(this, name, count, names, values, empty, contextOf(scope));
}

bool FXmlParserObject::endElement(const char* name, FXmlScope* scope)
{
    return handler_ && handler_->endElement(this, name, contextOf(scope));
}

void FXmlParserObject::characters(const char* text, int32_t length, FXmlScope* scope)
{
    if (handler_)
        handler_->characters(this, text, length, contextOf(scope));
}

} // namespace vorn
