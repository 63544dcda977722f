// Stream utilities: the zero crossing nearest to a position, and the names of the mono files a
// multichannel file is split into, with the menu of naming schemes.
#pragma once

#include <cstdint>

namespace vorn {

class ASpeakerProperty;
class AudioStream;
class String;
class UMenu;

// The frame nearest to position where the stream (read as interleaved 16-bit samples) crosses
// from negative to non-negative or holds an exact 0; position itself when there is none, when
// the signal is silent or constant there, or when the stream cannot be read. GUI thread.
int64_t findZeroCrossing(AudioStream* stream, int64_t position);

// Naming schemes of split files: 0 "_<SHORT>", 1 "_<NUM>", 2 " - <NUM> (<LONG>)", 3 ".<SHORT>".
constexpr int32_t kSplitNameSchemes = 4;

// Sets name to the scheme's pattern (a scheme outside 0 to 3 counts as 0) with "<SHORT>" and
// "<LONG>" replaced by the speaker's short name and name, and "<NUM>" by the channel number
// index + 1 as "%02d"; without a speaker every placeholder becomes the channel number.
void expandSplitName(String& name, const ASpeakerProperty* speaker, int32_t channelIndex, int32_t scheme);
// A new menu, owned by the caller, with one item per scheme (tags 0 to 3).
UMenu* fillSplitNameMenu();

} // namespace vorn
