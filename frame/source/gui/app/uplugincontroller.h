// UPluginController: the framework controller through which a component that is not one drives
// skin views: its values, conditions, sub-controllers, custom views, commands, apply and presets.
#pragma once

#include "base/fstring.h"
#include "gui/values/fcontroller.h"

#include <vector>

namespace vorn {

class UPluginValue;
class UView;

// Asks the component (through the interfaces of iplugcontroller.h) for everything the skin
// asks, with the delegate (a framework controller, may be null) asked first for values and
// last for messages and views. Values and sub-controllers are made on first demand and kept
// until the controller goes; a name asked twice gives the same object. GUI thread only.
class UPluginController : public FController
{
public:
    VORN_DECLARE_TYPE(UPluginController, FController)

    // Takes a reference on the component and on the context (either may be null); the context
    // is handed to the sub-controllers.
    UPluginController(FUnknown* component, FUnknown* context);
    // Shares the component, context, delegate and sub-controllers, each with its own reference,
    // and holds clones of the values; the copy makes its own preset chooser on first use.
    UPluginController(const UPluginController& other);
    UPluginController& operator=(const UPluginController&) = delete;
    CmObject* clone() const override { return new UPluginController(*this); }

    // Releases the previous delegate and takes a reference on the new one (null allowed).
    void setDelegate(IController* delegate);
    IController* getDelegate() const { return delegate_; }
    FUnknown* getComponent() const { return component_; }
    FUnknown* getContext() const { return context_; }

    // The delegate's value; else the kept wrapper of the name; else the component's parameter:
    // a framework value as it is (held by the controller too), any other parameter in a new kept
    // UPluginValue. Null when the component has no such parameter. Not retained for the caller.
    UValue* getValue(const char* name) override;
    // IPlugController2's answer, else IPlugViewFactory's; false without either.
    bool testCondition(const char* name) override;
    bool checkCondition(const char* name) { return testCondition(name); }
    // "Preset": the preset chooser over the component's state (IPersistent); any other name a
    // controller over the component's sub-controller (IPlugController3). Null when there is none.
    IController* getSubController(const char* name) override;
    // The component's view for the element (IPlugViewFactory2, else IPlugViewFactory), hosted in
    // a platform view when native; else the delegate's; else null.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // "Interpret" and "CanInterpret" (IPlugCommandTarget), "modal apply" and "Apply"
    // (IPlugApplyTarget), "Selection Changed" (IMessageReceiver): 1 done, -1 refused; messages
    // the component has no interface for, and all others, go to the delegate (0 without one).
    int64_t notify(FMessage* message) override;

    // A new FAttributes (the caller's reference) filled by the component's IPersistent; null
    // without the interface or when saving fails.
    FAttributes* getState();
    // False unless the object is an FAttributes that the component's IPersistent loads.
    bool setState(CmObject* state);
    // The preset chooser stores and restores presets through these.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // The editor of that name of the component: built from the component's own skin
    // (IPlugSkinProvider) for a controller over its editor component with the delegate; else the
    // component's native editor (IPlugEditorProvider) in a view of the editor's size. One
    // reference for the caller; null when the component has neither or they fail.
    static UView* createEditorView(FUnknown* component, const char* editorName, IController* delegate);
    // The longest skin description a component may claim; a longer claim gives no editor.
    static constexpr int32_t kMaxDescriptionLength = 1 << 24;

protected:
    ~UPluginController() override;

private:
    struct SubController
    {
        String name;
        UPluginController* controller;
    };

    IController* presetController();

    FUnknown* component_ = nullptr;
    FUnknown* context_ = nullptr;
    std::vector<UPluginValue*> values_;
    // Framework values the component handed out, each held once, so that a value whose only
    // reference the component gave away stays alive while the controller lives.
    std::vector<UValue*> componentValues_;
    FController* preset_ = nullptr;
    // What the preset chooser stores and restores through; forwards to this controller.
    CmObject* presetTarget_ = nullptr;
    IController* delegate_ = nullptr;
    std::vector<SubController> subControllers_;
};

} // namespace vorn
