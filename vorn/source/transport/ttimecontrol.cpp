// TTimeControl and TFontSizeCache.
#include "transport/ttimecontrol.h"

#include "base/classfactory.h"
#include "base/clampedint.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/urepeatpress.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/uvaluebox.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/skin/ftagattributes.h"
#include "gui/view/clipboardshortcuts.h"
#include "gui/view/udragpack.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "transport/transportdevice.h"
#include "transport/ttime.h"
#include "transport/ttimevalue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The right mouse button among the controller's click buttons.
constexpr uint32_t kSecondaryButton = 4;

// The one selected field of the control that edits.
int32_t gSelectedField = 0;

// The open "Add Time" popup; one at a time.
UWindow* gAddTimePopup = nullptr;

// Scheme colours of the "Add Time" popup: its background and its texts.
constexpr int32_t kPopupBackColor = 12;
constexpr int32_t kPopupTextColor = 13;

// Compared with key.type beside kBackspace in keyDown, so this key also erases the rightmost
// digit.
constexpr uint8_t kDeleteKey = 22;
// Inclusive upper bound of the loop in separatorSet: kinds 0 to 16 are asked for their separators.
// A kind above it would add none, and its characters could fall back to the width of the first
// slot.
constexpr int32_t kLastKind = 16;

// A measured font: what tells two fonts apart for the metrics.
struct CachedFont
{
    // The first four members are the key that getMetrics compares. Colour is not among them, so
    // two fonts that differ in colour alone share an entry.
    std::u16string face;
    int32_t familyCode;
    int32_t size;
    int16_t flags;
    TTimeFontMetrics metrics;
};

// Built on the first call, so it does not depend on the order in which static objects are
// constructed. Entries are appended by getMetrics and stay until the program ends.
std::vector<CachedFont>& fontCache()
{
    static std::vector<CachedFont> cache;
    return cache;
}

// Every separator character of every kind, in first-seen order.
const std::u16string& separatorSet()
{
    // The lambda runs once, on the first call. The order matters: getMetrics stores the widths in
    // slots of the same order, and the character found first becomes the fallback of
    // separatorWidth.
    static const std::u16string set = [] {
        std::u16string found;
        for (int32_t kind = 0; kind <= kLastKind; ++kind) {
            const TTimeFields fields(kind);
            // A null separator means that none follows the field, so it is skipped, as is a
            // character already found.
            for (int32_t i = 0; i < fields.fieldCount(); ++i)
                if (const char16_t c = fields.separatorAfter(i); c && found.find(c) == std::u16string::npos)
                    found.push_back(c);
        }
        return found;
    }();
    return set;
}

// The text must not be empty, since its length is the divisor. The result keeps its fraction;
// rounding is left to the code that lays out the cells.
double averageWidth(const UFont& font, const std::u16string& text)
{
    return double(getStringWidthWithFont(font, text.c_str())) / double(text.size());
}

// The field's digits as shown: zero-padded past the leading fields, samples with four digits.
std::string digitsOf(const TTimeFields& fields, int32_t index)
{
    // 32 characters hold any 64-bit number with its sign. Samples print the raw number, other
    // kinds the display number, and typeDigit and eraseDigit make the same distinction. With a
    // field width of 2, a zero-padded 5 becomes "05".
    char buffer[32];
    if (fields.kind == kTimeSamples)
        std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(fields.getNumber(index)));
    else if (fields.isZeroPadded(index))
        std::snprintf(buffer, sizeof buffer, "%0*lld", fields.fieldWidth(index),
                      static_cast<long long>(fields.getDisplayNumber(index)));
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(fields.getDisplayNumber(index)));
    return buffer;
}

// Accepts a digit from the number pad, from a character key, or as a bare character without a key
// type. Returns 0 to 9, or -1 for anything else, so callers must test for >= 0 and not for
// non-zero.
int32_t digitOf(const UKeyCode& key)
{
    if (key.type >= UKeyType::kPad0 && key.type <= UKeyType::kPad0 + 9)
        return key.type - UKeyType::kPad0;
    if (key.type >= UKeyType::kCharacterKey && key.type <= UKeyType::kCharacterKey + 9)
        return key.type - UKeyType::kCharacterKey;
    if (key.type == UKeyType::kNone && key.character >= u'0' && key.character <= u'9')
        return key.character - u'0';
    return -1;
}

// The reference that came with the looked-up value is released on both ways out. On the successful
// one this happens after the construction, because the constructor already reads the value.
UView* createTimeControl(FTagNode* element, IController* controller)
{
    auto* view = static_cast<FViewNode*>(element);
    UIWizard* wizard = UIWizard::getGlobal();
    UValue* value = wizard ? wizard->lookupElementValue(view, controller) : nullptr;
    // Only a time value makes a control.
    if (!value || !value->isTypeOf("TTimeValueBase")) {
        if (value)
            value->release();
        return nullptr;
    }
    uint32_t style = 0;
    int32_t displayWidth = -1;
    if (FControlNode* control = FControlNode::cast(element)) {
        const char* styleText = control->getControlAttribute("style");
        // A plain substring search: the words may stand in any order and with any delimiter, and a
        // longer word that contains one of them counts as well. A missing attribute matches
        // nothing.
        const auto says = [styleText](const char* word) { return styleText && std::strstr(styleText, word); };
        if (says("border"))
            style |= UTextDisplay::kBorder;
        if (says("display-only"))
            style |= TTimeControl::kDisplayOnly;
        if (says("close-window"))
            style |= TTimeControl::kCloseWindow;
        getControlAttributeInt(control->getKeptAttributes(), "displaywidth", displayWidth);
    }
    String title = wizard->substitute(view->getTitle(), false);
    // On lack of memory the result is null, and the value is still released before that null is
    // returned.
    auto* made = new (std::nothrow) TTimeControl(URect(view->getRect()), style, value, title, displayWidth);
    value->release();
    return made;
}

