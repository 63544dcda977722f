// Tests of the file finder: the name pattern, the type filter, a search through a folder tree,
// the kept search folder and the list's column texts.
#include "gui/dialogs/ufilefinder.h"

#include "collect/cmstring.h"
#include "collect/ffiletype.h"
#include "collect/formattedvalue.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Builds a path from text below a folder the test never creates, so the cases rest on name and
// kind alone. The returned pointer adopts the one reference that new made.
IPtr<FNPath> pathNamed(const char16_t* name, uint16_t kind = kFile)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(name), FNPath(ConstString(u"\\music"), kFolder), kind));
}

// The filter after the user typed the text and started a search.
IPtr<UFileNameFilter> typed(const char16_t* text, bool caseSensitive)
{
    IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(text)));
    filter->getCaseValue()->setInt(caseSensitive ? 1 : 0);
    // Text and case value are both in place before editing ends. The callers look at the
    // expression and at matches after this step.
    filter->enableEditing(nullptr, false);
    return filter;
}

// Plain text is wrapped in asterisks, so "wav" becomes "*wav*" and finds "Kick.WAV" once case is
// ignored. Typed asterisks do not behave like that wrapping: "*wav" and "wav*" both miss
// "kick.wav". A question mark stands for at most one character, so "k?k" finds "kk" and "kak" but
// not "kick".
TEST(UFileNameFilter, TheTypedTextMatchesAnywhereInTheName)
{
    struct Case
    {
        const char16_t* typed;
        bool caseSensitive;
        const char16_t* name;
        uint16_t kind;
        bool matches;
    };
    // The shortcut rows fail even where the text occurs in the name and for the empty text, so the
    // kind is decisive there. A folder is matched by its name just as a file is.
    const Case cases[] = {
        {u"wav", false, u"Kick.WAV", kFile, true},
        {u"wav", false, u"wave folder", kFolder, true},
        {u"wav", true, u"Kick.WAV", kFile, false},
        {u"wav", true, u"kick.wav", kFile, true},
        {u"wav", false, u"kick.aif", kFile, false},
        {u"wav", false, u"wav.lnk", kShortcut, false},
        {u"", false, u"anything", kFile, true},
        {u"", false, u"x.lnk", kShortcut, false},
        {u"*wav", false, u"kick.wav", kFile, false},
        {u"wav*", false, u"kick.wav", kFile, false},
        {u"k?k", false, u"kk.wav", kFile, true},
        {u"k?k", false, u"kick.wav", kFile, false},
        {u"k?k", false, u"kak.wav", kFile, true},
    };
    for (const Case& c : cases) {
        IPtr<UFileNameFilter> filter = typed(c.typed, c.caseSensitive);
        IPtr<FNPath> path = pathNamed(c.name, c.kind);
        EXPECT_EQ(filter->matches(path.get()), c.matches)
            << String(ConstString(c.typed)).text8() << " / " << String(ConstString(c.name)).text8();
    }
    IPtr<UFileNameFilter> filter = typed(u"wav", false);
    EXPECT_EQ(std::u16string(filter->getExpression().getPattern().text16()), u"*wav*");
    EXPECT_FALSE(filter->getExpression().isCaseSensitive());
    // Empty text gives a single asterisk, not a wrapped pair, and so passes names of any form.
    EXPECT_EQ(std::u16string(typed(u"", true)->getExpression().getPattern().text16()), u"*");
    // An object that is not a path has to be refused by its class, even though its text would fit
    // the pattern.
    IPtr<CmString> notAPath = IPtr<CmString>::adopt(new CmString("kick.wav"));
    EXPECT_FALSE(filter->matches(notAPath.get()));
    EXPECT_FALSE(filter->matches(nullptr));
}

