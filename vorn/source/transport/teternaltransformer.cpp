// TEternalToProjectTransformer: engine time to project time by offset or through the installed
// transformer, and the project slices of an engine interval.
#include "transport/teternaltransformer.h"

#include "base/fuid.h"
#include "transport/tcycletransformer.h"
#include "transport/tgtransport.h"

#include <cmath>

namespace vorn {

namespace {

TEternalToProjectTransformer* gTransformer = nullptr;

// Holds the shared lock for the scope.
class ReadLock
{
public:
    explicit ReadLock(FRwLock& lock) : lock_(lock) { lock_.lockRead(); }
    ~ReadLock() { lock_.unlockRead(); }
    // A copy would release the lock a second time when it is destroyed.
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    FRwLock& lock_;
};

// The exclusive counterpart, for methods that change the installed transformer, the default or the
// offset.
class WriteLock
{
public:
    explicit WriteLock(FRwLock& lock) : lock_(lock) { lock_.lockWrite(); }
    ~WriteLock() { lock_.unlockWrite(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    FRwLock& lock_;
};

} // namespace

const FUID& IEternalTransformer::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xC1F05945, 0xA34640A5, 0xADFB0EB3, 0x71FC7E6E));
    return id;
}

// Creates the object on first use. Once shutdown has begun none is created, so callers must be
// ready for null.
TEternalToProjectTransformer* TEternalToProjectTransformer::instance()
{
    if (!gTransformer && !isShuttingDown()) {
        gTransformer = new TEternalToProjectTransformer();
        addSingleton(&gTransformer);
    }
    return gTransformer;
}

TEternalToProjectTransformer::~TEternalToProjectTransformer()
{
    // Each of the two pointers owns its own reference, so both are released even when they name
    // the same object.
    if (default_)
        default_->release();
    if (current_)
        current_->release();
}

// True when the stored offset alone maps the time: with nothing installed, or while the transport
// is in the jog state, which bypasses an installed transformer. It reads current_, so the caller
// must hold lock_.
bool TEternalToProjectTransformer::usesPlainMapping() const
{
    if (!current_)
        return true;
    TGTransport* transport = TGTransport::instance();
    return transport && transport->state == kTransportJog;
}

// With engine time 10 s and an offset of 4 s the plain mapping gives project time 6 s.
double TEternalToProjectTransformer::eternalToProject(double engineTime, const TTimeDomain& domain)
{
    ReadLock guard(lock_);
    if (usesPlainMapping())
        return engineTime - offset_.getValueIn(domain);
    return current_->eternalToProject(engineTime, domain);
}

bool TEternalToProjectTransformer::isValidRange(double from, double to, const TTimeDomain& domain)
{
    // Written as a negation so that NaN, for which each comparison is false, is rejected along
    // with empty and reversed ranges.
    if (!(from < to))
        return false;
    // The shortest accepted range is one sample in the samples domain, and 5 microseconds
    // converted to the given unit in the others.
    const double tolerance =
        domain.getKind() == kTimeSamples ? 1.0 : TTime(TTimeDomain::secondsDomain(), 0.000005).getValueIn(domain);
    return std::fabs(to - from) >= tolerance;
}

bool TEternalToProjectTransformer::getProjectSlices(double from, double to, const TTimeDomain& domain,
                                                    TProjectSlices& slices)
{
    if (!isValidRange(from, to, domain))
        return false;
    ReadLock guard(lock_);
    if (usesPlainMapping()) {
        const double offset = offset_.getValueIn(domain);
        // The plain mapping gives a single slice: engine 10 to 11 with offset 4 becomes project 6
        // to 7, and the offset goes along with it.
        return slices.add(TProjectSlice(from - offset, to - offset, offset));
    }
    return current_->getProjectSlices(from, to, domain, slices);
}

// Installs a transformer, or the default one when given null; if there is no default either, the
// plain mapping applies.
void TEternalToProjectTransformer::setTransformer(IEternalTransformer* transformer)
{
    // Held while the current one goes: it may be this transformer, held only by the mapping.
    IPtr<IEternalTransformer> kept(transformer);
    TGTransport* transport = TGTransport::instance();
    // The transport's listener lock is taken before lock_. Code that needs both must keep this
    // order, or two threads could wait for each other.
    FScopedLock listeners(transport ? &transport->listenerLock() : nullptr);
    {
        WriteLock guard(lock_);
        if (current_)
            current_->release();
        current_ = transformer ? transformer : default_;
        if (current_) {
            current_->resync(true);
            current_->addRef();
        }
        // Computed under the same write lock as the exchange, so no reader meets the new
        // transformer with the old offset.
        resyncOffset();
    }
    // Sent after lock_ is released, since a receiver may call back into methods that take it. The
    // listener lock is still held here. Passing null sends no message.
    if (transformer)
        changed(kMsgChanged);
}