// Runs while static objects are initialised and ties the element name to the factory function
// above. Nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool kTimeControlRegistered = registerControlClass("TimeControl", &createTimeControl);

} // namespace

// A character that was not measured takes the width of the first slot, so a layout always gets
// some width.
double TTimeFontMetrics::separatorWidth(char16_t character) const
{
    for (const auto& entry : separators)
        if (entry.character == character)
            return entry.width;
    return separators[0].width;
}

// Searches linearly for a font with the same face, family code, size and flags. A miss measures
// the font, appends the result and copies it out, so the next control with such a font measures
// nothing.
void TFontSizeCache::getMetrics(const UFont& font, TTimeFontMetrics& out)
{
    const std::u16string face(font.face.text16());
    for (const CachedFont& cached : fontCache())
        if (cached.face == face && cached.familyCode == font.familyCode && cached.size == font.size &&
            cached.flags == font.flags) {
            out = cached.metrics;
            return;
        }
    TTimeFontMetrics metrics;
    // An average over wide digits; the text holds no "1".
    metrics.digitWidth = averageWidth(font, u"032345678903234567890323456789");
    const std::u16string& set = separatorSet();
    // Two limits apply: the characters found and the slots available. A character beyond the last
    // slot is not stored and is later laid out with the width of slot 0.
    for (size_t i = 0; i < set.size() && i < size_t(TTimeFontMetrics::kSeparators); ++i) {
        metrics.separators[i].character = set[i];
        // Measuring a run of thirty keeps the fraction of a pixel: a run that measures 100 gives
        // 3.33 for one character.
        metrics.separators[i].width = averageWidth(font, std::u16string(30, set[i]));
    }
    fontCache().push_back({face, font.familyCode, font.size, font.flags, metrics});
    out = metrics;
}

// Grows by one with each font that getMetrics had to measure, so it shows whether fonts are being
// shared.
int32_t TFontSizeCache::count()
{
    return int32_t(fontCache().size());
}

// ---- the control ----

MetaClass TTimeControl::metaClass("TTimeControl", nullptr, nullptr, &UTextEdit::metaClass);

// The fields start as kTimeSeconds and are replaced by loadFields when the value is a time value.
// A display-only control takes no focus and therefore never starts field editing.
TTimeControl::TTimeControl(const URect& frame, uint32_t style, UValue* value, const ConstString& title,
                           int32_t displayWidth)
    : UTextEdit(frame, style, value, title, displayWidth), fields_(kTimeSeconds)
{
    setAlignment(kAlignRight);
    setWantsFocus(!isDisplayOnly());
    // Right clicks come here first: they step in one mouse mode.
    setFlag(kSecondaryMouseDown, true);
    // Cell widths for drawing and for hit testing come from these metrics, so they must be fetched
    // again whenever the font changes, as setTextFont does.
    TFontSizeCache::getMetrics(getTextFont(), metrics_);
    loadFields();
}

// The narrower of the two casts: copying, pasting, dragging and "Add Time" need a TTime to read or
// set. Returns null for any other value, and callers must test for it.
TTimeValue* TTimeControl::plainTimeValue() const
{
    UValue* value = getValue();
    return value && value->isTypeOf("TTimeValue") ? static_cast<TTimeValue*>(value) : nullptr;
}

// The wider cast, enough for reading and writing fields. Loading, stepping and committing go
// through it and do nothing when it returns null.
TTimeValueBase* TTimeControl::timeValue() const
{
    UValue* value = getValue();
    return value && value->isTypeOf("TTimeValueBase") ? static_cast<TTimeValueBase*>(value) : nullptr;
}

// The index is shared by all time controls, so it says something about a particular control only
// while that one edits its fields.
int32_t TTimeControl::getSelectedField()
{
    return gSelectedField;
}

// Overwrites fields_, including digits typed but not yet committed. Without a time value the
// fields stay as they are.
void TTimeControl::loadFields()
{
    if (TTimeValueBase* value = timeValue())
        value->getFields(fields_);
}

// Field 0 gets one extra digit of room, which leaves space for a minus sign; a later field
// includes the separator in front of it. With a digit width of 7.5 and two digits, field 0 takes
// ceil(22.5) = 23 pixels, and a later field with a separator of 3.2 takes 15 + 4 = 19.
int32_t TTimeControl::fieldWidth(int32_t index) const
{
    const double digits = fields_.fieldWidth(index);
    if (index == 0)
        return int32_t(std::ceil((digits + 1.0) * metrics_.digitWidth));
    return int32_t(std::ceil(digits * metrics_.digitWidth)) +
           int32_t(std::ceil(metrics_.separatorWidth(fields_.separatorAfter(index - 1))));
}

