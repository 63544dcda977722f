// The alert box: its controller, the layout of the box, the service of the class registry.
#include "gui/shell/ualertbox.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The built-in layout: a 50-pixel icon left of a message area of at least 180 by 50, a wrap width
// of 800 pixels, 10 pixels around and between the rows, buttons 5 pixels apart.
constexpr int32_t kIconSize = 50;
constexpr int32_t kMessageMinWidth = 180;
constexpr int32_t kMessageMinHeight = 50;
constexpr int32_t kWrapWidth = 800;
constexpr int32_t kSpacing = 10;
constexpr int32_t kButtonSpacing = 5;
constexpr int32_t kCheckBoxHeight = 20;

// The registry's default object is a warning without text, with the one button "OK" that the
// constructor fills in for a null title.
FUnknown* createAlertController()
{
    return static_cast<CmObject*>(new UAlertController(nullptr, nullptr, kAlertWarning, nullptr, nullptr, nullptr, nullptr));
}

UScheme* dialogScheme() { return UDelegatingScheme::getDialogScheme(); }

// The message text broken into lines of at most the wrap width at blanks (a word wider than the
// width stands alone) and at line breaks.
std::vector<std::u16string> wrapText(const UFont& font, const char16_t* text)
{
    std::vector<std::u16string> lines;
    // A null text counts as an empty one and gives a single empty line, so the result has at least
    // one entry.
    std::u16string_view rest(text ? text : u"");
    for (;;) {
        // Without a further line break, end is npos and substr takes the whole rest. An empty
        // paragraph still gives a line: "a\n\nb" becomes "a", "" and "b".
        const size_t end = rest.find(u'\n');
        std::u16string_view paragraph = rest.substr(0, end);
        std::u16string line;
        size_t start = 0;
        // The test includes the end itself, so an empty paragraph or one that ends in a blank
        // passes through once more with an empty word instead of being skipped.
        while (start <= paragraph.size()) {
            size_t blank = paragraph.find(u' ', start);
            std::u16string_view word = paragraph.substr(start, blank == paragraph.npos ? paragraph.npos : blank - start);
            std::u16string candidate = line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
            // The line must hold something before it is broken, or a too wide first word would
            // push out an empty line. With words of 500, 250 and 300 pixels and blanks of 10, the
            // first two make 760 and stay together; the third would make 1070 and starts the next
            // line.
            if (!line.empty() && getStringWidthWithFont(font, candidate.c_str()) > kWrapWidth) {
                lines.push_back(line);
                line = std::u16string(word);
            } else {
                line = candidate;
            }
            if (blank == paragraph.npos)
                break;
            start = blank + 1;
        }
        // The loop stores a line when the next word overflows it, so the last one of each
        // paragraph is still to be stored here.
        lines.push_back(line);
        if (end == rest.npos)
            break;
        rest = rest.substr(end + 1);
    }
    return lines;
}

// The message area: the wrapped text in the scheme's message font; grows to fit the text, never
// below the minimum size.
class AlertMessageView : public UView
{
public:
    // The given frame sets the position and the least size. The view measures its text and fixes
    // its final frame here, because createDialog reads the right and bottom edges straight after
    // making it.
    AlertMessageView(const URect& frame, const char16_t* text)
        : UView(frame, ConstString("message")), font_(dialogScheme()->getFont(UScheme::kMessageFont))
    {
        lines_ = wrapText(font_, text);
        UFontMetrics metrics;
        getFontMetricsWithFont(font_, metrics);
        // At least one pixel, so that lines keep moving down even if the font reports no height.
        lineHeight_ = std::max(1, metrics.height + metrics.leading);
        ascent_ = metrics.ascent;
        int32_t width = frame.getWidth();
        for (const std::u16string& line : lines_)
            width = std::max(width, getStringWidthWithFont(font_, line.c_str()));
        // Two lines of 18 pixels need 36, so the minimum of 50 holds; three need 54 and the view
        // grows.
        const int32_t height = std::max(frame.getHeight(), lineHeight_ * int32_t(lines_.size()));
        setFrame(URect(frame.left, frame.top, frame.left + width, frame.top + height), false);
    }

    const std::vector<std::u16string>& getLines() const { return lines_; }

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setFont(font_);
        // Each line is drawn from its baseline, its ascent below the line's top.
        int32_t y = ascent_;
        for (const std::u16string& line : lines_) {
            port.drawStringAt(line.c_str(), UPoint(0, y));
            y += lineHeight_;
        }
        return true;
    }

private:
    UFont font_;
    std::vector<std::u16string> lines_;
    int32_t lineHeight_ = 0;
    int32_t ascent_ = 0;
};

