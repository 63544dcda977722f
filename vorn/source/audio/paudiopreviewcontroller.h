// QvMedia::PAudioPreviewController, the media browser's previewer of audio files: its panel from
// the skin, the file's waveform on the ruler, playback through the engine's audio previewer and
// the file's own bars and beats in context mode.
#pragma once

#include "media/browser/ppreviewcontrollerbase.h"
#include "timeedit/itimescalehook.h"
#include "transport/ttime.h"
#include "vstmixer/iaudiopreviewer.h"

#include <cstdint>

namespace vorn {

class AudioFile;
class FAttributes;
class PAudioClip;
class PAudioImage;
class TLocalTempoTrack;
class TSimpleSignatureTrack;
class UHostList;

namespace QvMedia {

// Positions and lengths are frames of the file. GUI thread only; the previewer's changes from
// other threads arrive as the coalesced message "Update Play State".
class PAudioPreviewController : public PTimeScalePreviewControllerBase,
                                public ITimeScaleHook,
                                public IAudioPreviewerUser
{
public:
    VORN_DECLARE_TYPE(PAudioPreviewController, PTimeScalePreviewControllerBase)

    static constexpr const char* kTemplate = "MediaAudioPreview";
    static constexpr const char* kSmallTemplate = "MediaAudioPreviewSmall";

    // What the start procedure "PAudioPreviewController" does: registers the creation function
    // with the previewer registry. True.
    static bool registerPreviewer();
    // The registry's creation function: a new controller's interface, one reference.
    static IPreviewController* create();

    // Takes the engine's audio previewer at once (none when the registry has none).
    PAudioPreviewController();
    PAudioPreviewController(const PAudioPreviewController&) = delete;
    PAudioPreviewController& operator=(const PAudioPreviewController&) = delete;
    // A controller is made by the registry only.
    CmObject* clone() const override { return nullptr; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return PTimeScalePreviewControllerBase::addRef(); }
    uint32_t release() override { return PTimeScalePreviewControllerBase::release(); }

    const char* getMediaType() override { return "Audio"; }
    // The panel of "MediaAudioPreviewSmall" (small) or "MediaAudioPreview" with the rectangle's
    // size; null when the skin has no such template.
    UView* createView(const URect& rect, bool small, int32_t flags) override;
    using PTimeScalePreviewControllerBase::createView;
    // resetMedia, setMedia, then updateMedia.
    void setMedia(UHostList* media, bool allowAutoPlay) override;
    // The previewer's user is this controller and plays (is paused).
    bool isPlaying() override;
    bool isPaused() override;
    void setActive(bool active) override { active_ = active ? 1 : 0; }

    bool startPlayback() override;
    void stopPlayback() override;
    void pausePlayback(bool pause) override;
    void setPlayPosition(double position) override;
    double getPlayPosition() override;
    double getPlayLength() override;
    void createPlayer(UView* view) override;
    void releasePlayer() override;
    // Hooks the ruler so that it draws the waveform, then attaches it.
    void setTimeScaleView(UView* view) override;
    // The file's bars and beats when its clip has a tempo; the seconds domain for a clip of
    // tempo 0; the controller's domain unchanged without a clip.
    const TTimeDomain* getTimeDomain() override;

    // Drops the clip, then stops.
    void resetMedia();
    // Keeps the audio files of the list.
    void setMedia(UHostList* media);
    // Fits the ruler to the file's duration, then plays when allowed and "autoplay" is on.
    void updateMedia(bool allowAutoPlay);
    // The clip of the first file, made from its "FilePath" on the first request and again once
    // the file moved or its contents changed, the ruler then fitted to it (no reference added);
    // null without one.
    PAudioClip* getClip();

    void drawRulerContent(UDrawPort& port, PTimeScaleView& view) override;
    // The ruler that calls the controller, which lets it go when either goes first.
    void hookAttached(PTimeScaleView& view) override;
    void hookDetached(PTimeScaleView& view) override;
    bool canPlayWithProject() override { return true; }

    void onChanged(CmObject* changedObject, int32_t message) override;

    int32_t countMedia() const;
    IAudioPreviewer2* getPreviewer() const { return previewer_; }
    UValue* getVolumeValue() const { return volumeValue_; }
    double getFrameCount() const { return frameCount_; }

protected:
    ~PAudioPreviewController() override;

private:
    FUnknown* self() { return static_cast<CmObject*>(this); }
    bool isUser();
    void dropClip();
    // Whether the clip still shows the file of the media set with the path: the same path, the
    // frame count the set gave when the clip was made, and the image this controller kept there
    // not dropped by the file. The set's count is not the clip's own: a file another program
    // rewrote holds other frames than its object read.
    bool clipDescribes(FAttributes& attributes, CmObject* path) const;
    // Redraws the ruler when the image's peaks are ready; null stops waiting.
    void waitForImage(PAudioImage* image);
    // The first file of the media list, or null.
    AudioFile* firstFile() const;
    // Starts or stops observing the first file, whose changes the ruler follows.
    void observeFirstFile(bool observe);
    // The clip's duration in seconds; 0 without a clip or rate.
    double duration() const;
    // The ruler's length and time domain from the clip.
    void fitRuler();

    UHostList* mediaList_ = nullptr;
    PAudioClip* clip_ = nullptr;
    // The clip's image was kept in the file's media set.
    bool clipImageKept_ = false;
    // The frame count of the media set when the clip was made; -1 when it gave none.
    int64_t clipSetFrames_ = -1;
    double frameCount_ = 0.0;
    int32_t active_ = 0;
    IAudioPreviewer2* previewer_ = nullptr;
    UValue* volumeValue_ = nullptr;
    PTimeScaleView* hookedRuler_ = nullptr;
    PAudioImage* awaitedImage_ = nullptr;
    TLocalTempoTrack* tempoTrack_ = nullptr;
    TSimpleSignatureTrack* signatureTrack_ = nullptr;
    TTimeDomain timeDomain_;
};

} // namespace QvMedia
} // namespace vorn
