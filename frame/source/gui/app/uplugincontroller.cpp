// UPluginController: the component's answers to the skin, its element descriptions, presets and
// editors.
#include "gui/app/uplugincontroller.h"

#include "base/ipersistent.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/app/iplugcontroller.h"
#include "gui/app/uplugfilesys.h"
#include "gui/app/upluginvalue.h"
#include "gui/controls/upresetcontrols.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/os/win/uplugview.h"
#include "gui/os/win/uplugviewobsolete.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/view/ubaseview.h"
#include "storage/fpresetpool.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <vector>

namespace vorn {

namespace {

// The preset chooser's target: it keeps its target with a reference, so the controller is not
// the target itself (the two would keep each other). The controller clears the link when it goes.
class PresetTarget : public CmObject
{
public:
    explicit PresetTarget(UPluginController* owner) : owner_(owner) {}
    PresetTarget(const PresetTarget& other) : CmObject(), owner_(other.owner_) {}
    CmObject* clone() const override { return new PresetTarget(*this); }

    bool store(FAttributes& attributes) const override { return owner_ && owner_->store(attributes); }
    bool restore(const FAttributes& attributes) override { return owner_ && owner_->restore(attributes); }
    void forget() { owner_ = nullptr; }

private:
    UPluginController* owner_;
};

// A base-10 number with leading blanks and a sign; 0 when the text does not begin with one.
int32_t readDecimal(const char* text)
{
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (number > INT32_MAX)
        return INT32_MAX;
    if (number < INT32_MIN)
        return INT32_MIN;
    return int32_t(number);
}

bool holdsNumber(const char* text)
{
    for (const char* c = text; *c; ++c) {
        if (std::isdigit(static_cast<unsigned char>(*c)) || (text[0] == '#' && std::isxdigit(static_cast<unsigned char>(*c))))
            return true;
    }
    return false;
}

// One view element described to a component for one createView call.
class PlugViewDescription final : public IPlugViewDescription
{
public:
    explicit PlugViewDescription(const FViewNode& element) : element_(element)
    {
        name_.assign(element.getName());
        title_.assign(element.getTitle());
        tip_.assign(element.getTip());
    }
    ~PlugViewDescription() override
    {
        if (attributes_)
            attributes_->release();
    }

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (IPlugViewDescription::iid().equals(iid) || FUnknown::iid().equals(iid)) {
            addRef();
            *obj = static_cast<IPlugViewDescription*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++count_; }
    uint32_t release() override
    {
        const uint32_t left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

    const char16_t* name() override { return name_.text16(); }
    const char16_t* title() override { return title_.text16(); }
    const char16_t* tip() override { return tip_.text16(); }
    const char* attributeText(const char* name) override
    {
        if (!name)
            return nullptr;
        if (!attributes_) {
            attributes_ = makeAttributeList();
            if (!attributes_)
                return nullptr;
            element_.writeAttributes(*attributes_);
        }
        return getAttribute(*attributes_, name);
    }
    int32_t attributeInteger(const char* name, int32_t defaultValue) override
    {
        const char* text = attributeText(name);
        return text && holdsNumber(text) ? parseInteger(text, defaultValue) : defaultValue;
    }
    int32_t propertyCount() override { return countProperties(element_, nullptr); }
    const char* propertyName(int32_t index) override { return index >= 0 ? getPropertyNameAt(element_, index) : nullptr; }
    const char* propertyValue(int32_t index) override { return index >= 0 ? getPropertyValueAt(element_, index) : nullptr; }
    const char* propertyText(const char* name) override { return name ? getDescriptionAttribute(element_, name, 0) : nullptr; }
    int32_t propertyInteger(const char* name, int32_t defaultValue) override
    {
        const char* text = propertyText(name);
        return text ? readDecimal(text) : defaultValue;
    }
    bool propertyBoolean(const char* name, bool defaultValue) override
    {
        const char* text = propertyText(name);
        if (!text)
            return defaultValue;
        return ConstString(text).compare(ConstString("true")) == 0 || readDecimal(text) == 1;
    }

private:
    const FViewNode& element_;
    String name_;
    String title_;
    String tip_;
    CmArray* attributes_ = nullptr;
    uint32_t count_ = 1;
};

// A native editor in the platform view that hosts its kind; null for neither. Takes over the
// references to both editors.
UView* hostNativeView(IPlugViewObsolete* obsolete, IPlugView* current, const URect& rect, const ConstString& title)
{
    if (obsolete) {
        if (current)
            current->release();
        return new (std::nothrow) UPlugViewObsolete(rect, title, obsolete);
    }
    if (current)
        return new (std::nothrow) UPlugView(rect, title, current);
    return nullptr;
}

} // namespace

UPluginController::UPluginController(FUnknown* component, FUnknown* context) : component_(component), context_(context)
{
    if (component_)
        component_->addRef();
    if (context_)
        context_->addRef();
}

UPluginController::UPluginController(const UPluginController& other)
    : FController(other), component_(other.component_), context_(other.context_), delegate_(other.delegate_)
{
    if (component_)
        component_->addRef();
    if (context_)
        context_->addRef();
    if (delegate_)
        delegate_->addRef();
    for (const SubController& entry : other.subControllers_) {
        entry.controller->addRef();
        subControllers_.push_back({entry.name, entry.controller});
    }
    for (UValue* value : other.componentValues_) {
        value->addRef();
        componentValues_.push_back(value);
    }
    for (UPluginValue* value : other.values_) {
        if (CmObject* copy = value->clone())
            values_.push_back(static_cast<UPluginValue*>(copy));
    }
}

UPluginController::~UPluginController()
{
    for (SubController& entry : subControllers_)
        entry.controller->release();
    subControllers_.clear();
    if (component_)
        component_->release();
    if (context_)
        context_->release();
    if (preset_) {
        if (presetTarget_)
            static_cast<PresetTarget*>(presetTarget_)->forget();
        preset_->release();
    }
    if (presetTarget_)
        presetTarget_->release();
    if (delegate_)
        delegate_->release();
    for (UPluginValue* value : values_)
        value->release();
    for (UValue* value : componentValues_)
        value->release();
}

void UPluginController::setDelegate(IController* delegate)
{
    if (delegate)
        delegate->addRef();
    if (delegate_)
        delegate_->release();
    delegate_ = delegate;
}

UValue* UPluginController::getValue(const char* name)
{
    if (delegate_) {
        if (UValue* value = delegate_->getValue(name))
            return value;
    }
    if (!component_ || !name)
        return nullptr;
    for (UPluginValue* value : values_) {
        if (value->getName().compare(ConstString(name)) == 0)
            return value;
    }
    IPtr<IPlugController> plug = vorn::queryInterface<IPlugController>(component_);
    if (!plug)
        return nullptr;
    FUnknown* found = nullptr;
    if (plug->getParameter(name, &found) != kResultOk || !found)
        return nullptr;
    IPtr<FUnknown> parameter = IPtr<FUnknown>::adopt(found);
    CmObject* object = toCmObject(parameter);
    if (object && object->isTypeOf("UValue")) {
        auto* own = static_cast<UValue*>(object);
        if (std::find(componentValues_.begin(), componentValues_.end(), own) == componentValues_.end()) {
            own->addRef();
            componentValues_.push_back(own);
        }
        return own;
    }
    IPtr<IValue> asValue = vorn::queryInterface<IValue>(parameter);
    if (!asValue)
        return nullptr;
    UPluginValue* value = new (std::nothrow) UPluginValue(asValue, name);
    if (!value)
        return nullptr;
    values_.push_back(value);
    return value;
}

bool UPluginController::testCondition(const char* name)
{
    if (IPtr<IPlugController2> conditions = vorn::queryInterface<IPlugController2>(component_))
        return conditions->checkCondition(name) == kResultOk;
    if (IPtr<IPlugViewFactory> factory = vorn::queryInterface<IPlugViewFactory>(component_))
        return factory->checkCondition(name) == kResultOk;
    return false;
}

IController* UPluginController::presetController()
{
    if (preset_)
        return preset_;
    IPtr<IPersistent> persistent = vorn::queryInterface<IPersistent>(component_);
    FPresetPool* pool = FPresetPool::instance();
    if (!persistent || !pool)
        return nullptr;
    uint8_t classId[16] = {};
    if (persistent->getClassID(classId) != kResultOk)
        return nullptr;
    char text[40] = {};
    FUID(classId).toString(text);
    String id;
    id.assign8(text);
    FPresetList* list = pool->getMemoryList(id.text16(), false);
    if (!presetTarget_)
        presetTarget_ = new (std::nothrow) PresetTarget(this);
    if (!presetTarget_)
        return nullptr;
    UPresetListValue* value = new (std::nothrow) UPresetListValue(presetTarget_, list, UPresetListValue::kAttributeMode);
    if (!value)
        return nullptr;
    preset_ = new (std::nothrow) UPresetController(value);
    if (!preset_) {
        value->release();
        return nullptr;
    }
    return preset_;
}

IController* UPluginController::getSubController(const char* name)
{
    if (!name)
        return nullptr;
    if (ConstString(name).compare(ConstString("Preset")) == 0)
        return presetController();
    for (const SubController& entry : subControllers_) {
        if (entry.name.compare(ConstString(name)) == 0)
            return entry.controller;
    }
    IPtr<IPlugController3> parent = vorn::queryInterface<IPlugController3>(component_);
    if (!parent)
        return nullptr;
    FUnknown* found = nullptr;
    if (parent->getSubController(name, &found) != kResultOk || !found)
        return nullptr;
    IPtr<FUnknown> child = IPtr<FUnknown>::adopt(found);
    auto* controller = new (std::nothrow) UPluginController(child, context_);
    if (!controller)
        return nullptr;
    subControllers_.push_back({String(name), controller});
    return controller;
}

UView* UPluginController::createView(FTagNode* element, UIDescription* description)
{
    UView* view = nullptr;
    if (element && element->isKind(kTagView)) {
        const auto& node = *static_cast<const FViewNode*>(element);
        const Rect frame = node.getRect();
        const URect rect(frame.left, frame.top, frame.right, frame.bottom);
        String name;
        name.assign(node.getName());
        const ViewRect plugRect = toViewRect(frame);
        IPlugViewObsolete* obsolete = nullptr;
        IPlugView* current = nullptr;
        if (IPtr<IPlugViewFactory2> factory2 = vorn::queryInterface<IPlugViewFactory2>(component_)) {
            auto* elementDescription = new (std::nothrow) PlugViewDescription(node);
            FUnknown* made = elementDescription;
            factory2->createView(name.text8(), plugRect, &made);
            if (elementDescription)
                elementDescription->release();
            if (made && made != elementDescription) {
                CmObject* object = toCmObject(made);
                if (object && object->isTypeOf("UView")) {
                    view = static_cast<UView*>(object);
                    view->addRef();
                } else {
                    obsolete = vorn::queryInterface<IPlugViewObsolete>(made).detach();
                    if (!obsolete)
                        current = vorn::queryInterface<IPlugView>(made).detach();
                }
                made->release();
            }
        } else if (IPtr<IPlugViewFactory> factory = vorn::queryInterface<IPlugViewFactory>(component_)) {
            factory->createView(name.text8(), plugRect, &obsolete);
        }
        if (!view)
            view = hostNativeView(obsolete, current, rect, node.getTitle());
    }
    if (!view && delegate_)
        view = delegate_->createView(element, description);
    return view;
}

int64_t UPluginController::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool perform = message->isId("Interpret");
    if (perform || message->isId("CanInterpret")) {
        CmObject* object = message->getObject("Action");
        IPtr<IPlugCommandTarget> target = vorn::queryInterface<IPlugCommandTarget>(component_);
        if (target && object && object->isTypeOf("GAction")) {
            auto* action = static_cast<GAction*>(object);
            const tresult answer = target->interpret(action->getCategory().text8(), action->getName().text8(), !perform);
            if (answer == kResultOk)
                return 1;
            if (answer == kResultFailed)
                return -1;
        }
    } else if (message->isId("modal apply") || message->isId("Apply")) {
        if (IPtr<IPlugApplyTarget> target = vorn::queryInterface<IPlugApplyTarget>(component_))
            return target->apply() == kResultFailed ? -1 : 1;
    } else if (message->isId("Selection Changed")) {
        if (IPtr<IMessageReceiver> receiver = vorn::queryInterface<IMessageReceiver>(component_)) {
            receiver->receive(message->getMessageObject());
            return 1;
        }
    }
    return delegate_ ? delegate_->notify(message) : 0;
}

FAttributes* UPluginController::getState()
{
    IPtr<IPersistent> persistent = vorn::queryInterface<IPersistent>(component_);
    if (!persistent)
        return nullptr;
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!state || persistent->saveAttributes(state->getIAttributes()) != kResultOk)
        return nullptr;
    return state.detach();
}

