// The capture buffer: the lock-free ring the input fills and the part made of it.
#include "midi/pcapturebuffer.h"

#include "collect/utranslatedstring.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "gui/shell/ualertbox.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidievent.h"
#include "transport/tcycletransformer.h"
#include "transport/tgtransport.h"

#include <algorithm>
#include <chrono>

namespace vorn {

namespace {

const UTranslatedString kRetrospectiveRecord("Retrospective Record");
const UTranslatedString kNoTrack("There is no MIDI track record enabled");
const UTranslatedString kNoEvents("There are no events in the buffer");

// The length of a note whose note-off never came and that was not played before the right
// locator, and of one that ends at or before its start.
constexpr double kOpenNoteLength = 0.5;
// A slot's stamp while its message is written.
constexpr uint64_t kWriting = ~uint64_t(0);

PCaptureBuffer* processBuffer = nullptr;

PCaptureBuffer::TransportState globalTransportState()
{
    const TGTransport* transport = TGTransport::instance();
    if (!transport)
        return PCaptureBuffer::kStopped;
    if (transport->isRecording())
        return PCaptureBuffer::kRecording;
    return transport->isPlaying() ? PCaptureBuffer::kRunning : PCaptureBuffer::kStopped;
}

// The engine position at an input stamp, which counts on the transport's event (system) time.
double engineTimeOf(double inputTime)
{
    const TGTransport* transport = TGTransport::instance();
    return transport ? transport->systemToEngineTime(inputTime) : inputTime;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isNoteOff(const PCaptureBuffer::Captured& message)
{
    const uint8_t kind = message.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && message.data2 == 0);
}

// The model event of a channel message other than a note; null for none.
MMidiEvent* modelEventOf(const PCaptureBuffer::Captured& message)
{
    switch (message.status & 0xF0) {
    case 0xA0: return new MMidiPolyPressure(message.data1, message.data2);
    case 0xB0: return new MMidiController(message.data1, message.data2);
    case 0xC0: return new MMidiProgramChange(message.data1);
    case 0xD0: return new MMidiAfterTouch(message.data1);
    case 0xE0: return new MMidiPitchBend((message.data2 << 7) | message.data1);
    default: return nullptr;
    }
}

// The first record-enabled MIDI track of the project, in project order.
MMidiTrackEvent* recordEnabledMidiTrack(MRoot& root)
{
    std::vector<MTrackEvent*> tracks;
    root.collectTracks(tracks, true);
    for (MTrackEvent* track : tracks)
        if (track->isTypeOf("MMidiTrackEvent", true) && track->getTrack() && track->getTrack()->isTypeOf("MMidiTrack", true) &&
            static_cast<MMidiTrack*>(track->getTrack())->isRecordEnabled())
            return static_cast<MMidiTrackEvent*>(track);
    return nullptr;
}

} // namespace

// One message of the ring: the stamp is the number of the message it holds, kWriting while it
// is written, so that a reader sees whether it read one message whole.
struct PCaptureBuffer::Slot
{
    std::atomic<uint64_t> stamp{kWriting};
    std::atomic<uint32_t> message{0};
    std::atomic<double> arrival{0.0};
    std::atomic<double> position{0.0};
    std::atomic<int32_t> lap{0};
    std::atomic<double> right{0.0};
};

PCaptureBuffer::PCaptureBuffer(StateSource state, Clock clock)
    : state_(state ? state : &globalTransportState), clock_(clock ? clock : &steadySeconds),
      input_(IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "CaptureIn", this))), slots_(new Slot[kCapacity])
{
}

PCaptureBuffer::~PCaptureBuffer()
{
    follow(nullptr);
    if (processBuffer == this)
        processBuffer = nullptr;
    input_->disconnectAll();
    input_->setReceiver(nullptr);
}

PCaptureBuffer* PCaptureBuffer::instance() { return processBuffer; }

void PCaptureBuffer::setInstance(PCaptureBuffer* buffer) { processBuffer = buffer; }

