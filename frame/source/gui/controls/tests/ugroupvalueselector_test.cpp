// Tests of the grouped value selector as a user drives it: the rows, clicks on values, on the
// "all" row and on recent combinations, the choice written back when the list closes, the
// recent combinations kept in the user defaults, the space key, the list's size, its icons,
// highlight and colours, and the pop-up that shows it.
#include "gui/controls/ugroupvalueselector.h"

#include "gui/app/tests/schemeslots.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/groupvalueselectortesting.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"
#include "gui/tests/windowpixels.h"

#include <cstdlib>
#include <cstring>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using groupvaluetest::GroupValueSelectorPopupTest;
using groupvaluetest::GroupValueSelectorTest;
using groupvaluetest::kVkEscape;
using groupvaluetest::kVkReturn;

// With nothing chosen, the row for all counts as the chosen one. Hiding "video", the third value,
// takes its row out, so "marker" moves up from row 4 to row 3: a row number is not a value index
// plus one once a value is hidden.
TEST_F(GroupValueSelectorTest, RowsAreAllThenTheValuesAndAllIsChosenWhenNothingIs)
{
    types_.hidden.insert("video");
    open();
    EXPECT_EQ(titles(), (std::vector<std::string>{"All Types", "Type audio", "Type midi", "Type marker"}));
    EXPECT_EQ(chosenRows(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(GroupValueSelectorDef::current(), definition_);
}

TEST_F(GroupValueSelectorTest, ClicksToggleValuesAndTheAllRowClearsThem)
{
    open();
    // No recent combination exists yet, so the values begin at row 1, and rows 1 and 3 are audio
    // and video. The choice text puts a comma after each name, the last one too, and the same form
    // serves as the title of a recent row.
    clickRow(1);
    clickRow(3);
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(std::string(definition_->buildChoiceText().text8()), "audio,video,");
    clickRow(3);
    EXPECT_EQ(std::string(definition_->buildChoiceText().text8()), "audio,");
    clickRow(0);
    EXPECT_EQ(chosenRows(), (std::vector<bool>{true, false, false, false, false}));
    // Midi is chosen after the clearing, so the write-back at close must hold midi alone. Row 2 is
    // value index 1, because row 0 is the row for all.
    clickRow(2);
    close();
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(GroupValueSelectorTest, EveryValueWithoutAnExplicitAllMeansNone)
{
    // Without this flag, choosing all four values is written back as four zeros, the same as
    // choosing none. Such a choice is not remembered either, although it has more than two values.
    types_.explicitAll = false;
    chooseValues({0, 1, 2, 3});
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 0, 0, 0}));
    open();
    EXPECT_TRUE(definition_->getRecent().empty());
}

TEST_F(GroupValueSelectorTest, CombinationsOfTwoOrMoreAreRememberedUpToFour)
{
    chooseValues({0});
    open();
    EXPECT_TRUE(definition_->getRecent().empty()) << "one value is never remembered";
    close();
    types_.values[0]->setInt(0);
    // Five combinations compete for four places. The first, "audio,midi,", drops out, and the
    // others are read back newest first.
    const std::vector<std::vector<int32_t>> picks = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {0, 3}};
    for (const auto& pick : picks) {
        // The list opens with the values its owner has set. A value left over from the last pick
        // would already be chosen then and would mix into the next combination.
        for (const auto& value : types_.values)
            value->setInt(0);
        chooseValues(pick);
    }
    open();
    std::vector<std::string> recent;
    for (const String& text : definition_->getRecent())
        recent.push_back(text.text8());
    EXPECT_EQ(recent, (std::vector<std::string>{"audio,marker,", "video,marker,", "midi,video,", "audio,video,"}));
    // The rows: all, four recent ones, four values chosen as the owner has them.
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, false, false, false, false, true, false, false, true}));
    // A click on a value recomputes which recent row the choice is.
    clickRow(6);
    // Row 6 is midi, after the row for all, four recent rows and audio. The first click makes the
    // choice audio, midi and marker; this one takes midi out again, which leaves "audio,marker,",
    // the newest recent row. That row was not marked on opening, although the choice was the same.
    clickRow(6);
    EXPECT_TRUE(definition_->rowAt(1)->isChosen());
    EXPECT_FALSE(definition_->rowAt(2)->isChosen());
}

