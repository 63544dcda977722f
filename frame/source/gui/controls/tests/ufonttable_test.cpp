// Tests of the font table: look-ups by face, the numbered used fonts, the offered font list, and
// font descriptions equal by face with their binary form.
#include "gui/controls/ufonttable.h"

#include "base/updatehandler.h"
#include "collect/fmemorystream.h"
#include "gui/values/ustringvalue.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Counts the change messages of the object it watches.
class ChangeCounter : public CmObject
{
public:
    // Other messages are ignored, so the count holds changes only.
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

// Watches the table's change messages while it lives.
struct Watch
{
    // The counter is made by its member initialiser before this body runs, so it exists when it is
    // registered.
    explicit Watch(UFontTable* table) : table(table)
    {
        // Called for its effect alone, before the first dependent is added.
        UpdateHandler::instance();
        FObject::addDependent(static_cast<FObject*>(table), counter.get());
    }
    // The body runs before the members are destroyed, so the counter is taken off the table while
    // it still exists.
    ~Watch() { FObject::removeDependent(static_cast<FObject*>(table), counter.get()); }
    int changes() const { return counter->changes; }

    // Not owned: the table must outlive the watch. The tests declare the table first, so it is
    // destroyed last.
    UFontTable* table;
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
};

// Builds a table from given names instead of the machine's fonts, so that order and numbers are
// known. The faces all get the family code 0x22.
IPtr<UFontTable> tableOf(const std::vector<std::string>& faces)
{
    std::vector<OsFontFace> entries;
    for (const std::string& face : faces)
        entries.push_back({face, 0x22});
    return IPtr<UFontTable>::adopt(new UFontTable(entries));
}

// A null font becomes "(none)", so that a failed look-up can be compared like a face and is
// readable in a failure message.
std::string faceOf(const UFont* font)
{
    return font ? std::string(font->face.text8()) : std::string("(none)");
}

std::vector<std::string> stringsOf(UStringListValue& list)
{
    std::vector<std::string> out;
    // The temporary String lives to the end of the statement, by which time its text has been
    // copied into the vector.
    for (int32_t i = 0; i < list.count(); ++i)
        out.push_back(String(list.getString(i)).text8());
    return out;
}

// Turns down exactly one face, to show that the filter applies to both parts of the font list.
class NoSerif : public UFontTableFilter
{
public:
    bool accept(const UFontDesc& font) override { return font.face.compare(ConstString("Serif")) != 0; }
};

} // namespace

TEST(UFontTable, InstalledFacesAreSortedAndArialIsTheDefault)
{
    IPtr<UFontTable> table = tableOf({"Verdana", "Arial Black", "Arial", "Courier New"});
    ASSERT_EQ(table->countFonts(), 4);
    std::vector<std::string> faces;
    for (int32_t i = 0; i < table->countFonts(); ++i)
        faces.push_back(faceOf(table->getFont(i)));
    EXPECT_EQ(faces, (std::vector<std::string>{"Arial", "Arial Black", "Courier New", "Verdana"}));
    EXPECT_EQ(faceOf(table->getDefaultFont()), "Arial");
    EXPECT_EQ(table->getFont(0)->size, 12);
    EXPECT_EQ(table->getFont(0)->familyCode, 0x22);
    EXPECT_EQ(table->getFont(-1), nullptr);
    EXPECT_EQ(table->getFont(4), nullptr);
    // The default is looked up with exact case, and no other face steps in: a table with only
    // "arial" and "Verdana" has none.
    EXPECT_EQ(tableOf({"arial", "Verdana"})->getDefaultFont(), nullptr);
}

