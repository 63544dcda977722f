// PPortComparer and its standard orderings of ports (direction, type, subtype), the chain
// PStdPortSorterComparer and the sort key PPortSorterT that orders ports by a chain.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {

class PPort;

// One criterion of a port order. Stateless; any thread that may read the two ports.
class PPortComparer
{
public:
    // -1 when a sorts before b, 0 when they are equal for this criterion, 1 otherwise.
    virtual int32_t compare(const PPort& a, const PPort& b) const = 0;

protected:
    ~PPortComparer() = default;
};

// Inputs before outputs.
class PPortDirectionComparer final : public PPortComparer
{
public:
    // The process-wide instance, made on first use.
    static const PPortDirectionComparer& instance();
    int32_t compare(const PPort& a, const PPort& b) const override;
};

// Equal when the type texts match ignoring case; otherwise the texts byte by byte (a missing
// text counts as empty).
class PPortTypeComparer final : public PPortComparer
{
public:
    static const PPortTypeComparer& instance();
    int32_t compare(const PPort& a, const PPort& b) const override;
};

// Equal when the subtype texts match ignoring case; otherwise, when both are among "merged",
// "virtual", "proxy", "system", "extern" and "side" (ignoring case), the earlier one in that
// list first; otherwise the texts byte by byte (a missing text counts as empty).
class PPortSubTypeComparer final : public PPortComparer
{
public:
    static const PPortSubTypeComparer& instance();
    int32_t compare(const PPort& a, const PPort& b) const override;
};

// The standard port order: direction, then type, then subtype; the first non-zero answer.
class PStdPortSorterComparer
{
public:
    static int32_t compare(const PPort& a, const PPort& b);
};

// A sort key over one port (not counted), ordered by the chain's compare.
template <class Chain>
class PPortSorterT
{
public:
    explicit PPortSorterT(PPort* port) : port_(port) {}

    PPort* getPort() const { return port_; }

    bool operator==(const PPortSorterT& other) const { return Chain::compare(*port_, *other.port_) == 0; }
    bool operator<(const PPortSorterT& other) const { return Chain::compare(*port_, *other.port_) < 0; }
    bool operator>(const PPortSorterT& other) const { return Chain::compare(*port_, *other.port_) > 0; }

    // Inserts the port's key before the first key that is greater, otherwise at the end, so
    // that keys comparing equal keep the order in which they were inserted. A walk from the
    // front rather than a search: the type order is not transitive (types equal ignoring case,
    // otherwise compared with case), so the keys are not always sorted.
    static void insertOrdered(std::vector<PPortSorterT>& keys, PPort* port)
    {
        const PPortSorterT key(port);
        const auto greater = [&key](const PPortSorterT& other) { return other > key; };
        keys.insert(std::find_if(keys.begin(), keys.end(), greater), key);
    }

private:
    PPort* port_;
};

} // namespace vorn