void TEternalToProjectTransformer::setDefaultTransformer(IEternalTransformer* transformer)
{
    WriteLock guard(lock_);
    // The new reference is taken before the old one is released, so passing the present default
    // again does not destroy it. The installed transformer stays as it is until setTransformer()
    // next receives null.
    if (transformer)
        transformer->addRef();
    if (default_)
        default_->release();
    default_ = transformer;
}

// The reference is added under the lock, so the object cannot go between reading the pointer and
// using it. The caller has to release it, and may receive null.
IEternalTransformer* TEternalToProjectTransformer::getTransformer()
{
    ReadLock guard(lock_);
    if (current_)
        current_->addRef();
    return current_;
}

// The offset is engine time minus project time in seconds: engine 10 and project 6 give 4, which
// eternalToProject() subtracts again. The caller must hold lock_ for writing.
void TEternalToProjectTransformer::resyncOffset()
{
    // Without a transport engine time is project time: an offset a gone transport left would
    // move every plain mapping.
    TGTransport* transport = TGTransport::instance();
    offset_.setValue(transport ? transport->getEnginePosition().getSeconds() - transport->getPosition().getSeconds()
                               : 0.0);
}

void TEternalToProjectTransformer::resync(bool flag)
{
    WriteLock guard(lock_);
    // An installed transformer resyncs itself and offset_ keeps its value; the flag matters only
    // to that transformer.
    if (current_)
        current_->resync(flag);
    else
        resyncOffset();
}

int32_t TEternalToProjectTransformer::getChangeCount()
{
    ReadLock guard(lock_);
    return current_ ? current_->getChangeCount() : -1;
}

// Compares for difference, not for a larger count, so removing the transformer is noticed too:
// with 3 last seen, the count of -1 answers true once and false on the next call.
bool TEternalToProjectTransformer::hasChanged(int32_t& lastSeen)
{
    const int32_t count = getChangeCount();
    if (count == lastSeen)
        return false;
    lastSeen = count;
    return true;
}

double TEternalToProjectTransformer::getOffset()
{
    ReadLock guard(lock_);
    return offset_.getValue();
}

// Answers false, leaving the argument untouched, when another kind of transformer is in use. The
// plain mapping is reported as no cycle with the current offset.
bool TEternalToProjectTransformer::getCycleFolding(TCycleFolding& folding)
{
    ReadLock guard(lock_);
    if (usesPlainMapping()) {
        folding = TCycleFolding{false, 0.0, 0.0, offset_.getValue()};
        return true;
    }
    CmObject* object = toCmObject(current_);
    // The static_cast below is valid only for this class, so the type is checked by name first.
    if (!object || !object->isA("TCycleTransformer"))
        return false;
    folding = static_cast<TCycleTransformer*>(object)->getFolding();
    return true;
}

// Adopts the reference that getTransformer() added. The forwarding methods below call through this
// pointer without holding lock_, so the transformer may call back into this object, and it stays
// alive until the call returns even if it is replaced meanwhile.
IPtr<IEternalTransformer> TEternalToProjectTransformer::heldTransformer()
{
    return IPtr<IEternalTransformer>::adopt(getTransformer());
}

void TEternalToProjectTransformer::notifyLocateTarget(TTime& target)
{
    if (IPtr<IEternalTransformer> installed = heldTransformer())
        installed->notifyLocateTarget(target);
}

void TEternalToProjectTransformer::notifyBoundaryPassed()
{
    if (IPtr<IEternalTransformer> installed = heldTransformer())
        installed->notifyBoundaryPassed();
}

double TEternalToProjectTransformer::getSegmentStart(const TTimeDomain& domain)
{
    IPtr<IEternalTransformer> installed = heldTransformer();
    return installed ? installed->getSegmentStart(domain) : 0.0;
}

double TEternalToProjectTransformer::getSegmentEnd(const TTimeDomain& domain)
{
    IPtr<IEternalTransformer> installed = heldTransformer();
    // With no transformer the end is -1 and the start 0, so the end lies before the start and the
    // pair describes no segment.
    return installed ? installed->getSegmentEnd(domain) : -1.0;
}

void TEternalToProjectTransformer::notifyJogPosition(TTime& position)
{
    if (IPtr<IEternalTransformer> installed = heldTransformer())
        installed->notifyJogPosition(position);
}

void TEternalToProjectTransformer::mapExternalTime(TTime& time)
{
    if (IPtr<IEternalTransformer> installed = heldTransformer())
        installed->mapExternalTime(time);
}

bool TEternalToProjectTransformer::skipToNextSegment()
{
    IPtr<IEternalTransformer> installed = heldTransformer();
    return installed ? installed->skipToNextSegment() : false;
}

} // namespace vorn
