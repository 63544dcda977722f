// PPortQuery: matching a port against direction, visibility, connection state, type, subtypes,
// name, owner and the rejected ports.
#include "devices/pportquery.h"

#include "devices/pport.h"

#include <algorithm>
#include <cctype>

namespace vorn {

// A new query accepts visible ports only, in any connection state; hidden ones are reached through
// setVisibility.
PPortQuery::PPortQuery(int16_t direction, const char* type) : direction_(direction), type_(type ? type : "") {}

void PPortQuery::includeSubType(const char* subType)
{
    if (!accepted_.empty())
        accepted_ += '|';
    // The text may itself be a list, as it is split only when matching: "system" followed by
    // "alias|merged" gives "system|alias|merged".
    accepted_ += subType ? subType : "";
}

void PPortQuery::excludeSubType(const char* subType)
{
    if (!rejectedSubTypes_.empty())
        rejectedSubTypes_ += '|';
    rejectedSubTypes_ += subType ? subType : "";
}

bool PPortQuery::listHas(const std::string& list, const PPort& port)
{
    // Pieces are trimmed and empty ones dropped, so that "a | b" and "a||" name only a and b.
    size_t start = 0;
    while (start < list.size()) {
        // Without a further bar, find gives npos and min turns it into the list's size. For "a |
        // b" the pieces are 0 to 2 and 3 to 5; start then becomes 6 and ends the loop.
        const size_t end = std::min(list.find('|', start), list.size());
        size_t first = start;
        size_t last = end;
        // The cast is needed because isspace is undefined for negative char values, which bytes
        // beyond ASCII can have.
        while (first < last && std::isspace(static_cast<unsigned char>(list[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(list[last - 1])))
            --last;
        if (last > first && port.isSubType(list.substr(first, last - first).c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

// Every criterion that is set must hold, and the first that fails decides.
bool PPortQuery::matches(const PPort& port) const
{
    if (direction_ == kInputs && !port.isInput())
        return false;
    if (direction_ == kOutputs && port.isInput())
        return false;
    if (visibility_ == kVisible && !port.isVisible())
        return false;
    if (visibility_ == kHidden && port.isVisible())
        return false;
    switch (state_) {
    case kConnected:
        if (port.countConnections() == 0)
            return false;
        break;
    case kUnconnected:
        if (port.countConnections() != 0)
            return false;
        break;
    case kNotExclusive:
        if (port.firstConnectionIsExclusive())
            return false;
        break;
    default:
        break;
    }
    if (!type_.empty() && !port.isType(type_.c_str()))
        return false;
    // A subtype named in both lists is rejected.
    if (!rejectedSubTypes_.empty() && listHas(rejectedSubTypes_, port))
        return false;
    // An empty list accepts any subtype, but one of blanks or bars alone is not empty and names
    // none, so it refuses every port.
    if (!accepted_.empty() && !listHas(accepted_, port))
        return false;
    // Unlike the subtypes, the name is compared exactly, including case.
    if (!name_.empty() && name_ != port.getName())
        return false;
    if (owner_ && port.getOwner() != owner_)
        return false;
    // Rejected ports are compared by address and never dereferenced.
    return std::find(rejected_.begin(), rejected_.end(), &port) == rejected_.end();
}

} // namespace vorn
