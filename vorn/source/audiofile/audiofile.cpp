// AudioFile: the file's format read by the Wave, AIFF and Wave64 handlers, its reader and its writer
// that replaces the file only when everything was written, or, for a recording, with the frames
// written before a write failed.
#include "audiofile/audiofile.h"

#include "collect/fattributes.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audiofile/aifffilehandler.h"
#include "audiofile/audiofiletypes.h"
#include "audiofile/wave64filehandler.h"
#include "audiofile/wavefilehandler.h"
#include "base/classfactory.h"
#include "collect/ffiletype.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"

#include <cerrno>
#include <cmath>
#include <string>
#include <unistd.h>

namespace vorn {

namespace {

std::string nativeText(const FNPath& path)
{
    char buffer[FNFileSystem::kNativeTextSize];
    return FNFileSystem::getNativeText(path, buffer) ? std::string(buffer) : std::string();
}

bool sameStoredFormat(const AudioFileFormat& a, const AudioFileFormat& b)
{
    return a.channels == b.channels && a.sampleFormat == b.sampleFormat && a.sampleSize == b.sampleSize &&
           a.byteOrder == b.byteOrder;
}

} // namespace

// Writes a file beside the target and puts it in place when closed after every write succeeded;
// with keepWritten also after a failed write, holding the frames written before it, and then the
// file is at the target's name from the first frames on.
class AudioFileWriter final : public AudioAccessStream
{
public:
    AudioFileWriter(AudioFile* owner, FStream* stream, const AudioFileFormat& format, bool keepWritten)
        : owner_(owner), stream_(stream), format_(format),
          handler_(AudioFile::handlerFor(owner->container_, format_)), keepWritten_(keepWritten)
    {
        owner_->addRef();
    }
    ~AudioFileWriter() override
    {
        if (stream_)
            discardFile();
        owner_->release();
    }

    // Writes the header; false when the file cannot take it.
    bool begin()
    {
        if (!handler_ || !handler_->writeHeader(*stream_) || !stream_->isOk())
            return false;
        // A recording never replaces a file that came meanwhile.
        if (keepWritten_)
            static_cast<FFileStream*>(stream_)->keepExistingTarget();
        dataStart_ = stream_->tell();
        return dataStart_ >= 0;
    }

    int32_t read(int32_t frames, void* buffer) override { return kStreamNotSupported; }
    // After a failed write every later one fails too: the frames it would put behind the
    // failed ones would come early, or be reported written while close discards them.
    int32_t write(int32_t frames, const void* buffer) override
    {
        if (!stream_ || failed_ || frames < 0 || (!buffer && frames > 0) || written_ + frames > handler_->getMaxFrames() ||
            (written_ == 0 && !keepPlace())) {
            failed_ = true;
            return kStreamFailure;
        }
        // A recording's file stands at its name from its first frames on, so that a take the
        // program never closes (killed, or a crash) is still found there with what it wrote.
        // A file that came to the name first (the take of another copy of the program) keeps
        // it: nothing is written, and the caller may record under another name.
        if (written_ == 0 && frames > 0 && keepWritten_ &&
            !static_cast<FFileStream*>(stream_)->publishAtTarget() && errno == EEXIST)
            return AudioFile::kWriteNameTaken;
        const int64_t bytes = int64_t(frames) * format_.getFrameSize();
        if (bytes > 0 && stream_->writeRaw(buffer, bytes) != bytes) {
            failed_ = true;
            whole_ = whole_ && cutToWrittenFrames();
            return kStreamFailure;
        }
        written_ += frames;
        return frames;
    }
    int64_t setPosition(int64_t frame) override { return frame == written_ ? frame : -1; }
    int64_t getPosition() override { return written_; }
    bool close() override
    {
        if (!stream_)
            return false;
        // The broadcast values given while the file was written go into its header now.
        if (owner_->format_.broadcast)
            handler_->setBroadcast(*owner_->format_.broadcast);
        if ((failed_ && !(keepWritten_ && whole_)) || !finishFile()) {
            discardFile();
            return false;
        }
        FStream* stream = stream_;
        stream_ = nullptr;
        if (!FNFileSystem::instance().closeStream(stream))
            return false;
        owner_->format_.frames = written_;
        owner_->format_.frameStride = format_.frameStride;
        owner_->updateMediaAttributes();
        return true;
    }

private:
    // A writer opened ahead of its frames (an armed track's take) whose file lost its place
    // meanwhile, its folder removed: the file is made again, so that the frames go where closing
    // can put them. False when it cannot be made.
    bool keepPlace()
    {
        auto* file = stream_->isTypeOf("FFileStream", true) ? static_cast<FFileStream*>(stream_) : nullptr;
        if (!file || file->isTemporaryInPlace())
            return true;
        auto target = IPtr<FNPath>::adopt(new FNPath(owner_->path_));
        FStream* fresh = FNFileSystem::instance().createStream(target.get(), kStreamWrite, nullptr);
        if (!fresh)
            return false;
        discardFile();
        stream_ = fresh;
        return begin();
    }

