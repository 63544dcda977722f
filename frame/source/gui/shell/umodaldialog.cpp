// UModalDialog: keys, focus control and its marks, shortcut letters, the standard buttons.
#include "gui/shell/umodaldialog.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmdlinkedlist.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/shell/ustandarddialog.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

namespace vorn {

namespace {

FUnknown* createModalDialog() { return static_cast<CmObject*>(new UModalDialog()); }

// The dialog's own push button, used when the scheme makes no text button: a release inside
// after a press inside sets the value to its maximum as a user edit. It accepts the dialog
// focus and keeps a shortcut key.
class StandardButton : public UControl
{
public:
    StandardButton(const URect& frame, const char16_t* title, UValue* value)
        : UControl(frame, ConstString(title ? title : u""), value, 0)
    {
        setWantsFocus(true);
    }

    bool canBeDefault() const override { return true; }
    bool hasDefaultLook() const override { return defaultLook_; }
    void setDefaultLook(bool on) override
    {
        defaultLook_ = on;
        UControl::setDefaultLook(on);
    }
    bool getShortcutKey(UKeyCode& key) const override
    {
        if (shortcut_.isEmpty())
            return false;
        key = shortcut_;
        return true;
    }
    bool setShortcutKey(const UKeyCode& key) override
    {
        shortcut_ = key;
        return true;
    }

