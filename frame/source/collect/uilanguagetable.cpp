// The table of user-interface languages.
#include "collect/uilanguagetable.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vorn {

namespace {

struct LanguageEntry
{
    char code[3];
    uint16_t id;
};

constexpr LanguageEntry kLanguages[UserInterfaceLanguageTable::kCount] = {
    {"us", 0x09}, {"de", 0x07}, {"fr", 0x0C}, {"jp", 0x11}, {"es", 0x0A}, {"it", 0x10}, {"ar", 0x01},
    {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"el", 0x08}, {"fi", 0x0B},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B},
    {"az", 0x2C}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"fo", 0x38}, {"hi", 0x39}, {"ms", 0x3E},
    {"bp", 0x16},
};

// POSIX language codes that differ from the table's.
struct LocaleAlias
{
    const char* posix;
    const char* code;
};

constexpr LocaleAlias kAliases[] = {
    {"en", "us"}, {"ja", "jp"}, {"nb", "no"}, {"nn", "no"}, {"iw", "he"}, {"in", "id"},
};

int32_t validIndex(int32_t index) { return index >= 0 && index < UserInterfaceLanguageTable::kCount ? index : 0; }

const char* environmentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return nullptr;
}

} // namespace

LanguageSettings& UserInterfaceLanguageTable::getLanguageSettings()
{
    static LanguageSettings settings;
    return settings;
}

int32_t UserInterfaceLanguageTable::indexOfLocaleName(const char* locale)
{
    if (!locale)
        return 0;
    char code[3] = {0, 0, 0};
    for (int i = 0; i < 2; ++i) {
        char c = locale[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return 0;
        code[i] = c;
    }
    char next = locale[2];
    if (next != 0 && next != '_' && next != '.' && next != '@' && next != '-')
        return 0;
    const char* tableCode = code;
    for (const LocaleAlias& alias : kAliases)
        if (std::strcmp(alias.posix, code) == 0)
            tableCode = alias.code;
    for (int32_t i = 0; i < kCount; ++i)
        if (std::strcmp(kLanguages[i].code, tableCode) == 0)
            return findLanguageId(kLanguages[i].id);
    return 0;
}

int32_t UserInterfaceLanguageTable::getSystemLanguageIndex()
{
    LanguageSettings& settings = getLanguageSettings();
    if (!settings.systemKnown) {
        settings.systemIndex = indexOfLocaleName(environmentLocale());
        settings.systemKnown = true;
    }
    return settings.systemIndex;
}

int32_t UserInterfaceLanguageTable::getUserLanguageIndex()
{
    const LanguageSettings& settings = getLanguageSettings();
    if (settings.userSet)
        return settings.userIndex;
    return indexOfLocaleName(environmentLocale());
}

void UserInterfaceLanguageTable::setUserLanguageIndex(int32_t index)
{
    LanguageSettings& settings = getLanguageSettings();
    settings.userIndex = validIndex(index);
    settings.userSet = true;
}

const char* UserInterfaceLanguageTable::getLanguageCode(int32_t index) { return kLanguages[validIndex(index)].code; }

int32_t UserInterfaceLanguageTable::findLanguageCode(const char* code)
{
    if (!code)
        return 0;
    for (int32_t i = 0; i < kCount; ++i)
        if (std::strcmp(kLanguages[i].code, code) == 0)
            return i;
    return 0;
}

uint16_t UserInterfaceLanguageTable::getLanguageId(int32_t index) { return kLanguages[validIndex(index)].id; }

int32_t UserInterfaceLanguageTable::findLanguageId(uint16_t id)
{
    for (int32_t i = 0; i < kCount; ++i)
        if (kLanguages[i].id == id)
            return i;
    return 0;
}

bool UserInterfaceLanguageTable::isAsianLanguage(int32_t index)
{
    return index == kJapanese || index == kChinese || index == kKorean;
}

} // namespace vorn
