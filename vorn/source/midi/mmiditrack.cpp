// MMidiTrack: joining and leaving the MIDI player, and the dirty mark after an edit.
#include "midi/mmiditrack.h"

#include "base/classfactory.h"
#include "midi/mmidiplayer.h"

namespace vorn {

namespace {
FUnknown* createMidiTrack() { return new MMidiTrack; }
} // namespace

MetaClass MMidiTrack::metaClass("MMidiTrack", &createMidiTrack, nullptr, &MTrack::metaClass, 6);

MMidiTrack::MMidiTrack(MRoot* root) : MTrack(root) {}

MMidiTrack::MMidiTrack(const MMidiTrack& other) : MTrack(other) {}

MMidiTrack::~MMidiTrack()
{
    leavePlayer();
}

bool MMidiTrack::connect()
{
    const bool result = MTrack::connect();
    if (isConnected() && !player_)
        if (MMidiPlayer* player = MMidiPlayer::instance()) {
            player_ = player;
            player->addClient(this);
        }
    return result;
}

bool MMidiTrack::disconnect()
{
    leavePlayer();
    return MTrack::disconnect();
}

void MMidiTrack::invalidateRange(double, double)
{
    if (player_)
        player_->markClientDirty(this, false);
}

void MMidiTrack::leavePlayer()
{
    if (!player_)
        return;
    player_->removeClient(this);
    player_ = nullptr;
}

} // namespace vorn
