// MCommandPreparer, the collector that turns one user action (a drag of several events, a paste,
// a delete, a split) into the commands of one undoable step.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorn {

class CmHashTable;
class GAction;
class MCommand;
class MContext;
class MDataNode;
class MEvent;
class MAutomationNode;
class MListNode;
class MMacroCommand;
class MParamEvent;
class MRange;
class MRoot;
class MSplitCommand;
class MTrackEvent;

// Usually a local object of the function that prepares the action: filled by its operations,
// then finished by commit, commitIntoAction, recordIntoAction or executeNow. Nothing is performed
// before the finishing call. The main macro runs its commands in the order they were added; the
// post macro runs after all of them. Contexts are those of the containers whose list nodes hold
// the events. GUI thread.
class MCommandPreparer
{
public:
    // A given macro becomes the main macro, with a reference of its own. In shuffle mode moves,
    // inserts, removals and sizes also shift the later events of the list, so that no gap
    // opens and nothing overlaps (events flagged kNoShuffle excepted).
    explicit MCommandPreparer(MRoot* root, MMacroCommand* macro = nullptr, bool shuffle = false);
    MCommandPreparer(const MCommandPreparer&) = delete;
    MCommandPreparer& operator=(const MCommandPreparer&) = delete;
    // Appends a non-empty post macro to the main macro, then releases both.
    virtual ~MCommandPreparer();

    // The main macro, made when missing; no reference added.
    MMacroCommand* getMacroCommand();
    // The post macro, made when missing only with create.
    MMacroCommand* getPostMacroCommand(bool create);
    // The macro takes over the caller's reference.
    void addCommand(MCommand* command);
    void addPostCommand(MCommand* command);
    bool isEmpty() const;
    bool isShuffle() const { return shuffle_; }
    void setShuffle(bool on) { shuffle_ = on; }
    // Whether a command collected so far changes the node.
    bool isNodeAffected(const MListNode* node) const;
    // The members of the event's virtual group that no command collected so far touches (the
    // event itself among them when untouched); nothing without root or group. Costs the members
    // found untouched by the last call for the group and the commands added since: the objects
    // the main macro's commands report are kept by address, each command read once, on the first
    // call after it was added; all anew (and the group's members read again) when commands left
    // the macro or a sub-macro through the main macro since, or executeNow performed. A command
    // is read when it is: objects it reports later (a sub-macro filled after it joined) are not
    // seen. The group's members are read again when their count changed.
    void collectUntouchedGroupMembers(const MEvent* event, std::vector<MEvent*>& members) const;

    // A side list the callers fill while preparing; not owned.
    void addContext(const MContext* context) { contexts_.push_back(context); }
    const MContext* getContext(int32_t index) const;
    int32_t countContexts() const { return int32_t(contexts_.size()); }

    // Performs the collected commands as one new step of the root's history. False when nothing
    // was collected or the step failed.
    bool commit(const char16_t* title);
    // The same, with the caller's action carrying the step.
    bool commitIntoAction(GAction* action, const char16_t* title);
    // Adds the collected commands to the action without performing them; false when nothing
    // was collected.
    bool recordIntoAction(GAction* action, const char16_t* title);
    // Performs the collected commands outside the history; the macro stays held. True. The
    // queued view of a later overwrite then reads the lists as they are and the commands
    // collected after this call. What it performed is done: a later finish (executeNow again
    // among them) takes only the commands collected since, and commit and recordIntoAction
    // release the performed ones with the macro. That holds however commands leave the macro
    // meanwhile, a performed step emptied and dropped among them.
    bool executeNow();