// The icon area: the kind's sign ("!", "?", "i") centred in the large label font.
class AlertIconView : public UView
{
public:
    AlertIconView(const URect& frame, int32_t kind) : UView(frame, ConstString("icon")), kind_(kind) {}

    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setFont(dialogScheme()->getFont(UScheme::kLargeLabelFont));
        // A kind other than question or information falls through to the warning's sign.
        const char16_t* sign = kind_ == kAlertQuestion ? u"?" : kind_ == kAlertInformation ? u"i" : u"!";
        port.drawString(sign, URect(0, 0, getWidth(), getHeight()), 0, 0);
        return true;
    }

private:
    int32_t kind_;
};

// The not-again check box, used when the scheme makes none: a click inside toggles the value
// between its minimum and maximum as a user edit.
class AlertCheckBox : public UControl
{
public:
    AlertCheckBox(const URect& frame, const char16_t* title, UValue* value)
        : UControl(frame, ConstString(title ? title : u""), value, 0)
    {
    }

    bool drawContent(const URect&) override
    {
        UScheme* scheme = dialogScheme();
        UDrawPort port(this);
        const int32_t box = 13;
        // In a strip 20 pixels high the box starts at (20 - 13) / 2 = 3 and ends at 16. The title
        // begins 4 pixels right of it.
        const int32_t top = (getHeight() - box) / 2;
        // Checked means above the minimum, the same test mouseDown uses to choose the next state,
        // so the mark and the toggle agree.
        scheme->drawCheckBox(port, URect(0, top, box, top + box), getInt() > getMin() ? 1 : 0,
                             scheme->getColor(UScheme::kFrame), scheme->getColor(UScheme::kDataFieldBack),
                             scheme->getColor(UScheme::kDataFieldFore), box);
        port.setFont(scheme->getFont(UScheme::kLabelFont));
        port.drawString(name_.text16(), URect(box + 4, 0, getWidth(), getHeight()), 0, 0);
        return true;
    }
    bool mouseDown(const UPoint& point) override
    {
        // A click outside or on a disabled value is answered with false and changes nothing.
        if (!hitTest(point) || !isValueEnabled())
            return false;
        value_->setInt(value_->getInt() > value_->getMin() ? value_->getMin() : value_->getMax(), true);
        invalidate();
        return true;
    }
};

// The one service object of the class registry.
class AlertService final : public IAlertService
{
public:
    // Both identifiers lead to the same pointer. No reference is counted, because the object is
    // static; for another identifier the result is set to null.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (FUnknown::iid().equals(iid) || IAlertService::iid().equals(iid)) {
            *obj = static_cast<IAlertService*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The counts are constant since the service is a static object that must not be deleted by a
    // release. Unbalanced calls have no effect.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // A warning made through the service has no not-again option: the null passed last keeps the
    // check box out.
    int32_t showWarning(const char16_t* message, const char16_t* button1, const char16_t* button2,
                        const char16_t* button3) override
    {
        return showAlert(message, kAlertWarning, button1, button2, button3, nullptr);
    }
    int32_t askQuestion(const char16_t* message, const char16_t* button1, const char16_t* button2,
                        const char16_t* button3, bool* notAgain) override
    {
        return showAlert(message, kAlertQuestion, button1, button2, button3, notAgain);
    }
};

// The service is built on the first call and shared afterwards. While the controller has idle
// suspended the answer is null, so a component must test what the registry gives it before asking
// for an alert.
FUnknown* createAlertService()
{
    static AlertService service;
    UController* controller = UController::instance();
    if (controller && controller->isIdleSuspended())
        return nullptr;
    return &service;
}

} // namespace

// Held inside the function so that it exists on first use. The registration below calls this
// during static initialization, when a namespace-level constant of another source file might not
// be built yet.
const FUID& IAlertService::iid()
{
    static const FUID id = FUID::fromInts(0x37BDB6A1, 0x65FB4994, 0x98860454, 0x9461A2BB);
    return id;
}

MetaClass UAlertController::metaClass("UAlertController", createAlertController, nullptr, &UValueContainer::metaClass);

namespace {

// Registered by class identifier alone, without a name or a parent class, unlike the controller
// above.
MetaClass alertServiceClass(nullptr, &createAlertService, IAlertService::iid().data(), nullptr);

} // namespace

// The controller takes over one reference to the message view: it adds none here, yet the
// destructor releases one. With a view the text is dropped. A value is made for each button and
// option in use, and the rest of the class tells by the presence of these values what the box
// contains.
UAlertController::UAlertController(const char16_t* message, UView* messageView, int32_t kind, const char16_t* button1,
                                   const char16_t* button2, const char16_t* button3, bool* notAgain)
    : kind_(kind), message_(messageView ? nullptr : message), messageView_(messageView),
      buttons_{button1 ? button1 : UTranslator::translateText(u"OK"), button2, button3}, notAgain_(notAgain)
{
    newValue(this, kButton1Tag, "button1");
    if (button2)
        newValue(this, kButton2Tag, "button2");
    if (button3)
        newValue(this, kButton3Tag, "button3");
    if (notAgain)
        newValue(this, kNotAgainTag, "notAgain");
}

