// Tests of the single-value preference: the values it makes, the change callback, the default
// and edit copies, the user defaults, configurations and the command step.
#include "gui/preferences/gpreferencevalue.h"

#include "collect/fattributes.h"
#include "collect/uilanguagetable.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/urect.h"
#include "gui/values/unumericvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/secretstore.h"
#include "storage/tests/settingssandbox.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The calls a callback received: the value's tag and the reason.
using Calls = std::vector<std::pair<int32_t, int32_t>>;

// The callback holds a reference to the vector, so each test declares its calls before the
// preference that will use them. It only records and writes nothing to the value, so a value
// passed through it keeps the number the test gave it.
GPreferenceValue::ChangeCallback recorder(Calls& calls)
{
    return [&calls](UValue* value, int32_t reason) { calls.emplace_back(value->getTag(), reason); };
}

TEST(GPreferenceValue, MakesTheValueOfItsKindWhenNoneIsGiven)
{
    const struct
    {
        int32_t kind;
        const char* valueClass;
        // Read only for the rows whose value is not a text. In the UStringValue rows the number is
        // a filler that no check looks at.
        int32_t maximum;
    } cases[] = {
        {GPreferenceValue::kCheckBox, "UValue", 1},     {GPreferenceValue::kTextField, "UStringValue", 1},
        {GPreferenceValue::kOptionMenu, "UIntValue", 1000}, {GPreferenceValue::kNumberBox, "UIntValue", 1000},
        {GPreferenceValue::kSlider, "UIntValue", 1000},  {GPreferenceValue::kFramedSlider, "UIntValue", 1000},
        {GPreferenceValue::kButton, "UValue", 1},       {GPreferenceValue::kPassword, "UStringValue", 1},
    };
    for (const auto& row : cases) {
        // adopt takes over the reference that new created instead of adding one, so the preference
        // of one row is gone before the next row starts.
        IPtr<GPreferenceValue> preference =
            IPtr<GPreferenceValue>::adopt(new GPreferenceValue(row.kind, u"Title", nullptr));
        UValue* value = preference->getValue();
        ASSERT_TRUE(value);
        EXPECT_STREQ(value->className(), row.valueClass) << row.kind;
        EXPECT_TRUE(preference->isPageItem());
        EXPECT_EQ(preference->getKind(), row.kind);
        // A text value is recognised by its content, since it starts out holding the title. Other
        // values are told apart by their maximum: 1 for a switch or button, 1000 for the numeric
        // kinds.
        if (value->isA("UStringValue")) {
            String text;
            value->toString(text);
            EXPECT_EQ(std::u16string(text.text16()), u"Title");
        } else {
            EXPECT_EQ(value->getMax(), row.maximum) << row.kind;
        }
        EXPECT_STREQ(preference->getDefaultValue()->className(), row.valueClass);
        // The default copy has the same class but must be an object of its own, otherwise an edit
        // of the live value would also change what a reset goes back to.
        EXPECT_NE(preference->getDefaultValue(), value);
    }
}

TEST(GPreferenceValue, CallbackShowsTheSettingAtOnceAndAppliesEdits)
{
    Calls calls;
    // The raw pointer is handed to the preference and the test never releases it. The preference
    // uses this very object and makes no copy, as the pointer comparison below checks.
    auto* value = new UIntValue(0, 10);
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kOptionMenu, u"Mode", recorder(calls), 77, value));
    // The constructor has already called back once, and the tag 77 was in place by then.
    ASSERT_EQ(calls, (Calls{{77, GPreferenceValue::kShowSetting}}));
    EXPECT_EQ(preference->getValue(), value);
    value->setInt(3);
    EXPECT_EQ(calls.size(), 1u) << "a change that is not an edit reaches no callback";
    // The second argument marks the change as an edit. Without it, as with the 3 above, the number
    // changes but nothing is reported.
    value->setInt(4, true);
    // The literal 0 is kShowSetting: the list still begins with the call made at construction, and
    // the edit adds exactly one entry.
    EXPECT_EQ(calls, (Calls{{77, 0}, {77, GPreferenceValue::kApplySetting}}));
}

TEST(GPreferenceValue, CallbackSetLaterIsCalledAtOnce)
{
    Calls calls;
    IPtr<GPreferenceValue> preference =
        IPtr<GPreferenceValue>::adopt(new GPreferenceValue(GPreferenceValue::kCheckBox, u"Switch", nullptr));
    // Even a change marked as an edit goes unreported here, because there is no callback yet.
    preference->getValue()->setInt(1, true);
    EXPECT_TRUE(calls.empty());
    // Setting the callback gives the live value the new tag and shows the setting straight away,
    // so the list holds one entry with tag 5. The earlier edit is not reported afterwards.
    preference->setChangeCallback(recorder(calls), 5);
    EXPECT_EQ(calls, (Calls{{5, 0}}));
    EXPECT_EQ(preference->getValue()->getControllerObject(), preference.get());
}

