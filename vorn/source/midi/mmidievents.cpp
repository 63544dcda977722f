// The MIDI event base, the note, the MIDI part and the MIDI track event.
#include "midi/mmidievents.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/pprojectedit.h"
#include "gui/app/uapplication.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidieventcommands.h"
#include "midi/mmiditrack.h"
#include "midi/mmiditrackconstructor.h"
#include "midi/mmiditrackeditmethods.h"
#include "gui/values/uvalue.h"
#include "midi/pmidichannel.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/mtempoevent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>

namespace vorn {

namespace {
// Implements the MIDI event base, the note, the part that holds events and the track event around
// an MMidiTrack. A setter called with a recording edit becomes an undoable command, otherwise it
// writes directly. Events and parts are saved as named attributes or as a binary record, the track
// event here as a binary record; in a record the base class comes first and the derived fields
// follow, read in the order they were written. The chase filter and the split options are words
// shared by the whole process, consulted while events are chased and parts are split.
FUnknown* createNote() { return static_cast<MEvent*>(new MMidiNote); }
FUnknown* createMidiPart() { return new MMidiPartEvent; }
FUnknown* createMidiTrack() { return static_cast<MEvent*>(new MMidiTrackEvent); }

// Case does not matter, and a null kind matches nothing.
bool isMidiKind(const char* kind) { return kind && strcasecmp(kind, "midi") == 0; }

// The fallback goes in first, so it is what comes back when the attribute list supplies no value.
double doubleOr(const FAttributes& attributes, const char* name, double fallback)
{
    double value = fallback;
    attributes.getDouble(name, value);
    return value;
}

} // namespace

MetaClass MMidiEvent::metaClass("MMidiEvent", nullptr, nullptr, &MEvent::metaClass, 2);
MetaClass MMidiNote::metaClass("MMidiNote", &createNote, nullptr, &MMidiEvent::metaClass, 1);
MetaClass MMidiPartEvent::metaClass("MMidiPartEvent", &createMidiPart, nullptr, &MPartEvent::metaClass, 2);
MetaClass MMidiTrackEvent::metaClass("MMidiTrackEvent", &createMidiTrack, nullptr, &MTrackEvent::metaClass, 3);

const FUID& IMidiEvent::iid()
{
    // The reference is bound once, at the first call, and later calls return the same identifier.
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xE0BFABC4, 0xDE004295, 0x85BBEC26, 0xA73FB353));
    return id;
}

tresult MMidiEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IMidiEvent>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

namespace {
// The undoable-setter convention over one of the value commands.
template <class Command, class Setter>
tresult setUndoably(MMidiEvent& event, int32_t value, FUnknown* context, FUnknown* edit, Setter direct)
{
    // Without a recording edit the value goes straight into the event, and the context is not
    // looked at.
    PProjectEdit* projectEdit = recordingEdit(edit);
    if (!projectEdit) {
        direct(value);
        return kEditOk;
    }
    // The command needs the list node to get write access and to report the change, so a recorded
    // edit without a context is refused before anything changes.
    MContext* ctx = programObject<MContext>(context, "MContext");
    if (!ctx)
        return kEditInvalidArgument;
    // The event is not touched here: the command's doAction makes the change and keeps the
    // previous value for undo.
    projectEdit->performCommand(new Command(&event, ctx->getListNode(), value));
    return kEditOk;
}
} // namespace

tresult MMidiEvent::setChannel(int32_t value, FUnknown* context, FUnknown* edit)
{
    // The lambda picks the setter with one argument, so the direct path does not come back into
    // this overload.
    return setUndoably<MMidiChannelCommand>(*this, value, context, edit, [this](int32_t v) { setChannel(v); });
}

tresult MMidiEvent::setData1(int32_t value, FUnknown* context, FUnknown* edit)
{
    return setUndoably<MMidiData1Command>(*this, value, context, edit, [this](int32_t v) { setData1(v); });
}

