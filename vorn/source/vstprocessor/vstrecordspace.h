// VSTDriveChannelAssoc, the audio channels recorded to one volume, and the estimate of the
// recording minutes the record volumes still hold.
#pragma once

#include "base/fobject.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <vector>

namespace vorn {

// One volume and the number of audio channels (the sum of their input widths) recorded to it.
class VSTDriveChannelAssoc : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VSTDriveChannelAssoc, CmObject)

    // Takes a reference to the path.
    VSTDriveChannelAssoc(FNPath* path, int32_t channelCount);
    VSTDriveChannelAssoc(const VSTDriveChannelAssoc& other);
    CmObject* clone() const override { return new VSTDriveChannelAssoc(*this); }

    FNPath* getPath() const { return path_.get(); }
    int32_t getChannelCount() const { return channelCount_; }
    void addChannels(int32_t count) { channelCount_ += count; }

protected:
    ~VSTDriveChannelAssoc() override = default;

private:
    IPtr<FNPath> path_;
    int32_t channelCount_ = 0;
};

// What the estimate asks of the file system; the default answers from the mounted volumes.
// Counted: the engine device keeps a reference to the volumes that found a disk full, to ask
// them again.
class IRecordVolumes : public FObject
{
public:
    // A new path (one reference for the caller) of the folder's volume root, or null.
    virtual FNPath* getVolumeRoot(const FNPath& folder) = 0;
    // False when the volume's free space cannot be read.
    virtual bool getFreeBytes(const FNPath& volume, uint64_t& freeBytes) = 0;

    // Lives until the process ends.
    static IRecordVolumes& native();

protected:
    ~IRecordVolumes() override = default;
};

// An audio channel as the estimate sees it. The folder is its own record folder, or null.
struct RecordSpaceChannel
{
    int32_t width = 0;
    bool recordEnabled = false;
    FNPath* folder = nullptr;
};

// The bits of a recorded sample and the frames a take records each second.
struct RecordSpaceFormat
{
    int32_t bitDepth = 16;
    double frameRate = 44100.0;
};

// Groups the record-enabled channels by volume (the first entry whose path is the folder or
// contains it takes the channel; a folder without a volume root is left out) and, without any,
// makes one entry of the device folder with the widest channel. The entries are appended.
void collectRecordVolumes(const std::vector<RecordSpaceChannel>& channels, FNPath& deviceFolder,
                          IRecordVolumes& volumes, std::vector<IPtr<VSTDriveChannelAssoc>>& entries);

// The entry from first on whose path is the folder or contains it; null when none is.
VSTDriveChannelAssoc* findRecordVolume(const std::vector<IPtr<VSTDriveChannelAssoc>>& entries, const FNPath& folder,
                                       size_t first = 0);

// The smallest recording minutes of the entries whose free space can be read, -1 when none can
// be; once an entry gives 0, the result stays 0. Each entry's own minutes (-1 when its free space
// cannot be read) when asked.
int32_t estimateRecordMinutes(const std::vector<IPtr<VSTDriveChannelAssoc>>& entries, const RecordSpaceFormat& format,
                              IRecordVolumes& volumes, std::vector<int32_t>* entryMinutes = nullptr);

// One estimate of the record volumes, each volume asked once: the entries, their own minutes and
// the estimate's (estimateRecordMinutes).
struct RecordSpaceEstimate
{
    std::vector<IPtr<VSTDriveChannelAssoc>> entries;
    std::vector<int32_t> entryMinutes;
    int32_t minutes = -1;

    // The minutes of the entry the folder lies on (findRecordVolume); -1 when it lies on none or
    // that entry's free space could not be read.
    int32_t minutesOf(const FNPath& folder) const;
};

} // namespace vorn
