// Tests of the font dialog as a user drives it: picking a face, the style boxes, the size and the
// colour, accepting and cancelling, a face that is not installed, and the face list's cells drawn
// in their own faces.
#include "gui/controls/ufontdialog.h"

#include "collect/fmessage.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ufonttable.h"
#include "gui/dialogs/ucolordialog.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// The dialog is created inside runFontDialog, so a step can reach it only by asking for the modal
// window in front. The type is checked before the cast, and the answer is null when no modal
// window is open or when another kind, such as the colour dialog, is in front.
UFontDialog* frontFontDialog()
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf("UFontDialog") ? static_cast<UFontDialog*>(window) : nullptr;
}

// Works on a copy because the conversion changes the string in place. 65001 is the Windows code
// page number of UTF-8. A string without text gives "", since a std::string must not be built from
// a null pointer.
std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

// Puts a TrackingDisplay in the place of the display that DialogTest set up and gives the old one
// back at the end. The helpers turn a view, a style index or a list row into a press at a screen
// position, so that the tests go through the dialog's own mouse handling.
class FontDialogTest : public DialogTest
{
protected:
    // install hands back the display that was in place, and the fixture owns it until the
    // destructor.
    FontDialogTest() : scripted_(OsDisplay::install(std::make_unique<dialogtest::TrackingDisplay>())) {}
    // This runs before the destructor of DialogTest, so the base class is torn down with its own
    // display in place again.
    ~FontDialogTest() override { OsDisplay::install(std::move(scripted_)); }

    void SetUp() override
    {
        table_ = UFontTable::instance();
        ASSERT_NE(table_, nullptr);
        // The tests use faces 0 and 1 without a check of their own, and faceAt dereferences what
        // getFont returns. A failure here keeps the test body from running.
        ASSERT_GE(table_->countFonts(), 2) << "the machine's faces";
    }

    // A click at the middle of the view's rectangle given in its own coordinates; a control that
    // follows the mouse sees the release while it waits.
    void clickIn(UView* view, const URect& local)
    {
        // A cell from (0, 20) to (100, 40) gives the middle (50, 30). localToWindow changes the
        // point in place, so it must come before the conversion to the screen.
        UPoint middle((local.left + local.right) / 2, (local.top + local.bottom) / 2);
        view->localToWindow(middle);
        const Point screen = view->getWindow()->clientToScreen(Point(middle.x, middle.y));
        // The cast holds because the constructor installed a TrackingDisplay.
        static_cast<dialogtest::TrackingDisplay&>(display()).press(screen);
    }
    void clickView(UView* view) { clickIn(view, view->getSizeRect()); }
    // The check box of style i in the dialog's style panel.
    static UView* styleBox(UFontDialog* dialog, int32_t index)
    {
        // Counts through the panel's sub views, so it relies on the check boxes being its first
        // ones, in style order. With too few sub views the result is null, which clickView can't
        // take.
        UView* box = dialog->getStylePanel()->getFirstSubView();
        for (int32_t i = 0; box && i < index; ++i)
            box = dialog->getStylePanel()->getNextSubView(box);
        return box;
    }
    void clickRow(UFontDialog* dialog, int32_t row)
    {
        UMatrixView* list = dialog->getFaceList();
        URect cell;
        // The cell's rectangle is in the coordinates of the matrix client, which is why the click
        // goes there and not to the list view. A failed assertion leaves only this helper; the
        // step that called it carries on.
        ASSERT_TRUE(list->getCellRect(0, row, cell));
        clickIn(list->getMatrixClient(), cell);
    }
    // Returns a widened copy: the tests pass text16() on to UFont, and the table's own string must
    // stay as it is. The index has to be that of an installed face.
    String faceAt(int32_t index) const
    {
        String face(table_->getFont(index)->face);
        face.toWideString();
        return face;
    }

    std::unique_ptr<OsDisplay> scripted_;
    UFontTable* table_ = nullptr;
};

} // namespace

TEST(UFontSelector, KeepsAFontAndItsOptionThroughCopies)
{
    UFont font(0, u"Liberation Sans", 14, UFont::kItalic, 0, 1.0f);
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(font, 7));
    // clone returns a reference of its own, which adopt takes over without adding another.
    IPtr<UFontSelector> copy = IPtr<UFontSelector>::adopt(static_cast<UFontSelector*>(selector->clone()));
    EXPECT_EQ(copy->getOption(), 7);
    EXPECT_EQ(text8(copy->getFont().face), "Liberation Sans");
    EXPECT_EQ(copy->getFont().size, 14);
    EXPECT_TRUE(copy->isTypeOf("UFontSelector"));
    EXPECT_TRUE(copy->isTypeOf("CmObject"));
}

