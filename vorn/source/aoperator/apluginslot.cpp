// APluginSlot: the insert slot's plug-in, switches and announcements.
#include "aoperator/apluginslot.h"

#include "base/classfactory.h"
#include "collect/cmuid.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstoppatcher.h"

#include <cstring>
#include <string>

namespace vorn {

APluginSlot::APluginSlot() : patcher_(new VstOpPatcher("insert patcher")) {}

APluginSlot::~APluginSlot()
{
    patcher_->detach();
    patcher_->release();
    if (operator_)
        operator_->release();
}

void APluginSlot::setPluginOperator(VstOperator* op)
{
    // Whatever the slot holds now, the record of a missing plug-in is no longer its content, and
    // what it holds is not frozen until a restore says so.
    kept_ = nullptr;
    frozen_ = false;
    onBeforeFreeze_ = true;
    if (op == operator_)
        return;
    if (operator_) {
        changed(kMsgPluginRemoving);
        operator_->release();
        operator_ = nullptr;
    }
    if (!op)
        return;
    op->addRef();
    operator_ = op;
    changed(kMsgPluginSet);
}

void APluginSlot::setOn(bool on)
{
    if (on == on_)
        return;
    changed(kMsgOnChanging);
    on_ = on;
    changed(kMsgOnChanged);
}

bool APluginSlot::setValue(int32_t tag, int32_t value)
{
    if (tag != kOnTag)
        return false;
    setOn(value != 0);
    return true;
}

void APluginSlot::setRequestedArrangements(const ASpeakerArrangement& input, const ASpeakerArrangement& output)
{
    requestedInput_.assign(input);
    requestedOutput_.assign(output);
}

namespace {

// The class of the controllers the host makes its plug-ins with.
constexpr const char* kControllerClass = "VstCtrlInternalEffect";

// The stored "State" of a slot: none, a plug-in, a frozen one, a frozen one unloaded.
constexpr int64_t kStateEmpty = 0;
constexpr int64_t kStateFrozen = 2;
constexpr int64_t kStateFrozenUnloaded = 3;

// The controller of a plug-in the host made from its registry; null for any other operator.
VstCtrlInternalEffect* hostedController(VstOperator* op)
{
    if (!op || !op->isTypeOf("VstOpEffect"))
        return nullptr;
    VstCtrlInternalEffect* controller = static_cast<VstOpEffect*>(op)->getController();
    return controller && controller->getClassId().isValid() ? controller : nullptr;
}

// The class of the stored "Plugin" set; false when it has none of 32 hex digits.
bool storedClassId(const FAttributes& plugin, FUID& id)
{
    const FAttributes* uid = plugin.getAttributes("Plugin UID");
    return uid && CmUID::fromAttributeText(uid->getString8("GUID"), id);
}

// The registry's record of a stored controller class, by name or by 32-digit class id; null when
// it has none or the class hosts no plug-in. A damaged record thus makes no object of another
// class mid-restore.
const MetaClass* controllerRecord(const char* isA)
{
    ClassFactory* factory = ClassFactory::instance();
    if (!factory || !isA)
        return nullptr;
    const MetaClass* record = factory->findByName(isA);
    if (!record) {
        FUID id;
        if (id.fromString(isA) && id.isValid())
            record = factory->findById(id.data());
    }
    return record && record->create && record->isDerivedFrom(kControllerClass) ? record : nullptr;
}

// A new controller of the stored class; null when the registry makes none.
IPtr<VstCtrlInternalEffect> makeController(const char* isA)
{
    const MetaClass* record = controllerRecord(isA);
    auto made = IPtr<FUnknown>::adopt(record ? record->create() : nullptr);
    CmObject* object = made ? toCmObject(made.get()) : nullptr;
    if (!object || !object->isTypeOf(kControllerClass))
        return nullptr;
    return static_cast<VstCtrlInternalEffect*>(object);
}

bool isZeroOrOne(const FAttributes& attributes, const char* key)
{
    if (!attributes.hasAttribute(key))
        return true;
    int64_t number = 0;
    return attributes.getInt64(key, number) && (number == 0 || number == 1);
}

} // namespace

bool APluginSlot::store(FAttributes& attributes) const
{
    if (kept_ && !operator_) {
        attributes.restore(*kept_);
        attributes.setInt("On", on_ ? 1 : 0);
        return true;
    }
    VstCtrlInternalEffect* controller = hostedController(operator_);
    if (controller) {
        attributes.setString8("Plugin isA", kControllerClass, true);
        attributes.storeObject("Plugin", *controller);
        attributes.setInt("WasEnableBeforeFreeze", onBeforeFreeze_ ? 1 : 0);
    }
    attributes.setInt("On", on_ ? 1 : 0);
    attributes.setInt("State", controller ? (frozen_ ? kStateFrozen : 1) : kStateEmpty);
    return true;
}

bool APluginSlot::isRestorable(const FAttributes& attributes)
{
    int64_t state = 0;
    if (!attributes.getInt64("State", state) || state < kStateEmpty || state > kStateFrozenUnloaded ||
        !isZeroOrOne(attributes, "On"))
        return false;
    if (state == kStateEmpty)
        return true;
    const char* isA = attributes.getString8("Plugin isA");
    const FAttributes* plugin = attributes.getAttributes("Plugin");
    if (!isA || !*isA || !plugin)
        return false;
    // The record of another class is that class's own; the host reads only its controller's.
    if (std::strcmp(isA, kControllerClass) != 0)
        return true;
    FUID id;
    String name;
    return storedClassId(*plugin, id) && (!plugin->hasAttribute("Plugin Name") || plugin->getString("Plugin Name", name));
}

String APluginSlot::getStoredPluginName(const FAttributes& attributes)
{
    String name;
    if (const FAttributes* plugin = attributes.getAttributes("Plugin"))
        plugin->getString("Plugin Name", name);
    return name;
}

String APluginSlot::getMissingPluginName(const FAttributes& attributes)
{
    String name = getStoredPluginName(attributes);
    const char* isA = attributes.getString8("Plugin isA");
    if (name.isEmpty() && isA && !controllerRecord(isA))
        name = String(isA);
    return name;
}

APluginSlot::RestoreResult APluginSlot::restoreState(const FAttributes& attributes)
{
    if (!isRestorable(attributes))
        return kRefused;
    int64_t number = 1;
    const bool on = !attributes.getInt64("On", number) || number != 0;
    int64_t state = kStateEmpty;
    attributes.getInt64("State", state);
    if (state == kStateEmpty) {
        setPluginOperator(nullptr);
        setOn(on);
        return kRestored;
    }
    const FAttributes* plugin = attributes.getAttributes("Plugin");
    IPtr<VstCtrlInternalEffect> controller = makeController(attributes.getString8("Plugin isA"));
    FUID id;
    IPtr<VstAudioComponent> component;
    if (controller && storedClassId(*plugin, id))
        component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(id));
    if (!component) {
        setPluginOperator(nullptr);
        setOn(on);
        kept_ = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(attributes.clone()));
        return kPluginMissing;
    }
    const std::string name(getStoredPluginName(attributes).text8());
    auto effect = IPtr<VstOpEffect>::adopt(controller->instantiate(component, name.c_str(), id));
    // The state reaches the plug-in before anything processes it.
    controller->restore(*plugin);
    effect->setEnabled(true);
    setOn(on);
    setPluginOperator(effect);
    // A plug-in is never unloaded here: a frozen slot, unloaded or not, comes back frozen with
    // its plug-in loaded.
    frozen_ = state >= kStateFrozen;
    int64_t before = 1;
    onBeforeFreeze_ = !attributes.getInt64("WasEnableBeforeFreeze", before) || before >= 1;
    return kRestored;
}

} // namespace vorn
