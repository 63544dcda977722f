// MTempoTrackNode and MTempoTrackEvent, the project's tempo track: a track event outside the
// track list that is the project's tempo map (the signature track comes with it).
#pragma once

#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "tempobeat/itempotrack.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/tlocaltempotrack.h"
#include "tempobeat/ttempomap.h"

#include <thread>
#include <vector>

namespace vorn {

class MTempoEvent;
class MTempoTrackEvent;

// Whether every event of the node is of the class or derives from it, from one walk over them
// (reaching them by index walks the list from its head for each).
bool holdsOnlyEventsOf(const MDataNode& node, const char* className);

// The tempo track's list node: its points in position order and whether the seconds cached in
// them are up to date. Any change of the points through the node, its accessors or its
// announcements marks the cache stale and counts a change. GUI thread.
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
    void setSecondsCacheValid(bool valid)
    {
        if (!valid)
            ++changes_;
        setNodeFlag(kSecondsCacheValid, valid);
    }
    // Grows with every mark of a stale cache: the tracks that share the node tell by it
    // whether the map they published is older than the points.
    uint32_t countChanges() const { return changes_; }

    // The first point; null for an empty node or one that starts with another event. No
    // reference added.
    MTempoEvent* firstPoint() const;
    // The points as the object list "TempoEvent", and read back from it (appended); false
    // when an object of the list cannot be made. A tempo point whose position is not finite
    // has no place on the map: it is left out; the first is kept at 0 with its tempo, where
    // the map pins it anyway. The load report tells of both, but only after a read that succeeds.
    void storePoints(FAttributes& attributes) const { storeEvents(attributes, "TempoEvent"); }
    bool restorePoints(const FAttributes& attributes);

protected:
    ~MTempoTrackNode() override = default;

private:
    static constexpr uint32_t kSecondsCacheValid = 0x200000;
    uint32_t changes_ = 0;
};

// The project's tempo map: tempo points in ticks (the first always at 0), each with a tempo and
// the curve that leads to it, converting ticks to seconds and back; or, while in fixed-tempo
// (rehearsal) mode, one fixed tempo whatever the points say. Edits run in the GUI thread through
// the commands and edit methods of the tempo track, also while the engine plays. The
// conversions read an unchangeable copy of the map (TTempoMap): on the GUI thread (the
// controller's main thread; without a controller the thread that made the track) they first
// bring it up to date with the points; any other thread (the engine's blocks, the transport's
// clock) reads the copy the GUI thread published last, without allocating or locking.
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
    // A tempo whose seconds per beat a map cannot count with (0 or below, not a number, below
    // 1/60 BPM, above the largest tempo a point holds or endless) is refused; an unchanged one
    // announces nothing.
    void setFixedTempo(float bpm) override;
    float getFixedTempo() override;
    void setFixedTempoMode(bool fixed) override;
    bool isFixedTempo() override;
    bool testTrackFlags() override { return false; }
    // Whether a change of the points or of the settings waits for its announcement.
    bool hasPendingChanges() const;

    // The tempo by the points alone, whatever the mode: a jump holds the previous point's
    // tempo, a ramp is the straight line between its points; 120 for an empty track or an
    // unknown curve type. Before 0 the first point's, as the conversions count there.
    float getTempoByRule(double ticks) const;
    // The seconds per beat of getTempoByRule: a jump's segment, and the point where a ramp
    // starts, give the ruling point's own exactly, which a new point set from the tempo could
    // miss by one float step.
    float getSecondsPerBeatByRule(double ticks) const;
    // Sets the tempo at the position: the point within kPointTolerance changes, else a new one
    // is inserted. In a project (no drag under way) it is the undoable action "Set Tempo";
    // false there when nothing would change. Without a project the change is direct. A curve
    // type other than jump or ramp is refused (false, nothing changed), as is a position that is
    // no finite number.
    bool setTempoAt(double position, float bpm, int32_t type);
    // Brings the points' cached seconds up to date, pins the first point at 0 with the
    // first-point flags and publishes the map for the other threads when it changed. GUI
    // thread.
    void updateSecondsCache() const;
    // The published map, for a reader that converts several times with one map (an engine
    // block, a step of the transport's clock). Any thread; a GUI caller brings it up to date
    // first with updateSecondsCache, or takes currentMaps.
    const TTempoMapSlot& getMapSlot() const { return maps_; }
    // The published map brought up to date first on the GUI thread. Any thread.
    const TTempoMapSlot& currentMaps() const { return maps_.upToDate(madeOn_, [this] { updateSecondsCache(); }); }
    bool hasTempoEvents() const;
    // Multiplies the tempo of every point from start to end (ticks) by the factor: points are
    // first inserted at both ends when missing ("Insert Tempo Events"), then scaled as one
    // action "Process Tempo"; the end point is scaled only when it ends a ramp. The map before
    // and after the range stays: a ramp ending at the start keeps its end, the scaled tempo
    // coming on just after it, and after a scaled ramp's end the tempo it had goes on just
    // after it. An empty range changes nothing (true). False, nothing changed, without a node,
    // for an end that is not finite or before the start, a factor that is not finite, or one
    // that takes a tempo it puts in beyond the largest a point holds.
    bool scaleTempo(double start, double end, float factor);

    MTempoTrackNode* getTempoNode() const;
    // The points in order; no references added.
    std::vector<MTempoEvent*> points() const;

    // Only tempo nodes are taken; the map follows the new node's points.
    bool setListNode(MListNode* node) override;
    // A change of the track's own node brings the seconds cache up to date.
    void onChanged(CmObject* changedObject, int32_t message) override;
    MEditMethods& getEditMethods() const override;

    // Point count; per point seconds per beat (float), seconds, position (doubles), curve
    // type (int16); fixed tempo (float) and mode (int16); the additional attributes. Reading
    // refuses a count below 1, a point with an unusable tempo or a damaged stream, leaving the
    // points, fixed tempo and attributes as they were, and takes a damaged fixed tempo as the
    // default 120 BPM. A point whose position is not finite is left out, the first kept at 0, as
    // restorePoints does (the load report tells once the read has succeeded), and the map is
    // counted anew. Otherwise the stored seconds are kept when the first point is at 0 with 0
    // seconds and each point's are those the points give (within a rounding), else (also when
    // they are no finite number) counted anew with the first point pinned to 0.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "TempoEvent" (every point, the first alone under store filter 0x10), "RehearsalTempo",
    // "RehearsalMode" (1, only when on) and the additional attributes. Restoring refuses a
    // track without a usable point and takes a damaged fixed tempo as the default 120 BPM.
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
    // What the reading gives of the map in force, brought up to date first on the GUI thread.
    template <class Read>
    auto readMap(Read read) const;
    // True for a fixed tempo whose seconds per beat a map can count with, as for the points.
    static bool isUsableFixedTempo(float bpm);
    // Computes the seconds of every point when an edit made them stale.
    void recomputeStaleSeconds() const;
    // Locks the first point, and only it, and publishes a new map of the points as they are and
    // the fixed tempo, with their seconds up to date.
    void publishMap() const;

    float rehearsalTempo_ = TLocalTempoTrack::kDefaultTempo;
    bool rehearsalMode_ = false;
    const std::thread::id madeOn_ = std::this_thread::get_id();
    mutable TTempoMapSlot maps_;
    // The node and its change count the published map was made from.
    mutable const MTempoTrackNode* mapNode_ = nullptr;
    mutable uint32_t mapChanges_ = 0;
};

} // namespace vorn
