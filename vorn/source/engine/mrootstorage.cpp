// MRoot's stored forms: the binary record of project files (class versions 0 to 5), the
// attribute form, the project document, and the steps after reading.
#include "engine/mroot.h"

#include "audio/edit/mautofadesetting.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fstream.h"
#include "collect/fxmlattributearchive.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mstoreoptions.h"
#include "media/ppool.h"
#include "storage/fnpath.h"
#include "tempobeat/mtempotrackevent.h"

#include <algorithm>

namespace vorn {

namespace {

// Class versions of the binary record that held further fields.
constexpr int16_t kFirstWithZoomLocations = 1;  // up to 4
constexpr int16_t kFirstWithoutTrackList = 4;   // the track list up to 3
constexpr int16_t kFirstWithoutZoom = 5;
constexpr int16_t kFirstWithAutoFade = 2;
constexpr int16_t kFirstWithEventIds = 3;
// The binary form keeps identifiers and their count in 16 bits.
constexpr int32_t kMaxBinaryId = 0x7FFF;

// A track event of the class read from the archive or restored from the set, cast from the
// object that was made; null when none was.
template <class T>
IPtr<T> asTrack(CmObject* object)
{
    return IPtr<T>::adopt(object ? static_cast<T*>(static_cast<MTrackEvent*>(object)) : nullptr);
}

// The set's marker track, also from the older sub-set "Marker"; null when neither holds one.
IPtr<MMarkerTrackEvent> restoredMarkerTrack(const FAttributes& attributes)
{
    if (CmObject* found = attributes.getObject("Marker Track", "MMarkerTrackEvent"))
        return asTrack<MMarkerTrackEvent>(found);
    FAttributes* older = attributes.getAttributes("Marker");
    return older ? asTrack<MMarkerTrackEvent>(older->getObject("Marker Track", "MMarkerTrackEvent"))
                 : IPtr<MMarkerTrackEvent>();
}

} // namespace

void MRoot::takeGlobalTracks(MTempoTrackEvent* tempo, MSignatureTrackEvent* signature, MMarkerTrackEvent* marker)
{
    setTempoTrackEvent(tempo);
    setSignatureTrackEvent(signature);
    tempo->setLength(getLength());
    signature->setLength(getLength());
    takeMarkerTrack(marker ? marker : IPtr<MMarkerTrackEvent>::adopt(MMarkerTrackEvent::createNamed()).get());
}

void MRoot::finishReading()
{
    rootFlags_ &= ~kModified;
    pool_->setRoot(this);
    setRoot(this);
    for (MTrackEvent* global : getGlobalTracks())
        if (!global->getParentNode())
            global->setRoot(this);
    updateMixerOrder();
}

bool MRoot::store(FAttributes& attributes) const
{
    tellStorageListeners();
    FRwLock& lock = const_cast<MRoot*>(this)->eventLock_;
    lock.lockRead();
    MGroupEvent::store(attributes);
    if (!MStoreOptions::test(MStoreOptions::kOmitProjectFiles)) {
        attributes.setOptionalObject("Working Directory", workingDirectory_, false);
        attributes.setOptionalObject("Pool", pool_, false);
    }
    attributes.setOptionalObject("Tempo Track", static_cast<MTrackEvent*>(tempoEvent_), false);
    attributes.setOptionalObject("Signature Track", static_cast<MTrackEvent*>(signatureEvent_), false);
    attributes.setOptionalObject("Marker Track", static_cast<MTrackEvent*>(markerEvent_), false);
    attributes.setOptionalObject("Auto Fade Settings", autoFade_, false);
    if (!MStoreOptions::test(MStoreOptions::kOmitEventIds)) {
        const_cast<MRoot*>(this)->verifyEventIDs();
        for (const auto& entry : eventIds_) {
            auto* set = new FAttributes;
            set->setInt("ID", entry.first);
            set->setObject("Event", entry.second.get(), false);
            attributes.addSubAttributes("Event IDs", set);
        }
    }
    lock.unlockRead();
    return true;
}

bool MRoot::restore(const FAttributes& attributes)
{
    // A project is its node: a stored root without one is damaged, and restoring it would leave
    // the root without the node everything hangs on.
    if (!attributes.hasAttribute("Node") || !MGroupEvent::restore(attributes))
        return false;
    // A global track that is stored but cannot be made is damage; one not stored is new.
    IPtr<MTempoTrackEvent> tempo = asTrack<MTempoTrackEvent>(attributes.getObject("Tempo Track", "MTempoTrackEvent"));
    IPtr<MSignatureTrackEvent> signature =
        asTrack<MSignatureTrackEvent>(attributes.getObject("Signature Track", "MSignatureTrackEvent"));
    if ((!tempo && attributes.hasAttribute("Tempo Track")) || (!signature && attributes.hasAttribute("Signature Track")))
        return false;
    if (!tempo)
        tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent);
    if (!signature)
        signature = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent);
    IPtr<CmObject> directory = IPtr<CmObject>::adopt(attributes.getObject("Working Directory", "FNPath"));
    if (directory)
        setWorkingDirectory(static_cast<FNPath*>(directory.get()));
    IPtr<CmObject> pool = IPtr<CmObject>::adopt(attributes.getObject("Pool", "PPool"));
    pool_->release();
    pool_ = pool ? static_cast<PPool*>(pool.detach()) : new PPool(this);
    takeGlobalTracks(tempo.get(), signature.get(), restoredMarkerTrack(attributes).get());
    IPtr<CmObject> fades = IPtr<CmObject>::adopt(attributes.getObject("Auto Fade Settings", "MAutoFadeSetting"));
    setAutoFadeSettings(fades ? static_cast<MAutoFadeSetting*>(fades.get())
                              : IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy()).get());
    eventIds_.clear();
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Event IDs");
    while (FAttributes* entry = source.getNextSubAttributes("Event IDs")) {
        int32_t id = 0;
        IPtr<CmObject> event = IPtr<CmObject>::adopt(entry->getObject("Event", "MEvent"));
        if (event && entry->getInt32("ID", id) && id > 0)
            eventIds_.emplace_back(id, IPtr<MEvent>(static_cast<MEvent*>(event.get())));
        entry->release();
    }
    std::stable_sort(eventIds_.begin(), eventIds_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    finishReading();
    return true;
}

