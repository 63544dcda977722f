// TrackLoopSlicer: the global slices folded into a track's loop.
#include "transport/trackloopslicer.h"

#include "engine/trackloophandler.h"

#include <cmath>

namespace vorn {

// Folds the project slices of an engine interval into a loop whose bounds come from a handler. The
// bounds held are compared with the handler's by refresh, which slicing and counting both run, so
// a moved loop raises the change count once. Slicing sends the interval through the global mapping
// into global_, then wraps each global slice into the loop by its engine time and appends the
// pieces.
TrackLoopSlicer::TrackLoopSlicer(const TTimeDomain& domain, TrackLoopHandler* handler)
    : domain_(&domain), handler_(handler), loopStart_(domain, 0.0), loopEnd_(domain, 0.0)
{
    if (handler_) {
        handler_->getLoopStart(loopStart_);
        handler_->getLoopEnd(loopEnd_);
    }
}

void TrackLoopSlicer::refresh()
{
    if (!handler_)
        return;
    TTime start(*domain_, 0.0);
    TTime end(*domain_, 0.0);
    handler_->getLoopStart(start);
    handler_->getLoopEnd(end);
    if (start.getValue() == loopStart_.getValue() && end.getValue() == loopEnd_.getValue())
        return;
    ++changeCount_;
    loopStart_.setValue(start.getValue());
    loopEnd_.setValue(end.getValue());
}

void TrackLoopSlicer::setHandler(TrackLoopHandler* handler)
{
    handler_ = handler;
    refresh();
}

int32_t TrackLoopSlicer::getChangeCount()
{
    refresh();
    return changeCount_;
}

bool TrackLoopSlicer::getProjectSlices(double from, double to, TProjectSlices& slices)
{
    if (!handler_ || !handler_->isLoopInEffect())
        return false;
    refresh();
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    if (!mapping)
        return false;
    const double loopStart = loopStart_.getValue();
    const double loopEnd = loopEnd_.getValue();
    const double length = loopEnd - loopStart;
    const bool samples = domain_->getKind() == kTimeSamples;
    const double tolerance = samples ? 1.0 : 0.000001;
    // A loop shorter than the tolerance (or not a number) plays as none: folding an interval
    // into it would cut it into countless pieces.
    if (!(length >= tolerance)) {
        mapping->getProjectSlices(from, to, *domain_, slices);
        return true;
    }
    global_.removeAll();
    if (!mapping->getProjectSlices(from, to, *domain_, global_))
        return false;
    const auto nearest = [samples](double x) { return samples ? std::floor(x + 0.5) : x; };
    const auto piece = [&](double start, double end, double offset) {
        TProjectSlice slice(start, end, offset);
        slice.loopEnd = loopEnd;
        slice.flags = (start == loopStart ? TProjectSlice::kStartsAtLoopStart : 0) |
                      (end == loopEnd ? TProjectSlice::kEndsAtLoopEnd : 0);
        slices.add(slice);
    };
    for (const TProjectSlice& g : global_) {
        // Back to engine time: the loop phase counts from engine time 0, wherever the global slice
        // lies in the project.
        const double e = g.start + g.offset;
        const double n = (g.end + g.offset) - e;
        double phase = std::fmod(e, length);
        if (phase < 0.0)
            phase += length;
        // A start just short of the loop end would leave a sliver below the tolerance, so it moves
        // to the loop start.
        if (length - phase < tolerance)
            phase = 0.0;
        double s = loopStart + phase;
        double t = s + n;
        double o = e - s;
        // For a loop from 4 to 8, e = 7 and n = 3 give s = 7 and t = 10: the pieces are 7 to 8
        // with offset 0, then 4 to 6 with offset 4.
        while (t > loopEnd) {
            piece(nearest(s), loopEnd, o);
            t -= length;
            o += length;
            s = loopStart;
        }
        piece(nearest(s), nearest(t), o);
    }
    return true;
}

} // namespace vorn
