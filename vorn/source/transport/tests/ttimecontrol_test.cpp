// Tests of the time control, driven as a user drives it on the headless display: the field
// editing begins with the focus at the field its format starts with, typed digits fill the
// field and move on, steps carry through the value, Return commits and Escape discards, a
// typed bar number locates to its bar's start, the wheel steps the field under the mouse, and the
// pointer shows the skin's nudge cursors where a click steps.
#include "transport/ttimecontrol.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/tests/cursortesting.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uvaluebox.h"
#include "gui/graphics/ufont.h"
#include "gui/os/oswindow.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/shell/udocwindow.h"
#include "gui/view/clipboardshortcuts.h"
#include "gui/view/udragpack.h"
#include "storage/fnpath.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/ttimevalue.h"

#include <functional>
#include <limits>
#include <vector>

namespace vorn {
namespace {

// The constructor takes character, key type and modifiers in that order, so a key made here
// carries a character alone, as a typed digit or separator does.
UKeyCode character(char16_t c)
{
    UKeyCode key(c, 0, 0);
    return key;
}

// The counterpart of character: the character is 0 and the type alone says which key it is, as for
// Return, Escape and the arrows.
UKeyCode named(uint8_t type)
{
    return UKeyCode(0, type, 0);
}

struct TimeControlFixture : controllertest::ControllerTest
{
    IPtr<UPanel> window = IPtr<UPanel>::adopt(new UPanel(URect(100, 100, 400, 140), 0, ConstString(u"Time")));
    // Null until bind has run, so a test calls bind before it touches the control, the value or
    // the helpers below. The fixture never deletes this pointer itself.
    TTimeControl* control = nullptr;
    IPtr<TTimeValue> value;

    // Builds the value first because the control is constructed on it, then shows the window,
    // since focus, mouse positions and drawing need a control on screen. The control is 280 pixels
    // wide and 30 high, and the mouse tests reckon with that. A failing assertion in here returns
    // from bind alone, not from the test that called it.
    void bind(const TTime& time)
    {
        value = IPtr<TTimeValue>::adopt(new TTimeValue(time));
        control = new TTimeControl(URect(0, 0, 280, 30), 0, value.get(), ConstString(), -1);
        window->addView(control);
        window->addRef();
        ASSERT_TRUE(window->show());
    }
    void TearDown() override
    {
        // The focus is taken away while the window and the control are still there, and before the
        // window is cancelled. The desktop is asked for with peek and tested, because there may be
        // none at this point.
        if (UDesktop* desktop = UDesktop::peek())
            desktop->setFocusView(nullptr);
        window->cancel();
    }
    // Sends the keys straight to the control, one at a time up to the terminating zero, and
    // ignores what keyDown returns. Separators go the same way as digits, so a string such as 3.45
    // types a number, moves on and types the next.
    void type(const char16_t* keys)
    {
        for (const char16_t* k = keys; *k; ++k)
            control->keyDown(character(*k));
    }
    // Reads the bound value and not the fields the control shows. Digits that are typed but not
    // yet committed are therefore not seen here.
    double seconds() const { return value->getTime().getSeconds(); }
    // The mouse over the control's point (its own coordinates), the x at 10 pixels down.
    void pointAt(int32_t x)
    {
        UPoint at(x, 10);
        // The point is converted in place, from the control's coordinates to the window's, and
        // then from the window's to the screen's, which is what the display expects.
        control->localToWindow(at);
        display().injectMouseMove(window->clientToScreen(Point(at.x, at.y)));
    }
};

TEST_F(TimeControlFixture, FocusStartsAtTheMinutesAndTypedDigitsFillTheFieldThenMoveOn)
{
    bind(TTime(TTimeDomain::secondsDomain(), 0.0));
    ASSERT_TRUE(control->takeFocus());
    EXPECT_TRUE(control->isFieldEditing());
    EXPECT_TRUE(value->isEditing());
    // The selected field is asked of the class and not of an object, so it is shared by the
    // controls and not kept in this one.
    EXPECT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
    type(u"12");
    EXPECT_EQ(TTimeControl::getSelectedField(), TTimeFields::kSecond) << "two digits fill the field";
    // One digit does not fill the seconds field, so the selection stays there and Return takes the
    // 3 as it stands: 12 minutes and 3 seconds are 723 seconds.
    type(u"3");
    EXPECT_DOUBLE_EQ(seconds(), 0.0) << "nothing reaches the value before the commit";
    control->keyDown(named(UKeyType::kReturn));
    EXPECT_FALSE(control->isFieldEditing());
    EXPECT_FALSE(value->isEditing());
    EXPECT_DOUBLE_EQ(seconds(), 12 * 60.0 + 3.0);
}

TEST_F(TimeControlFixture, EscapeDiscardsTheTypedDigits)
{
    bind(TTime(TTimeDomain::secondsDomain(), 65.0));
    ASSERT_TRUE(control->takeFocus());
    // 65 seconds show as 1 minute 5, and typing replaces the 1 by 44 in the fields alone. After
    // Escape the value must still be 65 and the minutes field must read 1 again, so the fields
    // have to be filled anew from the value.
    type(u"44");
    control->keyDown(named(UKeyType::kEscape));
    EXPECT_FALSE(control->isFieldEditing());
    EXPECT_DOUBLE_EQ(seconds(), 65.0);
    EXPECT_EQ(control->getFields().getNumber(TTimeFields::kMinute), 1);
}

TEST_F(TimeControlFixture, StepsCarryThroughTheValueAndSeparatorsMoveTheSelection)
{
    bind(TTime(TTimeDomain::secondsDomain(), 59.0));
    ASSERT_TRUE(control->takeFocus());
    // A separator typed before any digit moves on from the minutes to the seconds and leaves the
    // minutes as they were.
    control->keyDown(character(u':'));
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kSecond);
    control->keyDown(named(UKeyType::kUp));
    EXPECT_DOUBLE_EQ(seconds(), 60.0) << "a step is an edit of the value at once";
    EXPECT_EQ(control->getFields().getNumber(TTimeFields::kMinute), 1);
    EXPECT_EQ(control->getFields().getNumber(TTimeFields::kSecond), 0) << "59 + 1 is the next minute";
    control->keyDown(named(UKeyType::kLeft));
    EXPECT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
    // One minute down from 1:00 gives 0, the counterpart of the carry above: the step goes through
    // the whole time and not just the number in the field.
    control->keyDown(named(UKeyType::kDown));
    EXPECT_DOUBLE_EQ(seconds(), 0.0);
    EXPECT_FALSE(control->keyDown(UKeyCode(0, UKeyType::kUp, UModifier::kShift))) << "modified steps pass on";
    for (int i = 0; i < 10; ++i)
        control->keyDown(named(UKeyType::kRight));
    EXPECT_EQ(TTimeControl::getSelectedField(), control->getFields().lastFieldIndex()) << "held to the last field";
}

TEST_F(TimeControlFixture, BackspaceKeepsTheLeadingDigitsAndTheNextDigitAppends)
{
    // A sample count has a single field, index 0, so the editing starts there and the digits typed
    // are the whole number.
    bind(TTime(TTimeDomain(kTimeSamples, 1000.0), 123.0));
    ASSERT_TRUE(control->takeFocus());
    EXPECT_EQ(TTimeControl::getSelectedField(), 0);
    // Backspace drops the last digit, 123 to 12, and leaves the field open for more: the 4 that
    // follows gives 124. Without the Backspace the first digit typed would replace the number
    // shown.
    control->keyDown(named(UKeyType::kBackspace));
    EXPECT_EQ(control->getFields().getNumber(0), 12);
    type(u"4");
    EXPECT_EQ(control->getFields().getNumber(0), 124);
    control->keyDown(named(UKeyType::kReturn));
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 124.0);
}

