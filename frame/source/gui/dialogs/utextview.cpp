// The text view: following its value, fitting to its text, drawing, the "Copy" item and editing
// in the text editor dialog.
#include "gui/dialogs/utextview.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/dialogs/utexteditordialog.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/skin/utextlayout.h"
#include "gui/values/uvalue.h"
#include "gui/view/clipboardshortcuts.h"

#include <algorithm>
#include <climits>
#include <new>

namespace vorn {

namespace {

// The text on show is the view's name, and once the view is built a new text reaches it through
// setName, whether it comes from the followed value in onChanged or from the dialog in mouseDown.
// With kAutoHeight, fitToText works out a size from the text, the font, the creation size and
// maxWidth_, and sizeChanged corrects the height when the width changes later. Drawing, measuring,
// copying and editing all read the name afresh, so no second copy of the text has to be kept in
// step.
FUnknown* createTextView() { return static_cast<CmObject*>(new (std::nothrow) UTextView); }

// The scheme font a text view starts with.
constexpr int32_t kTextFont = 1;
// The text drawing flag that makes a changed height repaint the text.
constexpr int32_t kBottomUpFlag = 0x20;
// The shortening rule of a text that does not fit: abbreviated in narrow views.
constexpr int32_t kShortenRule = 4;
// Ties the item added on "ContextMenu" to the "MenuSelect" that notify answers later.
constexpr int32_t kCopyTag = 1;

// A view that finds no scheme gets a default-made font.
UFont schemeFont(const UView& view)
{
    UScheme* scheme = view.getScheme();
    return scheme ? scheme->getFont(kTextFont) : UFont();
}

} // namespace

MetaClass UTextView::metaClass("UTextView", createTextView, nullptr, &UView::metaClass);

UTextView::UTextView() : UTextView(URect(), ConstString(""), 0, nullptr, 0) {}

UTextView::UTextView(const URect& frame, const ConstString& text, int32_t style, UValue* value, int32_t maxWidth)
    : UView(frame, text), style_(style), minWidth_(frame.getWidth()), minHeight_(frame.getHeight()), maxWidth_(maxWidth)
{
    // The font has to be set before fitToText below, which measures with it.
    font_ = schemeFont(*this);
    if (value) {
        // The value's text takes the place of the text argument. The base setName is called
        // directly, so nothing is redrawn while the view is still being built.
        follow(value);
        String shown;
        value->toString(shown);
        UView::setName(shown);
    }
    if (style_ & kAutoHeight)
        fitToText();
}

UTextView::UTextView(const UTextView& other)
    : UView(other), editorRect_(other.editorRect_), font_(other.font_), style_(other.style_), editListener_(other.editListener_),
      minWidth_(other.minWidth_), minHeight_(other.minHeight_), maxWidth_(other.maxWidth_)
{
    // The copy holds its own reference and its own registration with the value, so either view can
    // be destroyed first. The edit listener is shared as a bare pointer.
    if (other.value_)
        follow(other.value_);
}

UTextView::~UTextView()
{
    // Undoes follow: the registration goes first, because the release may destroy the value.
    if (value_) {
        FObject::removeDependent(static_cast<IDependent*>(value_), this);
        value_->release();
    }
}

// Does not let go of an earlier value, so it may run only while value_ is null, as in the
// constructors. The reference taken here keeps value_ valid until the destructor.
void UTextView::follow(UValue* value)
{
    value_ = value;
    value_->addRef();
    value_->addDependent(static_cast<IDependent*>(this));
}

void UTextView::setName(const ConstString& name)
{
    // An unchanged text costs no repaint, for instance when the value reports a change that reads
    // the same.
    if (String(getName()).compare(name) == 0)
        return;
    UView::setName(name);
    updateNow();
}

void UTextView::fitToText()
{
    const String text(getName());
    UPoint natural;
    measureMultiLineText(text.text16(), font_, natural);
    int32_t width = natural.x;
    int32_t height = natural.y;
    // With maxWidth_ 200 and a natural width of 350 the text is laid out 200 wide; a widest line
    // of 180 then gives a width of 181, while one of 200 is capped at 200. The layout's huge
    // height keeps it from limiting the lines.
    if (maxWidth_ > 0 && maxWidth_ < natural.x) {
        // One more than the widest line, as the natural size counts it, so that the lines
        // wrap the same way again at the width fitted.
        UTextLayout layout(text.text16(), URect(0, 0, maxWidth_, INT_MAX / 2), font_);
        width = std::min(layout.getWidestLine() + 1, maxWidth_);
        height = layout.getTotalHeight();
    }
    // Applied last, so the creation size wins over maxWidth_.
    width = std::max(width, minWidth_);
    height = std::max(height, minHeight_);
    const URect& current = getFrameRect();
    const URect fitted(current.left, current.top, current.left + width, current.top + height);
    if (fitted.equals(current))
        return;
    if (UView* parent = getParent())
        parent->setChildFrame(this, fitted, true);
    else
        setFrame(fitted, true);
}

void UTextView::setFont(const UFont& font)
{
    font_ = font;
    if (style_ & kAutoHeight)
        fitToText();
}

void UTextView::onChanged(CmObject* changedObject, int32_t message)
{
    // Other messages of the value, and messages of other objects, go on to the base class.
    if (value_ && changedObject == value_ && message == kMsgChanged) {
        String shown;
        value_->toString(shown);
        setName(shown);
        return;
    }
    UView::onChanged(changedObject, message);
}

int64_t UTextView::notify(FMessage* message)
{
    if (!message || !(style_ & kEditable))
        return 0;
    if (message->isId("ContextMenu")) {
        CmObject* menuObject = message->getObject("Menu");
        // The message hands over a plain CmObject, so the type is checked before the cast.
        if (!menuObject || !menuObject->isTypeOf("UMenu", true))
            return 0;
        static_cast<UMenu*>(menuObject)->appendItem(UTranslator::translateText(u"Copy"), kCopyTag, this);
        return 2;
    }
    if (message->isId("MenuSelect") && message->getInt("Tag") == kCopyTag) {
        IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(String(getName()).text16()));
        copyObjectToClipboard(text.get());
        return 1;
    }
    return 0;
}

