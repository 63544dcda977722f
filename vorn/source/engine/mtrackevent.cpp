// MTrackEvent: node and implementation links.
#include "engine/mtrackevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "automation/mautomationnode.h"
#include "devices/pdevicenode.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "engine/trackloophandler.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createTrackEvent() { return new MTrackEvent; }

bool gMixerSelectionFollowsProject = true;

void mixerSelectionPreferenceChanged(UValue* value, int32_t reason)
{
    if (!value)
        return;
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(gMixerSelectionFollowsProject ? 1 : 0);
    else
        gMixerSelectionFollowsProject = value->getInt() != 0;
}

bool addPreferencesAtStartUp()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        MTrackEvent::addMixerSelectionPreference(*manager);
    return true;
}

const OneTimeProcedure gTrackEventPreferences(true, &addPreferencesAtStartUp, "MTrackEvent", 50);

// A copy of a track's implementation for a copied track event; null for none.
IPtr<MTrack> ownImplementation(const MTrack* track)
{
    return IPtr<MTrack>::adopt(track ? static_cast<MTrack*>(track->clone()) : nullptr);
}

// The copy's implementation of a whole copy: a channel's track takes the state of its channel
// (or the state kept for the channel to come), marked as a duplicate, for a channel of its own.
IPtr<MTrack> wholeImplementation(const MTrack* track)
{
    IPtr<MTrack> own = ownImplementation(track);
    if (!own)
        return own;
    const int16_t type = track->getConnection().type;
    if (type == MTrackConnection::kDeviceChannel || type == MTrackConnection::kDeviceNode)
        own->setPendingAttributes(IPtr<FAttributes>::adopt(track->duplicateOutputAttributes()));
    return own;
}

// A copy of a track's automation whose lanes hold copies of their points; null for none.
MAutomationNode* copyOfAutomation(const MAutomationNode* automation)
{
    if (!automation)
        return nullptr;
    auto* copy = static_cast<MAutomationNode*>(automation->clone());
    for (int32_t i = 0; i < copy->countEvents(); ++i) {
        MEvent* lane = copy->eventAt(i);
        if (MListNode* points = lane ? lane->getListNode() : nullptr)
            lane->setListNode(IPtr<MListNode>::adopt(static_cast<MListNode*>(points->clone())));
    }
    return copy;
}

} // namespace

bool MTrackEvent::mixerSelectionFollowsProject() { return gMixerSelectionFollowsProject; }

void MTrackEvent::setMixerSelectionFollowsProject(bool on) { gMixerSelectionFollowsProject = on; }

bool MTrackEvent::addMixerSelectionPreference(GPreferenceManager& manager)
{
    auto* preference = new GPreferenceValue(GPreferenceValue::kCheckBox,
                                            UTranslator::translateText(u"Sync Project and Mixer Selection"),
                                            &mixerSelectionPreferenceChanged, 0, nullptr);
    preference->bind("Edit", "Mixer Selection Follows Project");
    const char16_t* page[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"Project & Mixer"), nullptr};
    return manager.addPreference(preference, page, "Edit Follow", false);
}

MetaClass MTrackEvent::metaClass("MTrackEvent", &createTrackEvent, nullptr, &MEvent::metaClass, 2);

MTrackEvent::MTrackEvent() : loopHandler_(new TrackLoopHandler(this)) {}

MTrackEvent::MTrackEvent(MListNode* node, MTrack* track) : loopHandler_(new TrackLoopHandler(this))
{
    setListNode(node);
    setTrack(track);
}

MTrackEvent::MTrackEvent(const MTrackEvent& other)
    : MEvent(other), start_(other.start_), length_(other.length_), delay_(other.delay_), height_(other.height_),
      trackFlags_(other.trackFlags_),
      loopHandler_(new TrackLoopHandler(this))
{
    setListNode(other.content_);
    setAutomationNode(other.automation_);
    setTrack(other.track_);
}