int32_t PCaptureBuffer::receiveEvent(PMidiEvent* event)
{
    if (!event || event->getStatus() >= 0xF0)
        return 0;
    // The MIDI filter's defaults keep "All Notes Off" out of recording.
    if ((event->getStatus() & 0xF0) == 0xB0 && event->getData1() == PMidiEvent::kAllNotesOff)
        return 0;
    const TransportState state = state_();
    if (state == kRecording)
        return 0;
    const bool running = state == kRunning;
    // Folded as the mapping folds, from the copy of its folding, without the mapping's lock.
    double position = 0.0;
    const PCaptureFolding::Record folding = folding_.read();
    const int32_t lap = folding.lapAt(engineTimeOf(event->getTime()), position);
    const uint64_t number = claimed_.fetch_add(1, std::memory_order_relaxed);
    Slot& slot = slots_[number % kCapacity];
    slot.stamp.store(kWriting, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.message.store(uint32_t(event->getStatus()) | uint32_t(event->getData1()) << 8 |
                           uint32_t(event->getData2()) << 16 | uint32_t(running) << 24,
                       std::memory_order_relaxed);
    slot.arrival.store(clock_(), std::memory_order_relaxed);
    slot.position.store(position, std::memory_order_relaxed);
    slot.lap.store(lap, std::memory_order_relaxed);
    slot.right.store(folding.rightLocator, std::memory_order_relaxed);
    slot.stamp.store(number, std::memory_order_release);
    return 0;
}

void PCaptureBuffer::collect(std::vector<Captured>& out) const
{
    out.clear();
    const uint64_t end = claimed_.load(std::memory_order_acquire);
    const uint64_t start = std::max(begin_.load(), end > uint64_t(kCapacity) ? end - kCapacity : 0);
    for (uint64_t number = start; number < end; ++number) {
        const Slot& slot = slots_[number % kCapacity];
        if (slot.stamp.load(std::memory_order_acquire) != number)
            continue;
        const uint32_t message = slot.message.load(std::memory_order_relaxed);
        Captured captured{uint8_t(message),
                          uint8_t(message >> 8),
                          uint8_t(message >> 16),
                          ((message >> 24) & 1) != 0,
                          slot.arrival.load(std::memory_order_relaxed),
                          slot.position.load(std::memory_order_relaxed),
                          slot.lap.load(std::memory_order_relaxed),
                          slot.right.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.stamp.load(std::memory_order_relaxed) == number)
            out.push_back(captured);
    }
    // Input played while the transport ran and while it stood is never mixed: the newest run.
    // A note-off starts no run of its own: the release of a key held across the stop or the
    // start would otherwise leave the whole performance before it out. It ends nothing in the
    // run before it, whose note then lasts as one whose note-off never came.
    const auto newest = std::find_if(out.rbegin(), out.rend(), [](const Captured& c) { return !isNoteOff(c); });
    if (newest == out.rend()) {
        out.clear();
        return;
    }
    const bool running = newest->running;
    const auto afterNewest = newest.base();
    const auto otherRun = [running](const Captured& c) { return c.running != running; };
    const auto other = std::find_if(newest, out.rend(), otherRun);
    const auto kept = std::remove_if(afterNewest, out.end(), otherRun);
    out.erase(kept, out.end());
    out.erase(out.begin(), other.base());
}

bool PCaptureBuffer::isRecordPossible() const
{
    return claimed_.load(std::memory_order_acquire) > begin_.load();
}

void PCaptureBuffer::reset() { begin_ = claimed_.load(std::memory_order_acquire); }

void PCaptureBuffer::follow(TGTransport* transport)
{
    if (followed_) {
        followed_->removeListener(this);
        followed_->removeRecord(this);
    }
    followed_ = transport;
    if (followed_) {
        followed_->addListener(this);
        followed_->addRecord(this);
        // The input that comes before the transport's next notification finds its right locator.
        takeFolding(false);
    }
}

bool PCaptureBuffer::start()
{
    // Playing along starts afresh: what was captured before the start is forgotten.
    stopped_.store(false);
    reset();
    takeFolding(true);
    return true;
}

bool PCaptureBuffer::stop()
{
    if (!followed_)
        return true;
    double position = 0.0;
    stopLap_.store(folding_.read().lapAt(followed_->getEnginePosition().getSeconds(), position));
    stopPosition_.store(position);
    stopped_.store(true);
    return true;
}

bool PCaptureBuffer::locate(const TTime&)
{
    takeFolding(false);
    return true;
}

void PCaptureBuffer::takeFolding(bool fromStart)
{
    PCaptureFolding::Record next;
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    if (!followed_ || !mapping || !mapping->getCycleFolding(next.folding))
        next.folding = TCycleFolding{};
    const double engine = followed_ ? followed_->getEnginePosition().getSeconds() : 0.0;
    next.rightLocator = followed_ ? followed_->getRightLocator().getSeconds() : 0.0;
    std::lock_guard<std::mutex> guard(foldingWriter_);
    double position = 0.0;
    const int32_t lapNow = fromStart ? 0 : folding_.read().lapAt(engine, position);
    // The lap played now keeps its count under the new folding.
    next.lapBase = lapNow - next.lapAt(engine, position);
    folding_.publish(next);
}

bool PCaptureBuffer::createParts(double position, const char16_t** reason)
{
    const auto refuse = [reason](const UTranslatedString* text) {
        if (reason)
            *reason = text ? text->text() : nullptr;
        return false;
    };
    MRoot* root = MProject::getActiveRoot();
    if (!root)
        return refuse(nullptr);
    MMidiTrackEvent* track = recordEnabledMidiTrack(*root);
    IPtr<MContext> context = track ? IPtr<MContext>::adopt(MContext::createForListNode(track->getListNode())) : IPtr<MContext>();
    if (!context)
        return refuse(&kNoTrack);
    std::vector<Captured> captured;
    collect(captured);
    if (captured.empty())
        return refuse(&kNoEvents);

    // Input captured while the transport stood starts at the position and keeps its distances.
    const bool stood = !captured.front().running;
    // Input stamped before the start of the time line (played as the transport started from
    // there, within its lead time) lies at its start, where playback can reach it.
    const auto timeOf = [&](const Captured& c) {
        return std::max(0.0, stood ? position + (c.arrival - captured.front().arrival) : c.position);
    };
    // A note played before the right locator of its time lasts to it unless its note-off in the
    // same lap ends it: a note held at the cycle's end sounds to the cycle's end, wherever the
    // locator went after it was played. One still held where the running transport stopped, in
    // the lap it stopped in, lasts to there.
    const bool stopped = !stood && stopped_.load();
    const double stopPosition = stopPosition_.load();
    const int32_t stopLap = stopLap_.load();
    const auto openEnd = [&](const Captured& c, double start) {
        if (stopped && c.lap == stopLap && start < stopPosition)
            return stopPosition;
        return !stood && start < c.right ? c.right : start + kOpenNoteLength;
    };
    struct Placed
    {
        MMidiEvent* event;
        double start;
        double end;
        bool open;
        int32_t lap;
    };
    std::vector<Placed> placed;
    for (const Captured& c : captured) {
        const double time = timeOf(c);
        if (isNoteOff(c)) {
            // The note-off ends the newest open note of its channel and key; one of an earlier lap
            // keeps the length of a note without a note-off, its part having ended. One that
            // would end at or before its start lasts half a second.
            const auto open = std::find_if(placed.rbegin(), placed.rend(), [&c](const Placed& p) {
                return p.open && p.event->getStatus() == MMidiNote::kStatus &&
                       p.event->getChannel() == (c.status & 0x0F) && p.event->getData1() == c.data1;
            });
            if (open != placed.rend()) {
                if (open->lap == c.lap)
                    open->end = time > open->start ? time : open->start + kOpenNoteLength;
                open->open = false;
                open->event->setData3(c.data2);
            }
            continue;
        }
        MMidiEvent* event = (c.status & 0xF0) == 0x90 ? new MMidiNote(c.data1, c.data2) : modelEventOf(c);
        if (!event)
            continue;
        event->setChannel(c.status & 0x0F);
        const bool point = event->isPointEvent();
        placed.push_back({event, time, point ? time : openEnd(c, time), !point, c.lap});
    }

    if (placed.empty())
        return refuse(&kNoEvents);
    // One part per lap, in the order played, each from its first event to its last end; the
    // inserts are one action, all made or, when one is refused, none.
    IPtr<MMacroCommand> inserts = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    std::vector<MMidiPartEvent*> made;
    for (auto first = placed.begin(); first != placed.end();) {
        const int32_t lap = first->lap;
        const auto last = std::find_if(first, placed.end(), [lap](const Placed& p) { return p.lap != lap; });
        auto* part = new MMidiPartEvent;
        part->setName(track->getName());
        part->setDomain(context->getDomain());
        context->setEventStartFromAbsolute(part, first->start);
        const MContext inside(*context, part);
        double end = first->start;
        for (auto it = first; it != last; ++it) {
            inside.setEventStartFromAbsolute(it->event, it->start);
            if (!it->event->isPointEvent())
                inside.setEventEndFromAbsolute(it->event, it->end);
            end = std::max(end, it->end);
            part->getListNode()->addEvent(it->event);
        }
        context->setEventEndFromAbsolute(part, end);
        first = last;
        // The command takes over the part's reference, the macro the command's.
        inserts->addCommand(new MInsertCommand(part, track->getListNode()));
        made.push_back(part);
    }
    if (!inserts->executeAsAction(kRetrospectiveRecord.text(), root))
        return refuse(nullptr);
    // The track's parts in one walk (a look-up by index walks from the head each time), selected
    // once the walk's read lock is gone.
    std::vector<MEvent*> trackParts;
    {
        IPtr<MAccessor> events = IPtr<MAccessor>::adopt(track->getListNode()->newAccessor(MAccessor::kRead));
        while (MEvent* event = events->next())
            if (event->isPart())
                trackParts.push_back(event);
    }
    for (MEvent* event : trackParts)
        event->setSelected(std::find(made.begin(), made.end(), event) != made.end());
    reset();
    return true;
}

bool retrospectiveRecordCommand(bool query)
{
    PCaptureBuffer* buffer = PCaptureBuffer::instance();
    if (query)
        return buffer && buffer->isRecordPossible();
    if (!buffer)
        return false;
    TGTransport* transport = TGTransport::instance();
    const char16_t* reason = nullptr;
    if (buffer->createParts(transport ? transport->getPositionSeconds() : 0.0, &reason))
        return true;
    if (reason)
        showAlert(reason, kAlertWarning);
    return false;
}

} // namespace vorn