// The start is 1920 + 960 + 17 = 2897 ticks, with 1920 ticks to a 4/4 bar and 480 to a beat.
// Typing a bar alone must clear the beat, sixteenth and tick below it, so 5 and Return give 7680
// and not the same place within bar 5.
TEST_F(TimeControlFixture, TypedBarNumberAndReturnLocateToTheStartOfThatBar)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack({{0, 4, 4}}));
    const TTimeDomain ticks(tempo.get(), signature.get());
    // Bar 2, beat 3 and a bit.
    bind(TTime(ticks, 1920.0 + 960.0 + 17.0));
    ASSERT_TRUE(control->takeFocus());
    ASSERT_EQ(TTimeControl::getSelectedField(), 0);
    EXPECT_EQ(control->getFields().getDisplayNumber(TTimeFields::kBar), 2) << "positions count bars from 1";
    type(u"5");
    control->keyDown(named(UKeyType::kReturn));
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 4 * 1920.0) << "bar 5, beat 1, sixteenth 1, tick 0";
    EXPECT_EQ(control->getFields().getDisplayNumber(TTimeFields::kBeat), 1);
}

// A number too large for its field is kept as typed until Return, and the commit then adds up the
// units. From 65 seconds, 75 in the minutes field gives 75 * 60 + 5 = 4505, because the 5 seconds
// that were not typed over stay.
TEST_F(TimeControlFixture, FieldsTypedBeyondTheirLimitsCarryIntoTheNextUnit)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack({{0, 4, 4}}));
    const TTimeDomain ticks(tempo.get(), signature.get());
    struct Case
    {
        TTimeDomain domain;
        double time;
        const char16_t* keys;
        double carried;
    };
    // Each from the field editing starts at: minutes 75; seconds 60; frame 25 at 25 fps; frame
    // 45 of 40; beat 17.
    const Case cases[] = {
        {TTimeDomain::secondsDomain(), 65.0, u"75", 75 * 60.0 + 5.0},
        {TTimeDomain::secondsDomain(), 65.0, u":60", 120.0},
        {TTimeDomain(kTime25, 0.0), 30.0, u"0000" u"25", 25.0},
        {TTimeDomain(kTimeFeet16, 0.0), 85.0, u"3.45", 3 * 40.0 + 45.0},
        {ticks, 1920.0, u"2.17", 1920.0 + 16 * 480.0},
    };
    bind(TTime(TTimeDomain::secondsDomain(), 0.0));
    for (const Case& c : cases) {
        IPtr<TTimeValue> bound = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(c.domain, c.time)));
        // Binding another value also changes the format the control edits, so one control runs
        // through seconds, frames, feet and bars. The fixture's own value is not touched by these
        // cases.
        control->setValue(bound.get());
        ASSERT_TRUE(control->takeFocus());
        type(c.keys);
        control->keyDown(named(UKeyType::kReturn));
        EXPECT_FALSE(control->isFieldEditing());
        EXPECT_DOUBLE_EQ(bound->getTime().getValue(), c.carried) << "kind " << c.domain.getKind();
        // Fields of the same kind are filled from the committed value and compared one by one with
        // those of the control. After 75 minutes the control must show 1 hour 15, not the 75 that
        // was typed.
        TTimeFields shown(c.domain.getKind());
        bound->getFields(shown);
        for (int32_t i = 0; i < shown.fieldCount(); ++i)
            EXPECT_EQ(control->getFields().getNumber(i), shown.getNumber(i)) << "the fields show the value";
    }
    // The contrast to the cases above: 59 is the largest number the minutes field holds, so
    // nothing carries and the result is 59 * 60 + 5 = 3545 seconds.
    IPtr<TTimeValue> bound = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain::secondsDomain(), 65.0)));
    control->setValue(bound.get());
    ASSERT_TRUE(control->takeFocus());
    type(u"59");
    control->keyDown(named(UKeyType::kReturn));
    EXPECT_DOUBLE_EQ(bound->getTime().getSeconds(), 59 * 60.0 + 5.0) << "a field within its limit is taken";
}

// Bars 1 and 2 in 4/4, 3 and 4 in 3/4, 5 and 6 in 6/8, from bar 7 on 2/2 (bars as shown).
struct SignatureChanges
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    // The first number of an entry is the bar counted from 0, so 2 is the bar shown as 3. With 480
    // ticks to a quarter the bars change at these ticks: bar 3 at 2 * 1920 = 3840, bar 5 at 3840 +
    // 2 * 1440 = 6720, bar 7 at 6720 + 2 * 1440 = 9600.
    IPtr<testing::TestSignatureTrack> signature = IPtr<testing::TestSignatureTrack>::adopt(
        new testing::TestSignatureTrack({{0, 4, 4}, {2, 3, 4}, {4, 6, 8}, {6, 2, 2}}));
    // Declared last because members are initialised in the order of their declaration, and the
    // domain is built from the two tracks above.
    TTimeDomain ticks{tempo.get(), signature.get()};
};

