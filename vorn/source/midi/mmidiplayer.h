// MMidiPlayer, the player kind that plays MIDI tracks: each note becomes a note playback event.
#pragma once

#include "engine/mplayer.h"

namespace vorn {

class MMidiPlayer : public MPlayer
{
public:
    VORN_DECLARE_TYPE(MMidiPlayer, MPlayer)

    // The process-wide MIDI player, made by the start-up procedure "MMidiPlayer" and released
    // by the shut-down procedure of that name; null outside that span. No reference added.
    // GUI thread.
    static MMidiPlayer* instance();
    // Holds a reference to the player as the process-wide one, releasing the one before; null
    // leaves none.
    static void setInstance(MMidiPlayer* player);

    bool acceptsTrack(MTrackEvent* track) const override;
    // A note gives one note playback event at its absolute start with its absolute length,
    // pitch and velocity; other events give none.
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override;

protected:
    ~MMidiPlayer() override = default;
};

} // namespace vorn
