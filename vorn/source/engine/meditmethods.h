// MEditMethods, the stateless table of edit operations of one event kind, with the range triple
// that time insertions take and the registry of project action interpreters.
#pragma once

#include "audio/curves/mrange.h"
#include "engine/mevent.h"
#include "transport/ttime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

class MAccessor;
class MCommand;
class MCommandPreparer;
class MContext;
class MListNode;
class MLinkMap;
class MMacroCommand;
class MRoot;
class MTrackEvent;
class MTransferTrack;

// One range measured three ways: ticks, seconds and bars.
struct MRangeTriple
{
    // Ticks and bars through the context; without one they stay 0 .. 0.
    static MRangeTriple fromSeconds(const MContext* ctx, double start, double end);
    static MRangeTriple fromTicks(const MContext* ctx, double start, double end);
    // Each range keeps its length: seconds moved to the position, ticks to its tick position,
    // bars to the bar of the new tick start (the reverse for a tick position). Without a
    // context only the given measure moves.
    void moveToSeconds(const MContext* ctx, double seconds);
    void moveToTicks(const MContext* ctx, double ticks);

    MRange ticks;
    MRange seconds;
    MRange bars;
    // The range's own length in bars where the map in force does not measure it, as bars of
    // another signature than the one they go into; unset, insertTime measures it by the map.
    std::optional<double> barLength;
};

// Asked for the project actions that no track list or editor handles itself.
class MProjectActionInterpreter
{
public:
    virtual ~MProjectActionInterpreter() = default;
    // 0 when the action is not handled here.
    virtual int32_t interpret(const MContext& ctx, CmObject* action, bool checkOnly) = 0;
};

// Each event kind answers one shared instance (MEvent::getEditMethods); the base holds the
// behaviour of events that contain others in a list. The operations only collect commands in a
// preparer; its owner performs them as one undoable step. ctx is the context of the container
// whose children are edited; positions called absolute are seconds, local ones are counted in
// the context domain. A check-only call adds nothing and answers whether it would change
// something. A null iterator stands for the container's children in list order; a given one
// stays the caller's. GUI thread only.
class MEditMethods
{
public:
    // The attribute a copy carries to name its source event ("CSrc").
    static constexpr uint32_t kIdCopySource = eventAttributeId("CSrc");
    // Two absolute positions closer than this count as one in deleteRange.
    static constexpr double kRangeTolerance = 1e-5;
    // trimAt leaves a border alone when the new one is closer to either border than this.
    static constexpr double kTrimMargin = 1e-4;

    enum BorderFlags : int32_t
    {
        kBorderEnd = 0x1,     // the end border, else the start
        kBorderSize = 0x2,    // the content stays in place, else it moves with the border
        kBorderStretch = 0x4, // the content is stretched
        kBorderAdjust = 0x8,  // the event may adjust the position (with kBorderSize only)
    };
    enum CopyMode : int32_t
    {
        kCopyPlain = 0,
        kCopyShared = 1,
        // Shared copies of events whose content has more than one owner, plain ones otherwise.
        kCopySharedWhenShared = 2,
    };

    // The instance of the plain event kinds.
    static MEditMethods& plainEvents();

    MEditMethods() = default;
    MEditMethods(const MEditMethods&) = delete;
    MEditMethods& operator=(const MEditMethods&) = delete;
    virtual ~MEditMethods() = default;

