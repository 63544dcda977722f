// Stream utilities: the zero crossing nearest to a position, writing a stream into a new audio
// file, and the names of the mono files a multichannel file is split into, with the menu of
// naming schemes.
#pragma once

#include <cstdint>

namespace vorn {

class ASpeakerProperty;
class AudioFile;
class AudioStream;
class FNPath;
class IProgressDisplay;
class String;
class UMenu;

// The frame nearest to position where the stream (read as interleaved 16-bit samples) crosses
// from negative to non-negative or holds an exact 0; position itself when there is none, when
// the signal is silent or constant there, or when the stream cannot be read. GUI thread.
int64_t findZeroCrossing(AudioStream* stream, int64_t position);

// A new audio file object for writing with the stream's format (one reference for the
// caller): at the path, or without one beside the stream's own file under a name no entry of
// that folder has yet. With temporary, destroying the object deletes the file. Null when the
// path (or the stream's own file) is missing or the stream's format has no file form.
AudioFile* createFileForStream(AudioStream* stream, const FNPath* path, bool temporary);

// Writes the stream's frames from start (when above 0) into a new file (see
// createFileForStream), at most length frames when length is above 0; the written file (one
// reference for the caller) or null. With checkSpace, a target volume with less room than the
// frames need (plus 2048 bytes) shows the alert "There is not enough disk space for this
// operation!" and writes nothing. With a progress display it shows "Writing file..." and may be
// cancelled. A failed read or write or a cancel leaves no file behind (and a file already at the
// path as it was). GUI thread.
AudioFile* writeStreamToFile(AudioStream* stream, const FNPath* path, bool checkSpace, IProgressDisplay* progress,
                             int64_t start, int64_t length);

// Naming schemes of split files: 0 "_<SHORT>", 1 "_<NUM>", 2 " - <NUM> (<LONG>)", 3 ".<SHORT>".
constexpr int32_t kSplitNameSchemes = 4;

// Sets name to the scheme's pattern (a scheme outside 0 to 3 counts as 0) with "<SHORT>" and
// "<LONG>" replaced by the speaker's short name and name, and "<NUM>" by the channel number
// index + 1 as "%02d"; without a speaker every placeholder becomes the channel number.
void expandSplitName(String& name, const ASpeakerProperty* speaker, int32_t channelIndex, int32_t scheme);
// A new menu, owned by the caller, with one item per scheme (tags 0 to 3).
UMenu* fillSplitNameMenu();

} // namespace vorn
