// ASynthSlot: the instrument, its unit and its frozen outputs.
#include "aoperator/asynthslot.h"

#include "audiofile/audiofile.h"
#include "devices/pdevicenode.h"
#include "storage/fnfilesystem.h"
#include "vstprocessor/vstopfreezeplayer.h"

#include "aoperator/vstrewiredevice.h"
#include "vstprocessor/vstoprewire.h"
#include "vstprocessor/vstprocessroot.h"

#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstprocesssynth.h"

#include <cstdio>

namespace vorn {

namespace {
// Binds an instrument's operator to a processing unit and keeps one frozen file path per unit
// output. setInstrument tears the old unit down, prepares the operator, then has makeUnit build
// the new unit and sizes the path list from it; changed resizes that list when the busses change.
// The ReWire slot reuses this path with a device's operator and its own kind of unit, which it
// also switches on and off with the slot.
const std::string kNotFrozen;
} // namespace

ASynthSlot::~ASynthSlot()
{
    dropUnit();
}

void ASynthSlot::dropUnit()
{
    if (!unit_)
        return;
    // The dependency and the parent's link are undone while the slot's reference still keeps the
    // unit alive; releasing first could leave both pointing at a destroyed unit.
    removeDependent(this, unit_);
    if (VstProcessNode* parent = unit_->getParent())
        parent->removeChild(unit_);
    unit_->release();
    unit_ = nullptr;
}

void ASynthSlot::setInstrument(VstOperator* op, const char* name)
{
    if (op == getPluginOperator())
        return;
    dropUnit();
    frozen_.clear();
    // Cleared for every new operator, so setClassId must come after setInstrument, not before.
    classId_ = FUID();
    // The UTF-8 a plug-in's class name holds, as the program's text.
    name_ = deviceNameText(name);
    if (op && VstOpEffect::isEffect(op)) {
        auto* effect = static_cast<VstOpEffect*>(op);
        effect->removeSideChainBus();
        // Must precede makeUnit, since the unit's outputs follow the operator's output busses and
        // size frozen_ below.
        effect->renegotiateArrangements(true, false);
    }
    setPluginOperator(op);
    if (!op)
        return;
    unit_ = makeUnit(name ? name : "", op);
    addDependent(this, unit_);
    frozen_.assign(static_cast<size_t>(unit_->countOutputs()), std::string());
}

void ASynthSlot::setOn(bool on)
{
    if (on == on_)
        return;
    changed(kMsgOnChanging);
    on_ = on;
    if (VstOperator* op = getPluginOperator())
        op->setEnabled(on);
    changed(kMsgOnChanged);
}

String ASynthSlot::getOutputName(int32_t index) const
{
    String text(name_);
    if (!unit_ || index <= 0)
        return text;
    char number[16];
    // Index 0 keeps the bare name and index 1 appends " 2". A space, ten digits and the terminator
    // fit the 16 bytes.
    std::snprintf(number, sizeof number, " %d", index + 1);
    return text.append8(number);
}

void ASynthSlot::setFrozenStream(int32_t index, const std::string& path)
{
    if (index < 0 || static_cast<size_t>(index) >= frozen_.size())
        return;
    frozen_[static_cast<size_t>(index)] = path;
    if (!unit_)
        return;
    if (path.empty()) {
        unit_->setFreezePlayer(index, nullptr);
        return;
    }
    String text;
    FNFileSystem::nativeToText(path.c_str(), text);
    auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(text, kFile)));
    auto player = IPtr<VstOpFreezePlayer>::adopt(new VstOpFreezePlayer(deviceNameUtf8(getOutputName(index)).c_str(), file.get()));
    unit_->setFreezePlayer(index, player.get());
}

void ASynthSlot::changed(int32_t message)
{
    // The unit is a dependent and adapts its outputs during this call, so the new count can be
    // read only afterwards. Going from 4 outputs to 2 drops the last two paths; growing adds empty
    // ones.
    APluginSlot::changed(message);
    if (message == kMsgBusesChanged && unit_)
        frozen_.resize(static_cast<size_t>(unit_->countOutputs()));
}

const std::string& ASynthSlot::getFrozenStream(int32_t index) const
{
    // The reference points into frozen_ and does not survive a new instrument or a change in the
    // number of outputs.
    return index >= 0 && static_cast<size_t>(index) < frozen_.size() ? frozen_[static_cast<size_t>(index)] : kNotFrozen;
}

VstProcessSynth* ASynthSlot::makeUnit(const char* name, VstOperator* op)
{
    return new VstProcessSynth(name, op);
}

void ARewireSlot::setDevice(VSTReWireDevice* device, const char* name)
{
    device_ = device;
    VstOpRewire* op = device ? device->createOperator(name) : nullptr;
    // Done before setInstrument, which takes the number of outputs from the operator as it then
    // stands.
    if (op)
        op->configureOutputs();
    setInstrument(op, name);
}

void ARewireSlot::setOn(bool on)
{
    if (on == isOn())
        return;
    ASynthSlot::setOn(on);
    if (VstProcessSynth* unit = getProcessUnit()) {
        // The unit joins or leaves the order: not while blocks run.
        VstScopedRootStop change(unit->getRoot(), VstScopedRootStop::Wait::kUntilLeft);
        unit->setEnabled(on);
        unit->requestReplan();
    }
}

VstProcessSynth* ARewireSlot::makeUnit(const char* name, VstOperator* op)
{
    auto* unit = new VstProcessRewire(name, op);
    // A slot switched on before it gets its device passes that state on here, as setOn finds no
    // unit to enable at that time.
    unit->setEnabled(isOn());
    return unit;
}

} // namespace vorn
