// MFolderDataTrack and MFolderDataEvent: building a folder's blocks from its tracks' events,
// keeping their selection and mute states, and following the folder's changes and recording.
#include "engine/mfolderdatatrack.h"

#include "audio/curves/mrange.h"
#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcontentwalk.h"
#include "engine/mdatanode.h"
#include "engine/mfoldereditmethods.h"
#include "engine/mfoldertrack.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/ustringvalue.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"
#include "transport/tgtransport.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Builds the blocks that stand on a folder track for the events of the tracks below it, and keeps
// them in step with those events. A full rebuild gathers ranges from the child tracks, replaces
// the blocks in the data track's own node and carries the selection across; each block holds its
// range with the events it covers. onChanged picks between a full rebuild, a refresh of mutes and
// a plain change notice. During a recording rebuild does nothing: stopRecord posts a message, and
// notify clears the recording mark before rebuilding.
FUnknown* createDataTrack() { return static_cast<CmObject*>(new MFolderDataTrack); }
FUnknown* createDataEvent() { return static_cast<CmObject*>(new MFolderDataEvent); }

// Slack for comparing times, used both when events are matched to a block's span and when a
// remembered selection is matched to a new block.
constexpr double kTolerance = 0.0001;
// The lane-track bit of the track flag word: such tracks give no blocks.
constexpr uint32_t kLaneTrack = 0x1;
// Node change flags the data track reacts to.
constexpr uint32_t kModifiedOrChanged = MDataNode::kModified | MDataNode::kChanged;
constexpr uint32_t kExpandedOrCollapsed = 0x400;
constexpr uint32_t kMuteThroughData = MFolderDataTrack::kMuteChangeFlags;

// One mode for all data tracks, which is why setFolderDataMode has to rebuild the tracks of every
// root.
int32_t gFolderDataMode = MFolderDataTrack::kAlwaysShowData;

// The argument of the "Rebuild" that the end of a recording posts.
constexpr const char* kRecordStopped = "Record Stopped";

// Each covered event adds 1 when muted and takes 1 away when not.
int32_t muteBalance(const MFolderRange& range)
{
    // Three muted events and one unmuted give 2, so the block is muted; two of each give 0, and it
    // is not. A range without candidates also gives 0.
    int32_t balance = 0;
    for (const MFolderRange::Candidate& candidate : range.getCandidates())
        balance += candidate.event->isMuted() ? 1 : -1;
    return balance;
}

uint64_t keyOf(const MFolderRange& range)
{
    // The sum does not depend on the order of the candidates, so a block covering the same event
    // objects gets the same key after a rebuild.
    uint64_t key = 0;
    for (const MFolderRange::Candidate& candidate : range.getCandidates())
        key += uint64_t(reinterpret_cast<uintptr_t>(candidate.event.get()));
    return key;
}

// The events of the context's content lying entirely in [a, b], from nested tracks too.
void collectSpan(const MContext& ctx, double a, double b, std::vector<MFolderRange::Candidate>& list)
{
    MEvent* container = ctx.getContainer();
    forEachContentEvent(container, MAccessor::kRead, [&](MEvent* e) {
        if (e->isPointEvent())
            return;
        if (e->isTrack()) {
            // The nested context keeps the starts and ends below this track absolute, so they can
            // be compared with the same a and b.
            collectSpan(MContext(ctx, e), a, b, list);
            return;
        }
        const double c = ctx.getAbsoluteStart(e);
        const double d = ctx.getAbsoluteEnd(e);
        // For a span from 4 to 8, an event from 3.99995 to 8.00005 is taken and one from 6 to 9 is
        // not. The untolerant tests c < b and d > a keep out an event that merely touches the
        // span, such as one from 8 to 8.00005.
        if (c > a - kTolerance && c < b && d > a && d < b + kTolerance)
            list.push_back(MFolderRange::Candidate{IPtr<MEvent>(e), container});
    });
}

