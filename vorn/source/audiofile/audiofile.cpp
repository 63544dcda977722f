// AudioFile: the file's format through libsndfile, its reader and its writer that replaces the
// file only when everything was written.
#include "audiofile/audiofile.h"

#include "base/classfactory.h"
#include "storage/fnfilesystem.h"

#include <sndfile.h>

#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>

namespace vorn {

namespace {

std::string nativeText(const FNPath& path)
{
    char buffer[FNFileSystem::kNativeTextSize];
    return FNFileSystem::getNativeText(path, buffer) ? std::string(buffer) : std::string();
}

// The libsndfile format that stores the stream format; 0 when there is none here.
int32_t fileFormatFor(int32_t sampleFormat, int32_t sampleSize, int32_t byteOrder)
{
    const int32_t container = byteOrder == 0 ? SF_FORMAT_WAV : SF_FORMAT_AIFF;
    if (sampleFormat == kSampleUnsigned8)
        return sampleSize == 8 ? SF_FORMAT_WAV | SF_FORMAT_PCM_U8 : 0;
    if (sampleFormat == kSampleFloat) {
        if (sampleSize == 32)
            return container | SF_FORMAT_FLOAT;
        return sampleSize == 64 ? container | SF_FORMAT_DOUBLE : 0;
    }
    if (sampleFormat != kSampleSigned)
        return 0;
    switch (sampleSize) {
    case 8:
        return byteOrder == 0 ? 0 : SF_FORMAT_AIFF | SF_FORMAT_PCM_S8;
    case 16:
        return container | SF_FORMAT_PCM_16;
    case 24:
        return container | SF_FORMAT_PCM_24;
    case 32:
        return container | SF_FORMAT_PCM_32;
    default:
        return 0;
    }
}

// The stream format of a libsndfile format; false for formats read other than as stored frames.
bool streamFormatOf(int32_t fileFormat, int32_t& sampleFormat, int32_t& sampleSize, int32_t& byteOrder)
{
    const int32_t container = fileFormat & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_AIFF)
        return false;
    byteOrder = container == SF_FORMAT_WAV ? 0 : 1;
    sampleFormat = kSampleSigned;
    switch (fileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
        sampleFormat = kSampleUnsigned8;
        sampleSize = 8;
        return true;
    case SF_FORMAT_PCM_S8:
        sampleSize = 8;
        return true;
    case SF_FORMAT_PCM_16:
        sampleSize = 16;
        return true;
    case SF_FORMAT_PCM_24:
        sampleSize = 24;
        return true;
    case SF_FORMAT_PCM_32:
        sampleSize = 32;
        return true;
    case SF_FORMAT_FLOAT:
        sampleFormat = kSampleFloat;
        sampleSize = 32;
        return true;
    case SF_FORMAT_DOUBLE:
        sampleFormat = kSampleFloat;
        sampleSize = 64;
        return true;
    default:
        return false;
    }
}

// Reads the stored frames of a file.
class AudioFileReader final : public AudioAccessStream
{
public:
    AudioFileReader(SNDFILE* file, int32_t frameSize) : file_(file), frameSize_(frameSize) {}
    ~AudioFileReader() override { close(); }

    int32_t read(int32_t frames, void* buffer) override
    {
        if (!file_ || frames < 0 || !buffer)
            return kStreamFailure;
        const sf_count_t bytes = sf_read_raw(file_, buffer, sf_count_t(frames) * frameSize_);
        return int32_t(bytes / frameSize_);
    }
    int32_t write(int32_t frames, const void* buffer) override { return kStreamNotSupported; }
    int64_t setPosition(int64_t frame) override { return file_ ? sf_seek(file_, frame, SEEK_SET) : -1; }
    int64_t getPosition() override { return file_ ? sf_seek(file_, 0, SEEK_CUR) : -1; }
    bool close() override
    {
        const bool closed = !file_ || sf_close(file_) == 0;
        file_ = nullptr;
        return closed;
    }

private:
    SNDFILE* file_;
    int32_t frameSize_;
};

} // namespace

// Writes a file beside the target and puts it in place when closed after every write succeeded.
class AudioFileWriter final : public AudioAccessStream
{
public:
    AudioFileWriter(AudioFile* owner, SNDFILE* file, std::string temporary, std::string target)
        : owner_(owner), file_(file), temporary_(std::move(temporary)), target_(std::move(target))
    {
        owner_->addRef();
    }
    ~AudioFileWriter() override
    {
        if (file_) {
            sf_close(file_);
            ::unlink(temporary_.c_str());
        }
        owner_->release();
    }

