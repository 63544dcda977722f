// VstOpVelkorBus, the device busses through which the engine exchanges audio with the driver's
// device ports (VstOpVelkorInputBus, VstOpVelkorOutputBus), and VstVelkorBusPin, the port of one
// of their speakers.
#pragma once

#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopbus.h"

#include "devices/pport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class PDevice;
class VstOpVelkorBus;
namespace Vst {
class IBusDescriptor;
}
class VstProcessUnit;

// A port of kind "audio" that the user connects to a device port of the driver front end; pin i
// of a bus serves the bus's channel i. GUI thread.
class VstVelkorBusPin : public PPort
{
public:
    VORN_DECLARE_CMCLASS(VstVelkorBusPin, PPort)

    // Named after the speaker's key ("left"); its speaker name is the speaker's full name, or
    // "Speaker %d" for a generic speaker.
    VstVelkorBusPin(VstOpVelkorBus* bus = nullptr, int32_t speakerType = 0, bool onInputBus = false);
    VstVelkorBusPin(const VstVelkorBusPin& other) = default;

    CmObject* clone() const override { return new VstVelkorBusPin(*this); }

    const char* getType() const override { return "audio"; }
    // The bus's name, " - " and the speaker name; the port's own without a bus.
    std::string getDisplayName() const override;
    // A change of the disabled bit asks the bus for a buffer update.
    void setEnabled(bool enabled) override;
    // A connection made asks the bus for a buffer update and tells the device port its role.
    bool addConnection(PPort* other) override;
    // Asks the bus for a buffer update, then removes.
    bool removeConnection(PPort* other) override;

    // The connected device port's buffer; null without connection or without its interface.
    float* getDeviceBuffer() const;
    // The connected device port's latency; 0 likewise.
    int32_t getPortLatency() const;

    int32_t getSpeakerType() const { return speakerType_; }
    const std::string& getSpeakerName() const { return speakerName_; }
    VstOpVelkorBus* getBus() const { return bus_; }
    void setBus(VstOpVelkorBus* bus) { bus_ = bus; }

protected:
    ~VstVelkorBusPin() override = default;

private:
    VstOpVelkorBus* bus_;
    int32_t speakerType_;
    std::string speakerName_;
};

