// The warp context's chain, its filling for audio events and clips, and the provider with the
// start procedure that installs it.
#include "audio/warp/pwarpcontext.h"

#include "audio/paudioclip.h"
#include "base/onetimeprocedure.h"
#include "engine/mcontext.h"
#include "engine/mevent.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Builds and runs the chain of scales that moves an event's positions between unwarped and warped
// time. At start the install procedure hands a provider to MContext. For an object that leads to a
// clip, the provider creates a context and lets fill append the clip's warp scale and the event's
// stretch factor. Positions then pass the chain front to back in warp and back to front in unwarp.
// Domain and anchor are shared by the scales, which are attached again whenever either changes.
constexpr uint32_t kStretchFactorId = eventAttributeId("StrF");

const OneTimeProcedure installProvider(true, &PWarpContextProvider::install, "PWarpContextProvider", 0);

} // namespace

PWarpContext::PWarpContext(const PWarpContext& other)
    : CmObject(other), IWarpContext(), IWarpContextAnchor(), scales(other.scales), domain(other.domain),
      anchor(other.anchor)
{
    // Copying the vector copied only pointers, so each scale needs a reference to match the
    // release in the destructor.
    for (PWarpScale* scale : scales)
        scale->addRef();
}

PWarpContext::~PWarpContext()
{
    for (PWarpScale* scale : scales)
        scale->release();
}

tresult PWarpContext::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IWarpContext>(this, iid, obj))
        return kResultOk;
    if (obj && answerInterface<IWarpContextAnchor>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// Each scale receives the previous one's result. In seconds, if a tab scale moves 3 to 4 and a
// factor of 2 follows, the result is 8; unwarp goes from 8 to 4 to 3.
double PWarpContext::warp(double x)
{
    for (const PWarpScale* scale : scales)
        x = scale->warpForward(x, *this);
    return x;
}

double PWarpContext::unwarp(double x)
{
    for (auto at = scales.rbegin(); at != scales.rend(); ++at)
        x = (*at)->warpBackward(x, *this);
    return x;
}

void PWarpContext::setDomain(const TTimeDomain& newDomain)
{
    if (MContext::sameDomain(newDomain, domain))
        return;
    // Stored before the scales are attached, since attach is given this context and can read the
    // domain from it.
    domain = newDomain;
    for (PWarpScale* scale : scales)
        scale->attach(*this);
}

void PWarpContext::setAnchor(const TTime& time)
{
    if (anchor.isEqual(time))
        return;
    anchor.assignConverted(time);
    for (PWarpScale* scale : scales)
        scale->attach(*this);
}

void PWarpContext::addScale(PWarpScale* scale)
{
    if (!scale)
        return;
    scale->addRef();
    scales.push_back(scale);
    scale->attach(*this);
}

bool PWarpContext::removeScale(PWarpScale* scale)
{
    auto at = std::find(scales.begin(), scales.end(), scale);
    if (at == scales.end())
        return false;
    // Only the first occurrence goes, so a scale added twice stays in the chain once.
    scales.erase(at);
    scale->release();
    return true;
}

PWarpScale* PWarpContext::getScale(int32_t index) const
{
    return index >= 0 && index < countScales() ? scales[size_t(index)] : nullptr;
}

double PWarpContext::stretchFactorOf(const MEvent* event)
{
    double factor = 1.0;
    if (event && event->getFloatAttribute(kStretchFactorId, factor))
        return factor;
    // The constant is returned rather than factor, so the result does not depend on what a failed
    // read leaves there.
    return 1.0;
}

PAudioClip* PWarpContext::clipOf(FUnknown* eventOrClip)
{
    CmObject* object = toCmObject(eventOrClip);
    if (object && object->isTypeOf("MEvent", true))
        object = static_cast<MEvent*>(object)->getListNode();
    return object && object->isTypeOf("PAudioClip", true) ? static_cast<PAudioClip*>(object) : nullptr;
}

// Appends to whatever the chain already holds, so the answer is also true for a context that had
// scales before. The clip's scale goes in first, so the factor stretches positions that are
// already warped.
bool PWarpContext::fill(FUnknown* eventOrClip, const MContext* context)
{
    CmObject* object = toCmObject(eventOrClip);
    const MEvent* event = object && object->isTypeOf("MEvent", true) ? static_cast<const MEvent*>(object) : nullptr;
    PAudioClip* clip = clipOf(eventOrClip);
    if (!clip)
        return false;
    if (!clip->isWarpBypassed())
        addScale(clip->getWarpScale());
    const double factor = stretchFactorOf(event);
    if (event && factor != 1.0) {
        auto* stretch = new (std::nothrow) PWarpFactor(factor);
        addScale(stretch);
        // The chain took its own reference in addScale, so the one from creation is given up. A
        // failed allocation passes through as null, which addScale ignores.
        if (stretch)
            stretch->release();
    }
    if (scales.empty())
        return false;
    if (context && event)
        setAnchor(TTime(TTimeDomain::secondsDomain(), context->getAbsoluteContentStart(event)));
    return true;
}

tresult PWarpContextProvider::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IWarpContextProvider>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

IWarpContext* PWarpContextProvider::getWarpContext(FUnknown* object)
{
    // Every context asks for each event it binds; most play no clip.
    if (!PWarpContext::clipOf(object))
        return nullptr;
    auto* warp = new (std::nothrow) PWarpContext;
    if (!warp)
        return nullptr;
    // Without a context the anchor stays at its default here, and the caller can set it later. A
    // clip with nothing to warp leaves the chain empty, and the new context is dropped.
    if (!warp->fill(object, nullptr)) {
        warp->release();
        return nullptr;
    }
    return warp;
}

bool PWarpContextProvider::install()
{
    // The local pointer gives up the creation reference on return, so the provider lives on only
    // through what MContext holds.
    auto provider = IPtr<PWarpContextProvider>::adopt(new PWarpContextProvider);
    MContext::setWarpContextProvider(provider.get());
    return true;
}

} // namespace vorn
