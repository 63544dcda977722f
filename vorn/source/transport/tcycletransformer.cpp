// TCycleTransformer: re-synchronisation from the transport, the folded project slices of an
// engine interval and the folding of one engine time.
#include "transport/tcycletransformer.h"

#include "transport/tgtransport.h"
#include "vstprocessor/vstrecorder.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// An engine time closer than this to a loop boundary lies on it.
constexpr double kOnBoundary = 0.000001;
// A slice start folded this share of the right locator (or less) past the loop start is the
// loop start: no more than the rounding of the subtraction and the fold leaves there.
constexpr double kRoundingShare = 1e-9;

} // namespace

TCycleTransformer::TCycleTransformer(const TCycleTransformer& other)
    : CmObject(other), IEternalTransformer(), mode_(other.mode_.load()), left_(other.left_), right_(other.right_),
      position_(other.position_), offset_(other.offset_), changeCount_(other.changeCount_)
{
}

tresult TCycleTransformer::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IEternalTransformer>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void TCycleTransformer::resync(bool preloadCheck)
{
    TGTransport* transport = TGTransport::instance();
    if (!transport)
        return;
    const TTime left(transport->getLeftLocator());
    const TTime right(transport->getRightLocator());
    const double engine = transport->getEnginePosition().getSeconds();
    const double position = transport->getPosition().getSeconds();
    int32_t mode = kPlain;
    // A cycle shorter than this is no cycle.
    if (transport->isCycleOn() && std::fabs(right.getValue() - left.getValueIn(right.getDomain())) >= 0.05) {
        const double d = right.difference(left);
        if (d > 0.0 && position < right.getSeconds()) {
            // Jogging with the check asked, the loop waits until the recorder's read-ahead from
            // the position fits before the right locator.
            const VSTRecorder* recorder = VSTRecorder::instance();
            const bool preloadFits = !preloadCheck || !recorder || transport->state != kTransportJog
                                     || position + recorder->getPreload() <= right.getSeconds();
            mode = preloadFits ? kCycle : kPlain;
        } else if (d < 0.0) {
            mode = kSkip;
        }
    }
    const bool locatorsChanged = !left.isEqual(left_) || !right.isEqual(right_) || left.getKind() != left_.getKind()
                                 || right.getKind() != right_.getKind();
    // Slices cut with another offset map to other project positions: their readers cut again.
    const bool offsetMoved = engine - position != offset_.getValue();
    position_.setValue(position);
    left_ = left;
    right_ = right;
    offset_.setValue(engine - position);
    if ((locatorsChanged && mode != kPlain) || mode != mode_ || offsetMoved)
        changeCount_++;
    mode_ = mode;
}

bool TCycleTransformer::getProjectSlices(double a, double b, const TTimeDomain& d, TProjectSlices& out)
{
    const double n = b - a;
    double o = offset_.getValueIn(d);
    const double p = a - o;
    double pend = p + n;
    const double L = left_.getValueIn(d);
    const double R = right_.getValueIn(d);
    const double c = R - L;

    auto append = [&](double start, double end, double offset, double loopEnd, int32_t flags) {
        TProjectSlice slice(start, end, offset);
        slice.loopEnd = loopEnd;
        slice.flags = flags;
        out.add(slice);
    };
    auto startFlag = [&](double s) { return s == L ? TProjectSlice::kStartsAtLoopStart : 0; };
    auto endFlag = [&](double e) { return e == R ? TProjectSlice::kEndsAtLoopEnd : 0; };

    if (mode_ == kCycle) {
        double s = p;
        if (p >= R) {
            s = L + std::fmod(p - L, c);
            // A start a rounding past the loop start is the loop start, so that the jump there is
            // flagged; a start really past it is kept, or the next interval would jump again.
            if (s - L <= kRoundingShare * std::max(std::fabs(R), 1.0))
                s = L;
            o = o + p - s;
            pend = s + n;
        }
        while (pend > R) {
            append(s, R, o, R, TProjectSlice::kEndsAtLoopEnd | startFlag(s));
            o += c;
            pend -= c;
            s = L;
        }
        append(s, pend, o, R, startFlag(s) | endFlag(pend));
        return true;
    }
    if (mode_ == kSkip) {
        if (p < R) {
            if (pend <= R) {
                append(p, pend, o, 0.0, startFlag(p) | endFlag(pend));
            } else {
                append(p, R, o, R, TProjectSlice::kEndsAtLoopEnd);
                const double s = L;
                const double end = L + n - (R - p);
                append(s, end, o + c, 0.0, startFlag(s) | endFlag(end));
            }
        } else if (position_.getValueIn(d) >= R) {
            append(p, pend, o, 0.0, startFlag(p) | endFlag(pend));
        } else {
            const double s = p - c;
            append(s, s + n, o + c, 0.0, startFlag(s) | endFlag(s + n));
        }
        return true;
    }
    append(p, pend, o, 0.0, 0);
    return true;
}

TCycleFolding TCycleTransformer::getFolding() const
{
    return {mode_ == kCycle, left_.getSeconds(), right_.getSeconds(), offset_.getValue(),
            mode_ == kSkip && position_.getValue() < right_.getSeconds()};
}

double TCycleTransformer::eternalToProject(double e, const TTimeDomain& d)
{
    double y = e - offset_.getValueIn(d);
    const double L = left_.getValueIn(d);
    const double R = right_.getValueIn(d);
    if (mode_ == kCycle && y >= R) {
        const double m = std::fmod(y - L, R - L);
        // A time exactly on a loop boundary maps to the right locator.
        y = std::fabs(m) < kOnBoundary ? R : L + m;
    } else if (mode_ == kSkip && y >= R && position_.getValueIn(d) < R) {
        y -= R - L;
    }
    if (d.getKind() == kTimeSamples)
        y = std::floor(y + 0.5);
    return y;
}

int32_t installedCycleMode()
{
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    IEternalTransformer* installed = mapping ? mapping->getTransformer() : nullptr;
    if (!installed)
        return TCycleTransformer::kPlain;
    CmObject* object = toCmObject(installed);
    const int32_t mode = object && object->isA("TCycleTransformer") ? static_cast<TCycleTransformer*>(object)->getMode()
                                                                    : TCycleTransformer::kPlain;
    installed->release();
    return mode;
}

} // namespace vorn
