// The host-address service over getifaddrs and gethostname.
#include "storage/fhostaddress.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace vorn {

namespace {

// Lists the machine's IPv4 addresses and its host name as text for callers of IHostAddresses. A
// query first empties the service's own list and name, then collect refills them from the system,
// and the caller's array receives pointers into those members. Each query therefore ends the life
// of the texts handed out by the one before.
const uint8_t kHostAddressesId[16] = {0x6F, 0x43, 0x9D, 0xBF, 0x92, 0xF7, 0x35, 0x46,
                                      0x89, 0xED, 0x12, 0x34, 0x82, 0x9B, 0x3E, 0x9F};

// The cast picks the IHostAddresses base as the way to FUnknown.
FUnknown* createHostAddresses() { return static_cast<IHostAddresses*>(new FHostAddresses); }

} // namespace

const FUID& IHostAddresses::iid()
{
    static const FUID id(kHostAddressesId);
    return id;
}

MetaClass FHostAddresses::metaClass(nullptr, &createHostAddresses, kHostAddressesId, nullptr);

tresult FHostAddresses::queryInterface(const uint8_t* iid, void** obj)
{
    // IHostAddresses is tried first; other ids are left to the base class.
    if (answerInterface<IHostAddresses>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool FHostAddresses::collect(CmLinkedList& addresses, String& hostName)
{
    if (!socketsStarted_)
        return false;
    // Zero-filled and passed one byte short, so the name stays terminated even when it fills the
    // buffer.
    char name[128] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return false;
    hostName.append8(name);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    addresses.setOwnership(CmContainer::kTakesOver);
    // The first pass takes ordinary interfaces; the second, for loopback, runs only if the first
    // found none.
    for (int pass = 0; pass < 2; ++pass) {
        const bool loopback = pass == 1;
        bool found = false;
        for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
            // getifaddrs may list an interface without an address, so the pointer is tested before
            // the family is read.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0 ||
                ((entry->ifa_flags & IFF_LOOPBACK) != 0) != loopback)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            // s_addr is in network byte order, so bytes[0] is the first number on any machine.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&address->sin_addr.s_addr);
            auto* text = new CmString;
            text->printf8("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
            addresses.append(text);
            found = true;
        }
        if (found)
            break;
    }
    ::freeifaddrs(interfaces);
    // Finding no address is still success: the caller gets an empty list and the host name.
    return true;
}

int32_t FHostAddresses::getHostAddresses(const char** addresses, int32_t capacity, const char** hostName)
{
    addresses_.removeAll();
    hostName_.assign8("");
    if (!addresses || capacity < 1 || !collect(addresses_, hostName_)) {
        if (addresses && capacity >= 1)
            addresses[0] = nullptr;
        if (hostName)
            *hostName = nullptr;
        return 1;
    }
    int32_t n = 0;
    // One slot is kept for the null: with capacity 4 and five addresses, three are stored and
    // entry 3 ends the array.
    for (; n < capacity - 1 && n < addresses_.count(); ++n)
        addresses[n] = static_cast<CmString*>(addresses_.at(n))->text8();
    addresses[n] = nullptr;
    if (hostName)
        *hostName = hostName_.text8();
    return 0;
}

} // namespace vorn
