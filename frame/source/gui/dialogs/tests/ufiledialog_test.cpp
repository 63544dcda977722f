// Tests of the file and folder dialogs as a user drives them: the type menu, the listing, typing a
// name, clicking and double-clicking entries, several files, the replace question, folder mode,
// the stored position and the start folder the selector remembers per extension.
#include "gui/dialogs/ufiledialog.h"

#include "collect/cmstring.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "gui/dialogs/commondialogs.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/uvalue.h"
#include "storage/fnfilesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <climits>
#include <unistd.h>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// The conversion runs on a local copy, and the result is a std::string of its own, so it stays
// valid after the copy is gone.
std::string text8(const ConstString& text)
{
    String copy(text);
    return copy.text8();
}

// Paths are compared as text throughout these tests, so two separate path objects that name the
// same place count as equal.
std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

// Records the "FileSelector" messages an accessory view is sent.
class AccessoryRecorder : public UView
{
public:
    // The frame given here is just a starting size. The dialog lays the view out anew when it
    // takes it in, which the save test checks by its left and right edges.
    AccessoryRecorder() : UView(URect(0, 0, 200, 40), ConstString("accessory")) {}

    // Messages with another id go on to UView. A "FileSelector" message adds one element to both
    // vectors, so the same index in types and paths describes one message. A missing or foreign
    // "Type" is recorded as "?" and a missing path as an empty string, which keeps the two in
    // step.
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("FileSelector"))
            return UView::notify(message);
        CmObject* type = message->getObject("Type");
        types.push_back(type && type->isTypeOf("CmString") ? text8(*static_cast<CmString*>(type)) : "?");
        // "SelectedPath" comes first and "FolderPath" is looked up only when it is absent, so a
        // message that carries both is recorded with the selected path.
        CmObject* path = message->getObject("SelectedPath");
        if (!path)
            path = message->getObject("FolderPath");
        paths.push_back(path && path->isTypeOf("FPath") ? full(*static_cast<FPath*>(path)) : "");
        return 1;
    }

    std::vector<std::string> types;
    std::vector<std::string> paths;
};

// Records what the dialog reports while it is open.
class ListenerRecorder : public IFileSelectorListener
{
public:
    // All four callbacks write into one list, with a prefix for the kind, so a test can check the
    // order between kinds as well as the values.
    void newSelectedPath(FNPath* path) override { events.push_back("path " + full(*path)); }
    void newSelectedFolder(FNPath* path) override { events.push_back("folder " + full(*path)); }
    void newFileType(const FFileType& type) override { events.push_back("type " + text8(type.getExtension())); }
    void selectorClosed(bool ok) override { events.push_back(ok ? "closed ok" : "closed cancel"); }

    std::vector<std::string> events;
};

// One static object serves all selectors of these tests and lives until the program ends, so no
// selector can outlast its type. Its extension "tst" is also the key under which the tests look up
// the remembered folder in "Default Paths".
const FFileType& testType()
{
    static const FFileType type(u"Test File", nullptr, u"tst", nullptr, nullptr);
    return type;
}

// The middle of a list row as the dialog shows it from its first row.
Point rowPoint(int32_t row)
{
    // The result is in the dialog's coordinates and holds while the list is unscrolled. Row 0 is
    // ".." in the folders used here, so the first real entry is row 1. A half row height is added
    // to land in the middle of the row, not on its edge.
    return Point(UFileDialog::kMargin + 60, UFileDialog::kListTop + 2 + row * UFileDialog::kRowHeight + UFileDialog::kRowHeight / 2);
}

// The frame is relative to the parent view, so the point fits a click sent to the dialog when the
// view is a direct child of it, as the buttons are.
Point centre(UView* view)
{
    const URect& frame = view->getFrameRect();
    return Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

// Gives null when no modal window is open or when another one, such as an alert, is in front.
// Steps that need the dialog therefore check for null before they use it.
UFileDialog* frontDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UFileDialog") ? static_cast<UFileDialog*>(window) : nullptr;
}

// The position of a name in the result is the entry's index in the dialog, and so also its row for
// rowPoint while the list is unscrolled.
std::vector<std::string> entryNames(const UFileDialog& dialog)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < dialog.countEntries(); ++i)
        names.push_back(text8(dialog.getEntry(i).name));
    return names;
}

class FileDialog : public DialogTest
{
protected:
    // The selector gets testType as its single type, so its type menu has two entries: index 0 for
    // "tst" and index 1 for "Any Type". A null start leaves the choice of the folder to the
    // selector. adopt takes over the reference that new returns.
    IPtr<UFileSelector> makeSelector(int32_t mode, FNPath* start)
    {
        return IPtr<UFileSelector>::adopt(new UFileSelector(mode, ConstString(u"Pick"), testType(), start));
    }
};

} // namespace

// The menu is built from the selector alone, without a dialog. Three distinct extensions from two
// types are enough for the extra entry that joins them.
TEST(FileFilters, TypesWithTwoExtensionsAddAnAllTypesEntry)
{
    const FFileType aiff(u"AIFF File", nullptr, u"aif", u"aiff", nullptr);
    const FFileType wave(u"Wave File", nullptr, u"wav", nullptr, nullptr);
    CmArray types;
    // The array takes non-const objects, hence the cast. The types are declared before the array
    // and the selector, so they are destroyed after both.
    types.add(const_cast<FFileType*>(&aiff));
    types.add(const_cast<FFileType*>(&wave));
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), types, 0, nullptr));
    std::vector<FileFilterEntry> entries;
    buildFileFilters(*selector, entries);
    // The types come first in the order they were added, then the joined entry, then "Any Type".
    // The joined pattern lists the extensions in that same order, and a type with two extensions
    // contributes both.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"AIFF File (.aif,.aiff)", "*.aif;*.aiff"},
        {"Wave File (.wav)", "*.wav"},
        {"All Types: (*.aif;*.aiff;*.wav)", "*.aif;*.aiff;*.wav"},
        {"Any Type (*.*)", "*.*"},
    };
    // The loop below indexes entries by the expected size, so a wrong count has to end the test
    // here.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text8(entries[i].label), expected[i].first);
        EXPECT_EQ(text8(entries[i].pattern), expected[i].second);
    }
}

