// MTrack, the implementation object behind a track event: where its output goes and the state
// of that output while it is not connected, the player's client flag word, and the playback
// queue the player fills for its output; TrackPresetScope, the scope of track storing passes.
#pragma once

#include "base/fobject.h"
#include "engine/mtrackconnection.h"
#include "engine/pevent.h"

#include <cstdint>
#include <mutex>

namespace vorn {

class FAttributes;
class FMemoryStream;
class MRoot;
class PPort;

// Set by whoever stores, restores or duplicates tracks, presets and channel settings for the
// duration of that pass, and reset to 0 afterwards. GUI thread.
struct TrackPresetScope
{
    enum Kind : int32_t
    {
        kDuplicating = 0x2,
        kTrackPreset = 0x4,
        kSecondPreset = 0x8,
    };
    enum Skip : int32_t
    {
        kSkipHeight = 0x2,
        kSkipDeviceAttributes = 0x100,
    };

    int32_t skipFlags = 0;
    int32_t mode = 0;
    int32_t kind = 0;

    static TrackPresetScope get();
    static void set(const TrackPresetScope& scope);
    static void reset() { set(TrackPresetScope{}); }
    // The two presets whose scope is set again while pending attributes read under them are
    // applied.
    static TrackPresetScope trackPreset() { return {0xF09B, 6, kTrackPreset}; }
    static TrackPresetScope secondPreset() { return {0x400, 6, kSecondPreset}; }
};

class MTrack : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MTrack, CmObject)

    enum Flags : uint16_t
    {
        kConnected = 0x02,
        kMuted = 0x04,
        // The output's state is in the pending attributes: not captured again on disconnect.
        kStateCaptured = 0x08,
        kPendingUnderTrackPreset = 0x10,
        kPendingUnderSecondPreset = 0x20,
        kGlueKeepsEventsWhole = 0x40,
    };
    enum ClientFlags : uint32_t
    {
        kCollectAgain = 0x1,
    };
    // Announced when the output connection changed.
    static constexpr int32_t kMsgOutputChanged = 1002;

    explicit MTrack(MRoot* root = nullptr) : root_(root) {}
    // Copies the connection record.
    MTrack(MRoot* root, const MTrackConnection& connection) : root_(root), connection_(connection) {}
    // Takes over the other's connection, pending attributes, channel set-up and preset flags;
    // the other loses them.
    MTrack(MRoot* root, MTrack& other);
    // Own lock and queue, the same connection record; no output, no pending state, not connected.
    MTrack(const MTrack& other);

    CmObject* clone() const override { return new MTrack(*this); }

    MRoot* getRoot() const { return root_; }
    void setRoot(MRoot* root) { root_ = root; }
    uint16_t getTrackFlags() const { return flags_; }
    void setTrackFlags(uint16_t flags) { flags_ = flags; }
    uint32_t getClientFlags() const { return clientFlags_; }
    void setClientFlags(uint32_t flags) { clientFlags_ = flags; }
    double getOwnDelay() const { return ownDelay_; }

    // The output: null clears it. A device channel ("PChannel") replaces it while the track is
    // disconnected for the change when it was connected with an output; any other object simply
    // becomes it. The track holds a reference. True.
    virtual bool setOutput(CmObject* output);
    // Disconnects, clears the output and connects again when it was connected. True.
    virtual bool resetOutput();
    CmObject* getOutput() const { return output_; }
    const MTrackConnection& getConnection() const { return connection_; }
    void setConnection(const MTrackConnection& connection) { connection_ = connection; }
    // The kind's own ports, no reference added; null in the base (the MIDI kind has them).
    virtual PPort* getInputPort() const { return nullptr; }
    virtual PPort* getOutputPort() const { return nullptr; }

    // False when connected already, else marks the track connected, lists it and connects by
    // the connection type; false (still marked connected) for the refused types 4 and 5 and a
    // device that is not found. A device track without an output finds its device in the
    // studio by the device name, a path; a port connection connects the kind's output port to
    // the port the record names; a missing port is replaced by a stand-in until it comes
    // back. Defers kMsgOutputChanged on success. GUI thread.
    virtual bool connect();
    // False when not connected; the kind's ports are disconnected from every port, a channel's
    // or node's state is captured into the pending attributes, the output is cleared, the track
    // unlisted and kMsgOutputChanged announced.
    virtual bool disconnect();
    bool isConnected() const { return (flags_ & kConnected) != 0; }
    // Keeps the state of a connected channel or node in the pending attributes. True.
    virtual bool saveOutputState();
    virtual bool setMuted(bool muted);
    bool isMuted() const { return (flags_ & kMuted) != 0; }
    // Rebuilds what the kind prepared for playback in the range; nothing in the base.
    virtual void invalidateRange(double start, double end) {}
    // A device connection takes the path of its output device (a device of no studio keeps the
    // record's name); a port connection takes the names of the registered port the kind's output
    // port is connected to; without one the record keeps the names it has, so that a port missing
    // when the project was opened is still named when it is saved. Storing and disconnecting run
    // it first.
    virtual void updateConnection();

    // The mixer order value: the mixer index of the output when it is a mixer channel
    // ("PMixerChannel"), else the connection's second identifier. A track with a mixer channel
    // of its own beside its output writes the channel's mixer index too.
    int32_t getMixerIndex() const;
    virtual void setMixerIndex(int32_t index);

    // Releases the old set and keeps a reference to the new one (null allowed).
    void setPendingAttributes(FAttributes* attributes);
    FAttributes* getPendingAttributes() const { return pendingAttributes_; }
    FMemoryStream* getChannelSetup() const { return channelSetup_; }
    // The output stores its state into the set (with "___duplicate___" = 1 when asked), whose
    // live objects are then replaced by stored copies. Whether the output stored anything.
    bool captureOutputAttributes(FAttributes& attributes, bool markDuplicate) const;
    // A new set (caller's reference) marked "___duplicate___" = 1 with the output's state, or
    // without an output a copy of the pending attributes; null when there is neither.
    FAttributes* duplicateOutputAttributes() const;

    // Queues the playback event in time order (equal times in arrival order), adding the
    // queue's reference. Any thread; under the track's lock.
    void addPlaybackEvent(PEvent* event);
    // The same, but ahead of the queued events of its time that goesAfter answers true for.
    void addPlaybackEvent(PEvent* event, bool (*goesAfter)(const PEvent& queued));
    // The earliest queued event if it starts before the time, with the queue's reference
    // handed to the caller; null otherwise. The output's thread; it waits for no lock: when
    // the player holds the lock it answers null, and the event comes with the next call.
    PEvent* takeDueEvent(double before);
    int32_t countQueued() const;
    // Hands the queued events that start before the time to the kind's output; the player
    // calls it on its transport task after each refill. The base has no output of its own and
    // leaves them for takeDueEvent.
    virtual void sendQueuedEvents(double before) {}

    // The player-client operations. Stop and reset drop everything queued; a locate drops it at
    // its start, and at its end keeps of the chased events only those still sounding then.
    virtual void stopPlayback();
    // Removes every queued event under the lock.
    virtual void clearPlayback();
    virtual void beginLocate();
    virtual void endLocate(double time);
    // A refresh (the player collecting the track again while it plays) has queued what it
    // collected from the time on; nothing here. Under the player's lock.
    virtual void endRefresh(double time) {}
    virtual void resetPlayback();

    // "Connection Type", "Device Name" and "Channel ID" when set, the output's state as
    // "DeviceAttributes" for channels and nodes, "Port Name" for ports.
    // The binary form: int16 connection type, the device name as an archived string, int32
    // channel ID; for device channels and device nodes the output's state (marker -88888 and an
    // attribute set), the allocation object (marker -77777, the object and its byte order) or
    // 0; for ports the port name. Reading also takes the older forms: an int16 channel ID
    // (version 0), a channel set-up of n bytes (version 1), an attribute archive of n bytes, and
    // the device ID records of types 5 and 6 (types 0 and 7 after reading). A damaged record
    // answers false.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    bool store(FAttributes& attributes) const override;
    // False without "Connection Type"; old types 5 and 6 become 0 and 7.
    bool restore(const FAttributes& attributes) override;

    // The tracks between connect and disconnect (not owned). GUI thread.
    static int32_t countConnectedTracks();
    static bool isListedAsConnected(const MTrack* track);
    // Every listed track keeps its output's state (the root is being deactivated).
    static void saveAllOutputStates();
    // invalidateRange (0, 0) on every listed track of the class (or derived), or on all of
    // them without a name.
    static void invalidateAllRanges(const char* className);
    // resetPlayback on every listed track of the class (or derived), or on all of them without
    // a name.
    static void resetAll(const char* className);

protected:
    // Unlists a track destroyed while connected.
    ~MTrack() override;

private:
    // Calls the operation on every listed track of the class, or on all without a name.
    static void forEachListed(const char* className, void (MTrack::*operation)());
    void invalidateWhole() { invalidateRange(0.0, 0.0); }
    void setChannelSetup(FMemoryStream* stream);
    // The output stores its state into the pending attributes; kStateCaptured tells whether it
    // stored anything.
    void captureIntoPending();

    MRoot* root_;
    uint16_t flags_ = 0;
    uint32_t clientFlags_ = 0;
    double ownDelay_ = 0.0;
    MTrackConnection connection_;
    CmObject* output_ = nullptr;
    FAttributes* pendingAttributes_ = nullptr;
    FMemoryStream* channelSetup_ = nullptr;
    mutable std::mutex lock_;
    PEventQueue queue_;
};

} // namespace vorn
