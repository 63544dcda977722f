// VSTChannel's parameter identifiers (which object owns the parameter that automation, remote
// controls and stored projects address by number or four-character code, and its tag there) and
// its automation playback.
#include "vstmixer/vstchannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "automation/idevicenodeautomation.h"
#include "devices/psolohandler.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstopeq.h"

namespace vorn {

namespace {

constexpr int32_t kNotMapped = -1;
// Identifiers the channel knows but does not map.
constexpr int32_t kKnownUnmapped = -2;

constexpr int32_t fourCharacters(char a, char b, char c, char d)
{
    return static_cast<int32_t>(uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
                                uint32_t(uint8_t(d)));
}

// The step n of a code whose last character counts from '0', when 0 <= n < count; else -1.
int32_t stepOf(int32_t identifier, int32_t code, int32_t count)
{
    const int64_t n = int64_t(identifier) - int64_t(code);
    return n >= 0 && n < count ? static_cast<int32_t>(n) : -1;
}

// A four-character code of a family of parameters and the tag of its first (the equaliser's
// bands step the tag with the code; a send's tag is the same for every send).
struct CodeRule
{
    int32_t code;
    int32_t tag;
};

constexpr CodeRule kEqualiserCodes[] = {
    {fourCharacters('E', 'Q', 'O', '0'), 4119},
    {fourCharacters('E', 'Q', 'G', '0'), 4127},
    {fourCharacters('E', 'Q', 'F', '0'), 4131},
    {fourCharacters('E', 'Q', 'Q', '0'), 4135},
};

constexpr CodeRule kSendCodes[] = {
    {fourCharacters('F', 'X', 'O', '0'), 4096},
    {fourCharacters('F', 'X', 'G', '0'), 4097},
    {fourCharacters('F', 'X', 'P', '0'), 4098},
};

constexpr int32_t kSendCount = 8;
constexpr int32_t kEqualiserBands = 4;
// The most parameters one interval plays.
constexpr int32_t kPlayedParameters = 64;

} // namespace

bool VSTChannel::mapParameterId(int32_t identifier, int32_t& tag, CmObject*& target)
{
    target = nullptr;
    if (identifier == kVolumeTag || identifier == 5007 || identifier == kMuteTag) {
        tag = identifier == kMuteTag ? kMuteTag : kVolumeTag;
        target = this;
        return true;
    }
    // The channel always has its panner and equaliser.
    if (identifier == 1026 || identifier == fourCharacters('P', 'A', 'N', '1') ||
        (identifier >= 1066 && identifier <= 1098)) {
        if (identifier == 1026)
            tag = VstCtrlPanner::kPanXTag;
        else
            tag = identifier >= 1066 && identifier <= 1098 ? identifier + 3137 : 4202;
        target = panner_.get();
        return true;
    }
    if (identifier == fourCharacters('E', 'Q', 'E', '0')) {
        tag = 4099;
        target = equaliser_.get();
        return true;
    }
    for (const CodeRule& code : kEqualiserCodes)
        if (const int32_t n = stepOf(identifier, code.code, kEqualiserBands); n >= 0) {
            tag = code.tag + n;
            target = equaliser_.get();
            return true;
        }
    if (sends_->countSlots() > 0) {
        if (identifier == 1058) {
            tag = kKnownUnmapped;
            return false;
        }
        for (const CodeRule& code : kSendCodes)
            if (const int32_t n = stepOf(identifier, code.code, kSendCount); n >= 0 && n < sends_->countSlots()) {
                tag = code.tag;
                target = sends_->getSlot(n);
                return true;
            }
    }
    if (mapInsertParameter(identifier, tag, target))
        return true;
    tag = stepOf(identifier, fourCharacters('M', 'V', 'L', '0'), 128) >= 0 ? kKnownUnmapped : kNotMapped;
    return false;
}

bool VSTChannel::mapInsertParameter(int32_t identifier, int32_t& tag, CmObject*& target) const
{
    int32_t slot = -1;
    int32_t parameter = 0;
    const uint32_t bits = uint32_t(identifier);
    const uint32_t kind = (bits >> 16) & 0x3F;
    // Numbered ranges: 256 parameters per slot, the first one the slot's 4100.
    auto numbered = [&slot, &parameter](int32_t k) {
        slot = k / 256;
        parameter = k % 256 == 0 ? 4100 : 4200 + k % 256;
    };
    if (identifier >= 1098 && identifier <= 5193) {
        numbered(identifier - 1098);
    } else if (identifier >= 6000 && identifier <= 10096) {
        numbered(identifier - 6000);
    } else if (kind == 20 || kind == 21) {
        slot = static_cast<int32_t>(bits >> 22);
        parameter = kind == 20 ? 4201 + static_cast<int32_t>(bits & 0xFFFF) : 4100;
    } else {
        return false;
    }
    ASlot* found = slot < inserts_->countSlots() ? inserts_->getSlot(slot) : nullptr;
    VstOperator* plugin =
        found && found->isTypeOf("APluginSlot") ? static_cast<APluginSlot*>(found)->getPluginOperator() : nullptr;
    if (!plugin)
        return false;
    tag = parameter;
    target = plugin;
    return true;
}

bool VSTChannel::mapAutomationId(int32_t identifier, int32_t& tag, CmObject*& target)
{
    target = nullptr;
    if (panner_->resolveAutomationTarget(identifier, tag)) {
        target = panner_.get();
        return true;
    }
    if (identifier != kVolumeTag && identifier != kMuteTag)
        return false;
    tag = identifier;
    target = this;
    return true;
}

void VSTChannel::processAutomation(double from, double to)
{
    VstProcessChannel* unit = getProcessUnit();
    if (!automation_ || !unit)
        return;
    IAutomationParameter* parameters[kPlayedParameters];
    const int32_t count = automation_->collectParameters(from, to, parameters, kPlayedParameters);
    for (int32_t i = 0; i < count; ++i) {
        IAutomationParameter* parameter = parameters[i];
        const int32_t tag = parameter->getTag();
        int32_t mode = IAutomationParameter::kReadNormal;
        if (tag == kMuteTag) {
            // Another channel's solo mutes this one: its own mute automation waits.
            if (PSoloManager::instance().isSoloActive() && !isSoloed()) {
                muteAutomationHeld_ = true;
                continue;
            }
            if (muteAutomationHeld_) {
                muteAutomationHeld_ = false;
                mode = IAutomationParameter::kReadAfterSoloHold;
            }
        }
        float value = 0.0f;
        if (!parameter->readValue(to, mode, value))
            continue;
        if (tag == kVolumeTag)
            unit->setVolume(volume_->getGainAt(value));
        else if (tag == kMuteTag)
            unit->getPreSplitter()->muteRamp = value > 0.0f;
    }
}

} // namespace vorn
