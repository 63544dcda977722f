// PAliasPort, the stand-in of a missing port: it keeps the missing port's identity and
// connections until a present port takes them over.
#pragma once

#include "devices/pport.h"
#include "velkor/iaudioport.h"

#include <string>

namespace vorn {

class PPortDescriptor;

// Built by the port registry from a descriptor, which it shares (counted). It has the direction
// of the port it stands for and keeps several connections; when its last connection goes it
// asks the registry to check it, which drops it. Its audio-port side has no buffer, no latency
// and no speaker of its own. GUI thread.
class PAliasPort : public PPort, public IAudioPort
{
public:
    VORN_DECLARE_CMCLASS(PAliasPort, PPort)

    // Takes a reference to the descriptor; null stands for an empty one.
    explicit PAliasPort(PPortDescriptor* descriptor);
    // Shares the descriptor.
    PAliasPort(const PAliasPort& other);

    CmObject* clone() const override { return new PAliasPort(*this); }
    // IAudioPort, then the port's own interfaces.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return PPort::addRef(); }
    uint32_t release() override { return PPort::release(); }

    // The descriptor's type.
    const char* getType() const override;
    const char* getSubType() const override { return "alias"; }
    // The descriptor's identifier when it is valid, else the one any port builds.
    bool getPortID(PPortID& id) const override;
    // The device part of the descriptor's identifier; false when it has none.
    bool getDeviceName(std::string& name) const override;
    // The descriptor's system name when it has one, else the port's name.
    const char* getSystemName() const override;
    // "Missing: " and the name any port shows.
    std::string getDisplayName() const override;
    // When the last connection goes, posts the registry's check of this port.
    bool removeConnection(PPort* other) override;

    // The port takes over every connection of this stand-in that it keeps: a user the port
    // drops again (a port that keeps one connection, a refused connection) is connected here
    // again, so that it still names the missing port. False when some user stayed here.
    bool handOverTo(PPort& port);

    // The subtype of the port stood in for.
    const char* getAliasedSubType() const;
    PPortDescriptor* getDescriptor() const { return descriptor_; }

    float* getBuffer() override { return nullptr; }
    int32_t getLatency() override { return 0; }
    void setSpeaker(int32_t speakerType) override {}
    int32_t getSpeaker() override { return kNoSpeaker; }
    // The descriptor's role; null when it has none.
    const char16_t* getSpeakerName() override;

protected:
    ~PAliasPort() override;

private:
    PPortDescriptor* descriptor_ = nullptr;
    std::u16string roleName_;
};

} // namespace vorn
