// PSoloHandler, one participant of the studio's solo and mute: its flag word, its routing
// relations and its link group; PSoloManager, the one coordinator that solos handlers, spreads a
// solo along the routing and to linked partners, and mutes everything else while a solo lasts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorn {

class CmObject;
class PSoloManagerFace;
class UValue;

// Relations are not counted: a handler that goes leaves every list it is in. Sources and
// destinations stay mutual. A handler leaves the manager before it goes. GUI thread.
class PSoloHandler
{
public:
    enum SoloFlags : uint32_t
    {
        kSoloed = 0x1,
        // The state last answered by applyMute.
        kMuted = 0x2,
        // The mute the user set, restored when no solo is active.
        kUserMute = 0x4,
        // A solo never mutes the handler.
        kSoloDefeat = 0x8,
        // A second remembered mute, kept for folder tracks.
        kFolderMute = 0x10,
    };

    PSoloHandler() = default;
    PSoloHandler(const PSoloHandler&) = delete;
    PSoloHandler& operator=(const PSoloHandler&) = delete;
    virtual ~PSoloHandler();

    // The owner mutes or unmutes itself and answers its resulting mute state. The base takes
    // the request.
    virtual bool applyMute(bool on) { return on; }
    // The owner shows its solo state and answers the resulting state. The base takes the
    // request.
    virtual bool applySolo(bool on) { return on; }

    uint32_t getSoloFlags() const { return soloFlags_.load(std::memory_order_relaxed); }
    bool isSoloed() const { return hasFlag(kSoloed); }
    bool isMuted() const { return hasFlag(kMuted); }
    bool isUserMuted() const { return hasFlag(kUserMute); }
    bool isSoloDefeated() const { return hasFlag(kSoloDefeat); }
    bool hasFlag(uint32_t flag) const { return (getSoloFlags() & flag) != 0; }

    // Both handlers join one link group: this one's, made when it has none. The other leaves a
    // group it was in before. Nothing for none, for the handler itself or a member.
    void link(PSoloHandler* other);
    // The other handler leaves this one's group; a group left with one member is dissolved.
    void unlink(PSoloHandler* other);
    bool isLinked(const PSoloHandler* other) const;
    // The members of the handler's link group, itself included; empty when it has none.
    const std::vector<PSoloHandler*>& getLinkGroup() const;

    // The handlers routed into this one; adding also makes this one a destination of the
    // source. Each is listed once; nothing for none or the handler itself.
    void addSource(PSoloHandler* source);
    void removeSource(PSoloHandler* source);
    bool hasSource(const PSoloHandler* source) const;
    // The handlers this one is routed into (the mirror of addSource).
    void addDestination(PSoloHandler* destination);
    void removeDestination(PSoloHandler* destination);
    bool hasDestination(const PSoloHandler* destination) const;
    // Whether any source is soloed.
    bool hasSoloedSource() const;

    // The handlers whose mute follows this one's while "Mute Group Sources" is on (a group's
    // sources: the channels routed into it). A handler is listed once; nothing for none or the
    // handler itself.
    void addMuteSource(PSoloHandler* source);
    void removeMuteSource(PSoloHandler* source);
    bool hasMuteSource(const PSoloHandler* source) const;

protected:
    void setFlag(uint32_t flag, bool on) { setSoloFlags(on ? (getSoloFlags() | flag) : (getSoloFlags() & ~flag)); }
    // The whole word, as a stored participant restores it.
    void setSoloFlags(uint32_t flags) { soloFlags_.store(flags, std::memory_order_relaxed); }

private:
    friend class PSoloManager;
    void leaveLinkGroup();
    using List = std::vector<PSoloHandler*>;

    List sources_;
    // Shared by every member; owned by the group's members together, deleted when dissolved.
    List* linkGroup_ = nullptr;
    List destinations_;
    List muteSources_;
    // The handlers that list this one as a mute source.
    List muteFollowed_;
    // Written on the GUI thread only; the channels' automation on the transport task reads it.
    std::atomic<uint32_t> soloFlags_{0};
};

// The process-wide coordinator (not counted). Everything runs on the GUI thread; requests made
// from inside a running solo propagation (by an owner's applySolo) are queued and processed with
// the running propagation's state.
class PSoloManager
{
public:
    enum StateFlags : uint32_t
    {
        // Set while the active project is switched.
        kSwitchingProject = 0x1,
    };
    enum SoloMode : int32_t
    {
        // The manager's own mode, for callers.
        kModeDefault = 0,
        // Additive.
        kModeNormal = 1,
        // Soloing one handler unsoloes all others.
        kModeExclusive = 2,
        // The request toggles the handler's solo defeat.
        kModeDefeat = 3,
    };

    static PSoloManager& instance();

    // The handler joins and its stored flags are applied through the manager. True.
    bool registerHandler(PSoloHandler* handler);
    // A soloed handler is switched off but keeps its soloed flag, so that it solos again when
    // registered again. Whether it was registered.
    bool unregisterHandler(PSoloHandler* handler);
    // The engine's input channels: they take part in mute, the mute indicator and "Unmute All",
    // but are never soloed through the manager nor muted by a solo.
    void registerInputHandler(PSoloHandler* handler);
    // A muted input handler that leaves no longer counts for the mute indicator.
    void unregisterInputHandler(PSoloHandler* handler);
    bool isRegistered(const PSoloHandler* handler) const;
    bool isSoloable(const PSoloHandler* handler) const;