void collectTracksBelow(MEvent* track, std::vector<MEvent*>& tracks)
{
    forEachContentEvent(track, MAccessor::kRead, [&](MEvent* e) {
        if (!e->isTrack())
            return false;
        // A track is added before the tracks below it, so parents precede their children in the
        // list.
        tracks.push_back(e);
        collectTracksBelow(e, tracks);
        return true;
    });
}

// Every folder track in the content of the container, at any depth.
void collectFolders(MEvent* container, std::vector<MFolderTrack*>& folders)
{
    forEachContentEvent(container, MAccessor::kRead, [&](MEvent* e) {
        if (!e->isTrack())
            return;
        if (e->isTypeOf("MFolderTrack", true))
            folders.push_back(static_cast<MFolderTrack*>(e));
        // The search goes on below every track, folder or not, so folders nested in other folders
        // are found too.
        collectFolders(e, folders);
    });
}

} // namespace

const FUID& IVolatileEvent::iid()
{
    static const FUID id = FUID::fromInts(0x17B111EB, 0x6B32449B, 0xAC2B1EC4, 0xF9690DDD);
    return id;
}

MetaClass MFolderDataTrack::metaClass("MFolderDataTrack", &createDataTrack, nullptr, &MTrackEvent::metaClass);
MetaClass MFolderDataEvent::metaClass("MFolderDataEvent", &createDataEvent, nullptr, &MEvent::metaClass);

// ---------------------------------------------------------------------------------------------

MFolderDataTrack::MFolderDataTrack() = default;

MFolderDataTrack::MFolderDataTrack(const MContext& folderContext) : folderContext_(folderContext)
{
    MEvent* container = folderContext_.getContainer();
    MRoot* root = container ? container->getRoot() : nullptr;
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack(root));
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode());
    MFolderTrack* folder = getFolderTrack();
    if (folder)
        node->setName(folder->getName());
    setTrack(track.get());
    // The list node must be in place before the rebuild below, which returns at once without one.
    setListNode(node.get());
    attach();
    if (container) {
        setLength(container->getLength());
        setStart(container->getStart());
    }
    if (root) {
        setRoot(root);
        rebuild(true);
        setParentNode(root->getListNode());
    } else {
        rebuild(true);
    }
    if (folder && folder->isSelected())
        MTrackEvent::setSelected(true);
}

// The copy refers to the same folder but does not attach itself, so the folder goes on naming the
// data track it had.
MFolderDataTrack::MFolderDataTrack(const MFolderDataTrack& other)
    : MTrackEvent(other), IRecord(), folderContext_(other.folderContext_)
{
}

// The transport and the messenger may both still refer to this object: as a recorder, and as the
// target of a posted "Rebuild". Both ties are cut before the folder's pointer is cleared.
MFolderDataTrack::~MFolderDataTrack()
{
    if (registeredRecorder_) {
        if (TGTransport* transport = TGTransport::instance())
            transport->removeRecord(this);
    }
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    detach();
}

MFolderTrack* MFolderDataTrack::getFolderTrack() const
{
    MEvent* container = folderContext_.getContainer();
    return container && container->isTypeOf("MFolderTrack", true) ? static_cast<MFolderTrack*>(container) : nullptr;
}

void MFolderDataTrack::attach()
{
    if (MFolderTrack* folder = getFolderTrack())
        folder->setDataTrack(this);
}

void MFolderDataTrack::detach()
{
    MFolderTrack* folder = getFolderTrack();
    // The folder may name another data track by now, for instance when a copy is destroyed; that
    // link must stay.
    if (folder && folder->getDataTrack() == this)
        folder->setDataTrack(nullptr);
}

FString MFolderDataTrack::getName() const
{
    // The name is asked from the folder each time, so renaming the folder needs no update here.
    MFolderTrack* folder = getFolderTrack();
    return folder ? folder->getName() : MTrackEvent::getName();
}

bool MFolderDataTrack::isLocked() const
{
    MFolderTrack* folder = getFolderTrack();
    return folder ? folder->isLocked() : MTrackEvent::isLocked();
}

int32_t MFolderDataTrack::getFolderDataMode()
{
    return gFolderDataMode;
}

