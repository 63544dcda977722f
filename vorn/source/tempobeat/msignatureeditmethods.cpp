// MSignatureTrackEditMethods: inserting, deleting, erasing, copying and pasting bars of the
// signature track, and the signature track's bar operations.
#include "tempobeat/msignatureeditmethods.h"

#include "audio/edit/meventfilter.h"
#include "collect/utranslator.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrackactions.h"
#include "engine/mtransfertrack.h"
#include "gui/menus/gaction.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "tempobeat/insertdeletebarsdialog.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempocommands.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/transportdevice.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace vorn {

namespace {

MSignatureTrackEvent* signatureTrackOf(const MContext& ctx)
{
    MEvent* container = ctx.getContainer();
    return container && container->isTypeOf("MSignatureTrackEvent", true)
               ? static_cast<MSignatureTrackEvent*>(container)
               : nullptr;
}

double ticksAt(const MSignatureTrackEvent& track, double seconds)
{
    MRoot* root = track.getRoot();
    ITempoTrack* tempo = root ? root->getTempoTrack() : nullptr;
    return tempo ? tempo->secondsToTicks(seconds) : seconds * 960.0;
}

// The bar at the time, with the fraction of the bar reached.
double barsAt(MSignatureTrackEvent& track, double seconds)
{
    BarInfo info;
    if (!track.barInfo(ticksAt(track, seconds), info))
        return 0.0;
    const double length = double(info.barEnd - info.barStart);
    const double beat = double(TSignatureMap::beatLengthOf(info.denominator));
    const double into = double(info.beatIndex) * beat + info.ticksInBeat;
    return double(info.barIndex) + (length > 0 ? into / length : 0.0);
}

bool sameSignature(const BarInfo& info, int32_t numerator, int32_t denominator)
{
    return info.numerator == numerator && info.denominator == denominator;
}

// Whole notes as a reduced fraction. The sum of bars of several large coprime denominators
// needs more than 64 bits, so the fraction is kept in 128 bits; a sum beyond them marks the
// length as unknown (fits false) rather than wrapping.
struct Notes
{
    __int128 numerator = 0;
    __int128 denominator = 1;
    bool fits = true;

