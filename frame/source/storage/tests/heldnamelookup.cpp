// The storage test binary's getaddrinfo: it holds the lookup of the name a test named and passes
// every other lookup on to the next definition in the link order (the sanitizer's or the C
// library's).
#include "storage/tests/heldnamelookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vorn::testing {

namespace {

struct Held
{
    std::mutex lock;
    std::condition_variable changed;
    std::string name;
    bool active = false;
    bool entered = false;
    bool released = false;
};

Held& held()
{
    static Held state;
    return state;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddrInfo nextGetAddrInfo()
{
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

// Waits while the name is held; answers whether it was.
bool holdLookUp(const char* node)
{
    Held& state = held();
    std::unique_lock<std::mutex> guard(state.lock);
    if (!state.active || !node || state.name != node)
        return false;
    state.entered = true;
    state.changed.notify_all();
    state.changed.wait(guard, [&state] { return state.released; });
    return true;
}

} // namespace

HeldNameLookup::HeldNameLookup(std::string name)
{
    Held& state = held();
    std::lock_guard<std::mutex> guard(state.lock);
    state.name = std::move(name);
    state.active = true;
    state.entered = false;
    state.released = false;
}

HeldNameLookup::~HeldNameLookup()
{
    release();
    Held& state = held();
    std::lock_guard<std::mutex> guard(state.lock);
    state.active = false;
}

bool HeldNameLookup::waitEntered()
{
    Held& state = held();
    std::unique_lock<std::mutex> guard(state.lock);
    return state.changed.wait_for(guard, std::chrono::seconds(10), [&state] { return state.entered; });
}

void HeldNameLookup::release()
{
    Held& state = held();
    std::lock_guard<std::mutex> guard(state.lock);
    state.released = true;
    state.changed.notify_all();
}

} // namespace vorn::testing

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found)
{
    using namespace vorn::testing;
    return nextGetAddrInfo()(holdLookUp(node) ? "127.0.0.1" : node, service, hints, found);
}