// The keys typed from the bar field on and Return, and the ticks the value takes.
struct TypedMusicalTime
{
    const char16_t* keys;
    double ticks;
};

// The length of a beat comes from the bar that is typed, not from the bar the value was in: 480
// ticks in 3/4, 240 in 6/8, 960 in 2/2. A sixteenth is 120 ticks everywhere, so a 6/8 beat holds
// two. That makes 5.6.3 one sixteenth too many, and 6720 + 1200 + 240 = 8160 is the start of bar
// 6.
TEST_F(TimeControlFixture, TypedBeatsAndSixteenthsCountInTheSignatureOfTheTypedBar)
{
    const SignatureChanges tracks;
    // Beyond the bar or beat they carry on into the next.
    const TypedMusicalTime cases[] = {
        {u"1.5", 4 * 480.0},     {u"1.4", 3 * 480.0},
        {u"3.4", 3840.0 + 3 * 480.0}, {u"3.3", 3840.0 + 2 * 480.0},
        {u"5.7", 6720.0 + 6 * 240.0}, {u"5.6.3", 6720.0 + 5 * 240.0 + 2 * 120.0},
        {u"5.6.2", 6720.0 + 5 * 240.0 + 120.0},
        {u"7.3", 9600.0 + 2 * 960.0}, {u"7.2.8", 9600.0 + 960.0 + 7 * 120.0},
        {u"7.2.9", 9600.0 + 960.0 + 8 * 120.0},
        // Beat or sixteenth shown as 0 count back from the bar's start.
        {u"3.0.0", 3840.0},      {u"3.0.2", 3840.0 - 480.0 + 120.0}, {u"3.2.0", 3840.0 + 480.0 - 120.0},
    };
    // Bar 1, beat 2: the sixteenth and tick fields the cases leave read 1 and 0.
    const double start = 480.0;
    bind(TTime(tracks.ticks, start));
    for (const TypedMusicalTime& c : cases) {
        // The value goes back to the start before the typing and again before the text is read, so
        // neither result can come from the case before or from the other way of entry.
        value->setTime(TTime(tracks.ticks, start));
        ASSERT_TRUE(control->takeFocus());
        type(c.keys);
        control->keyDown(named(UKeyType::kReturn));
        EXPECT_DOUBLE_EQ(value->getTime().getValue(), c.ticks) << "typed " << String(c.keys).text8();
        value->setTime(TTime(tracks.ticks, start));
        // The same string is read as text, without the control. Both ways must agree to the tick,
        // including the carries and the fields given as 0.
        value->fromString(c.keys);
        EXPECT_DOUBLE_EQ(value->getTime().getValue(), c.ticks) << "text " << String(c.keys).text8();
    }
}

// A length counts its beats and sixteenths from 0 and not from 1: 0.4 is four whole beats, 1920
// ticks, where the position 1.4 is three beats after the start. In 1.16 the sixteen beats keep 480
// ticks each although they run on through the 6/8 bars: 1920 + 7680 = 9600.
TEST_F(TimeControlFixture, TypedLengthsCountBeatsAndSixteenthsInTheirBar)
{
    const SignatureChanges tracks;
    const TypedMusicalTime lengths[] = {
        {u"0.4", 4 * 480.0}, {u"0.0.4", 4 * 120.0}, {u"0.3.3", 3 * 480.0 + 3 * 120.0}, {u"1.16", 1920.0 + 16 * 480.0},
        {u"2.3", 3840.0 + 3 * 480.0}, {u"2.2.3", 3840.0 + 2 * 480.0 + 3 * 120.0},
    };
    const double start = 480.0;
    bind(TTime(tracks.ticks, start));
    // From here on the same value is read and typed as a length. The mode is set once, before the
    // loop, and setting a new time in the cases must leave it on.
    value->setLength(true);
    for (const TypedMusicalTime& c : lengths) {
        value->setTime(TTime(tracks.ticks, start));
        ASSERT_TRUE(control->takeFocus());
        type(c.keys);
        control->keyDown(named(UKeyType::kReturn));
        EXPECT_DOUBLE_EQ(value->getTime().getValue(), c.ticks) << String(c.keys).text8();
    }

    // A length between two times counts its beats by the signature at its start (3/4 here).
    const TypedMusicalTime spans[] = {{u"0.3", 3840.0 + 3 * 480.0}, {u"0.2.3", 3840.0 + 2 * 480.0 + 3 * 120.0}};
    for (const TypedMusicalTime& c : spans) {
        // The span starts at bar 3 and is one beat long, from 3840 to 4320. Typing a length sets
        // the end from that start: 0.3 is three beats of 480, so the end moves to 5280. Counted
        // from the start of the song, the beats would be taken from the 4/4 bar instead.
        IPtr<TDiffTimeValue> span = IPtr<TDiffTimeValue>::adopt(new TDiffTimeValue(tracks.ticks, 3840.0, 3840.0 + 480.0));
        control->setValue(span.get());
        ASSERT_TRUE(control->takeFocus());
        type(c.keys);
        control->keyDown(named(UKeyType::kReturn));
        EXPECT_DOUBLE_EQ(span->getEndTime().getValue(), c.ticks) << String(c.keys).text8();
    }
}