bool UTextView::drawContent(const URect& rect)
{
    UDrawPort port(this);
    port.setFont(font_);
    const URect area(0, 0, getWidth(), getHeight());
    String text(getName());
    // Only this local copy is shortened; the name stays whole, so "Copy" and the editor still get
    // the full text.
    if (style_ & kShorten)
        port.fitText(text, area, kShortenRule);
    // The mask keeps the view's own style bits out of the drawing flags: style 0x4020 passes on
    // 0x20.
    drawMultiLineText(port, text.text16(), area, font_, style_ & kDrawFlagsMask);
    return true;
}

bool UTextView::mouseDown(const UPoint& point)
{
    if (!(style_ & kEditable))
        return UView::mouseDown(point);
    // The modal dialog runs other code that may drop the view; this reference keeps its members
    // usable until the end.
    IPtr<UTextView> keep(this);
    const URect area = editorRect_.isEmpty() ? URect(0, 0, getWidth(), getHeight()) : editorRect_;
    UPoint corner(area.left, area.top);
    localToScreen(corner);
    // Only the corner is converted and the size is carried over: an area of (10, 5, 110, 25) whose
    // corner lands at (310, 205) on the screen gives (310, 205, 410, 225).
    const URect over(corner.x, corner.y, corner.x + area.getWidth(), corner.y + area.getHeight());
    IPtr<UTextEditorDialog> dialog(new UTextEditorDialog(over, ConstString(UTranslator::translateText(u"Edit")), 0));
    dialog->setFont(font_);
    dialog->setText(String(getName()).text16());
    dialog->runModal();
    if (!dialog->isCancelled()) {
        setName(dialog->getText());
        // The listener is told after every dialog that was not cancelled, even when the text came
        // back unchanged. The message lives on the stack, so it is valid only during the call.
        if (editListener_) {
            FMessage edited("Text Edit");
            edited.setObject("TextView", this, false);
            editListener_->notify(&edited);
        }
    }
    return true;
}

bool UTextView::sizeChanged(const URect& previousSize)
{
    const bool result = UView::sizeChanged(previousSize);
    const bool widthChanged = previousSize.getWidth() != getWidth();
    if (!(style_ & kAutoHeight)) {
        const bool heightChanged = previousSize.getHeight() != getHeight();
        // A new width can move the line breaks of any text that is not empty; a new height matters
        // only to text drawn with the bottom-up flag.
        if ((widthChanged && !String(getName()).isEmpty()) || (heightChanged && (style_ & kBottomUpFlag)))
            invalidRect(URect(0, 0, getWidth(), getHeight()));
        return result;
    }
    // The setFrame below keeps the width, so a sizeChanged that it causes finds no new width here
    // and the correction ends.
    if (widthChanged) {
        const int32_t height = std::max(measureMultiLineHeight(String(getName()).text16(), getWidth(), font_), minHeight_);
        if (height != getHeight()) {
            const URect& frame = getFrameRect();
            setFrame(URect(frame.left, frame.top, frame.right, frame.top + height), true);
        }
    }
    return result;
}

} // namespace vorn
