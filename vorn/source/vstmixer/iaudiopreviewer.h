// IAudioPreviewer and IAudioPreviewer2, the interfaces of the engine's one audio previewer, and
// IAudioPreviewerUser, which a previewer's listener may offer.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UValue;

// Positions and lengths are frames of the previewed range. GUI thread.
class IAudioPreviewer : public FUnknown
{
public:
    static const FUID& iid();

    // Play-state bits of getPlayState.
    static constexpr int32_t kStatePlaying = 1;
    static constexpr int32_t kStateLoop = 2;
    static constexpr int32_t kStatePaused = 4;

    // Plays frames [start, start + length) of the source (length 0 or less: to its end), with
    // convertRate at the engine's rate; false when the source gives nothing to play.
    virtual bool startPreview(FUnknown* source, int64_t start, int64_t length, bool convertRate) = 0;
    // Always true.
    virtual bool stopPreview() = 0;
    virtual bool setPaused(bool paused) = 0;
    virtual void setLoop(bool loop) = 0;
    virtual int32_t getPlayState() = 0;
    // -1 without a running preview.
    virtual int64_t getPosition() = 0;
    virtual void setPosition(int64_t position) = 0;
    virtual int64_t getStartOffset() = 0;
    // -1 while scrubbing; 0 without a preview.
    virtual int64_t getLength() = 0;
    // The preview channel's volume, not retained; null when the channel has none.
    virtual UValue* getVolumeValue() = 0;
    virtual void setVolume(float gain) = 0;
    virtual double getSampleRate() = 0;
};

class IAudioPreviewer2 : public IAudioPreviewer
{
public:
    static const FUID& iid();

    virtual bool startScrub(FUnknown* source, int64_t position) = 0;
    // Not retained; forgotten by stopPreview.
    virtual void setListener(FUnknown* listener) = 0;
    virtual FUnknown* getListener() = 0;
    // Cleared again by stopPreview: set it before each start. Always true.
    virtual bool setMusicalMode(bool on) = 0;
};

class IAudioPreviewerUser : public FUnknown
{
public:
    static const FUID& iid();

    // True when the preview may sound while the project plays.
    virtual bool canPlayWithProject() = 0;
};

} // namespace vorn
