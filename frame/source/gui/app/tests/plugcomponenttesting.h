// Test doubles of a component that drives skin views through the component controller
// interfaces: parameters of its own (with or without a listener interface), and a component
// whose interfaces are switched on per test and which records what it is asked.
#pragma once

#include "base/ipersistent.h"
#include "collect/fattributes.h"
#include "base/iattributes.h"
#include "gui/app/iplugcontroller.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn::plugtest {

// Counts its own references and deletes itself at zero.
template <class Face>
class Counted : public Face
{
public:
    // The count is a plain integer, so references may be taken and given back on one thread only.
    uint32_t addRef() override { return ++count_; }
    uint32_t release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const uint32_t left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t count() const { return count_; }

protected:
    // Virtual, because release() deletes the derived object through this class; protected, so that
    // a holder of a Counted pointer has to go through release().
    virtual ~Counted() = default;

private:
    // Starts at one for whoever calls new; that maker has to call release() once, or hand the
    // reference on.
    uint32_t count_ = 1;
};

// A parameter that is only an IValue (range 0 to 100); with a notifier it tells its listeners
// itself, else it announces its changes through the update hub.
class Parameter : public Counted<IValue>, public IPlugParameterNotifier
{
public:
    explicit Parameter(bool notifier) : notifier_(notifier) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // All three identities get the IValue pointer. FUnknown has to come from the same base
        // each time, since the notifier base would give another address for the same object.
        if (IValue::iid().equals(iid) || IParameter::iid().equals(iid) || FUnknown::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IValue*>(this);
            return kResultOk;
        }
        // The class has the notifier as a base in any case; this flag decides whether a query
        // finds it. Without it the caller gets kNoInterface and has no listener interface to
        // register with.
        if (notifier_ && IPlugParameterNotifier::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IPlugParameterNotifier*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Both bases declare the counting methods, so these overrides lead them to one counter,
    // whichever interface pointer a caller holds.
    uint32_t addRef() override { return Counted<IValue>::addRef(); }
    uint32_t release() override { return Counted<IValue>::release(); }

    void getString(char16_t* buffer) override
    {
        // The loop below runs up to and including size(), so the terminating zero is copied too: a
        // value of 5 writes 'P', '5' and 0, and a value of 100 needs a buffer of five characters.
        const std::string text = "P" + std::to_string(value);
        for (size_t i = 0; i <= text.size(); ++i)
            buffer[i] = char16_t(text.c_str()[i]);
    }
    // Reads one character as a digit: u"7" gives 7. It doesn't count as an edit.
    void fromString(const char16_t* text) override { value = text[0] - u'0'; }
    int32_t getInt() override { return value; }
    // Stores the number as given, without holding it to getMin() and getMax(), and counts the
    // call, so that a test can tell an edit from its own direct write to value.
    void editInt(int32_t v) override
    {
        value = v;
        ++edits;
    }
    int32_t getMin() override { return 0; }
    int32_t getMax() override { return 100; }
    void setPlugTarget(FUnknown*, int32_t) override {}

    tresult addListener(IPlugController* listener) override
    {
        // A set of plain pointers: adding a listener twice keeps one entry, and no reference is
        // taken, so a listener has to remove itself before it goes.
        listeners.insert(listener);
        return kResultOk;
    }
    tresult removeListener(IPlugController* listener) override
    {
        listeners.erase(listener);
        return kResultOk;
    }

    // The parameter's change as its owner reports it.
    void announce()
    {
        // Goes through a copy of the set, so a listener may add or remove entries while it is
        // called without breaking the loop. One removed during the pass by another listener is
        // still called in that pass.
        for (IPlugController* listener : std::set<IPlugController*>(listeners))
            listener->changed(static_cast<IValue*>(this), 7);
    }

    int32_t value = 5;
    int edits = 0;
    std::set<IPlugController*> listeners;

private:
    bool notifier_;
};

// A framework integer value that hides its framework identity, so that it stands for a
// component's parameter with the full IValue2; it also answers IPlugParameterOptions.
class RichParameter : public UIntValue, public IPlugParameterOptions
{
public:
    RichParameter() : UIntValue(0, 50) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // Has to stand before the call of UIntValue::queryInterface(), so that the base class
        // never gets the chance to answer for its framework identity.
        if (FObject::iid().equals(iid)) {
            *obj = nullptr;
            return kNoInterface;
        }
        if (answerInterface<IPlugParameterOptions>(this, iid, obj))
            return kResultOk;
        return UIntValue::queryInterface(iid, obj);
    }
    // The value class and the options interface both declare the counting, and both are led to the
    // value's own counter.
    uint32_t addRef() override { return UIntValue::addRef(); }
    uint32_t release() override { return UIntValue::release(); }

