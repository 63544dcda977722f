// MTrackAction, the traversal task that applies one time operation to every track below a node:
// folders are descended into, locked tracks left alone.
#pragma once

#include "engine/mtraversaltask.h"

#include <cstdint>

namespace vorn {

class MCommandPreparer;
class MContext;
class MEventFilter;

// Run over a node with a context (tracks are acted on in the context made for them inside the
// visiting one). A test run stops at the first track whose act answers true (it would change);
// a real run stops at the first that answers false. GUI thread.
class MTrackAction : public MTraversalTask
{
public:
    MTrackAction(MCommandPreparer& preparer, double start, double length, bool testOnly,
                 const MEventFilter* filter = nullptr)
        : preparer_(preparer), start_(start), length_(length), testOnly_(testOnly), filter_(filter)
    {
    }

    // Non-tracks skip their node; folders are descended into; locked tracks and tracks the
    // filter rejects are passed over; every other track is acted on.
    int32_t visit(MEvent* event, const MContext* ctx) override;
    // The answer of the last track acted on; false before the first.
    bool isDone() const { return done_; }

protected:
    // The operation on one track, given the track's context.
    virtual bool act(const MContext& trackContext) = 0;

    MCommandPreparer& preparer_;
    double start_;
    double length_;
    bool testOnly_;

private:
    bool done_ = false;
    const MEventFilter* filter_;
};

} // namespace vorn
