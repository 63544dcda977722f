// Tests of the skin packs and the skin manager over real folders: where the skin folder is found,
// which entries are packs, the default path, the application check of the header (which leaves the
// program's scheme and translations alone), and adding and selecting packs.
#include "gui/skin/fskinmanager.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/menus/umenu.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "storage/applicationfolders.h"
#include "storage/fnpath.h"
#include "storage/ffilesystem.h"
#include "storage/tests/filetesting.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Name and application are pasted into the XML as they are, so they must not hold quotes,
// ampersands or angle brackets. A null application leaves the info element out, which is not the
// same as naming another program: such a pack is accepted.
std::string skinXml(const char* name, const char* application = nullptr)
{
    std::string xml = "<skin><header><info name=\"Skin-Name\" value=\"";
    xml += name;
    xml += "\"/><info name=\"Author\" value=\"Vorn\"/>";
    if (application)
        xml += std::string("<info name=\"Application\" value=\"") + application + "\"/>";
    xml += "</header><templates><template name=\"Main\"/></templates></skin>";
    return xml;
}

std::string text8(const String& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Sets the application name for the test and puts the previous one back.
class SkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedName_.assign(getApplicationName());
        setApplicationName(ConstString(u"Vorn"));
        manager_ = IPtr<FSkinManager>::adopt(new FSkinManager);
    }
    void TearDown() override { setApplicationName(savedName_); }

    // The program folder "prog" below the temporary folder, made with its parents.
    IPtr<FNPath> programFolder(const std::string& relative)
    {
        std::string path;
        // For a/b/prog the rounds make a, a/b and a/b/prog. Each substring starts at 0, so a
        // parent is made before its child. At the last name find gives npos, the whole text is
        // taken and the loop has to break, because npos + 1 wraps to 0 and would start over.
        for (size_t start = 0; start <= relative.size();) {
            const size_t slash = relative.find('/', start);
            path = relative.substr(0, slash);
            temp_.makeFolder(path);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return temp_.folder(relative);
    }

    // Members are destroyed in reverse order, so the manager goes before the temporary folder its
    // packs lie in.
    TempFolder temp_;
    String savedName_;
    IPtr<FSkinManager> manager_;
};

TEST_F(SkinManagerTest, PacksOfTheSkinsFolderAreInstalledAndTheDefaultIsFound)
{
    IPtr<FNPath> program = programFolder("prog");
    temp_.makeFolder("prog/Skins");
    temp_.write("prog/Skins/skin.xml", skinXml("Plain"));
    temp_.makeFolder("prog/Skins/Dark");
    temp_.write("prog/Skins/Dark/skin.xml", skinXml("Dark Night", "vorn studio edition"));
    // This folder holds no skin.xml, so it is no pack. The files that follow are left out too: a
    // plain text file, a pack for another program and XML that breaks off inside its header.
    temp_.makeFolder("prog/Skins/Empty");
    temp_.write("prog/Skins/readme.txt", "not a skin");
    temp_.write("prog/Skins/foreign.xml", skinXml("Foreign", "Some Other Program"));
    temp_.write("prog/Skins/broken.xml", "<skin><header>");

    EXPECT_EQ(manager_->scanSkinsFrom(*program, ConstString(u"skin")), 2);
    ASSERT_EQ(manager_->countPacks(), 2);
    EXPECT_TRUE(manager_->containsSkin(*temp_.path("prog/Skins/skin.xml")));
    EXPECT_TRUE(manager_->containsSkin(*temp_.path("prog/Skins/Dark/skin.xml")));
    EXPECT_FALSE(manager_->containsSkin(*temp_.path("prog/Skins/foreign.xml")));
    EXPECT_FALSE(manager_->containsSkin(*temp_.path("prog/Skins/broken.xml")));
    EXPECT_TRUE(manager_->getDefaultPath().isEqual(temp_.path("prog/Skins/skin.xml").get()));
    EXPECT_EQ(manager_->getCurrent(), nullptr);

    for (int32_t i = 0; i < manager_->countPacks(); ++i) {
        FSkinPack* pack = manager_->getPackAt(i);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(text8(pack->getAuthor()), "Vorn");
        String display;
        pack->getDisplayName(display);
        // Both packs show skin.xml after the dash, the folder pack too, so the skin name tells
        // them apart: "Plain - skin.xml" and "Dark Night - skin.xml".
        EXPECT_EQ(text8(display), text8(pack->getSkinName()) + " - skin.xml");
    }
    // With two packs the valid indexes are 0 and 1; one past the end and a negative one give null.
    EXPECT_EQ(manager_->getPackAt(2), nullptr);
    EXPECT_EQ(manager_->getPackAt(-1), nullptr);
}

