// MTempoTrackEvent and MSignatureTrackEvent, the project's tempo and signature tracks: track
// events outside the track list that are the project's tempo and signature maps.
#pragma once

#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/tlocaltempotrack.h"
#include "tempobeat/tsimplesignaturetrack.h"

namespace vorn {

// One tempo for the whole project and its fixed-tempo state. A change marks the track's list
// node modified and queues it with the root, whose updater tells the project that the tempo
// changed. No mixer channel. GUI thread.
class MTempoTrackEvent : public MTrackEvent, public ITempoTrack
{
public:
    VORN_DECLARE_CMCLASS(MTempoTrackEvent, MTrackEvent)

    // Quarter notes per minute; a list node and an implementation of its own.
    explicit MTempoTrackEvent(float tempo = TLocalTempoTrack::kDefaultTempo);
    // Shares node and implementation as a track copy does, with the same tempo and state.
    MTempoTrackEvent(const MTempoTrackEvent& other);

    CmObject* clone() const override { return new MTempoTrackEvent(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    float getTempoAt(double ticks) override { return map_->getTempoAt(ticks); }
    float getTempoAtSeconds(double seconds) override { return map_->getTempoAtSeconds(seconds); }
    double secondsToTicks(double seconds) override { return map_->secondsToTicks(seconds); }
    double ticksToSeconds(double ticks) override { return map_->ticksToSeconds(ticks); }
    // A tempo of 0 or below is refused; an unchanged one announces nothing.
    void setFixedTempo(float bpm) override;
    float getFixedTempo() override { return map_->getFixedTempo(); }
    void setFixedTempoMode(bool fixed) override;
    bool isFixedTempo() override { return map_->isFixedTempo(); }
    bool testTrackFlags() override { return false; }

    // The track event's binary form, then float tempo and int16 fixed state; a stored tempo of
    // 0 or below refuses the track.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The track event's values, "Tempo" and "Fixed" (1 while in the fixed state).
    bool store(FAttributes& attributes) const override;
    // False as a track event's restore, or for a stored tempo of 0 or below.
    bool restore(const FAttributes& attributes) override;

protected:
    ~MTempoTrackEvent() override = default;

private:
    IPtr<TLocalTempoTrack> map_;
};

// One time signature for the whole project. A change marks the track's list node modified and
// queues it as the tempo track does. No mixer channel. GUI thread.
class MSignatureTrackEvent : public MTrackEvent, public ISignatureTrack
{
public:
    VORN_DECLARE_CMCLASS(MSignatureTrackEvent, MTrackEvent)

    MSignatureTrackEvent(int32_t numerator = 4, int32_t denominator = 4);
    MSignatureTrackEvent(const MSignatureTrackEvent& other);

    CmObject* clone() const override { return new MSignatureTrackEvent(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    bool barInfo(double ticks, BarInfo& info) override { return map_->barInfo(ticks, info); }
    double barToTicks(int64_t bar, int32_t beat, double ticks) override { return map_->barToTicks(bar, beat, ticks); }
    // Parts out of range (numerator below 1, denominator below 1 or above 1920) are refused
    // as the map refuses them; an unchanged signature announces nothing.
    void setSignature(int32_t numerator, int32_t denominator);
    int32_t getNumerator() const { return map_->getNumerator(); }
    int32_t getDenominator() const { return map_->getDenominator(); }

    // The track event's binary form, then int16 numerator and denominator; a signature the map
    // refuses refuses the track.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The track event's values, "Numerator" and "Denominator".
    bool store(FAttributes& attributes) const override;
    // False as a track event's restore, or for a stored signature the map refuses.
    bool restore(const FAttributes& attributes) override;

protected:
    ~MSignatureTrackEvent() override = default;

private:
    IPtr<TSimpleSignatureTrack> map_;
};

} // namespace vorn
