// Fuzz harness of incoming MIDI timecode shown as a position: quarter frames in any order and
// system-exclusive full frames and time-code responses of any length, each completed time shown
// as text.
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tmtcposition.h"
#include "transport/ttimevalue.h"

#include "base/fstring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace vorn;

// A byte F0 starts a system-exclusive message as long as the next byte says, taken from the
// bytes after it; any other byte is the data of a quarter frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    auto position = IPtr<TMtcPosition>::adopt(new TMtcPosition);
    for (size_t at = 0; at < size;) {
        bool completed = false;
        if (data[at] == 0xF0 && at + 1 < size) {
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            auto sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(data + at + 2, int32_t(length)));
            completed = position->parseEvent(*sysex);
            at += 2 + length;
        } else {
            auto quarter = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF1, data[at], 0));
            completed = position->parseEvent(*quarter);
            at++;
        }
        if (completed) {
            if (!std::isfinite(position->getTimeValue()->getTime().getValue()))
                std::abort();
            String shown;
            position->getTimeValue()->toString(shown);
        }
    }
    return 0;
}