TEST_F(GroupValueSelectorTest, ARecentCombinationChoosesTheRowsThatStillExist)
{
    chooseValues({1, 2});
    // The owner's values are cleared, so what is chosen later can come only from the click on the
    // recent row.
    for (const auto& value : types_.values)
        value->setInt(0);
    types_.hidden.insert("video");
    open();
    ASSERT_EQ(titles()[1], "midi,video,");
    // The recent row keeps the hidden value's name in its title, but a click can choose only midi,
    // the part that still has a row. The recent row itself stays unmarked, as midi alone is not
    // the combination it names.
    clickRow(1);
    // all, recent, audio, midi, marker.
    EXPECT_EQ(chosenRows(), (std::vector<bool>{false, false, false, true, false}));
    close();
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(GroupValueSelectorTest, TheSpaceKeyClicksTheFocusRow)
{
    open();
    auto* list = static_cast<UMatrixView*>(view_);
    // Moving the focus does not click, so row 2 becomes chosen through the space key alone. The
    // other key code answers false, which tells the caller that the list did not use it.
    list->setFocusRowAndAnchor(2);
    EXPECT_TRUE(definition_->handleKey(UKeyCode(u' ', 7, 0)));
    EXPECT_TRUE(definition_->rowAt(2)->isChosen());
    EXPECT_FALSE(definition_->handleKey(UKeyCode(0, 4, 0)));
}

TEST_F(GroupValueSelectorTest, TheListIsAtLeast218WideAndAsHighAsItsRows)
{
    open();
    auto* list = static_cast<UMatrixView*>(view_);
    EXPECT_EQ(list->getRowHeight(), GroupValueSelectorDef::kDefaultRowHeight);
    EXPECT_EQ(list->getFrameRect().getWidth(), GroupValueSelectorController::kMinimumWidth);
    EXPECT_EQ(list->getHeight(), 5 * GroupValueSelectorDef::kDefaultRowHeight);
    close();
    // The name is changed while the list is closed, and the next open measures it. The test then
    // reads view_ again, because the earlier list pointer was taken before the close.
    types_.names[0] = std::string(60, 'w');
    open();
    EXPECT_EQ(static_cast<UMatrixView*>(view_)->getFrameRect().getWidth(), definition_->getWidestRow() + 10);
    // The width check above would also pass if both widths were equal. This one makes sure that
    // the long name, and not the minimum, decides the width.
    EXPECT_GT(definition_->getWidestRow() + 10, GroupValueSelectorController::kMinimumWidth);
}

TEST_F(GroupValueSelectorTest, AChosenRowsSquareTakesTheSelectColour)
{
    open();
    clickRow(1);
    clickRow(3);
    // Work queued by the clicks has to run before the redraw, or the pixels could show the state
    // before them.
    controller().flushDeferred();
    window_->redraw();
    UMatrixClient* client = static_cast<UMatrixView*>(view_)->getMatrixClient();
    // Reads the middle of the square at the left of a cell. The square is as wide as the cell is
    // high, so half the height from the left edge is its centre; no icon is set here that would
    // cover the fill.
    auto squareColour = [&](int32_t row) {
        URect cell;
        client->getCellRect(0, row, cell);
        return painttest::viewPixel(client, cell.left + cell.getHeight() / 2, (cell.top + cell.bottom) / 2);
    };
    EXPECT_EQ(squareColour(1), UColor(1).getRGB());
    EXPECT_EQ(squareColour(2), UColor(7).getRGB());
}

TEST_F(GroupValueSelectorTest, TheSquareShowsTheRowsIconCentred)
{
    types_.icons["midi"] = controltest::makeBitmap(8, 8, [](int32_t, int32_t) { return 0xFF0000u; });
    open();
    ASSERT_NE(definition_->rowAt(2)->getIcon(), nullptr);
    EXPECT_EQ(definition_->rowAt(1)->getIcon(), nullptr);
    const URect midi = cellOf(2);
    const URect audio = cellOf(1);
    // The square: the cell's height wide, 3 pixels from the top and 2 from the bottom.
    const int32_t centreY = midi.top + 3 + (midi.getHeight() - 5) / 2;
    EXPECT_EQ(clientPixel(midi.left + midi.getHeight() / 2, centreY), 0xFF0000u);
    // An 8 pixel icon centred on a point reaches from 4 before it to 3 after it. Minus 4 is
    // therefore its first pixel, and minus 5 in the next check already shows the square's own
    // fill.
    EXPECT_EQ(clientPixel(midi.left + midi.getHeight() / 2 - 4, centreY - 4), 0xFF0000u);
    EXPECT_EQ(clientPixel(midi.left + midi.getHeight() / 2 - 5, centreY), UColor(7).getRGB()) << "beside the icon";
    EXPECT_EQ(clientPixel(audio.left + audio.getHeight() / 2, audio.top + 3 + (audio.getHeight() - 5) / 2), UColor(7).getRGB());
}

TEST_F(GroupValueSelectorTest, TheSelectionHighlightVeilsTheRowRightOfItsSquare)
{
    open();
    const URect cell = cellOf(2);
    const int32_t middle = (cell.top + cell.bottom) / 2;
    // The four probes are the row's middle near the right edge, the square's centre, and one point
    // each in the strips at the top and the bottom. Only the first may change when the row is
    // selected.
    const Point probes[] = {Point(cell.right - 5, middle), Point(cell.left + cell.getHeight() / 2, middle),
                            Point(cell.right - 5, cell.top + 1), Point(cell.right - 5, cell.bottom - 1)};
    uint32_t before[4];
    for (int32_t i = 0; i < 4; ++i)
        before[i] = clientPixel(probes[i].x, probes[i].y);
    static_cast<UMatrixView*>(view_)->selectRow(2);
    uint32_t after[4];
    for (int32_t i = 0; i < 4; ++i)
        after[i] = clientPixel(probes[i].x, probes[i].y);
    // Three eighths of the highlight colour over what was there.
    const uint32_t veil = UColor(19).getRGB();
    // Each colour channel is blended by itself, with 95 / 255 as the share of the highlight. A
    // channel of 200 under a highlight of 40 gives 200 - 160 * 95 / 255, which is 141 in whole
    // numbers. The tolerance of 2 allows for other rounding in the drawing.
    for (int32_t shift : {0, 8, 16}) {
        const int32_t under = int32_t((before[0] >> shift) & 0xFF);
        const int32_t over = int32_t((veil >> shift) & 0xFF);
        const int32_t expected = under + (over - under) * 95 / 255;
        EXPECT_LE(std::abs(int32_t((after[0] >> shift) & 0xFF) - expected), 2) << shift;
    }
    // If the highlight were close to the ground colour, the tolerance above would accept a row
    // that was not drawn over at all.
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]) << "the square stays";
    EXPECT_EQ(after[2], before[2]) << "3 pixels at the top stay";
    EXPECT_EQ(after[3], before[3]) << "2 pixels at the bottom stay";
}