    using UIntValue::setInt;
    // The kind of call goes into the log, but the base is called with false either way: setInt(9,
    // true) adds "edit" and then runs UIntValue::setInt(9, false).
    void setInt(int32_t value, bool asEdit) override
    {
        calls.push_back(asEdit ? "edit" : "set");
        UIntValue::setInt(value, false);
    }
    // Logged only; the base class hears nothing of the gesture.
    void setEditGesture(bool begin) override { calls.push_back(begin ? "begin" : "end"); }
    void setNotify(bool notify) override
    {
        calls.push_back(notify ? "notify on" : "notify off");
        UIntValue::setNotify(notify);
    }
    tresult setOption(int32_t option, bool state) override
    {
        // For example, setOption(3, true) adds "option 3 on".
        calls.push_back("option " + std::to_string(option) + (state ? " on" : " off"));
        return kResultOk;
    }

    // One list for all the calls, so a test can check their order across methods, such as "begin",
    // "edit", "end".
    std::vector<std::string> calls;

protected:
    ~RichParameter() override = default;
};

// Which interfaces the component answers.
enum Face : uint32_t
{
    // Each value is a bit of its own, so a test joins them for the constructor: kController |
    // kSkin is 1 + 512 = 513.
    kController = 1 << 0,
    kConditions = 1 << 1,
    kSubControllers = 1 << 2,
    kCommands = 1 << 3,
    kApply = 1 << 4,
    kReceiver = 1 << 5,
    kPersistent = 1 << 6,
    kViewFactory = 1 << 7,
    kViewFactory2 = 1 << 8,
    kSkin = 1 << 9,
    kEditor = 1 << 10,
    kResources = 1 << 11,
};

// An older native editor that only counts its references.
class NativeEditor : public Counted<IPlugViewObsolete>
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (IPlugViewObsolete::iid().equals(iid) || FUnknown::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IPlugViewObsolete*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // This call and the ones after it report success and change nothing, so a host can go through
    // its whole sequence.
    tresult attached(NativeHandle) override { return kResultOk; }
    tresult removed() override { return kResultOk; }
    tresult idle() override { return kResultOk; }
    tresult onWheel(float) override { return kResultOk; }
    tresult onKeyDown(char, uint8_t, uint8_t) override { return kResultOk; }
    tresult onSize(ViewRect*) override { return kResultOk; }
};