    bool drawContent(const URect&) override
    {
        UWindow* window = getWindow();
        UScheme* scheme = window ? window->getScheme() : nullptr;
        if (!scheme)
            return true;
        UDrawPort port(this);
        const URect rect(0, 0, getWidth(), getHeight());
        if (pressed_)
            scheme->drawPressedButton(port, rect, name_.text16(), defaultLook_);
        else
            scheme->drawButton(port, rect, name_.text16());
        return true;
    }
    bool mouseDown(const UPoint& point) override
    {
        if (!hitTest(point) || !isValueEnabled())
            return false;
        pressed_ = true;
        captureMouse();
        invalidate();
        return true;
    }
    bool mouseUp(const UPoint& point) override
    {
        if (!pressed_)
            return false;
        pressed_ = false;
        invalidate();
        if (hitTest(point))
            value_->setInt(value_->getMax(), true);
        return true;
    }
    // The mouse leaves only once the press is over (a captured press keeps it): a press whose
    // release went elsewhere (the window hid, a modal window took the mouse) ends unclicked.
    bool mouseExited(const UPoint&) override
    {
        if (pressed_) {
            pressed_ = false;
            invalidate();
        }
        return true;
    }

private:
    UKeyCode shortcut_;
    bool pressed_ = false;
    bool defaultLook_ = false;
};

// Every control below the view that accepts the dialog focus, in tree order.
std::vector<UControl*> dialogControls(const UView* root)
{
    CmArray found;
    root->collectSubViewsOfType("UControl", found, true);
    std::vector<UControl*> controls;
    for (int32_t i = 0; i < found.count(); ++i) {
        auto* control = static_cast<UControl*>(found.at(i));
        if (control && control->acceptsDialogFocus())
            controls.push_back(control);
    }
    return controls;
}

// The first control below the view, in tree order, that carries the default-control mark.
UControl* findDefaultControl(const UView* root)
{
    CmArray found;
    root->collectSubViewsOfType("UControl", found, true);
    for (int32_t i = 0; i < found.count(); ++i) {
        auto* control = static_cast<UControl*>(found.at(i));
        if (control && control->isDefaultControl())
            return control;
    }
    return nullptr;
}

// Window style bits after which a template window takes the scheme's transparency colour:
// "noerase" and "clientmovable".
constexpr uint32_t kTransparentStyles = 0x8200;

// Presses the control's value as a click would: its maximum as a user edit.
void press(UControl* control)
{
    if (UValue* value = control ? control->getValue() : nullptr)
        value->setInt(value->getMax(), true);
}

} // namespace

MetaClass UModalDialog::metaClass("UModalDialog", createModalDialog, nullptr, &UWindow::metaClass);

UModalDialog::UModalDialog() = default;

UModalDialog::UModalDialog(const URect& frame, uint32_t style, const ConstString& title)
    : UWindow(frame, style | kDialogStyle, title)
{
    center();
}

UModalDialog::~UModalDialog()
{
    if (focusControl_)
        focusControl_->release();
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(this);
}

UScheme* UModalDialog::getDefaultScheme() const
{
    return UDelegatingScheme::getDialogScheme();
}

const UBrush& UModalDialog::getBackgroundBrush() const
{
    if (hasOwnBackground())
        return UWindow::getBackgroundBrush();
    UScheme* scheme = getScheme();
    return scheme ? scheme->getBrush(UScheme::kDialogBack) : UWindow::getBackgroundBrush();
}

void UModalDialog::setFocusView(UControl* control)
{
    if (control == focusControl_)
        return;
    UControl* previous = focusControl_;
    focusControl_ = control;
    if (control) {
        control->addRef();
        control->setDialogFocus(true);
    }
    if (previous) {
        previous->setDialogFocus(false);
        previous->release();
    }
}

UControl* UModalDialog::findControlByTag(int32_t tag) const
{
    CmArray found;
    collectSubViewsOfType("UControl", found, true);
    for (int32_t i = 0; i < found.count(); ++i) {
        auto* control = static_cast<UControl*>(found.at(i));
        if (control && control->getValue() && control->getValue()->getTag() == tag)
            return control;
    }
    return nullptr;
}

bool UModalDialog::keyDown(const UKeyCode& key)
{
    IPtr<UModalDialog> self(this);
    if (focusControl_ && key.modifiers == 0 && (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter)) {
        IPtr<UControl> control(focusControl_);
        press(control);
        return true;
    }
    if (key.type == UKeyType::kEscape && key.modifiers == 0) {
        close(true);
        return true;
    }
    if (!key.isEmpty() && key.type != UKeyType::kReturn && key.type != UKeyType::kEnter) {
        for (UControl* control : dialogControls(this)) {
            UKeyCode shortcut;
            UValue* value = control->getValue();
            if (!value || !control->isEnabled() || !control->getShortcutKey(shortcut) || shortcut.isEmpty() ||
                !shortcut.isEqual(key))
                continue;
            IPtr<UControl> holder(control);
            IPtr<UValue> valueHolder(value);
            value->setInt(value->getMax(), true);
            value->setInt(value->getMin());
            return true;
        }
    }
    return UWindow::keyDown(key);
}

void UModalDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UWindow::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    if (value->getInt() <= 0)
        return;
    IPtr<UModalDialog> self(this);
    if (value->getTag() == kActionTag) {
        FMessage apply("modal apply");
        apply.setObject("Window", this, false);
        if (sendToController(&apply) == -1)
            return;
        cancelled_ = false;
        endModal(true);
        cancel();
    } else if (value->getTag() == kCancelTag) {
        close(true);
    }
}

int64_t UModalDialog::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("modal ok") || message->isId("modal cancel")) {
        cancelled_ = message->isId("modal cancel");
        return 1;
    }
    const bool take = message->isId("OnViewTakeFocus");
    if (take || message->isId("OnViewLooseFocus")) {
        CmObject* object = message->getObject("View");
        UControl* control = object && object->isTypeOf("UControl", true) ? static_cast<UControl*>(object) : nullptr;
        const bool accepts = control && control->acceptsDialogFocus();
        if (take && accepts) {
            if (focusControl_ && focusControl_ != control && focusControl_->hasDialogFocus())
                focusControl_->setDialogFocus(false);
            if (!control->hasDialogFocus())
                control->setDialogFocus(true);
        } else if (take) {
            if (focusControl_ && !focusControl_->hasDialogFocus())
                focusControl_->setDialogFocus(true);
        } else if (accepts && control != focusControl_) {
            control->setDialogFocus(false);
        }
        return 1;
    }
    return UWindow::notify(message);
}

