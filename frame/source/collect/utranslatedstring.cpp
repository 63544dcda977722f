// Translated user-interface texts.
#include "collect/utranslatedstring.h"

#include "base/stringtable.h"
#include "collect/utranslator.h"

namespace vorn {

const char16_t* UTranslatedString::key16() const { return StringTable::instance().getString(key_); }

const char16_t* UTranslatedString::text() const
{
    const char16_t* cached = cached_.load(std::memory_order_acquire);
    if (cached)
        return cached;
    // The literal table and the translator answer the same copy for the same key, so racing
    // first calls agree.
    const char16_t* translation = UTranslator::translateText(key16());
    if (!translation || !*translation)
        translation = u"";
    cached_.store(translation, std::memory_order_release);
    return translation;
}

} // namespace vorn
