// The transport device's named values, in the order in which the device describes them.
#include "transport/transportvaluetable.h"

#include <cstring>
#include <iterator>

namespace vorn {

namespace {

// Holds the transport device's values as one constant array and answers lookups by index, name and
// tag. Name lookup goes through indexOf and then getRow, so the bounds check in getRow also turns
// a failed search into null; tag lookup scans the rows itself. A row's place in the array is its
// index, so inserting or moving a row shifts the index of those after it, while names and tags
// stay as they are. The rows are neither copied nor allocated: callers get pointers into the
// array, valid for the whole run and not to be freed. For the ranged kinds the last three numbers
// are minimum, maximum and initial value: "shuttleSpeed" runs from 0 to 1000 and starts in the
// middle at 500.
constexpr TransportValueRow kRows[] = {
    {"start", 4015, TransportValueKind::kSwitch, 0, 1, 0},
    {"stop", 4016, TransportValueKind::kSwitch, 0, 1, 1},
    {"forward", 4017, TransportValueKind::kSwitch, 0, 1, 0},
    {"rewind", 4018, TransportValueKind::kSwitch, 0, 1, 0},
    {"fastForward", 4113, TransportValueKind::kSwitch, 0, 1, 0},
    {"fastRewind", 4112, TransportValueKind::kSwitch, 0, 1, 0},
    {"returnToZero", 1, TransportValueKind::kSwitch, 0, 1, 0},
    {"gotoEnd", 2, TransportValueKind::kSwitch, 0, 1, 0},
    {"gotoNextMarker", 3, TransportValueKind::kSwitch, 0, 1, 0},
    {"gotoPrevMarker", 4, TransportValueKind::kSwitch, 0, 1, 0},
    {"record", 4019, TransportValueKind::kSwitch, 0, 1, 0},
    {"onButtonRecord", 4116, TransportValueKind::kSwitch, 0, 1, 0},
    {"nudgeUp", 4096, TransportValueKind::kSwitch, 0, 1, 0},
    {"nudgeDown", 4097, TransportValueKind::kSwitch, 0, 1, 0},
    {"stepBar", 5, TransportValueKind::kSwitch, 0, 1, 0},
    {"stepBackBar", 6, TransportValueKind::kSwitch, 0, 1, 0},
    {"punchIn", 4020, TransportValueKind::kSwitch, 0, 1, 0},
    {"punchOut", 4021, TransportValueKind::kSwitch, 0, 1, 0},
    {"cycle", 4022, TransportValueKind::kSwitch, 0, 1, 0},
    {"time", 4023, TransportValueKind::kTime, 0, 0, 0},
    {"time2", 4102, TransportValueKind::kTimeProxy, 0, 0, 0},
    {"displayTime", 4024, TransportValueKind::kTime, 0, 0, 0},
    {"punchInTime", 4028, TransportValueKind::kTime, 0, 0, 0},
    {"punchOutTime", 4029, TransportValueKind::kTime, 0, 0, 0},
    {"cycleLeftTime", 4030, TransportValueKind::kTime, 0, 0, 0},
    {"cycleRightTime", 4031, TransportValueKind::kTime, 0, 0, 0},
    {"preRoll", 4032, TransportValueKind::kPreroll, 0, 0, 0},
    {"postRoll", 4033, TransportValueKind::kPreroll, 0, 0, 0},
    {"timeFormat", 4025, TransportValueKind::kTimeFormat, 0, 0, 0},
    {"timeFormat2", 4103, TransportValueKind::kTimeFormat, 0, 0, 0},
    {"timeDomain", 4104, TransportValueKind::kTimeDomain, 0, 0, 0},
    {"timeDomain2", 4105, TransportValueKind::kTimeDomain, 0, 0, 0},
    {"swapTimeFormats", 4106, TransportValueKind::kSwitch, 0, 1, 0},
    {"tempo", 4026, TransportValueKind::kTempo, 0, 0, 0},
    {"signature", 4027, TransportValueKind::kSignature, 0, 0, 0},
    {"syncActive", 4034, TransportValueKind::kSwitch, 0, 1, 0},
    {"message", 4098, TransportValueKind::kText, 0, 0, 0},
    {"metronomeOn", 4099, TransportValueKind::kSwitch, 0, 1, 0},
    {"precountOn", 4100, TransportValueKind::kSwitch, 0, 1, 0},
    {"masterOn", 4101, TransportValueKind::kSwitch, 0, 1, 0},
    {"editMode", 4036, TransportValueKind::kSwitch, 0, 1, 0},
    {"usePreRoll", 4037, TransportValueKind::kSwitch, 0, 1, 0},
    {"usePostRoll", 4038, TransportValueKind::kSwitch, 0, 1, 0},
    {"recordLock", 4117, TransportValueKind::kSwitch, 0, 1, 0},
    {"audioRecordMode", 4119, TransportValueKind::kTextList, 0, 0, 0},
    {"midiRecordMode", 4107, TransportValueKind::kTextList, 0, 0, 0},
    {"midiCycleRecordMode", 4108, TransportValueKind::kTextList, 0, 0, 0},
    {"midiRecordModesCombined", 4120, TransportValueKind::kText, 0, 0, 0},
    {"recordFromLeftLocator", 4109, TransportValueKind::kSwitch, 0, 1, 0},
    {"midiInActivity", 4110, TransportValueKind::kInteger, 0, 127, 0},
    {"midiOutActivity", 4111, TransportValueKind::kInteger, 0, 127, 0},
    {"markerButton1", 1200, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton2", 1201, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton3", 1202, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton4", 1203, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton5", 1204, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton6", 1205, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton7", 1206, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton8", 1207, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton9", 1208, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton10", 1209, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton11", 1210, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton12", 1211, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton13", 1212, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton14", 1213, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButton15", 1214, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButtonL", 1304, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerButtonR", 1305, TransportValueKind::kSwitch, 0, 1, 0},
    {"markerWindow", 0, TransportValueKind::kSwitch, 0, 1, 0},
    {"setCycleOnLocateMarker", 4118, TransportValueKind::kSwitch, 0, 1, 0},
    {"jogActive", 4041, TransportValueKind::kSwitch, 0, 1, 0},
    {"jogLeft", 4114, TransportValueKind::kSwitch, 0, 1, 0},
    {"jogRight", 4115, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleMode", 4042, TransportValueKind::kInteger, 0, 1, 1},
    {"shuttleSpeed", 4043, TransportValueKind::kInteger, 0, 1000, 500},
    {"jog", 4044, TransportValueKind::kWheel, 0, 1000, 500},
    {"nudgeUpFrame", 4045, TransportValueKind::kSwitch, 0, 1, 0},
    {"nudgeDownFrame", 4046, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 1x", 2000, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 2x", 2001, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 4x", 2002, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 8x", 2003, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 1x", 2004, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 2x", 2005, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 4x", 2006, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 8x", 2007, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 1/2x", 2008, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 1/4x", 2009, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleFw 1/8x", 2010, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 1/2x", 2011, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 1/4x", 2012, TransportValueKind::kSwitch, 0, 1, 0},
    {"shuttleBw 1/8x", 2013, TransportValueKind::kSwitch, 0, 1, 0},
};

} // namespace

// Taken from the array itself, so a new row is counted without a second place to update.
int32_t TransportValueTable::getRowCount()
{
    // The cast to a signed type keeps the comparisons with int32_t indices signed; against an
    // unsigned size, an index of -1 would turn into a huge number.
    return static_cast<int32_t>(std::size(kRows));
}

// Index and tag are different numbers. getRow(1) is "stop", the second row, while findByTag(1) is
// "returnToZero".
const TransportValueRow* TransportValueTable::getRow(int32_t index)
{
    // The lower bound matters as much as the upper one, because findByName passes on the -1 of a
    // failed search.
    if (index < 0 || index >= getRowCount())
        return nullptr;
    return &kRows[index];
}

// The index is the row's position in description order: "start" gives 0 and "time", after nineteen
// other rows, gives 19.
int32_t TransportValueTable::indexOf(const char* name)
{
    // strcmp has no defined behaviour on a null pointer, so null is answered before the loop as a
    // name that was not found.
    if (name == nullptr)
        return -1;
    // A linear scan, since the rows follow the description order and not the alphabet. Its cost
    // grows with the row's position, which counts for callers that look names up repeatedly.
    for (int32_t i = 0; i < getRowCount(); ++i)
    {
        // The whole string has to match: "time" does not stop at "time2" or "timeFormat", and
        // "Time" finds nothing. Spaces and slashes count too, as in "shuttleFw 1/2x".
        if (std::strcmp(kRows[i].name, name) == 0)
            return i;
    }
    return -1;
}

const TransportValueRow* TransportValueTable::findByName(const char* name)
{
    // For an unknown or null name indexOf gives -1, which getRow answers with null, so no check is
    // needed in between.
    return getRow(indexOf(name));
}

// Tag 0 is a real entry, "markerWindow", so callers cannot use 0 to mean that there is no tag; a
// null result is the sign of an unknown one.
const TransportValueRow* TransportValueTable::findByTag(int32_t tag)
{
    // The tags are not in ascending order (4018 is followed by 4113, 4112 and then 1), so a binary
    // search would fail here. Should two rows ever share a tag, the earlier one would hide the
    // later.
    for (const TransportValueRow& row : kRows)
    {
        // The reference in the loop is to the array element, not to a copy, which is why its
        // address may be returned.
        if (row.tag == tag)
            return &row;
    }
    return nullptr;
}

} // namespace vorn