TEST(GPreferenceValue, AnEditOfTheDefaultCopyResetsTheLiveValueQuietly)
{
    Calls calls;
    auto* value = new UIntValue(0, 10);
    // Set before the preference is built, because the default copy takes its number at
    // construction: 2, not the 0 at the bottom of the range.
    value->setInt(2);
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kNumberBox, u"Count", recorder(calls), 9, value));
    UValue* defaults = preference->getDefaultValue();
    EXPECT_EQ(defaults->getInt(), 2);
    EXPECT_EQ(defaults->getTag(), GPreferenceValue::kDefaultCopyTag);
    // A plain change moves the live value away from the default, so that the reset has something
    // to undo.
    value->setInt(8);
    // The default copy already holds 2, so its number does not change here. Marking the change as
    // an edit is enough to trigger the reset, which takes the live value from 8 back to 2.
    defaults->setInt(2, true);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_EQ(calls.size(), 1u) << "only the call at construction";
    // The reset carries over the number only. If the copy's tag came along, later callbacks would
    // report kDefaultCopyTag instead of 9.
    EXPECT_EQ(value->getTag(), 9);
    EXPECT_EQ(value->getControllerObject(), preference.get());
}

TEST(GPreferenceValue, CopiesShareTheValuesAndKeepTheirTexts)
{
    IPtr<GPreferenceValue> preference =
        IPtr<GPreferenceValue>::adopt(new GPreferenceValue(GPreferenceValue::kTextField, u"Name", nullptr));
    preference->setUnit(u"ms");
    preference->setDescription(u"a name");
    preference->setCommandName("General - Name");
    // clone returns a new reference typed as a base class, hence the cast and the adopt.
    IPtr<GPreferenceValue> copy = IPtr<GPreferenceValue>::adopt(static_cast<GPreferenceValue*>(preference->clone()));
    EXPECT_STREQ(copy->className(), "GPreferenceValue");
    EXPECT_EQ(copy->getValue(), preference->getValue());
    EXPECT_EQ(copy->getDefaultValue(), preference->getDefaultValue());
    // One reference belongs to the preference and one to its copy. The raw pointers returned by
    // getValue add none.
    EXPECT_EQ(preference->getValue()->getRefCount(), 2);
    EXPECT_EQ(std::u16string(copy->getUnit().text16()), u"ms");
    EXPECT_EQ(std::u16string(copy->getDescription().text16()), u"a name");
    EXPECT_EQ(std::string(copy->getCommandName().text8()), "General - Name");
}

TEST(GPreferenceValue, ValuesOutlivingThePreferenceNoLongerReportToIt)
{
    Calls calls;
    IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kCheckBox, u"Switch", recorder(calls), 1, nullptr));
    // Building an IPtr straight from the pointer adds a reference, unlike adopt. That is what
    // keeps both values alive once the preference is gone.
    IPtr<UValue> value = preference->getValue();
    IPtr<UValue> defaults = preference->getDefaultValue();
    // Drops the only reference to the preference and so destroys it.
    preference = nullptr;
    // The preference must detach itself from both values on its way out. With the link left in
    // place, the edit below would reach a destroyed object.
    EXPECT_EQ(value->getControllerObject(), nullptr);
    EXPECT_EQ(defaults->getControllerObject(), nullptr);
    value->setInt(1, true);
    EXPECT_EQ(calls.size(), 1u);
}

// A real setting behind a preference: what the callback reads and writes, and the calls.
struct Setting
{
    // Tests set this before building the preference when they want a certain live and default
    // value, and change it afterwards to act as an owner the preference does not know about.
    int32_t value = 0;
    // Values above this are refused by the setting.
    int32_t limit = 1000;
    // Each call is added before its reason is looked at, so an apply that the limit refuses is
    // listed too.
    Calls calls;
    GPreferenceValue::ChangeCallback callback()
    {
        // The callback keeps a pointer to this Setting, so the object must stay where it is and
        // outlive the calls. The tests declare it before the preference for that reason.
        return [this](UValue* live, int32_t reason) {
            calls.emplace_back(live->getTag(), reason);
            // The reason gives the direction: an apply copies from the live value to the setting,
            // while any other reason copies from the setting to the live value.
            if (reason == GPreferenceValue::kApplySetting) {
                // A refusal is silent. With a limit of 50, a live value of 80 leaves the setting
                // as it was, and the live value still holds 80 until the setting is shown again.
                if (live->getInt() <= limit)
                    value = live->getInt();
            } else {
                // Set without the edit mark, so showing the setting does not come back as an
                // apply.
                live->setInt(value);
            }
        };
    }
};