bool UModalDialog::show()
{
    IPtr<UModalDialog> self(this);
    if (!focusControl_)
        setInitialFocus();
    assignMnemonics();
    if (!UWindow::show())
        return false;
    if (focusControl_ && !getFocusView() && focusControl_->getWindow() == this) {
        UWindow::setFocusView(focusControl_);
        UDesktop::instance()->focusView(focusControl_);
    }
    return true;
}

void UModalDialog::setInitialFocus()
{
    if (UControl* marked = findDefaultControl(this)) {
        marked->setDefaultControl(false);
        setFocusView(marked);
        return;
    }
    UControl* winner = nullptr;
    UPoint best;
    for (UControl* control : dialogControls(this)) {
        UPoint corner(0, control->getHeight());
        control->localToWindow(corner);
        if (!winner || corner.y > best.y || (corner.y == best.y && corner.x < best.x)) {
            winner = control;
            best = corner;
        }
    }
    if (winner)
        setFocusView(winner);
}

void UModalDialog::assignMnemonics()
{
    std::set<char16_t> used;
    for (UControl* control : dialogControls(this)) {
        UKeyCode shortcut;
        for (char16_t c : std::u16string_view(control->getName().text16())) {
            if (!std::iswalpha(wint_t(c)))
                continue;
            const char16_t lower = char16_t(std::towlower(wint_t(c)));
            if (used.count(lower))
                continue;
            if (control->setShortcutKey(UKeyCode(lower, UKeyType::kNone, 0)))
                used.insert(lower);
            shortcut.character = lower;
            break;
        }
        if (shortcut.character == 0)
            control->setShortcutKey(UKeyCode());
    }
}

UControl* UModalDialog::createButton(UValue* value, const char16_t* title)
{
    UScheme* scheme = getScheme();
    const int32_t width = scheme ? scheme->getMetric(UScheme::kButtonWidth) : 80;
    const int32_t height = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 22;
    UControl* button = scheme ? scheme->createControl(UScheme::kTextButtonControl, URect(), 0, value, title) : nullptr;
    if (!button)
        button = new StandardButton(URect(), title, value);
    URect frame = button->getFrameRect();
    if (frame.isEmpty()) {
        int32_t textWidth = 0;
        if (scheme && title)
            textWidth = getStringWidthWithFont(scheme->getFont(UScheme::kLabelFont), title) + 16;
        frame = URect(0, 0, std::max(width, textWidth), height);
    }
    button->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    return button;
}

