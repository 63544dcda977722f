// Tests of the preset value on screen: the controller's values and actions and its preset
// control, the preset view's layout and buttons, in-place renaming in the option menu, and the
// organize dialog working on a copy.
#include "gui/controls/upresetcontrols.h"

#include "gui/controls/uorganizepresetsdialog.h"
#include "gui/controls/utextedit.h"
#include "gui/shell/umodaldialog.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/matrix/ustringlist.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/upresetlistvalue.h"
#include "storage/fpresetlist.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

namespace key = dialogtest::key;
using dialogtest::ScriptedDisplay;

// Checks the preset controls by what they leave in a preset list of Level objects. The fixture
// joins list, target and name callback in one UPresetListValue, on which the controller, the view
// and the option menu work, so their actions show up as a changed count or name in the list. Modal
// dialogs block, so their input is queued with then() before runModal, and each queued step builds
// on the state the earlier ones left. The organize test works on a clone of the list, so its cases
// do not affect each other.
constexpr uint8_t kVkAlt = 0x12;

// A target with one number: equal when the numbers are.
class Level : public CmObject
{
public:
    explicit Level(int32_t level = 0) : level(level) {}
    // Null or an object of another type makes the cast answer null and counts as unequal.
    bool isEqual(const CmObject* other) const override
    {
        const auto* same = dynamic_cast<const Level*>(other);
        return same && same->level == level;
    }
    CmObject* clone() const override { return new Level(level); }
    int32_t level;
};

// Names every stored preset anew: "Stored 1", "Stored 2", ...
class FixedName : public IPresetNameCallback
{
public:
    // Counts before formatting, so the first name is "Stored 1". The number belongs to this
    // callback and not to the list: removing a preset does not free it.
    bool getName(CmObject* target, String& name) override
    {
        name.printf8("Stored %d", ++count_);
        return true;
    }

private:
    int32_t count_ = 0;
};

std::string nameAt(FPresetList& list, int32_t index)
{
    // An index without a name gives a text that no preset has, instead of a String built from
    // null.
    const char16_t* name = list.getPresetName(index);
    return name ? String(name).text8() : std::string("<none>");
}

class PresetControls : public dialogtest::DialogTest
{
protected:
    PresetControls()
    {
        list = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Levels")));
        list->addPreset(new Level(1), u"One", true, -1);
        // The false makes this the read-only preset, the one the organize dialog refuses to
        // delete. The -1 adds at the end, which gives the order One, Two, Three.
        list->addPreset(new Level(2), u"Two", false, -1);
        list->addPreset(new Level(3), u"Three", true, -1);
        target = IPtr<Level>::adopt(new Level(0));
        value = IPtr<UPresetListValue>::adopt(new UPresetListValue(target.get(), list.get(), 0));
        value->setNameCallback(&names);
    }
    // A shown window to put views in.
    UWindow* openWindow()
    {
        window = IPtr<UWindow>::adopt(new UWindow(URect(100, 100, 500, 400), UWindow::kFramed, ConstString(u"Presets")));
        EXPECT_TRUE(window->show());
        return window.get();
    }
    ~PresetControls() override
    {
        // Closes the window before the members go. It is also declared last, so its reference is
        // dropped before those to the value and the list that its views use.
        if (window)
            window->close();
    }

    IPtr<FPresetList> list;
    IPtr<Level> target;
    IPtr<UPresetListValue> value;
    FixedName names;
    IPtr<UWindow> window;
};

TEST_F(PresetControls, TheControllerHandsOutItsValuesAndRunsTheirActions)
{
    // The controller takes over one reference to the value; the extra one leaves the fixture's own
    // intact.
    value->addRef();
    IPtr<UPresetController> controller = IPtr<UPresetController>::adopt(new UPresetController(value.get()));
    EXPECT_EQ(controller->getValue("preset list"), value.get());
    UValue* store = controller->getValue("store preset");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(controller->getValue("store preset"), store) << "made once";
    EXPECT_EQ(controller->getValue("preset"), nullptr);

    // Setting the value with notification is the button press: the list grows from 3 to 4, and the
    // new preset is at index 3.
    store->setInt(1, true);
    EXPECT_EQ(list->countPresets(), 4);
    EXPECT_EQ(nameAt(*list, 3), "Stored 1");

    auto* menu = static_cast<UMenuValue*>(controller->getValue("storeremovemenu"));
    ASSERT_NE(menu, nullptr);
    // Selects "One" as the preset to remove. The others move up, so "Two" is then at index 0, and
    // the count goes 4, 3 and, after the save, 4 again.
    value->setInt(0);
    menu->setInt(UPresetController::kRemoveItemTag, true);
    EXPECT_EQ(list->countPresets(), 3);
    EXPECT_EQ(nameAt(*list, 0), "Two");
    menu->setInt(UPresetController::kSaveItemTag, true);
    EXPECT_EQ(list->countPresets(), 4);
}

