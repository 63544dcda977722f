// MMidiPlayer: MIDI tracks and their notes.
#include "midi/mmidiplayer.h"

#include "midi/mmidievents.h"
#include "midi/pmidievent.h"

#include <algorithm>

namespace vorn {

bool MMidiPlayer::acceptsTrack(MTrackEvent* track) const
{
    return track && track->isTypeOf("MMidiTrackEvent", true);
}

bool MMidiPlayer::createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out)
{
    if (!event->isTypeOf("MNoteEvent", true))
        return false;
    auto* note = static_cast<MNoteEvent*>(event);
    auto* pe = new PMidiEvent;
    pe->setTime(ctx.getAbsoluteStart(note));
    pe->setLength(ctx.getAbsoluteLength(note));
    pe->setOwner(note);
    pe->setMessage(PMidiEvent::kNoteOn, uint8_t(std::clamp(note->getPitch(), 0, 127)),
                   uint8_t(std::clamp(note->getVelocity(), 0, 127)));
    out.push_back(pe);
    return true;
}

} // namespace vorn
