// AudioCluster and AClusterSegment: construction, format answers, editing of the segment list
// and the attribute form.
#include "audio/streams/audiocluster.h"

#include "audio/streams/audioclusteraccessstream.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/cmobjectarchive.h"

#include <algorithm>

namespace vorn {

namespace {

// Builds one stream of frames out of segments, each playing a stretch of some stream or, with a
// null stream, silence. Two lists carry the state: substreams_ holds the references that keep the
// streams alive, and its first entry gives the format, while segments_ holds placements that
// merely point at those streams. A stream therefore has to be in substreams_ while segments use
// it. Range edits copy the segments into plain Piece values, build a new list, write it back with
// setPieces() and tidy it with mergeSegments(). Both ways of restoring a cluster end with
// silenceStraySegments().
FUnknown* createCluster() { return static_cast<CmObject*>(new AudioCluster); }
FUnknown* createSegment() { return new AClusterSegment; }

} // namespace

MetaClass AudioCluster::metaClass("AudioCluster", &createCluster, nullptr, &AudioStream::metaClass);
MetaClass AClusterSegment::metaClass("AClusterSegment", &createSegment, nullptr, &CmObject::metaClass);

bool AClusterSegment::overlaps(const AClusterSegment& other) const
{
    if (length > 0 && other.length > 0 && start == other.start)
        return true;
    // Ends are exclusive: a segment ending at 100 and one starting at 100 only touch, because 100
    // < 100 fails.
    return start < other.end() && other.start < end();
}

bool AClusterSegment::store(FAttributes& attributes) const
{
    if (stream)
        attributes.setObject("Stream", stream, false);
    attributes.setInt("Offset", offset);
    attributes.setInt("Length", length);
    attributes.setInt("Start", start);
    return true;
}

bool AClusterSegment::restore(const FAttributes& attributes)
{
    // The numbers go into locals first, so a set that lacks one of them leaves the segment as it
    // was.
    int64_t o = 0, l = 0, s = 0;
    if (!attributes.getInt64("Offset", o) || !attributes.getInt64("Length", l) || !attributes.getInt64("Start", s))
        return false;
    offset = o;
    length = l;
    start = s;
    stream = nullptr;
    if (CmObject* object = attributes.getObject("Stream", "AudioStream")) {
        // The substream list holds the stream; the segment only points at it.
        stream = static_cast<AudioStream*>(object);
        object->release();
    }
    return true;
}

bool AClusterSegment::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    return archive.writeObject(stream) && s.writeInt64(offset) && s.writeInt64(length) && s.writeInt64(start);
}

bool AClusterSegment::readBinary(CmStreamContext& archive)
{
    CmObject* object = archive.readObject("AudioStream");
    // The archive and the substream list hold the stream; the segment only points at it.
    stream = static_cast<AudioStream*>(object);
    if (object)
        object->release();
    FStreamer& s = archive.getStreamer();
    // A null object is normal for a silent segment, so only the archive's result can tell it from
    // a failed read. The numbers come in the order writeBinary puts them.
    return s.readInt64(offset) && s.readInt64(length) && s.readInt64(start) && archive.getResult() == 0;
}

AudioCluster::AudioCluster()
{
    // The modes must be set before anything is added, which is why the other constructors delegate
    // to this one. Substreams are shared with other holders; segments belong to this cluster
    // alone.
    substreams_.setOwnership(CmContainer::kAddsReference);
    segments_.setOwnership(CmContainer::kTakesOver);
}

AudioCluster::AudioCluster(AudioStream* stream) : AudioCluster()
{
    if (!stream)
        return;
    addSubstream(stream);
    segments_.add(new AClusterSegment(stream, 0, stream->getFrameCount(), 0));
}

AudioCluster::AudioCluster(const AudioCluster& other) : AudioCluster()
{
    for (int32_t i = 0; i < other.substreams_.count(); ++i)
        substreams_.add(other.substreams_.at(i));
    // The copy gets segments of its own but shares the streams, so editing its list leaves the
    // other cluster's list alone.
    setPieces(other.pieces());
}

