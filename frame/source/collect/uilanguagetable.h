// UserInterfaceLanguageTable: the fifty user-interface languages by two-letter code and
// primary language identifier, and the process's language settings.
#pragma once

#include <cstdint>

namespace vorn {

// The process's record, zero until the lookups fill it.
struct LanguageSettings
{
    int32_t systemIndex = 0;
    int32_t userIndex = 0;
    bool systemKnown = false;
    bool userSet = false;
};

// The table is constant; the settings are set on the GUI thread at start-up and read anywhere.
// Indexes passed to the getters must lie in 0 to kCount - 1 (others answer entry 0).
class UserInterfaceLanguageTable
{
public:
    static constexpr int32_t kCount = 50;
    static constexpr int32_t kJapanese = 3;
    static constexpr int32_t kChinese = 9;
    static constexpr int32_t kKorean = 17;

    UserInterfaceLanguageTable() = delete;

    static LanguageSettings& getLanguageSettings();
    // The system's default language, looked up once; 0 when it is not in the table. The
    // system language is the one of the environment (LC_ALL, LC_MESSAGES, LANG).
    static int32_t getSystemLanguageIndex();
    // The index set explicitly, else the user's default interface language looked up afresh.
    static int32_t getUserLanguageIndex();
    static void setUserLanguageIndex(int32_t index);
    // The two letters, terminated.
    static const char* getLanguageCode(int32_t index);
    // The entry whose code equals the text exactly; 0 when none.
    static int32_t findLanguageCode(const char* code);
    static uint16_t getLanguageId(int32_t index);
    // The first entry with the primary language identifier; 0 when none.
    static int32_t findLanguageId(uint16_t id);
    static bool isAsianLanguage(int32_t index);
    // The index of a POSIX locale name ("de_DE.UTF-8", "ja", "C"); 0 when not in the table.
    static int32_t indexOfLocaleName(const char* locale);
};

} // namespace vorn
