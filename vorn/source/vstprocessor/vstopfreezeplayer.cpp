// VstOpFreezePlayer: streaming set-up, loading along the playback slices, the real-time copy out
// of the time buffer, delay compensation, relocation and storing.
#include "vstprocessor/vstopfreezeplayer.h"

#include "vstprocessor/deinterleavetoarrangement.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include "audio/buffers/audiobufferpool.h"
#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audiofile/audioaccessor.h"
#include "audiofile/audiofile.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/fnfilesystem.h"
#include "transport/teternaltransformer.h"
#include "transport/ttime.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createFreezePlayer()
{
    return static_cast<VstOpBus*>(new VstOpFreezePlayer());
}

// Slice borders moved a little away from zero before they are truncated, so that a border that
// lies a rounding error below a whole sample still lands on it.
int64_t sliceSample(double position)
{
    return static_cast<int64_t>(position < 0.0 ? position - 0.001 : position + 0.001);
}

// The whole samples a span of this many samples from a whole sample holds: a length a rounding
// error above a whole count holds that count.
int64_t coveredSamples(double length)
{
    return static_cast<int64_t>(std::ceil(length - 0.001));
}

AudioFile* audioFileOf(AudioStream* stream)
{
    return stream && stream->isTypeOf("AudioFile") ? static_cast<AudioFile*>(stream) : nullptr;
}

} // namespace

MetaClass VstOpFreezePlayer::metaClass("VstOpFreezePlayer", &createFreezePlayer, nullptr, &VstOpBus::metaClass);
// Documents of older versions name the player so.
static MetaClass gFreezePlayerOldName("AOpFreezePlayer", &createFreezePlayer, nullptr, &VstOpBus::metaClass);
static MetaClass gChannelFreezePlayerOldName("AOpChannelFreezePlayer", &createFreezePlayer, nullptr,
                                             &VstOpBus::metaClass);

VstOpFreezePlayer::VstOpFreezePlayer() : VstOpBus("", kVstBusDefault) {}

VstOpFreezePlayer::VstOpFreezePlayer(const char* name, AudioStream* stream)
    : VstOpBus(name, kVstBusDefault), stream_(stream)
{
    if (stream_)
        stream_->addRef();
}

VstOpFreezePlayer::VstOpFreezePlayer(const VstOpFreezePlayer& other)
    : VstOpBus(other), stream_(other.stream_), sliceGeneration_(other.sliceGeneration_),
      loaderRate_(other.loaderRate_.load(std::memory_order_relaxed)),
      loaderDelay_(other.loaderDelay_.load(std::memory_order_relaxed))
{
    if (stream_)
        stream_->addRef();
    buffer_.resize(other.buffer_.getChannelCount(), other.buffer_.getCapacity());
}

VstOpFreezePlayer::~VstOpFreezePlayer()
{
    stopStreaming(this);
    releaseAccessor();
    if (stream_)
        stream_->release();
}

void VstOpFreezePlayer::setStream(AudioStream* stream)
{
    if (stream == stream_)
        return;
    // The preloader reads the stream and makes the accessor inside its fills.
    buffer_.changeSource([this, stream] {
        dropAccessor();
        if (stream_)
            stream_->release();
        stream_ = stream;
        if (stream_)
            stream_->addRef();
    });
    buffer_.invalidate();
}

void VstOpFreezePlayer::releaseAccessor()
{
    buffer_.changeSource([this] { dropAccessor(); });
}

void VstOpFreezePlayer::dropAccessor()
{
    if (!accessor_)
        return;
    accessor_->release();
    accessor_ = nullptr;
}

bool VstOpFreezePlayer::configureBuffer()
{
    VSTRecorder* recorder = VSTRecorder::instance();
    if (!stream_ || !stream_->isValid() || !recorder)
        return false;
    const double rate = sampleRate_ > 0.0 ? sampleRate_ : 44100.0;
    const auto frames = static_cast<int32_t>(recorder->getPreload() * rate);
    return buffer_.resize(stream_->getChannelCount(), frames);
}

bool VstOpFreezePlayer::startStreaming()
{
    if (!configureBuffer())
        return false;
    VSTRecorder* recorder = VSTRecorder::instance();
    if (!recorder->isStreamed(&buffer_))
        recorder->addStreamedBuffer(&buffer_);
    return true;
}

void VstOpFreezePlayer::stopStreaming(VstOpFreezePlayer* player)
{
    VSTRecorder* recorder = VSTRecorder::instance();
    if (player && recorder)
        recorder->removeStreamedBuffer(&player->buffer_);
}

const FNPath* VstOpFreezePlayer::getFilePath() const
{
    AudioFile* file = audioFileOf(stream_);
    return file ? &file->getPath() : nullptr;
}

