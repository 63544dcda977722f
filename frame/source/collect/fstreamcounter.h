// FStreamCounter, a stream that stores nothing and counts what would be written to it.
#pragma once

#include "collect/fstream.h"

#include <cstdint>

namespace vorn {

// Writing any data tells how many bytes the real write would take: the size is the largest
// position reached. One thread at a time.
class FStreamCounter : public FStream
{
public:
    VORN_DECLARE_CMCLASS(FStreamCounter, FStream)

    FStreamCounter() = default;
    // Position and size.
    FStreamCounter(const FStreamCounter& other);

    CmObject* clone() const override { return new FStreamCounter(*this); }

    // Reads nothing: 0.
    int64_t readRaw(void* buffer, int64_t size) override { return 0; }
    // Moves the position by size (a negative size counts nothing); answers the count.
    int64_t writeRaw(const void* buffer, int64_t size) override;
    // Modes 0 (from the start), 1 (from the position) and 2 (size - position); a result before
    // the start becomes 0 and one beyond the size grows it. Other modes answer -1, nothing
    // changes.
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override { return position_; }
    void rewind() override { position_ = 0; }

    // Position and size back to 0.
    void reset();
    int64_t getSize() const { return size_; }

protected:
    ~FStreamCounter() override = default;

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
};

} // namespace vorn
