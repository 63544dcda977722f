// TSimpleSignatureTrack: bars and beats of one time signature, setting it and snapping to bars.
#include "tempobeat/tsimplesignaturetrack.h"

#include "base/classfactory.h"

#include <cmath>
#include <limits>

namespace vorn {

namespace {

FUnknown* createSimpleSignatureTrack()
{
    // The class has two bases; the cast makes the CmObject one the object handed out.
    return static_cast<CmObject*>(new TSimpleSignatureTrack());
}

} // namespace

MetaClass TSimpleSignatureTrack::metaClass("TSimpleSignatureTrack", &createSimpleSignatureTrack, nullptr,
                                           &CmObject::metaClass, 0);

tresult TSimpleSignatureTrack::queryInterface(const uint8_t* iid, void** obj)
{
    // The class's own interface is tried first; other ids are left to the base class.
    if (answerInterface<ISignatureTrack>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool TSimpleSignatureTrack::barInfo(double ticks, BarInfo& info)
{
    // The constructor takes any numbers, so either length can be 0: a denominator of 3840 gives
    // 1920 / 3840 = 0. The test below keeps such a length out of the divisions.
    const int64_t bar = getBarLength();
    const int64_t beat = getBeatLength();
    // Positions beyond the 64-bit tick range have no bar either.
    if (bar <= 0 || beat <= 0 || !(std::fabs(ticks) < 9.0e18))
        return false;
    // One signature rules the whole line, so both starts are 0 whatever the position.
    info.signatureStart = 0;
    info.nextSignatureStart = 0;
    info.numerator = static_cast<int16_t>(numerator_);
    info.denominator = static_cast<int16_t>(denominator_);
    const auto position = static_cast<int64_t>(ticks);
    // In 3/4 a bar has 1440 ticks: position 2000.5 is in bar 1 from tick 1440, beat 560 / 480 = 1.
    info.barIndex = position / bar;
    info.barStart = info.barIndex * bar;
    info.barEnd = info.barStart + bar;
    info.beatIndex = static_cast<int32_t>((position - info.barStart) / beat);
    // Taken from the untruncated position so that its fraction survives: 2000.5 - 1920 = 80.5.
    info.ticksInBeat = ticks - static_cast<double>(info.barStart + int64_t(info.beatIndex) * beat);
    return true;
}

double TSimpleSignatureTrack::barToTicks(int64_t bar, int32_t beat, double ticks)
{
    if (numerator_ < 1 || denominator_ < 1)
        return 0.0;
    return static_cast<double>(bar) * static_cast<double>(getBarLength()) +
           static_cast<double>(beat) * static_cast<double>(getBeatLength()) + ticks;
}

// The two parts are judged separately, so a refused one does not hold back the other: 0 and 8
// given to a 4/4 track leave 4/8.
void TSimpleSignatureTrack::setSignature(double position, int32_t numerator, int32_t denominator)
{
    // The bar record holds the numerator in 16 bits: a larger one would read back as another.
    if (numerator > 0 && numerator <= kMaxNumerator && numerator != numerator_) {
        numerator_ = numerator;
        changed_ = true;
    }
    // 1920 still gives a beat of one tick; 1921 would divide to 0 and leave the track without
    // bars.
    if (denominator > 0 && denominator <= kWholeNoteTicks && denominator != denominator_) {
        denominator_ = denominator;
        changed_ = true;
    }
}

int64_t TSimpleSignatureTrack::snapToBar(int64_t position, int32_t mode, int64_t tolerance)
{
    if (position < 0)
        return 0;
    const int64_t bar = getBarLength();
    if (bar <= 0)
        return position;
    if (tolerance < 0)
        tolerance = 0;
    const int64_t floor = bar * (position / bar);
    // Compared before adding, since the sum could overflow. In the last bar of the range next is
    // then the same line as floor.
    const int64_t next = floor > std::numeric_limits<int64_t>::max() - bar ? floor : floor + bar;
    // Starting from the position makes an unknown mode return it unchanged.
    int64_t target = position;
    switch (mode) {
    case kSnapBackward:
        target = floor;
        break;
    case kSnapForward:
        target = next;
        break;
    case kSnapNearest:
        target = position - floor < next - position ? floor : next;
        break;
    default:
        break;
    }
    const int64_t distance = target > position ? target - position : position - target;
    // The distance has to be smaller than the tolerance, so a tolerance of 0 moves nothing. In
    // 4/4, position 2000 lies 80 ticks after 1920: kSnapNearest goes there with a tolerance of 81
    // but stays with 80.
    return target == position || tolerance > distance ? target : position;
}

} // namespace vorn
