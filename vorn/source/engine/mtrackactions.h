// MTrackAction, the traversal task that runs one range edit of the edit methods on every track
// of a project or folder, its insert-time, delete-time, delete-range, split and domain-switch
// actions, MCountingInTicksFilter, which parts the tracks by how they take inserted time,
// MCountingInBarsFilter, which finds the tracks counting in bars, and MNegateFilter, the filter
// that turns another one round.
#pragma once

#include "audio/edit/meventfilter.h"
#include "engine/mtraversaltask.h"
#include "transport/ttime.h"

#include <optional>

namespace vorn {

class MCommandPreparer;
class MContext;
class MDataNode;
class MRoot;

// Visits track events: folders are passed through to the tracks inside, locked tracks are left
// alone, and every other track (that the filter accepts) gets a context of its own and its edit
// methods run the action into the preparer. The walk stops at the first track whose answer
// equals checkOnly: without check only a refusing track, with it a track that would change.
// The preparer and the filter (not owned) must outlive the action. GUI thread.
class MTrackAction : public MTraversalTask
{
public:
    MTrackAction(MCommandPreparer& preparer, double start, double length, bool checkOnly, bool mode);

    // Null accepts every track.
    void setFilter(const MEventFilter* filter) { filter_ = filter; }
    // The answer of the last track run; false when none ran.
    bool getResult() const { return result_; }

    // A walk without contexts stops at the first track.
    int32_t visit(MEvent* event, const MContext* ctx) override;
    virtual bool run(const MContext& trackContext) = 0;

    // Walks the tracks of the root with contexts and answers the result.
    bool runOver(MRoot* root);
    // Walks the tracks of the node under the context of its container.
    bool runOver(MDataNode* node, const MContext& context);

protected:
    MCommandPreparer& preparer_;
    double start_;
    double length_;
    bool checkOnly_;
    // The operation's extra flag: local length, position lock only or selected only.
    bool mode_;

private:
    bool result_ = false;
    const MEventFilter* filter_ = nullptr;
};

// Inserts the range's length of time at its start; the mode measures it locally per track.
class MInsertTimeAction : public MTrackAction
{
public:
    using MTrackAction::MTrackAction;
    // The inserted length in bars where the map in force does not measure it: bars of another
    // signature than the one they go into. Unset, each track measures the range by the map.
    void setBars(double bars) { bars_ = bars; }
    bool run(const MContext& trackContext) override;

private:
    std::optional<double> bars_;
};

// Deletes the range's time and closes the gap; the mode measures it locally per track.
class MDeleteTimeAction : public MTrackAction
{
public:
    using MTrackAction::MTrackAction;
    bool run(const MContext& trackContext) override;
};

// Deletes what lies in the range; the mode spares only position-locked events.
class MDeleteRangeAction : public MTrackAction
{
public:
    using MTrackAction::MTrackAction;
    bool run(const MContext& trackContext) override;
};

// Splits at the range's borders; the mode splits selected events only.
class MSplitRangeAction : public MTrackAction
{
public:
    using MTrackAction::MTrackAction;
    bool run(const MContext& trackContext) override;
};

// Switches every track it visits into the domain: its events keep their absolute places and
// its content node counts in the domain. Always answers true for a track.
class MSwitchDomainAction : public MTrackAction
{
public:
    MSwitchDomainAction(MCommandPreparer& preparer, const TTimeDomain& domain);
    bool run(const MContext& trackContext) override;

private:
    TTimeDomain domain_;
};

// Accepts the tracks that take inserted time by its ticks, or the others, which take it by its
// seconds: a track whose content counts in ticks or bars, one without content, and the tempo and
// signature tracks (not owned), whose events lie in a node counting in seconds while they turn
// a range into ticks and bars themselves.
class MCountingInTicksFilter : public MEventFilter
{
public:
    MCountingInTicksFilter(bool inTicks, const MEvent* tempo, const MEvent* signature)
        : inTicks_(inTicks), tempo_(tempo), signature_(signature)
    {
    }
    bool accept(MEvent* event) const override;

private:
    bool inTicks_;
    const MEvent* tempo_;
    const MEvent* signature_;
};

// Accepts the tracks whose content counts in bars.
class MCountingInBarsFilter : public MEventFilter
{
public:
    bool accept(MEvent* event) const override;
};

// Accepts an event exactly when the inner filter (not owned) exists and rejects it.
class MNegateFilter : public MEventFilter
{
public:
    explicit MNegateFilter(const MEventFilter* inner) : inner_(inner) {}
    bool accept(MEvent* event) const override { return inner_ && !inner_->accept(event); }

private:
    const MEventFilter* inner_;
};

} // namespace vorn
