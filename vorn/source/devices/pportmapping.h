// PPortMapping, a missing port paired with the present port the user chose for it, and
// PPortIDMapping, the permanent replacement of one port identifier by another.
#pragma once

#include "base/fobject.h"
#include "devices/pportid.h"

namespace vorn {

class PAliasPort;
class PPort;

// Edited in the missing-ports dialog; lives in its controller's list. Holds a reference to the
// missing port; the target is a plain pointer (a registered port), which the dialog checks is
// still registered before it follows it. GUI thread.
class PPortMapping : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPortMapping, CmObject)

    // Target none, map always off; takes a reference to the missing port (which may be null).
    explicit PPortMapping(PAliasPort* missing);
    PPortMapping(const PPortMapping& other);

    CmObject* clone() const override { return new PPortMapping(*this); }

    PAliasPort* getMissingPort() const { return missing_; }
    PPort* getTarget() const { return target_; }
    void setTarget(PPort* target) { target_ = target; }
    bool isMapAlways() const { return mapAlways_; }
    void setMapAlways(bool state) { mapAlways_ = state; }

protected:
    ~PPortMapping() override;

private:
    PAliasPort* missing_;
    PPort* target_ = nullptr;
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
