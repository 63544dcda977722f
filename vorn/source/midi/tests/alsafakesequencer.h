// FakeSequencer: a stand-in for the machine's sequencer in tests of the MIDI ports: its ports are
// a list the test edits, and the events it hands the input thread are those the test posts; the
// ports' announcements taken as the GUI thread takes them.
#pragma once

#include "collect/fmessenger.h"
#include "midi/palsamidiport.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::test {

// Waits until the condition holds, giving up after a generous while; answers the condition.
template <class Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The events go from one posting thread to the input thread through a fixed ring.
class FakeSequencer final : public IAlsaSequencer
{
public:
    static constexpr size_t kRing = 4096;

    FakeSequencer() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) { taken_.reserve(kRing); }
    ~FakeSequencer() override { close(wake_); }

    // The ports listed and described, and the subscriptions; guarded, as the GUI thread and
    // the test read them.
    void addPort(int client, int port, const char* clientName, const char* portName, unsigned capabilities)
    {
        std::lock_guard<std::mutex> guard(lock_);
        ports_.push_back({{uint8_t(client), uint8_t(port)}, clientName, portName, capabilities});
    }
    void removeClient(int client)
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::erase_if(ports_, [client](const PortInfo& info) { return info.address.client == client; });
    }
    // From now on every subscription is refused, or granted again.
    void refuseSubscriptions(bool refuse)
    {
        std::lock_guard<std::mutex> guard(lock_);
        refusing_ = refuse;
    }
    bool isSubscribed(int client, int port)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return subscribed_.count({client, port}) != 0;
    }

    // One posting thread at a time: false when the ring is full.
    bool post(const snd_seq_event_t& event) { return post(event, false); }
    // The input overflows here, after the events posted so far: the input thread learns of the
    // loss as it comes to the events posted next.
    bool overflow() { return post(snd_seq_event_t{}, true); }
    // An announcement of the system client about the port.
    bool announce(int type, int client, int port)
    {
        snd_seq_event_t event{};
        event.type = static_cast<snd_seq_event_type_t>(type);
        event.source = {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
        event.data.addr = {uint8_t(client), uint8_t(port)};
        return post(event);
    }
    uint64_t countTaken() const { return read_.load(std::memory_order_acquire); }
    // The events the sequencer took from the sender thread, and the kind of the last one.
    int64_t countSent() const { return sent_.load(); }
    int lastSentType() const { return lastSentType_.load(); }
    // From now on the sequencer's pool takes nothing, as the library's non-blocking drain finds it
    // when a destination does not keep up: what is put out waits in the output buffer until a
    // flush finds the pool taking again. Or it takes again.
    void fillPool(bool full)
    {
        std::lock_guard<std::mutex> guard(outputLock_);
        poolFull_ = full;
    }
    // The events put out that wait in the output buffer.
    size_t countWaiting()
    {
        std::lock_guard<std::mutex> guard(outputLock_);
        return waiting_.size();
    }

    void listPorts(std::vector<PortInfo>& ports) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        ports.insert(ports.end(), ports_.begin(), ports_.end());
    }
    bool describePort(const snd_seq_addr_t& address, PortInfo& info) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const PortInfo& port : ports_)
            if (port.address.client == address.client && port.address.port == address.port) {
                info = port;
                return true;
            }
        return false;
    }
    bool subscribe(const snd_seq_addr_t& source) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (refusing_)
            return false;
        subscribed_.insert({source.client, source.port});
        return true;
    }
    void unsubscribe(const snd_seq_addr_t& source) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        subscribed_.erase({source.client, source.port});
    }
    bool output(const snd_seq_addr_t& destination, snd_seq_event_t& event) override
    {
        std::lock_guard<std::mutex> guard(outputLock_);
        const Taken taken{destination.client, event.type, event.data.note.note};
        if (poolFull_ || !waiting_.empty())
            waiting_.push_back(taken);
        else
            take(taken);
        return true;
    }
    void flushOutput() override
    {
        std::lock_guard<std::mutex> guard(outputLock_);
        if (poolFull_)
            return;
        for (const Taken& taken : waiting_)
            take(taken);
        waiting_.clear();
    }
    int32_t fillDescriptors(pollfd* descriptors, int32_t capacity) override
    {
        if (capacity < 1)
            return 0;
        descriptors[0] = {wake_, POLLIN, 0};
        return 1;
    }
    const snd_seq_event_t* nextEvent(bool& overran) override
    {
        if (handed_) {
            read_.fetch_add(1, std::memory_order_release);
            handed_ = false;
        }
        for (;;) {
            const uint64_t at = read_.load(std::memory_order_relaxed);
            if (at == written_.load(std::memory_order_acquire)) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
                if (at == written_.load(std::memory_order_acquire))
                    return nullptr;
            }
            if (!lost_[at % kRing]) {
                handed_ = true;
                return &events_[at % kRing];
            }
            overran = true;
            read_.fetch_add(1, std::memory_order_release);
        }
    }

    // An event the sequencer took: the client it went to, its kind and, for a note, its key.
    struct Taken
    {
        int client;
        int type;
        int key;
    };
    std::vector<Taken> taken()
    {
        std::lock_guard<std::mutex> guard(outputLock_);
        return taken_;
    }

