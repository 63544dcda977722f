// IAutomation2 and IAutomationTrack, the faces of a track's automation, with MAutomationNode,
// the list of a track's automation tracks, MAutomationTrackEvent, one automation track, and
// MAutoListNode, the list of its points.
#pragma once

#include "automation/mautomationtrack.h"
#include "automation/pautomationcurve.h"
#include "engine/mcommandpreparer.h"
#include "engine/mtrackconnection.h"
#include "engine/mtrackevent.h"
#include "engine/mtracklist.h"
#include "tempobeat/itempotrack.h"

#include <vector>

namespace vorn {

class MAutomationTrackEvent;
class MCommandPreparer;
class MRoot;
class PAutomationCurve;
class PDeviceNode;
class UValue;

// Whether a node shows automation at all. GUI thread.
class IAutomation2 : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool isAutomationShown() = 0;
    // False when unchanged. Switching on while no automation track is shown shows the first.
    virtual bool showAutomation(bool on) = 0;
};

class IAutomationTrack : public FUnknown
{
public:
    static const FUID& iid();

    // How the points are joined: 1 and 2 by lines, 0 and 3 in steps.
    virtual int32_t getCurveMode() = 0;
    // Shown and not held back by the track's flag 0x8000.
    virtual bool isShown() = 0;
};

// A track list of automation tracks, whose flag 0x800 says whether it shows automation. A
// track's node belongs to the track's root and keeps the connection record its automation
// tracks are made with.
class MAutomationNode : public MTrackList, public IAutomation2
{
public:
    VORN_DECLARE_CMCLASS(MAutomationNode, MTrackList)

    static constexpr uint32_t kShowsAutomation = 0x800;
    // The parameters of the automation tracks carry an old numbering, to be converted when the
    // node is bound to its device.
    static constexpr uint32_t kOldParameterTags = 0x1000;
    static constexpr uint32_t kIsolated = 0x4000;

    MAutomationNode() = default;
    MAutomationNode(MRoot* root, const MTrackConnection& connection);
    // With a copy of the other's device automation, its read and write switches without device
    // or lanes: the copy's lanes join it, and binding the copy's track gives it that device.
    MAutomationNode(const MAutomationNode& other);
    CmObject* clone() const override { return new MAutomationNode(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackList::addRef(); }
    uint32_t release() override { return MTrackList::release(); }

    bool isAutomationShown() override { return (getNodeFlags() & kShowsAutomation) != 0; }
    bool showAutomation(bool on) override;
    // The automation track events of the node that are shown.
    int32_t countShownTracks() const;
    // The first automation track of the parameter; null when the node has none.
    MAutomationTrackEvent* findTrack(int32_t parameter) const;

    // Binds the device's automation (made with the node's root and connection record when
    // missing) to the device; every automation track of the node gets it as implementation and
    // plays through it. Null unbinds. GUI thread.
    void attachDevice(PDeviceNode* device);
    // The automation of the node's device; null before the first attachDevice unless the node
    // was read with one. Not counted.
    MAutomationTrack* getDeviceAutomation() const { return deviceAutomation_.get(); }
    // A new automation track of the parameter, appended to the node: implemented by the
    // device's automation when there is one, else by a track of its own; its points count in
    // the node's domain. Owned by the node.
    MAutomationTrackEvent* createTrackEvent(int32_t parameter);
    // The same lane, not yet in the node: the caller's (for an undoable insertion). It joins the
    // lanes the device's automation plays when it is activated.
    MAutomationTrackEvent* makeTrackEvent(int32_t parameter) const;
    // The lane of the parameter for an undoable edit: the node's first, else the one the
    // preparer already has a command to insert into this node, else a new lane of that name and
    // curve mode whose insertion the preparer gets as a command. The lane belongs to the node,
    // or to the command until it runs. GUI thread.
    MAutomationTrackEvent* findOrMakeLane(MCommandPreparer& preparer, int32_t parameter, const ConstString& name,
                                          int32_t curveMode);

    // Takes over the points of the single automation track of an old project, whose points
    // carry their parameter under "ATag": each point (its "ATag" removed) goes to the node's
    // automation track of that parameter, made and appended when missing; points with a
    // parameter below 1 stay. The node takes the old track's time domain (so do automation
    // tracks of another domain), marks its parameters as of the old numbering and stops showing
    // automation. False when the old track has no point list. GUI thread, while reading.
    bool importOldLanes(MAutomationTrackEvent* old);

    // The track's own automation mode: -1 while the track follows the recorder's mode, else 0
    // touch, 1 auto-latch or 2 cross-over, with 0x100 for trim. Stored with the node.
    static constexpr int32_t kTrimMode = 0x100;
    // Whether the number is one of those modes; the readers take no other from a file.
    static bool isAutomationMode(int64_t mode)
    {
        const int64_t write = mode & ~int64_t(kTrimMode);
        return mode == -1 || (write >= 0 && write <= 2);
    }
    int32_t getAutomationMode() const { return automationMode_; }
    void setAutomationMode(int32_t mode) { automationMode_ = mode; }
    bool isIsolated() const { return (getNodeFlags() & kIsolated) != 0; }
    void setIsolated(bool on) { setNodeFlag(kIsolated, on); }

    const MTrackConnection& getConnection() const { return connection_; }
    // How the track list draws the node; negative while not set.
    int32_t getDisplayFlags() const { return displayFlags_; }
    void setDisplayFlags(int32_t flags) { displayFlags_ = flags; }

    // The track list's binary form, the device's automation (a null record without one), then
    // int16 whether the node shows automation.
    bool writeBinary(CmStreamContext& archive) const override;
    // From class version 1 on, after the track list's form, a main automation track record is
    // taken as the device's automation where the node has none yet and the int16 says whether
    // the node shows automation; version 0 holds the track list's form alone, with parameters
    // of the old numbering (kOldParameterTags).
    bool readBinary(CmStreamContext& archive) override;
    // The track list's form, "Track Device" (the device's automation, while there is one),
    // "Expanded" (0 or 1: whether the node shows automation), "automationMode" unless -1 and
    // "Isolated" 1 while isolated. Restoring sets what is present and keeps what is missing, and
    // the mode it has against a stored number that is none of the modes; a stored "Track Device"
    // restores the node's automation or becomes it; without "Expanded" it takes the earlier key
    // "Shows Automation".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MAutomationNode() override = default;

private:
    // A stored automation track read with the node becomes the device's automation, which
    // attachDevice then binds; the node keeps one it has.
    void takeStoredAutomation(CmObject* stored);

    MTrackConnection connection_;
    IPtr<MAutomationTrack> deviceAutomation_;
    int32_t displayFlags_ = -1;
    int32_t automationMode_ = -1;
};

// The points (MParamEvent) of one automation track, in the order of their starts. It keeps
// the span of starts where points changed since its lane last took them as they were, so that
// the lane's played curve follows a change by the points around it.
class MAutoListNode : public MListNode
{
public:
    VORN_DECLARE_CMCLASS(MAutoListNode, MListNode)