TEST_F(SkinManagerTest, SkinsUpToThreeLevelsAboveTheProgramFolderAreFound)
{
    struct Case
    {
        const char* skins; // below the case's own folder, which holds a/b/c/d/prog
        int32_t found;
    };
    // The program folder is a/b/c/d/prog, so a/b/c/d is one level up, a/b is three and a is four,
    // which is too far. The last case lies in the program folder itself but is spelled with a
    // small s; the test above finds Skins there with a capital.
    const Case cases[] = {{"a/b/c/d/skins", 1}, {"a/b/skins", 1}, {"a/skins", 0}, {"a/b/c/d/prog/skins", 0}};
    int32_t index = 0;
    for (const Case& c : cases) {
        // A folder tree and a manager for each case, so that the skins of one are not found or
        // counted in another.
        const std::string base = "case" + std::to_string(index++) + "/";
        IPtr<FNPath> program = programFolder(base + "a/b/c/d/prog");
        temp_.makeFolder(base + c.skins);
        temp_.write(base + c.skins + "/skin.xml", skinXml("Up"));
        IPtr<FSkinManager> manager = IPtr<FSkinManager>::adopt(new FSkinManager);
        EXPECT_EQ(manager->scanSkinsFrom(*program, ConstString(u"skin")), c.found) << c.skins;
    }
}

TEST_F(SkinManagerTest, PacksStandByNameAndTheDefaultIsTheSameWhateverOrderTheFolderListsThemIn)
{
    // Entries ending in "/" are folder packs; "skin" and "skin.xml" both match the default name.
    const std::vector<std::string> made = {"ember.xml", "skin/", "Basalt.xml", "garnet/", "amber.xml",
                                           "skin.xml",  "Dusk/", "Frost.xml",  "cobalt.xml"};
    // Case is ignored in this order, or Basalt, Dusk and Frost would come before amber. It goes by
    // the entry and not by the skin name inside, since "skin file" would otherwise stand before
    // "skin folder".
    const std::string expected = "amber,Basalt,cobalt,Dusk,ember,Frost,garnet,skin folder,skin file";
    // The same entries are created in both directions, so that a result depending on a folder
    // listing in creation order would show up as a difference.
    for (const bool reversed : {false, true}) {
        const std::string base = reversed ? "reversed/" : "forwards/";
        IPtr<FNPath> program = programFolder(base + "prog");
        temp_.makeFolder(base + "prog/Skins");
        std::vector<std::string> order = made;
        if (reversed)
            std::reverse(order.begin(), order.end());
        for (const std::string& entry : order) {
            const std::string path = base + "prog/Skins/" + entry;
            if (entry.back() == '/') {
                temp_.makeFolder(path);
                const std::string name = entry.substr(0, entry.size() - 1);
                temp_.write(path + "skin.xml", skinXml((name == "skin" ? std::string("skin folder") : name).c_str()));
            } else {
                const std::string name = entry.substr(0, entry.size() - 4);
                temp_.write(path, skinXml((name == "skin" ? std::string("skin file") : name).c_str()));
            }
        }
        IPtr<FSkinManager> manager = IPtr<FSkinManager>::adopt(new FSkinManager);
        ASSERT_EQ(manager->scanSkinsFrom(*program, ConstString(u"skin")), int32_t(made.size()));
        std::string listed;
        for (int32_t i = 0; i < manager->countPacks(); ++i)
            listed += (i ? "," : "") + text8(manager->getPackAt(i)->getSkinName());
        EXPECT_EQ(listed, expected) << base;
        // The file wins over the folder of the same name, although the folder stands before it in
        // the list.
        EXPECT_TRUE(manager->getDefaultPath().isEqual(temp_.path(base + "prog/Skins/skin.xml").get())) << base;
    }
}

