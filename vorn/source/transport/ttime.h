// TTime, the one time value of the system (a double in one of seventeen time-domain kinds),
// its domain record TTimeDomain, and the process-wide time settings the conversions and
// displays read.
#pragma once

#include "base/fobject.h"

#include <cmath>
#include <cstdint>

namespace vorn {

class CmStreamContext;
class FAttributes;
class ITempoTrack;
class ISignatureTrack;
class String;
class ConstString;
struct TTimeFields;

// The time-domain kinds; the numbers are stored in documents.
enum TimeKind : int32_t
{
    kTimeTicks = 0,       // musical ticks, 480 per quarter note
    kTimeSeconds = 1,
    kTime24 = 2,
    kTime25 = 3,
    kTime2997 = 4,
    kTime30 = 5,
    kTime2997Drop = 6,
    kTime30Drop = 7,
    kTimeFeet16 = 8,      // 16 mm film frames, 40 per foot
    kTimeFeet35 = 9,      // 35 mm film quarter frames, 4 per frame, 16 frames per foot
    kTimeSamples = 10,
    kTimeUser = 11,       // frames at the user frame rate
    kTime2398 = 12,
    kTime2498 = 13,
    kTime5994 = 14,
    kTime60 = 15,
    kTimeBars = 16,       // bar count
    kTimeKindCount = 17
};

// Units per second of a linear kind; 1 for the musical kinds, seconds, samples and unknown kinds.
double frameRateOfKind(int32_t kind);
bool isDropFrameKind(int32_t kind);
// Kinds whose rate is a whole rate times 1000/1001.
bool isPulldownKind(int32_t kind);
bool isTimecodeKind(int32_t kind);
bool isFilmKind(int32_t kind);
bool isMusicalKind(int32_t kind);
inline double ticksToQuarters(double ticks) { return ticks * (1.0 / 480.0); }
inline double quartersToTicks(double quarters) { return quarters * 480.0; }

// Process-wide time settings: written from the GUI thread, read from any thread.
double getPPQBase();
// Tick resolution of the bars-and-beats display; false (unchanged) unless finite and above 0.
bool setPPQBase(double ppq);
int32_t getUserFrameRate();
// False (unchanged) for a rate below 1: frames are counted modulo this rate.
bool setUserFrameRate(int32_t fps);
double getSpeedFactor();
// False (unchanged) unless the factor is finite and above 0.
bool setSpeedFactor(double factor);
double getFilmFactor();
// False (unchanged) unless the factor is finite and above 0.
bool setFilmFactor(double factor);
int32_t getTimeDisplayFlags();
void setTimeDisplayFlags(int32_t flags);
bool hasTimeDisplayFlag(int32_t mask);
// The effective over the nominal sample rate, set by the audio engine; false (unchanged) unless
// finite and above 0.
double getSampleRateFactor();
bool setSampleRateFactor(double factor);

constexpr int32_t kShowTimecodeSubframes = 0x1;
constexpr int32_t kFeetFromProjectStart = 0x2;

// The unit of a time: a plain value record, copied by value. A musical domain (kinds 0 and 16)
// holds one counted reference on each of its tracks; a linear domain holds its seconds per unit.
// Not locked: each thread works on its own copies.
class TTimeDomain
{
public:
    TTimeDomain() = default;
    TTimeDomain(int32_t kind, double sampleRate);
    // Kind 16 when 16 is asked for, otherwise 0.
    TTimeDomain(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind = kTimeTicks);
    TTimeDomain(const TTimeDomain& other);
    TTimeDomain& operator=(const TTimeDomain& other);
    ~TTimeDomain();

    // The process-wide seconds domain.
    static const TTimeDomain& secondsDomain();

    int32_t getKind() const { return kind_; }
    // Seconds per unit of a linear domain; 0 for a musical one.
    double getPeriod() const { return isMusical() ? 0.0 : period_; }
    bool isMusical() const { return kind_ == kTimeTicks || kind_ == kTimeBars; }
    // The tracks of a musical domain (no reference added); null for a linear one.
    ITempoTrack* getTempoTrack() const { return isMusical() ? tempoTrack_ : nullptr; }
    ISignatureTrack* getSignatureTrack() const { return isMusical() ? signatureTrack_ : nullptr; }

    // Releases the tracks of a musical domain first. Musical kinds become seconds (a musical
    // domain needs its tracks). Samples take 1 / sampleRate; false and seconds when the rate
    // is not finite and above 0.
    bool setKind(int32_t kind, double sampleRate = 44100.0);
    // Makes the domain musical over these tracks (kind 16 when asked, else 0); false and the
    // domain unchanged when either track is null.
    bool setTracks(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind = kTimeTicks);
    // A linear kind with a stored period (a rate that may differ from today's rate of the
    // kind); false and the domain unchanged for a musical kind or a period not finite and
    // above 0.
    bool setLinear(int32_t kind, double period);
    // Same kind and period, for musical kinds the same tempo track.
    bool isSameUnit(const TTimeDomain& other) const;

