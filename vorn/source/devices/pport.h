// PPort, one end point of a device, with its connections; PInput and POutput, the sink and the
// source, and PMultiInput and PMultiOutput, which keep several connections.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FAttributes;
class FNode;
class FMessage;
class PEvent;
class PPortID;

// A port belongs to its owner (a device node, not counted) and lists the ports it is connected
// to without counting them: the owner disconnects a port before it destroys it. Connections are
// two-sided. GUI thread.
class PPort : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPort, CmObject)

    enum Flags : uint32_t
    {
        kSink = 0x01,
        kSeveralConnections = 0x02,
        kRegistered = 0x04,
        kHidden = 0x08,
        kExclusive = 0x10,
        kDisabled = 0x20,
        kNoPassThrough = 0x40,
        kConnectFirst = 0x80,
    };

    PPort(FNode* owner, const char* name);
    PPort(const PPort& other);

    // "midi" or "audio" for concrete ports; null here.
    virtual const char* getType() const { return nullptr; }
    virtual const char* getSubType() const { return nullptr; }
    virtual bool getPortID(PPortID& id) const;
    // The owner's node name; false when there is no owner or its name is empty.
    virtual bool getDeviceName(std::string& name) const;
    virtual void setName(const char* name) { name_ = name ? name : ""; }
    virtual const char* getName() const { return name_.c_str(); }
    virtual const char* getSystemName() const { return name_.c_str(); }
    const char* getUserName() const { return userName_.c_str(); }
    // Message 101 through the registry when it changed.
    virtual void setUserName(const char* name);
    // The user name when there is one, else the system name.
    virtual std::string getDisplayName() const;
    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    virtual void setEnabled(bool enabled);
    virtual void peerEnabledChanged(PPort* port) {}

    // Two-sided: false for null or when either side refuses; a refusal of the other side undoes
    // this side's entry.
    virtual bool connect(PPort* other);
    virtual bool disconnect(PPort* other);
    // True, also when there was nothing to disconnect.
    virtual bool disconnectAll();
    virtual int32_t countConnections() const { return static_cast<int32_t>(connections_.size()); }
    // Null out of range.
    virtual PPort* getConnection(int32_t index) const;
    // Hands the message to every connected port's notify; the last answer, 0 without any.
    virtual int64_t notifyConnections(FMessage* message);
    // One-sided halves of connect and disconnect; message 103 through the registry.
    virtual bool addConnection(PPort* other);
    virtual bool removeConnection(PPort* other);

    // Sends the event out: hands it to each connection's receive until one answers 2 (taken);
    // the last answer, 0 without connections. Any thread; no allocation.
    virtual int32_t deliver(PEvent* event);
    // An event arriving from a connected port; 0 here (ignored). The event is the sender's:
    // a receiver that keeps it takes a reference.
    virtual int32_t receive(PEvent* event) { return 0; }
    // Asks every connection to drop the events of the sender it still holds queued.
    virtual void cancelEventsOf(const void* sender);
    // Drops this port's queued events of the sender; nothing here.
    virtual void dropEventsOf(const void* sender) {}
    // Asks every connection to drop the one event it still holds queued that is like the given
    // one: its sender taking back a single event it handed over ahead. Nothing here.
    virtual void cancelEvent(PEvent* like) {}
    // Drops this port's one queued event like the given one; nothing here.
    virtual void dropEvent(PEvent* like) {}

    // The user's settings of the port: "UserName" when it is set and differs from the port's
    // name, "Hidden" 1 when the port is hidden. True.
    virtual bool storeSettings(FAttributes& attributes) const;
    // The user name becomes "UserName" (none when absent); the port is hidden for a "Hidden" of
    // 1 or more, else visible. Sends no message. True.
    virtual bool restoreSettings(const FAttributes& attributes);

    // True for a port that brings events into the system: one that is not a sink.
    bool isInput() const { return (flags_ & kSink) == 0; }
    // Both types present and equal ignoring case.
    bool isType(const char* type) const;
    bool isSubType(const char* type) const;
    bool isVisible() const { return (flags_ & kHidden) == 0; }
    // Message 102 through the registry when it changed.
    void setVisible(bool visible);
    // Takes over every connection of the other port, in its order: the other port is
    // disconnected from all of them, then this one is connected to each.
    void connectAllFrom(PPort* other);
    bool isConnectedTo(const PPort* other) const;
    bool firstConnectionIsExclusive() const;
    // The first connected port that is registered, or null.
    PPort* getRegisteredConnection() const;

    FNode* getOwner() const { return owner_; }
    void setOwner(FNode* owner) { owner_ = owner; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool hasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    // -1 until the registry numbers the port; numbers start at 1.
    int32_t getNumber() const { return number_; }
    // A port without a number gets the next one of the process; a port keeps its number for
    // life, also when it is unregistered and registered again.
    void assignNumber();

protected:
    ~PPort() override = default;

private:
    FNode* owner_ = nullptr;
    std::vector<PPort*> connections_;
    uint32_t flags_ = 0;
    std::string name_;
    std::string userName_;
    int32_t number_ = -1;
};

// A sink: it receives events.
class PInput : public PPort
{
public:
    VORN_DECLARE_CMCLASS(PInput, PPort)
    explicit PInput(FNode* owner = nullptr, const char* name = nullptr);
    CmObject* clone() const override { return new PInput(*this); }

protected:
    ~PInput() override = default;
};

// A source: it emits events.
class POutput : public PPort
{
public:
    VORN_DECLARE_CMCLASS(POutput, PPort)
    explicit POutput(FNode* owner = nullptr, const char* name = nullptr);
    CmObject* clone() const override { return new POutput(*this); }

protected:
    ~POutput() override = default;
};

class PMultiInput : public PInput
{
public:
    VORN_DECLARE_CMCLASS(PMultiInput, PInput)
    explicit PMultiInput(FNode* owner = nullptr, const char* name = nullptr);
    CmObject* clone() const override { return new PMultiInput(*this); }

protected:
    ~PMultiInput() override = default;
};

class PMultiOutput : public POutput
{
public:
    VORN_DECLARE_CMCLASS(PMultiOutput, POutput)
    explicit PMultiOutput(FNode* owner = nullptr, const char* name = nullptr);
    CmObject* clone() const override { return new PMultiOutput(*this); }

protected:
    ~PMultiOutput() override = default;
};

} // namespace vorn
