// The sequencer's MIDI destinations: byte translation, the hand-off from the playing threads and
// the sender thread.
#include "midi/palsamidiport.h"

#include "devices/pmididevice.h"
#include "devices/pportregistry.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tgtransport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vorn {

namespace {

// The count of data bytes after a channel status.
int32_t dataBytesOf(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

void fillChannelEvent(snd_seq_event_t& event, uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&event, channel, data1, data2); break;
    case 0x90: snd_seq_ev_set_noteon(&event, channel, data1, data2); break;
    case 0xA0: snd_seq_ev_set_keypress(&event, channel, data1, data2); break;
    case 0xB0: snd_seq_ev_set_controller(&event, channel, data1, data2); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&event, channel, data1); break;
    case 0xD0: snd_seq_ev_set_chanpress(&event, channel, data1); break;
    default: snd_seq_ev_set_pitchbend(&event, channel, ((data2 << 7) | data1) - 8192); break;
    }
}

// A withdrawal travels through the ring as the sender's address with its lowest bit set; events
// are objects and never have it.
constexpr uintptr_t kDropTag = 1;

} // namespace

int32_t PAlsaMidiTranslator::translate(const uint8_t* bytes, int32_t count, snd_seq_event_t* events, int32_t capacity)
{
    int32_t made = 0;
    int32_t at = 0;
    while (bytes && at < count && made < capacity) {
        const uint8_t byte = bytes[at];
        if (byte == 0xF0) {
            const int32_t length = PSysexEvent::lengthToEnd(bytes + at, count - at);
            runningStatus_ = 0;
            if (length < 0)
                break;
            snd_seq_event_t& event = events[made++];
            snd_seq_ev_clear(&event);
            snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(length), const_cast<uint8_t*>(bytes + at));
            at += length;
            continue;
        }
        if (byte >= 0xF8) {
            ++at;
            continue;
        }
        if (byte >= 0xF1) {
            runningStatus_ = 0;
            ++at;
            continue;
        }
        if (byte & 0x80) {
            runningStatus_ = byte;
            ++at;
        } else if (runningStatus_ == 0) {
            ++at;
            continue;
        }
        const int32_t needed = dataBytesOf(runningStatus_);
        if (count - at < needed)
            break;
        // A status in the middle of a message starts the next one.
        if ((bytes[at] & 0x80) || (needed == 2 && (bytes[at + 1] & 0x80))) {
            at += (bytes[at] & 0x80) ? 0 : 1;
            continue;
        }
        snd_seq_event_t& event = events[made++];
        snd_seq_ev_clear(&event);
        fillChannelEvent(event, runningStatus_, bytes[at], needed == 2 ? bytes[at + 1] : 0);
        at += needed;
    }
    return made;
}

int32_t PAlsaMidiTranslator::bytesOf(const PMidiEvent& event, uint8_t (&scratch)[3], const uint8_t*& bytes)
{
    if (event.isTypeOf("PSysexEvent")) {
        const auto& sysex = static_cast<const PSysexEvent&>(event);
        bytes = sysex.getBytes();
        return sysex.getByteCount();
    }
    scratch[0] = event.getStatus();
    scratch[1] = event.getData1();
    scratch[2] = event.getData2();
    bytes = scratch;
    return scratch[0] >= 0xF0 ? 1 : 1 + dataBytesOf(scratch[0]);
}

PAlsaMidiDestination::PAlsaMidiDestination(IAlsaEventSink& sink, Clock clock) : sink_(sink), clock_(clock)
{
    held_.reserve(kQueueSize);
}

PAlsaMidiDestination::~PAlsaMidiDestination()
{
    void* item = nullptr;
    while (ring_.popOne(item))
        if (!(reinterpret_cast<uintptr_t>(item) & kDropTag))
            static_cast<PMidiEvent*>(item)->release();
    for (PMidiEvent* event : held_)
        event->release();
}

bool PAlsaMidiDestination::push(void* item)
{
    while (pushing_.test_and_set(std::memory_order_acquire)) {
    }
    const bool pushed = ring_.push(item);
    pushing_.clear(std::memory_order_release);
    if (!pushed)
        dropped_.fetch_add(1, std::memory_order_relaxed);
    return pushed;
}

int32_t PAlsaMidiDestination::receiveEvent(PMidiEvent* event)
{
    if (!event)
        return 0;
    event->addRef();
    if (!push(event))
        event->release();
    return 0;
}

void PAlsaMidiDestination::dropEventsOf(const void* sender)
{
    push(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(sender) | kDropTag));
}

void PAlsaMidiDestination::take(void* item)
{
    const auto tagged = reinterpret_cast<uintptr_t>(item);
    if (tagged & kDropTag) {
        const auto* sender = reinterpret_cast<const void*>(tagged & ~kDropTag);
        const auto kept = std::stable_partition(held_.begin(), held_.end(),
                                                [sender](const PMidiEvent* event) { return event->getSender() != sender; });
        for (auto it = kept; it != held_.end(); ++it)
            (*it)->release();
        held_.erase(kept, held_.end());
        return;
    }
    auto* event = static_cast<PMidiEvent*>(item);
    const auto place = std::upper_bound(held_.begin(), held_.end(), event->getTime(),
                                        [](double time, const PMidiEvent* queued) { return time < queued->getTime(); });
    held_.insert(place, event);
}