    static __int128 gcd(__int128 a, __int128 b)
    {
        a = a < 0 ? -a : a;
        b = b < 0 ? -b : b;
        while (b != 0) {
            const __int128 rest = a % b;
            a = b;
            b = rest;
        }
        return a;
    }
    // Adds n / d whole notes, d at least 1.
    void add(__int128 n, __int128 d)
    {
        const __int128 common = gcd(denominator, d);
        __int128 left = 0;
        __int128 right = 0;
        __int128 sum = 0;
        __int128 lcm = 0;
        if (!fits || __builtin_mul_overflow(numerator, d / common, &left) ||
            __builtin_mul_overflow(n, denominator / common, &right) || __builtin_add_overflow(left, right, &sum) ||
            __builtin_mul_overflow(denominator / common, d, &lcm)) {
            fits = false;
            return;
        }
        const __int128 divisor = std::max<__int128>(gcd(sum, lcm), 1);
        numerator = sum / divisor;
        denominator = lcm / divisor;
    }
    // The order of two lengths that fit, by their continued fractions: no product can overflow.
    int compare(const Notes& other) const
    {
        __int128 a = numerator;
        __int128 b = denominator;
        __int128 c = other.numerator;
        __int128 d = other.denominator;
        int sign = 1;
        for (;;) {
            // Floor quotients and remainders in [0, denominator).
            __int128 p = a / b;
            __int128 q = c / d;
            if (a % b < 0)
                --p;
            if (c % d < 0)
                --q;
            if (p != q)
                return p < q ? -sign : sign;
            const __int128 r = a - p * b;
            const __int128 s = c - q * d;
            if (r == 0 || s == 0)
                return r == s ? 0 : (r == 0 ? -sign : sign);
            // r / b against s / d is b / r against d / s the other way round.
            a = b;
            b = r;
            c = d;
            d = s;
            sign = -sign;
        }
    }
};

struct Span
{
    int64_t bar;
    int32_t numerator;
    int32_t denominator;
};

// The length of bars a to b - 1 of the events (bar order) in whole notes; the bars before the
// first event count with its signature. A signature of a damaged document without a length of
// its own (a numerator or denominator below 1) counts its bars as whole notes, the 1920 ticks
// that the map gives a denominator of 0: every bar adds to the length, so the searches for an
// end bar that measure bar after bar end.
Notes measureBars(const std::vector<Span>& spans, int64_t a, int64_t b)
{
    Notes out;
    for (size_t i = 0; i < spans.size() && b > a; ++i) {
        const int64_t from = i == 0 ? a : std::max(a, spans[i].bar);
        const int64_t to = i + 1 < spans.size() ? std::min(b, spans[i + 1].bar) : b;
        if (to <= from)
            continue;
        const bool measured = spans[i].numerator >= 1 && spans[i].denominator >= 1;
        out.add(__int128(to - from) * (measured ? spans[i].numerator : 1), measured ? spans[i].denominator : 1);
    }
    return out;
}

template <class Event>
std::vector<Span> spansOf(const std::vector<Event*>& events)
{
    std::vector<Span> spans;
    for (Event* event : events) {
        const auto* signature = static_cast<const MTimeSignatureEvent*>(static_cast<const MEvent*>(event));
        spans.push_back({signature->getBar(), signature->getNumerator(), signature->getDenominator()});
    }
    return spans;
}

// The end bar r of the target bars from c that hold the pasted length, searched from x, and
// the length they hold beyond it. False when a length does not fit the exact fraction.
bool findReplacedEnd(const std::vector<Span>& target, int64_t c, int64_t x, const Notes& pasted, int64_t& r,
                     Notes& remainder)
{
    r = x;
    remainder = Notes();
    const Notes replaced = measureBars(target, c, x);
    if (!pasted.fits || !replaced.fits)
        return false;
    const int order = replaced.compare(pasted);
    if (order == 0)
        return true;
    for (;;) {
        const Notes next = order > 0 ? measureBars(target, c, r - 1) : measureBars(target, c, r + 1);
        if (!next.fits)
            return false;
        if (order > 0 ? !(r - 1 > c && next.compare(pasted) > 0) : next.compare(pasted) >= 0)
            break;
        r += order > 0 ? -1 : 1;
    }
    if (order < 0)
        ++r;
    remainder = measureBars(target, c, r);
    remainder.add(-pasted.numerator, pasted.denominator);
    return remainder.fits;
}

// The signature of one bar of the length, with a denominator of at least 4; false when its
// numerator or denominator is beyond what a signature holds.
bool barOfLength(const Notes& length, int32_t& numerator, int32_t& denominator)
{
    __int128 n = length.numerator;
    __int128 d = length.denominator;
    while (d < 4) {
        n *= 2;
        d *= 2;
    }
    if (n > 0x7FFF || d > 1920)
        return false;
    numerator = int32_t(n);
    denominator = int32_t(d);
    return true;
}

MTimeSignatureEvent* newSignature(int64_t bar, int32_t numerator, int32_t denominator)
{
    return new MTimeSignatureEvent(bar, int16_t(numerator), int16_t(denominator));
}

void moveToBar(MCommandPreparer& preparer, MListNode* node, MTimeSignatureEvent* event, int64_t bar)
{
    preparer.addCommand(new MMoveInsideCommand(event, node, double(bar), event->getPriority()));
}

// Accepts the tracks whose content counts in the project's musical time, and keeps each with
// the domain it counts in.
class MusicalTracks : public MEventFilter
{
public:
    explicit MusicalTracks(const TTimeDomain& musical) : musical_(musical) {}
    bool accept(MEvent* event) const override
    {
        MListNode* node = event->getListNode();
        if (!node || !node->getDomain().isSameUnit(musical_))
            return false;
        found_.emplace_back(event, node->getDomain());
        return true;
    }
    const std::vector<std::pair<MEvent*, TTimeDomain>>& found() const { return found_; }

private:
    TTimeDomain musical_;
    mutable std::vector<std::pair<MEvent*, TTimeDomain>> found_;
};

// Accepts every event but one (not owned).
class OtherThan : public MEventFilter
{
public:
    explicit OtherThan(const MEvent* excluded) : excluded_(excluded) {}
    bool accept(MEvent* event) const override { return event != excluded_; }

private:
    const MEvent* excluded_;
};

} // namespace