TEST_F(SkinManagerTest, WithoutAMatchingPackTheDefaultPathHoldsOnlyTheName)
{
    IPtr<FNPath> program = programFolder("prog");
    temp_.makeFolder("prog/Skins");
    temp_.write("prog/Skins/other.xml", skinXml("Other"));
    EXPECT_EQ(manager_->scanSkinsFrom(*program, ConstString(u"skin")), 1);
    // With no pack of that name the path is just the bare word, and the one pack that was found is
    // not taken in its place.
    EXPECT_EQ(text8(manager_->getDefaultPath().getName()), "skin");
    EXPECT_FALSE(manager_->getDefaultPath().isEqual(temp_.path("prog/Skins/other.xml").get()));
}

TEST_F(SkinManagerTest, ApplicationInfoMustNameThisApplication)
{
    struct Case
    {
        const char* application;
        bool valid;
    };
    // A pack without the info is accepted. With it, this application's name has to occur in the
    // text, whatever its case and surroundings, as VORN does in the second entry.
    const Case cases[] = {{nullptr, true}, {"For VORN and friends", true}, {"Another Sequencer", false}};
    for (const Case& c : cases) {
        temp_.write("check.xml", skinXml("Checked", c.application));
        EXPECT_EQ(manager_->checkSkinFile(*temp_.path("check.xml"), false), c.valid)
            << (c.application ? c.application : "(none)");
    }
    // Well formed, and neither the missing header nor the missing application info is a reason to
    // refuse it; the bitmap among the templates is.
    temp_.write("bad.xml", "<skin><templates><bitmap name=\"x\" path=\"x.png\"/></templates></skin>");
    EXPECT_FALSE(manager_->checkSkinFile(*temp_.path("bad.xml"), false));
    EXPECT_FALSE(manager_->checkSkinFile(*temp_.path("missing.xml"), false));
    EXPECT_EQ(manager_->countPacks(), 0) << "checking installs nothing";
}

TEST_F(SkinManagerTest, CheckingAPackLeavesTheProgramsSchemeAlone)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    // Put back afterwards; no skin colours to begin with, text red.
    USchemeResetScope restore(scheme, true);
    // A packed red, green and blue value of 8 bits each. Red is told apart easily from the green
    // that the packs below give to text.
    scheme->setColor(UScheme::kText, UColor(uint32_t(0xFF0000)));
    const std::string colours = "<scheme><color name=\"text\" value=\"#00FF00\"/>"
                                "<color name=\"Body\" value=\"#336699\"/></scheme>";
    struct Case
    {
        const char* what;
        std::string xml;
        bool valid;
    };
    // In the second pack the scheme section is complete before the document breaks off, so a check
    // that applied sections as it went would have changed the colours by then. The third pack is
    // valid and still must change nothing.
    const Case cases[] = {
        {"another application's pack",
         "<skin><header><info name=\"Application\" value=\"Other\"/></header>" + colours + "</skin>", false},
        {"a pack that does not parse after its scheme", "<skin>" + colours + "<templates><bitmap name=\"x\"/>", false},
        {"a pack of this application", "<skin>" + colours + "</skin>", true},
    };
    for (const Case& c : cases) {
        temp_.write("checked.xml", c.xml);
        EXPECT_EQ(manager_->checkSkinFile(*temp_.path("checked.xml"), false), c.valid) << c.what;
        EXPECT_EQ(scheme->getColor(UScheme::kText).getRGB(), 0xFF0000u) << c.what;
        UColor body;
        EXPECT_FALSE(scheme->getSkinColor("Body", body)) << c.what;
    }
}

