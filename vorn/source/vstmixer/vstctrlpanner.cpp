// The channel panner's plug-in, pan modes, position gains, stored state and direct-monitoring
// balance stages.
#include "vstmixer/vstctrlpanner.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/onetimeprocedure.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/utranslatedstring.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "vstmixer/storednumbers.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopeffect.h"

#include <cstring>

namespace vorn {

// Keeps a channel's pan positions, pan law, stereo pan type and bypass in its own fields and
// passes them on to two places: the hosted plug-in's parameters and the direct-monitoring balance
// stages. A setter writes the field first and then sends it; sending does nothing while there is
// no operator, so createEffectOperator sends the whole state once one exists. The channel widths
// choose the pan mode in setArrangements, which also takes up the stereo pan type that restore
// left pending. The stages are made to fit the pan mode, so a changed mode needs them removed
// before they are created again.
MetaClass VstCtrlPanner::metaClass("VstCtrlPanner", nullptr, nullptr, &VstCtrlInternalEffect::metaClass);

namespace {

// The centre gain of a pan law, as the side levels of the pan value show it.
float centreGainOf(int32_t panLaw)
{
    // As levels these are about -6 dB for law 0, 0 dB for law 2 and -4.5 dB for law 3; every other
    // number gets -3 dB.
    switch (panLaw) {
    case 0:
        return 0.5f;
    case 2:
        return 1.0f;
    case 3:
        return 0.59460354f;
    default:
        return 0.70710677f;
    }
}

constexpr const char* kPluginName = "Panner";

// The pan mode value's range.
constexpr int32_t kMaxPanMode = 11;

// Keys of the default panner classes.
constexpr const char* kSurroundKey = "Default SurroundPan UID";
// store writes this key beside the plain one, and restore tries it first.
constexpr const char* kFirstSurroundKey = "Default SurroundPan UID V2";
constexpr const char* kDownmixKey = "Default DownmixPan UID";

// The id is wrapped in an object because readId expects nested attributes with a "GUID" text under
// the key, not a bare string.
void storeId(FAttributes& attributes, const char* key, const FUID& id)
{
    auto stored = IPtr<CmUID>::adopt(new CmUID(id.data()));
    attributes.storeObject(key, *stored);
}

// The class id stored under the key; false (id unchanged) when there is none or it is damaged.
bool readId(const FAttributes& attributes, const char* key, FUID& id)
{
    const FAttributes* stored = attributes.getAttributes(key);
    return stored && CmUID::fromAttributeText(stored->getString8("GUID"), id);
}

const UTranslatedString kDefaultModeTitle("Default Stereo Panner Mode");
const UTranslatedString kVstPage("VST");
const UTranslatedString kDualTitle("Stereo Dual Panner");
const UTranslatedString kCombinedTitle("Stereo Combined Panner");
const UTranslatedString kBalanceTitle("Stereo Balance Panner");

// The preference's value, with a reference of the panner's own from its making to its release.
UStringListValue* gDefaultStereoPanType = nullptr;

// Without a preference manager no value is made, and getDefaultStereoPanType answers balance.
bool startStereoPanTypePreference()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        VstCtrlPanner::addStereoPanTypePreference(*manager);
    return true;
}

bool endStereoPanTypePreference()
{
    VstCtrlPanner::releaseStereoPanTypePreference();
    return true;
}

// Both procedures share one name, and the first argument tells them apart: true for the start,
// false for the end that gives the value back.
OneTimeProcedure gStartStereoPanType(true, &startStereoPanTypePreference, "VstStereoPanTypeValue", 50);
OneTimeProcedure gEndStereoPanType(false, &endStereoPanTypePreference, "VstStereoPanTypeValue", 50);

} // namespace

