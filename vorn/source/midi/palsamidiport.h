// The MIDI destinations of the machine's sequencer: the translation of MIDI bytes into sequencer
// events, the per-destination hand-off queue, the sender thread that empties the queues, and the
// start-up that registers one MIDI port for each destination other programs offer.
#pragma once

#include "base/fringbuffer.h"
#include "midi/pmidiport.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

class PMidiDevice;
class PMidiEvent;

// Turns a stream of MIDI bytes into sequencer events, keeping the running status from one call
// to the next. Any one thread at a time.
class PAlsaMidiTranslator
{
public:
    // Fills up to capacity events from the complete messages in the bytes and answers how many.
    // A system-exclusive event points into the bytes, which must outlive it. Data bytes without
    // a status, system common and real-time bytes and an unfinished message make no event.
    int32_t translate(const uint8_t* bytes, int32_t count, snd_seq_event_t* events, int32_t capacity);
    // The bytes of a playback event: its system-exclusive bytes, or its status and data bytes
    // copied into the scratch (the status alone for a system status). Answers the count.
    static int32_t bytesOf(const PMidiEvent& event, uint8_t (&scratch)[3], const uint8_t*& bytes);

private:
    uint8_t runningStatus_ = 0;
};

// Where a destination's translated events go: the sequencer, or a test's record.
class IAlsaEventSink
{
public:
    virtual void output(snd_seq_event_t& event) = 0;
    // After a batch of output.
    virtual void flush() = 0;

protected:
    ~IAlsaEventSink() = default;
};

// One sequencer destination as the receiver of a MIDI port. The playing threads hand events over
// through a fixed ring, taking a reference and neither allocating nor waiting on a lock; the
// sender thread drains the ring, keeps what is not yet due and sends what is, in time order.
class PAlsaMidiDestination final : public IMidiReceiver
{
public:
    // Engine seconds now, as the events' times count. Any thread.
    using Clock = double (*)();
    static constexpr int32_t kQueueSize = 4096;

    PAlsaMidiDestination(IAlsaEventSink& sink, Clock clock);
    PAlsaMidiDestination(const PAlsaMidiDestination&) = delete;
    PAlsaMidiDestination& operator=(const PAlsaMidiDestination&) = delete;
    ~PAlsaMidiDestination();

    // Queues the event; answers 0 so that the sender's output goes on to its other connections.
    // An event finding the ring full is dropped and counted.
    int32_t receiveEvent(PMidiEvent* event) override;
    // Queues the withdrawal, so that it acts after the sender's events handed over before it.
    void dropEventsOf(const void* sender) override;

    // Sender thread: takes what the ring holds, then sends every held event due by now.
    void drain();
    // Events and withdrawals lost to a full ring.
    int64_t countDropped() const { return dropped_.load(std::memory_order_relaxed); }
    int32_t countHeld() const { return static_cast<int32_t>(held_.size()); }

private:
    bool push(void* item);
    void take(void* item);
    void send(PMidiEvent& event);

    IAlsaEventSink& sink_;
    Clock clock_;
    FRingBuffer ring_{kQueueSize};
    // Several threads may hand over (the player's and the GUI's closing notes): this keeps
    // their pushes one at a time, held only for the push itself.
    std::atomic_flag pushing_ = ATOMIC_FLAG_INIT;
    std::atomic<int64_t> dropped_{0};
    // Sender thread only: events taken from the ring, in time order.
    std::vector<PMidiEvent*> held_;
    PAlsaMidiTranslator translator_;
};

// The program's connection to the sequencer: the client "Vorn", one registered MIDI port per
// writable, subscribable port of every other client, and the thread that sends to them.
class PAlsaMidiPorts
{
public:
    // Opens the sequencer of that name and registers the ports; a sequencer that cannot be
    // opened registers nothing, says so once on the error output and answers null. GUI thread.
    static std::unique_ptr<PAlsaMidiPorts> open(const char* sequencerName, PAlsaMidiDestination::Clock clock);
    // The program's ports, following the global transport's engine position; the caller keeps
    // them until the transport ends (null without a sequencer). GUI thread.
    static std::unique_ptr<PAlsaMidiPorts> openForProgram();
    ~PAlsaMidiPorts();
    PAlsaMidiPorts(const PAlsaMidiPorts&) = delete;
    PAlsaMidiPorts& operator=(const PAlsaMidiPorts&) = delete;

    int32_t countPorts() const { return static_cast<int32_t>(destinations_.size()); }

private:
    struct Destination;
    explicit PAlsaMidiPorts(snd_seq_t* sequencer, int32_t ownPort, PAlsaMidiDestination::Clock clock);
    void addDestination(const char* client, const char* port, const snd_seq_addr_t& address);
    void run();

    snd_seq_t* sequencer_;
    int32_t ownPort_;
    PAlsaMidiDestination::Clock clock_;
    std::vector<IPtr<PMidiDevice>> devices_;
    std::vector<std::unique_ptr<Destination>> destinations_;
    std::atomic<bool> stopping_{false};
    std::thread sender_;
};

} // namespace vorn
