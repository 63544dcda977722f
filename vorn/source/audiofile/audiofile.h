// AudioFile, an audio stream over a file on disk: its format, access streams that read and write
// its frames in the stored format, and the temporary mark that deletes the file with the object.
#pragma once

#include "audio/streams/audiostream.h"
#include "audiofile/audiofilehandler.h"
#include "media/qvimedium.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <memory>

namespace vorn {

class FAttributes;
class FFileType;

// Files are read and written by the Wave, AIFF and Wave64 handlers: 16, 24 and 32-bit signed and
// 32 and 64-bit float samples as Wave (or Wave64) files when little-endian and as AIFF (AIFC for
// float) files when big-endian, 8-bit unsigned samples as Wave (or Wave64) files, 8-bit signed
// ones as AIFF files. A Wave file may carry broadcast-wave values. Access streams move whole
// frames as they are stored (frame size bytes each, in the file's byte order). One thread at a
// time per access stream.
class AudioFile : public AudioStream
{
public:
    VORN_DECLARE_CMCLASS(AudioFile, AudioStream)

    // Over an existing file; its format is read at once. isValid tells whether it is an audio
    // file this class reads: a damaged header, or AIFF data that reaches past the file's end, is
    // none. A Wave or Wave64 file whose data chunk cannot count its frames (cut short, or a
    // recording whose header was never finished) holds the whole frames behind its header.
    // The class registry makes one over an empty path, to be read.
    explicit AudioFile(const FNPath& path);
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // A file to be written at the path with the stream's channel count, sample rate, sample
    // format and size, byte order and speakers; nothing is on disk before a writer commits. A
    // Wave file keeps the rate rounded to whole hertz. Null (nothing made) when the path has no
    // native form or the format has no file form here. One reference for the caller.
    static AudioFile* createForWriting(const FNPath& path, AudioStream& format);
    // The same in the file type, one of the built-in types (AudioFileTypes) by object or name:
    // null also for another type and for a stream whose byte order the type does not store
    // (Wave, broadcast-wave and Wave64 files are little-endian, AIFF files big-endian). A
    // "Broadcast Wave File" is written with a broadcast chunk of the values setBroadcastInfo
    // gives; a Wave64 file keeps the rate truncated to whole hertz.
    static AudioFile* createForWriting(const FNPath& path, AudioStream& format, const FFileType& type);

    AudioFile* getAudioFile() { return this; }
    // QvMedia::IMedium answers the medium part.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The file as a medium of the media browser: "MediaType" "Audio", "FilePath" (a copy of the
    // path), for a file read, "MediaFrameCount" and, for a broadcast-wave file, "FileType" (the
    // type's name); users may keep further objects there. The same set follows the file: a new
    // path and a writer's successful close update these values in place and drop the waveform
    // kept as "AudioImage", which showed the frames before; the file then announces a change
    // (message 1, deferred) to its dependents, such as a view that shows the set.
    // Made on first request, owned by the file (no reference added). GUI thread.
    FAttributes* getMediaAttributes();
    const FNPath& getPath() const { return path_; }
    // Points the object at another file and reads that file's format, and brings the media set
    // to it; isValid tells whether it is one this class reads. For a file that moved. Not while
    // an access stream is open.
    void setPath(const FNPath& path);
    // While set, destroying the object deletes the file.
    void setTemporary(bool temporary) { temporary_ = temporary; }
    bool isTemporary() const { return temporary_; }
    // Removes the file from disk; false when there was none to remove.
    bool deleteFile();

    // The built-in type of the file read or to be written ("Broadcast Wave File" for a Wave
    // file with broadcast values); null when it is no audio file read here.
    const FFileType* getFileType() const;
    // The broadcast values of the file; null when it has none.
    const BroadcastInfo* getBroadcastInfo() const { return format_.broadcast ? &*format_.broadcast : nullptr; }
    // Replaces the broadcast values of a Wave file that has them; a writer open or opened later
    // stores them when it closes. False (nothing changed) for a file without them, and for a
    // Wave64 file read with them, whose writer stores none. One thread with the writer.
    bool setBroadcastInfo(const BroadcastInfo& info);

