// Tests of the file selection functions of the standard folders, driven through the file dialog
// as a user answers it: per-type default folders, start paths, several files and folders.
#include "gui/dialogs/fileselection.h"
#include "storage/standardfolders.h"

#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ufiledialog.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/furl.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// The return value is a std::string made from text8() before the local String is gone, so callers
// can keep and compare it.
std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

// Null when no modal window is in front or it is of another type, so steps check the result before
// they use it. The type check is what makes the cast valid.
UFileDialog* frontDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UFileDialog") ? static_cast<UFileDialog*>(window) : nullptr;
}

class FileSelection : public DialogTest
{
protected:
    // types_ is given the address of the fixture's own midi_. Members are destroyed in reverse
    // order, so midi_, declared first, outlives the list.
    FileSelection() { types_.add(const_cast<FFileType*>(&midi_)); }

    // The user types the text and presses Return.
    void answer(const std::string& text)
    {
        // The text is captured by value because the step runs later, inside the selection call,
        // when answer() has long returned.
        then([this, text] {
            display().typeText(text);
            display().typeKey(key::kReturn);
        });
    }

    // "mid" is the extension that a name typed without one receives in the tests below.
    const FFileType midi_{u"MIDI File", nullptr, u"mid", nullptr, nullptr};
    CmArray types_;
};

} // namespace

TEST_F(FileSelection, WithoutStartPathTheFolderIsStoredForTheType)
{
    temp_.makeFolder("Audio");
    temp_.write("Audio/song.mid", "m");
    answer(temp_.native("Audio/song.mid"));
    // The null start path is what makes the functions fall back on the type's stored folder and
    // store the new one. The returned path comes with a reference, which adopt() takes over.
    IPtr<FNPath> chosen = IPtr<FNPath>::adopt(selectOpenFile(ConstString(u"Open"), &types_, 0, nullptr));
    ASSERT_NE(chosen, nullptr);
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*chosen), full(*temp_.path("Audio/song.mid")));
    EXPECT_EQ(getLastChosenTypeIndex(), 0);
    // The folder kept is that of the chosen file: Audio for Audio/song.mid.
    EXPECT_EQ(full(lastSelectionFolder()), full(*temp_.folder("Audio")));
    String key;
    // The key is worked out from the file type, so each type can have its own entry in the
    // "Default Paths" section.
    getDefaultPathKey(midi_, key);
    FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false);
    ASSERT_NE(paths, nullptr);
    ASSERT_NE(paths->getString(key.text8()), nullptr);
    EXPECT_EQ(std::string(String(paths->getString(key.text8())).text8()), full(*temp_.folder("Audio")));
    // The type list is left as the caller made it.
    EXPECT_EQ(types_.count(), 1);

    // The next selection of the type starts there.
    then([&] {
        ASSERT_NE(frontDialog(), nullptr);
        EXPECT_EQ(full(frontDialog()->getFolder()), full(*temp_.folder("Audio")));
        display().typeKey(key::kEscape);
    });
    // The folder was stored by an open selection and is found again by a save selection, so both
    // share one entry per type. Escape makes the result null.
    EXPECT_EQ(selectSaveFile(ConstString(u"Save"), &types_, 0, nullptr), nullptr);
    EXPECT_FALSE(display().exhausted);
}

TEST_F(FileSelection, AGivenStartPathBecomesTheFolderOfTheChoice)
{
    temp_.makeFolder("Start");
    temp_.makeFolder("Other");
    IPtr<FNPath> start = temp_.folder("Start");
    // The full path leads out of Start, so the folder of the choice differs from the one the
    // dialog began in. "take" gains the type's extension and becomes "take.mid".
    answer(temp_.native("Other/take"));
    IPtr<FNPath> chosen = IPtr<FNPath>::adopt(selectSaveFile(ConstString(u"Save"), &types_, 0, start));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(full(*chosen), full(*temp_.path("Other/take.mid")));
    // The caller's path object is changed in place: start named the folder Start before the call
    // and names Other after it.
    EXPECT_EQ(full(*start), full(*temp_.folder("Other")));
    String key;
    getDefaultPathKey(midi_, key);
    FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false);
    // Either no section or no entry for the type will do: with a start path given, the folder goes
    // back through that path and not into the stored defaults.
    EXPECT_TRUE(!paths || !paths->getString(key.text8()));
}

