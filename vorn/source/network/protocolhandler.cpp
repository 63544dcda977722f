// ProtocolHandler: its class record and the base's open and close.
#include "network/protocolhandler.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createProtocolHandler() { return static_cast<CmObject*>(new ProtocolHandler); }

} // namespace

MetaClass ProtocolHandler::metaClass("ProtocolHandler", createProtocolHandler, nullptr, &CmObject::metaClass);

bool ProtocolHandler::open(Remote::IRequestHandler* owner)
{
    owner_ = owner;
    return true;
}

void ProtocolHandler::close() { owner_ = nullptr; }

} // namespace vorn
