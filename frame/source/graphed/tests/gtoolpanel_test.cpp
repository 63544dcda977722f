// Tests of the option palette as a user drives it: opened from the tool button's menu, its
// switches laid out in rows, a click on a switch choosing the tool's option for the editor, the
// current option marked while the tool is selected, and the palette and tool letting go of each
// other when either goes.
#include "graphed/gtoolpanel.h"

#include "graphed/geditor.h"
#include "graphed/gtool.h"
#include "graphed/gtoolpopup.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/osmenu.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/uscheme.h"
#include "gui/tests/windowpixels.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Virtual key codes in the form injectKey takes them.
constexpr uint8_t kDownKey = 0x28;
constexpr uint8_t kReturnKey = 0x0D;
constexpr uint8_t kEscapeKey = 0x1B;

class NamedTool : public GTool
{
public:
    VORN_DECLARE_TYPE(NamedTool, GTool)
    explicit NamedTool(const char* name) : GTool(ConstString(name)) {}
    // The copy is a NamedTool again and comes with a reference that belongs to the caller, who
    // adopts it.
    CmObject* clone() const override { return new NamedTool(*this); }
};

// Records the tools it hears of before spreading their options.
class RecordingEditor : public GEditController
{
public:
    // Notes the call first and then passes it on; without the base class's part the editor would
    // no longer do its own work on a changed tool.
    void onChanged(CmObject* changed, int32_t message) override
    {
        // The question includes base classes, so a NamedTool counts as a GTool. The cast below
        // relies on that answer.
        if (changed && changed->isTypeOf("GTool", true))
            heard.push_back({static_cast<GTool*>(changed), message});
        GEditController::onChanged(changed, message);
    }
    // Plain pointers that hold no tool alive. They serve for comparing and counting, so an entry
    // must not be used once its tool is gone.
    std::vector<std::pair<GTool*, int32_t>> heard;
};

class ToolPanelTest : public controltest::ControlTest
{
protected:
    // The handler installed by pressKeys captures this fixture. It has to go before the members
    // do, or a later menu would call into a destroyed object.
    ~ToolPanelTest() override { osSetMenuIdleHandler({}); }

    // A palette-offering tool with the options "Option 0" to "Option n-1", tags 10, 20, ...
    IPtr<GTool> toolWith(int32_t options)
    {
        IPtr<GTool> tool = IPtr<GTool>::adopt(new NamedTool("Pencil"));
        tool->setFlags(GTool::kOffersPalette);
        // Index and tag differ on purpose: option 2 has the tag 30, so a mix-up of the two shows
        // in the checks.
        for (int32_t i = 0; i < options; ++i)
            tool->addOption(ConstString(("Option " + std::to_string(i)).c_str()), 10 * (i + 1));
        return tool;
    }
    // The option switches of the palette's grid, in order.
    static std::vector<UView*> switchesOf(GToolPanel* palette)
    {
        // The views come in the order of the options, followed by the switch for no option, so a
        // tool with 3 options yields 4 views. Without a grid the list is empty.
        std::vector<UView*> out;
        UView* grid = palette->getGrid();
        for (UView* view = grid ? grid->getFirstSubView() : nullptr; view; view = grid->getNextSubView(view))
            out.push_back(view);
        return out;
    }
    // Sets the keys for the menus that follow and starts from the first one again. The handler
    // runs while a menu waits and presses one key, down and up, per call. Once the keys are used
    // up it presses Escape, so a menu's own loop ends instead of waiting for ever.
    void pressKeys(std::vector<uint8_t> keys)
    {
        keys_ = std::move(keys);
        next_ = 0;
        osSetMenuIdleHandler([this] {
            const uint8_t vk = next_ < keys_.size() ? keys_[next_++] : kEscapeKey;
            display().injectKey(vk, true);
            display().injectKey(vk, false);
        });
    }

    // Belongs to the fixture and so outlives the tools and palettes that a test body creates with
    // it.
    IPtr<RecordingEditor> editor = IPtr<RecordingEditor>::adopt(new RecordingEditor);
    std::vector<uint8_t> keys_;
    size_t next_ = 0;
};