TEST_F(GroupValueSelectorTest, TheListTakesTheCommonListColoursOfTheSkin)
{
    // Declared before the scheme and so destroyed after it. installSchemes is a static call whose
    // effect does not end with this test's own variables.
    SchemeSlotsKeeper keep;
    auto scheme = IPtr<UScheme>::adopt(new UScheme);
    const std::pair<int32_t, const char*> slots[] = {{0, "mbCommonMvBackColor"}, {1, "mbCommonMvForeColor"},
                                                     {2, "mbCommonMvSelectColor"}, {7, "mbCommonMvFocusColor"},
                                                     {10, "mbCommonMvStripedRowColor"}};
    // Each slot gets a colour of its own, the base plus the slot number, so slot 10 has 0x10203A.
    // Two slots taken for each other would show up as a wrong colour.
    uint32_t rgb = 0x102030;
    for (const auto& [slot, name] : slots)
        scheme->setSkinColor(name, UColor(rgb + uint32_t(slot)));
    UDelegatingScheme::installSchemes(scheme.get(), nullptr, nullptr, nullptr);
    open();
    for (const auto& [slot, name] : slots)
        EXPECT_EQ(definition_->getClientColor(slot).getRGB(), rgb + uint32_t(slot)) << name;
    close();
}

// The pop-up, driven by the steps in the idle passes of its modal loop.
TEST_F(GroupValueSelectorPopupTest, ClicksToggleSeveralValuesAndClosingAppliesTheChoice)
{
    bool openAfterClicks = false;
    std::vector<bool> rowsWhileOpen;
    // The steps run inside the modal loop, and runPopup returns only when the pop-up has closed.
    // What holds only while it is open must therefore be copied out by a step and checked
    // afterwards.
    EXPECT_TRUE(runPopup("TypePopup", {clickAt(1), clickAt(3),
                                       [&] {
                                           openAfterClicks = UMatrixPopupSelector::getOpenPopup() != nullptr;
                                           GroupValueSelectorDef* open = GroupValueSelectorDef::current();
                                           // Without a current list the loop adds nothing, and the
                                           // comparison after the pop-up fails instead of a null
                                           // pointer being used.
                                           for (int32_t i = 0; open && i < open->countRows(); ++i)
                                               rowsWhileOpen.push_back(open->rowAt(i)->isChosen());
                                       },
                                       key(kVkReturn)}));
    EXPECT_TRUE(openAfterClicks) << "a click on a row keeps the pop-up open";
    EXPECT_EQ(rowsWhileOpen, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
    EXPECT_EQ(GroupValueSelectorDef::current(), nullptr) << "the list went with the pop-up";
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{1, 0, 1, 0}));
    // The combination is remembered for the next pop-up, which Escape closes as it is.
    std::vector<std::string> titlesThen;
    EXPECT_TRUE(runPopup("TypePopup", {[&] {
                                           if (GroupValueSelectorDef* open = GroupValueSelectorDef::current())
                                               for (int32_t i = 0; i < open->countRows(); ++i)
                                                   titlesThen.push_back(open->rowAt(i)->getTitle().text8());
                                       },
                                       key(kVkEscape)}));
    // Stops the test before titlesThen[1] is read from a list that is too short.
    ASSERT_GE(titlesThen.size(), 2u);
    EXPECT_EQ(titlesThen[1], "audio,video,");
    EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{1, 0, 1, 0}));
}

TEST_F(GroupValueSelectorPopupTest, ATemplateWithoutTheListShowsNothing)
{
    int32_t ran = 0;
    for (const char* name : {"NoList", "NoSuchTemplate"}) {
        // runPopup answers false both for a template that lacks the list and for a name with no
        // template. The step only counts, so ran shows whether a loop was entered.
        EXPECT_FALSE(runPopup(name, {[&] { ++ran; }})) << name;
        EXPECT_EQ(types_.chosen(), (std::vector<int32_t>{0, 0, 0, 0}));
    }
    EXPECT_EQ(ran, 0) << "no pop-up loop ran";
}

} // namespace
} // namespace vorn
