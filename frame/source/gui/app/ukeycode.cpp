// The key record's normal form, packed and text forms, its translated name tables and the
// keyboard grid; the identifier of the keyboard-hook interface.
#include "gui/app/ukeycode.h"

#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/shell/mseventhandler.h"

#include <array>
#include <string>

namespace vorn {

namespace {

constexpr std::array<const char16_t*, UKeyType::kLastNamed> kKeyNames = {
    u"Backspace", u"Tab", u"Clear", u"Return", u"Pause", u"Esc", u"Space", u"Next", u"End", u"Home",
    u"Left Arrow", u"Up Arrow", u"Right Arrow", u"Down Arrow", u"PgUp", u"PgDown", u"Select", u"Print",
    u"Enter", u"Print Screen", u"Insert", u"Del", u"Help", u"Pad0", u"Pad1", u"Pad2", u"Pad3", u"Pad4",
    u"Pad5", u"Pad6", u"Pad7", u"Pad8", u"Pad9", u"Pad *", u"Pad +", u"Separator", u"Pad -", u"Pad .",
    u"Pad /", u"F1", u"F2", u"F3", u"F4", u"F5", u"F6", u"F7", u"F8", u"F9", u"F10", u"F11", u"F12",
    u"NumLock", u"Scroll", u"Shift", u"Ctrl", u"Alt", u"Equals", u"AppKey", u"Play", u"Stop", u"Prev",
    u"Next", u"VolUp", u"VolDown", u"F13", u"F14", u"F15", u"F16", u"F17", u"F18", u"F19"};

// The modifiers in the order of the texts.
constexpr std::array<uint8_t, 4> kModifierOrder = {UModifier::kCtrl, UModifier::kMeta, UModifier::kAlt,
                                                   UModifier::kShift};

std::array<std::u16string, UKeyType::kLastNamed>& translatedKeyNames()
{
    static std::array<std::u16string, UKeyType::kLastNamed> names = [] {
        std::array<std::u16string, UKeyType::kLastNamed> english;
        for (size_t i = 0; i < english.size(); ++i)
            english[i] = kKeyNames[i];
        return english;
    }();
    return names;
}

std::array<std::u16string, 4>& translatedModifierNames()
{
    static std::array<std::u16string, 4> names = [] {
        std::array<std::u16string, 4> english;
        for (size_t i = 0; i < english.size(); ++i)
            english[i] = UController::modifierText(kModifierOrder[i]);
        return english;
    }();
    return names;
}

constexpr uint8_t kGrid[UKeyCode::kGridRows][UKeyCode::kGridColumns] = {
    {0, 86, 41, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88, 72, 69, 0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0, 0, 0},
    {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 43, 71, 72, 73, 0},
    {58, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 28, 75, 76, 77, 74, 0},
    {42, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 79, 80, 81, 78, 0, 0},
};

bool isDigitOrLetter(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }

bool initKeyCodeNames() { return UKeyCode::initTranslatedNames(); }

OneTimeProcedure keyCodeInit(true, initKeyCodeNames, "UKeyCode", 50);

} // namespace

uint8_t UKeyCode::typeOfUpperCharacter(char16_t upper)
{
    if (isDigitOrLetter(upper))
        return uint8_t(UKeyType::kCharacterKey + (upper - u'0'));
    if (upper == u' ')
        return UKeyType::kSpace;
    return UKeyType::kNone;
}

void UKeyCode::normalize()
{
    character = ConstString::toUpperChar16(character);
    if (type == UKeyType::kNone) {
        const uint8_t derived = typeOfUpperCharacter(character);
        if (derived != UKeyType::kNone)
            type = derived;
    }
    if (type != UKeyType::kNone)
        character = 0;
    else if (modifiers == UModifier::kShift && character != 0
             && ConstString::toLowerChar16(character) == ConstString::toUpperChar16(character))
        modifiers = 0;
}

bool UKeyCode::isEqual(const UKeyCode& other) const
{
    UKeyCode a = *this;
    UKeyCode b = other;
    a.normalize();
    b.normalize();
    return a == b;
}

uint32_t UKeyCode::pack() const
{
    return uint32_t(character) | (uint32_t(type) << 16) | (uint32_t(modifiers) << 24);
}

void UKeyCode::unpack(uint32_t packed)
{
    character = char16_t(packed & 0xFFFF);
    type = uint8_t((packed >> 16) & 0xFF);
    modifiers = uint8_t(packed >> 24);
}

const char16_t* UKeyCode::getKeyName(uint8_t type)
{
    if (type < 1 || type > UKeyType::kLastNamed)
        return nullptr;
    return kKeyNames[type - 1];
}

const char16_t* UKeyCode::getTranslatedKeyName(uint8_t type)
{
    if (type < 1 || type > UKeyType::kLastNamed)
        return nullptr;
    return translatedKeyNames()[type - 1].c_str();
}

const char16_t* UKeyCode::getTranslatedModifierName(int32_t index)
{
    if (index < 0 || index >= int32_t(kModifierOrder.size()))
        return nullptr;
    return translatedModifierNames()[size_t(index)].c_str();
}

bool UKeyCode::initTranslatedNames()
{
    auto translateName = [](const std::u16string& name) {
        const std::u16string key = name + u"[Key]";
        const char16_t* result = UTranslator::translateText(key.c_str());
        std::u16string text = result ? result : key.c_str();
        const size_t mark = text.find(u"[Key]");
        if (mark != std::u16string::npos)
            text.erase(mark);
        return text;
    };
    auto& keys = translatedKeyNames();
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = translateName(kKeyNames[i]);
    auto& modifiers = translatedModifierNames();
    for (size_t i = 0; i < modifiers.size(); ++i)
        modifiers[i] = translateName(UController::modifierText(kModifierOrder[i]));
    return true;
}

void UKeyCode::toString(String& out, bool translated, bool modifiersOnly) const
{
    out.assign16(u"");
    UKeyCode key = *this;
    key.normalize();
    bool written = false;
    for (size_t i = 0; i < kModifierOrder.size(); ++i) {
        if ((key.modifiers & kModifierOrder[i]) == 0)
            continue;
        if (written)
            out.appendChar16(u'+');
        out.append16(translated ? translatedModifierNames()[i].c_str() : UController::modifierText(kModifierOrder[i]));
        written = true;
    }
    if (modifiersOnly)
        return;
    if (written)
        out.appendChar16(u'+');
    if (key.type == UKeyType::kNone) {
        if (key.character != 0)
            out.appendChar16(key.character);
    } else if (key.type >= UKeyType::kCharacterKey) {
        const char16_t c = char16_t(u'0' + (key.type - UKeyType::kCharacterKey));
        if (isDigitOrLetter(c))
            out.appendChar16(c);
    } else if (key.type <= UKeyType::kLastNamed) {
        out.append16(translated ? getTranslatedKeyName(key.type) : getKeyName(key.type));
    }
}

void UKeyCode::fromString(const ConstString& text, bool translated)
{
    *this = UKeyCode();
    // A copy, since a view of 8-bit text has no 16-bit form of its own.
    const String wide(text);
    const std::u16string whole(wide.text16(), size_t(wide.length()));
    if (whole.empty())
        return;
    auto modifiersIn = [translated](const std::u16string& part) {
        if (!translated)
            return UController::parseModifierNames(part.c_str());
        uint32_t bits = 0;
        for (size_t i = 0; i < kModifierOrder.size(); ++i) {
            const std::u16string& name = translatedModifierNames()[i];
            if (!name.empty() && part.find(name) != std::u16string::npos)
                bits |= kModifierOrder[i];
        }
        return bits;
    };
    uint32_t found = modifiersIn(whole);
    std::u16string keyPart = whole;
    if (found != 0) {
        size_t plus = whole.rfind(u'+');
        if (plus == std::u16string::npos) {
            found = 0;
        } else {
            if (plus == whole.size() - 1 && plus > 0) {
                const size_t before = whole.rfind(u'+', plus - 1);
                plus = before == std::u16string::npos ? plus - 1 : before;
            }
            keyPart = whole.substr(plus + 1);
            // The modifiers are those before the key: a modifier key's own name ("Ctrl+Alt",
            // the Alt key with Ctrl) sets no bit.
            found = modifiersIn(whole.substr(0, plus + 1));
        }
    }
    modifiers = uint8_t(found);
    for (uint8_t t = 1; t <= UKeyType::kLastNamed; ++t) {
        const char16_t* name = translated ? getTranslatedKeyName(t) : getKeyName(t);
        if (keyPart == name) {
            type = t;
            if (!translated && t == UKeyType::kSpace)
                character = u' ';
            return;
        }
    }
    if (keyPart.size() == 1) {
        character = keyPart[0];
        type = typeOfUpperCharacter(ConstString::toUpperChar16(character));
    }
}

uint8_t UKeyCode::getScanCode(int32_t row, int32_t column)
{
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns)
        return 0;
    return kGrid[row][column];
}

char16_t UKeyCode::getKeyCharacter(int32_t row, int32_t column)
{
    const uint8_t code = getScanCode(row, column);
    return code == 0 ? char16_t(0) : MsEventHandler::instance().scanCodeToChar(code);
}

const char16_t* UKeyCode::getKeyLabel(int32_t row, int32_t column)
{
    static char16_t label[2] = {0, 0};
    label[0] = ConstString::toUpperChar16(getKeyCharacter(row, column));
    return label;
}

const FUID& IKeyboardHook::iid()
{
    static const FUID id = FUID::fromInts(0x880D317B, 0x48CB431D, 0xA0C5408C, 0xB9128E1B);
    return id;
}

} // namespace vorn