void VstOpFreezePlayer::setTemporaryFileFlag(bool temporary)
{
    if (AudioFile* file = audioFileOf(stream_))
        file->setTemporary(temporary);
}

bool VstOpFreezePlayer::relocate(const FNPath* folder)
{
    if (!stream_)
        return false;
    if (stream_->isValid())
        return true;
    AudioFile* file = audioFileOf(stream_);
    if (!file || !folder)
        return false;
    FNPath freezeFolder(ConstString(u"Freeze"), *folder, kFolder);
    FNPath old(file->getPath());
    FNPath moved(old.getName(), freezeFolder, kFile);
    moved.setFileType(old.getFileType());
    if (moved.isEqual(&old) || !FNFileSystem::instance().exists(&moved))
        return false;
    releaseAccessor();
    file->setPath(moved);
    if (!file->isValid())
        return false;
    startStreaming();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

int32_t VstOpFreezePlayer::load(int64_t start, int32_t frames, int32_t channels, float** buffers)
{
    if (frames <= 0)
        return 0;
    const double loaderRate = loaderRate_.load(std::memory_order_relaxed);
    const double rate = loaderRate > 0.0 ? loaderRate : 44100.0;
    const TTimeDomain samples(kTimeSamples, rate);
    TProjectSlices slices;
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    if (!mapping || !mapping->getProjectSlices(static_cast<double>(start), static_cast<double>(start) + frames,
                                               samples, slices))
        slices.add(TProjectSlice(static_cast<double>(start), static_cast<double>(start) + frames, 0.0));
    float* at[VSTTimeBuffer::kMaxChannels];
    const int32_t count = std::min(channels, VSTTimeBuffer::kMaxChannels);
    int32_t written = 0;
    // Each slice fills the engine samples that fall inside it, counted from the summed lengths:
    // with locators between samples both borders of a slice truncated down would leave a
    // silent sample at a cycle's wrap. Its first one lies past the slice start by the part of a
    // sample the slices before left, and reads the frame there, as a load from that sample on
    // would.
    double covered = 0.0;
    for (int32_t i = 0; i < slices.total() && written < frames; ++i) {
        const double into = static_cast<double>(written) - covered;
        covered += slices[i].end - slices[i].start;
        const int64_t fileStart = sliceSample(slices[i].start + into);
        const int64_t upTo = std::min<int64_t>(coveredSamples(covered), frames);
        const int64_t fileEnd = fileStart + std::max<int64_t>(upTo - written, 0);
        if (fileEnd <= fileStart)
            continue;
        for (int32_t k = 0; k < count; ++k)
            at[k] = buffers[k] + written;
        const int32_t result = readFile(fileStart, fileEnd, channels, at);
        if (result < 0)
            return result;
        written += static_cast<int32_t>(fileEnd - fileStart);
    }
    // Slices that covered less than asked leave silence, never old samples.
    for (int32_t k = 0; k < count && written < frames; ++k)
        std::memset(buffers[k] + written, 0, sizeof(float) * static_cast<size_t>(frames - written));
    return 0;
}

int32_t VstOpFreezePlayer::readFile(int64_t fileStart, int64_t fileEnd, int32_t channels, float** buffers)
{
    const auto n = static_cast<int32_t>(fileEnd - fileStart);
    const int32_t count = std::min(channels, VSTTimeBuffer::kMaxChannels);
    for (int32_t k = 0; k < count; ++k)
        std::memset(buffers[k], 0, sizeof(float) * static_cast<size_t>(n));
    if (!stream_ || stream_->getChannelCount() != channels || channels > VSTTimeBuffer::kMaxChannels)
        return -1;
    if (!accessor_) {
        accessor_ = new AudioAccessor(stream_, 0);
        accessor_->setSampleFormat(kSampleFloat);
        accessor_->setSampleSize(32);
        accessor_->setByteOrder(0);
        accessor_->setChannelCount(channels);
    }
    if (!accessor_->isOpen()) {
        // A file that could not be opened now (the open-file limit reached, a disk away for a
        // moment) is opened again by the next read, so that the track does not stay silent.
        dropAccessor();
        return -1;
    }
    // The accessor delivers the file at the engine's rate, so that a file of another rate plays at
    // its own speed and pitch, and counts its positions and length in engine samples. Before the
    // player has the engine's rate (0) it delivers the file's own frames.
    accessor_->setSampleRate(static_cast<float>(loaderRate_.load(std::memory_order_relaxed)));
    // Only the part that lies inside the file is read; before its start and past its end the
    // frames stay silent.
    const int64_t length = accessor_->getLength();
    const int64_t from = std::clamp<int64_t>(fileStart, 0, length);
    const int64_t to = std::clamp<int64_t>(fileEnd, 0, length);
    if (to <= from)
        return 0;
    const auto skip = static_cast<int32_t>(from - fileStart);
    const auto frames = static_cast<int32_t>(to - from);
    if (accessor_->seek(from) != from)
        return -1;
    if (channels == 1) {
        const int32_t got = accessor_->read(frames, buffers[0] + skip);
        return got == frames ? 0 : got < 0 ? got : -1;
    }
    AudioBuffer interleaved;
    AudioBufferPool::obtain(interleaved, (static_cast<int64_t>(frames) + 50) * channels * 4);
    if (!interleaved.floats())
        return -1;
    int32_t result = accessor_->read(frames, interleaved.floats());
    if (result == frames) {
        ASpeakerArrangement speakers;
        stream_->getSpeakerArrangement(speakers);
        deinterleaveToArrangement(frames, interleaved.floats(), speakers, buffers, speakers, skip, 1.0f);
        result = 0;
    } else if (result >= 0) {
        result = -1;
    }
    AudioBufferPool::giveBack(interleaved);
    if (result < 0) {
        for (int32_t k = 0; k < count; ++k)
            std::memset(buffers[k], 0, sizeof(float) * static_cast<size_t>(n));
    }
    return result;
}

bool VstOpFreezePlayer::refresh(int64_t from, int64_t to, bool fromEnd)
{
    int64_t start = 0;
    int64_t end = 0;
    buffer_.getRange(start, end);
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    const int32_t generation = mapping ? mapping->getChangeCount() : -1;
    if (start == end || generation == sliceGeneration_)
        return false;
    sliceGeneration_ = generation;
    return buffer_.prefill(from, to, fromEnd);
}

// ---------------------------------------------------------------------------------------------
// Operator

void VstOpFreezePlayer::setSampleRate(double rate)
{
    VstOpBus::setSampleRate(rate);
    publishLoaderTiming();
    configureBuffer();
}

void VstOpFreezePlayer::setTimeOffset(int32_t samples)
{
    VstOpBus::setTimeOffset(samples);
    publishLoaderTiming();
}

void VstOpFreezePlayer::publishLoaderTiming()
{
    loaderRate_.store(sampleRate_, std::memory_order_relaxed);
    loaderDelay_.store(getTimeOffsetSamples(), std::memory_order_relaxed);
}

bool VstOpFreezePlayer::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getInputArrangement(0);
    if (current && united.hasSameSpeakers(*current))
        return true;
    setInputArrangement(0, &united);
    setOutputArrangement(0, &united);
    return true;
}