void MFolderDataTrack::setFolderDataMode(int32_t mode)
{
    if (mode == gFolderDataMode)
        return;
    gFolderDataMode = mode;
    // Without a project object the mode is still stored, and later rebuilds use it.
    MProject* projects = MProject::getInstance();
    if (!projects)
        return;
    for (int32_t i = 0; i < projects->countRoots(); ++i) {
        std::vector<MFolderTrack*> folders;
        collectFolders(projects->getRoot(i), folders);
        for (MFolderTrack* folder : folders) {
            // Folders that have no data track are passed over; changing the mode creates none.
            MTrackEvent* data = folder->getDataTrack();
            if (data && data->isTypeOf("MFolderDataTrack", true))
                static_cast<MFolderDataTrack*>(data)->rebuild(true);
        }
    }
}

const char16_t* MFolderDataTrack::dataModeText(int32_t mode)
{
    switch (mode) {
    case kAlwaysShowData:
        return UTranslator::translateText(u"Always Show Data");
    case kNeverShowData:
        return UTranslator::translateText(u"Never Show Data");
    case kHideDataWhenExpanded:
        return UTranslator::translateText(u"Hide Data When Expanded");
    default:
        return nullptr;
    }
}

void MFolderDataTrack::dataModePreferenceChanged(UValue* value, int32_t reason)
{
    if (!value || value->getTag() != kDataModeTag)
        return;
    // The callback works both ways: kShowSetting loads the current mode into the value, and any
    // other reason applies the value as the new mode.
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(gFolderDataMode);
    else
        setFolderDataMode(value->getInt());
}

bool MFolderDataTrack::addDataModePreference(GPreferenceManager& manager)
{
    auto* modes = new UStringListValue();
    // The entries are added in the order of the mode values, because the value picked is passed to
    // setFolderDataMode as it stands.
    for (int32_t mode = kAlwaysShowData; mode <= kHideDataWhenExpanded; ++mode)
        modes->add(dataModeText(mode));
    auto* preference = new GPreferenceValue(GPreferenceValue::kOptionMenu,
                                            UTranslator::translateText(u"Show Data on Folder Tracks"),
                                            &MFolderDataTrack::dataModePreferenceChanged, kDataModeTag, modes);
    preference->bind("PEventEdit", "Show Folder Data Mode");
    const char16_t* page[] = {UTranslator::translateText(u"Editing"), nullptr};
    return manager.addPreference(preference, page, "Folders", false);
}

bool MFolderDataTrack::showsData() const
{
    switch (gFolderDataMode) {
    case kNeverShowData:
        return false;
    case kHideDataWhenExpanded: {
        MFolderTrack* folder = getFolderTrack();
        // A data track without a folder has nothing that could be expanded, so its data is shown.
        return !folder || !folder->isExpanded();
    }
    default:
        return true;
    }
}

// Recomputes the mute state of the existing blocks from their stored candidates without replacing
// a block, so selection and extents stay. A block without stored candidates keeps the state it
// has.
void MFolderDataTrack::refreshMutes()
{
    MListNode* node = getListNode();
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(node ? node->newAccessor(MAccessor::kWrite) : nullptr);
    if (!accessor)
        return;
    while (MEvent* e = accessor->next()) {
        if (!e->isTypeOf("MFolderDataEvent", true))
            continue;
        MFolderRange* range = static_cast<MFolderDataEvent*>(e)->getCandidates();
        if (!range)
            continue;
        e->setMuted(muteBalance(*range) > 0);
        node->childChanged(e, false);
    }
}

