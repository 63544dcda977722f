// Tests of the text viewer window's controller: the viewer it builds, the window title, opening
// a file, saving a copy of the stream shown and telling a save that failed.
#include "gui/dialogs/utexteditcontroller.h"

#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/utextstreamviewer.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace vorn {
namespace {

using controllertest::ControllerTest;

// Builds the controller's views from a small skin and gives the controller an open window, so the
// tests can check both the viewer and the title. The views are not placed in the window; the two
// meet only in the controller.
class TextEditControllerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        skintest::parseSkin(R"(<skin><templates><template name="TextWin" size="0,0,300,200">
            <view name="editView" size="10,10,290,190"/></template></templates></skin>)",
                            skin_);
        ASSERT_TRUE(skin_.ok);
        // The wizard is global, so the description it had is held here and put back in TearDown
        // for the tests that follow.
        previous_ = IPtr<UIDescription>(UIWizard::getGlobal()->getDescription());
        // Must come before createView, which finds the template "TextWin" in the description the
        // wizard has at that moment.
        UIWizard::getGlobal()->setDescription(skin_.description);
        controller_ = IPtr<UTextEditController>::adopt(new UTextEditController(nullptr));
        // The controller is passed along so that it can take part in the building and put its
        // viewer in the place of "editView".
        top_ = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("TextWin", controller_->asController()));
        ASSERT_NE(top_, nullptr);
        window_ = new UWindow(URect(100, 100, 400, 300), ConstString("text"));
        // Links the window to the controller, whose work the tests then follow in the window
        // title.
        window_->setController(static_cast<CmObject*>(controller_.get()));
        ASSERT_TRUE(window_->open());
    }
    // The window goes first, as it still has the controller set, then the views and the controller
    // built on the skin. The wizard gets its former description back last. window_ is a bare
    // pointer, so its reference is released by hand.
    void TearDown() override
    {
        window_->close();
        window_->release();
        top_.reset();
        controller_.reset();
        UIWizard::getGlobal()->setDescription(previous_.get());
    }
    std::string title() const { return String(window_->getTitle()).text8(); }

    skintest::ParsedSkin skin_;
    IPtr<UIDescription> previous_;
    IPtr<UTextEditController> controller_;
    IPtr<UView> top_;
    UWindow* window_ = nullptr;
};

TEST_F(TextEditControllerTest, TheEditViewIsAViewerInAScrollView)
{
    UTextStreamViewer* viewer = controller_->getViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->getParent(), nullptr);
    // Looks for any ancestor of that class, not just the parent, so views in between do not
    // matter.
    EXPECT_NE(viewer->findAncestorOfClass("UScrollView"), nullptr);
    EXPECT_NE(controller_->getValue("openFile"), nullptr);
    EXPECT_NE(controller_->getValue("saveFile"), nullptr);
}

TEST_F(TextEditControllerTest, OpeningAFileShowsItAndNamesTheWindow)
{
    // Sent before any file is opened, so the title has no file name to show yet.
    FMessage before("Before Open");
    EXPECT_EQ(controller_->notify(&before), 1);
    EXPECT_EQ(title(), "Untitled");
    TempFolder folder;
    folder.write("notes.txt", "first\nsecond\n");
    IPtr<FNPath> path = folder.path("notes.txt");
    ASSERT_TRUE(controller_->openPath(*path));
    EXPECT_EQ(title(), "notes.txt");
    // The viewer and the controller share one stream rather than each opening the file.
    EXPECT_EQ(controller_->getViewer()->getStream(), controller_->getStream());
    EXPECT_EQ(controller_->getViewer()->readLine(1), "second");
    IPtr<FNPath> missing = folder.path("missing.txt");
    EXPECT_FALSE(controller_->openPath(*missing));
    EXPECT_EQ(controller_->getViewer()->readLine(1), "second") << "a failed open keeps the stream";
}

