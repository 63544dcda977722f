// MRoot, the project root: the group event at the top of the project tree, the reader/writer
// lock every accessor of the project takes, the queue of changed nodes delivered once per update
// cycle, the project's length and unique track names.
#pragma once

#include "base/flock.h"
#include "base/fstring.h"
#include "engine/iproject.h"
#include "engine/mgroupevent.h"
#include "graphed/gactionprocessor.h"
#include "tempobeat/itempotrack.h"

#include <utility>
#include <vector>

namespace vorn {

class CmUID;
class FMemoryStream;
class FMessage;
class FNPath;
class FPath;
class FStream;
class GDocument;
class GActionProcessor;
class IAudioSetup;
class MAutoFadeSetting;
class MMarkerTrackEvent;
class MTraversalTask;
class PPool;
class ISignatureTrack;
class ITempoTrack;
class UTextEditorView;
class MDataNode;
class MEditContext;
class CmObjectFilter;
class MMacroCommand;
class MRootUpdater;
class MSignatureTrackEvent;
class MTempoTrackEvent;
class MTrackEvent;
class MTransferMatrix;

// The history's hook: every performed action passes the updater's constraint test. The
// project's outside face is IProject2 (asked for as IProject too) and IProjectPrivate.
class MRoot : public MGroupEvent, public IProject2, public IProjectPrivate, public IActionProcessorHook
{
public:
    VORN_DECLARE_CMCLASS(MRoot, MGroupEvent)

    MRoot();

    // IProject and IProject2 answer the outside face, IProjectPrivate its own, with a reference;
    // else the event's.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MGroupEvent::addRef(); }
    uint32_t release() override { return MGroupEvent::release(); }

    // A root is not copied.
    CmObject* clone() const override { return nullptr; }
    // The root is used once: its own instance.
    int32_t getInstanceCount() const override { return 1; }

    double getLength() const override { return MGroupEvent::getLength(); }
    // At most thirty days; nested tracks get the same length.
    void setLength(double length) override;
    // When the content ends beyond the length: that end plus 10 seconds.
    void fitLengthToContent() override;
    // The name of the project file, else the document's title; the event's name without a
    // document. Setting it: see IProject::setName (the event's name without a document).
    FString getName() const override;
    void setName(const ConstString& name) override;
    IPath* getPath() override;
    bool getDocumentName(String& name) override;
    bool isActivating() override { return (rootFlags_ & kActivating) != 0; }
    // The latest absolute end of any event in the project; 0 for an empty project.
    double getContentEnd() const;
    // Names a named track "<name> NN" with the first free number from the count of the
    // project's tracks of its class plus one.
    void makeUniqueTrackName(MTrackEvent* track) const;
    // The same for any named event, counting the project's events of its class; an unnamed
    // event is left alone.
    void makeUniqueEventName(MEvent* event) const;

    // How many track lists the project window shows; with more than one the mixer numbers the
    // tracks list by list.
    void setTrackListCount(int32_t count) { trackListCount_ = count; }
    int32_t getTrackListCount() const { return trackListCount_; }
    // Numbers the tracks that have a mixer channel 1, 2, ... in track order (list by list,
    // the last list first, when there are several). Hidden, automation and auxiliary tracks
    // and tracks without implementation get no number. GUI thread.
    void updateMixerOrder();
    // Gives the studio the held device set-up, the binary form first (else lets it reset the
    // project's device states) and the project's undo history, numbers the mixer order,
    // activates the global tracks that live in no track list, sends "Before Activate" to every
    // track event (the automation tracks too), then activates the tree; kActivating meanwhile.
    // The modified state stays as it was.
    // False when the studio refused the held set-up or the tree refused to activate.
    bool activate() override;
    // Unless the project is being closed, keeps a snapshot of the studio's project devices
    // and has every connected track keep its output's state; then the global tracks that live
    // in no track list and the tree are deactivated, the studio lets the project's device
    // states go and drops the undo history. The modified state stays as it was; a closing
    // project delivers the deferred changes at the end.
    bool deactivate() override;

