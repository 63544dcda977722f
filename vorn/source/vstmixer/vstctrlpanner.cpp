// The channel panner's plug-in, pan modes, position gains and direct-monitoring balance stages.
#include "vstmixer/vstctrlpanner.h"

#include "base/classfactory.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstopeffect.h"

#include <cstring>

namespace vorn {

MetaClass VstCtrlPanner::metaClass("VstCtrlPanner", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The centre gain of a pan law, as the side levels of the pan value show it.
float centreGainOf(int32_t panLaw)
{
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

} // namespace

VstCtrlPanner::VstCtrlPanner() : panXValue_(new VSTPanValue())
{
    panXValue_->setController(this, kPanXTag, false);
    panXValue_->setNormalized(panX_);
    panXValue_->setPanLawGain(centreGainOf(panLaw_));
}

VstCtrlPanner::VstCtrlPanner(const VstCtrlPanner& other)
    : VstCtrlInternalEffect(other.getKind()),
      panMode_(other.panMode_),
      stereoPanType_(other.stereoPanType_),
      panLaw_(other.panLaw_),
      panX_(other.panX_),
      panX2_(other.panX2_),
      bypass_(other.bypass_),
      panXValue_(static_cast<VSTPanValue*>(other.panXValue_->clone()))
{
    panXValue_->setController(this, kPanXTag, false);
}

VstCtrlPanner::~VstCtrlPanner()
{
    for (VstDirectMonitoringMonoBalanceNode* node : {first_, second_})
        if (node)
            node->release();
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
    own = tag == 1026 ? kPanXTag : tag;
    return true;
}

void VstCtrlPanner::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == panXValue_ && message == kMsgChanged)
        setPanX(panXValue_->getNormalized());
}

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
    VstOpEffect* effect = instantiate(component, "Panner");
    if (!effect)
        return nullptr;
    effect->setEnabled(true);
    sendStereoPanType();
    sendPositions();
    sendBypass();
    sendPanLaw();
    return effect;
}

void VstCtrlPanner::sendStereoPanType()
{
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
    if (getOperator())
        setParameter(VstPlugPanner::kPanLawParameter, panLaw_ * 0.25);
}

void VstCtrlPanner::setArrangements(int32_t inputChannels, int32_t outputChannels)
{
    const int32_t mode = panModeFor(inputChannels, outputChannels);
    panMode_ = mode < 0 ? stereoPanType_ : mode;
}

void VstCtrlPanner::setStereoPanType(int32_t type)
{
    if (type < kStereoDual || type > kStereoBalance || type == stereoPanType_)
        return;
    stereoPanType_ = type;
    sendStereoPanType();
    if (panMode_ >= kStereoDual && panMode_ <= kStereoBalance && panMode_ != type) {
        // Into balance the position centres; out of balance the two sides spread apart.
        if (type == kStereoBalance) {
            setPanX(0.5f);
        } else if (panMode_ == kStereoBalance) {
            setPanX(0.0f);
            setPanX2(1.0f);
        }
        panMode_ = type;
    }
    changed(kMsgChanged);
}

void VstCtrlPanner::setPanX(float position)
{
    panX_ = position;
    panXValue_->setNormalized(position);
    sendPositions();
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
    const Gains gains = gainsOf(bypass_ ? (split ? 0.0f : 0.5f) : panX_);
    first_->setBalanceGains(gains.left, gains.right);
    if (second_) {
        const Gains other = gainsOf(bypass_ ? 1.0f : panX2_);
        second_->setBalanceGains(other.left, other.right);
    }
}

void VstCtrlPanner::createDirectMonitoringNodes(VstDirectMonitoringRoot* root)
{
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
        root->removeNode(*node);
        (*node)->release();
        *node = nullptr;
    }
}

} // namespace vorn
