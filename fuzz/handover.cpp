// Fuzz harness of the first start's reading of what a later start hands over: the bytes arrive
// one at a time, each longer part read as the first start reads it until it is a question, a
// document or refused; the answer must agree with the bytes read.
#include "gui/shell/mseventhandler.h"

#include "base/fstring.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t limit = size_t(MsEventHandler::kMaxHandedOverChars) * 4;
    std::string received;
    for (size_t at = 0; at < std::min(size, limit + 2); ++at) {
        received.push_back(char(data[at]));
        String path;
        const MsEventHandler::HandOverText text = MsEventHandler::readHandOverText(received, path);
        const size_t end = received.find('\0');
        switch (text) {
        case MsEventHandler::HandOverText::kIncomplete:
            if (end != std::string::npos || received.size() > limit)
                std::abort();
            continue;
        case MsEventHandler::HandOverText::kQuestion:
            if (received[0] != '\0')
                std::abort();
            break;
        case MsEventHandler::HandOverText::kDocument:
            if (end + 1 != received.size() || path.isEmpty() || path.length() > MsEventHandler::kMaxHandedOverChars)
                std::abort();
            break;
        case MsEventHandler::HandOverText::kRefused:
            break;
        }
        return 0;
    }
    return 0;
}
