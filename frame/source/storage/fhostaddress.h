// FHostAddresses, the local host name and IPv4 addresses as text, with its interface
// IHostAddresses, and NDialUpConnection, the dial-up connection this platform does not have.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

#include <cstdint>

namespace vorn {

class IHostAddresses : public FUnknown
{
public:
    // {BF9D436F-F792-4635-89ED-1234829B3E9F}
    static const FUID& iid();

    // Fills the array with at most capacity - 1 address texts ("%d.%d.%d.%d") and a null entry,
    // and the host name; answers 0. Without the network (or for a capacity below 1) the first
    // entry and the host name become null and it answers 1. The texts belong to the service and
    // stay valid while it lives and until the next call.
    virtual int32_t getHostAddresses(const char** addresses, int32_t capacity, const char** hostName) = 0;
};

// The addresses are those of the interfaces that are up, in the system's order; loopback
// addresses only when there is no other. One thread at a time.
class FHostAddresses : public CmObject, public IHostAddresses
{
public:
    VORN_DECLARE_CMCLASS(FHostAddresses, CmObject)

    FHostAddresses() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Appends the host name to the text and a CmString per address to the list (which takes
    // them over); false without the network or when the name cannot be read.
    bool collect(CmLinkedList& addresses, String& hostName);
    int32_t getHostAddresses(const char** addresses, int32_t capacity, const char** hostName) override;

protected:
    // For a system without a network stack: every query fails.
    explicit FHostAddresses(bool socketsStarted) : socketsStarted_(socketsStarted) {}
    ~FHostAddresses() override = default;

private:
    bool socketsStarted_ = true;
    CmLinkedList addresses_;
    FString hostName_{""};
};

// The automatic dial-up of the Internet connection. This platform has no dial-up service, so
// both operations do nothing and answer true, as where the service is missing.
struct NDialUpConnection
{
    static bool connect() { return true; }
    static bool hangUp() { return true; }
};

} // namespace vorn