// The copy shares the message view and the caller's not-again flag with the original. It adds its
// own reference to the view, as each of the two destructors releases one.
UAlertController::UAlertController(const UAlertController& other)
    : UValueContainer(other), kind_(other.kind_), message_(other.message_), messageView_(other.messageView_),
      buttons_{other.buttons_[0], other.buttons_[1], other.buttons_[2]}, notAgain_(other.notAgain_),
      result_(other.result_)
{
    if (messageView_)
        messageView_->addRef();
}

UAlertController::~UAlertController()
{
    if (messageView_)
        messageView_->release();
}

// The text value is made the first time "message" is asked for; later calls find it in the
// container. An alert with a message view has no text, so the name gives null there.
UValue* UAlertController::getValue(const char* name)
{
    UValue* value = UValueContainer::getValue(name);
    if (value || !name || std::strcmp(name, "message") != 0 || !message_)
        return value;
    auto* text = new UStringValue(message_);
    return addValue(text, nullptr, kMessageTag, "message");
}

bool UAlertController::testCondition(const char* name)
{
    if (!name)
        return false;
    const std::string_view condition(name);
    // True for each alert: the buttons come from the controller's own values, and standard ones
    // would be added to them.
    if (condition == "skipAddStandardButtons")
        return true;
    if (condition == "hasButton2")
        return findValue(kButton2Tag) != nullptr;
    // Read from the container, so the answer matches the buttons createDialog makes.
    if (condition == "hasButton3")
        return findValue(kButton3Tag) != nullptr;
    if (condition == "hasNotAgainOption")
        return findValue(kNotAgainTag) != nullptr;
    if (condition == "hasMessageView")
        return messageView_ != nullptr;
    if (condition == "isWarning")
        return kind_ == kAlertWarning;
    if (condition == "isQuestion")
        return kind_ == kAlertQuestion;
    if (condition == "isInformation")
        return kind_ == kAlertInformation;
    return false;
}

// Gets the user's input from the values. A button going to 1 fixes the result, and its return to 0
// is ignored. Changes of other objects go to the base class.
void UAlertController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UValueContainer::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    const int32_t tag = value->getTag();
    if (tag >= kButton1Tag && tag <= kButton3Tag && value->getInt() >= 1) {
        // The three button tags must be consecutive: the second button gives 1 + 1 = 2, which is
        // also the number getButtonTitle expects.
        result_ = tag - kButton1Tag + 1;
        // The close is posted, not done at once, because the button whose value is changing is
        // still at work inside that window. The result is stored first, so it stands even if no
        // window is found.
        if (UWindow* window = UDesktop::instance()->findWindowByController(static_cast<CmObject*>(this)))
            window->postClose();
    } else if (tag == kNotAgainTag && notAgain_) {
        *notAgain_ = value->getInt() > 0;
    }
}

// Counts from 1 like the alert's result. A number outside 1 to 3 gives null.
const char16_t* UAlertController::getButtonTitle(int32_t index) const
{
    return index >= 1 && index <= 3 ? buttons_[index - 1] : nullptr;
}

const char16_t* UAlertController::getNotAgainTitle() const
{
    switch (kind_) {
    case kAlertQuestion: return UTranslator::translateText(u"Please, don't ask again.");
    case kAlertInformation: return UTranslator::translateText(u"Please, don't show this message again.");
    default: return UTranslator::translateText(u"Please, don't display this warning again.");
    }
}

