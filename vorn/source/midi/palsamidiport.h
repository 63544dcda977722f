// The machine's sequencer as MIDI ports: the translation between MIDI bytes and sequencer events
// in both directions, the per-destination hand-off queue and the sender thread, the sources whose
// events the input thread turns back into MIDI events, and the ports that register and go as the
// sequencer announces other programs' ports.
#pragma once

#include "base/flock.h"
#include "base/fringbuffer.h"
#include "midi/pmidiport.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

class PCaptureBuffer;
class PMidiDevice;
class PMidiEvent;
class PSysexEvent;

// Turns a stream of MIDI bytes into sequencer events, keeping the running status from one call
// to the next, and sequencer events back into MIDI bytes. Any one thread at a time.
class PAlsaMidiTranslator
{
public:
    // Fills up to capacity events from the complete messages in the bytes and answers how many.
    // A message the bytes end inside is finished by the data bytes of the next call. A
    // system-exclusive event points into the bytes, which must outlive it: the message must end
    // inside one call's bytes, and one they end inside, or that a status other than a real-time
    // byte cuts short, makes no event (the status starts the next message). Data bytes without
    // a status, undefined system bytes and a message cut short by a status make no event; a
    // real-time byte keeps the running status and may stand inside a message (its event comes
    // first), a system common message ends it.
    int32_t translate(const uint8_t* bytes, int32_t count, snd_seq_event_t* events, int32_t capacity);
    // The bytes of a playback event: its system-exclusive message (F0, data bytes, F7; none when
    // its bytes do not begin with one), or its status and data bytes copied into the scratch,
    // each data byte to its low seven bits (the status and its data for a system status).
    // Answers the count.
    static int32_t bytesOf(const PMidiEvent& event, uint8_t (&scratch)[3], const uint8_t*& bytes);
    // The MIDI message of a sequencer event other than system exclusive, always with its full
    // status (incoming MIDI never leans on a running status); a value beyond a data byte's range
    // counts as the nearest one in it. Answers the count of bytes, 0 for an event that is no
    // MIDI message or names a key or controller beyond the range.
    static int32_t messageOf(const snd_seq_event_t& event, uint8_t (&message)[3]);

private:
    uint8_t runningStatus_ = 0;
    // The message the last call's bytes ended inside: its status (0 for none) and the data
    // bytes it had.
    uint8_t pendingStatus_ = 0;
    int32_t pendingCount_ = 0;
    uint8_t pending_[2] = {0, 0};
};

// Where a destination's translated events go: the sequencer, or a test's record.
class IAlsaEventSink
{
public:
    // False when the event was refused for now (the output pool full): it did not go out and
    // is to go out later.
    virtual bool output(snd_seq_event_t& event) = 0;
    // After a batch of output.
    virtual void flush() = 0;

protected:
    ~IAlsaEventSink() = default;
};

// One sequencer destination as the receiver of a MIDI port. The playing threads hand events over
// through a fixed ring, taking a reference and neither allocating nor waiting on a lock; the
// sender thread drains the ring, keeps what is not yet due and sends what is, in time order, a
// timed message a note sounds with before the note-ons of its time, whenever they came. A
// note-on with a length above 0, or with none and not marked immediate, is ended by a note-off the
// destination queues with it at its end (its length after it is taken, for one sent at once); a withdrawal of its sender sends that
// note-off at once when the note sounds, and the sender's note-offs it still holds too. Of two notes
// of one key and channel that overlap, the one that goes out first ends where the other goes out,
// and a key struck here whose notes have all ended gets no further note-off. Each event goes out on its own, with no running status
// carried over from the one before. An event the sink refuses is held again and goes out at the
// next drain, with those after it, in their order and ahead of everything handed over later.
class PAlsaMidiDestination final : public IMidiReceiver
{
public:
    // Seconds now, on the scale the events' times count. Any thread.
    using Clock = double (*)();
    // The time on the clock's scale of a playback (engine) time, for the events a track plays,
    // which are marked PEvent::kInputClockTime. The sender thread; no lock, no allocation.
    using FromPlayback = double (*)(double);
    static constexpr int32_t kQueueSize = 4096;
    // The most bytes of a system-exclusive message one event carries out.
    static constexpr int32_t kSysexChunk = 256;

