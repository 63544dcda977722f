// MMidiPlayer: MIDI tracks and their notes.
#include "midi/mmidiplayer.h"

#include "base/onetimeprocedure.h"
#include "midi/mmidievents.h"
#include "midi/pmidievent.h"

#include <algorithm>

namespace vorn {

namespace {

IPtr<MMidiPlayer>& theInstance()
{
    static IPtr<MMidiPlayer> player;
    return player;
}

bool makeInstance()
{
    if (!MMidiPlayer::instance())
        MMidiPlayer::setInstance(IPtr<MMidiPlayer>::adopt(new MMidiPlayer).get());
    return true;
}

bool releaseInstance()
{
    MMidiPlayer::setInstance(nullptr);
    return true;
}

OneTimeProcedure makePlayer(true, &makeInstance, "MMidiPlayer", 50);
OneTimeProcedure releasePlayer(false, &releaseInstance, "MMidiPlayer", 50);

} // namespace

MMidiPlayer* MMidiPlayer::instance()
{
    return theInstance().get();
}

void MMidiPlayer::setInstance(MMidiPlayer* player)
{
    theInstance() = player;
}

bool MMidiPlayer::acceptsTrack(MTrackEvent* track) const
{
    return track && track->isTypeOf("MMidiTrackEvent", true);
}

bool MMidiPlayer::createPlaybackEvents(const MContext& ctx, MEvent* event, std::vector<PEvent*>& out)
{
    if (!event->isTypeOf("MMidiNote", true))
        return false;
    auto* note = static_cast<MMidiNote*>(event);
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
