// QvMedia::PAudioPreviewController: its registration, the panel, playback through the engine's
// previewer, the ruler's domain and the waveform drawn on it.
#include "audio/paudiopreviewcontroller.h"

#include "audio/paudioclip.h"
#include "audio/paudioimage.h"
#include "audiofile/audiofile.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/uhostlist.h"
#include "gui/graphics/urect.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"
#include "media/browser/apctimescaleview.h"
#include "storage/fnpath.h"
#include "tempobeat/tlocaltempotrack.h"
#include "tempobeat/tsimplesignaturetrack.h"

namespace vorn::QvMedia {

namespace {

// Previews the first audio file of a media list: plays it, gives the ruler its length and time
// domain, and draws its waveform there. Nearly everything goes through getClip, which makes the
// clip from the file's attributes on demand and replaces it once they no longer match. The
// previewer counts as this controller's only while the controller is its listener. Changes of the
// file, clip, awaited image, previewer and volume arrive in onChanged, so each of these objects is
// registered when taken up and unregistered before it is let go.
OneTimeProcedure gRegister(true, &PAudioPreviewController::registerPreviewer, "PAudioPreviewController", 50);

// The audio file an entry of the media list is, or null.
AudioFile* audioFileOf(FUnknown* item)
{
    // The type is checked first, so the cast is only made on an AudioFile; entries of other kinds
    // give null.
    CmObject* object = toCmObject(item);
    return object && object->isTypeOf("AudioFile", true) ? static_cast<AudioFile*>(object) : nullptr;
}

} // namespace

bool PAudioPreviewController::registerPreviewer()
{
    PPreviewerControllerRegistry::add(&PAudioPreviewController::create);
    return true;
}

IPreviewController* PAudioPreviewController::create()
{
    return static_cast<IPreviewController*>(new PAudioPreviewController);
}

// The time domain is built over the two tracks, which getTimeDomain later changes in place. The
// signature starts as 4/4.
PAudioPreviewController::PAudioPreviewController()
    : mediaList_(new UHostList), tempoTrack_(new TLocalTempoTrack), signatureTrack_(new TSimpleSignatureTrack(4, 4)),
      timeDomain_(tempoTrack_, signatureTrack_)
{
    createPlayer(nullptr);
}

PAudioPreviewController::~PAudioPreviewController()
{
    // The order matters from here on: the ruler loses its hook first, and pending messages are
    // cancelled before the members they would reach are gone.
    setTimeScaleView(nullptr);
    PTimeScalePreviewControllerBase::stop();
    FMessenger::instance()->cancelMessages(self());
    dropClip();
    waitForImage(nullptr);
    releasePlayer();
    // Must come before the list is released, because the observed file is found through the list.
    observeFirstFile(false);
    mediaList_->release();
    // The domain was built over the two tracks, so it is pointed at the seconds domain before they
    // are released.
    timeDomain_ = TTimeDomain::secondsDomain();
    tempoTrack_->release();
    signatureTrack_->release();
}

tresult PAudioPreviewController::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IAudioPreviewerUser::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<IAudioPreviewerUser*>(this);
        return kResultOk;
    }
    return PTimeScalePreviewControllerBase::queryInterface(iid, obj);
}

UView* PAudioPreviewController::createView(const URect& rect, bool small, int32_t)
{
    UIWizard* wizard = UIWizard::getGlobal();
    UView* view = wizard ? wizard->createView(small ? kSmallTemplate : kTemplate, this) : nullptr;
    if (!view)
        return nullptr;
    const URect& frame = view->getFrameRect();
    // Only the size comes from the caller; the position stays the template's. A template at 5, 5
    // with a rect of 200 x 100 ends at 205, 105.
    view->setFrame(URect(frame.left, frame.top, frame.left + rect.getWidth(), frame.top + rect.getHeight()), false);
    if (getClip() && getTimeScaleView())
        showLength(TTime(kTimeSeconds, 0.0, duration()));
    return view;
}