AudioStream* AudioCluster::firstSubstream() const
{
    // The format answers count on null for an empty list and then fall back to their defaults.
    return static_cast<AudioStream*>(substreams_.at(0));
}

AClusterSegment* AudioCluster::getSegment(int32_t index) const
{
    return static_cast<AClusterSegment*>(segments_.at(index));
}

int32_t AudioCluster::getFrameFormat() { return firstSubstream() ? firstSubstream()->getFrameFormat() : 0; }
int32_t AudioCluster::getFrameSize() { return firstSubstream() ? firstSubstream()->getFrameSize() : 2; }
int32_t AudioCluster::getByteOrder() { return firstSubstream() ? firstSubstream()->getByteOrder() : 0; }
int32_t AudioCluster::getChannelCount() { return firstSubstream() ? firstSubstream()->getChannelCount() : 1; }
float AudioCluster::getSampleRate() { return firstSubstream() ? firstSubstream()->getSampleRate() : 44100.0f; }
int32_t AudioCluster::getSampleFormat() { return firstSubstream() ? firstSubstream()->getSampleFormat() : kSampleSigned; }
int32_t AudioCluster::getSampleSize()
{
    return firstSubstream() ? firstSubstream()->getSampleSize() : AudioStream::getSampleSize();
}

int64_t AudioCluster::getFrameCount()
{
    // Sums the lengths and ignores the starts, so the result is the end of the last segment only
    // while the segments follow each other from frame 0 without gaps, as mergeSegments() leaves
    // them.
    int64_t frames = 0;
    for (int32_t i = 0; i < countSegments(); ++i)
        frames += getSegment(i)->length;
    return frames;
}

bool AudioCluster::isAvailable()
{
    for (int32_t k = 0; k < countSubstreams(); ++k) {
        AudioStream* s = getSubstream(k);
        if (s->isTypeOf("AudioFile", true) && !s->isAvailable())
            return false;
    }
    return true;
}

bool AudioCluster::getSpeakerArrangement(ASpeakerArrangement& arrangement)
{
    return firstSubstream() ? firstSubstream()->getSpeakerArrangement(arrangement)
                            : AudioStream::getSpeakerArrangement(arrangement);
}

AudioAccessStream* AudioCluster::openAccess(int32_t mode)
{
    auto* access = new AudioClusterAccessStream(*this, mode);
    if (!access->isUsable()) {
        access->dispose();
        return nullptr;
    }
    return access;
}

AudioAccessStream* AudioCluster::openWriteAccess(int32_t mode)
{
    // Writing goes straight to the one substream's own write access; with none or several there is
    // no single target.
    if (countSubstreams() != 1)
        return nullptr;
    return new AudioClusterAccessStream(*this, firstSubstream()->openWriteAccess(mode));
}

void AudioCluster::removeLastSegment()
{
    if (countSegments() > 0)
        segments_.removeAt(countSegments() - 1);
}

AClusterSegment* AudioCluster::appendSegment(AudioStream* stream, int64_t offset, int64_t start)
{
    // The segment starts with length 0, to be set by the caller, and adds nothing to
    // getFrameCount() until then. The stream is not added to the substreams here, so it must be
    // held there separately.
    auto* segment = new AClusterSegment(stream, offset, 0, start);
    if (!segments_.add(segment)) {
        segment->release();
        return nullptr;
    }
    return segment;
}

AClusterSegment* AudioCluster::segmentAt(int64_t position) const
{
    // Silent segments are passed over, so a position inside silence finds the next segment with a
    // stream. With silence over 0 to 99 and a stream over 100 to 199, positions 50 and 199 both
    // find the second segment, and 200 finds none. A position of 0 or less finds the first segment
    // with a stream.
    for (int32_t i = 0; i < countSegments(); ++i) {
        AClusterSegment* s = getSegment(i);
        if (s->stream && (position <= 0 || s->end() - 1 >= position))
            return s;
    }
    return nullptr;
}

