// The project's device folders: the folder tracks that hold the device tracks of one kind of
// device, their tags and names; and MFreezeParamsLookup, the search for the time range in which
// the project plays into a device.
#pragma once

#include "collect/fmessage.h"
#include "engine/mevent.h"
#include "engine/mtraversaltask.h"

#include <cstdint>

namespace vorn {

class MTrackEvent;
class String;

// The track attribute that marks a device folder: the folder's tag.
constexpr uint32_t kDeviceFolderAttribute = eventAttributeId("DevF");
// The fixed height the device folders are shown at.
constexpr uint32_t kFixedHeightAttribute = eventAttributeId("FixH");
constexpr int64_t kDeviceFolderHeight = 20;

// The tag and the translated name of the folder of a device kind (1 to 8; 4 and 5 share the
// "VST Instruments" folder). False, tag 0 and the name untouched, for any other kind.
bool getDeviceFolderInfo(int32_t kind, uint32_t& tag, String& name);
// A folder track whose "DevF" value is above 0.
bool isDeviceFolder(const MEvent* track);

// Run over a project with contexts: the earliest start and the latest end, in absolute seconds,
// of the tracks that play into the device (their first and last event; a point event ends at its
// start). The device is not referenced and must outlive the task.
class MFreezeParamsLookup : public MTraversalTask
{
public:
    static constexpr double kNoStart = 2592000.0; // thirty days

    explicit MFreezeParamsLookup(CmObject* device);
    int32_t visit(MEvent* event, const MContext* ctx) override;

    double getStart() const { return start_; }
    double getEnd() const { return end_; }
    // Whether anything of the project plays into the device.
    bool found() const { return end_ > start_; }

private:
    double start_ = kNoStart;
    double end_ = 0.0;
    FMessage query_{"HasOutput"};
};

} // namespace vorn
