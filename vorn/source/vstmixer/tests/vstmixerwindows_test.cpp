// Tests of the mixer commands that close windows: every channel-settings window, and every
// plug-in editor found by its controller's class, while other windows stay open.
#include "vstmixer/vstmixerdevice.h"

#include "collect/fmessage.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/menus/gaction.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;

// A controller that answers to the class name of the plug-in editors' controllers.
class EditorController : public CmObject
{
public:
    const char* className() const override { return VSTMixerDevice::kPluginEditorControllerClass; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return (name && std::strcmp(name, className()) == 0) || CmObject::isTypeOf(name, askBase);
    }
};

// A view that answers to the class name of the channel-settings view.
class NamedSettingsView : public UView
{
public:
    NamedSettingsView() : UView(URect(0, 0, 50, 50), ConstString("settings")) {}
    const char* className() const override { return VSTMixerDevice::kChannelSettingsWindowClass; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return (name && std::strcmp(name, className()) == 0) || UView::isTypeOf(name, askBase);
    }
};

class VSTMixerWindowsTest : public DesktopTest
{
protected:
    void TearDown() override
    {
        mixer->release();
        DesktopTest::TearDown();
    }
    int64_t interpret(const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Mixer", name));
        FMessage message("Interpret");
        message.setObject("Action", action, false);
        return mixer->notify(&message);
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTMixerWindowsTest, SettingsCloseAllClosesEveryChannelSettingsWindowAndNothingElse)
{
    TestWindow* first = openWindow(0, 1, VSTMixerDevice::kChannelSettingsWindowClass);
    TestWindow* second = openWindow(200, 1, VSTMixerDevice::kChannelSettingsWindowClass);
    // The settings view as the top view of a window of its own.
    TestWindow* hosting = openWindow(400, 1);
    hosting->addView(new NamedSettingsView());
    TestWindow* other = openWindow(600, 1);
    ASSERT_TRUE(first->isOpen() && second->isOpen() && hosting->isOpen() && other->isOpen());
    EXPECT_EQ(interpret("Settings: Close All"), 1);
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
    EXPECT_FALSE(hosting->isOpen());
    EXPECT_TRUE(other->isOpen());
    closeAndRelease({other});
    for (UWindow* window : {first, second, hosting})
        window->release();
}

TEST_F(VSTMixerWindowsTest, CloseAllPlugInsClosesTheWindowsOfPluginEditors)
{
    auto editor = IPtr<EditorController>::adopt(new EditorController());
    TestWindow* plugin = openWindow(0, 1);
    plugin->setController(editor);
    TestWindow* settings = openWindow(200, 1, VSTMixerDevice::kChannelSettingsWindowClass);
    // Asking runs nothing.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Mixer", "Windows: Close All Plug-Ins"));
    FMessage question("CanInterpret");
    question.setObject("Action", action, false);
    EXPECT_EQ(mixer->notify(&question), 1);
    EXPECT_TRUE(plugin->isOpen());

    EXPECT_EQ(interpret("Windows: Close All Plug-Ins"), 1);
    EXPECT_FALSE(plugin->isOpen());
    EXPECT_TRUE(settings->isOpen());
    plugin->setController(nullptr);
    closeAndRelease({settings});
    plugin->release();
}

} // namespace
} // namespace vorn