// Widens the visible range to the left when the selected field is normally hidden, so that the
// field being typed into can be seen. Drawing and hit testing both use this range and must keep
// doing so, or clicks would miss the drawn cells.
void TTimeControl::drawnRange(int32_t& first, int32_t& last) const
{
    fields_.visibleRange(false, first, last);
    if (isFieldEditing() && gSelectedField >= 0 && gSelectedField < first)
        first = gSelectedField;
}

int32_t TTimeControl::fieldAt(int32_t x) const
{
    // The cells as drawn: a hidden field (a zero day, leading zeros) has none to click or turn.
    int32_t first = 0, last = 0;
    drawnRange(first, last);
    // Cells are laid out from the right edge, less one pixel for a border, as in drawText. At a
    // width of 100 with cells of 19, the last field covers 81 to 99 and the one before it 62 to
    // 80. Left of the first cell the result is -1.
    int32_t right = getWidth() - (hasStyle(kBorder) ? 1 : 0);
    for (int32_t i = last; i >= first; --i) {
        const int32_t left = right - fieldWidth(i);
        if (x >= left && x < right)
            return i;
        right = left;
    }
    return -1;
}

// Any index may be passed, since it is held within the selectable range; callers simply add or
// subtract one. Moving to another field restarts the digit count, so the next digit replaces the
// number there. If the index is held at the current field, the count stays: in a last field of two
// digits showing 12, a further 3 gives 23.
void TTimeControl::selectField(int32_t index)
{
    if (index != gSelectedField) {
        int32_t first = 0, last = 0;
        fields_.visibleRange(true, first, last);
        const int32_t held = index > last ? last : index < first ? first : index;
        if (held != gSelectedField) {
            gSelectedField = held;
            if (held != 0)
                state_ &= ~kFirstFieldKept;
            typedDigits_ = 0;
        }
    }
    if (isFieldEditing())
        invalidate();
}

void TTimeControl::onFocusGained()
{
    UValue* value = getValue();
    // Focus can also arrive while the text editor is open, or on a control that may not be
    // changed; field editing starts in neither case.
    if (isEditing() || !value || !value->isEnabled() || isDisplayOnly())
        return;
    loadFields();
    // Field 0 is the start unless a case below says otherwise. The listed kinds start at the
    // minute, or at the second if the minute is zero or less and either leading zeros are hidden
    // or the time is a length. So a length of 0:12 starts at the 12.
    int32_t start = 0;
    const int32_t kind = fields_.kind;
    // The entry of an "Add Time" popup starts at the field its opener had selected.
    if (state_ & kPopupEntry)
        start = popupStartField_;
    else if ((kind >= 1 && kind <= 7) || (kind >= 11 && kind <= 15))
        start = fields_.getNumber(TTimeFields::kMinute) <= 0 && (fields_.hidesLeadingZeros() || fields_.isLength())
                    ? TTimeFields::kSecond
                    : TTimeFields::kMinute;
    state_ |= kEditing;
    value->setEditing(true);
    typedDigits_ = 0;
    // The shared index may still hold the choice of another control. If it happened to equal the
    // start, selectField would skip its range check; -1 forces the check.
    gSelectedField = -1;
    selectField(start);
    // Records that editing began in field 0. selectField clears the flag once another field is
    // chosen, so on Return keyDown can tell that the selection never left field 0.
    if (gSelectedField == 0)
        state_ |= kFirstFieldKept;
    else
        state_ &= ~kFirstFieldKept;
    registerTextControl(true);
    invalidate();
}

// The desktop holds at most one focused text control. Signing off clears it only if it is still
// this one, so a control that signed on in the meantime keeps its place.
void TTimeControl::registerTextControl(bool editing)
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    if (editing)
        desktop->setFocusedTextControl(this);
    else if (desktop->getFocusedTextControl() == this)
        desktop->setFocusedTextControl(nullptr);
}

void TTimeControl::onFocusLost()
{
    // Text entry ends as in any text edit: the typed text goes to the value's parser.
    if (isEditing()) {
        UTextEdit::onFocusLost();
        return;
    }
    if (!isFieldEditing())
        return;
    // Editing ends before the commit, so that a change reported by the value finds onChanged
    // outside field editing and reloads the fields.
    state_ &= ~kEditing;
    registerTextControl(false);
    UValue* value = getValue();
    if (value)
        value->setEditing(false);
    // Typed digits reach the value here and not key by key. Escape sets kNoCommit around the loss
    // of focus to skip this step; the message below is sent either way.
    if (value && value->isEnabled() && !isDisplayOnly() && !(state_ & kNoCommit))
        commit();
    changed(kMsgChanged);
    invalidate();
}

void TTimeControl::takeGivenTime()
{
    // Changes of the value while the fields are edited are not followed (a typed digit would
    // go); a time given here is the edit itself.
    loadFields();
    // With the count at zero, the next digit replaces the given number and is not appended to it.
    typedDigits_ = 0;
    invalidate();
}

void TTimeControl::commit()
{
    TTimeValueBase* value = timeValue();
    if (!value)
        return;
    // A typed drop-frame label that does not exist names the start of its minute.
    fields_.roundUpSkippedLabel();
    // Reading the fields back shows the time as the value took it, which can differ from what was
    // typed. In an "Add Time" popup this write is what reaches the opener's onChanged.
    value->setFields(fields_, true);
    value->getFields(fields_);
}