    // Finishes the header over the frames written. Data of an odd byte count takes a pad byte
    // behind it, which a full disk may refuse: a writer that keeps what was written then drops
    // the last frame, so that the data is even and the file whole and valid without the pad.
    bool finishFile()
    {
        if (handler_->finishHeader(*stream_, written_) && stream_->isOk())
            return true;
        if (!keepWritten_ || written_ == 0 || (written_ * format_.getFrameSize()) % 2 == 0)
            return false;
        --written_;
        return cutToWrittenFrames() && handler_->finishHeader(*stream_, written_) && stream_->isOk();
    }

    // After a failed write (a full disk, a file-size limit): the part of a frame it left is cut
    // off and the error cleared, so that the header can still be finished over the frames
    // written before. False when the file cannot be brought back to them.
    bool cutToWrittenFrames()
    {
        auto* file = static_cast<FFileStream*>(stream_);
        file->clearError();
        const int64_t end = dataStart_ + written_ * format_.getFrameSize();
        if (!file->truncate(end) || file->seek(end, FStreamer::kSeekSet) != end)
            return false;
        return file->isOk();
    }

    // Closes the stream so that the target stays as it was.
    void discardFile()
    {
        static_cast<FFileStream*>(stream_)->discard();
        FNFileSystem::instance().closeStream(stream_);
        stream_ = nullptr;
    }

    AudioFile* owner_;
    FStream* stream_;
    AudioFileFormat format_;
    std::unique_ptr<AudioFileHandler> handler_;
    const bool keepWritten_;
    int64_t dataStart_ = 0;
    int64_t written_ = 0;
    bool failed_ = false;
    // The file holds the header and the frames written, nothing of a failed write.
    bool whole_ = true;
};

namespace {

FUnknown* createAudioFile()
{
    return static_cast<CmObject*>(new AudioFile(FNPath(kFile)));
}

} // namespace

MetaClass AudioFile::metaClass("AudioFile", &createAudioFile, nullptr, &AudioStream::metaClass);

AudioFile::AudioFile(const FNPath& path) : path_(path)
{
    IPtr<FStream> stream;
    int64_t dataOffset = 0;
    container_ = readHeader(path_, format_, stream, dataOffset);
}

void AudioFile::setPath(const FNPath& path)
{
    path_.assign(path);
    IPtr<FStream> stream;
    int64_t dataOffset = 0;
    format_ = AudioFileFormat();
    container_ = readHeader(path_, format_, stream, dataOffset);
    updateMediaAttributes();
}

bool AudioFile::store(FAttributes& attributes) const
{
    return attributes.storeObject("Path", path_);
}

bool AudioFile::readBinary(CmStreamContext& archive)
{
    FNPath path(kFile);
    if (!path.readBinary(archive))
        return false;
    setPath(path);
    return true;
}

bool AudioFile::writeBinary(CmStreamContext& archive) const
{
    return path_.writeBinary(archive);
}

bool AudioFile::restore(const FAttributes& attributes)
{
    FNPath path(kFile);
    if (!attributes.restoreObject("Path", path))
        return false;
    setPath(path);
    return true;
}

AudioFile::AudioFile(const FNPath& path, int32_t container, const AudioFileFormat& format)
    : path_(path), container_(container), format_(format)
{
}

AudioFile::~AudioFile()
{
    if (mediaAttributes_)
        mediaAttributes_->release();
    if (temporary_)
        deleteFile();
}

tresult AudioFile::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && QvMedia::IMedium::iid() == FUID(iid)) {
        addRef();
        *obj = static_cast<QvMedia::IMedium*>(&mediumPart_);
        return kResultOk;
    }
    return AudioStream::queryInterface(iid, obj);
}

