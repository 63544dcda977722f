// MMidiPlayer, the player kind that plays MIDI tracks: each note becomes a note playback event.
#pragma once

#include "engine/mplayer.h"

namespace vorn {

class MMidiPlayer : public MPlayer
{
public:
    VORN_DECLARE_TYPE(MMidiPlayer, MPlayer)

    bool acceptsTrack(MTrackEvent* track) const override;
    // A note gives one note playback event at its absolute start with its absolute length,
    // pitch and velocity; other events give none.
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override;

protected:
    ~MMidiPlayer() override = default;
};

} // namespace vorn
