// MTrack, the implementation object behind a track event: its flags, the player's client flag
// word, and the playback queue the player fills for its output.
#pragma once

#include "base/fobject.h"
#include "engine/pevent.h"

#include <cstdint>
#include <mutex>

namespace vorn {

class MRoot;

class MTrack : public CmObject
{
public:
    VORN_DECLARE_TYPE(MTrack, CmObject)

    enum Flags : uint16_t
    {
        kGlueKeepsEventsWhole = 0x40,
    };
    enum ClientFlags : uint32_t
    {
        kCollectAgain = 0x1,
    };

    explicit MTrack(MRoot* root = nullptr) : root_(root) {}

    MRoot* getRoot() const { return root_; }
    void setRoot(MRoot* root) { root_ = root; }
    uint16_t getTrackFlags() const { return flags_; }
    void setTrackFlags(uint16_t flags) { flags_ = flags; }
    uint32_t getClientFlags() const { return clientFlags_; }
    void setClientFlags(uint32_t flags) { clientFlags_ = flags; }

    // Queues the playback event in time order (equal times in arrival order), adding the
    // queue's reference. Any thread; under the track's lock.
    void queuePlaybackEvent(PEvent* event);
    // The earliest queued event if it starts before the time, with the queue's reference
    // handed to the caller; null otherwise. The output's thread; it waits for no lock: when
    // the player holds the lock it answers null, and the event comes with the next call.
    PEvent* takeDueEvent(double before);
    int32_t countQueued() const;

    // The player-client operations. Stop and reset drop everything queued; a locate drops it at
    // its start, and at its end keeps of the chased events only those still sounding then.
    virtual void stopPlayback();
    virtual void beginLocate();
    virtual void endLocate(double time);
    virtual void resetPlayback();

protected:
    ~MTrack() override = default;

private:
    void clearQueue();

    MRoot* root_;
    uint16_t flags_ = 0;
    uint32_t clientFlags_ = 0;
    mutable std::mutex lock_;
    PEventQueue queue_;
};

} // namespace vorn