    // Distinct positions; no context list and no seek index.
    MAutoListNode();
    // Nothing changed in the copy.
    MAutoListNode(const MAutoListNode& other) : MListNode(other) {}
    CmObject* clone() const override { return new MAutoListNode(*this); }

    // Also widens the changed span by the event's start: a point added, one about to leave, and
    // one changed (commands tell before and after a move). A null event (every point left at
    // once) lets go of the place held.
    void childChanged(MEvent* event, bool modified) override;
    // The lowest and highest start a changed point had; false when no change was told, or one
    // of a point whose start is no finite number.
    bool getChangedSpan(double& from, double& to) const;
    // A point of the list at the place of the last change told (the point, or a neighbour of
    // one that left), from which the points of the span are a few steps away; the first point
    // when that one is no longer listed; null without points.
    MEvent* getChangedPlace() const;
    // Lets go of the point at the place of the last change, which a lane whose curve is built
    // from all points has no use for; getChangedPlace answers the first point until the next
    // change is told.
    void releasePlace() { holdPlace(nullptr); }
    // A lane took the points as they are; each taking, by any lane sharing the list, counts.
    void forgetChanges();
    // The takings so far: the span tells a lane the changes since its curve only while its own
    // taking is the last.
    uint64_t countTakings() const { return takings_; }

protected:
    ~MAutoListNode() override;

private:
    void holdPlace(MEvent* event);

    double changedFrom_ = 0.0;
    double changedTo_ = 0.0;
    bool changed_ = false;
    bool unplacedChange_ = false;
    uint64_t takings_ = 0;
    // Held, so that it stays readable when it leaves the list.
    MEvent* place_ = nullptr;
};

// An automation track: no mixer channel; shown while its track flag 0x4000 is set.
class MAutomationTrackEvent : public MTrackEvent, public IAutomationTrack
{
public:
    VORN_DECLARE_CMCLASS(MAutomationTrackEvent, MTrackEvent)

    static constexpr uint32_t kShown = 0x4000;
    static constexpr uint32_t kHeldBack = 0x8000;
    // Set when the track is read from a project.
    static constexpr uint32_t kRead = 0x10000;

