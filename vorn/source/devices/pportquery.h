// PPortQuery, the criteria by which the port registry selects ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FNode;
class PPort;

// A plain record made on the stack by its user; it lists rejected ports without owning them.
class PPortQuery
{
public:
    enum Direction : int16_t { kInputs = 0, kOutputs = 1, kAnyDirection = 2 };
    enum Visibility : int16_t { kVisible = 0, kHidden = 1, kAnyVisibility = 2 };
    enum State : int16_t { kConnected = 0, kUnconnected = 1, kNotExclusive = 2, kAnyState = 3 };

    // Null or empty type: any type.
    PPortQuery(int16_t direction, const char* type);

    // Each appends to its list, a "|" first when the list is not empty. Pieces of the lists are
    // trimmed; empty pieces name no subtype.
    void includeSubType(const char* subType);
    void excludeSubType(const char* subType);
    void setOwner(const FNode* owner) { owner_ = owner; }
    void excludePort(const PPort* port) { rejected_.push_back(port); }
    void setVisibility(int16_t visibility) { visibility_ = visibility; }
    void setState(int16_t state) { state_ = state; }
    // A name the port's name must equal; empty: any name.
    void setName(const char* name) { name_ = name ? name : ""; }

    bool matches(const PPort& port) const;

private:
    // Whether the port's subtype is one of the "|"-separated list, ignoring case.
    static bool listHas(const std::string& list, const PPort& port);

    int16_t direction_;
    int16_t visibility_ = kVisible;
    int16_t state_ = kAnyState;
    std::string type_;
    std::string accepted_;
    std::string rejectedSubTypes_;
    std::string name_;
    const FNode* owner_ = nullptr;
    std::vector<const PPort*> rejected_;
};

} // namespace vorn
