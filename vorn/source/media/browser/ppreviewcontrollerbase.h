// PPreviewControllerBase, the base of every media browser previewer, and
// PTimeScalePreviewControllerBase, the base of previewers of media with a duration, which turns
// the container's start, stop and pause values into playback and shows the play position on a
// small ruler.
#pragma once

#include "gui/values/fcontroller.h"
#include "media/browser/ipreviewcontroller.h"

#include <cstdint>

namespace vorn {

class APCTimeScaleView;
class TTime;
class TTimeDomain;
class UValue;

// GUI thread only.
class PPreviewControllerBase : public FController, public IPreviewController
{
public:
    VORN_DECLARE_TYPE(PPreviewControllerBase, FController)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FController::addRef(); }
    uint32_t release() override { return FController::release(); }

    // The container's value of that name, not retained; null without a container.
    UValue* getValue(const char* name) override;

    void setContainer(IPreviewContainer* container) override { container_ = container; }
    IPreviewContainer* getContainer() const { return container_; }
    void play() override {}
    bool hasTimeScale() override { return false; }
    bool isPlaying() override { return false; }
    bool isPaused() override { return false; }
    void setActive(bool active) override {}
    bool getZone(double& left, double& right) override { return false; }
    bool storeSettings(FAttributes* attributes) override { return false; }
    void restoreSettings(FAttributes* attributes) override {}

    // The "activate" and "autoplay" values exist and are not 0.
    bool isActivated();
    bool isAutoPlay();
    // Edits "activate" (the container hears of it).
    void setActivated(bool on);

    using FController::createView;
    using IPreviewController::createView;

protected:
    PPreviewControllerBase() = default;
    ~PPreviewControllerBase() override = default;

    // The container's value of the tag, not retained; null without a container or value.
    UValue* findValue(int32_t tag);

private:
    IPreviewContainer* container_ = nullptr;
};

// Positions are in the derived previewer's own unit. The previewer is an idle client and a
// dependent of its ruler while it has one.
class PTimeScalePreviewControllerBase : public PPreviewControllerBase
{
public:
    VORN_DECLARE_TYPE(PTimeScalePreviewControllerBase, PPreviewControllerBase)

    // The ruler's minimum label spacing while it shows a medium.
    static constexpr int32_t kLabelSpacing = 40;

    void valueChanged(CmObject* changedObject, int32_t message) override { onChanged(changedObject, message); }
    // The start handler: resumes a paused medium, starts a stopped one.
    void play() override;
    // The stop handler.
    void stop() override;
    bool hasTimeScale() override { return true; }

    // For the skin element named exactly "scale": a new ruler that becomes the previewer's and
    // follows all four edges of its parent. Null for any other element.
    UView* createView(FTagNode* element, UIDescription* description) override;
    using IPreviewController::createView;

    // "Idle" moves the play cursor and refreshes the play state when it disagrees; "Update Play
    // State" refreshes it.
    int64_t notify(FMessage* message) override;
    // Edits of "start", "stop", "pause" and "contextMode"; the ruler's removal and clicks.
    void onChanged(CmObject* changedObject, int32_t message) override;

    virtual bool startPlayback() = 0;
    virtual void stopPlayback() = 0;
    virtual void pausePlayback(bool pause) = 0;
    virtual void setPlayPosition(double position) = 0;
    virtual double getPlayPosition() = 0;
    virtual double getPlayLength() = 0;
    // Called with the view when a ruler is offered, and once without at construction.
    virtual void createPlayer(UView* view) = 0;
    virtual void releasePlayer() = 0;
    // With null detaches the ruler and releases the player. A second ruler is refused while one
    // is attached. A view that is no APCTimeScaleView gets the player but is not kept.
    virtual void setTimeScaleView(UView* view);
    APCTimeScaleView* getTimeScaleView() const { return timeScaleView_; }
    // The domain shown in context mode; null: seconds.
    virtual const TTimeDomain* getTimeDomain() { return nullptr; }

    bool isContextMode();
    // The ruler spans the length over its width; a length not above 0 removes its scale.
    void showLength(const TTime& length);
    void redrawTimeScale();
    // "start", "stop" and "pause" from the play state, without edit notifications.
    void updatePlayState();

    int64_t getStartPosition() const { return startPosition_; }

protected:
    PTimeScalePreviewControllerBase() = default;
    ~PTimeScalePreviewControllerBase() override;

    // The domain of the ruler's scale: getTimeDomain while "contextMode" is on, else seconds.
    void updateDisplayDomain();

    int64_t startPosition_ = 0;

private:
    APCTimeScaleView* timeScaleView_ = nullptr;
};

} // namespace vorn
