// The key-command memo: its caption and key text, the fitting to them, and the click that opens
// the key-commands editor on its command.
#include "gui/view/ukeycommandmemo.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/graphics/upen.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

#include <string>

namespace vorn {

namespace {

// Shows a command beside its keys and hands the command to the key-commands editor on a click.
// Attaching prepares the memo in a fixed order: find the command, build the caption from it, then
// fit the width to the caption and keys. The key text is not stored: fitting and drawing each ask
// the command manager through getKeyText, so a redraw shows the current keys while the width stays
// that of the last fitting. Without a manager the memo shows "Not Assigned" and ignores clicks.
FUnknown* createKeyCommandMemo() { return static_cast<CmObject*>(new UKeyCommandMemo(URect(), ConstString(""))); }

constexpr int32_t kCaptionFont = 1;
constexpr int32_t kKeyFont = 6;
constexpr int32_t kBlack = 0;
constexpr int32_t kUnderlineGrey = 7;
constexpr int32_t kNotAssignedGrey = 9;
constexpr int32_t kCaptionGap = 20;
constexpr uint32_t kAlignLeft = 0x1;
constexpr uint32_t kAlignRight = 0x2;
// Shift, Alt and Ctrl among the controller's modifier bits.
constexpr uint32_t kEditModifiers = 0x1 | 0x2 | 0x4;

// Widens a copy, because the translator is given 16-bit text; the caller's string stays as it was.
String translated(const FString& text)
{
    String wide(text);
    wide.toWideString();
    return String(UTranslator::translateText(wide.text16()));
}

String notAssigned() { return String(UTranslator::translateText(u"Not Assigned")); }

String attributeOf(const UView& view, const char* name)
{
    // A missing attribute gives an empty string, so attached can pass the result on without a
    // check.
    FStringIDAttribute* attribute = view.find(name);
    return attribute ? String(attribute->getText()) : String();
}

// Drops every parenthesis: "(Ctrl+K), (F2)" becomes "Ctrl+K, F2".
String withoutParentheses(const String& text)
{
    String wide(text);
    wide.toWideString();
    std::u16string kept;
    for (const char16_t* c = wide.text16(); *c; ++c)
        if (*c != u'(' && *c != u')')
            kept.push_back(*c);
    return String(kept.c_str());
}

} // namespace

MetaClass UKeyCommandMemo::metaClass("UKeyCommandMemo", &createKeyCommandMemo, nullptr, &UControl::metaClass);

// The other constructors delegate here. The control gets no value, so code in this class must not
// count on one.
UKeyCommandMemo::UKeyCommandMemo(const URect& frame, const ConstString& name) : UControl(frame, name, nullptr, 0) {}

UKeyCommandMemo::UKeyCommandMemo(const URect& frame, const char* category, const char* commandName,
                                 const ConstString& name)
    : UKeyCommandMemo(frame, name)
{
    // If nothing is found the command stays null, and attached tries once more with the view
    // attributes.
    if (GCommandManager* manager = GCommandManager::instance())
        command_ = manager->findCommand(category, commandName);
}

UKeyCommandMemo::UKeyCommandMemo(const URect& frame, GCommand* command, const ConstString& name)
    : UKeyCommandMemo(frame, name)
{
    command_ = command;
}

UKeyCommandMemo::UKeyCommandMemo(const UKeyCommandMemo& other)
    : UControl(other), command_(other.command_), caption_(other.caption_)
{
}

int64_t UKeyCommandMemo::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 0;
    return UControl::notify(message);
}

bool UKeyCommandMemo::getKeyText(String& out) const
{
    // Returns before touching the output, so callers supply their own text when this is false.
    GCommandManager* manager = GCommandManager::instance();
    if (!command_ || !manager)
        return false;
    return manager->describeKeys(command_->getCategory().text8(), command_->getName().text8(), out);
}

bool UKeyCommandMemo::attached(UView*)
{
    // A command given at construction wins; the attributes are read only when there is none.
    if (!command_) {
        const String name = attributeOf(*this, "commandName");
        const String category = attributeOf(*this, "commandCategory");
        if (GCommandManager* manager = GCommandManager::instance())
            command_ = manager->findCommand(category.text8(), name.text8());
    }
    // A caption set beforehand is kept. Otherwise category and name are translated separately and
    // joined: "File" and "Save" give "File - Save".
    if (caption_.isEmpty() && command_) {
        String caption = translated(command_->getCategory());
        caption.append16(u" - ");
        caption.append(translated(command_->getName()));
        caption_ = caption;
    }
    // Must come last, as the width is measured from the caption filled in above.
    sizeToSubViews(0, 0);
    return true;
}