MSignatureTrackEditMethods& MSignatureTrackEditMethods::instance()
{
    static MSignatureTrackEditMethods methods;
    return methods;
}

bool MSignatureTrackEditMethods::acceptsObject(CmObject* object, const MContext*) const
{
    return object && object->isTypeOf("MTimeSignatureEvent", true);
}

bool MSignatureTrackEditMethods::insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                                            bool checkOnly, bool, MAccessor* iterator) const
{
    return !iterator && insertBars(preparer, ctx, range.seconds.start, range.seconds.end, checkOnly, nullptr);
}

bool MSignatureTrackEditMethods::deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start,
                                            double length, bool checkOnly, bool, MAccessor* iterator) const
{
    return !iterator && deleteBars(preparer, ctx, start, length, checkOnly, nullptr);
}

bool MSignatureTrackEditMethods::insertBars(MCommandPreparer& preparer, const MContext& ctx, double start, double end,
                                            bool checkOnly, const MBarRecord* record) const
{
    MSignatureTrackEvent* track = signatureTrackOf(ctx);
    if (!track || (!record && !(end - start > 0.0)))
        return false;
    MListNode* node = track->getListNode();
    const std::vector<MTimeSignatureEvent*> events = track->signatures();
    if (!record) {
        // Plain time moves the later signatures by the whole bars it spans.
        BarInfo from;
        BarInfo to;
        if (!track->barInfo(ticksAt(*track, start), from) || !track->barInfo(ticksAt(*track, end), to))
            return false;
        const int64_t count = to.barIndex - from.barIndex;
        if (events.size() < 2)
            return !checkOnly;
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i]->getBar() <= from.barIndex)
                continue;
            if (count == 0 || checkOnly)
                return true;
            moveToBar(preparer, node, events[i], events[i]->getBar() + count);
        }
        return true;
    }
    const int64_t startTicks = track->barStart(record->startBar);
    const int64_t endTicks = track->barStart(record->endBar);
    BarInfo startBar;
    BarInfo endBar;
    if (!track->barInfo(double(startTicks), startBar) || !track->barInfo(double(endTicks), endBar))
        return false;
    if (checkOnly) {
        for (size_t i = 1; i < events.size(); ++i)
            if (double(track->barStart(events[i]->getBar())) >= double(startTicks) - 0.0001)
                return true;
        return false;
    }
    const bool eventAtStart = startBar.signatureStart == startTicks;
    const bool startDiffers = !sameSignature(startBar, record->numerator, record->denominator);
    if (record->mode == MSignatureTrackEvent::kInsertBars) {
        for (MTimeSignatureEvent* event : events)
            if (event->getBar() >= record->startBar)
                moveToBar(preparer, node, event, event->getBar() + (record->endBar - record->startBar));
        if (startDiffers || record->startBar == 0 || eventAtStart)
            preparer.insertEvent(newSignature(record->startBar, record->numerator, record->denominator), ctx, false);
        if (!eventAtStart && startDiffers)
            preparer.insertEvent(newSignature(record->endBar, startBar.numerator, startBar.denominator), ctx, false);
    } else if (record->mode == MSignatureTrackEvent::kReplaceBars) {
        for (MTimeSignatureEvent* event : events)
            if (event->getBar() >= record->startBar && event->getBar() < record->endBar)
                preparer.removeEvent(event, ctx, false, true);
        if (startDiffers || eventAtStart)
            preparer.insertEvent(newSignature(record->startBar, record->numerator, record->denominator), ctx, false);
        if (endBar.signatureStart != endTicks && !sameSignature(endBar, record->numerator, record->denominator))
            preparer.insertEvent(newSignature(record->endBar, endBar.numerator, endBar.denominator), ctx, false);
    }
    return true;
}

