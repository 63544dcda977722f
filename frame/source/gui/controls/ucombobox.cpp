// The combo box: its edit view and arrow button, the popup of its choices, and its control class
// "combobox" for skins.
#include "gui/controls/ucombobox.h"

#include "base/classfactory.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/upopupselector.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/graphics/ufont.h"
#include "gui/matrix/ustringlist.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace vorn {

namespace {

FUnknown* createComboBox() { return static_cast<CmObject*>(new UComboBox); }

// The given text value, else an empty string value of the box's own.
IPtr<UValue> textValueOrOwn(UValue* value)
{
    if (value)
        return IPtr<UValue>(value);
    return IPtr<UValue>::adopt(new UStringValue(""));
}

} // namespace

MetaClass UComboBox::metaClass("UComboBox", createComboBox, nullptr, &UControl::metaClass);

UComboBox::UComboBox() : UComboBox(URect(), 0, nullptr, nullptr, ConstString(""), 0) {}

// Delegates with no edit view first, so that the frame, the list value, the arrow and value_ are
// in place. The text view is then built over value_, which is the box's own string value when
// textValue is null, and not over the argument.
UComboBox::UComboBox(const URect& frame, uint32_t style, UValue* textValue, UValue* listValue,
                     const ConstString& title, uint8_t justification)
    : UComboBox(frame, textValue, listValue, nullptr)
{
    auto* edit = new UTextEdit(editRect(), style, value_, title, -1);
    edit->setAlignment(justification);
    setEditView(edit);
}

// The holder returned by textValueOrOwn lasts only until the base class is constructed, so
// UControl must have taken its own reference by then. After that the code uses value_ throughout.
UComboBox::UComboBox(const URect& frame, UValue* textValue, UValue* listValue, UView* editView)
    : UControl(frame, ConstString(""), textValueOrOwn(textValue).get(), 0)
{
    setListValue(listValue);
    makeArrow();
    setEditView(editView);
}

// The list value is shared with the source and gets one more reference. The arrow is made anew
// rather than cloned, so that its presses report to this box, and the edit view is a clone owned
// by this box's view tree.
UComboBox::UComboBox(const UComboBox& other)
    : UControl(other), listHeight_(other.listHeight_), flags_(other.flags_)
{
    setListValue(other.listValue_);
    makeArrow();
    if (other.editView_)
        setEditView(static_cast<UView*>(other.editView_->clone()));
}

UComboBox::~UComboBox()
{
    // The arrow's value may still change while the views are being destroyed, so it stops
    // reporting to this box first. The list reference taken in setListValue is then given up.
    if (arrow_)
        arrow_->getValue()->setController(nullptr, 0, false);
    if (listValue_)
        listValue_->release();
}

void UComboBox::makeArrow()
{
    const int32_t width = getWidth();
    arrow_ = new UUpDownBox(URect(width - kArrowWidth, 0, width, getHeight() - 1), UUpDownBox::kDown, nullptr,
                            ConstString(""));
    arrow_->setAttachment(kAttachRight);
    // The tag is how onChanged tells a press of the arrow from other values. The arrow's rectangle
    // and editRect divide the width between them at kArrowWidth from the right, so the two must
    // change together.
    arrow_->setController(this, kArrowTag);
    addView(arrow_);
}

URect UComboBox::editRect() const
{
    return URect(0, 0, getWidth() - kArrowWidth, getHeight());
}

void UComboBox::setEditView(UView* view)
{
    // The old view is released only if it is still among this box's children; one already taken
    // out elsewhere is no longer this box's to drop. The new view passes to the view tree, and
    // null leaves the box without an edit view.
    if (editView_ && containsView(editView_)) {
        removeView(editView_);
        editView_->release();
    }
    editView_ = view;
    if (!view)
        return;
    view->setFrame(editRect(), false);
    view->setAttachment(kAttachLeft | kAttachRight);
    addView(view);
}

void UComboBox::setListValue(UValue* value)
{
    // Taking the new reference before dropping the old one makes it harmless to set the same value
    // again: a count of 1 goes to 2 and back to 1, not through 0.
    if (value)
        value->addRef();
    if (listValue_)
        listValue_->release();
    listValue_ = value;
}

