// ProtocolHandler: the base of the exchangeable transport that carries the calls between nodes.
#pragma once

#include "base/fobject.h"

namespace vorn {

namespace Remote {
class IRequestHandler;
}

// The base makes and accepts no connections. One thread at a time.
class ProtocolHandler : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(ProtocolHandler, CmObject)

    ProtocolHandler() = default;

    // Keeps the owner (not counted) that incoming calls go to; true.
    virtual bool open(Remote::IRequestHandler* owner);
    // Forgets the owner.
    virtual void close();

    Remote::IRequestHandler* getOwner() const { return owner_; }

protected:
    ~ProtocolHandler() override = default;

private:
    Remote::IRequestHandler* owner_ = nullptr;
};

} // namespace vorn