// "wav" occurs three times, twice in the first type and once in the second, but counts as one
// extension. The menu is then the two types plus "Any Type", three entries in all.
TEST(FileFilters, OneDistinctExtensionHasNoAllTypesEntryAndMinusOneTakesAnyType)
{
    const FFileType first(u"Wave", nullptr, u"wav", u"wav", nullptr);
    const FFileType second(u"Broadcast Wave", nullptr, u"wav", nullptr, nullptr);
    CmArray types;
    types.add(const_cast<FFileType*>(&first));
    types.add(const_cast<FFileType*>(&second));
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), types, -1, nullptr));
    std::vector<FileFilterEntry> entries;
    buildFileFilters(*selector, entries);
    ASSERT_EQ(entries.size(), 3u);
    // An extension given twice in one type appears once in its label.
    EXPECT_EQ(text8(entries[0].label), "Wave (.wav)");
    EXPECT_EQ(text8(entries[2].label), "Any Type (*.*)");
    // The arguments are the wanted type, the number of types and the number of entries. A wanted
    // type in range is taken as it is. Both -1 and the out-of-range 7 give 2, the first entry
    // after the two types: "Any Type" in a menu of three, the joined "All Types" in a menu of
    // four.
    EXPECT_EQ(initialFileFilter(-1, 2, 3), 2);
    EXPECT_EQ(initialFileFilter(1, 2, 3), 1);
    EXPECT_EQ(initialFileFilter(7, 2, 3), 2);
    EXPECT_EQ(initialFileFilter(-1, 2, 4), 2);
}

TEST(FileFilters, PatternsMatchByExtensionIgnoringCase)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
    // The edge cases are a longer extension that merely starts like the pattern ("take.wave"), a
    // name that is the extension without a dot ("wav"), a name without a dot under "*.*", which
    // matches, and an empty pattern, which matches nothing.
    const Case cases[] = {
        {u"take.wav", u"*.wav", true},     {u"TAKE.WAV", u"*.wav", true},       {u"take.wave", u"*.wav", false},
        {u"take.aiff", u"*.aif;*.aiff", true}, {u"take.aif", u"*.aif;*.aiff", true}, {u"wav", u"*.wav", false},
        {u"README", u"*.*", true},         {u"take.mp3", u"*.wav;*.aif", false}, {u"x.wav", u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesFileFilter(ConstString(c.name), ConstString(c.pattern)), c.matches) << text8(ConstString(c.name));
}

TEST_F(FileDialog, ListsFoldersThenFilesOfTheChosenType)
{
    // The names mix cases, a foreign extension and leading dots, so one listing shows the sorting,
    // the type filter and the hiding of dot names together.
    temp_.write("b.tst", "b");
    temp_.write("A.TST", "a");
    temp_.write("c.txt", "c");
    temp_.write(".hidden.tst", "h");
    temp_.makeFolder("sub");
    temp_.makeFolder(".git");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    ListenerRecorder listener;
    selector->setListener(&listener);
    // The dialog is built directly and never run. Its constructor alone already fills the listing
    // and the type menu, so no scripted steps are needed.
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(*selector));

    EXPECT_EQ(full(dialog->getFolder()), full(*start));
    // ".." leads, folders follow whatever the type filter says, then the files. "A.TST" matches
    // "*.tst" despite its capitals, and both names with a leading dot are left out.
    EXPECT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "sub", "A.TST", "b.tst"}));
    ASSERT_EQ(dialog->countFilters(), 2);
    dialog->setFilterIndex(1);
    // "Any Type" adds "c.txt" but still not the names with a leading dot: they are hidden by their
    // name, not by the filter.
    EXPECT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "sub", "A.TST", "b.tst", "c.txt"}));
    // "Any Type" has no FFileType behind it, so choosing it reports nothing. Building the dialog
    // reported nothing either.
    EXPECT_TRUE(listener.events.empty());
    dialog->setFilterIndex(0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"type tst"}));
    EXPECT_EQ(entryNames(*dialog).size(), 4u);
}

TEST_F(FileDialog, NamesThatDifferOnlyInCaseListInOneOrderWhateverTheFolderGives)
{
    // Pairs of names equal but for case, made in a shuffled order: the folder's listing order
    // must not decide which of a pair comes first.
    std::vector<std::string> names;
    // Twelve letters with four names each make 24 files and 24 folders. The file system has to
    // keep "a.tst" and "A.tst" apart, or the pairs would collapse into one entry.
    for (char letter = 'a'; letter <= 'l'; ++letter) {
        names.push_back(std::string(1, letter) + ".tst");
        names.push_back(std::string(1, char(letter - 'a' + 'A')) + ".tst");
        names.push_back(std::string("Take ") + letter);
        names.push_back(std::string("take ") + letter);
    }
    // The fixed seed gives the same order on each run of the same build, so a failure can be
    // repeated.
    std::mt19937 random(43);
    std::shuffle(names.begin(), names.end(), random);
    for (const std::string& name : names) {
        if (name.find(".tst") != std::string::npos)
            temp_.write(name, "x");
        else
            temp_.makeFolder(name);
    }
    // Folders stand before files, and within a pair the capital form comes first, "Take a" before
    // "take a" and "A.tst" before "a.tst". This tie-break is what makes the order complete.
    std::vector<std::string> expected{".."};
    for (char letter = 'a'; letter <= 'l'; ++letter) {
        expected.push_back(std::string("Take ") + letter);
        expected.push_back(std::string("take ") + letter);
    }
    for (char letter = 'a'; letter <= 'l'; ++letter) {
        expected.push_back(std::string(1, char(letter - 'a' + 'A')) + ".tst");
        expected.push_back(std::string(1, letter) + ".tst");
    }
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(*selector));
    EXPECT_EQ(entryNames(*dialog), expected);
    // Going to "Any Type" and back has to end in the same order, so the result doesn't depend on
    // what the list held before.
    dialog->setFilterIndex(1);
    dialog->setFilterIndex(0);
    EXPECT_EQ(entryNames(*dialog), expected);
}

