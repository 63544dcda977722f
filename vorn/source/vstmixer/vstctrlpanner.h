// VstCtrlPanner, a mixer channel's panner as the channel uses it: the standard panner plug-in it
// hosts in the channel graph, its pan mode from the channel counts, the pan positions, bypass and
// pan law, the left and right gains of a position, its stored state, and the balance stages it
// keeps in the direct-monitoring graph so that the hardware pans a directly monitored input as
// the channel does.
#pragma once

#include "vstaudioplug/vstctrlinternaleffect.h"
#include "vstaudioplug/vstplugpanner.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class GPreferenceManager;
class UValue;
class VSTPanValue;
class VstDirectMonitoringMonoBalanceNode;
class VstDirectMonitoringRoot;
class VstOpEffect;

// GUI thread, except getPositionGains. The plug-in takes every change of position, stereo pan
// type, bypass and pan law with its next block.
class VstCtrlPanner : public VstCtrlInternalEffect
{
public:
    VORN_DECLARE_CMCLASS(VstCtrlPanner, VstCtrlInternalEffect)

    // Pan modes.
    enum PanMode : int32_t
    {
        kStereoDual = 0,
        kStereoCombined = 1,
        kStereoBalance = 2,
        kNoPanner = 3,
        kMonoToStereo = 4,
        kSurround = 5,
        kMonoToMono = 6,
        kMultiChannel = 7,
        kStereoToMono = 8,
        kMultiToMono = 9,
    };

    using Gains = VstPlugPanner::Gains;

    // The preference "Default Stereo Panner Mode": the stereo pan type of new panners, an option
    // of "Stereo Dual Panner", "Stereo Combined Panner" and "Stereo Balance Panner" (2 at first),
    // stored under "VST", "Stereo Panner Mode", on the preference page "VST". Made once: the
    // start procedure "VstStereoPanTypeValue" adds it to the global manager, where there is one;
    // false when it exists already or the manager takes none. Its release lets a later add make
    // it again (the term procedure of the same name calls it).
    static bool addStereoPanTypePreference(GPreferenceManager& manager);
    static void releaseStereoPanTypePreference();
    // The preference's stereo pan type; balance while there is none.
    static int32_t getDefaultStereoPanType();
    // Export channels pan no surround: the stereo pan type becomes balance and stays so.
    void disallowSurround();
    bool isSurroundAllowed() const { return surroundAllowed_; }

    // The panner plug-in classes a stored panner names: the second-generation surround panner
    // (the default surround panner), the first-generation one and the mix converter (the default
    // downmix panner). Only the standard panner is hosted here.
    static const FUID& surroundPannerId();
    static const FUID& firstSurroundPannerId();
    static const FUID& mixConverterId();

    // The stereo pan type starts as the "Default Stereo Panner Mode" preference.
    VstCtrlPanner();
    // Copies the positions, modes and pan law; the copy has no stages and no operator of its own
    // yet.
    VstCtrlPanner(const VstCtrlPanner& other);
    CmObject* clone() const override { return new VstCtrlPanner(*this); }

    // The pan position as a value ("panX", tag 4201; its side levels under the pan law), owned
    // by the panner, which is its controller: an edit pans at once, and setPanX shows in it.
    static constexpr int32_t kPanXTag = 4201;
    // Told to the dependents at once after an edit of the pan position.
    static constexpr int32_t kMsgPositionEdited = 100002;
    VSTPanValue* getPanXValue() const { return panXValue_; }
    // "panX"; null for any other name. No reference for the caller.
    UValue* getValueByName(const char* name) const;
    // An edit of "panX" pans to it and announces kMsgPositionEdited.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The panner's automation targets: the channel's pan (1026) is its 4201; 4202 and 4203 are
    // its own. False for any other tag.
    static bool resolveAutomationTarget(int32_t tag, int32_t& own);

    // The panner's effect operator for the channel graph: a new standard panner plug-in, enabled,
    // carrying the current positions, stereo pan type, bypass and pan law; the caller gets its
    // one reference (the operator holds one to this controller). The controller drives the
    // latest one made; null when the plug-in could not be instantiated.
    VstOpEffect* createEffectOperator();

