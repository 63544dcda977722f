// AudioFile, an audio stream over a file on disk: its format, access streams that read and write
// its frames in the stored format, and the temporary mark that deletes the file with the object.
#pragma once

#include "audio/streams/audiostream.h"
#include "storage/fnpath.h"

#include <cstdint>

namespace vorn {

// Files are read and written through libsndfile: 16, 24 and 32-bit signed and 32 and 64-bit
// float samples as Wave files when little-endian and AIFF files when big-endian, 8-bit unsigned
// samples as Wave files. Access streams move whole frames as they are stored (frame size bytes
// each, in the file's byte order). One thread at a time per access stream.
class AudioFile : public AudioStream
{
public:
    VORN_DECLARE_CMCLASS(AudioFile, AudioStream)

    // Over an existing file; its format is read at once. isValid tells whether it is an audio
    // file this class reads.
    explicit AudioFile(const FNPath& path);
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // A file to be written at the path with the stream's channel count, sample rate, sample
    // format and size and byte order; nothing is on disk before a writer commits. Null (nothing
    // made) when the path has no native form or the format has no file form here. One
    // reference for the caller.
    static AudioFile* createForWriting(const FNPath& path, AudioStream& format);

    AudioFile* getAudioFile() { return this; }
    const FNPath& getPath() const { return path_; }
    // While set, destroying the object deletes the file.
    void setTemporary(bool temporary) { temporary_ = temporary; }
    bool isTemporary() const { return temporary_; }
    // Removes the file from disk; false when there was none to remove.
    bool deleteFile();

    int32_t getFrameSize() override { return channels_ * (sampleSize_ / 8); }
    int32_t getByteOrder() override { return byteOrder_; }
    int32_t getChannelCount() override { return channels_; }
    float getSampleRate() override { return sampleRate_; }
    int64_t getFrameCount() override { return frames_; }
    int32_t getSampleFormat() override { return sampleFormat_; }
    int32_t getSampleSize() override { return sampleSize_; }
    bool isValid() override { return fileFormat_ != 0; }
    bool isAvailable() override { return isValid(); }

    // A reader of the stored frames; with the write bit the writer. Null when the file cannot
    // be opened (or, for writing, the format has no file form). Owned by the caller (close, then
    // dispose).
    AudioAccessStream* openAccess(int32_t mode) override;
    // Writes a file beside the path that replaces it when the writer closes after every write
    // succeeded; a writer closed after a failed write, or disposed unclosed, leaves the path as
    // it was. Closing it successfully updates the frame count.
    AudioAccessStream* openWriteAccess(int32_t mode) override;

protected:
    ~AudioFile() override;

private:
    AudioFile(const FNPath& path, int32_t fileFormat);
    friend class AudioFileWriter;

    FNPath path_;
    int32_t fileFormat_ = 0;
    int32_t channels_ = 0;
    float sampleRate_ = 44100.0f;
    int64_t frames_ = 0;
    int32_t sampleFormat_ = kSampleSigned;
    int32_t sampleSize_ = 16;
    int32_t byteOrder_ = 0;
    bool temporary_ = false;
};

} // namespace vorn
