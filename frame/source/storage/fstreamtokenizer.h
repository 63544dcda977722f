// FStreamTokenizer, which splits a byte stream into identifiers, tokens, lines and key=value
// pairs, one character of look-ahead at a time.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FStream;

// The current character is the one read last: 0 before attach and at the end of the stream
// (a 0 byte in the stream reads as the end). The stream is not owned and must outlive its
// use. One thread at a time.
class FStreamTokenizer
{
public:
    FStreamTokenizer() = default;
    FStreamTokenizer(const FStreamTokenizer&) = delete;
    FStreamTokenizer& operator=(const FStreamTokenizer&) = delete;
    virtual ~FStreamTokenizer() = default;

    // Keeps the stream, rewinds it and reads the first character.
    void attach(FStream* stream);
    // Appends the run of letters, digits and identifier characters at the current character;
    // false (nothing read) when the current character is none of them.
    virtual bool readIdentifier(String& text);
    // Appends up to n characters, stopping early at the end; answers how many.
    int32_t readChars(String& text, int32_t n);
    void skipDelimiters();
    // Reads past the next line end ("\n", "\r" or "\r\n"); false when the stream ended first.
    bool skipLine();
    // Replaces the text by the rest of the line and reads past its end; at the end of the
    // stream, answers whether the text is not empty.
    bool readLine(String& text);
    // Replaces the text by the characters up to the next delimiter, then skips the delimiters
    // when asked; answers whether the text is not empty.
    bool readToken(String& text, bool skip);
    // Reads until the literal was read and replaces the text by what came before it; false when
    // the stream ended first (the text then holds what was read).
    bool readUntil(const char* literal, String& text);
    // Key becomes the text before the first "=", and what follows it is appended to value;
    // false, with value untouched, when the text has no "=".
    static bool splitKeyValue(const char* text, String& key, String& value);

    char current() const { return current_; }
    void setDelimiters(const char* set) { delimiters_ = set ? set : ""; }
    void setIdentifierChars(const char* set) { identifierChars_ = set ? set : ""; }

protected:
    // Sets the current character to the next byte, or 0 at the end.
    void readChar();
    bool isDelimiter(char c) const;

    FString delimiters_{""};
    FString identifierChars_{""};
    FStream* stream_ = nullptr;
    char current_ = 0;
};

} // namespace vorn
