// A test helper that gives the process translator a language of its own, with the given
// translations, for one scope, and takes the translator back to the language it found.
#pragma once

#include "collect/utranslator.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace vorn {

// Only for a translator that holds no strings when the scope begins (foundNoStrings tells): the
// strings of a found language could not be given back.
class TestLanguage
{
public:
    using Translation = std::pair<const char16_t*, const char16_t*>;

    explicit TestLanguage(std::initializer_list<Translation> translations)
        : translator_(UTranslator::instance()), foundNoStrings_(translator_.countStrings() == 0)
    {
        const char* code = translator_.currentLanguageCode();
        foundCode_.assign(code, std::min<size_t>(2, std::strlen(code)));
        if (!foundNoStrings_)
            return;
        // A code no listed language has, so that no other text changes.
        translator_.initFromFile(kCode, nullptr);
        loaded_ = true;
        for (const Translation& translation : translations)
            loaded_ = translator_.addString(translation.first, kCode, translation.second) == kResultOk && loaded_;
    }
    ~TestLanguage()
    {
        if (!foundNoStrings_)
            return;
        // An unlisted code makes the language choice drop every string.
        translator_.initFromFile(kCode, nullptr);
        translator_.selectLanguage();
        translator_.initFromFile(foundCode_.c_str(), nullptr);
    }
    TestLanguage(const TestLanguage&) = delete;
    TestLanguage& operator=(const TestLanguage&) = delete;

    bool foundNoStrings() const { return foundNoStrings_; }
    // Every translation was taken.
    bool loaded() const { return loaded_; }

private:
    static constexpr const char* kCode = "zt";

    UTranslator& translator_;
    bool foundNoStrings_;
    bool loaded_ = false;
    std::string foundCode_;
};

} // namespace vorn