FAttributes* AudioFile::getMediaAttributes()
{
    if (!mediaAttributes_) {
        mediaAttributes_ = new FAttributes;
        mediaAttributes_->setString8("MediaType", "Audio", true);
        fillMediaAttributes();
    }
    return mediaAttributes_;
}

void AudioFile::updateMediaAttributes()
{
    if (!mediaAttributes_)
        return;
    fillMediaAttributes();
    deferUpdate(kMsgChanged);
}

void AudioFile::fillMediaAttributes()
{
    mediaAttributes_->setObject("FilePath", new FNPath(path_), true);
    if (isValid())
        mediaAttributes_->setInt("MediaFrameCount", format_.frames);
    else
        mediaAttributes_->removeAttribute("MediaFrameCount");
    // A broadcast-wave file tells its type, which its extension does not.
    const FFileType* type = getFileType();
    if (type && type == AudioFileTypes::getBuiltIn(AudioFileTypes::kBroadcastWave))
        mediaAttributes_->setString("FileType", type->getName(), true);
    else
        mediaAttributes_->removeAttribute("FileType");
    // The waveform a user kept shows the frames the file held before.
    mediaAttributes_->removeAttribute("AudioImage");
}

IAttributes* AudioFile::MediumPart::getAttributes()
{
    return owner_.getMediaAttributes()->getIAttributes();
}

std::unique_ptr<AudioFileHandler> AudioFile::handlerFor(int32_t container, AudioFileFormat& format)
{
    switch (container) {
    case kWaveContainer:
        return std::make_unique<WaveFileHandler>(format);
    case kAiffContainer:
        return std::make_unique<AIFFFileHandler>(format);
    case kWave64Container:
        return std::make_unique<Wave64FileHandler>(format);
    default:
        return nullptr;
    }
}

int32_t AudioFile::readHeader(const FNPath& path, AudioFileFormat& format, IPtr<FStream>& stream, int64_t& dataOffset)
{
    // The stream keeps a reference to the path it was opened with, so the path lives on the heap.
    auto source = IPtr<FNPath>::adopt(new FNPath(path));
    stream = IPtr<FStream>::adopt(FNFileSystem::instance().openStream(source.get(), kStreamRead | kStreamShareRead, nullptr));
    if (!stream)
        return kNoContainer;
    for (int32_t container : {kWaveContainer, kAiffContainer, kWave64Container}) {
        AudioFileFormat read;
        std::unique_ptr<AudioFileHandler> handler = handlerFor(container, read);
        if (handler->parseHeader(*stream)) {
            format = read;
            dataOffset = handler->getDataOffset();
            return container;
        }
    }
    return kNoContainer;
}

AudioFile* AudioFile::createForWriting(const FNPath& path, AudioStream& format)
{
    return createInContainer(path, format, storesLittleEndian(format) ? kWaveContainer : kAiffContainer, false);
}

AudioFile* AudioFile::createForWriting(const FNPath& path, AudioStream& format, const FFileType& type)
{
    int32_t index = 0;
    while (index < AudioFileTypes::countBuiltIn() && AudioFileTypes::getBuiltIn(index) != &type &&
           AudioFileTypes::getBuiltIn(index)->getName() != type.getName())
        ++index;
    const int32_t container = containerOfType(index);
    if (container == kNoContainer || storesLittleEndian(format) != (container != kAiffContainer))
        return nullptr;
    return createInContainer(path, format, container, index == AudioFileTypes::kBroadcastWave);
}

