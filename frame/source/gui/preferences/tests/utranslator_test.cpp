// Tests of the translator: the language choice, loading, look-ups, the English texts, reverse
// look-ups, format checks, module resources, the interface, static records and the language table.
#include "collect/utranslator.h"

#include "base/classfactory.h"
#include "collect/rawresourceref.h"
#include "collect/tests/testlanguage.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslatedstring.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnpath.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vorn {
namespace {

// Feeds small XML translations to translators that live on the stack and checks what they answer.
// A language code is picked first, by initFromFile or readLanguageConfig; a load then keeps the
// texts for that code and, apart from them, the English ones; selectLanguage settles on a listed
// language; and translate falls back from the chosen text to the English one and then to the key.
// The language settings, the alert, the skin variables and the registered translator belong to the
// process, so the fixture or the single test puts back what it changes there.
const std::string kTranslation = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                 "<Translation>\r\n"
                                 "<LanguageTable>\r\n"
                                 "<language key=\"us\">American English</language>\r\n"
                                 "<language key=\"de\">German</language>\r\n"
                                 "<language key=\"fr\">French</language>\r\n"
                                 "</LanguageTable>\r\n"
                                 "<StringTable>\r\n"
                                 "<String Key=\"Copy{{Noun}}\"><us>Copy</us><de>Kopie</de><fr>Copie</fr></String>\r\n"
                                 "<String Key=\"Same\"><de>=</de><us>=</us></String>\r\n"
                                 "<String Key=\"Twice\"><de>==</de></String>\r\n"
                                 "<String Key=\"Dup\"><de>erste</de></String>\r\n"
                                 "<String Key=\"Dup\"><de>zweite</de></String>\r\n"
                                 "<String Key=\"Open %s\"><de>%s \xC3\xB6" "ffnen</de></String>\r\n"
                                 "<String Key=\"Open file\"><de>Datei \xC3\xB6" "ffnen</de></String>\r\n"
                                 "<String Key=\"Open folder\"><de>Ordner \xC3\xB6" "ffnen</de></String>\r\n"
                                 "<String Key=\"Op\"><de>Operation</de></String>\r\n"
                                 "</StringTable>\r\n"
                                 "</Translation>\r\n";

// Keeps the process's language settings and alert as they were.
class TranslatorTest : public ::testing::Test
{
protected:
    // The settings are copied before a test can touch them. The recorded messages are cleared
    // because their list is static and would still hold those of the test before.
    TranslatorTest() : settings_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        shown().clear();
        // The callback captures nothing and finds the list through the static shown(), since it
        // gets no pointer to the fixture.
        previousAlert_ = setTranslationAlert([](const char16_t* message) { shown().push_back(message); });
    }
    ~TranslatorTest() override
    {
        setTranslationAlert(previousAlert_);
        UserInterfaceLanguageTable::getLanguageSettings() = settings_;
    }

    static std::vector<std::u16string>& shown()
    {
        static std::vector<std::u16string> messages;
        return messages;
    }

    // A translator with the code taken and the test translation loaded.
    void loadGerman(UTranslator& translator, const char* code = "de")
    {
        // With a null path the code is taken but no file is read, so false is the expected answer
        // here. A failing ASSERT in this helper returns from the helper only; the calling test
        // goes on.
        ASSERT_FALSE(translator.initFromFile(code, nullptr));
        ASSERT_TRUE(translator.loadFromMemory(kTranslation.data(), int32_t(kTranslation.size()), true));
    }

    void writeSettingsFile(const std::string& name, const std::string& content)
    {
        // Binary mode and the length kept by std::string write the bytes exactly, which the rows
        // with a newline or an embedded zero byte need.
        std::ofstream out(sandbox_.settingsFile(name), std::ios::binary | std::ios::trunc);
        out << content;
    }

