// PCaptureFolding, the folding of engine into project time that the capture buffer stamps its
// input with, published as one whole record for the input thread to read without a lock.
#pragma once

#include "transport/teternaltransformer.h"

#include <atomic>
#include <cstdint>

namespace vorn {

// Two slots: a publication writes the one readers are not sent to and then sends them there, so
// that a reader never waits for a writer. A reader whose slot is written again while it reads
// (two publications meanwhile) sees so and reads anew. One writer at a time (the caller keeps
// them apart); readers on any thread, no lock, no allocation.
class PCaptureFolding
{
public:
    struct Record
    {
        TCycleFolding folding;
        // The lap count that the laps under this folding go on from.
        int32_t lapBase = 0;
        // The right locator in project seconds, which a note held past its lap lasts to.
        double rightLocator = 0.0;

        // The lap of the engine time, from the lap count on, and its project position, the laps
        // of a cycle folded into it and a skip it has come to taken.
        int32_t lapAt(double engine, double& position) const;
    };
    // Where a read began: the slot and the version it found there.
    struct Ticket
    {
        int32_t slot;
        uint32_t version;
    };

    // The record published last; the empty folding before the first publication.
    Record read() const;
    // A read in its steps: the record read at the ticket is the one published last when the
    // read began if the ticket is still whole after it.
    Ticket beginRead() const;
    Record readAt(const Ticket& ticket) const;
    bool isWhole(const Ticket& ticket) const;

    // Makes the record the one readers get.
    void publish(const Record& record);

private:
    struct Slot
    {
        // Odd while the slot is written.
        std::atomic<uint32_t> version{0};
        std::atomic<bool> cycling{false};
        std::atomic<double> left{0.0};
        std::atomic<double> right{0.0};
        std::atomic<double> offset{0.0};
        std::atomic<bool> skipping{false};
        std::atomic<int32_t> lapBase{0};
        std::atomic<double> rightLocator{0.0};
    };

    Slot slots_[2];
    std::atomic<int32_t> current_{0};
};

} // namespace vorn