bool MSignatureTrackEditMethods::deleteBars(MCommandPreparer& preparer, const MContext& ctx, double start,
                                            double length, bool checkOnly, const MBarRecord* record) const
{
    MSignatureTrackEvent* track = signatureTrackOf(ctx);
    if (!track || !(length > 0.0))
        return false;
    // Shorter bars in place of longer ones: the replacement is the insert side's.
    if (record && record->mode == MSignatureTrackEvent::kReplaceBars)
        return insertBars(preparer, ctx, start, start - length, checkOnly, record);
    const int64_t d = std::llround(barsAt(*track, start));
    const int64_t t = std::llround(barsAt(*track, start + length));
    MTimeSignatureEvent* before = nullptr;
    std::vector<MTimeSignatureEvent*> inside;
    std::vector<MTimeSignatureEvent*> after;
    for (MTimeSignatureEvent* event : track->signatures()) {
        if (checkOnly && event->getBar() > d)
            return true;
        if (event->getBar() <= d)
            before = event;
        else if (event->getBar() < t)
            inside.push_back(event);
        else
            after.push_back(event);
    }
    if (checkOnly)
        return false;
    const int64_t count = t - d;
    MListNode* node = track->getListNode();
    for (MTimeSignatureEvent* event : inside)
        preparer.removeEvent(event, ctx, false, true);
    bool closing = true;
    bool beforeRemoved = false;
    if (!after.empty() && count > 0) {
        MTimeSignatureEvent* first = after.front();
        if (before && before->getBar() == first->getBar() - count) {
            preparer.removeEvent(before, ctx, false, true);
            beforeRemoved = true;
            closing = false;
        } else {
            closing = first->getBar() != t;
        }
        for (MTimeSignatureEvent* event : after)
            moveToBar(preparer, node, event, event->getBar() - count);
    }
    if (!inside.empty() && closing) {
        // The signature in force after the deleted bars goes on where they were.
        BarInfo at;
        if (track->barInfo(double(track->barStart(t)), at)) {
            if (before && before->getBar() == d && !beforeRemoved)
                preparer.removeEvent(before, ctx, false, true);
            preparer.insertEvent(newSignature(d, at.numerator, at.denominator), ctx, false);
        }
    }
    return true;
}

bool MSignatureTrackEditMethods::deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start,
                                             double length, bool checkOnly, MAccessor* iterator, bool) const
{
    MSignatureTrackEvent* track = signatureTrackOf(ctx);
    if (!track || iterator)
        return false;
    const double d = barsAt(*track, start);
    const double e = barsAt(*track, start + length);
    bool found = false;
    for (MTimeSignatureEvent* event : track->signatures()) {
        const double bar = double(event->getBar());
        if (std::fabs(bar) < 0.0001 || bar < d - 0.0001 || bar > e)
            continue;
        if (checkOnly)
            return true;
        preparer.removeEvent(event, ctx, false, true);
        found = true;
    }
    return checkOnly ? found : true;
}