void UComboBox::setTargetUpdateOnSelect(bool on)
{
    flags_ = on ? (flags_ | kUpdateTargetOnSelect) : (flags_ & ~kUpdateTargetOnSelect);
}

void UComboBox::setFont(const UFont& font)
{
    // An edit view of another kind, as the constructor taking a view allows, is left as it is. The
    // test accepts derived types, which the cast relies on.
    if (editView_ && editView_->isTypeOf("UTextDisplay", true))
        static_cast<UTextDisplay*>(editView_)->setTextFont(font);
}

void UComboBox::setJustification(uint8_t justification)
{
    if (editView_ && editView_->isTypeOf("UTextEdit", true))
        static_cast<UTextEdit*>(editView_)->setAlignment(justification);
}

void UComboBox::onChanged(CmObject* changedObject, int32_t message)
{
    // Changes of the box's own text value go on to UControl. Every other value ends here, and only
    // the arrow's opens the popup, when its number is not 0, so the button's return to 0 does not
    // open it again.
    if (changedObject && changedObject != value_ && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        if (value->getTag() == kArrowTag && value->getInt() != 0)
            popup();
        return;
    }
    UControl::onChanged(changedObject, message);
}

bool UComboBox::keyDown(const UKeyCode& key)
{
    if (key.type == UKeyType::kDown) {
        // The key counts as handled even when nothing opens, for instance with no list value, so
        // it does not travel on to other views.
        popup();
        return true;
    }
    return UControl::keyDown(key);
}

void UComboBox::onFocusGained()
{
    if (editView_)
        editView_->takeFocus();
}

int32_t UComboBox::popup()
{
    if (!listValue_)
        return -1;
    IPtr<UComboBox> keepSelf(this);
    // The popup's handlers may replace the list value: this run stays with the one it opened.
    IPtr<UValue> list(listValue_);
    // A menu value that has a menu is shown as a menu; anything else, including a menu value
    // without one, goes through popupList. Both open at the box's lower left corner, and a
    // negative result means that nothing was chosen.
    if (list->isTypeOf("UMenuValue", true) && static_cast<UMenuValue*>(list.get())->getMenu()) {
        UPoint where(0, getHeight());
        localToScreen(where);
        const int32_t chosen = UValueMenu::popupValueMenu(where, list.get(), 0, false);
        // The text is read from the list's current entry and not looked up by the number returned,
        // so it relies on the menu run having left the list at the choice.
        if (chosen >= 0)
            takeListText(*list);
        return chosen;
    }
    return popupList(*list);
}

void UComboBox::readEntries(UValue& list, std::vector<String>& texts, int32_t& first)
{
    first = list.getMin();
    const int32_t last = list.getMax();
    const int32_t current = list.getInt();
    // A string list without entries is stopped here whatever range it reports, as stepping through
    // that range would produce rows with no entry behind them. texts stays empty and popupList
    // answers -1.
    const bool emptyList =
        list.isTypeOf("UStringListValue", true) && static_cast<UStringListValue&>(list).count() == 0;
    if (emptyList || last < first)
        return;
    // Counted in 64 bits because a range over all 32-bit integers has 4294967296 numbers, too many
    // for int32_t. A range of 3 to 6 gives 4 entries, with texts[0] belonging to 3. Entries past
    // kMaxEntries are not offered.
    const int64_t count = std::min<int64_t>(int64_t(last) - first + 1, UValueMenu::kMaxEntries);
    // The texts can be had only by moving the value itself through its range. Notification is off
    // meanwhile, and the old number is restored before it is turned on again, so observers do not
    // see the passing numbers.
    list.enableNotify(false);
    for (int64_t i = 0; i < count; ++i) {
        list.setInt(int32_t(first + i));
        String text;
        list.toString(text);
        text.toWideString();
        texts.push_back(text);
    }
    list.setInt(current);
    list.enableNotify(true);
}