    // Curve modes: the lines of modes 1 and 2 join the points, modes 0 and 3 hold each point's
    // value up to the next.
    enum CurveMode : int32_t
    {
        kCurveStep = 0,
        kCurveLinear = 1,
        kCurveLinear2 = 2,
        kCurveDiscrete = 3,
    };
    static bool isSteppedMode(int32_t mode) { return mode == kCurveStep || mode == kCurveDiscrete; }
    // Two points closer than this (in the track's time unit) are not joined by a line.
    static constexpr double kLineThreshold = 0.0005;

    // Parameter -1: the empty track of the class registry.
    MAutomationTrackEvent();
    MAutomationTrackEvent(MListNode* node, MTrack* track);
    // With a new empty point list of its own.
    MAutomationTrackEvent(MTrack* track, int32_t parameter);
    // Shares the other's curve.
    MAutomationTrackEvent(const MAutomationTrackEvent& other);
    CmObject* clone() const override { return new MAutomationTrackEvent(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }

    bool isAutomationTrack() const override { return true; }
    // MAutomationTrackEditMethods, shared by every lane.
    MEditMethods& getEditMethods() const override;
    // The track event's activation, then the curve built from the points; the track joins the
    // lanes its device's automation plays.
    bool activate() override;
    // Leaves the lanes its device's automation plays; the last lane to leave disconnects it.
    bool deactivate() override;
    // A change of the points gives the lane a new curve: see curve_.
    void processUpdate(MDataNode* node) override;
    // The lane's curve is built from the new list's points at their next change.
    bool setListNode(MListNode* node) override;
    // After a change of the project's tempo, for the lanes whose points count ticks (their
    // curves count seconds), or of its signature, for those counting bars: each lane in a
    // project gets a new curve, and each device's automation that plays one of them publishes
    // its new list once. GUI thread.
    static void followTempo(const std::vector<MAutomationTrackEvent*>& lanes);
    // "automation" in any case; else as every track answers.
    bool isKind(const char* kind) const override;
    void setShown(bool on);
    bool isShown() override { return (getTrackFlags() & (kShown | kHeldBack)) == kShown; }
    // The identifier of the parameter the track automates; its name is the track's name.
    int32_t getParameter() const { return parameter_; }
    void setParameter(int32_t parameter) { parameter_ = parameter; }
    int32_t getCurveMode() override { return curveMode_; }
    void setCurveMode(int32_t mode) { curveMode_ = mode; }
    // The value object of the parameter on the device the lane's automation plays into (the
    // device's value of the tag), not counted; null while the automation is bound to no device
    // or the device has no such value.
    UValue* getParameterValue() const;

    // The value of the points at the position (seconds, converted into the point list's time
    // domain) into value: before the first point the first value, after the last the last,
    // between two points a line in the linear modes (unless they lie closer than
    // kLineThreshold) or the earlier value. False (value set nonetheless) after a curve-end
    // point up to the next point, and (value 0) where an event that is no point stands in for
    // one of those points. Without points 0 and true. list: the points to read (only
    // MParamEvents), the track's own when null. Holds the root's read lock while it reads; GUI
    // thread.
    bool getValueAt(double seconds, float& value, const MListNode* list = nullptr) const;
    // The same over events of the track's list, each at the given start, in the order of those
    // starts, read without the lock: for a list as the commands an edit has collected so far
    // will leave it (MCommandPreparer::queuedStarts).
    bool getValueAt(double seconds, float& value, const std::vector<MCommandPreparer::QueuedEvent>& events) const;
    // The curve that playback reads, with a reference for the caller; never null. The curve of a
    // lane that no device's automation plays is built here when its points changed since.
    PAutomationCurve* getCurve() const;
    // Takes its own reference to the curve; null is ignored. The device's automation plays the
    // new curve from then on.
    void setCurve(PAutomationCurve* curve);
    // A new curve of the node's points (the track's own when null), with one reference for the
    // caller: steps in the step modes, lines in the linear modes; empty without points.
    PAutomationCurve* createCurve(MListNode* node = nullptr) const;
    // While the track belongs to a project root: the curve rebuilt from the points.
    void updateCurves();
    // After loading (the values limited first, see takeReadPoints): a point that lies within
    // 0.001 of the last one kept with a value within 0.00001 of it, and is a curve end exactly
    // when that one is, is removed (released).
    void removeDuplicatePoints();

    // The track event's binary form, then int32 parameter, an unused float 0 and the int16
    // "TrackFlags" word (0x4 shown, 0x8 held back, the curve mode as 0x1 for step, 0x2 for mode
    // 2, 0x10 for discrete). Reading class version 0 takes the track event's form alone, or,
    // when exactly six bytes of the record follow it, the int32 parameter and int16 shown state
    // that the earlier writer put there under that version.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The track event's form, "Tag" and "TrackFlags" unless 0. Restoring a missing "Tag" takes
    // the earlier key "Parameter", else keeps the parameter; a missing "TrackFlags" takes the
    // shown state from the earlier key "Shown", else keeps the states and the mode. Both
    // readers mark the track read (kRead), remove duplicate points and leave the played curve to
    // be built from the points read; every form read, the oldest binary ones too, limits the
    // points' values (takeReadPoints).
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

protected:
    ~MAutomationTrackEvent() override;

    // While other lanes still play through the device's automation.
    bool implementationShared() const override;

private:
    // The maps that times counted in ticks or bars convert by: each track and the generation of
    // its published map (0 for a track outside the project, which nothing changes while it is
    // shared). None for times counted otherwise, and the signature's only for bars. The tracks
    // are held, so that no track made later takes the address of one recorded here: generations
    // count per track and a new track's start at the old one's.
    struct CurveMaps
    {
        IPtr<ITempoTrack> tempo;
        uint64_t tempoGeneration = 0;
        IPtr<ISignatureTrack> signature;
        uint64_t signatureGeneration = 0;
        bool operator==(const CurveMaps& other) const
        {
            return tempo.get() == other.tempo.get() && tempoGeneration == other.tempoGeneration &&
                   signature.get() == other.signature.get() && signatureGeneration == other.signatureGeneration;
        }
    };
    // The maps the list's times convert by now, brought up to date first.
    static CurveMaps mapsOf(const MListNode* list);

    // The implementation when it is a device's automation; null otherwise.
    MAutomationTrack* deviceAutomation() const;
    // Takes its own reference to the curve without publishing it; false (nothing done) for
    // null or the curve it has. The lane's curve is not known to follow the points from then on.
    bool takeCurve(PAutomationCurve* curve);
    // The curve of the points as they are (the caller's reference); the point list forgets its
    // changes.
    PAutomationCurve* buildCurve() const;
    // Takes the curve built from the points as the lane's own, without publishing it; as
    // takeCurve.
    bool takeBuiltCurve(PAutomationCurve* curve);
    void releaseSpare() const;
    // curve_ is the curve of the points as they are, in the lane's mode and the list's domain,
    // converted by the maps in force, and the lane's taking of the points is the list's last.
    void noteCurveOfPoints() const;
    // curve_ is no longer known to be the curve of the points (its maps forgotten with it).
    void forgetCurveOfPoints() const;
    // A played lane whose points changed in a span of starts: the curve that follows the points
    // around the span takes the place of curve_ and is published by the automation that plays
    // the lane. False (nothing done) where the curve has to be built from all points.
    bool followChangedPoints(MAutomationTrack* automation);
    bool stepped() const { return isSteppedMode(curveMode_); }
    uint16_t getStoredFlags() const;
    void setStoredFlags(uint16_t flags);
    // After loading in every form: the curve the lane has is none of the points read, so it is
    // built from them when next asked for (as the device's automation binds the lane and
    // publishes its list); a point whose start is no finite number has no place on the lane and
    // would give playback no number: it is removed (released). Values that are no finite number
    // become 1, values outside 0 to 1 (the normalized range; a damaged file may hold any
    // number) the nearer end of it.
    void takeReadPoints();

    int32_t parameter_ = -1;
    int32_t curveMode_ = kCurveLinear;
    // The curve of the points: while the lane plays, a change of its points is followed at once
    // by a new curve (made from the old one around the changed span where it can be, else
    // built from all points); otherwise it is built when next asked for (while curveStale_).
    mutable PAutomationCurve* curve_;
    mutable bool curveStale_ = false;
    // Whether curve_ is the curve of the points as they were when the lane last took them (the
    // point list's taking curveTaking_), in the mode of curveStepped_ and the domain kind of
    // curveDomainKind_, its times converted by curveMaps_.
    mutable bool curveFollowsPoints_ = false;
    mutable bool curveStepped_ = false;
    mutable int32_t curveDomainKind_ = -1;
    mutable uint64_t curveTaking_ = 0;
    mutable CurveMaps curveMaps_;
    // The curve played before curve_, which lastChange_ turns into curve_: once nothing else
    // holds it (no playback list, no reader), the next change is made in it rather than in a
    // copy of all points, and it is played in turn. Null when there is none.
    mutable PAutomationCurve* spare_ = nullptr;
    struct CurveChange
    {
        int32_t index = 0;
        int32_t removed = 0;
        std::vector<AutomationPoint> points;
    };
    CurveChange lastChange_;
    // The storage of the change before lastChange_, which the next change's points fill, so
    // that an edit allocates none for them.
    std::vector<AutomationPoint> runStore_;
};

} // namespace vorn