    // Without a conversion playback times count as they are.
    PAlsaMidiDestination(IAlsaEventSink& sink, Clock clock, FromPlayback fromPlayback = nullptr);
    PAlsaMidiDestination(const PAlsaMidiDestination&) = delete;
    PAlsaMidiDestination& operator=(const PAlsaMidiDestination&) = delete;
    ~PAlsaMidiDestination();

    // Queues the event; answers 0 so that the sender's output goes on to its other connections.
    // An event finding the ring full is dropped and counted.
    int32_t receiveEvent(PMidiEvent* event) override;
    // Queues the withdrawal, so that it acts after the sender's events handed over before it.
    void dropEventsOf(const void* sender) override;
    // Queues the withdrawal of the one event like the given one (a reference is taken), so that
    // it acts after the events handed over before it: the first such event held goes as a
    // withdrawal of its sender would take it, a note that already sounds ending now.
    void dropEvent(PMidiEvent* like) override;

    // Sender thread: takes what the ring holds, then sends every held event due by now, the ones
    // the sink refused before first; from one it refuses on, they wait for the next drain.
    void drain();
    // As the destination closes, on the sender thread or once it has ended: drains, then ends
    // the notes that sound and sends every note-off still held and the rest of a
    // system-exclusive message part of which went out, and drops the rest.
    void close();
    // Queues a closing, so that it acts after the events handed over before it, as close acts
    // once it has drained: the notes that sound end and the note-offs held go out now, the rest
    // is dropped; a key whose note went out with no note-off held (one played thru, whose
    // release comes as an event of its own) gets a note-off too. For a destination that took
    // over one whose port went and came back, so that what sounded there when it went ends,
    // though the release of a key went to the port while it was gone. GUI thread, before the
    // sender thread drains the destination (as takeOver); the sender thread acts on it.
    void closeLater();
    // Takes over what a destination of the same port has not sent: the events handed over to
    // it, those it holds with their note-offs, and its counts of the keys it struck, so that the
    // port registered anew still ends the notes played on it. GUI thread, while no thread hands
    // events to either or drains either.
    void takeOver(PAlsaMidiDestination& before);
    // Events and withdrawals lost to a full ring, and events taken when the queue of held events
    // and note-offs had no room left.
    int64_t countDropped() const { return dropped_.load(std::memory_order_relaxed); }
    // Events and note-offs not yet sent.
    int32_t countHeld() const { return static_cast<int32_t>(held_.size()); }
    // Whether a note it sent has had no note-off yet. The sender thread, or once it no longer
    // drains the destination.
    bool soundsNotes() const;

private:
    // A queued event, or the note-off ending a note-on with a length.
    struct Held
    {
        double time;
        PMidiEvent* event;
        bool noteOff;
        // Of a system-exclusive message going out in chunks: the bytes already out.
        int32_t sent = 0;
    };

