// UTranslatedString: a static record of an English user-interface text and its cached translation.
#pragma once

#include <atomic>

namespace vorn {

// Declared as a static object per text; the key must be a literal that lives until exit.
// text() may be called from any thread. No translation table is loaded in this build, so a
// key translates to itself, as it does before a translation is loaded.
class UTranslatedString
{
public:
    explicit constexpr UTranslatedString(const char* key) : key_(key) {}
    UTranslatedString(const UTranslatedString&) = delete;
    UTranslatedString& operator=(const UTranslatedString&) = delete;

    // The translation, cached on first use; never null (an empty text for a null key). The
    // text belongs to the process and stays valid until exit.
    const char16_t* text() const;
    const char* key() const { return key_; }

private:
    const char* key_;
    mutable std::atomic<const char16_t*> cached_{nullptr};
};

} // namespace vorn