// The steps given to then() wait until runFontDialog has the dialog open, so the checks after that
// call see the finished result. They may capture locals by reference because the run ends before
// the test returns.
TEST_F(FontDialogTest, OpensOnTheFontAndAcceptingTakesTheUsersChoice)
{
    const String first = faceAt(0);
    const String second = faceAt(1);
    UFont start(0, first.text16(), 10, UFont::kItalic, 0, 1.0f);
    start.setColor(UColor(uint32_t(0x102030)));
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(start, 0));
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text8(dialog->getTitle()), "Select Font");
        // A row of the list has the same number as its face in the font table, so face 0 is row 0.
        EXPECT_EQ(dialog->getFaceList()->getSelectedRow(), 0);
        EXPECT_EQ(dialog->getStylePanel()->getStyle(), UFont::kItalic);
        EXPECT_EQ(dialog->getSizeValue()->getInt(), 10);
        EXPECT_EQ(dialog->getColorCell()->getColor().getRGB(), 0x102030u);
        EXPECT_GE(dialog->getWidth(), 300);
        EXPECT_GE(dialog->getHeight(), 300);
        clickRow(dialog, 1);
    });
    // From italic alone, the three clicks flip three separate style bits: bold and strike-out come
    // on and italic goes off. Box 2 is left alone.
    then([&] { clickView(styleBox(frontFontDialog(), 0)); });
    then([&] { clickView(styleBox(frontFontDialog(), 1)); });
    then([&] { clickView(styleBox(frontFontDialog(), 3)); });
    then([&] { frontFontDialog()->getSizeValue()->setInt(24); });
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getFaceList()->getSelectedRow(), 1);
        EXPECT_EQ(dialog->getStylePanel()->getStyle(), UFont::kBold | UFont::kStrikeOut) << "italic clicked off";
        display().typeKey(key::kReturn);
    });
    EXPECT_TRUE(UFontDialog::runFontDialog(*selector));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(selector->getFont().face), text8(second));
    EXPECT_EQ(selector->getFont().flags, UFont::kBold | UFont::kStrikeOut);
    EXPECT_EQ(selector->getFont().size, 24);
    // No step touched the colour, so the starting one must pass through the dialog and come back.
    EXPECT_EQ(selector->getFont().color.getRGB(), 0x102030u);
}

// Face, style, size and colour are all changed in the dialog before Escape, so a selector written
// to before the dialog is accepted would show it.
TEST_F(FontDialogTest, CancellingLeavesTheSelectorUntouched)
{
    const String first = faceAt(0);
    UFont start(0, first.text16(), 11, 0, 0, 1.0f);
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(start, 0));
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        clickRow(dialog, 1);
    });
    then([&] { clickView(styleBox(frontFontDialog(), 2)); });
    then([&] {
        frontFontDialog()->getSizeValue()->setInt(40);
        frontFontDialog()->getColorCell()->setColor(UColor(uint32_t(0xFF0000)));
    });
    then([&] { display().typeKey(key::kEscape); });
    EXPECT_FALSE(UFontDialog::runFontDialog(*selector));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(text8(selector->getFont().face), text8(first));
    EXPECT_EQ(selector->getFont().flags, 0);
    EXPECT_EQ(selector->getFont().size, 11);
}

TEST_F(FontDialogTest, AFaceThatIsNotInstalledKeepsItsNameWithTheNewStyles)
{
    UFont start(0, u"No Such Face Anywhere", 12, 0, 0, 1.0f);
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(start, 0));
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        // With no row selected there is no face to take from the list, so accepting has to keep
        // the name the selector came with.
        EXPECT_EQ(dialog->getFaceList()->getSelectedRow(), -1) << "no face selected";
    });
    // The index is captured by value because the steps run during runFontDialog, after the loop
    // has ended.
    for (int32_t i = 0; i < UFontStylePanel::kStyleCount; ++i)
        then([this, i] { clickView(styleBox(frontFontDialog(), i)); });
    then([&] { display().typeKey(key::kReturn); });
    EXPECT_TRUE(UFontDialog::runFontDialog(*selector));
    EXPECT_EQ(text8(selector->getFont().face), "No Such Face Anywhere");
    // 15 is 1 + 2 + 4 + 8: the start had no style, so each box must have set a bit of its own.
    EXPECT_EQ(selector->getFont().flags, 15) << "all four boxes";
}