MTrackEvent::~MTrackEvent()
{
    // A selection may have posted "TriggerRecordEnable" to the track that is going.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    if (colorController_)
        colorController_->release();
    setListNode(nullptr);
    setAutomationNode(nullptr);
    setTrack(nullptr);
    loopHandler_->release();
}

double MTrackEvent::getTotalDelay() const
{
    return delay_ + (track_ ? track_->getOwnDelay() : 0.0);
}

MEvent* MTrackEvent::copy(int32_t mode) const
{
    if (mode == kCopyDeep) {
        // A whole copy has a copy of the content, an implementation of its own and automation
        // lanes with points of their own: a change of the copy's mute, channel or automation
        // must not land here, nor go with this track.
        auto* result = static_cast<MTrackEvent*>(copyContainerEvent(*this, content_, mode));
        if (!result)
            return nullptr;
        result->setTrack(wholeImplementation(track_));
        IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(copyOfAutomation(automation_));
        result->setAutomationNode(automation.get());
        return result;
    }
    if (mode != kCopyWithoutContent)
        return copyContainerEvent(*this, content_, mode);
    // An empty track of the same kind: a fresh node of the content's class and name and an
    // implementation of its own with the same connection, so that it never shares a channel.
    auto* result = static_cast<MTrackEvent*>(clone());
    IPtr<MListNode> node = IPtr<MListNode>::adopt(newNodeLike(content_));
    result->setListNode(node);
    result->setTrack(ownImplementation(track_));
    // Nor does it share the automation of this track: edits of the copy would land here. A
    // device track needs automation of its own, empty and of no root as the rest, counting in
    // the domain this track's automation counts in.
    IPtr<MAutomationNode> automation;
    if (trackFlags_ & kDeviceTrack) {
        automation = IPtr<MAutomationNode>::adopt(
            new MAutomationNode(nullptr, automation_ ? automation_->getConnection() : MTrackConnection()));
        if (automation_)
            automation->setDomain(automation_->getDomain());
    }
    result->setAutomationNode(automation.get());
    return result;
}

bool MTrackEvent::setListNode(MListNode* node)
{
    holdContentNode(this, content_, node);
    return true;
}

void MTrackEvent::setRoot(MRoot* root)
{
    MEvent::setRoot(root);
    if (track_)
        track_->setRoot(root);
}

bool MTrackEvent::isPermitted(int32_t mode) const
{
    if (mode == 1 && content_ && content_->countEvents() > 0)
        return false;
    return canDelete() && !hasAttribute(kIdFrozen);
}

void MTrackEvent::setAutomationNode(MAutomationNode* node) { holdContentNode(this, automation_, node); }

MDataNode* MTrackEvent::getExtraNode(int32_t index) const
{
    return index == 0 ? static_cast<MTrackList*>(automation_) : nullptr;
}

void MTrackEvent::setTrack(MTrack* track)
{
    if (track == track_)
        return;
    if (track)
        track->addRef();
    if (track_)
        track_->release();
    track_ = track;
}

double MTrackEvent::getLength() const
{
    MRoot* root = content_ ? content_->getRoot() : nullptr;
    return root ? root->getLength() : length_;
}

void MTrackEvent::setMuted(bool on)
{
    MEvent::setMuted(on);
    if (track_)
        track_->setMuted(on);
    if (content_)
        content_->changed(kMsgChanged);
    changed(kMsgChanged);
}

bool MTrackEvent::isLocked() const
{
    return (trackFlags_ & kPermanentLock) || MEvent::isLocked();
}

int64_t MTrackEvent::notify(FMessage* message)
{
    if (message && message->isId("HasOutput")) {
        CmObject* device = message->getObject("Device");
        return device && track_ && track_->getOutput() == device ? 1 : 0;
    }
    if (message && message->isId("TriggerRecordEnable")) {
        updateRecordEnable();
        return 1;
    }
    return MEvent::notify(message);
}