    // The project's device set-up as the project file stores it: the held snapshot with a
    // reference for the caller; else, for the active project, a new one from the studio; null
    // otherwise and when the studio fails. GUI thread.
    FAttributes* getDeviceSetup();
    // Holds the set-up a project file held, taking over the caller's reference (null drops
    // the held one); the next activation hands it to the studio. GUI thread.
    void setDeviceSetup(FAttributes* setup);
    // Holds the set-up in the binary form an older project file held (big-endian), taking over
    // the caller's reference and rewinding it (null drops the held one); the next activation
    // has the studio read it in preference to an attribute set. GUI thread.
    void setDeviceArchive(FMemoryStream* archive);
    // The project is being closed: its deactivation keeps no snapshot, changed nodes no longer
    // queue, and the deferred changes are delivered once it is deactivated. GUI thread.
    void markClosing();
    bool isClosing() const override { return hasFlag(kClosing); }

    // The record format of the project's audio set-up: its sample rate as set (44100 without a
    // set-up) and its bits per sample (16 without one).
    float getSampleRate() override;
    int32_t getBitDepth() override;
    // The project's folder (findProjectFolder) as a path face, held by the root: the same face
    // answers while the folder stays the same, so that a face kept by a caller stays valid until
    // the folder changes. Null without one. GUI thread.
    IPath* getWorkingDirectoryPath() override;
    // The pool as the outside face sees it.
    FUnknown* getMediaPool() override;
    IMarkerTrack* getMarkerTrack() override;
    // A new track of the class registered under the name in "Track Class", made for this
    // project, as its IProjectObject face with the caller's reference; null when none is made.
    IProjectObject* createTrack(const char* className) override;
    void addStorageNotification(FUnknown* listener) override { addStorageListener(listener); }
    void removeStorageNotification(FUnknown* listener) override { removeStorageListener(listener); }

    // The storage listeners are told first. Then, under the read side of the project's lock: the
    // group event's values, "Working Directory" and "Pool" (both left out while the store
    // options omit media), "Tempo Track", "Signature Track", "Marker Track", "Auto Fade
    // Settings", and the table of event identifiers as "Event IDs" (left out while the store
    // options say so). GUI thread.
    bool store(FAttributes& attributes) const override;
    // The group event's values, then each member, a new one where none is stored (a pool, 120
    // and 4/4, a marker track "Marker", a copy of the application's auto-fade settings; the
    // marker track also from the older "Marker" set). A stored tempo or signature track that
    // cannot be made refuses the project. Then the identifier table and the after-read steps.
    bool restore(const FAttributes& attributes) override;
    // The storage listeners are told first. Then, under the read side of the project's lock: the
    // group event's part, the working directory, pool, marker, tempo and signature tracks and
    // auto-fade settings as object records, an int16 count and the identifier entries (int16
    // identifier, event record). Identifiers or a count beyond 16 bits refuse the write. True
    // while the archive reports no error.
    bool writeBinary(CmStreamContext& archive) const override;
    // Versions 0 to 5: a missing working directory, pool, tempo or signature track refuses the
    // project; a missing marker track or auto-fade settings becomes a new one; the older zoom
    // and track-list records are read and dropped; an identifier entry whose event is missing is
    // skipped unless the stream failed. Then the after-read steps: not modified, the pool and
    // the tree (the global tracks too) get the root, the mixer is numbered.
    bool readBinary(CmStreamContext& archive) override;
    // The project as an attribute document with the element "Project"; false when the project
    // cannot store itself or the stream no longer reports itself good afterwards.
    bool writeDocument(FStream& stream) const;
    // A new project read from such a document (caller's reference), or null with the reason in
    // error when the document is damaged or truncated: nothing of it is restored then.
    static MRoot* readDocument(FStream& stream, String& error);