// Compared character by character, "Take 10" would stand before "Take 2". Here a run of digits
// counts as one number, so 2 comes before 10, and 3 before 12 among the folders.
TEST_F(FileDialog, NumbersInNamesListByTheirValue)
{
    for (const char* name : {"Take 10.tst", "Take 2.tst", "take 1.tst", "Take 02.tst", "Take 9b.tst"})
        temp_.write(name, "x");
    for (const char* name : {"Mix 12", "mix 3"})
        temp_.makeFolder(name);
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(*selector));
    // "Take 2" and "Take 02" have the same value, and the one without the leading zero goes first.
    // "Take 9b" stands before "Take 10" because 9 is less than 10, whatever follows the digits.
    // Case is ignored at the same time, so "take 1" leads the files.
    EXPECT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "mix 3", "Mix 12", "take 1.tst", "Take 2.tst",
                                                             "Take 02.tst", "Take 9b.tst", "Take 10.tst"}));
}

// Every letter's case is ignored, not only that of the letters A to Z: "éclair" and "Éclairage"
// stand together, in the order of their letters, as "Ärger" does beside "ärger" and "Жуки" beside "жук".
TEST_F(FileDialog, NamesListIgnoringTheCaseOfEveryLetter)
{
    // The names are spelled as UTF-8 bytes, as they go to disk. Some literals are split because a
    // hex escape takes in all hex digits that follow: without the gap, the "c" of "clairage" would
    // become part of the escape before it.
    const char* const made[] = {
        "\xC3\x89" "clairage.tst", "Zebra.tst", "\xC3\xA9" "clair.tst", "\xC3\x84rgernis.tst", "\xC3\xA4rger.tst",
        "\xD0\x96\xD1\x83\xD0\xBA\xD0\xB8.tst", "\xD0\xB6\xD1\x83\xD0\xBA.tst",
    };
    for (const char* name : made)
        temp_.write(name, "x");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(*selector));
    // These names are compared in UTF-16, so the expected values can be written as code points.
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < dialog->countEntries(); ++i) {
        String name(dialog->getEntry(i).name);
        names.push_back(name.text16());
    }
    // Accented letters keep their own place after "z" and aren't sorted in with the plain ones, so
    // "Zebra" comes first and the Cyrillic names last. The shorter word leads its pair because "."
    // sorts before a letter: "éclair.tst" before "Éclairage.tst".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"..", u"Zebra.tst", u"\u00E4rger.tst", u"\u00C4rgernis.tst",
                                                  u"\u00E9clair.tst", u"\u00C9clairage.tst", u"\u0436\u0443\u043A.tst",
                                                  u"\u0416\u0443\u043A\u0438.tst"}));
}

TEST_F(FileDialog, TypingANameAndReturnSavesItWithTheTypeExtension)
{
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kSaveFile, start);
    IPtr<AccessoryRecorder> accessory = IPtr<AccessoryRecorder>::adopt(new AccessoryRecorder);
    selector->setAccessoryView(accessory);
    // Steps are queued before run() and take their turn while it is inside the dialog, which is
    // why frontDialog() finds one here. The locals they capture by reference stay alive because
    // run() returns within the same scope.
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // The accessory view sits below the dialog's own controls, from x 105 to the OK button.
        EXPECT_EQ(accessory->getParent(), dialog);
        EXPECT_EQ(accessory->getFrameRect().left, UFileDialog::kFieldLeft);
        EXPECT_EQ(accessory->getFrameRect().right, dialog->getOkButton()->getFrameRect().right);
        EXPECT_EQ(text8(dialog->getOkButton()->getTitle()), "Save");
        display().typeText("take");
    });
    then([&] { display().typeKey(key::kReturn); });

    EXPECT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    ASSERT_NE(selector->getResult(0), nullptr);
    // The typed "take" got the extension of the chosen type, as the user gave none.
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("take.tst")));
    // The accessory view is detached once the dialog is done, so its own reference here still
    // holds a usable view.
    EXPECT_EQ(accessory->getParent(), nullptr);
    ASSERT_FALSE(accessory->types.empty());
    // The view hears of the start folder first and of OK last. The path sent with "OkClicked" is
    // the finished one, with the extension already added.
    EXPECT_EQ(accessory->types.front(), "NewSelectedFolder");
    EXPECT_EQ(accessory->types.back(), "OkClicked");
    EXPECT_EQ(accessory->paths.back(), full(*temp_.path("take.tst")));
}

TEST_F(FileDialog, ATypedNameKeepsItsBackslashAsPartOfTheName)
{
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kSaveFile, start);
    then([&] {
        display().typeText("take\\1");
        display().typeKey(key::kReturn);
    });
    EXPECT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    ASSERT_NE(selector->getResult(0), nullptr);
    // getNativeText writes into a buffer of the caller, and its return value says whether the
    // conversion worked, so the buffer is read only after that check.
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*selector->getResult(0), native));
    // The comparison uses the bytes of the file system. Had the backslash been taken for a
    // separator, the result would name a file "1.tst" in a folder "take".
    EXPECT_EQ(std::string(native), temp_.native("take\\1.tst")) << "one file in the folder shown";
}

// A "\\" of a name on disk shows as itself in the name field, whether the field takes the name
// from a click in the list or from the start path, and the shown name chooses that file.
TEST_F(FileDialog, ANameWithABackslashFillsTheFieldAsItIsOnDisk)
{
    temp_.write("take\\2.tst", "t");
    // Both ways into the name field share the second step below, so they have to show the same
    // text and choose the same file.
    for (const bool clicked : {true, false}) {
        SCOPED_TRACE(clicked ? "clicked in the list" : "given as the start path");
        String file;
        // The name on disk has to be converted to path text before an FNPath is made from it,
        // because the backslash belongs to the name.
        FNFileSystem::nativeToText(temp_.native("take\\2.tst").c_str(), file);
        IPtr<FNPath> start = clicked ? temp_.folder() : IPtr<FNPath>::adopt(new FNPath(file, kFile));
        IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
        then([&] {
            UFileDialog* dialog = frontDialog();
            ASSERT_NE(dialog, nullptr);
            // The two entries are ".." and the file, for either start, so the file is in row 1.
            ASSERT_EQ(dialog->countEntries(), 2);
            if (clicked)
                display().clickAt(dialog, rowPoint(1));
        });
        then([&] {
            String name;
            frontDialog()->getNameText(name);
            EXPECT_EQ(text8(name), "take\\2.tst");
            display().typeKey(key::kReturn);
        });
        ASSERT_EQ(selector->run(), 1);
        EXPECT_FALSE(display().exhausted);
        char native[FNFileSystem::kNativeTextSize];
        ASSERT_TRUE(FNFileSystem::getNativeText(*selector->getResult(0), native));
        EXPECT_EQ(std::string(native), temp_.native("take\\2.tst"));
    }
}

