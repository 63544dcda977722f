// Tests of the controller of the VST 2 plug-in folders: the service's folder list, the shared
// folder taken from the selected entry, the reset, and no values without the service.
#include "vstaudioplug/vstpathcontroller.h"

#include "collect/cmstring.h"
#include "gui/dialogs/tests/pathlisttesting.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/nativefilesystemtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using pathlisttest::PathList;

// The service of the VST 2 component as the controller sees it; the reset answer is the test's.
class PathService : public CmObject, public IVst2PathService
{
public:
    // Both bases declare the three reference-counting methods, so one override serves either view
    // of the object. The service interface is answered first and any other id is left to CmObject,
    // which lets the last test find the service from a plain CmObject pointer.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IVst2PathService>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    IPathList* pathList() override { return list; }
    // A call is counted even when it is refused, but only the answer kResultOk touches the list.
    // The list is emptied and refilled in place, so a pointer to it taken before the reset stays
    // the right one.
    tresult resetFolders() override
    {
        ++resets;
        if (resetAnswer == kResultOk) {
            while (list->count() > 0)
                list->remove(list->at(0));
            // A copy of the pointer is made and detached, so the list receives a reference of its
            // own and defaultFolder keeps the one it holds.
            list->append(defaultFolder.get() ? IPtr<FNPath>(defaultFolder).detach() : nullptr);
        }
        return resetAnswer;
    }
    // An empty string stands for no shared folder: the answer is kResultFalse and the path is left
    // as it came.
    tresult getSharedPath(IPath* path) override
    {
        if (shared.empty())
            return kResultFalse;
        return path->setPath(String().assignUtf8(shared.c_str()).text16(), 1);
    }
    tresult setSharedPath(IPath* path) override
    {
        // The zeroed buffer reads as an empty text if nothing is written to it. The folder is kept
        // as UTF-8, the form that getSharedPath turns back into a path.
        char16_t text[512] = {};
        path->getFullPath(text, 512);
        shared = String(text).text8();
        return kResultOk;
    }

    IPtr<PathList> list = IPtr<PathList>::adopt(new PathList);
    std::string shared;
    tresult resetAnswer = kResultOk;
    int resets = 0;
    IPtr<FNPath> defaultFolder;

protected:
    // Nobody outside deletes the service: its life ends with its last reference, which is why the
    // tests adopt it into an IPtr.
    ~PathService() override = default;
};

std::string shownShared(VstPathController& controller)
{
    String text;
    controller.getValue("sharedPathString")->toString(text);
    return text.text8();
}

// The value goes to 1 and back to 0, so a second press of the same button is again a change from 0
// to 1.
void press(VstPathController& controller, const char* name)
{
    UValue* button = controller.getValue(name);
    button->setInt(1, true);
    button->setInt(0);
}

int32_t entryCount(VstPathController& controller)
{
    return static_cast<UStringListValue*>(controller.getValue("pathList"))->count();
}

// Members go in reverse order, so the service lets go of its folders before the temporary folder
// itself is destroyed.
class VstPathControllerTest : public ::testing::Test
{
protected:
    TempFolder folders_;
    IPtr<PathService> service_ = IPtr<PathService>::adopt(new PathService);
};

TEST_F(VstPathControllerTest, TheServicesListAndSharedFolderAreShown)
{
    service_->list->append(folders_.folder("VstPlugins").detach());
    service_->list->append(folders_.folder("More").detach());
    service_->shared = full(*folders_.folder("Shared"));
    auto controller = IPtr<VstPathController>::adopt(new VstPathController(service_));
    EXPECT_EQ(controller->getPathList(), service_->list.get());
    EXPECT_EQ(entryCount(*controller), 2);
    EXPECT_EQ(shownShared(*controller), folders_.native("Shared")) << "the folder as the system writes it";
    EXPECT_EQ(controller->getValue("assignSharedPath")->getTag(), VstPathController::kAssignSharedPathTag);
    EXPECT_EQ(controller->getValue("sharedPathString")->getTag(), VstPathController::kSharedPathStringTag);
    EXPECT_EQ(controller->getValue("resetPaths")->getTag(), VstPathController::kResetPathsTag);
    EXPECT_STREQ(controller->className(), "UPathListController");

    // The shared folder is emptied before a second controller is made; that one gets kResultFalse
    // from the service and must show an empty text.
    service_->shared.clear();
    auto empty = IPtr<VstPathController>::adopt(new VstPathController(service_));
    EXPECT_EQ(shownShared(*empty), "");
}

