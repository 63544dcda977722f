// The stream tokenizer: character reading, identifiers, tokens, lines and key=value pairs.
#include "storage/fstreamtokenizer.h"

#include "collect/fstream.h"

#include <cstring>

namespace vorn {

namespace {

bool isAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool inSet(const FString& set, char c) { return c != 0 && set.findNextChar8(0, c) >= 0; }

} // namespace

void FStreamTokenizer::attach(FStream* stream)
{
    stream_ = stream;
    current_ = 0;
    if (!stream_)
        return;
    stream_->rewind();
    readChar();
}

void FStreamTokenizer::readChar()
{
    current_ = 0;
    int8_t value = 0;
    if (stream_ && stream_->readInt8(value))
        current_ = static_cast<char>(value);
}

bool FStreamTokenizer::isDelimiter(char c) const { return inSet(delimiters_, c); }

bool FStreamTokenizer::readIdentifier(String& text)
{
    if (current_ == 0 || (!isAlphanumeric(current_) && !inSet(identifierChars_, current_)))
        return false;
    while (current_ != 0 && (isAlphanumeric(current_) || inSet(identifierChars_, current_))) {
        text.appendChar8(current_);
        readChar();
    }
    return true;
}

int32_t FStreamTokenizer::readChars(String& text, int32_t n)
{
    int32_t count = 0;
    while (count < n && current_ != 0) {
        text.appendChar8(current_);
        readChar();
        ++count;
    }
    return count;
}

void FStreamTokenizer::skipDelimiters()
{
    while (isDelimiter(current_))
        readChar();
}

bool FStreamTokenizer::skipLine()
{
    while (current_ != 0 && current_ != '\n' && current_ != '\r')
        readChar();
    if (current_ == 0)
        return false;
    const bool carriageReturn = current_ == '\r';
    readChar();
    if (carriageReturn && current_ == '\n')
        readChar();
    return true;
}

bool FStreamTokenizer::readLine(String& text)
{
    text.assign8("");
    while (current_ != 0 && current_ != '\n' && current_ != '\r') {
        text.appendChar8(current_);
        readChar();
    }
    if (current_ == 0)
        return !text.isEmpty();
    return skipLine();
}

bool FStreamTokenizer::readToken(String& text, bool skip)
{
    text.assign8("");
    while (current_ != 0 && !isDelimiter(current_)) {
        text.appendChar8(current_);
        readChar();
    }
    if (skip)
        skipDelimiters();
    return !text.isEmpty();
}

bool FStreamTokenizer::readUntil(const char* literal, String& text)
{
    text.assign8("");
    const int32_t n = literal ? static_cast<int32_t>(std::strlen(literal)) : 0;
    if (n == 0)
        return true;
    for (;;) {
        if (current_ == 0)
            return false;
        text.appendChar8(current_);
        readChar();
        const int32_t length = text.length();
        if (length >= n && text.compareAt(length - n, ConstString(literal), n) == 0) {
            text.remove(length - n);
            return true;
        }
    }
}

bool FStreamTokenizer::splitKeyValue(const char* text, String& key, String& value)
{
    key.assign8("");
    if (!text)
        return false;
    const char* equals = std::strchr(text, '=');
    if (!equals)
        return false;
    key.assign8(text, static_cast<int32_t>(equals - text));
    value.append8(equals + 1);
    return true;
}

} // namespace vorn