    int32_t getFrameSize() override { return format_.getFrameSize(); }
    // The bytes from the start of one stored frame to the next, the padding behind its samples
    // included: the frame size where the frames lie one right behind the other.
    int32_t getFrameStride() const { return format_.getFrameStride(); }
    int32_t getByteOrder() override { return format_.byteOrder; }
    int32_t getChannelCount() override { return format_.channels; }
    float getSampleRate() override { return float(format_.sampleRate); }
    int64_t getFrameCount() override { return format_.frames; }
    int32_t getSampleFormat() override { return format_.sampleFormat; }
    int32_t getSampleSize() override { return format_.sampleSize; }
    // The speakers the file's channel mask names; by the channel count where the file names
    // none or a number of speakers other than its channels. Always true.
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;
    bool isValid() override { return container_ != kNoContainer; }
    // The path as the object "Path"; restoring points the object at the stored path (setPath).
    // Restoring answers false without a stored path.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The binary form is the path's; reading points the object at the path read (false when
    // none can be read).
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    bool isAvailable() override { return isValid(); }

    // A reader of the stored frames; with the write bit the writer. Null when the file cannot
    // be opened, no longer holds the format read at first (or, for writing, the format has no
    // file form). Owned by the caller (close, then dispose).
    AudioAccessStream* openAccess(int32_t mode) override;
    // Writes a file beside the path that replaces it when the writer closes after every write
    // succeeded; a writer closed after a failed write, or disposed unclosed, leaves the path as
    // it was. Every write after a failed one fails. With kKeepWrittenMode a failed write instead
    // leaves the frames written before it, whole, and closing puts them in place with a header
    // that counts them (false when the file could not be brought back to them), less the last
    // frame when the pad byte behind data of an odd byte count cannot be written; nor does
    // closing replace a file that came to the path meanwhile (it fails); from the first frames on
    // the file also stands at the path, where no file was, so that a writer never closed (the
    // program killed) leaves them there behind the header written first; where another file
    // took the path before them, their write answers kWriteNameTaken, writes nothing and leaves
    // the writer as it was. A write that would take the data of an AIFF file past what its
    // 32-bit sizes hold fails (a Wave file goes on, its length counting the frames). Closing it
    // successfully updates the frame count and the media set (so it closes on the GUI thread
    // once that set is made).
    AudioAccessStream* openWriteAccess(int32_t mode) override;
    // What a writer with kKeepWrittenMode answers to its first frames when the path was taken.
    static constexpr int32_t kWriteNameTaken = int32_t(0x80000004u);

protected:
    ~AudioFile() override;

private:
    enum Container : int32_t
    {
        kNoContainer,
        kWaveContainer,
        kAiffContainer,
        kWave64Container,
    };

    AudioFile(const FNPath& path, int32_t container, const AudioFileFormat& format);
    friend class AudioFileWriter;

    // The container of a built-in file type by its index (AudioFileTypes); kNoContainer for none.
    static int32_t containerOfType(int32_t index);
    // Whether the stream's samples are stored in a little-endian container (Wave, Wave64).
    static bool storesLittleEndian(AudioStream& format);
    // A file to be written in the container, with a broadcast chunk when asked; null when the
    // format has no form there.
    static AudioFile* createInContainer(const FNPath& path, AudioStream& format, int32_t container, bool broadcast);
    // The handler of the container over the format; null for none.
    static std::unique_ptr<AudioFileHandler> handlerFor(int32_t container, AudioFileFormat& format);
    // Opens the file at the path for reading (the stream, null when it cannot be opened) and
    // reads its header into the format and data offset; the container, or kNoContainer (the
    // format untouched) for a file that is no Wave, AIFF or Wave64 file these handlers read.
    static int32_t readHeader(const FNPath& path, AudioFileFormat& format, IPtr<FStream>& stream, int64_t& dataOffset);
    // Brings the media set, once made, to the path and format now and announces the change.
    void updateMediaAttributes();
    // Puts the path, frame count and type into the made set; the contents changed, so a kept
    // "AudioImage" goes.
    void fillMediaAttributes();

    class MediumPart final : public QvMedia::IMedium
    {
    public:
        explicit MediumPart(AudioFile& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        IAttributes* getAttributes() override;
        bool storeAttributes() override { return false; }
        bool testAttribute(const char* text, int32_t value) override { return false; }
        bool isAvailable() override { return owner_.isValid(); }

    private:
        AudioFile& owner_;
    };

    FNPath path_;
    MediumPart mediumPart_{*this};
    FAttributes* mediaAttributes_ = nullptr;
    int32_t container_ = kNoContainer;
    AudioFileFormat format_;
    bool temporary_ = false;
};

} // namespace vorn
