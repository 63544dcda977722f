// IVSTEQGraphic, the summed response curve of a channel equaliser and its parameter ranges for
// components outside the mixer, and VstEqGraphic, its implementation bound to one device.
#pragma once

#include "audio/eq/meqbandfilter.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FMessage;
class UValue;
class VstCtrlEQ;

// {569E89F9-BB98-4BFF-B410-9E38EF8A50EC}. Results are 0 for success. GUI thread.
class IVSTEQGraphic : public FUnknown
{
public:
    static const FUID& iid();

    // The point count of the last curve request.
    virtual tresult getCurvePointCount(int32_t* count) = 0;
    // -24 to 24 dB, 20 to 20000 Hz, 0.33 to 36.
    virtual tresult getGainRange(float* minimum, float* maximum) = 0;
    virtual tresult getFrequencyRange(float* minimum, float* maximum) = 0;
    virtual tresult getQRange(float* minimum, float* maximum) = 0;
    // The summed gain of the bands that are on at count points spaced logarithmically from 20
    // to 20000 Hz, in units of 24 dB (not clamped); 1 for no values, no device or a count below 1.
    virtual tresult getCurve(int32_t count, float* values) = 0;
};

// Depends on its device and on the device's band and bypass values; their changes collect until
// the next idle pass, which announces one change (message 1) to the graphic's own dependents.
// It outlives its device safely: the device's end detaches it. GUI thread.
class VstEqGraphic : public CmObject, public IVSTEQGraphic
{
public:
    VORN_DECLARE_TYPE(VstEqGraphic, CmObject)

    // Unbound without a device: every curve request fails.
    explicit VstEqGraphic(VstCtrlEQ* device = nullptr);
    VstEqGraphic(const VstEqGraphic&) = delete;
    VstEqGraphic& operator=(const VstEqGraphic&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult getCurvePointCount(int32_t* count) override;
    tresult getGainRange(float* minimum, float* maximum) override;
    tresult getFrequencyRange(float* minimum, float* maximum) override;
    tresult getQRange(float* minimum, float* maximum) override;
    tresult getCurve(int32_t count, float* values) override;

    // A value's change marks the curve changed; the device's end detaches the graphic.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Idle": announces a collected change; 1. Other messages 0.
    int64_t notify(FMessage* message) override;

    VstCtrlEQ* getDevice() const { return device_; }

protected:
    ~VstEqGraphic() override;

private:
    // The values the graphic depends on: each band's on, gain, frequency, quality and type, and
    // the bypass.
    std::vector<UValue*> watchedValues() const;
    void detach();

    VstCtrlEQ* device_;
    int32_t count_ = 0;
    std::vector<MEqComplex> response_;
    bool dirty_ = false;
    bool idleClient_ = false;
};

} // namespace vorn
