// MTempoTrackEvent and MSignatureTrackEvent: the maps they answer, their stored values and the
// change they announce to the project.
#include "tempobeat/mtempotrackevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "engine/mdatanode.h"
#include "engine/mtrack.h"

namespace vorn {

namespace {

FUnknown* createTempoTrack() { return static_cast<FObject*>(static_cast<MTrackEvent*>(new MTempoTrackEvent)); }

FUnknown* createSignatureTrack()
{
    return static_cast<FObject*>(static_cast<MTrackEvent*>(new MSignatureTrackEvent));
}

// A global track's own list node and implementation, and no mixer number.
void setUpGlobalTrack(MTrackEvent& track)
{
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    track.setListNode(node.get());
    track.setTrack(implementation.get());
    track.setTrackFlags(track.getTrackFlags() | MTrackEvent::kNoMixerChannel);
}

// The track's content node is modified: the root's updater works the change out at idle.
void announceChange(MTrackEvent& track)
{
    if (MListNode* node = track.getListNode()) {
        node->addDirtyFlags(MDataNode::kModified);
        node->changed(kMsgChanged);
    }
}

bool usableSignature(int32_t numerator, int32_t denominator)
{
    return numerator >= 1 && denominator >= 1 && denominator <= TSimpleSignatureTrack::kWholeNoteTicks;
}

} // namespace

MetaClass MTempoTrackEvent::metaClass("MTempoTrackEvent", &createTempoTrack, nullptr, &MTrackEvent::metaClass);
MetaClass MSignatureTrackEvent::metaClass("MSignatureTrackEvent", &createSignatureTrack, nullptr,
                                          &MTrackEvent::metaClass);

// ---- MTempoTrackEvent ----

MTempoTrackEvent::MTempoTrackEvent(float tempo) : map_(IPtr<TLocalTempoTrack>::adopt(new TLocalTempoTrack))
{
    setUpGlobalTrack(*this);
    if (tempo > 0.0f)
        map_->set(tempo);
}

MTempoTrackEvent::MTempoTrackEvent(const MTempoTrackEvent& other)
    : MTrackEvent(other), ITempoTrack(),
      map_(IPtr<TLocalTempoTrack>::adopt(static_cast<TLocalTempoTrack*>(other.map_->clone())))
{
}

tresult MTempoTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITempoTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

void MTempoTrackEvent::setFixedTempo(float bpm)
{
    if (!(bpm > 0.0f) || bpm == map_->getFixedTempo())
        return;
    map_->set(bpm);
    announceChange(*this);
}

void MTempoTrackEvent::setFixedTempoMode(bool fixed)
{
    if (fixed == map_->isFixedTempo())
        return;
    map_->setFixedTempoMode(fixed);
    announceChange(*this);
}

bool MTempoTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return MTrackEvent::writeBinary(archive) && streamer.writeFloat(map_->getFixedTempo()) &&
           streamer.writeInt16(map_->isFixedTempo() ? 1 : 0) && archive.getResult() == 0;
}

bool MTempoTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    FStreamer& streamer = archive.getStreamer();
    float tempo = 0.0f;
    int16_t fixed = 0;
    if (!streamer.readFloat(tempo) || !streamer.readInt16(fixed) || !(tempo > 0.0f) || tempo > 1.0e6f)
        return false;
    map_->set(tempo);
    map_->setFixedTempoMode(fixed != 0);
    return true;
}

bool MTempoTrackEvent::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    attributes.setFloat("Tempo", map_->getFixedTempo());
    if (map_->isFixedTempo())
        attributes.setInt("Fixed", 1);
    return true;
}

bool MTempoTrackEvent::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    double tempo = TLocalTempoTrack::kDefaultTempo;
    attributes.getDouble("Tempo", tempo);
    if (!(tempo > 0.0) || tempo > 1.0e6)
        return false;
    bool fixed = false;
    attributes.getBool("Fixed", fixed);
    map_->set(float(tempo));
    map_->setFixedTempoMode(fixed);
    return true;
}

// ---- MSignatureTrackEvent ----

MSignatureTrackEvent::MSignatureTrackEvent(int32_t numerator, int32_t denominator)
    : map_(IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack))
{
    setUpGlobalTrack(*this);
    map_->setSignature(0.0, numerator, denominator);
}

MSignatureTrackEvent::MSignatureTrackEvent(const MSignatureTrackEvent& other)
    : MTrackEvent(other), ISignatureTrack(),
      map_(IPtr<TSimpleSignatureTrack>::adopt(static_cast<TSimpleSignatureTrack*>(other.map_->clone())))
{
}

tresult MSignatureTrackEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ISignatureTrack>(this, iid, obj))
        return kResultOk;
    return MTrackEvent::queryInterface(iid, obj);
}

void MSignatureTrackEvent::setSignature(int32_t numerator, int32_t denominator)
{
    if (!usableSignature(numerator, denominator) ||
        (numerator == map_->getNumerator() && denominator == map_->getDenominator()))
        return;
    map_->setSignature(0.0, numerator, denominator);
    announceChange(*this);
}

bool MSignatureTrackEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    return MTrackEvent::writeBinary(archive) && streamer.writeInt16(int16_t(map_->getNumerator())) &&
           streamer.writeInt16(int16_t(map_->getDenominator())) && archive.getResult() == 0;
}

bool MSignatureTrackEvent::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    FStreamer& streamer = archive.getStreamer();
    int16_t numerator = 0;
    int16_t denominator = 0;
    if (!streamer.readInt16(numerator) || !streamer.readInt16(denominator) || !usableSignature(numerator, denominator))
        return false;
    map_->setSignature(0.0, numerator, denominator);
    return true;
}

bool MSignatureTrackEvent::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    attributes.setInt("Numerator", map_->getNumerator());
    attributes.setInt("Denominator", map_->getDenominator());
    return true;
}

bool MSignatureTrackEvent::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    int32_t numerator = 4;
    int32_t denominator = 4;
    attributes.getInt32("Numerator", numerator);
    attributes.getInt32("Denominator", denominator);
    if (!usableSignature(numerator, denominator))
        return false;
    map_->setSignature(0.0, numerator, denominator);
    return true;
}

} // namespace vorn