    bool push(void* item);
    // Lets go of an item of the ring: an event's reference, or that of the event a withdrawal of
    // one event names; a withdrawal of a sender's events holds none.
    static void releaseItem(void* item);
    void take(void* item, double now);
    // Takes out what the sender thread holds of the events withdrawn answers true for: the notes
    // that sound among them end now, their note-offs and the rest of a system-exclusive message
    // part of which went out go out now, the rest is dropped.
    template <class Withdrawn> void withdraw(Withdrawn withdrawn);
    static bool endsByNoteOff(const PMidiEvent& event);
    // A note-on with a velocity.
    static bool isStruck(const PMidiEvent& event);
    // Before the note-on held at the time is held: the note-off of a note of its key and channel
    // held ahead of it that ends after the time moves to the time, and the note-on's end is
    // brought to the time of a note-on of the key held after it that comes by that end.
    void makeRoomForNote(const PMidiEvent& event, double time, double& end);
    // After a note-on held at the time was withdrawn: the note-offs of its key and channel that
    // its room brought to the time go back to their notes' ends, or to a note-on of the key held
    // by then.
    void giveBackRoom(const PMidiEvent& withdrawn, double time);
    // The time the event is held for: one stamped on the playback clock converted.
    double placedTime(const PMidiEvent& event) const;
    // The first entry held later than the time, from index from on.
    std::vector<Held>::iterator heldAfter(double time, size_t from = 0);
    // Queues the entry behind those of its time, a timed message a note sounds with
    // (PMidiEvent::setsUpNotes) before the note-ons of its time held from index from on, and a
    // note-off before both; answers the entry's index.
    size_t hold(const Held& held, size_t from = 0);
    // Notes a note-on or a note-off about to go out in the count of its key; false for a
    // note-off of a key struck here whose every note has had its note-off, which then does not
    // go out.
    bool countKey(const Held& held);
    // The index of the event's key and channel in the key counts.
    static size_t keyOf(const PMidiEvent& event);
    // False when the sink refused the entry, which then left the key counts as they were; of a
    // system-exclusive message it notes the chunks that went out.
    bool send(Held& held);

    IAlsaEventSink& sink_;
    Clock clock_;
    FromPlayback fromPlayback_;
    FRingBuffer ring_{kQueueSize};
    // Several threads may hand over (the player's and the GUI's closing notes): this keeps
    // their pushes one at a time, held only for the push itself.
    FSpinLock pushing_;
    std::atomic<int64_t> dropped_{0};
    // Sender thread only: events taken from the ring and pending note-offs, in time order; each
    // holds a reference to its event.
    std::vector<Held> held_;
    // Sender thread only, per key (channel * 128 + pitch): the notes sent that have had no
    // note-off yet, and whether a note was ever sent.
    uint8_t unended_[16 * 128] = {};
    bool struck_[16 * 128] = {};
};

// One sequencer source as a registered MIDI port: the input thread hands it the source's events,
// and it delivers them as MIDI events, stamped with their time of arrival, to the port's
// connections on that thread. System exclusive arriving in several events is put together
// first. Made and destroyed on the GUI thread; after that neither receive nor the delivery it
// makes allocates or waits on a lock (events come from the event pool, the system-exclusive
// storage is made with the source).
class PAlsaMidiSource
{
public:
    // The longest system-exclusive message kept whole; longer ones are dropped and counted.
    static constexpr int32_t kSysexCapacity = 65536;

    // Delivers through the port (a reference is taken).
    explicit PAlsaMidiSource(PMidiOutput* port);
    PAlsaMidiSource(const PAlsaMidiSource&) = delete;
    PAlsaMidiSource& operator=(const PAlsaMidiSource&) = delete;
    ~PAlsaMidiSource();

    // Input thread: the event at the time (PAlsaMidiPorts::eventSeconds in the program); a
    // 14-bit controller or parameter change event arrives as its controller messages. Events
    // that are no MIDI message are ignored, and so is system exclusive not of variable length.
    void receive(const snd_seq_event_t& event, double time);
    PMidiOutput* getPort() const { return port_.get(); }
    // System-exclusive messages lost: too long, holding a status byte or an early F7, or
    // arriving while a receiver still held the previous one.
    int64_t countDropped() const { return dropped_.load(std::memory_order_relaxed); }
    // As the source's port goes, once the input thread no longer hands it events: delivers a
    // note-off at the time for each key struck that has had none since, for its release will
    // never come, and then each hold pedal still down goes up (0), since a synth holds a note
    // whose note-off came while a pedal held it. Allocates nothing. GUI thread (the input
    // thread through inputLost).
    void releaseHeldKeys(double time);
    // As a source of the same port, registered anew for a change of it, takes its place: the
    // keys and pedals held on the other stay held here, their releases still to come through
    // this one. GUI thread, while the input thread hands neither of them events.
    void takeHeldKeys(PAlsaMidiSource& before);
    // Input thread, when the sequencer discarded input that waited (it overflowed): a
    // system-exclusive message being put together has lost chunks and is dropped and counted,
    // and each key struck gets its note-off at the time and each hold pedal down goes up, for
    // their releases may have been lost.
    void inputLost(double time);

private:
    // The hold pedals, by place: sustain, sostenuto and hold 2, down from 64 on.
    static constexpr uint8_t kHoldPedals[] = {64, 66, 69};
    static constexpr uint8_t kPedalDown = 64;