    // Whether the kind takes a foreign object on paste and drop; false.
    virtual bool acceptsObject(CmObject* object, const MContext* ctx) const;
    // Called on each pasted event before it is inserted; true.
    virtual bool prepareInsert(const MContext& ctx, MEvent* event) const;
    // The domain of the event's own list node, else the context domain.
    virtual TTimeDomain getDomainFor(const MContext& ctx, const MEvent* event) const;
    // The event to insert for a pasted or dropped object, placed at the absolute position (when
    // ctx is given), with one reference for the caller: in the base an event object itself, null
    // for any other object; a kind may build a new event for an object.
    virtual MEvent* adoptObject(const MContext* ctx, CmObject* object, double position) const;
    // Appends copies of the source events to target, each with one reference for the caller.
    // When a copy fails the target is released and emptied and the answer is false. Copies with
    // another root than the given one are attached to it; with markSource each copy names its
    // source under kIdCopySource. Content of another project than the given root is never
    // shared: those copies are deep.
    virtual bool copyEvents(MRoot* root, const std::vector<MEvent*>& source, std::vector<MEvent*>& target,
                            int32_t copyMode, bool markSource) const;
    // A new empty part for the container; null in the base.
    virtual MEvent* createPart(const MContext& ctx, bool flag) const;
    // 0: the action is not handled.
    virtual int32_t interpretAction(const MContext& ctx, CmObject* action, bool checkOnly) const;
    // The preparer's removal of the event; whether one was collected.
    virtual bool deleteEvent(MCommandPreparer& preparer, const MContext& ctx, MEvent* event) const;
    // A mute command for the event; false when its other attributes are locked.
    virtual bool setMute(MCommandPreparer& preparer, const MContext& ctx, MEvent* event, bool mute) const;
    virtual bool replaceContent(const MContext& ctx, MEvent* event, CmObject* object) const;
    // A border move that stretches the content; false in the base.
    virtual bool stretchBorder(MEvent* event, const MContext& ctx, MMacroCommand* macro, double position,
                               bool atStart) const;
    // Moves or sizes a border (BorderFlags) to the absolute position; false when the border is
    // there already.
    virtual bool setBorder(int32_t flags, MEvent* event, const MContext& ctx, MCommandPreparer& preparer,
                           double position) const;

