// TTime and TTimeDomain: conversions between the time domains, arithmetic, comparison, the
// attribute and binary forms, and the process-wide time settings.
#include "transport/ttime.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "engine/mstoreoptions.h"
#include "tempobeat/itempotrack.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Holds the process-wide time settings and converts time values between units, by way of seconds
// except between ticks and bars. A linear domain multiplies by its seconds per unit, a musical one
// asks its tempo track, and bars also need the signature track. TTime pairs a number with such a
// domain and brings the other operand into its own domain before it calculates or compares. The
// film, speed and user rate settings enter a domain when setKind fixes its period, so a later
// change does not reach domains that exist already. The attribute and binary forms keep both
// number and domain, but differ in how they treat absent tracks.
double gPPQBase = 480.0;
int32_t gUserFrameRate = 60;
double gSpeedFactor = 1.0;
double gFilmFactor = 1.0;
int32_t gTimeDisplayFlags = kFeetFromProjectStart;
double gSampleRateFactor = 1.0;

bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// The bar a whole bar count names. A time read from a damaged file may hold any double: a count
// beyond the largest bar names that bar of its sign (the signature tracks count bars in 64 bits
// and subtract them), one that is not a number bar 0.
constexpr double kLargestBar = 1.0e15;

int64_t barOf(double count)
{
    // Tested before the clamp, which would pass a NaN through; casting a NaN or a double beyond
    // the int64 range is undefined.
    if (std::isnan(count))
        return 0;
    return static_cast<int64_t>(std::clamp(count, -kLargestBar, kLargestBar));
}

FUnknown* createTime()
{
    return static_cast<CmObject*>(new TTime());
}

// The interface of a stored track object, with one reference for the caller; null when the
// object does not have it.
template <class I>
I* trackInterfaceOf(CmObject* object)
{
    return queryInterface<I>(object).detach();
}

} // namespace

MetaClass TTime::metaClass("TTime", &createTime, nullptr, &CmObject::metaClass, 0);

double frameRateOfKind(int32_t kind)
{
    switch (kind) {
    case kTime24:
        return 24.0;
    case kTime25:
        return 25.0;
    case kTime2997:
    case kTime2997Drop:
        return 30000.0 / 1001.0;
    case kTime30:
    case kTime30Drop:
        return 30.0;
    case kTimeFeet16:
        return gFilmFactor * 24.0 * gSpeedFactor;
    case kTimeFeet35:
        // The unit is a quarter frame, hence the 4: with both factors at 1 this gives 96 units per
        // second.
        return gFilmFactor * 24.0 * 4.0 * gSpeedFactor;
    case kTimeUser:
        return gUserFrameRate;
    case kTime2398:
        return 24000.0 / 1001.0;
    case kTime2498:
        return 25000.0 / 1001.0;
    case kTime5994:
        return 60000.0 / 1001.0;
    case kTime60:
        return 60.0;
    default:
        return 1.0;
    }
}

bool isDropFrameKind(int32_t kind)
{
    return kind == kTime2997Drop || kind == kTime30Drop;
}

bool isPulldownKind(int32_t kind)
{
    return kind == kTime2997 || kind == kTime2997Drop || kind == kTime2398 || kind == kTime2498 || kind == kTime5994;
}

bool isTimecodeKind(int32_t kind)
{
    // Relies on the numbering of the kinds: 2 to 7 and 11 to 15 are timecode, and the gap from 8
    // to 10 leaves out film and samples. A new kind placed inside either range would count as
    // timecode.
    return (kind >= kTime24 && kind <= kTime30Drop) || (kind >= kTimeUser && kind <= kTime60);
}

bool isFilmKind(int32_t kind)
{
    return kind == kTimeFeet16 || kind == kTimeFeet35;
}

bool isMusicalKind(int32_t kind)
{
    return kind == kTimeTicks || kind == kTimeBars;
}

double getPPQBase()
{
    return gPPQBase;
}

bool setPPQBase(double ppq)
{
    if (!isPositiveFinite(ppq))
        return false;
    gPPQBase = ppq;
    return true;
}

int32_t getUserFrameRate()
{
    return gUserFrameRate;
}

bool setUserFrameRate(int32_t fps)
{
    if (fps < 1)
        return false;
    gUserFrameRate = fps;
    return true;
}

