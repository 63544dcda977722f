// Tests of the online help: reading the help map, opening the pages of locators through the
// desktop's opener, the alerts of a missing manual or page, the PDF manuals in the user's
// language, their list and menu, and F1 in a window.
#include "gui/dialogs/uonlinehelp.h"

#include "base/onetimeprocedure.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "gui/menus/umenu.h"
#include "gui/values/fcontroller.h"
#include "storage/fnfilesystem.h"

#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/tests/openertesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <vector>

namespace vorn {
namespace {

// The tests write help folders, maps and manuals to a temporary folder, load them into the single
// help object and check which addresses or files are handed to the opener. The opener's starts are
// recorded and read back with starts(). Alerts are modal, so a key is queued before the call that
// may show one, and whether the key is still pending afterwards tells if an alert appeared. A map
// has to be loaded before the help object is used, and the fixture releases that object after each
// test.
class OnlineHelp : public openertest::OpenerTest
{
protected:
    // The object is shared by the whole process; without this release a test that expects no help
    // to be loaded would find the map of an earlier one.
    ~OnlineHelp() override { UOnlineHelp::releaseInstance(); }

    // Writes the map into the folder "Help" of the test and loads it.
    bool load(const std::string& map)
    {
        temp_.makeFolder("Help");
        temp_.write("Help/help map.txt", map);
        // The answer tells whether the map was read completely. On false a help object can still
        // exist with the lines read so far, and some tests rely on that.
        return UOnlineHelp::loadHelpMap(*temp_.folder("Help"));
    }
    // There is no null check, so loadHelpMap() must have been called before.
    UOnlineHelp& help() { return *UOnlineHelp::getInstance(); }
    std::string page(const std::string& file, const std::string& topic) const
    {
        // The path is joined without any encoding, which matches the opened address only for paths
        // whose characters need none.
        return "file://" + temp_.native("Help/" + file + "/" + topic);
    }
    void writePage(const std::string& file, const std::string& topic)
    {
        temp_.makeFolder("Help/" + file);
        temp_.write("Help/" + file + "/" + topic, "<html></html>");
    }
};

// Sets the user's interface language for one case and puts the settings back.
class LanguageScope
{
public:
    // The settings are copied in the initializer, before the body changes the language.
    explicit LanguageScope(const char* code) : saved_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(UserInterfaceLanguageTable::findLanguageCode(code));
    }
    ~LanguageScope() { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }
    // A copy would put the settings back at its own end, while the original scope was still meant
    // to hold.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    LanguageSettings saved_;
};

// Accepts the conditions it was given.
class ConditionTester : public FController
{
public:
    // Conditions are compared as whole names with case; with an empty list each condition fails.
    explicit ConditionTester(std::vector<std::string> accepted) : accepted_(std::move(accepted)) {}
    bool testCondition(const char* name) override
    {
        return std::find(accepted_.begin(), accepted_.end(), std::string(name)) != accepted_.end();
    }

private:
    std::vector<std::string> accepted_;
};

// The map gathers the line forms the reader has to sort out: a comment, a key before the first
// file, spaces around key and value, a repeated key, a line without colon, an empty key, an empty
// value, and lines ending in CR LF. "   Mixer :  mixer.htm  " is to give the key "Mixer" and the
// value "mixer.htm".
const char* const kMap = "// the mixer and the score\n"
                         "Intro: welcome.htm\n"
                         "<manual>\n"
                         "   Mixer :  mixer.htm  \n"
                         "/Slash: slash.htm\n"
                         "Mixer: second.htm\n"
                         "no colon here\n"
                         ": empty key\n"
                         "Empty value:   \n"
                         "<score>\r\n"
                         "Notes: notes.htm#clefs\r\n";

TEST_F(OnlineHelp, TheMapPrefixesTopicsWithTheirFileAndKeepsTheFirstLineOfAKey)
{
    ASSERT_TRUE(load(kMap));
    EXPECT_EQ(help().getHelpFiles(), (std::vector<std::string>{"manual", "score"}));
    // The number in brackets is the index of the file declared last before the line: 0 for manual,
    // 1 for score. "Intro" stands before both and gets no prefix. "Mixer" keeps mixer.htm, not the
    // later second.htm, and "mixer" is not found because keys are compared with case.
    const struct
    {
        const char* locator;
        const char* topic;
    } cases[] = {
        {"Intro", "welcome.htm"},      {"Mixer", "[0]mixer.htm"}, {"/Slash", "[0]slash.htm"},
        {"Notes", "[1]notes.htm#clefs"}, {"mixer", ""},           {"no colon here", ""},
        {"Empty value", ""},           {"// the mixer and the score", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(help().getTopic(c.locator), c.topic) << c.locator;
}

TEST_F(OnlineHelp, ASecondColonInAValueEndsTheReading)
{
    // "Broken: a:b" has the second colon. The lines before it are kept, the line after it is not
    // read, and the load answers false.
    EXPECT_FALSE(load("<manual>\nMixer: mixer.htm\nBroken: a:b\nLater: later.htm\n"));
    EXPECT_EQ(help().getTopic("Mixer"), "[0]mixer.htm");
    EXPECT_EQ(help().getTopic("Later"), "");
}

TEST_F(OnlineHelp, AReadingEndedByASecondColonStillTakesTheUsersLanguage)
{
    temp_.makeFolder("Help");
    // The folder has to exist before the load, because the load is what looks for a variant in the
    // user's language.
    temp_.makeFolder("Help/manual_de");
    LanguageScope language("de");
    EXPECT_FALSE(load("<manual>\nMixer: mixer.htm\nBroken: a:b\n"));
    // The load answers false, yet "manual" has become "manual_de": the language step also runs
    // after a reading that was cut short.
    EXPECT_EQ(help().getHelpFiles(), (std::vector<std::string>{"manual_de"}));
}

TEST_F(OnlineHelp, AMissingMapMakesTheHelpWithoutFilesAndEveryLocatorReportsTheMissingManual)
{
    // No folder "nowhere" was made, so there is no map. The load fails but still leaves a help
    // object, which is checked next.
    EXPECT_FALSE(UOnlineHelp::loadHelpMap(*temp_.folder("nowhere")));
    ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
    EXPECT_TRUE(help().getHelpFiles().empty());
    // The alert waits for an answer inside showHelp(), so the Return that closes it is queued
    // beforehand.
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(help().showHelp("Mixer"));
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert was shown and took the key";
}

TEST_F(OnlineHelp, ALocatorOpensItsPageInItsFile)
{
    ASSERT_TRUE(load(kMap));
    writePage("manual", "mixer.htm");
    writePage("manual", "welcome.htm");
    writePage("score", "notes.htm");
    writePage("manual", "index.html");
    EXPECT_TRUE(help().showHelp("Mixer"));
    EXPECT_TRUE(help().showHelp("Intro")) << "lines before the first file open the first file";
    EXPECT_TRUE(help().showHelp("Notes"));
    // "toc" and "index" are not in the map. Both open index.html of the first file, and "index"
    // adds the anchor "#index".
    EXPECT_TRUE(help().showHelp("toc"));
    EXPECT_TRUE(help().showHelp("index"));
    EXPECT_FALSE(help().showHelp("Unknown"));
    EXPECT_FALSE(help().showHelp("TOC")) << "toc and index are case-sensitive";
    const auto recorded = starts(5);
    std::vector<std::vector<std::string>> expected = {
        {page("manual", "mixer.htm")},       {page("manual", "welcome.htm")}, {page("score", "notes.htm") + "#clefs"},
        {page("manual", "index.html")},      {page("manual", "index.html") + "#index"},
    };
    // The starts come back sorted and not in the order of the calls, so the expected list is
    // sorted too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorded, expected);
}

TEST_F(OnlineHelp, AFileIndexPastTheFilesOpensTheLastOne)
{
    // A line before the declarations keeps the prefix it was written with.
    ASSERT_TRUE(load("Key: [7]far.htm\n<manual>\n<score>\n"));
    // No file was declared before this line, so the reader adds no prefix, and the "[7]" written
    // in the value is later taken as a file index.
    EXPECT_EQ(help().getTopic("Key"), "[7]far.htm");
    writePage("score", "far.htm");
    EXPECT_TRUE(help().showHelp("Key"));
    // Index 7 lies past the two files 0 and 1, so the last one, score, is used.
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("score", "far.htm")}}));
}

