// TTrackView: lookups through the held maps of the project's tracks, else the tracks themselves.
#include "tempobeat/ttrackview.h"

#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"

namespace vorn {

TTrackView::TTrackView(ITempoTrack* tempo, ISignatureTrack* signature) : tempo_(tempo), signature_(signature)
{
    // The project's tracks publish their first map when they are made.
    if (const auto* project = dynamic_cast<const MTempoTrackEvent*>(tempo))
        tempoMap_.emplace(project->currentMaps());
    if (const auto* project = dynamic_cast<const MSignatureTrackEvent*>(signature))
        signatureMap_.emplace(project->currentMaps());
}

double TTrackView::secondsToTicks(double seconds) const
{
    if (tempoMap_)
        return (*tempoMap_)->secondsToTicks(seconds);
    return tempo_ ? tempo_->secondsToTicks(seconds) : 0.0;
}

double TTrackView::ticksToSeconds(double ticks) const
{
    if (tempoMap_)
        return (*tempoMap_)->ticksToSeconds(ticks);
    return tempo_ ? tempo_->ticksToSeconds(ticks) : 0.0;
}

bool TTrackView::barInfo(double ticks, BarInfo& info) const
{
    if (signatureMap_)
        return (*signatureMap_)->findBar(ticks, info) >= 0;
    return signature_ && signature_->barInfo(ticks, info);
}

double TTrackView::barToTicks(int64_t bar, int32_t beat, double ticks) const
{
    if (signatureMap_)
        return (*signatureMap_)->barToTicks(bar, beat, ticks);
    return signature_ ? signature_->barToTicks(bar, beat, ticks) : 0.0;
}

} // namespace vorn
