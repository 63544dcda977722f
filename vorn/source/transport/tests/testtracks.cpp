// The class records and binary forms of the test tracks.
#include "transport/tests/testtracks.h"

#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

namespace vorn::testing {

namespace {

// Goes through the CmObject base, as the track also derives from ITempoTrack and the FUnknown
// pointer is to come from a single named base.
FUnknown* createTempo()
{
    return static_cast<CmObject*>(new TestTempoTrack());
}

FUnknown* createSignature()
{
    return static_cast<CmObject*>(new TestSignatureTrack());
}

} // namespace

MetaClass TestTempoTrack::metaClass("TestTempoTrack", &createTempo, nullptr, &CmObject::metaClass, 0);
MetaClass TestSignatureTrack::metaClass("TestSignatureTrack", &createSignature, nullptr, &CmObject::metaClass, 0);

bool TestTempoTrack::writeBinary(CmStreamContext& archive) const
{
    // Only the first point's tempo is written, so points_ must hold at least one; ticks, ramps and
    // later points do not survive a round trip.
    return archive.getStreamer().writeDouble(points_[0].bpm);
}

bool TestTempoTrack::readBinary(CmStreamContext& archive)
{
    // Read into a local first, so a failed read leaves the old points in place.
    double bpm = 0.0;
    if (!archive.getStreamer().readDouble(bpm))
        return false;
    points_ = {{0.0, bpm, false}};
    return true;
}

bool TestSignatureTrack::writeBinary(CmStreamContext& archive) const
{
    // The denominator and the bar are left out: a 3/8 track reads back as 3/4 from bar 0.
    return archive.getStreamer().writeInt32(changes_[0].numerator);
}

bool TestSignatureTrack::readBinary(CmStreamContext& archive)
{
    int32_t numerator = 0;
    if (!archive.getStreamer().readInt32(numerator))
        return false;
    changes_ = {{0, static_cast<int16_t>(numerator), 4}};
    return true;
}

IPtr<TTime> musicalTimeWithoutTracks(double ticks)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive writer(*stream, true);
        // Laid out by hand in the order TTime::readBinary takes it, with null objects where the
        // tracks would be; the two must change together.
        writer.getStreamer().writeDouble(ticks);
        writer.getStreamer().writeInt32(kTimeTicks);
        writer.writeObject(nullptr);
        writer.writeObject(nullptr);
    }
    stream->rewind();
    IPtr<TTime> time = IPtr<TTime>::adopt(new TTime());
    CmObjectArchive reader(*stream, false);
    if (!time->readBinary(reader))
        return {};
    return time;
}

} // namespace vorn::testing