// A second call answers false and leaves the value of the first in place.
bool VstCtrlPanner::addStereoPanTypePreference(GPreferenceManager& manager)
{
    if (gDefaultStereoPanType)
        return false;
    auto* value = new UStringListValue();
    // The position in this list is used as the stereo pan type without conversion, so the titles
    // must keep the order dual, combined, balance.
    for (const UTranslatedString* title : {&kDualTitle, &kCombinedTitle, &kBalanceTitle})
        value->add(title->text());
    value->setInt(kStereoBalance);
    // The first reference goes with the value into the preference; this second one keeps it alive
    // for getDefaultStereoPanType, whatever the manager does with the preference.
    value->addRef();
    auto* preference = new GPreferenceValue(GPreferenceValue::kOptionMenu, kDefaultModeTitle.text(), value);
    preference->bind("VST", "Stereo Panner Mode");
    const char16_t* path[] = {kVstPage.text(), nullptr};
    // The manager releases a preference it does not take.
    if (!manager.addPreference(preference, path, nullptr, false)) {
        // Gives back the panner's own reference. The global pointer is still null here, so a later
        // call can try again.
        value->release();
        return false;
    }
    gDefaultStereoPanType = value;
    return true;
}

void VstCtrlPanner::releaseStereoPanTypePreference()
{
    if (gDefaultStereoPanType)
        gDefaultStereoPanType->release();
    // Clearing the pointer makes a repeated call harmless and sends later default queries to
    // balance.
    gDefaultStereoPanType = nullptr;
}

int32_t VstCtrlPanner::getDefaultStereoPanType()
{
    // Read anew on each call, so a changed preference reaches panners made afterwards, while
    // existing ones keep their type. A number outside the three types counts as balance.
    const int32_t type = gDefaultStereoPanType ? gDefaultStereoPanType->getInt() : kStereoBalance;
    return type >= kStereoDual && type <= kStereoBalance ? type : kStereoBalance;
}

void VstCtrlPanner::disallowSurround()
{
    // From here on setStereoPanType refuses every type but balance, setArrangements drops a
    // pending type, and readComponentState replaces a stored type by balance.
    surroundAllowed_ = false;
    setStereoPanType(kStereoBalance);
}

const FUID& VstCtrlPanner::surroundPannerId()
{
    static const FUID id = FUID::fromInts(0x56535453, 0x50613273, 0x7572726F, 0x756E6470);
    return id;
}

const FUID& VstCtrlPanner::firstSurroundPannerId()
{
    static const FUID id = FUID::fromInts(0xA3CA1186, 0xA3A241FE, 0xA5527171, 0x08932238);
    return id;
}

const FUID& VstCtrlPanner::mixConverterId()
{
    static const FUID id = FUID::fromInts(0x5653547A, 0x706C446D, 0x6978636F, 0x6E766572);
    return id;
}

VstCtrlPanner::VstCtrlPanner()
    : defaultSurround_(surroundPannerId()),
      defaultDownmix_(mixConverterId()),
      stereoPanType_(getDefaultStereoPanType()),
      panXValue_(new VSTPanValue())
{
    hostStandardPanner();
    panXValue_->setController(this, kPanXTag, false);
    panXValue_->setNormalized(panX_);
    panXValue_->setPanLawGain(centreGainOf(panLaw_));
}

// The base gets just the kind, and the direct-monitoring stages are not taken over, so the copy
// has to get an operator and stages of its own. The pan value is cloned and then bound to the
// copy, so that its edits arrive here and not at the source.
VstCtrlPanner::VstCtrlPanner(const VstCtrlPanner& other)
    : VstCtrlInternalEffect(other.getKind()),
      defaultSurround_(other.defaultSurround_),
      defaultDownmix_(other.defaultDownmix_),
      panMode_(other.panMode_),
      pendingStereoPanType_(other.pendingStereoPanType_),
      stereoPanType_(other.stereoPanType_),
      panLaw_(other.panLaw_),
      panX_(other.panX_),
      panX2_(other.panX2_),
      bypass_(other.bypass_),
      surroundAllowed_(other.surroundAllowed_),
      panXValue_(static_cast<VSTPanValue*>(other.panXValue_->clone()))
{
    hostStandardPanner();
    panXValue_->setController(this, kPanXTag, false);
}

