// ACrossfadeStream, the crossfade between the end of one stream and the start of another along
// two gain curves, summed into one stream of float frames.
#pragma once

#include "audio/buffers/audiobufferpool.h"
#include "audio/streams/audioprocessingstream.h"

#include <cstdint>

namespace vorn {

// Crossfade frame P reads the first stream at firstOffset - s1 + P (index P - s1 of its fade)
// and the second at secondOffset - s2 + P (index P - s2), with s1 = max(0, -shift) and
// s2 = max(0, shift). The first plays at full level before its fade and is silent after it; the
// second is silent before its fade and at secondGain after it. One reader at a time.
class ACrossfadeStream : public AudioProcessingStreamBase
{
public:
    VORN_DECLARE_TYPE(ACrossfadeStream, AudioProcessingStreamBase)

    static constexpr int32_t kKnotSpacing = 100;

    // Holds references to both streams and owns copies of the curves (none: full gain).
    ACrossfadeStream(AudioStream* first, int64_t firstOffset, const MInterpolator* fadeOut, int32_t fadeOutLength,
                     AudioStream* second, int64_t secondOffset, const MInterpolator* fadeIn, int32_t fadeInLength,
                     int32_t shift, float secondGain);

    CmObject* clone() const override;

    int32_t getChannelCount() override;
    float getSampleRate() override;
    int64_t getFrameCount() override;
    AudioStream* getSource() const override { return first_; }
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;

    // With it set before opening, opening rescales only the curves' time axis.
    void setKeepCurveValues(bool keep) { keepCurveValues_ = keep; }
    int64_t getFirstStreamStart() const { return firstOffset_ + (shift_ < 0 ? shift_ : 0); }
    int64_t getSecondStreamEnd() const;

    // Null for a write mode or when either stream cannot be opened.
    AudioAccessStream* openAccess(int32_t mode) override;

    // n frames, or -1 while closed, or the failure of a seek or short read (the position stays).
    int32_t read(int32_t frames, void* buffer) override;
    // -1 while closed.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return position_; }
    // False when nothing was open.
    bool close() override;

protected:
    ~ACrossfadeStream() override;

private:
    float fadeOutGain(int64_t i);
    float fadeInGain(int64_t k);
    void releaseAccessors();
    // How far each stream's fade starts after the crossfade's first frame (s1, s2), in 64 bits:
    // the most negative shift has no 32-bit negation.
    int64_t firstLead() const { return shift_ < 0 ? -int64_t(shift_) : 0; }
    int64_t secondLead() const { return shift_ > 0 ? int64_t(shift_) : 0; }

    AudioStream* first_;
    int64_t firstOffset_;
    MInterpolator* fadeOut_ = nullptr;
    int32_t fadeOutLength_;
    AudioAccessor* firstAccessor_ = nullptr;
    AudioStream* second_;
    int64_t secondOffset_;
    MInterpolator* fadeIn_ = nullptr;
    int32_t fadeInLength_;
    AudioAccessor* secondAccessor_ = nullptr;
    int32_t shift_;
    float secondGain_;
    bool keepCurveValues_ = false;
    int64_t position_ = 0;
    int32_t opens_ = 0;
    AudioBuffer scratch_;
};

} // namespace vorn