tresult MMidiEvent::setData2(int32_t value, FUnknown* context, FUnknown* edit)
{
    return setUndoably<MMidiData2Command>(*this, value, context, edit, [this](int32_t v) { setData2(v); });
}

tresult MMidiEvent::setData3(int32_t value, FUnknown* context, FUnknown* edit)
{
    return setUndoably<MMidiData3Command>(*this, value, context, edit, [this](int32_t v) { setData3(v); });
}

void MMidiEvent::setChannel(int32_t channel)
{
    // The unsigned comparison rejects negatives too: -1 becomes 4294967295. A channel outside 0 to
    // 15 leaves the old one in place.
    if (uint32_t(channel) < 16)
        channel_ = uint8_t(channel);
}

double MMidiEvent::getLength() const
{
    // The event lasts until the next of its kind: with starts at 480.0 and 720.0 the first is
    // 240.0 long. The last one has no successor and gets the fixed kLastLength.
    const MEvent* next = findNextOfSameKind();
    return next ? next->getStart() - start_ : kLastLength;
}

bool MMidiEvent::isKind(const char* kind) const
{
    return isMidiKind(kind) || MEvent::isKind(kind);
}

namespace {

// Each word stands alone and orders no other data between threads, so relaxed loads and stores are
// enough. At first only system messages are kept out of the chase, and no split option is set.
std::atomic<uint32_t> chaseFilter{MMidiEvent::kChaseNoSystem};
std::atomic<uint32_t> splitOptions{0};

} // namespace

uint32_t MMidiEvent::getChaseFilter()
{
    return chaseFilter.load(std::memory_order_relaxed);
}

void MMidiEvent::setChaseFilter(uint32_t word)
{
    chaseFilter.store(word, std::memory_order_relaxed);
}

uint32_t MMidiEvent::getSplitOptions()
{
    return splitOptions.load(std::memory_order_relaxed);
}

void MMidiEvent::setSplitOptions(uint32_t word)
{
    splitOptions.store(word, std::memory_order_relaxed);
}

bool MMidiEvent::passesChaseFilter(int32_t status, int32_t mode)
{
    // A set bit in the word excludes a kind of message; a word of 0 lets every kind through.
    const uint32_t word = getChaseFilter();
    // From a part that has already ended only program changes are carried over, and those only
    // while neither of the two bits forbids it.
    if (mode == kChaseEndedPart)
        return (status & 0xF0) == MMidiProgramChange::kStatus && !(word & (kChaseWithinPart | kChaseNoPrograms));
    // Other modes are not filtered, and a status below 0x80 is no MIDI status byte, so the shift
    // below would give it no meaningful kind.
    if (mode != kChaseInPart || status < 0x80)
        return true;
    // Note-offs count as notes; 0x9n to 0xEn take the bits in order, system messages the last.
    const int32_t kind = std::max((status >> 4) & 0x0F, 9);
    // For a controller, 0xB3 gives kind 11 and bit 1 << 2, which is 4. A note-off, 0x80, gives 8,
    // is raised to 9 and shares bit 1 with the note-ons.
    const uint32_t bit = kind == 0x0F ? kChaseNoSystem : 1u << (kind - 9);
    return !(word & bit);
}

bool MMidiEvent::passesInputFilter(int32_t filter) const
{
    // Playback resumes only what still sounds: a message before the resume is not sent again.
    return filter != kChaseFilter || (!isPointEvent() && passesChaseFilter(kChaseInPart));
}

bool MMidiEvent::store(FAttributes& attributes) const
{
    // The start is written whatever its value; the fields after it are left out when 0 to keep the
    // list short.
    attributes.setFloat("Start", start_);
    if (channel_ != 0)
        attributes.setInt("Channel", channel_);
    if (data1_ != 0)
        attributes.setInt("Data1", data1_);
    if (data2_ != 0)
        attributes.setInt("Data2", data2_);
    // Only flags inside the saved mask reach storage, so passing states of the event are not kept.
    const uint32_t saved = getFlags() & getSavedFlagsMask();
    if (saved != 0)
        attributes.setInt("Flags", saved);
    storeAttributeList(attributes);
    return true;
}

