// AudioClusterAccessStream, the access stream of an audio cluster: it assembles the cluster's
// frames across its segments, or records into its only substream while growing its segments.
#pragma once

#include "audio/streams/audiostream.h"

#include <cstdint>
#include <vector>

namespace vorn {

class AudioAccessor;
class AudioCluster;

// Made by the cluster, which must outlive it (no reference is held). Reading works on a copy of
// the segments taken when it was made, unless it is live (opened for writing). One thread at a
// time.
class AudioClusterAccessStream : public AudioAccessStream
{
public:
    // For reading: one accessor per substream delivering the cluster's format, a substream of
    // another rate converted to the cluster's; isUsable is false when any substream could not be
    // opened.
    AudioClusterAccessStream(AudioCluster& cluster, int32_t mode);
    // For writing through the write access of the cluster's only substream, taken over (null:
    // writes fail).
    AudioClusterAccessStream(AudioCluster& cluster, AudioAccessStream* writeAccess);
    ~AudioClusterAccessStream() override;

    bool isUsable() const { return !failed_; }

    // Silence before the first frame and after the last; -1 for a segment whose substream has no
    // accessor; a substream that ends early in the last segment shortens that segment and the
    // read; elsewhere 0x80000000.
    int32_t read(int32_t frames, void* buffer) override;
    // Appends frames (null buffer: silence) at the position, growing the last segment or
    // starting one of the other kind; -1 without a last segment, an accessor or a reachable
    // position.
    int32_t write(int32_t frames, const void* buffer) override;
    // Refused (the position stays) while live on a cluster of more than one segment.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return position_; }
    // Closes and drops every accessor; false when one's close failed (a recording whose file
    // could not be put in place).
    bool close() override;

private:
    struct Piece
    {
        AudioStream* stream;
        int64_t offset;
        int64_t length;
        int64_t start;
    };
    AudioAccessor* accessorFor(AudioStream* stream) const;
    std::vector<Piece> segments() const;
    void releaseAccessors();

    AudioCluster& cluster_;
    int64_t position_ = 0;
    std::vector<AudioAccessor*> accessors_;
    std::vector<AudioStream*> accessorStreams_;
    std::vector<Piece> snapshot_;
    bool live_ = false;
    bool failed_ = false;
};

} // namespace vorn
