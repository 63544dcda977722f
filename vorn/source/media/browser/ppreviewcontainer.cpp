// QvMedia::PPreviewContainer: its previewers and values, choosing the previewer of a selection
// and showing its panel.
#include "media/browser/ppreviewcontainer.h"

#include "base/iattributes.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/uhostlist.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"
#include "media/qvimedium.h"

#include <cstring>

namespace vorn::QvMedia {

namespace {

// Creates the registered previewers and keeps at most one of them current, chosen by the media
// type of the selection's first item. Selections come in through setMediaSelection or a "Set Media
// Selection" message; applySelection then picks the previewer, hands it the list and remembers the
// items. A panel needs both a current previewer and the host view built for the skin, so
// showPreviewerView is tried after a choice and on "View Added", and does nothing until both
// exist. Value edits arrive in onChanged, which handles two tags itself and leaves the others to
// the current previewer.
IPreviewController* previewerAt(UHostList* list, int32_t index)
{
    FUnknown* item = list->at(index);
    void* face = nullptr;
    if (!item || item->queryInterface(IPreviewController::iid().data(), &face) != kResultOk || !face)
        return nullptr;
    auto* previewer = static_cast<IPreviewController*>(face);
    // queryInterface added a reference. Dropping it leaves a borrowed pointer, good only while the
    // list holds the item.
    previewer->release();
    return previewer;
}

} // namespace

PPreviewContainer::PPreviewContainer()
    : values_(new UValueContainer), previewers_(new UHostList), selection_(new UHostList)
{
    for (int32_t i = 0; i < PPreviewerControllerRegistry::count(); ++i) {
        IPreviewController* previewer = PPreviewerControllerRegistry::at(i)();
        if (!previewer)
            continue;
        previewers_->add(previewer);
        // The list keeps its own reference, so the one from the creation function is given up
        // here.
        previewer->release();
        // The shared values are created further down, so a previewer cannot look them up by tag
        // from within setContainer.
        previewer->setContainer(this);
    }
    values_->newIntValue(0, 1, this, kStart, "start");
    values_->newIntValue(0, 1, this, kStop, "stop");
    values_->newIntValue(0, 1, this, kPause, "pause");
    values_->newIntValue(0, 1, this, kCycle, "cycle");
    values_->newIntValue(0, 1, this, kActivate, "activate")->setInt(1);
    values_->newIntValue(0, 1, this, kContextMode, "contextMode");
    values_->newIntValue(0, 1, this, kAutoplay, "autoplay")->setInt(1);
    values_->newIntValue(0, 1, this, kTransportSync, "transportSync");
    values_->newIntValue(0, 1, this, kPreviewActive, "previewActive")->setInt(1);
    values_->newFloatDefValue(0.0f, 1.0f, 0.75f, this, kCommonPreviewVolume, "commonpreviewvolume")->setFloat(0.75f);
}

PPreviewContainer::~PPreviewContainer()
{
    // A message still pending for this object would otherwise be delivered after its destruction.
    FMessenger::instance()->cancelMessages(static_cast<CmObject*>(this));
    if (hostView_)
        FObject::removeDependent(static_cast<CmObject*>(hostView_), static_cast<CmObject*>(this));
    for (int32_t i = 0; i < previewers_->count(); ++i) {
        if (IPreviewController* previewer = previewerAt(previewers_, i)) {
            previewer->stop();
            // Previewers do not retain the container, so one that outlives the list through
            // another reference must lose its pointer here.
            previewer->setContainer(nullptr);
        }
    }
    previewers_->release();
    selection_->release();
    // The values keep the container as their controller.
    for (int32_t i = 0; i < values_->countValues(); ++i)
        values_->valueAt(i)->setController(nullptr, values_->valueAt(i)->getTag(), false);
    values_->release();
}

tresult PPreviewContainer::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IPreviewContainer::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<IPreviewContainer*>(this);
        return kResultOk;
    }
    return FController::queryInterface(iid, obj);
}

