// TSingleTempoTrack: conversions at one fixed tempo.
#include "tempobeat/tsingletempotrack.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createSingleTempoTrack()
{
    return static_cast<CmObject*>(new TSingleTempoTrack());
}

} // namespace

MetaClass TSingleTempoTrack::metaClass("TSingleTempoTrack", &createSingleTempoTrack, nullptr, &CmObject::metaClass, 0);

tresult TSingleTempoTrack::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITempoTrack>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

double TSingleTempoTrack::secondsToTicks(double seconds)
{
    // In double precision from the float tempo, the beat length first.
    const double beat = 60.0 / static_cast<double>(tempo_);
    return seconds / beat * 480.0;
}

double TSingleTempoTrack::ticksToSeconds(double ticks)
{
    const double beat = 60.0 / static_cast<double>(tempo_);
    return beat * ticks / 480.0;
}

} // namespace vorn