TEST_F(PresetControls, AnActionValueThatOutlivesItsControllerNoLongerReportsToIt)
{
    value->addRef();
    auto* controller = new UPresetController(value.get());
    // These references keep both values alive past the release of the controller below, which
    // gives up the reference from its creation.
    IPtr<UValue> store(controller->getValue("store preset"));
    IPtr<UValue> menu(controller->getValue("storeremovemenu"));
    ASSERT_TRUE(store && menu);
    controller->release();
    // A control in a window that closes after its controller went may still set its value.
    store->setInt(1, true);
    menu->setInt(UPresetController::kSaveItemTag, true);
    EXPECT_EQ(list->countPresets(), 3) << "nothing stored by a controller that is gone";
}

// Both templates hold the same element; the second adds two properties to it, and the test expects
// a different style for each.
const char* const kPresetSkin = R"(<skin>
<templates>
  <template name="PresetPanel" size="0,0,200,60">
    <view name="preset control" size="10,10,120,18"/>
  </template>
  <template name="PluggedPresetPanel" size="0,0,200,60">
    <view name="preset control" size="10,10,120,18">
      <property name="midiplugstyle" value="true"/>
      <property name="hidefirst" value="true"/>
    </view>
  </template>
</templates>
</skin>)";

TEST_F(PresetControls, ThePresetControlElementBecomesAPresetOptionMenuWithItsStyle)
{
    // Has to be in place before the wizard builds views, since the templates come from this skin.
    GlobalSkin skin(kPresetSkin);
    ASSERT_TRUE(skin.installed());
    UIWizard* wizard = UIWizard::getGlobal();

    value->addRef();
    IPtr<UPresetController> controller = IPtr<UPresetController>::adopt(new UPresetController(value.get()));
    const struct
    {
        const char* templateName;
        uint32_t style;
    } cases[] = {{"PresetPanel", 0x4040001}, {"PluggedPresetPanel", 0x6040220}};
    for (const auto& c : cases) {
        // The element is a plain view in the skin; the controller passed along is what turns it
        // into an option menu.
        IPtr<UView> panel = IPtr<UView>::adopt(wizard->createView(c.templateName, controller->asController(), nullptr));
        ASSERT_NE(panel.get(), nullptr) << c.templateName;
        UView* made = panel->getFirstSubView();
        ASSERT_NE(made, nullptr) << c.templateName;
        // The type is asserted before the static cast, which would not notice a wrong class.
        ASSERT_TRUE(made->isTypeOf("UPresetOptionMenu", true)) << c.templateName;
        auto* menu = static_cast<UPresetOptionMenu*>(made);
        EXPECT_EQ(menu->getValue(), value.get()) << c.templateName;
        EXPECT_EQ(menu->getStyle(), c.style) << c.templateName;
    }
}

TEST_F(PresetControls, ThePresetViewStacksOrRowsItsControlsAndItsButtonsStoreAndRemove)
{
    UWindow* shown = openWindow();
    // Both views stay in the window at the same place. Positions are compared only within one
    // view, so the overlap does not matter.
    for (bool wide : {false, true}) {
        auto* view = new UPresetView(UPoint(10, 10), value.get(), wide);
        shown->addView(view);
        UPresetOptionMenu* menu = view->getOptionMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(view->getPresetValue(), value.get());
        const URect frame = menu->getFrameRect();
        std::vector<UView*> buttons;
        // Collects the menu's siblings in child order, so index 0 is Store and index 1 is Remove;
        // the layout checks depend on that order.
        for (UView* child = menu->getParent()->getFirstSubView(); child; child = menu->getParent()->getNextSubView(child))
            if (child != menu)
                buttons.push_back(child);
        ASSERT_EQ(buttons.size(), 2u) << wide;
        if (wide) {
            EXPECT_EQ(frame.getWidth(), 88);
            EXPECT_EQ(buttons[0]->getFrameRect().top, frame.top) << "one row";
            EXPECT_GT(buttons[1]->getFrameRect().left, buttons[0]->getFrameRect().right);
        } else {
            EXPECT_LT(frame.bottom, buttons[0]->getFrameRect().top) << "the menu above Store";
            EXPECT_LT(buttons[0]->getFrameRect().bottom, buttons[1]->getFrameRect().top) << "Store above Remove";
        }
    }
    const int32_t before = list->countPresets();
    // Takes the place of the Store button: it has the button's tag but no controller, so setInt
    // reaches nobody and onChanged is called by hand.
    IPtr<UValue> store = IPtr<UValue>::adopt(new UValue);
    store->setTag(UPresetView::kStoreTag);
    store->setInt(1);
    // The view added last, which is the wide one.
    auto* view = static_cast<UPresetView*>(shown->getLastSubView());
    view->onChanged(store.get(), kMsgChanged);
    EXPECT_EQ(list->countPresets(), before + 1);
}