MTransferTrack* MSignatureTrackEditMethods::copyRange(const MContext& ctx, double start, double length, int32_t flags,
                                                      int32_t, MLinkMap*) const
{
    MSignatureTrackEvent* track = signatureTrackOf(ctx);
    if (!track)
        return nullptr;
    const int64_t d = std::llround(barsAt(*track, start));
    const int64_t t = std::llround(barsAt(*track, start + length));
    bool atStart = false;
    MTimeSignatureEvent* before = nullptr;
    std::vector<MEvent*> taken;
    for (MTimeSignatureEvent* event : track->signatures()) {
        if (event->getBar() > t)
            break;
        if (event->getBar() < d) {
            before = event;
            continue;
        }
        atStart = atStart || event->getBar() == d;
        taken.push_back(event);
    }
    std::vector<MEvent*> copies;
    if (!copyEvents(track->getRoot(), taken, copies, kCopyPlain, false))
        return nullptr;
    auto* transfer = new MTransferTrack(ctx, 0, !(flags & kCopyNoTemplate));
    if (!atStart && before)
        transfer->addEvent(newSignature(0, before->getNumerator(), before->getDenominator()));
    for (MEvent* copy : copies) {
        auto* signature = static_cast<MTimeSignatureEvent*>(copy);
        signature->setBar(signature->getBar() - d);
        transfer->addEvent(signature);
    }
    return transfer;
}

bool MSignatureTrackEditMethods::pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* source,
                                            const MRangeTriple& range, int32_t flags, int32_t, MLinkMap*) const
{
    MSignatureTrackEvent* track = signatureTrackOf(ctx);
    if ((flags & kPasteNoAdoption) || !track || !source || track->isLocked())
        return false;
    const int64_t c = int64_t(barsAt(*track, range.seconds.start));
    const int64_t x = int64_t(barsAt(*track, range.seconds.end));
    const int64_t n = x - c;
    const bool insertMode = (flags & kPasteInsertTime) != 0;
    if (insertMode && n < 1)
        return false;
    std::vector<MEvent*> accepted;
    bool pastesBarZero = false;
    for (CmIDLink* link = source->getEvents().getHead(); link; link = link->getNext()) {
        if (!acceptsObject(link, &ctx))
            continue;
        auto* event = static_cast<MTimeSignatureEvent*>(static_cast<MEvent*>(link));
        // The closing event of a copied range is not pasted.
        if (n >= 1 && event->getBar() == n)
            continue;
        pastesBarZero = pastesBarZero || event->getBar() == 0;
        accepted.push_back(event);
    }
    const std::vector<MTimeSignatureEvent*> targets = track->signatures();
    const std::vector<Span> targetSpans = spansOf(targets);
    // Replace mode: the pasted bars replace as much music as they hold.
    int64_t r = x;
    Notes remainder;
    if (!insertMode && !findReplacedEnd(targetSpans, c, x, measureBars(spansOf(accepted), 0, n), r, remainder))
        return false;
    // The music beyond the pasted length stays as one bar of its own length; a length no
    // signature can hold refuses the paste, which changes nothing.
    int32_t remainderNumerator = 0;
    int32_t remainderDenominator = 0;
    if (remainder.numerator > 0 && !barOfLength(remainder, remainderNumerator, remainderDenominator))
        return false;
    std::vector<MEvent*> made;
    if (!copyEvents(track->getRoot(), accepted, made, kCopyPlain, false))
        return false;
    std::vector<MTimeSignatureEvent*> copies;
    for (MEvent* copy : made)
        copies.push_back(static_cast<MTimeSignatureEvent*>(copy));
    // The target's first event stays unless the paste at bar 0 brings one of its own.
    const auto kept = [&](const MTimeSignatureEvent* event) { return event->getBar() == 0 && !(c == 0 && pastesBarZero); };
    MListNode* node = track->getListNode();
    std::set<int64_t> pastedBars;
    for (MTimeSignatureEvent* copy : copies) {
        copy->setBar(c + copy->getBar());
        pastedBars.insert(copy->getBar());
    }
    // A copy replaces the target's signature at the bar it lands on: one signature per bar.
    const auto takenByCopy = [&](int64_t bar) { return pastedBars.count(bar) != 0; };
    const auto moveOrReplace = [&](MTimeSignatureEvent* event, int64_t bar) {
        if (takenByCopy(bar))
            preparer.removeEvent(event, ctx, false, true);
        else if (bar != event->getBar())
            moveToBar(preparer, node, event, bar);
    };
    if (insertMode) {
        bool atStart = false;
        MTimeSignatureEvent* before = nullptr;
        for (MTimeSignatureEvent* event : targets) {
            if (event->getBar() < c)
                before = event;
            atStart = atStart || event->getBar() == c;
            if (event->getBar() >= c && !kept(event))
                moveOrReplace(event, event->getBar() + n);
        }
        for (MTimeSignatureEvent* copy : copies)
            preparer.insertEvent(copy, ctx, false);
        if (!atStart && before && !copies.empty() &&
            (copies.back()->getNumerator() != before->getNumerator() ||
             copies.back()->getDenominator() != before->getDenominator()))
            preparer.insertEvent(newSignature(x, before->getNumerator(), before->getDenominator()), ctx, false);
        return true;
    }
    MTimeSignatureEvent* last = nullptr;
    MTimeSignatureEvent* following = nullptr;
    std::vector<MTimeSignatureEvent*> later;
    for (MTimeSignatureEvent* event : targets) {
        if (event->getBar() < r) {
            last = event;
            if (event->getBar() >= c && !kept(event))
                preparer.removeEvent(event, ctx, false, true);
        } else {
            following = following ? following : event;
            later.push_back(event);
        }
    }
    for (MTimeSignatureEvent* copy : copies)
        preparer.insertEvent(copy, ctx, false);
    int32_t lastNumerator = copies.empty() ? 0 : copies.back()->getNumerator();
    int32_t lastDenominator = copies.empty() ? 0 : copies.back()->getDenominator();
    int64_t g = x;
    if (remainderNumerator > 0) {
        preparer.insertEvent(newSignature(x, remainderNumerator, remainderDenominator), ctx, false);
        lastNumerator = remainderNumerator;
        lastDenominator = remainderDenominator;
        g = x + 1;
    }
    for (MTimeSignatureEvent* event : later)
        moveOrReplace(event, event->getBar() + (g - r));
    if (following && following->getBar() == r)
        return true;
    if (last && !takenByCopy(g) &&
        (lastNumerator != last->getNumerator() || lastDenominator != last->getDenominator()))
        preparer.insertEvent(newSignature(g, last->getNumerator(), last->getDenominator()), ctx, false);
    return true;
}