// Drop-frame time leaves out the labels ;00 and ;01 at the start of every minute that is not a
// multiple of ten. Frame 1799 is 0:59;29 and the next, 1800, is 1:00;02, so 1:00;00 and 1:00;01
// both have to land on 1800. Ten minutes are 17982 frames, and there 10:00;01 is a real label,
// frame 17983.
TEST_F(TimeControlFixture, TypedSkippedDropFrameLabelsNameTheFirstFrameOfTheirMinute)
{
    const TTimeDomain dropFrame(kTime2997Drop, 0.0);
    const struct
    {
        const char16_t* keys; // from the minutes field on
        const char16_t* text;
        double frames;
    } cases[] = {
        {u"010000", u"1:00;00", 1800.0}, {u"010001", u"1:00;01", 1800.0},  {u"010002", u"1:00;02", 1800.0},
        {u"005929", u"0:59;29", 1799.0}, {u"100000", u"10:00;00", 17982.0}, {u"100001", u"10:00;01", 17983.0},
        {u"110001", u"11:00;01", 17982.0 + 1798.0 + 2.0},
        // Fields typed beyond their limits carry into a skipped label, which still names the
        // first frame of its minute.
        {u"005930", u"0:59;30", 1800.0}, {u"005931", u"0:59;31", 1800.0}, {u"006001", u"0:00:60;01", 1800.0},
        {u"095931", u"9:59;31", 17983.0},
    };
    // Frame 5 is the result of none of the cases, so a commit or a text that did nothing would
    // show.
    const double start = 5.0;
    bind(TTime(dropFrame, start));
    for (const auto& c : cases) {
        value->setTime(TTime(dropFrame, start));
        ASSERT_TRUE(control->takeFocus());
        ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
        // Six digits fill minutes, seconds and frames in turn, since two digits move the selection
        // on. In 095931 the 31 frames carry by two past 9:59;29, to 10:00;01, which is a real
        // label and so gives 17983.
        type(c.keys);
        control->keyDown(named(UKeyType::kReturn));
        EXPECT_DOUBLE_EQ(value->getTime().getValue(), c.frames) << String(c.keys).text8();
        value->setTime(TTime(dropFrame, start));
        value->fromString(c.text);
        EXPECT_DOUBLE_EQ(value->getTime().getValue(), c.frames) << String(c.text).text8();
    }
    // A step down from the first frame of a minute still reaches the last frame before it.
    value->setTime(TTime(dropFrame, 1800.0));
    ASSERT_TRUE(control->takeFocus());
    // The frame field is selected directly, as the focus alone would start at the minutes. Frame
    // 1800 shows as 1:00;02, and one less in the field is the skipped label 1:00;01, which when
    // typed means 1800 again. A step treated like typing would therefore never get past the
    // minute.
    control->selectField(TTimeFields::kFrame);
    control->keyDown(named(UKeyType::kDown));
    EXPECT_DOUBLE_EQ(value->getTime().getValue(), 1799.0);
}

TEST_F(TimeControlFixture, AStepAfterAFieldTypedBeyondItsLimitStepsTheTypedFields)
{
    bind(TTime(TTimeDomain::secondsDomain(), 65.0));
    ASSERT_TRUE(control->takeFocus());
    type(u"75");
    // 75 fills the minutes and moves on to the seconds, so Left is needed to come back. The 75
    // must outlast that move uncommitted, because the step adds to it: 76 * 60 + 5 = 4565 seconds,
    // shown as 1:16:05.
    control->keyDown(named(UKeyType::kLeft));
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
    control->keyDown(named(UKeyType::kUp));
    EXPECT_DOUBLE_EQ(seconds(), 76 * 60.0 + 5.0) << "75 minutes typed, one on, carried into hours";
    EXPECT_EQ(control->getFields().getNumber(TTimeFields::kHour), 1);
    EXPECT_EQ(control->getFields().getNumber(TTimeFields::kMinute), 16);
}

TEST_F(TimeControlFixture, CtrlCCopiesTheTimeAndCtrlVPastesATimeButNothingElse)
{
    bind(TTime(TTimeDomain::secondsDomain(), 12.5));
    control->takeFocus();
    const UKeyCode copy(u'c', 0, UModifier::kCtrl);
    const UKeyCode paste(u'v', 0, UModifier::kCtrl);
    EXPECT_TRUE(control->keyDown(copy));
    // The clipboard is asked for an object by its class name and hands back a base pointer, null
    // if it holds none of that class. The cast below relies on that name.
    CmObject* held = getClipboardObject("TTime");
    ASSERT_NE(held, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<TTime*>(held)->getSeconds(), 12.5);
    value->setTime(TTime(TTimeDomain::secondsDomain(), 3.0));
    EXPECT_TRUE(control->keyDown(paste));
    EXPECT_DOUBLE_EQ(seconds(), 12.5);
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("NoTime"));
    copyObjectToClipboard(other.get());
    value->setTime(TTime(TTimeDomain::secondsDomain(), 3.0));
    // The key counts as handled even though the clipboard holds no time, so the return value says
    // nothing about whether something was pasted.
    EXPECT_TRUE(control->keyDown(paste));
    EXPECT_DOUBLE_EQ(seconds(), 3.0) << "what is no time is not pasted";
    // The clipboard outlives the test, so it is emptied and no later test finds this message in
    // it.
    copyObjectToClipboard(nullptr);
}

TEST_F(TimeControlFixture, FieldCellsLieFromTheRightEdgeAndTheWheelStepsTheFieldUnderTheMouse)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    const TTimeFields& fields = control->getFields();
    int32_t first = 0, last = 0;
    // The first and last field shown come back through the two references. The cells are laid side
    // by side from the right edge, so the left edge of a field is the width less its own cell and
    // those to its right.
    fields.visibleRange(false, first, last);
    EXPECT_EQ(control->fieldAt(control->getWidth() - 1), last);
    const int32_t secondsLeft = control->getWidth() - control->fieldWidth(last) - control->fieldWidth(last - 1);
    EXPECT_EQ(control->fieldAt(secondsLeft + 1), last - 1);
    EXPECT_EQ(control->fieldAt(0), -1) << "left of all fields";
    EXPECT_GT(control->getMetrics().digitWidth, 0.0);

    // The message sent below carries no position, so the control finds the field from where the
    // mouse is. The pointer has to be placed before the wheel turns.
    pointAt(secondsLeft + 2);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    EXPECT_EQ(control->notify(&wheel), 1);
    EXPECT_DOUBLE_EQ(seconds(), 11.0) << "the seconds field under the mouse";
    wheel.setFloat("Distance", -1.0);
    // One message is one step: two of them downwards take 11 to 9.
    control->notify(&wheel);
    control->notify(&wheel);
    EXPECT_DOUBLE_EQ(seconds(), 9.0);
}