TEST_F(FileDialog, ATitleWithItsFolderIsCutAt324Characters)
{
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    const std::string longTitle(300, 'T');
    selector->setTitle(ConstString(longTitle.c_str()));
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // Escape is sent before the checks. A failing ASSERT leaves the lambda at once, and
        // without the key the dialog would stay open and run() would not come back.
        display().typeKey(key::kEscape);
        // The 300 letters and " - [" make 304 characters and the closing bracket one more, so the
        // folder needs at least 20 for the title to pass 324. The next check makes sure of that,
        // as otherwise no cut would be tested.
        const std::string whole = longTitle + " - [" + temp_.native("") + "]";
        ASSERT_GT(whole.size(), 324u) << "the folder makes a longer title";
        EXPECT_EQ(text8(dialog->getTitle()), whole.substr(0, 324));
    });

    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
}

// A cut of the title inside a character (between the two halves of one beyond 16 bits, or between
// a letter and its combining accent) leaves it out whole.
TEST_F(FileDialog, TheTitleCutLeavesNoHalfCharacter)
{
    // Each sample takes two UTF-16 units: a surrogate pair, and a letter followed by its combining
    // accent.
    const std::u16string characters[] = {u"\U0001F3B5", u"e\u0301"};
    for (const std::u16string& note : characters) {
        // After 322 letters the two units fill places 323 and 324 and just fit. After 323 letters
        // the limit of 324 falls between them, so the title has to end at 323.
        for (const size_t before : {size_t(322), size_t(323)}) {
            IPtr<FNPath> start = temp_.folder();
            IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
            const std::u16string title = std::u16string(before, u'T') + note + u"T";
            selector->setTitle(ConstString(title.c_str()));
            then([&] {
                UFileDialog* dialog = frontDialog();
                ASSERT_NE(dialog, nullptr);
                display().typeKey(key::kEscape);
                // The title is copied and brought to wide form, so that the comparison counts
                // UTF-16 units as the cut does.
                String shown(dialog->getTitle());
                shown.toWideString();
                EXPECT_EQ(std::u16string(shown.text16()), before == 322 ? std::u16string(322, u'T') + note
                                                                        : std::u16string(323, u'T'));
            });
            EXPECT_EQ(selector->run(), 0);
            EXPECT_FALSE(display().exhausted);
        }
    }
}

TEST_F(FileDialog, EscapeCancelsWithoutResults)
{
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    IPtr<AccessoryRecorder> accessory = IPtr<AccessoryRecorder>::adopt(new AccessoryRecorder);
    selector->setAccessoryView(accessory);
    then([&] { display().typeKey(key::kEscape); });

    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
    // A cancelled run leaves no result object, so callers have to check the return value of run()
    // or this pointer before using a path.
    EXPECT_EQ(selector->getResult(0), nullptr);
    ASSERT_FALSE(accessory->types.empty());
    // The text starts with a "k" here, unlike "OkClicked". An accessory view that compares the
    // type has to use exactly this spelling.
    EXPECT_EQ(accessory->types.back(), "kCancelClicked");
    for (const std::string& type : accessory->types)
        EXPECT_NE(type, "OkClicked");
}

TEST_F(FileDialog, ATypedNameThatLeadsNowhereIsReportedAndTheDialogStaysOpen)
{
    IPtr<FNPath> start = temp_.folder();
    // For the save cases the alert names the folder that is missing, not the file to be saved:
    // "absent/take" is reported as "absent". With two levels missing it names the whole folder
    // "gone/deeper", not the first part that isn't there.
    const struct
    {
        const char* what;
        int32_t mode;
        const char* typed;
        std::string missing; // the path the alert names
    } cases[] = {
        {"open, no such file", UFileSelector::kOpenFile, "missing.tst", temp_.native("missing.tst")},
        {"save, no such folder", UFileSelector::kSaveFile, "absent/take", temp_.native("absent")},
        {"save, a path whose folder is not there", UFileSelector::kSaveFile, "", temp_.native("gone/deeper")},
    };
    for (const auto& c : cases) {
        IPtr<UFileSelector> selector = makeSelector(c.mode, start);
        std::string message;
        then([&] {
            // An empty typed text stands for a full path, built from the missing folder and a file
            // name. The other cases type a name relative to the shown folder.
            display().typeText(*c.typed ? std::string(c.typed) : c.missing + "/take");
            display().typeKey(key::kReturn);
        });
        then([&] {
            // An alert in front of the dialog says what is missing; Return closes it.
            UWindow* alert = dialogtest::ScriptedDisplay::frontModal();
            ASSERT_NE(alert, nullptr) << c.what;
            auto* controller = static_cast<CmObject*>(alert->getController());
            ASSERT_TRUE(controller && controller->isTypeOf("UAlertController", true)) << c.what;
            String text;
            static_cast<UAlertController*>(controller)->getValue("message")->toString(text);
            // The text is copied into a local outside the steps, because the alert is gone by the
            // time it is compared after run().
            message = text.text8();
            display().typeKey(key::kReturn);
        });
        then([&] {
            // The dialog stays open for another name.
            ASSERT_NE(frontDialog(), nullptr) << c.what;
            EXPECT_FALSE(frontDialog()->isFinished()) << c.what;
            // The dialog is cancelled so that run() returns 0 and the next case starts with a new
            // selector.
            display().typeKey(key::kEscape);
        });
        EXPECT_EQ(selector->run(), 0) << c.what;
        EXPECT_FALSE(display().exhausted) << c.what;
        EXPECT_EQ(message, c.missing + "\nThe file/folder could not be found at this location.") << c.what;
    }
    // Naming a folder that isn't there must not create it, even when saving.
    EXPECT_FALSE(FNFileSystem::instance().exists(temp_.folder("absent")));
}