void VstCtrlPanner::hostStandardPanner()
{
    // The plug-in's operator comes with the channel graph; its class, name and parameters are
    // known now.
    classId_ = VstPlugPanner::classId();
    name_ = kPluginName;
    setParameterIds({VstPlugPanner::kPanParameter, VstPlugPanner::kPan2Parameter, VstPlugPanner::kPanLawParameter,
                     VstPlugPanner::kBypassParameter, VstPlugPanner::kStereoModeParameter});
}

VstCtrlPanner::~VstCtrlPanner()
{
    for (VstDirectMonitoringMonoBalanceNode* node : {first_, second_})
        if (node)
            node->release();
    // Unbound before the release: another holder may keep the value alive, and it must not call a
    // destroyed panner.
    panXValue_->setController(nullptr, 0, false);
    panXValue_->release();
}

UValue* VstCtrlPanner::getValueByName(const char* name) const
{
    return name && std::strcmp(name, "panX") == 0 ? panXValue_ : nullptr;
}

bool VstCtrlPanner::resolveAutomationTarget(int32_t tag, int32_t& own)
{
    if (tag != 1026 && tag != 4202 && tag != 4203)
        return false;
    // 1026 is the one tag that is translated; 4202 and 4203 pass as they are. For a refused tag
    // the caller's variable stays untouched.
    own = tag == 1026 ? kPanXTag : tag;
    return true;
}

void VstCtrlPanner::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == panXValue_ && message == kMsgChanged) {
        // setPanX sends no message about the panner itself, so the position message that follows
        // marks an edit made through the value, as opposed to a position set by code.
        setPanX(panXValue_->getNormalized());
        changed(kMsgPositionEdited);
    }
}

// One input and two outputs give mono to stereo, two inputs and six outputs surround, six inputs
// and two outputs multichannel. Stereo to stereo answers -1, which is no mode: setArrangements
// puts the stereo pan type in its place. A side without channels means no panner.
int32_t VstCtrlPanner::panModeFor(int32_t inputChannels, int32_t outputChannels)
{
    if (inputChannels < 1 || outputChannels < 1)
        return kNoPanner;
    if (inputChannels == 1)
        return outputChannels == 1 ? kMonoToMono : outputChannels == 2 ? kMonoToStereo : kSurround;
    if (inputChannels == 2)
        return outputChannels == 1 ? kStereoToMono : outputChannels == 2 ? -1 : kSurround;
    return outputChannels == 1 ? kMultiToMono : kMultiChannel;
}

VstCtrlPanner::Gains VstCtrlPanner::getPositionGains(int32_t routing, int32_t panLaw, float position)
{
    return VstPlugPanner::positionGains(routing, panLaw, position);
}

VstOpEffect* VstCtrlPanner::createEffectOperator()
{
    auto plugin = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    VstOpEffect* effect = instantiate(component, kPluginName, VstPlugPanner::classId());
    if (!effect)
        return nullptr;
    effect->setEnabled(true);
    // Values set before the operator existed were only kept in the fields, so all of them are sent
    // now. If the plug-in could not be made, the method has already returned null and nothing is
    // sent.
    sendStereoPanType();
    sendPositions();
    sendBypass();
    sendPanLaw();
    return effect;
}

void VstCtrlPanner::sendStereoPanType()
{
    // Spreads the types 0 to 2 over the parameter's range of 0 to 1: combined, type 1, goes out as
    // 0.5 and balance as 1.0.
    if (getOperator())
        setParameter(VstPlugPanner::kStereoModeParameter, stereoPanType_ * 0.5);
}

