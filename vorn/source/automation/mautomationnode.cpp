// MAutomationNode, MAutomationTrackEvent and MAutoListNode: the shown state of automation tracks
// and nodes, and the point lists of the tracks.
#include "automation/mautomationnode.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fuid.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/cmobjectarchive.h"

namespace vorn {

namespace {

FUnknown* createNode()
{
    return static_cast<FObject*>(static_cast<MTrackList*>(new MAutomationNode));
}

FUnknown* createPointList() { return static_cast<FObject*>(new MAutoListNode); }

FUnknown* createTrackEvent()
{
    return static_cast<FObject*>(static_cast<MTrackEvent*>(new MAutomationTrackEvent));
}

MAutomationTrackEvent* asAutomationTrack(MEvent* event)
{
    return event && event->isTypeOf("MAutomationTrackEvent", true) ? static_cast<MAutomationTrackEvent*>(event)
                                                                    : nullptr;
}

// The first class version of the node whose binary form holds whether it shows automation.
constexpr int16_t kFirstWithShownState = 1;

} // namespace

const FUID& IAutomation2::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x2CF1412C, 0xBED3F900, 0xFE380CF8, 0x1F741ABE));
    return id;
}

const FUID& IAutomationTrack::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x41FFFAC8, 0xA6B96004, 0xB151F97F, 0x8C64A24D));
    return id;
}

MetaClass MAutomationNode::metaClass("MAutomationNode", &createNode, nullptr, &MTrackList::metaClass,
                                     kFirstWithShownState);
MetaClass MAutoListNode::metaClass("MAutoListNode", &createPointList, nullptr, &MListNode::metaClass);
MetaClass MAutomationTrackEvent::metaClass("MAutomationTrackEvent", &createTrackEvent, nullptr,
                                           &MTrackEvent::metaClass);

MAutomationNode::MAutomationNode(MRoot* root, const MTrackConnection& connection)
    : MTrackList(ConstString("")), connection_(connection)
{
    setRoot(root);
}

tresult MAutomationNode::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IAutomation2>(this, iid, obj))
        return kResultOk;
    return MTrackList::queryInterface(iid, obj);
}

int32_t MAutomationNode::countShownTracks() const
{
    int32_t shown = 0;
    for (int32_t i = 0; i < countEvents(); ++i) {
        MAutomationTrackEvent* track = asAutomationTrack(eventAt(i));
        if (track && track->isShown())
            ++shown;
    }
    return shown;
}

MAutomationTrackEvent* MAutomationNode::findTrack(int32_t parameter) const
{
    for (int32_t i = 0; i < countEvents(); ++i) {
        MAutomationTrackEvent* track = asAutomationTrack(eventAt(i));
        if (track && track->getParameter() == parameter)
            return track;
    }
    return nullptr;
}

bool MAutomationNode::showAutomation(bool on)
{
    if (on == isAutomationShown())
        return false;
    setNodeFlag(kShowsAutomation, on);
    if (on && countShownTracks() == 0) {
        for (int32_t i = 0; i < countEvents(); ++i) {
            if (MAutomationTrackEvent* track = asAutomationTrack(eventAt(i))) {
                track->setShown(true);
                break;
            }
        }
    }
    addDirtyFlags(kChanged);
    changed(kMsgChanged);
    return true;
}

bool MAutomationNode::writeBinary(CmStreamContext& archive) const
{
    return MTrackList::writeBinary(archive) && archive.writeObject(nullptr) &&
           archive.getStreamer().writeInt16((getNodeFlags() & kShowsAutomation) ? 1 : 0) && archive.getResult() == 0;
}

bool MAutomationNode::readBinary(CmStreamContext& archive)
{
    if (!MTrackList::readBinary(archive))
        return false;
    if (CmObjectArchive::storedVersion(archive, metaClass) < kFirstWithShownState)
        return true;
    IPtr<CmObject>::adopt(archive.readObject("CmObject"));
    int16_t shows = 1;
    if (archive.getResult() != 0 || !archive.getStreamer().readInt16(shows))
        return false;
    setNodeFlag(kShowsAutomation, shows != 0);
    return true;
}

bool MAutomationNode::store(FAttributes& attributes) const
{
    MTrackList::store(attributes);
    if (getNodeFlags() & kShowsAutomation)
        attributes.setInt("Shows Automation", 1);
    return true;
}

bool MAutomationNode::restore(const FAttributes& attributes)
{
    bool shows = false;
    attributes.getBool("Shows Automation", shows);
    setNodeFlag(kShowsAutomation, shows);
    return MTrackList::restore(attributes);
}

MAutoListNode::MAutoListNode()
{
    setNodeFlag(kKeepsContextList | kIndexed, false);
    setNodeFlag(kDistinctPositions, true);
}

MAutomationTrackEvent::MAutomationTrackEvent()
{
    setTrackFlags(getTrackFlags() | kNoMixerChannel);
}

MAutomationTrackEvent::MAutomationTrackEvent(MListNode* node, MTrack* track) : MTrackEvent(node, track)
{
    setTrackFlags(getTrackFlags() | kNoMixerChannel);
}

MAutomationTrackEvent::MAutomationTrackEvent(MTrack* track, int32_t parameter)
    : MAutomationTrackEvent(IPtr<MListNode>::adopt(new MAutoListNode).get(), track)
{
    parameter_ = parameter;
}

tresult MAutomationTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IAutomationTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

void MAutomationTrackEvent::setShown(bool on)
{
    const uint32_t flags = getTrackFlags();
    setTrackFlags(on ? (flags | kShown) : (flags & ~kShown));
}

bool MAutomationTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return MTrackEvent::writeBinary(archive) && streamer.writeInt32(parameter_) &&
           streamer.writeInt16((getTrackFlags() & kShown) ? 1 : 0) && archive.getResult() == 0;
}

bool MAutomationTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    FStreamer& streamer = archive.getStreamer();
    int32_t parameter = 0;
    int16_t shown = 0;
    if (!streamer.readInt32(parameter) || !streamer.readInt16(shown))
        return false;
    parameter_ = parameter;
    setShown(shown != 0);
    return true;
}

bool MAutomationTrackEvent::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    if (parameter_ != 0)
        attributes.setInt("Parameter", parameter_);
    if (getTrackFlags() & kShown)
        attributes.setInt("Shown", 1);
    return true;
}

bool MAutomationTrackEvent::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    int32_t parameter = 0;
    attributes.getInt32("Parameter", parameter);
    parameter_ = parameter;
    bool shown = false;
    attributes.getBool("Shown", shown);
    setShown(shown);
    return true;
}

} // namespace vorn