// Lays the box out from top to bottom: icon and message, the optional check box, the row of
// buttons. The size is known at the end, so the dialog starts with a provisional frame. The caller
// gets the creation reference.
UModalDialog* UAlertController::createDialog()
{
    String title;
    if (UApplication* application = UApplication::getApplication())
        application->getFullTitle(title);
    auto* dialog = new UModalDialog(URect(0, 0, 100, 100), 0, title);
    // Also the link by which onChanged finds the window to close.
    dialog->setController(static_cast<CmObject*>(this));

    UView* icon = new AlertIconView(URect(kSpacing, kSpacing, kSpacing + kIconSize, kSpacing + kIconSize), kind_);
    const int32_t messageLeft = kSpacing + kIconSize + kSpacing;
    UView* message = messageView_;
    if (message) {
        // The dialog takes a reference with each child view. This one is for the dialog, so that
        // the controller keeps its own for the destructor.
        message->addRef();
        const URect& frame = message->getFrameRect();
        message->setFrame(URect(messageLeft, kSpacing, messageLeft + frame.getWidth(), kSpacing + frame.getHeight()), false);
    } else {
        message = new AlertMessageView(URect(messageLeft, kSpacing, messageLeft + kMessageMinWidth,
                                             kSpacing + kMessageMinHeight),
                                       message_);
    }
    int32_t contentRight = message->getFrameRect().right;
    // Below the taller of the two. With the minimum sizes the icon ends at (60, 60) and the
    // message spans 70 to 250 across, so the next row starts at 70.
    int32_t y = std::max(icon->getFrameRect().bottom, message->getFrameRect().bottom) + kSpacing;
    dialog->addView(icon);
    dialog->addView(message);

    if (UValue* notAgain = findValue(kNotAgainTag)) {
        const URect strip(kSpacing, y, contentRight, y + kCheckBoxHeight);
        // The scheme may supply its own control and is asked first; null brings in the built-in
        // check box.
        UControl* box = dialogScheme()->createControl(UScheme::kCheckBoxControl, strip, 0, notAgain, getNotAgainTitle());
        if (!box)
            box = new AlertCheckBox(strip, getNotAgainTitle(), notAgain);
        // Puts a scheme's control that chose another size back into the strip, on which the next
        // row's position depends.
        box->setFrame(strip, false);
        dialog->addView(box);
        y = strip.bottom + kSpacing;
    }

    std::vector<UControl*> buttons;
    int32_t rowWidth = 0;
    // The order of the tags is the order from left to right. A button without a value leaves no
    // gap.
    for (int32_t tag = kButton1Tag; tag <= kButton3Tag; ++tag) {
        UValue* value = findValue(tag);
        if (!value)
            continue;
        UControl* button = dialog->createButton(value, getButtonTitle(tag - kButton1Tag + 1));
        rowWidth += (buttons.empty() ? 0 : kButtonSpacing) + button->getWidth();
        buttons.push_back(button);
    }
    // Three buttons of 80 pixels with two gaps of 5 make a row of 250. Beside a message ending at
    // 250 the dialog becomes max(250, 260) + 10 = 270 wide and the row starts at 10. A single
    // button leaves it at 260 and starts at 90.
    const int32_t width = std::max(contentRight, kSpacing + rowWidth) + kSpacing;
    int32_t x = (width - rowWidth) / 2;
    int32_t rowHeight = 0;
    for (UControl* button : buttons) {
        button->setFrame(URect(x, y, x + button->getWidth(), y + button->getHeight()), false);
        rowHeight = std::max(rowHeight, button->getHeight());
        x += button->getWidth() + kButtonSpacing;
        dialog->addView(button);
    }
    dialog->setSize(UPoint(width, y + rowHeight + kSpacing));
    return dialog;
}

// Shows the box and waits for the answer. A wait cursor is switched off for that time and put back
// afterwards if it was on. Off the main thread the cursor is left alone; without a controller the
// caller counts as being on it.
int32_t UAlertController::run()
{
    UController* controller = UController::instance();
    UDesktop* desktop = UDesktop::instance();
    const bool onGuiThread = !controller || controller->isMainThread();
    const bool waitCursor = onGuiThread && desktop->isWaitCursor();
    if (waitCursor)
        desktop->setWaitCursor(false);
    // Keeps the controller alive until the result has been read, even if other holders let go of
    // it during the modal run.
    IPtr<UAlertController> self(this);
    // The run consumes the dialog's own reference, refused or not.
    createDialog()->runModal();
    if (waitCursor)
        desktop->setWaitCursor(true);
    return result_;
}

int32_t showAlert(const char16_t* message, int32_t kind, const char16_t* button1, const char16_t* button2,
                  const char16_t* button3, bool* notAgain)
{
    // Adopting takes over the reference from new without adding one, so the controller goes when
    // this function returns, after its result has been copied out.
    IPtr<UAlertController> alert = IPtr<UAlertController>::adopt(
        new UAlertController(message, nullptr, kind, button1, button2, button3, notAgain));
    return alert->run();
}

int32_t showAlert(const char16_t* message, const char16_t* button1, const char16_t* button2, const char16_t* button3,
                  bool* notAgain)
{
    // The form without a kind asks a question.
    return showAlert(message, kAlertQuestion, button1, button2, button3, notAgain);
}

int32_t showAlertWithView(UView* view, int32_t kind, const char16_t* button1, const char16_t* button2,
                          const char16_t* button3, bool* notAgain)
{
    // The view's reference passes to the controller and is released with it. A caller that wants
    // to use the view after the alert needs a further reference of its own.
    IPtr<UAlertController> alert =
        IPtr<UAlertController>::adopt(new UAlertController(nullptr, view, kind, button1, button2, button3, notAgain));
    return alert->run();
}

} // namespace vorn
