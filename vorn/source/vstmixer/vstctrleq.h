// VstCtrlEQ, the device "EQ" under a mixer channel: the four-band equaliser's values, their
// descriptors, the hand-off of every change to the channel's engine operator, the reset, the
// automation playback, the stored form and presets; VSTEqPreset, the presets of older versions.
#pragma once

#include "automation/idevicenodeautomation.h"
#include "devices/pdevice.h"
#include "gui/values/fcontroller.h"
#include "gui/values/upresetlistvalue.h"
#include "vstmixer/vstcontrollerface.h"
#include "vstprocessor/vstopeq.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;
class String;
class UValue;
class VSTFreqValue;
class VSTGainValue;
class VSTQValue;
class VstEqTypeValue;

// GUI thread, except applyAutomation. The device makes its engine operator and holds one
// reference to it; a copy shares it.
class VstCtrlEQ : public PDevice, public IAutomationProcessor, public IPresetStorage
{
public:
    VORN_DECLARE_CMCLASS(VstCtrlEQ, PDevice)

    static constexpr int32_t kBandCount = VstOpEQ::kBandCount;
    // The bypass and band tags are the operator's own: the device hands its edits on by tag.
    enum Tag : int32_t
    {
        kTagWriteEnable = 4013,
        kTagReadEnable = 4014,
        kTagReset = 4096,
        kTagVolume = 4097,
        // In the remote-control list; the device has no value for it.
        kTagUnused = 4098,
        kTagBypass = VstOpEQ::kTagBypass,
        // Band b (0 to 3) adds b.
        kTagBandOn = VstOpEQ::kTagBandOn,
        kTagBandType = VstOpEQ::kTagBandType,
        kTagBandGain = VstOpEQ::kTagBandGain,
        kTagBandFrequency = VstOpEQ::kTagBandFrequency,
        kTagBandQ = VstOpEQ::kTagBandQ,
        kTagResetWarn = 14139,
        kTagActive = 14135,
        kTagInverse = 14136,
        kTagStorePreset = 14140,
        kTagBandInverse = 14141,
    };

    // One value's descriptor; the titles are translated at use.
    struct ValueDescriptor
    {
        int32_t tag;
        const char* identifier;
        const char16_t* title;
        const char16_t* shortTitle;
        bool automatable;
        bool marked;
    };

    // Named "EQ", every value made and bound, the bands' default gains, frequencies and
    // qualities set as defaults, and the engine operator made. Not yet reset.
    VstCtrlEQ();
    // Copies every value; shares the source's engine operator. The copy makes a preset value of
    // its own when asked: the source's would store and apply through the source.
    VstCtrlEQ(const VstCtrlEQ& other);
    CmObject* clone() const override { return new VstCtrlEQ(*this); }

    // The engine operator; never null.
    VstOpEQ* getOperator() const { return operator_; }

    // The 33 descriptors: the fixed ones, then band by band on, type, gain, frequency, quality
    // and inverse, then "active", "inverse" and "storePreset". Null past the end.
    static int32_t countValueDescriptors();
    static const ValueDescriptor* getValueDescriptor(int32_t index);
    static const ValueDescriptor* findValueDescriptor(int32_t tag);
    // The value of a descriptor's tag, bound to the device with its tag, automatable flag and
    // marker (flag 0x4000); null for tags without a value (4013, 4014 and 4098 among them). No
    // reference for the caller.
    UValue* getValueByTag(int32_t tag) const override;
    // "preset" the preset value (made on the first request), else by identifier text
    // ("band2:gain"), else by the tag a decimal text gives; null when none.
    UValue* getValueByName(const char* name);
    // The presets "VstEqPreset" of the preset pool (a list in a file of its own) as a value
    // with the device as its store and apply, and the save, remove and rename actions; made on
    // the first request and kept for the device's life. Null when there is no preset pool.
    UPresetListValue* getPresetValue();
    // The translated title and short title (the title where there is none); false for a tag
    // without descriptor.
    static bool getParameterTitle(int32_t tag, String& title);
    static bool getParameterShortTitle(int32_t tag, String& title);
    // The remote-control list: 27 tags, the fixed ones and then band by band on, type, gain,
    // frequency and quality; -1 out of range.
    static int32_t getParameterCount();
    static int32_t getParameterTag(int32_t index);
    // "eq" for every tag.
    static const char* automationCategory(int32_t tag) { return "eq"; }
    // Mode 1: every other automatable value of the remote-control list, answering whether any
    // was added; any other mode: the other four automatable values of the band whose on, type,
    // gain, frequency or quality the tag is, answering true, and false for any other tag.
    bool collectLinkedValues(int32_t mode, int32_t tag, std::vector<UValue*>& list) const;