TEST_F(TimeControlFixture, WhileEditingTheSpaceLeftOfTheShownFieldsHoldsNoHiddenField)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    control->takeFocus();
    ASSERT_TRUE(control->isFieldEditing());
    const TTimeFields& fields = control->getFields();
    int32_t first = 0, last = 0;
    fields.visibleRange(false, first, last);
    ASSERT_GT(first, 0) << "the zero day field is not shown";
    // Starts at the right edge and takes off the cells shown, from last to first, which leaves the
    // left edge of the leftmost field on screen.
    int32_t shownLeft = control->getWidth();
    for (int32_t i = last; i >= first; --i)
        shownLeft -= control->fieldWidth(i);
    EXPECT_EQ(control->fieldAt(shownLeft + 1), first);
    EXPECT_EQ(control->fieldAt(shownLeft - 2), -1) << "left of the shown fields";

    pointAt(shownLeft - 2);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    // The wheel is taken, answered with 1, although no field lies there and nothing steps.
    EXPECT_EQ(control->notify(&wheel), 1);
    EXPECT_DOUBLE_EQ(seconds(), 10.0) << "no hidden day stepped";
    // Reached with Left, the day field shows and takes the wheel.
    for (int32_t i = TTimeControl::getSelectedField(); i > 0; --i)
        control->keyDown(named(UKeyType::kLeft));
    // Selecting the day makes it visible although it is 0, and its cell then takes up the space
    // that answered -1 before.
    ASSERT_EQ(TTimeControl::getSelectedField(), 0);
    EXPECT_EQ(control->fieldAt(shownLeft - 2), 0);
}

TEST_F(TimeControlFixture, ASidewaysTurnStepsNoField)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    const TTimeFields& fields = control->getFields();
    int32_t first = 0, last = 0;
    fields.visibleRange(false, first, last);
    pointAt(control->getWidth() - control->fieldWidth(last) - control->fieldWidth(last - 1) + 2);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    // The mouse is on the seconds field, where a plain turn steps. With this axis set the control
    // must answer 0, not handled, and leave the value alone.
    wheel.setInt("Axis", 2);
    EXPECT_EQ(control->notify(&wheel), 0);
    EXPECT_DOUBLE_EQ(seconds(), 10.0);
}

TEST_F(TimeControlFixture, SelectedFieldIsDrawnInvertedWhileEditing)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    // Deferred work is flushed and the window redrawn first, since the surface would otherwise
    // still hold the previous picture. The mask keeps the lower 24 bits, the colour, and drops the
    // top byte from the comparison.
    const auto pixelAt = [&](int32_t x, int32_t y) {
        controller().flushDeferred();
        window->redraw();
        UPoint at(x, y);
        control->localToWindow(at);
        return window->getNativeWindow()->surface().pixelAt(at.x, at.y) & 0xFFFFFFu;
    };
    // The top row of the minutes cell, where no digit reaches.
    const int32_t right = control->getWidth() - control->fieldWidth(TTimeFields::kSecond + 1) -
                          control->fieldWidth(TTimeFields::kSecond);
    const int32_t x = right - control->fieldWidth(TTimeFields::kMinute) / 2;
    const uint32_t idle = pixelAt(x, 1);
    ASSERT_TRUE(control->takeFocus());
    ASSERT_EQ(TTimeControl::getSelectedField(), TTimeFields::kMinute);
    const uint32_t selected = pixelAt(x, 1);
    EXPECT_NE(selected, idle) << "the selected cell is filled in the text colour";
    control->keyDown(named(UKeyType::kEscape));
    EXPECT_EQ(pixelAt(x, 1), idle) << "no field is selected after editing";
}

// The loop's script moves the pointer while the button is held.
struct TimeControlDragFixture : controllertest::ScriptedControllerTest
{
    IPtr<UPanel> window = IPtr<UPanel>::adopt(new UPanel(URect(100, 100, 400, 140), 0, ConstString(u"Time")));
    IPtr<TTimeValue> value = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain::secondsDomain(), 10.0)));
    // Made from the value declared just above, so that order has to stay. The test adds it to the
    // window itself.
    TTimeControl* control = new TTimeControl(URect(0, 0, 280, 30), 0, value.get(), ConstString(), -1);

    void TearDown() override
    {
        if (UDesktop* desktop = UDesktop::peek())
            desktop->setFocusView(nullptr);
        window->cancel();
    }
};

TEST_F(TimeControlDragFixture, DraggingUpStepsOnceAtOnceThenEveryThreePixels)
{
    // The mouse mode is set on the class and holds for the value boxes of the whole process, so
    // the test puts the default back at its end.
    UValueBox::setMouseMode(UValueBox::kStepOnDrag);
    window->addView(control);
    window->addRef();
    ASSERT_TRUE(window->show());
    // Press on the seconds field.
    const int32_t secondsLeft = control->getWidth() - control->fieldWidth(TTimeFields::kSecond + 1) - control->fieldWidth(TTimeFields::kSecond);
    UPoint local(secondsLeft + 2, 15);
    UPoint inWindow(local);
    control->localToWindow(inWindow);
    Point screen = window->clientToScreen(Point(inWindow.x, inWindow.y));
    // Posted events wait in the queue, unlike injected ones. The drag loop that runs inside
    // mouseDown reads them from there.
    display().postMouseMove(screen);
    display().postMouseButton(screen, OsButton::kLeft, true);
    int moves = 0;
    // Called as the loop turns: the first four calls move the pointer up by 2 pixels each, 8 in
    // all, and the fifth lets the button go. Without that release mouseDown would not return.
    loop().script = [&](uint32_t) {
        if (moves < 4) {
            screen.y -= 2;
            display().postMouseMove(screen);
        } else {
            display().postMouseButton(screen, OsButton::kLeft, false);
        }
        ++moves;
    };
    EXPECT_TRUE(control->mouseDown(local));
    // The script refers to locals of this test, so it is taken out of the loop before they go.
    loop().script = nullptr;
    EXPECT_EQ(TTimeControl::getSelectedField(), TTimeFields::kSecond);
    // 8 pixels up: one step for the first movement, then 2 + 2 + 2 = 6 pixels give two more.
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 13.0);
    EXPECT_GE(moves, 5) << "the loop ran until the button was released";
    UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
}