TEST_F(OnlineHelp, AMissingPageIsReportedByItsPath)
{
    ASSERT_TRUE(load(kMap));
    // The page mixer.htm is not written in this test, so showHelp() will show an alert that needs
    // this key.
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(help().showHelp("Mixer"));
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert was shown and took the key";
}

// A help folder's name may hold a backslash and bytes outside UTF-8: its pages open, at an
// address of those bytes.
TEST_F(OnlineHelp, APageOpensInAHelpFolderWhoseNameHoldsABackslashOrOtherBytes)
{
    // The expected address below is built from this path as it stands. If it held a character that
    // needs encoding, the comparison would fail for a reason this test is not about, so that is
    // ruled out first.
    const std::string root = temp_.native();
    ASSERT_EQ(root.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/"),
              std::string::npos)
        << "the test folder's own path needs no encoding";
    // The name holds a backslash, a space and the byte FF, which cannot occur in UTF-8.
    const std::string name = "He\\lp \xff";
    temp_.makeFolder(name);
    temp_.write(name + "/help map.txt", "<manual>\nMixer: mixer.htm\n");
    temp_.makeFolder(name + "/manual");
    temp_.write(name + "/manual/mixer.htm", "<html></html>");
    String folderText;
    // The folder's name is no valid UTF-8, so its native bytes are turned into text by the file
    // system's own conversion instead of being assigned as a literal.
    FNFileSystem::nativeToText(temp_.native(name).c_str(), folderText);
    ASSERT_TRUE(UOnlineHelp::loadHelpMap(FNPath(folderText, kFolder)));
    // Here the key is a detector: an alert would take it, so finding it still pending means that
    // none was shown.
    pressKey(shelltest::kVkReturn);
    EXPECT_TRUE(help().showHelp("Mixer"));
    EXPECT_TRUE(display().hasPendingEvents()) << "no alert took the key";
    // The unused key is processed now, so that it does not stay in the queue.
    display().processEvents(0);
    // In the address the backslash becomes %5C, the space %20 and the byte FF %FF, while the
    // slashes between the folders stay.
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{"file://" + root + "/He%5Clp%20%FF/manual/mixer.htm"}}));
}

