// The pitch-mark dependency handler and its start-up and shut-down procedures.
#include "audio/pitch/ppitchmarkdependencyhandler.h"

#include "audio/pitch/ppitchmarklist.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributevalue.h"

namespace vorn {

namespace {

bool enterHandler()
{
    // The medium dependents then call this handler, whose mediumChanged does the work.
    MediumDependents::instance().add(&PPitchMarkDependencyHandler::instance());
    return true;
}

bool removeHandler()
{
    MediumDependents::instance().remove(&PPitchMarkDependencyHandler::instance());
    return true;
}

// The first argument tells start from end: true runs enterHandler at start-up, false runs
// removeHandler at shut-down.
const OneTimeProcedure handlerInit(true, &enterHandler, "PPitchMarkDependencyHandler", 50);
const OneTimeProcedure handlerTerm(false, &removeHandler, "PPitchMarkDependencyHandler", 50);

} // namespace

PPitchMarkDependencyHandler& PPitchMarkDependencyHandler::instance()
{
    // Made on first use and never deleted, so the reference is still valid when removeHandler runs
    // at shut-down, whatever the order in which statics are destroyed.
    static PPitchMarkDependencyHandler* handler = new PPitchMarkDependencyHandler;
    return *handler;
}

tresult PPitchMarkDependencyHandler::queryInterface(const uint8_t* iid, void** obj)
{
    // No addRef here, as counting does nothing for this instance.
    if (obj && IMediumDependent::iid().equals(iid)) {
        *obj = static_cast<IMediumDependent*>(this);
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

void PPitchMarkDependencyHandler::mediumChanged(PMediaDescriptor* descriptor)
{
    // A medium changed in some other way keeps its marks, since they depend on the audio alone.
    if (!descriptor || !(descriptor->getChangeFlags() & kAudioChanged))
        return;
    FAttributeList& list = descriptor->attributes();
    const FStringIDAttribute* entry = list.find(PPitchMarkList::kDataType);
    // An entry of that name without an object is left in place.
    if (entry && entry->getObject())
        list.remove(PPitchMarkList::kDataType);
}

} // namespace vorn
