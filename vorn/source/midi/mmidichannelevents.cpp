// The class records and constructors of the MIDI channel message events.
#include "midi/mmidichannelevents.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
// Registers the five channel message events, each with a function that makes one with default
// values, and fills their data bytes on construction. The metaclass records all name MMidiEvent as
// parent. The search for the next event with equal data1 serves the classes whose data1 tells one
// stream of values from another.
FUnknown* createPolyPressure() { return static_cast<MEvent*>(new MMidiPolyPressure); }
FUnknown* createController() { return static_cast<MEvent*>(new MMidiController); }
FUnknown* createProgramChange() { return static_cast<MEvent*>(new MMidiProgramChange); }
FUnknown* createAfterTouch() { return static_cast<MEvent*>(new MMidiAfterTouch); }
FUnknown* createPitchBend() { return static_cast<MEvent*>(new MMidiPitchBend); }
} // namespace

MetaClass MMidiPolyPressure::metaClass("MMidiPolyPressure", &createPolyPressure, nullptr, &MMidiEvent::metaClass, 0);
MetaClass MMidiController::metaClass("MMidiController", &createController, nullptr, &MMidiEvent::metaClass, 0);
MetaClass MMidiProgramChange::metaClass("MMidiProgramChange", &createProgramChange, nullptr, &MMidiEvent::metaClass, 0);
MetaClass MMidiAfterTouch::metaClass("MMidiAfterTouch", &createAfterTouch, nullptr, &MMidiEvent::metaClass, 0);
MetaClass MMidiPitchBend::metaClass("MMidiPitchBend", &createPitchBend, nullptr, &MMidiEvent::metaClass, 0);

const MEvent* nextWithData1(const MMidiEvent& event)
{
    const MEvent* next = event.nextOfSameClass();
    // The cast relies on nextOfSameClass staying within the event's class. From controller 7 in a
    // list of 7, 10, 7 the search passes over the 10 and returns the last.
    while (next && static_cast<const MMidiEvent*>(next)->getData1() != event.getData1())
        next = next->nextOfSameClass();
    return next;
}

MMidiPolyPressure::MMidiPolyPressure(int32_t pitch, int32_t pressure)
{
    setData1(pitch);
    setData2(pressure);
}

MMidiController::MMidiController(int32_t controller, int32_t value)
{
    setData1(controller);
    setData2(value);
}

MMidiProgramChange::MMidiProgramChange(int32_t program)
{
    // Only data1 is set, since the program is the whole value.
    setData1(program);
}

MMidiAfterTouch::MMidiAfterTouch(int32_t pressure)
{
    setData1(pressure);
}

} // namespace vorn