bool MMidiEvent::restore(const FAttributes& attributes)
{
    attributes.getDouble("Start", start_);
    int32_t value = 0;
    if (attributes.getInt32("Channel", value))
        channel_ = uint8_t(value);
    if (attributes.getInt32("Data1", value))
        data1_ = uint8_t(value);
    if (attributes.getInt32("Data2", value))
        data2_ = uint8_t(value);
    if (attributes.getInt32("Flags", value))
        setFlags(getFlags() | (uint32_t(value) & getSavedFlagsMask()));
    restoreAttributeList(attributes);
    return true;
}

bool MMidiEvent::writeBinary(CmStreamContext& archive) const
{
    // The list reading the record leaves out an event placed at no finite number, or a note of
    // no finite length: the write fails instead, and the save keeps the file there was.
    if (!hasFinitePosition(*this))
        return false;
    FStreamer& s = archive.getStreamer();
    // This order is the record's layout, which readBinary repeats. The flags travel as 16 bits, so
    // a saved flag has to lie below bit 16.
    if (!s.writeDouble(start_) || !s.writeInt8u(channel_) || !s.writeInt8u(data1_) || !s.writeInt8u(data2_) ||
        !s.writeInt16u(uint16_t(getFlags() & getSavedFlagsMask())))
        return false;
    return writeAttributeList(archive);
}

bool MMidiEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    if (!s.readDouble(start_) || !s.readInt8u(channel_) || !s.readInt8u(data1_) || !s.readInt8u(data2_))
        return false;
    const int16_t version = CmObjectArchive::storedVersion(archive, metaClass);
    // Flags came with version 1 and the attribute list with version 2. Reading them from an older
    // record would take bytes that belong to whatever follows.
    if (version >= 1) {
        uint16_t flags = 0;
        if (!s.readInt16u(flags))
            return false;
        setFlags(getFlags() | (flags & getSavedFlagsMask()));
    }
    if (version >= 2 && !readAttributeList(archive))
        return false;
    // Asked after the attribute list is in, since that is where the note expression shows. The
    // warning does not fail the read, and the attribute stays on the event.
    if (hasAttribute(kIdNoteExpression))
        if (UApplication* application = UApplication::getApplication())
            application->addUnsupportedDataWarning("SINGLE_NOTE_ARTICULATION", "Note Expression", true);
    return archive.getResult() == 0;
}

MMidiNote::MMidiNote(int32_t pitch, int32_t velocity)
{
    setData1(pitch);
    setData2(velocity);
    setData3(64);
}

MMidiNote::MMidiNote(double start, double length, int32_t pitch, int32_t velocity) : MMidiNote(pitch, velocity)
{
    // Both setters clear their offsets, so a note built this way starts with none.
    setStart(start);
    setLength(length);
}

void MMidiNote::setStart(double start)
{
    MMidiEvent::setStart(start);
    // A start set outright becomes the new reference, so the distance to an earlier start is
    // dropped.
    initialStartOffset_ = 0.0;
}

void MMidiNote::setLength(double length)
{
    length_ = length;
    initialLengthOffset_ = 0.0;
}

double MMidiNote::moveStartKeepingOffset(double start)
{
    // Start plus offset stays the same through any number of moves: from 480.0 to 500.0 the offset
    // is -20.0, then to 470.0 it is 10.0, and 470.0 + 10.0 is 480.0 again. The sum must be taken
    // before the start is overwritten.
    initialStartOffset_ += getStart() - start;
    MMidiEvent::setStart(start);
    return initialStartOffset_;
}

double MMidiNote::setLengthKeepingOffset(double length)
{
    // The same rule for the length: shortened from 120.0 to 100.0 the offset is 20.0, and a return
    // to 120.0 brings it back to 0.0.
    initialLengthOffset_ += length_ - length;
    length_ = length;
    return initialLengthOffset_;
}