TEST_F(ToolPanelTest, SwitchesFillOneRowUpToSixOptionsAndEvenRowsBeyond)
{
    struct Case
    {
        int32_t options;
        int32_t rows;
        int32_t perRow;
    };
    // The expected figures follow from at most six in a row: rows are options / 6 rounded up, and
    // switches per row are options / rows rounded up. For 13 options that is 3 rows and 13 / 3,
    // rounded up to 5.
    for (const Case& c : {Case{6, 1, 6}, Case{7, 2, 4}, Case{13, 3, 5}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.options);
        IPtr<GTool> tool = toolWith(c.options);
        // Built directly and not opened, since the layout is complete after construction.
        IPtr<GToolPanel> palette = IPtr<GToolPanel>::adopt(new GToolPanel(tool.get(), editor.get()));
        const std::vector<UView*> switches = switchesOf(palette.get());
        ASSERT_EQ(int32_t(switches.size()), c.options + 1) << "one more for no option";
        const int32_t side = GToolPanel::kDefaultSwitchSide;
        for (int32_t j = 0; j < c.options; ++j) {
            const URect& frame = switches[size_t(j)]->getFrameRect();
            // Switches fill a row from the left before the next row starts. With 13 options the
            // last one, j = 12, is at column 12 % 5 = 2 and row 12 / 5 = 2.
            EXPECT_EQ(frame.left, (j % c.perRow) * side) << j;
            EXPECT_EQ(frame.top, (j / c.perRow) * side) << j;
            EXPECT_EQ(frame.getWidth(), side);
        }
        // The switch for no option is a real member of the group, so that the group can have a
        // value with none of the options on. Its place far to the right keeps it out of the panel,
        // whose width is that of the option switches.
        EXPECT_GE(switches.back()->getFrameRect().left, 10000) << "the no-option switch lies outside";
        EXPECT_EQ(palette->getWidth(), c.perRow * side);
        EXPECT_EQ(palette->getHeight(), c.rows * side);
        EXPECT_EQ(palette->optionValue(0)->getInt(), 1) << "the current option is on";
        EXPECT_EQ(std::string(String(palette->getTitle()).text8()), "Pencil");
    }
}

TEST_F(ToolPanelTest, AClickOnASwitchChoosesTheOptionForTheEditor)
{
    IPtr<GTool> tool = toolWith(3);
    ASSERT_TRUE(tool->openPalette(editor.get()));
    GToolPanel* palette = tool->getPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isOpen());
    // A second call succeeds as well, but it keeps the palette that is already there.
    EXPECT_TRUE(tool->openPalette(editor.get()));
    EXPECT_EQ(tool->getPalette(), palette) << "one palette per tool";

    // The third switch stands for option index 2, whose tag is 30.
    press(switchesOf(palette)[2], UPoint(10, 10));
    EXPECT_EQ(tool->getOption(), 30);
    // One click is told to the editor once, as the tool together with the message 1.
    EXPECT_EQ(editor->heard, (std::vector<std::pair<GTool*, int32_t>>{{tool.get(), 1}}));
    EXPECT_EQ(palette->optionValue(2)->getInt(), 1);
    EXPECT_EQ(palette->optionValue(0)->getInt(), 0) << "the switches are one choice";
    // A click on the switch that is on leaves it on and chooses its option again.
    press(switchesOf(palette)[2], UPoint(10, 10));
    EXPECT_EQ(palette->optionValue(2)->getInt(), 1);
    EXPECT_EQ(tool->getOption(), 30);
    // The repeated click is told again although the option stayed the same.
    EXPECT_EQ(editor->heard.size(), 2u);

    // The tool not selected: no option is marked; selected again: its option.
    palette->markCurrentOption(false);
    for (int32_t j = 0; j < 3; ++j)
        EXPECT_EQ(palette->optionValue(j)->getInt(), 0) << j;
    palette->markCurrentOption(true);
    EXPECT_EQ(palette->optionValue(2)->getInt(), 1);
    EXPECT_EQ(editor->heard.size(), 2u) << "marking tells nobody";

    // The clone arrives as a CmObject with its own reference, hence the cast and the adopt.
    IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(tool->clone()));
    EXPECT_EQ(copy->getPalette(), nullptr) << "a copy has no palette";
    EXPECT_EQ(copy->getOption(), 30) << "and keeps the current option";

    // From here on the test asks the tool and leaves the palette's pointer alone, since closing
    // ends the tool's hold on it.
    ASSERT_TRUE(palette->close(true));
    EXPECT_EQ(tool->getPalette(), nullptr) << "the closed palette is let go";
}

