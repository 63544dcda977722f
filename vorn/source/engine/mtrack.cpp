// MTrack: output connection, the output's kept state, storage, the playback queue and the
// player-client operations.
#include "engine/mtrack.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "devices/pdevicenode.h"
#include "devices/pmixerchannel.h"
#include "devices/pport.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// The output as a mixer channel; null for any other output.
PMixerChannel* mixerChannelOf(CmObject* output)
{
    return output && output->isTypeOf("PMixerChannel", true) ? static_cast<PMixerChannel*>(output) : nullptr;
}

FUnknown* createTrack() { return new MTrack; }

// Plain global without a lock. get() hands out a copy, so a changed field takes effect only once
// the whole scope is passed back through set().
TrackPresetScope gScope;

// The tracks between connect and disconnect, in connecting order.
std::vector<MTrack*>& connectedTracks()
{
    // Built on first use, so it exists however early a track connects. The pointers hold no
    // reference; the list stays valid only because the destructor unlists the track.
    static std::vector<MTrack*> tracks;
    return tracks;
}

// Does nothing for a track that is not listed, so the destructor can call it whether or not
// disconnect ran before.
void unlist(const MTrack* track)
{
    auto& tracks = connectedTracks();
    auto it = std::find(tracks.begin(), tracks.end(), track);
    if (it != tracks.end())
        tracks.erase(it);
}

// The two connection types whose output has a state of its own to keep. Capturing, store and the
// binary form all ask here, so they agree on which tracks carry one.
bool holdsChannelOrNode(int16_t type)
{
    return type == MTrackConnection::kDeviceChannel || type == MTrackConnection::kDeviceNode;
}

const char* const kDuplicateKey = "___duplicate___";

// Markers of the output state in the binary form.
constexpr int32_t kStateMarker = -88888;
// Both markers are negative so that they cannot be mistaken for the older records, where the same
// int32 is a positive byte count, or for 0, which means that nothing follows.
constexpr int32_t kAllocationMarker = -77777;
constexpr uint32_t kDeviceIdTag = 0x434F4E54; // "CONT"

// The next count bytes of the archive as a new owning stream at position 0; null when they
// are not there.
IPtr<FMemoryStream> readBytes(CmStreamContext& archive, int32_t count)
{
    // Checked before the vector is sized, so a damaged length is refused before memory is
    // requested for it. Callers pass only counts above 0.
    if (!archive.countFits(count, 1))
        return {};
    std::vector<char> bytes(static_cast<size_t>(count));
    if (archive.getStreamer().readRaw(bytes.data(), count) != count)
        return {};
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (stream->writeRaw(bytes.data(), count) != count)
        return {};
    // Writing left the position at the end; whoever reads the stream next expects the first byte.
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

// A device ID record: "CONT" and an archived string, repeated while the tag follows (a tag in
// the other byte order switches the reader's). The name joins the strings after the first with
// backslashes; with the first one too when asked. False for a record without strings.
bool readDeviceId(FStreamer& streamer, bool withFirst, FString& name)
{
    std::vector<std::u16string> parts;
    for (;;) {
        // Remembered so that a value that is not the tag can be given back: it already belongs to
        // the next field of the archive.
        const int64_t at = streamer.tell();
        uint32_t tag = 0;
        if (!streamer.readInt32u(tag))
            break;
        // Reverses the four bytes: 0x434F4E54 becomes 0x544E4F43. A tag that matches only after
        // this was written in the other byte order.
        const uint32_t swapped = (tag >> 24) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | (tag << 24);
        if (tag != kDeviceIdTag && swapped != kDeviceIdTag) {
            streamer.seek(at, FStreamer::kSeekSet);
            break;
        }
        // Switched before the string is read, because its contents use the same order as the tag.
        // The next tag then matches directly and does not switch back. The order stays switched
        // after the return.
        if (tag != kDeviceIdTag)
            streamer.setByteOrder(streamer.getByteOrder() == FStreamer::kLittleEndian ? FStreamer::kBigEndian
                                                                                     : FStreamer::kLittleEndian);
        String part;
        if (!readArchivedString(streamer, part))
            return false;
        parts.emplace_back(part.text16());
    }
    if (parts.empty())
        return false;
    std::u16string joined;
    // Strings "A", "B", "C" give "B\C", or "A\B\C" with the first. A record of one string read
    // without the first gives an empty name and still counts as read.
    for (size_t i = withFirst ? 0 : 1; i < parts.size(); ++i) {
        if (!joined.empty())
            joined += u'\\';
        joined += parts[i];
    }
    name = FString(joined.c_str());
    return true;
}

} // namespace