TEST_F(OnlineHelp, ShiftAltAndControlShowTheLocatorInstead)
{
    ASSERT_TRUE(load(kMap));
    writePage("manual", "mixer.htm");
    controller().setModifiers(UModifier::kShift | UModifier::kAlt | UModifier::kCtrl);
    pressKey(shelltest::kVkReturn);
    // The answer is true although no page is opened; the alert with the locator counts as shown
    // help.
    EXPECT_TRUE(help().showHelp("Mixer"));
    EXPECT_FALSE(display().hasPendingEvents());
    // The modifiers are held by the controller until changed, so they are cleared before the plain
    // request.
    controller().setModifiers(0);
    EXPECT_TRUE(help().showHelp("Mixer"));
    EXPECT_EQ(starts(1).size(), 1u) << "only the second request opened the page";
}

TEST_F(OnlineHelp, AReloadedMapBringsItsOwnHelpFiles)
{
    // In this first map "Key" belongs to score, index 1. The second map must replace both the list
    // of files and the key; the rule that the first line of a key wins holds only within one map.
    ASSERT_TRUE(load("<manual>\n<score>\nKey: first.htm\n"));
    ASSERT_TRUE(load("<other>\nKey: second.htm\n"));
    EXPECT_EQ(help().getHelpFiles(), (std::vector<std::string>{"other"}));
    EXPECT_EQ(help().getTopic("Key"), "[0]second.htm");
}

TEST_F(OnlineHelp, TheUsersLanguageTakesItsOwnHelpFilesWhereThereAreSome)
{
    struct Case
    {
        const char* language;
        std::vector<std::string> files;
    };
    temp_.makeFolder("Help");
    temp_.makeFolder("Help/main_de");
    temp_.makeFolder("Help/main_fr");
    // Only "main" has variants, so "other" stays plain in each row. There is no main_it, so "it"
    // falls back to "main" just as "us" does.
    const Case cases[] = {{"de", {"main_de", "other"}}, {"fr", {"main_fr", "other"}}, {"us", {"main", "other"}},
                          {"it", {"main", "other"}}};
    for (const Case& c : cases) {
        // The scope spans the load, because the variant is chosen then, and ends with each turn of
        // the loop, so the next case starts from the original settings.
        LanguageScope language(c.language);
        ASSERT_TRUE(load("<main>\n<other>\nKey: page.htm\n"));
        EXPECT_EQ(help().getHelpFiles(), c.files) << c.language;
    }
}