// Works in stages: leave early when recording or hidden, refresh mutes alone when not full, else
// gather the ranges of the child tracks, note the selection, clear the node and add new blocks.
// The old blocks are not touched until the ranges are complete.
void MFolderDataTrack::rebuild(bool full)
{
    if (isRecording())
        return;
    MListNode* node = getListNode();
    if (!node)
        return;
    if (!showsData()) {
        // The count is tested first so that an empty node is not opened for writing.
        if (node->countEvents() > 0) {
            IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kWrite));
            accessor->removeAll();
        }
        return;
    }
    if (!full) {
        refreshMutes();
        return;
    }

    // Both flags are cleared and then collected again from the children, because onChanged uses
    // them to decide whether a tempo or signature change matters.
    setTrackFlags(getTrackFlags() & ~(kMusicalContent | kBarContent));
    std::vector<IPtr<MFolderRange>> ranges;
    MFolderTrack* folder = getFolderTrack();
    MListNode* folderNode = folder ? folder->getListNode() : nullptr;
    IPtr<MAccessor> children = IPtr<MAccessor>::adopt(folderNode ? folderNode->newAccessor(MAccessor::kRead) : nullptr);
    bool recording = false;
    for (int32_t i = 0, n = children ? children->count() : 0; i < n; ++i) {
        MEvent* child = children->at(i);
        if (!child || !child->isTrack())
            continue;
        int64_t hidden = 0;
        // A missing attribute or a value of 0 means the track is not hidden and takes part.
        if (child->getIntAttribute(kIdHidden, hidden) && hidden > 0)
            continue;
        if (static_cast<MTrackEvent*>(child)->getTrackFlags() & kLaneTrack)
            continue;
        const MContext childContext(folderContext_, child);
        MTrackEvent* childData =
            child->isTypeOf("MFolderTrack", true) ? static_cast<MFolderTrack*>(child)->getDataTrack() : nullptr;
        // A nested folder passes on the flags its own data track has gathered, so musical content
        // deeper down also marks the outer folder.
        const uint32_t childFlags = childData ? childData->getTrackFlags() : 0;
        bool musical = (childFlags & kMusicalContent) || child->getDomain().isMusical();
        bool bars = (childFlags & kBarContent) || child->getDomain().getKind() == kTimeBars;
        // Each child adds to the same vector of ranges, so one block can stand for events of
        // several tracks.
        const bool complete = computeFolderRanges(childContext, ranges, recording, &musical, &bars);
        setTrackFlags(getTrackFlags() | (musical ? kMusicalContent : 0) | (bars ? kBarContent : 0));
        // An incomplete result with recording set ends the gathering: the ranges so far are not
        // used, and this track waits for the recording to end.
        if (!complete && recording) {
            setRecording(true);
            break;
        }
    }
    children = nullptr;
    if (isRecording()) {
        TGTransport* transport = TGTransport::instance();
        // The flag prevents a second registration and tells the destructor and endRecording
        // whether there is one to remove.
        if (transport && !registeredRecorder_)
            registeredRecorder_ = transport->addRecord(this);
        return;
    }

    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kWrite));
    std::vector<uint64_t> selectedKeys;
    while (MEvent* e = accessor->next()) {
        // The keys have to be read before removeAll, after which the old blocks may be gone.
        if (e->isSelected() && e->isTypeOf("MFolderDataEvent", true))
            selectedKeys.push_back(static_cast<MFolderDataEvent*>(e)->getKey());
    }
    accessor->removeAll();
    CmObject* remembered = getObjectAttribute(kIdSelection);
    // A range remembered in this attribute also selects blocks, by start and end, where the keys
    // cannot match because the covered events are different objects.
    const MRange* selection = remembered && remembered->isTypeOf("MRange", true) ? static_cast<MRange*>(remembered) : nullptr;
    for (const IPtr<MFolderRange>& range : ranges) {
        auto* block = new MFolderDataEvent();
        block->setDataTrack(this);
        block->setStart(range->getStart());
        block->setLength(range->getEnd() - range->getStart());
        block->setCandidates(range.get());
        block->setKey(keyOf(*range));
        // The same rule as in refreshMutes, since a whole number of at least 1 is one above 0:
        // muted events must outnumber the others.
        if (!range->getCandidates().empty() && muteBalance(*range) >= 1)
            block->setMuted(true);
        // With a remembered range from 4 to 8, a block from 4.00005 to 8 is selected, as the
        // difference of 0.00005 is below the tolerance.
        const bool overSelection = selection && std::fabs(selection->start - range->getStart()) < kTolerance &&
                                   std::fabs(selection->end - range->getEnd()) < kTolerance;
        if (overSelection ||
            std::find(selectedKeys.begin(), selectedKeys.end(), block->getKey()) != selectedKeys.end())
            block->setSelected(true);
        // The node did not take the block when add fails, so the reference from new is released
        // here.
        if (!accessor->add(block))
            block->release();
    }
    // The remembered range serves one rebuild. It is removed after the loop because selection
    // points to the object the attribute holds.
    removeAttribute(kIdSelection);
}