    VstEqTypeValue* getTypeValue(int32_t band) const;
    UValue* getOnValue(int32_t band) const;
    VSTGainValue* getGainValue(int32_t band) const;
    VSTFreqValue* getFrequencyValue(int32_t band) const;
    VSTQValue* getQValue(int32_t band) const;
    UValue* getBypassValue() const { return bypass_; }
    UValue* getActiveValue() const { return active_; }
    VSTGainValue* getVolumeValue() const { return volume_; }
    // "active" is on.
    bool isActive() const;

    // Band 1 a low shelf, band 4 a high shelf, the middle bands parametric, all off at 0 dB on
    // their default frequencies and qualities, bypass off; the frequency law becomes cubic. The
    // engine operator resets its bands and takes the types.
    void resetToDefaults();
    // The user's edits of the values (message 1): the triggers, the inverse and every value the
    // engine takes; anything else is ignored.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Marks the device modified and hands the value to the engine by its tag; true.
    bool applyValue(UValue* value);
    // The value of the tag at the normalized position as an edit; "active" follows.
    void setNormalizedByTag(int32_t tag, float x);
    // The value (in the band's units) to the operator's parameter of the tag.
    void setEngineParameter(float value, int32_t tag);
    // "active": 0 while bypassed, else the first band's "on" that is not 0.
    void updateActive();
    // All of one band's values (0 to 3) to the engine at once, not yet recalculated.
    void pushBand(int32_t band);

    // "Bypass" and four "Band" entries ("Enable", "Type" (the menu index), "Gain" in dB, "Freq"
    // in Hz, "Q" in the engine form); true.
    bool store(FAttributes& attributes) const override;
    // The binary form of older projects: version (at most 1000), block size, band count, then
    // per band (at most four read) the "on", an old type code, gain, frequency and quality
    // records, then the volume and bypass records; the reader goes on behind the block. False,
    // nothing changed, for a later version or a block that is negative or runs past the
    // stream; else true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    // Writes nothing: the stored form is the attribute form.
    bool writeBinary(CmStreamContext& archive) const override;

    // What store wrote ("Bypass" 0 when absent, a band's missing key leaves its value), band by
    // band to the engine, then all bands recalculated; a "Type" passes the type constraint;
    // bands past the fourth are skipped. True. The channel's isRestorable refuses damaged
    // entries before.
    bool restore(const FAttributes& attributes) override;
    // Whether restore can take the set as it stands: "Bypass" 0 or 1 and each "Band" with an
    // "Enable" of 0 or 1, a "Type" among the eight of a band's table and a finite "Gain",
    // "Freq" and "Q" (any of them may be absent), and a "Band" key holding at least one entry.
    static bool isRestorable(const FAttributes& attributes);

    // A new attribute set (the caller's reference) holding the stored form, detached from
    // live objects.
    CmObject* createPresetObject(CmObject* context) override;
    // Restores an attribute set of the stored form, or an old VSTEqPreset through its stored
    // form, and keeps the preset value's selection; false for null, an object of any other
    // class or a set that isRestorable refuses (a damaged preset file), nothing changed then
    // but the preset value's selection, which a refused set leaves at none.
    bool applyPresetObject(CmObject* context, CmObject* object) override;

