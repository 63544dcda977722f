// PPortMapping and PPortIDMapping: the references they hold and the stored form of a replacement.
#include "devices/pportmapping.h"

#include "devices/paliasport.h"
#include "devices/pport.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fattributes.h"

namespace vorn {

namespace {

FUnknown* createIDMapping()
{
    return new PPortIDMapping();
}

} // namespace

// No creation function is given here, as PPortMapping has no default constructor; PPortIDMapping
// has one and passes createIDMapping.
MetaClass PPortMapping::metaClass("PPortMapping", nullptr, nullptr, &CmObject::metaClass);
MetaClass PPortIDMapping::metaClass("PPortIDMapping", &createIDMapping, nullptr, &CmObject::metaClass);

PPortMapping::PPortMapping(PAliasPort* missing) : missing_(missing)
{
    if (missing_)
        missing_->addRef();
}

PPortMapping::PPortMapping(const PPortMapping& other)
    : CmObject(), missing_(other.missing_), targetNumber_(other.targetNumber_), mapAlways_(other.mapAlways_)
{
    // The copy needs a reference of its own, since both destructors release the same missing port.
    if (missing_)
        missing_->addRef();
}

PPortMapping::~PPortMapping()
{
    if (missing_)
        missing_->release();
}

PPort* PPortMapping::getTarget() const
{
    // Searched anew at each call, so the result can become null between two calls; number 0 always
    // gives null.
    return PPortRegistry::instance().getPortByNumber(targetNumber_);
}

void PPortMapping::setTarget(PPort* target)
{
    // An unregistered port's number could not be looked up, and isTargetGone would report the
    // choice as gone at once; 0 makes it count as no choice instead.
    targetNumber_ = target && target->hasFlag(PPort::kRegistered) ? target->getNumber() : 0;
}

bool PPortIDMapping::store(FAttributes& attributes) const
{
    attributes.setString16("SourceID", String(source.text().c_str()).text16(), true);
    attributes.setString16("DestID", String(destination.text().c_str()).text16(), true);
    return true;
}

bool PPortIDMapping::restore(const FAttributes& attributes)
{
    String text;
    if (!attributes.getString("SourceID", text))
        return false;
    source = PPortID(text.text8());
    // By now source has already been replaced, so a failure here leaves the object half changed.
    // PPortRegistry::loadSetup discards a mapping whose restore fails.
    if (!attributes.getString("DestID", text))
        return false;
    destination = PPortID(text.text8());
    return true;
}

} // namespace vorn
