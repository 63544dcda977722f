// PMidiOutput and PMidiInput, the MIDI ports of a device, and IMidiReceiver, to which an input
// hands the events it receives.
#pragma once

#include "base/flock.h"
#include "devices/pport.h"

#include <atomic>
#include <string>
#include <vector>

namespace vorn {

class PMidiEvent;

// What stands behind a MIDI input: a driver port, a recorder, the in-process loopback.
class IMidiReceiver
{
public:
    // The event stays the caller's: a receiver that keeps it takes a reference. Answers 2 when
    // it took the event for good.
    virtual int32_t receiveEvent(PMidiEvent* event) = 0;
    // Drops the still-queued events of the sender.
    virtual void dropEventsOf(const void* sender) = 0;
    // Drops the one still-queued event of the same sender, time, message and length as the
    // given one, which stays the caller's (a receiver that keeps it takes a reference): a sender
    // taking back an event it handed over ahead. One that keeps nothing queued ignores it.
    virtual void dropEvent(PMidiEvent* like) {}

protected:
    ~IMidiReceiver() = default;
};

// The loudest level of the MIDI messages that arrived from the machine's inputs, for the transport's
// input activity meter: the input threads note it, the GUI thread takes it at idle. Any thread;
// no lock.
class PMidiInputActivity
{
public:
    // A note or controller notes its second data byte (64 for a note-on without velocity), a
    // program change 64, channel pressure its value; other messages note nothing.
    static void note(uint8_t status, uint8_t data1, uint8_t data2);
    // The loudest level noted since the last take (0 when none), which it clears.
    static int32_t take();
};

// The loudest level of the MIDI messages that went out to the machine's outputs, for the
// transport's output activity meter: the sender threads note it, the GUI thread takes it at
// idle. Any thread; no lock.
class PMidiOutputActivity
{
public:
    // A channel or system message notes its second data byte, or 64 where that is 0 or it has
    // none; a data byte in place of the status notes nothing.
    static void note(uint8_t status, uint8_t data2);
    // The loudest level noted since the last take (0 when none), which it clears.
    static int32_t take();
};

// Sends MIDI events to every connected input. Both MIDI ports leave their connections when their
// last reference goes, so that a port of no device (a track's) leaves no peer pointing at it, and
// leaving every connection also ends the port's wait for a named peer (PPortRegistry).
class PMidiOutput : public PMultiOutput
{
public:
    VORN_DECLARE_CMCLASS(PMidiOutput, PMultiOutput)
    explicit PMidiOutput(FNode* owner = nullptr, const char* name = nullptr);
    PMidiOutput(const PMidiOutput& other);
    CmObject* clone() const override { return new PMidiOutput(*this); }
    const char* getType() const override { return "midi"; }

    // Delivery runs on the threads that make MIDI (the input, the player, the GUI) while the GUI
    // thread connects and disconnects: deliveries walk a copy of the connections that a change
    // replaces, so a delivery never waits; a change returns once no delivery still walks the copy
    // it replaced. A receiver must not change this port's connections.
    int32_t deliver(PEvent* event) override;
    void cancelEventsOf(const void* sender) override;
    // A MIDI event is passed to every connection; any other event is ignored.
    void cancelEvent(PEvent* like) override;
    bool addConnection(PPort* other) override;
    bool removeConnection(PPort* other) override;
    bool disconnectAll() override;
    // The connections of a connected input changed: an output whose corrections depend on what
    // stands behind its inputs publishes its connections anew; nothing here. GUI thread.
    virtual void inputConnectionsChanged() {}
    // The number of connections deliveries walk now, read from the copy they walk, so that any
    // thread may ask while the GUI thread changes the connections. No wait.
    int32_t countTargets();
    // How often a port was connected or disconnected, counted once deliveries walk the new
    // connections: a sender that notes what it sent tells by it whether the ports are still those
    // it sent to, whoever changed them. Any thread, no wait.
    uint32_t countConnectionChanges() const { return connectionChanges_.load(); }

protected:
    // A connection as deliveries see it, with the shift of time stamps it gets.
    struct Target
    {
        PPort* port;
        double correction;
    };

    ~PMidiOutput() override;

    // The shift, in seconds earlier, of the time stamps a connected port receives; 0 here. Read
    // when the connections are published, on the thread that publishes.
    virtual double correctionOf(const PPort&) const { return 0.0; }
    // A delivery's walk: the copy it enters stays whole until it leaves. Any thread, no wait.
    int32_t enterTargets();
    void leaveTargets(int32_t index) { walking_[index].fetch_sub(1); }
    const std::vector<Target>& targetsAt(int32_t index) const { return targets_[index]; }
    // Makes the present connections, with their corrections, the copy deliveries walk; returns
    // once no delivery walks the copy it replaced. The GUI thread, which changes the connections;
    // one publisher at a time.
    void publishTargets();

private:
    // The two copies of the connections; deliveries walk the current one, a publisher rebuilds
    // the other and makes it current.
    std::vector<Target> targets_[2];
    std::atomic<int32_t> current_{0};
    // The deliveries walking each copy.
    std::atomic<int32_t> walking_[2] = {0, 0};
    std::atomic<uint32_t> connectionChanges_{0};
    FLock publishing_;
    // The current connections, in order.
    void fillTargets(std::vector<Target>& targets) const;
    // Under publishing_.
    void swapTargets();
};

// Receives MIDI events from its connections and hands them to its receiver (not counted; it
// must outlive the port or be cleared first).
class PMidiInput : public PMultiInput
{
public:
    VORN_DECLARE_CMCLASS(PMidiInput, PMultiInput)
    explicit PMidiInput(FNode* owner = nullptr, const char* name = nullptr, IMidiReceiver* receiver = nullptr);
    CmObject* clone() const override { return new PMidiInput(*this); }
    const char* getType() const override { return "midi"; }
    // The class of the port ("system" for a port of the machine's MIDI system); null when none.
    const char* getSubType() const override { return subType_.empty() ? nullptr : subType_.c_str(); }
    void setSubType(const char* subType) { subType_ = subType ? subType : ""; }

    IMidiReceiver* getReceiver() const { return receiver_; }
    void setReceiver(IMidiReceiver* receiver) { receiver_ = receiver; }
    // Hands MIDI events to the receiver and answers its answer; 0 for other events or without
    // a receiver.
    int32_t receive(PEvent* event) override;
    void dropEventsOf(const void* sender) override;
    // A MIDI event goes to the receiver; any other is ignored.
    void dropEvent(PEvent* like) override;
    // Each tells the MIDI outputs connected to this input once its connections changed.
    bool addConnection(PPort* other) override;
    bool removeConnection(PPort* other) override;
    bool disconnectAll() override;

protected:
    ~PMidiInput() override;

private:
    void tellConnectedOutputs();

    IMidiReceiver* receiver_;
    std::string subType_;
};

} // namespace vorn