bool MRoot::writeBinary(CmStreamContext& archive) const
{
    tellStorageListeners();
    FRwLock& lock = const_cast<MRoot*>(this)->eventLock_;
    lock.lockRead();
    bool written = MGroupEvent::writeBinary(archive) && archive.writeObject(workingDirectory_) &&
                   archive.writeObject(pool_) && archive.writeObject(static_cast<MTrackEvent*>(markerEvent_)) &&
                   archive.writeObject(static_cast<MTrackEvent*>(tempoEvent_)) &&
                   archive.writeObject(static_cast<MTrackEvent*>(signatureEvent_)) && archive.writeObject(autoFade_);
    if (written) {
        const_cast<MRoot*>(this)->verifyEventIDs();
        // Identifiers that do not fit the 16 bits of this form would come back as others: the
        // project is refused here rather than written with wrong references.
        written = int32_t(eventIds_.size()) <= kMaxBinaryId &&
                  std::all_of(eventIds_.begin(), eventIds_.end(), [](const auto& e) { return e.first <= kMaxBinaryId; });
        if (!written)
            archive.setError(CmStreamContext::kStreamFailed, className());
    }
    FStreamer& streamer = archive.getStreamer();
    written = written && streamer.writeInt16(int16_t(eventIds_.size()));
    for (size_t i = 0; written && i < eventIds_.size(); ++i)
        written = streamer.writeInt16(int16_t(eventIds_[i].first)) && archive.writeObject(eventIds_[i].second.get());
    lock.unlockRead();
    return written && archive.getResult() == 0;
}