void VstCtrlPanner::sendPositions()
{
    if (!getOperator())
        return;
    setParameter(VstPlugPanner::kPanParameter, panX_);
    setParameter(VstPlugPanner::kPan2Parameter, panX2_);
}

void VstCtrlPanner::sendBypass()
{
    if (getOperator())
        setParameter(VstPlugPanner::kBypassParameter, bypass_ ? 1.0 : 0.0);
}

void VstCtrlPanner::sendPanLaw()
{
    // The law number is sent in quarters, so law 3 becomes 0.75.
    if (getOperator())
        setParameter(VstPlugPanner::kPanLawParameter, panLaw_ * 0.25);
}

void VstCtrlPanner::setArrangements(int32_t inputChannels, int32_t outputChannels)
{
    const int32_t mode = panModeFor(inputChannels, outputChannels);
    // Kept before the mode is overwritten, because the spreading of the sides below depends on
    // there having been no panner. A mode that restore brought back therefore normally protects
    // the restored positions.
    const int32_t before = panMode_;
    // A pending type waits through mono and surround arrangements until the channel is stereo to
    // stereo.
    if (mode < 0 && pendingStereoPanType_ >= 0) {
        if (surroundAllowed_) {
            stereoPanType_ = pendingStereoPanType_;
            sendStereoPanType();
        }
        // Cleared even when the type was refused; otherwise a later arrangement would bring the
        // restored type back over a newer choice.
        pendingStereoPanType_ = -1;
    }
    panMode_ = mode < 0 ? stereoPanType_ : mode;
    // A channel that gains a stereo output starts with its left side hard left and its right
    // side hard right (a balance panner keeps its position).
    if (before == kNoPanner && mode < 0 && panMode_ != kStereoBalance) {
        setPanX(0.0f);
        setPanX2(1.0f);
    }
}

bool VstCtrlPanner::store(FAttributes& attributes) const
{
    // A first-generation default keeps its own key; the plain key then names its successor.
    const bool firstGeneration = defaultSurround_ == firstSurroundPannerId();
    if (firstGeneration)
        storeId(attributes, kFirstSurroundKey, defaultSurround_);
    storeId(attributes, kSurroundKey, firstGeneration ? surroundPannerId() : defaultSurround_);
    // Stored as a value object and not as a bare number, so that its range goes along: restore
    // needs "Max" to recognise a real pan mode.
    auto mode = IPtr<UIntValue>::adopt(new UIntValue(0, kMaxPanMode));
    mode->setInt(panMode_);
    attributes.storeObject("PannerType", *mode);
    storeId(attributes, kDownmixKey, defaultDownmix_);
    return VstCtrlInternalEffect::store(attributes);
}

bool VstCtrlPanner::restore(const FAttributes& attributes)
{
    // The order matters: where the first-generation key exists, the plain key names only the
    // successor and would lose the real choice. With neither key readable the present id stays.
    if (!readId(attributes, kFirstSurroundKey, defaultSurround_))
        readId(attributes, kSurroundKey, defaultSurround_);
    readId(attributes, kDownmixKey, defaultDownmix_);
    VstCtrlInternalEffect::restore(attributes);
    pendingStereoPanType_ = -1;
    // An older pan mode value of the range 0 to 1 was no pan mode.
    const FAttributes* type = attributes.getAttributes("PannerType");
    int32_t value = 0;
    int32_t maximum = 0;
    if (type && type->getInt32("Max", maximum) && maximum > 1 && type->getInt32("Value", value) && value >= 0 &&
        value <= kMaxPanMode) {
        // A stored mode of 1 with a maximum of 11 sets the pan mode to 1 and leaves type 1 pending
        // for setArrangements. A mode above balance, such as surround, leaves no type pending, and
        // the next stereo arrangement uses the current one.
        if (value <= kStereoBalance)
            pendingStereoPanType_ = value;
        panMode_ = value;
    }
    return true;
}

