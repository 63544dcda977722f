// PSoloHandler, one participant of the studio's solo: its flag word and the two states the solo
// manager applies to it; PSoloManager, the manager that solos handlers and mutes the others.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// GUI thread. A handler removes itself from the manager before it goes.
class PSoloHandler
{
public:
    enum SoloFlags : uint32_t
    {
        kSoloed = 0x2,
        // Muted because another participant is soloed.
        kMutedBySolo = 0x4,
    };

    virtual ~PSoloHandler() = default;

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

protected:
    void setBit(uint32_t bit, bool on) { soloFlags_ = on ? (soloFlags_ | bit) : (soloFlags_ & ~bit); }

private:
    uint32_t soloFlags_ = 0;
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

    uint32_t getStateFlags() const { return stateFlags_; }
    void setStateFlags(uint32_t flags) { stateFlags_ = flags; }

private:
    void updateSoloMutes();

    std::vector<PSoloHandler*> handlers_;
    uint32_t stateFlags_ = 0;
};

} // namespace vorn