TEST_F(ToolPanelTest, TheSwitchesAreOneRadioGroupWhoseValueFollowsTheToolsOption)
{
    IPtr<GTool> tool = toolWith(3);
    ASSERT_TRUE(tool->openPalette(editor.get()));
    GToolPanel* palette = tool->getPalette();
    URadioGroup* grid = palette->getGrid();
    ASSERT_NE(grid, nullptr);
    // The members 0 to 2 are the options and member 3 is the switch for none, so the group's value
    // runs from 0 to 3.
    EXPECT_EQ(grid->countMembers(), 4) << "the options and the switch for none";
    EXPECT_EQ(grid->getValue()->getInt(), 0);
    EXPECT_EQ(grid->getValue()->getMax(), 3);

    // The other direction from a click: the tool changes and the palette follows. The editor must
    // hear nothing of it, or a change made by the tool would come back as a user's choice.
    tool->setOptionByIndex(1);
    EXPECT_EQ(grid->getValue()->getInt(), 1) << "the tool's option moves the palette's mark";
    EXPECT_EQ(palette->optionValue(1)->getInt(), 1);
    EXPECT_EQ(palette->optionValue(0)->getInt(), 0);
    EXPECT_TRUE(editor->heard.empty()) << "an option set by the tool is not told back";

    press(switchesOf(palette)[2], UPoint(10, 10));
    // Runs the deferred notifications now, so that the group's value and its switches agree before
    // they are checked.
    controller().flushDeferred();
    EXPECT_EQ(tool->getOption(), 30);
    EXPECT_EQ(grid->getValue()->getInt(), 2);
    for (int32_t j : {0, 1})
        EXPECT_EQ(palette->optionValue(j)->getInt(), 0) << j;

    palette->markCurrentOption(false);
    EXPECT_EQ(grid->getValue()->getInt(), 3) << "no option: the switch outside the panel";
    // Moving the group to its value 3 may have left notifications waiting. They are delivered
    // before the check, which would otherwise pass too early.
    controller().flushDeferred();
    EXPECT_EQ(tool->getOption(), 30) << "marking none chooses no option";
    palette->close(false);
}

TEST_F(ToolPanelTest, ToolsWithoutOptionsOpenNoPaletteAndAGoneToolClosesItsPalette)
{
    // The tool carries the flag that offers a palette, yet without options there is nothing to
    // show and opening is refused.
    IPtr<GTool> bare = toolWith(0);
    EXPECT_FALSE(bare->openPalette(editor.get()));
    EXPECT_EQ(bare->getPalette(), nullptr);

    IPtr<GTool> tool = toolWith(2);
    ASSERT_TRUE(tool->openPalette(editor.get()));
    // The test's own hold on the palette, so that the palette can still be asked after its tool
    // has gone.
    IPtr<GToolPanel> palette(tool->getPalette());
    // Drops the last hold on the tool. The palette holds none, as its empty getTool shows next,
    // and it closes with the tool.
    tool = nullptr;
    EXPECT_EQ(palette->getTool(), nullptr);
    EXPECT_FALSE(palette->isOpen());
    EXPECT_EQ(palette->optionValue(0), nullptr) << "no tool, no options";
    EXPECT_TRUE(editor->heard.empty());
}