// Passing no value gives a range of 0 to 100. The tag is fixed at 3, which is the number found in
// the expected calls. The constructor shows the setting at once, so both the live value and the
// default copy start from what the setting holds at this moment.
IPtr<GPreferenceValue> makeBound(Setting& setting, int32_t kind, UValue* value = nullptr)
{
    return IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(kind, u"Setting", setting.callback(), 3, value ? value : new UIntValue(0, 100)));
}

TEST(GPreferenceValue, CancelLeavesTheSettingAndApplyCopiesTheEdit)
{
    Setting setting;
    setting.value = 4;
    IPtr<GPreferenceValue> preference = makeBound(setting, GPreferenceValue::kNumberBox);
    // The row itself is not needed, so the temporary pointer releases it at the end of this
    // statement. The edit copy belongs to the preference and stays until endEdit.
    IPtr<UView>::adopt(preference->createEditor(URect()));
    UValue* edit = preference->getEditValue();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->getInt(), 4) << "the edit copy shows the real setting";
    // The edit stays in the copy: both the setting and the live value must still be 4 before
    // anything is applied.
    edit->setInt(9, true);
    EXPECT_EQ(setting.value, 4);
    EXPECT_EQ(preference->getValue()->getInt(), 4);
    preference->endEdit();
    EXPECT_EQ(preference->getEditValue(), nullptr);
    EXPECT_EQ(setting.value, 4) << "cancelled";

    // A second round on the same preference. endEdit dropped the first copy, so createEditor has
    // to make a new one.
    IPtr<UView>::adopt(preference->createEditor(URect()));
    preference->getEditValue()->setInt(9, true);
    // Forgets the calls made by construction and by opening the editors, so that the comparison
    // below sees only what applyEdit does.
    setting.calls.clear();
    preference->applyEdit();
    EXPECT_EQ(setting.value, 9);
    EXPECT_EQ(preference->getValue()->getInt(), 9);
    EXPECT_EQ(setting.calls, (Calls{{3, GPreferenceValue::kApplySetting}}));
    preference->endEdit();
}

TEST(GPreferenceValue, DefaultsRestoreTheConstructionValuesInTheEditCopyOnly)
{
    Setting setting;
    setting.value = 6;
    IPtr<GPreferenceValue> preference = makeBound(setting, GPreferenceValue::kNumberBox);
    // Changed after construction, so the default (6) and the present setting (50) differ.
    // createEditor must ask the setting again to show 50.
    setting.value = 50;
    IPtr<UView>::adopt(preference->createEditor(URect()));
    EXPECT_EQ(preference->getEditValue()->getInt(), 50);
    // Writes the 6 into the edit copy alone. It takes the applyEdit below to carry it on to the
    // setting.
    preference->resetToDefault();
    EXPECT_EQ(preference->getEditValue()->getInt(), 6) << "the value at construction";
    EXPECT_EQ(setting.value, 50) << "the setting changes on apply only";
    preference->applyEdit();
    EXPECT_EQ(setting.value, 6);
    preference->endEdit();
}

TEST(GPreferenceValue, AButtonActsAtOnceAndApplyLeavesIt)
{
    Setting setting;
    // A button gets a plain UValue, the same class the preference makes for this kind when none is
    // given.
    IPtr<GPreferenceValue> preference = makeBound(setting, GPreferenceValue::kButton, new UValue);
    IPtr<UView>::adopt(preference->createEditor(URect()));
    EXPECT_EQ(setting.value, 0) << "filling the copy does not press the button";
    // Unlike the number box above, an edit of a button's copy reaches the setting without waiting
    // for applyEdit.
    preference->getEditValue()->setInt(1, true);
    EXPECT_EQ(setting.value, 1);
    // The setting and the live value go back to 0 while the edit copy keeps its 1. If applyEdit
    // handled buttons like other kinds, it would copy that 1 over and press the button a second
    // time.
    setting.value = 0;
    preference->getValue()->setInt(0);
    preference->resetToDefault();
    preference->applyEdit();
    EXPECT_EQ(setting.value, 0);
    EXPECT_EQ(preference->getEditValue()->getInt(), 1) << "Defaults leaves a button alone";
    preference->endEdit();
    EXPECT_EQ(setting.value, 0) << "cancelling keeps what the button did";
}