TEST_F(PresetControls, AltClickRenamesTheSelectedPresetInPlace)
{
    auto* host = new UModalDialog(URect(100, 100, 400, 200), 0, ConstString(u"Host"));
    IPtr<UModalDialog> held(host);
    // The rename applies to the selected preset, here "One".
    value->setInt(0);
    auto* menu = new UPresetOptionMenu(URect(10, 10, 150, 28), 0, value.get());
    host->addView(menu);
    then([] {});
    // Alt has to be down before the click. The centre of the 140 x 18 menu, (70, 9), is converted
    // in place to window coordinates, because clickAt takes a point of the host.
    then([&] {
        display().injectKey(kVkAlt, true);
        UPoint centre(menu->getWidth() / 2, menu->getHeight() / 2);
        menu->localToWindow(centre);
        display().clickAt(host, Point(centre.x, centre.y));
    });
    bool editing = false;
    then([&] {
        // Alt is let go before the typing, so that the letters arrive without it. The edit is
        // looked up now because it is gone after Return.
        display().injectKey(kVkAlt, false);
        editing = menu->getRenameEdit() != nullptr;
        display().typeText("Uno");
    });
    then([&] { display().typeKey(key::kReturn); });
    // Ends the modal run, which would otherwise not return. The finished rename stays in the list
    // although the host is cancelled.
    then([&] { host->cancel(); });
    host->runModal();
    EXPECT_TRUE(editing);
    EXPECT_EQ(menu->getRenameEdit(), nullptr) << "the edit goes when the rename ends";
    EXPECT_EQ(nameAt(*list, 0), "Uno");
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PresetControls, TheOrganizeDialogChangesTheListOnlyOnOkAndKeepsRowsInStep)
{
    const struct
    {
        const char* name;
        bool ok;
        std::vector<std::string> names;
    } cases[] = {
        {"ok", true, {"Two", "Tres"}},
        {"cancel", false, {"One", "Two", "Three"}},
    };
    for (const auto& c : cases) {
        IPtr<FPresetList> own = IPtr<FPresetList>::adopt(static_cast<FPresetList*>(list->clone()));
        // Still null while the steps are queued; the first step fills it in, and the later ones
        // reach it through the captured reference.
        UOrganizePresetsDialog* dialog = nullptr;
        then([&] {
            dialog = static_cast<UOrganizePresetsDialog*>(ScriptedDisplay::frontModal());
            ASSERT_NE(dialog, nullptr);
            UStringList* rows = dialog->getRows();
            ASSERT_EQ(rows->countRows(), 3);
            // Deleting "One" and the read-only "Two": only "One" goes, and only its row.
            rows->selectRow(0);
            rows->selectRow(1);
            IPtr<UValue> press = IPtr<UValue>::adopt(new UValue);
            press->setController(dialog, UOrganizePresetsDialog::kDeleteTag, false);
            press->setInt(1, true);
            ASSERT_EQ(rows->countRows(), 2);
            EXPECT_EQ(std::string(String(rows->getRowText(0)).text8()), "Two");
            // Two rows are left, so row 1 is now "Three". It has to be the only selected one for
            // the rename.
            rows->deselectAll();
            rows->selectRow(1);
            press->setController(dialog, UOrganizePresetsDialog::kRenameTag, false);
            // Back to 0 first, so that the following 1 is a change again after the delete press.
            press->setInt(0);
            press->setInt(1, true);
        });
        // An empty step between the press that starts the rename and the typing.
        then([] {});
        then([this] { display().typeText("Tres"); });
        then([this] { display().typeKey(key::kReturn); });
        then([&] {
            EXPECT_EQ(std::string(String(dialog->getRows()->getRowText(1)).text8()), "Tres");
            // The rows already show "Tres" in both cases; the button pressed here decides whether
            // that reaches the list.
            IPtr<UValue> press = IPtr<UValue>::adopt(new UValue);
            press->setController(dialog, c.ok ? UOrganizePresetsDialog::kOkTag : UOrganizePresetsDialog::kCancelTag,
                                 false);
            press->setInt(1, true);
        });
        auto* made = new UOrganizePresetsDialog(own.get(), nullptr);
        IPtr<UOrganizePresetsDialog> held(made);
        EXPECT_EQ(std::string(String(made->getTitle()).text8()), "Organize Presets");
        made->runModal();
        std::vector<std::string> names;
        // Reads the list and not the dialog: after OK it holds "Two" and "Tres", after Cancel the
        // three old names.
        for (int32_t n = 0; n < own->countPresets(); ++n)
            names.push_back(nameAt(*own, n));
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_FALSE(display().exhausted) << c.name;
    }
}

} // namespace
} // namespace vorn
