// PSoloHandler, a participant of the solo handling: the handlers it is linked with, so that a
// solo of one reaches the others.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

// Links are mutual and not counted; a handler that goes unlinks itself from all others. GUI
// thread.
class PSoloHandler
{
public:
    PSoloHandler() = default;
    PSoloHandler(const PSoloHandler&) = delete;
    PSoloHandler& operator=(const PSoloHandler&) = delete;
    ~PSoloHandler();

    // Links both handlers with each other; nothing for none, for the handler itself, or when
    // they are linked already.
    void addSoloLink(PSoloHandler* other);
    // Removes the link of both sides; nothing when there is none.
    void removeSoloLink(PSoloHandler* other);
    bool isSoloLinked(const PSoloHandler* other) const;
    int32_t countSoloLinks() const { return static_cast<int32_t>(links_.size()); }

private:
    std::vector<PSoloHandler*> links_;
};

} // namespace vorn
