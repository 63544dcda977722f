// The MIDI ports' class records and the input's hand-over to its receiver.
#include "midi/pmidiport.h"

#include "base/classfactory.h"
#include "midi/pmidievent.h"

namespace vorn {

namespace {
FUnknown* createMidiOutput() { return new PMidiOutput; }
FUnknown* createMidiInput() { return new PMidiInput; }
} // namespace

MetaClass PMidiOutput::metaClass("PMidiOutput", &createMidiOutput, nullptr, &PMultiOutput::metaClass);
MetaClass PMidiInput::metaClass("PMidiInput", &createMidiInput, nullptr, &PMultiInput::metaClass);

PMidiOutput::PMidiOutput(FNode* owner, const char* name) : PMultiOutput(owner, name) {}

PMidiOutput::~PMidiOutput() { disconnectAll(); }

PMidiInput::PMidiInput(FNode* owner, const char* name, IMidiReceiver* receiver)
    : PMultiInput(owner, name), receiver_(receiver)
{
}

PMidiInput::~PMidiInput() { disconnectAll(); }

int32_t PMidiInput::receive(PEvent* event)
{
    auto* midi = event && event->isTypeOf("PMidiEvent") ? static_cast<PMidiEvent*>(event) : nullptr;
    return midi && receiver_ ? receiver_->receiveEvent(midi) : 0;
}

void PMidiInput::dropEventsOf(const void* sender)
{
    if (receiver_)
        receiver_->dropEventsOf(sender);
}

} // namespace vorn