void PAudioPreviewController::setMedia(UHostList* media, bool allowAutoPlay)
{
    // The old clip has to go before the list changes: with no audio file in the new list, getClip
    // would go on returning it.
    resetMedia();
    setMedia(media);
    updateMedia(allowAutoPlay);
}

bool PAudioPreviewController::isUser()
{
    // Once another listener is set on the previewer this turns false, and with it isPlaying and
    // isPaused, even while a preview runs.
    return previewer_ && previewer_->getListener() == self();
}

bool PAudioPreviewController::isPlaying()
{
    return isUser() && (previewer_->getPlayState() & IAudioPreviewer::kStatePlaying) != 0;
}

bool PAudioPreviewController::isPaused()
{
    return isUser() && (previewer_->getPlayState() & IAudioPreviewer::kStatePaused) != 0;
}

bool PAudioPreviewController::startPlayback()
{
    PAudioClip* clip = getClip();
    if (!clip || !previewer_)
        return false;
    // Becoming the listener makes isUser true. Mode, loop and volume follow before the start, so
    // the preview begins with the container's current settings.
    previewer_->setListener(self());
    previewer_->setMusicalMode(isContextMode());
    if (UValueContainer* values = getContainer() ? getContainer()->getValues() : nullptr) {
        previewer_->setLoop(values->getInt(IPreviewContainer::kCycle) != 0);
        if (volumeValue_) {
            if (UValue* common = values->findValue(IPreviewContainer::kCommonPreviewVolume))
                volumeValue_->setNormalized(common->getFloat(), true);
        }
    }
    if (!previewer_->startPreview(static_cast<CmObject*>(clip), 0, clip->getFrameCount(), true))
        return false;
    // Applied only once the preview has started; a start position of 0 needs no seek.
    if (startPosition_ != 0)
        previewer_->setPosition(startPosition_);
    return true;
}

void PAudioPreviewController::stopPlayback()
{
    if (previewer_)
        previewer_->stopPreview();
}

void PAudioPreviewController::pausePlayback(bool pause)
{
    // A preview that now belongs to another listener is left alone.
    if (isUser())
        previewer_->setPaused(pause);
}

void PAudioPreviewController::setPlayPosition(double position)
{
    // The fraction of a frame is cut off: 1000.9 becomes 1000.
    if (previewer_)
        previewer_->setPosition(int64_t(position));
}

double PAudioPreviewController::getPlayPosition()
{
    if (!isUser())
        return 0.0;
    const int64_t position = previewer_->getPosition();
    // A position below 0 counts as the start: with a start offset of 500, a position of -1 gives
    // 500 and one of 20 gives 520.
    return double(previewer_->getStartOffset() + (position > 0 ? position : 0));
}

double PAudioPreviewController::getPlayLength()
{
    return previewer_ ? double(previewer_->getLength()) : 0.0;
}

void PAudioPreviewController::createPlayer(UView*)
{
    // Safe to repeat, since each half runs only when its object is missing. The interface query
    // brings a reference of its own, so the one from the factory is released whether or not the
    // query succeeded.
    if (!previewer_) {
        if (ClassFactory* factory = ClassFactory::instance()) {
            FUnknown* made = factory->createInstance(IAudioPreviewer2::iid().data());
            void* face = nullptr;
            if (made && made->queryInterface(IAudioPreviewer2::iid().data(), &face) == kResultOk && face) {
                previewer_ = static_cast<IAudioPreviewer2*>(face);
                FObject::addDependent(previewer_, static_cast<CmObject*>(this));
            }
            if (made)
                made->release();
        }
    }
    // Tested apart from the previewer, so that a volume value given up after its destruction
    // message can be fetched again by a later call.
    if (!volumeValue_ && previewer_) {
        UValue* volume = previewer_->getVolumeValue();
        if (volume && volume->isTypeOf("UValue", true)) {
            volumeValue_ = volume;
            volumeValue_->addRef();
            FObject::addDependent(static_cast<CmObject*>(volumeValue_), static_cast<CmObject*>(this));
        }
    }
}

