// Start-up and shut-down procedures.
#include "base/onetimeprocedure.h"

#include "base/tarray.h"

namespace vorn {

namespace {

struct OneTimeProcedureSorter
{
    OneTimeProcedure* record = nullptr;
    bool operator<(const OneTimeProcedureSorter& other) const { return record->priority < other.record->priority; }
    bool operator==(const OneTimeProcedureSorter& other) const
    {
        return record && other.record && record->priority == other.record->priority;
    }
};

using ProcedureList = TOrderedArray<OneTimeProcedureSorter>;

// Zero-initialised before any static initialiser runs, so registration order does not matter.
ProcedureList* gInitList = nullptr;
ProcedureList* gTermList = nullptr;
bool gInitBegan = false;

void freeList(ProcedureList*& list)
{
    delete list;
    list = nullptr;
}

} // namespace

OneTimeProcedure::OneTimeProcedure(bool isInit, Procedure procedure, const char* name, uint32_t priority)
    : name(name), priority(priority), procedure(procedure)
{
    ProcedureList*& list = isInit ? gInitList : gTermList;
    if (!list)
        list = new ProcedureList(64, 64);
    list->add(OneTimeProcedureSorter{this});
}

bool OneTimeProcedure::runInit(uint32_t limit)
{
    gInitBegan = true;
    if (!gInitList)
        return true;
    for (int32_t i = 0; i < gInitList->total(); ++i) {
        OneTimeProcedure* record = gInitList->at(i).record;
        if (record->priority > limit) {
            for (int32_t called = 0; called < i; ++called)
                gInitList->removeAt(0);
            return true;
        }
        if (record->procedure && !record->procedure()) {
            freeList(gInitList);
            return false;
        }
    }
    freeList(gInitList);
    return true;
}

bool OneTimeProcedure::runTerm()
{
    if (gTermList && gInitBegan) {
        for (int32_t i = 0; i < gTermList->total(); ++i)
            if (OneTimeProcedure* record = gTermList->at(i).record; record->procedure)
                record->procedure();
    }
    freeList(gTermList);
    return true;
}

void OneTimeProcedure::clearAll()
{
    freeList(gInitList);
    freeList(gTermList);
}

} // namespace vorn