TEST_F(FileDialog, ClickingAFileFillsTheNameAndReportsIt)
{
    temp_.write("a.tst", "a");
    temp_.write("b.tst", "b");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    ListenerRecorder listener;
    selector->setListener(&listener);
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "a.tst", "b.tst"}));
        // Row 2 is "b.tst", behind ".." and "a.tst".
        display().clickAt(dialog, rowPoint(2));
    });
    then([&] {
        UFileDialog* dialog = frontDialog();
        String name;
        dialog->getNameText(name);
        EXPECT_EQ(text8(name), "b.tst");
        EXPECT_EQ(dialog->getSelection(), (std::vector<int32_t>{2}));
        display().clickAt(dialog, centre(dialog->getOkButton()));
    });

    EXPECT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("b.tst")));
    // The folder is reported on opening and the path on the click. OK adds just the closing event
    // and doesn't report the path a second time.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"folder " + full(*start), "path " + full(*temp_.path("b.tst")),
                                                         "closed ok"}));
}

TEST_F(FileDialog, DoubleClicksEnterAFolderAndChooseAFile)
{
    temp_.makeFolder("sub");
    temp_.write("sub/x.tst", "x");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // Two clicks at one point within the same step make the double click. A single click would
        // merely select the folder.
        display().clickAt(dialog, rowPoint(1));
        display().clickAt(dialog, rowPoint(1));
    });
    then([&] {
        UFileDialog* dialog = frontDialog();
        EXPECT_EQ(full(dialog->getFolder()), full(*temp_.folder("sub")));
        // The expected folder goes through String in the same way as the shown title, so both
        // sides are compared in the same encoding.
        String native;
        native.assignUtf8(temp_.native("sub").c_str());
        EXPECT_EQ(text8(dialog->getTitle()), "Pick - [" + text8(native) + "]");
        // The list now shows "sub", so row 1 is the file and no longer the folder.
        ASSERT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "x.tst"}));
        display().clickAt(dialog, rowPoint(1));
        display().clickAt(dialog, rowPoint(1));
    });

    EXPECT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("sub/x.tst")));
}

// A name here may begin with a blank and hold "?", "*" or double quotes: a listed file of such a
// name is chosen by a double click as any other.
TEST_F(FileDialog, AListedFileWhoseNameHoldsBlanksWildcardsOrQuotesIsChosenByADoubleClick)
{
    const char* names[] = {" lead.tst", "What?.tst", "a*b.tst", "Mix \"final\".tst"};
    for (size_t k = 0; k < std::size(names); ++k) {
        SCOPED_TRACE(names[k]);
        // A folder for each name keeps the listing at ".." and that one file, so the name is in
        // row 1 wherever it would sort among the others.
        const std::string folder = "case" + std::to_string(k);
        temp_.makeFolder(folder);
        temp_.write(folder + "/" + names[k], "x");
        IPtr<FNPath> start = temp_.folder(folder);
        IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
        then([&] {
            UFileDialog* dialog = frontDialog();
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", names[k]}));
            display().clickAt(dialog, rowPoint(1));
            display().clickAt(dialog, rowPoint(1));
        });
        const int32_t count = selector->run();
        EXPECT_EQ(count, 1);
        EXPECT_FALSE(display().exhausted);
        // The flag belongs to the display, which all four names share. Clearing it keeps a failure
        // with one name from being counted against the next.
        display().exhausted = false;
        // The result is dereferenced only after a successful run, so a failing name is reported
        // and the loop goes on.
        if (count == 1) {
            EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path(folder + "/" + names[k])));
        }
    }
}

TEST_F(FileDialog, SeveralFilesComeInListOrder)
{
    for (const char* name : {"a.tst", "b.tst", "c.tst"})
        temp_.write(name, name);
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFiles, start);
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // The last file is clicked first on purpose: the results below still come as "a.tst",
        // "c.tst", which shows that the order of the list counts and not that of the clicks.
        display().clickAt(dialog, rowPoint(3));
        // Control has to be down during the second click, so it is pressed and released around it.
        // Without it, the click would replace the selection instead of adding to it.
        display().injectKey(key::kControl, true);
        display().clickAt(dialog, rowPoint(1));
        display().injectKey(key::kControl, false);
    });
    then([&] {
        String name;
        frontDialog()->getNameText(name);
        // Several names share the one field, each in double quotes and parted by a blank.
        EXPECT_EQ(text8(name), "\"a.tst\" \"c.tst\"");
        display().typeKey(key::kReturn);
    });

    ASSERT_EQ(selector->run(), 2);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("a.tst")));
    EXPECT_EQ(full(*selector->getResult(1)), full(*temp_.path("c.tst")));
}

TEST_F(FileDialog, TheWheelScrollsTheListAndTheSidewaysWheelLeavesItAlone)
{
    // Counting from 100 gives all names three digits. With ".." the list has 31 rows, more than it
    // can show at once, so there is room to scroll.
    for (int i = 0; i < 30; ++i)
        temp_.write("f" + std::to_string(100 + i) + ".tst", "f");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    std::vector<int32_t> firstRows;
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // The wheel is sent with a screen position, unlike clickAt, which takes a point in the
        // window.
        const Point over = dialog->clientToScreen(rowPoint(4));
        display().injectMouseMove(over);
        const struct
        {
            int32_t delta;
            OsMouseEventType wheel;
        } turns[] = {{-120, OsMouseEventType::wheel},
                     {-120, OsMouseEventType::wheel},
                     {120, OsMouseEventType::wheel},
                     {-120, OsMouseEventType::horizontalWheel},
                     {120, OsMouseEventType::horizontalWheel}};
        for (const auto& turn : turns) {
            display().injectWheel(over, turn.delta, turn.wheel);
            firstRows.push_back(dialog->getFirstRow());
        }
        display().typeKey(key::kEscape);
    });
    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
    // A turn of -120 moves the list down three rows: 0 to 3, then 3 to 6. The turn of +120 brings
    // it back to 3, and the two sideways turns leave it there.
    EXPECT_EQ(firstRows, (std::vector<int32_t>{3, 6, 3, 3, 3}));
}