// Ends field editing without a commit, so pending digits are dropped. The desktop must be told
// before the view leaves its parent, or it would go on naming this control as the focused one.
bool TTimeControl::removed(UView* parent)
{
    if (isFieldEditing()) {
        state_ &= ~kEditing;
        registerTextControl(false);
        if (UValue* value = getValue(); value && value->isEditing())
            value->setEditing(false);
    }
    return UTextEdit::removed(parent);
}

bool TTimeControl::attached(UView* parent)
{
    loadFields();
    return UTextEdit::attached(parent);
}

// The base class goes first, because loadFields reads whatever getValue then returns.
void TTimeControl::setValue(UValue* value)
{
    UTextEdit::setValue(value);
    loadFields();
}

void TTimeControl::onChanged(CmObject* changedObject, int32_t message)
{
    // The popup's entry committed an offset: it is added to this control's time.
    if (addTimeOffset_ && changedObject == static_cast<CmObject*>(addTimeOffset_.get()) && message == kMsgChanged) {
        // The offset exists only while openAddTime runs. Ending the modal run here lets
        // openAddTime continue with its tidying up. The base class is not told, since the offset
        // is not this control's own value.
        if (TTimeValue* value = plainTimeValue()) {
            TTime sum(value->getTime());
            sum.add(addTimeOffset_->getTime());
            value->setTimeAndReportEdit(sum);
        }
        if (gAddTimePopup)
            gAddTimePopup->endModal(false);
        return;
    }
    // During field editing the typed fields win over outside changes; takeGivenTime is the way
    // around this for pasted and dropped times.
    if (changedObject && changedObject == static_cast<CmObject*>(getValue()) && message == kMsgChanged && !isFieldEditing())
        loadFields();
    UTextEdit::onChanged(changedObject, message);
}

void TTimeControl::setTextFont(const UFont& font)
{
    UTextEdit::setTextFont(font);
    TFontSizeCache::getMetrics(getTextFont(), metrics_);
}

// The first digit replaces the number, later ones are appended, and the selection moves on once
// the field is full. In a field of two digits showing 45, typing 1 gives 1, and typing 2 then
// gives 12 and selects the next field. The value itself is not touched until the commit.
void TTimeControl::typeDigit(int32_t digit)
{
    const int32_t index = gSelectedField;
    const int32_t width = fields_.fieldWidth(index);
    std::string text = std::to_string(fields_.kind == kTimeSamples ? fields_.getNumber(index) : fields_.getDisplayNumber(index));
    if (typedDigits_ == 0)
        text = std::to_string(digit);
    else
        text.push_back(char('0' + digit));
    ++typedDigits_;
    // Digits shift in from the right.
    if (int32_t(text.size()) > width)
        text = text.substr(text.size() - size_t(width));
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (fields_.kind == kTimeSamples)
        fields_.setNumber(index, number);
    else
        fields_.setDisplayNumber(index, number);
    if (typedDigits_ < width)
        invalidate();
    else
        selectField(index + 1);
}

// Removes the rightmost digit but keeps the field selected, and like typing it changes only
// fields_.
void TTimeControl::eraseDigit()
{
    const int32_t index = gSelectedField;
    std::string text = std::to_string(fields_.kind == kTimeSamples ? fields_.getNumber(index) : fields_.getDisplayNumber(index));
    if (!text.empty())
        text.pop_back();
    // If nothing was typed yet, the digits left over count as typed, so the next one is appended:
    // 45 becomes 4, and a 7 then makes 47 and fills a field of two digits. If nothing is left
    // over, the count stays 0 and the next digit starts afresh.
    if (typedDigits_ == 0)
        typedDigits_ = int8_t(std::max<size_t>(text.size(), 0));
    else if (typedDigits_ > 0)
        --typedDigits_;
    // Erasing the last digit leaves an empty text, or a lone "-" for a negative number; both stand
    // for zero.
    const long long number = text.empty() || text == "-" ? 0 : std::strtoll(text.c_str(), nullptr, 10);
    if (fields_.kind == kTimeSamples)
        fields_.setNumber(index, number);
    else
        fields_.setDisplayNumber(index, number);
    invalidate();
}

// Decides whether the minus key has an effect. A minimum below zero allows it at once. Otherwise a
// relative time or a length refuses it, and a position depends on the display offset of its kind.
bool TTimeControl::negativePossible() const
{
    UValue* value = getValue();
    if (value && value->isTypeOf("TTimeValue")) {
        auto* time = static_cast<TTimeValue*>(value);
        TTime minimum;
        time->getMinimum(minimum);
        if (minimum.getValue() < 0.0)
            return true;
        // A position is shown with the project's offsets: one below zero shows times before zero.
        TransportDevice* device = TransportDevice::instance();
        if (!device || time->isRelative() || time->isLength())
            return false;
        if (fields_.kind == kTimeTicks)
            return device->getBarOffset() < 0;
        // Must come before the timecode test: when film feet count from the project start, the
        // timecode start does not shift what is shown.
        if (isFilmKind(fields_.kind) && hasTimeDisplayFlag(kFeetFromProjectStart))
            return false;
        return device->getTimecodeStart().getValue() < 0.0;
    }
    return value && value->isTypeOf("TDiffTimeValue");
}