double getSpeedFactor()
{
    return gSpeedFactor;
}

bool setSpeedFactor(double factor)
{
    if (!isPositiveFinite(factor))
        return false;
    gSpeedFactor = factor;
    return true;
}

double getFilmFactor()
{
    return gFilmFactor;
}

bool setFilmFactor(double factor)
{
    if (!isPositiveFinite(factor))
        return false;
    gFilmFactor = factor;
    return true;
}

int32_t getTimeDisplayFlags()
{
    return gTimeDisplayFlags;
}

void setTimeDisplayFlags(int32_t flags)
{
    gTimeDisplayFlags = flags;
}

double getSampleRateFactor()
{
    return gSampleRateFactor;
}

bool setSampleRateFactor(double factor)
{
    if (!isPositiveFinite(factor))
        return false;
    gSampleRateFactor = factor;
    return true;
}

bool hasTimeDisplayFlag(int32_t mask)
{
    return (gTimeDisplayFlags & mask) != 0;
}

// TTimeDomain

TTimeDomain::TTimeDomain(int32_t kind, double sampleRate)
{
    setKind(kind, sampleRate);
}

// Either track may be null here, unlike in setTracks; conversions that need the absent track then
// answer 0.
TTimeDomain::TTimeDomain(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind)
    : kind_(kind == kTimeBars ? kTimeBars : kTimeTicks), period_(0.0), tempoTrack_(tempoTrack),
      signatureTrack_(signatureTrack)
{
    if (tempoTrack_)
        tempoTrack_->addRef();
    if (signatureTrack_)
        signatureTrack_->addRef();
}

TTimeDomain::TTimeDomain(const TTimeDomain& other)
    : kind_(other.kind_), period_(other.period_), tempoTrack_(other.getTempoTrack()),
      signatureTrack_(other.getSignatureTrack())
{
    if (tempoTrack_)
        tempoTrack_->addRef();
    if (signatureTrack_)
        signatureTrack_->addRef();
}

TTimeDomain& TTimeDomain::operator=(const TTimeDomain& other)
{
    if (this == &other)
        return *this;
    ITempoTrack* tempo = other.getTempoTrack();
    ISignatureTrack* signature = other.getSignatureTrack();
    // References are taken before the old ones go, so a track held by both stays alive.
    if (tempo)
        tempo->addRef();
    if (signature)
        signature->addRef();
    releaseTracks();
    kind_ = other.kind_;
    period_ = other.period_;
    tempoTrack_ = tempo;
    signatureTrack_ = signature;
    return *this;
}

TTimeDomain::~TTimeDomain()
{
    releaseTracks();
}

// Leaves kind_ and period_ alone, so a caller that goes on using the domain must set them
// afterwards. The pointers are cleared so that a second call releases nothing twice.
void TTimeDomain::releaseTracks()
{
    if (tempoTrack_)
        tempoTrack_->release();
    if (signatureTrack_)
        signatureTrack_->release();
    tempoTrack_ = nullptr;
    signatureTrack_ = nullptr;
}

const TTimeDomain& TTimeDomain::secondsDomain()
{
    // Built on first use, so it is also available to code that runs during static initialisation;
    // the default members already describe seconds with a period of 1.
    static const TTimeDomain seconds;
    return seconds;
}

bool TTimeDomain::setKind(int32_t kind, double sampleRate)
{
    releaseTracks();
    kind_ = kind;
    // Set before the checks, so that the fallbacks to seconds below already have the right period.
    period_ = 1.0;
    if (kind == kTimeTicks || kind == kTimeBars || kind == kTimeSeconds) {
        kind_ = kTimeSeconds;
        return kind == kTimeSeconds;
    }
    if (kind == kTimeSamples) {
        if (!isPositiveFinite(sampleRate)) {
            kind_ = kTimeSeconds;
            return false;
        }
        period_ = 1.0 / sampleRate;
        return true;
    }
    // The rate is frozen into the period here. Two domains of the same kind made before and after
    // a change of the user frame rate thus have different periods, and isSameUnit tells them
    // apart.
    period_ = 1.0 / frameRateOfKind(kind);
    return true;
}