bool MRoot::readBinary(CmStreamContext& archive)
{
    const int16_t version = archive.getVersion();
    // A project is its node: a record that read a null one in its place is damaged.
    if (!MGroupEvent::readBinary(archive) || !getListNode())
        return false;
    IPtr<CmObject> directory = IPtr<CmObject>::adopt(archive.readHeldObject("FNPath"));
    IPtr<CmObject> pool = directory ? IPtr<CmObject>::adopt(archive.readHeldObject("PPool")) : IPtr<CmObject>();
    if (!pool)
        return false;
    setWorkingDirectory(static_cast<FNPath*>(directory.get()));
    pool_->release();
    pool_ = static_cast<PPool*>(pool.detach());
    // A marker track that is missing or of another class is made new.
    IPtr<MMarkerTrackEvent> marker = asTrack<MMarkerTrackEvent>(archive.readHeldObject("MMarkerTrackEvent"));
    if (!marker && archive.getResult() == CmStreamContext::kStreamFailed)
        return false;
    archive.clearResult();
    IPtr<MTempoTrackEvent> tempo = asTrack<MTempoTrackEvent>(archive.readHeldObject("MTempoTrackEvent"));
    IPtr<MSignatureTrackEvent> signature =
        tempo ? asTrack<MSignatureTrackEvent>(archive.readHeldObject("MSignatureTrackEvent"))
              : IPtr<MSignatureTrackEvent>();
    if (!signature)
        return false;
    takeGlobalTracks(tempo.get(), signature.get(), marker.get());
    // The older records are read past; their objects stay with the archive for later references.
    if (version >= kFirstWithZoomLocations && version < kFirstWithoutZoom)
        IPtr<CmObject>::adopt(archive.readObject("PZoomLocations"));
    if (version >= kFirstWithZoomLocations && version < kFirstWithoutTrackList)
        IPtr<CmObject>::adopt(archive.readObject("PTrackList"));
    if (archive.getResult() == CmStreamContext::kStreamFailed)
        return false;
    archive.clearResult();
    IPtr<CmObject> fades = version >= kFirstWithAutoFade
                               ? IPtr<CmObject>::adopt(archive.readHeldObject("MAutoFadeSetting"))
                               : IPtr<CmObject>();
    if (archive.getResult() == CmStreamContext::kStreamFailed)
        return false;
    archive.clearResult();
    setAutoFadeSettings(fades ? static_cast<MAutoFadeSetting*>(fades.get())
                              : IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy()).get());
    eventIds_.clear();
    if (version >= kFirstWithEventIds) {
        FStreamer& streamer = archive.getStreamer();
        int16_t count = 0;
        if (!streamer.readInt16(count) || !archive.countFits(count, 6))
            return false;
        for (int16_t i = 0; i < count; ++i) {
            int16_t id = 0;
            if (!streamer.readInt16(id))
                return false;
            IPtr<CmObject> event = IPtr<CmObject>::adopt(archive.readHeldObject("MEvent"));
            if (!event) {
                if (archive.getResult() == CmStreamContext::kStreamFailed)
                    return false;
                archive.clearResult();
                continue;
            }
            eventIds_.emplace_back(int32_t(id), IPtr<MEvent>(static_cast<MEvent*>(event.get())));
        }
        std::stable_sort(eventIds_.begin(), eventIds_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    finishReading();
    return true;
}

bool MRoot::writeDocument(FStream& stream) const
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    if (!store(*set))
        return false;
    // The writer leaves the stream's answer to its caller: a document the stream did not take
    // whole is no document.
    FAttributesXmlArchive writer(stream, FAttributesXmlArchive::kSaving);
    return writer.writeAttributes("Project", *set) && stream.isOk();
}

MRoot* MRoot::readDocument(FStream& stream, String& error)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    {
        FAttributesXmlArchive reader(stream, FAttributesXmlArchive::kLoading);
        if (!reader.readAttributes("Project", *set)) {
            error = reader.getErrorText();
            if (error.isEmpty())
                error = ConstString("The project document cannot be read.");
            return nullptr;
        }
    }
    auto* root = new MRoot;
    if (!root->restore(*set)) {
        root->release();
        error = ConstString("The project document holds no valid project.");
        return nullptr;
    }
    return root;
}

} // namespace vorn