    // The project's tempo and signature maps, through which its contexts count musical time.
    // A new project has its tempo and signature track events at 120 and 4/4. A map that is no
    // track event of the project replaces it for conversions, and the project then stores no
    // such track. The root holds a reference to each. GUI thread.
    void setTempoTrack(ITempoTrack* track);
    void setSignatureTrack(ISignatureTrack* track);
    ITempoTrack* getTempoTrack() const override { return tempoTrack_.get(); }
    ISignatureTrack* getSignatureTrack() const override { return signatureTrack_.get(); }
    // The project's tempo and signature track events: global tracks that live in no track list,
    // get the root, and are the project's maps; null only after a map that is none was set.
    // Setting null keeps the track. GUI thread.
    void setTempoTrackEvent(MTempoTrackEvent* track);
    void setSignatureTrackEvent(MSignatureTrackEvent* track);
    MTempoTrackEvent* getTempoTrackEvent() const { return tempoEvent_; }
    MSignatureTrackEvent* getSignatureTrackEvent() const { return signatureEvent_; }
    // The global track events (tempo, signature, then the active marker track) that the
    // project has.
    std::vector<MTrackEvent*> getGlobalTracks() const;
    // The project's active marker track: the transport's markers. A new project has one named
    // "Marker" in no track list. Setting one (null is refused) marks the content nodes of the
    // old and the new one changed; the root holds a reference and gives it the root when it
    // lives in no list. GUI thread.
    MMarkerTrackEvent* getMarkerTrackEvent() const { return markerEvent_; }
    void setActiveMarkerTrack(MMarkerTrackEvent* track);

    // The project's media pool, owned by the root. GUI thread.
    PPool* getPool() const { return pool_; }
    // The project's automatic fades; a new project takes a copy of the application's. Setting
    // one takes a reference (null is refused). GUI thread.
    MAutoFadeSetting* getAutoFadeSettings() const { return autoFade_; }
    void setAutoFadeSettings(MAutoFadeSetting* setting);
    // The project's working folder; an empty folder path until the document sets one. Setting
    // one takes a reference (null is refused). GUI thread.
    FNPath* getWorkingDirectory() const { return workingDirectory_; }
    void setWorkingDirectory(FNPath* path);
    // The folder in which the project keeps its own folders ("Audio", "Freeze"): the folder of
    // the project file when the project has one and that folder exists (the project opened from
    // a copy or a new place, or saved into another folder), else the working directory (a
    // project never saved keeps the folder it was made with). Null when neither is there. GUI
    // thread.
    IPtr<FNPath> findProjectFolder() const;
    // Both null, or both the same text: on this system folders differing in case are two folders
    // (FNPath's own comparison ignores case).
    static bool isSameFolder(const FNPath* a, const FNPath* b);

    // The project document that owns the root and its audio set-up: set by the document when
    // it makes or reads the root, cleared when it goes. Not retained; null without document.
    void setDocument(CmObject* document) { document_ = document; }
    CmObject* getDocument() const { return document_; }
    void setAudioSetup(IAudioSetup* setup) { audioSetup_ = setup; }
    IAudioSetup* getAudioSetup() const { return audioSetup_; }

    // Walks the tracks of the track list with the task (with the root's context when contexts
    // are wanted), then, unless the task stopped, each global track that lives in no list,
    // stopping at the first stop. True when the walk was not stopped. GUI thread.
    bool traverse(MTraversalTask& task, bool withContexts, bool withGlobalTracks);

    // The edit context of the event's content (the root's for null), with one reference for the
    // caller: a listed one when there is one, else a chain of new ones from the root's context
    // down to the event. Null for an event without content of its own, and for one that lives
    // in no node unless it is a track (a global track). GUI thread.
    MEditContext* createEditContext(MEvent* event);
    // createEditContext for the value's event, refusing a value that is no event of this project.
    IProjectContext* createContextForValue(FUnknown* value) override;
    // With reuse the listed context of the node, else (or without one) the edit context of its
    // first owner; one reference for the caller, null without owner.
    MEditContext* getNodeContext(MDataNode* node, bool reuse);