    // Notes the key or hold pedal that the message delivered moves.
    void noteHeld(uint8_t status, uint8_t data1, uint8_t data2);
    // Delivers the message from the source at the time.
    void deliver(uint8_t status, uint8_t data1, uint8_t data2, double time);
    void receiveSysex(const uint8_t* bytes, int32_t count, double time);
    // A 14-bit controller or a parameter change of another program, one sequencer event: the
    // controller messages it stands for, the coarse half first and the parameter number before
    // its data entry; none for a number beyond the range.
    void receiveControllers(const snd_seq_event_t& event, double time);

    IPtr<PMidiOutput> port_;
    // Input thread only: the system-exclusive message being put together.
    std::vector<uint8_t> sysex_;
    bool sysexOpen_ = false;
    IPtr<PSysexEvent> sysexEvent_;
    std::atomic<int64_t> dropped_{0};
    // Input thread only, per key (channel * 128 + pitch): struck and not released since.
    bool held_[16 * 128] = {};
    // Input thread only, per channel and hold pedal place: down and not up since.
    bool pedals_[16][std::size(kHoldPedals)] = {};
};

// The library's calls on the sequencer's output buffer, apart so that tests can stand in for
// them: snd_seq_event_output, snd_seq_drain_output and snd_seq_extract_output without the event.
class IAlsaOutputBuffer
{
public:
    virtual ~IAlsaOutputBuffer() = default;

    virtual int put(snd_seq_event_t& event) = 0;
    virtual int drain() = 0;
    virtual int dropHead() = 0;
};

// Sends events through the output buffer. The sequencer takes the buffered events in order and
// stops at one it refuses, which stays at the head of the buffer: refused for good (its
// destination just went), it would make every later drain fail and all output stop. Such an
// event is dropped and counted, and the rest go out. Sender thread.
class PAlsaOutput
{
public:
    explicit PAlsaOutput(IAlsaOutputBuffer& buffer) : buffer_(buffer) {}

    // False when the event was refused for now (the sequencer's pool is full) and is to go out
    // later; an event refused for good is dropped.
    bool output(snd_seq_event_t& event);
    // Sends what the buffer holds; what the sequencer cannot take now stays for the next flush.
    void flush();
    // Events the sequencer refused for good, at the head of the buffer or when put. Any thread.
    int64_t countDropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    IAlsaOutputBuffer& buffer_;
    std::atomic<int64_t> dropped_{0};
};

// What the ports need of the sequencer; the program's is PAlsaSequencer, tests stand in for it.
class IAlsaSequencer
{
public:
    struct PortInfo
    {
        snd_seq_addr_t address{};
        std::string client;
        std::string port;
        unsigned capabilities = 0;
    };

    virtual ~IAlsaSequencer() = default;

