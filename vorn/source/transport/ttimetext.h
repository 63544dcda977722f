// Time as text: the names of the time formats, and the text of a field record and its parsing
// back into a record.
#pragma once

#include <cstdint>

namespace vorn {

class ConstString;
class String;
struct TTimeFields;

// The translated name of a time format; an empty text for an unknown kind. The user format's
// name is rebuilt when the user frame rate has changed. GUI thread; the text stays valid until
// the next call for the user kind.
const char16_t* timeFormatName(int32_t kind);
// "Timecode" for the timecode kinds but the user rate, else the format name.
const char16_t* timeFormatGroupName(int32_t kind);

// Appends the text of the record: the fields its visible range shows, padded and separated as
// its kind's layout says. With compact the musical fields are not padded.
void formatTimeFields(const TTimeFields& fields, bool compact, String& text);

// Reads a typed text into the record, which keeps its kind and length flag and gets new numbers
// and sign. The musical format reads left to right, the others from the right, so that a short
// entry fills the least significant fields. A field may go beyond its limit (12345 at 25 fps
// reads as minute 1, second 23, frame 45): the conversion into a time carries it. A sample
// count takes every digit of the text and ignores its other characters. False, with the record
// unchanged, for an empty text, a text without digits, too many digits for a field, and in the
// other kinds characters other than digits, a leading "-" and the separators " :;.'+" or more
// fields than the format shows. A drop-frame label that the count skips reads as the first
// label of its minute.
bool parseTimeFields(const ConstString& text, TTimeFields& fields);

} // namespace vorn