    enum PasteMatrixFlags : int32_t
    {
        // Paste only into selected tracks; create no tracks when matching by kind.
        kPasteSelectedTracksOnly = 0x1000,
    };
    // The range start .. end (seconds) of every track as a new matrix (caller's reference) with
    // one transfer track per track in track order, empty ones included; the flags and mode go
    // to each track's MEditMethods::copyRange. Null when the project has no tracks. GUI thread.
    MTransferMatrix* copyRange(double start, double end, int32_t copyFlags, int32_t copyMode);
    // Collects into the macro the commands that paste the matrix with its range starting at
    // the position: into the tracks paired exactly by class in order, else matched by class and
    // name, else in order; tracks that are missing are created. The flags and mode go to each
    // track's MEditMethods::pasteRange. Nothing is performed here. False only without macro or
    // matrix. GUI thread.
    bool insertTransferMatrix(MMacroCommand* macro, MTransferMatrix* matrix, double position, int32_t pasteFlags,
                              int32_t copyMode);

    // The project's undo history, owned by the root. GUI thread.
    GActionProcessor* getActionProcessor() const { return processor_; }

    // The event flag that marks a project being closed.
    static constexpr uint32_t kClosing = MEvent::kPositionLocked;

    enum RootFlags : uint32_t
    {
        kEditSolo = 0x1,
        kModified = 0x2,
        // An editor's drag sizes or moves events; never stored.
        kDragUnderWay = 0x4,
        kActivating = 0x8,
        kUpdatesSuspended = 0x10,
        kRemovingTracks = 0x20,
        kIdleWork = 0x40,
        kChangedForDisplay = 0x80,
        kActivated = 0x100,
    };
    uint32_t getRootFlags() const { return rootFlags_; }
    // Modified while the flag is set, the history stands elsewhere than at the last save, an
    // edit recorded there left it standing there (merged into the saved step, or no history
    // kept), the last key the notepad editor told of changed its text, or the pool is modified.
    bool isModified() const override;
    void setModified() override { rootFlags_ |= kModified; }
    // Remembers the history's position, clears the flag and tells the pool.
    void markSaved() override;

    // Edit solo: every edit-solo mark and every solo edit solo made are cleared first; when on,
    // the content nodes of the events are marked and the frozen audio tracks that are not
    // soloed are soloed (and marked for the reset). Audio tracks reset their playback when the
    // state changed or is on. GUI thread.
    void setEditSolo(bool on, const std::vector<MEvent*>& events);
    bool isEditSolo() const { return (rootFlags_ & kEditSolo) != 0; }

    // Takes the tracks out of the tree at once, outside the history, and removes from the
    // history every action that refers to one of them or to a node or event that goes with them
    // (their lists, automation nodes and parts' nodes, also one taken out of such a node earlier);
    // then delivers the pending changes and, in at most five rounds, the posted messages. The
    // tracks go with their last reference. kRemovingTracks meanwhile.
    // GUI thread.
    void removeTracksImmediately(const std::vector<MEvent*>& tracks);
    bool isRemovingTracksImmediately() const { return (rootFlags_ & kRemovingTracks) != 0; }

    // Persistent identifiers of events: an event keeps the identifier it was given; a new one
    // gets the last identifier plus 1 (1 in an empty table). 0 for null and structural events.
    // The table holds a reference to each event until verifyEventIDs drops it. GUI thread.
    int32_t assignEventID(MEvent* event);
    // Null when the identifier is unknown, and with verify also when the event has left the
    // tree. No reference added.
    MEvent* findEventByID(int32_t id, bool verify) const;
    // The identifier the table holds for the event; 0 when it holds none.
    int32_t findIDOfEvent(const MEvent* event) const;
    // Drops the entries whose events are no longer in the tree.
    void verifyEventIDs();

    // Unique identifiers of events, kept as the event's saved attribute "RUID" (a CmUID).
    // getEventUID makes and stores a new one for an event that has none; it answers the
    // event's own object (no reference for the caller), null for null or when no identifier
    // can be generated. findEventByUID answers the first event of the list with the same
    // identifier, null when none has it. GUI thread.
    static constexpr uint32_t kIdEventUID = eventAttributeId("RUID");
    static bool hasEventUID(const MEvent* event);
    static CmUID* getEventUID(MEvent* event);
    static MEvent* findEventByUID(const std::vector<MEvent*>& events, const CmUID* uid);

