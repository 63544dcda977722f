// The scripts of a skin description: its script resources compiled on first use, event handlers
// from "script:" and "inline:" action texts, the "onLoad" script, and the builder of script-drawn
// "graphics" views. Nothing of it runs without the global user-interface script context.
#pragma once

#include "base/fstring.h"
#include "gui/controls/uvieweventregistry.h"

namespace vorn {

class FSwitchNode;
class UIDescription;
class UIScript;
class UView;

// Runs its script for the view that reports the event.
class UIScriptEventHandler : public UViewEventHandler
{
public:
    VORN_DECLARE_TYPE(UIScriptEventHandler, UViewEventHandler)

    // Keeps a reference to the script.
    explicit UIScriptEventHandler(UIScript* script);

    void start(UView* view) override;

    UIScript* getScript() const { return script_; }

protected:
    ~UIScriptEventHandler() override;

private:
    UIScript* script_;
};

// GUI thread only.
class USkinScripts
{
public:
    // The script resource of that name, compiled on first use under the source name
    // "<description>@<name>" and kept by its element (no reference for the caller). Null without
    // global context, without such a script or when it does not compile.
    static UIScript* getScript(UIDescription& description, const char* name);
    // "script:" + name: a handler running that script; "inline:" + text: a handler running the
    // text. One reference for the caller; null for other texts or when there is no script.
    static UViewEventHandler* makeHandler(UIDescription& description, const String& action);
    // Registers the handlers of the switch element's events for the view; answers how many.
    static int32_t attachEvents(UIDescription& description, const FSwitchNode& element, UView* view);
    // Runs the "onLoad" script without a view; false when there is none or it fails.
    static bool runOnLoad(UIDescription& description);
};

} // namespace vorn