bool VstOpFreezePlayer::prepareBuffers(ABufferPool* pool)
{
    VstOperator::prepareBuffers(pool);
    return true;
}

bool VstOpFreezePlayer::process()
{
    float* const* outputs = getOutputs(0);
    const int32_t channels = getOutputChannels();
    const VstProcessContext::BlockClock clock = root_ ? root_->readClock() : VstProcessContext::BlockClock{};
    if (outputs && clock.isRunning() && buffer_.getChannelCount() == channels) {
        const int64_t position = clock.projectPosition(false) + getTimeOffsetSamples();
        if (buffer_.read(position, position + blockFrames_, const_cast<float**>(outputs))) {
            VstProcessTimer::getInstance()->silenceBeforeStart(clock.timer, position, blockFrames_, outputs, channels);
            return true;
        }
    }
    const uint8_t* active = getOutputActivity(0);
    for (int32_t k = 0; outputs && k < channels; ++k) {
        if (!active || active[k])
            gOptAudioprimitives->fill(blockFrames_, outputs[k], 0.0f);
    }
    return false;
}

void VstOpFreezePlayer::compensateDelay(VstLatencyPassContext& context)
{
    delayValue_ = std::max(context.startOffset, 0);
    applyStoredDelay();
}

bool VstOpFreezePlayer::readBinary(CmStreamContext& archive)
{
    if (!VstOpBus::readBinary(archive))
        return false;
    CmObject* object = archive.readHeldObject("AudioStream");
    if (!object)
        return false;
    setStream(static_cast<AudioStream*>(object));
    object->release();
    return true;
}

bool VstOpFreezePlayer::store(FAttributes& attributes) const
{
    if (!VstOpBus::store(attributes))
        return false;
    return !stream_ || attributes.storeObject("Stream", *stream_);
}

bool VstOpFreezePlayer::restore(const FAttributes& attributes)
{
    if (!VstOpBus::restore(attributes))
        return false;
    auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(kFile)));
    if (!attributes.restoreObject("Stream", *file))
        return false;
    setStream(file.get());
    return true;
}

} // namespace vorn