bool TTimeDomain::setTracks(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind)
{
    if (!tempoTrack || !signatureTrack)
        return false;
    assignMusical(tempoTrack, signatureTrack, kind);
    return true;
}

void TTimeDomain::assignMusical(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind)
{
    // New references come first: the caller may pass the very tracks this domain holds, and
    // releasing those first could destroy them.
    if (tempoTrack)
        tempoTrack->addRef();
    if (signatureTrack)
        signatureTrack->addRef();
    releaseTracks();
    kind_ = kind == kTimeBars ? kTimeBars : kTimeTicks;
    period_ = 0.0;
    tempoTrack_ = tempoTrack;
    signatureTrack_ = signatureTrack;
}

bool TTimeDomain::setLinear(int32_t kind, double period)
{
    if (isMusicalKind(kind) || !isPositiveFinite(period))
        return false;
    releaseTracks();
    kind_ = kind;
    period_ = period;
    return true;
}

bool TTimeDomain::isSameUnit(const TTimeDomain& other) const
{
    if (kind_ != other.kind_)
        return false;
    if (isMusical())
        return tempoTrack_ == other.tempoTrack_;
    // Compared exactly, without a tolerance: periods that differ in the last bit count as
    // different units, and the value is then converted instead of being passed through.
    return period_ == other.period_;
}

double TTimeDomain::musicalToSeconds(double value) const
{
    if (!tempoTrack_)
        return 0.0;
    if (kind_ == kTimeTicks)
        return tempoTrack_->ticksToSeconds(value);
    if (!signatureTrack_)
        return 0.0;
    // Bars have no direct way to seconds: the count is rounded to a whole bar, the signature track
    // gives that bar's start in ticks, and the tempo track turns the ticks into seconds.
    const double bar = std::round(value);
    return tempoTrack_->ticksToSeconds(signatureTrack_->barToTicks(barOf(bar), 0, 0.0));
}

double TTimeDomain::secondsToMusical(double seconds) const
{
    if (!tempoTrack_)
        return 0.0;
    const double ticks = tempoTrack_->secondsToTicks(seconds);
    if (kind_ == kTimeTicks)
        return ticks;
    if (!signatureTrack_)
        return 0.0;
    // Only the bar's index survives, the position inside the bar is dropped; converting back
    // therefore does not in general return the seconds that went in.
    BarInfo info;
    signatureTrack_->barInfo(ticks, info);
    return static_cast<double>(info.barIndex);
}

double TTimeDomain::convertValue(double value, const TTimeDomain& target) const
{
    // Zero is taken as the common origin of all domains, so it needs no track and stays 0 even
    // where one is absent.
    if (value == 0.0 || isSameUnit(target))
        return value;
    if (kind_ == kTimeTicks) {
        if (target.kind_ == kTimeBars) {
            // Ticks and bars are related by the signature track alone, so this path works without
            // a tempo track and uses the source's signature track, not the target's.
            if (!signatureTrack_)
                return 0.0;
            BarInfo info;
            signatureTrack_->barInfo(value, info);
            return static_cast<double>(info.barIndex);
        }
        if (!tempoTrack_)
            return 0.0;
        const double seconds = tempoTrack_->ticksToSeconds(value);
        // Ticks over another tempo track also pass through seconds, so the moment in time is kept
        // and not the musical position: with constant tempos, 960 ticks at 120 beats per minute
        // are 1 second, which is 480 ticks at 60.
        return target.isMusical() ? target.secondsToMusical(seconds) : seconds / target.period_;
    }
    if (kind_ == kTimeBars) {
        if (target.kind_ == kTimeBars)
            return value;
        if (target.kind_ == kTimeTicks) {
            if (!signatureTrack_)
                return 0.0;
            return signatureTrack_->barToTicks(barOf(std::trunc(value)), 0, 0.0);
        }
        // The target can only be linear here, since bars and ticks have returned above, so its
        // period is not 0.
        return musicalToSeconds(value) / target.period_;
    }
    // For example, 48 units of kTime24 are 2 seconds, which makes 88200 units in a sample domain
    // at 44100.
    const double seconds = value * period_;
    if (target.isMusical())
        return target.secondsToMusical(seconds);
    return seconds / target.period_;
}

