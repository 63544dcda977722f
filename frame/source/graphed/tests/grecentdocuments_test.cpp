// Tests of the recent documents: the order of the list and its limit, the submenus with their
// numbered and shortened entries, the stored form, and a chosen entry whose file is gone.
#include "graphed/grecentdocuments.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fmessage.h"
#include "collect/fxmlattributearchive.h"
#include "graphed/gapp.h"
#include "gui/menus/umenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace vorn {
namespace {

using shelltest::kVkReturn;

// Makes a new path object of the kind kFile for each call, so two paths to one file are two
// objects. The caller owns the result; a temporary passed to add ends with that statement, while
// the list goes on giving its entry out through at.
IPtr<FNPath> pathOf(const std::string& text)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(text.c_str()), kFile));
}

// Turns a path into text so that tests can compare two path objects by what they name, since their
// pointers differ. The text is copied into a std::string because the local String ends with the
// call. The path must not be null, so callers check the count before they pass in at(index).
std::string fullOf(FPath* path)
{
    String full;
    path->getFullPath(full);
    return full.text8();
}

class RecentDocuments : public shelltest::ShellTest
{
protected:
    // GRecentDocumentPaths::instance() is one list shared by the whole test process, so it is
    // emptied both before and after a test. Without that, entries of an earlier test would spoil
    // checks such as a count of 1 or an empty submenu.
    void SetUp() override { clearList(); }
    void TearDown() override { clearList(); }
    // Empties the shared list through its own restore: attributes that hold no stored paths leave
    // it without entries.
    static void clearList()
    {
        IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes());
        GRecentDocumentPaths::instance().restore(*empty);
    }
    // The index counts from 0, while the number in the title counts from 1, so item 0 reads "1
    // ...". The item is used without a null check; the tests assert the number of items first.
    std::string itemTitle(UMenu* menu, int32_t index) { return String(menu->getItem(index)->getTitle()).text8(); }

    // Built with the fixture, so it exists before SetUp clears the list, and it is destroyed after
    // TearDown has cleared it again.
    IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
};

TEST_F(RecentDocuments, NewestComesFirstAndTheOldestGoesPastTheLimit)
{
    // A limit of 3 lets the fourth path push one out. The list after each step, newest first: c b
    // a, then a c b, then d a c.
    IPtr<GRecentDocumentPaths> held = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths(3));
    GRecentDocumentPaths& list = *held;
    for (const char* name : {"/songs/a.doc", "/songs/b.doc", "/songs/c.doc"})
        ASSERT_TRUE(list.add(pathOf(name)));
    EXPECT_FALSE(list.add(pathOf("/songs/c.doc"))) << "the first entry stays";
    // A path already in the list moves to the front instead of being entered twice. The answer is
    // true because the order changed, unlike the add of c above, which was in front already.
    EXPECT_TRUE(list.add(pathOf("/songs/a.doc")));
    EXPECT_EQ(fullOf(list.at(0)), fullOf(pathOf("/songs/a.doc")));
    // The limit drops the entry at the end, which is b: a was added before b but was moved to the
    // front since.
    EXPECT_TRUE(list.add(pathOf("/songs/d.doc")));
    ASSERT_EQ(list.count(), 3);
    EXPECT_FALSE(list.contains(pathOf("/songs/b.doc")));
    EXPECT_TRUE(list.remove(pathOf("/songs/c.doc")));
    // The second removal finds nothing and says so, which also shows that c was held once.
    EXPECT_FALSE(list.remove(pathOf("/songs/c.doc")));
    EXPECT_FALSE(list.add(nullptr));
}

