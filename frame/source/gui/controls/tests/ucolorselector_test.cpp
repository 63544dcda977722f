// Tests of the colour selector and its dialog as a user drives them on a headless display: the
// settings shown for a colour, clicks on the standard colours, numbers typed into the value
// boxes, a colour typed as text, and OK, Apply and Cancel.
#include "gui/controls/ucolorselector.h"

#include "base/updatehandler.h"

#include "gui/controls/ucolorcell.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ulabel.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// Keeps the message code of each notification in order of arrival, so that a test can check how
// many came as well as which ones.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// The three components and the value setting, compared in one step so that a failure shows all
// four numbers together.
struct Components
{
    int32_t red, green, blue, value;
    bool operator==(const Components&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it for failure
// messages; without it a mismatch would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const Components& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << "; value " << c.value << ")";
}

// Reads the dialog's value objects and not what the sliders draw. The preview and the text are
// checked separately, so a setting that no longer agrees with them shows up.
Components componentsOf(const UColorSelectorDialog& dialog)
{
    return {dialog.getRed()->getInt(), dialog.getGreen()->getInt(), dialog.getBlue()->getInt(),
            dialog.getValueSetting()->getInt()};
}

// The text is converted to 8 bits in place on a local copy. A null result becomes "", because a
// std::string must not be built from a null pointer.
std::string textOf(UTextDisplay* display)
{
    String text;
    display->getText(text);
    text.toMultiByte();
    return text.text8() ? text.text8() : "";
}

// The dialog's push button whose value has the tag, or null.
UControl* buttonOf(UColorSelectorDialog* dialog, int32_t tag)
{
    // The type test stands first, so the cast and the tag are reached for text buttons alone. Each
    // of those needs a value, since its tag is read without a null check.
    for (UView* view = dialog->getFirstSubView(); view; view = dialog->getNextSubView(view))
        if (view->isTypeOf("UTextButton") && static_cast<UControl*>(view)->getValue()->getTag() == tag)
            return static_cast<UControl*>(view);
    return nullptr;
}

// Gives null when the front modal window is missing or of another class. Steps that run inside a
// modal loop assert on the result before they click.
UColorSelectorDialog* frontSelectorDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UColorSelectorDialog") ? static_cast<UColorSelectorDialog*>(window) : nullptr;
}

// The tests use the dialog in two ways. open() shows one without a modal loop and keeps it in
// dialog_; tests that call run() or runDialog() leave dialog_ null and reach the selector's own
// dialog through frontSelectorDialog().
class ColorSelectorTest : public DialogTest
{
protected:
    void TearDown() override
    {
        // dialog_ is null unless the test called open(). The release gives up the reference from
        // new, and it happens before the member selector_ is destroyed, so the dialog goes before
        // the selector it was given.
        if (dialog_) {
            dialog_->close();
            dialog_->release();
        }
    }
    // The dialog over the selector, shown without a modal loop: injected input arrives at once.
    UColorSelectorDialog* open(uint32_t rgb)
    {
        // The second argument picks the dialog: 0 for the framework's own, 1 for the platform's.
        selector_ = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(rgb), 0));
        dialog_ = new UColorSelectorDialog(URect(0, 0, 400, 310), selector_.get());
        EXPECT_TRUE(dialog_->open());
        return dialog_;
    }
    // localToScreen() changes the point it is given, so it works on a copy and the caller's local
    // point stays as it was.
    Point screenOf(UView* view, const UPoint& local)
    {
        UPoint p = local;
        view->localToScreen(p);
        return Point(p.x, p.y);
    }
    // The pointer is moved before the button goes down, as with a real mouse, so the press arrives
    // at a view the pointer has already reached.
    void click(UView* view, const UPoint& local)
    {
        const Point at = screenOf(view, local);
        display().injectMouseMove(at);
        display().injectMouseButton(at, OsButton::kLeft, true);
        display().injectMouseButton(at, OsButton::kLeft, false);
    }
    void clickCentre(UView* view) { click(view, UPoint(view->getWidth() / 2, view->getHeight() / 2)); }
    // Clicks into the field, types the text and presses Return.
    void typeInto(UTextEdit* edit, const std::string& text)
    {
        // Four pixels in from the left edge at half height, which is inside the field whatever its
        // width.
        click(edit, UPoint(4, edit->getHeight() / 2));
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(edit->isEditing());
        // The callers count on the typed text taking the place of the old one: "128" typed into a
        // box that shows 255 has to read 128.
        display().typeText(text);
        display().typeKey(key::kReturn);
        EXPECT_FALSE(edit->isEditing());
    }
    void clickStandardColor(int32_t index) { clickStandardColor(dialog_, index); }
    // Takes the dialog as an argument because dialog_ is null in the tests where the selector
    // makes its own dialog.
    void clickStandardColor(UColorSelectorDialog* dialog, int32_t index)
    {
        UColorCellArray* cells = dialog->getCellArray();
        const int32_t pitch = cells->getPitch();
        // The grid has two rows of 16 cells. Index 5 is row 0, column 5; index 20 would be row 1,
        // column 4. The click goes to the middle of the cell: half a pitch into the column and a
        // quarter of the grid's height into the row.
        const int32_t row = index < 16 ? 0 : 1;
        const int32_t column = index - 16 * row;
        const int32_t half = cells->getHeight() / 2;
        click(cells, UPoint(column * pitch + pitch / 2, row * half + half / 2));
    }
    // Reads the colour really painted, which the preview's stored colour does not prove. The
    // window is updated first, or the pixel could still show the state before the last change.
    uint32_t previewPixel()
    {
        UColorCell* preview = dialog_->getPreview();
        UPoint p(preview->getWidth() / 2, preview->getHeight() / 2);
        preview->localToWindow(p);
        dialog_->getNativeWindow()->update();
        return painttest::windowPixel(dialog_, p.x, p.y);
    }

    IPtr<UColorSelector> selector_;
    // Not a counted pointer: the fixture holds the reference from new and TearDown() releases it.
    UColorSelectorDialog* dialog_ = nullptr;
};