bool PPreviewContainer::isContextMode()
{
    return values_->getInt(kContextMode) != 0;
}

void PPreviewContainer::setMedium(FUnknown* medium, bool allowAutoPlay)
{
    auto* list = new UHostList;
    // A null medium leaves the list empty, which applySelection takes as a wish for no previewer.
    if (medium)
        list->add(medium);
    setMediaSelection(list, allowAutoPlay);
    list->release();
}

void PPreviewContainer::setMediaSelection(UHostList* list, bool allowAutoPlay)
{
    if (!list)
        return;
    // Selecting the playing media again works as a stop switch. The counts must agree and each
    // remembered item must occur in the new list; order does not matter, so A, B matches B, A.
    if (current_ && current_->hasTimeScale() && current_->isPlaying() && list->count() == selection_->count()) {
        bool same = true;
        for (int32_t i = 0; i < selection_->count() && same; ++i) {
            same = false;
            for (int32_t j = 0; j < list->count() && !same; ++j)
                same = list->at(j) == selection_->at(i);
        }
        if (same) {
            current_->stop();
            // With the memory emptied, a later selection of the same items counts as new, even if
            // playback was restarted by other means meanwhile.
            while (selection_->count() > 0)
                selection_->remove(selection_->at(0));
            return;
        }
    }
    applySelection(list, allowAutoPlay);
}

// Only the first item decides the type of a mixed selection. An empty string stands for an empty
// list, an item that is no medium, or missing attributes.
String PPreviewContainer::mediaTypeOf(UHostList* list)
{
    FUnknown* first = list && list->count() > 0 ? list->at(0) : nullptr;
    void* face = nullptr;
    if (!first || first->queryInterface(IMedium::iid().data(), &face) != kResultOk || !face)
        return String();
    auto* medium = static_cast<IMedium*>(face);
    CmObject* attributes = toCmObject(medium->getAttributes());
    // The attributes are borrowed and used after this release, which relies on the list still
    // holding the medium.
    medium->release();
    if (!attributes || !attributes->isTypeOf("FAttributes", true))
        return String();
    const char* type = static_cast<FAttributes*>(attributes)->getString8("MediaType");
    return String(type ? type : "");
}

void PPreviewContainer::applySelection(UHostList* list, bool allowAutoPlay)
{
    if (!list)
        return;
    if (list->count() == 0) {
        selectPreviewer("");
    } else {
        const String type = mediaTypeOf(list);
        // A selection without a known type keeps the current previewer, which still receives the
        // list. A known type that no previewer handles ends with no current previewer.
        if (!type.isEmpty())
            selectPreviewer(type.text8());
    }
    if (current_)
        current_->setMedia(list, allowAutoPlay);
    // The items are copied into the container's own list, so the caller may release its list after
    // the call.
    while (selection_->count() > 0)
        selection_->remove(selection_->at(0));
    for (int32_t i = 0; i < list->count(); ++i) {
        if (FUnknown* item = list->at(i))
            selection_->add(item);
    }
}

IPreviewController* PPreviewContainer::findPreviewer(const char* mediaType) const
{
    if (!mediaType || !*mediaType)
        return nullptr;
    for (int32_t i = 0; i < previewers_->count(); ++i) {
        IPreviewController* previewer = previewerAt(previewers_, i);
        const char* type = previewer ? previewer->getMediaType() : nullptr;
        if (type && std::strcmp(type, mediaType) == 0)
            return previewer;
    }
    return nullptr;
}

