// TLocalTempoTrack, the tempo map of a preview: one tempo for the whole time line, independent of
// the project's tempo track.
#pragma once

#include "base/fobject.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/mtempoevent.h"

namespace vorn {

// Set up and read by its owner in the GUI thread; not locked.
class TLocalTempoTrack : public CmObject, public ITempoTrack
{
public:
    VORN_DECLARE_CMCLASS(TLocalTempoTrack, CmObject)

    static constexpr float kDefaultTempo = 120.0f;

    TLocalTempoTrack() = default;
    // The same flag and tempo.
    TLocalTempoTrack(const TLocalTempoTrack& other)
        : CmObject(other), ITempoTrack(), fixed_(other.fixed_), tempo_(other.tempo_)
    {
    }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TLocalTempoTrack(*this); }

    // The tempo, whatever position is asked.
    float getTempoAt(double) override { return tempo_; }
    float getTempoAtSeconds(double) override { return tempo_; }
    // seconds x tempo x 480 / 60, and back.
    double secondsToTicks(double seconds) override;
    double ticksToSeconds(double ticks) override;
    // A tempo of 0, or one the conversions cannot count with, is ignored.
    void setFixedTempo(float bpm) override { set(bpm); }
    float getFixedTempo() override { return tempo_; }
    void setFixedTempoMode(bool fixed) override { fixed_ = fixed; }
    bool isFixedTempo() override { return fixed_; }
    bool testTrackFlags() override { return false; }

    // Quarter notes per minute. 0 is ignored, and so is a tempo from a damaged file that is no
    // number, endless, negative or outside what the project's tempo points hold.
    void set(float tempo)
    {
        if (isUsableTempo(tempo))
            tempo_ = tempo;
    }
    static bool isUsableTempo(double tempo)
    {
        return tempo > 0.0 && MTempoEvent::isUsableSecondsPerBeat(static_cast<float>(60.0 / tempo));
    }

protected:
    ~TLocalTempoTrack() override = default;

private:
    bool fixed_ = false;
    float tempo_ = kDefaultTempo;
};

} // namespace vorn