// Dropping the focus is what triggers onFocusLost and with it the commit, so fields_ and kNoCommit
// must be in their final state before this is called.
void TTimeControl::giveFocusBack()
{
    if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->getFocusView() == this)
        desktop->setFocusView(nullptr);
    if (hasStyle(kCloseWindow))
        if (UWindow* window = getWindow())
            window->postClose();
}

void TTimeControl::nudgeField(int32_t index, int64_t delta)
{
    UValue* value = getValue();
    TTimeValueBase* time = timeValue();
    if (delta == 0 || !time || !value->isEnabled() || isDisplayOnly())
        return;
    // The value carries over-full fields into the next unit.
    TTimeFields stepped = fields_;
    // The step starts from fields_, so digits typed but not yet committed are written along with
    // it. A step up on the seconds of 0:59 hands over 0:60 and reads back 1:00.
    stepped.addToField(index, delta);
    // Steps in an "Add Time" popup are no edits: only its commit adds the offset.
    time->setFields(stepped, !(state_ & kPopupEntry));
    time->getFields(fields_);
    invalidate();
}

bool TTimeControl::keyDown(const UKeyCode& pressed)
{
    if (isEditing())
        return UTextEdit::keyDown(pressed);
    if (!isFieldEditing())
        return false;
    // Works on a copy, because the text editor above must receive the key as it was pressed.
    UKeyCode key = pressed;
    key.normalize();
    const bool ctrl = (key.modifiers & UModifier::kCtrl) != 0;
    // Digits come first. With Ctrl held they fall through to the tests below.
    if (const int32_t digit = digitOf(key); digit >= 0 && !ctrl) {
        typeDigit(digit);
        return true;
    }
    if (key.type == UKeyType::kBackspace || key.type == kDeleteKey) {
        eraseDigit();
        return true;
    }
    // Swallowed without effect: there is no text to select or cut while fields are edited. Letters
    // follow the digits in character order, so 'A' lies 17 above kCharacterKey.
    if (ctrl && (key.type == UKeyType::kCharacterKey + ('A' - '0') || key.type == UKeyType::kCharacterKey + ('X' - '0')))
        return true;
    if (ctrl && key.type == UKeyType::kCharacterKey + ('C' - '0')) {
        if (TTimeValue* value = plainTimeValue()) {
            // The copy is taken from the value, so digits still waiting for the commit are not
            // part of it. adopt takes over the reference the new object starts with.
            IPtr<TTime> copy = IPtr<TTime>::adopt(new TTime(value->getTime()));
            copyObjectToClipboard(copy.get());
        }
        return true;
    }
    if (ctrl && key.type == UKeyType::kCharacterKey + ('V' - '0')) {
        CmObject* pasted = getClipboardObject("TTime");
        if (TTimeValue* value = plainTimeValue(); value && pasted) {
            // onChanged ignores the value during field editing, so the fields have to be reloaded
            // by hand after the paste.
            value->setTime(*static_cast<TTime*>(pasted));
            takeGivenTime();
        }
        return true;
    }
    // The key is swallowed even when no popup opens, which is the case in a popup's own entry,
    // while a popup is already open, or with a modifier held.
    if (key.type == UKeyType::kPadAdd) {
        if (key.modifiers == 0 && !(state_ & kPopupEntry) && !gAddTimePopup)
            openAddTime();
        return true;
    }
    const char16_t c = key.character;
    // The plus character outside the number pad only removes a minus sign; it does not toggle.
    if (c == u'+' && key.type == UKeyType::kNone) {
        if (fields_.isNegative()) {
            fields_.setNegative(false);
            invalidate();
        }
        return true;
    }
    if (c == u'-' || key.type == UKeyType::kPadSubtract) {
        if (negativePossible()) {
            fields_.setNegative(!fields_.isNegative());
            invalidate();
        }
        return true;
    }
    // Any separator moves on, whichever one the current kind shows. At the last field selectField
    // holds the selection in place.
    if (c == u',' || c == u'.' || c == u':' || c == u';' || key.type == UKeyType::kRight || key.type == UKeyType::kPadDecimal) {
        selectField(gSelectedField + 1);
        return true;
    }
    if (key.type == UKeyType::kLeft) {
        selectField(gSelectedField - 1);
        return true;
    }
    if ((key.type == UKeyType::kUp || key.type == UKeyType::kDown)) {
        // With a modifier the arrow keys are reported as unhandled, so that other code can use
        // them.
        if (key.modifiers != 0)
            return false;
        nudgeField(gSelectedField, key.type == UKeyType::kUp ? 1 : -1);
        return true;
    }
    if ((state_ & kPopupEntry) && (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter ||
                                   key.type == UKeyType::kEscape)) {
        // Return commits the offset as the focus leaves; Escape discards it.
        if (key.type == UKeyType::kEscape)
            state_ |= kNoCommit;
        // On Return the loss of focus commits, and the opener's onChanged ends the popup. Escape
        // commits nothing, so the endModal call below is what closes it then.
        giveFocusBack();
        state_ &= ~kNoCommit;
        if (UWindow* window = getWindow(); window && window == gAddTimePopup)
            window->endModal(false);
        return true;
    }
    // Beat, sixteenth and tick go to number 0 only if the selection never left the bar field and
    // something was typed there. After a visit to another field they keep their numbers.
    if (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) {
        // A bar number typed into the bar field, and Return: the start of that bar.
        if ((state_ & kFirstFieldKept) && gSelectedField == 0 && fields_.kind == kTimeTicks && !fields_.isLength() &&
            typedDigits_ > 0)
            for (int32_t i : {int32_t(TTimeFields::kBeat), int32_t(TTimeFields::kSixteenth), int32_t(TTimeFields::kTick)})
                fields_.setNumber(i, 0);
        giveFocusBack();
        return true;
    }
    if (key.type == UKeyType::kEscape) {
        state_ |= kNoCommit;
        // Reloading puts the value's own time back in place of the typed digits. Steps made by
        // nudgeField were written at once and are not undone.
        loadFields();
        giveFocusBack();
        state_ &= ~kNoCommit;
        return true;
    }
    return false;
}