    std::string readSettingsFile(const std::string& name)
    {
        // A missing file reads as an empty string, so a test expecting "" accepts both a missing
        // and an empty file.
        std::ifstream in(sandbox_.settingsFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    SettingsSandbox sandbox_;
    LanguageSettings settings_;
    TranslationAlert previousAlert_ = nullptr;
};

// Turns null into a visible "<null>", as a string cannot be built from a null pointer, and makes
// the comparisons go by content and not by address.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }

TEST_F(TranslatorTest, ATranslatorBeforeStartUpAnswersTheKey)
{
    UTranslator translator;
    EXPECT_FALSE(translator.isEnabled());
    EXPECT_EQ(translator.translate(u"Copy{{Noun}}"), std::u16string(u"Copy{{Noun}}"));
    // Null comes back as null, not as an empty text.
    EXPECT_EQ(translator.translate(nullptr), nullptr);
    // Building a translator on the stack must not make it the process's translator; registered()
    // still answers instance().
    EXPECT_NE(UTranslator::registered(), &translator) << "the process translator is registered first";
    EXPECT_EQ(UTranslator::registered(), &UTranslator::instance());
}

TEST_F(TranslatorTest, GermanShowsItsTextsAndKeepsTheFirstOfTwo)
{
    UTranslator translator;
    loadGerman(translator);
    EXPECT_EQ(text(translator.translate(u"Copy{{Noun}}")), u"Kopie");
    EXPECT_EQ(text(translator.translate(u"Same")), u"Same") << "\"=\" shows the key";
    // Just a lone "=" means "same as the key"; "==" is an ordinary text.
    EXPECT_EQ(text(translator.translate(u"Twice")), u"==");
    // The key is listed twice, with "erste" before "zweite", and the later entry does not replace
    // the earlier one.
    EXPECT_EQ(text(translator.translate(u"Dup")), u"erste");
    EXPECT_EQ(text(translator.translate(u"Unknown key")), u"Unknown key");
    EXPECT_EQ(translator.countLanguages(), 3);
    // The index counts the file's own language table, us, de, fr, from zero.
    EXPECT_EQ(translator.currentLanguageIndex(), 1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TranslatorTest, OtherLanguagesKeepOnlyTheEnglishTexts)
{
    UTranslator english;
    loadGerman(english, "us");
    EXPECT_EQ(text(english.translate(u"Copy{{Noun}}")), u"Copy");
    EXPECT_EQ(text(english.translate(u"Same")), u"Same");
    UTranslator dutch;
    loadGerman(dutch, "nl");
    // No text in the file is for "nl", so the table of the chosen language stays empty. The
    // English texts are kept apart from it and still answer for "Copy{{Noun}}", while "Twice" has
    // no English text and shows its key.
    EXPECT_EQ(dutch.countStrings(), 0);
    EXPECT_EQ(text(dutch.translate(u"Copy{{Noun}}")), u"Copy");
    EXPECT_EQ(text(dutch.translate(u"Twice")), u"Twice");
}

TEST_F(TranslatorTest, LanguageFileSelectsTheLanguage)
{
    // LC_ALL outranks the other locale variables, so the rows that fall back to the user's
    // language give French on whatever machine runs them.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    // The strings column is a flag, 1 if the table holds anything, not a count. The row with "d"
    // and a zero byte has two bytes but just one letter, so it counts as too short; it needs the
    // explicit length 2, or the literal would end at the zero.
    const struct
    {
        std::string content;
        bool present;
        const char* code;
        int32_t strings;
    } cases[] = {
        {"de\n", true, "de", 1},   // only the first two bytes count
        {"de", true, "de", 1},
        {"d", true, "fr", 1},      // too short: the user's language
        {"", true, "fr", 1},
        {std::string("d\0", 2), true, "fr", 1},
        {"", false, "fr", 1},      // missing: the user's language
        {"nl", true, "us", 0},     // not listed: English, without strings
    };
    for (const auto& c : cases) {
        // The settings belong to the process, so without this reset a row would start with the
        // language the last one selected.
        UserInterfaceLanguageTable::getLanguageSettings() = LanguageSettings{};
        if (c.present)
            writeSettingsFile("lang.cfg", c.content);
        else
            std::remove(sandbox_.settingsFile("lang.cfg").c_str());
        UTranslator translator;
        // The order matters. The code is read first so that the load knows which texts to keep,
        // and selectLanguage comes last because it needs the loaded language table. For "nl" the
        // load keeps no strings, then the selection finds the code unlisted and turns to "us",
        // which leaves the table empty.
        translator.readLanguageConfig();
        translator.loadFromMemory(kTranslation.data(), int32_t(kTranslation.size()), true);
        translator.selectLanguage();
        EXPECT_STREQ(translator.currentLanguageCode(), c.code) << c.content;
        EXPECT_EQ(translator.countStrings() > 0 ? 1 : 0, c.strings) << c.content;
        // The process-wide table must follow the translator's choice, including the change from
        // "nl" to "us".
        EXPECT_EQ(UserInterfaceLanguageTable::getUserLanguageIndex(),
                  UserInterfaceLanguageTable::findLanguageCode(c.code));
    }
    unsetenv("LC_ALL");
}

TEST_F(TranslatorTest, StartUpFallsBackToTheBuiltInTranslation)
{
    writeSettingsFile("lang.cfg", "de");
    UTranslator translator;
    // The sandbox was given a language file but no translation file, so start-up has to use the
    // translation built into the program.
    translator.init(false);
    EXPECT_TRUE(translator.isEnabled());
    EXPECT_STREQ(translator.currentLanguageCode(), "de");
    ASSERT_EQ(translator.countLanguages(), 6);
    // This order is the translator's own. The process table numbers languages differently: "jp" is
    // 5 here and 3 there, while "de" is 1 in both.
    const char* codes[] = {"us", "de", "fr", "es", "it", "jp"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(translator.getLanguageCodeAt(i), codes[i]);
    EXPECT_EQ(text(translator.getLanguageNameAt(1)), u"German");
    // German is selected, yet the built-in translation answers with its English text, so
    // "Copy{{Noun}}" loses its suffix and "hour" becomes "h".
    EXPECT_EQ(text(translator.translate(u"Copy{{Noun}}")), u"Copy");
    EXPECT_EQ(text(translator.translate(u"hour")), u"h");
    EXPECT_EQ(UserInterfaceLanguageTable::getUserLanguageIndex(), 1);
}

TEST_F(TranslatorTest, TheBuiltInTableGivesTheEnglishTextsOfTheRecordModeKeys)
{
    writeSettingsFile("lang.cfg", "us");
    UTranslator translator;
    translator.init(false);
    ASSERT_STREQ(translator.currentLanguageCode(), "us");
    // The suffix "[RM]" is part of the key and must not be shown. A key missing from the built-in
    // table would be answered unchanged, suffix included, which is what these rows would catch.
    const struct
    {
        const char16_t* key;
        const char16_t* shown;
    } cases[] = {
        {u"New[RM]", u"New"},
        {u"Merge[RM]", u"Merge"},
        {u"Replace[RM]", u"Replace"},
        {u"Mix[RM]", u"Mix"},
        {u"Overwrite[RM]", u"Overwrite"},
        {u"Keep Last[RM]", u"Keep Last"},
        {u"Keep History[RM]", u"Keep History"},
        {u"Cycle History + Replace[RM]", u"Cycle History + Replace"},
    };
    for (const auto& one : cases)
        EXPECT_EQ(text(translator.translate(one.key)), one.shown) << String(one.key).text8();
}

TEST_F(TranslatorTest, ADisabledTranslatorAnswersKeysAndIgnoresLoads)
{
    UTranslator translator;
    // Passing true switches translation off for good in this object: the load below is refused and
    // a look-up answers its key, even where an English text exists.
    translator.init(true);
    EXPECT_TRUE(translator.isDisabled());
    EXPECT_FALSE(translator.loadFromMemory(kTranslation.data(), int32_t(kTranslation.size()), true));
    EXPECT_EQ(text(translator.translate(u"Copy{{Noun}}")), u"Copy{{Noun}}");
    EXPECT_EQ(translator.findKey(u"Copy"), nullptr);
    // The choice is dropped without a message, so a user is not told to restart for nothing.
    translator.storeLanguageChoice(1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(TranslatorTest, TranslateIntoCutsAndChecksItsArguments)
{
    UTranslator translator;
    loadGerman(translator);
    // Filled with letters first, so that the call with room for one character is seen to write the
    // terminator.
    char16_t buffer[8] = {u'x', u'x'};
    EXPECT_EQ(translator.translateInto(u"Copy{{Noun}}", buffer, 1), kResultOk);
    EXPECT_EQ(text(buffer), u"");
    // The size counts the terminator: 4 leaves room for the three letters "Kop", and 8 holds all
    // of "Kopie". A cut text is still kResultOk, so a caller cannot tell from the result that it
    // was cut.
    EXPECT_EQ(translator.translateInto(u"Copy{{Noun}}", buffer, 4), kResultOk);
    EXPECT_EQ(text(buffer), u"Kop");
    EXPECT_EQ(translator.translateInto(u"Copy{{Noun}}", buffer, 8), kResultOk);
    EXPECT_EQ(text(buffer), u"Kopie");
    EXPECT_EQ(translator.translateInto(nullptr, buffer, 8), kInvalidArgument);
    EXPECT_EQ(translator.translateInto(u"a", nullptr, 8), kInvalidArgument);
    // Size 0 leaves no room even for the terminator and is refused, where size 1 gives an empty
    // text.
    EXPECT_EQ(translator.translateInto(u"a", buffer, 0), kInvalidArgument);
}

TEST_F(TranslatorTest, FindKeyRecoversTheEnglishKey)
{
    UTranslator german;
    loadGerman(german);
    EXPECT_EQ(text(german.findKey(u"Kopie")), u"Copy{{Noun}}");
    // "Copy" is the English text of a known key, but the German table has entries, so the English
    // list is not consulted.
    EXPECT_EQ(german.findKey(u"Copy"), nullptr) << "the table is searched, not the English list";
    EXPECT_EQ(german.findKey(nullptr), nullptr);
    UTranslator dutch;
    loadGerman(dutch, "nl");
    EXPECT_EQ(text(dutch.findKey(u"Copy")), u"Copy{{Noun}}") << "an empty table searches the English texts";
}

TEST_F(TranslatorTest, FindKeysForTextPutsFormatKeysFirst)
{
    UTranslator translator;
    loadGerman(translator);
    // Two keys fit "Open fol": "Open %s", whose fixed part "Open " matches before its format, and
    // "Open folder", which begins with the whole text. "Open file" and the short "Op" are left
    // out.
    auto keys = translator.findKeysForText(u"Open fol");
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ(text((*keys)[0].key), u"Open %s");
    EXPECT_EQ(text((*keys)[1].key), u"Open folder");
    EXPECT_EQ(text((*keys)[1].translation), u"Ordner \u00f6ffnen");
    // No key begins with "Open x", yet three come back, as many as there are keys beginning with
    // "Open ". The format key leads again.
    auto shorter = translator.findKeysForText(u"Open x");
    ASSERT_NE(shorter, nullptr);
    ASSERT_EQ(shorter->size(), 3u);
    EXPECT_EQ(text((*shorter)[0].key), u"Open %s");
    // Finding nothing gives null, not an empty list, so callers test the pointer before they use
    // the result.
    EXPECT_EQ(translator.findKeysForText(u"Zzz"), nullptr);
}

TEST_F(TranslatorTest, CheckFormatStringFindsPrintfMismatches)
{
    const std::string head = "\xEF\xBB\xBF<Translation><StringTable>\n";
    const struct
    {
        std::string body;
        bool ok;
        const char* message;
        int32_t line;
    } cases[] = {
        {"<String Key=\"Open %s\"><de>%s \xC3\xB6" "ffnen</de></String>\n", true, "", -1},
        {"<String Key=\"A\"><de>a</de></String>\n<String Key=\"Open %s\"><de>%d</de></String>\n", false,
         "printf mismatch at line 2", 2},
        {"<String Key=\"%s of %d\"><de>%s von</de></String>\n", false, "printf mismatch at line 1", 1},
        {"<String Key=\"100%1\"><de>100%x</de></String>\n", true, "", -1},
        {"<String Key=\"%s\"><de>=</de></String>\n", true, "", -1},
        {"<String Key=\"%s\"><de>", false, "Xml Error: no element found", -2},
    };
    for (const auto& c : cases) {
        std::string data = head + c.body + (c.line == -2 ? "" : "</StringTable></Translation>");
        String message;
        int32_t line = -1;
        EXPECT_EQ(UTranslator::checkFormatString(data.data(), int32_t(data.size()), message, line), c.ok) << c.body;
        // Searching backwards from position 0 tests for a prefix, so the XML row can name just the
        // start of the parser's message.
        EXPECT_EQ(std::string(message.text8()).rfind(c.message, 0), 0u) << message.text8();
        if (c.line != -2) {
            EXPECT_EQ(line, c.line) << c.body;
        }
    }
    // The same mismatch without the byte order mark in front: the mark is optional and does not
    // shift the line.
    const std::string plain = "<Translation><StringTable>\n<String Key=\"%s\"><de>%d</de></String>\n"
                              "</StringTable></Translation>";
    String message;
    int32_t line = -1;
    EXPECT_FALSE(UTranslator::checkFormatString(plain.data(), int32_t(plain.size()), message, line));
    EXPECT_EQ(std::string(message.text8()), "printf mismatch at line 1");
    EXPECT_TRUE(shown().empty()) << "checks show no alert";
}

// The program fills a translated text as a format with the arguments its key names: a text of
// a translation file whose formats differ (the check of checkFormatString) would read them as
// other kinds, so it is not taken and the key's English text shows instead.
TEST_F(TranslatorTest, TextsWhoseFormatsDifferFromTheKeyAreNotTaken)
{
    // The literals are split after an escaped byte because a hex escape takes in as many hex
    // digits as follow: written in one piece, the "ff" of "ffnen" or the "e" of "en" would become
    // part of the number.
    const std::string data = "\xEF\xBB\xBF<Translation>\n"
                             "<LanguageTable><language key=\"de\">German</language></LanguageTable>\n"
                             "<StringTable>\n"
                             "<String Key=\"Open %s\"><de>%d \xC3\xB6" "ffnen</de></String>\n"
                             "<String Key=\"%d Tracks\"><us>%s tracks</us><de>%d Spuren</de></String>\n"
                             "<String Key=\"%s of %d\"><us>%s of %s</us><de>%s von</de></String>\n"
                             "<String Key=\"Close %s\"><de>%s schlie\xC3\x9F" "en</de></String>\n"
                             "<String Key=\"100%1\"><de>100%x</de></String>\n"
                             "</StringTable></Translation>\n";
    UTranslator german;
    ASSERT_FALSE(german.initFromFile("de", nullptr));
    ASSERT_TRUE(german.loadFromMemory(data.data(), int32_t(data.size()), true));
    UTranslator english;
    ASSERT_FALSE(english.initFromFile("us", nullptr));
    ASSERT_TRUE(english.loadFromMemory(data.data(), int32_t(data.size()), true));
    // What shows depends on which text was refused. "%d Tracks" keeps its German text and loses
    // the English one, so German shows "%d Spuren" and English the bare key. "%s of %d" loses
    // both, so both translators answer the key.
    const struct
    {
        UTranslator* translator;
        const char16_t* key;
        const char16_t* shown;
    } cases[] = {
        {&german, u"Open %s", u"Open %s"},
        {&german, u"%d Tracks", u"%d Spuren"},
        {&german, u"%s of %d", u"%s of %d"},
        {&german, u"Close %s", u"%s schlie\u00dfen"},
        {&german, u"100%1", u"100%1"},
        {&english, u"%d Tracks", u"%d Tracks"},
        {&english, u"%s of %d", u"%s of %d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.translator->translate(c.key)), std::u16string(c.shown)) << String(c.key).text8();
    EXPECT_TRUE(shown().empty());
}

// A text is taken when it reads the arguments its key reads, in order and of the same kinds,
// whatever its flags, widths, precisions, "%%" and the form of an integer's conversion; one that
// reads other kinds or more or fewer arguments is not. The C library's formatter reads more than
// these conversions: a positional "%2$s", the grouping flag "%'s" or the size letters "%Zs" and
// "%qd" take arguments of their own, so a text using one its key does not use is not taken.
TEST_F(TranslatorTest, TextsReadingTheKeysArgumentsAreTakenWhateverTheirForms)
{
    // Some rows are less obvious. In "(100%)" the percent sign begins no conversion, so nothing is
    // read and "Stufe" may replace "Level (100%)". "100%x" is refused because its %x reads an
    // integer that the key does not supply, although checkFormatString above accepts the same
    // pair. %m reads no argument in the GNU library, but is refused all the same because the key
    // does not use it.
    const struct
    {
        const char* key;
        const char* text;
        bool taken;
    } cases[] = {
        {"%d%% done", "%%%d fertig", true},
        {"%d Tracks", "%3d Spuren", true},
        {"%s", "%-20s", true},
        {"%.2f dB", "%.1f dB", true},
        {"%f Hz", "%+08.3f Hz", true},
        {"%ls Pfad", "Pfad %ls", true},
        {"%i Takte", "%d Takte", true},
        {"%x", "%#06X", true},
        {"%*d", "%*d", true},
        {"%I64d Bytes", "%I64d Bytes", true},
        {"%d of %s", "%d von %s", true},
        {"100%1", "100%x", false},
        {"%.2f dB", "%s dB", false},
        {"%5d Spuren", "%5s Spuren", false},
        {"%ls Pfad", "%s Pfad", false},
        {"%d", "%ld", false},
        {"%*d", "%d", false},
        {"%d of %s", "%s von %d", false},
        {"%d of %d", "%d", false},
        {"%d", "%d %d", false},
        {"Device %s removed", "Geraet %s %2$s entfernt", false},
        {"Device %s removed", "Geraet %1$s entfernt", false},
        {"Device %s removed", "Geraet %s%'s entfernt", false},
        {"Device %s removed", "Geraet %s%Zs entfernt", false},
        {"%d Tracks", "%d Spuren %qd", false},
        {"Done", "Fertig %m", false},
        {"(100%)", "(100 %)", true},
        {"Level (100%)", "Stufe", true},
    };
    for (const auto& c : cases) {
        // Each row gets a file with one entry and a translator of its own, so one refused text
        // cannot influence the next row.
        const std::string data = std::string("\xEF\xBB\xBF<Translation>\n"
                                             "<LanguageTable><language key=\"de\">German</language></LanguageTable>\n"
                                             "<StringTable><String Key=\"") +
                                 c.key + "\"><de>" + c.text + "</de></String></StringTable></Translation>\n";
        UTranslator german;
        ASSERT_FALSE(german.initFromFile("de", nullptr));
        ASSERT_TRUE(german.loadFromMemory(data.data(), int32_t(data.size()), true)) << c.key;
        const String key(c.key);
        // There is no English text in these files, so a refused text shows as the key itself.
        EXPECT_EQ(text(german.translate(key.text16())), std::u16string(String(c.taken ? c.text : c.key).text16()))
            << c.key << " / " << c.text;
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(TranslatorTest, ParseErrorsAreShownAndEarlierStringsStay)
{
    UTranslator translator;
    loadGerman(translator);
    // The data breaks off inside a tag after one complete entry. Loading is not all or nothing: it
    // reports false and shows one alert, but "Extra", read before the break, is kept.
    const std::string broken = "<Translation><StringTable><String Key=\"Extra\"><de>Mehr</de></String><Bad";
    EXPECT_FALSE(translator.loadFromMemory(broken.data(), int32_t(broken.size()), false));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(text(translator.translate(u"Extra")), u"Mehr");
    EXPECT_EQ(text(translator.translate(u"Copy{{Noun}}")), u"Kopie");
}

TEST_F(TranslatorTest, StoringTheLanguageChoiceWritesTheFileAndAsksForARestart)
{
    UTranslator translator;
    loadGerman(translator);
    // Index 1 is German, the language already in use, so there is nothing to store and no reason
    // to ask for a restart.
    translator.storeLanguageChoice(1);
    EXPECT_TRUE(shown().empty()) << "the current language writes nothing";
    EXPECT_EQ(readSettingsFile("lang.cfg"), "");
    // The file lists three languages, so 7 is out of range and is ignored without a message.
    translator.storeLanguageChoice(7);
    EXPECT_TRUE(shown().empty());
    translator.storeLanguageChoice(2);
    // The two letters of the code are the whole content, with no newline; readLanguageConfig needs
    // just those two bytes.
    EXPECT_EQ(readSettingsFile("lang.cfg"), "fr");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], u"You must restart the application for the language switch to take effect.");
    // Storing changes the file alone. The running program keeps its German texts, which is why the
    // message asks for a restart.
    EXPECT_STREQ(translator.currentLanguageCode(), "de") << "the language changes at the next start";
}

// A choice that cannot be stored (here a folder holds the file's name) is told as such: a restart
// would bring back the language of before.
TEST_F(TranslatorTest, AChoiceThatCannotBeStoredIsToldAndAsksForNoRestart)
{
    UTranslator translator;
    loadGerman(translator);
    // A directory cannot be opened for writing whatever the user's rights are, so this makes the
    // store fail even when the tests run as root.
    ASSERT_EQ(::mkdir(sandbox_.settingsFile("lang.cfg").c_str(), 0755), 0);
    translator.storeLanguageChoice(2);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], u"The language choice could not be saved.");
}

// The language preference that addLanguagePreference put into the manager, or null.
GPreferenceValue* languagePreference(GPreferenceManager& manager)
{
    const char16_t* const path[] = {u"General", u"Language", nullptr};
    GPreference* found = manager.findObject(path);
    // The type is checked before the cast, and an absent or different object gives null, which the
    // callers assert on.
    return found && found->isA("GPreferenceValue") ? static_cast<GPreferenceValue*>(found) : nullptr;
}

TEST_F(TranslatorTest, LanguagePreferenceShowsTheCurrentLanguageAndStoresAChoice)
{
    UTranslator translator;
    loadGerman(translator);
    // The manager has to exist before addLanguagePreference runs, because the call finds it as the
    // global one and is not handed it.
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    ASSERT_EQ(GPreferenceManager::global(), manager.get());
    translator.addLanguagePreference();
    GPreferenceValue* preference = languagePreference(*manager);
    ASSERT_TRUE(preference);
    EXPECT_EQ(preference->getKind(), GPreferenceValue::kOptionMenu);
    EXPECT_EQ(text(preference->getDescription().text16()), u"a language");
    UValue* value = preference->getValue();
    ASSERT_TRUE(value->isA("UStringListValue"));
    auto* list = static_cast<UStringListValue*>(value);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(text(list->getString(0)), u"American English");
    EXPECT_EQ(text(list->getString(2)), u"French");
    EXPECT_EQ(value->getTag(), 1000);
    EXPECT_EQ(value->getInt(), 1) << "German is shown as the current language";

    // Choosing the current language writes nothing and shows nothing.
    value->setInt(1, true);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(readSettingsFile("lang.cfg"), "");
    // Setting the value takes the same path as storeLanguageChoice(2): the file gets "fr", one
    // message appears and the running language stays.
    value->setInt(2, true);
    EXPECT_EQ(readSettingsFile("lang.cfg"), "fr");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], u"You must restart the application for the language switch to take effect.");
    EXPECT_STREQ(translator.currentLanguageCode(), "de");
    // The value inside the manager reaches back to the translator on the stack, so the manager is
    // let go while the translator still exists.
    manager = nullptr;
}

TEST_F(TranslatorTest, LanguagePreferenceWithoutLanguagesOffersTheBuiltInEnglish)
{
    UTranslator translator;
    ASSERT_FALSE(translator.initFromFile("us", nullptr));
    // Without a global manager the call does nothing, and nothing is remembered for later: the
    // manager made next starts empty, so the call has to be repeated.
    translator.addLanguagePreference();
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager);
    EXPECT_TRUE(manager->getRoot().children.empty()) << "nothing was added while there was no manager";
    translator.addLanguagePreference();
    GPreferenceValue* preference = languagePreference(*manager);
    ASSERT_TRUE(preference);
    auto* list = static_cast<UStringListValue*>(preference->getValue());
    // With no language loaded the menu still gets one entry, the built-in English, so that it is
    // never empty. Choosing that entry stores nothing.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(text(list->getString(0)), u"American English (built-in)");
    EXPECT_EQ(list->getInt(), 0);
    list->setInt(0, true);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(readSettingsFile("lang.cfg"), "");
    manager = nullptr;
}

TEST_F(TranslatorTest, AnAsianLanguageSetsTheSkinVariable)
{
    const std::string asian = "<Translation><LanguageTable>"
                              "<language key=\"us\">American English</language>"
                              "<language key=\"de\">German</language>"
                              "<language key=\"jp\">Japanese</language>"
                              "<language key=\"zh\">Chinese</language>"
                              "<language key=\"ko\">Korean</language>"
                              "</LanguageTable><StringTable></StringTable></Translation>";
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_TRUE(wizard);
    // The "nl" row checks the order inside selectLanguage: the code is not listed, English is
    // taken in its place, and the variable must follow the language taken.
    const struct
    {
        const char* code;
        bool asian;
    } cases[] = {{"jp", true}, {"zh", true}, {"ko", true}, {"de", false}, {"us", false}, {"nl", false}};
    for (const auto& row : cases) {
        // The wizard is shared by the whole process, so a definition left by the "jp" row would
        // make a later "de" row look Asian.
        wizard->undefine("Language:Asia");
        UTranslator translator;
        ASSERT_FALSE(translator.initFromFile(row.code, nullptr));
        ASSERT_TRUE(translator.loadFromMemory(asian.data(), int32_t(asian.size()), true));
        translator.selectLanguage();
        EXPECT_EQ(wizard->isDefined("Language:Asia"), row.asian) << row.code;
    }
    // Leaves the variable undefined for the tests that run after this one.
    wizard->undefine("Language:Asia");
}

TEST_F(TranslatorTest, FileLoadsReadTheFileOrFail)
{
    sandbox_.temp().write("translation.xml", kTranslation);
    sandbox_.temp().write("empty.xml", "");
    UTranslator translator;
    // With a path given, true means that the file was read; with the null path used elsewhere in
    // these tests the same call answers false.
    ASSERT_TRUE(translator.initFromFile("de", sandbox_.temp().path("translation.xml")));
    EXPECT_EQ(text(translator.translate(u"Copy{{Noun}}")), u"Kopie");
    // An empty file fails like a missing one, and neither shows an alert, unlike data that breaks
    // off in the middle.
    EXPECT_FALSE(translator.loadFromFile(*sandbox_.temp().path("empty.xml"), true));
    EXPECT_FALSE(translator.loadFromFile(*sandbox_.temp().path("missing.xml"), true));
    EXPECT_TRUE(shown().empty()) << "a missing file is no error";
}

// An array and not a pointer, so that sizeof gives the length of the text; the resource below
// subtracts 1 to leave out the terminator.
const char kModuleTexts[] = "<Translation><StringTable><String Key=\"Module text\"><de>Modultext</de></String>"
                            "</StringTable></Translation>";
// Defined at namespace scope, so the resource can be found by its name before any test starts.
const RawResource kModuleResource("VORN-TEST-TEXTS", kModuleTexts, int32_t(sizeof kModuleTexts - 1));

TEST_F(TranslatorTest, ModuleResourcesLoadOncePerIdentifier)
{
    UTranslator translator;
    ASSERT_FALSE(translator.initFromFile("de", nullptr));
    // The name is in lower case while the resource has capitals, so the look-up must ignore case.
    // A successful load also records the identifier "texts".
    EXPECT_EQ(translator.loadModuleResource(nullptr, u"vorn-test-texts", "texts"), kResultOk);
    EXPECT_EQ(text(translator.translate(u"Module text")), u"Modultext");
    const int32_t count = translator.countStrings();
    // The identifier is looked at first: "texts" is known, so the answer is kResultOk although no
    // resource is called "missing". With the new identifier "other" the name is really looked up,
    // and the answer is kResultFalse.
    EXPECT_EQ(translator.loadModuleResource(nullptr, u"missing", "texts"), kResultOk) << "known identifier";
    EXPECT_EQ(translator.loadModuleResource(nullptr, u"missing", "other"), kResultFalse);
    EXPECT_EQ(translator.loadModuleResource(reinterpret_cast<void*>(1), u"VORN-TEST-TEXTS", nullptr), kResultFalse);
    // None of the three calls after the first may have added a string, whatever result they gave.
    EXPECT_EQ(translator.countStrings(), count);
    EXPECT_EQ(translator.countLanguages(), 0) << "module resources add no languages";
}

TEST_F(TranslatorTest, InterfaceAnswersBothIdentifiers)
{
    UTranslator translator;
    loadGerman(translator);
    for (const FUID* id : {&ITranslator::iid(), &ITranslator::iidSecond(), &FUnknown::iid()}) {
        void* face = nullptr;
        ASSERT_EQ(translator.queryInterface(id->data(), &face), kResultOk);
        // The pointer comes back as void*, so it must be exactly the ITranslator part of the
        // object; the address of another base could differ and would break a caller's cast.
        EXPECT_EQ(face, static_cast<ITranslator*>(&translator));
    }
    void* none = nullptr;
    EXPECT_EQ(translator.queryInterface(FObject::iid().data(), &none), kNoInterface);
    ITranslator& face = translator;
    // Both calls answer 1, so the count does not govern the object's life. That lets a translator
    // stand on the stack and makes up for the references the queries above never return.
    EXPECT_EQ(face.addRef(), 1u);
    EXPECT_EQ(face.release(), 1u);
    EXPECT_EQ(face.reserved(), kNotImplemented);
    // Three characters: the two letters of the code and the terminator, which must replace the
    // last 'x'.
    char code[3] = {'x', 'x', 'x'};
    EXPECT_EQ(face.getLanguageCode(code), kResultOk);
    EXPECT_STREQ(code, "de");
    // Preset to 5 so that the 0 expected below shows that the call wrote it. The later call passes
    // null, so the argument may be left out.
    int32_t out = 5;
    const std::string extra = "<Translation><StringTable><String Key=\"More\"><de>Mehr</de></String></StringTable></Translation>";
    EXPECT_EQ(face.loadFromMemory(extra.data(), int32_t(extra.size()), &out), kResultOk);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(text(face.translate(u"More")), u"Mehr");
    EXPECT_EQ(face.loadFromMemory("<Bad", 4, nullptr), kResultFalse);

    for (const FUID* id : {&ITranslator::iid(), &ITranslator::iidSecond()}) {
        // The class factory creates nothing new here: both identifiers give the translator
        // registered for the process.
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        EXPECT_EQ(made, static_cast<ITranslator*>(UTranslator::registered()));
    }
}

TEST_F(TranslatorTest, StaticRecordsCacheTheirFirstAnswer)
{
    // Keys of their own each run, kept until exit as the literal table requires.
    static std::deque<std::string> keys;
    // Tests repeated within one process would meet the records and texts of the earlier round, so
    // the counter makes the keys differ.
    static int run = 0;
    ++run;
    keys.push_back("Vorn test: early record " + std::to_string(run));
    const std::string& earlyKey = keys.back();
    keys.push_back("Vorn test: late record " + std::to_string(run));
    const std::string& lateKey = keys.back();
    const UTranslatedString early(earlyKey.c_str());
    const UTranslatedString late(lateKey.c_str());
    const std::u16string earlyKey16(early.key16());
    const std::u16string lateKey16(late.key16());

    EXPECT_EQ(text(early.text()), earlyKey16) << "nothing loaded for it yet";
    // The process translator, with a language of its own for this test only: a later test finds
    // it as this one did.
    const TestLanguage language({{earlyKey16.c_str(), u"\u00dcbersetzt"}, {lateKey16.c_str(), u"Sp\u00e4ter"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    // The first text() above came before the load and fixed the answer, so early goes on showing
    // its key, while late is asked for the first time only after the load.
    EXPECT_EQ(text(early.text()), earlyKey16) << "cached before the load";
    EXPECT_EQ(text(late.text()), u"Sp\u00e4ter");
    // Compares addresses, not contents: repeated calls must return the same stored text.
    EXPECT_EQ(late.text(), late.text());
    EXPECT_EQ(text(UTranslator::translateText(lateKey16.c_str())), u"Sp\u00e4ter");
    const UTranslatedString empty(nullptr);
    // A record without a key gives an empty text and not null, so its result can be used
    // unchecked.
    EXPECT_EQ(text(empty.text()), u"");
}

TEST_F(TranslatorTest, AddStringAndAddLanguageAnswers)
{
    UTranslator translator;
    translator.initFromFile("de", nullptr);
    EXPECT_EQ(translator.addLanguage("de", u"German"), kResultOk);
    // Adding a code a second time is accepted but changes nothing: the count stays 1 and the first
    // name, "German", remains.
    EXPECT_EQ(translator.addLanguage("de", u"Deutsch"), kResultOk);
    EXPECT_EQ(translator.countLanguages(), 1);
    EXPECT_EQ(text(translator.getLanguageNameAt(0)), u"German");
    EXPECT_EQ(translator.addString(u"K", "de", u"T"), kResultOk);
    EXPECT_EQ(translator.addString(u"K", "de", u"T2"), kResultFalse);
    // An English text equal to its key would add nothing, since translate answers the key anyway.
    EXPECT_EQ(translator.addString(u"K", "us", u"K"), kResultFalse) << "English text equal to the key";
    EXPECT_EQ(translator.addString(u"K", "us", u"English"), kResultOk);
    // German is the current language, so only German and English texts are taken; one in French is
    // turned away.
    EXPECT_EQ(translator.addString(u"K", "fr", u"F"), kResultFalse);
    EXPECT_EQ(translator.addString(nullptr, "de", u"F"), kResultFalse);
    // A text longer than a pool block still gets its own copy.
    std::u16string huge(30000, u'x');
    EXPECT_EQ(translator.addString(u"Huge", "de", huge.c_str()), kResultOk);
    EXPECT_EQ(text(translator.translate(u"Huge")), huge);
}

TEST(UserInterfaceLanguageTable, CodesAndLocales)
{
    // This test does not use the fixture above, so it saves the process settings itself and puts
    // them back at the end.
    LanguageSettings saved = UserInterfaceLanguageTable::getLanguageSettings();
    EXPECT_EQ(UserInterfaceLanguageTable::findLanguageCode("de"), 1);
    // Codes are matched with their case. Index 0 is both American English and the answer for an
    // unknown code, so a caller cannot tell the two apart.
    EXPECT_EQ(UserInterfaceLanguageTable::findLanguageCode("DE"), 0);
    EXPECT_EQ(UserInterfaceLanguageTable::findLanguageCode("xx"), 0);
    EXPECT_EQ(UserInterfaceLanguageTable::findLanguageCode("bp"), 49);
    EXPECT_STREQ(UserInterfaceLanguageTable::getLanguageCode(3), "jp");
    EXPECT_EQ(UserInterfaceLanguageTable::getLanguageId(1), 0x07);
    // Locale names use other codes than the table: "ja_JP.UTF-8" must lead to index 3, whose code
    // is "jp", and the encoding after the dot plays no part. A language without an entry, such as
    // "cy_GB", and the neutral names "C" and "POSIX" give 0, English.
    const struct
    {
        const char* locale;
        int32_t index;
    } cases[] = {{"de_DE.UTF-8", 1}, {"en_US", 0}, {"ja_JP.UTF-8", 3}, {"sr_RS", 24}, {"pt_BR.UTF-8", 21},
                 {"cy_GB", 0},       {"C", 0},     {"POSIX", 0},        {"zh_CN", 9}, {"nb_NO", 19}};
    for (const auto& c : cases)
        EXPECT_EQ(UserInterfaceLanguageTable::indexOfLocaleName(c.locale), c.index) << c.locale;
    UserInterfaceLanguageTable::setUserLanguageIndex(3);
    EXPECT_EQ(UserInterfaceLanguageTable::getUserLanguageIndex(), 3);
    EXPECT_TRUE(UserInterfaceLanguageTable::isAsianLanguage(3));
    EXPECT_TRUE(UserInterfaceLanguageTable::isAsianLanguage(17));
    EXPECT_FALSE(UserInterfaceLanguageTable::isAsianLanguage(1));
    UserInterfaceLanguageTable::getLanguageSettings() = saved;
}

} // namespace
} // namespace vorn