int64_t AudioCluster::framesAtClusterRate(AudioStream& stream)
{
    // A cluster without substreams has no rate of its own yet, only the default answer, so the
    // count stays unconverted. Otherwise 48000 frames at 48000 Hz count as 96000 in a cluster at
    // 96000 Hz.
    if (!firstSubstream())
        return stream.getFrameCount();
    return AudioAccessor::framesAtRate(stream.getFrameCount(), stream.getSampleRate(), getSampleRate());
}

std::vector<AudioCluster::Piece> AudioCluster::pieces() const
{
    std::vector<Piece> list;
    for (int32_t i = 0; i < countSegments(); ++i) {
        const AClusterSegment* s = getSegment(i);
        list.push_back({s->stream, s->offset, s->length, s->start});
    }
    return list;
}

void AudioCluster::setPieces(const std::vector<Piece>& list)
{
    // The segment objects are replaced, so pointers from getSegment() or segmentAt() must not be
    // used after this call. The substreams are left alone: the caller adds the streams that the
    // list names.
    segments_.removeAll();
    for (const Piece& p : list)
        segments_.add(new AClusterSegment(p.stream, p.offset, p.length, p.start));
}

void AudioCluster::addSubstream(AudioStream* stream)
{
    // Silence passes null here, which is ignored. The first stream to enter an empty list decides
    // the cluster's format.
    if (stream && !substreams_.containsObject(stream))
        substreams_.add(stream);
}

std::vector<AudioCluster::Piece> AudioCluster::merged(const std::vector<Piece>& list)
{
    std::vector<Piece> out;
    for (const Piece& p : list) {
        if (p.length <= 0)
            continue;
        if (!out.empty()) {
            Piece& current = out.back();
            // Joins a piece that goes on exactly where the previous one stops in the same stream:
            // offset 0 with length 100, then offset 100 with length 50, become offset 0 with
            // length 150. Neighbouring silences join whatever their offsets.
            const bool continues = p.stream && p.stream == current.stream && p.offset == current.offset + current.length;
            const bool bothSilent = !p.stream && !current.stream;
            if (continues || bothSilent) {
                current.length += p.length;
                continue;
            }
        }
        out.push_back(p);
    }
    // Starts follow from the lengths.
    int64_t start = 0;
    // Any gap between the pieces closes here, so a gap that is to last must be a silent piece in
    // the list.
    for (Piece& p : out) {
        p.start = start;
        start += p.length;
    }
    return out;
}

void AudioCluster::mergeSegments()
{
    std::vector<Piece> list = merged(pieces());
    // merged() drops pieces without length, so a list of nothing else comes back empty. One empty
    // silent segment then stands for it; a cluster that had no segments stays without.
    if (list.empty() && countSegments() > 0)
        list.push_back({nullptr, 0, 0, 0});
    setPieces(list);
}