void UKeyCommandMemo::sizeToSubViews(int32_t, int32_t)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    String caption(caption_);
    caption.toWideString();
    // Summed in 64 bits, so that adding the left edge further down cannot overflow before the
    // result is limited. A caption of 120 and keys of 45 give 120 + 20 + 45 = 185; with left at
    // 10, right becomes 195.
    int64_t width = int64_t(getStringWidthWithFont(scheme->getFont(kCaptionFont), caption.text16())) + kCaptionGap;
    String keys;
    if (!getKeyText(keys))
        keys = notAssigned();
    keys.toWideString();
    width += getStringWidthWithFont(scheme->getFont(kKeyFont), keys.text16());
    URect frame = getFrameRect();
    // Held at the end of int32: the memo may sit anywhere a skin puts it.
    frame.right = saturatedCoordinate(frame.left + width);
    // Inside a window the parent places the memo; outside one, the frame is set directly.
    if (UView* parent = getWindow() ? getParent() : nullptr)
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

bool UKeyCommandMemo::drawContent(const URect&)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    const URect area(0, 0, getWidth(), getHeight());
    UDrawPort port(this);
    port.setPen(UPen(UColor(kUnderlineGrey)));
    // The bottom edge itself lies outside the view: at a height of 16 the line runs along row 15,
    // the last visible one.
    port.moveTo(UPoint(area.left, area.bottom - 1));
    port.lineTo(UPoint(area.right, area.bottom - 1));

    // A local copy of the scheme's font, so the colour set here does not reach other users of that
    // font.
    UFont captionFont = scheme->getFont(kCaptionFont);
    captionFont.setColor(UColor(kBlack));
    port.setFont(captionFont);
    String caption(caption_);
    caption.toWideString();
    port.drawString(caption.text16(), area, kAlignLeft, 0);

    UFont keyFont = scheme->getFont(kKeyFont);
    String keys;
    // Assigned keys are drawn black and without their parentheses; the replacement text is grey.
    if (getKeyText(keys)) {
        keys = withoutParentheses(keys);
        keyFont.setColor(UColor(kBlack));
    } else {
        keys = notAssigned();
        keyFont.setColor(UColor(kNotAssignedGrey));
    }
    keys.toWideString();
    port.setFont(keyFont);
    // Caption and keys share one rectangle and are kept apart only by their alignment, so a frame
    // narrower than the fitted width lets them overlap.
    port.drawString(keys.text16(), area, kAlignRight, 0);
    return true;
}

bool UKeyCommandMemo::mouseDown(const UPoint&)
{
    if (!command_)
        return true;
    // Closing the pop-up or running the action may release the memo; this reference holds it until
    // the return.
    IPtr<UKeyCommandMemo> keep(this);
    GCommandManager* manager = GCommandManager::instance();
    if (!manager)
        return true;
    UController* controller = UController::instance();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    // A plain click only serves to assign a first key. For a command that already has one, Shift,
    // Alt or Ctrl must be held, for instance Ctrl and click.
    if (!manager->getKeys(command_->getCategory().text8(), command_->getName().text8()).empty()
        && (modifiers & kEditModifiers) == 0)
        return true;
    // Set before the action is posted or run, because the editor takes its command from here.
    GCommand::preselectedCommand().assign(*command_);
    UWindow* window = getWindow();
    if (window && window->isTypeOf("UPopupWindow", true)) {
        // The pop-up goes first: the editor opens from the posted message once it has closed.
        FMessenger* messenger = FMessenger::instance();
        if (!messenger)
            return true;
        // Holds the window through its own close, which could otherwise drop the last reference
        // during the call.
        IPtr<UWindow> popup(window);
        auto* message = new FMessage("PerformAction");
        message->setObject("Action", new GAction("File", "Key Commands"), true);
        messenger->postMessage(manager, message, true, 0);
        popup->close();
        return true;
    }
    // Outside a pop-up the action runs at once; adopt takes the new object's first reference, so
    // it is released on return.
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("File", "Key Commands"));
    interpretAction(action, true);
    return true;
}

} // namespace vorn
