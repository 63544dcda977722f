// PPortComparer: the standard criteria of port order and their chain.
#include "devices/pportcomparer.h"

#include "devices/pport.h"

#include <cstring>
#include <iterator>
#include <strings.h>

namespace vorn {

namespace {

// Orders two ports by direction, then type, then subtype. Each criterion is a stateless comparer
// with one shared instance, and PStdPortSorterComparer asks them in turn until one gives an answer
// other than 0. Text comparisons treat a missing text as empty, so two ports that both lack a type
// or subtype compare equal.
int32_t compareBytes(const char* a, const char* b)
{
    // strcmp compares as unsigned characters.
    const int order = std::strcmp(a ? a : "", b ? b : "");
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The position of the subtype in the fixed order, ignoring case; -1 when it is not there.
int32_t subTypeRank(const char* subType)
{
    static const char* const kOrder[] = {"merged", "virtual", "proxy", "system", "extern", "side"};
    if (!subType)
        return -1;
    for (int32_t i = 0; i < int32_t(std::size(kOrder)); ++i)
        if (strcasecmp(kOrder[i], subType) == 0)
            return i;
    return -1;
}

} // namespace

const PPortDirectionComparer& PPortDirectionComparer::instance()
{
    static const PPortDirectionComparer comparer;
    return comparer;
}

int32_t PPortDirectionComparer::compare(const PPort& a, const PPort& b) const
{
    if (a.isInput() == b.isInput())
        return 0;
    return a.isInput() ? -1 : 1;
}

const PPortTypeComparer& PPortTypeComparer::instance()
{
    static const PPortTypeComparer comparer;
    return comparer;
}

int32_t PPortTypeComparer::compare(const PPort& a, const PPort& b) const
{
    // Checked first so that "MIDI" and "midi" are equal; the byte comparison below would put
    // "MIDI" first.
    if (a.isType(b.getType()))
        return 0;
    return compareBytes(a.getType(), b.getType());
}

const PPortSubTypeComparer& PPortSubTypeComparer::instance()
{
    static const PPortSubTypeComparer comparer;
    return comparer;
}

int32_t PPortSubTypeComparer::compare(const PPort& a, const PPort& b) const
{
    if (a.isSubType(b.getSubType()))
        return 0;
    const int32_t rankA = subTypeRank(a.getSubType());
    const int32_t rankB = subTypeRank(b.getSubType());
    // The ranks cannot be equal here, since two texts of the same rank match ignoring case and
    // have already returned 0. "Proxy" has rank 2 and "side" rank 5, so "Proxy" sorts first.
    if (rankA >= 0 && rankB >= 0)
        return rankA < rankB ? -1 : 1;
    // Reached when at least one subtype is not in the list. A listed one gets no precedence then:
    // "aux" sorts before "merged" because of its first letter.
    return compareBytes(a.getSubType(), b.getSubType());
}

int32_t PStdPortSorterComparer::compare(const PPort& a, const PPort& b)
{
    const PPortComparer* const chain[] = {&PPortDirectionComparer::instance(), &PPortTypeComparer::instance(),
                                          &PPortSubTypeComparer::instance()};
    // The order of the chain sets the priority: a later criterion counts only when all earlier
    // ones answered 0.
    for (const PPortComparer* comparer : chain)
        if (const int32_t order = comparer->compare(a, b))
            return order;
    return 0;
}

} // namespace vorn