TEST(GPreferenceValue, StepForCommandTogglesAndWrapsUnlessEditing)
{
    const struct
    {
        int32_t kind;
        int32_t maximum;
        int32_t start;
        // A result of -1 means that no step was made. Otherwise it is the new number: a menu with
        // maximum 3 goes from 1 to 2, and from 3 back to 0.
        int32_t expected;
    } cases[] = {
        {GPreferenceValue::kCheckBox, 1, 0, 1},   {GPreferenceValue::kCheckBox, 1, 1, 0},
        {GPreferenceValue::kOptionMenu, 3, 1, 2}, {GPreferenceValue::kOptionMenu, 3, 3, 0},
        {GPreferenceValue::kNumberBox, 3, 1, -1}, {GPreferenceValue::kTextField, 3, 1, -1},
    };
    for (const auto& row : cases) {
        Setting setting;
        setting.value = row.start;
        IPtr<GPreferenceValue> preference = makeBound(setting, row.kind, new UIntValue(0, row.maximum));
        EXPECT_EQ(preference->stepForCommand(), row.expected) << row.kind << " " << row.start;
        // A step must arrive at the setting through the callback. Where none is made, the setting
        // has to keep its start number.
        EXPECT_EQ(setting.value, row.expected < 0 ? row.start : row.expected) << "a step is an edit";
        // With an editor open, even the kinds that can step return -1, so a command cannot change
        // a setting under a row that is being edited.
        IPtr<UView>::adopt(preference->createEditor(URect()));
        EXPECT_EQ(preference->stepForCommand(), -1);
        preference->endEdit();
    }
}

TEST(GPreferenceValue, StepForCommandStepsTheSettingAsItIsNow)
{
    const struct
    {
        int32_t kind;
        int32_t maximum;
        // The number the live value took at construction, which is out of date by the time the
        // step is made.
        int32_t shown;
        int32_t now;
        // Chosen so that a step from the old number would fail. A menu shown at 0 but now at 3
        // wraps to 0, whereas stepping from the shown 0 would give 1.
        int32_t expected;
    } cases[] = {
        {GPreferenceValue::kCheckBox, 1, 0, 1, 0},
        {GPreferenceValue::kCheckBox, 1, 1, 0, 1},
        {GPreferenceValue::kOptionMenu, 3, 0, 3, 0},
        {GPreferenceValue::kOptionMenu, 3, 2, 1, 2},
    };
    for (const auto& row : cases) {
        Setting setting;
        setting.value = row.shown;
        IPtr<GPreferenceValue> preference = makeBound(setting, row.kind, new UIntValue(0, row.maximum));
        // Confirms that the live value holds the old number, without which the rows would prove
        // nothing.
        ASSERT_EQ(preference->getValue()->getInt(), row.shown);
        // Changed by its owner, not through the preference (a project's own mixer setting).
        setting.value = row.now;
        EXPECT_EQ(preference->stepForCommand(), row.expected) << row.kind << " " << row.shown << " " << row.now;
        EXPECT_EQ(setting.value, row.expected) << "the step starts from the setting the command toggles";
    }
}

TEST(GPreferenceValue, BindRegistersTheCurrentValueOnlyWhenTheKeyIsMissing)
{
    constexpr const char* kSection = "PreferenceValueTest";
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, true);
    ASSERT_TRUE(section);
    // Stored before any preference is bound, and different from the setting's 5, so that an
    // overwrite by bind would be noticed.
    section->setInt("Present", 31);
    Setting setting;
    setting.value = 5;
    IPtr<GPreferenceValue> missing = makeBound(setting, GPreferenceValue::kNumberBox);
    missing->bind(kSection, "Missing");
    EXPECT_EQ(section->getInt("Missing"), 5);
    IPtr<GPreferenceValue> present = makeBound(setting, GPreferenceValue::kNumberBox);
    present->bind(kSection, "Present");
    EXPECT_EQ(section->getInt("Present"), 31);

    // This constructor takes a value and no callback, so loading and storing work on the live
    // value alone.
    IPtr<GPreferenceValue> text = IPtr<GPreferenceValue>::adopt(
        new GPreferenceValue(GPreferenceValue::kTextField, u"Name", new UStringValue(u"Vorn")));
    text->bind(kSection, "Name");
    EXPECT_EQ(std::u16string(section->getString("Name")), u"Vorn");
    section->setString("Name", u"Stored");
    text->loadFromDefaults();
    EXPECT_EQ(std::u16string(static_cast<UStringValue*>(text->getValue())->getString().text16()), u"Stored");

    // setKey names the key but gives no section. The key exists with 31 while the setting is 5, so
    // a store that found its way there would show up as 5.
    IPtr<GPreferenceValue> unbound = makeBound(setting, GPreferenceValue::kNumberBox);
    unbound->setKey("Present");
    unbound->storeToDefaults();
    EXPECT_EQ(section->getInt("Present"), 31) << "without a section nothing is stored";
    // The pool is shared by the whole process, so the section is removed to keep its keys out of
    // other tests.
    FDefaultPool::instance().removeSection(kSection, 0);
}

