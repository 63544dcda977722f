// PPortDescriptor, the lasting description of one port by which a missing port is stood in for
// and the present port a stored reference means is found again.
#pragma once

#include "base/fobject.h"
#include "devices/pportid.h"

#include <string>

namespace vorn {

class MTrackConnection;
class PPort;

// A counted object shared by the registry and the alias ports built on it. Its six texts are
// read and written directly. GUI thread.
class PPortDescriptor : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPortDescriptor, CmObject)

    PPortDescriptor() = default;
    PPortDescriptor(const PPortDescriptor& other);

    CmObject* clone() const override { return new PPortDescriptor(*this); }
    // "ID", then "Type", "Subtype", "SysName", "UserName" and "Role" where not empty; false,
    // with nothing written, without a valid identifier.
    bool store(FAttributes& attributes) const override;
    // False, with nothing changed, without "ID"; the other texts where present.
    bool restore(const FAttributes& attributes) override;

    // Describes a present port; an alias port gives the description of the port it stands for.
    void fillFromPort(PPort& port);
    // Describes the port a connection record names (kPort) by its identifier and the type text;
    // the subtype, system name and user name become empty, the role stays. False, with nothing
    // changed, for any other kind.
    bool setFromConnection(const MTrackConnection& connection, const char* typeText, bool isInput);
    // Whether the port is the one described: same direction, type and subtype, then the same
    // name, user name or system name, or, only with useRole, the same audio role on another
    // device. Never for a descriptor without a valid identifier.
    bool matches(PPort& port, bool useRole) const;

    // The audio role text a port answers through its audio-port side; empty without one.
    static std::string roleOf(PPort& port);

    PPortID id;
    std::string type;
    std::string subType;
    // Only when it differs from the port's name.
    std::string sysName;
    std::string userName;
    std::string role;

protected:
    ~PPortDescriptor() override = default;
};

} // namespace vorn