    int32_t read(int32_t frames, void* buffer) override { return kStreamNotSupported; }
    int32_t write(int32_t frames, const void* buffer) override
    {
        const int32_t frameSize = owner_->getFrameSize();
        if (!file_ || frames < 0 || (!buffer && frames > 0)) {
            failed_ = true;
            return kStreamFailure;
        }
        const sf_count_t bytes = sf_count_t(frames) * frameSize;
        if (sf_write_raw(file_, buffer, bytes) != bytes) {
            failed_ = true;
            return kStreamFailure;
        }
        written_ += frames;
        return frames;
    }
    int64_t setPosition(int64_t frame) override { return frame == written_ ? frame : -1; }
    int64_t getPosition() override { return written_; }
    bool close() override
    {
        if (!file_)
            return false;
        const bool flushed = sf_close(file_) == 0;
        file_ = nullptr;
        if (failed_ || !flushed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            ::unlink(temporary_.c_str());
            return false;
        }
        owner_->frames_ = written_;
        return true;
    }

private:
    AudioFile* owner_;
    SNDFILE* file_;
    std::string temporary_;
    std::string target_;
    int64_t written_ = 0;
    bool failed_ = false;
};

MetaClass AudioFile::metaClass("AudioFile", nullptr, nullptr, &AudioStream::metaClass);

AudioFile::AudioFile(const FNPath& path) : path_(path)
{
    const std::string native = nativeText(path_);
    SF_INFO info{};
    SNDFILE* file = native.empty() ? nullptr : sf_open(native.c_str(), SFM_READ, &info);
    if (!file)
        return;
    int32_t sampleFormat = 0;
    int32_t sampleSize = 0;
    int32_t byteOrder = 0;
    if (info.channels > 0 && info.channels <= std::numeric_limits<int16_t>::max() &&
        streamFormatOf(info.format, sampleFormat, sampleSize, byteOrder)) {
        fileFormat_ = info.format;
        channels_ = info.channels;
        sampleRate_ = float(info.samplerate);
        frames_ = info.frames;
        sampleFormat_ = sampleFormat;
        sampleSize_ = sampleSize;
        byteOrder_ = byteOrder;
    }
    sf_close(file);
}

AudioFile::AudioFile(const FNPath& path, int32_t fileFormat) : path_(path), fileFormat_(fileFormat) {}

AudioFile::~AudioFile()
{
    if (temporary_)
        deleteFile();
}

AudioFile* AudioFile::createForWriting(const FNPath& path, AudioStream& format)
{
    const int32_t fileFormat = fileFormatFor(format.getSampleFormat(), format.getSampleSize(), format.getByteOrder());
    const int32_t channels = format.getChannelCount();
    const float rate = format.getSampleRate();
    if (fileFormat == 0 || channels < 1 || channels > std::numeric_limits<int16_t>::max() || !(rate >= 1.0f) ||
        rate > float(std::numeric_limits<int32_t>::max()) || nativeText(path).empty() ||
        format.getFrameSize() != channels * (format.getSampleSize() / 8))
        return nullptr;
    auto* file = new AudioFile(path, fileFormat);
    file->channels_ = channels;
    file->sampleRate_ = rate;
    file->sampleFormat_ = format.getSampleFormat();
    file->sampleSize_ = format.getSampleSize();
    file->byteOrder_ = (fileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? 1 : 0;
    return file;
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
    const std::string native = nativeText(path_);
    SF_INFO info{};
    SNDFILE* file = !isValid() || native.empty() ? nullptr : sf_open(native.c_str(), SFM_READ, &info);
    if (!file)
        return nullptr;
    return new AudioFileReader(file, getFrameSize());
}

AudioAccessStream* AudioFile::openWriteAccess(int32_t mode)
{
    const std::string target = nativeText(path_);
    if (!isValid() || target.empty())
        return nullptr;
    std::string temporary = target + ".writing";
    SF_INFO info{};
    info.channels = channels_;
    info.samplerate = int32_t(sampleRate_);
    info.format = fileFormat_;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        return nullptr;
    return new AudioFileWriter(this, file, std::move(temporary), target);
}

} // namespace vorn
