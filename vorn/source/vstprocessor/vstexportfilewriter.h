// VstExportFileWriter, the export run's sink that writes the blocks of each export bus into a
// Wave file of 32-bit float samples, whole or not at all.
#pragma once

#include "vstprocessor/iaudioexportprocessor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// Each file is written beside its target and the files replace their targets only when the run
// ended without failure and every file was closed, all of them or none: a failed or cancelled
// run, a refused write, a file that cannot be put in place and a writer destroyed before the end
// leave no file of theirs behind (older files at the targets stay as they were). Files are added
// in the GUI thread before the run; the blocks arrive on the export thread.
class VstExportFileWriter : public IAudioExportProcessor
{
public:
    VstExportFileWriter();
    VstExportFileWriter(const VstExportFileWriter&) = delete;
    VstExportFileWriter& operator=(const VstExportFileWriter&) = delete;
    ~VstExportFileWriter();

    // Opens the partial file of a target (UTF-8 path) for the export bus of that name (UTF-8; the
    // exporters name each bus after its channel), channels channels at the sample rate. False,
    // creating nothing, for a name already added, a path that names the file of a target added
    // already (under whatever spelling of its folder), a file there that a save may not replace
    // (made read-only), channel counts below 1, a rate that is not positive, or a file that
    // cannot be created. GUI thread.
    bool addFile(const char* busName, const char* path, int32_t channels, double sampleRate);
    // The same for that very bus, whatever its name (names repeat among channels): its blocks
    // go to this file only. False also for a null bus or one already added. The bus is not
    // counted. GUI thread.
    bool addBusFile(const VstOpExportBus* bus, const char* path, int32_t channels, double sampleRate);

    // The block goes to the file added for the bus, else to the one added for its name, a
    // sample that is not finite as 0. False for a bus without file, a block of another channel
    // count, or fewer frames written than given. Export thread.
    bool writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                    VstOpExportBus* bus) override;
    // Appends frames frames of silence to the file of the bus (as writeBlock finds it); false
    // for a bus without file or fewer frames written. Export thread, or the GUI thread before
    // the run.
    bool writeSilence(const VstOpExportBus* bus, int64_t frames);
    // Closes every file; without failure (and when every write and close succeeded) moves each
    // over its target, an older file kept aside until all are in place and put back when one
    // cannot be placed (a target that is no file, or a file made read-only meanwhile, is never
    // replaced); else deletes them. True when every file is in place. GUI thread, once the
    // export thread has ended.
    bool finishExport(bool failed) override;
    // "Audio Export" and the first target's file name.
    void getTitles(String& title, String& text) override;

    // True once finishExport has put every file in place.
    bool isComplete() const { return complete_; }
    // Frames written for the bus (as writeBlock finds its file); 0 for a bus without file.
    int64_t getFramesWritten(const VstOpExportBus* bus) const;

private:
    struct Target;

    // The file added for the name (not one added for a bus); null without one.
    Target* findNamed(const std::string& busName) const;
    // The file added for the bus, else the one added for its name; null without one.
    Target* findTarget(const VstOpExportBus* bus) const;
    // Opens the target's partial file and keeps the target; false, creating nothing, when
    // the format is refused or the file cannot be created.
    bool openTarget(std::unique_ptr<Target> target, int32_t channels, double sampleRate);
    // Closes every open file and deletes each partial one not yet renamed into place.
    void discardAll();
    // Moves every closed file over its target, all or none; true when all are in place.
    bool placeFiles();

    std::vector<std::unique_ptr<Target>> targets_;
    std::vector<float> interleaved_;
    bool writeFailed_ = false;
    bool complete_ = false;
};

} // namespace vorn
