// The password display and its control class "password" for skins.
#include "gui/controls/upassworddisplay.h"

#include "base/textconvert.h"

#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"

#include <new>

namespace vorn {

// A text edit that draws asterisks for its text, and the factory that builds it from a skin
// element. The real text stays in the value; masking is a flag raised only while drawing, and
// getText looks at it to decide what to answer. Both constructors add the password style bit.
UPasswordDisplay::UPasswordDisplay(const URect& frame, uint32_t style, const char* initialText,
                                   const ConstString& title, int32_t valueWidth)
    : UTextEdit(frame, style | kPasswordStyle, initialText, title, valueWidth)
{
}

UPasswordDisplay::UPasswordDisplay(const URect& frame, uint32_t style, UValue* value, const ConstString& title,
                                   int32_t valueWidth)
    : UTextEdit(frame, style | kPasswordStyle, value, title, valueWidth)
{
}

void UPasswordDisplay::getText(String& out) const
{
    UTextEdit::getText(out);
    if (!masking_)
        return;
    String masked;
    out.toWideString();
    const size_t characters = countCharacters16(out.text16(), size_t(out.length()));
    for (size_t i = 0; i < characters; ++i)
        masked.appendChar16(u'*');
    out = masked;
}

void UPasswordDisplay::drawText(UDrawPort& port, const URect& rect)
{
    // The base class draws what getText answers, so the flag has to cover just this call; left
    // set, it would make later getText calls return asterisks too.
    masking_ = true;
    UTextEdit::drawText(port, rect);
    masking_ = false;
}

namespace {

// The element's value, rectangle and title, and a control element's "displaywidth"; the
// password style alone.
UView* createPasswordDisplay(FTagNode* element, IController* controller)
{
    auto* view = static_cast<FViewNode*>(element);
    UIWizard* wizard = UIWizard::getGlobal();
    UValue* value = wizard ? wizard->lookupElementValue(view, controller) : nullptr;
    int32_t displayWidth = 0;
    if (FControlNode* control = FControlNode::cast(element))
        getControlAttributeInt(control->getKeptAttributes(), "displaywidth", displayWidth);
    String title = wizard ? wizard->substitute(view->getTitle(), false) : String(view->getTitle());
    auto* display = new (std::nothrow)
        UPasswordDisplay(URect(view->getRect()), UPasswordDisplay::kPasswordStyle, value, title, displayWidth);
    // Gives up the reference from the lookup, also when the allocation failed and display is null.
    if (value)
        value->release();
    return display;
}

// The constant exists for its initialiser, which registers the factory while the program's statics
// are set up.
[[maybe_unused]] const bool kPasswordRegistered = registerControlClass("password", &createPasswordDisplay);

} // namespace

} // namespace vorn