TEST_F(OnlineHelp, AManualInTheUsersLanguageComesFirstAndThePlainOneStandsIn)
{
    temp_.makeFolder("docs");
    temp_.write("docs/Manual.pdf", "%PDF-1.4");
    temp_.write("docs/Manual_de.pdf", "%PDF-1.4");
    // The folder is held in a variable because its raw pointer is passed to both calls.
    const auto folder = temp_.folder("docs");
    {
        LanguageScope language("de");
        EXPECT_TRUE(UOnlineHelp::openDocumentation("Manual", folder.get(), false));
    }
    {
        LanguageScope language("fr");
        EXPECT_TRUE(UOnlineHelp::openDocumentation("Manual", folder.get(), false));
    }
    // The German manual was opened first but is listed second: the starts are sorted, and "."
    // comes before "_".
    EXPECT_EQ(starts(2), (std::vector<std::vector<std::string>>{{temp_.native("docs/Manual.pdf")},
                                                                 {temp_.native("docs/Manual_de.pdf")}}));
}

TEST_F(OnlineHelp, TheDocumentationListKeepsCompleteEntriesWhoseConditionHolds)
{
    LanguageScope language("de");
    temp_.makeFolder("documentation");
    temp_.makeFolder("documentation/de");
    temp_.write("documentation/de/Handbuch.pdf", "%PDF-1.4");
    temp_.write("documentation/helpdocuments.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<documents>
  <doc file="Operation Manual.pdf" title="Operation Manual">
    <translation id="de" file="de/Handbuch.pdf" title="Benutzerhandbuch"/>
    <translation id="fr" file="fr/Manuel.pdf" title="Manuel"/>
  </doc>
  <doc file="Plug-ins.pdf" title="Plug-in Reference">
    <translation id="de" file="de/Missing.pdf" title="Fehlt"/>
  </doc>
  <doc file="Untitled.pdf"/>
  <doc file="Network.pdf" title="Network" condition="HasNetwork"/>
  <doc file="Video.pdf" title="Video" condition="HasVideo"/>
</documents>)");
    // This load is expected to fail; it is called only to make the help object, which exists even
    // without a map.
    UOnlineHelp::loadHelpMap(*temp_.folder("nowhere"));
    ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
    const auto list = temp_.path("documentation/helpdocuments.xml");
    // Only "HasNetwork" is accepted, so the entry with "HasVideo" is left out.
    ConditionTester tester({"HasNetwork"});
    ASSERT_TRUE(help().loadDocumentation(list.get(), &tester));
    struct Expected
    {
        const char* title;
        std::string path;
    };
    // The first entry takes its German title and file because that file exists. The second falls
    // back to its own title and file since de/Missing.pdf does not exist. The entry without a
    // title is dropped. Neither Plug-ins.pdf nor Network.pdf is written here, so an entry's own
    // file is not required to exist.
    const Expected expected[] = {{"Benutzerhandbuch", temp_.native("documentation/de/Handbuch.pdf")},
                                 {"Plug-in Reference", temp_.native("documentation/Plug-ins.pdf")},
                                 {"Network", temp_.native("documentation/Network.pdf")}};
    ASSERT_EQ(help().countDocumentation(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(help().getDocumentation(i)->getTitle().text8()), expected[i].title);
        EXPECT_EQ(std::string(help().getDocumentation(i)->getPath().text8()), expected[i].path);
    }
    // A second load of the list answers false and adds nothing, so the count stays at 3 instead of
    // doubling.
    EXPECT_FALSE(help().loadDocumentation(list.get(), &tester)) << "read once";
    EXPECT_EQ(help().countDocumentation(), 3);
}

TEST_F(OnlineHelp, ABrokenOrMissingDocumentationListGivesNoEntries)
{
    UOnlineHelp::loadHelpMap(*temp_.folder("nowhere"));
    ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
    // The doc element is never closed, so this is not well-formed XML.
    temp_.write("broken.xml", "<documents><doc file=\"a.pdf\" title=\"A\"></documents>");
    const auto broken = temp_.path("broken.xml");
    const auto missing = temp_.path("missing.xml");
    EXPECT_FALSE(help().loadDocumentation(broken.get(), nullptr));
    EXPECT_FALSE(help().loadDocumentation(missing.get(), nullptr));
    // A null path counts as a missing list and must not be followed.
    EXPECT_FALSE(help().loadDocumentation(nullptr, nullptr));
    EXPECT_EQ(help().countDocumentation(), 0);
    // With no entries there is no menu at all, not an empty one.
    EXPECT_EQ(help().createDocumentationMenu(broken.get(), nullptr), nullptr);
    // Without a tester an entry with a condition is left out.
    temp_.write("conditional.xml", "<documents><doc file=\"a.pdf\" title=\"A\" condition=\"X\"/></documents>");
    // The reading succeeds even though its only entry is dropped, so the answer does not mean that
    // there are entries. It also shows that the failed loads before it did not use up the single
    // reading.
    EXPECT_TRUE(help().loadDocumentation(temp_.path("conditional.xml").get(), nullptr));
    EXPECT_EQ(help().countDocumentation(), 0);
}

