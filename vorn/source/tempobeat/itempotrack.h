// ITempoTrack and ISignatureTrack, the interfaces through which musical time (ticks, 480 per
// quarter note, and bars) is converted to and from seconds, and BarInfo, a signature track's
// answer about the bar at a position.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// Ticks per quarter note of every musical position inside the system.
constexpr double kTicksPerQuarter = 480.0;

// The tempo map. Tracks announce their changes to their dependents.
class ITempoTrack : public FUnknown
{
public:
    // The class registry makes a default tempo track by this identifier.
    static const FUID& iid();

    virtual float getTempoAt(double ticks) = 0;
    virtual float getTempoAtSeconds(double seconds) = 0;
    virtual double secondsToTicks(double seconds) = 0;
    virtual double ticksToSeconds(double ticks) = 0;
    virtual void setFixedTempo(float bpm) = 0;
    virtual float getFixedTempo() = 0;
    virtual void setFixedTempoMode(bool fixed) = 0;
    virtual bool isFixedTempo() = 0;
    virtual bool testTrackFlags() = 0;
};

// The bar a position lies in.
struct BarInfo
{
    int64_t barStart = 0;     // ticks
    int64_t barEnd = 0;       // ticks
    int64_t barIndex = 0;     // 0 is the first bar of the project, negative before it
    int32_t beatIndex = 0;    // from 0 within the bar
    double ticksInBeat = 0.0; // ticks from the start of the beat
    int64_t signatureStart = 0;     // ticks of the signature that rules the bar
    int64_t nextSignatureStart = 0; // ticks of the next signature; the largest value without one
    int16_t numerator = 4;
    int16_t denominator = 4;
};

// The signature map.
class ISignatureTrack : public FUnknown
{
public:
    // The class registry makes a default signature track by this identifier.
    static const FUID& iid();

    // False when the track cannot answer for the position.
    virtual bool barInfo(double ticks, BarInfo& info) = 0;
    // bar × bar length + beat × beat length + ticks, the lengths those of the bar's signature.
    virtual double barToTicks(int64_t bar, int32_t beat, double ticks) = 0;
    // The bar that holds the position (ticks) takes the signature from there on; a track may
    // refuse a signature whose bars would have no length, and a one-signature track ignores the
    // position.
    virtual void setSignature(double ticks, int32_t numerator, int32_t denominator) = 0;
};

// A new default track (one reference for the caller) of the class registered for the
// interface's identifier; null when none is registered.
ITempoTrack* createDefaultTempoTrack();
ISignatureTrack* createDefaultSignatureTrack();

} // namespace vorn
