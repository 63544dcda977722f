// The device busses of an external effect: VstOpDispatcherBus (a send to the audio interface),
// VstOpReceiverBus (a return from it) and VstExternalBusSet, the sends and returns of one
// external effect operator with their naming, wiring, storage, latency and port checks.
#pragma once

#include "vstprocessor/vstopvelkorbus.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;

// A device output bus with exclusive pins that copies its input into the device buffers at
// unity gain, with no fades and no click. Processing on the owner's real-time thread.
class VstOpDispatcherBus : public VstOpVelkorOutputBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpDispatcherBus, VstOpVelkorOutputBus)

    // Makes the pins of the arrangement when one is given.
    explicit VstOpDispatcherBus(const char* name = "", ASpeakerArrangement* arrangement = nullptr);

    CmObject* clone() const override { return new VstOpDispatcherBus(*this); }

    // The connections' buffers as inputs, then the device buffers as outputs; true.
    bool prepareBuffers(ABufferPool* pool) override;
    // Copies each channel active on both sides; true.
    bool process() override;

protected:
    VstOpDispatcherBus(const VstOpDispatcherBus& other) = default;
    ~VstOpDispatcherBus() override = default;
};

// A device input bus with exclusive pins whose outputs are the device buffers themselves: the
// consumer reads the interface's return without a copy.
class VstOpReceiverBus : public VstOpVelkorInputBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpReceiverBus, VstOpVelkorInputBus)

    // Makes the pins of the arrangement when one is given.
    explicit VstOpReceiverBus(const char* name = "", ASpeakerArrangement* arrangement = nullptr);

    CmObject* clone() const override { return new VstOpReceiverBus(*this); }

    // Binds inputs and outputs to the device buffers (the silence buffer for an unconnected
    // pin); takes nothing from the pool. True.
    bool prepareBuffers(ABufferPool* pool) override;
    // Moves no samples; whether a pin had a device buffer at the last preparation.
    bool process() override;

protected:
    VstOpReceiverBus(const VstOpReceiverBus& other) = default;
    ~VstOpReceiverBus() override = default;
};

// The sends and returns of one external effect. Both lists hold a reference to each bus; each
// bus is also a child node of the owner while there is one. Creation, wiring, storage and port
// changes in a control thread while the owner's unit is not processed; prepare and process
// from the owner.
class VstExternalBusSet
{
public:
    explicit VstExternalBusSet(VstOperator* owner = nullptr) : owner_(owner) {}
    // The same busses (a reference of its own to each) and first indexes, with a new owner
    // that does not take them as children.
    VstExternalBusSet(const VstExternalBusSet& other, VstOperator* owner);
    VstExternalBusSet(const VstExternalBusSet&) = delete;
    VstExternalBusSet& operator=(const VstExternalBusSet&) = delete;
    // Releases both lists.
    ~VstExternalBusSet();

    VstOperator* getOwner() const { return owner_; }

    // Named "Return Bus %d" / "Send Bus %d" with the count of that kind plus 1, inserted at the
    // index (clamped to the list), a child of the owner, pins enabled as asked. The bus made.
    VstOpReceiverBus* createReceiverBus(int32_t index, ASpeakerArrangement* arrangement, bool enabled);
    VstOpDispatcherBus* createDispatcherBus(int32_t index, ASpeakerArrangement* arrangement, bool enabled);
    // Takes the bus out of its list and releases it (which detaches it from the owner); false
    // when the list does not hold it.
    bool removeBus(VstOpVelkorBus* bus);
    void removeAllReceivers();
    void removeAllDispatchers();

    // Owner's bus counts: inputs = R + max(D, 1), outputs = D + max(R, 1); the first indexes
    // are kept. Nothing when an out argument is null.
    void countExternalBusses(int32_t* inputs, int32_t* outputs, int32_t* firstReturnInput, int32_t* firstSendOutput);
    // Wires each return's output to the owner's input bus firstReturnInput + i and each send's
    // input to the owner's output bus firstSendOutput + i; nothing before the busses are counted.
    void connectExternalBusses();

    bool prepareReceivers(ABufferPool* pool);
    bool prepareDispatchers(ABufferPool* pool);
    // Real-time thread of the owner.
    void processReceivers();
    void processDispatchers();
    void setPinsEnabled(bool enabled);
    void disconnectAllPins();

    // The largest send latency plus the largest return latency.
    int32_t getExternalLatency() const;
    bool anyPinConnected() const;
    // False when the device port of any pin has more than one connection.
    bool portsExclusive() const;
    // Reconnects each pin whose device port is shared, which leaves the port to the pin alone.
    void reclaimSharedPorts();

    // Sends into "Dispatcher Busses", then returns into "Receiver Busses"; true when every bus
    // stored itself.
    bool storeExternalBusses(FAttributes& attributes) const;
    // Replaces both lists by the stored ones; an older set-up with the single keys "Dispatcher
    // Bus" and "Receiver Bus" gives one send and one return. A bus that cannot restore itself is
    // removed and ends its list; the answer is then false.
    bool restoreExternalBusses(FAttributes& attributes, bool enabled);

    int32_t countReceivers() const { return static_cast<int32_t>(receivers_.size()); }
    int32_t countDispatchers() const { return static_cast<int32_t>(dispatchers_.size()); }
    // Null out of range.
    VstOpReceiverBus* getReceiver(int32_t index) const;
    VstOpDispatcherBus* getDispatcher(int32_t index) const;
    int32_t getFirstReturnInput() const { return firstReturnInput_; }
    int32_t getFirstSendOutput() const { return firstSendOutput_; }

private:
    template <class Call>
    void forEachBus(Call call) const;
    void adopt(VstOpVelkorBus* bus);

    VstOperator* owner_;
    std::vector<IPtr<VstOpReceiverBus>> receivers_;
    std::vector<IPtr<VstOpDispatcherBus>> dispatchers_;
    int32_t firstReturnInput_ = -1;
    int32_t firstSendOutput_ = -1;
};

} // namespace vorn
