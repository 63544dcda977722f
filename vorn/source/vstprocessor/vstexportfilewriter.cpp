// VstExportFileWriter: Wave files of 32-bit float samples through the audio file writer,
// interleaving on the export thread, and committing or dropping the files at the end of the run.
#include "vstprocessor/vstexportfilewriter.h"

#include "audio/streams/audiomemorystream.h"
#include "audiofile/audiofile.h"
#include "vstprocessor/vstopexportbus.h"

#include <algorithm>

namespace vorn {

struct VstExportFileWriter::Target
{
    std::string busName;
    std::string path;
    IPtr<AudioFile> file;
    // The writer replaces the target when it closes; disposed unclosed it leaves it as it was.
    AudioAccessStream* writer = nullptr;
    int32_t channels = 0;
    int64_t frames = 0;
    bool placed = false;
};

VstExportFileWriter::VstExportFileWriter() = default;

VstExportFileWriter::~VstExportFileWriter()
{
    discardAll();
}

bool VstExportFileWriter::addFile(const char* busName, const char* path, int32_t channels, double sampleRate)
{
    if (!busName || !path || !*path || channels < 1 || !(sampleRate > 0.0) || findTarget(busName))
        return false;
    IPtr<AudioMemoryStream> format = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream());
    if (!format->setChannelCount(int16_t(std::min(channels, 32767))) || !format->setSampleRate(float(sampleRate)) ||
        !format->setSampleFormat(kSampleFloat) || !format->setSampleSize(32))
        return false;
    auto target = std::make_unique<Target>();
    target->busName = busName;
    target->path = path;
    target->channels = channels;
    target->file = IPtr<AudioFile>::adopt(
        AudioFile::createForWriting(FNPath(String().assignUtf8(path), kFile), *format));
    target->writer = target->file ? target->file->openWriteAccess(AudioStream::kWriteMode) : nullptr;
    if (!target->writer)
        return false;
    complete_ = false;
    targets_.push_back(std::move(target));
    return true;
}

VstExportFileWriter::Target* VstExportFileWriter::findTarget(const std::string& busName) const
{
    for (const auto& target : targets_) {
        if (target->busName == busName)
            return target.get();
    }
    return nullptr;
}

bool VstExportFileWriter::writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                                     VstOpExportBus* bus)
{
    Target* target = bus ? findTarget(bus->getName().text8()) : nullptr;
    if (!target || !target->writer || target->placed || frames < 0 || (frames > 0 && !channels) ||
        bus->getOutputChannels() != target->channels) {
        writeFailed_ = true;
        return false;
    }
    const auto count = static_cast<size_t>(target->channels);
    interleaved_.resize(static_cast<size_t>(frames) * count);
    for (int32_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < count; ++c)
            interleaved_[static_cast<size_t>(f) * count + c] = channels[c][f];
    if (frames > 0 && target->writer->write(frames, interleaved_.data()) != frames) {
        writeFailed_ = true;
        return false;
    }
    target->frames += frames;
    return true;
}

bool VstExportFileWriter::writeSilence(const char* busName, int64_t frames)
{
    Target* target = busName ? findTarget(busName) : nullptr;
    if (!target || !target->writer || target->placed || frames < 0) {
        writeFailed_ = true;
        return false;
    }
    constexpr int64_t kChunkFrames = 4096;
    interleaved_.assign(static_cast<size_t>(std::min(frames, kChunkFrames) * target->channels), 0.0f);
    for (int64_t done = 0; done < frames;) {
        const int64_t chunk = std::min(frames - done, kChunkFrames);
        if (target->writer->write(int32_t(chunk), interleaved_.data()) != chunk) {
            writeFailed_ = true;
            return false;
        }
        done += chunk;
        target->frames += chunk;
    }
    return true;
}

void VstExportFileWriter::finishExport(bool failed)
{
    if (failed || writeFailed_) {
        discardAll();
        return;
    }
    bool placed = true;
    for (const auto& target : targets_) {
        if (!target->writer)
            continue;
        target->placed = target->writer->close();
        target->writer->dispose();
        target->writer = nullptr;
        placed = placed && target->placed;
    }
    if (!placed) {
        discardAll();
        return;
    }
    complete_ = true;
}

void VstExportFileWriter::discardAll()
{
    for (const auto& target : targets_) {
        if (target->writer)
            target->writer->dispose();
        target->writer = nullptr;
    }
}

void VstExportFileWriter::getTitles(String& title, String& text)
{
    title = "Audio Export";
    text = "";
    if (targets_.empty())
        return;
    const std::string& path = targets_.front()->path;
    const size_t slash = path.find_last_of('/');
    text = (slash == std::string::npos ? path : path.substr(slash + 1)).c_str();
}

int64_t VstExportFileWriter::getFramesWritten(const char* busName) const
{
    const Target* target = busName ? findTarget(busName) : nullptr;
    return target ? target->frames : 0;
}

} // namespace vorn