// Outside an object archive readBinary takes this entry's version as the one to expect. A change
// to the layout in writeBinary therefore needs a higher version and a branch for the older one in
// readBinary.
MetaClass MTrack::metaClass("MTrack", &createTrack, nullptr, &CmObject::metaClass, 2);

TrackPresetScope TrackPresetScope::get()
{
    return gScope;
}

void TrackPresetScope::set(const TrackPresetScope& scope)
{
    gScope = scope;
}

// The references to the pending attributes and the channel set-up move without being counted: the
// other's pointers are nulled, so its destructor does not release them too. The output, the
// connected flag and kStateCaptured are not carried over.
MTrack::MTrack(MRoot* root, MTrack& other) : root_(root), connection_(other.connection_)
{
    flags_ = other.flags_ & (kPendingUnderTrackPreset | kPendingUnderSecondPreset);
    pendingAttributes_ = other.pendingAttributes_;
    channelSetup_ = other.channelSetup_;
    other.pendingAttributes_ = nullptr;
    other.channelSetup_ = nullptr;
    other.connection_ = MTrackConnection();
    other.flags_ &= ~(kPendingUnderTrackPreset | kPendingUnderSecondPreset);
}

// Of the flags only kMuted is copied. Copying kConnected would mark a track as connected that is
// not in the list, and kStateCaptured would claim a pending set the copy does not have.
MTrack::MTrack(const MTrack& other)
    : CmObject(other), root_(other.root_), flags_(other.flags_ & kMuted), ownDelay_(other.ownDelay_),
      connection_(other.connection_)
{
}

// No disconnect happens here: no state is captured and no change is announced. Virtual calls made
// from a destructor reach MTrack's own versions, so a derived class must release what it added in
// its own destructor.
MTrack::~MTrack()
{
    unlist(this);
    setPendingAttributes(nullptr);
    setChannelSetup(nullptr);
    setOutput(nullptr);
    clearPlayback();
}

bool MTrack::setOutput(CmObject* output)
{
    if (output == output_)
        return true;
    // A null output never reconnects. That lets disconnect and the destructor clear the output
    // through this method without starting another round of disconnecting.
    bool reconnect = output && output->isTypeOf("PChannel") && isConnected() && output_;
    // Runs while the old output is still set, so that its path or state can be kept. For device,
    // channel and node connections it also clears output_, and the release below then finds
    // nothing to do.
    if (reconnect)
        disconnect();
    // The new reference is taken before the old one is dropped, in case the old output was what
    // kept the new one alive.
    if (output)
        output->addRef();
    if (output_)
        output_->release();
    output_ = output;
    // Comes after the assignment: connect keeps an output it finds and would otherwise look the
    // device up by its path.
    if (reconnect)
        connect();
    return true;
}

int32_t MTrack::getMixerIndex() const
{
    const PMixerChannel* channel = mixerChannelOf(output_);
    return channel ? channel->getMixerIndex() : connection_.secondId;
}

// Writes to one place only. While a mixer channel is the output the record keeps its former
// number, and getMixerIndex returns that number again once the output is cleared.
void MTrack::setMixerIndex(int32_t index)
{
    if (PMixerChannel* channel = mixerChannelOf(output_))
        channel->setMixerIndex(index);
    else
        connection_.secondId = index;
}

