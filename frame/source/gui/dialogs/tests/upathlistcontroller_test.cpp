// Tests of the folder list controller: the entries follow the list, folders are added through
// the folder browser once, and the selected entry is removed with its item.
#include "gui/dialogs/upathlistcontroller.h"

#include "collect/cmstring.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/tests/pathlisttesting.h"
#include "gui/dialogs/ufiledialog.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnpath.h"
#include "storage/tests/nativefilesystemtesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using dialogtest::DialogTest;
using pathlisttest::PathList;

// Counts the changes a value reports.
class ChangeCounter : public FObject
{
public:
    void update(FUnknown*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

// Copies the shown lines in order, so a test can compare the whole list with one expected vector,
// empty lines and order included.
std::vector<std::string> entries(UPathListController& controller)
{
    // The cast is unchecked; it relies on the controller keeping a UStringListValue under the name
    // "pathList".
    auto* list = static_cast<UStringListValue*>(controller.getValue("pathList"));
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list->count(); ++i)
        texts.push_back(String(list->getString(i)).text8());
    return texts;
}

class PathListControllerTest : public DialogTest
{
protected:
    // Works for "addPath" and "removePath" alike. For "addPath" the dialog step must already be
    // queued with then(), because the folder browser runs inside this call.
    void press(UPathListController& controller, const char* name)
    {
        UValue* button = controller.getValue(name);
        button->setInt(1, true);
        button->setInt(0);
    }
    // The user takes the folder in the folder browser.
    void choose(const IPtr<FNPath>& folder)
    {
        // The folder is captured by value: the step runs after choose() has returned, so a
        // captured reference could point to a pointer that is gone by then.
        then([this, folder] {
            auto* dialog = static_cast<UFileDialog*>(dialogtest::ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            // Nothing is selected in the dialog; moving it to the folder is enough, because OK
            // then takes the folder it shows.
            ASSERT_TRUE(dialog->setFolder(*folder));
            const URect& ok = dialog->getOkButton()->getFrameRect();
            display().clickAt(dialog, Point((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2));
        });
    }

    TempFolder folders_;
    IPtr<UPathListController> controller_ = IPtr<UPathListController>::adopt(new UPathListController);
    IPtr<PathList> list_ = IPtr<PathList>::adopt(new PathList);
};

TEST_F(PathListControllerTest, TheEntriesFollowTheListWithAnEmptyLineForAnItemThatIsNoPath)
{
    EXPECT_EQ(controller_->getValue("addPath")->getTag(), UPathListController::kAddPathTag);
    EXPECT_EQ(controller_->getValue("removePath")->getTag(), UPathListController::kRemovePathTag);
    EXPECT_EQ(controller_->getValue("pathList")->getTag(), UPathListController::kPathListTag);
    // The list takes over the reference it is given: detach() lets go of the folder's, and the new
    // string below is passed on without a release here.
    list_->append(folders_.folder("a").detach());
    // This item keeps a line of its own, though an empty one, so line numbers and item numbers
    // stay equal; removal by the selected line depends on that.
    list_->append(new CmString("not a path"));
    list_->append(folders_.folder("b").detach());
    ChangeCounter counter;
    UValue* listValue = controller_->getValue("pathList");
    // Immediate reporting is set before the list is, so that the count can be read straight after
    // the call.
    listValue->setImmediate(true);
    listValue->addDependent(&counter);

    controller_->setPathList(list_);
    EXPECT_EQ(entries(*controller_), (std::vector<std::string>{folders_.native("a"), "", folders_.native("b")}))
        << "the folders as the system writes them";
    // Three lines were filled in but one change is reported: dependents hear of the new list as a
    // whole, not line by line.
    EXPECT_EQ(counter.changes, 1);
    controller_->setPathList(list_);
    EXPECT_EQ(counter.changes, 1) << "the same list changes nothing";
    // The folder is looked up by the path it spells; the test asks with a path from a fresh
    // folder() call, not with the item it appended.
    EXPECT_TRUE(controller_->containsPath(*folders_.folder("b")));
    EXPECT_FALSE(controller_->containsPath(*folders_.folder("c")));

    IPtr<UPathListController> copy = IPtr<UPathListController>::adopt(static_cast<UPathListController*>(controller_->clone()));
    // The clone refers to the same list object and does not copy the items, while its lines match
    // the original's at once.
    EXPECT_EQ(copy->getPathList(), list_.get());
    EXPECT_EQ(entries(*copy), entries(*controller_));
    controller_->setPathList(nullptr);
    EXPECT_TRUE(entries(*controller_).empty());
    // The counter is a local object and the controller belongs to the fixture, so it must be taken
    // off before the test body ends.
    FObject::removeDependent(static_cast<CmObject*>(controller_->getValue("pathList")), &counter);
}

TEST_F(PathListControllerTest, AChosenFolderIsAddedOnceAndACancelAddsNothing)
{
    folders_.makeFolder("Plugins");
    controller_->setPathList(list_);
    IPtr<FNPath> plugins = folders_.folder("Plugins");

    choose(plugins);
    press(*controller_, "addPath");
    ASSERT_EQ(list_->count(), 1);
    EXPECT_EQ(entries(*controller_), std::vector<std::string>{folders_.native("Plugins")});

    // The dialog runs again and is accepted again; the duplicate is dropped after the choice, so
    // the count stays at 1.
    choose(plugins);
    press(*controller_, "addPath");
    EXPECT_EQ(list_->count(), 1) << "a folder already listed is ignored";

    then([this] { display().typeKey(dialogtest::key::kEscape); });
    press(*controller_, "addPath");
    EXPECT_EQ(list_->count(), 1);
    EXPECT_EQ(entries(*controller_).size(), 1u);
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PathListControllerTest, RemovingTakesTheSelectedEntryAndItsItem)
{
    IPtr<PathList> outside = IPtr<PathList>::adopt(new PathList);
    outside->append(folders_.folder("x").detach());
    controller_->setPathList(list_);
    UValue* selection = controller_->getValue("pathList");
    // -1 means that no line is selected, and this is the state in which the first press of
    // "removePath" must leave the list alone.
    ASSERT_EQ(selection->getInt(), -1);
    list_->append(folders_.folder("kept").detach());
    press(*controller_, "removePath");
    EXPECT_EQ(list_->count(), 1) << "nothing selected, nothing removed";

    list_->remove(list_->at(0));
    list_->append(new CmString("not a path"));
    list_->append(folders_.folder("a").detach());
    // Setting the list that is already set changes nothing, so the controller is moved to another
    // list and back to make it rebuild its lines after the direct edits.
    controller_->setPathList(outside);
    controller_->setPathList(list_);
    selection->setInt(0);
    press(*controller_, "removePath");
    EXPECT_EQ(list_->count(), 1);
    EXPECT_EQ(entries(*controller_), std::vector<std::string>{folders_.native("a")});
    EXPECT_TRUE(controller_->containsPath(*folders_.folder("a")));
}

} // namespace
} // namespace vorn
