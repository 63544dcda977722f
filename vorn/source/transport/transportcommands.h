// The command category "Transport": its table of commands with their default keys and its
// registration with the command manager.
#pragma once

#include <cstdint>

namespace vorn {

class GCommandManager;
struct GCommandDefinition;

class TransportCommands
{
public:
    static constexpr const char* kCategory = "Transport";

    // The static table, in registration order; a name that appears twice has two default keys.
    static const GCommandDefinition* getTable();
    static int32_t getTableSize();
    // GUI thread: hands the whole table to the manager in one call.
    static void registerCommands(GCommandManager& manager);
};

} // namespace vorn