TEST_F(FileDialog, ArrowKeysMoveTheSelectionAndShiftExtendsIt)
{
    for (const char* name : {"a.tst", "b.tst", "c.tst"})
        temp_.write(name, name);
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFiles, start);
    then([&] {
        // Nothing is selected at first, so the first Down lands on ".." in row 0 and the second on
        // row 1. With Shift held, row 1 stays the fixed end and two more steps extend the
        // selection to rows 1, 2 and 3.
        display().typeKey(key::kDown);
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, true);
        display().typeKey(key::kDown);
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, false);
    });
    then([&] {
        EXPECT_EQ(frontDialog()->getSelection(), (std::vector<int32_t>{1, 2, 3}));
        display().typeKey(key::kReturn);
    });
    EXPECT_EQ(selector->run(), 3);
    EXPECT_FALSE(display().exhausted);
}

TEST_F(FileDialog, TheReplaceQuestionAnswersByKeyAndCloseBox)
{
    // Each question gets one step of its own, queued just before the call, because
    // askReplaceQuestion returns only when it has been answered. "N" declines, Return accepts, and
    // the close box counts as a refusal.
    then([&] { display().typeKey('N', U'n'); });
    EXPECT_FALSE(askReplaceQuestion(ConstString(u"take.tst")));
    then([&] { display().typeKey(key::kReturn); });
    EXPECT_TRUE(askReplaceQuestion(ConstString(u"take.tst")));
    then([&] {
        UWindow* question = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(question, nullptr);
        display().injectCloseRequest(*question->getNativeWindow());
    });
    EXPECT_FALSE(askReplaceQuestion(ConstString(u"take.tst")));
    EXPECT_FALSE(display().exhausted);
}

TEST_F(FileDialog, SavingOverAnExistingFileIsConfirmedFirst)
{
    temp_.write("take.tst", "old");
    IPtr<FNPath> start = temp_.folder();
    struct Case
    {
        const char* what;
        bool skip;
        char32_t answer; // 0: no question expected
        int32_t results;
    };
    // A declined question gives 0 results, the same as a cancel. With the question switched off,
    // an existing file is returned at once.
    const Case cases[] = {
        {"declined", false, U'n', 0},
        {"confirmed", false, U'y', 1},
        {"not asked", true, 0, 1},
    };
    for (const Case& c : cases) {
        // The setting is shared by the whole program, so it is put back to false after the loop.
        // Otherwise later tests would not be asked either.
        setSkipReplaceConfirmation(c.skip);
        IPtr<UFileSelector> selector = makeSelector(UFileSelector::kSaveFile, start);
        IPtr<AccessoryRecorder> accessory = IPtr<AccessoryRecorder>::adopt(new AccessoryRecorder);
        selector->setAccessoryView(accessory);
        then([&] {
            display().typeText("take");
            display().typeKey(key::kReturn);
        });
        // Without an expected question no step is queued for one, so the script is the same length
        // as the dialogs it has to answer.
        if (c.answer) {
            then([&] {
                UWindow* question = dialogtest::ScriptedDisplay::frontModal();
                ASSERT_NE(question, nullptr) << c.what;
                EXPECT_FALSE(question->isTypeOf("UFileDialog")) << c.what;
                // The key code is the capital letter and the character the small one: for U'n' the
                // sum gives 'N'.
                display().typeKey(uint8_t(c.answer - U'a' + 'A'), c.answer);
            });
        }
        EXPECT_EQ(selector->run(), c.results) << c.what;
        EXPECT_FALSE(display().exhausted) << c.what;
        // The dialog itself closed with OK in every case.
        ASSERT_FALSE(accessory->types.empty()) << c.what;
        // The accessory view hears "OkClicked" even when the question is declined, so this message
        // alone doesn't mean that run() returns a path.
        EXPECT_EQ(accessory->types.back(), "OkClicked") << c.what;
    }
    setSkipReplaceConfirmation(false);
    // The dialog just picks a path. Writing is left to the caller, so the old content is still
    // there after a confirmed replace.
    EXPECT_EQ(temp_.read("take.tst"), "old");
}

TEST_F(FileDialog, FolderModeMakesNewFoldersAndChoosesTheSelectedOne)
{
    temp_.makeFolder("kept");
    temp_.write("file.tst", "f");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, ConstString(u"Folder"), start));
    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // Folder mode has no name field, so code that reaches for it has to expect null. Files
        // aren't listed in this mode either.
        EXPECT_EQ(dialog->getNameField(), nullptr);
        EXPECT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "kept"}));
        ASSERT_NE(dialog->getNewFolderButton(), nullptr);
        display().clickAt(dialog, centre(dialog->getNewFolderButton()));
    });
    then([&] {
        UFileDialog* dialog = frontDialog();
        // The folder is made on disk as soon as the button is clicked, not when the dialog is
        // closed with OK.
        EXPECT_TRUE(temp_.exists("New Folder"));
        // The index is looked up by name, so the check doesn't depend on where the new folder
        // sorts. The new folder is also the selected one, which makes Return choose it and not the
        // folder shown.
        const int32_t index = dialog->findEntry(ConstString(u"New Folder"));
        EXPECT_EQ(dialog->getSelection(), (std::vector<int32_t>{index}));
        display().typeKey(key::kReturn);
    });

    ASSERT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.folder("New Folder")));
    EXPECT_TRUE(selector->getResult(0)->isFolder());
}

TEST_F(FileDialog, FolderModeWithoutSelectionChoosesTheShownFolder)
{
    temp_.makeFolder("inner");
    IPtr<FNPath> start = temp_.folder("inner");
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, ConstString(u""), start));
    // The flag is added to those already set, so the mode's other flags stay. The dialog then has
    // no button for new folders and getNewFolderButton() returns null.
    selector->setFlags(selector->getFlags() | UFileSelector::kNoNewFolder);
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        EXPECT_EQ(frontDialog()->getNewFolderButton(), nullptr);
        // With nothing selected, OK takes the folder the list shows, here "inner", rather than
        // doing nothing.
        display().clickAt(frontDialog(), centre(frontDialog()->getOkButton()));
    });
    ASSERT_EQ(selector->run(), 1);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.folder("inner")));
}