int32_t AudioFile::containerOfType(int32_t index)
{
    switch (index) {
    case AudioFileTypes::kWave:
    case AudioFileTypes::kBroadcastWave:
        return kWaveContainer;
    case AudioFileTypes::kAiff:
        return kAiffContainer;
    case AudioFileTypes::kWave64:
        return kWave64Container;
    default:
        return kNoContainer;
    }
}

bool AudioFile::storesLittleEndian(AudioStream& format)
{
    // 8-bit unsigned samples have only the Wave form.
    return format.getSampleFormat() == kSampleUnsigned8 || format.getByteOrder() == 0;
}

AudioFile* AudioFile::createInContainer(const FNPath& path, AudioStream& format, int32_t container, bool broadcast)
{
    AudioFileFormat stored;
    stored.channels = format.getChannelCount();
    stored.sampleRate = format.getSampleRate();
    stored.sampleFormat = format.getSampleFormat();
    stored.sampleSize = format.getSampleSize();
    stored.byteOrder = container == kAiffContainer ? 1 : 0;
    if (container == kWaveContainer)
        stored.sampleRate = std::floor(stored.sampleRate + 0.5);
    else if (container == kWave64Container)
        stored.sampleRate = std::floor(stored.sampleRate);
    if (broadcast)
        stored.broadcast = BroadcastInfo();
    ASpeakerArrangement speakers;
    if (format.getSpeakerArrangement(speakers) && speakers.countSpeakers() == stored.channels)
        stored.channelMask = speakers.getChannelMask();
    if (!handlerFor(container, stored)->canWrite() || nativeText(path).empty() ||
        format.getFrameSize() != stored.getFrameSize())
        return nullptr;
    return new AudioFile(path, container, stored);
}

bool AudioFile::getSpeakerArrangement(ASpeakerArrangement& arrangement)
{
    if (format_.channelMask != 0) {
        arrangement.setChannelMask(format_.channelMask);
        if (arrangement.countSpeakers() == format_.channels)
            return true;
    }
    return AudioStream::getSpeakerArrangement(arrangement);
}

const FFileType* AudioFile::getFileType() const
{
    switch (container_) {
    case kWaveContainer:
        return AudioFileTypes::getBuiltIn(format_.broadcast ? AudioFileTypes::kBroadcastWave : AudioFileTypes::kWave);
    case kAiffContainer:
        return AudioFileTypes::getBuiltIn(AudioFileTypes::kAiff);
    case kWave64Container:
        return AudioFileTypes::getBuiltIn(AudioFileTypes::kWave64);
    default:
        return nullptr;
    }
}

bool AudioFile::setBroadcastInfo(const BroadcastInfo& info)
{
    // Only the Wave writer stores broadcast values.
    if (container_ != kWaveContainer || !format_.broadcast)
        return false;
    format_.broadcast = info;
    return true;
}

bool AudioFile::deleteFile()
{
    const std::string native = nativeText(path_);
    return !native.empty() && ::unlink(native.c_str()) == 0;
}

AudioAccessStream* AudioFile::openAccess(int32_t mode)
{
    if (mode & kWriteMode)
        return openWriteAccess(mode);
    if (!isValid())
        return nullptr;
    // The file is read again: what is on disk now bounds the reader.
    AudioFileFormat now;
    IPtr<FStream> stream;
    int64_t dataOffset = 0;
    if (readHeader(path_, now, stream, dataOffset) == kNoContainer || !sameStoredFormat(now, format_))
        return nullptr;
    return new AudioFileReader(stream.get(), dataOffset, now);
}

AudioAccessStream* AudioFile::openWriteAccess(int32_t mode)
{
    if (!isValid())
        return nullptr;
    auto target = IPtr<FNPath>::adopt(new FNPath(path_));
    FStream* stream = FNFileSystem::instance().createStream(target.get(), kStreamWrite, nullptr);
    if (!stream)
        return nullptr;
    // The frames are written one right behind the other, whatever padding the file read held.
    AudioFileFormat empty = format_;
    empty.frames = 0;
    empty.frameStride = 0;
    auto* writer = new AudioFileWriter(this, stream, empty, (mode & kKeepWrittenMode) != 0);
    if (!writer->begin()) {
        writer->dispose();
        return nullptr;
    }
    return writer;
}

} // namespace vorn