// A whole match wins, so "arial black" finds Arial Black. "Arial Black Italic" has no whole match
// and contains two installed faces; the result is Arial, which sorts first, and not the longer
// Arial Black. An empty name finds nothing.
TEST(UFontTable, FindFontMatchesTheWholeFaceIgnoringCaseThenAFaceWithinTheName)
{
    IPtr<UFontTable> table = tableOf({"Arial Black", "Arial", "Verdana"});
    const struct
    {
        const char* name;
        const char* found;
    } cases[] = {
        {"arial black", "Arial Black"},
        {"Arial Narrow", "Arial"},
        {"Arial Black Italic", "Arial"},
        {"VERDANA", "Verdana"},
        {"Tahoma", "(none)"},
        {"", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(faceOf(table->findFont(ConstString(c.name))), c.found) << c.name;
}

// Unlike findFont, a difference in case is enough to miss. Empty and null names give -1 too.
TEST(UFontTable, IndexOfFontComparesExactly)
{
    IPtr<UFontTable> table = tableOf({"Arial", "Verdana"});
    EXPECT_EQ(table->indexOfFont(u"Verdana"), 1);
    EXPECT_EQ(table->indexOfFont(u"verdana"), -1);
    EXPECT_EQ(table->indexOfFont(u""), -1);
    EXPECT_EQ(table->indexOfFont(nullptr), -1);
}

// Used fonts are numbered in the order of first use, not by their place in the table: Verdana is
// installed face 1 but used font 0. Its second use returns 0 again without a new entry or message,
// so two changes are counted for three calls.
TEST(UFontTable, InstalledFaceIsUsedOnceAndAnnouncedOnce)
{
    IPtr<UFontTable> table = tableOf({"Arial", "Verdana"});
    Watch watch(table.get());
    EXPECT_EQ(table->useFont(u"Verdana"), 0);
    EXPECT_EQ(table->useFont(u"Arial"), 1);
    EXPECT_EQ(table->useFont(u"Verdana"), 0);
    EXPECT_EQ(table->countUsedFonts(), 2);
    EXPECT_EQ(watch.changes(), 2);
    // The used list refers to the installed font object itself, not to a copy.
    EXPECT_EQ(table->getUsedFont(1), table->getFont(0));
}

// The second "Missing Face" adds entry 2 but still returns 1, the first entry with that face, so
// three calls leave three entries. Only Arial, the installed face, sends a change message.
TEST(UFontTable, FaceNotInstalledGetsAnEntryEachTimeAndKeepsItsFirstNumber)
{
    IPtr<UFontTable> table = tableOf({"Arial"});
    Watch watch(table.get());
    EXPECT_EQ(table->useFont(u"Arial"), 0);
    EXPECT_EQ(table->useFont(u"Missing Face"), 1);
    EXPECT_EQ(table->useFont(u"Missing Face"), 1);
    EXPECT_EQ(table->countUsedFonts(), 3);
    EXPECT_EQ(watch.changes(), 1);
    // A face differing only in case is another face here, though findFont finds the installed one.
    EXPECT_EQ(table->useFont(u"arial"), 3);
    EXPECT_EQ(faceOf(table->findFont(ConstString("arial"))), "Arial");
    // Without a name the answer is 0, which is also Arial's number here. The count of 4 below
    // shows that no entry was added.
    EXPECT_EQ(table->useFont(u""), 0);
    EXPECT_EQ(table->useFont(nullptr), 0);
    EXPECT_EQ(table->countUsedFonts(), 4);
    EXPECT_EQ(table->getUsedFont(4), nullptr);
    EXPECT_EQ(table->getUsedFont(-1), nullptr);
}

// The uses give the entries Verdana, Gone, Gone, Arial and the numbers 0, 1, 1, 3. Entering the
// list again must repeat the doubled entry: if the second Gone were dropped, Arial would move to 2
// and a stored 3 would no longer mean it.
TEST(UFontTable, StoredListReenteredInOrderKeepsEveryNumber)
{
    IPtr<UFontTable> table = tableOf({"Arial", "Verdana"});
    const char16_t* faces[] = {u"Verdana", u"Gone", u"Gone", u"Arial"};
    std::vector<int32_t> numbers;
    for (const char16_t* face : faces)
        numbers.push_back(table->useFont(face));
    // Copies are taken because the table's used list is emptied before they are entered again.
    std::vector<IPtr<UFont>> stored;
    for (int32_t i = 0; i < table->countUsedFonts(); ++i)
        stored.push_back(IPtr<UFont>::adopt(new UFont(*table->getUsedFont(i))));
    ASSERT_TRUE(table->clearUsedFonts());
    EXPECT_EQ(table->countUsedFonts(), 0);
    for (size_t i = 0; i < stored.size(); ++i)
        table->useFontLike(*stored[i]);
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(faceOf(table->getUsedFont(int32_t(i))), faceOf(stored[i].get())) << i;
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 1, 3}));
    UFont empty;
    EXPECT_EQ(table->useFontLike(empty), 0);
}