TEST(GPreferenceValue, LoadingAppliesTheStoredValueThenReadsTheSettingBack)
{
    constexpr const char* kSection = "PreferenceValueLoadTest";
    Setting setting;
    setting.value = 10;
    // High enough for the first stored value, 20, and too low for the second, 80.
    setting.limit = 50;
    IPtr<GPreferenceValue> preference = makeBound(setting, GPreferenceValue::kNumberBox);
    preference->bind(kSection, "Level");
    // Asked for with false this time: bind has already made the section by registering the 10.
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
    ASSERT_TRUE(section);
    section->setInt("Level", 20);
    preference->loadFromDefaults();
    EXPECT_EQ(setting.value, 20);
    EXPECT_EQ(preference->getValue()->getInt(), 20);

    // The 80 goes to the live value and is refused by the setting, which keeps 20. Reading the
    // setting back then replaces the 80, so the two agree again.
    section->setInt("Level", 80);
    preference->loadFromDefaults();
    EXPECT_EQ(setting.value, 20) << "the setting refuses the stored value";
    EXPECT_EQ(preference->getValue()->getInt(), 20) << "and the live value shows what the setting kept";

    // Only the setting changes and the live value still holds 20. Storing has to read the setting
    // first to write 33.
    setting.value = 33;
    preference->storeToDefaults();
    EXPECT_EQ(section->getInt("Level"), 33);
    FDefaultPool::instance().removeSection(kSection, 0);
}

TEST(GPreferenceValue, ConfigurationsGoThroughTheEditCopyWhileEditing)
{
    Setting setting;
    setting.value = 8;
    IPtr<GPreferenceValue> preference = makeBound(setting, GPreferenceValue::kNumberBox);
    IPtr<FAttributes> storedSet = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributes& stored = *storedSet;
    ASSERT_TRUE(preference->store(stored));
    // Moves the setting off the stored 8, so that a restore has a visible effect.
    setting.value = 2;

    IPtr<UView>::adopt(preference->createEditor(URect()));
    ASSERT_TRUE(preference->restore(stored));
    EXPECT_EQ(preference->getEditValue()->getInt(), 8);
    EXPECT_EQ(setting.value, 2) << "into the edit copy while editing";
    // Ends the edit without applying, so the restored 8 is dropped and the setting is still 2 for
    // the second half.
    preference->endEdit();

    // From here no editor is open, so restore goes to the setting directly, with one apply as the
    // only call.
    setting.calls.clear();
    ASSERT_TRUE(preference->restore(stored));
    EXPECT_EQ(setting.value, 8);
    EXPECT_EQ(setting.calls, (Calls{{3, GPreferenceValue::kApplySetting}})) << "applied once";
}

// The row's control bound to the edit copy: the row itself or, for a composed row, the first
// control inside it that is.
UControl* boundControl(UView* row, UValue* edit)
{
    // isTypeOf also accepts derived classes, which makes the cast valid for any kind of control.
    // The value is compared by identity, because the live value and the edit copy can hold equal
    // numbers.
    if (row->isTypeOf("UControl") && static_cast<UControl*>(row)->getValue() == edit)
        return static_cast<UControl*>(row);
    // Searches depth first, so a control nested at any level is found. The result is null when no
    // control in the row uses this value.
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child))
        if (UControl* control = boundControl(child, edit))
            return control;
    return nullptr;
}