// A seconds display of 10 s, 280 x 30, clicked as the user clicks, by each mouse mode.
struct TimeControlClickFixture : controltest::ControlTest
{
    void SetUp() override
    {
        ControlTest::SetUp();
        show(control);
    }
    void TearDown() override
    {
        // The mode is shared by the value boxes of the process, so it is reset here whatever mode
        // a test has left behind. The focus goes before the base class takes down what SetUp has
        // shown.
        UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
        if (UDesktop* desktop = UDesktop::peek())
            desktop->setFocusView(nullptr);
        ControlTest::TearDown();
    }
    // A point in the seconds field at the height.
    UPoint onSeconds(int32_t y) const
    {
        return UPoint(control->getWidth() - control->fieldWidth(TTimeFields::kSecond + 1) -
                          control->fieldWidth(TTimeFields::kSecond) + 2,
                      y);
    }
    // A double-click in the middle of the seconds field.
    void doubleClickSeconds()
    {
        const Point at = toScreen(control, onSeconds(15));
        loop().mouse = at;
        // The steps run while the first press is held: the button is released and pressed again on
        // the same spot, which makes the second click.
        press(control, onSeconds(15),
              {[&] { display().injectMouseButton(at, OsButton::kLeft, false); },
               [&] { display().injectMouseButton(at, OsButton::kLeft, true); }});
    }
    // Makes a step that notes the value at the moment it runs. It keeps a reference to the vector,
    // which must therefore live until the press is over.
    std::function<void()> record(std::vector<double>& seen)
    {
        return [this, &seen] { seen.push_back(value->getTime().getSeconds()); };
    }
    // As press, with the right button.
    void pressRight(const UPoint& local, std::vector<std::function<void()>> steps)
    {
        const Point at = toScreen(control, local);
        // The steps are queued before the button goes down, with the release as the last, because
        // a press that repeats runs its own loop and takes its steps from this queue. If the press
        // returns at once, the loop below runs the steps that are left, so the button does come
        // up.
        steps_.assign(steps.begin(), steps.end());
        steps_.push_back([this] { display().injectMouseButton(display().mousePosition(), OsButton::kRight, false); });
        display().injectMouseMove(at);
        display().injectMouseButton(at, OsButton::kRight, true);
        while (!steps_.empty())
            runStep();
        controller().flushDeferred();
    }

    IPtr<TTimeValue> value = IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain::secondsDomain(), 10.0)));
    TTimeControl* control = new TTimeControl(URect(10, 10, 290, 40), 0, value.get(), ConstString(), -1);
};

TEST_F(TimeControlClickFixture, InTextInputModeTheTopAndBottomQuartersStepAndTheMiddleSelects)
{
    std::vector<double> seen;
    // A quarter of 30 pixels is 7.5, so 2 is in the top one, 27 in the bottom one and 15 in the
    // middle. The press steps at once to 11, again at 300 ms and then after another 100. The value
    // is read 1 ms before each repeat and again when it is due.
    press(control, onSeconds(2),
          {record(seen), wait(299), record(seen), wait(1), record(seen), wait(99), record(seen), wait(1), record(seen)});
    EXPECT_EQ(seen, (std::vector<double>{11.0, 11.0, 12.0, 12.0, 13.0}));
    press(control, onSeconds(27));
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 12.0) << "the bottom quarter steps down";
    press(control, onSeconds(15));
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 12.0) << "the middle only selects";
    EXPECT_TRUE(control->isFieldEditing());
    EXPECT_EQ(TTimeControl::getSelectedField(), TTimeFields::kSecond);
}

TEST_F(TimeControlClickFixture, WithTheNoNudgeStyleTheQuartersOnlySelect)
{
    // The style is added to the bits already set, so the rest of the control's look and behaviour
    // stays.
    control->setStyle(control->getStyle() | TTimeControl::kNoNudgeZones);
    press(control, onSeconds(2));
    press(control, onSeconds(27));
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 10.0);
}

TEST_F(TimeControlClickFixture, InClickModeTheRightButtonStepsUpAtZeroThreeFiveSixHundredThenEveryThirty)
{
    UValueBox::setMouseMode(UValueBox::kStepOnClick);
    std::vector<double> seen;
    // The pauses before the steps shrink from 300 to 200 to 100 and then stay at 30. The waits add
    // up to 0, 299, 300, 499, 500, 600 and 630 ms, and the seven values read there must be those
    // below. The height is 15, the middle: in this mode the quarters play no part.
    pressRight(onSeconds(15), {record(seen), wait(299), record(seen), wait(1), record(seen), wait(199), record(seen),
                               wait(1), record(seen), wait(100), record(seen), wait(30), record(seen)});
    EXPECT_EQ(seen, (std::vector<double>{11.0, 11.0, 12.0, 12.0, 13.0, 14.0, 15.0}));
    press(control, onSeconds(15));
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 14.0) << "the left button steps down";
}

TEST_F(TimeControlClickFixture, TheRightButtonIsLeftToTheContextMenuOutsideClickMode)
{
    for (const int32_t mode : {int32_t(UValueBox::kTextInputOnClick), int32_t(UValueBox::kStepOnDrag)}) {
        UValueBox::setMouseMode(mode);
        // Height 2 is in the top quarter, where the left button steps in text input mode, so a
        // right button treated like the left would show up as 11.
        pressRight(onSeconds(2), {});
        EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 10.0) << mode;
        EXPECT_FALSE(control->isFieldEditing()) << mode;
    }
}