void MTrackEvent::setPermanentLock(bool on)
{
    uint32_t flags = on ? (trackFlags_ | kPermanentLock) : (trackFlags_ & ~kPermanentLock);
    if (flags == trackFlags_)
        return;
    trackFlags_ = flags;
    if (content_)
        content_->changed(kMsgChanged);
    // The track's automation is locked with it: its curves are the track's too.
    for (int32_t i = 0, n = automation_ ? automation_->countEvents() : 0; i < n; ++i)
        if (MEvent* lane = automation_->eventAt(i); lane && lane->isTrack())
            static_cast<MTrackEvent*>(lane)->setPermanentLock(on);
}

bool MTrackEvent::activate()
{
    MEvent::activate();
    if (track_)
        track_->connect();
    removeAttribute(kIdFrozen);
    removeAttribute(kIdDuplicate);
    // The first activation makes the colour controller, which gives a marked track its colour;
    // while active it follows the root.
    getColorController()->followRoot(true);
    return true;
}

bool MTrackEvent::deactivate()
{
    if (track_ && !implementationShared())
        track_->disconnect();
    if (colorController_)
        colorController_->followRoot(false);
    MEvent::deactivate();
    return true;
}

void MTrackEvent::processUpdate(MDataNode* node)
{
    onChanged(node, kMsgChanged);
    MDataNode* parent = getParentNode();
    const uint32_t pending = node ? node->getPending() : 0;
    if (!parent || node != content_ || !(pending & (MDataNode::kModified | MDataNode::kChanged)))
        return;
    MEvent* above = parent->getOwner(0);
    if (!above || !above->isTrack())
        return;
    // An automation track's changes go to the project, not to the track it belongs to.
    if (isAutomationTrack())
        return;
    parent->childChanged(this, (pending & MDataNode::kModified) != 0);
    parent->changed(kMsgChanged);
}

MTrackEvent* MTrackEvent::parentTrack() const
{
    MDataNode* node = getParentNode();
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    return owner && owner != this && owner->isTrack() ? static_cast<MTrackEvent*>(owner) : nullptr;
}

void MTrackEvent::extendTouchedRange(MTrackEvent* track, double from, double to)
{
    while (track && !(track->trackFlags_ & kNoTouchedRange)) {
        if (!track->belongsToParentTrack()) {
            if (track->touchedStart_ >= track->touchedEnd_) {
                track->touchedStart_ = from;
                track->touchedEnd_ = to;
            } else {
                track->touchedStart_ = std::min(track->touchedStart_, from);
                track->touchedEnd_ = std::max(track->touchedEnd_, to);
            }
            return;
        }
        track = track->parentTrack();
    }
}

bool MTrackEvent::getTouchedRange(const MTrackEvent* track, double& start, double& end)
{
    while (track && !(track->trackFlags_ & kNoTouchedRange)) {
        if (!track->belongsToParentTrack()) {
            if (track->touchedStart_ >= track->touchedEnd_)
                return false;
            start = track->touchedStart_;
            end = track->touchedEnd_;
            return true;
        }
        track = track->parentTrack();
    }
    return false;
}

void MTrackEvent::clearTouchedRange(MTrackEvent* track)
{
    if (!track)
        return;
    if (track->belongsToParentTrack())
        clearTouchedRange(track->parentTrack());
    track->touchedStart_ = 0.0;
    track->touchedEnd_ = -1.0;
}

void MTrackEvent::invalidatePlayback()
{
    if (!track_)
        return;
    double start = 0.0;
    double end = 0.0;
    if (!(trackFlags_ & kNoTouchedRange) && !getTouchedRange(this, start, end)) {
        start = 0.0;
        end = 0.0;
    }
    track_->invalidateRange(start, end);
}