void UModalDialog::makeStandardLayout(int32_t actionTag, int32_t cancelTag, const char16_t* helpLocator,
                                      UPoint* buttonPosition)
{
    UScheme* scheme = getScheme();
    const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 8;
    const int32_t insetH = scheme ? scheme->getMetric(UScheme::kDialogButtonInsetH) : 8;
    const int32_t insetV = scheme ? scheme->getMetric(UScheme::kDialogButtonInsetV) : 8;
    const int32_t spacing = scheme ? scheme->getMetric(UScheme::kDialogButtonSpacing) : 8;
    const int32_t sizerInset = scheme ? scheme->getMetric(UScheme::kDialogButtonSizerInset) : 18;
    sizeToSubViews(-1, 0);

    String actionTitle(UTranslator::translateText(u"OK"));
    String cancelTitle(UTranslator::translateText(u"Cancel"));
    UValue* okValue = nullptr;
    UValue* cancelValue = nullptr;
    IPtr<IController> controller = vorn::queryInterface<IController>(getController());
    if (controller) {
        okValue = controller->getValue("ok");
        cancelValue = controller->getValue("cancel");
    }
    if (getController()) {
        FMessage action("EnquireActionButtonName");
        if (sendToController(&action) == 1)
            if (const char16_t* name = action.getString16("ActionButtonName"))
                actionTitle = String(name);
        FMessage cancelName("EnquireCancelButtonName");
        if (sendToController(&cancelName) == 1)
            if (const char16_t* name = cancelName.getString16("CancelButtonName"))
                cancelTitle = String(name);
    }
    bool onContent = false;
    if (scheme) {
        FMessage style("styleDialogButtonsOnContent");
        onContent = scheme->notify(&style) == 1;
    }

    std::vector<UControl*> buttons;
    UControl* action = createButton(okValue, actionTitle.text16());
    if (!okValue)
        action->getValue()->setController(this, actionTag, false);
    buttons.push_back(action);
    if (cancelTag != kNoCancelButton) {
        UControl* cancelButton = createButton(cancelValue, cancelTitle.text16());
        if (!cancelValue)
            cancelButton->getValue()->setController(this, cancelTag, false);
        buttons.push_back(cancelButton);
    }

    int32_t rowWidth = 0;
    int32_t rowHeight = 0;
    for (UControl* button : buttons) {
        rowWidth += button->getWidth();
        rowHeight = std::max(rowHeight, button->getHeight());
    }
    rowWidth += spacing * int32_t(buttons.size() - 1);

    int32_t top = getHeight() + insetV;
    if (onContent)
        top -= rowHeight + 2 * insetV;
    const int32_t rightInset = ((getStyleFlags() & kResizable) && (getStyleFlags() & kSizeGrip)) ? sizerInset : 0;
    const int32_t barWidth = getWidth() - 2 * insetH - rightInset;
    int32_t helpWidth = 0;
    if (helpLocator && *helpLocator && UOnlineHelp::getInstance() && scheme) {
        const int32_t width = scheme->getMetric(UScheme::kButtonWidth);
        if (UControl* help = scheme->createControl(UScheme::kHelpButtonControl,
                                                   URect(insetH, top, insetH + width, top + rowHeight), 0, nullptr,
                                                   helpLocator)) {
            help->setAttachment(uint16_t(kAttachLeft | kAttachBottom));
            addView(help);
            helpWidth = help->getWidth();
        }
    }
    const int32_t freeSpace = barWidth - helpWidth - rowWidth;
    if (freeSpace < 4 * margin) {
        const URect& frame = getFrameRect();
        setFrame(URect(frame.left, frame.top, frame.right + 4 * margin - freeSpace, frame.bottom), false);
    }
    barButtons_ = buttons;
    int32_t x = getWidth() - insetH - rightInset - rowWidth;
    for (UControl* button : buttons) {
        button->setFrame(URect(x, top, x + button->getWidth(), top + rowHeight), false);
        button->setAttachment(uint16_t(kAttachRight | kAttachBottom));
        addView(button);
        x += button->getWidth() + spacing;
    }
    setFocusView(action);
    if (!onContent)
        sizeToSubViews(-1, insetV);
    if (helpLocator && *helpLocator)
        setHelpId(ConstString(helpLocator));
    if (buttonPosition)
        *buttonPosition = UPoint(buttons.front()->getFrameRect().left, buttons.front()->getFrameRect().top);
}

void UModalDialog::addHelpButton(const char16_t* helpLocator)
{
    UScheme* scheme = getScheme();
    if (!UOnlineHelp::getInstance() || !scheme)
        return;
    const int32_t margin = scheme->getMetric(UScheme::kMargin);
    const int32_t height = getHeight();
    const URect frame(margin, height - margin - scheme->getMetric(UScheme::kButtonHeight),
                      margin + scheme->getMetric(UScheme::kButtonWidth), height - margin);
    if (UControl* help = scheme->createControl(UScheme::kHelpButtonControl, frame, 0, nullptr, helpLocator)) {
        help->setAttachment(uint16_t(kAttachLeft | kAttachBottom));
        addView(help);
    }
}