TEST_F(SkinManagerTest, CheckingAPackLeavesTheProgramsTranslationsAlone)
{
    // The process translator is changed for good here: a run of its own.
    runInFreshProcess([this] {
        UTranslator& translator = UTranslator::instance();
        // The language zq with no file has no translation for Mixer, so the text comes back
        // unchanged. The next line makes sure of that start, without which the later checks would
        // prove nothing.
        translator.initFromFile("zq", nullptr);
        ASSERT_EQ(std::u16string(UTranslator::translateText(u"Mixer")), u"Mixer");
        temp_.write("lang.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Translation><StringTable>"
                                "<String Key=\"Mixer\"><zq>Mischpult</zq></String></StringTable></Translation>\r\n");
        const std::string header = "<header><translations file=\"lang.xml\"/>";
        const std::string cases[] = {
            "<skin>" + header + "<info name=\"Application\" value=\"Other\"/></header></skin>",
            "<skin>" + header + "</header><templates><bitmap name=\"x\"/>",
            "<skin>" + header + "</header></skin>",
        };
        for (const std::string& xml : cases) {
            temp_.write("checked.xml", xml);
            manager_->checkSkinFile(*temp_.path("checked.xml"), false);
            EXPECT_EQ(std::u16string(UTranslator::translateText(u"Mixer")), u"Mixer") << xml;
        }
        // Loading the pack as the skin does read its translations.
        FPath relative;
        // checked.xml still holds the last, valid case. The call fills relative with the path that
        // load needs next, so the two must stay in this order.
        IPtr<FFileSystem> files = IPtr<FFileSystem>::adopt(openSkinFileSystem(*temp_.path("checked.xml"), relative));
        ASSERT_TRUE(files);
        IPtr<UIDescription> loaded = IPtr<UIDescription>::adopt(UIDescription::load(files.get(), relative));
        ASSERT_TRUE(loaded);
        // Shows that lang.xml really translates Mixer, so the unchanged text above is due to the
        // check and not to a translation that could not be read.
        EXPECT_EQ(std::u16string(UTranslator::translateText(u"Mixer")), u"Mischpult");
    });
}

TEST_F(SkinManagerTest, AddingAndSelectingKeepOnePackPerPath)
{
    temp_.write("one.xml", skinXml("One"));
    temp_.write("foreign.xml", skinXml("Foreign", "Elsewhere"));
    IPtr<FNPath> one = temp_.path("one.xml");
    EXPECT_TRUE(manager_->addSkin(*one));
    EXPECT_TRUE(manager_->addSkin(*one));
    EXPECT_EQ(manager_->countPacks(), 1);
    EXPECT_FALSE(manager_->addSkin(*temp_.path("foreign.xml")));
    EXPECT_EQ(manager_->countPacks(), 1);

    temp_.write("one.xml", skinXml("One Renamed"));
    // A new path object for the same file: the pack is found by what the path says, not by the
    // object, and takes over the new name.
    IPtr<FNPath> again = temp_.path("one.xml");
    IPtr<UIDescription> loaded = IPtr<UIDescription>::adopt(new UIDescription);
    loaded->setInfo("Skin-Name", ConstString(u"One Renamed"), true);
    ASSERT_TRUE(manager_->setCurrentSkin(*again, *loaded));
    EXPECT_EQ(manager_->countPacks(), 1);
    ASSERT_EQ(manager_->getCurrent(), manager_->getPackAt(0));
    EXPECT_EQ(text8(manager_->getCurrent()->getSkinName()), "One Renamed");

    // No such file was written, yet the pack is added: setCurrentSkin works from the description
    // it is given and does not need the file.
    IPtr<FNPath> other = temp_.path("elsewhere.xml");
    ASSERT_TRUE(manager_->setCurrentSkin(*other, *loaded));
    EXPECT_EQ(manager_->countPacks(), 2);
    EXPECT_EQ(manager_->getCurrent(), manager_->getPackAt(1));

    IPtr<FSkinManager> copy = IPtr<FSkinManager>::adopt(static_cast<FSkinManager*>(manager_->clone()));
    ASSERT_EQ(copy->countPacks(), 2);
    // The clone has packs of its own that equal the old ones, and its current pack is its own
    // second one, not the original's.
    EXPECT_NE(copy->getPackAt(0), manager_->getPackAt(0));
    EXPECT_TRUE(copy->getPackAt(0)->isEqual(manager_->getPackAt(0)));
    EXPECT_EQ(copy->getCurrent(), copy->getPackAt(1));
}

