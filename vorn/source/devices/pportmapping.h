// PPortMapping, a missing port paired with the present port the user chose for it, and
// PPortIDMapping, the permanent replacement of one port identifier by another.
#pragma once

#include "base/fobject.h"
#include "devices/pportid.h"

#include <cstdint>

namespace vorn {

class PAliasPort;
class PPort;

// Edited in the missing-ports dialog; lives in its controller's list. Holds a reference to the
// missing port; the target is kept by its number and looked up in the port registry, so that a
// port that went is never followed, nor mistaken for a later port at the same address. GUI
// thread.
class PPortMapping : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPortMapping, CmObject)

    // Target none, map always off; takes a reference to the missing port (which may be null).
    explicit PPortMapping(PAliasPort* missing);
    PPortMapping(const PPortMapping& other);

    CmObject* clone() const override { return new PPortMapping(*this); }

    PAliasPort* getMissingPort() const { return missing_; }
    // The registered port of the chosen number; null when none is chosen or it went.
    PPort* getTarget() const;
    // Null, or a port that is not registered, chooses none.
    void setTarget(PPort* target);
    // A port was chosen and is no longer registered.
    bool isTargetGone() const { return targetNumber_ != 0 && !getTarget(); }
    bool isMapAlways() const { return mapAlways_; }
    void setMapAlways(bool state) { mapAlways_ = state; }

protected:
    ~PPortMapping() override;

private:
    PAliasPort* missing_;
    // The chosen port's number; 0 (no port's number) for none.
    int32_t targetNumber_ = 0;
    bool mapAlways_ = false;
};

// A source identifier replaced by a destination identifier, kept by the port registry in its
// settings file. Stored as "SourceID" and "DestID" (16-bit texts).
class PPortIDMapping : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPortIDMapping, CmObject)

    PPortIDMapping() = default;
    PPortIDMapping(const PPortID& source, const PPortID& destination) : source(source), destination(destination) {}
    PPortIDMapping(const PPortIDMapping& other) : CmObject(), source(other.source), destination(other.destination) {}

    CmObject* clone() const override { return new PPortIDMapping(*this); }
    bool store(FAttributes& attributes) const override;
    // False without "SourceID"; otherwise whether "DestID" was read (a text).
    bool restore(const FAttributes& attributes) override;

    PPortID source;
    PPortID destination;

protected:
    ~PPortIDMapping() override = default;
};

} // namespace vorn