// For a device connection the final connect looks the device up again by its path. Its result is
// not passed on, so the answer is true even when no device was found.
bool MTrack::resetOutput()
{
    bool wasConnected = isConnected();
    if (wasConnected)
        disconnect();
    setOutput(nullptr);
    if (wasConnected)
        connect();
    return true;
}

bool MTrack::connect()
{
    if (isConnected())
        return false;
    // Marked and listed before anything can fail. A track whose connect answered false therefore
    // still needs a disconnect before connect can be tried again.
    flags_ |= kConnected;
    connectedTracks().push_back(this);
    switch (connection_.type) {
    case MTrackConnection::kDevice:
        // An output given before connecting stays; otherwise the device is found again by the
        // path kept in the record, as after a disconnect that let it go.
        if (!output_) {
            PStudio* studio = PStudio::instance();
            PDeviceNode* device = studio ? studio->findDeviceNodeByPath(connection_.deviceName.text8()) : nullptr;
            if (!device)
                return false;
            // The track is marked connected by now but has no output, so setOutput sees no reason
            // to reconnect and does not call back into connect.
            setOutput(device);
        }
        break;
    case MTrackConnection::kPort:
        // A missing port is stood in for by an alias port until it comes back.
        PPortRegistry::instance().connectByReference(getOutputPort(), connection_);
        break;
    case MTrackConnection::kRefused:
    case MTrackConnection::kOldDevice:
        return false;
    default:
        break;
    }
    deferUpdate(kMsgOutputChanged);
    return true;
}

bool MTrack::disconnect()
{
    if (!isConnected())
        return false;
    flags_ &= ~kConnected;
    // Must come before the ports are disconnected and the output is cleared, since the names are
    // read from exactly those links.
    updateConnection();
    if (PPort* port = getOutputPort())
        port->disconnectAll();
    if (PPort* port = getInputPort())
        port->disconnectAll();
    unlist(this);
    // A device is let go without its state, as its path is enough to find it again. Channels and
    // nodes have their state captured first. For the other types the output stays.
    if (connection_.type == MTrackConnection::kDevice) {
        setOutput(nullptr);
    } else if (holdsChannelOrNode(connection_.type) && output_) {
        if (!(flags_ & kStateCaptured))
            captureIntoPending();
        setOutput(nullptr);
    }
    changed(kMsgOutputChanged);
    return true;
}

void MTrack::captureIntoPending()
{
    // Reuses the set already held, whose old contents the capture removes first. The local
    // reference keeps the set alive while setPendingAttributes swaps or drops the member.
    IPtr<FAttributes> set = pendingAttributes_ ? IPtr<FAttributes>(pendingAttributes_)
                                               : IPtr<FAttributes>::adopt(new FAttributes);
    if (captureOutputAttributes(*set, false)) {
        setPendingAttributes(set.get());
        flags_ |= kStateCaptured;
    } else {
        setPendingAttributes(nullptr);
        flags_ &= ~kStateCaptured;
    }
}

// The output stays in place and connected. Once kStateCaptured is set, further calls leave the
// captured set as it is. True also when there was nothing to keep.
bool MTrack::saveOutputState()
{
    if (!isConnected() || !holdsChannelOrNode(connection_.type) || (flags_ & kStateCaptured) || !output_)
        return true;
    captureIntoPending();
    return true;
}

bool MTrack::setMuted(bool muted)
{
    flags_ = muted ? uint16_t(flags_ | kMuted) : uint16_t(flags_ & ~kMuted);
    return true;
}

void MTrack::updateConnection()
{
    if (connection_.type == MTrackConnection::kDevice) {
        // The device's path as it stands now, so that a renamed or moved device is found again.
        if (output_ && output_->isTypeOf("PDeviceNode", true)) {
            String path;
            static_cast<PDeviceNode*>(output_)->getPath(path);
            // An empty path would erase the name that connect needs to find the device.
            if (!path.isEmpty())
                connection_.deviceName = FString(path);
        }
        return;
    }
    if (connection_.type != MTrackConnection::kPort)
        return;
    if (PPort* own = getOutputPort())
        if (PPort* peer = own->getRegisteredConnection())
            connection_.setPort(*peer);
}