// Names that differ only in case are two files here: each has its own entry.
TEST_F(RecentDocuments, NamesThatDifferOnlyInCaseAreTwoEntries)
{
    // Three paths stay below this limit of 5, so an entry missing later cannot have been pushed
    // out.
    IPtr<GRecentDocumentPaths> held = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths(5));
    GRecentDocumentPaths& list = *held;
    ASSERT_TRUE(list.add(pathOf("/songs/Song.doc")));
    ASSERT_TRUE(list.add(pathOf("/songs/other.doc")));
    EXPECT_FALSE(list.contains(pathOf("/songs/song.doc")));
    // The case of a folder name counts as much as that of the file name.
    EXPECT_FALSE(list.contains(pathOf("/Songs/Song.doc")));
    // A path that differs in case is a new entry and not a move to the front: the list goes from
    // other, Song to song, other, Song, with a count of 3.
    EXPECT_TRUE(list.add(pathOf("/songs/song.doc")));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(fullOf(list.at(0)), fullOf(pathOf("/songs/song.doc")));
    EXPECT_EQ(fullOf(list.at(2)), fullOf(pathOf("/songs/Song.doc")));
    // Removing must tell the spellings apart too. It leaves other, Song, so other is now in front
    // and adding it again below changes nothing.
    EXPECT_TRUE(list.remove(pathOf("/songs/song.doc")));
    EXPECT_TRUE(list.contains(pathOf("/songs/Song.doc")));
    EXPECT_FALSE(list.add(pathOf("/songs/other.doc"))) << "spelt alike, the first entry stays";
}

TEST_F(RecentDocuments, StoredListComesBackInOrder)
{
    IPtr<GRecentDocumentPaths> held = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths());
    GRecentDocumentPaths& list = *held;
    list.add(pathOf("/songs/old.doc"));
    list.add(pathOf("/songs/new.doc"));
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(list.store(*stored));
    // A second list object takes the stored form, so both its entries and their order can come
    // from nowhere but the attributes.
    IPtr<GRecentDocumentPaths> heldBack = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths());
    GRecentDocumentPaths& back = *heldBack;
    ASSERT_TRUE(back.restore(*stored));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(fullOf(back.at(0)), fullOf(pathOf("/songs/new.doc")));
    EXPECT_EQ(fullOf(back.at(1)), fullOf(pathOf("/songs/old.doc")));
}

// A file name may hold a tab or a line break; in the preferences' XML form the list keeps them
// as references, which every XML reader reads back as they were, and reads them back.
TEST_F(RecentDocuments, AFileNameWithTabsAndLineBreaksComesBackFromThePreferencesFile)
{
    // Holds two letters outside ASCII, a tab, a line feed and a carriage return. A bare carriage
    // return would come back from an XML reader as a line feed, and a bare tab or line feed in an
    // attribute value as a space.
    const std::u16string name = u"/songs/Gr\u00fc\u00dfe\tone\ntwo\r.doc";
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(ConstString(name.c_str()), kFile));
    IPtr<GRecentDocumentPaths> held = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths());
    held->add(path);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(held->store(*stored));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The writer's scope ends before the stream is looked at, so whatever the archive still
        // writes at its end is in the stream by then.
        FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
        ASSERT_TRUE(writer.writeAttributes("Preferences", *stored));
    }
    // The length is passed along because the stream's bytes are not taken to end with a zero.
    const std::string text(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    // The letters appear as their UTF-8 bytes and the three control characters as references. The
    // literal is split after \x9f because the following e is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    EXPECT_NE(text.find("Gr\xc3\xbc\xc3\x9f" "e&#x9;one&#xa;two&#xd;.doc"), std::string::npos) << text;
    // Writing leaves the position behind the last byte; the reader has to start at the first.
    stream->rewind();
    IPtr<FAttributes> read = IPtr<FAttributes>::adopt(new FAttributes());
    {
        FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
        ASSERT_TRUE(reader.readAttributes("Preferences", *read));
    }
    IPtr<GRecentDocumentPaths> back = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths());
    ASSERT_TRUE(back->restore(*read));
    ASSERT_EQ(back->count(), 1);
    String full;
    back->at(0)->getFullPath(full);
    String expected;
    path->getFullPath(expected);
    EXPECT_EQ(full.compare(expected), 0);
    // Both texts above come from path objects, so they would also agree if the path class itself
    // had lost the control characters. Looking for the literal text rules that out.
    EXPECT_NE(full.findNext(0, ConstString(u"e\tone\ntwo\r.doc")), -1);
}

