// MMidiPlayer, the player kind that plays MIDI tracks: each note becomes a note playback event.
#pragma once

#include "engine/mplayer.h"
#include "tempobeat/mtransposeplayer.h"

#include <vector>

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
    // A MIDI event gives one playback event at its absolute start, on its channel. A note's
    // lasts its absolute length; its pitch is moved by the transposition in force at its start
    // (the process-wide transposition service's curve, the part's own transpose included), else
    // by the part's transpose, modulo 128; a velocity above 0 by the part's velocity shift,
    // within 0 to 127. A system-exclusive event gives its bytes, none when it has none; an
    // event that may not sound (chord symbols, scales) none. Other events give none. Called
    // under the player's lock.
    bool createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out) override;

protected:
    ~MMidiPlayer() override = default;

private:
    // The semitones a note of the part starting at the time (seconds) is moved by.
    int32_t transpositionAt(const MEvent* part, double start);

    // Kept between notes, so that asking for a curve does not allocate once it has grown.
    std::vector<TransposePoint> transposePoints_;
};

} // namespace vorn