bool MTrackEvent::writeBinary(CmStreamContext& archive) const
{
    // The automation node's display flags, own mode and isolation travel in the event's
    // attributes while it is written; each only when it differs from a new node's.
    auto* self = const_cast<MTrackEvent*>(this);
    const bool withDisplayFlags = automation_ && automation_->getDisplayFlags() >= 0;
    const bool withMode = automation_ && automation_->getAutomationMode() >= 0;
    const bool withIsolation = automation_ && automation_->isIsolated();
    if (withDisplayFlags)
        self->setIntAttribute(kIdDisplayFlags, automation_->getDisplayFlags());
    if (withMode)
        self->setIntAttribute(kIdAutomationMode, automation_->getAutomationMode());
    if (withIsolation)
        self->setIntAttribute(kIdIsolated, 1);
    const bool eventWritten = MEvent::writeBinary(archive);
    for (uint32_t transient : {kIdDisplayFlags, kIdAutomationMode, kIdIsolated})
        self->removeAttribute(transient);
    if (!eventWritten)
        return false;
    FStreamer& streamer = archive.getStreamer();
    if (!archive.writeObject(track_) || !streamer.writeInt32(height_) || !streamer.writeDouble(delay_) ||
        !archive.writeObject(automation_ ? static_cast<MTrackList*>(automation_) : nullptr))
        return false;
    return archive.getResult() == 0;
}

bool MTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MEvent::readBinary(archive))
        return false;
    setFlags(getFlags() & ~uint32_t(0x0800 | 0x1000));
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    const int16_t version = objectArchive ? objectArchive->getClassVersion("MTrackEvent") : metaClass.version;
    IPtr<CmObject> track = IPtr<CmObject>::adopt(archive.readHeldObject("MTrack"));
    if (!track)
        return false;
    setTrack(static_cast<MTrack*>(track.get()));
    FStreamer& streamer = archive.getStreamer();
    int32_t height = 0;
    if (version == 1) {
        uint32_t colour = 0;
        if (!streamer.readInt32u(colour) || !streamer.readInt32(height))
            return false;
        if (colour != 0)
            setColorValue(int32_t(colour));
    } else if (version >= 2) {
        double delay = 0.0;
        if (!streamer.readInt32(height) || !streamer.readDouble(delay))
            return false;
        delay_ = delay;
        IPtr<CmObject> node = IPtr<CmObject>::adopt(archive.readHeldObject("MAutomationNode"));
        if (archive.getResult() != 0)
            return false;
        if (node)
            setAutomationNode(static_cast<MAutomationNode*>(static_cast<MTrackList*>(node.get())));
    }
    // A height never set stays unset (the track list shows it at the default height), so that a
    // project read and saved again unchanged writes the same record.
    height_ = height;
    if (isMuted())
        track_->setMuted(true);
    if ((trackFlags_ & kDeviceTrack) && !automation_) {
        IPtr<MAutomationNode> fresh = IPtr<MAutomationNode>::adopt(new MAutomationNode(getRoot(), MTrackConnection()));
        setAutomationNode(fresh.get());
    }
    int64_t displayFlags = -1;
    if (automation_ && getIntAttribute(kIdDisplayFlags, displayFlags) && displayFlags >= 0 && displayFlags <= INT32_MAX)
        automation_->setDisplayFlags(int32_t(displayFlags));
    int64_t mode = -1;
    if (automation_ && getIntAttribute(kIdAutomationMode, mode) && MAutomationNode::isAutomationMode(mode))
        automation_->setAutomationMode(int32_t(mode));
    int64_t isolated = 0;
    if (automation_ && getIntAttribute(kIdIsolated, isolated))
        automation_->setIsolated(isolated != 0);
    // The lanes' shown state has no node here to go to: the attributes are only taken out.
    for (uint32_t transient : {kIdDisplayFlags, kIdAutomationMode, kIdIsolated, kIdLanesShown, kIdLanesExpanded})
        removeAttribute(transient);
    return archive.getResult() == 0;
}

