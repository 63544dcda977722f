// PMidiEvent's class record.
#include "midi/pmidievent.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
FUnknown* createMidiPlaybackEvent() { return new PMidiEvent; }
} // namespace

MetaClass PMidiEvent::metaClass("PMidiEvent", &createMidiPlaybackEvent, nullptr, &PEvent::metaClass);

} // namespace vorn