// A bus whose channels are pins. Pins, connections and buffer bindings change in the GUI thread;
// a connection change rebinds the buffers through one deferred "UpdateBuffers" message however
// many changes come before it is delivered.
class VstOpVelkorBus : public VstOpBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpVelkorBus, VstOpBus)

    enum DeviceFlags : int32_t
    {
        kInputBus = 1,
        kExclusive = 2,
        kUpdatePending = 4,
        kPinsDisabled = 8,
        kUpdatePosted = 16,
    };

    // How often a busy unit is asked again for one request, and how many delivery passes apart.
    static constexpr int32_t kUpdateRetryLimit = 3;
    static constexpr int32_t kUpdateRetryDelay = 4;

    // Bit 0 is set unless the type is the device output bus type.
    explicit VstOpVelkorBus(const char* name = "", int32_t busType = kVstBusDefault);

    // The flags (no posted update) and clones of the pins, which belong to the copy.
    CmObject* clone() const override { return new VstOpVelkorBus(*this); }

    virtual bool isInputBus() const { return (deviceFlags_ & kInputBus) != 0; }
    // The channel unit the bus serves; none here.
    virtual VstProcessUnit* getChannelUnit() { return nullptr; }

    // Device busses hold no child busses of their own.
    int32_t countChildBusses() const override { return 0; }
    VstOpBus* getChildBus(int32_t index) const override { return nullptr; }
    VstOpBus* createChildBus(const char* name, ASpeakerArrangement* speakers) override { return nullptr; }
    void removeChildBus(VstOpBus* child) override {}

    // The latency of the first pin's device port.
    int32_t getLatencySamples() override;
    // The bus behaviour, then pins for the speakers; true.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // "UpdateBuffers" rebinds the buffers when an update is pending and a pin's device buffer is
    // not the one its channel was last bound to; answers 1.
    int64_t notify(FMessage* message) override;
    // The bus keys, then "Connections": per pin the identifier of its first connection, or "".
    bool store(FAttributes& attributes) const override;
    // The bus set-up, then each non-empty "Connections" entry connects its pin to the
    // registered port of that identifier; an older set-up's entry (a set of the device port
    // index, speaker index and arrangement and the device's identifier) goes through
    // connectStoredPort. Never fails.
    bool restore(const FAttributes& attributes) override;
    // The older binary record: the bus record, then per stored pin the device port index, the
    // speaker index and arrangement and the device's identifier, each connected through
    // connectStoredPort. False on a read error or an entry older than version 3.
    bool readBinary(CmStreamContext& archive) override;
    // Connects the pin of the arrangement's speaker at speakerIndex to the port devicePortIndex
    // of the studio's device of that identifier (its outputs feed an input bus, its inputs an
    // output bus); when no top-level device answers to it, as no driver does, of the driver
    // front end's current device. Without either the pin connects to the stand-in of the
    // device's port "Port %d" (devicePortIndex + 1), which hands the connection over when the
    // device is there. Nothing without an identifier, a speaker there, a pin for it, or the port
    // of a device found.
    void connectStoredPort(int32_t devicePortIndex, int32_t speakerIndex, bool hasUid, const char* deviceUid,
                           const ASpeakerArrangement* arrangement);

    // One pin per speaker when there are none (true); true when the pins already carry the
    // same speakers; false, pins kept, when they carry others or a speaker is missing.
    bool createPins(const ASpeakerArrangement* arrangement);
    // The pins follow a new arrangement of the bus (createPins keeps pins of other speakers):
    // a pin whose speaker stays keeps its connections, each new speaker gets a new pin, and the
    // pins of speakers the arrangement lacks are disconnected and dropped; pin i serves speaker
    // i again. GUI thread, while the bus is not processed.
    void refitPins(const ASpeakerArrangement& arrangement);
    // Binds the current slot's channels to the pins' device buffers; true when an input bus
    // found at least one.
    bool prepareDeviceBuffers(ABufferPool* pool);
    // The pins for the speakers of the descriptor's pins (false when createPins refuses them);
    // then pin i connects to the object bound to the descriptor's pin i when that is a port,
    // else drops its connections. False for null.
    bool applyBusDescriptor(Vst::IBusDescriptor* descriptor);
    // The descriptor's pins become the speakers of output arrangement 0, pin i bound to the port
    // pin i is connected to; a Vst::BusDescriptor also takes the bus's UID and one child
    // descriptor (UID, speakers) per child bus. False for null.
    bool fillBusDescriptor(Vst::IBusDescriptor* descriptor);
    // Connects each pin to a free device port of its speaker (another free port, then a shared
    // one, where none is); without a device every pin is disconnected.
    void autoConnect(PDevice* device);
    // Null when no pin carries the speaker.
    VstVelkorBusPin* findPinBySpeaker(int32_t speakerType) const;
    void disconnectAllPins();
    void setExclusive(bool exclusive);
    void setPinsEnabled(bool enabled);
    // Posts "UpdateBuffers" to the bus unless one is posted already; marks the update pending.
    void requestBufferUpdate();
    // The device owning the port of the first connected pin; null when none.
    PDevice* getConnectedDevice() const;
    // Null when no child bus has the name and arrangement type.
    VstOpBus* findChildBus(const char* name, int32_t arrangementType) const;

    int32_t getDeviceFlags() const { return deviceFlags_; }
    int32_t countPins() const { return static_cast<int32_t>(pins_.size()); }
    // Null out of range.
    VstVelkorBusPin* getPin(int32_t index) const;

protected:
    VstOpVelkorBus(const VstOpVelkorBus& other);
    // Disconnects the pins and cancels messages still posted to the bus.
    ~VstOpVelkorBus() override;

    // Prepares the buffers of every slot of the owning unit again, with the unit and the units
    // reading it held; true when done. When one stays busy, posts the update again a few passes
    // later, at most kUpdateRetryLimit times per request, and answers false.
    bool updateBuffers();
    // Posts "UpdateBuffers" with the delay unless one is posted already.
    void postBufferUpdate(int32_t delay);
    // True when the last preparation bound every pin's channel to the device buffer the pin's
    // connection offers now (or to none, as now): preparing again would change nothing.
    bool isBoundAsConnected() const;
    // A new pin of the bus for the speaker, with the bus's exclusive and disabled states.
    IPtr<VstVelkorBusPin> makePin(int32_t speakerType);

    int32_t deviceFlags_ = 0;
    int32_t updateRetries_ = 0;
    std::vector<IPtr<VstVelkorBusPin>> pins_;
    // Per pin, the device buffer the last preparation bound (null: none), once one has run. Not
    // copied: a clone is not prepared.
    std::vector<float*> boundDeviceBuffers_;
    bool devicesBound_ = false;
};

