// PSoloHandler, one participant of the studio's solo: its flag word, the two states the solo
// manager applies to it and the handlers it is linked with, so that a solo of one reaches the
// others; PSoloManager, the manager that solos handlers and mutes the others.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// Links are mutual and not counted; a handler that goes unlinks itself from all others. A
// handler removes itself from the manager before it goes. GUI thread.
class PSoloHandler
{
public:
    enum SoloFlags : uint32_t
    {
        kSoloed = 0x2,
        // Muted because another participant is soloed.
        kMutedBySolo = 0x4,
        // Muted, as the manager's setMute left it.
        kMuted = 0x8,
    };

    PSoloHandler() = default;
    PSoloHandler(const PSoloHandler&) = delete;
    PSoloHandler& operator=(const PSoloHandler&) = delete;
    virtual ~PSoloHandler();

    uint32_t getSoloFlags() const { return soloFlags_; }
    bool isSoloed() const { return (soloFlags_ & kSoloed) != 0; }
    bool isMutedBySolo() const { return (soloFlags_ & kMutedBySolo) != 0; }

    // The manager applies the participant's solo state; whether the participant took it.
    virtual bool applySolo(bool on)
    {
        setBit(kSoloed, on);
        return true;
    }
    // The manager applies the muted-by-solo state; whether the participant took it.
    virtual bool applySoloMute(bool on)
    {
        setBit(kMutedBySolo, on);
        return true;
    }
    // The manager applies the participant's own mute; the owner mutes or unmutes itself and
    // answers its resulting mute state. The base takes it.
    virtual bool applyMute(bool on) { return on; }
    bool isMuted() const { return (soloFlags_ & kMuted) != 0; }

    // The handlers whose mute follows this one's while the manager's "Mute Group Sources" is on
    // (a group's sources: the channels routed into it). A handler is listed once; nothing for
    // none or the handler itself. A going handler leaves every list it is in.
    void addMuteSource(PSoloHandler* source);
    void removeMuteSource(PSoloHandler* source);
    bool hasMuteSource(const PSoloHandler* source) const;

    // Links both handlers with each other; nothing for none, for the handler itself, or when
    // they are linked already.
    void addSoloLink(PSoloHandler* other);
    // Removes the link of both sides; nothing when there is none.
    void removeSoloLink(PSoloHandler* other);
    bool isSoloLinked(const PSoloHandler* other) const;
    int32_t countSoloLinks() const { return static_cast<int32_t>(links_.size()); }

protected:
    void setBit(uint32_t bit, bool on) { soloFlags_ = on ? (soloFlags_ | bit) : (soloFlags_ & ~bit); }
    // The whole word, as a stored participant restores it.
    void setSoloFlags(uint32_t flags) { soloFlags_ = flags; }

private:
    friend class PSoloManager;

    uint32_t soloFlags_ = 0;
    std::vector<PSoloHandler*> links_;
    std::vector<PSoloHandler*> muteSources_;
    // The handlers that list this one as a mute source.
    std::vector<PSoloHandler*> muteFollowed_;
};

// The process-wide manager (not counted). GUI thread.
class PSoloManager
{
public:
    enum StateFlags : uint32_t
    {
        // Set while the active project is switched.
        kSwitchingProject = 0x1,
    };

    static PSoloManager& instance();

    // Adding twice lists the handler once.
    void addHandler(PSoloHandler* handler);
    void removeHandler(PSoloHandler* handler);
    bool hasHandler(const PSoloHandler* handler) const;
    // Answers at once when the handler's state does not change; otherwise applies it, and then
    // every listed handler that is not soloed is muted while any is soloed, unmuted when none
    // is. False for null or a state the handler did not take.
    bool setSolo(PSoloHandler* handler, bool on);
    bool isAnySoloed() const;
    // The handler's own mute: nothing when its mute already is on; otherwise it is applied
    // (applyMute), and while "Mute Group Sources" is on every mute source of the handler is set
    // the same way, transitively. A handler met twice in one change is changed once. Null is
    // ignored.
    void setMute(PSoloHandler* handler, bool on);
    // The preference "Mute Group Sources" (category "VST"), off at first.
    void setMuteGroupSources(bool on) { muteGroupSources_ = on; }
    bool isMuteGroupSources() const { return muteGroupSources_; }

    uint32_t getStateFlags() const { return stateFlags_; }
    void setStateFlags(uint32_t flags) { stateFlags_ = flags; }

private:
    void updateSoloMutes();

    std::vector<PSoloHandler*> handlers_;
    uint32_t stateFlags_ = 0;
    bool muteGroupSources_ = false;
};

} // namespace vorn
