// Help buttons and help switches: their locators for the window and the help they show.
#include "gui/controls/uhelpbutton.h"

#include "collect/utranslator.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// The control hears its value's edits as its controller only.
void listenAsController(UControl& control)
{
    // Runs after the base constructor, which must already have given the control a value.
    UValue* value = control.getValue();
    value->setController(&control, 0, false);
    // The dependency goes because with both links one press would arrive twice and show the help
    // twice.
    FObject::removeDependent(static_cast<IDependent*>(value), &control);
}

// A value that outlives the control forgets it as its controller.
void stopListening(UControl& control)
{
    // A controller that someone else has set since then stays in place.
    if (UValue* value = control.getValue(); value && value->getController() == static_cast<FUnknown*>(static_cast<CmObject*>(&control)))
        value->setController(nullptr, 0, false);
}

// The change has to leave the value non-zero: going to 1 counts as a press, falling back to 0 does
// not.
bool isPress(UControl& control, CmObject* changedObject, int32_t message)
{
    return message == kMsgChanged && changedObject == static_cast<CmObject*>(control.getValue()) &&
           control.getValue()->getInt() != 0;
}

void showHelp(const String& locator)
{
    UOnlineHelp* help = UOnlineHelp::getInstance();
    if (help && !locator.isEmpty())
        help->showHelp(locator.text8());
}

} // namespace

// ---- UHelpButton ----

UHelpButton::UHelpButton(const URect& frame, const char16_t* title, const ConstString& locator)
    : UTextButton(frame, nullptr, String(title ? title : UTranslator::translateText(u"Help")), 0), locator_(locator)
{
    listenAsController(*this);
}

// Done here while the base class still has the value; a value that lives on would otherwise keep a
// destroyed controller.
UHelpButton::~UHelpButton() { stopListening(*this); }

void UHelpButton::onChanged(CmObject* changedObject, int32_t message)
{
    // Showing the help may release the button, and the base call below still needs it.
    IPtr<UHelpButton> self(this);
    if (isPress(*this, changedObject, message)) {
        UWindow* window = getWindow();
        // With an empty locator and no window the empty text is passed on, and showHelp does
        // nothing.
        showHelp(!locator_.isEmpty() || !window ? locator_ : String(window->getHelpId()));
    }
    UTextButton::onChanged(changedObject, message);
}

bool UHelpButton::attached(UView* parent)
{
    const bool result = UTextButton::attached(parent);
    if (UWindow* window = getWindow(); window && !locator_.isEmpty())
        window->setHelpId(locator_);
    return result;
}

void UHelpButton::setHelpLocator(const ConstString& locator)
{
    // Stored even while detached; attached() hands it to the window later.
    locator_ = locator;
    // Emptying the locator leaves the window's id alone: after "a" and then "", a press still
    // shows "a" unless something else has set the id.
    if (UWindow* window = getWindow(); window && isAttached() && !locator_.isEmpty())
        window->setHelpId(locator_);
}

// ---- UHelpSwitch ----

UHelpSwitch::UHelpSwitch(const URect& frame, const ConstString& locator, UBitmap* bitmap)
    : USwitch(frame, bitmap, 0), locator_(locator)
{
    listenAsController(*this);
}

UHelpSwitch::~UHelpSwitch() { stopListening(*this); }

void UHelpSwitch::onChanged(CmObject* changedObject, int32_t message)
{
    IPtr<UHelpSwitch> self(this);
    // There is no fallback to the window's locator here: an empty one shows nothing.
    if (isPress(*this, changedObject, message))
        showHelp(locator_);
    USwitch::onChanged(changedObject, message);
}

bool UHelpSwitch::attached(UView* parent)
{
    const bool result = USwitch::attached(parent);
    if (UWindow* window = getWindow())
        window->setHelpId(locator_);
    return result;
}

void UHelpSwitch::setHelpLocator(const ConstString& locator)
{
    locator_ = locator;
    if (UWindow* window = getWindow(); window && isAttached())
        window->setHelpId(locator_);
}

} // namespace vorn