void PAudioPreviewController::releasePlayer()
{
    if (volumeValue_) {
        FObject::removeDependent(static_cast<CmObject*>(volumeValue_), static_cast<CmObject*>(this));
        volumeValue_->release();
        volumeValue_ = nullptr;
    }
    if (!previewer_)
        return;
    // Unregistered before the stop, so the state change of stopping no longer reaches onChanged.
    // The preview is stopped only if it is this controller's.
    FObject::removeDependent(previewer_, static_cast<CmObject*>(this));
    if (isUser())
        previewer_->stopPreview();
    previewer_->release();
    previewer_ = nullptr;
}

void PAudioPreviewController::setTimeScaleView(UView* view)
{
    // A ruler that outlives the controller must not call it; a ruler being destroyed has let go
    // of the hook already.
    if (!view && hookedRuler_)
        hookedRuler_->setHook(nullptr);
    // Only the first ruler is hooked. The test relies on the base still having the old view, which
    // is why the base is told last.
    if (view && !getTimeScaleView() && view->isTypeOf("PTimeScaleView", true))
        static_cast<PTimeScaleView*>(view)->setHook(this);
    PTimeScalePreviewControllerBase::setTimeScaleView(view);
}

const TTimeDomain* PAudioPreviewController::getTimeDomain()
{
    PAudioClip* clip = getClip();
    if (!clip)
        return &timeDomain_;
    // These stay in force when the clip has no signature, because getSignature then leaves its
    // arguments unchanged.
    int32_t numerator = 4;
    int32_t denominator = 4;
    clip->getSignature(numerator, denominator);
    signatureTrack_->setSignature(0.0, numerator, denominator);
    const double tempo = clip->getTempo();
    // A clip without a tempo reports 0; without a usable tempo the ruler counts in seconds instead
    // of bars.
    if (!TLocalTempoTrack::isUsableTempo(tempo))
        return &TTimeDomain::secondsDomain();
    // The returned domain is the member itself, so a later call with another clip changes what an
    // earlier pointer shows.
    tempoTrack_->setFixedTempo(float(tempo));
    return &timeDomain_;
}

void PAudioPreviewController::dropClip()
{
    if (!clip_)
        return;
    FObject::removeDependent(static_cast<CmObject*>(clip_), static_cast<CmObject*>(this));
    clip_->release();
    clip_ = nullptr;
    // The flag speaks of the dropped clip's image; left set, it could make clipDescribes reject
    // the next clip for lacking an image it never stored.
    clipImageKept_ = false;
}

void PAudioPreviewController::waitForImage(PAudioImage* image)
{
    // Drawing asks again on each paint until the image is ready; this keeps it from being
    // registered and referenced twice.
    if (image == awaitedImage_)
        return;
    if (awaitedImage_) {
        FObject::removeDependent(static_cast<CmObject*>(awaitedImage_), static_cast<CmObject*>(this));
        awaitedImage_->release();
    }
    awaitedImage_ = image;
    if (awaitedImage_) {
        awaitedImage_->addRef();
        FObject::addDependent(static_cast<CmObject*>(awaitedImage_), static_cast<CmObject*>(this));
    }
}

void PAudioPreviewController::resetMedia()
{
    dropClip();
    waitForImage(nullptr);
    PTimeScalePreviewControllerBase::stop();
}

void PAudioPreviewController::setMedia(UHostList* media)
{
    // The observed file is not remembered but looked up as the first entry, so it is unregistered
    // before the list is emptied and registered again after the filling.
    observeFirstFile(false);
    while (mediaList_->count() > 0)
        mediaList_->remove(mediaList_->at(0));
    for (int32_t i = 0; media && i < media->count(); ++i) {
        // Entries that are not audio files are skipped, so the first entry is the first audio
        // file, and a null list leaves this one empty.
        if (AudioFile* file = audioFileOf(media->at(i)))
            mediaList_->add(static_cast<CmObject*>(file));
    }
    observeFirstFile(true);
}

AudioFile* PAudioPreviewController::firstFile() const
{
    return mediaList_->count() > 0 ? audioFileOf(mediaList_->at(0)) : nullptr;
}

