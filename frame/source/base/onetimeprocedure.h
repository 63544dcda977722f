// OneTimeProcedure: named start-up and shut-down procedures that units register from their
// static initialisers and the application runs in priority order.
#pragma once

#include <cstdint>

namespace vorn {

// A plain static record. Registration and runs happen on the start-up (GUI) thread; no lock.
struct OneTimeProcedure
{
    using Procedure = bool (*)();

    // Inserts the record into the init list (isInit) or the term list, after the records of
    // the same priority registered before it.
    OneTimeProcedure(bool isInit, Procedure procedure, const char* name, uint32_t priority);

    // Runs, in order, the init procedures with a priority up to limit and keeps the rest for a
    // later stage. A procedure answering false ends start-up: the list is freed, false answered.
    static bool runInit(uint32_t limit);
    // Runs every term procedure (only when an init stage ran before), then frees the term list.
    static bool runTerm();
    // Frees both lists without calling anything.
    static void clearAll();

    const char* name;
    uint32_t priority;
    Procedure procedure;
};

} // namespace vorn