    // GUI thread: the ports of every other program's client, in client and port order.
    virtual void listPorts(std::vector<PortInfo>& ports) = 0;
    // GUI thread: false for a port that is gone, and for the own and the system client's.
    virtual bool describePort(const snd_seq_addr_t& address, PortInfo& info) = 0;
    // GUI thread: the port's events come to the input thread from now on, or no longer.
    virtual bool subscribe(const snd_seq_addr_t& source) = 0;
    virtual void unsubscribe(const snd_seq_addr_t& source) = 0;
    // Sender thread; false when the event was refused for now and is to go out later.
    virtual bool output(const snd_seq_addr_t& destination, snd_seq_event_t& event) = 0;
    virtual void flushOutput() = 0;
    // Input thread: the descriptors that become readable when events wait; at most capacity.
    virtual int32_t fillDescriptors(pollfd* descriptors, int32_t capacity) = 0;
    // Input thread: the next waiting event, valid until the next call; null when none waits.
    // Sets overran (and leaves it otherwise) when input was lost before it: the sequencer's
    // input overflowed and it discarded what waited.
    virtual const snd_seq_event_t* nextEvent(bool& overran) = 0;
};

// The program's connection to the sequencer: one registered MIDI port per writable, subscribable
// port of every other client (a destination, sent to by the sender thread) and one per readable,
// subscribable port (a source, read by the input thread); ports that appear later register as
// the sequencer announces them, and those that go are taken out.
class PAlsaMidiPorts
{
public:
    // At most this many destinations and this many sources at once.
    static constexpr int32_t kMaxPorts = 256;

    // Opens the sequencer of that name as the client "Vorn" and registers the ports; a
    // sequencer that cannot be opened registers nothing, says so once on the error output and
    // answers null. GUI thread.
    static std::unique_ptr<PAlsaMidiPorts> open(const char* sequencerName, PAlsaMidiDestination::Clock clock,
                                                PAlsaMidiDestination::FromPlayback fromPlayback = nullptr);
    // The global transport's event time now, read at the call rather than at its last tick: the
    // scale on which played notes, clocks, timecode and clicks are stamped and arriving input is
    // taken as a system time (engine seconds while it renders offline); 0 without a transport.
    // Any thread, without a lock.
    static double eventSeconds();
    // The global transport's event time of a playback time (the time itself without one). Any
    // thread, without a lock.
    static double eventTimeOfPlayback(double time);
    // The program's ports, on the global transport's event time, with the capture
    // buffer listening to every source; the caller keeps them until the transport ends (null
    // without a sequencer). GUI thread.
    static std::unique_ptr<PAlsaMidiPorts> openForProgram();
    // Over any sequencer: registers the ports it lists and starts the sender and the input
    // thread; where the system refuses either thread, no port stays registered and the error
    // output says so. GUI thread.
    PAlsaMidiPorts(std::unique_ptr<IAlsaSequencer> sequencer, PAlsaMidiDestination::Clock clock,
                   PAlsaMidiDestination::FromPlayback fromPlayback = nullptr);
    // Joins both threads at once, releases the keys held on the sources, closes every destination
    // (what was handed over goes out and no note it played is left sounding), then takes every
    // port out of the registry. GUI thread.
    ~PAlsaMidiPorts();
    PAlsaMidiPorts(const PAlsaMidiPorts&) = delete;
    PAlsaMidiPorts& operator=(const PAlsaMidiPorts&) = delete;

    int32_t countDestinations() const { return static_cast<int32_t>(destinations_.size()); }
    int32_t countSources() const { return static_cast<int32_t>(sources_.size()); }
    // The capture input that every source is connected to (not counted; null clears it). The
    // sources there already are connected at once. GUI thread.
    void setCaptureInput(PMidiInput* input);
    // Announcements taken by the GUI thread so far.
    int64_t countAnnouncements() const { return announcements_.load(std::memory_order_relaxed); }

private:
    struct Destination;
    struct Source;
    class Announcer;
    template <class T> class Slots;