TEST_F(VstPathControllerTest, TheSelectedFolderBecomesTheSharedOneAndAnItemThatIsNoPathDoesNot)
{
    service_->list->append(folders_.folder("First").detach());
    // A list item need not be a path. This one can be selected like a folder but has nothing to
    // give as the shared one.
    service_->list->append(new CmString("no path"));
    auto controller = IPtr<VstPathController>::adopt(new VstPathController(service_));
    UValue* selection = controller->getValue("pathList");

    selection->setInt(0);
    press(*controller, "assignSharedPath");
    EXPECT_EQ(service_->shared, full(*folders_.folder("First")));
    EXPECT_EQ(shownShared(*controller), folders_.native("First"));

    // The selection is moved before the press, since the button acts on the selected entry. Entry
    // 1 is the text item, so the service still holds the folder from the first press.
    selection->setInt(1);
    press(*controller, "assignSharedPath");
    EXPECT_EQ(service_->shared, full(*folders_.folder("First")));
}

TEST_F(VstPathControllerTest, AResetReadsTheListAgainOnlyWhenTheServiceDidIt)
{
    service_->list->append(folders_.folder("Old1").detach());
    service_->list->append(folders_.folder("Old2").detach());
    service_->defaultFolder = folders_.folder("Default");
    auto controller = IPtr<VstPathController>::adopt(new VstPathController(service_));

    // The refusal comes first, while the two old entries are there to be counted: the press
    // reaches the service, resets is 1, and the count stays 2.
    service_->resetAnswer = kResultFalse;
    press(*controller, "resetPaths");
    EXPECT_EQ(service_->resets, 1);
    EXPECT_EQ(entryCount(*controller), 2) << "a refused reset leaves the list";

    service_->resetAnswer = kResultOk;
    press(*controller, "resetPaths");
    EXPECT_EQ(service_->resets, 2);
    ASSERT_EQ(entryCount(*controller), 1);
    EXPECT_EQ(std::string(String(static_cast<UStringListValue*>(controller->getValue("pathList"))->getString(0)).text8()),
              folders_.native("Default"));
    // The controller shows the new content through the same list object, because the service
    // changed it in place.
    EXPECT_EQ(controller->getPathList(), service_->list.get());
}

TEST_F(VstPathControllerTest, WithoutTheServiceThereAreNoServiceValuesAndNoList)
{
    EXPECT_EQ(vst2PathService(), nullptr) << "no VST 2 component runs here";
    auto controller = IPtr<VstPathController>::adopt(new VstPathController);
    EXPECT_EQ(controller->getService(), nullptr);
    EXPECT_EQ(controller->getValue("assignSharedPath"), nullptr);
    EXPECT_EQ(controller->getValue("resetPaths"), nullptr);
    EXPECT_EQ(controller->getPathList(), nullptr);
    // The list value exists even without a service; only the values that need the service are left
    // out.
    EXPECT_NE(controller->getValue("pathList"), nullptr);

    IVst2PathService* found = queryVst2PathService(static_cast<CmObject*>(service_.get()));
    EXPECT_EQ(found, static_cast<IVst2PathService*>(service_.get()));
    // The query hands out a counted reference, so the caller gives it back; without this the
    // service would outlive the test.
    found->release();
    auto plain = IPtr<CmString>::adopt(new CmString("x"));
    EXPECT_EQ(queryVst2PathService(static_cast<CmObject*>(plain.get())), nullptr);
}

} // namespace
} // namespace vorn
