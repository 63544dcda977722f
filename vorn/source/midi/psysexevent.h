// PSysexEvent, a system-exclusive MIDI message with its bytes.
#pragma once

#include "midi/pmidievent.h"

#include <algorithm>
#include <vector>

namespace vorn {

class PSysexEvent : public PMidiEvent
{
public:
    VORN_DECLARE_CMCLASS(PSysexEvent, PMidiEvent)

    PSysexEvent() = default;
    // Copies the bytes; a negative length copies nothing. The status reads the first byte.
    PSysexEvent(const uint8_t* data, int32_t length, double time = -1.0);
    // Shares the bytes that the holder keeps, taking a reference to it, in place of copying
    // them: made so, the event allocates nothing beyond its pool block (the transport task plays
    // a part's system exclusive so). The holder's bytes must not change while they are shared.
    PSysexEvent(CmObject* holder, const uint8_t* data, int32_t length, double time);
    PSysexEvent(const PSysexEvent& other) = default;
    CmObject* clone() const override { return new PSysexEvent(*this); }

    // The length of the message at the data, up to and including its end byte F7, looking at no
    // more than the bytes available; -1 when no F7 lies within them.
    static int32_t lengthToEnd(const uint8_t* data, int32_t available);

    // Messages of up to this many bytes (a timecode full frame, a machine control command) are
    // kept in the event itself: making one allocates nothing beyond its pool block, so real-time
    // threads may make them.
    static constexpr int32_t kInlineBytes = 16;

    // Replaces the bytes with a copy (the status reads the first), sharing none any more;
    // allocates only for a message longer than kInlineBytes and beyond the reserved room.
    void setBytes(const uint8_t* data, int32_t length);
    // Room for that many bytes, so that setBytes within it never allocates.
    void reserve(int32_t length) { bytes_.reserve(static_cast<size_t>(std::max(0, length))); }

    const uint8_t* getBytes() const { return holder_ ? shared_ : inlineCount_ > 0 ? inline_ : bytes_.data(); }
    int32_t getByteCount() const
    {
        return holder_ ? sharedCount_ : inlineCount_ > 0 ? inlineCount_ : static_cast<int32_t>(bytes_.size());
    }

protected:
    ~PSysexEvent() override = default;

private:
    // A message longer than kInlineBytes; empty while the bytes are inline or shared.
    std::vector<uint8_t> bytes_;
    uint8_t inline_[kInlineBytes] = {};
    int32_t inlineCount_ = 0;
    // The shared bytes and what keeps them; no holder when the event has its own.
    IPtr<CmObject> holder_;
    const uint8_t* shared_ = nullptr;
    int32_t sharedCount_ = 0;
};

} // namespace vorn
