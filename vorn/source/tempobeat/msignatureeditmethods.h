// MSignatureTrackEditMethods, the signature track's part in the project's range edits and the bar
// operations, and MBarRecord, what a bar operation tells the signature track.
#pragma once

#include "engine/meditmethods.h"

#include <cstdint>

namespace vorn {

class MSignatureTrackEvent;

// The bars of a bar operation: the first bar (0-based), the bar after the last, the signature
// of the new bars and the operation (0 insert, 1 delete, 2 replace).
struct MBarRecord
{
    int64_t startBar = 0;
    int64_t endBar = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t mode = 0;
};

// The signature track's edit methods. Signature events sit at bars: inserting and deleting
// time moves them by whole bars, and a bar record lets a bar operation place the signatures of
// its bars. Seconds become ticks through the project's tempo track (120 BPM without one) and
// bars through the track. A given accessor refuses every range operation: the track walks its
// own events. One instance for the process. GUI thread.
class MSignatureTrackEditMethods : public MEditMethods
{
public:
    static MSignatureTrackEditMethods& instance();

    // Signature events only.
    bool acceptsObject(CmObject* object, const MContext* ctx) const override;
    bool handlesObject(CmObject* object) const override { return acceptsObject(object, nullptr); }
    bool insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    bool deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    bool localLength, MAccessor* iterator) const override;
    // Removes the events in the range but the one at bar 0; nothing moves.
    bool deleteRange(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                     MAccessor* iterator, bool positionLockOnly) const override;
    // The events of the bars in the range, counted from its first bar, which always carries the
    // signature in force there; null for another track.
    MTransferTrack* copyRange(const MContext& ctx, double start, double length, int32_t flags, int32_t copyMode,
                              MLinkMap* linkMap) const override;
    // Puts copied bars at the range's first bar: in insert mode the later bars move on by the
    // range's bar count; otherwise the copies replace as much music (in whole notes) as they
    // hold, a bar of the remainder making up a difference.
    bool pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* track, const MRangeTriple& range,
                    int32_t flags, int32_t copyMode, MLinkMap* linkMap) const override;
    // "Insert Bars" (an action of that name): 1 in check-only mode; else 5 without a project,
    // its signature track, or when that track is locked, and otherwise 1 once the "Process
    // Bars" dialog has run on the project's signature track (5 without its template). 0 for
    // other actions.
    int32_t interpretAction(const MContext& ctx, CmObject* action, bool checkOnly) const override;
    bool deleteOverlapsEnabled() const override { return false; }
    bool isStartFixed(bool) const override { return true; }

    // insertTime and deleteTime with the bar record of a bar operation (null: plain time).
    bool insertBars(MCommandPreparer& preparer, const MContext& ctx, double start, double end, bool checkOnly,
                    const MBarRecord* record) const;
    bool deleteBars(MCommandPreparer& preparer, const MContext& ctx, double start, double length, bool checkOnly,
                    const MBarRecord* record) const;

private:
    MSignatureTrackEditMethods() = default;
};

} // namespace vorn