    // Inserts the track (the step owns it until it is in the tree) in front of the index, or at
    // the end; nothing unless the node is a track list. numberName gives it a numbered name.
    // False when nothing was collected: the track stays the caller's.
    virtual bool insertTrack(MTrackEvent* track, MListNode* node, int32_t index, bool numberName);
    // Removes a track of a project when its removal test allows it; an automation track is
    // hidden instead and its points are removed. The track's events leave their virtual groups.
    virtual void removeTrack(MTrackEvent* track);
    // Inserts the event (the step owns it until it is in the tree); with newPriority it gets
    // the node's next free priority.
    virtual void insertEvent(MEvent* event, const MContext& context, bool newPriority);
    // Removes the event unless its removal test (or, with positionLockOnly, its position lock)
    // refuses; force removes it anyway. A member of a virtual group takes the other untouched
    // members that allow it along and the group is dissolved; with positionLockOnly or force it
    // only leaves the group, which is dissolved when one untouched member remains. Whether a
    // removal was collected.
    virtual bool removeEvent(MEvent* event, const MContext& context, bool positionLockOnly, bool force);
    // The event joins (leaves) the virtual group whose member list is the node; the group holds
    // its own reference, so the command owns nothing, and the event's activation stays.
    virtual void addToGroup(MEvent* event, MDataNode* group);
    virtual void removeFromGroup(MEvent* event, MDataNode* group);
    // Moves the event into the other context's node at the local position, its priority raised
    // by the offset; a position-locked event stays. A part moving into a context of another
    // domain has its content converted to that domain; one whose content is shared stays.
    virtual void moveEvent(MEvent* event, const MContext& from, const MContext& to, double position,
                           int32_t priorityOffset);
    // Moves the event to the local position in its node; a vertical value of -1 keeps it.
    virtual void moveEventInside(MEvent* event, const MContext& context, double position, int32_t priorityOffset,
                                 int32_t vertical);
    virtual void sizeStart(MEvent* event, const MContext& context, double position);
    // With a given absolute start the length is measured from there.
    virtual void sizeEnd(MEvent* event, const MContext& context, double position);
    virtual void sizeEnd(MEvent* event, const MContext& context, double position, double absoluteStart);
    virtual void moveStart(MEvent* event, const MContext& context, double position);
    virtual void moveEnd(MEvent* event, const MContext& context, double position);
    // A split at the absolute position, also answered (no reference for the caller); null
    // when the event's other attributes are locked or the position is not inside it by more
    // than 0.0001 s (0.0001 bar in a list counting in bars, compared in its bars).
    virtual MSplitCommand* splitAt(MEvent* event, const MContext& context, double position);
    // A further position of a split made by splitAt; nothing for null. True.
    virtual bool splitAgain(MSplitCommand* split, double position);

    // Queues the spike clean-up of the list of automation points once per user action.
    void addRemoveSpikes(MListNode* list);
    // Overwrites [start, start + length) (absolute seconds) of the lane of the context with the
    // new points (in time order, in the lane's local units, the caller's references handed over):
    // the points there go, the new ones inside the range are inserted (the others released) and
    // the old curve is joined to the new one at both borders. The lane is taken as the commands
    // collected so far leave it, each point where its queued moves put it (queuedStarts), so that
    // an overwrite after another paste of one action works on that one's result. False (every point released) for a length of 0 or less, a list that
    // is not the lane's, or a lane that may not be edited.
    bool replaceAutomationRange(const MContext& context, MListNode* list, double start, double length,
                                std::vector<MParamEvent*> points);
    // The automation under events moved or copied from the range (absolute seconds) of the
    // source track follows them: every lane of the node holding points has the range copied
    // (with boundary points) over the range shifted by the offset (seconds; for a lane counting
    // ticks, the tick offset, so that the range keeps its musical length) in the lane of the same
    // parameter at the destination (the source itself without destination context and node;
    // in another node the lane is made when missing). A move then clears what the events left:
    // with overlapping ranges on the same node only the vacated part (keeping the start value
    // when moved later, taking the end value when moved earlier), else the whole range. Locked
    // destination lanes are passed over. The ranges are copied and cleared as the automation is
    // before the action; each overwrite reads its lane as queued (replaceAutomationRange). A
    // missing destination context or node is the source's. False without node.
    bool moveAutomationWithEvents(const MContext& source, MAutomationNode* node, const MRange& range, double offset,
                                  double tickOffset, bool copy, const MContext* destinationContext,
                                  MAutomationNode* destinationNode);

    // One event of a list as the commands collected so far leave it, at the start (in the list's
    // units) they give it.
    struct QueuedEvent
    {
        MEvent* event;
        double start;
    };
    // The events of the list as the commands collected so far leave it (queuedEvents), each at
    // the start its last collected move inside the list gives it, in the order of those starts.
    // No references added.
    std::vector<QueuedEvent> queuedStarts(const MListNode* list);
    // The events of the list as they are, each at its own start, in the list's order, read in
    // one walk; nothing for null. No references added.
    static std::vector<QueuedEvent> listedStarts(const MListNode* list);

