// The path selector view: its layout from the scheme's metrics, the text and the path, browsing.
#include "gui/dialogs/upathselectorview.h"

#include "gui/controls/utextbutton.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"
#include "storage/fnfilesystem.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// The field shows paths in their native form, as the user types them.
String shownText(const FNPath& path)
{
    String text;
    FNFileSystem::getDisplayText(path, text);
    return text;
}

} // namespace

UPathSelectorView::UPathSelectorView(const URect& frame, int32_t style, FNPath* path, const ConstString& label,
                                     const ConstString& buttonTitle, UValue* value)
    : UView(frame, label), style_(style), value_(value)
{
    IPtr<FNPath> start;
    if (value_) {
        value_->addRef();
        // textPath reads value_ and the mode bits of style_, so both must be set before this line.
        start = IPtr<FNPath>::adopt(new FNPath(textPath()));
    } else {
        value_ = new UStringValue(u"");
        start = path ? IPtr<FNPath>(path) : IPtr<FNPath>::adopt(new FNPath(kindOfMode()));
    }
    // path_ takes over the reference held by start. Each branch above has filled it, which is why
    // later code uses path_ without a null test.
    path_ = start.detach();
    // The text is written before the view becomes a dependent, so this first change does not come
    // back through onChanged to a half-built view.
    updateText();
    value_->addDependent(this);

    UScheme& scheme = *UDelegatingScheme::getDialogScheme();
    const int32_t fieldHeight = scheme.getMetric(UScheme::kDataFieldHeight);
    const int32_t buttonHeight = scheme.getMetric(UScheme::kButtonHeight);
    const int32_t margin = scheme.getMetric(UScheme::kMargin);
    // With a button width metric of 80, a view 100 wide is laid out as 160 wide.
    const int32_t width = std::max(getWidth(), 2 * scheme.getMetric(UScheme::kButtonWidth));

    Point fieldOrigin(0, 0);
    const bool hasLabel = !label.isEmpty();
    if (hasLabel) {
        auto* text = new ULabel(URect(0, 0, 0, 0), label, kVisible, ULabel::kAutoBoth);
        URect place = text->getFrameRect();
        // Centres the label on the field's height: a label from 0 to 14 beside a field 20 high
        // moves down by (0 + 20 - 14) / 2 = 3.
        place.moveTo(Point(place.left, place.top + (place.top + fieldHeight - place.bottom) / 2));
        text->setFrame(place, false);
        text->setAttachment(uint16_t(kAttachLeft));
        addView(text);
        if (style_ & kLabelAbove)
            fieldOrigin = Point(0, margin / 2 + place.bottom);
        else
            fieldOrigin = Point(margin + place.right, 0);
    }

    int32_t fieldRight = width;
    if (!buttonTitle.isEmpty()) {
        browseValue_ = new UValue;
        // Makes the view the controller of the button's value, so a press arrives in onChanged.
        // The destructor has to undo this.
        browseValue_->setController(this, kBrowseTag, false);
        button_ = new UTextButton(URect(0, 0, 0, 0), browseValue_, buttonTitle, 0);
        const int32_t buttonWidth = button_->getWidth();
        // The button sits flush right and the field ends one margin before it: width 300, button
        // 80 and margin 8 give a button from 220 to 300 and a field ending at 212.
        button_->setFrame(URect(width - buttonWidth, fieldOrigin.y, width, fieldOrigin.y + buttonHeight), false);
        button_->setAttachment(uint16_t(kAttachRight));
        button_->setEnabled(value_->isEnabled());
        addView(button_);
        fieldRight = width - buttonWidth - margin;
    }

    URect fieldRect(fieldOrigin.x, fieldOrigin.y, fieldRight, fieldOrigin.y + fieldHeight);
    // A field lower than the button is centred on it: heights 20 and 24 move the field down by 2.
    if (button_ && fieldHeight < buttonHeight)
        fieldRect.moveTo(Point(fieldRect.left, fieldRect.top + (buttonHeight - fieldHeight) / 2));
    const uint32_t fieldStyle = (style_ & kHideInactive) ? 0x89 : 0x81;
    field_ = new UTextEdit(fieldRect, fieldStyle, value_, ConstString(), -1);
    field_->setFrame(fieldRect, false);
    field_->setAttachment(uint16_t(kAttachLeft | kAttachRight));
    // The field is created last but inserted after the label and ahead of the button, so the
    // children are in the order label, field, button.
    insertView(hasLabel ? 1 : 0, field_);
}