private:
    void take(const Taken& taken)
    {
        taken_.push_back(taken);
        lastSentType_.store(taken.type);
        sent_.fetch_add(1);
    }
    bool post(const snd_seq_event_t& event, bool lost)
    {
        const uint64_t at = written_.load(std::memory_order_relaxed);
        if (at - read_.load(std::memory_order_acquire) >= kRing)
            return false;
        events_[at % kRing] = event;
        lost_[at % kRing] = lost;
        written_.store(at + 1, std::memory_order_release);
        const uint64_t one = 1;
        return write(wake_, &one, sizeof one) == sizeof one;
    }

    int wake_;
    std::mutex lock_;
    std::vector<PortInfo> ports_;
    std::set<std::pair<int, int>> subscribed_;
    bool refusing_ = false;
    std::array<snd_seq_event_t, kRing> events_{};
    // Marks the places where the input overflowed.
    std::array<bool, kRing> lost_{};
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> read_{0};
    bool handed_ = false;
    std::atomic<int64_t> sent_{0};
    std::atomic<int> lastSentType_{-1};
    std::mutex outputLock_;
    bool poolFull_ = false;
    std::vector<Taken> waiting_;
    std::vector<Taken> taken_;
};

// The sequencer's output buffer as the library keeps it: events put in wait in order, a drain
// hands them to the sequencer up to one for a destination that is gone, which stays at the
// head; a put into a full buffer drains it first and fails with the drain. One thread.
class FakeOutputBuffer final : public IAlsaOutputBuffer
{
public:
    explicit FakeOutputBuffer(size_t capacity) : capacity_(capacity) {}

    // Events for the destination are refused for good from now on.
    void removeDestination(int client) { gone_.insert(client); }
    // The pool of the sequencer takes nothing from now on, or takes again.
    void fillPool(bool full) { poolFull_ = full; }
    // A variable-length event longer than the bytes is refused for good, as one longer than
    // the output buffer.
    void holdAtMost(size_t bytes) { longest_ = bytes; }
    // The note numbers of the events the sequencer took, in order.
    const std::vector<int>& delivered() const { return delivered_; }
    size_t countWaiting() const { return waiting_.size(); }

    int put(snd_seq_event_t& event) override
    {
        if (snd_seq_ev_is_variable(&event) && event.data.ext.len > longest_)
            return -EINVAL;
        if (waiting_.size() == capacity_) {
            const int result = drain();
            if (result < 0)
                return result;
        }
        waiting_.push_back(event);
        return int(waiting_.size());
    }
    int drain() override
    {
        while (!waiting_.empty()) {
            if (poolFull_)
                return -EAGAIN;
            const snd_seq_event_t& head = waiting_.front();
            if (gone_.count(head.dest.client))
                return -ENOENT;
            delivered_.push_back(head.data.note.note);
            waiting_.erase(waiting_.begin());
        }
        return 0;
    }
    int dropHead() override
    {
        if (waiting_.empty())
            return -ENOENT;
        waiting_.erase(waiting_.begin());
        return int(waiting_.size());
    }

private:
    size_t capacity_;
    std::vector<snd_seq_event_t> waiting_;
    std::set<int> gone_;
    bool poolFull_ = false;
    size_t longest_ = SIZE_MAX;
    std::vector<int> delivered_;
};

// Hands the ports a sequencer that the test keeps: the fake outlives the ports closed over it.
class BorrowedSequencer final : public IAlsaSequencer
{
public:
    explicit BorrowedSequencer(IAlsaSequencer& sequencer) : sequencer_(sequencer) {}
    static std::unique_ptr<IAlsaSequencer> of(IAlsaSequencer& sequencer)
    {
        return std::make_unique<BorrowedSequencer>(sequencer);
    }

    void listPorts(std::vector<PortInfo>& ports) override { sequencer_.listPorts(ports); }
    bool describePort(const snd_seq_addr_t& address, PortInfo& info) override
    {
        return sequencer_.describePort(address, info);
    }
    bool subscribe(const snd_seq_addr_t& source) override { return sequencer_.subscribe(source); }
    void unsubscribe(const snd_seq_addr_t& source) override { sequencer_.unsubscribe(source); }
    bool output(const snd_seq_addr_t& destination, snd_seq_event_t& event) override
    {
        return sequencer_.output(destination, event);
    }
    void flushOutput() override { sequencer_.flushOutput(); }
    int32_t fillDescriptors(pollfd* descriptors, int32_t capacity) override
    {
        return sequencer_.fillDescriptors(descriptors, capacity);
    }
    const snd_seq_event_t* nextEvent(bool& overran) override { return sequencer_.nextEvent(overran); }

private:
    IAlsaSequencer& sequencer_;
};

constexpr unsigned kBothWays =
    SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kReadOnly = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

// The sequencer announces a change of the port, and the GUI thread takes it at idle (the posted
// messages delivered). Call through ASSERT_NO_FATAL_FAILURE.
inline void announceAndTake(FakeSequencer& sequencer, PAlsaMidiPorts& ports, int type, int client, int port)
{
    const int64_t taken = ports.countAnnouncements();
    ASSERT_TRUE(sequencer.announce(type, client, port));
    ASSERT_TRUE(eventually([] { return FMessenger::instance()->hasMessages(); }));
    ASSERT_TRUE(eventually([&] {
        FMessenger::instance()->deliverPostedMessages();
        return ports.countAnnouncements() != taken;
    })) << "the announcement is taken";
}

inline snd_seq_event_t noteFrom(int client, int port, uint8_t status, uint8_t key, uint8_t velocity)
{
    snd_seq_event_t event{};
    if ((status & 0xF0) == 0x80)
        snd_seq_ev_set_noteoff(&event, status & 0x0F, key, velocity);
    else
        snd_seq_ev_set_noteon(&event, status & 0x0F, key, velocity);
    event.source = {uint8_t(client), uint8_t(port)};
    return event;
}

} // namespace vorn::test
