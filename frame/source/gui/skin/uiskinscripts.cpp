// The scripts of skin descriptions and the "graphics" view builder.
#include "gui/skin/uiskinscripts.h"

#include "base/textconvert.h"
#include "gui/os/win/ugraphicsview.h"
#include "gui/os/win/uiscriptcontext.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"

#include <string>

namespace vorn {

namespace {

// Turns the script texts of a skin description into compiled scripts and binds them to views.
// getScript compiles a named resource and leaves it with its element; makeHandler goes through it
// for "script:" actions, compiles "inline:" texts itself, and wraps the result in an executor that
// attachEvents stores under the view and event number. Without a global script context both answer
// null, so no handler is attached. The builder of script-drawn views registers itself during
// static initialisation.
constexpr const char16_t* kScriptPrefix = u"script:";
constexpr const char16_t* kInlinePrefix = u"inline:";

// Scripts are handed to the engine as UTF-8, whatever the system code page.
std::string utf8Of(const String& text)
{
    const int32_t size = wideToMultiByte(kCodePageUtf8, text.text16(), -1, nullptr, 0);
    if (size <= 0)
        return std::string();
    std::string out(size_t(size), '\0');
    wideToMultiByte(kCodePageUtf8, text.text16(), -1, out.data(), size);
    // The measured size counts the terminating null, as the length -1 asks for the whole text with
    // its end, so it is cut off again: "ab" measures 3 and leaves 2 characters.
    out.resize(size_t(size - 1));
    return out;
}

// The root's name, else the description file's base name.
std::string descriptionName(UIDescription& description)
{
    String name;
    if (description.getRoot())
        name = String(description.getRoot()->getName());
    if (name.isEmpty())
        description.getPath().getBaseName(name, false);
    return utf8Of(name);
}

// The text after the prefix when the action starts with it.
bool stripPrefix(const String& action, const char16_t* prefix, String& rest)
{
    const String head(prefix);
    const int32_t length = head.length();
    if (action.length() < length)
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (action.getChar16(i) != head.getChar16(i))
            return false;
    // From "script:fade" the 7 characters of the prefix are skipped, which leaves "fade"; rest
    // stays untouched when the prefix differs.
    rest = String(action.text16() + length);
    return true;
}

// A "graphics" element: a view drawn by the description's script of that name.
UView* buildGraphics(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FGraphicsNode*>(element);
    UIDescription* description = wizard.getDescription();
    // A missing description or script still gives a view, built with a null script.
    UIScript* script = description ? USkinScripts::getScript(*description, node->getScript().text8()) : nullptr;
    const URect frame(node->getPosition(), node->getWidth(), node->getHeight());
    return new (std::nothrow) UGraphicsView(frame, node->getName(), script);
}

const bool gGraphicsBuilderRegistered = registerViewBuilder(kTagGraphics, buildGraphics);

} // namespace

UIScriptExecutor::UIScriptExecutor(UIScript* script, UView* view) : script_(script), view_(view)
{
    if (script_)
        script_->addRef();
}

UIScriptExecutor::~UIScriptExecutor()
{
    if (script_)
        script_->release();
}

void UIScriptExecutor::execute()
{
    // The context is asked for again at each run, as it may have gone since the handler was made.
    if (script_ && UIScriptContext::global())
        script_->runForView(view_);
}

UIScript* USkinScripts::getScript(UIDescription& description, const char* name)
{
    if (!UIScriptContext::global() || !name || !*name)
        return nullptr;
    FTagNode* element = description.findScript(name);
    if (!element || element->getKind() != kTagScript)
        return nullptr;
    auto* node = static_cast<FScriptNode*>(element);
    if (CmObject* compiled = toCmObject(node->getCompiledScript()); compiled && compiled->isTypeOf("UIScript"))
        return static_cast<UIScript*>(compiled);
    const std::string source = utf8Of(*node->getText());
    const std::string sourceName = descriptionName(description) + "@" + name;
    IPtr<UIScript> script = IPtr<UIScript>::adopt(UIScript::compile(source.c_str(), -1, sourceName.c_str()));
    // A script that does not compile is not remembered, so the next request compiles it again.
    if (!script)
        return nullptr;
    // The element has to hold the script before the local reference ends on return, because the
    // caller gets the bare pointer.
    node->setCompiledScript(static_cast<CmObject*>(script.get()));
    return script;
}

UIEventHandler* USkinScripts::makeHandler(UIDescription& description, const String& action, UView* view)
{
    if (!UIScriptContext::global())
        return nullptr;
    String rest;
    IPtr<UIScript> script;
    if (stripPrefix(action, kScriptPrefix, rest)) {
        script = getScript(description, rest.text8());
    } else if (stripPrefix(action, kInlinePrefix, rest)) {
        const std::string sourceName = descriptionName(description) + "@inline";
        script = IPtr<UIScript>::adopt(UIScript::compile(utf8Of(rest).c_str(), -1, sourceName.c_str()));
    }
    // The executor takes its own reference, so an inline script, which no element keeps, outlives
    // the local pointer.
    return script ? new UIScriptExecutor(script, view) : nullptr;
}

int32_t USkinScripts::attachEvents(UIDescription& description, const FSwitchNode& element, UView* view)
{
    if (!view || !element.hasEvents())
        return 0;
    int32_t attached = 0;
    for (int32_t event = 0; event < FSwitchNode::kEventCount; ++event) {
        UIEventHandler* handler = makeHandler(description, element.getEvent(event), view);
        // Events whose action text has neither prefix, or whose script is not found or does not
        // compile, are passed over and not counted.
        if (!handler)
            continue;
        // The collection takes over the reference.
        UIEventCollection::instance().setHandler(view, event, handler);
        ++attached;
    }
    return attached;
}

bool USkinScripts::runOnLoad(UIDescription& description)
{
    UIScript* script = getScript(description, "onLoad");
    return script && script->runForView(nullptr);
}

} // namespace vorn