TEST_F(FileDialog, StoredPositionIsUsedOnlyInsideTheDesktop)
{
    IPtr<FNPath> start = temp_.folder();
    struct Case
    {
        int32_t x, y;
        bool used;
        int32_t fittedX; // where a used position ends: 50 pixels stay on the monitor
    };
    // The numbers fit a desktop 1920 pixels wide: 1910 is still used but moved to 1870, which
    // leaves 50 pixels visible. At 1916, or at 1076 downwards, or with a negative x, the stored
    // position is dropped as a whole and not fitted.
    const Case cases[] = {{300, 200, true, 300},
                          {1910, 200, true, 1870},
                          {1916, 200, false, 0},
                          {300, 1076, false, 0},
                          {-10, 50, false, 0}};
    for (const Case& c : cases) {
        FDefaultPool::instance().getSection("UFileSelector", 0, true)->setObject("Location", new UPoint(c.x, c.y));
        IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
        IPtr<UFileDialog> dialog = IPtr<UFileDialog>::adopt(new UFileDialog(*selector));
        // This is a copy of the place the constructor chose, taken before opening. It is what a
        // dropped position has to leave unchanged, whereas the frame below is a reference to the
        // live value.
        const URect placed = dialog->getFrameRect();
        ASSERT_TRUE(dialog->openDialog());
        const URect& frame = dialog->getFrameRect();
        if (c.used) {
            EXPECT_EQ(frame.left, c.fittedX);
            EXPECT_EQ(frame.top, c.y);
        } else {
            EXPECT_EQ(frame.left, placed.left) << c.x;
            EXPECT_EQ(frame.top, placed.top) << c.x;
        }
        // The dialog is moved and then cancelled: the position is stored on closing in either
        // case, not just after OK. The next round overwrites it with its own.
        dialog->setPosition(UPoint(420, 310));
        dialog->cancelDialog();
        EXPECT_FALSE(dialog->isOpen());
        auto* stored = static_cast<UPoint*>(
            FDefaultPool::instance().getSection("UFileSelector", 0, false)->getObject("Location", "UPoint"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->x, 420);
        EXPECT_EQ(stored->y, 310);
    }
}

TEST_F(FileDialog, TheSelectorRemembersTheFolderOfAnOpenedFilePerExtension)
{
    temp_.makeFolder("F");
    temp_.makeFolder("G");
    temp_.write("F/a.tst", "a");
    // A null start is what makes the selector use its memory. With a given start path nothing is
    // remembered, as the test of a start path naming a file shows.
    IPtr<UFileSelector> opener = makeSelector(UFileSelector::kOpenFile, nullptr);
    then([&] {
        // A full path may be typed in place of a name. Its folder "F", which the dialog never
        // showed before, is the one remembered.
        display().typeText(temp_.native("F/a.tst"));
        display().typeKey(key::kReturn);
    });
    ASSERT_EQ(opener->run(), 1);
    FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false);
    ASSERT_NE(paths, nullptr);
    ASSERT_NE(paths->getString("tst"), nullptr);
    EXPECT_EQ(text8(ConstString(paths->getString("tst"))), full(*temp_.folder("F")));

    // The next selector of the type opens there; saving elsewhere stores nothing.
    IPtr<UFileSelector> saver = makeSelector(UFileSelector::kSaveFile, nullptr);
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        EXPECT_EQ(full(frontDialog()->getFolder()), full(*temp_.folder("F")));
        // A typed folder doesn't close the dialog: Return goes into it, and the next step finds
        // "G" shown and types the file name there.
        display().typeText(temp_.native("G"));
        display().typeKey(key::kReturn);
    });
    then([&] {
        EXPECT_EQ(full(frontDialog()->getFolder()), full(*temp_.folder("G")));
        display().typeText("new");
        display().typeKey(key::kReturn);
    });
    ASSERT_EQ(saver->run(), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*saver->getResult(0)), full(*temp_.path("G/new.tst")));
    // The file was saved in "G", yet the entry for "tst" still names "F", because only opening a
    // file updates it.
    EXPECT_EQ(text8(ConstString(paths->getString("tst"))), full(*temp_.folder("F")));
}

TEST_F(FileDialog, F4AndTheTypeChoiceStepThroughTheTypes)
{
    temp_.write("a.tst", "a");
    temp_.write("b.txt", "b");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    ListenerRecorder listener;
    selector->setListener(&listener);
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        EXPECT_EQ(frontDialog()->getFilterIndex(), 0);
        // There are two filters, so F4 goes from 0 to 1, and the click on the type field in the
        // next step wraps round from 1 to 0.
        display().typeKey(key::kF4);
    });
    then([&] {
        UFileDialog* dialog = frontDialog();
        EXPECT_EQ(dialog->getFilterIndex(), 1);
        EXPECT_EQ(entryNames(*dialog), (std::vector<std::string>{"..", "a.tst", "b.txt"}));
        // The type choice has no accessor used here, so the click goes to a point inside it: 50
        // pixels from the field's left edge, halfway down the second line.
        display().clickAt(dialog, Point(UFileDialog::kFieldLeft + 50, UFileDialog::kSecondLineTop + UFileDialog::kLineHeight / 2));
    });
    then([&] {
        EXPECT_EQ(frontDialog()->getFilterIndex(), 0);
        EXPECT_EQ(entryNames(*frontDialog()), (std::vector<std::string>{"..", "a.tst"}));
        display().typeKey(key::kEscape);
    });
    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
    // Two changes of type leave one event: the step to "Any Type" reports nothing, and the step
    // back reports "tst".
    EXPECT_EQ(listener.events, (std::vector<std::string>{"folder " + full(*start), "type tst", "closed cancel"}));
}

TEST_F(FileDialog, OpeningUnderAnyTypeTellsTheSelectorThatNoneOfItsTypesWasChosen)
{
    temp_.write("b.txt", "b");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    // The type is changed in a step of its own before the name is typed, so that the next step can
    // check which filter is active.
    then([&] { display().typeKey(key::kF4); });
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        ASSERT_EQ(text8(frontDialog()->getFilter(frontDialog()->getFilterIndex()).label), "Any Type (*.*)");
        display().typeText("b.txt");
    });
    then([&] { display().typeKey(key::kReturn); });
    EXPECT_EQ(selector->run(), 1);
    EXPECT_FALSE(display().exhausted);
    // The filter index is 1, but the selector has just one type, with index 0. An entry beyond the
    // types is handed back as -1, so callers have to check for it before they use the value as an
    // index.
    EXPECT_EQ(selector->getSelectedType(), -1);
    ASSERT_NE(selector->getResult(0), nullptr);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("b.txt")));
}