TEST(GPreferenceValue, EditorRowsAreBoundToTheEditCopy)
{
    const struct
    {
        int32_t kind;
        const char* rowClass;
        // The width of the field counted in width units: 2 for texts and menus, 1 for the number
        // box.
        int32_t fieldUnits; // 0: no text field
    } cases[] = {
        {GPreferenceValue::kCheckBox, "UCustomCheckBox", 0}, {GPreferenceValue::kTextField, "UTextEdit", 2},
        {GPreferenceValue::kOptionMenu, "UOptionMenu", 2},     {GPreferenceValue::kNumberBox, "UValueBox", 1},
        {GPreferenceValue::kSlider, "UView", 0},               {GPreferenceValue::kFramedSlider, "UFrame", 0},
        {GPreferenceValue::kButton, "UTextButton", 0},         {GPreferenceValue::kPassword, "UPasswordDisplay", 2},
    };
    // Brings the unit in line with the present interface language before it is read, so that the
    // rows and the expected widths use the same number.
    GPreferenceValue::updateWidthUnit();
    const int32_t unit = GPreferenceValue::getWidthUnit();
    for (const auto& row : cases) {
        IPtr<GPreferenceValue> preference =
            IPtr<GPreferenceValue>::adopt(new GPreferenceValue(row.kind, u"Title", nullptr));
        preference->setUnit(u"ms");
        IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(5, 5, 400, 30)));
        ASSERT_TRUE(view) << row.kind;
        EXPECT_STREQ(view->className(), row.rowClass) << row.kind;
        ASSERT_TRUE(preference->getEditValue());
        EXPECT_NE(boundControl(view, preference->getEditValue()), nullptr) << row.kind;
        // A control on the live value would let a change skip applyEdit, and cancelling could no
        // longer undo it.
        EXPECT_EQ(boundControl(view, preference->getValue()), nullptr) << "never the live value: " << row.kind;
        // The cast below holds only for rows that are themselves text displays. The slider rows
        // are containers and must not get here.
        if (row.fieldUnits) {
            auto* box = static_cast<UTextDisplay*>(view.get());
            EXPECT_EQ(box->getValueWidth(), row.fieldUnits * unit) << row.kind;
            // The unit was set on every preference above, but a menu row is expected to leave it
            // out.
            const bool withUnit = row.kind != GPreferenceValue::kOptionMenu;
            EXPECT_EQ(std::u16string(box->getUnit().text16()), withUnit ? u"ms" : u"") << row.kind;
        }
        preference->endEdit();
    }
    IPtr<GPreferenceValue> other = IPtr<GPreferenceValue>::adopt(new GPreferenceValue(9, u"Title", nullptr));
    EXPECT_EQ(other->createEditor(URect(0, 0, 100, 20)), nullptr) << "a kind outside 0 to 7 makes no row";
    other->endEdit();
}

TEST(GPreferenceValue, AnAsianInterfaceWidensTheFields)
{
    // The language index and the width unit are shared by all tests, so the index is kept here and
    // put back at the end, followed by a new computation of the unit.
    const int32_t before = UserInterfaceLanguageTable::getUserLanguageIndex();
    const struct
    {
        int32_t language;
        // A number box is exactly one unit wide, so its field width gives the unit directly.
        int32_t unit;
    } cases[] = {{UserInterfaceLanguageTable::kJapanese, 120}, {UserInterfaceLanguageTable::kKorean, 120},
                 {UserInterfaceLanguageTable::kChinese, 120}, {1, 80}};
    for (const auto& c : cases) {
        UserInterfaceLanguageTable::setUserLanguageIndex(c.language);
        // Has to follow the language change and precede createEditor, because the row takes its
        // width from the unit computed here.
        GPreferenceValue::updateWidthUnit();
        IPtr<GPreferenceValue> preference =
            IPtr<GPreferenceValue>::adopt(new GPreferenceValue(GPreferenceValue::kNumberBox, u"Number", nullptr));
        IPtr<UView> view = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 400, 20)));
        ASSERT_TRUE(view);
        EXPECT_EQ(static_cast<UTextDisplay*>(view.get())->getValueWidth(), c.unit) << c.language;
        preference->endEdit();
    }
    UserInterfaceLanguageTable::setUserLanguageIndex(before);
    GPreferenceValue::updateWidthUnit();
}

// Password preferences in a settings folder of their own, where the protection key lives.
class PasswordPreference : public ::testing::Test
{
protected:
    // This body runs before the members are destroyed, so the section is removed while the sandbox
    // is still in place.
    ~PasswordPreference() override { FDefaultPool::instance().removeSection("PasswordTest", 0); }

    // Binds right away, so the secret is already registered in the defaults when this returns,
    // provided the key was missing.
    IPtr<GPreferenceValue> makePassword(const char16_t* secret)
    {
        IPtr<GPreferenceValue> preference = IPtr<GPreferenceValue>::adopt(
            new GPreferenceValue(GPreferenceValue::kPassword, u"Password", new UStringValue(secret)));
        preference->bind("PasswordTest", "Secret");
        return preference;
    }
    // A missing text comes back as null, which a std::u16string cannot be built from, so it is
    // turned into an empty string.
    std::u16string stored()
    {
        const char16_t* text = FDefaultPool::instance().getString("PasswordTest", "Secret");
        return text ? text : u"";
    }
    std::u16string textOf(UValue* value)
    {
        String text;
        value->toString(text);
        return text.text16();
    }

