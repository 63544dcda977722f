// PPitchMarkDependencyHandler, which drops the pitch marks kept with a medium when the medium's
// audio changes.
#pragma once

#include "media/pmediadescriptor.h"

namespace vorn {

// One instance for the process, entered in the medium dependents at start-up and removed at
// shut-down. GUI thread.
class PPitchMarkDependencyHandler : public FObject, public IMediumDependent
{
public:
    // The change flag of a descriptor whose audio changed.
    static constexpr uint32_t kAudioChanged = 0x400;

    static PPitchMarkDependencyHandler& instance();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Counting does nothing: the instance lives for the process.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // With the flag 0x400, removes the "OLA src segments" entry when it holds an object.
    void mediumChanged(PMediaDescriptor* descriptor) override;
    bool canApplyCommand(PMediaDescriptor* descriptor, FUnknown* command) override { return true; }
    void clipReplaced(FUnknown* clip, FUnknown* object) override {}
};

} // namespace vorn
