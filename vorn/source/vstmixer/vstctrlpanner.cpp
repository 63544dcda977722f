// The channel panner's pan modes, position gains and direct-monitoring balance stages.
#include "vstmixer/vstctrlpanner.h"

#include "base/classfactory.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"

#include <cmath>
#include <numbers>

namespace vorn {

MetaClass VstCtrlPanner::metaClass("VstCtrlPanner", nullptr, nullptr, &CmObject::metaClass);

VstCtrlPanner::VstCtrlPanner(const VstCtrlPanner& other)
    : CmObject(),
      panMode_(other.panMode_),
      stereoPanType_(other.stereoPanType_),
      panLaw_(other.panLaw_),
      panX_(other.panX_),
      panX2_(other.panX2_),
      bypass_(other.bypass_)
{
}

VstCtrlPanner::~VstCtrlPanner()
{
    for (VstDirectMonitoringMonoBalanceNode* node : {first_, second_})
        if (node)
            node->release();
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
    const bool below = position < 0.4999f;
    const bool above = position > 0.5001f;
    if (panLaw == 4 && routing != kStereoBalance) {
        const auto angle = static_cast<float>(static_cast<double>(position) * std::numbers::pi / 2.0);
        return {std::cos(angle), std::sin(angle)};
    }
    // The centre gain, twice it, twice its distance to 1, and twice it less 1, as stored.
    struct Law
    {
        float centre, twice, twiceRest, twiceLessOne;
    };
    static constexpr Law kLaws[] = {
        {0.5f, 1.0f, 1.0f, 0.0f},
        {0.70710677f, 1.4142135f, 0.5857864f, 0.41421354f},
        {1.0f, 2.0f, 0.0f, 1.0f},
        {0.59460354f, 1.1892071f, 0.8107929f, 0.18920708f},
    };
    if (routing == kStereoBalance || panLaw < 0 || panLaw > 3 || panLaw == 2) {
        if (below)
            return {1.0f, 2.0f * position};
        if (above)
            return {2.0f * (1.0f - position), 1.0f};
        return {1.0f, 1.0f};
    }
    const Law& law = kLaws[panLaw];
    if (below)
        return {1.0f - law.twiceRest * position, law.twice * position};
    if (above)
        return {law.twice * (1.0f - position), law.twiceLessOne + law.twiceRest * position};
    return {law.centre, law.centre};
}

void VstCtrlPanner::setArrangements(int32_t inputChannels, int32_t outputChannels)
{
    const int32_t mode = panModeFor(inputChannels, outputChannels);
    panMode_ = mode < 0 ? stereoPanType_ : mode;
}

void VstCtrlPanner::setStereoPanType(int32_t type)
{
    if (type < kStereoDual || type > kStereoBalance)
        return;
    stereoPanType_ = type;
    if (panMode_ >= kStereoDual && panMode_ <= kStereoBalance)
        panMode_ = type;
}

void VstCtrlPanner::setPanX(float position)
{
    panX_ = position;
    if (first_ && !bypass_) {
        const Gains gains = gainsOf(panX_);
        first_->setBalanceGains(gains.left, gains.right);
    }
}

void VstCtrlPanner::setPanX2(float position)
{
    panX2_ = position;
    if (second_ && !bypass_) {
        const Gains gains = gainsOf(panX2_);
        second_->setBalanceGains(gains.left, gains.right);
    }
}

void VstCtrlPanner::setBypass(bool on)
{
    bypass_ = on;
    refreshDirectMonitoring();
}

void VstCtrlPanner::setPanLaw(int32_t panLaw)
{
    panLaw_ = panLaw;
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