// 0xC86432 splits into C8 = 200, 64 = 100 and 32 = 50. The value setting is the largest of the
// three, here 200.
TEST_F(ColorSelectorTest, OpensOnTheSelectorsColourWithItsComponentsAndText)
{
    UColorSelectorDialog* dialog = open(0xC86432);
    EXPECT_EQ(componentsOf(*dialog), (Components{200, 100, 50, 200}));
    EXPECT_EQ(textOf(dialog->getResultEdit()), "#C86432");
    EXPECT_EQ(dialog->getPreview()->getColor().getRGB(), 0xC86432u);
    EXPECT_EQ(previewPixel(), 0xC86432u);
    EXPECT_EQ(textOf(dialog->getValueBox()), "200");
    // Opening takes over the components but not the base colour, unlike typing a colour as text,
    // which sets the base as well.
    EXPECT_EQ(dialog->getBaseColor().getRGB(), 0xFFFFFFu) << "the base colour is white at first";
    // Compares pointers: slider and dialog share one value object, so a change through either is
    // seen by both.
    EXPECT_EQ(dialog->getValueSlider()->getValue(), dialog->getValueSetting());
    EXPECT_EQ(dialog->getComponentSlider(1)->getValue(), dialog->getGreen());
    // Index 1 is green; 3 lies past the three components and answers null.
    EXPECT_EQ(dialog->getComponentSlider(3), nullptr);
    String title(dialog->getTitle());
    title.toMultiByte();
    EXPECT_STREQ(title.text8(), "Color Selector");
}

// The strict comparisons of one button's left edge with its neighbour's right edge demand a gap,
// so buttons that touch fail too.
TEST_F(ColorSelectorTest, ButtonRowFromRightToLeftIsCancelOkApplyAndOkHasTheFocus)
{
    UColorSelectorDialog* dialog = open(0);
    UControl* cancel = buttonOf(dialog, UColorSelectorDialog::kCancelTag);
    UControl* ok = buttonOf(dialog, UColorSelectorDialog::kOkTag);
    UControl* apply = buttonOf(dialog, UColorSelectorDialog::kApplyTag);
    ASSERT_TRUE(cancel && ok && apply);
    EXPECT_GT(cancel->getFrameRect().left, ok->getFrameRect().right);
    EXPECT_GT(ok->getFrameRect().left, apply->getFrameRect().right);
    EXPECT_EQ(cancel->getFrameRect().top, ok->getFrameRect().top);
    EXPECT_EQ(dialog->getFocusControl(), ok);
}

// The clicked red becomes the base colour with value 255. Typing 128 scales that base, 255 * 128 /
// 255 = 128 for red and 0 for the others, which is #800000.
TEST_F(ColorSelectorTest, StandardColourSetsTheComponentsAndTheValueThenScalesTheHue)
{
    UColorSelectorDialog* dialog = open(0x123456);
    clickStandardColor(12);
    ASSERT_EQ(dialog->getStandardColorIndex()->getInt(), 12);
    // An int argument is taken as an index into the standard colours, a uint32_t as an RGB number.
    // This is why RGB literals elsewhere are cast to uint32_t.
    EXPECT_EQ(UColor(12).getRGB(), 0xFF0000u);
    EXPECT_EQ(componentsOf(*dialog), (Components{255, 0, 0, 255}));
    EXPECT_EQ(textOf(dialog->getResultEdit()), "#FF0000");
    EXPECT_EQ(previewPixel(), 0xFF0000u);

    typeInto(dialog->getValueBox(), "128");
    EXPECT_EQ(componentsOf(*dialog), (Components{128, 0, 0, 128}));
    EXPECT_EQ(textOf(dialog->getResultEdit()), "#800000");
}

