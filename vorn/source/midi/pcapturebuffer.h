// PCaptureBuffer, the MIDI capture buffer behind "Retrospective Record": it keeps the MIDI input
// played while the transport does not record, and turns it into a MIDI part afterwards.
#pragma once

#include "base/fobject.h"
#include "midi/pcapturefolding.h"
#include "midi/pmidiport.h"
#include "transport/irecord.h"
#include "transport/itransport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

class TGTransport;

// The input thread fills a fixed ring without a lock and without allocating: each message with
// its time of arrival, the project position then (a cycling transport's laps folded into the
// cycle, each counted), and whether the transport ran. A
// full ring overwrites the oldest message. The GUI thread reads the ring without disturbing the
// input (a message overwritten while being read is left out) and turns it into a part. Following
// the transport, the start of playback and the start and end of a real recording forget what
// was captured.
class PCaptureBuffer final : public IMidiReceiver, public ITransport, public IRecord
{
public:
    static constexpr int32_t kCapacity = 10000;
    // Seconds of a steady clock. Any thread.
    using Clock = double (*)();
    // What the transport does now. Any thread, without a lock.
    enum TransportState : int32_t
    {
        kStopped = 0,
        kRunning = 1,
        kRecording = 2,
    };
    using StateSource = TransportState (*)();

    // One message as captured.
    struct Captured
    {
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
        bool running = false;
        double arrival = 0.0;
        // While the transport ran: the project position, laps of a cycle folded into it.
        double position = 0.0;
        // The cycle lap it was played in, counted from the start of playback; 0 without cycle.
        int32_t lap = 0;
        // The right locator in project seconds when it was played.
        double right = 0.0;
    };

    // Follows the state (null: the global transport's); the clock stamps arrivals (null: the
    // steady clock). The buffer is the receiver of its own input. GUI thread.
    explicit PCaptureBuffer(StateSource state = nullptr, Clock clock = nullptr);
    PCaptureBuffer(const PCaptureBuffer&) = delete;
    PCaptureBuffer& operator=(const PCaptureBuffer&) = delete;
    ~PCaptureBuffer();

    // The process's buffer, set by its owner; null when there is none. GUI thread.
    static PCaptureBuffer* instance();
    static void setInstance(PCaptureBuffer* buffer);

    // "CaptureIn": the input whose connections the buffer listens to; the buffer owns it.
    PMidiInput* getInput() const { return input_.get(); }

    // Any one thread at a time (the input thread): keeps channel messages that arrive while the
    // transport does not record; system messages, system exclusive and "All Notes Off"
    // (controller 123), as the MIDI filter's defaults ask, are not kept. Answers 0,
    // so that the input goes on to its other receivers.
    int32_t receiveEvent(PMidiEvent* event) override;
    void dropEventsOf(const void*) override {}

    // GUI thread: the messages kept since the last reset that a part would be made of: the
    // newest run captured all while the transport ran, or all while it stood.
    void collect(std::vector<Captured>& out) const;
    // Whether "Retrospective Record" has something to record.
    bool isRecordPossible() const;
    // Forgets what was captured. Any thread.
    void reset();

    // Listens to the transport and registers as its recorder (null: none); the transport must
    // outlive the buffer or be followed no more first. GUI thread.
    void follow(TGTransport* transport);
    // The transport's notifications, from its task processing. The start takes the folding of
    // engine into project time that the playback follows, with the right locator; a locate and a
    // change of the locators or of the cycle take them anew, the laps counting on.
    bool start() override;
    // Marks where the running playback stopped, its project position and lap, which a note still
    // held then lasts to. No allocation, no lock.
    bool stop() override;
    bool locate(const TTime&) override;
    void setLocators(const TTime&, const TTime&) override { takeFolding(false); }
    void startRecord() override { reset(); }
    void stopRecord() override { reset(); }

    // Turns the captured input into MIDI parts on the first record-enabled MIDI track of the
    // active project, one part per cycle lap, all in one undoable action "Retrospective Record",
    // and resets. Input captured while the transport stood starts at the position (project
    // seconds) and keeps its distances; input captured while it ran lies where it was played,
    // never before 0 s (input stamped before the transport started from 0 s lies at 0 s). A
    // note whose note-off never came or came in a later lap lasts to the right locator of its
    // time when it was played, with the transport running, before that locator, else 0.5 s; one
    // still held in the lap the running transport stopped in lasts to where it stopped; one
    // whose note-off came at its own time lasts 0.5 s. False, with nothing changed, when there is
    // no active project (no reason), no record-enabled MIDI track or nothing captured (the reason
    // is then the alert's text), or when a part is refused (no reason): no part is then left and
    // the captured input is kept.
    // GUI thread.
    bool createParts(double position, const char16_t** reason = nullptr);

private:
    struct Slot;

    // Publishes the installed mapping's folding (engine as project time under another
    // transformer), with the lap count that makes the laps go on from the lap played now. Not
    // the input thread.
    void takeFolding(bool fromStart);

    StateSource state_;
    Clock clock_;
    IPtr<PMidiInput> input_;
    std::unique_ptr<Slot[]> slots_;
    // Messages claimed so far; the slot of message n is n modulo the capacity.
    std::atomic<uint64_t> claimed_{0};
    // The first message after the last reset.
    std::atomic<uint64_t> begin_{0};
    // The folding of the running playback and the right locator, in seconds; not cycling when
    // right <= left. The input thread reads it whole while the transport's notifications publish
    // it anew, one at a time under foldingWriter_.
    PCaptureFolding folding_;
    std::mutex foldingWriter_;
    TGTransport* followed_ = nullptr;
    // Where the running playback last stopped: set by stop, cleared by start.
    std::atomic<bool> stopped_{false};
    std::atomic<double> stopPosition_{0.0};
    std::atomic<int32_t> stopLap_{0};
};

// The transport device's command "Retrospective Record": with query, whether the process's
// buffer has something to record; otherwise the buffer's createParts at the transport's song
// position, showing the reason of a refusal. GUI thread.
bool retrospectiveRecordCommand(bool query);

} // namespace vorn
