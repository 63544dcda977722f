// MPlayer, the engine-independent half of playback: walks the active project a little ahead of
// the play position and hands the playback events its kind makes to the tracks that play them;
// MPlayContext, the context of such a walk.
#pragma once

#include "audio/edit/meventfilter.h"
#include "engine/mcontext.h"
#include "transport/itransport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace vorn {

class MEvent;
class MTrack;
class MTrackEvent;
class PEvent;

class MPlayContext : public MContext
{
public:
    explicit MPlayContext(MEvent* container) : MContext(container) {}
    MPlayContext(const MContext& parent, MEvent* container) : MContext(parent, container) {}
};

// Accepts audible events.
class MCanPlayFilter : public MEventFilter
{
public:
    bool accept(MEvent* event) const override;
};

// Accepts events that are not being recorded.
class MEventNotRecording : public MEventFilter
{
public:
    bool accept(MEvent* event) const override;
};

// The kinds (the MIDI player and others) say which tracks they play and what an event becomes.
// Locate and stop come from the transport, wake-ups from its task thread, refreshes from the GUI
// thread: all of them take the player's lock, so two walks never overlap. While it has clients
// the player listens to the global transport and is woken by a transport task every refill
// step.
class MPlayer : public CmObject, public ITransport, public IWakeup
{
public:
    VORN_DECLARE_TYPE(MPlayer, CmObject)

    // Positions closer than this count as equal.
    static constexpr double kTolerance = 0.0001;

    // What one walk collects.
    struct Range
    {
        double from = 0.0;
        double to = 0.0;
        bool chase = false;     // also events that began before from and still sound
        bool clipStart = false; // playback events beginning before from are cut to from
        bool clipEnd = false;   // playback events are ended 0.001 s before cutPosition
        double cutPosition = 0.0;
        double timeShift = 0.0;
        int32_t mode = 0; // 0 normal, 1 chase (copied into every playback event)
        uint32_t stateFlags = 0;
    };
    enum Mode : int32_t
    {
        kNormal = 0,
        kChase = 1,
    };
    enum PlayerFlags : uint32_t
    {
        kIdlePending = 0x4,
        kNotRecordingFilter = 0x8,
    };

    MPlayer();

    virtual bool isBusy() const { return false; }
    virtual double getLookAhead() const { return 0.5; }
    virtual double getRefillStep() const { return 0.25; }
    // Whether the kind plays this track.
    virtual bool acceptsTrack(MTrackEvent* track) const { return false; }
    virtual void enterTrack(MTrackEvent* track, const MContext& ctx, const Range& range) {}
    // A kind may collect an accepted track on its own terms (in slices of its own); true when
    // it did, and the walk then passes over the track's content.
    virtual bool collectsApart(MTrackEvent* track, const MContext& trackCtx, const Range& range) { return false; }
    // The playback events of one event (new ones, owned by the caller) appended to out; false
    // when it makes none.
    virtual bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out)
    {
        return false;
    }

    // A client plays through this player (added once); the first one registers the player with
    // the global transport, the last one leaving unregisters it unless the player is busy.
    void addClient(MTrack* track);
    void removeClient(MTrack* track);
    bool isRegistered() const { return registered_; }
    int32_t countClients() const;
    // Marks the client to be collected again; with now the player refreshes at once at the
    // engine position, otherwise it becomes an idle client of the GUI system and refreshes at
    // the next "Idle". GUI thread.
    void markClientDirty(MTrack* track, bool now);
    // Whether the walk under way collects the dirty clients again at the engine position (a
    // refresh), not every client (a locate). Under the player's lock.
    bool isRefreshing() const;
    // "Idle": leaves the idle clients and refreshes at the engine position (the dirty clients
    // drop what they hold first, then collect anew); nothing while idle work of players is
    // suspended.
    int64_t notify(FMessage* message) override;
    // While on, no player does idle work. Process-wide; any thread.
    static void suspendIdle(bool on);
    static bool isIdleSuspended();
    // Every client drops what it holds.
    void stopClients();
    // Every client resets its playback.
    void resetClients();
    // Chases from the project start to the position, then fills the look-ahead from it.
    void locate(double position);
    // Keeps the look-ahead filled ahead of the engine position, in steps of at least the refill
    // step, then has every client send what starts before the next wake-up. When the
    // transport's mapping has changed so that the collected end lies elsewhere in the project
    // (the locators moved while the cycle plays), the clients drop what they hold and the
    // player collects again from the engine position.
    void wakeup(double enginePosition);

    // The transport's listener: stop drops what the clients hold, a locate chases and refills.
    bool start() override { return true; }
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime& left, const TTime& right) override {}
    // The transport task, on the transport's tick: the engine position of the global transport.
    void wakeup(int32_t code, double time) override;
    // Collects up to t when t is not before the collected end.
    void collectUpTo(double t);
    double getCollectedEnd() const;

    // The extra filter every walked event must pass; not owned; null by default.
    void setFilter(const MEventFilter* filter) { extraFilter_ = filter; }
    uint32_t getPlayerFlags() const { return flags_; }
    void setPlayerFlags(uint32_t flags) { flags_ = flags; }

    // Whether the current context of the project list shows something this player plays; stores
    // the context, its container and the track it lies in for the walks that follow. Called by
    // the player's own operations, which hold the list's context lock while they walk.
    bool isActive();