void PPreviewContainer::selectPreviewer(const char* mediaType)
{
    if (current_) {
        const char* type = current_->getMediaType();
        // For the same type the previewer stays active and its panel stays in place; only the
        // media changes, through the setMedia call in applySelection.
        if (mediaType && *mediaType && type && std::strcmp(type, mediaType) == 0)
            return;
        current_->stop();
        current_->setActive(false);
        current_ = nullptr;
        if (hostView_)
            hostView_->removeAllViews();
        // Forgetting the shown previewer along with its removed panel lets showPreviewerView build
        // a panel the next time this one is chosen.
        shown_ = nullptr;
    }
    current_ = findPreviewer(mediaType);
    if (current_)
        current_->setActive(true);
    showPreviewerView();
}

void PPreviewContainer::showPreviewerView()
{
    // The last test prevents a second panel for a previewer that is already on show.
    if (!current_ || !hostView_ || shown_ == current_)
        return;
    const URect& size = hostView_->getSizeRect();
    if (UView* view = current_->createView(URect(0, 0, size.getWidth(), size.getHeight()), smallView_, 1)) {
        // The panel follows the previewer area when the browser is resized.
        view->setAttachment(0xF00);
        // The host view takes over the reference that createView answered; a refused panel is
        // released here, and shown_ stays unset so that a later call tries again.
        if (hostView_->addView(view))
            shown_ = current_;
        else
            view->release();
    }
}

void PPreviewContainer::stopPreview()
{
    if (current_)
        current_->stop();
}

UValue* PPreviewContainer::getValue(const char* name)
{
    return values_->getValue(name);
}

UView* PPreviewContainer::createView(FTagNode* element, UIDescription*)
{
    if (!element || !element->isKind(kTagView) || std::strcmp(element->getName().text8(), "previewer") != 0)
        return nullptr;
    // A replaced host view must stop reporting here: onChanged would no longer recognise it and
    // would pass its messages to the previewer.
    if (hostView_)
        FObject::removeDependent(static_cast<CmObject*>(hostView_), static_cast<CmObject*>(this));
    hostView_ = new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("previewer"));
    // The view goes with the panel the skin built; the container forgets it then.
    FObject::addDependent(static_cast<CmObject*>(hostView_), static_cast<CmObject*>(this));
    // The new host view starts empty, so even the current previewer needs its panel built again,
    // which happens on "View Added".
    shown_ = nullptr;
    return hostView_;
}

int64_t PPreviewContainer::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Set Media Selection")) {
        CmObject* list = message->getObject("list");
        // The type is checked before the cast. This path goes straight to applySelection, so
        // repeating the playing selection does not stop it as setMediaSelection would.
        if (list && list->isTypeOf("UHostList", true))
            applySelection(static_cast<UHostList*>(list), message->getInt("allow Auto Play") == 1);
        return 1;
    }
    if (message->isId("View Added")) {
        if (current_)
            showPreviewerView();
        else
            deferUpdate(102);
        return 2;
    }
    return 0;
}

void PPreviewContainer::onChanged(CmObject* changedObject, int32_t message)
{
    // This test comes first so that messages of the host view never reach a previewer.
    if (changedObject && changedObject == hostView_) {
        if (message == kMsgDestroyed) {
            // The hub keeps a dependency until it is removed: left there, it would pass to an
            // object made later at the view's address.
            FObject::removeDependent(static_cast<CmObject*>(hostView_), static_cast<CmObject*>(this));
            hostView_ = nullptr;
            shown_ = nullptr;
        }
        return;
    }
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        if (value->getTag() == kPreviewActive) {
            // Activation and autoplay both follow this value: at 0 both are set to 0, at 1 both to
            // 1.
            values_->editInt(kActivate, value->getInt());
            values_->editInt(kAutoplay, value->getInt());
            return;
        }
        if (value->getTag() == kAutoplay) {
            if (current_) {
                if (value->getInt() != 0)
                    current_->play();
                else
                    current_->stop();
            }
            return;
        }
    }
    // The remaining values, such as start, stop, pause and volume, are the current previewer's
    // business; without one the change is dropped.
    if (current_)
        current_->valueChanged(changedObject, message);
}

} // namespace vorn::QvMedia
