// Values that choose a time unit: TTimeDomainValue (one of the time domains, as a list of
// names) and TTimeFormatValue (a display format whose timecode entry follows the project's frame
// rate), with ITimeFormat, through which components read the chosen unit.
#pragma once

#include "gui/values/uvalue.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

class ISignatureTrack;
class ITempoTrack;

struct FrameRateInfo
{
    static constexpr int32_t kPulldown = 1;  // a whole rate times 1000/1001
    static constexpr int32_t kDropFrame = 2;

    int64_t roundedFramesPerSecond = 0;
    double framesPerSecond = 0.0;
    int32_t flags = 0;
};

class ITimeFormat : public FUnknown
{
public:
    static const FUID& iid();

    enum Category : int32_t
    {
        kMusical = 0,
        kSeconds = 1,
        kTimecode = 2,
        kFilm = 3,
        kSamples = 4
    };

    virtual int32_t getCategory() = 0;
    // The domain's tracks for the musical kind, else null; no reference added.
    virtual ITempoTrack* getTempoTrack() = 0;
    virtual ISignatureTrack* getSignatureTrack() = 0;
    // 0 with the info filled for a timecode kind, else 1.
    virtual int32_t getFrameRate(FrameRateInfo& info) = 0;
    // 0 with 0 (16 mm) or 1 (35 mm) for the film kinds, else 1.
    virtual int32_t getFilmFormat(int32_t& format) = 0;
};

// GUI thread only. The list offers the musical kind, seconds, the timecode rates but the user
// rate, and samples; the film kinds are not offered.
class TTimeDomainValue : public UValue, public ITimeFormat
{
public:
    VORN_DECLARE_CMCLASS(TTimeDomainValue, UValue)

    TTimeDomainValue(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack);
    explicit TTimeDomainValue(const TTimeDomain& domain = TTimeDomain());
    TTimeDomainValue(int32_t kind, double rate);
    TTimeDomainValue(const TTimeDomainValue& other);
    CmObject* clone() const override { return new TTimeDomainValue(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }

    // The index, clamped to the list, selects its kind.
    void setInt(int32_t index) override;
    // The index of the domain's kind; 0 when it is not offered.
    int32_t getInt() override;
    int32_t getMin() override { return 0; }
    int32_t getMax() override;
    void setMin(int32_t) override {}
    void setMax(int32_t) override {}
    void toString(String& out) override;
    // A text naming a time format selects it and reports the edit; any other changes nothing.
    void fromString(const char16_t* text) override;

    // Kind 0 is the project's musical domain, kind 10 samples at the project's rate (both from
    // the global transport); announced unless it is the same unit.
    void selectKind(int32_t kind);
    void setDomain(const TTimeDomain& domain);
    void setDomainAndReportEdit(const TTimeDomain& domain);
    virtual const TTimeDomain& getDomain();
    // The kind at the index, clamped to the list.
    virtual int32_t kindAtIndex(int32_t index) const;

    int32_t getCategory() override;
    ITempoTrack* getTempoTrack() override;
    ISignatureTrack* getSignatureTrack() override;
    int32_t getFrameRate(FrameRateInfo& info) override;
    int32_t getFilmFormat(int32_t& format) override;
    // The parameter type of integer values.
    int32_t getKind() override { return 1; }

protected:
    ~TTimeDomainValue() override = default;

    // The position of the kind in the list, or -1.
    virtual int32_t indexOfKind(int32_t kind) const;

    TTimeDomain domain_;
};

// Bars and beats, seconds, timecode (the project's frame rate) or samples.
class TTimeFormatValue : public TTimeDomainValue
{
public:
    VORN_DECLARE_CMCLASS(TTimeFormatValue, TTimeDomainValue)

    explicit TTimeFormatValue(const TTimeDomain& domain = TTimeDomain()) : TTimeDomainValue(domain) {}
    TTimeFormatValue(const TTimeFormatValue& other) = default;
    CmObject* clone() const override { return new TTimeFormatValue(*this); }

    // 2 for a timecode kind; 1 for a kind that is not offered.
    int32_t getInt() override;
    // The timecode entry takes the project's frame-rate kind.
    void setInt(int32_t index) override;
    int32_t getMax() override { return 3; }
    void toString(String& out) override;
    void fromString(const char16_t* text) override;
    // Brought up to date with the project's frame rate, sample rate and film speed first.
    const TTimeDomain& getDomain() override;
    int32_t kindAtIndex(int32_t index) const override;

protected:
    ~TTimeFormatValue() override = default;

    int32_t indexOfKind(int32_t kind) const override;
};

} // namespace vorn
