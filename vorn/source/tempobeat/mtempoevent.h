// ITempoObject and MTempoEvent: one point of the project's tempo map, with its tempo, curve type
// and the absolute time the tempo track caches in it.
#pragma once

#include "engine/mevent.h"

#include <cstdint>

namespace vorn {

class PProjectEdit;

// The project edit behind the argument when it records commands; null without one and for an
// edit that performs at once (the setters then change their value directly).
PProjectEdit* recordingEdit(FUnknown* edit);

// A tempo point as components see it. Setters follow the undoable-setter convention: without a
// project edit that records (or when it performs at once) the value is set directly; otherwise
// a command goes to the edit, and a missing edit context answers 0x80070057 with nothing
// changed.
class ITempoObject : public FUnknown
{
public:
    static const FUID& iid();

    // Quarter notes per minute.
    virtual float getTempo() const = 0;
    virtual tresult setTempo(FUnknown* context, float bpm, FUnknown* edit) = 0;
    // 0 jump, 1 linear ramp from the previous point; any other type is refused (0x80070057,
    // nothing changed).
    virtual int32_t getTempoType() const = 0;
    virtual tresult setTempoType(FUnknown* context, int32_t type, FUnknown* edit) = 0;

protected:
    ~ITempoObject() override = default;
};

// The point's start is its position in ticks; it has no length. The tempo is kept as seconds
// per quarter note; setters raise a tempo below 1 BPM to 1. GUI thread, like every event; the
// tempo track reads the fields from the threads that convert times.
class MTempoEvent : public MEvent, public ITempoObject
{
public:
    VORN_DECLARE_CMCLASS(MTempoEvent, MEvent)

    static constexpr int32_t kJump = 0;
    static constexpr int32_t kRamp = 1;
    // The curve types a point can be given. A stored point with another is read as it stands:
    // its segment counts at 120 BPM from tick 0 (the map's rule for it), as files written by other
    // versions may hold such points.
    static bool isCurveType(int32_t type) { return type == kJump || type == kRamp; }

    MTempoEvent(double position = 0.0, float bpm = 120.0f, int32_t type = kJump);
    MTempoEvent(const MTempoEvent& other);
    CmObject* clone() const override { return new MTempoEvent(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }

    void setStart(double start) override { position_ = start; }
    double getStart() const override { return position_; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isPointEvent() const override { return true; }
    // "tempo", in any case; else as every event answers.
    bool isKind(const char* kind) const override;

    // The tempo the stored seconds per beat stand for (tempoOf).
    float getTempo() const override { return tempoOf(secondsPerBeat_); }
    tresult setTempo(FUnknown* context, float bpm, FUnknown* edit) override;
    int32_t getTempoType() const override { return type_; }
    tresult setTempoType(FUnknown* context, int32_t type, FUnknown* edit) override;

    // The largest tempo a point holds, 60 x 2^100 BPM, and its seconds per beat, 2^-100. Both
    // are exact, so a point within the bound writes a finite "BPM" and reads back within it.
    static constexpr float kMaxTempo = 60.0f * 0x1p100f;
    static constexpr float kMinSecondsPerBeat = 0x1p-100f;
    // The seconds per beat the setters put in for a tempo: a tempo below 1 BPM, or one that is
    // no number, is raised to 1; one above the largest tempo, endless too, is lowered to it.
    static float secondsPerBeatOf(float bpm);
    // The tempo that seconds per beat stored as a float stand for: of the tempos whose seconds
    // per beat round to that float, the one with the fewest decimals (four at most), so that a
    // point set to 100 BPM reads back as 100 and not as the 99.99999 that 60 divided by the
    // float gives; that quotient when no such tempo is found. A tempo found so, from 1 BPM up,
    // gives the same float again through secondsPerBeatOf; the quotient need not, nor a tempo
    // below 1 BPM (seconds per beat no setter made, such as "TempoSPB" of older files), so a
    // copy of a point takes its seconds per beat.
    static float tempoOf(float secondsPerBeat);
    // True for seconds per beat a map can count with and both stored forms keep: at least
    // that of the largest tempo and below 3600 (not a number is neither). Stored values
    // outside are damage.
    static bool isUsableSecondsPerBeat(float secondsPerBeat)
    {
        return secondsPerBeat >= kMinSecondsPerBeat && secondsPerBeat < 3600.0f;
    }
    // Direct changes, without announcement; the tempo is raised to 1 BPM.
    void putTempo(float bpm);
    void putTempoType(int32_t type) { type_ = type; }
    float getSecondsPerBeat() const { return secondsPerBeat_; }
    void setSecondsPerBeat(float secondsPerBeat) { secondsPerBeat_ = secondsPerBeat; }
    double getSeconds() const { return seconds_; }
    void setSeconds(double seconds) { seconds_ = seconds; }

    // "BPM", "PPQ" and, when not 0, "Func"; reading takes "TempoSPB" as seconds per beat when
    // "BPM" is missing, else 120 BPM, and refuses seconds per beat a map cannot count with and
    // a "Func" that is no curve type.
    // "PPQ" is taken as stored: the tempo track leaves out a point whose position is not finite.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MTempoEvent() override = default;

private:
    float secondsPerBeat_;
    double seconds_ = 0.0;
    double position_;
    int32_t type_;
};

} // namespace vorn
