// The MIDI ports' class records and the input's hand-over to its receiver.
#include "midi/pmidiport.h"

#include "base/classfactory.h"
#include "devices/pportregistry.h"
#include "midi/pmidievent.h"

#include <thread>

namespace vorn {

namespace {
FUnknown* createMidiOutput() { return new PMidiOutput; }
FUnknown* createMidiInput() { return new PMidiInput; }
} // namespace

MetaClass PMidiOutput::metaClass("PMidiOutput", &createMidiOutput, nullptr, &PMultiOutput::metaClass);
MetaClass PMidiInput::metaClass("PMidiInput", &createMidiInput, nullptr, &PMultiInput::metaClass);

namespace {
std::atomic<int32_t> inputActivity{0};
} // namespace

void PMidiInputActivity::note(uint8_t status, uint8_t data1, uint8_t data2)
{
    int32_t level = -1;
    switch (status & 0xF0) {
    case 0x90: level = data2 == 0 ? 64 : data2; break;
    case 0x80:
    case 0xA0:
    case 0xB0:
    case 0xE0: level = data2; break;
    case 0xC0: level = 64; break;
    case 0xD0: level = data1; break;
    default: break;
    }
    if (status < 0xF0 && level >= 0)
        inputActivity.store(level, std::memory_order_relaxed);
}

int32_t PMidiInputActivity::take()
{
    return inputActivity.exchange(0, std::memory_order_relaxed);
}

PMidiOutput::PMidiOutput(FNode* owner, const char* name) : PMultiOutput(owner, name) {}

PMidiOutput::~PMidiOutput() { disconnectAll(); }

void PMidiOutput::enterDelivery()
{
    for (;;) {
        while (changing_.load() != 0) {
        }
        delivering_.fetch_add(1);
        if (changing_.load() == 0)
            return;
        delivering_.fetch_sub(1);
    }
}

void PMidiOutput::beginChange()
{
    changing_.fetch_add(1);
    while (delivering_.load() != 0)
        std::this_thread::yield();
}

int32_t PMidiOutput::deliver(PEvent* event)
{
    enterDelivery();
    const int32_t result = PMultiOutput::deliver(event);
    leaveDelivery();
    return result;
}

void PMidiOutput::cancelEventsOf(const void* sender)
{
    enterDelivery();
    PMultiOutput::cancelEventsOf(sender);
    leaveDelivery();
}

bool PMidiOutput::addConnection(PPort* other)
{
    beginChange();
    const bool added = PMultiOutput::addConnection(other);
    endChange();
    return added;
}

bool PMidiOutput::removeConnection(PPort* other)
{
    beginChange();
    const bool removed = PMultiOutput::removeConnection(other);
    endChange();
    return removed;
}

bool PMidiOutput::disconnectAll()
{
    PPortRegistry::instance().forgetWishesOf(this);
    return PMultiOutput::disconnectAll();
}

PMidiInput::PMidiInput(FNode* owner, const char* name, IMidiReceiver* receiver)
    : PMultiInput(owner, name), receiver_(receiver)
{
}

PMidiInput::~PMidiInput() { disconnectAll(); }

bool PMidiInput::disconnectAll()
{
    PPortRegistry::instance().forgetWishesOf(this);
    return PMultiInput::disconnectAll();
}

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
