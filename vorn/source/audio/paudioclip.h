// PAudioClip, an audio clip of the pool: its sample rate and the warp settings the
// stretch subsystem keeps in its attributes ("Warpscale", "BypassWarping", "StretchPreset",
// "Quantization Grid", "Quantization Swing").
#pragma once

#include "media/pmediadescriptor.h"

#include <cstdint>

namespace vorn {

class AudioAlgorithmPreset;
class PFlexornScale;

// The clip's own time domain (the node's domain) is the warped domain of its warp scale. GUI
// thread only, like the pool that owns the clip.
class PAudioClip : public PMediaDescriptor
{
public:
    VORN_DECLARE_TYPE(PAudioClip, PMediaDescriptor)

    static constexpr double kDefaultSampleRate = 44100.0;
    static constexpr int32_t kDefaultQuantizeGrid = 2;
    // The change flags of warp, preset and grid changes: they move the clip's audio in time.
    static constexpr uint32_t kTimingChanged = 0x240020;

    PAudioClip() = default;
    // The copy gets a copy of the warp scale of its own.
    PAudioClip(const PAudioClip& other);
    CmObject* clone() const override { return new PAudioClip(*this); }

    // 44100 when the clip has no sample rate.
    double getSampleRate() const { return sampleRate > 0.0 ? sampleRate : kDefaultSampleRate; }
    // A rate not above 0 (or not finite) means none.
    void setSampleRate(double rate);

    // The "Warpscale" attribute; null when absent or not a PFlexornScale. No reference added.
    PFlexornScale* getWarpScale() const;
    // Keeps the scale (a reference of its own) as "Warpscale" and makes the clip its clip; null
    // removes it, and a scale that leaves the clip forgets it. False, nothing changed, for a
    // scale that another clip holds. Nothing is announced: the commands announce.
    bool putWarpScale(PFlexornScale* scale);
    bool isWarpBypassed() const;
    // Sets or clears "BypassWarping" and announces the change; no undo.
    void setWarpBypassed(bool on);
    // The "StretchPreset" attribute, no reference added; null when none.
    AudioAlgorithmPreset* getStretchPreset() const;
    // Keeps the preset (a reference of its own; null removes it) and announces the change.
    void setStretchPreset(AudioAlgorithmPreset* preset);
    // 0 ... 7, 2 when absent.
    int32_t getQuantizeGrid() const;
    // 0 when absent.
    double getQuantizeSwing() const;
    // Both values in one step (the grid limited to 0 ... 7); announces the change.
    void setQuantize(int32_t grid, double swing);
    // Whether the clip holds slices ("RexAttribute").
    bool isSliced() const;

    // Sets the change flags and announces the change to the clip's dependents.
    void announceChange(uint32_t flags);

protected:
    ~PAudioClip() override;

private:
    double sampleRate = 0.0;
};

} // namespace vorn
