// EmptyMixer, an engine mixer without channels that does nothing asked of it; tests derive from
// it for the calls they watch.
#pragma once

#include "vstprocessor/vstdeck.h"

#include <cstdint>
#include <vector>

namespace vorn::testing {

class EmptyMixer : public IVstEngineMixer
{
public:
    virtual ~EmptyMixer() = default;
    void restartEngine(bool) override {}
    int32_t countChannelsOfKind(int32_t) const override { return 0; }
    FNode* getChannelOfKind(int32_t, int32_t) const override { return nullptr; }
    FNode* createMixerChannel(CmObject*, int32_t) override { return nullptr; }
    bool removeMixerChannel(FNode*) override { return false; }
    CmObject* getMixerParameter(int32_t) override { return nullptr; }
    int64_t notifyMixer(FMessage*) override { return 0; }
    void stopPreview() override {}
    void releaseFreezeFiles() override {}
    void collectRecordSpaceChannels(std::vector<RecordSpaceChannel>&) const override {}
};

} // namespace vorn::testing
