// VstCtrlInternalEffect, the host-side controller of a plug-in instance as the audio engine sees
// it: it makes the plug-in's effect operator, carries user parameter changes to the processing
// calls, takes the plug-in's output changes back and asks for parameter flushes.
#pragma once

#include "vstaudioplug/vstparameterchanges.h"

#include "base/fobject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class FMemoryStream;
class VstAudioComponent;
class VstOpEffect;

// setParameter and requestFlush run in the GUI thread; the collect, queue and dispatch operations
// run on the real-time thread that processes the operator. The two meet only in the latest value
// of each edited parameter and a single-producer, single-consumer ring of the edited ones. The
// plug-in's MIDI ports and the automation lanes are not the engine's: this controller passes no
// events and reads no automation.
class VstCtrlInternalEffect : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstCtrlInternalEffect, CmObject)

    // Kinds: the plug-in serves an offline audio process, or an instrument.
    static constexpr int32_t kKindOfflineProcess = 4;
    static constexpr int32_t kKindInstrument = 8;
    static constexpr int32_t kKindInstrumentTrack = 32;

    explicit VstCtrlInternalEffect(int32_t kind = 0);
    VstCtrlInternalEffect(const VstCtrlInternalEffect&) = delete;

    // Makes the plug-in's effect operator as the host does (audio component, this controller,
    // the name); the caller gets its one reference. The operator holds a reference to the
    // controller; the controller knows its operator until the operator goes. The class id is the
    // plug-in's class in the component registry (none for a plug-in made outside it). A
    // controller not yet told the plug-in's parameters gets room for kMaxLearntParameters of
    // them, each id taking its place at its first edit: the hosted plug-ins describe no
    // parameters of their own.
    VstOpEffect* instantiate(VstAudioComponent* component, const char* name, const FUID& classId = FUID());
    VstOpEffect* getOperator() const { return operator_; }
    const FUID& getClassId() const { return classId_; }

    // The stored plug-in: "Plugin UID" (the class id, when there is one), "Plugin Name" and,
    // when the plug-in's state can be written, that state as a memory stream under
    // "audioComponent". A stored state the plug-in refused is stored again instead as long as
    // the plug-in writes the state it wrote right after the refusal, or writes none, until a
    // store finds it changed. True.
    bool store(FAttributes& attributes) const override;
    // A stored "audioComponent" whose "Plugin UID" is the loaded class goes to the plug-in; the
    // state of another class, an empty one, or none changes nothing (a stream of another plug-in is never
    // read as this one's). A state the plug-in refuses is kept for store and told in the load
    // report. True.
    bool restore(const FAttributes& attributes) override;
    // The stored "Plugin UID" is the loaded class; false without one.
    bool isStoredClass(const FAttributes& attributes) const;
    // Called by a going operator: the controller no longer names it.
    void forgetOperator(const VstOpEffect* op)
    {
        if (op == operator_)
            operator_ = nullptr;
    }

    int32_t getKind() const { return kind_; }
    // "isExternalEffect": the audio component's answer; "isAlwaysProcessWanted": false.
    virtual bool queryFlag(const char* name) const;

    // Announced to the dependents around a restart of the plug-in with changed busses.
    static constexpr int32_t kMsgBussesChanging = 1027;
    static constexpr int32_t kMsgBussesChanged = 1028;

    // The plug-in asked for a restart because its busses changed: the operator (switched off
    // around it) takes the plug-in's busses (only the outputs, not proposed back, for an
    // instrument), refusing proposals until the end of the change. GUI thread, with the
    // operator's unit held.
    void restartWithChangedBusses();

    // The plug-in's parameters, learnt when it is loaded: one latest value per parameter, a ring
    // of the edited ones with room for each parameter, and count + 1 queues (at most 128) for
    // the changes of one call in each direction. Pending edits and output values are dropped.
    // Refused (false, nothing changed) while the operator is switched on, since the engine may
    // then be processing it. Allocates: GUI thread.
    bool setParameterIds(const std::vector<Vst::ParamID>& ids);
    // The parameters a plug-in without its own description can have edited.
    static constexpr int32_t kMaxLearntParameters = 256;
    // A user change; the plug-in receives the parameter's latest value with its next processing
    // call or parameter flush, however many edits came before it. False only for an id that is
    // not one of the plug-in's parameters (with learnt ids: a new id once every place is taken).
    // GUI thread.
    bool setParameter(Vst::ParamID id, Vst::ParamValue value);
    // Asks the operator for a parameter flush when none is pending. GUI thread.
    void requestFlush();

    // The pending user changes, at sample offset 0, for the call over [from, to) (seconds, or
    // -1 and -1 for no range). The record is the controller's and is valid until the next call.
    // With the ring empty and the record already empty (the usual block) nothing is walked.
    Vst::IParameterChanges* collectParameterChanges(double from, double to, bool playing)
    {
        return hasParameterChanges() ? collectPendingChanges() : &inputChanges_;
    }
    // False while no change is pending and the record is empty: collectParameterChanges then
    // answers the empty record, whatever the range. One cache line. Real-time thread.
    bool hasParameterChanges() const
    {
        return !inputChanges_.isEmpty() ||
               pendingRead_.load(std::memory_order_relaxed) != pendingWrite_.load(std::memory_order_acquire);
    }
    // The line hasParameterChanges reads, for a caller that asks for it ahead of the block.
    const void* changesLine() const { return &pendingRead_; }
    Vst::IParameterChanges* getOutputParameterQueue() { return &outputChanges_; }
    // No MIDI inputs and outputs are connected to the engine's plug-ins: none.
    Vst::IEventList* collectInputEvents(double from, double to, int64_t systemTime, double offset) { return nullptr; }
    Vst::IEventList* getOutputEventList() { return nullptr; }
    // The last value of each changed output parameter becomes that parameter's output value (a
    // change of an id that is none of the plug-in's known parameters is dropped); the output
    // queue is emptied. A call that reported no change costs one test.
    void dispatchOutput(int64_t projectSamples, int64_t systemTime, double offset, double secondsPerSample)
    {
        if (!outputChanges_.isEmpty())
            dispatchOutputChanges();
    }
    // The last value the plug-in reported for the parameter; false when it reported none. Any
    // thread, also while the plug-in is processed.
    bool getOutputValue(Vst::ParamID id, Vst::ParamValue& value) const;

