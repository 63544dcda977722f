// The description and preset interfaces of the audio-algorithm framework, and
// AudioAlgorithmPreset, the base of the presets with their archived attribute form.
#pragma once

#include "audio/algorithms/iaudioalgorithm.h"

namespace vorn {

// The framework's algorithm abilities; 1 and 2 carry the stretch and pitch factor ranges.
enum Capability : int32_t
{
    kCapabilityTimeStretch = 1,
    kCapabilityPitchShift = 2,
};

class IAudioAlgorithmDescription : public FUnknown
{
public:
    static const FUID& iid();

    // Texts of the process-wide string table; not owned by the caller.
    virtual const char16_t* getName() = 0;
    virtual const char16_t* getVendor() = 0;
    virtual const char16_t* getVersion() = 0;
    virtual bool hasCapability(int32_t capability) = 0;
    // False, leaving min and max, for a capability without a range.
    virtual bool getRange(int32_t capability, double* min, double* max) = 0;
    // A new algorithm owned by the caller, made from the preset or the defaults; null for a
    // preset of another kind.
    virtual IAudioAlgorithm* createAlgorithm(FUnknown* preset) = 0;
    virtual tresult reserved() = 0;
    virtual bool isSameKind(FUnknown* other) = 0;
};

class IAudioAlgorithmPreset : public FUnknown
{
public:
    static const FUID& iid();

    // No reference added.
    virtual IAudioAlgorithmDescription* getDescription() = 0;
    virtual bool hasCapability(int32_t capability) = 0;
    virtual bool getRange(int32_t capability, double* min, double* max) = 0;
    // A new algorithm owned by the caller; null when it cannot be made.
    virtual IAudioAlgorithm* createAlgorithm() = 0;
    virtual bool isEqual(FUnknown* other) = 0;
};

// The base of the algorithm descriptions: the interface answered, and a kind that is the class.
// It has no class record or type name of its own: a description's record stands under CmObject.
class AudioAlgorithmDescription : public CmObject, public IAudioAlgorithmDescription
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    tresult reserved() override { return kResultOk; }
    // True for a description of this one's class or of a class derived from it.
    bool isSameKind(FUnknown* other) override;

protected:
    ~AudioAlgorithmDescription() override = default;
};

// Archives itself as the attribute tree that store fills and restore reads.
class AudioAlgorithmPreset : public CmObject, public IAudioAlgorithmPreset
{
public:
    VORN_DECLARE_CMCLASS(AudioAlgorithmPreset, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    bool hasCapability(int32_t capability) override;
    bool getRange(int32_t capability, double* min, double* max) override;

protected:
    ~AudioAlgorithmPreset() override = default;
};

// The CmObject behind an interface pointer when its class test accepts the name with bases.
CmObject* objectOfClass(FUnknown* unknown, const char* className);

} // namespace vorn
