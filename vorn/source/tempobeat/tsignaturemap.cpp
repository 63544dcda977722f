// TSignatureMap: bars and beats over an unchangeable copy of the time signatures.
#include "tempobeat/tsignaturemap.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Each start builds on the one before, which the previous pass has just filled in, so the order of
// the vector matters. With 4/4 at bar 0 and 3/4 at bar 4 the second start is 0 + 4 x 1920 = 7680.
// A start that does not fit becomes kNoNextSignature, and the signature before it then rules the
// rest of the range.
std::vector<TSignatureMap::Signature> withStarts(std::vector<TSignatureMap::Signature> signatures)
{
    for (size_t i = 0; i < signatures.size(); ++i) {
        const TSignatureMap::Signature* previous = i > 0 ? &signatures[i - 1] : nullptr;
        int64_t bars = 0;
        if (!previous)
            signatures[i].start = 0;
        else if (__builtin_sub_overflow(signatures[i].bar, previous->bar, &bars))
            signatures[i].start = TSignatureMap::kNoNextSignature;
        else
            signatures[i].start = TSignatureMap::advance(previous->start, bars, previous->barLength());
    }
    return signatures;
}

} // namespace

// Starts given by the caller are overwritten. The member is const, so they have to be counted
// before it is initialized.
TSignatureMap::TSignatureMap(std::vector<Signature> signatures, uint64_t generation)
    : signatures_(withStarts(std::move(signatures))), generation_(generation)
{
}

int64_t TSignatureMap::advance(int64_t start, int64_t bars, int64_t length)
{
    int64_t span = 0;
    int64_t end = 0;
    // The product is tested first, so the sum only sees a span that fitted.
    if (__builtin_mul_overflow(bars, length, &span) || __builtin_add_overflow(start, span, &end))
        return kNoNextSignature;
    return end;
}

int32_t TSignatureMap::findBar(double ticks, BarInfo& info) const
{
    const double a = std::fabs(ticks);
    // The small addend lets a position a rounding error below a whole tick count as that tick:
    // 1919.99999995 becomes 1920.
    const double b = std::floor(a + 0.0000001);
    // Written as a negated comparison so that NaN is refused too. The limit also keeps the casts
    // to int64_t below in range.
    if (signatures_.empty() || !(b < 9.0e18))
        return -1;
    if (ticks < 0.0) {
        // Counted back from the whole tick at or before the position, so that a fraction lies
        // inside its beat as it does after 0 and the bar, beat and ticks give the position back.
        const int64_t c = int64_t(std::ceil(a - 0.0000001));
        const double fraction = double(c) - a;
        const Signature& first = signatures_.front();
        const int64_t length = first.barLength();
        const int64_t beat = first.beatLength();
        const int64_t m = c / length;
        int64_t r = c % length;
        const bool inside = r != 0;
        // The remainder counts back from the bar's end, while beats count from its start, so it is
        // turned round. For -0.5 in 4/4, c is 1 and r becomes 1919: bar -1 from -1920, beat 3,
        // 479.5 ticks.
        if (inside)
            r = length - r;
        info.barStart = -(c + r);
        info.barEnd = std::min<int64_t>(info.barStart + length, 0);
        info.barIndex = -m - (inside ? 1 : 0);
        info.beatIndex = int32_t(r / beat);
        info.ticksInBeat = double(r % beat) + fraction;
        info.signatureStart = 0;
        info.nextSignatureStart = 0;
        info.numerator = first.numerator;
        info.denominator = first.denominator;
        return 0;
    }
    const double fraction = a - b;
    int64_t c = int64_t(b);
    if (c == 0x7FFFFFFF)
        c = 0x7FFFFFFE;
    for (size_t i = 0; i < signatures_.size(); ++i) {
        const Signature& signature = signatures_[i];
        const int64_t next = nextStart(i);
        // A signature followed by another at the same bar has an empty range and is passed over
        // here, so the later one rules.
        if (c >= next)
            continue;
        const int64_t length = signature.barLength();
        const int64_t beat = signature.beatLength();
        // With 3/4 from bar 4 at tick 7680, position 10000 lies 2320 ticks in: u is 880, the bar
        // is 5 from tick 9120, the beat 1 with 400 ticks.
        const int64_t u = (c - signature.start) % length;
        info.barStart = c - u;
        info.barEnd = std::min(advance(info.barStart, 1, length), next);
        info.barIndex = (c - signature.start) / length + signature.bar;
        info.beatIndex = int32_t(u / beat);
        info.ticksInBeat = double(u % beat) + fraction;
        info.signatureStart = signature.start;
        info.nextSignatureStart = next;
        info.numerator = signature.numerator;
        info.denominator = signature.denominator;
        return int32_t(i);
    }
    return -1;
}

double TSignatureMap::barToTicks(int64_t bar, int32_t beat, double ticks) const
{
    if (signatures_.empty())
        return double(kNoNextSignature);
    // The first signature rules every bar before the second.
    size_t index = 0;
    while (index + 1 < signatures_.size() && signatures_[index + 1].bar <= bar)
        ++index;
    const Signature& signature = signatures_[index];
    // Beat and ticks are not held within the bar; larger ones run on into the following bars. Bar
    // 5, beat 1 and 400 ticks in the 3/4 example of findBar give 7680 + 1440 + 480 + 400 = 10000.
    return double(signature.start) + double(bar - signature.bar) * double(signature.barLength()) +
           double(beat) * double(signature.beatLength()) + ticks;
}

int64_t TSignatureMap::snapToBar(int64_t position, int32_t mode, int32_t tolerance) const
{
    if (position < 0)
        return 0;
    if (signatures_.empty())
        return position;
    size_t governing = 0;
    for (size_t i = 0; i < signatures_.size() && signatures_[i].start <= position; ++i) {
        // A signature starts on a bar line, so no mode has to move the position.
        if (signatures_[i].start == position)
            return position;
        governing = i;
    }
    const int64_t length = signatures_[governing].barLength();
    const int64_t rest = (position - signatures_[governing].start) % length;
    // The line after needs no cut at the next signature, which starts a whole number of bars after
    // this one.
    const int64_t before = position - rest;
    // The last bar of the tick range has no bar line after it.
    int64_t after = 0;
    if (__builtin_add_overflow(before, length, &after))
        return before;
    // In a 1440-tick bar a rest of 720 goes back and 721 goes forward.
    if (mode == kSnapNearest)
        return rest > length / 2 ? after : before;
    if (mode == kSnapForward)
        return rest > tolerance ? after : before;
    // Reached by kSnapBackward and by any mode not handled above.
    return before;
}

} // namespace vorn
