// MTempoTrackNode and MTempoTrackEvent, the project's tempo track: a track event outside the
// track list that is the project's tempo map (the signature track comes with it).
#pragma once

#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/tlocaltempotrack.h"

#include <vector>

namespace vorn {

class MTempoEvent;
class MTempoTrackEvent;

// The tempo track's list node: its points in position order and whether the seconds cached in
// them are up to date. Any change of the points through the node, its accessors or its
// announcements marks the cache stale. GUI thread.
class MTempoTrackNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MTempoTrackNode, MListNode)

    MTempoTrackNode() = default;
    MTempoTrackNode(const MTempoTrackNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MTempoTrackNode(*this); }

    // An accessor that marks the cache stale when it ends after write access.
    MAccessor* newAccessor(int32_t kind) const override;
    bool addEvent(MEvent* event) override;
    bool removeEvent(MEvent* event) override;
    void childChanged(MEvent* event, bool modified) override;
    void deferUpdate(int32_t message = kMsgChanged) override;

    bool isSecondsCacheValid() const { return (getNodeFlags() & kSecondsCacheValid) != 0; }
    void setSecondsCacheValid(bool valid) { setNodeFlag(kSecondsCacheValid, valid); }

    // The first point; null for an empty node or one that starts with another event. No
    // reference added.
    MTempoEvent* firstPoint() const;
    // The points as the object list "TempoEvent", and read back from it (appended); false
    // when an object of the list cannot be made.
    void storePoints(FAttributes& attributes) const { storeEvents(attributes, "TempoEvent"); }
    bool restorePoints(const FAttributes& attributes) { return restoreEvents(attributes, "TempoEvent"); }

protected:
    ~MTempoTrackNode() override = default;

private:
    static constexpr uint32_t kSecondsCacheValid = 0x200000;
};

// The project's tempo map: tempo points in ticks (the first always at 0), each with a tempo and
// the curve that leads to it, converting ticks to seconds and back; or, while in fixed-tempo
// (rehearsal) mode, one fixed tempo whatever the points say. Conversions may run on any thread
// while the GUI thread does not change the points; they allocate nothing. Edits run in the GUI
// thread through the commands and edit methods of the tempo track.
class MTempoTrackEvent : public MTrackEvent, public ITempoTrack
{
public:
    VORN_DECLARE_CMCLASS(MTempoTrackEvent, MTrackEvent)

    // Position tolerance in ticks of setTempoAt, insertTime and deleteTime.
    static constexpr double kPointTolerance = 0.0001;

    // One point at 0 with the tempo (quarter notes per minute, raised to 1), a jump; a list
    // node and an implementation of its own; fixed tempo 120, off.
    explicit MTempoTrackEvent(float tempo = TLocalTempoTrack::kDefaultTempo);
    // Shares node and implementation as a track copy does, with the same fixed tempo and mode.
    MTempoTrackEvent(const MTempoTrackEvent& other);

    CmObject* clone() const override { return new MTempoTrackEvent(*this); }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    // The fixed tempo in fixed mode, else getTempoByRule.
    float getTempoAt(double ticks) override;
    float getTempoAtSeconds(double seconds) override;
    // Seconds to ticks is rounded to a thousandth of a tick on the map's path.
    double secondsToTicks(double seconds) override;
    double ticksToSeconds(double ticks) override;
    // A tempo of 0 or below is refused; an unchanged one announces nothing.
    void setFixedTempo(float bpm) override;
    float getFixedTempo() override { return rehearsalTempo_; }
    void setFixedTempoMode(bool fixed) override;
    bool isFixedTempo() override { return rehearsalMode_; }
    bool testTrackFlags() override { return false; }

    // The tempo by the points alone, whatever the mode: a jump holds the previous point's
    // tempo, a ramp is the straight line between its points; 120 for an empty track or an
    // unknown curve type.
    float getTempoByRule(double ticks) const;
    // Sets the tempo at the position: the point within kPointTolerance changes, else a new one
    // is inserted. In a project (no drag under way) it is the undoable action "Set Tempo";
    // false there when nothing would change. Without a project the change is direct.
    bool setTempoAt(double position, float bpm, int32_t type);
    // Brings the points' cached seconds up to date and pins the first point at 0 with the
    // first-point flags.
    void updateSecondsCache() const;
    bool hasTempoEvents() const;
    // Multiplies the tempo of every point from start to end (ticks) by the factor: points are
    // first inserted at both ends when missing ("Insert Tempo Events"), then scaled as one
    // action "Process Tempo"; the end point is scaled only when it ends a ramp. False without
    // a node.
    bool scaleTempo(double start, double end, float factor);

    MTempoTrackNode* getTempoNode() const;
    // The points in order; no references added.
    std::vector<MTempoEvent*> points() const;

    // Only tempo nodes are taken.
    bool setListNode(MListNode* node) override;
    // A change of the track's own node brings the seconds cache up to date.
    void onChanged(CmObject* changedObject, int32_t message) override;
    MEditMethods& getEditMethods() const override;

    // Point count; per point seconds per beat (float), seconds, position (doubles), curve
    // type (int16); fixed tempo (float) and mode (int16); the additional attributes. Reading
    // refuses a count below 1, a damaged point or stream; the stored seconds are kept.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "TempoEvent" (every point, the first alone under store filter 0x10), "RehearsalTempo",
    // "RehearsalMode" (1, only when on) and the additional attributes. Restoring refuses a
    // track without a usable point.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MTempoTrackEvent() override = default;

private:
    // The point at or before the position (the first point when every point is later) and the
    // one after it; null without points.
    MTempoEvent* segmentAt(double ticks, MTempoEvent*& following) const;
    void announceSettings();
    void addFirstPoint(float tempo);

    float rehearsalTempo_ = TLocalTempoTrack::kDefaultTempo;
    bool rehearsalMode_ = false;
};

} // namespace vorn
