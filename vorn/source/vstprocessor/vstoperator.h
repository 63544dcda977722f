// VstOperator, the base of every audio operator: speaker-arranged input and output busses with
// two-sided connections, per-slot buffer tables resolved before processing, activity flags and
// the time offset.
#pragma once

#include "vstprocessor/vstconnectionarrangement.h"
#include "vstprocessor/vstprocessnode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

class ABufferPool;
class VstOpBus;
class VstProcessRoot;
class VstProcessUnit;

// The largest latency the graph follows, in samples: 5 s at 384 kHz. A latency reported above it
// counts as the bound and sums of latencies stop at it, so that they never overflow and never ask
// for delay lines of gigabytes.
constexpr int32_t kMaxLatencySamples = 384000 * 5;

// The samples as a latency: 0 below 0, the bound above it.
constexpr int32_t boundLatency(int64_t samples)
{
    return samples < 0 ? 0 : samples > kMaxLatencySamples ? kMaxLatencySamples : static_cast<int32_t>(samples);
}

// The sum of two latencies, bounded.
constexpr int32_t addLatencies(int32_t a, int32_t b)
{
    return boundLatency(static_cast<int64_t>(a) + b);
}

// Arrangements, connections and buffer tables change only in a control thread while the owning
// unit is not processed; process, setCurrentSlot and the silence check run on the real-time
// thread that runs the owning unit. Speakers are named by their type (ASpeakerProperty); the
// undefined type names no speaker.
class VstOperator : public VstProcessNode
{
public:
    VORN_DECLARE_CMCLASS(VstOperator, VstProcessNode)

    VstOperator();

    // The node state, the root, the time offset, deep copies of both bus lists with their
    // connections, the channel counts; activity arrays and buffer tables of its own.
    CmObject* clone() const override { return new VstOperator(*this); }
    // Restores nothing: the stream is placed behind the operator's stored record, whatever it
    // holds. True when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;

    void setRoot(VstProcessNode* root) override;
    // Keeps the time offset's length in samples.
    void setSampleRate(double rate) override;
    // Releases the tables when the count changes, then allocates what is missing and selects
    // slot 0.
    void setSlotCount(int32_t count) override;
    void setCurrentSlot(int32_t slot) override;