TEST_F(ToolPanelTest, ThePaletteBelongsToTheFrontDocumentWindowAndGoesWithIt)
{
    // Closed by the user, or cancelled without asking: either way the tool lets go of its palette.
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        auto* document = new UDocWindow(URect(0, 0, 300, 200), 0, ConstString("Song"));
        ASSERT_TRUE(document->open());
        IPtr<GTool> tool = toolWith(2);
        ASSERT_TRUE(tool->openPalette(editor.get()));
        // Keeps the palette object alive past the end of its window, for the check that it is no
        // longer open.
        IPtr<GToolPanel> palette(tool->getPalette());
        // The palette takes the open document window as its owner and is listed among its
        // children, and through that tie it closes together with the document.
        EXPECT_EQ(palette->getOwner(), document);
        const std::vector<UWindow*>& children = document->getChildWindows();
        EXPECT_NE(std::find(children.begin(), children.end(), palette.get()), children.end());
        // Both branches end with cancel, after which the document's pointer and the reference to
        // its children are used no more.
        if (cancelled) {
            document->cancel();
        } else {
            ASSERT_TRUE(document->close(true));
            document->cancel();
        }
        EXPECT_FALSE(palette->isOpen());
        EXPECT_EQ(tool->getPalette(), nullptr);
        // The palette can be opened again, now without a document window.
        ASSERT_TRUE(tool->openPalette(editor.get()));
        // The document window is gone, so the new palette has no owner.
        EXPECT_EQ(tool->getPalette()->getOwner(), nullptr);
        tool->getPalette()->close(false);
    }
}

TEST_F(ToolPanelTest, TheToolButtonsMenuOpensThePaletteAndItsStateMarksTheOption)
{
    IPtr<GTool> tool = toolWith(2);
    auto* button = new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), 0, nullptr);
    show(button);
    // Makes the editor the listener of the button's value, so a switched button and a chosen
    // option reach it.
    button->getValue()->setController(editor.get(), 0, false);
    // Not current yet: the click switches the button on.
    pressKeys({});
    press(button, UPoint(5, 5));
    // A button is on when its value is at its maximum. A click on a button that is on opens the
    // menu, so this state is needed for the next step.
    ASSERT_EQ(button->getValue()->getInt(), button->getValue()->getMax());
    // The options, a separator, then "Open as Palette".
    pressKeys({kDownKey, kDownKey, kDownKey, kReturnKey});
    // The first Down marks Option 0, the second Option 1, and the third passes over the separator
    // to the palette's entry, which Return chooses.
    press(button, UPoint(5, 5));
    GToolPanel* palette = tool->getPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isOpen());
    EXPECT_EQ(palette->optionValue(0)->getInt(), 1);

    // The button going off leaves the palette without a marked option.
    button->getValue()->setInt(0, true);
    controller().flushDeferred();
    EXPECT_EQ(palette->optionValue(0)->getInt(), 0);
    button->getValue()->setInt(1, true);
    controller().flushDeferred();
    EXPECT_EQ(palette->optionValue(0)->getInt(), 1);
    // Closed here so that a palette found at the end could only have been opened by the second
    // menu.
    palette->close(false);

    // Without the palette flag the menu ends with the options.
    tool->setFlags(0);
    pressKeys({kDownKey, kDownKey, kDownKey, kReturnKey});
    // The same keys find no palette entry now, so the tool stays without a palette.
    press(button, UPoint(5, 5));
    EXPECT_EQ(tool->getPalette(), nullptr);
}

