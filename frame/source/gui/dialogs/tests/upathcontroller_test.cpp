// Tests of the path controller: the text value follows the path, typed paths are checked when
// they must exist, and the browse button picks a folder in the file dialog.
#include "gui/dialogs/upathcontroller.h"

#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ufiledialog.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/nativefilesystemtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;

// Counts the changes a path reports.
class ChangeCounter : public FObject
{
public:
    // Other messages pass through uncounted, so a message that is not kMsgChanged cannot disturb
    // the numbers the tests compare.
    void update(FUnknown*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

// The text is read from the "pathString" value itself, so the tests compare what a bound text
// field would show, not the path behind it.
std::string shownText(UPathController& controller)
{
    String text;
    controller.getValue("pathString")->toString(text);
    return text.text8();
}

// Counts the path's changes while it lives.
class Watch
{
public:
    // The path is held as a plain pointer, so it must outlive the watch; the tests declare the
    // path first, and it is therefore destroyed last.
    explicit Watch(FNPath* path) : path_(path) { FObject::addDependent(path_, &counter_); }
    // The destructor body runs before the members are destroyed, so the counter is still alive
    // while it is taken off the path.
    ~Watch() { FObject::removeDependent(path_, &counter_); }
    // A copy would bring a counter that was never registered, and its destructor would try to
    // remove it from the path.
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    int changes() const { return counter_.changes; }

private:
    FNPath* path_;
    ChangeCounter counter_;
};

class PathControllerTest : public DialogTest
{
protected:
    // Types the text into "pathString" as the user's edit.
    static void type(UPathController& controller, const std::string& text)
    {
        // The UTF-8 text is widened to UTF-16 first. It enters through fromString, so the
        // controller's own check of typed text runs, which setPath would bypass.
        controller.getValue("pathString")->fromString(String().assignUtf8(text.c_str()).text16());
    }

    TempFolder temp_;
};

TEST_F(PathControllerTest, TheTextFollowsThePathAndItsKind)
{
    IPtr<FNPath> file = temp_.path("take.wav");
    auto controller = IPtr<UPathController>::adopt(new UPathController(file.get()));
    EXPECT_FALSE(controller->isFolder());
    EXPECT_EQ(controller->getPath(), file.get());
    EXPECT_EQ(shownText(*controller), temp_.native("take.wav")) << "the path as the system writes it";
    EXPECT_EQ(controller->getValue("pathString")->getTag(), UPathController::kPathStringTag);
    EXPECT_EQ(controller->getValue("browse")->getTag(), UPathController::kBrowseTag);

    IPtr<FNPath> folder = temp_.folder("sub");
    // The same controller changes from file to folder here: the kind is taken from the path now
    // set, not fixed at construction.
    controller->setPath(folder.get());
    EXPECT_TRUE(controller->isFolder());
    EXPECT_EQ(shownText(*controller), temp_.native("sub"));

    // Without a path the controller counts as a folder controller and shows an empty text.
    auto empty = IPtr<UPathController>::adopt(new UPathController(nullptr));
    EXPECT_TRUE(empty->isFolder());
    EXPECT_EQ(shownText(*empty), "");
}

TEST_F(PathControllerTest, AMissingTypedPathIsRefusedWhenPathsMustExist)
{
    temp_.makeFolder("kept");
    temp_.makeFolder("there");
    IPtr<FNPath> start = temp_.folder("kept");
    auto controller = IPtr<UPathController>::adopt(new UPathController(start.get()));
    controller->setMustExist(true);
    // The watch starts after the controller is built and the option is set, so neither can add to
    // the counts below.
    Watch watch(start.get());

    const std::string missing = temp_.native("nowhere");
    type(*controller, missing);
    // The check reads start, not controller->getPath(), because the controller works on the path
    // object it was given: an accepted text changes the caller's object in place.
    EXPECT_EQ(full(*start), full(*temp_.folder("kept")));
    EXPECT_EQ(shownText(*controller), temp_.native("kept")) << "the old text comes back";
    EXPECT_EQ(watch.changes(), 1) << "a refused text reports once";

    type(*controller, temp_.native("there"));
    EXPECT_EQ(full(*start), full(*temp_.folder("there")));
    // The count runs on through the test: 1 from the refused text plus 2 from the accepted one
    // makes 3.
    EXPECT_EQ(watch.changes(), 3) << "an accepted one twice more";

    controller->setMustExist(false);
    type(*controller, missing);
    EXPECT_EQ(full(*start), full(*temp_.folder("nowhere"))) << "without the option any text is taken";
}

TEST_F(PathControllerTest, BrowsePicksAFolderAndACancelChangesNothing)
{
    temp_.makeFolder("inner");
    IPtr<FNPath> start = temp_.folder("inner");
    auto controller = IPtr<UPathController>::adopt(new UPathController(start.get()));
    Watch watch(start.get());
    // The value goes to 1 and back to 0, like a button pressed and let go, which leaves it ready
    // for the second press further down.
    auto press = [&] {
        UValue* browse = controller->getValue("browse");
        browse->setInt(1, true);
        browse->setInt(0);
    };

    // The step has to be queued before press(), since the dialog opens and closes within that call
    // and the test gets control back only afterwards.
    then([&] {
        UWindow* dialog = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_TRUE(dialog && dialog->isTypeOf("UFileDialog"));
        display().typeKey(dialogtest::key::kEscape);
    });
    // The later counts are relative to this number: the cancelled browse adds 1, the accepted one
    // 2 more, which gives before + 3 at the end.
    const int before = watch.changes();
    press();
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*start), full(*temp_.folder("inner")));
    EXPECT_EQ(watch.changes(), before + 1) << "only the text applied before the dialog";

    // The user goes to another folder and takes it (without a selection the folder dialog
    // chooses the folder it shows).
    temp_.makeFolder("other");
    IPtr<FNPath> other = temp_.folder("other");
    then([&] {
        auto* dialog = static_cast<UFileDialog*>(dialogtest::ScriptedDisplay::frontModal());
        // A failed ASSERT inside the lambda leaves the lambda, not the test, so the checks after
        // press() still run.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(full(dialog->getFolder()), full(*start)) << "the dialog starts at the path";
        ASSERT_TRUE(dialog->setFolder(*other));
        // The click goes to the middle of the button: with left 10 and right 90 it lands at x =
        // 50.
        const URect& ok = dialog->getOkButton()->getFrameRect();
        display().clickAt(dialog, Point((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
    });
    press();
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(full(*start), full(*other));
    EXPECT_EQ(shownText(*controller), temp_.native("other"));
    EXPECT_EQ(watch.changes(), before + 3) << "the applied text, then the chosen path";
}

TEST_F(PathControllerTest, ATypedNativePathNamesTheEntryItSpells)
{
    auto controller = IPtr<UPathController>::adopt(new UPathController(false));
    // The pointer is taken before typing and read afterwards, so the test also relies on the
    // controller changing this object and not replacing it.
    FNPath* path = controller->getPath();
    // A "\\" is part of a name on this system, not a separator.
    type(*controller, temp_.native("take\\1.wav"));
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*path, native));
    EXPECT_EQ(std::string(native), temp_.native("take\\1.wav"));
    // The parent folder shows how the name was split: were the backslash a separator, the parent
    // would be a folder "take" inside the temporary folder.
    EXPECT_EQ(full(FNPath(path->getFolder(), kFolder)), full(*temp_.folder()));
    EXPECT_EQ(shownText(*controller), temp_.native("take\\1.wav")) << "shown as typed";
}

} // namespace
} // namespace vorn