int32_t MSignatureTrackEditMethods::interpretAction(const MContext& ctx, CmObject* action, bool checkOnly) const
{
    if (!action || !action->isTypeOf("GAction", true) ||
        !(static_cast<GAction*>(action)->getName() == ConstString("Insert Bars")))
        return 0;
    if (checkOnly)
        return 1;
    MEvent* project = ctx.getRoot();
    MSignatureTrackEvent* track = project && project->isTypeOf("MRoot", true)
                                      ? static_cast<MRoot*>(project)->getSignatureTrackEvent()
                                      : nullptr;
    if (!track || track->isLocked())
        return 5;
    IPtr<InsertDeleteBarsDialog> dialog = IPtr<InsertDeleteBarsDialog>::adopt(new InsertDeleteBarsDialog(track));
    return dialog->run() ? 1 : 5;
}

// ---- the bar operations ----

int32_t MSignatureTrackEvent::getProjectBarOffset() const
{
    MRoot* root = getRoot();
    CmObject* document = root ? root->getDocument() : nullptr;
    if (root != MProject::getActiveRoot() && document && document->isTypeOf("PArrangement"))
        if (PArrangeSetup* setup = static_cast<PArrangement*>(document)->getSetup())
            return setup->getBarOffset();
    TransportDevice* transport = TransportDevice::instance();
    return transport ? transport->getBarOffset() : 0;
}