void MTrack::setPendingAttributes(FAttributes* attributes)
{
    if (attributes == pendingAttributes_)
        return;
    // Added before the old set is released, so that a set reachable only through the old one
    // survives the exchange.
    if (attributes)
        attributes->addRef();
    if (pendingAttributes_)
        pendingAttributes_->release();
    pendingAttributes_ = attributes;
}

void MTrack::setChannelSetup(FMemoryStream* stream)
{
    if (stream == channelSetup_)
        return;
    if (stream)
        stream->addRef();
    if (channelSetup_)
        channelSetup_->release();
    channelSetup_ = stream;
}

// Without an output the passed set is left untouched. After that point each failure leaves it
// empty, so a caller never sees half a state.
bool MTrack::captureOutputAttributes(FAttributes& attributes, bool markDuplicate) const
{
    if (!output_)
        return false;
    attributes.removeAll();
    // Counted before the duplicate mark is added; otherwise the mark alone would pass for a stored
    // state.
    bool stored = output_->store(attributes) && attributes.countAttributes() > 0;
    if (!stored) {
        attributes.removeAll();
        return false;
    }
    if (markDuplicate)
        attributes.setInt(kDuplicateKey, 1);
    // The set may outlive the output, so it must not keep pointing at the output's live objects.
    if (!attributes.detachObjects()) {
        attributes.removeAll();
        return false;
    }
    return true;
}

FAttributes* MTrack::duplicateOutputAttributes() const
{
    IPtr<FAttributes> set;
    // An output takes precedence even if it stores nothing: the answer is then null, and the
    // pending attributes are not used in its place.
    if (output_) {
        set = IPtr<FAttributes>::adopt(new FAttributes);
        if (!captureOutputAttributes(*set, true))
            return nullptr;
    } else if (pendingAttributes_) {
        // A copy, so that the duplicate mark does not end up in the set this track keeps for
        // itself.
        set = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(pendingAttributes_->clone()));
        if (!set)
            return nullptr;
        set->setInt(kDuplicateKey, 1);
    } else {
        return nullptr;
    }
    FAttributes* result = set.get();
    // The smart pointer drops its reference on return; this one is the caller's.
    result->addRef();
    return result;
}

bool MTrack::store(FAttributes& attributes) const
{
    // Storing is const, yet it refreshes the connection record so that the names written match the
    // present output or port.
    const_cast<MTrack*>(this)->updateConnection();
    attributes.setInt("Connection Type", connection_.type);
    if (!connection_.deviceName.isEmpty())
        attributes.setString("Device Name", connection_.deviceName, true);
    if (connection_.channelId != 0)
        attributes.setInt("Channel ID", connection_.channelId);
    if (holdsChannelOrNode(connection_.type) &&
        !(TrackPresetScope::get().skipFlags & TrackPresetScope::kSkipDeviceAttributes)) {
        // One source at most is written, in the order live output, pending attributes, allocation.
        // An output with nothing to store writes none of them, even if older pending attributes
        // exist.
        if (output_) {
            auto* state = new FAttributes;
            if (output_->store(*state) && state->countAttributes() > 0)
                attributes.setObject("DeviceAttributes", state, true);
            else
                state->release();
        } else if (pendingAttributes_) {
            attributes.setObject("DeviceAttributes", pendingAttributes_, false);
        } else if (CmObject* allocation = connection_.getAllocation()) {
            attributes.setObject("AllocData", allocation, false);
            if (allocation->isTypeOf("FStream"))
                attributes.setInt("AllocDataByteOrder", static_cast<FStream*>(allocation)->getByteOrder());
        }
    }
    if (connection_.type == MTrackConnection::kPort)
        attributes.setString("Port Name", connection_.portName, true);
    return true;
}

