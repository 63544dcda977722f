// MTrack, the implementation object behind a track event: its flags and the player's client
// flag word.
#pragma once

#include "base/fobject.h"

#include <cstdint>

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

protected:
    ~MTrack() override = default;

private:
    MRoot* root_;
    uint16_t flags_ = 0;
    uint32_t clientFlags_ = 0;
};

} // namespace vorn