// Returns 1 for the upper quarter, -1 for the lower one and 0 between them. At a height of 20, y
// up to 5 steps up and y from 15 steps down. Popup entries and the other mouse modes have no
// zones.
int32_t TTimeControl::nudgeZoneAt(const UPoint& point, int32_t mode) const
{
    if (mode != UValueBox::kTextInputOnClick || hasStyle(kNoNudgeZones) || (state_ & kPopupEntry))
        return 0;
    const int32_t height = getHeight();
    if (point.y <= height / 4)
        return 1;
    if (point.y >= height - height / 4)
        return -1;
    return 0;
}

bool TTimeControl::mouseDown(const UPoint& point)
{
    if (isEditing())
        return UTextEdit::mouseDown(point);
    UValue* value = getValue();
    // The click counts as handled although nothing happens, so it does not travel on.
    if (!value || !value->isEnabled() || isDisplayOnly())
        return true;
    // The loops below let other code run, which may drop the last outside reference to this
    // control; this one keeps it alive until the method returns.
    IPtr<TTimeControl> keep(this);
    UController* controller = UController::instance();
    const int32_t mode = UValueBox::getMouseMode();
    const bool right = controller && (controller->getClickButtons() & kSecondaryButton) != 0;
    // The right button opens the context menu, except where it steps.
    if (right && mode != UValueBox::kStepOnClick)
        return false;
    const int32_t zone = nudgeZoneAt(point, mode);
    // The focus must come before the field is chosen, because onFocusGained picks a start field of
    // its own and would override the clicked one.
    if (!isFieldEditing())
        takeFocus();
    if (const int32_t index = fieldAt(point.x); index >= 0)
        selectField(index);
    // Only the middle opens text entry. In the nudge zones two quick clicks remain two steps.
    if (zone == 0 && !(state_ & kPopupEntry) && controller && controller->isDoubleClick()) {
        beginTextEntry();
        return true;
    }
    // In this mode the left button steps down and the right one up, which is why the right button
    // was let through above.
    if (mode == UValueBox::kStepOnClick)
        clickSteps(right ? 1 : -1);
    else if (mode == UValueBox::kStepOnDrag)
        dragSteps();
    else if (zone != 0)
        runRepeatedPress(*this, [] { return true; }, [this, zone] { nudgeField(gSelectedField, zone); }, 300, 100);
    else if (TTimeValue* time = plainTimeValue(); time && controller && controller->isDragStarted()) {
        // Dragged out of the middle: a copy of the time goes where it is dropped.
        IPtr<TTime> copy = IPtr<TTime>::adopt(new TTime(time->getTime()));
        IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(copy.get(), this, 0));
        pack->startDrag(nullptr, nullptr);
    }
    invalidate();
    return true;
}

bool TTimeControl::mouseEntered(const UPoint& point)
{
    mouseMoved(point);
    return true;
}

bool TTimeControl::mouseMoved(const UPoint& point)
{
    UValue* value = getValue();
    const bool steps = value && value->isEnabled() && !isDisplayOnly() && !isEditing();
    // Uses the same zone test as mouseDown, so the cursor announces what a click would do.
    const int32_t zone = steps ? nudgeZoneAt(point, UValueBox::getMouseMode()) : 0;
    const char* name = zone > 0 ? "tc-nudge-up" : zone < 0 ? "tc-nudge-down" : "arrow";
    UIWizard* wizard = UIWizard::peekGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    setCursor(description ? description->getCursor(name) : UCursor::getNamed(name));
    return true;
}

bool TTimeControl::mouseExited(const UPoint&)
{
    resetCursor();
    return true;
}

// drop calls this as its own precondition, so a rule added here also governs dropping. The first
// object of the pack must be a TTime.
bool TTimeControl::dragEnter(const UPoint&, UDragPack* pack)
{
    UValue* value = getValue();
    return value && value->isEnabled() && !isDisplayOnly() && pack && pack->getObject(0, "TTime");
}

int32_t TTimeControl::drop(const UPoint& point, UDragPack* pack)
{
    if (!dragEnter(point, pack))
        return 0;
    // The dropped number counts in this value's own unit, its fraction dropped; a time that is
    // no number is refused.
    const double number = static_cast<TTime*>(pack->getObject(0, "TTime"))->getValue();
    if (std::isnan(number))
        return 0;
    // A dropped 12.9 sets 12. The result of 1 reports an accepted drop, 0 a refused one.
    getValue()->setInt(truncateToInt32(number), true);
    if (isFieldEditing())
        takeGivenTime();
    return 1;
}