// Needs no modal run: the dialog is built, given a font and cloned directly. The clone must show
// the same values through different control objects.
TEST_F(FontDialogTest, ACloneHasControlsOfItsOwnAndLeavesTheDialogWhole)
{
    IPtr<UFontDialog> dialog = IPtr<UFontDialog>::adopt(new UFontDialog);
    UFont font(0, faceAt(1).text16(), 17, UFont::kBold, 0, 1.0f);
    font.setColor(UColor(uint32_t(0x405060)));
    dialog->setFont(font);
    // Gives the dialog a focus control, so that the clone has one to map to its own controls.
    dialog->setFocusView(dialog->getColorCell());
    ASSERT_EQ(dialog->getFocusControl(), dialog->getColorCell());

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(dialog->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isTypeOf("UFontDialog"));
    auto* clone = static_cast<UFontDialog*>(copy.get());
    EXPECT_NE(clone->getFaceList(), dialog->getFaceList());
    EXPECT_NE(clone->getStylePanel(), dialog->getStylePanel());
    EXPECT_NE(clone->getSizeValue(), dialog->getSizeValue());
    EXPECT_NE(clone->getColorCell(), dialog->getColorCell());
    // A focus pointer copied as it stands would lead from the clone into the original dialog.
    EXPECT_NE(clone->getFocusControl(), dialog->getFocusControl());
    EXPECT_EQ(clone->getFaceList()->getSelectedRow(), 1);
    EXPECT_EQ(clone->getStylePanel()->getStyle(), UFont::kBold);
    EXPECT_EQ(clone->getSizeValue()->getInt(), 17);
    EXPECT_EQ(clone->getColorCell()->getColor().getRGB(), 0x405060u);

    // Letting the clone go leaves the dialog its focus control and its controls.
    copy = nullptr;
    ASSERT_EQ(dialog->getFocusControl(), dialog->getColorCell());
    EXPECT_EQ(dialog->getColorCell()->getColor().getRGB(), 0x405060u);
    EXPECT_EQ(dialog->getSizeValue()->getInt(), 17);
}

// The refusal must come back as false, as a cancelled dialog does, with the selector unchanged and
// no modal window left in front.
TEST_F(FontDialogTest, ARefusedRunLeavesTheSelectorAndFreesTheDialog)
{
    UFont start(0, u"Liberation Sans", 13, 0, 0, 1.0f);
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(start, 0));
    // No modal run while the program quits.
    ASSERT_TRUE(controller_->requestQuit(false));
    EXPECT_FALSE(UFontDialog::runFontDialog(*selector));
    EXPECT_EQ(selector->getFont().size, 13);
    EXPECT_EQ(dialogtest::ScriptedDisplay::frontModal(), nullptr);
    // The leak check at exit finds a dialog that kept its own reference.
}

// The limits belong to the size value itself, so setting it is enough and the dialog need not run.
// Values outside are moved to the nearer end, as -5 to 1 and 201 to 200, while 1 and 200
// themselves are kept.
TEST_F(FontDialogTest, SizesStayInsideOneTo200)
{
    IPtr<UFontDialog> dialog = IPtr<UFontDialog>::adopt(new UFontDialog);
    const struct
    {
        int32_t entered;
        int32_t kept;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {200, 200}, {201, 200}, {5000, 200}};
    for (const auto& row : cases) {
        dialog->getSizeValue()->setInt(row.entered);
        EXPECT_EQ(dialog->getSizeValue()->getInt(), row.kept) << row.entered;
    }
}

