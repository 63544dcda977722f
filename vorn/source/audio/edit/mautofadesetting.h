// MAutoFadeSetting, the automatic fades of a project or a track: which fades are made, their
// length and their four curves; with the application's default setting in the user defaults.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class MInterpolator;

class MAutoFadeSetting : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MAutoFadeSetting, CmObject)

    enum Flags : uint16_t
    {
        kAutoFadeIn = 0x1,
        kAutoFadeOut = 0x2,
        kAutoCrossfade = 0x4,
    };
    enum Curve : int32_t
    {
        kFadeIn = 0,
        kFadeOut,
        kCrossfadeIn,
        kCrossfadeOut,
        kCurveCount,
    };

    // Flags 0, fade length 0.01 seconds, no curves.
    MAutoFadeSetting() = default;
    // Clones the four curves.
    MAutoFadeSetting(const MAutoFadeSetting& other);
    MAutoFadeSetting& operator=(const MAutoFadeSetting&) = delete;

    CmObject* clone() const override { return new MAutoFadeSetting(*this); }
    // Another setting with the same flags and length whose curves are, one by one, both missing
    // or equal by the curves' own equality.
    bool isEqual(const CmObject* other) const override;

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    // Seconds.
    double getFadeLength() const { return fadeLength_; }
    void setFadeLength(double length) { fadeLength_ = length; }
    // The setting owns its curves; null when none. Setting a curve takes over the caller's
    // reference and releases the one it replaces (setting the same curve again keeps it held
    // once: the caller's reference is released).
    MInterpolator* getCurve(Curve which) const;
    void setCurve(Curve which, MInterpolator* curve);

    // Int16 flags, double length, then the four curves as object records of "MInterpolator"
    // (null records for missing ones). Reading replaces the curves; true while the archive
    // reports no error.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "Flags", "Fade Length", "FadeIn Curve", "FadeOut Curve", "Crossfade In Curve" and
    // "Crossfade Out Curve" (missing curves left out). Restoring keeps a field whose key is
    // missing and drops a curve that is not stored. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // A new setting with the built-in linear fade-in (0 to 1) and fade-out (1 to 0) curves of
    // length 1 and clones of them as the crossfade curves (caller's reference).
    static MAutoFadeSetting* createDefault();
    // The application's setting, "Set" in the user-default section "Auto Fade Settings";
    // null when none is stored. No reference added. GUI thread.
    static MAutoFadeSetting* getApplicationDefault();
    // A copy of the application's setting for a new project, or a new default one when none
    // is stored (caller's reference). GUI thread.
    static MAutoFadeSetting* createProjectCopy();
    // Stores a copy as the application's setting; refused (false) unless all four curves are
    // there. GUI thread.
    static bool storeAsApplicationDefault(const MAutoFadeSetting& setting);
    // The start-up procedure: stores createDefault as the application's setting when the
    // section holds nothing. Always true.
    static bool initApplicationDefault();

protected:
    ~MAutoFadeSetting() override;

private:
    uint16_t flags_ = 0;
    double fadeLength_ = 0.01;
    MInterpolator* curves_[kCurveCount] = {};
};

} // namespace vorn