// The types are set on the paths by hand, so the result does not hang on how a type is found from
// an extension. This filter has no view, and a caller of createView must accept null.
TEST(UFileTypeFilter, PassesPathsOfItsTypes)
{
    FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    FFileType midi(u"MIDI", nullptr, u"mid", nullptr, nullptr);
    // The type is passed by pointer. It is declared before the filter and therefore outlives it.
    IPtr<UFileTypeFilter> filter = IPtr<UFileTypeFilter>::adopt(new UFileTypeFilter(&wave));
    IPtr<FNPath> kick = pathNamed(u"kick.wav");
    kick->setFileType(wave);
    IPtr<FNPath> song = pathNamed(u"song.mid");
    song->setFileType(midi);
    EXPECT_TRUE(filter->matches(kick.get()));
    EXPECT_FALSE(filter->matches(song.get()));
    EXPECT_FALSE(filter->matches(nullptr));
    EXPECT_EQ(filter->createView(), nullptr);
}

// Column 0 is the name, 1 the folder and 2 the size; index 3 is past the end and returns false.
// Inside the loop the expected size comes from formatSize itself, which proves that the column
// uses that formatter. The lines after the loop check the format.
TEST(UFileFinderDef, TheColumnsShowNameFolderAndSize)
{
    TempFolder folder;
    folder.write("b1024.bin", std::string(1024, 'x'));
    folder.write("b1536.bin", std::string(1536, 'x'));
    // Spelling out the pair type in the first element fixes the element type of the list, so the
    // second can be bare braces.
    for (const auto& [name, size] : {std::pair<const char*, double>{"b1024.bin", 1024}, {"b1536.bin", 1536}}) {
        IPtr<FNPath> path = folder.path(name);
        String text;
        ASSERT_TRUE(UFileFinderDef::getColumnText(path.get(), 2, text));
        String expected;
        FormattedValueTexts::formatSize(expected, size);
        EXPECT_EQ(std::string(text.text8()), std::string(expected.text8())) << name;
        ASSERT_TRUE(UFileFinderDef::getColumnText(path.get(), 0, text));
        EXPECT_EQ(std::string(text.text8()), name);
        ASSERT_TRUE(UFileFinderDef::getColumnText(path.get(), 1, text));
        // The folder text keeps its closing slash: a file in /tmp/x shows "/tmp/x/".
        EXPECT_EQ(std::string(text.text8()), folder.native() + "/") << "the folder as the system writes it";
        EXPECT_FALSE(UFileFinderDef::getColumnText(path.get(), 3, text));
    }
    // The larger unit starts above 1024, since 1024 itself still prints its digits. 1536 / 1024 is
    // 1.5, printed with two decimals as "1.50".
    String size;
    FormattedValueTexts::formatSize(size, 1024);
    EXPECT_NE(std::string(size.text8()).find("1024"), std::string::npos) << "1024 bytes stay bytes";
    FormattedValueTexts::formatSize(size, 1536);
    EXPECT_NE(std::string(size.text8()).find("1.50"), std::string::npos);
}

TEST(UFileFinderDef, ANameWithABackslashShowsAsItIsOnDisk)
{
    TempFolder folder;
    folder.write("take\\2.wav", "t");
    String file;
    // A path's own text uses the backslash as separator, as in "\music" above, while on disk it
    // can be part of a name. The disk name therefore goes through nativeToText first, and the
    // columns must turn it back into take\2.wav.
    FNFileSystem::nativeToText(folder.native("take\\2.wav").c_str(), file);
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(file, kFile));
    String text;
    ASSERT_TRUE(UFileFinderDef::getColumnText(path.get(), 0, text));
    EXPECT_EQ(std::string(text.text8()), "take\\2.wav");
    ASSERT_TRUE(UFileFinderDef::getColumnText(path.get(), 1, text));
    EXPECT_EQ(std::string(text.text8()), folder.native() + "/");
}