bool AudioCluster::insertRange(int64_t position, int64_t length, AudioStream* source, int64_t sourceFrame)
{
    if (length <= 0 || position < 0 || sourceFrame < 0)
        return false;
    // The source must hold every frame of the range, from sourceFrame on, counted in this
    // cluster's frames where it is read converted.
    const int64_t available = source ? framesAtClusterRate(*source) : 0;
    // Written as a subtraction so that a large sourceFrame plus length cannot overflow. With 1000
    // frames available and sourceFrame 900, a length of 100 passes and 101 fails.
    if (source && (sourceFrame > available || available - sourceFrame < length))
        return false;
    std::vector<Piece> inserted;
    if (!source) {
        inserted.push_back({nullptr, 0, length, position});
    } else if (source->isTypeOf("AudioCluster")) {
        auto* cluster = static_cast<AudioCluster*>(source);
        // Without substreams of its own this cluster takes the source's format, rate included.
        if (!firstSubstream())
            addSubstream(cluster->firstSubstream());
        // The source's piece boundaries and offsets count frames at its rate: counted at this
        // cluster's, each piece keeps its time.
        const double from = cluster->getSampleRate(), to = getSampleRate();
        auto here = [from, to](int64_t frame) { return AudioAccessor::framesAtRate(frame, from, to); };
        const int64_t first = sourceFrame, last = sourceFrame + length;
        for (const Piece& p : cluster->pieces()) {
            // Both ends are converted, not the length, so that neighbouring pieces still meet
            // after rounding: the end of one and the start of the next are the same converted
            // number.
            const int64_t begin = here(p.start), end = here(p.start + p.length);
            const int64_t a = std::max(first, begin), b = std::min(last, end);
            if (a >= b)
                continue;
            // The offset moves on by what the range cuts off the front of the piece. For 100
            // frames from source frame 50 put at position 10, a piece over 0 to 79 gives 30 frames
            // at 10 with 50 added to its offset, and the next piece follows at 40.
            inserted.push_back({p.stream, here(p.offset) + (a - begin), b - a, position + (a - first)});
            addSubstream(p.stream);
        }
        // The last piece taken has to end exactly where the range does. The segments are still
        // untouched at this point.
        if (inserted.empty() || inserted.back().start + inserted.back().length - position != length)
            return false;
    } else {
        inserted.push_back({source, sourceFrame, length, position});
        addSubstream(source);
    }

    std::vector<Piece> list = pieces();
    const int64_t end = getFrameCount();
    std::vector<Piece> result;
    if (position >= end) {
        if (list.size() == 1 && list[0].length == 0)
            list.clear();
        result = list;
        // Fills the distance from the old end with silence: inserting at 150 into 100 frames adds
        // 50 silent frames at 100 first.
        if (position > end)
            result.push_back({nullptr, 0, position - end, end});
        result.insert(result.end(), inserted.begin(), inserted.end());
    } else {
        bool placed = false;
        for (const Piece& p : list) {
            // At a boundary the new pieces go in front of p, which is then moved back by the code
            // below like everything after it.
            if (!placed && position == p.start) {
                result.insert(result.end(), inserted.begin(), inserted.end());
                placed = true;
            } else if (!placed && position > p.start && position < p.start + p.length) {
                const int64_t head = position - p.start;
                // Splits p around the insertion. A piece at start 0 with offset 20 and length 100,
                // split at 30, leaves 30 frames from offset 20 and 70 frames from offset 50, the
                // latter starting at 30 + length. The continue keeps p itself from being added
                // again.
                result.push_back({p.stream, p.offset, head, p.start});
                result.insert(result.end(), inserted.begin(), inserted.end());
                result.push_back({p.stream, p.offset + head, p.length - head, position + length});
                placed = true;
                continue;
            }
            Piece moved = p;
            if (placed)
                moved.start += length;
            result.push_back(moved);
        }
        // Reached when the position lies in no piece and at no start, as in a list with a gap; the
        // segments stay unchanged.
        if (!placed)
            return false;
    }
    setPieces(result);
    mergeSegments();
    return true;
}

bool AudioCluster::removeRange(int64_t position, int64_t length)
{
    if (length <= 0)
        return true;
    if (position <= 0 && position + length >= getFrameCount()) {
        // Removing everything leaves one empty silent segment, while the substreams stay and the
        // cluster keeps its format.
        setPieces({{nullptr, 0, 0, 0}});
        return true;
    }
    const int64_t from = std::max<int64_t>(position, 0), to = position + length;
    std::vector<Piece> result;
    for (const Piece& p : pieces()) {
        const int64_t a = p.start, b = p.start + p.length;
        if (b <= from) {
            result.push_back(p);
        } else if (a >= to) {
            Piece moved = p;
            moved.start -= to - from;
            result.push_back(moved);
        } else {
            // A piece that straddles the range can leave a head, a tail or both. Removing 30 to 49
            // from a piece of 100 frames at offset 0 leaves 30 frames from offset 0 and 50 frames
            // from offset 50, now starting at 30. mergeSegments() does not rejoin them, because
            // the offsets no longer continue.
            if (a < from)
                result.push_back({p.stream, p.offset, from - a, a});
            if (b > to)
                result.push_back({p.stream, p.offset + (to - a), b - to, from});
        }
    }
    setPieces(result);
    mergeSegments();
    return true;
}

