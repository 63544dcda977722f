// The slot of the process-wide action observer.
#include "base/iactionobserver.h"

namespace vorn {

namespace {
IActionObserver* gObserver = nullptr;
}

const FUID& IActionObserver::iid()
{
    static const FUID id = FUID::fromInts(0x3F0E6C1A, 0x52B84D0E, 0x9A71C4D2, 0x8E5B1F63);
    return id;
}

IActionObserver* getActionObserver() { return gObserver; }

void setActionObserver(IActionObserver* observer) { gObserver = observer; }

} // namespace vorn
