// The system-exclusive event's class record and byte handling.
#include "midi/psysexevent.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
// Fills a system-exclusive event with a copy of its bytes, inline up to 16 and in a vector beyond,
// or points it at bytes a counted holder keeps. The readers choose the storage by holder_ first,
// then inlineCount_, so setBytes resets both before storing.
FUnknown* createSysexEvent() { return new PSysexEvent; }
} // namespace

MetaClass PSysexEvent::metaClass("PSysexEvent", &createSysexEvent, nullptr, &PMidiEvent::metaClass);

PSysexEvent::PSysexEvent(const uint8_t* data, int32_t length, double time)
{
    setBytes(data, length);
    setTime(time);
}

// holder_ is declared first and so initialised first; the other two depend on it. Null data or no
// length leaves the event empty, with status 0.
PSysexEvent::PSysexEvent(CmObject* holder, const uint8_t* data, int32_t length, double time)
    : holder_(holder && data && length > 0 ? holder : nullptr), shared_(holder_ ? data : nullptr),
      sharedCount_(holder_ ? length : 0)
{
    setMessage(sharedCount_ > 0 ? shared_[0] : 0, 0, 0);
    setTime(time);
}

void PSysexEvent::setBytes(const uint8_t* data, int32_t length)
{
    holder_ = nullptr;
    shared_ = nullptr;
    sharedCount_ = 0;
    // Clearing keeps the vector's capacity, so reserved room survives.
    bytes_.clear();
    inlineCount_ = 0;
    if (data && length > 0 && length <= kInlineBytes) {
        std::copy(data, data + length, inline_);
        inlineCount_ = length;
    } else if (data && length > 0) {
        bytes_.assign(data, data + length);
    }
    setMessage(getByteCount() > 0 ? getBytes()[0] : 0, 0, 0);
}

int32_t PSysexEvent::lengthToEnd(const uint8_t* data, int32_t available)
{
    for (int32_t i = 0; data && i < available; i++)
        if (data[i] == 0xF7)
            return i + 1;
    return -1;
}

} // namespace vorn