bool AudioCluster::replaceRange(int64_t position, int64_t length, AudioStream* stream)
{
    // The stream is read from its frame 0, and null puts in silence. A range may reach past the
    // end: replacing 50 frames at 80 of 100 removes 20 and appends 50, for 130 in all.
    return removeRange(position, length) && insertRange(position, length, stream, 0);
}

AudioCluster* AudioCluster::copyRange(int64_t position, int64_t length) const
{
    auto* copy = new AudioCluster;
    // Added first, even if the range never touches it, so that the copy answers with the same
    // format as this cluster.
    copy->addSubstream(firstSubstream());
    std::vector<Piece> list;
    if (position < 0) {
        // Frames before 0 become silence. Position -30 with length 100 gives 30 silent frames and
        // then 70 from frame 0; position -100 with length 30 gives 30 silent frames, and the
        // negative rest of the length matches no piece.
        list.push_back({nullptr, 0, std::min(-position, length), 0});
        length += position;
        position = 0;
    }
    const int64_t to = position + length;
    int64_t start = list.empty() ? 0 : list.back().length;
    for (const Piece& p : pieces()) {
        // Takes the part of each piece inside the range. Nothing is added past the cluster's end,
        // so the copy can be shorter than the length asked for.
        const int64_t a = std::max(position, p.start), b = std::min(to, p.start + p.length);
        if (a >= b)
            continue;
        list.push_back({p.stream, p.offset + (a - p.start), b - a, start});
        copy->addSubstream(p.stream);
        start += b - a;
    }
    if (list.empty()) {
        copy->release();
        return nullptr;
    }
    copy->setPieces(list);
    return copy;
}

AudioCluster* AudioCluster::silenceRange(int64_t position, int64_t length)
{
    // The copy must come before the removal, since it is the only record of what played there. On
    // success the caller gets it with its reference.
    AudioCluster* removed = copyRange(position, length);
    if (!removed)
        return nullptr;
    if (!removeRange(position, length) || !insertRange(position, length, nullptr, 0)) {
        removed->release();
        return nullptr;
    }
    return removed;
}

bool AudioCluster::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < substreams_.count(); ++i)
        attributes.addObject("Substreams", substreams_.at(i), false);
    for (int32_t i = 0; i < countSegments(); ++i) {
        auto* set = new FAttributes;
        getSegment(i)->store(*set);
        attributes.addSubAttributes("Segments", set);
    }
    return true;
}

bool AudioCluster::restore(const FAttributes& attributes)
{
    FAttributes& source = const_cast<FAttributes&>(attributes);
    // Counted, so that an entry that is no stream (null from the class test) ends nothing; the
    // list is read from its start and left there for the next reader. The streams are read
    // before the old ones go: a set this cluster stored refers to them.
    source.resetList("Substreams");
    const int32_t listed = source.getListCount("Substreams");
    std::vector<IPtr<CmObject>> read;
    for (int32_t i = 0; i < listed; ++i)
        if (CmObject* object = source.getNextObject("Substreams", "AudioStream"))
            read.push_back(IPtr<CmObject>::adopt(object));
    source.resetList("Substreams");
    substreams_.removeAll();
    segments_.removeAll();
    for (const IPtr<CmObject>& object : read)
        addSubstream(static_cast<AudioStream*>(object.get()));
    while (FAttributes* set = source.getNextSubAttributes("Segments")) {
        auto* segment = new AClusterSegment;
        const bool read = segment->restore(*set);
        set->release();
        if (!read) {
            segment->release();
            // The read position goes back to the list's start for the next reader.
            while (FAttributes* rest = source.getNextSubAttributes("Segments"))
                rest->release();
            // The segments read before the broken one stay in the cluster, and the restore still
            // counts as done.
            break;
        }
        segments_.add(segment);
    }
    silenceStraySegments();
    return true;
}