// Copies the device input buffers into engine buffers once per block.
class VstOpVelkorInputBus : public VstOpVelkorBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpVelkorInputBus, VstOpVelkorBus)

    explicit VstOpVelkorInputBus(const char* name = "");

    CmObject* clone() const override { return new VstOpVelkorInputBus(*this); }

    // The owning unit when it is a channel unit.
    VstProcessUnit* getChannelUnit() override;
    // The pin of that speaker exists and is connected.
    bool isOutputActive(int32_t bus, int32_t speaker) override;
    bool prepareBuffers(ABufferPool* pool) override;
    // Only while enabled: copies every active device channel; answers whether a pin had a
    // device buffer at the last preparation.
    bool process() override;

    bool hasConnectedPins() const { return hasConnectedPins_; }

protected:
    VstOpVelkorInputBus(const VstOpVelkorInputBus& other) = default;
    ~VstOpVelkorInputBus() override = default;

    bool hasConnectedPins_ = false;
};

// Adds its first source's block into the device output buffers, fades in after a start and out
// before a stop, and can mix the audio click into its first two channels. The device buffers
// are added to, never cleared: the driver front end hands them over cleared.
class VstOpVelkorOutputBus : public VstOpVelkorBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpVelkorOutputBus, VstOpVelkorBus)

    explicit VstOpVelkorOutputBus(const char* name = "", bool forwardChildBusses = true);

    // The click, fade and forwarding fields; a scratch table of its own at the next preparation.
    CmObject* clone() const override { return new VstOpVelkorOutputBus(*this); }

    // The owning unit of the first source when it is a channel unit.
    VstProcessUnit* getChannelUnit() override;
    // Without forwarding the bus's own child busses; with it, those of the channel unit's
    // source, of which there are none while the bus serves no channel unit.
    int32_t countChildBusses() const override;
    VstOpBus* getChildBus(int32_t index) const override;
    VstOpBus* createChildBus(const char* name, ASpeakerArrangement* speakers) override;
    void removeChildBus(VstOpBus* child) override;

    bool prepareBuffers(ABufferPool* pool) override;
    // True when the first source delivered the block. Real-time thread of the bus's unit. A
    // channel whose fade buffer is the scratch buffer (no pool buffer could be had), which other
    // operators and channels write too, adds nothing in a fading block.
    bool process() override;
    void fadeIn() override;
    void fadeOut() override;

    // The click switch and gains are set on the GUI thread and read by process.
    void setClickEnabled(bool enabled) { clickEnabled_.store(enabled, std::memory_order_relaxed); }
    bool isClickEnabled() const { return clickEnabled_.load(std::memory_order_relaxed); }
    void setClickGains(float left, float right)
    {
        clickGainLeft_.store(left, std::memory_order_relaxed);
        clickGainRight_.store(right, std::memory_order_relaxed);
    }
    float getClickGainLeft() const { return clickGainLeft_.load(std::memory_order_relaxed); }
    float getClickGainRight() const { return clickGainRight_.load(std::memory_order_relaxed); }
    bool isForwardingChildBusses() const { return forwardChildBusses_; }

protected:
    VstOpVelkorOutputBus(const VstOpVelkorOutputBus& other);
    ~VstOpVelkorOutputBus() override = default;

    void renderClick(bool fading, float* const* targets, int32_t channels);
    // Whether the channel's fade buffer is its own, not the shared scratch buffer; for a channel
    // below the size of the fade table.
    bool ownsFadeBuffer(int32_t channel) const;

    std::vector<float*> scratch_;
    std::atomic<float> clickGainLeft_{1.0f};
    std::atomic<float> clickGainRight_{1.0f};
    std::atomic<bool> clickEnabled_{false};
    // The bus's own place in the click's queues; a clone starts afresh.
    VstAudioClick::Reader clickReader_;
    bool forwardChildBusses_ = true;
    std::atomic<bool> fadeInPending_{false};
    std::atomic<bool> fadeOutPending_{false};
};

} // namespace vorn