bool MTrack::restore(const FAttributes& attributes)
{
    int16_t type = 0;
    // Checked before any member is touched, so a set without this entry leaves the track as it
    // was.
    if (!attributes.getInt16("Connection Type", type))
        return false;
    flags_ &= ~(kPendingUnderTrackPreset | kPendingUnderSecondPreset);
    connection_.type = type;
    String text;
    connection_.deviceName = attributes.getString("Device Name", text) ? FString(text) : FString();
    int32_t channel = 0;
    attributes.getInt32("Channel ID", channel);
    connection_.channelId = channel;
    IPtr<CmObject> state = IPtr<CmObject>::adopt(attributes.getObject("DeviceAttributes", "FAttributes"));
    auto* stateSet = static_cast<FAttributes*>(state.get());
    switch (type) {
    case MTrackConnection::kDeviceChannel:
        // A connected track applies the state to its live output at once. One that is not
        // connected keeps the first of attributes, channel set-up or allocation that it finds, for
        // later use.
        if (isConnected()) {
            if (output_ && output_->isTypeOf("PChannel") && stateSet)
                output_->restore(*stateSet);
            break;
        }
        if (stateSet) {
            setPendingAttributes(stateSet);
        } else if (IPtr<CmObject> setup = IPtr<CmObject>::adopt(attributes.getObject("ChannelSetup", "FMemoryStream"))) {
            setChannelSetup(static_cast<FMemoryStream*>(setup.get()));
        } else if (IPtr<CmObject> allocation = IPtr<CmObject>::adopt(attributes.getObject("AllocData"))) {
            int16_t order = 0;
            if (allocation->isTypeOf("FStream") && attributes.getInt16("AllocDataByteOrder", order))
                static_cast<FStream*>(allocation.get())->setByteOrder(order);
            connection_.setAllocation(allocation.get());
        }
        // The scope is reset when the pass ends, but the attributes are applied later; the flags
        // remember which preset scope they were read under.
        if (TrackPresetScope::get().kind & TrackPresetScope::kTrackPreset)
            flags_ |= kPendingUnderTrackPreset;
        if (TrackPresetScope::get().kind & TrackPresetScope::kSecondPreset)
            flags_ |= kPendingUnderSecondPreset;
        break;
    case MTrackConnection::kPort:
        connection_.portName = attributes.getString("Port Name", text) ? FString(text) : FString();
        break;
    case MTrackConnection::kOldDevice:
        connection_.type = MTrackConnection::kDevice;
        break;
    case MTrackConnection::kOldDeviceAlias:
        connection_.type = MTrackConnection::kOwnOutput;
        break;
    case MTrackConnection::kDeviceNode:
        if (isConnected() && output_ && stateSet)
            output_->restore(*stateSet);
        else if (!isConnected() && stateSet)
            setPendingAttributes(stateSet);
        break;
    default:
        break;
    }
    return true;
}

void MTrack::addPlaybackEvent(PEvent* event)
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.insertSorted(event);
}

void MTrack::addPlaybackEvent(PEvent* event, bool (*goesAfter)(const PEvent& queued))
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.insertSortedAhead(event, goesAfter);
}

// The comparison is strict: with before = 2.0 an event at 1.9 is taken and one at 2.0 stays
// queued. Null can mean an empty queue, nothing due or a busy lock.
PEvent* MTrack::takeDueEvent(double before)
{
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock())
        return nullptr;
    PEvent* first = queue_.first();
    return first && first->getTime() < before ? queue_.removeFirst() : nullptr;
}

int32_t MTrack::countQueued() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.count();
}

// Takes the lock itself, and std::mutex is not recursive: calling this with lock_ already held
// would deadlock.
void MTrack::clearPlayback()
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.removeAll();
}

// Stop, reset and the start of a locate all go through the virtual clearPlayback, so an override
// of that one method takes effect in all three.
void MTrack::stopPlayback()
{
    clearPlayback();
}

