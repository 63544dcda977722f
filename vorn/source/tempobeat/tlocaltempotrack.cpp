// TLocalTempoTrack: the conversions at the preview's one tempo.
#include "tempobeat/tlocaltempotrack.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createLocalTempoTrack()
{
    // The class has two bases; the cast through CmObject settles which one the FUnknown pointer
    // comes from.
    return static_cast<CmObject*>(new TLocalTempoTrack());
}

} // namespace

MetaClass TLocalTempoTrack::metaClass("TLocalTempoTrack", &createLocalTempoTrack, nullptr, &CmObject::metaClass, 0);

tresult TLocalTempoTrack::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITempoTrack>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

double TLocalTempoTrack::secondsToTicks(double seconds)
{
    // At 120 BPM, 1 s gives 1 * 120 * 480 / 60 = 960 ticks.
    return seconds * static_cast<double>(tempo_) * kTicksPerQuarter / 60.0;
}

double TLocalTempoTrack::ticksToSeconds(double ticks)
{
    // The divisor is never 0, because set() ignores a tempo of 0.
    return ticks * 60.0 / (static_cast<double>(tempo_) * kTicksPerQuarter);
}

} // namespace vorn
