// PPreviewControllerBase and PTimeScalePreviewControllerBase: the shared values, the play, stop
// and pause handlers, the ruler's play cursor and its scale.
#include "media/browser/ppreviewcontrollerbase.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubrush.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "media/browser/apctimescaleview.h"
#include "timeedit/ptimescale.h"
#include "transport/ttime.h"

#include <cstring>

namespace vorn {

namespace {

// A skin colour of the loaded skin; false, out unchanged, without one.
bool skinColor(const char* name, UColor& out)
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    return description && description->getColor(name, out);
}

} // namespace

// The two bases are separate subobjects, so the interface pointer comes from a cast of this and
// carries a reference the caller must release. A null obj or iid falls through to FController
// along with every other id.
tresult PPreviewControllerBase::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IPreviewController::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<IPreviewController*>(this);
        return kResultOk;
    }
    return FController::queryInterface(iid, obj);
}

UValue* PPreviewControllerBase::getValue(const char* name)
{
    // The previewer stores no values itself. Until setContainer has been called every lookup gives
    // null, so callers have to test the result.
    UValueContainer* values = container_ ? container_->getValues() : nullptr;
    return values ? values->getValue(name) : nullptr;
}

UValue* PPreviewControllerBase::findValue(int32_t tag)
{
    UValueContainer* values = container_ ? container_->getValues() : nullptr;
    return values ? values->findValue(tag) : nullptr;
}

bool PPreviewControllerBase::isActivated()
{
    UValue* value = getValue("activate");
    return value && value->getInt() != 0;
}

bool PPreviewControllerBase::isAutoPlay()
{
    UValue* value = getValue("autoplay");
    return value && value->getInt() != 0;
}

void PPreviewControllerBase::setActivated(bool on)
{
    if (UValue* value = getValue("activate"))
        value->setInt(on ? 1 : 0, true);
}

// Undoes both registrations by hand instead of calling setTimeScaleView(nullptr): that would call
// releasePlayer, which is pure virtual here, after the derived part is already gone. A derived
// previewer therefore releases its player in its own destructor.
PTimeScalePreviewControllerBase::~PTimeScalePreviewControllerBase()
{
    if (timeScaleView_) {
        FObject::removeDependent(static_cast<CmObject*>(timeScaleView_), static_cast<CmObject*>(this));
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
        timeScaleView_ = nullptr;
    }
}

void PTimeScalePreviewControllerBase::play()
{
    // Reset even when a paused medium merely resumes; only the pause handler stores a position
    // other than 0.
    startPosition_ = 0;
    if (isPaused())
        pausePlayback(false);
    else if (!isPlaying())
        startPlayback();
    // Runs in every branch, because the edit that led here has already changed "start". If
    // startPlayback fails, isPlaying stays false and the value goes back to 0.
    updatePlayState();
}

void PTimeScalePreviewControllerBase::stop()
{
    startPosition_ = 0;
    // A stop while stopped skips the player but still refreshes the values, which sets "stop" back
    // to 1.
    if (isPlaying() || isPaused())
        stopPlayback();
    updatePlayState();
}

UView* PTimeScalePreviewControllerBase::createView(FTagNode* element, UIDescription*)
{
    // The kind test has to come before the cast to FViewNode below. The name comparison is
    // case-sensitive.
    if (!element || !element->isKind(kTagView) || std::strcmp(element->getName().text8(), "scale") != 0)
        return nullptr;
    auto* view = new APCTimeScaleView(URect(static_cast<FViewNode*>(element)->getRect()));
    setTimeScaleView(view);
    view->setAttachment(0xF00);
    return view;
}

int64_t PTimeScalePreviewControllerBase::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Idle")) {
        if (timeScaleView_) {
            const double length = getPlayLength();
            const double position = getPlayPosition();
            float progress = 0.0f;
            // Progress stays within 0 and 1, and a length of 0 never becomes a divisor. Position
            // 250 of 1000 on a ruler 200 wide gives 0.25 and pixel 50; position 5000 gives pixel
            // 200.
            if (length > 0.0 && position > 0.0)
                progress = position >= length ? 1.0f : float(position / length);
            const auto x = int32_t(float(timeScaleView_->getWidth()) * progress);
            // Idle comes again and again, so the cursor is set only when it reaches another pixel.
            if (x != timeScaleView_->getCursorPixel())
                timeScaleView_->setCursorPixel(x, true);
        }
        UValue* start = findValue(IPreviewContainer::kStart);
        // Playback can begin or end without an edit, for instance at the end of the medium. Only
        // "start" is compared with the player here.
        if (start && (start->getInt() != 0) != isPlaying())
            updatePlayState();
        return 1;
    }
    if (message->isId("Update Play State")) {
        updatePlayState();
        return 0;
    }
    return 0;
}

