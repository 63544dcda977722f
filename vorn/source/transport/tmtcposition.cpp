// TMtcPosition: quarter frames combined forwards and backwards, the sysex timecode forms, and
// the time value set from the fields.
#include "transport/tmtcposition.h"

#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tgtransport.h"
#include "transport/ttimevalue.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
// Turns incoming MIDI timecode into a time value. parseEvent reads a whole time out of a sysex
// message, or passes a quarter frame to parseQuarterFrame, which joins two nibbles into one field
// at a time. Both routes write fields_ and end in setFromFields, which converts the fields in the
// domain of time_. The previous piece and the waiting nibble are kept between calls, so the pieces
// have to arrive in sequence for a time to complete.
FUnknown* createPosition() { return static_cast<CmObject*>(new TMtcPosition()); }

TTimeDomain timecodeDomain()
{
    TGTransport* transport = TGTransport::instance();
    return TTimeDomain(transport ? transport->getFrameRateKind() : kTime25, transport ? transport->getSampleRate() : 44100.0);
}
} // namespace

MetaClass TMtcPosition::metaClass("TMtcPosition", &createPosition, nullptr, &CmObject::metaClass);

TMtcPosition::TMtcPosition() : time_(new TTimeValue(timecodeDomain(), false)), fields_(timecodeDomain().getKind())
{
    time_->setRelative(true);
}

// The clone holds a reference to the same time value, so setting the time on either one shows on
// both; the fields and the waiting nibbles are separate copies.
TMtcPosition::TMtcPosition(const TMtcPosition& other)
    : CmObject(other),
      time_(other.time_),
      fields_(other.fields_),
      previousPiece_(other.previousPiece_),
      lowNibble_(other.lowNibble_),
      highNibble_(other.highNibble_)
{
    time_->addRef();
}

TMtcPosition::~TMtcPosition()
{
    time_->release();
}

void TMtcPosition::setFromFields(const TTimeFields& fields)
{
    const TTimeDomain domain = time_->getDomain();
    // Entries other than the four copied below stay 0, so whatever else the fields hold does not
    // reach the time.
    int64_t numbers[TTimeFields::kMaxFields] = {};
    for (int32_t index : {TTimeFields::kHour, TTimeFields::kMinute, TTimeFields::kSecond, TTimeFields::kFrame})
        numbers[index] = fields.getNumber(index);
    const TTime any(domain, 0.0);
    time_->setTime(TTime(domain, any.fieldsToValue(numbers)));
}

bool TMtcPosition::parseEvent(const PMidiEvent& event)
{
    if (event.isTypeOf("PSysexEvent")) {
        const auto& sysex = static_cast<const PSysexEvent&>(event);
        const uint8_t* bytes = sysex.getBytes();
        // Timecode comes in universal real-time messages only: another's bytes 3 and 4 may
        // look like its sub-ids.
        if (!bytes || sysex.getByteCount() <= 9 || bytes[0] != 0xF0 || bytes[1] != 0x7F)
            return false;
        const bool fullFrame = bytes[3] == 0x01 && bytes[4] == 0x01;
        const bool response = bytes[3] == 0x07 && bytes[4] == 0x01;
        if (!fullFrame && !response)
            return false;
        // The mask drops the rate bits above the hour: 0x61 gives hour 1. The time is read in the
        // value's own kind, whatever rate the message names.
        fields_.setNumber(TTimeFields::kHour, bytes[5] & 0x1F);
        fields_.setNumber(TTimeFields::kMinute, bytes[6] & 0x3F);
        fields_.setNumber(TTimeFields::kSecond, bytes[7] & 0x3F);
        fields_.setNumber(TTimeFields::kFrame, bytes[8] & 0x1F);
        setFromFields(fields_);
        return true;
    }
    if (event.getStatus() != 0xF1)
        return false;
    return parseQuarterFrame(event.getData1());
}

bool TMtcPosition::parseQuarterFrame(uint8_t data)
{
    const int32_t piece = (data >> 4) & 7;
    const uint8_t nibble = data & 0x0F;
    // With previousPiece_ still -1 neither direction holds, so the first piece only sets the
    // starting point. Adding 7 steps back without going negative: after piece 0, (0 + 7) % 8
    // accepts piece 7.
    const bool forwards = previousPiece_ >= 0 && piece == (previousPiece_ + 1) % 8;
    const bool backwards = previousPiece_ >= 0 && piece == (previousPiece_ + 7) % 8;
    previousPiece_ = piece;
    if (!forwards && !backwards)
        return false;
    // Forwards the even piece of a pair comes first (the low nibble), backwards the odd one.
    const bool first = forwards ? piece % 2 == 0 : piece % 2 == 1;
    if (first) {
        (forwards ? lowNibble_ : highNibble_) = nibble;
        return false;
    }
    // Seconds 53 (0x35) arrive forwards as 5 then 3, backwards as 3 then 5; both give 5 | 3 << 4.
    const int32_t value = forwards ? lowNibble_ | nibble << 4 : nibble | highNibble_ << 4;
    static constexpr int32_t kFieldOfPair[4] = {TTimeFields::kFrame, TTimeFields::kSecond, TTimeFields::kMinute,
                                                TTimeFields::kHour};
    const int32_t pair = piece / 2;
    fields_.setNumber(kFieldOfPair[pair], pair == 3 ? value & 0x1F : value);
    if ((forwards && piece == 7) || (backwards && piece == 0)) {
        setFromFields(fields_);
        return true;
    }
    return false;
}

} // namespace vorn