// Searches by the extent of the block, not its stored range, and appends to the list without
// clearing it.
void MFolderDataTrack::collectEvents(const MEvent& dataEvent, std::vector<MFolderRange::Candidate>& list) const
{
    const double a = dataEvent.getStart();
    const double b = a + dataEvent.getLength();
    forEachContentEvent(getFolderTrack(), MAccessor::kRead, [&](MEvent* child) {
        if (child->isTrack())
            collectSpan(MContext(folderContext_, child), a, b, list);
    });
}

MEditMethods& MFolderDataTrack::getEditMethods() const { return MFolderEditMethods::forDataTracks(); }

void MFolderDataTrack::onChanged(CmObject* changedObject, int32_t message)
{
    MRoot* root = getRoot();
    const bool tempo = changedObject && root && changedObject == static_cast<CmObject*>(root->getTempoTrackEvent());
    if (tempo || (changedObject && root && changedObject == static_cast<CmObject*>(root->getSignatureTrackEvent()))) {
        // Only blocks over musical content move with the tempo, and with the signature only those
        // over content counted in bars. Not while a drag is under way: the root's updater owes the
        // change until the drag ends.
        if (!root->isDragUnderWay() && (getTrackFlags() & (tempo ? kMusicalContent : kBarContent)))
            rebuild(true);
        return;
    }
    MFolderTrack* folder = getFolderTrack();
    MListNode* folderNode = folder ? folder->getListNode() : nullptr;
    // This also covers a folder without a node: changedObject is not null here, so it differs from
    // a null folderNode and the node is not used below.
    if (!changedObject || changedObject != folderNode || folderNode->countEvents() == 0)
        return;
    if (root && root->isDragUnderWay())
        return;
    const uint32_t pending = folderNode->getPending();
    MListNode* own = getListNode();
    // In this mode expanding or collapsing the folder changes what showsData answers, so the
    // blocks must be removed or built anew.
    if (gFolderDataMode == kHideDataWhenExpanded && (pending & kExpandedOrCollapsed)) {
        rebuild(true);
    } else if ((pending & MDataNode::kChildOfTrackChanged) && (pending & kModifiedOrChanged)) {
        // When the only flags pending on the own node are the mute flags, the blocks still cover
        // the same events and refreshing their mutes is enough.
        rebuild(!own || own->getPending() != kMuteThroughData);
    } else if (own && (pending & (MDataNode::kChanged | MDataNode::kNameChanged | kMuteThroughData))) {
        // Here the blocks stay as they are and the change is just passed on. A new folder name
        // needs no more, since track and blocks ask the folder for it.
        own->addDirtyFlags(MDataNode::kChanged);
        own->changed(kMsgChanged);
    }
}

int64_t MFolderDataTrack::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Rebuild")) {
        // The recording has to end first, because rebuild returns at once while isRecording is
        // true.
        if (message->getInt(kRecordStopped) > 0)
            endRecording();
        rebuild(true);
        return 1;
    }
    // Both messages go to the folder, whose answer is returned; 0 stands for no folder or an
    // unknown message.
    if (message->isId("Select None") || message->isId("Find Objects")) {
        MFolderTrack* folder = getFolderTrack();
        return folder ? folder->notify(message) : 0;
    }
    return 0;
}

void MFolderDataTrack::stopRecord()
{
    // The transport calls this while it walks its recorders under its lock, on its own thread:
    // the mark is cleared, the recorder removed and the rebuild run later on the GUI thread.
    if (FMessenger* messenger = FMessenger::instance()) {
        auto* message = new FMessage("Rebuild");
        message->setInt(kRecordStopped, 1);
        messenger->postMessage(static_cast<CmObject*>(this), message);
    }
}