protected:
    ~VstCtrlInternalEffect() override;

    // The plug-in's state as it is stored, and a stored one applied: the component's own
    // getState and setState (the restore comes while the plug-in is not processed). False when
    // there is no component or it keeps no state.
    virtual bool writeComponentState(FMemoryStream& stream) const;
    virtual bool readComponentState(FMemoryStream& stream);
    // Keeps a copy of the refused stream and the state the plug-in writes after refusing it.
    void keepRefusedState(FMemoryStream* stream);
    // The state the plug-in wrote is the one it wrote right after the refusal.
    bool isAsAfterRefusal(const FMemoryStream& state) const;

    // The slow paths of collectParameterChanges and dispatchOutput.
    Vst::IParameterChanges* collectPendingChanges();
    void dispatchOutputChanges();
    // Room for count parameters, none of them edited; their ids are the caller's to set.
    void makeParameterSlots(int32_t count);
    // One of the parameters set by setParameterIds; any id while the ids are learnt. Real-time
    // thread: the ids do not change while the operator is switched on.
    bool isParameter(Vst::ParamID id) const;

    // The last value the plug-in reported for one parameter. The real-time thread writes them
    // and publishes each new entry by outputCount_; the GUI thread reads them meanwhile.
    struct OutputValue
    {
        std::atomic<Vst::ParamID> id{0};
        std::atomic<Vst::ParamValue> value{0.0};
    };

    VstOpEffect* operator_ = nullptr;
    // The latest user value of one parameter. The GUI thread writes the values; a slot goes into
    // the ring only while it is not in it, so the ring of count + 1 never fills, and the
    // real-time thread reads the value when it takes the slot out.
    struct EditedValue
    {
        Vst::ParamID id = 0;
        std::atomic<Vst::ParamValue> value{0.0};
        std::atomic<bool> queued{false};
    };
    static_assert(std::atomic<Vst::ParamValue>::is_always_lock_free);

    // What every block's hasParameterChanges reads, on a line of its own: the ring's counts and
    // the record's.
    alignas(64) std::atomic<int32_t> pendingRead_{0};
    std::atomic<int32_t> pendingWrite_{0};
    VstParameterChanges inputChanges_;
    VstParameterChanges outputChanges_;
    // Slot indices of edited_, each at most once; ringSize_ entries, 0 before the parameters are
    // known.
    std::unique_ptr<int32_t[]> pending_;
    int32_t ringSize_ = 0;
    // One per parameter, at its index; the GUI thread finds the index of an id.
    std::unique_ptr<EditedValue[]> edited_;
    std::unordered_map<Vst::ParamID, int32_t> slotOf_;
    // The ids are taken at their first edit, up to the count of edited_.
    bool learnsIds_ = false;
    // One entry per parameter that reported a value, up to outputCapacity_.
    std::unique_ptr<OutputValue[]> outputValues_;
    int32_t outputCapacity_ = 0;
    std::atomic<int32_t> outputCount_{0};
    std::string name_;
    FUID classId_;
    int32_t kind_ = 0;
    // The stored state the plug-in refused at the last restore, and what the plug-in wrote then
    // (none when it wrote nothing); both forgotten by the first store that finds the plug-in
    // changed, whose state is then newer than the refused one.
    mutable IPtr<FMemoryStream> refusedState_;
    mutable std::optional<std::vector<uint8_t>> stateAfterRefusal_;
};

} // namespace vorn