void PTimeScalePreviewControllerBase::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    // Clearing through setTimeScaleView also ends the idle calls and releases the player, so
    // nothing uses the dying view later.
    if (changedObject == timeScaleView_ && message == kMsgDestroyed) {
        setTimeScaleView(nullptr);
        return;
    }
    if (changedObject->isTypeOf("PTimeScaleView", true) && message == PTimeScaleView::kMsgCursorClicked) {
        auto* view = static_cast<PTimeScaleView*>(changedObject);
        // The clicked pixel counts as passed: pixel 49 of 200 gives 50 / 200 = 0.25, which is
        // position 250 in a length of 1000.
        const double fraction = view->getWidth() > 0 ? double(view->getCursorPixel() + 1) / view->getWidth() : 0.0;
        // Editing "start" takes the same way as the button, through onChanged to play(), so a
        // paused medium resumes. The position is set afterwards, once playback has been asked for.
        if (!isPlaying()) {
            if (UValue* start = findValue(IPreviewContainer::kStart))
                start->setInt(1, true);
        }
        if (getPlayLength() > 0.0)
            setPlayPosition(getPlayLength() * fraction);
        return;
    }
    if (!changedObject->isTypeOf("UValue", true))
        return;
    switch (static_cast<UValue*>(changedObject)->getTag()) {
    case IPreviewContainer::kStart: play(); break;
    case IPreviewContainer::kStop: stop(); break;
    case IPreviewContainer::kPause:
        // Toggles: a playing medium pauses, while a paused or stopped one gets
        // pausePlayback(false). The position is read afterwards and loses its fraction, so 321.7
        // is stored as 321.
        pausePlayback(isPlaying());
        startPosition_ = int64_t(getPlayPosition());
        updatePlayState();
        break;
    case IPreviewContainer::kContextMode: updateDisplayDomain(); break;
    default: break;
    }
}

void PTimeScalePreviewControllerBase::updateDisplayDomain()
{
    UValue* context = findValue(IPreviewContainer::kContextMode);
    PTimeScale* scale = timeScaleView_ ? timeScaleView_->getTimeScale() : nullptr;
    if (!context || !scale)
        return;
    // A previewer that keeps the default getTimeDomain returns null and shows seconds in context
    // mode too.
    const TTimeDomain* domain = context->getInt() != 0 ? getTimeDomain() : nullptr;
    scale->setDisplayDomain(domain ? *domain : TTimeDomain::secondsDomain());
    timeScaleView_->invalidate();
}

void PTimeScalePreviewControllerBase::setTimeScaleView(UView* view)
{
    UController* controller = UController::instance();
    if (!view) {
        // A repeated call with null does nothing, so releasePlayer runs once for each attached
        // ruler.
        if (timeScaleView_) {
            FObject::removeDependent(static_cast<CmObject*>(timeScaleView_), static_cast<CmObject*>(this));
            if (controller)
                controller->removeIdleClient(this);
            timeScaleView_ = nullptr;
            releasePlayer();
        }
        return;
    }
    if (timeScaleView_)
        return;
    // The player is made before the view is kept, so getTimeScaleView still returns null inside
    // createPlayer and showLength has no effect there.
    createPlayer(view);
    if (!view->isTypeOf("APCTimeScaleView", true))
        return;
    timeScaleView_ = static_cast<APCTimeScaleView*>(view);
    // The dependency brings the ruler's clicks and its destruction to onChanged; the idle
    // registration brings "Idle" to notify. Both must be undone together.
    FObject::addDependent(static_cast<CmObject*>(timeScaleView_), static_cast<CmObject*>(this));
    if (controller)
        controller->addIdleClient(this);
    // A colour the skin lacks leaves the ruler's own setting as it is.
    UColor color;
    if (skinColor("znAudioPreviewBackColor", color))
        timeScaleView_->setBackgroundBrush(UBrush(color));
    if (skinColor("znAudioPreviewTextColor", color))
        timeScaleView_->setTextColor(color);
    if (skinColor("znAudioPreviewLineColor", color))
        timeScaleView_->setSingleLineColor(color);
}

bool PTimeScalePreviewControllerBase::isContextMode()
{
    IPreviewContainer* container = getContainer();
    return container && container->isContextMode();
}

void PTimeScalePreviewControllerBase::showLength(const TTime& length)
{
    if (!timeScaleView_)
        return;
    PTimeScale* scale = timeScaleView_->getTimeScale();
    if (length.getValue() > 0.0) {
        if (!scale) {
            auto* made = new PTimeScale;
            timeScaleView_->setTimeScale(made);
            // Gives up the creator's reference. From here the ruler's reference keeps the scale
            // alive, and the pointer used below is borrowed.
            made->release();
            scale = made;
        }
        scale->setDisplayDomain(length.getDomain());
        scale->setMinLabelSpacing(kLabelSpacing);
        scale->setLength(length);
        // A length of 4 seconds on 200 pixels gives 0.02 units per pixel. A ruler without width is
        // skipped to avoid dividing by 0.
        if (timeScaleView_->getWidth() > 0)
            scale->setUnitsPerPixel(length.getValue() / timeScaleView_->getWidth());
    } else if (scale) {
        timeScaleView_->setTimeScale(nullptr);
    }
    redrawTimeScale();
}

void PTimeScalePreviewControllerBase::redrawTimeScale()
{
    if (timeScaleView_)
        timeScaleView_->redrawScale();
}

void PTimeScalePreviewControllerBase::updatePlayState()
{
    UValue* start = findValue(IPreviewContainer::kStart);
    UValue* stopValue = findValue(IPreviewContainer::kStop);
    UValue* pause = findValue(IPreviewContainer::kPause);
    // The three values are written together or not at all.
    if (!start || !stopValue || !pause)
        return;
    const bool playing = isPlaying();
    // Playing wins over paused, so exactly one value ends up as 1: 1, 0, 0 while playing, 0, 0, 1
    // while paused and 0, 1, 0 when stopped.
    const bool paused = !playing && isPaused();
    // Set without the notify argument: a notification would come back through onChanged as a new
    // start, stop or pause command.
    start->setInt(playing ? 1 : 0);
    stopValue->setInt(!playing && !paused ? 1 : 0);
    pause->setInt(paused ? 1 : 0);
}

} // namespace vorn