double TTimeDomain::unitsPerDay() const
{
    // Timecode kinds count the frame numbers of a 24-hour timecode clock, not of a real day, so
    // the pulldown kinds use the whole rate: kTime2997 has 30 * 86400 = 2592000, the same as
    // kTime30.
    switch (kind_) {
    case kTimeSeconds:
        return 86400.0;
    case kTime24:
    case kTime2398:
        return 2073600.0;
    case kTime25:
    case kTime2498:
        return 2160000.0;
    case kTime2997:
    case kTime30:
        return 2592000.0;
    case kTime2997Drop:
    case kTime30Drop:
        // Drop-frame skips 2 numbers each minute except every tenth one: 1440 - 144 = 1296
        // minutes, 2592 numbers, so 2592000 - 2592 = 2589408.
        return 2589408.0;
    case kTime5994:
    case kTime60:
        return 5184000.0;
    default:
        // Samples, film, user rate and musical kinds take the real length of a day: samples at
        // 44100 give 3810240000. For a musical domain the answer depends on its tracks.
        return secondsDomain().convertValue(86400.0, *this);
    }
}

// TTime

TTime::TTime(const TTimeDomain& domain, const TTime& other)
    : value_(other.getValueIn(domain)), domain_(domain)
{
}

TTime::TTime(int32_t kind, double rate, double value) : value_(value), domain_(kind, rate) {}

TTime::TTime(int32_t kind, double rate, const TTime& other) : domain_(kind, rate)
{
    // Assigned in the body because value_ is declared before domain_ and is initialised first; an
    // initialiser using domain_ would read it before it is built.
    value_ = other.getValueIn(domain_);
}

TTime::TTime(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, double value)
    : value_(value), domain_(tempoTrack, signatureTrack)
{
}

TTime::TTime(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, const TTime& other)
    : domain_(tempoTrack, signatureTrack)
{
    value_ = other.getValueIn(domain_);
}

TTime& TTime::operator=(const TTime& other)
{
    value_ = other.value_;
    domain_ = other.domain_;
    return *this;
}

void TTime::convertTo(const TTimeDomain& domain)
{
    // The value must go first, as the conversion still needs the old domain_ as its source.
    value_ = domain_.convertValue(value_, domain);
    domain_ = domain;
}

double TTime::assignConverted(const TTime& other)
{
    // Takes over the position but keeps this time's own domain, whereas operator= replaces the
    // domain too.
    value_ = converted(other);
    return value_;
}

double TTime::add(const TTime& other)
{
    // The result stays in this time's unit: 50 frames of kTime25 plus 2 seconds give 100 frames.
    value_ += converted(other);
    return value_;
}

double TTime::subtract(const TTime& other)
{
    value_ -= converted(other);
    return value_;
}

double TTime::multiplyBy(const TTime& other)
{
    // Multiplies plain numbers, so the result depends on this time's unit: 2 seconds by 2 seconds
    // give 4 seconds, but the same lengths in kTime25 give 50 * 50 = 2500 frames, which is 100
    // seconds.
    value_ *= converted(other);
    return value_;
}

double TTime::remainder(const TTime& other) const
{
    // The result has the sign of this value, so -5 by 3 leaves -2; a divisor that converts to 0
    // gives NaN.
    return std::fmod(value_, converted(other));
}

bool TTimeDomain::store(FAttributes& attributes, const char* name) const
{
    FAttributes* domain = new FAttributes();
    domain->setInt("Type", kind_);
    if (!isMusical()) {
        // The period is stored and not just the kind, so that a time reads back with the unit it
        // was saved in even if the film, speed or user rate settings have changed since.
        domain->setFloat("Period", getPeriod());
    } else if (!MStoreOptions::test(MStoreOptions::kOmitSharedObjects)) {
        // The set holds its own reference on each track object it keeps.
        if (CmObject* tempo = toCmObject(tempoTrack_)) {
            tempo->addRef();
            domain->setObject("Tempo Track", tempo, true);
        }
        if (CmObject* signature = toCmObject(signatureTrack_)) {
            signature->addRef();
            domain->setObject("Signature Track", signature, true);
        }
    }
    return attributes.setObject(name, domain, true);
}

