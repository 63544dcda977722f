// The timing-correction output: the corrections read from the device descriptions behind each
// connection, and the delivery of shifted copies.
#include "transport/pmiditimingcorrectionoutput.h"

#include "base/classfactory.h"
#include "collect/fnode.h"
#include "devices/pmididevice.h"
#include "engine/pevent.h"

namespace vorn {

namespace {

FUnknown* createTimingCorrectionOutput() { return new PMidiTimingCorrectionOutput; }

// The correction of the devices that own the ports behind a MIDI input; the last non-zero wins.
double correctionBehind(const PPort& input)
{
    double correction = 0.0;
    for (int32_t i = 0; i < input.countConnections(); i++) {
        FNode* owner = input.getConnection(i)->getOwner();
        if (owner && owner->isTypeOf("Device", false)) {
            const double value = static_cast<Midi::Device::Device*>(owner)->getTimingCorrection();
            if (value != 0.0)
                correction = value;
        }
    }
    return correction;
}

} // namespace

MetaClass PMidiTimingCorrectionOutput::metaClass("PMidiTimingCorrectionOutput", &createTimingCorrectionOutput, nullptr,
                                                 &PMidiOutput::metaClass);

PMidiTimingCorrectionOutput::PMidiTimingCorrectionOutput(FNode* owner, const char* name) : PMidiOutput(owner, name) {}

PMidiTimingCorrectionOutput::PMidiTimingCorrectionOutput(const PMidiTimingCorrectionOutput& other) : PMidiOutput(other)
{
    // The base's copy counts no correction: this class's is not there yet while it is made.
    publishTargets();
}

double PMidiTimingCorrectionOutput::correctionOf(const PPort& port) const
{
    return port.isTypeOf("PMidiInput") ? correctionBehind(port) : 0.0;
}

void PMidiTimingCorrectionOutput::refreshCorrections() { publishTargets(); }

void PMidiTimingCorrectionOutput::inputConnectionsChanged() { publishTargets(); }

double PMidiTimingCorrectionOutput::getCorrection(int32_t index) const
{
    auto* self = const_cast<PMidiTimingCorrectionOutput*>(this);
    const int32_t walk = self->enterTargets();
    const std::vector<Target>& targets = targetsAt(walk);
    const bool within = index >= 0 && index < static_cast<int32_t>(targets.size());
    const double correction = within ? targets[static_cast<size_t>(index)].correction : 0.0;
    self->leaveTargets(walk);
    return correction;
}

int32_t PMidiTimingCorrectionOutput::deliver(PEvent* event)
{
    if (!event)
        return 0;
    const int32_t walk = enterTargets();
    for (const Target& target : targetsAt(walk)) {
        if (!target.port->isTypeOf("PInput"))
            continue;
        if (event->getTime() > -1.0 && target.correction != 0.0) {
            IPtr<PEvent> copy = IPtr<PEvent>::adopt(static_cast<PEvent*>(event->clone()));
            copy->setTime(event->getTime() - target.correction);
            target.port->receive(copy.get());
        } else {
            target.port->receive(event);
        }
    }
    leaveTargets(walk);
    return 0;
}

} // namespace vorn