// The search folder is kept in the process-wide default pool, so one test could hand its folder to
// the next. The key is removed before and after each test, and a missing section means there is
// nothing to remove.
class FileFinderTest : public ControllerTest
{
protected:
    FileFinderTest()
    {
        if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
            paths->removeKey("Finder Base Path");
    }
    ~FileFinderTest() override
    {
        if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
            paths->removeKey("Finder Base Path");
    }

    // A finder for the name text from the folder, shown in a view with a location line.
    struct Search
    {
        IPtr<UFileFinder> finder;
        // Borrowed: the filter was handed to the finder on construction and nothing here releases
        // it, so use it only while the finder lives.
        UFileNameFilter* filter;
        // Declared after the finder, so it is destroyed before the finder it was built on.
        IPtr<UFinderView> view;
    };
    static Search searchIn(const TempFolder& folder, const char16_t* text)
    {
        auto* filter = new UFileNameFilter(ConstString(text));
        IPtr<UFileFinder> finder = IPtr<UFileFinder>::adopt(new UFileFinder(filter));
        // Limits the search to the temporary folder. Without a base folder the search covers all
        // volumes.
        filter->setBaseFolder(folder.folder().get());
        IPtr<UFinderView> view =
            IPtr<UFinderView>::adopt(new UFinderView(URect(0, 0, 500, 300), finder.get(), UFinderView::kLocationLine));
        return {finder, filter, view};
    }
};

// The search goes down into "drums", whose own name does not match, and finds kick.wav there.
// "wavs" is a result although it is a folder, and wav.lnk is left out as a shortcut, which leaves
// three results.
TEST_F(FileFinderTest, ASearchFromTheBaseFolderFindsCopiesOfTheMatchingEntries)
{
    TempFolder folder;
    folder.makeFolder("drums");
    folder.write("drums/kick.wav", "k");
    folder.write("drums/snare.aif", "s");
    folder.makeFolder("wavs");
    folder.write("pad.WAV", "p");
    folder.write("wav.lnk", "l");
    const auto [finder, filter, view] = searchIn(folder, u"wav");
    // The results are read right after this call, so the whole search has to be finished when it
    // returns.
    view->pressStart();
    // A set makes the comparison independent of the order in which the folder is read.
    std::set<std::string> names;
    for (int32_t i = 0; i < finder->countResults(); ++i) {
        CmObject* result = finder->getResult(i);
        ASSERT_TRUE(result->isTypeOf("FNPath", true));
        names.insert(static_cast<FNPath*>(result)->getName().text8());
    }
    EXPECT_EQ(names, (std::set<std::string>{"kick.wav", "wavs", "pad.WAV"}));
    EXPECT_NE(finder->getResult(0), finder->getResult(1)) << "each result is a copy of its own";
    // After the search the location line begins with the number of results, hence "3" at position
    // 0.
    EXPECT_EQ(std::string(view->getLocationLabel()->getName().text8()).find("3"), 0u);

    finder->clearResults();
    EXPECT_EQ(finder->countResults(), 0);
}

TEST_F(FileFinderTest, TheLocationLineShowsTheFolderSearchedAsTheSystemWritesIt)
{
    TempFolder folder;
    folder.makeFolder("drums");
    folder.write("drums/kick.wav", "k");
    const auto [finder, filter, view] = searchIn(folder, u"kick");
    // The search is stepped by hand here: beginSearch, then nextCandidate until it returns null or
    // a folder, then endSearch. That allows a look at the location line in the middle of a search,
    // before a result count takes its place.
    finder->beginSearch(filter);
    CmObject* entry = finder->nextCandidate();
    while (entry && !static_cast<FPath*>(entry)->isFolder())
        entry = finder->nextCandidate();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(view->getLocationLabel()->getName().text8()), folder.native("drums"));
    finder->endSearch();
}