bool TTimeDomain::restore(const FAttributes& attributes, const char* name)
{
    FAttributes* domain = attributes.getAttributes(name);
    int32_t kind = 0;
    if (!domain || !domain->getInt32("Type", kind))
        return false;
    if (!isMusicalKind(kind)) {
        double period = 0.0;
        // A missing or unusable period leaves the domain as it was, since setLinear checks before
        // it changes anything.
        return domain->getDouble("Period", period) && setLinear(kind, period);
    }
    auto findTrack = [&](const char* trackName) -> CmObject* {
        if (CmObject* object = domain->getObject(trackName))
            return object;
        return attributes.getObject(trackName);
    };
    // Tells two cases apart: an absent track is replaced by a default one, but an object that is
    // present and lacks the track interface makes the whole restore fail.
    bool queryFailed = false;
    ITempoTrack* tempo = nullptr;
    if (CmObject* object = findTrack("Tempo Track")) {
        tempo = trackInterfaceOf<ITempoTrack>(object);
        // The interface pointer carries its own reference, so the one on the object is given back
        // at once.
        object->release();
        queryFailed = !tempo;
    } else {
        tempo = createDefaultTempoTrack();
    }
    ISignatureTrack* signature = nullptr;
    if (CmObject* object = findTrack("Signature Track")) {
        signature = trackInterfaceOf<ISignatureTrack>(object);
        object->release();
        queryFailed = queryFailed || !signature;
    } else {
        signature = createDefaultSignatureTrack();
    }
    const bool done = !queryFailed && setTracks(tempo, signature, kind);
    if (!done)
        setKind(kTimeSeconds);
    // setTracks has taken its own references, so the local ones are released on success and
    // failure alike.
    if (tempo)
        tempo->release();
    if (signature)
        signature->release();
    return done;
}

bool TTimeDomain::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    if (!s.writeInt32(kind_))
        return false;
    if (!isMusical())
        return s.writeDouble(getPeriod()) && archive.getResult() == 0;
    // Tempo first, then signature: readBinary takes them by position, as nothing in the stream
    // names them.
    if (!archive.writeObject(toCmObject(tempoTrack_)))
        return false;
    if (!archive.writeObject(toCmObject(signatureTrack_)))
        return false;
    return archive.getResult() == 0;
}

bool TTimeDomain::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    int32_t kind = 0;
    if (!s.readInt32(kind))
        return false;
    if (!isMusicalKind(kind)) {
        double period = 0.0;
        return s.readDouble(period) && setLinear(kind, period) && archive.getResult() == 0;
    }
    bool queryFailed = false;
    ITempoTrack* tempo = nullptr;
    if (CmObject* object = archive.readHeldObject(nullptr)) {
        tempo = trackInterfaceOf<ITempoTrack>(object);
        object->release();
        queryFailed = !tempo;
    }
    ISignatureTrack* signature = nullptr;
    // After a wrong first object the second is not read, so the stream then stands before the
    // signature track.
    if (!queryFailed) {
        if (CmObject* object = archive.readHeldObject(nullptr)) {
            signature = trackInterfaceOf<ISignatureTrack>(object);
            object->release();
            queryFailed = !signature;
        }
    }
    // Uses assignMusical because setTracks refuses null: an empty track is accepted here and no
    // default is put in its place, unlike in restore.
    if (!queryFailed)
        assignMusical(tempo, signature, kind);
    if (tempo)
        tempo->release();
    if (signature)
        signature->release();
    return !queryFailed && archive.getResult() == 0;
}

bool TTime::store(FAttributes& attributes) const
{
    attributes.setFloat("Time", value_);
    return domain_.store(attributes, "Domain");
}

bool TTime::restore(const FAttributes& attributes)
{
    attributes.getDouble("Time", value_);
    return domain_.restore(attributes, "Domain");
}

bool TTime::writeBinary(CmStreamContext& archive) const
{
    return archive.getStreamer().writeDouble(value_) && domain_.writeBinary(archive);
}

bool TTime::readBinary(CmStreamContext& archive)
{
    // Read into a local first, so that a stream ending inside the number leaves the time
    // unchanged. The domain follows the value, as writeBinary wrote them.
    double value = 0.0;
    if (!archive.getStreamer().readDouble(value))
        return false;
    value_ = value;
    return domain_.readBinary(archive);
}

} // namespace vorn