TEST_F(TimeControlClickFixture, ThePointerShowsTheSkinsNudgeCursorsWhereAClickStepsAndTheArrowElsewhere)
{
    SkinFolder skin;
    skin.writePng("up.png", 4, 4, 0x102030);
    skin.writePng("down.png", 4, 4, 0x302010);
    UIDescription* description = skin.description();
    SkinFolder::add(*description, kTagResources, "cursor", {{"name", "tc-nudge-down"}, {"path", "down.png"}});
    SkinFolder::add(*description, kTagResources, "cursor", {{"name", "tc-nudge-up"}, {"path", "up.png"}});
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    // Built from the pointer and not with adopt, so it takes a reference of its own and the former
    // description stays alive while it is replaced.
    IPtr<UIDescription> previous(wizard->getDescription());
    wizard->setDescription(description);
    UCursor* up = description->getCursor("tc-nudge-up");
    UCursor* down = description->getCursor("tc-nudge-down");
    UCursor* arrow = UCursor::getNamed("arrow");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // The cases compare cursors by pointer, so up and down have to be different objects for them
    // to mean anything.
    ASSERT_NE(up, down);
    const struct
    {
        int32_t mode;
        uint32_t style;
        int32_t y;
        UCursor* shown;
    } cases[] = {
        {UValueBox::kTextInputOnClick, 0, 2, up},
        {UValueBox::kTextInputOnClick, 0, 7, up},
        {UValueBox::kTextInputOnClick, 0, 15, arrow},
        {UValueBox::kTextInputOnClick, 0, 23, down},
        {UValueBox::kTextInputOnClick, 0, 29, down},
        {UValueBox::kStepOnClick, 0, 2, arrow},
        {UValueBox::kStepOnDrag, 0, 29, arrow},
        {UValueBox::kTextInputOnClick, TTimeControl::kNoNudgeZones, 2, arrow},
        {UValueBox::kTextInputOnClick, TTimeControl::kDisplayOnly, 29, arrow},
    };
    // Kept aside so that the style bits of one case are added to the original style and do not
    // pile up over the cases. With a height of 30 the cases at 7 and 23 lie just inside the
    // stepping quarters, which end at 7.5 and begin at 22.5.
    const uint32_t style = control->getStyle();
    for (const auto& c : cases) {
        UValueBox::setMouseMode(c.mode);
        control->setStyle(style | c.style);
        display().injectMouseMove(toScreen(control, onSeconds(c.y)));
        EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), c.shown) << c.mode << " " << c.style << " " << c.y;
    }
    control->setStyle(style);
    UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
    // The pointer is first brought back to a place with a cursor of its own, so that the null
    // after leaving is a real change.
    display().injectMouseMove(toScreen(control, onSeconds(2)));
    ASSERT_EQ(UDesktop::instance()->getCurrentCursor(), up);
    display().injectMouseMove(toScreen(control, UPoint(-5, -5)));
    EXPECT_EQ(UDesktop::instance()->getCurrentCursor(), nullptr) << "leaving the control resets the cursor";
    // The wizard is global and the description comes from the local skin folder, so the former one
    // is put back before that folder goes out of scope.
    wizard->setDescription(previous.get());
}

TEST_F(TimeControlClickFixture, TheProgramsSkinCarriesTheNudgeCursors)
{
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    for (const char* name : {"tc-nudge-up", "tc-nudge-down"}) {
        // The skin's own pictures, 16 pixels square with the hot spot in the middle.
        const OsCursor* native = cursortest::nativeOf(UIWizard::getGlobal()->getDescription()->getCursor(name));
        ASSERT_NE(native, nullptr) << name;
        EXPECT_EQ(native->shape().type, OsCursorShape::Type::picture) << name;
        EXPECT_EQ(native->shape().width, 16) << name;
        EXPECT_EQ(native->shape().hotSpot, Point(7, 7)) << name;
    }
}

TEST_F(TimeControlClickFixture, ADoubleClickInTheMiddleOpensTextEntryWithoutCommitting)
{
    doubleClickSeconds();
    EXPECT_TRUE(control->isEditing());
    EXPECT_FALSE(control->isFieldEditing());
    // The first click selects the seconds and so begins an edit of the fields. Opening the text
    // entry must end that edit on the value as well, while control->isEditing now speaks of the
    // text editor.
    EXPECT_FALSE(value->isEditing());
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 10.0);
}

TEST_F(TimeControlClickFixture, TheFocusLeavingTextEntryCommitsTheTypedText)
{
    doubleClickSeconds();
    ASSERT_TRUE(control->isEditing());
    String shown;
    value->toString(shown);
    std::u16string typed(shown.text16());
    // The text comes from the value itself, so the test does not depend on how the format writes a
    // time. The last 10 in it is taken as the seconds, and those two characters are replaced.
    const size_t ten = typed.rfind(u"10");
    ASSERT_NE(ten, std::u16string::npos) << shown.text8();
    typed.replace(ten, 2, u"25");
    control->setText(ConstString(typed.c_str()));
    // No Return is sent: losing the focus is what makes the control read the text and commit it.
    UDesktop::peek()->setFocusView(nullptr);
    EXPECT_FALSE(control->isEditing()) << "the editor closes with the focus";
    EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), 25.0);
}

TEST(TFontSizeCache, EachFontIsMeasuredOnce)
{
    UFont font(0, 17, UFont::kBold, 0, 1.0f);
    TTimeFontMetrics first, second;
    TFontSizeCache::getMetrics(font, first);
    // The cache may already hold sizes measured by other tests, so the count is compared with
    // itself before and after and not with a fixed number.
    const int32_t measured = TFontSizeCache::count();
    TFontSizeCache::getMetrics(font, second);
    EXPECT_EQ(TFontSizeCache::count(), measured);
    EXPECT_EQ(first.digitWidth, second.digitWidth);
    EXPECT_GT(first.digitWidth, 0.0);
    EXPECT_EQ(first.separators[0].character, u'.') << "the separators of every format, in first-seen order";
    EXPECT_GT(first.separatorWidth(u':'), 0.0);
    // The cache lives for the process: each run of the test measures a size of its own.
    static int32_t run = 0;
    // The static counter gives a repeated run in the same process a size not used before, 30 and
    // then 31. With a fixed size the second run would find it cached and the count would not grow.
    font.setSize(30 + run++);
    TTimeFontMetrics larger;
    TFontSizeCache::getMetrics(font, larger);
    EXPECT_EQ(TFontSizeCache::count(), measured + 1);
    EXPECT_GT(larger.digitWidth, first.digitWidth);
}