    // Whether the installed project list has this root as its active one.
    bool isActiveRoot() const;
    // The end of the project: its start plus its length.
    double getProjectEnd() const { return getStart() + getLength(); }
    // Marks the root changed for the displays (kChangedForDisplay, cleared when the next change
    // of the root has been delivered) and announces the change. GUI thread.
    void markChangedForDisplay();
    bool isChangedForDisplay() const { return (rootFlags_ & kChangedForDisplay) != 0; }
    // Hands the message down the tree from the event (an event of this project, or the root
    // itself), in the context that holds it; nothing for an event in no node. GUI thread.
    void broadcastFrom(MEvent* event, FMessage* message);
    int32_t countEventIDs() const { return int32_t(eventIds_.size()); }

    // Tracks registered by name ("Arranger", "Transpose"); a second registration replaces the
    // first. The root holds a reference to each.
    void registerNamedTrack(const ConstString& name, MEvent* event);
    // Null when none is registered; no reference added.
    MEvent* findNamedTrack(const ConstString& name) const;
    void unregisterNamedTrack(const ConstString& name);

    // The lock the accessors of every node of this project take. Any thread.
    FRwLock& getEventLock() { return eventLock_; }

    // Once the root has been activated, changed nodes queue with the updater, which works them
    // out at the next idle (or when deliverChanges is called); before, addChangedNode refuses
    // and the node completes its change at once. Activation switches queueing on.
    void setUpdater(bool on) { hasUpdater_ = on; }
    bool queuesChanges() const { return hasUpdater_; }
    MRootUpdater* getUpdater() const { return updater_; }
    // Suspended updates drop the nodes' pending changes instead of delivering them, and the
    // root stops hearing its updater; resuming announces the pass owed meanwhile (queued nodes,
    // or a tempo changed during a drag that has ended).
    void suspendUpdates(bool on);
    bool areUpdatesSuspended() const { return (rootFlags_ & kUpdatesSuspended) != 0; }
    // For an editor's manipulator to set on the root of its edit context while a drag sizes or
    // moves events and clear when the drag ends (no manipulator sets it yet). Meanwhile the
    // updates leave out the playback invalidation and the wait cursor, folder data tracks do
    // not rebuild and track colours do not follow the root; the tracks and lanes that count
    // ticks follow a tempo changed meanwhile once it ends. GUI thread.
    void setDragUnderWay(bool on);
    bool isDragUnderWay() const { return (rootFlags_ & kDragUnderWay) != 0; }
    // Queues the node once with the updater; false when nodes do not queue. Any thread.
    bool addChangedNode(MDataNode* node);
    void removeChangedNode(MDataNode* node);
    int32_t countChangedNodes() const;
    // Drops the queued nodes, each completing its update. GUI thread.
    void discardPendingUpdates();
    // Works out every queued node's change now (GUI thread).
    void deliverChanges();
    // The updater's deferred change makes it work out the queued nodes.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Idle": while the global transport plays and the project ends less than 30 s after its
    // position, the project becomes 330 s longer than the position; then the finished record
    // macros become undo steps, under the idle lock with kIdleWork set. "TextEditTyping" (a key
    // typed into a notepad of the project, told before the editor handles it) marks the project
    // modified once that key turns out to have changed the notepad's text, at the next such
    // message or "Idle"; keys that move the caret, select or copy leave it. Answers 1 for every
    // message.
    int64_t notify(FMessage* message) override;
    // Ends the open replacement batch once the root's change was delivered.
    void updateDone(int32_t message) override;

