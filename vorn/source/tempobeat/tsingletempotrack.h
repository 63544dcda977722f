// TSingleTempoTrack, a tempo track with one tempo for the whole time line, for conversions that
// have no project tempo track (an audio file played at its own tempo).
#pragma once

#include "base/fobject.h"
#include "tempobeat/itempotrack.h"

namespace vorn {

// Not locked: set up by its owner before it is shared.
class TSingleTempoTrack : public CmObject, public ITempoTrack
{
public:
    VORN_DECLARE_CMCLASS(TSingleTempoTrack, CmObject)

    // Beats (quarter notes) per minute. Nothing refuses a tempo of 0 or below; conversions then
    // answer infinities or NaN, as the arithmetic gives.
    explicit TSingleTempoTrack(float tempo = 120.0f) : tempo_(tempo) {}
    TSingleTempoTrack(const TSingleTempoTrack& other) : CmObject(other), ITempoTrack(), tempo_(other.tempo_) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TSingleTempoTrack(*this); }

    float getTempoAt(double) override { return tempo_; }
    float getTempoAtSeconds(double) override { return tempo_; }
    double secondsToTicks(double seconds) override;
    double ticksToSeconds(double ticks) override;
    void setFixedTempo(float tempo) override { tempo_ = tempo; }
    float getFixedTempo() override { return tempo_; }
    void setFixedTempoMode(bool) override {}
    bool isFixedTempo() override { return true; }
    bool testTrackFlags() override { return false; }

protected:
    ~TSingleTempoTrack() override = default;

private:
    float tempo_;
};

} // namespace vorn