TEST_F(SkinManagerTest, TheSkinMenuListsThePacksAndMarksTheCurrentOne)
{
    temp_.write("one.xml", skinXml("One"));
    temp_.write("two.xml", skinXml("Two"));
    ASSERT_TRUE(manager_->addSkin(*temp_.path("one.xml")));
    ASSERT_TRUE(manager_->addSkin(*temp_.path("two.xml")));

    IPtr<UStringListValue> noneCurrent = IPtr<UStringListValue>::adopt(manager_->createSkinList());
    ASSERT_EQ(noneCurrent->count(), 2);
    EXPECT_EQ(noneCurrent->getInt(), 0) << "the list's own start while no pack is current";

    IPtr<UIDescription> loaded = IPtr<UIDescription>::adopt(new UIDescription);
    loaded->setInfo("Skin-Name", ConstString(u"Two"), true);
    ASSERT_TRUE(manager_->setCurrentSkin(*temp_.path("two.xml"), *loaded));

    IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(manager_->createSkinList());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(text8(String(list->getString(0))), "One - one.xml");
    EXPECT_EQ(text8(String(list->getString(1))), "Two - two.xml");
    EXPECT_EQ(list->getInt(), 1);

    IPtr<UMenu> menu = IPtr<UMenu>::adopt(manager_->createSkinMenu(manager_.get()));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(text8(menu->getTitle()), "Skins");
    EXPECT_TRUE(menu->getFlags() & UMenuItemFlag::kColumnBreak) << "one column";
    ASSERT_EQ(menu->countItems(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        UMenuItem* item = menu->getItem(i);
        // The tag is the pack's index, which comes back in the MenuSelect message and picks the
        // pack to load, as the next test shows.
        EXPECT_EQ(item->getTag(), i);
        EXPECT_EQ(item->getTarget(), manager_.get());
        EXPECT_EQ(item->isChecked(), i == 1);
        EXPECT_EQ(text8(item->getTitle()), text8(String(list->getString(i))));
    }
}

TEST_F(SkinManagerTest, AMenuChoicePostsTheLoadOfThatPackAndATagBeyondTheListDoesNothing)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    temp_.write("one.xml", skinXml("One"));
    ASSERT_TRUE(manager_->addSkin(*temp_.path("one.xml")));

    // With one pack the only valid index is 0: 1 is just past the end and -1 lies below it. notify
    // still answers 1, so its result does not tell whether a load was posted.
    const int64_t tags[] = {1, -1, 7};
    for (int64_t tag : tags) {
        FMessage select("MenuSelect");
        select.setInt("Tag", tag);
        EXPECT_EQ(manager_->notify(&select), 1) << tag;
        EXPECT_FALSE(messenger->hasMessages(manager_.get(), "loadSkin")) << tag;
    }

    FMessage select("MenuSelect");
    select.setInt("Tag", 0);
    EXPECT_EQ(manager_->notify(&select), 1);
    EXPECT_TRUE(messenger->hasMessages(manager_.get(), "loadSkin"));

    // A manager that goes first takes its pending load with it.
    manager_ = nullptr;
    // TearDown still runs after this but uses only the saved name, so the manager may be null by
    // then.
    EXPECT_FALSE(messenger->hasMessages(nullptr, "loadSkin"));
}

} // namespace
} // namespace vorn