// A test makes it with the bits of the interfaces it shall answer, fills the public members with
// what it shall find, and reads the log afterwards. It is reference counted, with the first
// reference belonging to the maker.
class Component : public Counted<IPlugController>,
                  public IPlugController2,
                  public IPlugController3,
                  public IPlugCommandTarget,
                  public IPlugApplyTarget,
                  public IMessageReceiver,
                  public IPersistent,
                  public IPlugViewFactory,
                  public IPlugViewFactory2,
                  public IPlugSkinProvider,
                  public IPlugEditorProvider,
                  public IPlugResources
{
public:
    explicit Component(uint32_t faces) : faces_(faces) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        *obj = nullptr;
        // FUnknown is answered even when no bit is set. Each branch casts to its own base before
        // the pointer becomes a void*, because every base lies at another address within the
        // object.
        if (FUnknown::iid().equals(iid) || ((faces_ & kController) && IPlugController::iid().equals(iid)))
            *obj = static_cast<IPlugController*>(this);
        else if ((faces_ & kConditions) && IPlugController2::iid().equals(iid))
            *obj = static_cast<IPlugController2*>(this);
        else if ((faces_ & kSubControllers) && IPlugController3::iid().equals(iid))
            *obj = static_cast<IPlugController3*>(this);
        else if ((faces_ & kCommands) && IPlugCommandTarget::iid().equals(iid))
            *obj = static_cast<IPlugCommandTarget*>(this);
        else if ((faces_ & kApply) && IPlugApplyTarget::iid().equals(iid))
            *obj = static_cast<IPlugApplyTarget*>(this);
        else if ((faces_ & kReceiver) && IMessageReceiver::iid().equals(iid))
            *obj = static_cast<IMessageReceiver*>(this);
        else if ((faces_ & kPersistent) && IPersistent::iid().equals(iid))
            *obj = static_cast<IPersistent*>(this);
        else if ((faces_ & kViewFactory) && IPlugViewFactory::iid().equals(iid))
            *obj = static_cast<IPlugViewFactory*>(this);
        else if ((faces_ & kViewFactory2) && IPlugViewFactory2::iid().equals(iid))
            *obj = static_cast<IPlugViewFactory2*>(this);
        else if ((faces_ & kSkin) && IPlugSkinProvider::iid().equals(iid))
            *obj = static_cast<IPlugSkinProvider*>(this);
        else if ((faces_ & kEditor) && IPlugEditorProvider::iid().equals(iid))
            *obj = static_cast<IPlugEditorProvider*>(this);
        else if ((faces_ & kResources) && IPlugResources::iid().equals(iid))
            *obj = static_cast<IPlugResources*>(this);
        if (!*obj)
            return kNoInterface;
        // The one place where a query takes a reference, reached only after a branch has set the
        // pointer, so a miss leaves the count alone.
        addRef();
        return kResultOk;
    }
    uint32_t addRef() override { return Counted<IPlugController>::addRef(); }
    uint32_t release() override { return Counted<IPlugController>::release(); }
    // A direct conversion to FUnknown would be ambiguous with this many bases. The way through
    // IPlugController gives the address a query gives, but adds no reference.
    FUnknown* unknown() { return static_cast<IPlugController*>(this); }

    // IPlugController
    tresult getParameter(const char* name, FUnknown** parameter) override
    {
        // Logged before the lookup, so names that are not found appear in the log as well.
        asked.push_back(std::string("parameter ") + name);
        // Asked before the parameters map, so a name that is in both gets a fresh value.
        if (handOverValues.count(name)) {
            // A new framework value each time, whose only reference goes to the caller.
            *parameter = static_cast<CmObject*>(new UIntValue(0, handOverValues[name]));
            return kResultOk;
        }
        auto it = parameters.find(name);
        if (it == parameters.end()) {
            *parameter = nullptr;
            return kResultFalse;
        }
        // The map keeps its reference and the caller gets another, which it has to release.
        it->second->addRef();
        *parameter = it->second;
        return kResultOk;
    }
    tresult changed(FUnknown*, int32_t) override { return kResultOk; }
    // IPlugController2 and IPlugViewFactory
    tresult checkCondition(const char* name) override { return conditions.count(name) ? kResultOk : kResultFalse; }
    // IPlugController3
    tresult getSubController(const char* name, FUnknown** controller) override
    {
        // Works like getParameter(), a reference for the caller or null with kResultFalse, but
        // leaves no entry in the log.
        auto it = subComponents.find(name);
        if (it == subComponents.end()) {
            *controller = nullptr;
            return kResultFalse;
        }
        it->second->addRef();
        *controller = static_cast<IPlugController*>(it->second);
        return kResultOk;
    }
    // IPlugCommandTarget
    tresult interpret(const char* category, const char* name, bool queryOnly) override
    {
        // A query for "File" and "Open" logs "can File/Open" and a real call logs "do File/Open";
        // the answer is the same for both.
        asked.push_back(std::string(queryOnly ? "can " : "do ") + category + "/" + name);
        return commandAnswer;
    }
    // IPlugApplyTarget
    tresult apply() override
    {
        asked.push_back("apply");
        return applyAnswer;
    }
    // IMessageReceiver
    int32_t receive(IMessageObject* message) override
    {
        // A null message is accepted and logged as "received other".
        asked.push_back(message && message->isMessageId("Selection Changed") ? "received selection" : "received other");
        return 0;
    }
    // IPersistent
    tresult getClassID(uint8_t* buffer) override
    {
        // Writes 16 bytes, so the caller's buffer has to hold that many; every component gives the
        // same ID.
        std::memset(buffer, 0x5A, 16);
        return kResultOk;
    }
    tresult saveAttributes(IAttributes* attributes) override
    {
        // Leaves before anything is written, so a failed save adds no "Level" to the attributes.
        if (failSave)
            return kResultFalse;
        FVariant value;
        value.setInt(level);
        return attributes->set("Level", value);
    }
    tresult loadAttributes(IAttributes* attributes) override
    {
        FVariant value;
        // Without a stored "Level" the component keeps the level it has.
        if (attributes->get("Level", value) != kResultOk)
            return kResultFalse;
        level = int32_t(value.getInt());
        return kResultOk;
    }
    // IPlugViewFactory
    tresult createView(const char* name, const ViewRect& rect, IPlugViewObsolete** view) override
    {
        asked.push_back(std::string("native view ") + name);
        *view = nullptr;
        // Only the name set in nativeViewName gets an editor, whose first reference goes to the
        // caller. The rectangle is noted only then, so a refused request leaves lastRect as it
        // was.
        if (std::string(name) == nativeViewName) {
            *view = new NativeEditor;
            lastRect = rect;
        }
        return *view ? kResultOk : kResultFalse;
    }
    // IPlugViewFactory2: the test's function reads the description and makes the view.
    tresult createView(const char* name, const ViewRect& rect, FUnknown** view) override
    {
        lastRect = rect;
        auto* description = static_cast<IPlugViewDescription*>(nullptr);
        // The view argument works both ways: it may bring in a description and takes the new view
        // out. It has to be null or a valid object on entry. The query's reference is given back
        // below, before the argument is overwritten.
        if (*view && (*view)->queryInterface(IPlugViewDescription::iid().data(), reinterpret_cast<void**>(&description)) == kResultOk) {
            if (onDescription)
                onDescription(*description);
            description->release();
        }
        *view = makeView ? makeView(name) : nullptr;
        return *view ? kResultOk : kResultFalse;
    }
    // IPlugSkinProvider
    tresult getController(const char* editorName, FUnknown** controller) override
    {
        *controller = editorComponent ? editorComponent->unknown() : nullptr;
        // unknown() took no reference, so the caller's is added here.
        if (editorComponent)
            editorComponent->addRef();
        return editorComponent ? kResultOk : kResultFalse;
    }
    tresult getDescription(const char* editorName, char* templateName, char* description, int32_t* size) override
    {
        if (skinText.empty())
            return kResultFalse;
        // Writes 127 bytes whatever the length of the name, since strncpy fills up with zeros
        // after a shorter one; the buffer needs room for that many.
        if (templateName)
            std::strncpy(templateName, skinTemplate.c_str(), 127);
        // Made for two calls: one without a buffer to learn the size, then one with a buffer and
        // its size. With a text of 40 bytes and a claim of 100, the first call answers 100 and the
        // second copies 40, leaving the rest of the buffer untouched.
        if (description && size) {
            ++descriptionFills;
            std::memcpy(description, skinText.data(), std::min<size_t>(size_t(*size), skinText.size()));
        } else if (size) {
            *size = skinSizeClaim >= 0 ? skinSizeClaim : int32_t(skinText.size());
        }
        return kResultOk;
    }
    // IPlugEditorProvider
    tresult getSize(const char* editorName, ViewRect* size) override
    {
        *size = editorSize;
        return kResultOk;
    }
    // Takes the rectangle by pointer, which sets it apart from the two factories' overloads. Any
    // name gets a new editor, and the request isn't logged.
    tresult createView(const char* editorName, const ViewRect* rect, IPlugViewObsolete** view) override
    {
        *view = new NativeEditor;
        return kResultOk;
    }
    // IPlugResources
    tresult getResource(const char* name, void* buffer, int32_t* size) override
    {
        auto it = resources.find(name);
        if (it == resources.end())
            return kResultFalse;
        // A null buffer asks for the size; otherwise the size is the room in the buffer, and at
        // most that much is copied.
        if (!buffer)
            *size = int32_t(it->second.size());
        else
            std::memcpy(buffer, it->second.data(), std::min<size_t>(size_t(*size), it->second.size()));
        return kResultOk;
    }

    // The component owns one reference to each object put in here, in subComponents or in
    // editorComponent, and releases it when it goes. A test that wants to keep using such an
    // object takes a reference of its own.
    std::map<std::string, FUnknown*> parameters;
    std::map<std::string, int32_t> handOverValues;
    std::set<std::string> conditions;
    std::map<std::string, Component*> subComponents;
    // The log of the requests in the order they came, shared by several of the interfaces.
    std::vector<std::string> asked;
    tresult commandAnswer = kResultOk;
    tresult applyAnswer = kResultOk;
    int32_t level = 3;
    bool failSave = false;
    std::string nativeViewName;
    ViewRect lastRect;
    std::function<void(IPlugViewDescription&)> onDescription;
    // The reference the function returns goes to the caller of createView(); without a function
    // that call fails.
    std::function<FUnknown*(const char* name)> makeView;
    std::string skinText;
    std::string skinTemplate;
    // The size claimed for the skin text (-1: its own) and how often the text was asked for.
    int32_t skinSizeClaim = -1;
    int descriptionFills = 0;
    Component* editorComponent = nullptr;
    ViewRect editorSize{0, 0, 120, 80};
    std::map<std::string, std::string> resources;

protected:
    // Runs when the last reference goes. A component that held itself through subComponents would
    // never get here, because its own entry would keep the count above zero.
    ~Component() override
    {
        for (auto& entry : parameters)
            entry.second->release();
        for (auto& entry : subComponents)
            entry.second->release();
        if (editorComponent)
            editorComponent->release();
    }

private:
    uint32_t faces_;
};

} // namespace vorn::plugtest
