// The interface identifiers of the tempo and signature tracks.
#include "tempobeat/itempotrack.h"

#include "base/classfactory.h"
#include "base/fuid.h"

namespace vorn {

const FUID& ITempoTrack::iid()
{
    // The identifier is set up on the first call, and later calls return the same reference.
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x0B690540, 0xC24D11D5, 0xBECC00A0, 0xC9A636BC));
    return id;
}

const FUID& ISignatureTrack::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x331F8B15, 0x92BF4A9E, 0x9D17C22B, 0x99447B78));
    return id;
}

namespace {

// Asks the factory for the class registered under the interface's own identifier. The query takes
// a reference of its own, which detach hands to the caller; releasing the factory's reference
// afterwards leaves the caller with exactly one.
template <class I>
I* createDefaultTrack()
{
    ClassFactory* factory = ClassFactory::instance();
    if (!factory)
        return nullptr;
    FUnknown* made = factory->createInstance(I::iid().data());
    if (!made)
        return nullptr;
    I* track = queryInterface<I>(made).detach();
    made->release();
    return track;
}

} // namespace

ITempoTrack* createDefaultTempoTrack()
{
    return createDefaultTrack<ITempoTrack>();
}

ISignatureTrack* createDefaultSignatureTrack()
{
    return createDefaultTrack<ISignatureTrack>();
}

} // namespace vorn