bool MSignatureTrackEvent::processBars(int64_t userBar, int32_t count, int32_t mode, int32_t numerator,
                                       int32_t denominator)
{
    MRoot* root = getRoot();
    MTempoTrackEvent* tempo = root ? root->getTempoTrackEvent() : nullptr;
    const int64_t a = userBar - 1 - getProjectBarOffset();
    if (!tempo || mode < kInsertBars || mode > kReinterpretBars || count < 1 ||
        !MTimeSignatureEvent::isUsableSignature(numerator, denominator) || a < 0)
        return false;
    const int64_t b = a + count;
    const double f = barToTicks(a, 0, 0.0);
    const double o = barToTicks(b, 0, 0.0);
    const double l = f + double(count) * double(TSignatureMap::barLengthOf(int16_t(numerator), int16_t(denominator)));
    const double sf = tempo->ticksToSeconds(f);
    const double sl = tempo->ticksToSeconds(l);
    const double so = tempo->ticksToSeconds(o);
    MCommandPreparer preparer(root);
    const MBarRecord record{a, b, numerator, denominator, mode};
    const MContext rootContext(root);
    const MContext ownContext(rootContext, this);
    const MusicalTracks musical(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
    // Every track but this one, which takes the bars by its own operation below, listed or not:
    // the track list, then the global tracks outside it.
    const OtherThan others(this);
    const auto overOtherTracks = [&](MTrackAction& action, const MEventFilter* also) {
        MEventMacroFilter filter;
        filter.add(&others);
        filter.add(also);
        action.setFilter(&filter);
        action.runOver(root);
        for (MTrackEvent* global : root->getGlobalTracks())
            if (!global->getParentNode() && filter.accept(global))
                action.run(MContext(rootContext, global));
    };
    const char16_t* title = u"Insert Bars";
    if (mode == kInsertBars || (mode == kReplaceBars && l >= o)) {
        const double at = mode == kInsertBars ? sf : so;
        const double atTicks = mode == kInsertBars ? f : o;
        // Content counting in seconds moves by the time the new bars last once they are in,
        // as the musical content after them does; the map before the insertion may change
        // tempo within their length.
        MInsertTimeAction action(preparer, at, sl - at, false, false);
        // The new bars are whole bars of their own signature; replaced bars keep their count.
        action.setBars(mode == kInsertBars ? double(count) : 0.0);
        MInsertTimeAction linear(preparer, at, MTempoTrackEditMethods::insertedSeconds(*tempo, atTicks, l - atTicks),
                                 false, false);
        const MCountingInTicksFilter inTicks(true, tempo, this);
        const MCountingInTicksFilter inSeconds(false, tempo, this);
        MEventMacroFilter otherInTicks;
        otherInTicks.add(&inTicks);
        otherInTicks.add(&others);
        MEventMacroFilter otherInSeconds;
        otherInSeconds.add(&inSeconds);
        otherInSeconds.add(&others);
        action.setFilter(&otherInTicks);
        linear.setFilter(&otherInSeconds);
        action.runOver(root);
        linear.runOver(root);
        for (MTrackEvent* global : root->getGlobalTracks())
            if (global != this && !global->getParentNode())
                (inTicks.accept(global) ? action : linear).run(MContext(rootContext, global));
        MSignatureTrackEditMethods::instance().insertBars(preparer, ownContext, at, sl, false, &record);
        title = mode == kInsertBars ? u"Insert Bars" : u"Replace Bars";
    } else if (mode == kDeleteBars || mode == kReplaceBars) {
        const double at = mode == kDeleteBars ? sf : sl;
        MDeleteTimeAction action(preparer, at, so - at, false, false);
        // Bars replaced by as many shorter ones leave a track counting in bars as it is.
        const MCountingInBarsFilter inBars;
        const MNegateFilter notInBars(&inBars);
        overOtherTracks(action, mode == kReplaceBars ? &notInBars : nullptr);
        MSignatureTrackEditMethods::instance().deleteBars(preparer, ownContext, at, so - at, false, &record);
        title = mode == kDeleteBars ? u"Delete Bars" : u"Replace Bars";
    } else {
        // The musical tracks count in seconds while the bars and the tempo change, so that their
        // content keeps its time; they count in musical time again once the change is made.
        MSwitchDomainAction toSeconds(preparer, TTimeDomain::secondsDomain());
        toSeconds.setFilter(&musical);
        toSeconds.runOver(root);
        for (MTrackEvent* global : root->getGlobalTracks())
            if (global != this && global != tempo && !global->getParentNode() && !global->isLocked() &&
                musical.accept(global))
                toSeconds.run(MContext(rootContext, global));
        reinterpretBars(preparer, a, b, numerator, denominator);
        title = u"Reinterpret Bars";
    }
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction);
    if (!preparer.commitIntoAction(action.get(), UTranslator::translateText(title)) || musical.found().empty())
        return true;
    // The way back counts with the changed bars and tempo, so it is made after them and joins
    // their step: undo and redo take the tracks through both ways.
    // A way back that cannot be made or run leaves the tracks counting in seconds: a failure.
    IPtr<MMacroCommand> back = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    bool switchedBack = true;
    for (const auto& [track, domain] : musical.found()) {
        // A global track outside the track list counts within the root's context.
        if (track->getParentNode())
            switchedBack = MEditMethods::switchEventToDomain(back.get(), track, domain) && switchedBack;
        else
            switchedBack = track->switchDomain(MContext(rootContext, track), back.get(), domain,
                                               &track->getEditMethods()) &&
                           switchedBack;
    }
    // A way back made for only some of the tracks is not run: it could convert a track's
    // events without its domain.
    if (!switchedBack || (!back->isEmpty() && !back->execute()))
        return false;
    if (!back->isEmpty())
        action->addTarget(back.get(), true);
    return true;
}

