// Tests of the progress dialogs' texts in another language: the default title, the Abort button
// and the remaining-time text go through the process translator, which each test gives back as
// it found it.
#include "gui/controls/uprogressdialog.h"

#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/controls/ucontrol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A language code that no listed language and no other test uses.
constexpr const char* kTestCode = "zq";

const std::string kGerman = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<Translation>\r\n"
                            "<StringTable>\r\n"
                            "<String Key=\"Progress\"><zq>Fortschritt</zq></String>\r\n"
                            "<String Key=\"Abort\"><zq>Abbrechen</zq></String>\r\n"
                            "<String Key=\"Estimated Time Remaining:\"><zq>Restzeit:</zq></String>\r\n"
                            "<String Key=\"hour\"><zq>Std.</zq></String>\r\n"
                            "<String Key=\"minutes\"><zq>Min.</zq></String>\r\n"
                            "<String Key=\"sec\"><zq>Sek.</zq></String>\r\n"
                            "</StringTable>\r\n"
                            "</Translation>\r\n";

const char16_t* const kKeys[] = {u"Progress", u"Abort", u"Estimated Time Remaining:", u"hour", u"minutes", u"sec"};

std::u16string text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }

// Loads the test language into the process translator and gives the translator back as it was
// found: its code, its strings (read back through the key search, which answers every key
// beginning with a given character), and the interface language settings. The translator has
// no way to be disabled again, so one found disabled stays enabled; with no strings and no
// English texts of its own it answers the keys as before.
class ProcessTranslatorScope
{
public:
    ProcessTranslatorScope() : translator_(UTranslator::instance()), settings_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        const char* code = translator_.currentLanguageCode();
        code_.assign(code, std::strlen(code) < 2 ? std::strlen(code) : 2);
        foundCount_ = translator_.countStrings();
        if (foundCount_ > 0)
            readStrings();
    }

    ~ProcessTranslatorScope()
    {
        // An unlisted code makes the language choice drop every string and fall back to "us".
        translator_.initFromFile(kTestCode, nullptr);
        translator_.selectLanguage();
        translator_.initFromFile(code_.c_str(), nullptr);
        for (const Saved& saved : saved_)
            translator_.addString(saved.key.c_str(), code_.c_str(), saved.translation.c_str());
        UserInterfaceLanguageTable::getLanguageSettings() = settings_;
    }

    ProcessTranslatorScope(const ProcessTranslatorScope&) = delete;
    ProcessTranslatorScope& operator=(const ProcessTranslatorScope&) = delete;

    // Takes the test code and loads the test strings; false when the load fails.
    bool load()
    {
        translator_.initFromFile(kTestCode, nullptr);
        return translator_.loadFromMemory(kGerman.data(), int32_t(kGerman.size()), false);
    }

    int32_t foundCount() const { return foundCount_; }
    int32_t savedCount() const { return int32_t(saved_.size()); }
    bool isTestCodeListed() const
    {
        for (int32_t i = 0; i < translator_.countLanguages(); ++i)
            if (std::strncmp(translator_.getLanguageCodeAt(i), kTestCode, 2) == 0)
                return true;
        return false;
    }

private:
    struct Saved
    {
        std::u16string key;
        std::u16string translation;
    };

    void readStrings()
    {
        for (uint32_t c = 1; c <= 0xFFFF; ++c) {
            const char16_t first[2] = {char16_t(c), 0};
            std::unique_ptr<std::vector<TranslationPair>> pairs = translator_.findKeysForText(first);
            if (!pairs)
                continue;
            for (const TranslationPair& pair : *pairs)
                saved_.push_back({pair.key, pair.translation ? pair.translation : pair.key});
        }
    }

    UTranslator& translator_;
    LanguageSettings settings_;
    std::string code_;
    int32_t foundCount_ = 0;
    std::vector<Saved> saved_;
};

class ProgressTranslationTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scope_->isTestCodeListed());
        ASSERT_EQ(scope_->savedCount(), scope_->foundCount()) << "every string found can be given back";
        for (const char16_t* key : kKeys)
            ASSERT_EQ(text(UTranslator::translateText(key)), text(key)) << "the found translator keeps the English";
        ASSERT_TRUE(scope_->load());
    }
    void TearDown() override
    {
        const int32_t found = scope_->foundCount();
        scope_.reset();
        EXPECT_EQ(UTranslator::instance().countStrings(), found);
        for (const char16_t* key : kKeys)
            EXPECT_EQ(text(UTranslator::translateText(key)), text(key)) << "given back";
    }

    std::unique_ptr<ProcessTranslatorScope> scope_ = std::make_unique<ProcessTranslatorScope>();
};

} // namespace

TEST_F(ProgressTranslationTest, RemainingTimeUsesTheTranslatedWords)
{
    const struct
    {
        uint32_t now; // milliseconds after the start, at half the work
        const char16_t* shown;
    } cases[] = {
        {30000, u"Restzeit: 30Sek."},
        {125000, u"Restzeit: 2Min. 05Sek."},
        {3725000, u"Restzeit: 1Std. 02Min."},
    };
    for (const auto& c : cases) {
        uint32_t start = 0;
        uint32_t last = 0xFFFFFFFF;
        String shown;
        ASSERT_TRUE(UProgressDialog::formatRemainingTimeAt(0.5, c.now, start, last, shown));
        EXPECT_EQ(text(shown.text16()), text(c.shown));
    }
}

TEST_F(ProgressTranslationTest, TitlesAndTheAbortButtonAreTranslated)
{
    bool flag = true;
    IPtr<UMultiStepProgressDialog> multi =
        IPtr<UMultiStepProgressDialog>::adopt(new UMultiStepProgressDialog(nullptr, &flag, 0));
    EXPECT_EQ(text(multi->getTitle().text16()), u"Fortschritt") << "the multi-step default title is translated";
    UControl* abort = multi->getAbortButton();
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(text(abort->getName().text16()), u"Abbrechen");
    multi->addRef();
    multi->cancel();

    IPtr<UProgressDialog> single = IPtr<UProgressDialog>::adopt(new UProgressDialog(nullptr, nullptr, 0));
    EXPECT_EQ(text(single->getTitle().text16()), u"Progress") << "the single dialog's default title is fixed";
    single->addRef();
    single->cancel();
}

} // namespace vorn
