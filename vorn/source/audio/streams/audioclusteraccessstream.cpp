// AudioClusterAccessStream: reading across segments and recording into the cluster.
#include "audio/streams/audioclusteraccessstream.h"

#include "audio/streams/audiocluster.h"
#include "audiofile/audioaccessor.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// The cluster's format asked of an accessor, rate and byte order included: a substream of another
// rate is delivered converted to the cluster's, its frames counted at it.
void takeFormatFrom(AudioAccessor& accessor, AudioCluster& cluster)
{
    accessor.setSampleRate(cluster.getSampleRate());
    accessor.setFrameFormat(cluster.getFrameFormat());
    accessor.setSampleSize(cluster.getSampleSize());
    accessor.setSampleFormat(cluster.getSampleFormat());
    accessor.setChannelCount(cluster.getChannelCount());
    accessor.setByteOrder(cluster.getByteOrder());
}

} // namespace

// The segments are copied so that a reader keeps the list it started with; a live stream never
// uses the copy.
AudioClusterAccessStream::AudioClusterAccessStream(AudioCluster& cluster, int32_t mode)
    : cluster_(cluster), live_((mode & AudioStream::kWriteMode) != 0)
{
    for (int32_t i = 0; i < cluster_.countSegments(); ++i) {
        const AClusterSegment* s = cluster_.getSegment(i);
        snapshot_.push_back({s->stream, s->offset, s->length, s->start});
    }
    for (int32_t i = 0; i < cluster_.countSubstreams(); ++i) {
        AudioStream* stream = cluster_.getSubstream(i);
        // An accessor that fails to open is kept as well: both lists stay aligned by index, and
        // releaseAccessors() gives it back. Only failed_ records the failure.
        auto* accessor = new AudioAccessor(stream, mode);
        takeFormatFrom(*accessor, cluster_);
        accessors_.push_back(accessor);
        accessorStreams_.push_back(stream);
        if (!accessor->isOpen())
            failed_ = true;
    }
}

AudioClusterAccessStream::AudioClusterAccessStream(AudioCluster& cluster, AudioAccessStream* writeAccess)
    : cluster_(cluster), live_(true)
{
    AudioStream* stream = cluster_.firstSubstream();
    auto* accessor = new AudioAccessor(stream, writeAccess);
    takeFormatFrom(*accessor, cluster_);
    // A failed accessor is not listed here, so write() finds accessors_ empty and answers -1.
    if (accessor->isOpen()) {
        accessors_.push_back(accessor);
        accessorStreams_.push_back(stream);
    } else {
        accessor->release();
        failed_ = true;
    }
}

AudioClusterAccessStream::~AudioClusterAccessStream()
{
    releaseAccessors();
}

void AudioClusterAccessStream::releaseAccessors()
{
    for (AudioAccessor* a : accessors_)
        a->release();
    accessors_.clear();
    accessorStreams_.clear();
}

bool AudioClusterAccessStream::close()
{
    // A recording's file is put in place by the close of its write access, which can fail.
    bool closed = true;
    // closeAccess() stands left of && so that it still runs for the accessors after one that
    // failed.
    for (AudioAccessor* a : accessors_)
        closed = a->closeAccess() && closed;
    releaseAccessors();
    return closed;
}

AudioAccessor* AudioClusterAccessStream::accessorFor(AudioStream* stream) const
{
    for (size_t i = 0; i < accessorStreams_.size(); ++i)
        if (accessorStreams_[i] == stream)
            return accessors_[i];
    return nullptr;
}

// Recording grows the cluster's segments, so a live stream asks for them anew at each call.
// Otherwise the list has the indices of snapshot_, which read() needs to write a length back.
std::vector<AudioClusterAccessStream::Piece> AudioClusterAccessStream::segments() const
{
    if (!live_)
        return snapshot_;
    std::vector<Piece> list;
    for (int32_t i = 0; i < cluster_.countSegments(); ++i) {
        const AClusterSegment* s = cluster_.getSegment(i);
        list.push_back({s->stream, s->offset, s->length, s->start});
    }
    return list;
}

int64_t AudioClusterAccessStream::setPosition(int64_t frame)
{
    // Setting the current position again passes. The caller notices a refusal by comparing the
    // answer with the frame it asked for.
    if (live_ && frame != position_ && cluster_.countSegments() > 1)
        return position_;
    position_ = frame;
    return position_;
}