void TTimeControl::openAddTime()
{
    TTimeValue* value = plainTimeValue();
    // A length gets no popup; the key that asked for it is swallowed by keyDown all the same.
    if (!value || value->isLength())
        return;
    IPtr<TTimeControl> keep(this);
    UPoint corner(0, 0);
    localToScreen(corner);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    // The popup is two control heights tall. At a height of 20 it starts 45 pixels above the
    // control and ends 5 pixels above it, so the time stays readable.
    const UPoint at(corner.x - 3, corner.y - (height + 25));
    UScheme* scheme = getScheme();
    IPtr<UModalDialog> popup =
        IPtr<UModalDialog>::adopt(new UModalDialog(URect(at.x, at.y, at.x + width, at.y + 2 * height), 0, ConstString()));
    // A copy, so recolouring it for the popup leaves this control's own font alone.
    UFont font = getTextFont();
    if (scheme) {
        popup->setBackgroundBrush(UBrush(scheme->getColor(kPopupBackColor)));
        font.setColor(scheme->getColor(kPopupTextColor));
    }
    IPtr<UValue> title = IPtr<UValue>::adopt(new UStringValue(UTranslator::translateText(u"Add Time")));
    auto* label = new UTextDisplay(URect(3, 0, width, height), UTextDisplay::kNoTitle | UTextDisplay::kTransparent,
                                   title.get(), ConstString(), -1);
    label->setTextFont(font);
    popup->addView(label);
    // A signed length, exempt from the display offsets, so that any offset can be typed.
    addTimeOffset_ = IPtr<TTimeValue>::adopt(new TTimeValue(value->getDomain(), true));
    addTimeOffset_->setRelative(true);
    addTimeOffset_->setLength(true);
    // Makes this control the receiver of the offset's messages, which is how the committed offset
    // arrives in onChanged.
    addTimeOffset_->setController(this, 0, false);
    auto* entry = new TTimeControl(URect(0, height, width, 2 * height), getStyle() | UTextDisplay::kTransparent,
                                   addTimeOffset_.get(), ConstString(), -1);
    // Both members must be set before the popup shows: onFocusGained reads them when the entry
    // takes the focus, and by then it also overwrites the shared selection saved here.
    entry->state_ |= kPopupEntry;
    entry->popupStartField_ = gSelectedField;
    entry->setTextFont(font);
    popup->addView(entry);
    popup->setPosition(at);
    // The entry takes the keyboard focus when the popup shows; this control gives it up first
    // (committing what was typed), so that it takes it again afterwards.
    popup->setFocusView(static_cast<UControl*>(entry));
    if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->getFocusView() == this)
        desktop->setFocusView(nullptr);
    gAddTimePopup = popup.get();
    // The run takes the window's own reference; the one held here keeps it readable after.
    popup->addRef();
    popup->runModal();
    gAddTimePopup = nullptr;
    // Detached before it is dropped. A null offset also switches off the first branch of onChanged
    // until the next popup.
    addTimeOffset_->setController(nullptr, 0, false);
    addTimeOffset_ = nullptr;
    // Starts field editing anew, which loads the fields with the sum.
    takeFocus();
}

// The field state must be gone before startEdit, so that keys, clicks and the loss of focus go to
// the text editor alone. Digits typed but not committed are lost.
void TTimeControl::beginTextEntry()
{
    // Field editing ends without a commit; the in-place editor's text goes to the value's parser.
    state_ &= ~kEditing;
    registerTextControl(false);
    if (UValue* value = getValue(); value && value->isEditing())
        value->setEditing(false);
    invalidate();
    startEdit();
}

void TTimeControl::clickSteps(int32_t direction)
{
    // A step at once, then after 300, 200 and 100 ms, then every 30 ms while the button is held.
    constexpr uint32_t kWaits[] = {300, 200, 100};
    constexpr uint32_t kLastWait = 30;
    UController* controller = UController::instance();
    if (!controller)
        return;
    nudgeField(gSelectedField, direction);
    size_t steps = 0;
    // While held, steps fall at 0, 300, 500 and 600 ms, then at 630, 660 and so on, give or take
    // the polling delay.
    uint32_t due = controller->getTicks() + kWaits[0];
    // mouseDown holds one reference during this loop, so a count of 1 means that nobody else uses
    // the control and the loop must end.
    while (getMouseButtons() != 0 && getRefCount() > 1) {
        const uint32_t now = controller->getTicks();
        // The signed difference survives the wrap of the tick counter: with due at 0xFFFFFFF0 and
        // now at 5 it is 21, so the step is due.
        if (int32_t(now - due) >= 0) {
            nudgeField(gSelectedField, direction);
            ++steps;
            // Counted from now and not from the old due time, so a late poll delays the steps and
            // does not release a burst of them.
            due = now + (steps < std::size(kWaits) ? kWaits[steps] : kLastWait);
        }
        if (!controller->yieldStep())
            break;
    }
}

