// The interfaces (besides IMessageReceiver of fmessage.h) through which a component that is not a framework controller drives a skinned
// user interface: parameters, conditions, sub-controllers, commands, apply, messages, state,
// custom views, its own skin and editor, its resources, and the element description it is shown.
#pragma once

#include "base/fobject.h"
#include "collect/fmessage.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/os/win/iplugview.h"

#include <cstdint>

namespace vorn {

class IPlugViewObsolete;

// Results of these interfaces: kResultOk (true, found, handled), kResultFalse (false, not found)
// and kResultFailed (refused). Every operation is called on the GUI thread.

// The component's parameters by name; also the listener a parameter tells of its changes.
class IPlugController : public FUnknown
{
public:
    // {0466B781-A086-11D5-BECC-00A0C9A636BC}
    static const FUID& iid();

    // kResultOk with the parameter (an IValue, one reference for the caller) in *parameter, or
    // kResultFalse and null.
    virtual tresult getParameter(const char* name, FUnknown** parameter) = 0;
    // A parameter the listener is registered with has changed.
    virtual tresult changed(FUnknown* parameter, int32_t code) = 0;
};

class IPlugController2 : public FUnknown
{
public:
    // {4C9BD1A4-68FB-4D77-8DED-CCF94F01415D}
    static const FUID& iid();
    // kResultOk when the condition holds.
    virtual tresult checkCondition(const char* name) = 0;
};

class IPlugController3 : public FUnknown
{
public:
    // {E9E38A1D-BFA8-4FBF-A35B-5F00907B66E1}
    static const FUID& iid();
    // kResultOk with the sub-controller's component (one reference for the caller).
    virtual tresult getSubController(const char* name, FUnknown** controller) = 0;
};

class IPlugCommandTarget : public FUnknown
{
public:
    // {9FC17BEB-3A51-4077-A25A-7726D3D3D711}
    static const FUID& iid();
    // kResultOk handled, kResultFailed refused, anything else not handled. With queryOnly the
    // command is only asked whether it can run.
    virtual tresult interpret(const char* category, const char* name, bool queryOnly) = 0;
};

class IPlugApplyTarget : public FUnknown
{
public:
    // {4E1CA221-835F-4145-AA60-5EE81C07BE14}
    static const FUID& iid();
    // kResultFailed when the settings cannot be applied.
    virtual tresult apply() = 0;
};

class IPlugViewFactory : public FUnknown
{
public:
    // {5DB44BA4-F1F7-41D5-BD31-21B958BA994B}
    static const FUID& iid();
    // An older native editor (one reference for the caller) for the element of that name, or
    // null in *view.
    virtual tresult createView(const char* name, const ViewRect& rect, IPlugViewObsolete** view) = 0;
    // kResultOk when the condition holds.
    virtual tresult checkCondition(const char* name) = 0;
};

class IPlugViewFactory2 : public FUnknown
{
public:
    // {53D29FE8-ED00-400B-9E6D-4DD80444B116}
    static const FUID& iid();
    // *view comes in as the element's IPlugViewDescription (valid for this call only) and goes
    // out as the created view (one reference for the caller) or null: a framework view, an
    // older native editor or an IPlugView.
    virtual tresult createView(const char* name, const ViewRect& rect, FUnknown** view) = 0;
};

class IPlugSkinProvider : public FUnknown
{
public:
    // {0466B783-A086-11D5-BECC-00A0C9A636BC}
    static const FUID& iid();
    // The component that controls the editor of that name (one reference for the caller).
    virtual tresult getController(const char* editorName, FUnknown** controller) = 0;
    // templateName (128 bytes) gets the editor's template name; description, when given, gets
    // at most *size bytes of the skin description text; without it *size becomes the size the
    // text needs. Either buffer and size may be null. kResultOk when there is a description.
    virtual tresult getDescription(const char* editorName, char* templateName, char* description, int32_t* size) = 0;
};

class IPlugEditorProvider : public FUnknown
{
public:
    // {BB0E69FE-9D72-42C8-B875-F92ABE66FAAA}
    static const FUID& iid();
    virtual tresult getSize(const char* editorName, ViewRect* size) = 0;
    // The editor's older native view (one reference for the caller) in *view, at the size
    // getSize gave.
    virtual tresult createView(const char* editorName, const ViewRect* rect, IPlugViewObsolete** view) = 0;
};

class IPlugResources : public FUnknown
{
public:
    // {4B99140E-67E4-4D4C-A93F-8F4FCEE79F70}
    static const FUID& iid();
    // Without a buffer *size becomes the resource's size; with one at most *size bytes are
    // copied into it. kResultOk when the resource exists.
    virtual tresult getResource(const char* name, void* buffer, int32_t* size) = 0;
};

// Offered by a parameter that tells its listeners itself instead of through the update hub.
class IPlugParameterNotifier : public FUnknown
{
public:
    // {6A1937C8-5B9B-4C5F-BAA6-082CEEAB330F}
    static const FUID& iid();
    virtual tresult addListener(IPlugController* listener) = 0;
    virtual tresult removeListener(IPlugController* listener) = 0;
};

class IPlugParameterOptions : public FUnknown
{
public:
    // {AF872C18-6231-4AFF-B586-506090323835}
    static const FUID& iid();
    // Option 1: the value's notifications are switched on or off.
    static constexpr int32_t kNotifyOption = 1;
    virtual tresult setOption(int32_t option, bool state) = 0;
};

// One skin element as a component sees it while it builds a view for it. Texts stay valid until
// the description object goes, which is at the end of the createView call it was handed to.
class IPlugViewDescription : public FUnknown
{
public:
    // {A06AB933-E27C-4279-A90D-7BCB0CB10074}
    static const FUID& iid();

    virtual const char16_t* name() = 0;
    virtual const char16_t* title() = 0;
    virtual const char16_t* tip() = 0;
    // The attribute as the element writes it; null when it is not written.
    virtual const char* attributeText(const char* name) = 0;
    // "#" and hexadecimal digits keep the low 8 bits, else the first decimal number; the default
    // when the attribute is missing or holds no number.
    virtual int32_t attributeInteger(const char* name, int32_t defaultValue) = 0;
    virtual int32_t propertyCount() = 0;
    // Null for an index out of range.
    virtual const char* propertyName(int32_t index) = 0;
    virtual const char* propertyValue(int32_t index) = 0;
    // The first property of the name; null when there is none.
    virtual const char* propertyText(const char* name) = 0;
    // Base 10 with leading blanks and a sign, 0 when it does not begin with a number.
    virtual int32_t propertyInteger(const char* name, int32_t defaultValue) = 0;
    // True for exactly "true" or a number 1.
    virtual bool propertyBoolean(const char* name, bool defaultValue) = 0;
};

} // namespace vorn