    // The automation the device plays (not counted; null: none).
    void setAutomation(IDeviceNodeAutomation* automation) override { automation_ = automation; }
    IAutomationProcessor* getAutomationProcessor() override { return this; }
    // Every changed lane of the interval (project seconds) straight to the engine, then all
    // bands recalculated when any lane was applied; the values stay. When an edit is at work on
    // the engine operator, the edit applies them before it finishes. The transport's clock
    // thread; allocates nothing, waits for no lock.
    void applyAutomation(double from, double to);
    void processAutomation(double from, double to) override { applyAutomation(from, to); }

    // IController answers the controller face: the values by name, and "hasEQ" with a band
    // number below 5 (or none) true. IVSTEQGraphic answers a new response curve bound to the
    // device, its one reference the caller's.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    IController* getController() { return &controllerPart_; }
    bool testCondition(const char* name) const;

protected:
    ~VstCtrlEQ() override;

private:
    // Every value, in one list for the loops over them.
    std::vector<UValue*> allValues() const;
    UValue* valueOfTag(int32_t tag) const;
    // The "inverse" triggers: mirrors the gains of the bands given (with their gestures left
    // open), or closes the open gestures on the release.
    void invertGains(int32_t firstBand, int32_t lastBand, bool skipPassTypes, bool pressed);
    void bindValues();
    // The preset value's selection as an assignment that loads nothing; nothing without it.
    void selectPresetQuietly(int32_t index);

    UValue* storePreset_;
    UValue* reset_;
    UValue* resetWarn_;
    VSTGainValue* volume_;
    std::array<VstEqTypeValue*, kBandCount> type_;
    std::array<UValue*, kBandCount> on_;
    std::array<VSTGainValue*, kBandCount> gain_;
    std::array<VSTFreqValue*, kBandCount> frequency_;
    std::array<VSTQValue*, kBandCount> q_;
    std::array<UValue*, kBandCount> bandInverse_;
    UValue* bypass_;
    UValue* active_;
    UValue* inverse_;
    VstOpEQ* operator_;
    UPresetListValue* preset_ = nullptr;
    IDeviceNodeAutomation* automation_ = nullptr;

    VstControllerFace<VstCtrlEQ, &VstCtrlEQ::getValueByName, &VstCtrlEQ::testCondition> controllerPart_{*this};
};

// An equaliser preset of older versions, kept in the in-memory list "VSTEqPreset" until the
// start-up conversion turns each into a preset of "VstEqPreset". Band 1 first in each array.
class VSTEqPreset : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VSTEqPreset, CmObject)

    VSTEqPreset() = default;
    VSTEqPreset(const VSTEqPreset& other) = default;
    CmObject* clone() const override { return new VSTEqPreset(*this); }

    // Four "Band" entries of the equaliser's stored form (no "Bypass"); true.
    bool store(FAttributes& attributes) const override;
    // Up to four "Band" entries of the old integer form: "Enable", "Type" (an old type code: 1
    // the first menu index, 2 and 3 the second, others the third), "Gain" and "Q" as 0 to 32767,
    // "Freq" in Hz; true.
    bool restore(const FAttributes& attributes) override;

    // The menu index of an old type code.
    static int32_t typeIndexOfCode(int64_t code);
    // Every preset of "VSTEqPreset" into "VstEqPreset" under its name, through a reset
    // equaliser, then the old list emptied; true (start-up goes on). Nothing without a preset
    // pool.
    static bool convertLegacyPresets();

    int32_t type[VstCtrlEQ::kBandCount] = {};
    int32_t enable[VstCtrlEQ::kBandCount] = {};
    float gain[VstCtrlEQ::kBandCount] = {};
    float frequency[VstCtrlEQ::kBandCount] = {};
    float quality[VstCtrlEQ::kBandCount] = {};

protected:
    ~VSTEqPreset() override = default;
};

} // namespace vorn
