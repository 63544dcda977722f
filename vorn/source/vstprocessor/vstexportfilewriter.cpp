// VstExportFileWriter: Wave files of 32-bit float samples through the audio file writer,
// interleaving on the export thread, and committing or dropping the files at the end of the run.
#include "vstprocessor/vstexportfilewriter.h"

#include "audio/streams/audiomemorystream.h"
#include "audiofile/audiofile.h"
#include "devices/pdevicenode.h"
#include "storage/fnfilesystem.h"
#include "storage/temporaryfile.h"
#include "vstprocessor/vstopexportbus.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

// A new name beside the target that no other file has, its empty file made: a place the writer
// may use and remove without touching a file of the user's.
bool reserveBeside(const std::string& target, std::string& path)
{
    const int fd = createTemporaryBeside(target, path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Keeps the older file at the target under a new name beside it until the new file has taken
// the target's name: a second name of it where the file system has links, so that the target
// names a whole file at every moment and a new file that cannot be put there leaves it alone;
// else moved to that name. False, with nothing kept and the file at the target, when neither
// can be done; linked tells which was done.
bool keepOlderBeside(const std::string& target, std::string& kept, bool& linked)
{
    if (!reserveBeside(target, kept))
        return false;
    // The reserved name is new, and no other writer takes it meanwhile: an entry found there
    // all the same is left to whoever made it.
    linked = ::unlink(kept.c_str()) == 0 && ::link(target.c_str(), kept.c_str()) == 0;
    if (linked)
        return true;
    if (errno == EEXIST)
        return false;
    std::error_code error;
    std::filesystem::rename(target, kept, error);
    if (!error)
        return true;
    std::filesystem::remove(kept, error);
    return false;
}

// Swaps the names of two files at once; false, both left as they were, where the file system
// cannot.
bool exchangeNames(const std::string& first, const std::string& second)
{
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

// Whether a file stands at the path that a save may not replace: one the user made read-only,
// or another user's this one may not write.
bool refusesReplacing(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && refusesSaving(path.c_str(), info);
}

} // namespace

struct VstExportFileWriter::Target
{
    // The file belongs to the bus when one is given, else to every bus of the name.
    const VstOpExportBus* bus = nullptr;
    std::string busName;
    std::string path;
    // The closed file waits here until every file can be placed; an older file at the target
    // is kept at keptPath until all are (a second name of it when keptByLink, else moved there).
    std::string stagedPath;
    std::string keptPath;
    bool keptByLink = false;
    IPtr<AudioFile> file;
    // The writer puts the file at stagedPath when it closes; disposed unclosed it leaves nothing.
    AudioAccessStream* writer = nullptr;
    int32_t channels = 0;
    int64_t frames = 0;
    bool closed = false;
    bool keptOld = false;
    bool placed = false;
};

VstExportFileWriter::VstExportFileWriter() = default;

VstExportFileWriter::~VstExportFileWriter()
{
    discardAll();
}

bool VstExportFileWriter::addFile(const char* busName, const char* path, int32_t channels, double sampleRate)
{
    if (!busName || !path || !*path || findNamed(busName))
        return false;
    auto target = std::make_unique<Target>();
    target->busName = busName;
    target->path = path;
    return openTarget(std::move(target), channels, sampleRate);
}

bool VstExportFileWriter::addBusFile(const VstOpExportBus* bus, const char* path, int32_t channels, double sampleRate)
{
    if (!bus || !path || !*path ||
        std::any_of(targets_.begin(), targets_.end(), [bus](const auto& target) { return target->bus == bus; }))
        return false;
    auto target = std::make_unique<Target>();
    target->bus = bus;
    target->path = path;
    return openTarget(std::move(target), channels, sampleRate);
}

bool VstExportFileWriter::openTarget(std::unique_ptr<Target> target, int32_t channels, double sampleRate)
{
    if (channels < 1 || !(sampleRate > 0.0))
        return false;
    // A second file for one place would replace the first when the files are put in place.
    const auto samePlace = [&target](const auto& added) {
        return added->path == target->path || FNFileSystem::isSamePlace(added->path.c_str(), target->path.c_str());
    };
    if (std::any_of(targets_.begin(), targets_.end(), samePlace) || refusesReplacing(target->path))
        return false;
    IPtr<AudioMemoryStream> format = IPtr<AudioMemoryStream>::adopt(new AudioMemoryStream());
    if (!format->setChannelCount(int16_t(std::min(channels, 32767))) || !format->setSampleRate(float(sampleRate)) ||
        !format->setSampleFormat(kSampleFloat) || !format->setSampleSize(32))
        return false;
    target->channels = channels;
    if (!reserveBeside(target->path, target->stagedPath))
        return false;
    String staged;
    FNFileSystem::nativeToText(target->stagedPath.c_str(), staged);
    target->file = IPtr<AudioFile>::adopt(AudioFile::createForWriting(FNPath(staged, kFile), *format));
    target->writer = target->file ? target->file->openWriteAccess(AudioStream::kWriteMode) : nullptr;
    if (!target->writer) {
        std::error_code error;
        std::filesystem::remove(target->stagedPath, error);
        return false;
    }
    complete_ = false;
    targets_.push_back(std::move(target));
    return true;
}

VstExportFileWriter::Target* VstExportFileWriter::findNamed(const std::string& busName) const
{
    for (const auto& target : targets_) {
        if (!target->bus && target->busName == busName)
            return target.get();
    }
    return nullptr;
}

VstExportFileWriter::Target* VstExportFileWriter::findTarget(const VstOpExportBus* bus) const
{
    if (!bus)
        return nullptr;
    for (const auto& target : targets_) {
        if (target->bus == bus)
            return target.get();
    }
    // The bus holds its channel's name as text; a file is asked for by its UTF-8.
    return findNamed(deviceNameUtf8(bus->getName()));
}

bool VstExportFileWriter::writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                                     VstOpExportBus* bus)
{
    Target* target = findTarget(bus);
    if (!target || !target->writer || target->placed || frames < 0 || (frames > 0 && !channels) ||
        bus->getRecordChannels() != target->channels) {
        writeFailed_ = true;
        return false;
    }
    const auto count = static_cast<size_t>(target->channels);
    interleaved_.resize(static_cast<size_t>(frames) * count);
    // A sample that is no number or infinite is written as silence: the engine's checks look at
    // one sample a block, and no program that opens the file should meet one.
    for (int32_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < count; ++c) {
            const float sample = channels[c][f];
            interleaved_[static_cast<size_t>(f) * count + c] = std::isfinite(sample) ? sample : 0.0f;
        }
    if (frames > 0 && target->writer->write(frames, interleaved_.data()) != frames) {
        writeFailed_ = true;
        return false;
    }
    target->frames += frames;
    return true;
}

bool VstExportFileWriter::writeSilence(const VstOpExportBus* bus, int64_t frames)
{
    Target* target = findTarget(bus);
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

bool VstExportFileWriter::finishExport(bool failed)
{
    if (complete_)
        return true;
    if (failed || writeFailed_) {
        discardAll();
        return false;
    }
    bool closed = true;
    for (const auto& target : targets_) {
        if (!target->writer)
            continue;
        target->closed = target->writer->close();
        target->writer->dispose();
        target->writer = nullptr;
        closed = closed && target->closed;
    }
    complete_ = closed && placeFiles();
    if (!complete_)
        discardAll();
    return complete_;
}

bool VstExportFileWriter::placeFiles()
{
    namespace fs = std::filesystem;
    std::error_code error;
    bool placed = true;
    for (const auto& target : targets_) {
        if (!target->closed)
            return false;
    }
    for (size_t k = 0; k < targets_.size() && placed; ++k) {
        Target& target = *targets_[k];
        const fs::file_status old = fs::symlink_status(target.path, error);
        target.keptOld = fs::is_regular_file(old);
        // The user may have made the older file read-only while the run rendered.
        if ((fs::exists(old) && !target.keptOld) || (target.keptOld && refusesReplacing(target.path))) {
            target.keptOld = false;
            placed = false;
            break;
        }
        if (target.keptOld && !keepOlderBeside(target.path, target.keptPath, target.keptByLink)) {
            // No room for a new name beside it (a full disk): renames need none. The last file
            // replaces the older one outright, as nothing after it can take it back; another
            // trades names with it, the older file kept under the new file's name until all are
            // in place.
            target.keptOld = false;
            if (k + 1 < targets_.size()) {
                placed = exchangeNames(target.stagedPath, target.path);
                if (!placed)
                    break;
                target.keptOld = true;
                target.keptPath = target.stagedPath;
                target.keptByLink = false;
                target.placed = true;
                continue;
            }
        }
        fs::rename(target.stagedPath, target.path, error);
        target.placed = !error;
        placed = target.placed;
    }
    // The names last a power loss once their folder is synced: once a folder, every file being
    // in place by then.
    std::vector<fs::path> syncedFolders;
    for (const auto& target : targets_) {
        if (placed) {
            const fs::path folder = fs::path(target->path).parent_path();
            if (std::find(syncedFolders.begin(), syncedFolders.end(), folder) == syncedFolders.end()) {
                syncFolderOf(target->path.c_str());
                syncedFolders.push_back(folder);
            }
            if (target->keptOld)
                fs::remove(target->keptPath, error);
            target->keptOld = false;
            continue;
        }
        // Taken back: the older file returns to its name, over the new file that took it; one
        // that kept its name loses only its second one.
        if (target->keptOld && (target->placed || !target->keptByLink))
            fs::rename(target->keptPath, target->path, error);
        else if (target->keptOld)
            fs::remove(target->keptPath, error);
        else if (target->placed)
            fs::remove(target->path, error);
        target->placed = false;
        target->keptOld = false;
    }
    return placed;
}

void VstExportFileWriter::discardAll()
{
    std::error_code error;
    for (const auto& target : targets_) {
        if (target->writer)
            target->writer->dispose();
        target->writer = nullptr;
        if (!target->placed)
            std::filesystem::remove(target->stagedPath, error);
        target->closed = false;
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

int64_t VstExportFileWriter::getFramesWritten(const VstOpExportBus* bus) const
{
    const Target* target = findTarget(bus);
    return target ? target->frames : 0;
}

} // namespace vorn