void MTrack::beginLocate()
{
    clearPlayback();
}

void MTrack::endLocate(double time)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (PEvent* e = queue_.first(); e;) {
        // Fetched before a possible removal, which takes the event out of the chain.
        auto* following = static_cast<PEvent*>(e->getNext());
        // With time = 10, an event from 8 to 10 is removed and one from 8 to 12 stays. One that
        // starts at 10 stays even with no length, because it has yet to be played.
        if (e->getTime() < time && e->getEnd() <= time)
            queue_.CmIDLinkedList::remove(static_cast<CmIDLink*>(e));
        e = following;
    }
}

void MTrack::resetPlayback()
{
    clearPlayback();
}

int32_t MTrack::countConnectedTracks()
{
    return int32_t(connectedTracks().size());
}

bool MTrack::isListedAsConnected(const MTrack* track)
{
    const auto& tracks = connectedTracks();
    return std::find(tracks.begin(), tracks.end(), track) != tracks.end();
}

// Walks the live list, so saveOutputState and its overrides must not connect, disconnect or
// destroy a track; each of these would invalidate the iteration.
void MTrack::saveAllOutputStates()
{
    for (MTrack* track : connectedTracks())
        track->saveOutputState();
}

void MTrack::forEachListed(const char* className, void (MTrack::*operation)())
{
    // A track may leave the list while it acts.
    std::vector<MTrack*> tracks = connectedTracks();
    // The copied pointers may have gone stale. The list is asked first, comparing addresses only,
    // and just a track still listed is dereferenced for its class and called.
    for (MTrack* track : tracks)
        if (isListedAsConnected(track) && (!className || track->isTypeOf(className)))
            (track->*operation)();
}

// The list walk takes operations without arguments, so invalidateWhole supplies the range 0 to 0
// and forwards to the virtual invalidateRange.
void MTrack::invalidateAllRanges(const char* className) { forEachListed(className, &MTrack::invalidateWhole); }

void MTrack::resetAll(const char* className) { forEachListed(className, &MTrack::resetPlayback); }

// The order of the fields is the format and must match readBinary step by step. Unlike store, this
// refreshes the record only while connected and does not consult the skip flags of the preset
// scope.
bool MTrack::writeBinary(CmStreamContext& archive) const
{
    if (isConnected())
        const_cast<MTrack*>(this)->updateConnection();
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt16(connection_.type) || !writeArchivedString(streamer, connection_.deviceName) ||
        !streamer.writeInt32(connection_.channelId))
        return false;
    // Exactly one int32 follows here in each case: a marker with its data, or 0. The reader relies
    // on finding it.
    if (holdsChannelOrNode(connection_.type)) {
        IPtr<FAttributes> state;
        if (output_) {
            state = IPtr<FAttributes>::adopt(new FAttributes);
            if (!output_->store(*state) || state->countAttributes() == 0)
                state = nullptr;
        } else if (pendingAttributes_) {
            state = IPtr<FAttributes>(pendingAttributes_);
        }
        if (state) {
            if (!streamer.writeInt32(kStateMarker) || !state->writeBinary(archive))
                return false;
        } else if (CmObject* allocation = connection_.getAllocation(); allocation && !output_) {
            // Written for other objects too, as 0, because the reader takes an int16 after the
            // object whatever its class.
            const int16_t order = allocation->isTypeOf("FStream") ? static_cast<FStream*>(allocation)->getByteOrder() : 0;
            if (!streamer.writeInt32(kAllocationMarker) || !archive.writeObject(allocation) || !streamer.writeInt16(order))
                return false;
        } else if (!streamer.writeInt32(0)) {
            return false;
        }
    }
    if (connection_.type == MTrackConnection::kPort && !writeArchivedString(streamer, connection_.portName))
        return false;
    return archive.getResult() == 0;
}