void PAudioPreviewController::observeFirstFile(bool observe)
{
    AudioFile* file = firstFile();
    if (!file)
        return;
    if (observe)
        FObject::addDependent(static_cast<CmObject*>(file), static_cast<CmObject*>(this));
    else
        FObject::removeDependent(static_cast<CmObject*>(file), static_cast<CmObject*>(this));
}

int32_t PAudioPreviewController::countMedia() const
{
    return mediaList_->count();
}

double PAudioPreviewController::duration() const
{
    // In seconds: 88200 frames at 44100 give 2.0. Without a clip the length is 0.
    return clip_ && clip_->getSampleRate() > 0.0 ? double(clip_->getFrameCount()) / clip_->getSampleRate() : 0.0;
}

void PAudioPreviewController::fitRuler()
{
    if (!getTimeScaleView())
        return;
    showLength(TTime(kTimeSeconds, 0.0, duration()));
    updateDisplayDomain();
}

void PAudioPreviewController::updateMedia(bool allowAutoPlay)
{
    // Called for its effect: it makes the clip whose length the ruler is about to show.
    getClip();
    fitRuler();
    if (allowAutoPlay && isAutoPlay())
        PTimeScalePreviewControllerBase::play();
}

// Needs a clip. It fails when the path differs, when the file states another frame count than at
// the clip's making, or when the image stored for it has disappeared. A file that states no count
// is not held to be changed for that.
bool PAudioPreviewController::clipDescribes(FAttributes& attributes, CmObject* path) const
{
    int64_t frames = 0;
    if (!path || !path->isEqual(&clip_->getPath()))
        return false;
    if (attributes.getInt64("MediaFrameCount", frames) && frames != clipSetFrames_)
        return false;
    return !clipImageKept_ || attributes.hasAttribute("AudioImage");
}

PAudioClip* PAudioPreviewController::getClip()
{
    AudioFile* file = firstFile();
    if (!file)
        return clip_;
    FAttributes& attributes = *file->getMediaAttributes();
    IPtr<CmObject> path = IPtr<CmObject>::adopt(attributes.getObject("FilePath", "FNPath"));
    // A file that moved or was rewritten since its clip was made gets a clip of what it is now,
    // and the ruler its length and domain.
    const bool stale = clip_ && !clipDescribes(attributes, path.get());
    if (stale)
        dropClip();
    // Without a path no clip is made, and an older one has just been dropped as stale, so the
    // result is null.
    if (!clip_ && path) {
        clip_ = new PAudioClip(*static_cast<FNPath*>(path.get()));
        FObject::addDependent(static_cast<CmObject*>(clip_), static_cast<CmObject*>(this));
        int64_t frames = 0;
        // -1 stands for a file that stated no count; when one appears later it differs, and the
        // clip is made again.
        clipSetFrames_ = attributes.getInt64("MediaFrameCount", frames) ? frames : -1;
    }
    // Only after the new clip is in place, because the length is computed from it.
    if (stale)
        fitRuler();
    return clip_;
}

void PAudioPreviewController::hookAttached(PTimeScaleView& view)
{
    hookedRuler_ = &view;
}

void PAudioPreviewController::hookDetached(PTimeScaleView& view)
{
    // A ruler that detaches late must not clear the entry of another one attached since.
    if (hookedRuler_ == &view)
        hookedRuler_ = nullptr;
}

