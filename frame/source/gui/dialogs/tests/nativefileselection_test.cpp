// Tests of the file and folder selection that modules ask for through the native file system's
// module interface.
#include "storage/fnfilesystemmodule.h"

#include "collect/uhostlist.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/nativefilesystemtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// Gives these tests a suite name of their own and adds nothing to the dialog fixture.
class NativeModule : public DialogTest
{
};

} // namespace

TEST_F(NativeModule, SelectFileRunsTheSelectorForTheRecordsType)
{
    const FileTypeRecord record = recordOf("tst", "Test File");
    // The steps are queued before the call because selectFile() returns only when its dialog has
    // been answered. The same order holds for each selection below.
    then([&] {
        display().typeText(temp_.native("chosen"));
        display().typeKey(key::kReturn);
    });
    IPath* face = nullptr;
    // "chosen" is typed without an extension and comes back as "chosen.tst", the extension being
    // the record's. No such file was written: a name to save under need not exist.
    ASSERT_EQ(module().selectFile(1, u"Save", &record, &face), kResultOk);
    IPtr<FNPath> chosen = adoptPath(face);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(full(*chosen), full(*temp_.path("chosen.tst")));

    then([&] { display().typeKey(key::kEscape); });
    // Cleared first, so that null after the cancelled call shows that no path was handed out.
    face = nullptr;
    EXPECT_EQ(module().selectFile(0, u"Open", &record, &face), kResultFalse);
    EXPECT_EQ(face, nullptr);
    EXPECT_FALSE(display().exhausted);
}

TEST_F(NativeModule, SelectFilesOpensOneFileAndSelectFolderAFolder)
{
    temp_.write("one.tst", "1");
    temp_.makeFolder("Folder");
    const FileTypeRecord records[] = {recordOf("tst", "Test File"), recordOf("wav", "Wave")};
    IPtr<FNPath> start = temp_.folder();
    then([&] {
        display().typeText("one.tst");
        display().typeKey(key::kReturn);
    });
    FUnknown* out = nullptr;
    // In this call, made with 0x2, the result is itself a path. The next one passes 0 and gets a
    // host list, so the cast of out has to fit the flags passed.
    ASSERT_EQ(module().selectFiles(u"Open", records, 2, 0, start->getIPath(), 0x2, &out), kResultOk);
    IPtr<FNPath> chosen = adoptPath(static_cast<IPath*>(out));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(full(*chosen), full(*temp_.path("one.tst")));

    // Shift is held for the last two of the three Down keys, which extends the selection. The
    // result holds just a.tst and b.tst.
    then([&] {
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, true);
        display().typeKey(key::kDown);
        display().typeKey(key::kDown);
        display().injectKey(key::kShift, false);
        display().typeKey(key::kReturn);
    });
    // The folder may still be filled here, after the steps were queued: they run only inside the
    // selectFiles() call below.
    temp_.makeFolder("Many");
    temp_.write("Many/a.tst", "a");
    temp_.write("Many/b.tst", "b");
    IPtr<FNPath> many = temp_.folder("Many");
    out = nullptr;
    ASSERT_EQ(module().selectFiles(u"Open", records, 2, 0, many->getIPath(), 0, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    auto* list = static_cast<IHostList*>(out);
    ASSERT_EQ(list->count(), 2);
    void* face0 = nullptr;
    // queryInterface() adds a reference for the face it returns, so the path does not depend on
    // the list, whose own reference is given back by hand below.
    ASSERT_EQ(list->at(0)->queryInterface(IPath::iid().data(), &face0), kResultOk);
    IPtr<FNPath> first = adoptPath(static_cast<IPath*>(face0));
    EXPECT_EQ(full(*first), full(*temp_.path("Many/a.tst")));
    list->release();

    then([&] { display().typeKey(key::kEscape); });
    out = nullptr;
    EXPECT_EQ(module().selectFiles(u"Open", records, 2, 0, start->getIPath(), 0, &out), kResultFalse);
    EXPECT_EQ(out, nullptr);

    // It takes two Down keys to reach "Folder"; Return then chooses that folder itself.
    then([&] {
        display().typeKey(key::kDown);
        display().typeKey(key::kDown);
        display().typeKey(key::kReturn);
    });
    IPath* face = nullptr;
    ASSERT_EQ(module().selectFolder(u"Folder", start->getIPath(), &face), kResultOk);
    IPtr<FNPath> folder = adoptPath(face);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(full(*folder), full(*temp_.folder("Folder")));
    EXPECT_FALSE(display().exhausted);
}

} // namespace vorn