// A hand-edited or damaged defaults file may hold more paths than the list keeps: the newest
// ones come back, up to the maximum, as adding them would have left them.
TEST_F(RecentDocuments, AStoredListLongerThanTheMaximumKeepsItsNewestEntries)
{
    IPtr<GRecentDocumentPaths> wide = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths(10));
    // Adds 9 first and 0 last, so that 0 is the newest and the number in a name equals its place
    // in the list.
    for (int i = 9; i >= 0; --i)
        ASSERT_TRUE(wide->add(pathOf("/songs/" + std::to_string(i) + ".doc")));
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(wide->store(*stored));
    // A maximum below, equal to and above the ten stored paths. With 3 the list holds 0, 1 and 2;
    // with 10 and 12 it holds all ten, as min(12, 10) is 10.
    for (const int32_t maximum : {3, 10, 12}) {
        IPtr<GRecentDocumentPaths> back = IPtr<GRecentDocumentPaths>::adopt(new GRecentDocumentPaths(maximum));
        ASSERT_TRUE(back->restore(*stored));
        const int32_t kept = std::min(maximum, 10);
        ASSERT_EQ(back->count(), kept) << maximum;
        for (int32_t i = 0; i < kept; ++i)
            EXPECT_EQ(fullOf(back->at(i)), fullOf(pathOf("/songs/" + std::to_string(i) + ".doc"))) << maximum;
    }
}

TEST_F(RecentDocuments, LongTextsAreShortenedInTheMiddle)
{
    // With 95 each half gets 95 / 2 = 47 characters and the three dots come on top, so the 200
    // characters become 97.
    const std::string text = std::string(100, 'a') + std::string(100, 'b');
    String shortened = shortenInMiddle(ConstString(text.c_str()), 95);
    EXPECT_EQ(std::string(shortened.text8()), std::string(47, 'a') + "..." + std::string(47, 'b'));
    // A text within the limit comes back unchanged and without dots.
    EXPECT_EQ(std::string(shortenInMiddle(ConstString("short"), 95).text8()), "short");
}

// Neither half cuts a character in two, one beyond 16 bits or a letter with its combining accent:
// a cut inside it leaves it out.
TEST_F(RecentDocuments, TheShorteningLeavesNoHalfCharacter)
{
    // One character that takes two 16-bit units. A half has room for 47 units: after 46 letters it
    // would hold the first unit alone, so the character goes; after 45 letters both units fit and
    // it stays.
    const std::u16string note = u"\U0001F3B5";
    // A letter and its accent are two units as well. After 46 letters the front half would keep a
    // bare e, and before 46 letters the back half would begin with a bare accent, so in both cases
    // the pair is dropped and that half has 46 units.
    const std::u16string accented = u"e\u0301";
    const struct
    {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {std::u16string(46, u'a') + note + std::u16string(100, u'b'),
         std::u16string(46, u'a') + u"..." + std::u16string(47, u'b')},
        {std::u16string(45, u'a') + note + std::u16string(100, u'b'),
         std::u16string(45, u'a') + note + u"..." + std::u16string(47, u'b')},
        {std::u16string(100, u'a') + note + std::u16string(46, u'b'),
         std::u16string(47, u'a') + u"..." + std::u16string(46, u'b')},
        {std::u16string(100, u'a') + note + std::u16string(45, u'b'),
         std::u16string(47, u'a') + u"..." + note + std::u16string(45, u'b')},
        {std::u16string(46, u'a') + accented + std::u16string(100, u'b'),
         std::u16string(46, u'a') + u"..." + std::u16string(47, u'b')},
        {std::u16string(100, u'a') + accented + std::u16string(46, u'b'),
         std::u16string(47, u'a') + u"..." + std::u16string(46, u'b')},
    };
    for (const auto& c : cases) {
        String shortened = shortenInMiddle(ConstString(c.text.c_str()), 95);
        // Compared in 16-bit units, where half of a pair left behind would show up.
        EXPECT_EQ(std::u16string(shortened.text16()), c.expected) << c.text.size();
    }
}