int32_t AudioClusterAccessStream::read(int32_t frames, void* buffer)
{
    if (frames <= 0)
        return 0;
    const int64_t size = cluster_.getFrameSize();
    const uint8_t silence =
        cluster_.getSampleFormat() == kSampleUnsigned8 && cluster_.getSampleSize() == 8 ? 0x80 : 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t p = position_;
    int64_t lead = 0;
    // Frames before 0 come out as silence. At position -3 a read of 10 gives lead 3, wants 7 from
    // frame 0 and ends with position_ at 7.
    if (p < 0) {
        lead = std::min<int64_t>(-p, frames);
        std::memset(out, silence, size_t(lead * size));
        p += lead;
        if (p < 0) {
            position_ = p;
            return int32_t(lead);
        }
    }
    const int64_t wanted = frames - lead;
    uint8_t* into = out + lead * size;
    int64_t done = 0;
    bool shortRead = false;
    // The segments searched are a copy, so that a shortened last segment of the snapshot can be
    // written back.
    const std::vector<Piece> list = segments();
    for (size_t i = 0; i < list.size() && done < wanted; ++i) {
        const Piece& s = list[i];
        // What the segment still has from the current frame on, capped by what is wanted; below 1
        // when it ends at or before that frame. Its start is not tested: segments are contiguous
        // and in order, so the first that ends later holds the frame.
        const int64_t m = std::min(s.start + s.length - (p + done), wanted - done);
        if (m < 1)
            continue;
        if (!s.stream) {
            std::memset(into + done * size, silence, size_t(m * size));
            done += m;
            continue;
        }
        AudioAccessor* accessor = accessorFor(s.stream);
        if (!accessor)
            return -1;
        // With start 100 and offset 40, cluster frame 130 is stream frame 70. The failing returns
        // from here on leave position_ where it was.
        const int64_t at = s.offset + (p + done - s.start);
        if (accessor->seek(at) != at)
            return kStreamFailure;
        const int32_t got = accessor->read(int32_t(m), into + done * size);
        if (got < 0)
            return got;
        done += got;
        if (got < m) {
            // Shortening an earlier segment would leave a hole before its neighbour, so only the
            // last may shrink: with offset 40, a claimed length of 100 and the accessor stopping
            // at 90, its length becomes 50.
            if (live_ || i + 1 != list.size())
                return kStreamFailure;
            // The stream holds fewer frames than the segment claimed: the segment ends there.
            snapshot_[i].length = accessor->tell() - s.offset;
            shortRead = true;
            break;
        }
    }
    if (!shortRead && done < wanted) {
        std::memset(into + done * size, silence, size_t((wanted - done) * size));
        done = wanted;
    }
    position_ = p + done;
    return int32_t(lead + done);
}

int32_t AudioClusterAccessStream::write(int32_t frames, const void* buffer)
{
    const int32_t count = cluster_.countSegments();
    if (count == 0)
        return -1;
    AClusterSegment* last = cluster_.getSegment(count - 1);
    const bool data = buffer != nullptr;
    AudioAccessor* accessor = accessors_.empty() ? nullptr : accessors_.front();
    if (!accessor)
        return -1;
    // Data needs a segment with a stream, silence one without. A last segment of the wrong kind
    // that is still empty is dropped before the new one is appended.
    if (data != (last->stream != nullptr)) {
        if (last->length == 0)
            cluster_.removeLastSegment();
        AudioStream* stream = data ? accessorStreams_.front() : nullptr;
        // Silence takes no room in the substream: after 1000 data frames and 500 silent ones, the
        // next data segment gets offset 1000 and start 1500.
        const int64_t offset = data ? accessor->tell() : 0;
        last = cluster_.appendSegment(stream, offset, position_);
        if (!last)
            return -1;
    }
    int32_t written = frames;
    if (data) {
        const int64_t at = position_ + last->offset - last->start;
        if (accessor->tell() != at && accessor->seek(at) != at)
            return -1;
        written = accessor->write(frames, buffer);
    }
    if (written <= 0)
        return written;
    position_ += written;
    // Writing over earlier frames must not shorten the segment: with start 0 and length 1000, 100
    // frames at 200 put position_ at 300 and the length stays 1000.
    last->length = std::max(last->length, position_ - last->start);
    return written;
}

} // namespace vorn