bool MMidiNote::store(FAttributes& attributes) const
{
    MMidiEvent::store(attributes);
    attributes.setFloat("Length", length_);
    if (initialStartOffset_ != 0.0)
        attributes.setFloat("Initial Startoffset", initialStartOffset_);
    if (initialLengthOffset_ != 0.0)
        attributes.setFloat("Initial Lengthoffset", initialLengthOffset_);
    if (getData3() != 0)
        attributes.setInt("Data3", getData3());
    if (releaseLength_ != 0.0)
        attributes.setFloat("Release Length", releaseLength_);
    return true;
}

bool MMidiNote::restore(const FAttributes& attributes)
{
    MMidiEvent::restore(attributes);
    // Stored only when not 0: a missing one is 0, not the 64 a new note starts with.
    int32_t value = 0;
    attributes.getInt32("Data3", value);
    setData3(value);
    // A value missing from the list leaves the member as it is, unlike the third data byte above.
    length_ = doubleOr(attributes, "Length", length_);
    initialStartOffset_ = doubleOr(attributes, "Initial Startoffset", initialStartOffset_);
    initialLengthOffset_ = doubleOr(attributes, "Initial Lengthoffset", initialLengthOffset_);
    releaseLength_ = doubleOr(attributes, "Release Length", releaseLength_);
    return true;
}

bool MMidiNote::writeBinary(CmStreamContext& archive) const
{
    // The release length travels in the attribute list for the span of the write only.
    auto* self = const_cast<MMidiNote*>(this);
    self->setFloatAttribute(kIdReleaseLength, releaseLength_);
    const bool written = MMidiEvent::writeBinary(archive);
    // Removed before the result is looked at, so a failed write does not leave the attribute on
    // the note either.
    self->removeAttribute(kIdReleaseLength);
    FStreamer& s = archive.getStreamer();
    if (!written || !s.writeDouble(length_) || !s.writeDouble(initialStartOffset_) ||
        !s.writeDouble(initialLengthOffset_) || !s.writeInt8u(getData3()))
        return false;
    return archive.getResult() == 0;
}

bool MMidiNote::readBinary(CmStreamContext& archive)
{
    if (!MMidiEvent::readBinary(archive))
        return false;
    // Cleared first, so a record without the attribute gives a release length of 0.
    releaseLength_ = 0.0;
    getFloatAttribute(kIdReleaseLength, releaseLength_);
    // The member holds the value from here on; left in place, the attribute would be a second copy
    // that could go stale.
    removeAttribute(kIdReleaseLength);
    FStreamer& s = archive.getStreamer();
    if (!s.readDouble(length_) || !s.readDouble(initialStartOffset_) || !s.readDouble(initialLengthOffset_))
        return false;
    // A record of version 0 ends before the third data byte; the note then keeps the one it has,
    // 64 if newly made.
    if (CmObjectArchive::storedVersion(archive, metaClass) >= 1) {
        uint8_t data3 = 0;
        if (!s.readInt8u(data3))
            return false;
        setData3(data3);
    }
    return archive.getResult() == 0;
}

MMidiPartEvent::MMidiPartEvent()
{
    // The local pointer gives up its reference when the constructor ends; the part lives on with
    // the one held through setListNode.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MPartNode);
    setListNode(node.get());
}

MMidiPartEvent::MMidiPartEvent(double start, double length) : MMidiPartEvent()
{
    setStart(start);
    setLength(length);
}

bool MShouldSplitFilter::accept(MEvent* event) const
{
    // Events that are not MIDI events are accepted whatever the options say; the check also makes
    // the cast below valid.
    if (!event->isTypeOf("MMidiEvent", true))
        return true;
    // Notes answer to one option and all other MIDI messages to the second, so either group can be
    // cut without the other.
    const bool note = static_cast<MMidiEvent*>(event)->getStatus() == MMidiNote::kStatus;
    return (MMidiEvent::getSplitOptions() & (note ? MMidiEvent::kSplitNotes : MMidiEvent::kSplitMessages)) != 0;
}

