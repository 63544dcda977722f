// TCycleTransformer, the mapping of engine to project time through which the transport loops
// between the locators (cycle) or jumps once over the range between them (skip).
#pragma once

#include "base/fobject.h"
#include "transport/teternaltransformer.h"
#include "transport/ttime.h"

#include <atomic>

namespace vorn {

// Takes no lock of its own: it is read under the mapping's read lock and re-synchronised under
// its write lock. The mode is also read without that lock (installedCycleMode), so it is atomic.
class TCycleTransformer : public CmObject, public IEternalTransformer
{
public:
    VORN_DECLARE_TYPE(TCycleTransformer, CmObject)

    enum Mode : int32_t
    {
        kPlain = 0,
        kCycle = 1,
        kSkip = 2
    };

    TCycleTransformer() = default;
    TCycleTransformer(const TCycleTransformer& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TCycleTransformer(*this); }

    // Reads the mode, the locators, the position and the offset from the global transport;
    // nothing without one. With preloadCheck while the transport jogs, it cycles only when the
    // process-wide recorder's preload from the position fits before the right locator; that
    // preload is read unguarded, so the check is for the thread that sets it (the GUI thread's
    // installing of a transformer).
    void resync(bool preloadCheck) override;
    // Grows with the mode, with the locators while cycling, and with a moved offset.
    int32_t getChangeCount() override { return changeCount_; }
    // Always true: the caller tests the range.
    bool getProjectSlices(double from, double to, const TTimeDomain& domain, TProjectSlices& slices) override;
    double eternalToProject(double engineTime, const TTimeDomain& domain) override;
    void notifyLocateTarget(TTime&) override {}
    void notifyBoundaryPassed() override {}
    double getSegmentStart(const TTimeDomain&) override { return 0.0; }
    double getSegmentEnd(const TTimeDomain&) override { return -1.0; }
    void notifyJogPosition(TTime&) override {}
    void mapExternalTime(TTime&) override {}
    bool skipToNextSegment() override { return false; }

    int32_t getMode() const { return mode_; }
    // In seconds; under the mapping's lock.
    TCycleFolding getFolding() const;

protected:
    ~TCycleTransformer() override = default;

private:
    std::atomic<int32_t> mode_{kPlain};
    TTime left_;
    TTime right_;
    TTime position_;
    TTime offset_;
    int32_t changeCount_ = 0;
};

// The installed transformer's cycle mode; plain when it is not the cycle transformer.
int32_t installedCycleMode();

} // namespace vorn
