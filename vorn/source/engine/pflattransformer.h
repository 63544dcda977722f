// PFlatTransformer, which turns overlapping playback events into a sequence without overlaps:
// for each stretch of time the event with the highest group key, the later read among equals.
#pragma once

#include "engine/pevent.h"

#include <cstdint>

namespace vorn {

// What a flat transformer reads from.
class PEventSource
{
public:
    virtual ~PEventSource() = default;
    // The next event in time order with a reference for the caller; null at the end.
    virtual PEvent* nextEvent() = 0;
};

// Lives for one pass over its source (reset makes it reusable). The source is not owned.
class PFlatTransformer
{
public:
    explicit PFlatTransformer(PEventSource* source);
    virtual ~PFlatTransformer();
    PFlatTransformer(const PFlatTransformer&) = delete;
    PFlatTransformer& operator=(const PFlatTransformer&) = delete;

    // The next event of the flat sequence with a reference for the caller; null at the end.
    virtual PEvent* next();
    // Drops what is queued and read ahead.
    virtual void reset();
    // The output event for a stretch of from, ending at end, with a reference for the caller;
    // its time, offset and data are set from from afterwards.
    virtual PEvent* createOutput(PEvent* from, double end) = 0;

private:
    enum Relation : int32_t
    {
        kOverlaps = 0x1,
        kOtherWins = 0x2,
        kEndsAfterOther = 0x4,
    };
    void fill(int32_t n);
    bool readOne();
    PEvent* takeFirst();
    void reinsert(PEvent* event);
    int32_t relation(const PEvent* current, const PEvent* other) const;
    // The output for current up to end; null when nothing is left of it.
    PEvent* emit(PEvent* current, double end);

    PEventQueue* queue_;
    PEvent* lookAhead_ = nullptr;
    PEventSource* source_;
    double lastEnd_;
    int32_t sequence_ = 0;
};

} // namespace vorn