// Missing entries are accepted, since restore keeps the present values for them; an entry that is
// there must be readable. Nothing in the panner or the set is changed by asking.
bool VstCtrlPanner::isRestorable(const FAttributes& attributes)
{
    for (const char* key : {kSurroundKey, kFirstSurroundKey, kDownmixKey, "Plugin UID"}) {
        FUID id;
        if (attributes.hasAttribute(key) && !readId(attributes, key, id))
            return false;
    }
    String name;
    if (attributes.hasAttribute("Plugin Name") && !attributes.getString("Plugin Name", name))
        return false;
    if (attributes.hasAttribute("PannerType")) {
        const FAttributes* type = attributes.getAttributes("PannerType");
        if (!type || !isIntegerIn(*type, "Value", 0, kMaxPanMode) || !isIntegerIn(*type, "Min", 0, kMaxPanMode) ||
            !isIntegerIn(*type, "Max", 0, kMaxPanMode))
            return false;
    }
    if (!attributes.hasAttribute("audioComponent"))
        return true;
    // The requested class name is what the cast to FMemoryStream further down relies on.
    auto state = IPtr<CmObject>::adopt(attributes.getObject("audioComponent", "FMemoryStream"));
    if (!state)
        return false;
    // Only a state of the standard panner is read; another class's state is never applied.
    FUID plugin;
    if (!readId(attributes, "Plugin UID", plugin) || plugin != VstPlugPanner::classId())
        return true;
    auto* stream = static_cast<FMemoryStream*>(state.get());
    // Rewound before reading to start at the first byte, and again afterwards so that whoever
    // reads the state next does not begin at its end.
    stream->rewind();
    const bool usable = VstPlugPanner::isUsableState(VstPlugPanner::readState(*stream->getIBStream()));
    stream->rewind();
    return usable;
}

bool VstCtrlPanner::writeComponentState(FMemoryStream& stream) const
{
    return VstPlugPanner::writeState(*stream.getIBStream(), {panX_, panX2_, panLaw_, stereoPanType_, bypass_ ? 1 : 0});
}

bool VstCtrlPanner::readComponentState(FMemoryStream& stream)
{
    const VstPlugPanner::State state = VstPlugPanner::readState(*stream.getIBStream());
    // Tested before the first assignment, so a refused state leaves the panner as it was.
    if (!VstPlugPanner::isUsableState(state))
        return false;
    const int32_t type = surroundAllowed_ ? state.stereoMode : kStereoBalance;
    const bool typeChanged = type != stereoPanType_;
    stereoPanType_ = type;
    // The pan mode follows the type only on a stereo to stereo channel; a mono or surround mode
    // comes from the channel widths and stays.
    if (panMode_ >= kStereoDual && panMode_ <= kStereoBalance)
        panMode_ = stereoPanType_;
    // The fields are written directly because setStereoPanType would centre or spread the
    // positions and so replace the ones just read. Everything is in place before the first
    // parameter is sent.
    panX_ = state.position1;
    panX2_ = state.position2;
    panLaw_ = state.panLaw;
    bypass_ = state.bypass != 0;
    panXValue_->setNormalized(panX_);
    panXValue_->setPanLawGain(centreGainOf(panLaw_));
    sendStereoPanType();
    sendPositions();
    sendBypass();
    sendPanLaw();
    refreshDirectMonitoring();
    // The direct-monitoring stages of another stereo pan type come with the next routing update.
    if (typeChanged)
        changed(kMsgChanged);
    return true;
}

