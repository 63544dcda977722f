// The start procedures that add the MIDI clock and timecode generators, the timecode reader and
// the metronome to the studio.
#include "base/onetimeprocedure.h"
#include "devices/pstudio.h"
#include "transport/tmclgenerator.h"
#include "transport/tmetronome.h"
#include "transport/tmtcgenerator.h"
#include "transport/tmtcreader.h"

#include <new>

namespace vorn {

namespace {

// Built in, without its name in the titles.
constexpr uint32_t kSyncDeviceFlags = PDeviceNode::kBuiltIn | PDeviceNode::kHideNameInTitles;

template <class Device>
bool addToStudio()
{
    PStudio* studio = PStudio::instance();
    if (!studio)
        return true;
    auto* device = new (std::nothrow) Device(TGTransport::instance());
    if (device && !studio->addDevice(device, kSyncDeviceFlags))
        device->release();
    return true;
}

const OneTimeProcedure gStartClock(true, &addToStudio<TMCLGenerator>, "TMCLGenerator", 50);
const OneTimeProcedure gStartTimecode(true, &addToStudio<TMTCGenerator>, "TMTCGenerator", 50);
const OneTimeProcedure gStartReader(true, &addToStudio<TMtcReader>, "TMtcReader", 50);
const OneTimeProcedure gStartMetronome(true, &addToStudio<TMetronome>, "TMetronome", 50);

} // namespace

} // namespace vorn