TEST_F(ToolPanelTest, AToolbarButtonMarksItsStripWithTheOptionsSymbolWhileItsToolWithOptionsIsOn)
{
    struct Case
    {
        int32_t options;
        uint32_t style;
        bool marked;
    };
    // The mark needs both a tool with options and a button of the toolbar style: the second case
    // lacks the options, the third has the popup style and so no strip.
    for (const Case& c : {Case{2, 0u, true}, Case{0, 0u, false}, Case{2, GToolButton::kPopupStyle, false}}) {
        IPtr<GTool> tool = toolWith(c.options);
        auto* button = new GToolButton(URect(0, 0, 30, 30), nullptr, tool.get(), c.style, nullptr);
        show(button);
        UScheme* scheme = button->getScheme();
        ASSERT_NE(scheme, nullptr);
        UColor expected;
        // Takes the skin's colour and, if the skin does not name one, the scheme's colour 13. The
        // test works with either as long as it resolves the colour in this order.
        if (!scheme->getSkinColor("datafieldfore", expected))
            expected = scheme->getColor(13);
        // The strip under the icon: 5 pixels above and below the bottom of the size area.
        const int32_t bottom = button->getHeight();
        // Counts the pixels that have exactly the expected colour. The colour that pixelAt returns
        // is dropped; the counting reads the view's pixels itself.
        auto marks = [&] {
            pixelAt(button, 0, 0);
            int32_t count = 0;
            for (int32_t y = std::max(0, bottom - 5); y < std::min(button->getFrameRect().getHeight(), bottom + 5); ++y)
                for (int32_t x = 0; x < button->getWidth(); ++x)
                    count += painttest::viewPixel(button, x, y) == expected.getRGB() ? 1 : 0;
            return count;
        };
        // Also shows that nothing else in these rows has the mark's colour, so pixels counted
        // later belong to the mark.
        EXPECT_EQ(marks(), 0) << "off: no mark, options " << c.options << ", style " << c.style;
        button->getValue()->setInt(button->getValue()->getMax(), true);
        button->invalidate();
        // Asks whether there is a mark at all, so the symbol's shape can change without touching
        // the test.
        EXPECT_EQ(marks() > 0, c.marked) << "on: options " << c.options << ", style " << c.style;
        // Each case has a button of its own. Taken out of the window, it is the test's to release.
        window_->removeView(button);
        button->release();
    }
}

TEST_F(ToolPanelTest, AToolbarButtonsStripLiesUnderItsSwitchPictureAndTakesClicks)
{
    // A switch bitmap of four states, each in a colour of its own.
    const uint32_t states[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    // Four pictures of 30 rows, one below the other. Row y belongs to state y / 30, so row 29 is
    // the first state and row 30 the second.
    IPtr<UDIBitmap> strip = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(30, 120), 32));
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 30; ++x)
            strip->setPixel(Point(x, y), states[y / 30]);
    IPtr<GTool> tool = toolWith(2);
    auto* button = new GToolButton(URect(0, 0, 30, 30), strip.get(), tool.get(), 0, nullptr);
    // The button adds 10 rows for the strip to the 30 it was given, and only the frame grows.
    EXPECT_EQ(button->getFrameRect().getHeight(), 40);
    EXPECT_EQ(button->getHeight(), 30) << "the size area ends above the strip";
    show(button);
    button->getValue()->setController(editor.get(), 0, false);
    // The button is off and shows the first state. The mask removes the alpha byte, as pixelAt is
    // compared by red, green and blue.
    EXPECT_EQ(pixelAt(button, 15, 2), states[0] & 0xFFFFFFu);
    // Goes through the strip's rows and all four colours. A switch picture painted over the whole
    // frame would put the bitmap's next rows, those of the second state, into this area.
    for (int32_t y = 30; y < 40; ++y)
        for (uint32_t state : states)
            EXPECT_NE(pixelAt(button, 15, y), state & 0xFFFFFFu) << "no switch picture in the strip, y " << y;

    // A click on the strip is a click on the button: on, then the options menu.
    pressKeys({});
    // Row 36 is below the size area of 30 but inside the frame of 40, so the hit area has to be
    // the frame.
    press(button, UPoint(15, 36));
    ASSERT_EQ(button->getValue()->getInt(), button->getValue()->getMax());
    // Two Downs and Return choose the second option, which has the tag 20.
    pressKeys({kDownKey, kDownKey, kReturnKey});
    press(button, UPoint(15, 36));
    EXPECT_EQ(tool->getOption(), 20);
    window_->removeView(button);
    button->release();
}

} // namespace
} // namespace vorn
