// The MIDI ports' class records and the input's hand-over to its receiver.
#include "midi/pmidiport.h"

#include "base/classfactory.h"
#include "devices/pportregistry.h"
#include "midi/pmidievent.h"

#include <thread>

namespace vorn {

namespace {
// Carries MIDI events from an output to its connected inputs, and from an input to its receiver,
// while the connections may change on another thread. The output keeps two copies of its
// connections: a delivery counts itself into the current one, walks it and leaves, while a change
// refills the spare, makes it current and waits for the old one to empty. Each enterTargets
// therefore needs its leaveTargets, or a later change waits forever. Separately, two atomic levels
// hold the loudest message of each direction until the meter takes it.
FUnknown* createMidiOutput() { return new PMidiOutput; }
FUnknown* createMidiInput() { return new PMidiInput; }
} // namespace

MetaClass PMidiOutput::metaClass("PMidiOutput", &createMidiOutput, nullptr, &PMultiOutput::metaClass);
MetaClass PMidiInput::metaClass("PMidiInput", &createMidiInput, nullptr, &PMultiInput::metaClass);

namespace {
std::atomic<int32_t> inputActivity{0};
std::atomic<int32_t> outputActivity{0};

// Several messages may come between two takes (a hit and its release, the two halves of a
// 14-bit controller): the meter shows the loudest of them, never only the last.
void raiseActivity(std::atomic<int32_t>& activity, int32_t level)
{
    int32_t shown = activity.load(std::memory_order_relaxed);
    // A failed exchange reloads shown, so the loop ends as soon as another thread has stored a
    // level at least as loud.
    while (level > shown && !activity.compare_exchange_weak(shown, level, std::memory_order_relaxed))
        ;
}
} // namespace

void PMidiInputActivity::note(uint8_t status, uint8_t data1, uint8_t data2)
{
    // Stays -1 for a message the meter ignores; 0 is a real level, such as a controller moved to
    // 0.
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
        raiseActivity(inputActivity, level);
}

int32_t PMidiInputActivity::take()
{
    // Reading and clearing are one step, so a level noted meanwhile is either returned here or
    // kept for the next take.
    return inputActivity.exchange(0, std::memory_order_relaxed);
}

void PMidiOutputActivity::note(uint8_t status, uint8_t data2)
{
    const int32_t level = data2 & 0x7F;
    if (status >= 0x80)
        raiseActivity(outputActivity, level == 0 ? 64 : level);
}

int32_t PMidiOutputActivity::take()
{
    return outputActivity.exchange(0, std::memory_order_relaxed);
}

PMidiOutput::PMidiOutput(FNode* owner, const char* name) : PMultiOutput(owner, name) {}

// During destruction this calls the disconnectAll of this class, not an override in a derived one.
PMidiOutput::~PMidiOutput() { disconnectAll(); }

PMidiOutput::PMidiOutput(const PMidiOutput& other) : PMultiOutput(other)
{
    // Copy 0 is filled directly because current_ starts at 0 and no delivery can be walking a port
    // under construction. In a constructor correctionOf is this class's own, so the corrections
    // start at 0 even in a derived port.
    fillTargets(targets_[0]);
}

void PMidiOutput::fillTargets(std::vector<Target>& targets) const
{
    targets.clear();
    for (int32_t i = 0; i < countConnections(); ++i) {
        PPort* port = getConnection(i);
        targets.push_back({port, correctionOf(*port)});
    }
}

int32_t PMidiOutput::enterTargets()
{
    // A change that makes the other copy current between the load and the count sends the
    // delivery round again; it never waits for the change.
    for (;;) {
        const int32_t index = current_.load();
        // The count rises before current_ is read again, and the publisher stores current_ before
        // it reads the count. In sequentially consistent order at least one side sees the other;
        // weaker ordering could let a delivery walk a copy that is being refilled.
        walking_[index].fetch_add(1);
        if (current_.load() == index)
            return index;
        walking_[index].fetch_sub(1);
    }
}

int32_t PMidiOutput::countTargets()
{
    const int32_t index = enterTargets();
    const auto count = int32_t(targets_[index].size());
    leaveTargets(index);
    return count;
}

// Must not run inside a delivery of the same port: that delivery's own count would keep
// swapTargets waiting for it.
void PMidiOutput::publishTargets()
{
    // Two publishers at once would both refill the same spare copy.
    FScopedLock guard(publishing_);
    swapTargets();
}

void PMidiOutput::swapTargets()
{
    const int32_t next = 1 - current_.load();
    // Deliveries that took the spare copy before the last change may still walk it.
    while (walking_[next].load() != 0)
        std::this_thread::yield();
    fillTargets(targets_[next]);
    // Stored only after the copy is complete, since deliveries may enter it from here on.
    current_.store(next);
    // A port just left is no longer walked once the change returns.
    while (walking_[1 - next].load() != 0)
        std::this_thread::yield();
}

int32_t PMidiOutput::deliver(PEvent* event)
{
    const int32_t index = enterTargets();
    int32_t result = 0;
    for (const Target& target : targets_[index]) {
        result = target.port->receive(event);
        // Connections after the one that answered 2 do not see the event. Otherwise the answer is
        // that of the last connection, or 0 when there are none.
        if (result == 2)
            break;
    }
    leaveTargets(index);
    return result;
}

void PMidiOutput::cancelEventsOf(const void* sender)
{
    const int32_t index = enterTargets();
    for (const Target& target : targets_[index])
        target.port->dropEventsOf(sender);
    leaveTargets(index);
}

void PMidiOutput::cancelEvent(PEvent* like)
{
    if (!like || !like->isTypeOf("PMidiEvent", true))
        return;
    const int32_t index = enterTargets();
    for (const Target& target : targets_[index])
        target.port->dropEvent(like);
    leaveTargets(index);
}

bool PMidiOutput::addConnection(PPort* other)
{
    const bool added = PMultiOutput::addConnection(other);
    if (added) {
        publishTargets();
        connectionChanges_.fetch_add(1);
    }
    return added;
}

bool PMidiOutput::removeConnection(PPort* other)
{
    const bool removed = PMultiOutput::removeConnection(other);
    if (removed) {
        // Once this returns no delivery is still inside the removed port, so the caller may then
        // let go of it.
        publishTargets();
        connectionChanges_.fetch_add(1);
    }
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

bool PMidiInput::addConnection(PPort* other)
{
    const bool added = PMultiInput::addConnection(other);
    if (added)
        tellConnectedOutputs();
    return added;
}

bool PMidiInput::removeConnection(PPort* other)
{
    const bool removed = PMultiInput::removeConnection(other);
    if (removed)
        tellConnectedOutputs();
    return removed;
}

void PMidiInput::tellConnectedOutputs()
{
    for (int32_t i = 0; i < countConnections(); ++i) {
        PPort* port = getConnection(i);
        if (port->isTypeOf("PMidiOutput"))
            static_cast<PMidiOutput*>(port)->inputConnectionsChanged();
    }
}

bool PMidiInput::disconnectAll()
{
    PPortRegistry::instance().forgetWishesOf(this);
    return PMultiInput::disconnectAll();
}

int32_t PMidiInput::receive(PEvent* event)
{
    auto* midi = event && event->isTypeOf("PMidiEvent") ? static_cast<PMidiEvent*>(event) : nullptr;
    // Answering 0 lets deliver go on to the next connection, so an input without a receiver does
    // not hold the event back from the others.
    return midi && receiver_ ? receiver_->receiveEvent(midi) : 0;
}

void PMidiInput::dropEventsOf(const void* sender)
{
    if (receiver_)
        receiver_->dropEventsOf(sender);
}

void PMidiInput::dropEvent(PEvent* like)
{
    if (receiver_ && like && like->isTypeOf("PMidiEvent", true))
        receiver_->dropEvent(static_cast<PMidiEvent*>(like));
}

} // namespace vorn