TEST_F(TimeControlFixture, ADroppedTimeSetsItsNumberInTheValuesUnitAndOtherObjectsAreRefused)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    IPtr<TTime> dragged = IPtr<TTime>::adopt(new TTime(TTimeDomain::secondsDomain(), 5.75));
    IPtr<UDragPack> time = IPtr<UDragPack>::adopt(new UDragPack(dragged.get(), control, 0));
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("NoTime"));
    IPtr<UDragPack> refused = IPtr<UDragPack>::adopt(new UDragPack(other.get(), control, 0));
    // Refused twice: on entering and, should a drop come all the same, on the drop itself, which
    // answers 0 and leaves the value at 10.
    EXPECT_FALSE(control->dragEnter(UPoint(5, 5), refused.get()));
    EXPECT_EQ(control->drop(UPoint(5, 5), refused.get()), 0);
    EXPECT_DOUBLE_EQ(seconds(), 10.0);
    ASSERT_TRUE(control->dragEnter(UPoint(5, 5), time.get()));
    EXPECT_EQ(control->drop(UPoint(5, 5), time.get()), 1);
    EXPECT_DOUBLE_EQ(seconds(), 5.0) << "the fraction is dropped";
    // Samples take the number as samples: no conversion.
    IPtr<TTimeValue> samples =
        IPtr<TTimeValue>::adopt(new TTimeValue(TTime(TTimeDomain(kTimeSamples, 48000.0), 100.0)));
    control->setValue(samples.get());
    // The same pack is dropped on a value in samples. 5.75 seconds at 48000 would be 276000
    // samples, but the number itself is taken and cut to 5.
    EXPECT_EQ(control->drop(UPoint(5, 5), time.get()), 1);
    EXPECT_DOUBLE_EQ(samples->getTime().getValue(), 5.0);
    samples->enable(false);
    EXPECT_FALSE(control->dragEnter(UPoint(5, 5), time.get()));
    // The local value goes at the end of the test, so the control is given back the one the
    // fixture holds before TearDown runs.
    control->setValue(value.get());
}

TEST_F(TimeControlFixture, ATimePastedOrDroppedWhileTheFieldsAreEditedIsWhatReturnCommits)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    IPtr<TTime> given = IPtr<TTime>::adopt(new TTime(TTimeDomain::secondsDomain(), 3.0));
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(given.get(), control, 0));
    const struct
    {
        const char* way;
        std::function<void()> give;
    } ways[] = {
        {"paste",
         [&] {
             copyObjectToClipboard(given.get());
             EXPECT_TRUE(control->keyDown(UKeyCode(u'v', 0, UModifier::kCtrl)));
         }},
        {"drop", [&] { EXPECT_EQ(control->drop(UPoint(5, 5), pack.get()), 1); }},
    };
    for (const auto& way : ways) {
        value->setTime(TTime(TTimeDomain::secondsDomain(), 10.0));
        control->takeFocus();
        ASSERT_TRUE(control->isFieldEditing()) << way.way;
        // The fields were filled with 10 when the editing began. If the paste or drop changed the
        // value alone, Return would write the old 10 back over it, so the fields have to take the
        // given time too.
        way.give();
        EXPECT_DOUBLE_EQ(seconds(), 3.0) << way.way;
        EXPECT_TRUE(control->keyDown(named(UKeyType::kReturn)));
        EXPECT_FALSE(control->isFieldEditing()) << way.way;
        EXPECT_DOUBLE_EQ(seconds(), 3.0) << way.way << ": the commit keeps the given time";
    }
    copyObjectToClipboard(nullptr);
}

TEST_F(TimeControlFixture, ADroppedTimeThatIsNoNumberIsRefusedAndChangesNothing)
{
    bind(TTime(TTimeDomain::secondsDomain(), 7.0));
    // Not-a-number has no whole part that could be set. The drop must answer 0, as for an object
    // that is no time.
    IPtr<TTime> dragged =
        IPtr<TTime>::adopt(new TTime(TTimeDomain::secondsDomain(), std::numeric_limits<double>::quiet_NaN()));
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(dragged.get(), control, 0));
    EXPECT_EQ(control->drop(UPoint(5, 5), pack.get()), 0);
    EXPECT_DOUBLE_EQ(seconds(), 7.0);
}

TEST_F(TimeControlFixture, KeypadPlusAddsTheOffsetTypedIntoThePopupAboveTheControl)
{
    bind(TTime(TTimeDomain::secondsDomain(), 10.0));
    constexpr uint8_t kVkReturn = 0x0D;
    constexpr uint8_t kVkEscape = 0x1B;
    constexpr uint8_t kVkUp = 0x26; // a step in the popup adds nothing until confirmed
    // The keys typed into the popup wait in the queue that its modal run reads.
    const auto addTime = [&](uint8_t digit, uint8_t confirm) {
        control->takeFocus();
        control->selectField(TTimeFields::kSecond);
        for (const uint8_t vk : {digit, confirm}) {
            display().postKey(vk, true);
            display().postKey(vk, false);
        }
        control->keyDown(named(UKeyType::kPadAdd));
        controller().flushDeferred();
    };
    // The cases build on each other: 10 + 1 is 11, the two that end with Escape leave 11, and 11 +
    // 3 is 14.
    const struct
    {
        uint8_t digit;
        uint8_t confirm;
        double expected;
    } cases[] = {{'1', kVkReturn, 11.0}, {'5', kVkEscape, 11.0}, {kVkUp, kVkEscape, 11.0}, {'3', kVkReturn, 14.0}};
    for (const auto& c : cases) {
        addTime(c.digit, c.confirm);
        EXPECT_DOUBLE_EQ(value->getTime().getSeconds(), c.expected) << c.digit;
        EXPECT_TRUE(control->hasFocus()) << "the focus comes back to the control";
    }
    // Not on a length: no popup adds the 7 seconds typed.
    value->setLength(true);
    addTime('7', kVkReturn);
    // With no popup to read them, the posted 7 and Return are still in the queue and are worked
    // off here. They may reach the control itself, so the check rules out the sum 14 + 7 = 21 and
    // does not insist on 14.
    controller().pumpUntilIdle();
    EXPECT_NE(value->getTime().getSeconds(), 21.0);
}

} // namespace
} // namespace vorn
