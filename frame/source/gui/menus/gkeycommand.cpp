// GKeyCommand: key assignments, their order and their binary records.
#include "gui/menus/gkeycommand.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"

namespace vorn {

namespace {

// Keeps one key assignment and the code derived from its key in step. The constructor and
// readBinary both pass their key through setKey, which lower-cases the character and recomputes
// the code, so neither changes alone. Identity and order rest on category and name; the key plays
// no part in them. The binary record holds the key in three bytes and leaves the code out, since
// reading derives it again.
FUnknown* createKeyCommand() { return static_cast<FObject*>(new GKeyCommand()); }

// Exact, case-sensitive equality of two texts.
bool sameText(const ConstString& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }

} // namespace

MetaClass GKeyCommand::metaClass("GKeyCommand", &createKeyCommand, nullptr, &CmObject::metaClass);

GKeyCommand::GKeyCommand(const char* category, const char* name, const UKeyCode& key)
    : category_(category), name_(name)
{
    setKey(key);
}

void GKeyCommand::setKey(const UKeyCode& key)
{
    key_ = key;
    // A to Z are folded by arithmetic, other capitals through the string class, so the same key
    // given as S or as s ends up with one code.
    if (key_.character < 0x80 && key_.character >= u'A' && key_.character <= u'Z')
        key_.character = char16_t(key_.character - u'A' + u'a');
    else if (ConstString::isUpperChar16(key_.character))
        key_.character = ConstString::toLowerChar16(key_.character);
    code_ = normalizedCode(key_);
}

uint32_t GKeyCommand::normalizedCode(const UKeyCode& key)
{
    // Works on a copy: key_ keeps the form setKey gave it and only the code is normalised.
    UKeyCode normal = key;
    normal.normalize();
    return normal.pack();
}

bool GKeyCommand::isCommand(const ConstString& category, const ConstString& name) const
{
    return sameText(category_, category) && sameText(name_, name);
}

bool GKeyCommand::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("GKeyCommand"))
        return false;
    auto* key = static_cast<const GKeyCommand*>(other);
    return isCommand(key->category_, key->name_);
}

int32_t GKeyCommand::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("GKeyCommand"))
        return CmObject::compare(other);
    auto* key = static_cast<const GKeyCommand*>(other);
    if (int32_t byCategory = category_.compare(key->category_))
        return byCategory < 0 ? -1 : 1;
    int32_t byName = name_.compare(key->name_);
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

bool GKeyCommand::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    const bool wide = key_.character >= 256;
    // A character from 256 up needs the second byte for its high half, so its key type is not
    // written. Character 0x20AC with modifiers 4 becomes 0xAC, 0x20, 0x84.
    const uint8_t low = uint8_t(key_.character & 0xFF);
    const uint8_t second = wide ? uint8_t(key_.character >> 8) : key_.type;
    const uint8_t modifiers = uint8_t(wide ? (key_.modifiers | 0x80) : key_.modifiers);
    if (!writeArchivedString(streamer, category_) || !writeArchivedString(streamer, name_) ||
        !streamer.writeInt8u(low) || !streamer.writeInt8u(second) || !streamer.writeInt8u(modifiers))
        return false;
    return archive.getResult() == 0;
}

bool GKeyCommand::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    String category;
    String name;
    uint8_t low = 0;
    uint8_t second = 0;
    uint8_t modifiers = 0;
    if (!readArchivedString(streamer, category) || !readArchivedString(streamer, name) || !streamer.readInt8u(low) ||
        !streamer.readInt8u(second) || !streamer.readInt8u(modifiers))
        return false;
    // Reached only after all five reads succeeded, so a short record leaves the assignment as it
    // was.
    category_ = category;
    name_ = name;
    UKeyCode key;
    // The bytes 0xAC, 0x20, 0x84 give back character 0x20AC with modifiers 4 and type 0.
    if (modifiers & 0x80)
        key = UKeyCode(char16_t(low | (second << 8)), 0, uint8_t(modifiers & 0x7F));
    else
        key = UKeyCode(char16_t(low), second, modifiers);
    setKey(key);
    return archive.getResult() == 0;
}

} // namespace vorn
