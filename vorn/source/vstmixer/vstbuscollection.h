// VSTBusCollection, the mixer's list of every engine bus that channels are routed to or from,
// with the user-ordered lists of the audio-driver component's input and output busses.
#pragma once

#include "base/fstring.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class String;
class VstOpBus;

// The mask bit of a bus kind: 1 << (kind modulo 32).
uint32_t busKindMask(int32_t kind);

// How a bus is used, as getBusUsage answers it.
enum BusUsage : int32_t
{
    // A recorder of the bus's unit is the input of a mixer channel.
    kBusUsedAsInput = 1,
    // Something feeds the bus's unit (for the device outputs: something is routed to the bus).
    kBusFed = 2,
    // The bus's unit is a channel whose settings were changed.
    kBusChannelChanged = 4,
};
// The usage flags of the bus; 0 for a bus without a processing unit or null. GUI thread.
int32_t getBusUsage(const VstOpBus* bus);
// The question to ask before the bus is deleted: empty when it may go without asking (unused,
// forced, or an owned bus whose only loss would be settings). Translated. GUI thread.
String getBusRemovalQuestion(const VstOpBus* bus, bool force);
// Whether the bus may be deleted: true at once when there is no question, else the user's "Yes"
// in a modal alert with "Yes" and "No". GUI thread.
bool confirmBusRemoval(const VstOpBus* bus, bool force);

// Masks of the driver busses (kinds 10 and 11): countBusses, getBus and findBusByName address
// the driver lists in the user's order with them.
constexpr uint32_t kDriverInputBusMask = 0x400;
constexpr uint32_t kDriverOutputBusMask = 0x800;

// Holds a reference to every bus, in the order of addition; the driver lists hold none. Bus ids
// are the busses' UIDs. GUI thread only; the engine never reads it.
class VSTBusCollection : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VSTBusCollection, CmObject)

    VSTBusCollection();
    VSTBusCollection(const VSTBusCollection&) = delete;
    VSTBusCollection& operator=(const VSTBusCollection&) = delete;

    // A new collection with the same busses in the same orders.
    CmObject* clone() const override;

    // Appends the bus (driver busses also to their driver list) and redraws an open mixer
    // window. Null, and a bus the collection already holds, are ignored.
    void addBus(VstOpBus* bus);
    // Takes the bus out of every list, releasing the collection's reference; null is ignored.
    void removeBus(VstOpBus* bus);
    // Moves a driver bus to the index of its driver list (appended when the index is outside);
    // false, changing nothing, for any other bus.
    bool moveBus(VstOpBus* bus, int32_t index);
    void clear();
    // The bus with the id, or the first child bus with it, in the order of addition; null when
    // none. No reference is added.
    VstOpBus* findBus(uint32_t id) const;
    void removeBusById(uint32_t id);
    // Leaves the name unchanged when no bus has the id.
    void getBusName(uint32_t id, String& name) const;
    // Driver busses: the index in their driver list, -1 when absent; other busses: how many of
    // the same kind come before it.
    int32_t indexInKind(const VstOpBus* bus) const;
    // The number of busses whose kind bit is in the mask; the driver masks count the driver lists.
    int32_t countBusses(uint32_t mask) const;
    // The id of the n-th bus (from 0) whose kind bit is in the mask, in the order of addition
    // also for the driver masks; 0 when there is none.
    uint32_t getBusId(uint32_t mask, int32_t n) const;
    // The n-th bus of the mask: of the driver list for the driver masks, else of the order of
    // addition (also a bus with the id 0); null when there is none.
    VstOpBus* getBus(uint32_t mask, int32_t n) const;
    // The first bus of the mask (in getBus order) whose 8-bit name is exactly the text.
    VstOpBus* findBusByName(uint32_t mask, const char* name) const;
    // Iterators over the driver lists, deleted by the caller.
    CmIterator* newDriverInputIterator() const;
    CmIterator* newDriverOutputIterator() const;

protected:
    ~VSTBusCollection() override;

private:
    // The bus at the index; null past the end or for an item that is no bus, where walks stop.
    VstOpBus* busAt(int32_t index) const;
    CmArray* driverListOf(int32_t kind);
    const CmArray* driverListOf(int32_t kind) const;
    const CmArray* driverListOfMask(uint32_t mask) const;

    CmArray busses_{3, 3};
    CmArray driverInputBusses_{3, 3};
    CmArray driverOutputBusses_{3, 3};
};

} // namespace vorn