void UModalDialog::putFocusButtonFirst()
{
    auto at = std::find(barButtons_.begin(), barButtons_.end(), focusControl_);
    if (!focusControl_ || at == barButtons_.end() || at == barButtons_.begin())
        return;
    // A derived dialog may have removed a bar button: compare pointers before touching any.
    std::set<const CmObject*> children;
    const CmDLinkedList& views = getSubViews();
    for (int32_t i = 0; i < views.count(); ++i)
        children.insert(views.at(i));
    for (UControl* button : barButtons_)
        if (!children.count(static_cast<const CmObject*>(button)))
            return;
    UScheme* scheme = getScheme();
    const int32_t spacing = scheme ? scheme->getMetric(UScheme::kDialogButtonSpacing) : 8;
    int32_t x = barButtons_.front()->getFrameRect().left;
    std::rotate(barButtons_.begin(), at, at + 1);
    for (UControl* button : barButtons_) {
        const URect& frame = button->getFrameRect();
        button->setFrame(URect(x, frame.top, x + frame.getWidth(), frame.bottom), false);
        x += frame.getWidth() + spacing;
    }
}

bool UModalDialog::runWithView(UView* view, uint32_t style, bool hasCancelButton, const char16_t* title,
                               FUnknown* controller)
{
    if (!view)
        return false;
    // The run consumes the dialog's own reference; the holder keeps it readable until the end.
    IPtr<UStandardDialog> dialog(new UStandardDialog(view, style, hasCancelButton, title, nullptr, controller));
    if (dialog->runModal() == kModalRefused)
        return false;
    return !hasCancelButton || !dialog->isCancelled();
}

bool UModalDialog::runTemplate(const char* templateName, FUnknown* controller, uint32_t style, const char16_t* title,
                               UIWizard* wizard, const char* stateName, int32_t stateIndex)
{
    if (!wizard)
        wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* found = description && templateName ? description->findTemplate(templateName) : nullptr;
    if (!found || found->getKind() != kTagTemplate)
        return false;
    auto* templateNode = static_cast<FTemplateNode*>(found);
    IPtr<IController> asked = vorn::queryInterface<IController>(controller);
    UView* content = wizard->createView(templateName, asked.get(), nullptr);
    if (!content)
        return false;

    const uint8_t buttons = templateNode->getButtons();
    const bool hasCancel = (buttons & FTemplateNode::kButtonCancel) != 0;
    const String help(templateNode->getHelp());
    String ownTitle(title && *title ? title : u"");
    if (ownTitle.isEmpty())
        ownTitle = templateNode->getTitle();
    if (style == 0)
        style = templateNode->getWindowStyle();
    IPtr<UStandardDialog> dialog(new UStandardDialog(content, style, hasCancel,
                                                     ownTitle.isEmpty() ? nullptr : ownTitle.text16(),
                                                     help.isEmpty() ? nullptr : help.text8(), controller));
    if (stateName && *stateName)
        dialog->setDefaultsName(ConstString(stateName), stateIndex);
    else
        dialog->setDefaultsName(ConstString(templateName), 0);

    const Rect& limits = templateNode->getSizeLimits();
    if (limits.left != 0 || limits.top != 0 || limits.right != 0 || limits.bottom != 0)
        dialog->setSizeLimits(URect(limits));
    if (dialog->getStyleFlags() & kTransparentStyles)
        dialog->setTransparencyColorByName("windowTransparency");
    if (IPlatformRegion* shape = templateNode->getWindowShape())
        dialog->setShape(shape);
    UColor background;
    if (!templateNode->getBackground().isEmpty() && description->getColor(templateNode->getBackground().text8(), background))
        dialog->setBackgroundBrush(UBrush(background));
    if (buttons & FTemplateNode::kButtonCancelIsDefault)
        if (UControl* cancelButton = dialog->findControlByTag(kCancelTag))
            dialog->setFocusView(cancelButton);

    if (dialog->runModal() == kModalRefused)
        return false;
    return !hasCancel || !dialog->isCancelled();
}

} // namespace vorn