// Scaling a black base would give black at any value. With white as the base, value 100 gives 100
// in each component, 0x64 in hexadecimal.
TEST_F(ColorSelectorTest, BlackLeavesAWhiteBaseSoTheValueGivesGreys)
{
    UColorSelectorDialog* dialog = open(0x123456);
    clickStandardColor(0);
    EXPECT_EQ(componentsOf(*dialog), (Components{0, 0, 0, 0}));
    EXPECT_EQ(dialog->getBaseColor().getRGB(), 0xFFFFFFu);
    typeInto(dialog->getValueBox(), "100");
    EXPECT_EQ(componentsOf(*dialog), (Components{100, 100, 100, 100}));
    EXPECT_EQ(dialog->getPreview()->getColor().getRGB(), 0x646464u);
}

TEST_F(ColorSelectorTest, TypedColourTextSetsEverythingButTheGrid)
{
    UColorSelectorDialog* dialog = open(0x000000);
    // A choice is made in the grid first, so that the later check for index 5 would notice a reset
    // as well as a new match.
    clickStandardColor(5);
    ASSERT_EQ(dialog->getStandardColorIndex()->getInt(), 5);
    typeInto(dialog->getResultEdit(), "#FF7D7D");
    EXPECT_EQ(componentsOf(*dialog), (Components{255, 125, 125, 255}));
    EXPECT_EQ(dialog->getPreview()->getColor().getRGB(), 0xFF7D7Du);
    // The largest component is already 255, so the base equals the typed colour without scaling.
    EXPECT_EQ(dialog->getBaseColor().getRGB(), 0xFF7D7Du);
    EXPECT_EQ(dialog->getStandardColorIndex()->getInt(), 5) << "the grid's choice is not touched";

    typeInto(dialog->getResultEdit(), "zz");
    EXPECT_EQ(dialog->getResult()->getInt(), 0xFF7D7D) << "text that is no colour changes nothing";
    EXPECT_EQ(componentsOf(*dialog), (Components{255, 125, 125, 255}));
}

TEST_F(ColorSelectorTest, ComponentEditsKeepTheValueAndMixThePreview)
{
    UColorSelectorDialog* dialog = open(0xFF0000);
    UValueBox* greenBox = nullptr;
    // Looks among the siblings of the green slider for the value box that shares green's value
    // object. Comparing the values tells it apart from the boxes of red and blue.
    for (UView* view = dialog->getComponentSlider(1)->getParent()->getFirstSubView(); view;
         view = view->getParent()->getNextSubView(view))
        if (view->isTypeOf("UValueBox") && static_cast<UValueBox*>(view)->getValue() == dialog->getGreen())
            greenBox = static_cast<UValueBox*>(view);
    ASSERT_NE(greenBox, nullptr);
    typeInto(greenBox, "255");
    EXPECT_EQ(componentsOf(*dialog), (Components{255, 255, 0, 255}));
    EXPECT_EQ(previewPixel(), 0xFFFF00u) << "yellow";
    // With the value at 255 nothing is scaled down, so base and mixed colour are the same.
    EXPECT_EQ(dialog->getBaseColor().getRGB(), 0xFFFF00u);
}

// OK writes the colour even when nothing was edited, so dependents get exactly one message, 1,
// although the colour is equal to the old one.
TEST_F(ColorSelectorTest, OkAtOnceKeepsTheColourButAnnouncesIt)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0xC86432)), 0));
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    UpdateHandler::instance(true);
    FObject::addDependent(static_cast<FObject*>(selector.get()), counter.get());
    // The step is queued here and runs inside the modal loop of run(). It captures by reference,
    // so the locals it uses must live until run() returns.
    then([&] {
        UColorSelectorDialog* dialog = frontSelectorDialog();
        ASSERT_NE(dialog, nullptr);
        clickCentre(buttonOf(dialog, UColorSelectorDialog::kOkTag));
    });
    EXPECT_TRUE(selector->run());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(selector->getColor().getRGB(), 0xC86432u);
    // Channels have 16 bits: 0xC8 is stored as 0xC800, and the round trip through the dialog's
    // 8-bit settings must give the same number again.
    EXPECT_EQ(selector->getColor().red, 0xC800);
    EXPECT_EQ(counter->messages, std::vector<int32_t>{1});
    FObject::removeDependent(static_cast<FObject*>(selector.get()), counter.get());
}