    // The record macro of a running take, shared by the recorders of every track. With create a
    // missing one is made (the undo history stays suspended until it is handed back) and
    // answered without a reference for the caller; an existing one comes with a reference.
    // Null without one and without create. Any thread (idle lock).
    MMacroCommand* getRecordMacro(bool create);
    // Hands a reference back. The last one resumes the history and queues the macro with the
    // updater to become an undo step at idle, or releases it when nothing was recorded. Any
    // other object is only released. Any thread (idle lock).
    void finishRecordMacro(MMacroCommand* macro);
    bool isRecordMacroOpen() const { return recordMacro_ != nullptr; }
    // Whether the open record macro or one of its commands passes the filter; false without
    // one. Any thread (idle lock).
    bool recordMacroMatches(CmObjectFilter* filter);

    // Listeners told before the project is written or stored (those that are
    // IProjectStorageNotification, in order); those that are edit hooks take part in the
    // constraint test. The root holds a reference to each; adding one twice adds it once.
    // GUI thread.
    void addStorageListener(FUnknown* listener);
    void removeStorageListener(FUnknown* listener);
    const std::vector<FUnknown*>& getStorageListeners() const { return storageListeners_; }

    // The history's hook.
    void willRecord(GAction* action) override;
    void didUndo(GAction*) override {}
    void didRedo(GAction*) override {}

protected:
    ~MRoot() override;

private:
    void giveNumberedName(MEvent* event, const std::vector<MEvent*>& sameClass) const;
    // The document as the framework's document; null without one.
    GDocument* getGDocument() const;
    // The project file: the document's path, once the document is gone the path it had; null
    // without either.
    FPath* getFilePath() const;
    // Tells each storage listener that the project is about to be written or stored.
    void tellStorageListeners() const;
    // The project is modified when the notepad editor last typed into shows another text than
    // before the key; the editor is let go. GUI thread.
    void settleTyping();

    GActionProcessor* processor_;
    // Releases the global tracks, detached from the root.
    void releaseGlobalTracks();
    // The read global tracks become the project's, at the project's length; a new marker track
    // "Marker" without one.
    void takeGlobalTracks(MTempoTrackEvent* tempo, MSignatureTrackEvent* signature, MMarkerTrackEvent* marker);
    // Not modified; the pool, the tree and the global tracks get the root; mixer numbers.
    void finishReading();
    // Holds the track as the active marker track (giving it the root when it lives in no list)
    // and releases the old one, announcing nothing.
    void takeMarkerTrack(MMarkerTrackEvent* track);

    IPtr<ITempoTrack> tempoTrack_;
    IPtr<ISignatureTrack> signatureTrack_;
    MTempoTrackEvent* tempoEvent_ = nullptr;
    MSignatureTrackEvent* signatureEvent_ = nullptr;
    MMarkerTrackEvent* markerEvent_ = nullptr;
    PPool* pool_ = nullptr;
    MAutoFadeSetting* autoFade_ = nullptr;
    FNPath* workingDirectory_ = nullptr;
    // The folder getWorkingDirectoryPath answered last: the face it answered stays valid.
    IPtr<FNPath> answeredFolder_;
    CmObject* document_ = nullptr;
    IAudioSetup* audioSetup_ = nullptr;
    // The serial of the history's node at the last save.
    uint64_t savedUndoSerial_ = 0;
    // An edit was recorded while the history stood at the last save with no step after it.
    bool recordedAtSaved_ = false;
    // The last such edit joined an open group.
    bool groupedAtSaved_ = false;
    uint32_t rootFlags_ = 0;
    std::vector<std::pair<int32_t, IPtr<MEvent>>> eventIds_;
    std::vector<std::pair<FString, IPtr<MEvent>>> namedTracks_;
    FRwLock eventLock_{"FRwLock"};
    FLock idleLock_{"FLock"};
    MRootUpdater* updater_;
    MMacroCommand* recordMacro_ = nullptr;
    FAttributes* deviceSetup_ = nullptr;
    FMemoryStream* deviceArchive_ = nullptr;
    std::vector<FUnknown*> storageListeners_;
    bool hasUpdater_ = false;
    int32_t trackListCount_ = 1;
    // The notepad editor told of a key, and its text before the key: the editor handles the key
    // after telling, so whether it changed the text is seen only afterwards.
    IPtr<UTextEditorView> typingView_;
    String typedText_;
};

} // namespace vorn
