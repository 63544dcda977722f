// VSTDriveChannelAssoc and the record-minutes estimate over the record volumes.
#include "vstprocessor/vstrecordspace.h"

#include "base/classfactory.h"
#include "storage/fdrives.h"

#include <algorithm>

namespace vorn {

// Turns the free space of the record volumes into whole minutes of recording. collectRecordVolumes
// sums the widths of the record-enabled channels per volume, estimateRecordMinutes divides each
// volume's free bytes by what its channels write, and the fullest volume decides the result.
// findRecordVolume is the shared lookup: it groups the channels first and later leads minutesOf
// from a folder back to its entry. Entries and their minutes are matched by index, so both vectors
// must keep the same order.
MetaClass VSTDriveChannelAssoc::metaClass("VSTDriveChannelAssoc", nullptr, nullptr, &CmObject::metaClass);

VSTDriveChannelAssoc::VSTDriveChannelAssoc(FNPath* path, int32_t channelCount) : path_(path), channelCount_(channelCount) {}

VSTDriveChannelAssoc::VSTDriveChannelAssoc(const VSTDriveChannelAssoc& other)
    : CmObject(other), path_(other.path_), channelCount_(other.channelCount_)
{
}

namespace {

class NativeVolumes final : public IRecordVolumes
{
public:
    FNPath* getVolumeRoot(const FNPath& folder) override { return NativeDrives::getRoot(folder); }
    bool getFreeBytes(const FNPath& volume, uint64_t& freeBytes) override
    {
        int64_t free = 0;
        // A negative count is refused here, as the cast to unsigned would turn it into an enormous
        // amount of free space.
        if (!NativeDrives::getFreeSpace(volume, free, nullptr) || free < 0)
            return false;
        freeBytes = uint64_t(free);
        return true;
    }
};

} // namespace

IRecordVolumes& IRecordVolumes::native()
{
    // Never released: an engine device released at exit may still hold a reference.
    static NativeVolumes* const volumes = new NativeVolumes();
    return *volumes;
}

void collectRecordVolumes(const std::vector<RecordSpaceChannel>& channels, FNPath& deviceFolder,
                          IRecordVolumes& volumes, std::vector<IPtr<VSTDriveChannelAssoc>>& entries)
{
    // Entries the caller already had are neither matched nor extended, and they do not prevent the
    // fallback entry below.
    const size_t first = entries.size();
    int32_t fallbackWidth = 1;
    for (const RecordSpaceChannel& channel : channels) {
        if (!channel.recordEnabled) {
            fallbackWidth = std::max(fallbackWidth, channel.width);
            continue;
        }
        FNPath& folder = channel.folder ? *channel.folder : deviceFolder;
        // Looking among the new entries first spares a volume query: channels of width 2 and 1 on
        // one volume give a single entry of 3 channels.
        if (VSTDriveChannelAssoc* fits = findRecordVolume(entries, folder, first)) {
            fits->addChannels(channel.width);
            continue;
        }
        auto root = IPtr<FNPath>::adopt(volumes.getVolumeRoot(folder));
        if (root)
            entries.push_back(IPtr<VSTDriveChannelAssoc>::adopt(new VSTDriveChannelAssoc(root.get(), channel.width)));
    }
    if (entries.size() == first)
        entries.push_back(IPtr<VSTDriveChannelAssoc>::adopt(new VSTDriveChannelAssoc(&deviceFolder, fallbackWidth)));
}

VSTDriveChannelAssoc* findRecordVolume(const std::vector<IPtr<VSTDriveChannelAssoc>>& entries, const FNPath& folder,
                                       size_t first)
{
    for (size_t i = first; i < entries.size(); ++i)
        if (entries[i]->getPath()->isEqual(&folder) || folder.isInside(*entries[i]->getPath()))
            return entries[i].get();
    return nullptr;
}

int32_t estimateRecordMinutes(const std::vector<IPtr<VSTDriveChannelAssoc>>& entries, const RecordSpaceFormat& format,
                              IRecordVolumes& volumes, std::vector<int32_t>* entryMinutes)
{
    const double framesPerSecond = format.frameRate;
    // Whole bytes: 24 bits give 3. A depth below 8, or a negative one, gives 0, and the loop then
    // skips the entry.
    const uint64_t bytesPerSample = uint64_t(std::max(format.bitDepth, 0) / 8);
    int32_t minutes = -1;
    if (entryMinutes)
        entryMinutes->assign(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const VSTDriveChannelAssoc& entry = *entries[i];
        uint64_t freeBytes = 0;
        if (!volumes.getFreeBytes(*entry.getPath(), freeBytes))
            continue;
        const uint64_t bytesPerFrame = uint64_t(std::max(entry.getChannelCount(), 1)) * bytesPerSample;
        // Written as a negated comparison so that a NaN frame rate is skipped along with zero and
        // negative ones.
        if (bytesPerFrame == 0 || !(framesPerSecond > 0.0))
            continue;
        // At 16 bits, 2 channels and 44100 Hz a frame takes 4 bytes, so 1,058,400,000 free bytes
        // are 264,600,000 frames, 6000 seconds or 100 minutes.
        const double exact = double(freeBytes / bytesPerFrame) / framesPerSecond / 60.0;
        // Capped before the cast, which is undefined for a double outside the int32_t range. The
        // cast drops the fraction, so 59 seconds count as 0 minutes.
        const int32_t whole = int32_t(std::min(exact, double(INT32_MAX)));
        if (entryMinutes)
            (*entryMinutes)[i] = whole;
        // -1 means no entry has answered yet. Entries of 30, 0 and 12 minutes give 0, as the
        // second test stops replacing the value once it is 0.
        if (minutes == -1 || (minutes > 0 && whole < minutes))
            minutes = whole;
    }
    return minutes;
}

int32_t RecordSpaceEstimate::minutesOf(const FNPath& folder) const
{
    const VSTDriveChannelAssoc* volume = findRecordVolume(entries, folder);
    for (size_t i = 0; volume && i < entries.size() && i < entryMinutes.size(); ++i)
        if (entries[i].get() == volume)
            return entryMinutes[i];
    return -1;
}

} // namespace vorn