    // The length the event takes up in shuffle mode.
    static double shuffleLengthOf(const MEvent* event, const MContext& context);
    // Where events dropped at the local position land in shuffle mode: at the border of the
    // event nearest to it (0 when 0 is nearer than that event's start), less the events' own
    // length when they come from before it and exact is clear. skipMoved leaves the events
    // out of the search. The position itself when an event is kept out of shuffling.
    static double shuffleTarget(double position, const MContext& context, const std::vector<MEvent*>& events,
                                bool exact, bool skipMoved);

private:
    // One queued insertion into, removal from or move inside a list (to the start); the command
    // holds the event.
    struct QueuedChange
    {
        enum Kind
        {
            kInsert,
            kRemove,
            kMove
        };
        MEvent* event;
        Kind kind;
        double start;
    };
    // The events of the list as the commands collected so far will leave it, each at its own
    // start: its own, less those a collected removal takes out, with those a collected insertion
    // puts in, in the order of their starts; an event's last insertion or removal decides. No
    // references added. Costs the list's events and its own queued changes:
    // the main macro's commands are indexed by node once each, on the first call after they
    // were added, walking back from the macro's tail; all anew, after the steps executeNow
    // performed that the macro still holds, when commands left the macro or a sub-macro through
    // the main macro since (the index may hold released events then, and a performed step may
    // have gone). A sub-macro is read then: commands put into it later are not seen.
    std::vector<QueuedEvent> queuedEvents(const MListNode* list);
    // Brings the index of queued changes up to the main macro's commands; the list's changes.
    const std::vector<QueuedChange>* indexedChanges(const MListNode* list);
    // Files the command's insertions, removals and moves (a macro's, in order) under their nodes.
    void indexQueuedChange(MCommand* command);
    // Appends a non-empty post macro to the main macro and drops it.
    void flushPostMacro();
    // Appends the post macro, then leaves in the main macro only the commands collected since
    // executeNow (the performed ones released); the main macro, null when nothing is left.
    MMacroCommand* unperformedMacro();
    // How many of the main macro's first commands are steps executeNow performed. When commands
    // left the macro since the last count, the held steps it no longer holds are let go: the
    // steps stay in order at its head, so the ones it still holds are found walking from there;
    // and the queued view's index, whose entries may stand for commands that left, starts again
    // after the steps.
    int32_t countPerformed();
    // Releases the main macro.
    void dropMainMacro();
    // Brings the table of touched objects up to the main macro's commands; the table.
    const CmHashTable& touchedObjects() const;

    // A grouped event leaves its group; a group left with one untouched member is dissolved.
    void leaveGroup(MEvent* event);
    bool shuffles(const MEvent* event) const;
    // In shuffle mode an event whose start is sized to the local position, to the given length,
    // goes back to its start and the events after it follow its end.
    void addStartShuffle(MEvent* event, const MContext& context, double position, double length);
    // In shuffle mode the events after an end moved to the local position follow it.
    void addEndShuffle(MEvent* event, const MContext& context, double position);

    MRoot* root_;
    bool shuffle_;
    MMacroCommand* mainMacro_ = nullptr;
    MMacroCommand* postMacro_ = nullptr;
    // The main macro's insertions, removals and moves by list, in the order they run, for its
    // first indexedCommands_ commands (less the performed steps), read when the macro had
    // counted performedRemovals_ removals.
    std::unordered_map<const MDataNode*, std::vector<QueuedChange>> queuedChanges_;
    int32_t indexedCommands_ = 0;
    // The steps executeNow performed, one sub-macro each, in the order they stand at the head of
    // the main macro; each is held, so that a step that left the macro keeps its address and is
    // not mistaken for a command made later. Exactly the macro's performed steps while it has
    // counted performedRemovals_ removals (countPerformed).
    std::vector<IPtr<MMacroCommand>> performed_;
    uint64_t performedRemovals_ = 0;
    // The objects the main macro's first touchedCommands_ commands report, by address and without
    // references, read when the macro had counted touchedRemovals_ removals; null until read.
    mutable IPtr<CmHashTable> touched_;
    mutable int32_t touchedCommands_ = 0;
    mutable uint64_t touchedRemovals_ = 0;
    // By group: its member count and the members the table lacked at the last call for it, in
    // the group's order. The table only grows until it is made anew, which forgets these.
    struct UntouchedMembers
    {
        int32_t count;
        std::vector<MEvent*> members;
    };
    mutable std::unordered_map<const MDataNode*, UntouchedMembers> untouched_;
    std::vector<const MContext*> contexts_;
};

} // namespace vorn
