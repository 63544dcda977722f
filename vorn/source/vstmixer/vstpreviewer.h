// VSTPreviewer, the engine's one audio previewer: it turns a client's source into a renderer and
// plays it through the mixer's preview channel.
#pragma once

#include "base/fobject.h"
#include "vstmixer/iaudiopreviewer.h"

#include <cstdint>

namespace vorn {

class FMessage;
class TGTransport;
class VSTPreviewAudioChannel;
class VSTRenderer;

// Clients ask the class registry for either previewer interface and get the shared instance
// (one reference each). Sources: an AudioStream, or a PAudioClip (its file). GUI thread only;
// the engine's thread reaches only the renderer, or while scrubbing the preview channel's time
// buffer and scrub clock. The end of a range is seen at the GUI system's idle tick, which the
// previewer takes while it plays, and ends the preview as the message "Stop" does.
class VSTPreviewer : public CmObject, public IAudioPreviewer2
{
public:
    VORN_DECLARE_CMCLASS(VSTPreviewer, CmObject)

    static constexpr uint16_t kPlaying = 0x01;
    static constexpr uint16_t kScrub = 0x02;
    static constexpr uint16_t kLoop = 0x04;
    static constexpr uint16_t kPaused = 0x10;
    static constexpr uint16_t kMusical = 0x20;
    static constexpr uint16_t kExclusive = 0x40;

    // The shared previewer with one reference for the caller, made on the first request; null
    // once the process shuts down.
    static VSTPreviewer* getShared();
    // Drops the registry's reference (the mixer device's shut-down); a later request makes a
    // new one.
    static void releaseShared();

    VSTPreviewer();
    VSTPreviewer(const VSTPreviewer&) = delete;
    VSTPreviewer& operator=(const VSTPreviewer&) = delete;
    // The previewer is one of a kind.
    CmObject* clone() const override { return nullptr; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The source's whole frames are read into the renderer here; a second start releases the
    // first preview before it takes the channel, and an exclusive one (no musical mode, and no
    // listener that may play with the project) stops a running project first. False while the
    // transport renders offline, for a source that gives no frames, or when the preview channel
    // is not granted. With the convert flag a source of another rate is converted to the
    // engine's; positions and lengths then count frames of the engine's rate.
    bool startPreview(FUnknown* source, int64_t start, int64_t length, bool convertRate) override;
    bool stopPreview() override;
    // False without a running preview, and for pausing in musical mode or while not playing.
    bool setPaused(bool paused) override;
    void setLoop(bool loop) override;
    int32_t getPlayState() override;
    // Scrub mode: the preview channel's play position (0 at least); without a source, the
    // project transport's. Otherwise the played position in the range, -1 without a preview.
    int64_t getPosition() override;
    // Outside scrubbing: moves playback to the position of the range. Scrubbing a source: keeps
    // the preview channel's time buffer loaded around its play position (the argument is not
    // used; clients pass -1 while the mouse moves) and lets its clock sample the mouse.
    // Scrubbing the project: locates the transport to the position (samples at its rate).
    void setPosition(int64_t position) override;
    int64_t getStartOffset() override;
    int64_t getLength() override;
    // The fader ("volume") of the mixer's preview channel, which clients watch as dependents;
    // not counted for the caller. Null without a mixer.
    UValue* getVolumeValue() override;
    // Sets that fader to the linear gain (1 is unity), idle or playing; nothing without a mixer.
    void setVolume(float gain) override;
    // The engine's rate; 44100 without an engine.
    double getSampleRate() override;
    // Scrubs the source from the position (samples of the source), driven by the preview
    // channel's scrub clock, which follows the mouse over the listener when that is a view. A
    // running project transport is stopped first; starting it again does not end the scrub. A
    // start without source ends the running preview and switches the project transport to scrub
    // mode (2) instead; stopPreview, or a start with a source, gives the transport its own clock
    // back. False while the transport renders offline or for a source that gives no frames (the
    // running preview goes on), and when the preview channel is not granted (the running preview
    // has ended).
    bool startScrub(FUnknown* source, int64_t position) override;
    void setListener(FUnknown* listener) override { listener_ = listener; }
    FUnknown* getListener() override { return listener_; }
    bool setMusicalMode(bool on) override;

    uint16_t getFlags() const { return flags_; }
    // The project transport: an exclusive preview ends when the transport starts playing. Its
    // change arrives as a deferred update in the GUI thread.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Stop" stops the preview; "Idle" ends a preview whose range has played or whose channel
    // another player took. Answers 1 for those, 0 otherwise.
    int64_t notify(FMessage* message) override;

protected:
    ~VSTPreviewer() override;

private:
    void releaseChannel();
    // Ends this previewer's preview on the channel and drops the messages posted for it.
    void releasePreview();
    // Gives the project transport its own clock back after a scrub without source.
    void endProjectScrub();
    // The channel this previewer borrowed; null when none or another player took it.
    VSTPreviewAudioChannel* borrowedChannel() const;
    // After a refused start: the previous preview is gone, the state must not show it.
    void forgetReleasedPreview();
    void setWatching(bool on);
    // Follows the process's transport (if any) while a preview plays.
    void followTransport(bool on);

    VSTRenderer* renderer_ = nullptr;
    bool channel_ = false;
    bool watching_ = false;
    TGTransport* transport_ = nullptr;
    uint16_t flags_ = 0;
    // This previewer switched the project transport to scrub mode and owes it its own clock.
    bool jogging_ = false;
    FUnknown* listener_ = nullptr;
};

} // namespace vorn