TEST_F(FileSelection, SeveralFilesAreAddedWithTheirOwnReferences)
{
    temp_.write("a.mid", "a");
    temp_.write("b.mid", "b");
    IPtr<FNPath> start = temp_.folder();
    then([&] {
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, true);
        display().typeKey(key::kDown);
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, false);
        display().typeKey(key::kReturn);
    });
    CmArray results;
    // The return value is the number of files chosen, and the paths are appended to results in the
    // order of the list.
    EXPECT_EQ(selectOpenFiles(ConstString(u"Open"), results, &types_, 0, start), 2);
    EXPECT_FALSE(display().exhausted);
    // The container holds references of its own, so the paths stay valid for as long as results
    // does.
    EXPECT_EQ(results.getOwnership(), CmContainer::kAddsReference);
    ASSERT_EQ(results.count(), 2);
    EXPECT_EQ(full(*static_cast<FPath*>(results.at(0))), full(*temp_.path("a.mid")));
    EXPECT_EQ(full(*static_cast<FPath*>(results.at(1))), full(*temp_.path("b.mid")));
}

TEST_F(FileSelection, OneTypeFunctionsIgnoreAStartPathThatIsNoNativePath)
{
    temp_.write("x.mid", "x");
    // A FUrl is an FPath but not a native one, so it cannot give a folder to start in. The full
    // path is typed so that the answer does not depend on where the dialog opens.
    IPtr<FUrl> url = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://example.org/x.mid")));
    answer(temp_.native("x.mid"));
    IPtr<FNPath> opened = IPtr<FNPath>::adopt(selectExistingFileOfType(ConstString(u"Open"), midi_, url));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(full(*opened), full(*temp_.path("x.mid")));

    IPtr<FNPath> start = temp_.folder();
    // A bare name is taken relative to the start folder and completed with the extension: "y"
    // gives y.mid there, a file that does not exist yet.
    answer("y");
    IPtr<FNPath> saved = IPtr<FNPath>::adopt(selectFileOfType(ConstString(u"Save"), midi_, start));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(full(*saved), full(*temp_.path("y.mid")));
    EXPECT_FALSE(display().exhausted);
}

TEST_F(FileSelection, SelectFolderGivesTheChoiceToTheStartPathAndCancelKeepsIt)
{
    temp_.makeFolder("Projects");
    IPtr<FNPath> start = temp_.folder();
    // After Escape the result is null and start must still name the folder it named before.
    then([&] { display().typeKey(key::kEscape); });
    EXPECT_EQ(selectFolder(ConstString(u"Folder"), start), nullptr);
    EXPECT_EQ(full(*start), full(*temp_.folder()));

    then([&] {
        UFileDialog* dialog = frontDialog();
        ASSERT_NE(dialog, nullptr);
        // The entry is looked up by name because its row is not fixed; a negative index means it
        // is not listed.
        const int32_t index = dialog->findEntry(ConstString(u"Projects"));
        ASSERT_GE(index, 0);
        dialog->clickEntry(index, 0, false);
        display().typeKey(key::kReturn);
    });
    IPtr<FNPath> chosen = IPtr<FNPath>::adopt(selectFolder(ConstString(u"Folder"), start));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(full(*chosen), full(*temp_.folder("Projects")));
    // As with files, the choice is written back into the caller's start path.
    EXPECT_EQ(full(*start), full(*temp_.folder("Projects")));
    EXPECT_FALSE(display().exhausted);
}

} // namespace vorn
