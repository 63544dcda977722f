// PWarpContext, the chain of warp scales through which an event's positions are warped, and
// PWarpContextProvider, which gives contexts of warped audio events their chain.
#pragma once

#include "audio/stretch/iwarpcontext.h"
#include "audio/warp/pwarpscale.h"

#include <vector>

namespace vorn {

class MContext;
class MEvent;
class PAudioClip;

// Positions are given in the context's domain, relative to its anchor (the event's content
// start). Holds one reference to each scale. GUI thread.
class PWarpContext : public CmObject, public IWarpContext, public IWarpContextAnchor
{
public:
    VORN_DECLARE_TYPE(PWarpContext, CmObject)

    PWarpContext() = default;
    // The same scales (a reference each: a clip's scale keeps its link to the clip), the domain
    // and the anchor.
    PWarpContext(const PWarpContext& other);
    CmObject* clone() const override { return new PWarpContext(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Through every scale, first to last; x itself without scales.
    double warp(double x) override;
    // Back through every scale, last to first.
    double unwarp(double x) override;
    // A domain of another unit is stored and every scale attached again.
    void setDomain(const TTimeDomain& domain) override;
    TTimeDomain getDomain() override { return domain; }
    const TTimeDomain& domainRef() const { return domain; }
    // Another time is stored converted into the anchor's own domain and every scale attached
    // again.
    void setAnchor(const TTime& anchor) override;
    const TTime& getAnchor() const { return anchor; }

    // Appends the scale (a reference of its own) and attaches it; null is ignored.
    void addScale(PWarpScale* scale);
    // Releases the chain's reference; false when the scale is not in the chain.
    bool removeScale(PWarpScale* scale);
    int32_t countScales() const { return int32_t(scales.size()); }
    PWarpScale* getScale(int32_t index) const;

    // Fills the chain for an audio event (its clip is its content node) or for a clip: the
    // clip's "Warpscale" unless warping is bypassed, then for an event whose "StrF" differs from
    // 1 a PWarpFactor of it. With scales and a context the anchor becomes the event's absolute
    // content start. Answers whether the chain holds a scale.
    bool fill(FUnknown* eventOrClip, const MContext* context);

    // An event's time-stretch factor "StrF"; 1 when absent.
    static double stretchFactorOf(const MEvent* event);
    // The clip an audio event plays (its content node), or the object itself when it is a clip.
    static PAudioClip* clipOf(FUnknown* eventOrClip);

protected:
    ~PWarpContext() override;

private:
    std::vector<PWarpScale*> scales;
    TTimeDomain domain;
    TTime anchor;
};

// The process-wide provider the start procedure "PWarpContextProvider" installs.
class PWarpContextProvider : public CmObject, public IWarpContextProvider
{
public:
    VORN_DECLARE_TYPE(PWarpContextProvider, CmObject)

    PWarpContextProvider() = default;
    CmObject* clone() const override { return new PWarpContextProvider; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // A filled PWarpContext with one reference for the caller; null when the object is not a
    // warped audio event or clip.
    IWarpContext* getWarpContext(FUnknown* object) override;

    // Makes a provider and installs it with MContext::setWarpContextProvider, releasing any
    // previous one. Answers true.
    static bool install();

protected:
    ~PWarpContextProvider() override = default;
};

} // namespace vorn