void AudioCluster::silenceStraySegments()
{
    // Compared as pointers only: a stray stream may be gone already.
    auto isSubstream = [this](const AudioStream* stream) {
        for (int32_t k = 0; k < countSubstreams(); ++k)
            if (getSubstream(k) == stream)
                return true;
        return false;
    };
    for (int32_t i = 0; i < countSegments(); ++i) {
        AClusterSegment* s = getSegment(i);
        if (s->stream && !isSubstream(s->stream)) {
            // The segment is silenced, not removed, so it keeps its length and the segments after
            // it keep their time.
            s->stream = nullptr;
            s->offset = 0;
        }
    }
}

bool AudioCluster::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other || !other->isTypeOf("AudioCluster"))
        return false;
    const auto* cluster = static_cast<const AudioCluster*>(other);
    // Streams may match by their content here, not only as the same object, so clusters over
    // separate but equal streams can be equal.
    return sameContent(*cluster, 0, const_cast<AudioCluster*>(this)->getFrameCount(), false);
}

int32_t AudioCluster::firstEndingAtOrAfter(int64_t frame) const
{
    for (int32_t i = 0; i < countSegments(); ++i)
        if (getSegment(i)->end() - 1 >= frame)
            return i;
    return countSegments();
}

bool AudioCluster::sameContent(const AudioCluster& other, int64_t from, int64_t count, bool byIdentity) const
{
    // Cuts off the part before frame 0: from -20 with count 100 becomes 80 frames from 0.
    if (from < 0) {
        count += from;
        from = 0;
    }
    if (count <= 0)
        return true;
    int32_t i = firstEndingAtOrAfter(from), j = other.firstEndingAtOrAfter(from);
    int64_t endedHere = 0, endedThere = 0;
    while (true) {
        // Segments are compared pair by pair. A segment of 200 frames against the same stretch cut
        // into two of 100 runs out of partners and counts as different; mergeSegments() joins such
        // cuts.
        const bool doneHere = i >= countSegments(), doneThere = j >= other.countSegments();
        if (doneHere || doneThere)
            return doneHere && doneThere;
        const AClusterSegment* p = getSegment(i);
        const AClusterSegment* q = other.getSegment(j);
        // Two silent segments match through their null pointers. With byIdentity the streams must
        // be the same object, and isEqual() is not asked.
        const bool sameStream = p->stream == q->stream ||
                                (!byIdentity && p->stream && q->stream && p->stream->isEqual(q->stream));
        if (!sameStream)
            return false;
        if ((p->start - p->offset) - (q->start - q->offset) != endedHere - endedThere)
            return false;
        endedHere = p->end() - from;
        endedThere = q->end() - from;
        if (endedHere >= count && endedThere >= count)
            return true;
        ++i;
        ++j;
    }
}

AClusterSegment* AudioCluster::nextStreamSegment(const AClusterSegment* segment) const
{
    // Only segments behind the given one count, so a segment that is not in this list, null
    // included, gives null.
    bool passed = false;
    for (int32_t i = 0; i < countSegments(); ++i) {
        AClusterSegment* s = getSegment(i);
        if (passed && s->stream)
            return s;
        passed = passed || s == segment;
    }
    return nullptr;
}

void AudioCluster::collectSegments(const std::function<void(AClusterSegment*, int64_t)>& collector, int64_t from,
                                   int64_t to) const
{
    bool started = false;
    for (int32_t i = 0; i < countSegments(); ++i) {
        AClusterSegment* s = getSegment(i);
        // Relies on ascending starts: the first segment beyond the range ends the walk. The frame
        // "to" is still inside, so a segment starting exactly there is collected, and silent
        // segments are passed on too.
        if (s->start > to)
            return;
        started = started || s->end() - 1 >= from;
        if (started)
            collector(s, s->start);
    }
}

void AudioCluster::setFirstSubstream(AudioStream* stream)
{
    if (!stream)
        return;
    if (substreams_.count() == 0) {
        substreams_.add(stream);
        return;
    }
    const int32_t index = substreams_.indexOfObject(stream);
    // Moves the stream forward by neighbour swaps, so the others keep their order: for C in A, B,
    // C the list becomes A, C, B and then C, A, B. The format answers follow the new first entry.
    for (int32_t k = index; k > 0; --k)
        substreams_.swap(k, k - 1);
}

