// AudioCluster, an audio stream assembled from segments of substreams and silence, edited by
// changing its segment list; AClusterSegment, one such segment.
#pragma once

#include "audio/streams/audiostream.h"
#include "collect/cmarray.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// A range of frames of a stream (null: silence) placed at a cluster frame. The stream is not a
// counted reference: the cluster's substream list holds it.
class AClusterSegment : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(AClusterSegment, CmObject)

    AClusterSegment(AudioStream* stream = nullptr, int64_t offset = 0, int64_t length = 0, int64_t start = 0)
        : stream(stream), offset(offset), length(length), start(start)
    {
    }
    AClusterSegment(const AClusterSegment& other)
        : CmObject(), stream(other.stream), offset(other.offset), length(other.length), start(other.start)
    {
    }

    CmObject* clone() const override { return new AClusterSegment(*this); }
    void setLength(int64_t frames) { length = frames; }
    int64_t end() const { return start + length; }
    // Whether the two share a frame (two non-empty segments with the same start always do).
    bool overlaps(const AClusterSegment& other) const;

    // "Stream" (absent for silence), "Offset", "Length", "Start"; restoring fails without one of
    // the numbers; a "Stream" that is not an audio stream gives silence.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The stream as an object reference, then offset, length and start as int64.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    AudioStream* stream;
    int64_t offset;
    int64_t length;
    int64_t start;
};

// Segments are contiguous from frame 0 and every segment's stream is a substream; offsets and
// lengths count frames at the cluster's rate, the first substream's; the frame count is the sum
// of the lengths; a cluster emptied by removal holds one empty silent segment.
// Edited on one thread; readers work on copies of the segment list.
class AudioCluster : public AudioStream
{
public:
    VORN_DECLARE_CMCLASS(AudioCluster, AudioStream)

    AudioCluster();
    // The stream as the only substream, covered whole by one segment.
    explicit AudioCluster(AudioStream* stream);
    // The same substreams, copies of the segments.
    AudioCluster(const AudioCluster& other);

    CmObject* clone() const override { return new AudioCluster(*this); }

    int32_t getFrameFormat() override;
    int32_t getFrameSize() override;
    int32_t getByteOrder() override;
    int32_t getChannelCount() override;
    float getSampleRate() override;
    int32_t getSampleFormat() override;
    int32_t getSampleSize() override;
    int64_t getFrameCount() override;
    bool isModified() override { return countSegments() > 1; }
    // True when every substream that is an audio file is available; streams of other kinds do
    // not count.
    bool isAvailable() override;
    // False when an invalid substream is the only one or is used, or when a segment claims more
    // frames than its stream has (a single segment is cut to the stream instead).
    bool isValid() override;
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;
    // The first segment after the given one that has a stream, or null.
    AClusterSegment* nextStreamSegment(const AClusterSegment* segment) const;
    // Hands the segments from the first whose last frame is at or after from to the last that
    // starts at or before to, each with its start.
    void collectSegments(const std::function<void(AClusterSegment*, int64_t)>& collector, int64_t from,
                         int64_t to) const;
    // Whether count frames from from are the same in both: segment by segment, streams the same
    // object (or equal, unless byIdentity) and lined up alike.
    bool sameContent(const AudioCluster& other, int64_t from, int64_t count, bool byIdentity) const;
    // A substream moves to the front; into an empty list the stream becomes the only one.
    void setFirstSubstream(AudioStream* stream);
    // This cluster becomes a copy of a cluster, or one whole segment of any other stream.
    bool setContent(AudioStream* source);

    // A new cluster access stream (the caller's); null when any substream cannot be opened.
    AudioAccessStream* openAccess(int32_t mode) override;
    // With exactly one substream, its write access wrapped as a cluster access stream; else null.
    AudioAccessStream* openWriteAccess(int32_t mode) override;

    AudioStream* firstSubstream() const;
    // No reference added; null out of range.
    AudioStream* getSubstream(int32_t index) const { return static_cast<AudioStream*>(substreams_.at(index)); }
    int32_t countSubstreams() const { return substreams_.count(); }
    int32_t countSegments() const { return segments_.count(); }
    // No reference added; null out of range.
    AClusterSegment* getSegment(int32_t index) const;
    // The first segment with a stream whose last frame is at or after the position.
    AClusterSegment* segmentAt(int64_t position) const;
    // The stream's frames counted in the cluster's frames: a stream of another rate than the
    // cluster's is read converted to it (segment offsets and lengths count these frames). Into a
    // cluster without substreams the stream would come first: its own frames.
    int64_t framesAtClusterRate(AudioStream& stream);

    // Inserts frames sourceFrame ... of source (a cluster's segments, any other stream, or
    // silence for null) at position; false (nothing changed) when the source is too short or the
    // position cannot be reached. The source's frames count at this cluster's rate (a cluster's
    // pieces are moved to it); into a cluster without substreams a cluster source's first
    // substream comes first.
    bool insertRange(int64_t position, int64_t length, AudioStream* source, int64_t sourceFrame);
    bool removeRange(int64_t position, int64_t length);
    bool replaceRange(int64_t position, int64_t length, AudioStream* stream);
    // A new cluster (the caller's) of the range; null when nothing was copied.
    AudioCluster* copyRange(int64_t position, int64_t length) const;
    // Silences the range and answers what it held, as copyRange; null when a step failed.
    AudioCluster* silenceRange(int64_t position, int64_t length);
    // The recorder's steps: drop the last segment, or append one of length 0 at start.
    void removeLastSegment();
    AClusterSegment* appendSegment(AudioStream* stream, int64_t offset, int64_t start);
    // Joins neighbours that continue each other (or are both silent) and drops empty segments.
    void mergeSegments();

    // "Substreams" (the streams as objects) and "Segments" (one set each, in order).
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // A path object (the first substream's path when it is an audio file, else none), the
    // substream list, the segment list. The path is written and read unshared; a path read is
    // handed to the object archive to keep.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // Clusters with the same content: streams equal, frames lined up alike.
    bool isEqual(const CmObject* other) const override;

protected:
    ~AudioCluster() override = default;

private:
    struct Piece
    {
        AudioStream* stream;
        int64_t offset;
        int64_t length;
        int64_t start;
    };
    std::vector<Piece> pieces() const;
    void setPieces(const std::vector<Piece>& list);
    void addSubstream(AudioStream* stream);
    static std::vector<Piece> merged(const std::vector<Piece>& list);
    int32_t firstEndingAtOrAfter(int64_t frame) const;
    // A read segment that names a stream the substreams do not hold would point at a stream
    // nothing keeps alive: it becomes silent, keeping its place and length.
    void silenceStraySegments();

    CmArray substreams_{0, 4};
    CmArray segments_{0, 8};
};

} // namespace vorn
