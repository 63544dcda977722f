// VSTBusCollection: adding, removing and ordering busses, and finding and counting them by kind
// mask, id and name.
#include "vstmixer/vstbuscollection.h"

#include "devices/pdevicenode.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "collect/utranslatedstring.h"
#include "gui/shell/ualertbox.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <cstring>

namespace vorn {

namespace {

// The returned FUnknown pointer is the one reached through the FObject base. The metaClass
// definition below registers this function as the way to create a collection.
FUnknown* createBusCollection()
{
    return static_cast<FObject*>(new VSTBusCollection());
}

// Any full redraw of the mixer window shows the new list of busses.
void redrawMixerWindow()
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    CmTypeFilter mixers("Mixer");
    if (UWindow* window = desktop->findWindow(mixers))
        window->invalidate();
}

uint32_t idOf(const VstOpBus* bus)
{
    return static_cast<uint32_t>(bus->getBusUid());
}

} // namespace

MetaClass VSTBusCollection::metaClass("VSTBusCollection", &createBusCollection, nullptr, &CmObject::metaClass);

uint32_t busKindMask(int32_t kind)
{
    // Masking with 31 keeps the shift below 32, since shifting a 32-bit value by 32 or more is
    // undefined. Kind 3 gives 8; kind 33 wraps round and gives 2, the same bit as kind 1.
    return 1u << (static_cast<uint32_t>(kind) & 31u);
}

VSTBusCollection::VSTBusCollection()
{
    // This list holds a reference to each bus, so the collection keeps its busses alive. The
    // driver lists are second views of some of the same busses.
    busses_.setOwnership(CmContainer::kAddsReference);
}

VSTBusCollection::~VSTBusCollection()
{
    clear();
}

CmObject* VSTBusCollection::clone() const
{
    // The copy shares the bus objects and does not duplicate them. The three lists are filled
    // directly, not through addBus, so no window is redrawn for each bus and the driver lists keep
    // an order that moveBus may have changed.
    auto* copy = new VSTBusCollection();
    for (int32_t i = 0; i < busses_.count(); ++i)
        copy->busses_.add(busses_.at(i));
    for (int32_t i = 0; i < driverInputBusses_.count(); ++i)
        copy->driverInputBusses_.add(driverInputBusses_.at(i));
    for (int32_t i = 0; i < driverOutputBusses_.count(); ++i)
        copy->driverOutputBusses_.add(driverOutputBusses_.at(i));
    return copy;
}

void VSTBusCollection::addBus(VstOpBus* bus)
{
    // A second entry would hold a second reference that one removal leaves behind.
    if (!bus || busses_.indexOfObject(bus) >= 0)
        return;
    busses_.add(bus);
    // A device input or output bus is entered twice: in busses_ and in the list for its direction.
    // Other kinds are in busses_ alone.
    if (CmArray* driverList = driverListOf(bus->getBusType()))
        driverList->add(bus);
    redrawMixerWindow();
}

void VSTBusCollection::removeBus(VstOpBus* bus)
{
    if (!bus)
        return;
    // The driver list goes first because getBusType must be read while busses_ still holds its
    // reference. Dropping that reference may end the life of the bus.
    if (CmArray* driverList = driverListOf(bus->getBusType()))
        driverList->remove(bus);
    busses_.remove(bus);
    redrawMixerWindow();
}

// Reorders device inputs or device outputs only; busses_ keeps its order. The result is false for
// a null bus, another kind or a bus that is not listed, and true when the bus is already at the
// index.
bool VSTBusCollection::moveBus(VstOpBus* bus, int32_t index)
{
    CmArray* driverList = bus ? driverListOf(bus->getBusType()) : nullptr;
    if (!driverList)
        return false;
    const int32_t at = driverList->indexOfObject(bus);
    if (at < 0)
        return false;
    if (at != index) {
        // The index is the place after removal: with A, B, C, moving A to 2 first leaves B, C and
        // then gives B, C, A. If the insert is refused, the bus goes to the end so that it is not
        // lost from the list.
        driverList->removeAt(at);
        if (!driverList->insertAt(index, bus))
            driverList->add(bus);
    }
    return true;
}

void VSTBusCollection::clear()
{
    // The driver lists are emptied while busses_ still holds its references, so they do not
    // outlast the busses they point to.
    driverInputBusses_.removeAll();
    driverOutputBusses_.removeAll();
    busses_.removeAll();
}