    virtual void adoptName(CmObject* source) {}
    // Resolves the connections into the current slot's buffer tables and activity flags; output
    // channels with no other buffer get one from the pool (the scratch buffer without a pool).
    virtual bool prepareBuffers(ABufferPool* pool);
    virtual void armSilenceCheck(int32_t bus) {}
    virtual bool checkSilent(int32_t bus) { return false; }
    // The first element of each list when it is an arrangement, else an empty one.
    virtual bool setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs);
    // False: the base refuses arrangement proposals and keeps its busses.
    virtual bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) { return false; }
    // Null for a bus that does not exist.
    virtual ASpeakerArrangement* getInputArrangement(int32_t bus);
    virtual ASpeakerArrangement* getOutputArrangement(int32_t bus);
    virtual bool isInputActive(int32_t bus, int32_t speaker) { return true; }
    virtual bool isOutputActive(int32_t bus, int32_t speaker) { return true; }
    // A buffer the operator offers for that input, or null.
    virtual float* getInputBuffer(int32_t bus, int32_t speaker) { return nullptr; }
    // The current slot's output buffer of the speaker; the silence buffer when there is none,
    // and when the output is left on the scratch buffer, which other outputs write too.
    virtual float* getOutputBuffer(int32_t bus, int32_t speaker);
    virtual int32_t countSideChains() { return 0; }
    virtual VstOpBus* getSideChain(int32_t index) { return nullptr; }
    virtual int32_t getLatencySamples() { return 0; }
    virtual int32_t getTailSamples() { return 0; }
    // Stores samples / sample rate (0 without a positive rate) and passes samples on to every
    // operator child.
    virtual void setTimeOffset(int32_t samples);
    virtual bool isExternalEffect() { return false; }
    virtual bool isAlwaysProcessWanted() { return false; }
    virtual void releaseBuffers();
    virtual void allocateBuffers();
    virtual void selectFirstSlot();
    // Clears the bus, then gives it the arrangement's speakers, unconnected. Ignored for a bus
    // that does not exist.
    virtual void setInputArrangement(int32_t bus, const ASpeakerArrangement* arrangement);
    virtual void setOutputArrangement(int32_t bus, const ASpeakerArrangement* arrangement);

    // Connects both sides. False, with nothing changed, when a bus or speaker named does not
    // exist on either side or the peer is none.
    bool connectInput(VstOperator* source, int32_t sourceBus, int32_t sourceSpeaker, int32_t bus, int32_t speaker);
    bool connectOutput(VstOperator* target, int32_t targetBus, int32_t targetSpeaker, int32_t bus, int32_t speaker);
    // Clears both sides; nothing for an unconnected or unknown speaker.
    void disconnectInput(int32_t bus, int32_t speaker);
    void disconnectOutput(int32_t bus, int32_t speaker);
    void disconnectInputBus(int32_t bus);
    void disconnectOutputBus(int32_t bus);
    void clearInputBus(int32_t bus);
    void clearOutputBus(int32_t bus);
    void setInputBusCount(int32_t count);
    void setOutputBusCount(int32_t count);
    // Adds the next free speaker to the bus, keeping its connections; answers the new speaker's
    // type, or the undefined type for a bus that does not exist.
    int32_t addInputChannel(int32_t bus);
    int32_t addOutputChannel(int32_t bus);
    // Sets the current slot's buffer and activity byte of a channel; nothing for a channel the
    // tables do not hold. Control thread, while the owning unit is not processed.
    void setInputBinding(int32_t bus, int32_t channel, float* buffer, uint8_t active);
    void setOutputBinding(int32_t bus, int32_t channel, float* buffer, uint8_t active);
    // Null for an unknown bus or speaker.
    VstSpeakerConnection* getInputConnection(int32_t bus, int32_t speaker) const;
    VstSpeakerConnection* getOutputConnection(int32_t bus, int32_t speaker) const;
    // The peer's activity for the connection; false when it names no peer.
    bool askSourceOutputActive(int32_t bus, int32_t speaker);
    bool askTargetInputActive(int32_t bus, int32_t speaker);

    double getTimeOffset() const { return timeOffset_; }
    int64_t getTimeOffsetSamples() const { return static_cast<int64_t>(timeOffset_ * sampleRate_ + 0.5); }
    // The unit above the operators the operator sits in, or null.
    VstProcessUnit* getOwnerUnit() const;
    VstProcessRoot* getProcessRoot() const { return root_; }

    int32_t countInputBusses() const { return static_cast<int32_t>(in_.busses.size()); }
    int32_t countOutputBusses() const { return static_cast<int32_t>(out_.busses.size()); }
    // The channels of bus 0.
    int32_t getInputChannels() const { return first_.inChannels; }
    int32_t getOutputChannels() const { return first_.outChannels; }
    // Null for an unknown bus.
    VstConnectionArrangement* getInputBus(int32_t bus) const;
    VstConnectionArrangement* getOutputBus(int32_t bus) const;
    // The current slot's channel buffers of a bus; null when the bus has no channels or no table.
    // Bus 0's answers are kept beside the operator, so that a block reads them without walking
    // the slot tables.
    float* const* getInputs(int32_t bus) const { return bus == 0 ? first_.inputs : busChannels(in_, bus); }
    float* const* getOutputs(int32_t bus) const { return bus == 0 ? first_.outputs : busChannels(out_, bus); }
    // The activity bytes of a bus; null for an unknown bus.
    const uint8_t* getInputActivity(int32_t bus) const
    {
        return bus == 0 ? first_.inActive : busActivity(in_, bus);
    }
    const uint8_t* getOutputActivity(int32_t bus) const
    {
        return bus == 0 ? first_.outActive : busActivity(out_, bus);
    }

    // In every slot, bus 0 has channels, as many outputs as inputs, and each output is its
    // input's buffer: a block that passes its samples on leaves them as they are whichever slot
    // it takes. Control thread, after the buffers of every slot were prepared.
    bool worksInPlace() const;

    // Where the base's own fields end, counted from the operator's start: before
    // sizeof(VstOperator), which rounds up to the aligned first busses' line, and a derived
    // type's first fields lie in those padding bytes.
    size_t baseFieldsEnd() const
    {
        return static_cast<size_t>(reinterpret_cast<const char*>(&out_ + 1) - reinterpret_cast<const char*>(this));
    }

    static bool isOperator(const CmObject* object);
    static bool isProcessRoot(const CmObject* object);

