// Fuzz harness of the first start's reading of what a later start hands over: the bytes arrive
// one at a time, each longer part read as the first start reads it until it is a question, a
// document or refused, and then all of them at once; each answer must agree with what the bytes
// are, read here on their own: a document is UTF-8 of 1 to kMaxHandedOverChars characters ended
// by a byte 0 with nothing after it, and its path decodes to the same characters (a backslash to
// the unit of its byte).
#include "gui/shell/mseventhandler.h"

#include "base/fstring.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

using namespace vorn;

namespace {

// The UTF-16 form of strict UTF-8 (shortest forms, no surrogates, at most U+10FFFF); none for
// other bytes.
std::optional<std::u16string> decodeUtf8(const std::string& bytes)
{
    std::u16string units;
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char lead = uint8_t(bytes[at]);
        const size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                             : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        if (size == 0 || at + size > bytes.size())
            return std::nullopt;
        char32_t character = size == 1 ? lead : lead & (0x7F >> size);
        for (size_t i = 1; i < size; ++i) {
            const unsigned char next = uint8_t(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            character = character << 6 | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (character < least[size] || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000))
            return std::nullopt;
        if (character < 0x10000) {
            units.push_back(char16_t(character));
        } else {
            units.push_back(char16_t(0xD800 + ((character - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((character - 0x10000) & 0x3FF)));
        }
        at += size;
    }
    return units;
}

// The first of the units that stand for single bytes of a file's name.
constexpr char16_t kEscapedByte = 0xDC00;

// What the bytes received so far are, and the document's characters.
MsEventHandler::HandOverText expected(const std::string& received, std::u16string& path)
{
    using Text = MsEventHandler::HandOverText;
    const size_t limit = size_t(MsEventHandler::kMaxHandedOverChars);
    if (!received.empty() && received[0] == '\0')
        return Text::kQuestion;
    const size_t end = received.find('\0');
    if (end == std::string::npos)
        return received.size() > limit * 4 ? Text::kRefused : Text::kIncomplete;
    const std::optional<std::u16string> units = decodeUtf8(received.substr(0, end));
    if (end + 1 != received.size() || !units || units->empty())
        return Text::kRefused;
    const size_t characters = size_t(std::count_if(units->begin(), units->end(), [](char16_t unit) {
        return unit < 0xDC00 || unit > 0xDFFF;
    }));
    if (characters > limit)
        return Text::kRefused;
    path = *units;
    // The path is the file's own bytes: a backslash, no folder separator, stays the byte it is,
    // as the file system gives a byte of a name that no text character stands for.
    std::replace(path.begin(), path.end(), u'\\', char16_t(kEscapedByte + u'\\'));
    return Text::kDocument;
}

// Aborts when the reader's answer for the bytes is not the one expected; true when it is final.
bool check(const std::string& received)
{
    String path;
    const MsEventHandler::HandOverText text = MsEventHandler::readHandOverText(received, path);
    std::u16string expectedPath;
    if (text != expected(received, expectedPath) || std::u16string(path.text16()) != expectedPath)
        std::abort();
    return text != MsEventHandler::HandOverText::kIncomplete;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t limit = size_t(MsEventHandler::kMaxHandedOverChars) * 4;
    const std::string bytes(reinterpret_cast<const char*>(data), std::min(size, limit + 2));
    for (size_t at = 1; at <= bytes.size(); ++at)
        if (check(bytes.substr(0, at)))
            break;
    check(bytes);
    return 0;
}
