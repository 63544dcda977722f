// VstExportFileWriter: partial WAV files through libsndfile, interleaving on the export thread,
// and the rename into place or the removal at the end of the run.
#include "vstprocessor/vstexportfilewriter.h"

#include "vstprocessor/vstopexportbus.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace vorn {

struct VstExportFileWriter::Target
{
    std::string busName;
    std::string path;
    std::string partialPath;
    SNDFILE* file = nullptr;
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
    auto target = std::make_unique<Target>();
    target->busName = busName;
    target->path = path;
    target->partialPath = target->path + ".part";
    target->channels = channels;
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate + 0.5);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    target->file = sf_open(target->partialPath.c_str(), SFM_WRITE, &info);
    if (!target->file) {
        std::remove(target->partialPath.c_str());
        return false;
    }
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
    if (!target || !target->file || target->placed || frames < 0 || (frames > 0 && !channels) ||
        bus->getOutputChannels() != target->channels) {
        writeFailed_ = true;
        return false;
    }
    const auto count = static_cast<size_t>(target->channels);
    interleaved_.resize(static_cast<size_t>(frames) * count);
    for (int32_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < count; ++c)
            interleaved_[static_cast<size_t>(f) * count + c] = channels[c][f];
    const sf_count_t written = sf_writef_float(target->file, interleaved_.data(), frames);
    if (written != frames) {
        writeFailed_ = true;
        return false;
    }
    target->frames += frames;
    return true;
}

bool VstExportFileWriter::writeSilence(const char* busName, int64_t frames)
{
    Target* target = busName ? findTarget(busName) : nullptr;
    if (!target || !target->file || target->placed || frames < 0) {
        writeFailed_ = true;
        return false;
    }
    constexpr int64_t kChunkFrames = 4096;
    interleaved_.assign(static_cast<size_t>(std::min(frames, kChunkFrames) * target->channels), 0.0f);
    for (int64_t done = 0; done < frames;) {
        const int64_t chunk = std::min(frames - done, kChunkFrames);
        if (sf_writef_float(target->file, interleaved_.data(), chunk) != chunk) {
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
    bool placed = !failed && !writeFailed_;
    for (const auto& target : targets_) {
        if (target->file && sf_close(target->file) != 0)
            placed = false;
        target->file = nullptr;
    }
    if (!placed) {
        discardAll();
        return;
    }
    for (const auto& target : targets_) {
        target->placed = std::rename(target->partialPath.c_str(), target->path.c_str()) == 0;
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
        if (target->file)
            sf_close(target->file);
        target->file = nullptr;
        if (!target->placed)
            std::remove(target->partialPath.c_str());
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