TEST_F(OnlineHelp, TheDocumentationMenuOpensTheChosenManual)
{
    UOnlineHelp::loadHelpMap(*temp_.folder("nowhere"));
    ASSERT_NE(UOnlineHelp::getInstance(), nullptr);
    temp_.makeFolder("documentation");
    temp_.write("documentation/First.pdf", "%PDF-1.4");
    temp_.write("documentation/helpdocuments.xml",
                "<documents><doc file=\"First.pdf\" title=\"First\"/><doc file=\"Gone.pdf\" title=\"Gone\"/></documents>");
    // The test adopts the menu, so it owns the reference that createDocumentationMenu() hands out.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(help().createDocumentationMenu(temp_.path("documentation/helpdocuments.xml").get(), nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(std::string(String(menu->getTitle()).text8()), "Documentation");
    // Gone.pdf was never written and still has an item; the menu does not check whether the
    // manuals exist.
    ASSERT_EQ(menu->countItems(), 2);
    // An item's tag is its index in the documentation list, and the "MenuSelect" message below
    // carries it back.
    EXPECT_EQ(menu->getItem(1)->getTag(), 1);
    FMessage canSelect("MenuCanSelect");
    EXPECT_EQ(help().notify(&canSelect), 100) << "the items stay selectable";
    FMessage select("MenuSelect");
    // Tag 0 picks the first entry, so First.pdf is the file to be opened.
    select.setInt("Tag", 0);
    EXPECT_EQ(help().notify(&select), 1);
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{temp_.native("documentation/First.pdf")}}));
    FMessage other("Other");
    // An unknown message answers 0, which tells it apart from the 100 and 1 above.
    EXPECT_EQ(help().notify(&other), 0);
}

TEST_F(OnlineHelp, AManualOpensWhenItExistsAndIsReportedOtherwise)
{
    temp_.makeFolder("docs");
    temp_.write("docs/Operation Manual.pdf", "%PDF-1.4");
    const auto folder = temp_.folder("docs");
    // With the last argument true the call only tells whether the manual exists. The single start
    // found below belongs to the next call.
    EXPECT_TRUE(UOnlineHelp::openDocumentation("Operation Manual", folder.get(), true)) << "silent: only asks";
    EXPECT_TRUE(UOnlineHelp::openDocumentation("Operation Manual", folder.get(), false));
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{temp_.native("docs/Operation Manual.pdf")}}));
    // No key is queued yet, so the silent request for a missing manual has to answer without an
    // alert. The same request without silence follows with a key ready to close its alert.
    EXPECT_FALSE(UOnlineHelp::openDocumentation("Missing", folder.get(), true));
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(UOnlineHelp::openDocumentation("Missing", folder.get(), false));
    EXPECT_FALSE(display().hasPendingEvents());
}

