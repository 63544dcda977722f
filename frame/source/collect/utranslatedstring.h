// UTranslatedString: a static record of an English user-interface text and its cached translation.
#pragma once

#include <atomic>

namespace vorn {

// Declared as a static object per text; the key must be a literal that lives until exit.
// text() may be called from any thread. The translation comes from the registered translator
// (the key itself while none is enabled); the first call caches it for the rest of the run, so
// a text read before the translation was loaded keeps its untranslated form.
class UTranslatedString
{
public:
    explicit constexpr UTranslatedString(const char* key) : key_(key) {}
    UTranslatedString(const UTranslatedString&) = delete;
    UTranslatedString& operator=(const UTranslatedString&) = delete;

    // The translation, cached on first use; never null (an empty text for a null key or an
    // empty translation). The text belongs to the process and stays valid until exit.
    const char16_t* text() const;
    const char* key() const { return key_; }
    // The key widened to 16 bits; never null. The text belongs to the literal table.
    const char16_t* key16() const;

private:
    const char* key_;
    mutable std::atomic<const char16_t*> cached_{nullptr};
};

} // namespace vorn
