// Tests of "Settings: Next Settings": the last open channel-settings window takes the window type
// of the first, and nothing changes with fewer than two.
#include "vstmixer/vstmixerdevice.h"

#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn {
namespace {

// A view that answers to the class name of the channel-settings view.
class SettingsView : public UBaseView
{
public:
    SettingsView() : UBaseView(URect(10, 10, 210, 110), UBaseView::kTitle, ConstString("Settings")) {}
    const char* className() const override { return VSTMixerDevice::kChannelSettingsWindowClass; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return (name && std::strcmp(name, className()) == 0) || UBaseView::isTypeOf(name, askBase);
    }
};

class VSTMixerNextSettingsTest : public controllertest::ControllerTest
{
protected:
    ~VSTMixerNextSettingsTest() override { mixer->release(); }

    int64_t interpret(const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Mixer", name));
        FMessage message("Interpret");
        message.setObject("Action", action, false);
        return mixer->notify(&message);
    }
    // The settings views of the open windows in the registry's order.
    static std::vector<UBaseView*> openSettings()
    {
        std::vector<UBaseView*> views;
        CmArray windows;
        if (UDesktop* desktop = UDesktop::peek())
            desktop->collectWindowsOfClass(VSTMixerDevice::kChannelSettingsWindowClass, windows);
        for (int32_t i = 0; i < windows.count(); ++i)
            views.push_back(static_cast<UBaseView*>(static_cast<UWindow*>(windows.at(i))->getFirstSubView()));
        return views;
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTMixerNextSettingsTest, TheLastSettingsWindowTakesTheTypeOfTheFirst)
{
    auto* panel = new SettingsView();
    ASSERT_NE(panel->setWindowType(UBaseView::kPanel, false, true, nullptr), nullptr);
    // One window alone stays as it is.
    EXPECT_EQ(interpret("Settings: Next Settings"), 1);
    EXPECT_EQ(panel->getWindowType(), UBaseView::kPanel);

    auto* document = new SettingsView();
    ASSERT_NE(document->setWindowType(UBaseView::kDocumentWindow, false, true, nullptr), nullptr);
    std::vector<UBaseView*> views = openSettings();
    ASSERT_EQ(views.size(), 2u);
    const int32_t firstType = views.front()->getWindowType();
    UBaseView* last = views.back();
    ASSERT_NE(last->getWindowType(), firstType);

    EXPECT_EQ(interpret("Settings: Next Settings"), 1);
    EXPECT_EQ(last->getWindowType(), firstType);
    ASSERT_NE(last->getOwnWindow(), nullptr);
    EXPECT_TRUE(last->getOwnWindow()->isOpen());
    EXPECT_EQ(openSettings().size(), 2u) << "the window was replaced, not added";
    for (UBaseView* view : {panel, document})
        view->getOwnWindow()->cancel();
}

} // namespace
} // namespace vorn