// Each block makes a new filter and drops it at its end, so a folder can pass from one block to
// the next through the settings alone.
TEST_F(FileFinderTest, TheSearchFolderIsKeptAndAGoneOneMeansAll)
{
    TempFolder folder;
    folder.makeFolder("samples");
    {
        IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(u"")));
        IPtr<UView> view = IPtr<UView>::adopt(filter->createView());
        ASSERT_NE(filter->getFolderLabel(), nullptr);
        EXPECT_EQ(filter->getBaseFolder(), nullptr);
        IPtr<FNPath> samples = folder.folder("samples");
        filter->setBaseFolder(samples.get());
    }
    {
        IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(u"")));
        IPtr<UView> view = IPtr<UView>::adopt(filter->createView());
        ASSERT_NE(filter->getBaseFolder(), nullptr) << "read back from the settings";
        EXPECT_EQ(std::string(filter->getBaseFolder()->getName().text8()), "samples");
        // The label shows the full system path, while getName above gives just the last part,
        // "samples".
        EXPECT_EQ(std::string(filter->getFolderLabel()->getName().text8()), folder.native("samples"));
        filter->setBaseFolder(nullptr);
        EXPECT_EQ(std::string(filter->getFolderLabel()->getName().text8()), "All");
    }
    {
        IPtr<FNPath> gone = folder.folder("gone");
        // Writes the setting directly, under the key the fixture clears, for a folder that was
        // never created.
        gone->storeAsDefaultPath("Finder Base Path");
        IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(u"")));
        IPtr<UView> view = IPtr<UView>::adopt(filter->createView());
        EXPECT_EQ(filter->getBaseFolder(), nullptr) << "a folder that is gone is ignored";
        EXPECT_EQ(std::string(filter->getFolderLabel()->getName().text8()), "All");
    }
}

TEST_F(FileFinderTest, TheRootChosenAsSearchFolderIsKeptAndAllStaysAll)
{
    IPtr<FNPath> root = IPtr<FNPath>::adopt(new FNPath(ConstString(u"/"), kFolder));
    // The root comes first, so the second pass starts with it still stored. Choosing null must
    // then clear it, and "all volumes" must not be read back as the root. The cast gives both list
    // elements one type.
    for (FNPath* chosen : {root.get(), static_cast<FNPath*>(nullptr)}) {
        {
            IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(u"")));
            IPtr<UView> view = IPtr<UView>::adopt(filter->createView());
            filter->setBaseFolder(chosen);
        }
        IPtr<UFileNameFilter> filter = IPtr<UFileNameFilter>::adopt(new UFileNameFilter(ConstString(u"")));
        IPtr<UView> view = IPtr<UView>::adopt(filter->createView());
        if (!chosen) {
            EXPECT_EQ(filter->getBaseFolder(), nullptr) << "all volumes again";
            continue;
        }
        ASSERT_NE(filter->getBaseFolder(), nullptr) << "the root is read back from the settings";
        EXPECT_TRUE(filter->getBaseFolder()->isEqual(root.get()));
        EXPECT_EQ(std::string(filter->getFolderLabel()->getName().text8()), "/");
    }
}

TEST_F(FileFinderTest, TheFinderHasNameColumnsAndANameFilterFromItsText)
{
    IPtr<UFileFinder> finder = IPtr<UFileFinder>::adopt(new UFileFinder(ConstString(u"kick")));
    ASSERT_EQ(finder->getFilters().count(), 1);
    UObjectFilter* filter = finder->getFilter(0);
    ASSERT_TRUE(filter->isTypeOf("UFileNameFilter", true));
    String typed;
    static_cast<UFileNameFilter*>(filter)->getNameValue()->toString(typed);
    EXPECT_EQ(std::string(typed.text8()), "kick");
    IPtr<UColumnList> columns = IPtr<UColumnList>::adopt(finder->createColumns());
    ASSERT_NE(columns, nullptr);
    // The same three columns that getColumnText answers for indexes 0 to 2.
    EXPECT_EQ(columns->getColumnCount(), 3);
}

} // namespace
} // namespace vorn
