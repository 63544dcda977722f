// A name lookup that waits: the storage test binary's getaddrinfo holds the lookup of one name
// until the test lets it go, as a slow name server does.
#pragma once

#include <string>

namespace vorn::testing {

// While it lives, a lookup of the name (on any thread) waits inside getaddrinfo until release,
// then finds 127.0.0.1; every other lookup goes on to the resolver the binary would use without
// it. One at a time. The destruction releases a lookup still waiting; the test joins the thread
// that looks the name up before it.
class HeldNameLookup
{
public:
    explicit HeldNameLookup(std::string name);
    ~HeldNameLookup();
    HeldNameLookup(const HeldNameLookup&) = delete;
    HeldNameLookup& operator=(const HeldNameLookup&) = delete;

    // Whether a lookup of the name waits, waiting at most 10 s for one to begin.
    bool waitEntered();
    // Lets the lookup go on; more than once is fine.
    void release();
};

} // namespace vorn::testing