TEST_F(RecentDocuments, SubmenuShowsThirtyNumberedEntriesAndIsDisabledWhenEmpty)
{
    UMenu* menu = application->addRecentDocumentsMenu(ConstString("Recent Projects"));
    ASSERT_NE(menu, nullptr);
    // The shared list is empty after SetUp, so the new submenu starts without entries and
    // disabled.
    EXPECT_EQ(menu->countItems(), 0);
    EXPECT_FALSE(menu->isEnabled());
    // Adds song0 to song39. The submenu shows the newest 30, so entry 1 is song39 and entry 30 is
    // song10.
    for (int i = 0; i < 40; ++i)
        application->addRecentDocument(pathOf("/songs/song" + std::to_string(i) + ".doc"));
    ASSERT_EQ(menu->countItems(), 30);
    EXPECT_TRUE(menu->isEnabled());
    // The space is part of the check: without it the entries 10 to 19 would match as well.
    EXPECT_EQ(itemTitle(menu, 0).substr(0, 2), "1 ");
    EXPECT_NE(itemTitle(menu, 0).find("song39"), std::string::npos);
    EXPECT_EQ(itemTitle(menu, 29).substr(0, 3), "30 ");
    // The tag is the place in the list, counted from 0, and so one less than the number shown. It
    // is what the list receives as "Tag" when the entry is chosen.
    EXPECT_EQ(menu->getItem(29)->getTag(), 29);
    // A chosen entry reports to the shared list, which is why the test of the missing file can
    // send its message straight to that list.
    EXPECT_EQ(menu->getItem(0)->getTarget(), &GRecentDocumentPaths::instance());
}

TEST_F(RecentDocuments, AnEntryShowsThePathAsTheSystemWritesIt)
{
    UMenu* menu = application->addRecentDocumentsMenu(ConstString("Recent Projects"));
    ASSERT_NE(menu, nullptr);
    application->addRecentDocument(pathOf("/home/ada/Songs/Song.doc"));
    ASSERT_EQ(menu->countItems(), 1);
    EXPECT_EQ(itemTitle(menu, 0), "1 /home/ada/Songs/Song.doc");
}

TEST_F(RecentDocuments, MissingFileAsksAndOpensNothing)
{
    // The name lies in the sandbox's folder for temporary files and no file is created there, so
    // the entry points at nothing.
    const std::string path = sandbox_.temp().native("gone.doc");
    application->addRecentDocument(pathOf(path));
    GRecentDocumentPaths& list = GRecentDocumentPaths::instance();
    // Stands in for the menu: the message a chosen entry sends, with tag 0 for the newest entry.
    FMessage choose("MenuSelect");
    choose.setInt("Tag", 0);

    // The key is queued before the message is sent, because notify returns only after the question
    // has been answered.
    pressKey('K', U'k');
    // The answer is 1, handled, although no document opens.
    EXPECT_EQ(list.notify(&choose), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question was asked";
    EXPECT_EQ(list.count(), 1) << "Keep leaves the entry";
    EXPECT_TRUE(application->getDocuments().empty());

    // Return takes the question's default answer, which is to remove the entry.
    pressKey(kVkReturn);
    EXPECT_EQ(list.notify(&choose), 1);
    EXPECT_EQ(list.count(), 0) << "Remove drops it";
    EXPECT_TRUE(application->getDocuments().empty());

    // The temporary stream closes the file at the end of the statement, so the file exists when
    // the next line looks for it.
    std::ofstream(sandbox_.temp().native("here.doc")) << "x";
    // The list is empty by now, so being on disk is enough for a path to be confirmed; it need not
    // be listed.
    EXPECT_TRUE(application->confirmRecentDocument(pathOf(sandbox_.temp().native("here.doc"))));
    // Neither on disk nor in the list: refused, with no key queued for a question.
    EXPECT_FALSE(application->confirmRecentDocument(pathOf(sandbox_.temp().native("unlisted.doc"))));
    EXPECT_FALSE(application->confirmRecentDocument(nullptr));
}

} // namespace
} // namespace vorn