bool MMidiPartEvent::split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const
{
    // The filter has no state and reads the options for each event, so a changed preference counts
    // from the next split on.
    const MShouldSplitFilter filter;
    return splitFiltered(ctx, position, &filter, left, right);
}

bool MMidiPartEvent::store(FAttributes& attributes) const
{
    if (!MPartEvent::store(attributes))
        return false;
    // Zeros are left out, which restore has to match.
    if (layeringOrder_ != 0)
        attributes.setInt("Z-Order", layeringOrder_);
    if (transpose_ != 0)
        attributes.setInt("Transpose", transpose_);
    if (velocityShift_ != 0)
        attributes.setInt("Velocity", velocityShift_);
    return true;
}

bool MMidiPartEvent::restore(const FAttributes& attributes)
{
    if (!MPartEvent::restore(attributes))
        return false;
    // These are assigned without asking whether the name was there, so a part that held other
    // values before is overwritten. The transposition and the velocity shift are narrowed to 16
    // bits.
    layeringOrder_ = int32_t(attributes.getIntValue("Z-Order"));
    transpose_ = int16_t(attributes.getIntValue("Transpose"));
    velocityShift_ = int16_t(attributes.getIntValue("Velocity"));
    return true;
}

bool MMidiPartEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    if (!MPartEvent::writeBinary(archive) || !s.writeInt32(layeringOrder_) || !s.writeInt16(transpose_) ||
        !s.writeInt16(velocityShift_))
        return false;
    return archive.getResult() == 0;
}

bool MMidiPartEvent::readBinary(CmStreamContext& archive)
{
    const int16_t version = CmObjectArchive::storedVersion(archive, metaClass);
    if (!MPartEvent::readBinary(archive))
        return false;
    FStreamer& s = archive.getStreamer();
    if (!s.readInt32(layeringOrder_))
        return false;
    // The record grew at its end: the layering order is in each version, the transposition from 1
    // and the velocity shift from 2. A new field has to follow the same pattern, behind its own
    // version test.
    if (version >= 1 && !s.readInt16(transpose_))
        return false;
    if (version >= 2 && !s.readInt16(velocityShift_))
        return false;
    return archive.getResult() == 0;
}

MMidiTrackEvent::MMidiTrackEvent(const ConstString& name)
{
    // Parts are kept by time, not in list order as tracks are.
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    node->setName(name);
    // The output names a port, as a file read would make it in any case.
    MTrackConnection output;
    output.type = MTrackConnection::kPort;
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MMidiTrack(nullptr, output));
    setListNode(node.get());
    setTrack(track.get());
}

const FUID& IMidiTrack::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x2CEB98AF, 0x93134BDE, 0x8C8734E1, 0xA58091B4));
    return id;
}

tresult MMidiTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IMidiTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

