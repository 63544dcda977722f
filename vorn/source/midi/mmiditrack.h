// MMidiTrack, the implementation object of a MIDI track: a client of the process-wide MIDI
// player while connected, marked to be collected again when its content changes.
#pragma once

#include "engine/mtrack.h"

namespace vorn {

class MPlayer;

class MMidiTrack : public MTrack
{
public:
    VORN_DECLARE_CMCLASS(MMidiTrack, MTrack)

    explicit MMidiTrack(MRoot* root = nullptr);
    // Not connected and no player's client, as MTrack's copy.
    MMidiTrack(const MMidiTrack& other);

    CmObject* clone() const override { return new MMidiTrack(*this); }

    // Connecting makes the track a client of the process-wide MIDI player when one exists;
    // disconnecting leaves that player. GUI thread.
    bool connect() override;
    bool disconnect() override;
    // The player collects the track again at the GUI system's next idle pass, so that an edit
    // to a playing project is heard. Nothing while the track is no player's client.
    void invalidateRange(double start, double end) override;
    // The player whose client the track is; null while it is none.
    MPlayer* getPlayer() const { return player_.get(); }

protected:
    ~MMidiTrack() override;

private:
    void leavePlayer();

    IPtr<MPlayer> player_;
};

} // namespace vorn
