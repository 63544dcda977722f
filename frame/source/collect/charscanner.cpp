// CharScanner.
#include "collect/charscanner.h"

#include "collect/fstream.h"

#include <new>
#include <string>

namespace vorn {

CharScanner::CharScanner(FStream* stream) : whiteSpace_(" \t"), wordChars_(""), stream_(stream)
{
    advance();
}

void CharScanner::advance()
{
    int8_t next = 0;
    if (!stream_ || !stream_->readInt8(next))
        next = 0;
    current_ = next;
}

void CharScanner::rewind()
{
    current_ = 0;
    if (!stream_)
        return;
    stream_->rewind();
    advance();
}

bool CharScanner::accept(char byte)
{
    if (current_ != int8_t(byte))
        return false;
    advance();
    return true;
}

bool CharScanner::inSet(char byte, const String& set)
{
    // The terminator of the set is never a member.
    const int32_t length = set.length();
    for (int32_t i = 0; i < length; ++i)
        if (set.getChar8(i) == byte)
            return true;
    return false;
}

bool CharScanner::isWhiteSpace(char byte) const
{
    return inSet(byte, whiteSpace_);
}

bool CharScanner::isWordChar(char byte) const
{
    const bool letterOrDigit =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    return letterOrDigit || inSet(byte, wordChars_);
}

bool CharScanner::readWord(String& out)
{
    std::string word;
    try {
        while (current_ != 0 && isWordChar(char(current_)) && word.size() < size_t(ConstString::kMaxLength)) {
            word.push_back(char(current_));
            advance();
        }
    } catch (const std::bad_alloc&) {
        out.assign8("");
        return false;
    }
    out.assign8(word.c_str(), int32_t(word.size()));
    return !word.empty();
}

} // namespace vorn