    // The test framework builds a new fixture for each test, so no test sees the settings folder
    // of another.
    SettingsSandbox sandbox_;
};

TEST_F(PasswordPreference, TheDefaultsNeverHoldThePasswordInTheClear)
{
    IPtr<GPreferenceValue> preference = makePassword(u"hunter2\u00e9");
    ASSERT_FALSE(stored().empty()) << "bind registers the default";
    EXPECT_EQ(stored().find(u"hunter2"), std::u16string::npos);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix of the stored text.
    EXPECT_EQ(stored().rfind(u"enc1:", 0), 0u);

    static_cast<UStringValue*>(preference->getValue())->setString(ConstString(u"s3cret"));
    preference->storeToDefaults();
    EXPECT_EQ(stored().find(u"s3cret"), std::u16string::npos);

    // Changes the live value without storing it. The s3cret that appears after loading can then
    // only come from the protected text.
    static_cast<UStringValue*>(preference->getValue())->setString(ConstString(u"other"));
    preference->loadFromDefaults();
    EXPECT_EQ(textOf(preference->getValue()), u"s3cret");
}

TEST_F(PasswordPreference, APasswordStoredInTheClearIsReadAndProtectedNextTime)
{
    IPtr<GPreferenceValue> preference = makePassword(u"");
    // Written to the pool directly, past the preference, so the text has no protection prefix.
    // Loading takes such a text as it stands.
    FDefaultPool::instance().setString16("PasswordTest", "Secret", u"plain old");
    preference->loadFromDefaults();
    EXPECT_EQ(textOf(preference->getValue()), u"plain old");
    preference->storeToDefaults();
    EXPECT_EQ(stored().find(u"plain old"), std::u16string::npos);
    // Reads the text back once more, now from its protected form, to show that the change of form
    // loses nothing.
    preference->loadFromDefaults();
    EXPECT_EQ(textOf(preference->getValue()), u"plain old");
}

TEST_F(PasswordPreference, ADamagedProtectedTextGivesNoPassword)
{
    IPtr<GPreferenceValue> preference = makePassword(u"first");
    String damaged(stored().c_str());
    // The two extra characters leave the prefix intact, so the text still counts as protected but
    // can no longer be opened. The live value must become empty, not keep the "first" it held.
    damaged.append8("00");
    FDefaultPool::instance().setString16("PasswordTest", "Secret", damaged.text16());
    preference->loadFromDefaults();
    EXPECT_EQ(textOf(preference->getValue()), u"") << "never the protected text taken as the password";
}

TEST_F(PasswordPreference, ConfigurationsHoldThePasswordProtected)
{
    IPtr<GPreferenceValue> preference = makePassword(u"topsecret");
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*set));
    String text;
    // In a configuration the protected text is found under the attribute String, whereas the bool
    // preference uses State.
    ASSERT_TRUE(set->getString("String", text));
    EXPECT_EQ(std::u16string(text.text16()).find(u"topsecret"), std::u16string::npos);
    EXPECT_TRUE(SecretStore::isProtected(text.text8()));

    // Makes the live value differ from the configuration, so that the restore below is seen to
    // bring the password back.
    static_cast<UStringValue*>(preference->getValue())->setString(ConstString(u"changed"));
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(textOf(preference->getValue()), u"topsecret");

    IPtr<UView> row = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 300, 20)));
    // With a row open, this changes the copy and leaves the live password alone. A configuration
    // stored at this point must not show the edited text either.
    static_cast<UStringValue*>(preference->getEditValue())->setString(ConstString(u"edited"));
    IPtr<FAttributes> edited = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*edited));
    ASSERT_TRUE(edited->getString("String", text));
    EXPECT_EQ(std::u16string(text.text16()).find(u"edited"), std::u16string::npos);
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(textOf(preference->getEditValue()), u"topsecret") << "into the edit copy while editing";
    preference->endEdit();
}

