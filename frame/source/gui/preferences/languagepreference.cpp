// The translator's part in the user interface: its language preference and the skin's language
// variable.
#include "collect/utranslator.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ustringvalue.h"

namespace vorn {

namespace {

// Offers the translator's languages as an option menu in the preferences tree and tells the skin
// when the language is Asian. The translator reaches this code through the view that a static
// initializer below hands to it. The menu and the translator are joined by one callback: it sets
// the menu from the current language index, and it passes an index that the user picks back to the
// translator to be stored.
class TranslatorView final : public ITranslatorView
{
public:
    void addLanguagePreference(UTranslator& translator) override
    {
        GPreferenceManager* manager = GPreferenceManager::global();
        if (!manager)
            return;
        constexpr int32_t kLanguageTag = 1000;
        auto* list = new UStringListValue;
        // The entries go in by ascending language index, because the callback uses the menu's
        // integer directly as that index.
        for (int32_t i = 0; i < translator.countLanguages(); ++i)
            list->add(translator.getLanguageNameAt(i));
        if (translator.countLanguages() == 0)
            list->add(u"American English (built-in)");
        auto changed = [&translator](UValue* value, int32_t reason) {
            // Only a value reporting with the tag given to the preference below is linked to the
            // translator. The lambda keeps the translator by reference, so the translator must
            // outlive the preference.
            if (!value || value->getTag() != kLanguageTag)
                return;
            if (reason == GPreferenceValue::kShowSetting)
                value->setInt(translator.currentLanguageIndex());
            else
                translator.storeLanguageChoice(value->getInt());
        };
        auto* preference = new GPreferenceValue(GPreferenceValue::kOptionMenu, translator.translate(u"Language"),
                                                changed, kLanguageTag, list);
        preference->setDescription(u"a language");
        const char16_t* const folder[] = {translator.translate(u"General"), nullptr};
        manager->addPreference(preference, folder, nullptr, false);
    }

    void markAsianLanguage() override
    {
        if (UIWizard* wizard = UIWizard::peekGlobal())
            wizard->define("Language:Asia");
    }
};

TranslatorView gTranslatorView;
// The comma expression installs the view during static initialization and yields true, so that a
// constant can carry the call. The view is defined above it and therefore already exists.
const bool gTranslatorViewInstalled = (UTranslator::setView(&gTranslatorView), true);

} // namespace

} // namespace vorn