    // The value of this domain expressed in the target. A conversion that needs a track the
    // domain lacks (a binary read may leave one empty) answers 0.
    double convertValue(double value, const TTimeDomain& target) const;
    // The number of units in 24 hours.
    double unitsPerDay() const;

    // Binary form: int32 kind, then the period (double) of a linear kind or the tempo and
    // signature tracks as archived objects. Reading answers false, leaving the domain as it
    // was, when the stream runs short, the period is unusable or a track object is not one.
    bool writeBinary(CmStreamContext& archive) const;
    bool readBinary(CmStreamContext& archive);
    // An attribute set under the name: "Type", then "Period" or the two tracks (left out while
    // shared objects are omitted). Restoring a musical kind without stored tracks takes the
    // default tracks, looking for them in the set and then beside it; false (seconds for a
    // musical kind) when the set or its values are unusable.
    bool store(FAttributes& attributes, const char* name) const;
    bool restore(const FAttributes& attributes, const char* name);

private:
    friend class TTime;
    // Takes the tracks (either may be null, as a binary read may leave them).
    void assignMusical(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, int32_t kind);
    void releaseTracks();
    double musicalToSeconds(double value) const;
    double secondsToMusical(double seconds) const;

    int32_t kind_ = kTimeSeconds;
    double period_ = 1.0;
    ITempoTrack* tempoTrack_ = nullptr;
    ISignatureTrack* signatureTrack_ = nullptr;
};

// A time value read from a stored form: one that is no number or infinite reads as 0, so that
// damaged settings never reach a transport. Any thread.
inline double finiteStoredValue(double value) { return std::isfinite(value) ? value : 0.0; }

// A position or length on the time line. Operations taking another time convert it into this
// time's domain first. Not locked.
class TTime : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(TTime, CmObject)

    // 0 seconds.
    TTime() = default;
    TTime(const TTimeDomain& domain, double value) : value_(value), domain_(domain) {}
    TTime(const TTimeDomain& domain, const TTime& other);
    TTime(int32_t kind, double rate, double value);
    TTime(int32_t kind, double rate, const TTime& other);
    TTime(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, double value);
    TTime(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack, const TTime& other);
    TTime(const TTime& other) : CmObject(other), value_(other.value_), domain_(other.domain_) {}
    TTime& operator=(const TTime& other);
    ~TTime() override = default;

    double getValue() const { return value_; }
    void setValue(double value) { value_ = value; }
    const TTimeDomain& getDomain() const { return domain_; }
    int32_t getKind() const { return domain_.getKind(); }

    double getValueIn(const TTimeDomain& domain) const { return domain_.convertValue(value_, domain); }
    double getSeconds() const { return getValueIn(TTimeDomain::secondsDomain()); }
    void convertTo(const TTimeDomain& domain);
    double assignConverted(const TTime& other);
    double add(const TTime& other);
    double subtract(const TTime& other);
    double multiplyBy(const TTime& other);
    double sum(const TTime& other) const { return value_ + converted(other); }
    double difference(const TTime& other) const { return value_ - converted(other); }
    double product(const TTime& other) const { return value_ * converted(other); }
    double remainder(const TTime& other) const;

    using CmObject::isEqual;
    bool isEqual(const TTime& other) const { return value_ == converted(other); }
    bool isLess(const TTime& other) const { return value_ < converted(other); }
    bool isLessOrEqual(const TTime& other) const { return value_ <= converted(other); }
    bool isGreater(const TTime& other) const { return value_ > converted(other); }
    bool isGreaterOrEqual(const TTime& other) const { return value_ >= converted(other); }

    // The field numbers of this time, flags 0.
    void getFieldNumbers(int64_t numbers[7]) const;
    // The value these numbers (flags 0, this kind) give in this domain; the time is unchanged.
    double fieldsToValue(const int64_t numbers[7]) const;

    // Appends the text of this time with the default display options.
    void toString(String& text) const;
    // Parses the text into this time and answers the value truncated to an int32. A text that
    // does not read as a time of this kind leaves the time unchanged.
    int32_t fromString(const ConstString& text);

    // Reading takes the stored value as it is; owners with a range or a default apply it.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new TTime(*this); }

private:
    double converted(const TTime& other) const { return other.domain_.convertValue(other.value_, domain_); }

    double value_ = 0.0;
    TTimeDomain domain_;
};

} // namespace vorn