void MSignatureTrackEvent::reinterpretBars(MCommandPreparer& preparer, int64_t a, int64_t b, int32_t numerator,
                                           int32_t denominator)
{
    MRoot* root = getRoot();
    MListNode* node = getListNode();
    if (!root || !node)
        return;
    const MContext ownContext(MContext(root), this);
    // Old and new bars are measured as the signature map counts them, also a stored
    // denominator of 0.
    const int64_t newLength = TSignatureMap::barLengthOf(int16_t(numerator), int16_t(denominator));
    int64_t sum = 0;
    bool lengthChanged = false;
    for (int64_t g = a; g < b; ++g) {
        const int64_t p = barStart(g);
        BarInfo info;
        MTimeSignatureEvent* governing = nullptr;
        if (!findBar(double(p), info, &governing))
            return;
        const int64_t oldLength = TSignatureMap::barLengthOf(info.numerator, info.denominator);
        sum += newLength - oldLength;
        lengthChanged = lengthChanged || oldLength != newLength;
        const bool startsHere = info.signatureStart == p && governing->getBar() == g;
        if (g == a) {
            if (startsHere)
                preparer.addCommand(
                    new MTimeSignatureCommand(governing, node, int16_t(numerator), int16_t(denominator)));
            else
                preparer.insertEvent(newSignature(a, numerator, denominator), ownContext, false);
        } else if (startsHere) {
            preparer.removeEvent(governing, ownContext, false, true);
        }
    }
    BarInfo end;
    if (findBar(double(barStart(b)), end, nullptr) && end.signatureStart != barStart(b))
        preparer.insertEvent(newSignature(b, end.numerator, end.denominator), ownContext, false);
    // Every bar made longer or shorter keeps its time, also where the bars' total length stays.
    if (lengthChanged)
        rescaleTempoForBars(*root->getTempoTrackEvent(), *this, preparer, a, b, numerator, denominator, sum);
}

} // namespace vorn