bool MTrackEvent::store(FAttributes& attributes) const
{
    if (!MEvent::store(attributes))
        return false;
    if (track_)
        attributes.setObject("Track Device", track_, false);
    if (!(TrackPresetScope::get().skipFlags & TrackPresetScope::kSkipHeight) && height_ != 0 &&
        height_ != kDefaultHeight)
        attributes.setInt("Height", height_);
    if (delay_ != 0.0)
        attributes.setFloat("Delay", delay_);
    if (automation_)
        attributes.setObject("Automation", static_cast<MTrackList*>(automation_), false);
    return true;
}

bool MTrackEvent::restore(const FAttributes& attributes)
{
    if (!MEvent::restore(attributes))
        return false;
    if (track_) {
        // A stored track its own implementation refuses is damage: the project is not taken.
        if (FAttributes* stored = attributes.getStoredAttributes("Track Device"); stored && !track_->restore(*stored))
            return false;
    } else if (IPtr<CmObject> object = IPtr<CmObject>::adopt(attributes.getObject("Track Device", "MTrack"))) {
        setTrack(static_cast<MTrack*>(object.get()));
    }
    if (!track_)
        return false;
    if (track_->getRoot() != getRoot())
        track_->setRoot(getRoot());
    if (!(TrackPresetScope::get().skipFlags & TrackPresetScope::kSkipHeight)) {
        int32_t height = 0;
        attributes.getInt32("Height", height);
        height_ = height == 0 ? kDefaultHeight : height;
    }
    double delay = 0.0;
    attributes.getDouble("Delay", delay);
    delay_ = delay;
    if (!automation_ && attributes.hasAttribute("Automation")) {
        // A stored node that cannot be made is damage: the track's automation would be lost.
        IPtr<CmObject> node = IPtr<CmObject>::adopt(attributes.getObject("Automation", "MAutomationNode"));
        if (!node)
            return false;
        setAutomationNode(static_cast<MAutomationNode*>(static_cast<MTrackList*>(node.get())));
        automation_->setRoot(getRoot());
    }
    if (isMuted())
        track_->setMuted(true);
    return true;
}

MTrackEventColorController* MTrackEvent::getColorController()
{
    if (!colorController_)
        colorController_ = new MTrackEventColorController(this);
    return colorController_;
}

namespace {

constexpr int32_t kRecordEnableTag = 4002;

// The track event whose content holds the track, or null.
MTrackEvent* parentTrackOf(const MEvent* event)
{
    MDataNode* node = event->getParentNode();
    MEvent* owner = node ? node->getOwner(0) : nullptr;
    return owner && owner->isTrack() ? static_cast<MTrackEvent*>(owner) : nullptr;
}

} // namespace

void MTrackEvent::setSelected(bool on)
{
    if (on == isSelected())
        return;
    MEvent::setSelected(on);
    if (!enableRecordOnSelect())
        return;
    MTrackEvent* target = parentTrackOf(this);
    if (!target)
        target = this;
    FMessenger::instance()->postMessage(static_cast<CmObject*>(target), new FMessage("TriggerRecordEnable"), true);
}

bool MTrackEvent::enableRecordOnSelect() const
{
    const MTrackEvent* parent = parentTrackOf(this);
    return parent && parent->enableRecordOnSelect();
}

void MTrackEvent::updateRecordEnable()
{
    if (belongsToParentTrack() || isAutomationTrack() || !enableRecordOnSelect())
        return;
    if (!track_ || !track_->isConnected())
        return;
    CmObject* output = track_->getOutput();
    if (!output || !output->isTypeOf("PDeviceNode", true))
        return;
    UValue* armed = static_cast<PDeviceNode*>(output)->getValueByTag(kRecordEnableTag);
    if (!armed || !armed->isEnabled())
        return;
    const int32_t wanted = isSelected() ? 1 : 0;
    if (armed->getInt() != wanted)
        armed->setInt(wanted);
}

} // namespace vorn