TEST_F(TextEditControllerTest, SavingWritesACopyOfTheStream)
{
    TempFolder folder;
    IPtr<FNPath> target = folder.path("copy.txt");
    // A refused save must not leave an empty file behind either, which the next check shows.
    EXPECT_FALSE(controller_->saveTo(*target)) << "nothing to save without a stream";
    EXPECT_FALSE(folder.exists("copy.txt"));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    // The line ends are CR LF on purpose: the saved copy has to match byte for byte, with no line
    // end converted.
    const std::string text = "alpha\r\nbeta\r\n";
    stream->writeRaw(text.data(), int64_t(text.size()));
    controller_->setStream(stream.get());
    // The final line end starts no third line, so two lines give two starts.
    EXPECT_EQ(controller_->getViewer()->getLineStarts().size(), 2u);
    ASSERT_TRUE(controller_->saveTo(*target));
    EXPECT_EQ(folder.read("copy.txt"), text);
    EXPECT_EQ(title(), "copy.txt");
    // Although the window now bears the name of the copy, the view still reads from the memory
    // stream and not from the file just written.
    EXPECT_EQ(controller_->getViewer()->getStream(), stream.get()) << "the viewer keeps its stream";
}

TEST_F(TextEditControllerTest, TheControllerOutlivesTheViewsItBuilt)
{
    UTextStreamViewer* viewer = controller_->getViewer();
    ASSERT_NE(viewer, nullptr);
    // Drops the view tree while the controller lives on. The bare viewer pointer is used further
    // down, which holds only as long as the controller keeps its own reference to the viewer.
    top_.reset();
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    stream->writeRaw("one\ntwo\n", 8);
    controller_->setStream(stream.get());
    EXPECT_EQ(controller_->getViewer(), viewer);
    EXPECT_EQ(viewer->getStream(), stream.get());
    EXPECT_EQ(viewer->readLine(1), "two");
}

using TextEditSaveFailure = dialogtest::DialogTest;

TEST_F(TextEditSaveFailure, AFileThatCannotBeWrittenIsToldWithTheSystemsReason)
{
    temp_.write("kept.txt", "old");
    // Takes away the write permission, so the save meets an existing file that may only be read.
    ASSERT_EQ(::chmod(temp_.native("kept.txt").c_str(), 0444), 0);
    // A folder with a file's name is the second obstacle: its path exists but cannot be written as
    // a file.
    ASSERT_TRUE(std::filesystem::create_directory(temp_.native("folder.txt")));
    const struct
    {
        const char* name;
        int32_t error;
    } cases[] = {{"kept.txt", EROFS}, {"folder.txt", EISDIR}};
    IPtr<UTextEditController> controller = IPtr<UTextEditController>::adopt(new UTextEditController(nullptr));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    stream->writeRaw("new", 3);
    controller->setStream(stream.get());
    for (const auto& c : cases) {
        std::string alerted;
        // Queued before saveTo, because the alert has to be answered while that call is still
        // running. The text of the alert is kept for the check below.
        then([&] { alerted = dialogtest::answerAlert(display()); });
        EXPECT_FALSE(controller->saveTo(*temp_.path(c.name))) << c.name;
        // The expected reason comes from describeFileError, so the check does not depend on how
        // the system words its errors.
        String reason;
        FNFileSystem::describeFileError(c.error, reason);
        EXPECT_EQ(alerted, std::string("The file could not be saved.\n") + reason.text8()) << c.name;
        EXPECT_FALSE(display().exhausted) << c.name;
    }
    // Neither failure may change what was there: the file keeps its text and the folder is still a
    // folder.
    EXPECT_EQ(temp_.read("kept.txt"), "old");
    EXPECT_TRUE(std::filesystem::is_directory(temp_.native("folder.txt")));
}

TEST_F(TextEditSaveFailure, AStreamWhoseReadFailsIsNotSavedInPlaceOfTheFile)
{
    temp_.write("kept.txt", "old");
    const std::string text = "first line\nsecond line\n";
    IPtr<UTextEditController> controller = IPtr<UTextEditController>::adopt(new UTextEditController(nullptr));
    // Reading fails partway through the text, so the save breaks off in the middle and not at the
    // start.
    IPtr<FailingFromStream> stream = newFailingFromStream(text, 5);
    ASSERT_NE(stream, nullptr);
    controller->setStream(stream.get());
    std::string alerted;
    then([&] { alerted = dialogtest::answerAlert(display()); });
    EXPECT_FALSE(controller->saveTo(*temp_.path("kept.txt")));
    // No reason follows the message here, unlike in the test above, where the target itself could
    // not be written.
    EXPECT_EQ(alerted, "The file could not be saved.");
    EXPECT_FALSE(display().exhausted);
    // The old text would be gone if the target were emptied or partly overwritten before the whole
    // stream had been read.
    EXPECT_EQ(temp_.read("kept.txt"), "old");
}

} // namespace
} // namespace vorn