bool AudioCluster::setContent(AudioStream* source)
{
    // The source may be held only by this cluster's lists: keep it while they are emptied.
    IPtr<AudioStream> keep(source);
    std::vector<Piece> list;
    std::vector<AudioStream*> streams;
    if (source && source->isTypeOf("AudioCluster")) {
        auto* cluster = static_cast<AudioCluster*>(source);
        list = cluster->pieces();
        for (int32_t i = 0; i < cluster->countSubstreams(); ++i)
            streams.push_back(cluster->getSubstream(i));
    } else if (source) {
        list.push_back({source, 0, source->getFrameCount(), 0});
        streams.push_back(source);
    }
    // Emptying the list below could drop the last reference to a stream that is about to be added
    // again, for instance when the source is this cluster itself. These references bridge that
    // moment.
    std::vector<IPtr<AudioStream>> held(streams.begin(), streams.end());
    substreams_.removeAll();
    for (AudioStream* s : streams)
        addSubstream(s);
    setPieces(list);
    return true;
}

bool AudioCluster::isValid()
{
    for (int32_t k = 0; k < countSubstreams(); ++k) {
        AudioStream* s = getSubstream(k);
        if (s->isValid())
            continue;
        // With several substreams, an invalid one matters only if a segment plays it.
        if (countSubstreams() == 1)
            return false;
        for (int32_t i = 0; i < countSegments(); ++i)
            if (getSegment(i)->stream == s)
                return false;
    }
    for (int32_t i = 0; i < countSegments(); ++i) {
        AClusterSegment* seg = getSegment(i);
        const int64_t frames = seg->stream ? framesAtClusterRate(*seg->stream) : 0;
        if (!seg->stream || frames >= seg->offset + seg->length)
            continue;
        if (countSegments() > 1)
            return false;
        // A lone segment that reaches past its stream is shortened, so this check can change the
        // cluster. With 400 frames, offset 100 and length 500, it keeps 300. An offset beyond the
        // stream's end leaves nothing to keep and fails.
        const int64_t cut = frames - seg->offset;
        if (cut < 0)
            return false;
        seg->length = cut;
    }
    return true;
}

bool AudioCluster::writeBinary(CmStreamContext& archive) const
{
    AudioStream* first = firstSubstream();
    // The path record is written even when it is null, so the reader finds it in front of the two
    // lists in any case.
    const CmObject* path = first && first->isTypeOf("AudioFile", true) ? &static_cast<AudioFile*>(first)->getPath() : nullptr;
    // Not shared: the path lives inside the file, which a reference of the archive would not
    // keep alive.
    return archive.writeObject(path, false) && substreams_.writeBinary(archive) && segments_.writeBinary(archive);
}

bool AudioCluster::readBinary(CmStreamContext& archive)
{
    substreams_.removeAll();
    segments_.removeAll();
    // Unshared, as written: an archive that numbers shared records would count this one and
    // misplace every reference after it.
    if (CmObject* path = archive.readObject("FPath", false)) {
        // Not used here; the object archive, where any record can be referred to, keeps it for
        // the records after it that refer to it.
        if (auto* objectArchive = dynamic_cast<CmObjectArchive*>(&archive))
            objectArchive->holdReference(path);
        path->release();
    }
    const bool streams = substreams_.readBinary(archive);
    // The segments come after the substreams, which by then hold the streams that the segments
    // only point at. If the substreams fail, the segments are not read at all.
    const bool segments = streams && segments_.readBinary(archive);
    // The lists come back in the modes they were written in.
    substreams_.setOwnership(CmContainer::kAddsReference);
    segments_.setOwnership(CmContainer::kTakesOver);
    // Runs after a failed read as well, so that no segment is left pointing at a stream the list
    // does not hold.
    silenceStraySegments();
    return streams && segments && archive.getResult() == 0;
}

} // namespace vorn