void TTimeControl::dragSteps()
{
    // While the button is held, moving up steps the selected field up: the first movement
    // once at once, then once every 3 pixels, the rest carried over.
    constexpr int32_t kPixelsPerStep = 3;
    UController* controller = UController::instance();
    UPoint mouse;
    if (!controller || !getMousePosition(mouse))
        return;
    IPtr<TTimeControl> keep(this);
    int32_t lastY = mouse.y;
    int32_t carried = 0;
    bool moved = false;
    while (getMouseButtons() != 0 && getRefCount() > 1) {
        if (getMousePosition(mouse) && mouse.y != lastY) {
            // Screen coordinates grow downwards, so a smaller y gives a positive distance.
            const int32_t up = lastY - mouse.y;
            lastY = mouse.y;
            if (!moved) {
                moved = true;
                // The first movement gives one step whatever its length, and none of it is carried
                // over. Moving up by 2, then 4, then 2 pixels gives a step, a step with 1 left
                // over, and a step with 0 left.
                nudgeField(gSelectedField, up > 0 ? 1 : -1);
            } else {
                carried += up;
                // One fast movement can cover several steps, so the loop runs until less than a
                // full step remains, in either direction.
                while (carried >= kPixelsPerStep || carried <= -kPixelsPerStep) {
                    const int32_t direction = carried > 0 ? 1 : -1;
                    nudgeField(gSelectedField, direction);
                    carried -= direction * kPixelsPerStep;
                }
            }
        }
        controller->yieldStep();
    }
    invalidate();
}

// Returns 0 for a message it does not handle and 1 for a wheel turn it takes, even when no field
// was stepped, so the turn goes no further.
int64_t TTimeControl::notify(FMessage* message)
{
    // The sideways wheel steps no field: the fields read the wheel's turns.
    if (!message || !message->isId("Wheel") || message->getInt("Axis") == 2)
        return 0;
    UValue* value = getValue();
    if (!value || !value->isEnabled() || isDisplayOnly())
        return 1;
    UPoint mouse;
    if (!getMousePosition(mouse))
        return 1;
    const int32_t index = fieldAt(mouse.x);
    if (index < 0)
        return 1;
    // While editing, the selection follows the wheel to the field under the pointer. Outside
    // editing that field is stepped without being selected.
    if (isFieldEditing())
        selectField(index);
    // Only the sign counts: a distance of 3.0 still gives one step. Values within 0.0001 of zero
    // give none.
    const double distance = message->getFloat("Distance");
    if (distance < -0.0001)
        nudgeField(index, -1);
    else if (distance > 0.0001)
        nudgeField(index, 1);
    return 1;
}

void TTimeControl::drawText(UDrawPort& port, const URect& bounds)
{
    // Outside editing the fields are taken afresh, so that a changed display setting shows.
    if (!isFieldEditing())
        loadFields();
    UFont font = getDrawingFont();
    port.setFont(font);
    URect rect(bounds);
    if (hasStyle(kBorder)) {
        rect.left += 1;
        rect.right -= 1;
    }
    UValue* value = getValue();
    if (hasStyle(kAutoDisplay) && value && value->getInt() == 0) {
        port.drawString(UTranslator::translateText(u"Auto"), rect, 0, 0);
        return;
    }
    int32_t first = 0, last = 0;
    drawnRange(first, last);
    const int32_t selected = isFieldEditing() ? gSelectedField : -1;
    UFontMetrics metrics;
    port.getFontMetrics(metrics);
    // Centres the line of text in height: with a height of 20, an ascent of 11 and a descent of 3
    // the baseline lies 3 + 11 = 14 below the top.
    const int32_t baseline = rect.top + (rect.getHeight() - metrics.ascent - metrics.descent) / 2 + metrics.ascent;
    const UColor text = font.color;
    const UColor background = getFieldBrush().getColor();
    int32_t x = rect.right;
    for (int32_t i = last; i >= first; --i) {
        const int32_t width = fieldWidth(i);
        const bool inverted = i == selected;
        // The selected cell swaps text and background colour. The separator at its left belongs to
        // the cell, so the font colour is restored only after that is drawn.
        if (inverted) {
            port.setBrush(UBrush(text));
            port.fillRect(URect(x - width, rect.top, x, rect.bottom));
            font.setColor(background);
            port.setFont(font);
        }
        const std::string digits = digitsOf(fields_, i);
        const int32_t count = int32_t(digits.size());
        // Digits are placed one by one in columns of equal width, from the right, so a changing
        // digit does not shift its neighbours. With x at 100 and a digit width of 7.5 they start
        // at 92 and 85.
        for (int32_t k = 0; k < count; ++k) {
            const char16_t one[2] = {char16_t(digits[size_t(count - 1 - k)]), 0};
            port.drawStringAt(one, UPoint(int32_t(x - (k + 1) * metrics_.digitWidth), baseline));
        }
        // The minus sign goes before the first drawn field, unless its digits already carry one.
        // It sits half a digit closer than a full column: at 81 for the two digits above.
        if (i == first && fields_.isNegative() && digits.front() != '-') {
            const int32_t at = int32_t(x - (count + 1) * metrics_.digitWidth + metrics_.digitWidth / 2);
            port.drawStringAt(u"-", UPoint(at, baseline));
        }
        // From here x is the left edge of this cell, where its leading separator is drawn, and the
        // right edge of the next cell to the left.
        x -= width;
        if (i != first) {
            const char16_t separator[2] = {fields_.separatorAfter(i - 1), 0};
            port.drawStringAt(separator, UPoint(x, baseline));
        }
        if (inverted) {
            font.setColor(text);
            port.setFont(font);
        }
    }
}

} // namespace vorn
