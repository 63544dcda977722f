// IWarpContext, IWarpContextAnchor and IWarpContextProvider: the elastic time map of a warped
// container, its anchor, and the process-wide lookup that finds the map of an event or a node.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

namespace vorn {

// Maps a container's local positions forward (warp) and back (unwarp) in the domain it was
// last given. GUI thread, like the contexts that use it.
class IWarpContext : public FUnknown
{
public:
    static const FUID& iid();

    virtual double warp(double value) = 0;
    virtual double unwarp(double value) = 0;
    virtual void setDomain(const TTimeDomain& domain) = 0;
    virtual TTimeDomain getDomain() = 0;
};

// Queried from a warp context: where its map is anchored on the absolute time line.
class IWarpContextAnchor : public FUnknown
{
public:
    static const FUID& iid();

    virtual void setAnchor(const TTime& anchor) = 0;
};

// Installed once at start-up by the stretch subsystem.
class IWarpContextProvider : public FUnknown
{
public:
    static const FUID& iid();

    // The warp context of an event or a list node with one reference for the caller; null when
    // the object is not warped.
    virtual IWarpContext* getWarpContext(FUnknown* object) = 0;
};

} // namespace vorn