void VstCtrlPanner::setStereoPanType(int32_t type)
{
    if (type < kStereoDual || type > kStereoBalance || type == stereoPanType_ ||
        (!surroundAllowed_ && type != kStereoBalance))
        return;
    stereoPanType_ = type;
    sendStereoPanType();
    // On a channel in another mode only the type is remembered, and the positions stay. Dual to
    // combined also keeps them; balance to dual moves them to 0.0 and 1.0.
    if (panMode_ >= kStereoDual && panMode_ <= kStereoBalance && panMode_ != type) {
        // Into balance the position centres; out of balance the two sides spread apart.
        if (type == kStereoBalance) {
            setPanX(0.5f);
        } else if (panMode_ == kStereoBalance) {
            setPanX(0.0f);
            setPanX2(1.0f);
        }
        // Assigned last, because the branch above still asks whether the old mode was balance.
        panMode_ = type;
    }
    changed(kMsgChanged);
}

void VstCtrlPanner::setPanX(float position)
{
    panX_ = position;
    panXValue_->setNormalized(position);
    sendPositions();
    // While bypassed the stage holds its bypass gains; the new position reaches it through
    // refreshDirectMonitoring when the bypass ends.
    if (first_ && !bypass_) {
        const Gains gains = gainsOf(panX_);
        first_->setBalanceGains(gains.left, gains.right);
    }
}

void VstCtrlPanner::setPanX2(float position)
{
    panX2_ = position;
    sendPositions();
    if (second_ && !bypass_) {
        const Gains gains = gainsOf(panX2_);
        second_->setBalanceGains(gains.left, gains.right);
    }
}

void VstCtrlPanner::setBypass(bool on)
{
    bypass_ = on;
    sendBypass();
    // Runs after the field is set, because it reads bypass_ to choose between neutral gains and
    // those of the positions.
    refreshDirectMonitoring();
}

void VstCtrlPanner::setPanLaw(int32_t panLaw)
{
    panLaw_ = panLaw;
    panXValue_->setPanLawGain(centreGainOf(panLaw));
    sendPanLaw();
    refreshDirectMonitoring();
}

void VstCtrlPanner::refreshDirectMonitoring()
{
    if (!first_)
        return;
    const bool split = panMode_ == kStereoDual || panMode_ == kStereoCombined;
    // Bypass means each side stays where it belongs: in the split modes the first stage goes to
    // 0.0 and the second to 1.0, while a single stage sits at the centre, 0.5.
    const Gains gains = gainsOf(bypass_ ? (split ? 0.0f : 0.5f) : panX_);
    first_->setBalanceGains(gains.left, gains.right);
    if (second_) {
        const Gains other = gainsOf(bypass_ ? 1.0f : panX2_);
        second_->setBalanceGains(other.left, other.right);
    }
}

void VstCtrlPanner::createDirectMonitoringNodes(VstDirectMonitoringRoot* root)
{
    // Existing stages are left alone even if the pan mode has changed, so
    // removeDirectMonitoringNodes has to come first.
    if (!root || first_)
        return;
    switch (panMode_) {
    case kStereoDual:
    case kStereoCombined:
        first_ = new VstDirectMonitoringMonoBalanceNode();
        second_ = new VstDirectMonitoringMonoBalanceNode();
        break;
    case kStereoBalance:
        first_ = new VstDirectMonitoringStereoBalanceNode();
        break;
    case kMonoToStereo:
        first_ = new VstDirectMonitoringMonoBalanceNode();
        break;
    default:
        return;
    }
    // The panner keeps its own reference to each stage beside the root's list, so that it can go
    // on setting gains until it removes them.
    for (VstDirectMonitoringMonoBalanceNode* node : {first_, second_})
        if (node)
            root->addNode(node);
}

void VstCtrlPanner::removeDirectMonitoringNodes(VstDirectMonitoringRoot* root)
{
    if (!root)
        return;
    for (VstDirectMonitoringMonoBalanceNode** node : {&first_, &second_}) {
        if (!*node)
            continue;
        // Taken out of the root before the panner's reference goes, so the node is still alive
        // during the removal. The cleared pointers then allow new stages to be created.
        root->removeNode(*node);
        (*node)->release();
        *node = nullptr;
    }
}

} // namespace vorn