    // The input thread's handling of one event: an announcement of the system client is queued
    // for the GUI thread, any other event goes to its source.
    void dispatch(const snd_seq_event_t& event);
    // The input thread's handling of input the sequencer discarded: every source may have lost
    // some (PAlsaMidiSource::inputLost).
    void inputLost();
    // A destination made for the port takes over what the one it replaces has not sent, a source
    // the keys held on the one it replaces, whose port removePorts subscribed anew.
    void addPort(const IAlsaSequencer::PortInfo& info, Destination* replaced = nullptr,
                 Source* replacedSource = nullptr);
    // The ports of the client (all of them for a port below 0) go; a removed destination or
    // source is handed to the caller where it asks for it. A destination not asked for that
    // still holds events, or whose notes sound, waits in gone_ for its port's return, else it
    // is destroyed, as is a source not asked for. A source asked for is handed over only once
    // its port is subscribed again, and keeps its held keys for the source that replaces it; one
    // destroyed, or whose subscription is refused, releases them.
    void removePorts(int client, int port, std::unique_ptr<Destination>* removed = nullptr,
                     std::unique_ptr<Source>* removedSource = nullptr);
    // Ends both threads and joins them. GUI thread.
    void stopThreads();
    // Takes every port out of the registry. GUI thread.
    void removeAllPorts();
    // GUI thread: the queued announcements, then, when some may have been lost, the ports as
    // the sequencer lists them now.
    void takeAnnouncements();
    // GUI thread: the port comes, goes (SND_SEQ_EVENT_PORT_EXIT) or changes, as announced.
    void applyPortAnnouncement(int type, int client, int port);
    // GUI thread: registers the listed ports not registered, takes out those no longer listed and
    // registers anew those whose directions or names (their own or their client's) changed.
    void rescanPorts();
    // The device of the port's client, made when the client has none yet: named as the client,
    // or, where another client's device has that name (two devices of one model), with a blank
    // and the first number from 2 on that no device has, so that the ports' identifiers tell the
    // clients apart.
    PMidiDevice* deviceFor(const IAlsaSequencer::PortInfo& info);
    void dropDeviceIfEmpty(PMidiDevice* device);
    void runSender();
    void runInput();

    std::unique_ptr<IAlsaSequencer> sequencer_;
    PAlsaMidiDestination::Clock clock_;
    PAlsaMidiDestination::FromPlayback fromPlayback_;
    // A client's device: the client's number and name as the sequencer lists them.
    struct ClientDevice
    {
        int client;
        std::string name;
        IPtr<PMidiDevice> device;
    };
    // The client's name as the sequencer listed it when its device was made; empty for a device
    // not held.
    const std::string& clientNameOf(const PMidiDevice& device) const;

    std::vector<ClientDevice> devices_;
    std::vector<std::unique_ptr<Destination>> destinations_;
    // A destination whose port went (its device unplugged) while notes it played still
    // sounded, kept under its client's and its port's names: a port of those names that comes
    // back takes it over and ends them there, else the device, never told, would hold them.
    // The oldest goes when kMaxPorts are kept.
    struct GoneDestination
    {
        std::string client;
        std::string port;
        std::unique_ptr<Destination> destination;
    };
    std::vector<GoneDestination> gone_;
    std::vector<std::unique_ptr<Source>> sources_;
    std::unique_ptr<Slots<Destination>> sending_;
    std::unique_ptr<Slots<Source>> receiving_;
    // Announcements from the input thread to the GUI thread, packed into the pointer's bits.
    FRingBuffer announced_{1024};
    // Set by the input thread when an announcement found the ring full or input was lost to an
    // overflow (announcements among it), taken by the GUI thread's next take, which lists the
    // ports anew: the last state of a port announced in a burst is not lost with it.
    std::atomic<bool> rescanOwed_{false};
    IPtr<Announcer> announcer_;
    std::atomic<int64_t> announcements_{0};
    PMidiInput* captureInput_ = nullptr;
    std::unique_ptr<PCaptureBuffer> captureBuffer_;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread sender_;
    std::thread input_;
};

} // namespace vorn