    // The stored panner: "Default SurroundPan UID" (and "Default SurroundPan UID V2" when the
    // default is the first-generation class), "PannerType" (the pan mode as a value 0 to 11),
    // "Default DownmixPan UID", then the plug-in (its class, name and the state of its positions,
    // stereo pan type, pan law and bypass). True.
    bool store(FAttributes& attributes) const override;
    // Takes the default classes, the plug-in's state (which reaches the plug-in with its next
    // block) and, from a "PannerType" of 0 to 2 whose range reaches past 1, the pending stereo
    // pan type that the next stereo configuration applies. Check with isRestorable first. True.
    bool restore(const FAttributes& attributes) override;
    // A stored panner this one can take: class ids of 32 hexadecimal digits, a pan mode value
    // within its range 0 to 11, a text name, and a state of the standard panner that it can
    // take as it is (isUsableState).
    static bool isRestorable(const FAttributes& attributes);
    const FUID& getDefaultSurroundPanner() const { return defaultSurround_; }
    const FUID& getDefaultDownmixPanner() const { return defaultDownmix_; }
    // -1 when none.
    int32_t getPendingStereoPanType() const { return pendingStereoPanType_; }

    // The pan mode of input and output channel counts; -1 for stereo to stereo, where the
    // stereo pan type decides.
    static int32_t panModeFor(int32_t inputChannels, int32_t outputChannels);
    // The left and right gains of a normalized position (0 hard left, 0.5 centre, 1 hard right)
    // under a routing (a pan mode) and a pan law (0 "-6dB", 1 "-3dB", 2 "0dB", 3 "-4.5dB",
    // 4 equal power; balance and unknown laws use the 0 dB balance law).
    static Gains getPositionGains(int32_t routing, int32_t panLaw, float position);

    // The pan mode follows the channel counts; stereo to stereo takes the pending stereo pan type
    // once, else the stereo pan type. A panner without a pan mode (no panner) that becomes dual or
    // combined puts its left side hard left and its right side hard right.
    void setArrangements(int32_t inputChannels, int32_t outputChannels);
    int32_t getPanMode() const { return panMode_; }
    // 0 dual, 1 combined, 2 balance (only balance without surround); a stereo pan mode becomes
    // it: into balance panX centres, from balance into dual or combined panX goes hard left and
    // panX2 hard right.
    // A change is announced to the dependents (message 1): the direct-monitoring stages of the
    // new mode are set up at the mixer's next routing update.
    void setStereoPanType(int32_t type);
    int32_t getStereoPanType() const { return stereoPanType_; }

    // Each sends the gains it changes to the stages; the pan law also reaches the "panX" value.
    void setPanX(float position);
    void setPanX2(float position);
    void setBypass(bool on);
    void setPanLaw(int32_t panLaw);
    float getPanX() const { return panX_; }
    float getPanX2() const { return panX2_; }
    bool isBypassed() const { return bypass_; }
    int32_t getPanLaw() const { return panLaw_; }

    // The stages of the current pan mode join the root at gain 0 (two mono balance stages for
    // dual and combined, one stereo balance stage for balance, one mono balance stage for mono
    // to stereo, none otherwise); nothing without a root or while the stages exist. Removing
    // takes them out of the root and releases them. GUI thread.
    void createDirectMonitoringNodes(VstDirectMonitoringRoot* root);
    void removeDirectMonitoringNodes(VstDirectMonitoringRoot* root);
    VstDirectMonitoringMonoBalanceNode* getFirstNode() const { return first_; }
    VstDirectMonitoringMonoBalanceNode* getSecondNode() const { return second_; }
    // The stages take the gains of the positions, or of the bypass positions while bypassed:
    // left hard left and right hard right (dual, combined), else the centre.
    void refreshDirectMonitoring();

protected:
    ~VstCtrlPanner() override;

    // The panner's own positions, stereo pan type, law and bypass lead the plug-in's (which takes
    // them with its next block): they are what is stored, and a stored state goes to them.
    bool writeComponentState(FMemoryStream& stream) const override;
    bool readComponentState(FMemoryStream& stream) override;

private:
    // The standard panner's class and name, as its operator will have them.
    void hostStandardPanner();
    Gains gainsOf(float position) const { return getPositionGains(panMode_, panLaw_, position); }
    // The plug-in's parameter of the stereo pan type, positions, bypass and pan law.
    void sendStereoPanType();
    void sendPositions();
    void sendBypass();
    void sendPanLaw();

    FUID defaultSurround_;
    FUID defaultDownmix_;
    int32_t panMode_ = kNoPanner;
    int32_t pendingStereoPanType_ = -1;
    int32_t stereoPanType_ = kStereoBalance;
    int32_t panLaw_ = 1;
    float panX_ = 0.5f;
    float panX2_ = 0.5f;
    bool bypass_ = false;
    bool surroundAllowed_ = true;
    VstDirectMonitoringMonoBalanceNode* first_ = nullptr;
    VstDirectMonitoringMonoBalanceNode* second_ = nullptr;
    VSTPanValue* panXValue_;
};

} // namespace vorn