// The click on the colour cell opens a second modal window over the first, so the next step finds
// the colour dialog in front. Once that closes, the font dialog is in front again for the step
// after it.
TEST_F(FontDialogTest, TheColourCellOpensTheColourDialogAndKeepsItsColourWhenThatIsCancelled)
{
    IPtr<UFontSelector> selector = IPtr<UFontSelector>::adopt(new UFontSelector(0));
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->getColorCell()->setColor(UColor(uint32_t(0x102030)));
        clickView(dialog->getColorCell());
    });
    then([&] {
        UWindow* front = dialogtest::ScriptedDisplay::frontModal();
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(front->isTypeOf("UColorDialog")) << front->className();
        // Enters a value first, so that Escape has a change to discard.
        display().typeText("255");
        display().typeKey(key::kEscape);
    });
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getColorCell()->getColor().getRGB(), 0x102030u) << "a cancelled colour dialog";
        clickView(dialog->getColorCell());
    });
    then([&] {
        // Tab moves from red to green to blue: 255, 128 and 7 are FF, 80 and 07, which gives
        // 0xFF8007. Return closes only the colour dialog; the font dialog needs its own in the
        // next step.
        display().typeText("255");
        display().typeKey(key::kTab);
        display().typeText("128");
        display().typeKey(key::kTab);
        display().typeText("7");
        display().typeKey(key::kReturn);
    });
    then([&] {
        UFontDialog* dialog = frontFontDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getColorCell()->getColor().getRGB(), 0xFF8007u);
        display().typeKey(key::kReturn);
    });
    EXPECT_TRUE(UFontDialog::runFontDialog(*selector));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(selector->getFont().color.getRGB(), 0xFF8007u);
}

// Compares pixels: the list's cell must equal the name drawn with the row's own font and differ
// from the same name drawn with the other font.
TEST_F(FontDialogTest, EachFaceIsDrawnInItsOwnFace)
{
    IPtr<UFontDialog> dialog = IPtr<UFontDialog>::adopt(new UFontDialog);
    UMatrixDef* definition = dialog->getFaceList()->getDefinition();
    ASSERT_NE(definition, nullptr);
    const int32_t mono = table_->indexOfFont(u"Liberation Mono");
    const int32_t serif = table_->indexOfFont(u"Liberation Serif");
    ASSERT_GE(mono, 0);
    ASSERT_GE(serif, 0);
    const URect cell(0, 0, 200, 24);

    // The row's face name drawn by the list, and the same name drawn in a given face.
    auto drawnByList = [&](int32_t row, DrawingCanvas& canvas) {
        // The white ground lets the later count tell text from background.
        canvas.bitmap->fill(UColor(uint32_t(0xFFFFFF)));
        UDrawPort port(canvas.view);
        return definition->drawCell(port, cell, 0, row);
    };
    auto drawnInFace = [&](int32_t row, int32_t face, DrawingCanvas& canvas) {
        canvas.bitmap->fill(UColor(uint32_t(0xFFFFFF)));
        UDrawPort port(canvas.view);
        // A copy, so that the port works with a font apart from the table's entry.
        UFont font(*table_->getFont(face));
        port.setFont(font);
        String name(table_->getFont(row)->face);
        name.toWideString();
        // The rectangle and the last two arguments have to agree with what the list uses for its
        // cells, or the pixel comparison fails even in the right face.
        port.drawString(name.text16(), cell, 1, 2);
    };
    auto same = [](const DrawingCanvas& a, const DrawingCanvas& b) {
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 200; ++x)
                if (a.rgb(x, y) != b.rgb(x, y))
                    return false;
        return true;
    };
    // For the mono row the other face is serif, and for the serif row it is mono.
    for (int32_t row : {mono, serif}) {
        DrawingCanvas list(200, 24);
        DrawingCanvas own(200, 24);
        DrawingCanvas other(200, 24);
        ASSERT_TRUE(drawnByList(row, list));
        // Fewer than 4800 white pixels means that something was drawn. Without this check two
        // blank canvases would pass as equal.
        EXPECT_LT(list.countColor(0xFFFFFF), 200 * 24) << "the name is drawn";
        drawnInFace(row, row, own);
        drawnInFace(row, row == mono ? serif : mono, other);
        EXPECT_TRUE(same(list, own)) << "row " << row << " in its own face";
        // Shows that the comparison can tell the two faces apart, which gives the equality above
        // its worth.
        EXPECT_FALSE(same(list, other)) << "row " << row << " not in another face";
    }
    // Rows count from 0, so the number of faces is the first row past the end.
    DrawingCanvas beyond(200, 24);
    EXPECT_FALSE(drawnByList(table_->countFonts(), beyond)) << "no row beyond the faces";
}

} // namespace vorn
