// CharScanner: the base of the small hand-written parsers that read a stream byte by byte with
// one byte of look-ahead.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FStream;

// Not synchronised: one parser on one thread. The stream is not owned and must outlive the
// scanner; without a stream the scanner sees an empty input.
class CharScanner
{
public:
    // Reads the first byte into the current byte (0 when there is none).
    explicit CharScanner(FStream* stream);
    CharScanner(const CharScanner&) = delete;
    CharScanner& operator=(const CharScanner&) = delete;
    virtual ~CharScanner() = default;

    // Replaces out with the run of word characters at the current byte; false (out emptied)
    // when the current byte is no word character.
    virtual bool readWord(String& out);

    // Rewinds the stream and reads the first byte again.
    void rewind();
    // When the current byte is the byte, reads the next one (0 at the end) and answers true;
    // otherwise answers false and reads nothing.
    bool accept(char byte);
    // The byte under examination, 0 at the end of the input.
    char getCurrent() const { return char(current_); }

    // Space and tab unless changed.
    bool isWhiteSpace(char byte) const;
    // ASCII letters and digits, and the word-character set (empty unless changed).
    bool isWordChar(char byte) const;
    void setWhiteSpace(const char* set) { whiteSpace_.assign8(set ? set : ""); }
    void setWordChars(const char* set) { wordChars_.assign8(set ? set : ""); }

protected:
    FStream* getStream() const { return stream_; }
    // Reads the next byte into the current byte, 0 when the read fails.
    void advance();

private:
    static bool inSet(char byte, const String& set);

    String whiteSpace_;
    String wordChars_;
    FStream* stream_;
    int8_t current_ = 0;
};

} // namespace vorn
