// PAudioClip, an audio clip of the pool: its file, sample rate, tempo and signature, its waveform
// image, and the warp settings the stretch subsystem keeps in its attributes ("Warpscale",
// "BypassWarping", "StretchPreset", "Quantization Grid", "Quantization Swing").
#pragma once

#include "media/pmediadescriptor.h"
#include "storage/fnpath.h"

#include <cstdint>

namespace vorn {

class AudioAlgorithmPreset;
class AudioFile;
class PAudioImage;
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
    // A clip of the audio file at the path; its sample rate is the file's. A path that holds no
    // audio file this program reads gives a clip without file.
    explicit PAudioClip(const FNPath& path);
    // The copy gets a copy of the warp scale of its own and shares the file and the image,
    // with references of its own.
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

    // The path the clip was made from; empty for a clip made without one.
    const FNPath& getPath() const { return path; }
    // The clip's audio file, not retained; null without one.
    AudioFile* getAudioFile() const { return audioFile; }
    // The file's frames; 0 without a file.
    int64_t getFrameCount() const;
    // The clip's time signature; false, the arguments unchanged, when it has none.
    bool getSignature(int32_t& numerator, int32_t& denominator) const;
    // Both parts above 0, else the signature is removed. Announces the change.
    void setSignature(int32_t numerator, int32_t denominator);
    // Quarter notes per minute; 0 when the clip has no tempo.
    double getTempo() const { return tempo; }
    // A tempo not above 0 (or not finite) removes it. Announces the change.
    void setTempo(double quarterNotesPerMinute);
    // The waveform image, made on the first request and kept by the clip (no reference added);
    // its peaks are computed in the background. Null when it cannot be made (no file, or a file
    // that cannot be read).
    PAudioImage* getImage();

    // Sets the change flags and announces the change to the clip's dependents.
    void announceChange(uint32_t flags);

protected:
    ~PAudioClip() override;

private:
    double sampleRate = 0.0;
    FNPath path;
    AudioFile* audioFile = nullptr;
    PAudioImage* image = nullptr;
    double tempo = 0.0;
    int32_t numerator = 0;
    int32_t denominator = 0;
};

} // namespace vorn
