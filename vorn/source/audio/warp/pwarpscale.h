// The warp scales of a warp context: PWarpScale, their base; PWarpFactor, a constant stretch;
// PFlexornScale, the tabs of a clip's free warp (PWarpTab), linear between tabs.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

#include <cstdint>
#include <vector>

namespace vorn {

class PAudioClip;
class PWarpContext;

// One tab of a clip's warp: an audio position (samples of the clip's audio file) pinned to a
// warped position (in the clip's own time domain, from the clip's start).
class PWarpTab : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PWarpTab, CmObject)

    explicit PWarpTab(double audioPosition = 0.0, double warpedPosition = 0.0)
        : audio(audioPosition), warped(warpedPosition)
    {
    }
    PWarpTab(const PWarpTab& other) : CmObject(other), audio(other.audio), warped(other.warped) {}
    CmObject* clone() const override { return new PWarpTab(*this); }
    bool isEqual(const CmObject* other) const override;

    // Both positions finite: the only tabs a scale takes, so that its order stays defined.
    bool isFinite() const;
    double getAudioPosition() const { return audio; }
    double getWarpedPosition() const { return warped; }
    // Changing a tab held by a scale leaves the scale's order to the caller (PFlexornScale::sortTabs).
    void setAudioPosition(double position) { audio = position; }
    void setWarpedPosition(double position) { warped = position; }

    // "AudioPosition" and "WarpedPosition".
    bool store(FAttributes& attributes) const override;
    // False, the tab unchanged, when either value is missing.
    bool restore(const FAttributes& attributes) override;
    // Two doubles: audio, then warped.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~PWarpTab() override = default;

private:
    double audio;
    double warped;
};

// Abstract: maps positions given in a context's domain, relative to its anchor. A scale may sit
// in several contexts at once, so it reads the domain and the anchor from the context it is
// given rather than keeping them. GUI thread, like its contexts.
class PWarpScale : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PWarpScale, CmObject)

    // Called when the scale enters a context and when the context's domain or anchor changes.
    virtual void attach(PWarpContext& context) {}
    // Source (unwarped) position to warped position.
    virtual double warpForward(double x, const PWarpContext& context) const = 0;
    // The inverse of warpForward.
    virtual double warpBackward(double x, const PWarpContext& context) const = 0;

protected:
    PWarpScale() = default;
    PWarpScale(const PWarpScale& other) : CmObject(other) {}
    ~PWarpScale() override = default;
};

// Stretches time by a constant factor (an audio event's "StrF"); factor 0 maps nothing.
class PWarpFactor : public PWarpScale
{
public:
    VORN_DECLARE_TYPE(PWarpFactor, PWarpScale)

    explicit PWarpFactor(double factor = 1.0) : factor(factor) {}
    PWarpFactor(const PWarpFactor& other) : PWarpScale(other), factor(other.factor) {}
    CmObject* clone() const override { return new PWarpFactor(*this); }

    double getFactor() const { return factor; }
    // Seconds times the factor, converted through the context's domain around its anchor.
    double warpForward(double x, const PWarpContext& context) const override;
    double warpBackward(double x, const PWarpContext& context) const override;

protected:
    ~PWarpFactor() override = default;

private:
    double factor;
};

// The free warp of a clip: tabs ordered by audio position, linear between neighbouring tabs and
// continued beyond the ends with the slope of the end segments. Fewer than two tabs map nothing.
// Source domain: samples at the clip's rate (44100 without a clip); warped domain: the clip's own
// time domain (samples at 44100 without a clip). Holds its tabs with one reference each; the clip
// is not owned: it holds the scale, and a scale leaving its clip (or the clip going) forgets it.
class PFlexornScale : public PWarpScale
{
public:
    VORN_DECLARE_CMCLASS(PFlexornScale, PWarpScale)

    static constexpr int16_t kVersion = 1;

    explicit PFlexornScale(PAudioClip* clip = nullptr) : clip(clip) {}
    // Copies of the tabs and no clip: a scale knows only the clip that holds it.
    PFlexornScale(const PFlexornScale& other);
    CmObject* clone() const override { return new PFlexornScale(*this); }
    // Same tab positions.
    bool isEqual(const CmObject* other) const override;

    PAudioClip* getClip() const { return clip; }
    void setClip(PAudioClip* newClip) { clip = newClip; }
    TTimeDomain getSourceDomain() const;
    TTimeDomain getWarpedDomain() const;
    // The domains of a scale without a clip: samples at 44100, made on first use.
    static const TTimeDomain& defaultSourceDomain();
    static const TTimeDomain& defaultWarpedDomain();

    int32_t countTabs() const { return int32_t(tabs.size()); }
    // No reference added; null outside.
    PWarpTab* getTab(int32_t index) const;
    // -1 when the tab is not in the scale.
    int32_t getTabIndex(const PWarpTab* tab) const;
    // The tab nearest to the audio position, the lower one on a tie; -1 without tabs.
    int32_t findNearestTab(double audioPosition) const;
    // Inserts the tab (one reference of its own) after the tabs of equal or smaller audio
    // position; answers its index, -1 for null, a tab already in the scale or a position that is
    // not finite.
    int32_t insertTab(PWarpTab* tab);
    // Releases the scale's reference; false when the tab is not in the scale.
    bool removeTab(PWarpTab* tab);
    void removeAllTabs();
    // Restores the order after a tab's audio position changed.
    void sortTabs();
    // Whether the scale maps at all: two tabs or more.
    bool isWarping() const { return tabs.size() >= 2; }

    // Audio position (samples) to warped position (warped domain) and back, over the tabs.
    double audioToWarped(double audio) const;
    double warpedToAudio(double warped) const;
    // x in the context's domain relative to its anchor: to the source domain, over the tabs, and
    // from the warped domain back into the context's domain, each around the anchor.
    double warpForward(double x, const PWarpContext& context) const override;
    double warpBackward(double x, const PWarpContext& context) const override;

    // int32 count, then audio and warped position (doubles) per tab.
    bool writeBinary(CmStreamContext& archive) const override;
    // Versions 0 and 1; false, the scale unchanged, on a short stream, a count the stream cannot
    // hold or a position that is not finite.
    bool readBinary(CmStreamContext& archive) override;
    // One sub-set "WarpTab" per tab, in order.
    bool store(FAttributes& attributes) const override;
    // Replaces the tabs; false, the scale unchanged, when a tab is incomplete or not finite.
    bool restore(const FAttributes& attributes) override;

protected:
    ~PFlexornScale() override;

private:
    // Replaces the tabs with these (taking over their references), sorted.
    void adoptTabs(std::vector<PWarpTab*>& replacement);

    PAudioClip* clip;
    std::vector<PWarpTab*> tabs;
};

} // namespace vorn