void PAlsaMidiDestination::send(PMidiEvent& event)
{
    uint8_t scratch[3];
    const uint8_t* bytes = nullptr;
    const int32_t count = PAlsaMidiTranslator::bytesOf(event, scratch, bytes);
    snd_seq_event_t translated[4];
    const int32_t made = translator_.translate(bytes, count, translated, 4);
    for (int32_t i = 0; i < made; ++i)
        sink_.output(translated[i]);
}

void PAlsaMidiDestination::drain()
{
    void* item = nullptr;
    while (ring_.popOne(item))
        take(item);
    const double now = clock_();
    auto due = held_.begin();
    while (due != held_.end() && (*due)->getTime() <= now)
        ++due;
    if (due == held_.begin())
        return;
    for (auto it = held_.begin(); it != due; ++it) {
        send(**it);
        (*it)->release();
    }
    held_.erase(held_.begin(), due);
    sink_.flush();
}

// A sequencer destination: its sink, its hand-off and the registered port over them.
struct PAlsaMidiPorts::Destination final : IAlsaEventSink
{
    Destination(snd_seq_t* sequencer, int32_t ownPort, const snd_seq_addr_t& address, PAlsaMidiDestination::Clock clock)
        : sequencer(sequencer), ownPort(ownPort), address(address), receiver(*this, clock)
    {
    }

    void output(snd_seq_event_t& event) override
    {
        snd_seq_ev_set_source(&event, ownPort);
        snd_seq_ev_set_dest(&event, address.client, address.port);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output(sequencer, &event);
    }
    void flush() override { snd_seq_drain_output(sequencer); }

    snd_seq_t* sequencer;
    int32_t ownPort;
    snd_seq_addr_t address;
    PAlsaMidiDestination receiver;
    PMidiInput* port = nullptr;
};

namespace {

// The library's own error print, silenced while opening: a failed open is reported once by us.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

double engineSeconds()
{
    TGTransport* transport = TGTransport::instance();
    return transport ? transport->getEngineSeconds() : 0.0;
}

} // namespace

std::unique_ptr<PAlsaMidiPorts> PAlsaMidiPorts::open(const char* sequencerName, PAlsaMidiDestination::Clock clock)
{
    snd_seq_t* sequencer = nullptr;
    snd_lib_error_set_handler(&quietAlsaError);
    int result = snd_seq_open(&sequencer, sequencerName, SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    int32_t ownPort = -1;
    if (result >= 0) {
        snd_seq_set_client_name(sequencer, "Vorn");
        result = ownPort = snd_seq_create_simple_port(sequencer, "Vorn Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (result < 0)
            snd_seq_close(sequencer);
    }
    if (result < 0) {
        std::fprintf(stderr, "Vorn: the MIDI sequencer cannot be opened (%s); no MIDI ports.\n", snd_strerror(result));
        return nullptr;
    }
    std::unique_ptr<PAlsaMidiPorts> ports(new PAlsaMidiPorts(sequencer, ownPort, clock));
    const int own = snd_seq_client_id(sequencer);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    while (snd_seq_query_next_client(sequencer, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == own || id == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(sequencer, port) >= 0) {
            const unsigned capabilities = snd_seq_port_info_get_capability(port);
            if ((capabilities & kWritable) != kWritable || (capabilities & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            ports->addDestination(snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port),
                                  *snd_seq_port_info_get_addr(port));
        }
    }
    ports->sender_ = std::thread([raw = ports.get()] { raw->run(); });
    return ports;
}

std::unique_ptr<PAlsaMidiPorts> PAlsaMidiPorts::openForProgram()
{
    // The registry, made first, outlives the ports.
    PPortRegistry::instance();
    return open("default", &engineSeconds);
}

PAlsaMidiPorts::PAlsaMidiPorts(snd_seq_t* sequencer, int32_t ownPort, PAlsaMidiDestination::Clock clock)
    : sequencer_(sequencer), ownPort_(ownPort), clock_(clock)
{
}

PAlsaMidiPorts::~PAlsaMidiPorts()
{
    stopping_ = true;
    if (sender_.joinable())
        sender_.join();
    for (const std::unique_ptr<Destination>& destination : destinations_) {
        destination->port->disconnectAll();
        PPortRegistry::instance().unregisterPort(destination->port);
        destination->port->setReceiver(nullptr);
    }
    devices_.clear();
    destinations_.clear();
    snd_seq_close(sequencer_);
}

void PAlsaMidiPorts::addDestination(const char* client, const char* port, const snd_seq_addr_t& address)
{
    if (devices_.empty() || std::string(devices_.back()->getDeviceNodeName()) != client)
        devices_.push_back(IPtr<PMidiDevice>::adopt(new PMidiDevice(client)));
    auto destination = std::make_unique<Destination>(sequencer_, ownPort_, address, clock_);
    // The device takes over the port.
    destination->port = new PMidiInput(devices_.back().get(), port, &destination->receiver);
    destination->port->setSubType("system");
    devices_.back()->addInput(destination->port, true);
    destinations_.push_back(std::move(destination));
}

void PAlsaMidiPorts::run()
{
    while (!stopping_) {
        for (const std::unique_ptr<Destination>& destination : destinations_)
            destination->receiver.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace vorn
