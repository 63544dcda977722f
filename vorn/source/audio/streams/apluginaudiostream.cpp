// APluginAudioStream: the format answers of the supplied object, its access, the class records
// by name and by the creator's identifier, and the component registry's stream adapter.
#include "audio/streams/apluginaudiostream.h"

#include "audiofile/audioaccessor.h"
#include "base/classfactory.h"
#include "base/fuid.h"
#include "base/onetimeprocedure.h"
#include "storage/fcomponentregistry.h"

namespace vorn {

// Presents an object supplied from outside as an AudioStream. A source enters through the
// constructor, through adapt() or through createAccessor(), and its reference is held until
// another source replaces it or the stream is destroyed. Questions about the format go to the
// source's own IAudioStream face, looked up anew for each question, with fixed answers where there
// is none. Frames travel another way: openAccess() asks the source for an access object and wraps
// it in a PlugAudioAccessStream, which forwards the calls.
const FUID& IPluginStreamSource::iid()
{
    static const FUID id = FUID::fromInts(0xC2B7896B, 0x69A844D5, 0x8F06E937, 0x33A35FF7);
    return id;
}

const FUID& IPlugAudioStreamCreator::iid()
{
    static const FUID id = FUID::fromInts(0x33AB6D02, 0x66DD441D, 0x907AA966, 0x0381DAE2);
    return id;
}

namespace {

// The class reaches FUnknown through both of its bases, so the conversion must name one.
// createCreator names the other base, and its caller receives a pointer to that face.
FUnknown* createPluginStream() { return static_cast<CmObject*>(new APluginAudioStream); }
FUnknown* createCreator() { return static_cast<IPlugAudioStreamCreator*>(new APluginAudioStream); }

// iid() builds its identifier at the first call, so this record gets a finished one even during
// static initialisation.
const MetaClass gCreatorRecord(nullptr, &createCreator, IPlugAudioStreamCreator::iid().data(), nullptr);

bool registerStreamAdapter()
{
    FComponentRegistry::registerStreamAdapter(IPluginStreamSource::iid(), &APluginAudioStream::adapt);
    return true;
}

OneTimeProcedure gRegisterAdapter(true, &registerStreamAdapter, "PlugAudioAccessStream", 50);

} // namespace

MetaClass APluginAudioStream::metaClass("APluginAudioStream", &createPluginStream, nullptr, &AudioStream::metaClass);

APluginAudioStream::APluginAudioStream(IPluginStreamSource* source) : source_(source) {}

CmObject* APluginAudioStream::adapt(FUnknown* object)
{
    void* face = nullptr;
    if (!object || object->queryInterface(IPluginStreamSource::iid().data(), &face) != kResultOk || !face)
        return nullptr;
    // The stream takes over the reference the query added.
    return new APluginAudioStream(static_cast<IPluginStreamSource*>(face));
}

APluginAudioStream::APluginAudioStream(const APluginAudioStream& other)
    : AudioStream(), IPlugAudioStreamCreator(), source_(other.source_)
{
    // Both streams point at the same source and each destructor releases it once, so the copy
    // needs a reference of its own.
    if (source_)
        source_->addRef();
}

APluginAudioStream::~APluginAudioStream()
{
    if (source_)
        source_->release();
}

tresult APluginAudioStream::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IPlugAudioStreamCreator>(this, iid, obj))
        return kResultOk;
    return AudioStream::queryInterface(iid, obj);
}

IAudioStream* APluginAudioStream::format() const
{
    if (!source_)
        return nullptr;
    IAudioStream* face = nullptr;
    void* obj = nullptr;
    if (source_->queryInterface(IAudioStream::iid().data(), &obj) == kResultOk && obj) {
        face = static_cast<IAudioStream*>(obj);
        // The supplied object lives as long as this stream: the query's reference goes at once.
        face->release();
    }
    return face;
}

int32_t APluginAudioStream::getFrameFormat() { IAudioStream* f = format(); return f ? f->getFrameFormat() : 0; }
// The fallbacks agree with each other: one channel of 16 bits makes a frame of 2 bytes.
int32_t APluginAudioStream::getFrameSize() { IAudioStream* f = format(); return f ? f->getFrameSize() : 2; }
int32_t APluginAudioStream::getByteOrder() { IAudioStream* f = format(); return f ? f->getByteOrder() : 0; }
int32_t APluginAudioStream::getChannelCount() { IAudioStream* f = format(); return f ? f->getChannelCount() : 1; }
float APluginAudioStream::getSampleRate() { IAudioStream* f = format(); return f ? f->getSampleRate() : 1.0f; }
int64_t APluginAudioStream::getFrameCount() { IAudioStream* f = format(); return f ? f->getFrameCount() : 0; }
int32_t APluginAudioStream::getSampleFormat() { IAudioStream* f = format(); return f ? f->getSampleFormat() : kSampleSigned; }
int32_t APluginAudioStream::getSampleSize() { IAudioStream* f = format(); return f ? f->getSampleSize() : 16; }

AudioAccessStream* APluginAudioStream::openAccess(int32_t mode)
{
    if (!source_)
        return nullptr;
    // Bit 2 or bit 8 is enough to ask for writing, so mode 10 (2 | 8) does, while modes 1 and 4
    // ask for reading.
    IPluginStreamAccess* access = source_->openAccess((mode & (2 | 8)) != 0);
    return access ? new PlugAudioAccessStream(access) : nullptr;
}

IAudioStreamAccessor* APluginAudioStream::createAccessor(IPluginStreamSource* source)
{
    if (source_)
        source_->release();
    source_ = source;
    // Keeps this stream alive while the accessor is constructed, whatever references come and go
    // meanwhile.
    addRef();
    auto* accessor = new AudioAccessor(this, 10);
    // The accessor holds its own reference to this stream.
    release();
    if (!accessor->isOpen()) {
        // Only the accessor goes on failure; the source taken over above stays with this stream.
        accessor->release();
        return nullptr;
    }
    return accessor;
}

} // namespace vorn