    // Whether a child across the border of inserted or deleted time stays one piece, its length
    // growing or shrinking with the time, in place of being cut there. False: children are cut.
    virtual bool keepsChildrenWhole() const { return false; }
    // Whether deleteTime moves, shortens or removes the child: one that may be moved
    // (MEvent::canDelete).
    virtual bool followsDeletedTime(const MEvent& event) const { return event.canDelete(); }
    // Inserts the range's length of empty time at its start: children across the start are
    // split (or grow, when keepsChildrenWhole), children at or after it move later. localLength
    // measures the inserted length in the context domain at the insertion point. False at once
    // for a child locked in the way (the commands collected before it stay in the preparer).
    virtual bool insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                            bool checkOnly, bool localLength, MAccessor* iterator) const;
    // Removes the time [start, start + length) and closes the gap; children across a border of
    // it are cut there, or keep what lies outside it in one piece when keepsChildrenWhole.
    virtual bool deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length,
                            bool checkOnly, bool localLength, MAccessor* iterator) const;
    // Removes what lies in [start, start + length) without closing the gap (the preparer's
    // shuffle mode closes it afterwards through a post command).
    virtual bool deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length,
                             bool checkOnly, MAccessor* iterator, bool positionLockOnly) const;
    // Trims the children reaching out of the range to its borders.
    virtual bool cropRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length,
                           bool checkOnly, MAccessor* iterator) const;
    // Moves one border of the event to the absolute position, keeping the content in place.
    virtual bool trimAt(MCommandPreparer& preparer, bool startSide, MEvent* event, const MContext& ctx,
                        double position, bool checkOnly) const;
    // Splits the children at start and at start + length (at start only for length 0).
    virtual bool splitRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length,
                            bool checkOnly, bool selectedOnly, MAccessor* iterator) const;

    enum CopyRangeFlags : int32_t
    {
        // Children are taken unless position locked (else when available), and the copies keep
        // their position locks.
        kCopyPositionLockOnly = 0x1,
        // Only children completely inside the range, else every child overlapping it.
        kCopyInsideOnly = 0x2,
        // Copies reaching out of the range are cut by a split, else trimmed.
        kCopySplitAtBorders = 0x4,
        // The transfer track keeps no template of the track.
        kCopyNoTemplate = 0x8,
        // The copies name their source under kIdCopySource.
        kCopyMarkSource = 0x10,
        kCopyNoAutomation = 0x100,
    };
    enum PasteRangeFlags : int32_t
    {
        // The range's time is inserted before the paste.
        kPasteInsertTime = 0x1,
        // The pasted events keep their priorities, else they get the node's next free one.
        kPasteKeepPriority = 0x4,
        kPasteSelect = 0x10,
        kPasteKeepOverlaps = 0x80,
        kPasteNoAutomation = 0x100,
        kPasteNoAdoption = 0x800,
    };
    // The children of ctx's container that touch start .. start + length as a new transfer
    // track (caller's reference): copies placed relative to the range start, cut or trimmed to
    // the range, belonging to no project. Members of virtual groups get transfer groups through
    // the link map's matrix (when one is given). Null when nothing was copied.
    virtual MTransferTrack* copyRange(const MContext& ctx, double start, double length, int32_t flags,
                                      int32_t copyMode, MLinkMap* linkMap) const;
    // Collects the commands that put copies of the transfer track's events (those this kind
    // accepts) into ctx's container at the range, converted into the container's domain,
    // trimmed to the range end, with new priorities and new virtual groups for grouped ones.
    // The transfer track is not changed. False when refused: a locked track, copies that could
    // not be made, or a paste across domain kinds without a link map matrix.
    virtual bool pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track,
                            const MRangeTriple& range, int32_t flags, int32_t copyMode, MLinkMap* linkMap) const;

    // Joins the ordered events into one; false when the kind cannot glue them.
    virtual bool glue(MCommandPreparer& preparer, const std::vector<MEvent*>& events, const MContext* ctx,
                      bool resetVertical) const;

    // A transpose command for the event; null in the base.
    virtual MCommand* createTransposeCommand(MEvent* event, MListNode* node, int32_t transpose, bool& flag) const;
    virtual bool setRootKey(MCommandPreparer& preparer, MEvent* event, int32_t key) const;
    // Gives the track a dropped object as its content; nothing in the base.
    virtual void assignContent(MTrackEvent* track, CmObject* object) const;
    // False for an event whose other attributes are locked and for point events.
    virtual bool canSplit(const MEvent* event) const;
    virtual bool allowsEdit(const MEvent* event) const;
    // Re-links copies among themselves; nothing in the base.
    virtual void fixCopies(std::vector<MEvent*>& copies) const;
    // Gives the event a copy of its shared content node of its own; false without one.
    virtual bool makeIndependent(MCommandPreparer& preparer, const MContext& ctx, MEvent* event) const;
    // Editable, with a content node of its own and other attributes unlocked.
    virtual bool canEditContents(const MEvent* event) const;
    virtual bool handlesObject(CmObject* object) const;
    virtual bool deleteOverlapsEnabled() const;
    virtual bool isStartFixed(bool flag) const;
    virtual double getContextLength(const MContext& ctx, const MEvent* event) const;
    virtual bool isSelectedInTrack(const MTrackEvent* track, const MEvent* event) const;

    // In a change of time domain: whether these edit methods convert the node into the
    // domain themselves (adding to the macro what they need), the change then leaving the node
    // alone; false in the base. Otherwise they hear that the change is about to convert the
    // node; nothing in the base.
    virtual bool takesDomainChangeOver(MListNode* node, MMacroCommand* macro, const TTimeDomain& domain) const
    {
        return false;
    }
    virtual void willChangeDomain(MListNode* node) const {}

    // Switches every track of the root but the automation tracks into the domain; true.
    static bool switchTracksToDomain(MCommandPreparer& preparer, MRoot* root, const TTimeDomain& domain);
    // The event switched into the domain within the registered edit context of its content
    // node (else one made for the node); false without macro, event or context.
    static bool switchEventToDomain(MMacroCommand* macro, MEvent* event, const TTimeDomain& domain);

    // Whether the object is a part whose content more than one event shares and counts in
    // another domain kind than the content of ctx's track.
    static bool isSharedPartInOtherDomain(CmObject* object, const MContext& ctx);
    // Editable, not size locked, no point event and resizable.
    static bool canBeSized(const MEvent* event);
    // Whether a track event on ctx's path upwards counts the event as selected.
    static bool isSelectedThroughTracks(const MEvent* event, const MContext& ctx);

    // The editing preferences, installed by their owners as pointers to their bytes. Reading
    // an uninstalled one answers false; writing to it does nothing.
    static void installDeleteOverlaps(uint8_t* value);
    static void installAutomationFollowsEvents(uint8_t* value);
    static void installPartNameToTrack(uint8_t* value);
    static bool automationFollowsEvents();
    static void setAutomationFollowsEvents(bool on);
    static bool partNameToTrack();
    static void setPartNameToTrack(bool on);

    // Appends an interpreter, which the list owns until exit.
    static void registerActionInterpreter(MProjectActionInterpreter* interpreter);
    // The first non-zero answer of the interpreters in registration order; 0 when none handles
    // the action.
    static int32_t interpretProjectAction(const MContext& ctx, CmObject* action, bool checkOnly);
};

} // namespace vorn