// Checks each bus and then its direct children before going on to the next bus, so with repeated
// ids the first in that order wins. Deeper levels are not searched.
VstOpBus* VSTBusCollection::findBus(uint32_t id) const
{
    for (int32_t i = 0; VstOpBus* bus = busAt(i); ++i) {
        if (idOf(bus) == id)
            return bus;
        for (int32_t c = 0; c < bus->countChildBusses(); ++c) {
            VstOpBus* child = bus->getChildBus(c);
            if (child && idOf(child) == id)
                return child;
        }
    }
    return nullptr;
}

void VSTBusCollection::removeBusById(uint32_t id)
{
    if (VstOpBus* bus = findBus(id))
        removeBus(bus);
}

// If the id is not found, name keeps what the caller put in it.
void VSTBusCollection::getBusName(uint32_t id, String& name) const
{
    if (const VstOpBus* bus = findBus(id))
        name = bus->getName();
}

// For a device bus this is its place in the driver list, or -1 if absent. For other kinds it is
// the number of busses of the same kind before it: in the order A, B, A, B by kind, the last one
// gets 1.
int32_t VSTBusCollection::indexInKind(const VstOpBus* bus) const
{
    if (!bus)
        return -1;
    if (const CmArray* driverList = driverListOf(bus->getBusType()))
        return driverList->indexOfObject(bus);
    int32_t before = 0;
    for (int32_t i = 0; const VstOpBus* other = busAt(i); ++i) {
        if (other == bus)
            break;
        if (other->getBusType() == bus->getBusType())
            ++before;
    }
    return before;
}

int32_t VSTBusCollection::countBusses(uint32_t mask) const
{
    // Only a mask of exactly one driver kind takes this short way. A mask that combines kinds is
    // counted over busses_: mask 10 counts kinds 1 and 3.
    if (const CmArray* driverList = driverListOfMask(mask))
        return driverList->count();
    int32_t count = 0;
    for (int32_t i = 0; const VstOpBus* bus = busAt(i); ++i)
        if (busKindMask(bus->getBusType()) & mask)
            ++count;
    return count;
}

uint32_t VSTBusCollection::getBusId(uint32_t mask, int32_t n) const
{
    if (n < 0)
        return 0;
    for (int32_t i = 0; const VstOpBus* bus = busAt(i); ++i)
        if ((busKindMask(bus->getBusType()) & mask) && n-- == 0)
            return idOf(bus);
    return 0;
}

VstOpBus* VSTBusCollection::getBus(uint32_t mask, int32_t n) const
{
    if (const CmArray* driverList = driverListOfMask(mask)) {
        CmObject* item = driverList->at(n);
        return item && item->isTypeOf("VstOpBus") ? static_cast<VstOpBus*>(item) : nullptr;
    }
    // The n-th bus itself rather than the bus found by its id: the first bus of the process has
    // the id 0, which getBusId also answers for "none", and ids of restored busses can repeat.
    if (n < 0)
        return nullptr;
    for (int32_t i = 0; VstOpBus* bus = busAt(i); ++i)
        if ((busKindMask(bus->getBusType()) & mask) && n-- == 0)
            return bus;
    return nullptr;
}

VstOpBus* VSTBusCollection::findBusByName(uint32_t mask, const char* name) const
{
    if (!name)
        return nullptr;
    // countBusses and getBus choose the same list for a given mask, so every n below the count
    // fits. If names repeat, the first in that list is returned.
    const int32_t count = countBusses(mask);
    for (int32_t n = 0; n < count; ++n) {
        VstOpBus* bus = getBus(mask, n);
        if (!bus)
            continue;
        if (deviceNameUtf8(bus->getName()) == name)
            return bus;
    }
    return nullptr;
}

CmIterator* VSTBusCollection::newDriverInputIterator() const
{
    return driverInputBusses_.newIterator();
}

CmIterator* VSTBusCollection::newDriverOutputIterator() const
{
    return driverOutputBusses_.newIterator();
}

// Null ends the loops that walk busses_. The type is checked first because static_cast does no
// check at run time.
VstOpBus* VSTBusCollection::busAt(int32_t index) const
{
    CmObject* item = busses_.at(index);
    return item && item->isTypeOf("VstOpBus") ? static_cast<VstOpBus*>(item) : nullptr;
}

CmArray* VSTBusCollection::driverListOf(int32_t kind)
{
    return kind == kVstBusDeviceInput ? &driverInputBusses_ : kind == kVstBusDeviceOutput ? &driverOutputBusses_ : nullptr;
}

const CmArray* VSTBusCollection::driverListOf(int32_t kind) const
{
    // Sharing the other overload keeps the choice of list in one place. It only takes an address,
    // so nothing is changed through the cast.
    return const_cast<VSTBusCollection*>(this)->driverListOf(kind);
}