protected:
    VstOperator(const VstOperator& other);
    // Disconnects every peer, then leaves the parent.
    ~VstOperator() override;

    using ChannelTable = std::vector<std::vector<float*>>;  // [bus][channel]
    using SlotTable = std::vector<ChannelTable>;            // [slot][bus][channel]

    enum class Side
    {
        Input,
        Output
    };
    // One side's busses, activity bytes, per-slot tables and the current slot's row.
    struct SideState
    {
        std::vector<IPtr<VstConnectionArrangement>> busses;
        std::vector<std::vector<uint8_t>> active;
        SlotTable slots;
        ChannelTable* current = nullptr;
        int32_t channels = 0;
    };
    // Bus 0's channel buffers in the current slot and its activity bytes on both sides, as
    // busChannels and busActivity answer them, and the two channel counts: what every block
    // reads, together at the front of the operator rather than spread over both sides' records.
    // Renewed by every change of the tables or the slot, and by every write of a buffer into the
    // output tables. An output bus 0 of up to kCopiedOutputs channels has its buffers copied here,
    // where outputs then points: a block reaches its first sample from this line, rather than
    // through the slot table's own allocation, a load that would wait for a line of its own.
    static constexpr size_t kCopiedOutputs = 2;
    struct FirstBusses
    {
        float* const* inputs = nullptr;
        float* const* outputs = nullptr;
        const uint8_t* inActive = nullptr;
        const uint8_t* outActive = nullptr;
        int32_t inChannels = 0;
        int32_t outChannels = 0;
        float* outputCopies[kCopiedOutputs] = {};
    };
    static float* const* busChannels(const SideState& side, int32_t bus);
    static const uint8_t* busActivity(const SideState& side, int32_t bus);
    void renewFirstBus(SideState& side);
    // renewFirstBus after a change of the side's busses or tables; tells outputTablesRenewed or
    // inputTablesRenewed.
    void renewSide(SideState& side);
    // Called after every change of the output side's busses, tables or activity arrays (not at a
    // slot change), so that a derived operator can keep its own record of them current. Control
    // thread; the base does nothing (and runs in place of an override while the base is built
    // or destroyed).
    virtual void outputTablesRenewed() {}
    // The same for the input side.
    virtual void inputTablesRenewed() {}

    SideState& sideOf(Side side) { return side == Side::Input ? in_ : out_; }
    const SideState& sideOf(Side side) const { return side == Side::Input ? in_ : out_; }
    bool connect(Side side, VstOperator* peer, int32_t peerBus, int32_t peerSpeaker, int32_t bus, int32_t speaker);
    void disconnect(Side side, int32_t bus, int32_t speaker);
    // The peer's half of a disconnect: clears the entry only while it still names the caller.
    void dropPeer(Side side, VstOperator* caller, int32_t bus, int32_t speaker);
    void clearBus(Side side, int32_t bus);
    void setBusCount(Side side, int32_t count);
    void setBusArrangement(Side side, int32_t bus, const ASpeakerArrangement* arrangement);
    // Gives input and output bus 0 the union of both proposals (input's speakers first, none
    // counting as empty) and allocates the buffers. False, with nothing changed, when keepSame is
    // set and input bus 0 already has exactly those speakers.
    bool takeUnitedArrangement(ASpeakerArrangement* input, ASpeakerArrangement* output, bool keepSame);
    int32_t addChannel(Side side, int32_t bus);
    void allocateSide(Side side, float* initial);
    void setBinding(Side side, int32_t bus, int32_t channel, float* buffer, uint8_t active);
    float* poolBuffer(ABufferPool* pool);

    // On a cache line of their own with the root after them, so that a block's reads of the
    // operator are this line and the node's first one (its vtable and block fields).
    alignas(64) FirstBusses first_;
    VstProcessRoot* root_ = nullptr;
    double timeOffset_ = 0.0;
    SideState in_;
    SideState out_;
};

} // namespace vorn
