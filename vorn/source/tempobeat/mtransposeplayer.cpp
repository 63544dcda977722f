// MTransposePlayer: the process-wide instance.
#include "tempobeat/mtransposeplayer.h"

namespace vorn {

namespace {
IPtr<MTransposePlayer>& theInstance()
{
    static IPtr<MTransposePlayer> player;
    return player;
}
} // namespace

MTransposePlayer* MTransposePlayer::instance()
{
    return theInstance().get();
}

void MTransposePlayer::setInstance(MTransposePlayer* player)
{
    theInstance() = player;
}

} // namespace vorn
