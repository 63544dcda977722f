// MChordEvent: its class record and binary form.
#include "midi/mchordevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "storage/cmobjectarchive.h"

namespace vorn {

namespace {
// Registers the chord event for creation by class and streams it as the note's record followed by
// one chord byte.
FUnknown* createChord() { return static_cast<MEvent*>(new MChordEvent); }
} // namespace

MetaClass MChordEvent::metaClass("MChordEvent", &createChord, nullptr, &MMidiNote::metaClass, 0);

bool MChordEvent::writeBinary(CmStreamContext& archive) const
{
    return MMidiNote::writeBinary(archive) && archive.getStreamer().writeInt8u(chord_) && archive.getResult() == 0;
}

bool MChordEvent::readBinary(CmStreamContext& archive)
{
    // The chain stops at the first failure, so chord_ keeps its value when the note's record
    // cannot be read.
    return MMidiNote::readBinary(archive) && archive.getStreamer().readInt8u(chord_) && archive.getResult() == 0;
}

} // namespace vorn