void MFolderDataTrack::endRecording()
{
    setRecording(false);
    if (registeredRecorder_) {
        if (TGTransport* transport = TGTransport::instance())
            transport->removeRecord(this);
        registeredRecorder_ = false;
    }
}

// ---------------------------------------------------------------------------------------------

MFolderDataEvent::MFolderDataEvent(const MFolderDataEvent& other)
    : MEvent(other), IVolatileEvent(), key_(other.key_), start_(other.start_), length_(other.length_)
{
}

tresult MFolderDataEvent::queryInterface(const uint8_t* iid, void** obj)
{
    // The extra interface is tried first; other ids, and a null obj, are left to MEvent.
    if (obj && answerInterface<IVolatileEvent>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

MFolderDataTrack* MFolderDataEvent::getDataTrack() const
{
    CmObject* track = getObjectAttribute(kIdParent);
    return track && track->isTypeOf("MFolderDataTrack", true) ? static_cast<MFolderDataTrack*>(track) : nullptr;
}

void MFolderDataEvent::setDataTrack(MFolderDataTrack* track)
{
    // A plain pointer is stored because the track holds this event through its node, and a counted
    // reference back would form a cycle. Copies do not receive the attribute, so a copied block
    // has no data track until one is set.
    setObjectAttribute(kIdParent, track, FAttributeList::kPlainPointer, kAttrNotSaved | kAttrNotCopied);
}

MFolderRange* MFolderDataEvent::getCandidates() const
{
    CmObject* range = getObjectAttribute(kIdCandidates);
    return range && range->isTypeOf("MFolderRange", true) ? static_cast<MFolderRange*>(range) : nullptr;
}

void MFolderDataEvent::setCandidates(MFolderRange* range)
{
    // The attribute takes its own reference, so the range outlives the local vector in rebuild and
    // the local pointer in getFolderCandidates.
    setObjectAttribute(kIdCandidates, range, FAttributeList::kAddReference, kAttrNotSaved | kAttrNotCopied);
}

bool MFolderDataEvent::isEditable() const
{
    MFolderDataTrack* track = getDataTrack();
    // Blocks are locked against editing while their track records; without a data track MEvent
    // alone decides.
    return !(track && track->isRecording()) && MEvent::isEditable();
}

FString MFolderDataEvent::getName() const
{
    MFolderDataTrack* track = getDataTrack();
    MFolderTrack* folder = track ? track->getFolderTrack() : nullptr;
    if (folder)
        return folder->getName();
    return FString(UTranslator::translateText(u"Folder"));
}

bool MFolderDataEvent::collectEvents(std::vector<MFolderRange::Candidate>& list)
{
    MFolderDataTrack* track = getDataTrack();
    if (!track)
        return false;
    track->collectEvents(*this, list);
    // True means that a data track was there to search, even if no event was found.
    return true;
}

// ---------------------------------------------------------------------------------------------

MFolderRange* getFolderCandidates(MEvent* track, MEvent* event)
{
    if (!track || !event || !track->isTypeOf("MFolderDataTrack", true) || !event->isTypeOf("MFolderDataEvent", true))
        return nullptr;
    auto* block = static_cast<MFolderDataEvent*>(event);
    // A block made by rebuild has its range already. One without it, such as a copy, gets the
    // range computed from its extent on first request and stored for later calls.
    if (MFolderRange* stored = block->getCandidates())
        return stored;
    std::vector<MFolderRange::Candidate> list;
    static_cast<MFolderDataTrack*>(track)->collectEvents(*block, list);
    IPtr<MFolderRange> range =
        IPtr<MFolderRange>::adopt(new MFolderRange(block->getStart(), block->getStart() + block->getLength(), list));
    block->setCandidates(range.get());
    // The pointer is read back from the block, whose attribute owns the range: callers borrow it
    // and must not release it.
    return block->getCandidates();
}

void collectFolderTracks(const MFolderDataTrack& dataTrack, std::vector<MEvent*>& tracks)
{
    // The folder itself is not included; the tracks below it are appended at any depth.
    collectTracksBelow(dataTrack.getFolderTrack(), tracks);
}

} // namespace vorn
