// MCommandSink: taking commands by the sink's mode.
#include "engine/mcommandsink.h"

#include "base/classfactory.h"
#include "engine/mcommand.h"

namespace vorn {

// Two independent tests on the mode decide whether a command is executed and whether it is kept.
MetaClass MCommandSink::metaClass("MCommandSink", nullptr, nullptr, &CmObject::metaClass);

MCommandSink::~MCommandSink() = default;

bool MCommandSink::addCommand(MCommand* command)
{
    if (!command)
        return false;
    // With kCollect the short circuit skips execution; a failed execute returns before the list is
    // touched, so no failed command is kept.
    if (mode_ != kCollect && !command->execute())
        return false;
    if (mode_ != kPerformAndRelease)
        commands_.emplace_back(command);
    return true;
}

MCommand* MCommandSink::getCommand(int32_t index) const
{
    if (index < 0 || index >= countCommands())
        return nullptr;
    return commands_[static_cast<size_t>(index)].get();
}

} // namespace vorn