void PAudioPreviewController::drawRulerContent(UDrawPort& port, PTimeScaleView& view)
{
    AudioFile* file = firstFile();
    if (!file)
        return;
    FAttributes* attributes = file->getMediaAttributes();
    IPtr<CmObject> image = IPtr<CmObject>::adopt(attributes->getObject("AudioImage", "PAudioImage"));
    int64_t frames = 0;
    // Without the attribute the count of an earlier drawing stays, which was then taken from the
    // clip.
    if (attributes->hasAttribute("MediaFrameCount"))
        frameCount_ = attributes->getInt64("MediaFrameCount", frames) ? double(frames) : 0.0;
    if (!image) {
        PAudioClip* clip = getClip();
        PAudioImage* made = clip ? clip->getImage() : nullptr;
        if (!made)
            return;
        // The flag is added to those already set, so the others survive.
        made->setFlags(uint16_t(made->getFlags() | PAudioImage::kKept));
        frameCount_ = double(clip->getFrameCount());
        made->addRef();
        attributes->setObject("AudioImage", made, true);
        // From now on clipDescribes treats the absence of this attribute as a sign that the file
        // has changed.
        clipImageKept_ = true;
        image = made;
    }
    auto* picture = static_cast<PAudioImage*>(image.get());
    // Nothing is drawn yet; the image's change message leads to a redraw through onChanged.
    if (!picture->isReady()) {
        waitForImage(picture);
        return;
    }
    URect bounds;
    view.getBounds(bounds);
    bounds = URect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    // Also guards the division below: both the width and the frame count must be above 0.
    if (bounds.getWidth() <= 0 || frameCount_ <= 0.0)
        return;
    PWaveDrawStyle style;
    UIWizard* wizard = UIWizard::getGlobal();
    if (UIDescription* description = wizard ? wizard->getDescription() : nullptr)
        description->getColor("mbAudioPreviewWaveColor", style.waveColor);
    // The whole file is spread over the width: 44100 frames on 441 pixels make 100 frames per
    // column. Fewer frames than pixels give less than 1, for which the image draws nothing.
    picture->draw(port, bounds, 0, frameCount_ / bounds.getWidth(), style);
}

void PAudioPreviewController::onChanged(CmObject* changedObject, int32_t message)
{
    // Past this point a missing first file, which is null, cannot match the changed object.
    if (!changedObject)
        return;
    UValueContainer* values = getContainer() ? getContainer()->getValues() : nullptr;
    // Tested before the general UValue case, since the previewer's volume is a UValue too and
    // would otherwise be sorted by its tag.
    if (volumeValue_ && changedObject == volumeValue_) {
        if (message == kMsgDestroyed) {
            volumeValue_->release();
            volumeValue_ = nullptr;
            return;
        }
        UValue* common = values ? values->findValue(IPreviewContainer::kCommonPreviewVolume) : nullptr;
        // A common volume that is being edited is not overwritten by the previewer's.
        if (common && !common->isEditing())
            common->setFloat(volumeValue_->getNormalized(), false);
        return;
    }
    if (changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        switch (value->getTag()) {
        case IPreviewContainer::kCycle:
            if (previewer_)
                previewer_->setLoop(value->getInt() != 0);
            return;
        case IPreviewContainer::kContextMode:
            // Musical mode is handed over in startPlayback, so a running preview is started again
            // to take it up. Unlike cycle and volume, this change goes on to the base class as
            // well.
            if (isPlaying())
                startPlayback();
            break;
        case IPreviewContainer::kCommonPreviewVolume:
            if (volumeValue_)
                volumeValue_->setNormalized(value->getFloat(), true);
            return;
        default: break;
        }
        PTimeScalePreviewControllerBase::onChanged(changedObject, message);
        return;
    }
    if (previewer_ && toCmObject(previewer_) == changedObject) {
        if (active_ != 0) {
            // Posted rather than handled here, and only while the controller is active.
            FMessenger::instance()->postMessage(self(), new FMessage("Update Play State"), true);
        }
        return;
    }
    if (awaitedImage_ && changedObject == awaitedImage_) {
        // The wait ends before the redraw; if the image were still not ready, drawing would
        // register for it anew.
        waitForImage(nullptr);
        redrawTimeScale();
        return;
    }
    // The file moved or was written: its clip is made again when it no longer describes it.
    if (changedObject == static_cast<CmObject*>(firstFile())) {
        // Called for its effect: a stale clip is replaced and the ruler fitted before the redraw.
        getClip();
        redrawTimeScale();
        return;
    }
    if (clip_ && changedObject == clip_) {
        redrawTimeScale();
        PTimeScalePreviewControllerBase::onChanged(changedObject, message);
        return;
    }
    PTimeScalePreviewControllerBase::onChanged(changedObject, message);
}

} // namespace vorn::QvMedia
