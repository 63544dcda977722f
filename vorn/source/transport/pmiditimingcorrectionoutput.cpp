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

PMidiTimingCorrectionOutput::PMidiTimingCorrectionOutput(FNode* owner, const char* name) : PMidiOutput(owner, name)
{
    corrections_.reserve(10);
}

void PMidiTimingCorrectionOutput::refreshCorrections()
{
    corrections_.clear();
    for (int32_t i = 0; i < countConnections(); i++) {
        const PPort* port = getConnection(i);
        corrections_.push_back(port->isTypeOf("PMidiInput") ? correctionBehind(*port) : 0.0);
    }
}

double PMidiTimingCorrectionOutput::getCorrection(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(corrections_.size()) ? corrections_[index] : 0.0;
}

bool PMidiTimingCorrectionOutput::addConnection(PPort* other)
{
    const bool result = PMidiOutput::addConnection(other);
    refreshCorrections();
    return result;
}

bool PMidiTimingCorrectionOutput::removeConnection(PPort* other)
{
    const bool result = PMidiOutput::removeConnection(other);
    refreshCorrections();
    return result;
}

int32_t PMidiTimingCorrectionOutput::deliver(PEvent* event)
{
    if (!event)
        return 0;
    // The corrections are kept per connection, so a connection that is not an input does not
    // shift the corrections of the inputs after it.
    for (int32_t i = 0; i < countConnections(); i++) {
        PPort* port = getConnection(i);
        if (!port->isTypeOf("PInput"))
            continue;
        const double correction = getCorrection(i);
        if (event->getTime() > -1.0 && correction != 0.0) {
            IPtr<PEvent> copy = IPtr<PEvent>::adopt(static_cast<PEvent*>(event->clone()));
            copy->setTime(event->getTime() - correction);
            port->receive(copy.get());
        } else {
            port->receive(event);
        }
    }
    return 0;
}

} // namespace vorn