TEST_F(OnlineHelp, F1InAWindowShowsItsHelpIdWithoutModifiersOrWithAllThree)
{
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 100, 100), ConstString("w")));
    window->setHelpId(ConstString("Mixer"));
    const UKeyCode f1(0, UKeyType::kF1, 0);
    // The fixture released the help object after the previous test and this one has not loaded a
    // map, so F1 finds no help here.
    EXPECT_FALSE(window->keyDown(f1)) << "no help loaded: the key is not taken";

    ASSERT_TRUE(load(kMap));
    writePage("manual", "mixer.htm");
    // One modifier alone leaves the key untaken; just the plain key and all three modifiers
    // together are accepted.
    EXPECT_FALSE(window->keyDown(UKeyCode(0, UKeyType::kF1, UModifier::kCtrl)));
    EXPECT_TRUE(window->keyDown(f1));
    // The modifiers are set in two places: the key code passed to the window carries them, and
    // showHelp() goes by the controller's.
    controller().setModifiers(UModifier::kShift | UModifier::kAlt | UModifier::kCtrl);
    pressKey(shelltest::kVkReturn);
    EXPECT_TRUE(window->keyDown(UKeyCode(0, UKeyType::kF1, UModifier::kShift | UModifier::kAlt | UModifier::kCtrl)));
    EXPECT_FALSE(display().hasPendingEvents()) << "all three modifiers show the locator's alert";
    controller().setModifiers(0);
    // Three of the F1 presses so far reached a loaded map, but only the plain one opened a page;
    // the one with all three modifiers showed an alert.
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("manual", "mixer.htm")}}))
        << "Ctrl+F1 opened nothing";

    // The help object is still loaded, so the refusal below can only come from the empty help id.
    window->setHelpId(ConstString());
    EXPECT_FALSE(window->keyDown(f1)) << "a window without help id does not take F1";
}

TEST(OnlineHelpEnd, TheShutDownProcedureReleasesTheHelpObject)
{
    // A fresh process: other tests of this one may have run the procedure lists already. A
    // missing map still makes the help object, and the child leaves no files behind.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program anew and runs only this test, so it does not
    // inherit what earlier tests did to the procedure lists. The style is a global flag, so the
    // old value is put back at the end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves with 0 only if the help object existed after the load and was gone after
    // the shut-down procedures. It leaves without running static destructors, so these cannot be
    // what released the object.
    EXPECT_EXIT(
        {
            String missing;
            missing.assignUtf8("/nonexistent-vorn-help-folder");
            UOnlineHelp::loadHelpMap(FNPath(missing, kFolder));
            const bool made = UOnlineHelp::getInstance() != nullptr;
            OneTimeProcedure::runInit(0);
            OneTimeProcedure::runTerm();
            std::_Exit(made && UOnlineHelp::getInstance() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(OnlineHelpTypes, ManualsAreFilesOfThePdfType)
{
    const FFileType& pdf = UOnlineHelp::pdfFileType();
    EXPECT_EQ(std::string(pdf.getName().text8()), "PDF File");
    EXPECT_EQ(std::string(pdf.getExtension().text8()), "pdf");
    EXPECT_EQ(std::string(pdf.getUnixType().text8()), "pdf");
    // The type is four characters packed with the first in the highest byte: P, D, F and a space
    // give 0x50444620. The space fills the fourth place.
    EXPECT_EQ(pdf.getMacType(), int32_t(uint32_t('P') << 24 | uint32_t('D') << 16 | uint32_t('F') << 8 | uint32_t(' ')));
}

// A fixture for a manual that exists while no program can be found to open it. It points PATH at
// an empty folder for the length of one test and restores the former value afterwards.
class ManualWithoutOpener : public dialogtest::DialogTest
{
protected:
    // The search path holds only an empty folder: no program opens the manual.
    ManualWithoutOpener()
    {
        temp_.makeFolder("empty");
        const char* path = std::getenv("PATH");
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // unset PATH gives null, which std::string cannot take, so it is kept as an empty string.
        previousPath_ = path ? path : "";
        ::setenv("PATH", temp_.native("empty").c_str(), 1);
    }
    // PATH belongs to the whole process, and later tests that start an opener need it again.
    ~ManualWithoutOpener() override { ::setenv("PATH", previousPath_.c_str(), 1); }

    std::string previousPath_;
};

TEST_F(ManualWithoutOpener, AManualThatNoProgramCanOpenIsReportedSo)
{
    temp_.makeFolder("docs");
    // The manual is really there, so the alert checked below must be about the missing program and
    // not about a missing file.
    temp_.write("docs/Operation Manual.pdf", "%PDF-1.4");
    std::string told;
    // The step runs while the alert is open, answers it and keeps its text, since the alert is
    // gone once openDocumentation() returns.
    then([&] { told = dialogtest::answerAlert(display()); });
    EXPECT_FALSE(UOnlineHelp::openDocumentation("Operation Manual", temp_.folder("docs").get(), false));
    EXPECT_EQ(told, "Could not find Acrobat Reader. Help cannot be displayed.");
    // The queued step was enough: the call asked for no further input after the one alert.
    EXPECT_FALSE(display().exhausted);
}

} // namespace
} // namespace vorn