TEST(GPrefBoolValue, EditsReachTheBoolOnlyWhenApplied)
{
    bool flag = true;
    // The preference keeps the address of the bool, so the bool has to outlive it.
    IPtr<GPrefBoolValue> preference = IPtr<GPrefBoolValue>::adopt(new GPrefBoolValue(u"Flag", &flag));
    EXPECT_EQ(preference->getKind(), GPreferenceValue::kCheckBox);
    EXPECT_EQ(preference->getValue()->getInt(), 1);
    EXPECT_EQ(preference->getDefaultValue()->getInt(), 1);
    EXPECT_EQ(preference->getValue()->getTag(), 0);
    EXPECT_TRUE(preference->isTypeOf("GPreferenceValue"));

    // Changed without the preference knowing. Opening the row must read the bool again, or the
    // copy would still show the 1 from construction.
    flag = false;
    IPtr<UView> row = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 200, 20)));
    ASSERT_TRUE(preference->getEditValue());
    EXPECT_EQ(preference->getEditValue()->getInt(), 0) << "the row shows the bool";
    preference->getEditValue()->setInt(1, true);
    EXPECT_FALSE(flag) << "not before Apply";
    preference->applyEdit();
    EXPECT_TRUE(flag);
    // This second edit is never applied. endEdit throws it away, and the bool keeps the true from
    // the apply before.
    preference->getEditValue()->setInt(0, true);
    preference->endEdit();
    EXPECT_TRUE(flag) << "an edit dropped with the dialog leaves the bool";

    IPtr<GPrefBoolValue> copy = IPtr<GPrefBoolValue>::adopt(static_cast<GPrefBoolValue*>(preference->clone()));
    // The copy points to the same bool and shares the live value, so both preferences stand for
    // one setting.
    EXPECT_EQ(copy->getFlag(), &flag);
    EXPECT_EQ(copy->getValue(), preference->getValue());
}

TEST(GPrefBoolValue, DefaultsKeepTheBoolAsAnInteger)
{
    bool flag = true;
    IPtr<GPrefBoolValue> preference = IPtr<GPrefBoolValue>::adopt(new GPrefBoolValue(u"Flag", &flag));
    // Clears anything left under this name, because bind registers the bool only if the key is not
    // there yet.
    FDefaultPool::instance().removeSection("BoolTest", 0);
    preference->bind("BoolTest", "Flag");
    // Neither state of a bool, so a 1 or 0 found later must have been written by the read.
    int32_t stored = -1;
    ASSERT_TRUE(FDefaultPool::instance().getInt("BoolTest", "Flag", stored));
    EXPECT_EQ(stored, 1) << "bind registers the bool";
    flag = false;
    // Binding again while the bool is false must leave the stored 1 alone. Only storeToDefaults
    // replaces it.
    preference->bind("BoolTest", "Flag");
    ASSERT_TRUE(FDefaultPool::instance().getInt("BoolTest", "Flag", stored));
    EXPECT_EQ(stored, 1) << "only when the key is missing";
    preference->storeToDefaults();
    ASSERT_TRUE(FDefaultPool::instance().getInt("BoolTest", "Flag", stored));
    EXPECT_EQ(stored, 0);
    // A stored number other than 0 or 1 counts as true: the 5 sets the bool, and the live value
    // shows 1, not 5.
    FDefaultPool::instance().setInt("BoolTest", "Flag", 5);
    preference->loadFromDefaults();
    EXPECT_TRUE(flag);
    EXPECT_EQ(preference->getValue()->getInt(), 1);
    FDefaultPool::instance().removeSection("BoolTest", 0);
}

TEST(GPrefBoolValue, ConfigurationsKeepTheState)
{
    bool flag = true;
    IPtr<GPrefBoolValue> preference = IPtr<GPrefBoolValue>::adopt(new GPrefBoolValue(u"Flag", &flag));
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(preference->store(*set));
    int64_t state = -1;
    ASSERT_TRUE(set->getInt64("State", state));
    EXPECT_EQ(state, 1);

    flag = false;
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_TRUE(flag);
    EXPECT_EQ(preference->getValue()->getInt(), 1);

    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    // The live value still holds 1 from the restore above, so a restore that applied it in spite
    // of the missing State would turn the bool to true.
    flag = false;
    EXPECT_FALSE(preference->restore(*empty));
    EXPECT_FALSE(flag) << "without State nothing changes";

    IPtr<UView> row = IPtr<UView>::adopt(preference->createEditor(URect(0, 0, 200, 20)));
    ASSERT_TRUE(preference->restore(*set));
    EXPECT_EQ(preference->getEditValue()->getInt(), 1);
    EXPECT_FALSE(flag) << "into the edit copy while editing";
    IPtr<FAttributes> edited = IPtr<FAttributes>::adopt(new FAttributes);
    // With a row open, store writes the state of the edit copy. The bool is false here, so the 1
    // cannot have come from it.
    ASSERT_TRUE(preference->store(*edited));
    ASSERT_TRUE(edited->getInt64("State", state));
    EXPECT_EQ(state, 1) << "the edit copy's state";
    preference->endEdit();
}

} // namespace
} // namespace vorn
