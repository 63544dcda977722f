// The scripts of a skin description: its script resources compiled on first use, event handlers
// from "script:" and "inline:" action texts, the "onLoad" script, and the builder of script-drawn
// "graphics" views. Nothing of it runs without the global user-interface script context.
#pragma once

#include "base/fstring.h"
#include "gui/controls/uieventcollection.h"

namespace vorn {

class FSwitchNode;
class UIDescription;
class UIScript;
class UView;

// Runs its script for its view (the script's view while it runs); never detaches, and a cancel
// does nothing.
class UIScriptExecutor : public UIEventHandler
{
public:
    VORN_DECLARE_TYPE(UIScriptExecutor, UIEventHandler)

    // Keeps a reference to the script, none to the view.
    UIScriptExecutor(UIScript* script, UView* view);

    void execute() override;

    UIScript* getScript() const { return script_; }
    UView* getView() const { return view_; }

protected:
    ~UIScriptExecutor() override;

private:
    UIScript* script_;
    UView* view_;
};

// GUI thread only.
class USkinScripts
{
public:
    // The script resource of that name, compiled on first use under the source name
    // "<description>@<name>" and kept by its element (no reference for the caller). Null without
    // global context, without such a script or when it does not compile.
    static UIScript* getScript(UIDescription& description, const char* name);
    // "script:" + name: an action running that script for the view; "inline:" + text: one
    // running the text. One reference for the caller; null for other texts or when there is no
    // script.
    static UIEventHandler* makeHandler(UIDescription& description, const String& action, UView* view);
    // Stores the actions of the switch element's events for the view; answers how many.
    static int32_t attachEvents(UIDescription& description, const FSwitchNode& element, UView* view);
    // Runs the "onLoad" script without a view; false when there is none or it fails.
    static bool runOnLoad(UIDescription& description);
};

} // namespace vorn
