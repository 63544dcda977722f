// The table of the transport device's named values: the name skins and remote descriptions bind
// to, the tag the device's code addresses, the kind of value and the range of the integer kinds.
#pragma once

#include <cstdint>

namespace vorn {

enum class TransportValueKind : int32_t
{
    kSwitch,     // integer 0..1: buttons and lights
    kInteger,    // integer in the row's range
    kWheel,      // the jog wheel, an alpha value in the row's range
    kTime,       // TTimeValue
    kTimeProxy,  // TTimeProxyValue showing another time value in a second format
    kPreroll,    // TPrerollValue
    kTimeFormat, // TTimeFormatValue
    kTimeDomain, // TTimeDomainValue
    kTempo,      // TTempoValue
    kSignature,  // TSignatureValue
    kText,       // a string
    kTextList    // a list of strings chosen by index
};

struct TransportValueRow
{
    const char* name;
    int32_t tag;
    TransportValueKind kind;
    // Range and initial value of the switch, integer and wheel kinds; 0 for the others.
    int32_t minimum;
    int32_t maximum;
    int32_t initial;
};

// Any thread: the table is constant.
class TransportValueTable
{
public:
    static int32_t getRowCount();
    // The row at the index, null outside 0 .. count - 1.
    static const TransportValueRow* getRow(int32_t index);
    // The row with exactly this name (case-sensitive), null for none or a null name.
    static const TransportValueRow* findByName(const char* name);
    // The row with this tag, null for none; the tags of the table are unique.
    static const TransportValueRow* findByTag(int32_t tag);
    // The row's index, -1 for a name that is not in the table.
    static int32_t indexOf(const char* name);
};

} // namespace vorn