// Reads into locals and assigns the members only at the end, so a failure part way leaves the
// track's connection and pending state unchanged.
bool MTrack::readBinary(CmStreamContext& archive)
{
    auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive);
    const int16_t version = objectArchive ? objectArchive->getClassVersion("MTrack") : metaClass.version;
    FStreamer& streamer = archive.getStreamer();
    int16_t type = 0;
    String name;
    if (!streamer.readInt16(type) || !readArchivedString(streamer, name))
        return false;
    int32_t channel = 0;
    // Version 0 holds the channel in two bytes. Reading four would swallow half of the next field.
    if (version < 1) {
        int16_t shortChannel = 0;
        if (!streamer.readInt16(shortChannel))
            return false;
        channel = shortChannel;
    } else if (!streamer.readInt32(channel)) {
        return false;
    }
    // An old 16-bit name kept the yen sign where a backslash was meant.
    if (name.isWide()) {
        std::u16string text(name.text16());
        std::replace(text.begin(), text.end(), u'\u00A5', u'\\');
        name = String(text.c_str());
    }
    MTrackConnection read;
    read.type = type;
    read.deviceName = FString(name);
    read.channelId = channel;
    IPtr<FAttributes> pending;
    IPtr<FMemoryStream> setup;
    IPtr<CmObject> allocation;
    if (holdsChannelOrNode(type)) {
        int32_t marker = 0;
        if (!streamer.readInt32(marker))
            return false;
        // In version 1 the number is a plain byte count: 120 means that 120 bytes of channel
        // set-up follow, and 0 or less means none.
        if (version == 1) {
            if (marker > 0 && !(setup = readBytes(archive, marker)))
                return false;
        } else if (marker == kStateMarker) {
            pending = IPtr<FAttributes>::adopt(new FAttributes);
            if (!pending->readBinary(archive))
                return false;
            if (TrackPresetScope::get().kind & TrackPresetScope::kDuplicating)
                pending->setInt(kDuplicateKey, 1);
        } else if (marker == kAllocationMarker) {
            allocation = IPtr<CmObject>::adopt(archive.readHeldObject("CmObject"));
            int16_t order = 0;
            // Read even when no object came back, to keep the position right for what follows.
            if (!streamer.readInt16(order))
                return false;
            if (allocation && allocation->isTypeOf("FStream"))
                static_cast<FStream*>(allocation.get())->setByteOrder(order);
        } else if (marker > 0) {
            // Older form: the bytes are an archive of their own holding one attribute set, so they
            // are copied out and read through a second archive.
            IPtr<FMemoryStream> bytes = readBytes(archive, marker);
            if (!bytes)
                return false;
            CmObjectArchive inner(*bytes, false);
            IPtr<CmObject> set = IPtr<CmObject>::adopt(inner.readObject("FAttributes"));
            if (!set)
                return false;
            // Adds a reference of its own, since the local object pointer drops the one it
            // adopted.
            pending = IPtr<FAttributes>(static_cast<FAttributes*>(set.get()));
        } else if (marker != 0) {
            return false;
        }
    } else if (type == MTrackConnection::kPort) {
        String port;
        if (!readArchivedString(streamer, port))
            return false;
        read.portName = FString(port);
    } else if (type == MTrackConnection::kOldDevice || type == MTrackConnection::kOldDeviceAlias) {
        // Replaces the device name read above with one built from the record's strings; type 5
        // leaves out the first string, type 6 keeps it.
        if (!readDeviceId(streamer, type == MTrackConnection::kOldDeviceAlias, read.deviceName))
            return false;
        read.type = type == MTrackConnection::kOldDevice ? MTrackConnection::kDevice : MTrackConnection::kOwnOutput;
    }
    if (archive.getResult() != 0)
        return false;
    // Nothing of a damaged record is taken.
    read.setAllocation(allocation.get());
    connection_ = read;
    // Replaced only when the record brought something: a record without a state leaves earlier
    // pending attributes in place, and likewise the channel set-up below.
    if (pending)
        setPendingAttributes(pending.get());
    if (setup)
        setChannelSetup(setup.get());
    return true;
}

} // namespace vorn
