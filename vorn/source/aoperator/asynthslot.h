// ASynthSlot, an instrument slot: its instrument operator with the processing unit that carries
// the instrument's outputs into the graph, and the frozen files of its outputs.
#pragma once

#include "aoperator/apluginslot.h"

#include "base/fstring.h"
#include "base/fuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class VSTReWireDevice;
class VstProcessSynth;

// The slot owns its unit (a VstProcessSynth, a dependent of the slot) and announces the changes
// of an insert slot (1007, 1009, 1010, 1012, 1013) to it. GUI thread.
class ASynthSlot : public APluginSlot
{
public:
    VORN_DECLARE_TYPE(ASynthSlot, APluginSlot)

    ASynthSlot() = default;

    // Takes the instrument's operator, named name (UTF-8, as a plug-in's class name), and makes
    // its unit with one output pair per output bus of the operator; an effect operator loses its
    // side chain and takes the plug-in's output busses first. Null takes both away.
    void setInstrument(VstOperator* op, const char* name);
    VstProcessSynth* getProcessUnit() const { return unit_; }
    // Between 1009 and 1010 the instrument's operator is switched on or off with the slot.
    void setOn(bool on) override;
    const String& getInstrumentName() const { return name_; }
    // The registered class the instrument was made from; empty (all zero) when it was given
    // otherwise. A new instrument clears it.
    const FUID& getClassId() const { return classId_; }
    void setClassId(const FUID& classId) { classId_ = classId; }
    // "<instrument name> <output number>" for outputs after the first, else the instrument's
    // name; empty without instrument.
    String getOutputName(int32_t index) const;

    // The frozen file of an output, as the native path's bytes (empty: not frozen). The freeze
    // player that plays it is the freeze player's; the slot keeps the file.
    void setFrozenStream(int32_t index, const std::string& path);
    const std::string& getFrozenStream(int32_t index) const;

    // After the unit heard 1013 its outputs follow the instrument's: the frozen files follow
    // them, those of the outputs kept staying.
    void changed(int32_t message = kMsgChanged) override;

protected:
    ~ASynthSlot() override;

    // The unit for the instrument's operator (one reference for the slot).
    virtual VstProcessSynth* makeUnit(const char* name, VstOperator* op);

private:
    void dropUnit();

    VstProcessSynth* unit_ = nullptr;
    String name_;
    FUID classId_;
    std::vector<std::string> frozen_;
};

// The ReWire slot: its instrument is the operator of a ReWire device, configured to the device's
// channels, and its unit a VstProcessRewire, switched on with the slot. GUI thread.
class ARewireSlot : public ASynthSlot
{
public:
    VORN_DECLARE_TYPE(ARewireSlot, ASynthSlot)

    ARewireSlot() = default;

    // The device's operator (made by the device, named name) with its outputs configured becomes
    // the slot's instrument; none takes it away. The device is not counted.
    void setDevice(VSTReWireDevice* device, const char* name);
    VSTReWireDevice* getDevice() const { return device_; }
    // The unit follows the slot's on state too, and the root orders its units again.
    void setOn(bool on) override;

protected:
    ~ARewireSlot() override = default;

    VstProcessSynth* makeUnit(const char* name, VstOperator* op) override;

private:
    VSTReWireDevice* device_ = nullptr;
};

} // namespace vorn