protected:
    ~MPlayer() override;

    void registerWithTransport(bool on);

    virtual void collectRange(double from, double to, int32_t mode);
    // Once per operation of the player (a locate, a wake-up, a refresh, a collection up to a
    // time), when isActive has stored what its walks use and before any of them: a kind finds
    // here what all of them share. Under the player's lock; on the transport's task thread too,
    // so it allocates nothing.
    virtual void prepareWalks() {}
    // The container and context isActive stored, which the walks of the operation under way use;
    // null outside an operation. No reference added.
    MEvent* getWalkContainer() const { return container_; }
    const MContext* getWalkContext() const { return context_; }
    // The track the container lies in, which the walks play, when the context shows less than
    // the whole project; null for the whole project and outside an operation.
    MTrackEvent* getShownTrack() const { return shownTrack_; }
    // The range record of a walk over [from, to) in the mode, with the play state's flags; chase,
    // clipping and time shift cleared.
    Range newRange(double from, double to, int32_t mode) const;
    // The walk of collectRange over the active container; the collected end is left as it is.
    void walkRange(const Range& range);
    // Walks the content of one accepted track in its context over the range.
    void walkTrack(MTrackEvent* track, const MContext& trackCtx, const Range& range);
    // The collected end (engine time), with its project position through the transport's
    // mapping as it stands now.
    void setCollectedEnd(double end);
    virtual bool playEvent(MEvent* event, const MContext& ctx, const Range& range, MTrackEvent* track);
    // The part's events that begin inside it, each ended at the part's end (a chased message
    // keeps its value past it); true when any was delivered.
    virtual bool playPart(MEvent* part, const MContext& ctx, const Range& range, MTrackEvent* track);
    virtual void deliver(const Range& range, MTrackEvent* track, PEvent* event);

private:
    // Holds the project list's context lock for one operation of the player, so that the list
    // keeps the context the walks use until the operation ends; the outermost hold forgets what
    // isActive stored. Taken under the player's lock.
    class WalkHold
    {
    public:
        explicit WalkHold(MPlayer& player);
        ~WalkHold();
        WalkHold(const WalkHold&) = delete;
        WalkHold& operator=(const WalkHold&) = delete;

    private:
        MPlayer& player_;
        std::lock_guard<std::recursive_mutex> guard_;
    };

    void walkContainer(MEvent* container, const MContext& ctx, const Range& range, MTrackEvent* track);
    // isActive, then prepareWalks when it holds; whether the player is active.
    bool beginWalks();
    // Collects the dirty clients again from the position to the collected end, and then every
    // client on from there as far as a look-ahead grown since the last collection reaches.
    void refresh(double position);
    bool isClientDirty(MTrackEvent* track) const;
    // The global transport's engine position; 0 without a transport. Any thread.
    static double enginePosition();
    // The project position of an engine time; the time itself without a transport.
    static double projectPosition(double engineTime);
    // Whether the mapping changed so that the collected end no longer maps where it did.
    bool mappingMoved();

    // The filter of every walk: the extra filter, then the audible events (with
    // kNotRecordingFilter the events not being recorded), as the player's settings stand.
    class WalkFilter : public MEventFilter
    {
    public:
        explicit WalkFilter(const MPlayer& player) : player_(player) {}
        bool accept(MEvent* event) const override;

    private:
        const MPlayer& player_;
    };

    mutable std::recursive_mutex lock_;
    // The walk holds that are open (under lock_).
    int32_t holds_ = 0;
    std::vector<MTrack*> clients_;
    MEvent* container_ = nullptr;
    const MContext* context_ = nullptr;
    MTrackEvent* shownTrack_ = nullptr;
    const MEventFilter* extraFilter_ = nullptr;
    MCanPlayFilter canPlay_;
    MEventNotRecording notRecording_;
    WalkFilter walkFilter_{*this};
    // The playback events a kind made of one event, kept so that a walk does not allocate once
    // it has grown; walks never nest inside the making of events.
    std::vector<PEvent*> made_;
    uint32_t flags_ = 0;
    double collectedEnd_ = 0.0;
    // The look-ahead the collected end was collected with; infinite before the first collection,
    // from which no look-ahead has grown.
    double collectedLookAhead_ = std::numeric_limits<double>::infinity();
    // The project position of the collected end when it was collected, and the version of the
    // transport's mapping seen last (-1: none).
    double mappedEnd_ = 0.0;
    int32_t mappingVersion_ = -1;
    double lastLocate_ = 0.0;
    uint32_t stateFlags_ = 0;
    bool registered_ = false;
    TGTransport::TTask* task_ = nullptr;
};

} // namespace vorn