MEvent* MMidiTrackEvent::copy(int32_t mode) const
{
    MTrack* implementation = getTrack();
    // Other copy modes, and a track that is no MMidiTrack, need no duplicate of the track and are
    // left to the base.
    if ((mode != kCopyDeep && mode != kCopyWithoutContent) || !implementation ||
        !implementation->isTypeOf("MMidiTrack", true))
        return MTrackEvent::copy(mode);
    auto* original = static_cast<MMidiTrack*>(implementation);
    // The duplicate is read back from the track's own record, so it gets port objects and a
    // MIDI channel of its own; the program lives in this event's record and is copied by hand.
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IPtr<CmObject> read;
    // The scope is state outside this function that holds for both the write and the read, so it
    // has to be reset before any of the returns below.
    TrackPresetScope::set({0, 0, TrackPresetScope::kDuplicating});
    bool written = false;
    {
        // The inner block ends the writer before the stream is rewound and read.
        CmObjectArchive writer(*stream, true);
        written = writer.writeObject(original);
    }
    if (written) {
        // Writing left the position at the end of the stream; the reader has to start at the first
        // byte.
        stream->seek(0, FStreamer::kSeekSet);
        CmObjectArchive reader(*stream, false);
        read = IPtr<CmObject>::adopt(reader.readObject("MTrack"));
    }
    TrackPresetScope::reset();
    // A failed write or read gives no copy at all, rather than one without a track of its own.
    if (!read || !read->isTypeOf("MMidiTrack", true))
        return nullptr;
    auto* duplicate = static_cast<MMidiTrack*>(read.get());
    duplicate->setProgram(original->getBank(), original->getPatch());
    // Only the index is carried over; the preset object is not handed to the duplicate.
    duplicate->setPreset(original->getPresetIndex(), nullptr);
    auto* result = static_cast<MMidiTrackEvent*>(MTrackEvent::copy(mode));
    if (!result)
        return nullptr;
    // Comes before the renaming below, because setName passes the name on to the channel of the
    // track the event holds, which by now is the duplicate's.
    result->setTrack(duplicate);
    if (mode == kCopyWithoutContent) {
        result->setName(ConstString(u"MIDI"));
        result->setDomain(getDomain());
    }
    return result;
}

PSoloHandler* MMidiTrackEvent::getSoloHandler() const
{
    return midiTrack();
}

bool MMidiTrackEvent::isKind(const char* kind) const
{
    return isMidiKind(kind) || MTrackEvent::isKind(kind);
}

int32_t MMidiTrackEvent::getChannel()
{
    MMidiTrack* track = midiTrack();
    // -1 lies outside the MIDI channels and stands for having no MIDI track.
    return track ? track->getMidiChannelNumber() : -1;
}

bool MMidiTrackEvent::setChannel(int32_t channel)
{
    if (MMidiTrack* track = midiTrack())
        track->setMidiChannelNumber(channel);
    // The result is true without a MIDI track as well, though nothing was set.
    return true;
}

MEditMethods& MMidiTrackEvent::getEditMethods() const
{
    return MMidiTrackEditMethods::instance();
}

void MMidiTrackEvent::requestAutoChannel()
{
    // Leaves a mark only; activate carries out the request and removes it.
    setIntAttribute(kIdAutoChannel, 1);
}

bool MMidiTrackEvent::recordFollowsSelection() const
{
    return recordFollowsMidiSelection();
}

MMidiTrack* MMidiTrackEvent::midiTrack() const
{
    MTrack* track = getTrack();
    // The type is checked before the cast, so callers get null both for no track and for one of
    // another kind.
    return track && track->isTypeOf("MMidiTrack", true) ? static_cast<MMidiTrack*>(track) : nullptr;
}

PMidiChannel* MMidiTrackEvent::getMidiChannelObject() const
{
    MMidiTrack* track = midiTrack();
    return track ? track->getChannel() : nullptr;
}

namespace {
void nameChannel(PMidiChannel& channel, const FString& name)
{
    // The conversion works on a copy, so the event's own name stays as it was.
    String text(name);
    text.toMultiByte(kCodePageUtf8);
    // An unchanged name is not set again, which spares the channel a change on each activation.
    if (std::strcmp(channel.getDeviceNodeName(), text.text8()) != 0)
        channel.setDeviceNodeName(text.text8());
}
} // namespace

bool MMidiTrackEvent::activate()
{
    int64_t request = 0;
    MMidiTrack* track = midiTrack();
    if (getIntAttribute(kIdAutoChannel, request) && request == 1) {
        // The request counts once: with the mark gone, a later activation keeps the channel the
        // user may have chosen since.
        removeAttribute(kIdAutoChannel);
        if (track)
            track->assignDefaultMidiChannel();
    }
    MTrackEvent::activate();
    if (PMidiChannel* channel = getMidiChannelObject()) {
        nameChannel(*channel, getName());
        // The attribute must be found as well as be 1, because request can still hold the 1 read
        // for the automatic channel.
        if (getIntAttribute(kIdQuickControls, request) && request == 1) {
            removeAttribute(kIdQuickControls);
            channel->updateQuickControlSupport(false);
        }
    }
    return true;
}

