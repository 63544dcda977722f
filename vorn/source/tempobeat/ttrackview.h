// TTrackView, one answer's view of a tempo and a signature track: the lookups of the answer all
// count by the same maps.
#pragma once

#include "tempobeat/itempotrack.h"
#include "tempobeat/tsignaturemap.h"
#include "tempobeat/ttempomap.h"

#include <cstdint>
#include <optional>

namespace vorn {

// The project's tracks are edited while other threads read them: the view holds each one's
// newest map (brought up to date first on the GUI thread) for its own life, so that a
// publication meanwhile reaches the next answer whole. Other tracks, which nothing changes
// while they are shared, are asked themselves. Either track may be null: its lookups then
// answer 0 and false. Any thread; the view lives on the stack of one answer.
class TTrackView
{
public:
    TTrackView(ITempoTrack* tempo, ISignatureTrack* signature);
    TTrackView(const TTrackView&) = delete;
    TTrackView& operator=(const TTrackView&) = delete;

    double secondsToTicks(double seconds) const;
    double ticksToSeconds(double ticks) const;
    bool barInfo(double ticks, BarInfo& info) const;
    double barToTicks(int64_t bar, int32_t beat, double ticks) const;

private:
    ITempoTrack* tempo_;
    ISignatureTrack* signature_;
    std::optional<TTempoMapSlot::Reader> tempoMap_;
    std::optional<TSignatureMapSlot::Reader> signatureMap_;
};

} // namespace vorn