bool UPluginController::setState(CmObject* state)
{
    if (!state || !state->isTypeOf("FAttributes"))
        return false;
    IPtr<IPersistent> persistent = vorn::queryInterface<IPersistent>(component_);
    return persistent && persistent->loadAttributes(static_cast<FAttributes*>(state)->getIAttributes()) == kResultOk;
}

bool UPluginController::store(FAttributes& attributes) const
{
    IPtr<IPersistent> persistent = vorn::queryInterface<IPersistent>(component_);
    return persistent && persistent->saveAttributes(attributes.getIAttributes()) == kResultOk;
}

bool UPluginController::restore(const FAttributes& attributes)
{
    return setState(const_cast<FAttributes*>(&attributes));
}

UView* UPluginController::createEditorView(FUnknown* component, const char* editorName, IController* delegate)
{
    if (IPtr<IPlugSkinProvider> skin = vorn::queryInterface<IPlugSkinProvider>(component)) {
        char templateName[128] = {};
        int32_t size = 0;
        // The size is the component's word: a claim beyond any description gets no room, which
        // would take gigabytes.
        if (skin->getDescription(editorName, templateName, nullptr, &size) != kResultOk || size <= 0 ||
            size > kMaxDescriptionLength)
            return nullptr;
        templateName[127] = 0;
        std::vector<char> text(size_t(size) + 1, '\0');
        int32_t filled = size;
        if (skin->getDescription(editorName, nullptr, text.data(), &filled) != kResultOk)
            return nullptr;
        text.back() = 0;
        FUnknown* found = nullptr;
        skin->getController(editorName, &found);
        IPtr<FUnknown> editorComponent = IPtr<FUnknown>::adopt(found);

        IPtr<UIWizard> wizard = IPtr<UIWizard>::adopt(new (std::nothrow) UIWizard);
        if (!wizard)
            return nullptr;
        wizard->loadText(text.data());
        UIDescription* description = wizard->getDescription();
        if (!description)
            return nullptr;
        IPtr<IPlugResources> resources = vorn::queryInterface<IPlugResources>(component);
        IPtr<UPlugFileSys> files = IPtr<UPlugFileSys>::adopt(new (std::nothrow) UPlugFileSys(resources));
        if (!files)
            return nullptr;
        description->setFileSystem(files, nullptr);
        IPtr<UPluginController> controller =
            IPtr<UPluginController>::adopt(new (std::nothrow) UPluginController(editorComponent, nullptr));
        UView* view = nullptr;
        if (controller) {
            controller->setDelegate(delegate);
            view = wizard->createView(templateName, controller->asController());
        }
        description->setFileSystem(nullptr, nullptr);
        return view;
    }
    if (IPtr<IPlugEditorProvider> editor = vorn::queryInterface<IPlugEditorProvider>(component)) {
        ViewRect size;
        if (editor->getSize(editorName, &size) != kResultOk)
            return nullptr;
        IPlugViewObsolete* native = nullptr;
        if (editor->createView(editorName, &size, &native) != kResultOk || !native) {
            if (native)
                native->release();
            return nullptr;
        }
        auto* frame = new (std::nothrow) UBaseView(toURect(size), 0, ConstString(u""));
        if (!frame) {
            native->release();
            return nullptr;
        }
        UView* host = hostNativeView(native, nullptr, URect(0, 0, size.getWidth(), size.getHeight()), ConstString(u""));
        if (host)
            frame->addView(host);
        return frame;
    }
    return nullptr;
}

} // namespace vorn