int32_t UComboBox::popupList(UValue& list)
{
    std::vector<String> texts;
    int32_t first = 0;
    readEntries(list, texts, first);
    if (texts.empty())
        return -1;
    const int32_t current = list.getInt();
    UScheme& scheme = getControlScheme(this);
    const int32_t width = getWidth() + scheme.getMetric(UScheme::kScrollBarWidth);
    IPtr<UStringList> rows = IPtr<UStringList>::adopt(new UStringList(
        URect(0, 0, width, listHeight_), UMatrixView::kRowSelection | UMatrixView::kSingleSelection, 0, nullptr));
    for (const String& text : texts)
        rows->addRowString(text.text16());
    // Wide: the current value may lie more than 31 bits past the first entry.
    const int64_t selected = int64_t(current) - first;
    // With first 3 and a current value of 5, row 2 is selected and scrolled into view. A current
    // value outside the entries read, as can happen when the range was cut short, leaves the popup
    // without a selection.
    if (selected >= 0 && selected < int64_t(texts.size())) {
        rows->selectRow(int32_t(selected));
        rows->scrollCellIntoView(0, int32_t(selected));
    }
    UPoint where(0, getHeight());
    localToScreen(where);
    int32_t row = -1;
    int32_t column = 0;
    bool picked = false;
    {
        UMatrixPopupSelector selector(rows.get(), this);
        picked = selector.popup(where, row, column, 0);
    }
    // A pick that names no row is treated as a dismissal, which also keeps the index into texts
    // within bounds below.
    if (picked && (row < 0 || row >= int32_t(texts.size())))
        picked = false;
    if (picked) {
        // A row counts from 0 while the list counts from first: with first 3, picking row 2 sets
        // the list to 5 and the function returns 2. The text comes from the copy read earlier, so
        // it is the one the user saw even if the list has changed since.
        list.setInt(first + row);
        value_->setString(texts[size_t(row)].text16(), isTargetUpdateOnSelect());
    }
    // Focus returns to the edit view after a dismissed popup as well. The field is tested again
    // here because a handler may have replaced the edit view during the run.
    if (editView_)
        editView_->takeFocus();
    return picked ? row : -1;
}

void UComboBox::takeListText(UValue& list)
{
    String text;
    list.toString(text);
    text.toWideString();
    value_->setString(text.text16(), isTargetUpdateOnSelect());
}

namespace {

constexpr const char* kNoTargetUpdate = "noTargetUpdateOnSelect";

} // namespace

// The text value named by the element, the list value named by "menu", the edit style and the
// justification of the kept attributes; a side of 0 takes the scheme's data-field metric.
UView* createComboBoxView(FTagNode* element, IController* controller)
{
    auto* view = static_cast<FViewNode*>(element);
    UIWizard* wizard = UIWizard::getGlobal();
    if (!wizard)
        return nullptr;
    const FControlNode* control = FControlNode::cast(element);
    const CmArray* kept = control ? control->getKeptAttributes() : nullptr;
    IPtr<UValue> textValue = IPtr<UValue>::adopt(wizard->lookupElementValue(view, controller));
    const char* menuName = getControlAttribute(kept, "menu");
    // Without a "menu" attribute, or with an empty one, the box gets no list value; it still works
    // as a text field, and popup answers -1.
    IPtr<UValue> listValue =
        IPtr<UValue>::adopt(menuName && *menuName ? wizard->findValue(menuName, controller) : nullptr);
    int32_t style = 0;
    getControlEditStyle(kept, style);
    int32_t justification = 0;
    getControlJustification(kept, justification);
    int32_t width = view->getWidth();
    int32_t height = view->getHeight();
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    if (width == 0 && scheme)
        width = scheme->getMetric(UScheme::kDataFieldWidth);
    if (height == 0 && scheme)
        height = scheme->getMetric(UScheme::kDataFieldHeight);
    const String title = wizard->substitute(view->getTitle(), false);
    // The holders above give up their references when this function returns, so the box lives on
    // the ones it takes itself, as setListValue does for the list.
    auto* box = new (std::nothrow) UComboBox(URect(view->getPosition(), width, height), uint32_t(style),
                                             textValue.get(), listValue.get(), title, uint8_t(justification));
    if (!box)
        return nullptr;
    UFont font;
    if (view->findFont(font))
        box->setFont(font);
    const char* styleText = getControlAttribute(kept, "style");
    // The word is searched for anywhere in the style text, so it can stand among other options. It
    // can only turn the update off; without it the box keeps its default.
    if (styleText && std::string_view(styleText).find(kNoTargetUpdate) != std::string_view::npos)
        box->setTargetUpdateOnSelect(false);
    return box;
}

} // namespace vorn
