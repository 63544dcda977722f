// MCommandSink, the object an edit operation hands its commands to, which collects them,
// performs and collects them, or performs and drops them, by its mode.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MCommand;

// GUI thread only. The collected commands are kept with references of the sink's own, in the
// order they came.
class MCommandSink : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MCommandSink, CmObject)

    enum Mode : int32_t
    {
        kCollect = 0,
        kPerformAndCollect = 1,
        kPerformAndRelease = 2,
    };

    explicit MCommandSink(int32_t mode = kCollect) : mode_(mode) {}
    MCommandSink(const MCommandSink&) = delete;
    MCommandSink& operator=(const MCommandSink&) = delete;

    int32_t getMode() const { return mode_; }
    // Collecting keeps the command; performing runs it once (MCommand::execute, not undoable by
    // itself) and keeps it only when it succeeded and the mode collects. The caller keeps its
    // reference. False for null and when performing failed.
    bool addCommand(MCommand* command);
    int32_t countCommands() const { return static_cast<int32_t>(commands_.size()); }
    // Null out of range; no reference added.
    MCommand* getCommand(int32_t index) const;

protected:
    ~MCommandSink() override;

private:
    int32_t mode_;
    std::vector<IPtr<MCommand>> commands_;
};

} // namespace vorn