// Verdana appears in both parts. Gone is left out because it is not installed, and Serif, though
// used and installed, is turned down by the filter in both parts.
TEST(UFontTable, FontListOffersUsedInstalledFacesThenASeparatorThenAll)
{
    IPtr<UFontTable> table = tableOf({"Arial", "Serif", "Verdana"});
    table->useFont(u"Verdana");
    table->useFont(u"Gone");
    table->useFont(u"Serif");
    NoSerif filter;
    IPtr<UStringListValue> list = IPtr<UStringListValue>::adopt(new UStringListValue());
    table->fillFontList(*list, &filter);
    EXPECT_EQ(stringsOf(*list), (std::vector<std::string>{"Verdana", "~-~", "Arial", "Verdana"}));
    // With no used fonts there is no separator either, and a null filter lets the faces through.
    IPtr<UFontTable> unused = tableOf({"Arial"});
    IPtr<UStringListValue> plain = IPtr<UStringListValue>::adopt(new UStringListValue());
    unused->fillFontList(*plain, nullptr);
    EXPECT_EQ(stringsOf(*plain), (std::vector<std::string>{"Arial"}));
}

TEST(UFontTable, TheTrueTypeFilesOfTheFoldersFontsFolderAreFound)
{
    TempFolder temp;
    // A program folder whose name holds a blank and a letter beyond ASCII.
    temp.makeFolder("Vorn M\u00fcller");
    temp.makeFolder("Vorn M\u00fcller/Fonts");
    // The ending is matched without regard to case, so Two.TTF counts; .otf and .txt files do not.
    for (const char* name : {"One.ttf", "Two.TTF", "Three.otf", "notes.txt"})
        temp.write("Vorn M\u00fcller/Fonts/" + std::string(name), "font");
    IPtr<FNPath> folder = temp.folder("Vorn M\u00fcller");
    std::vector<std::string> files = UFontTable::privateFontFiles(*folder);
    // Sorted so that the test does not depend on the order in which the folder is read.
    std::sort(files.begin(), files.end());
    const std::string fonts = temp.native("Vorn M\u00fcller/Fonts/");
    EXPECT_EQ(files, (std::vector<std::string>{fonts + "One.ttf", fonts + "Two.TTF"}));
    // The outer folder holds a program folder that has fonts, yet gives none: only a Fonts folder
    // directly inside the given one is searched.
    EXPECT_TRUE(UFontTable::privateFontFiles(*temp.folder()).empty()) << "a folder without fonts has none";
}

// Sorting puts Arial at 0 in both tables. The copy's default must be its own font 0; a pointer
// taken over from the original would lead into the other table.
TEST(UFontTable, CopyHoldsItsOwnFontsAndTheSameDefault)
{
    IPtr<UFontTable> table = tableOf({"Verdana", "Arial"});
    table->useFont(u"Verdana");
    IPtr<UFontTable> copy = IPtr<UFontTable>::adopt(static_cast<UFontTable*>(table->clone()));
    ASSERT_EQ(copy->countFonts(), 2);
    EXPECT_NE(copy->getFont(0), table->getFont(0));
    EXPECT_EQ(faceOf(copy->getDefaultFont()), "Arial");
    EXPECT_EQ(copy->getDefaultFont(), copy->getFont(0));
    EXPECT_EQ(copy->countUsedFonts(), 1);
}