TEST_F(FileDialog, SaveButtonReadsOpenWhileAFolderIsSelected)
{
    temp_.makeFolder("sub");
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kSaveFile, start);
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        display().clickAt(frontDialog(), rowPoint(1));
    });
    then([&] {
        EXPECT_EQ(text8(frontDialog()->getOkButton()->getTitle()), "Open");
        // Typing takes the button back from the selected folder: it reads "Save" again, and the
        // name goes into the folder shown. The result is "x.tst" beside "sub", not inside it.
        display().typeText("x");
    });
    then([&] {
        EXPECT_EQ(text8(frontDialog()->getOkButton()->getTitle()), "Save");
        display().typeKey(key::kReturn);
    });
    ASSERT_EQ(selector->run(), 1);
    EXPECT_EQ(full(*selector->getResult(0)), full(*temp_.path("x.tst")));
}

TEST_F(FileDialog, OtherWindowsAreDisabledWhileItRunsAndTheOwnerIsActivatedAfterwards)
{
    IPtr<UWindow> owner = IPtr<UWindow>::adopt(new UWindow(URect(10, 10, 210, 110), ConstString("owner")));
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(300, 10, 500, 110), ConstString("other")));
    ASSERT_TRUE(owner->open());
    ASSERT_TRUE(other->open());
    // The other window is made active first, so that finding the owner active at the end is the
    // doing of run() and not left over from before.
    other->activate();
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    selector->setOwnerWindow(owner);
    then([&] {
        // Both windows are disabled, not just the owner, and both have to be enabled again once
        // run() has returned.
        EXPECT_FALSE(owner->getNativeWindow()->isEnabled());
        EXPECT_FALSE(other->getNativeWindow()->isEnabled());
        EXPECT_TRUE(UDesktop::instance()->isInModalState());
        display().typeKey(key::kEscape);
    });
    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
    EXPECT_TRUE(owner->getNativeWindow()->isEnabled());
    EXPECT_TRUE(other->getNativeWindow()->isEnabled());
    EXPECT_FALSE(UDesktop::instance()->isInModalState());
    EXPECT_EQ(OsDisplay::instance().activeWindow(), owner->getNativeWindow());
    owner->close();
    other->close();
}

TEST_F(FileDialog, WithoutOwnerTheMainWindowIsActivatedAndTheSuspendFlagComesBack)
{
    IPtr<UWindow> main = IPtr<UWindow>::adopt(new UWindow(URect(10, 10, 210, 110), ConstString("main")));
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(300, 10, 500, 110), ConstString("other")));
    ASSERT_TRUE(main->open());
    ASSERT_TRUE(other->open());
    other->activate();
    // The selector gets no owner in this test, so the main window is the one to be activated
    // afterwards, although another window was active before.
    UDesktop::instance()->setMainWindow(main);
    UController::instance()->setSuspended(true);
    IPtr<FNPath> start = temp_.folder();
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    // It starts as true, so the check after run() also fails if the step never ran.
    bool suspendedMeanwhile = true;
    then([&] {
        suspendedMeanwhile = UController::instance()->isIdleSuspended();
        display().typeKey(key::kEscape);
    });
    EXPECT_EQ(selector->run(), 0);
    EXPECT_FALSE(display().exhausted);
    EXPECT_FALSE(suspendedMeanwhile) << "the program's windows go on refreshing";
    // setSuspended returns the state it replaces. This one call therefore shows that run()
    // restored the suspension and also switches it off for the tests that follow.
    EXPECT_TRUE(UController::instance()->setSuspended(false)) << "the previous state is back";
    EXPECT_EQ(OsDisplay::instance().activeWindow(), main->getNativeWindow());
    // The desktop lets go of the main window before it is closed and its last reference here ends,
    // so no later test finds a window that is gone.
    UDesktop::instance()->setMainWindow(nullptr);
    main->close();
    other->close();
}

TEST_F(FileDialog, AGivenStartPathNamingAFileOpensItsFolderWithItsName)
{
    temp_.write("song.tst", "s");
    IPtr<FNPath> start = temp_.path("song.tst");
    IPtr<UFileSelector> selector = makeSelector(UFileSelector::kOpenFile, start);
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        // The start path is split: its folder is shown and its last part goes into the name field,
        // so Return alone chooses the file.
        EXPECT_EQ(full(frontDialog()->getFolder()), full(*temp_.folder()));
        String name;
        frontDialog()->getNameText(name);
        EXPECT_EQ(text8(name), "song.tst");
        display().typeKey(key::kReturn);
    });
    ASSERT_EQ(selector->run(), 1);
    EXPECT_EQ(full(*selector->getResult(0)), full(*start));
    FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false);
    // A start path given by the caller leaves the memory untouched. Either the section was never
    // made or it has no entry for the extension.
    EXPECT_TRUE(!paths || !paths->getString("tst"));
}

// Without a start path the dialog opens at the current folder, whatever bytes its name holds.
TEST_F(FileDialog, WithoutAStartPathItOpensAtTheCurrentFolderWhateverItsName)
{
    // The name holds a backslash, a blank and the byte 0xFF, which can't occur in UTF-8, so it
    // survives only if the conversion to path text and back loses nothing.
    const std::string name = "work\\dir \xff";
    temp_.makeFolder(name);
    char previous[PATH_MAX];
    // The current folder belongs to the whole process, so it is saved here and set back after
    // run(), before the result is compared.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(temp_.native(name).c_str()), 0);
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, ConstString(u"Folder"), nullptr));
    std::string shown;
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        char native[FNFileSystem::kNativeTextSize];
        // If the conversion fails, shown stays empty and the comparison after run() reports it.
        // Nothing here leaves the step early, so Escape is always sent.
        if (FNFileSystem::getNativeText(frontDialog()->getFolder(), native))
            shown = native;
        display().typeKey(key::kEscape);
    });
    EXPECT_EQ(selector->run(), 0);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(shown, temp_.native(name));
}

} // namespace vorn