const CmArray* VSTBusCollection::driverListOfMask(uint32_t mask) const
{
    // Compares the whole mask, not single bits: a mask with both driver kinds gives null, and the
    // callers then walk busses_.
    return mask == kDriverInputBusMask ? &driverInputBusses_ : mask == kDriverOutputBusMask ? &driverOutputBusses_ : nullptr;
}

namespace {

// Both questions are used as formats with one argument, the bus name, so a translation must keep
// exactly one %s.
const UTranslatedString kUsedQuestion("Bus '%s' is used in your project! Delete anyway?");
const UTranslatedString kSettingsQuestion("Bus '%s' has settings you might want to keep! Delete anyway?");
const UTranslatedString kYes("Yes");
const UTranslatedString kNo("No");

// The recorder unit feeds a mixer channel, or an audio channel records from its bus or one of
// that bus's children (an audio channel's input side is its record input, which the unit does
// not schedule).
bool isUsedRecorder(VstProcessNode* node)
{
    if (!node || !node->isTypeOf("VstProcessRecorder"))
        return false;
    auto* recorder = static_cast<VstProcessRecorder*>(node);
    if (recorder->countTargets() > 0)
        return true;
    VstOperator* op = recorder->getOperator();
    const VstOpBus* bus = op && op->isTypeOf("VstOpBus") ? static_cast<const VstOpBus*>(op) : nullptr;
    const VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    for (int32_t i = 0; bus && mixer && i < mixer->countChannelsOfKind(kChannelAudio); ++i) {
        const auto* audio = static_cast<const VSTAudioChannel*>(mixer->getChannelOfKind(kChannelAudio, i));
        const VstOpBus* input = audio ? audio->getRecordInput() : nullptr;
        if (input && (input == bus || input->getParent() == bus))
            return true;
    }
    return false;
}

} // namespace

// Returns a set of flags. It is 0 for a null bus, a bus without an owner unit, or one where none
// of the checks applies.
int32_t getBusUsage(const VstOpBus* bus)
{
    VstProcessUnit* unit = bus ? bus->getOwnerUnit() : nullptr;
    if (!unit)
        return 0;
    int32_t usage = 0;
    bool usedRecorder = isUsedRecorder(unit);
    // Looks at the unit itself and then its direct children, stopping at the first recorder in
    // use.
    for (int32_t i = 0; !usedRecorder && i < unit->countChildren(); ++i)
        usedRecorder = isUsedRecorder(unit->getChild(i));
    if (usedRecorder)
        usage |= kBusUsedAsInput;
    // The device outputs are fed by their own patch unit: only what reaches that counts.
    VstProcessUnit* fed = unit;
    if (unit->isTypeOf("VstProcessVelkorOutputs"))
        fed = unit->getSource(0);
    if (fed && fed->countSources() > 0)
        usage |= kBusFed;
    if (unit->isTypeOf("VstProcessChannel")) {
        const VSTChannel* channel = static_cast<VstProcessChannel*>(unit)->getMixerChannel();
        if (channel && !channel->isInDefaultState())
            usage |= kBusChannelChanged;
    }
    return usage;
}

// An empty result means that no question is needed. Null busses leave at the usage check, before
// bus is dereferenced.
String getBusRemovalQuestion(const VstOpBus* bus, bool force)
{
    String question;
    const int32_t usage = getBusUsage(bus);
    if (usage == 0 || force)
        return question;
    const VstProcessNode* owner = bus->getParent();
    const bool owned = owner && !bus->isTypeOf("VstOpVelkorBus");
    const bool used = (usage & (kBusUsedAsInput | kBusFed)) != 0;
    // Changed channel settings alone do not raise a question for an owned bus. If the bus is also
    // used, the question about use is the one asked.
    if (!used && owned)
        return question;
    String name(bus->getName());
    // An owned bus is shown with its owner, for example "Out 2 - Synth".
    if (owned)
        name.printf16(u"%s - %s", bus->getName().text16(), owner->getName().text16());
    question.printf16(used ? kUsedQuestion.text() : kSettingsQuestion.text(), name.text16());
    return question;
}

bool confirmBusRemoval(const VstOpBus* bus, bool force)
{
    const String question = getBusRemovalQuestion(bus, force);
    if (question.isEmpty())
        return true;
    // Only the answer 1 is taken as consent; any other result keeps the bus.
    return showAlert(question.text16(), kAlertWarning, kYes.text(), kNo.text()) == 1;
}

} // namespace vorn