UPathSelectorView::UPathSelectorView(const UPathSelectorView& other)
    : UView(other), style_(other.style_), path_(other.path_), value_(other.value_)
{
    // Path and value are shared with the other view, so an edit in one reaches both. The button,
    // field and browse value pointers stay null here, and code using them has to allow for that.
    path_->addRef();
    value_->addRef();
    value_->addDependent(this);
    for (int32_t i = 0; i < other.fileTypes_.count(); ++i)
        fileTypes_.add(other.fileTypes_.at(i));
}

UPathSelectorView::~UPathSelectorView()
{
    // The value may outlive the view, so the view leaves its dependents while its own reference
    // still keeps the value alive.
    FObject::removeDependent(static_cast<CmObject*>(value_), this);
    if (browseValue_) {
        // Another holder may keep the browse value alive after this release; without the reset it
        // would still report to a destroyed view.
        browseValue_->setController(nullptr, 0, false);
        browseValue_->release();
    }
    value_->release();
    path_->release();
}

void UPathSelectorView::setPath(FNPath* path)
{
    // The same object skips the exchange but still refreshes the text below, since its content may
    // have changed meanwhile.
    if (path && path != path_) {
        path->addRef();
        path_->release();
        path_ = path;
    }
    updateText();
}

bool UPathSelectorView::hasPath() const
{
    String text;
    path_->getFullPath(text);
    return !text.isEmpty();
}

void UPathSelectorView::addFileType(FFileType* type)
{
    if (type)
        fileTypes_.add(type);
}

bool UPathSelectorView::setEnabled(bool enable)
{
    value_->enable(enable);
    if (button_)
        button_->setEnabled(enable);
    return true;
}

bool UPathSelectorView::isEnabled() const { return value_->isEnabled(); }

bool UPathSelectorView::isValidPath(FNPath& path) const
{
    if (!(style_ & kMustExist))
        return true;
    FNFileSystem& files = FNFileSystem::instance();
    return isFolderMode() ? files.folderExists(&path) : files.exists(&path);
}

FNPath UPathSelectorView::textPath() const
{
    String text;
    value_->toString(text);
    FNPath path(kindOfMode());
    FNFileSystem::parseDisplayText(text, path);
    return path;
}

void UPathSelectorView::updateText()
{
    value_->fromString(shownText(*path_).text16());
    changed(kMsgChanged);
}

void UPathSelectorView::applyText()
{
    // The text is parsed into a temporary path first, so a refused text leaves path_ untouched and
    // able to restore the field.
    FNPath typed = textPath();
    if (isValidPath(typed)) {
        // The content is assigned and the object kept, so a pointer obtained from getPath stays
        // valid and sees the new path.
        path_->assign(typed);
        return;
    }
    value_->fromString(shownText(*path_).text16());
}

bool UPathSelectorView::browse()
{
    int32_t mode = UFileSelector::kSelectFolder;
    if (!isFolderMode())
        mode = (style_ & kMustExist) ? UFileSelector::kOpenFile : UFileSelector::kSaveFile;
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(
        new (std::nothrow) UFileSelector(mode, ConstString(u""), fileTypes_, 0, path_));
    if (!selector)
        return false;
    if (style_ & kSelectorFlag)
        selector->setFlags(UFileSelector::kPathFieldFlag);
    selector->setOwnerWindow(getWindow());
    // A result of zero or less, or no first path, counts as cancelled; path and text then stay as
    // they were.
    if (selector->run() <= 0 || !selector->getResult(0))
        return false;
    path_->assign(*selector->getResult(0));
    updateText();
    return true;
}

void UPathSelectorView::onChanged(CmObject* changedObject, int32_t message)
{
    // Keeps the view alive while dependents react or the file selector runs, since either may
    // release it.
    IPtr<UPathSelectorView> self(this);
    if (changedObject == value_ && message == kMsgChanged) {
        if (button_)
            button_->setEnabled(value_->isEnabled());
        applyText();
        changed(kMsgChanged);
        return;
    }
    if (changedObject == browseValue_ && browseValue_->getInt() != 0) {
        // The press is taken back before the selector opens, so the button's value is at its
        // minimum again while the dialog runs.
        browseValue_->setInt(browseValue_->getMin());
        // Applying the text first makes the selector start from what the user has just typed, as
        // browse hands path_ to it.
        applyText();
        browse();
        return;
    }
    UView::onChanged(changedObject, message);
}

} // namespace vorn
