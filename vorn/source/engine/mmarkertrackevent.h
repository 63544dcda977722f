// IMarkerTrack, the marker track's face in seconds for the transport and components, and
// MMarkerTrackEvent, the track whose node holds the position and cycle markers.
#pragma once

#include "engine/mmacrocommand.h"
#include "engine/mtrackevent.h"

#include <utility>
#include <vector>

namespace vorn {

class CmStreamContext;
class GAction;
class MInsertTrackCommand;
class MMarkerEvent;
class MRoot;

// Times are seconds; the track converts them to and from its node's time domain.
class IMarkerTrack : public FUnknown
{
public:
    static const FUID& iid();

    // Position markers: children without a length of their own.
    virtual int32_t countMarkers() = 0;
    // A negative ID, or one no position marker has, inserts a new marker (the ID, else the
    // next free one) as the undoable action "Insert Marker"; an ID a marker has moves it there
    // as "Move Events". False, nothing changed, for a time that is no finite number in the
    // track; false without node or when the action is refused.
    virtual bool setMarker(double seconds, int32_t id) = 0;
    // False, seconds unchanged, when no position marker has the ID.
    virtual bool getMarker(int32_t id, double& seconds) = 0;
    // The nearest marker start or cycle marker end before (direction not 0) or after (0) the
    // time, edges within 1e-4 of it passed by; false with the time unchanged when none.
    virtual bool findNeighbour(int32_t direction, double& seconds) = 0;
    virtual int32_t countCycleMarkers() = 0;
    // As setMarker for the range between the two times; an existing cycle marker is moved and
    // sized as "Move Events", and one that has the range already changes nothing (true).
    // False, nothing changed, when either end is no finite number in the track.
    virtual bool setCycleMarker(double a, double b, int32_t id) = 0;
    // False, outputs unchanged, when no cycle marker has the ID.
    virtual bool getCycleMarker(int32_t id, double& start, double& end) = 0;
    // The first cycle marker whose range equals the times within 1e-5 (track domain); null when
    // none. No reference added.
    virtual MEvent* findCycleMarkerAt(double start, double end) = 0;
};

// A track of markers: no mixer channel, no range edits, not copied. A project holds several;
// the root keeps one as its active marker track. GUI thread.
class MMarkerTrackEvent : public MTrackEvent, public IMarkerTrack
{
public:
    VORN_DECLARE_CMCLASS(MMarkerTrackEvent, MTrackEvent)

    // A list node and implementation of its own; the name when given.
    explicit MMarkerTrackEvent(const ConstString& name = ConstString());
    MMarkerTrackEvent(const MMarkerTrackEvent& other) : MTrackEvent(other) {}

    // A new marker track named with the translated "Marker" (caller's reference).
    static MMarkerTrackEvent* createNamed();
    // Registers the track class "Marker" of the category "Track Class", whose creation makes a
    // named marker track for a project root (none for anything else). Registers once; true.
    static bool registerTrackClass();

    CmObject* clone() const override { return new MMarkerTrackEvent(*this); }
    // A marker track is never duplicated: null for every mode.
    MEvent* copy(int32_t) const override { return nullptr; }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }
    // "marker", without regard to case; else as every track.
    bool isKind(const char* kind) const override;
    // The process-wide marker track edit methods.
    MEditMethods& getEditMethods() const override;

    // The smallest ID from 1 up that no position (cycle) marker of the track has.
    int32_t nextMarkerID() const;
    int32_t nextCycleMarkerID() const;
    bool isMarkerIDFree(int32_t id) const;
    bool isCycleMarkerIDFree(int32_t id) const;
    // Whether no other marker of exactly the marker's class in the track has its ID.
    bool isIDUnique(const MMarkerEvent* marker) const;
    // The first position (cycle) marker in node order with the ID; null when none.
    MMarkerEvent* findMarker(int32_t id) const;
    MMarkerEvent* findCycleMarker(int32_t id) const;

    // Numbers the position (cycle) markers 1, 2, ... in start order, taken in node order (of
    // equal starts, one that starts no later than the first taken goes before it), as one
    // undoable action "Reassign Position Marker IDs" ("Reassign Cycle Marker IDs"). The marker
    // window's function menu is their caller. GUI thread.
    bool reassignMarkerIDs();
    bool reassignCycleMarkerIDs();

    int32_t countMarkers() override;
    bool setMarker(double seconds, int32_t id) override;
    bool getMarker(int32_t id, double& seconds) override;
    bool findNeighbour(int32_t direction, double& seconds) override;
    int32_t countCycleMarkers() override;
    bool setCycleMarker(double a, double b, int32_t id) override;
    bool getCycleMarker(int32_t id, double& start, double& end) override;
    MEvent* findCycleMarkerAt(double start, double end) override;
    // The start and end in seconds of every cycle marker, in node order: the walk the transport
    // makes to set the cycle to the cycle markers at a position.
    std::vector<std::pair<double, double>> getCycleMarkerRanges() const;

    // "TestConstraints" after an action, each repair a further step of the action: when the
    // action inserted this track while the root's active marker track is unplaced, this one
    // becomes active (MActivateFromHiddenCommand); a marker that the action's moves brought
    // into this track from another node, or a copy it inserted here, whose ID another marker
    // of its class here has gets the next free ID of its kind. Every message also goes to the
    // track event.
    int64_t notify(FMessage* message) override;

    // The track's binary form; reading takes at most two markers of the old cycle class out of
    // the node (the archive keeps them for later references) and renumbers a marker whose
    // number another of its class has, as a node set up again does.
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MMarkerTrackEvent() override = default;

private:
    bool reassignIDs(bool cycle, const char16_t* title);
    double toTrack(double seconds) const;
    double toSeconds(double local) const;
    // Inserts the marker (taking over the caller's reference) as an undoable action.
    bool insertMarker(MMarkerEvent* marker);
    void activateIfInserted(GAction* action);
    // Gives the marker the next free ID of its kind as a further step of the action; with
    // keepsOthers its undo takes the old ID from no other marker (a pasted copy's).
    void renumberInAction(GAction* action, MMarkerEvent* marker, MMarkerTrackEvent* nextTrack,
                          bool keepsOthers = false);
};

// Makes a newly inserted marker track the root's active one in place of an unplaced active
// track; that track, when it holds markers, is first appended to the track list so that none
// is lost. Undo takes it out of the list again and makes it active again. Keeps the previous
// track alive. GUI thread.
class MActivateFromHiddenCommand : public MMacroCommand
{
public:
    VORN_DECLARE_CMCLASS(MActivateFromHiddenCommand, MMacroCommand)

    MActivateFromHiddenCommand() = default;
    MActivateFromHiddenCommand(MRoot* root, MMarkerTrackEvent* previous, MMarkerTrackEvent* inserted);
    // The same tracks; the copy has performed nothing yet.
    MActivateFromHiddenCommand(const MActivateFromHiddenCommand& other);
    CmObject* clone() const override { return new MActivateFromHiddenCommand(*this); }

    // False when the root or one of the tracks is missing.
    bool doAction() override;
    bool undoAction() override;
    bool redoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MActivateFromHiddenCommand() override;

private:
    MRoot* root_ = nullptr;
    MMarkerTrackEvent* previous_ = nullptr;
    MMarkerTrackEvent* inserted_ = nullptr;
    MInsertTrackCommand* insert_ = nullptr;
};

} // namespace vorn
