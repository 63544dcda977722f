// The mapping of engine ("eternal") time to project time: TProjectSlice, the pieces of project
// time an engine interval plays; IEternalTransformer, a mapping that loops or reorders; and
// TEternalToProjectTransformer, the one place that maps, by an offset or through the installed
// transformer.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/tarray.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

// How a mapping turns engine into project seconds: project = engine - offset, folded back by whole
// cycles from the left locator when it cycles and the result lies at or past the right one; when
// it skips (the left locator after the right one, not yet passed), moved on from the right
// locator to the left one once the result lies at or past the right one.
struct TCycleFolding
{
    bool cycling = false;
    double left = 0.0;
    double right = 0.0;
    double offset = 0.0;
    bool skipping = false;
};

struct TProjectSlice
{
    static constexpr int32_t kStartsAtLoopStart = 0x1;
    static constexpr int32_t kEndsAtLoopEnd = 0x2;

    TProjectSlice() = default;
    TProjectSlice(double start, double end, double offset) : start(start), end(end), offset(offset) {}

    bool startsAtLoopStart() const { return (flags & kStartsAtLoopStart) != 0; }
    bool endsAtLoopEnd() const { return (flags & kEndsAtLoopEnd) != 0; }
    // False unless the slice starts at the loop start.
    bool isBeforeStart(double x) const { return startsAtLoopStart() && x < start; }
    bool isAfterStart(double x) const { return startsAtLoopStart() && x > start; }
    // How a tick recognises a jump.
    bool differsFromStart(double x) const { return startsAtLoopStart() && x != start; }
    bool operator==(const TProjectSlice& other) const = default;

    double start = 0.0;   // project time, inclusive
    double end = 0.0;     // project time, exclusive
    double offset = 0.0;  // engine time minus project time
    double loopEnd = 0.0; // the loop end when the slice belongs to a loop
    int32_t flags = 0;
};

using TProjectSlices = TArray<TProjectSlice>;

class IEternalTransformer : public FUnknown
{
public:
    static const FUID& iid();

    // Re-reads the transport (locators, positions, switches) and the engine-minus-project offset.
    virtual void resync(bool flag) = 0;
    // Grows whenever the mapping changed.
    virtual int32_t getChangeCount() = 0;
    // Appends the slices of the engine interval.
    virtual bool getProjectSlices(double from, double to, const TTimeDomain& domain, TProjectSlices& slices) = 0;
    virtual double eternalToProject(double engineTime, const TTimeDomain& domain) = 0;
    virtual void notifyLocateTarget(TTime& target) = 0;
    virtual void notifyBoundaryPassed() = 0;
    virtual double getSegmentStart(const TTimeDomain& domain) = 0;
    virtual double getSegmentEnd(const TTimeDomain& domain) = 0;
    virtual void notifyJogPosition(TTime& position) = 0;
    virtual void mapExternalTime(TTime& time) = 0;
    virtual bool skipToNextSegment() = 0;
};

// The mappings are read from any thread under the shared lock; installing and re-synchronising
// take it exclusively, after the global transport's listener lock.
class TEternalToProjectTransformer : public CmObject
{
public:
    VORN_DECLARE_TYPE(TEternalToProjectTransformer, CmObject)

    // The one instance, made on first use and released at exit.
    static TEternalToProjectTransformer* instance();

    double eternalToProject(double engineTime, const TTimeDomain& domain);
    // False, with nothing appended, for an interval that is not a valid range.
    bool getProjectSlices(double from, double to, const TTimeDomain& domain, TProjectSlices& slices);
    // from < to by at least 1 sample in the samples domain, else 5 µs.
    static bool isValidRange(double from, double to, const TTimeDomain& domain);

    // Installs the transformer (counted), or the default one for null.
    void setTransformer(IEternalTransformer* transformer);
    void setDefaultTransformer(IEternalTransformer* transformer);
    // The installed transformer, with one reference for the caller; null when none.
    IEternalTransformer* getTransformer();
    void resync(bool flag);
    // -1 without a transformer.
    int32_t getChangeCount();
    // True, storing the new count, when the change count differs from lastSeen.
    bool hasChanged(int32_t& lastSeen);
    // Engine minus project time of the plain mapping, in seconds.
    double getOffset();
    // The folding of the plain mapping or of the installed cycle transformer, as it stands since
    // the last re-synchronisation; false, with the folding untouched, for another transformer.
    // Takes the shared lock: not from a real-time thread.
    bool getCycleFolding(TCycleFolding& folding);

    // The play-order operations of the installed transformer, held by a reference for the call
    // and called outside the lock: it may install another in its place meanwhile.
    void notifyLocateTarget(TTime& target);
    void notifyBoundaryPassed();
    double getSegmentStart(const TTimeDomain& domain);
    double getSegmentEnd(const TTimeDomain& domain);
    void notifyJogPosition(TTime& position);
    void mapExternalTime(TTime& time);
    bool skipToNextSegment();

private:
    TEternalToProjectTransformer() = default;
    ~TEternalToProjectTransformer() override;

    // getTransformer's answer, counted for the holder.
    IPtr<IEternalTransformer> heldTransformer();
    // The plain mapping is used without a transformer and while the transport jogs.
    bool usesPlainMapping() const;
    void resyncOffset();

    IEternalTransformer* current_ = nullptr;
    IEternalTransformer* default_ = nullptr;
    TTime offset_;
    FRwLock lock_{"EtTransformerLock"};
};

} // namespace vorn