// Apply writes to the selector at once. Cancel then drops only the choice made after it, black,
// and does not take the applied red back.
TEST_F(ColorSelectorTest, AppliedColourStaysWhenTheDialogIsCancelled)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0x000000)), 0));
    then([&] {
        UColorSelectorDialog* dialog = frontSelectorDialog();
        ASSERT_NE(dialog, nullptr);
        clickStandardColor(dialog, 12);
        clickCentre(buttonOf(dialog, UColorSelectorDialog::kApplyTag));
        EXPECT_EQ(selector->getColor().getRGB(), 0xFF0000u) << "Apply keeps the dialog open";
        clickStandardColor(dialog, 0);
        clickCentre(buttonOf(dialog, UColorSelectorDialog::kCancelTag));
    });
    EXPECT_TRUE(selector->runDialog());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(selector->getColor().getRGB(), 0xFF0000u);
}

TEST_F(ColorSelectorTest, ARefusedRunKeepsTheColourAndFreesTheDialog)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0x123456)), 0));
    // No modal run while the program quits.
    ASSERT_TRUE(controller_->requestQuit(false));
    // The answer is true even though no dialog ran, so a caller can't tell from it whether the
    // user chose anything.
    EXPECT_TRUE(selector->runDialog());
    EXPECT_EQ(frontSelectorDialog(), nullptr);
    EXPECT_EQ(selector->getColor().getRGB(), 0x123456u);
    // The leak check at exit finds a dialog that kept its own reference.
}

TEST_F(ColorSelectorTest, EscapeClosesWithoutChangingTheColour)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0x00FF00)), 0));
    then([&] {
        UColorSelectorDialog* dialog = frontSelectorDialog();
        ASSERT_NE(dialog, nullptr);
        // Red is chosen first, so that a dialog which applied its state on closing would turn the
        // green selector red.
        clickStandardColor(dialog, 12);
        display().typeKey(key::kEscape);
    });
    EXPECT_TRUE(selector->run()) << "the own dialog answers true whichever way it closed";
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(selector->getColor().getRGB(), 0x00FF00u);
}

// Return confirms the colour the dialog opened with, so both runs leave 0x102030. They differ in
// the answer: false after Escape, true after Return.
TEST_F(ColorSelectorTest, PlatformDialogSetsTheColourOnlyWhenConfirmed)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0x102030)), 1));
    EXPECT_TRUE(selector->usesPlatformDialog());
    then([&] { display().typeKey(key::kEscape); });
    EXPECT_FALSE(selector->run());
    EXPECT_EQ(selector->getColor().getRGB(), 0x102030u);
    then([&] { display().typeKey(key::kReturn); });
    EXPECT_TRUE(selector->run());
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(selector->getColor().getRGB(), 0x102030u);
}

TEST_F(ColorSelectorTest, WithoutAModelOkOnlyClosesAndApplyDoesNothing)
{
    // The pointer has to keep the dialog alive past runModal(), because isOpen() is asked
    // afterwards.
    IPtr<UColorSelectorDialog> dialog(new UColorSelectorDialog(URect(0, 0, 400, 310), nullptr));
    then([&] {
        clickCentre(buttonOf(dialog.get(), UColorSelectorDialog::kApplyTag));
        EXPECT_TRUE(dialog->isOpen()) << "Apply leaves it open";
        clickCentre(buttonOf(dialog.get(), UColorSelectorDialog::kOkTag));
    });
    dialog->runModal();
    EXPECT_FALSE(display().exhausted);
    EXPECT_FALSE(dialog->isOpen());
}

TEST(UColorSelector, CopiesKeepTheColourAndTheDialogChoice)
{
    auto selector = IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(0x336699)), 1));
    // clone() hands over a new reference, which adopt() takes without adding another.
    IPtr<UColorSelector> copy = IPtr<UColorSelector>::adopt(static_cast<UColorSelector*>(selector->clone()));
    EXPECT_EQ(copy->getColor().getRGB(), 0x336699u);
    EXPECT_TRUE(copy->usesPlatformDialog());
    EXPECT_STREQ(copy->className(), "UColorSelector");
    EXPECT_TRUE(copy->isTypeOf("CmObject", true));
    auto plain = IPtr<UColorSelector>::adopt(new UColorSelector());
    EXPECT_EQ(plain->getColor().getRGB(), 0u);
    EXPECT_FALSE(plain->usesPlatformDialog());
}

} // namespace
} // namespace vorn