// A size of 30 and bold make no difference to equality, but "arial" with a small letter is another
// face. An object that is not a font is unequal, and compare puts it after the font with -1.
TEST(UFontDesc, EqualByFaceAloneAndOrderedByFace)
{
    IPtr<UFontDesc> a = IPtr<UFontDesc>::adopt(new UFontDesc(0, u"Arial"));
    IPtr<UFont> big = IPtr<UFont>::adopt(new UFont(0, u"Arial", 30, UFont::kBold, 0, 1.0f));
    IPtr<UFont> other = IPtr<UFont>::adopt(new UFont(0, u"arial", 12, 0, 0, 1.0f));
    IPtr<UFontDesc> later = IPtr<UFontDesc>::adopt(new UFontDesc(0, u"Verdana"));
    EXPECT_TRUE(a->isEqual(big.get()));
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_EQ(a->compare(big.get()), 0);
    EXPECT_EQ(a->compare(later.get()), -1);
    EXPECT_EQ(later->compare(a.get()), 1);
    IPtr<UStringValue> text = IPtr<UStringValue>::adopt(new UStringValue("Arial"));
    EXPECT_FALSE(a->isEqual(text.get()));
    EXPECT_EQ(a->compare(text.get()), -1);
    // isTypeOf accepts a base class as well, while isA asks for the exact class.
    EXPECT_TRUE(a->isTypeOf("UFont"));
    EXPECT_FALSE(a->isA("UFont"));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(big->clone());
    EXPECT_EQ(a->size, 12);
    EXPECT_EQ(a->color.getRGB(), 0u);
}

TEST(UFontDesc, BinaryFormIsTheWordAndTheFaceAndMapsTheOldNotationFace)
{
    const struct
    {
        const char16_t* written;
        const char* read;
    } cases[] = {{u"Verdana", "Verdana"}, {u"Tarvolund Notation", "Tarvolund Notat Legacy"}};
    for (const auto& c : cases) {
        // 0x0231 does not fit in one byte, so the round trip shows that the whole word is kept.
        IPtr<UFontDesc> font = IPtr<UFontDesc>::adopt(new UFontDesc(0x0231, c.written));
        // Differs from the default of 12, so the check after reading can tell that the size was
        // not stored.
        font->size = 40;
        IPtr<FMemoryStream> bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        {
            // The block ends the archive before the stream is rewound for reading.
            CmObjectArchive archive(*bytes, true);
            ASSERT_TRUE(font->writeBinary(archive));
        }
        bytes->seek(0, 0);
        IPtr<UFontDesc> back = IPtr<UFontDesc>::adopt(new UFontDesc());
        {
            CmObjectArchive archive(*bytes, false);
            ASSERT_TRUE(back->readBinary(archive));
        }
        EXPECT_EQ(faceOf(back.get()), c.read);
        EXPECT_EQ(back->familyCode, 0x0231);
        EXPECT_EQ(back->size, 12) << "the size is not stored";
        // Cut short: the font stays as it was.
        bytes->setSize(6);
        bytes->seek(0, 0);
        // Six bytes are too few for either face, so reading must fail. The family code staying at
        // 7 shows that nothing is taken over before the whole record has been read.
        IPtr<UFontDesc> kept = IPtr<UFontDesc>::adopt(new UFontDesc(7, u"Kept"));
        {
            CmObjectArchive archive(*bytes, false);
            EXPECT_FALSE(kept->readBinary(archive));
        }
        EXPECT_EQ(faceOf(kept.get()), "Kept");
        EXPECT_EQ(kept->familyCode, 7);
    }
}

// Uses the real display, so it depends on the fonts installed on the machine. instance must return
// the same table each time.
TEST(UFontTable, DisplayTableListsTheFacesOfTheMachine)
{
    UFontTable* table = UFontTable::instance();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(UFontTable::instance(), table);
    ASSERT_GT(table->countFonts(), 0) << "the build installs fonts-liberation2";
    EXPECT_GE(table->indexOfFont(u"Liberation Sans"), 0);
    // Compares neighbours only, which is enough to prove the order; equal faces next to each other
    // are allowed.
    for (int32_t i = 1; i < table->countFonts(); ++i)
        EXPECT_LE(table->getFont(i - 1)->compare(table->getFont(i)), 0);
}

} // namespace vorn