    // Solos or unsoloes the handler in the mode (kModeDefault: the manager's). A solo spreads to
    // what the handler feeds, to what feeds it and to its link group; while any solo is active
    // every handler that is neither soloed nor solo-defeated is muted. False for a handler that
    // is not registered.
    bool solo(PSoloHandler* handler, bool on, int32_t mode);
    // The user's mute of the handler. During a solo, unmuting a handler the solo muted adds it to
    // the solo and muting a soloed one takes it out. Spreads to the link group and, under "Mute
    // Group Sources", to the mute sources. Answers 1.
    int32_t setMute(PSoloHandler* handler, bool on);
    void deactivateAllSolo();
    // Unmutes every handler; changes nothing while a solo is active.
    void unmuteAll();
    // Applies every handler's flags to its owner again, as after a project was activated. True.
    bool reapplyAll();
    bool isSoloActive() const { return soloCount_ > 0; }
    bool isAnyMuted() const { return anyMuted_; }
    // 2 for a user mute, else 3 for a mute by solo, else 1.
    static int32_t muteDisplayState(uint32_t flags);

    // The indicators, owned by the manager and bound to its command face with their tags: the
    // mute indicator is 1 while a registered or input handler is muted, the solo indicator
    // while a solo is active. An edit of the mute indicator runs unmuteAll, one of the solo
    // indicator deactivateAllSolo.
    static constexpr int32_t kMuteIndicatorTag = 100;
    static constexpr int32_t kSoloIndicatorTag = 101;
    UValue* getMuteIndicator();
    UValue* getSoloIndicator();
    // Each sets its indicator from the handlers and binds it to the manager again; answers the
    // indicator's state.
    bool updateSoloIndicator();
    bool updateMuteIndicator();
    // The manager's face as a command handler and as the indicators' controller: it answers
    // "CanInterpret" and "Interpret" of "Deactivate All Solo" and "Unmute All" (category
    // "Edit"), -1 for such a message without an "Action", 0 for any other. Not counted; it
    // lasts as long as the manager.
    CmObject* getCommandHandler();
    // The start procedure's part: the two commands join the command table and the face its
    // handlers; at exit the face leaves them. Both answer true.
    static bool registerCommands();
    static bool unregisterCommands();

    void setSoloMode(int32_t mode) { soloMode_ = mode; }
    int32_t getSoloMode() const { return soloMode_; }

    // The preference "Mute Group Sources" (category "VST"), off at first.
    void setMuteGroupSources(bool on) { muteGroupSources_ = on; }
    bool isMuteGroupSources() const { return muteGroupSources_; }

    uint32_t getStateFlags() const { return stateFlags_; }
    void setStateFlags(uint32_t flags) { stateFlags_ = flags; }

private:
    friend class PSoloHandler;
    using List = std::vector<PSoloHandler*>;
    // The handlers a propagation still has to visit, in order, a handler possibly more than
    // once; counted beside the list, so that whether one is waiting is known without a walk.
    struct Queue
    {
        void push(PSoloHandler* handler);
        // The next handler waiting; it waits no longer.
        PSoloHandler* pop();
        bool empty() const { return next == items.size(); }
        bool isWaiting(const PSoloHandler* handler) const { return waiting.count(handler) != 0; }
        // Every place of the handler goes.
        void remove(const PSoloHandler* handler);
        void clear();

        List items;
        size_t next = 0;
        std::unordered_map<const PSoloHandler*, size_t> waiting;
    };
    enum class Direction
    {
        kSources,
        kDestinations,
    };

    void propagateSolo(PSoloHandler* handler, bool on);
    void processSolo(PSoloHandler* handler, bool on);
    void setSoloState(PSoloHandler* handler, bool on, Queue& queue);
    void spread(PSoloHandler* root, bool on, Direction direction);
    void updateMutes();
    void toggleSoloDefeat(PSoloHandler* handler, bool on);
    void updateIndicators();
    PSoloManagerFace& face();
    int32_t countSoloed() const;
    // Takes a going handler out of every list; a soloed one first releases its solo as
    // unregisterHandler does, and the mutes follow; a muted one leaves the indicators.
    void forget(PSoloHandler* handler);
    bool isInputHandler(const PSoloHandler* handler) const;

    int32_t soloMode_ = kModeNormal;
    List handlers_;
    List inputHandlers_;
    // Walked by place and never popped: a handler visited stays waiting until the walk ends.
    Queue workQueue_;
    List pending_;
    PSoloHandler* initiator_ = nullptr;
    List soloChain_;
    // Written on the GUI thread only; the channels' automation on the transport task reads it.
    std::atomic<int32_t> soloCount_{0};
    bool anyMuted_ = false;
    bool muteNested_ = false;
    // The handlers one outermost setMute reached, so that owners refusing a mute cannot make it
    // run round a cycle of links or mute sources.
    List muteReached_;
    uint32_t stateFlags_ = 0;
    bool muteGroupSources_ = false;
    // Made on first use.
    PSoloManagerFace* face_ = nullptr;
};

} // namespace vorn
