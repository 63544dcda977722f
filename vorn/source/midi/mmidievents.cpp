// MNoteEvent and MMidiPartEvent.
#include "midi/mmidievents.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "engine/mdatanode.h"
#include "midi/mmiditrack.h"

namespace vorn {

namespace {
FUnknown* createNote() { return new MNoteEvent; }
FUnknown* createMidiPart() { return new MMidiPartEvent; }
FUnknown* createMidiTrack() { return new MMidiTrackEvent; }
} // namespace

MetaClass MNoteEvent::metaClass("MNoteEvent", &createNote, nullptr, &MEvent::metaClass);
MetaClass MMidiPartEvent::metaClass("MMidiPartEvent", &createMidiPart, nullptr, &MPartEvent::metaClass);
MetaClass MMidiTrackEvent::metaClass("MMidiTrackEvent", &createMidiTrack, nullptr, &MTrackEvent::metaClass);

bool MNoteEvent::store(FAttributes& attributes) const
{
    MEvent::store(attributes);
    attributes.setInt("Pitch", pitch_);
    attributes.setInt("Velocity", velocity_);
    return true;
}

bool MNoteEvent::restore(const FAttributes& attributes)
{
    MEvent::restore(attributes);
    attributes.getInt32("Pitch", pitch_);
    attributes.getInt32("Velocity", velocity_);
    return true;
}

MMidiPartEvent::MMidiPartEvent()
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MPartNode);
    setListNode(node.get());
}

MMidiPartEvent::MMidiPartEvent(double start, double length) : MMidiPartEvent()
{
    setStart(start);
    setLength(length);
}

MMidiTrackEvent::MMidiTrackEvent(const ConstString& name)
{
    // Parts are kept by time, not in list order as tracks are.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName(name);
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MMidiTrack);
    setListNode(node.get());
    setTrack(track.get());
}

} // namespace vorn