void MMidiTrackEvent::setName(const ConstString& name)
{
    MTrackEvent::setName(name);
    // The base has taken the name by now, so the channel gets it as getName returns it, not as it
    // was passed in.
    if (PMidiChannel* channel = getMidiChannelObject())
        nameChannel(*channel, getName());
}

bool MMidiTrackEvent::writeBinary(CmStreamContext& archive) const
{
    MTrack* implementation = getTrack();
    // Checked before the first byte goes out, so a track of the wrong kind leaves the archive
    // untouched.
    if (!implementation || !implementation->isTypeOf("MMidiTrack", true))
        return false;
    if (!MTrackEvent::writeBinary(archive))
        return false;
    auto* track = static_cast<MMidiTrack*>(implementation);
    FStreamer& s = archive.getStreamer();
    if (!s.writeInt32(track->getBank()) || !s.writeInt32(track->getPatch()) || !s.writeInt32(track->getPresetIndex()))
        return false;
    CmObject* preset = track->getPresetObject();
    // This byte tells the reader whether a preset chunk follows.
    if (!s.writeInt8(preset ? 1 : 0))
        return false;
    if (preset) {
        IPtr<FMemoryStream> chunk = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        {
            // The preset goes through an archive of its own in memory, so a preset that fails to
            // write puts no partial chunk into the outer record. The block ends that archive
            // before the chunk is copied out.
            CmObjectArchive inner(*chunk, true);
            if (!inner.writeObject(preset) || inner.getResult() != 0)
                return false;
        }
        if (!chunk->writeBinary(archive))
            return false;
    }
    return archive.getResult() == 0;
}

bool MMidiTrackEvent::readBinary(CmStreamContext& archive)
{
    const int16_t version = CmObjectArchive::storedVersion(archive, metaClass);
    if (!MTrackEvent::readBinary(archive))
        return false;
    MTrack* implementation = getTrack();
    if (!implementation || !implementation->isTypeOf("MMidiTrack", true))
        return false;
    auto* track = static_cast<MMidiTrack*>(implementation);
    if (PMidiChannel* channel = track->getChannel()) {
        int64_t old = 0;
        // Monitor and solo states found as attributes are moved to the channel and then removed,
        // so they are not saved as attributes again.
        if (getIntAttribute(kIdOldMonitor, old)) {
            channel->getValueByTag(PMidiChannel::kTagMonitor)->setInt(int32_t(old));
            removeAttribute(kIdOldMonitor);
        }
        if (getIntAttribute(kIdOldSolo, old)) {
            removeAttribute(kIdOldSolo);
            channel->takeStoredSoloBits(int32_t(old));
        }
    }
    FStreamer& s = archive.getStreamer();
    // A record of version 0 has no program, and the track keeps the one it has.
    if (version > 0) {
        int32_t bank = -1;
        int32_t patch = -1;
        if (!s.readInt32(bank) || !s.readInt32(patch))
            return false;
        track->setProgram(bank, patch);
    }
    if (version > 1) {
        int32_t index = -1;
        int8_t hasPreset = 0;
        if (!s.readInt32(index) || !s.readInt8(hasPreset))
            return false;
        IPtr<CmObject> preset;
        if (hasPreset == 1) {
            IPtr<FMemoryStream> chunk = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            if (!chunk->readBinary(archive))
                return false;
            // The inner archive reads the chunk from its start, whatever position the loading
            // left.
            chunk->seek(0, FStreamer::kSeekSet);
            CmObjectArchive inner(*chunk, false);
            preset = IPtr<CmObject>::adopt(inner.readObject("CmObject"));
        }
        // The index is set even without a preset object, in which case null goes along with it.
        track->setPreset(index, preset.get());
    }
    return archive.getResult() == 0;
}

} // namespace vorn
