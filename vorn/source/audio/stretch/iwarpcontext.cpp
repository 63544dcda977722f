// The interface identifiers of the warp context, its anchor and its provider.
#include "audio/stretch/iwarpcontext.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IWarpContext::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x2A483903, 0xE0954829, 0xB71AB2AC, 0xF0497E66));
    return id;
}

const FUID& IWarpContextAnchor::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x51D6519D, 0x6C8648D1, 0x8C283EAC, 0x5D7F952D));
    return id;
}

const FUID& IWarpContextProvider::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x4DE89398, 0x994D49E2, 0x9A865EC3, 0x48AFB180));
    return id;
}

} // namespace vorn
